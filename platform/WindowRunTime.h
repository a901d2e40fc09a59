#pragma once
// The windowed run time behind the windowed programs: a frame window that holds one text
// window (the keyboard and screen units) and the graphics windows, message boxes and the
// open-file dialog. Programs reach it only through the library's windowed build, so a real
// windowed form can take the place of the console form (SetWindowRunTime) without any
// change to the programs.
#include "platform/FileDialog.h"
#include "platform/InputLine.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct ScreenSize {
    int width = 0;  // pixels; 0 x 0 when there is no display
    int height = 0;
};

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the frame window goes on a screen of this size: 2 % in from the top left corner and
// 90 % of each side, rounded to whole pixels; 10, 10, 600 x 450 without a usable screen.
WindowPlacement FramePlacement(ScreenSize screen);

struct TextWindowSettings {
    std::string title;
    int mode = 0;  // the run time's own mode bits; the console form keeps them only
};

// Message boxes that offer a choice (the launcher's): the buttons shown, the icon beside the
// text and the button that closed the box.
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Stop, Exclamation };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// A menu item's routine; its argument is the item's check state.
using MenuRoutine = std::function<void(bool checked)>;

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

class WindowRunTime {
public:
    virtual ~WindowRunTime() = default;

    virtual ScreenSize Screen() const = 0;
    virtual void PlaceFrame(const WindowPlacement& placement) = 0;
    virtual void TitleFrame(std::string_view title) = 0;
    virtual void MinimiseFrame() = 0;

    virtual TextWindowSettings TextWindow() const = 0;
    // False when the run time refused the settings.
    virtual bool ConfigureTextWindow(const TextWindowSettings& settings) = 0;
    virtual void MaximiseTextWindow() = 0;
    virtual void SetTextColours(Colour background, Colour text) = 0;
    virtual void ClearTextWindow() = 0;
    virtual void ShowTextCursor(bool on) = 0;

    // Makes the unit's window the active one: 0, or -1 when the unit has no window.
    virtual int FocusUnit(int unit) = 0;
    // The unit whose window has the focus; the result is the status as for FocusUnit.
    virtual int InquireFocusUnit(int& unit) const = 0;

    // Shows the text under the caption with one OK button and returns when it is closed.
    virtual void ShowMessageBox(std::string_view text, std::string_view caption) = 0;
    // The windows close at the end of the program without asking the user.
    virtual void CloseWithoutAsking() = 0;

    virtual FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) = 0;

    // The window menu's tiling action: the text and graphics windows side by side.
    virtual void TileWindows() {}
    // The background colour of the active window.
    virtual void SetActiveWindowBackground(Colour) {}

    // The launcher's text window, written and read by several threads at once: each call
    // writes its text whole. ReadTextLine gives one typed line without its line end; false
    // at the end of input. By default standard output and input.
    virtual void WriteText(std::string_view text);
    virtual bool ReadTextLine(std::string& line);
    // The window's status message (the console form has none).
    virtual void SetStatusText(std::string_view) {}
    // A message box with the given buttons and icon; returns the button that closed it. By
    // default ShowMessageBox, answered OK, or Cancel and No when there is a choice.
    virtual MessageAnswer AskMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                        MessageIcon icon);
    // Inserts an item into the frame window's menu `menu` (0 the first menu) before the item
    // at `position` (1 the first item), or removes the item at `position`. False when the run
    // time has no such menu or refused the change. Command threads call these (and the
    // message boxes and the text window) while the window thread runs: a windowed form hands
    // the change to its window thread and waits for it, without calling back into the caller.
    virtual bool InsertMenuItem(int /*menu*/, int /*position*/, std::string_view /*text*/, MenuRoutine /*routine*/)
    {
        return false;
    }
    virtual bool RemoveMenuItem(int /*menu*/, int /*position*/) { return false; }
};

// The run time in use; the console form until another is set.
WindowRunTime& CurrentWindowRunTime();
// Puts a run time in place and hands back the one it replaces (for tests, or a real
// windowed form). A null pointer puts the console form back.
std::unique_ptr<WindowRunTime> SetWindowRunTime(std::unique_ptr<WindowRunTime> runTime);

// The headless form: the text window is standard input and output, a message box is a line
// of text under the caption, the open-file dialog a typed question. It has no display, so
// the frame gets the fixed placement; titles, focus, colours and the cursor change nothing.
class ConsoleWindowRunTime : public WindowRunTime {
public:
    ConsoleWindowRunTime();
    ConsoleWindowRunTime(std::FILE* in, std::FILE* out, bool inputIsTerminal);

    ScreenSize Screen() const override { return {}; }
    void PlaceFrame(const WindowPlacement&) override {}
    void TitleFrame(std::string_view) override {}
    void MinimiseFrame() override {}
    TextWindowSettings TextWindow() const override { return textWindow_; }
    bool ConfigureTextWindow(const TextWindowSettings& settings) override;
    void MaximiseTextWindow() override {}
    void SetTextColours(Colour, Colour) override {}
    // A console's screen holds the user's earlier work, which a new text window would not
    // show anyway: nothing is cleared.
    void ClearTextWindow() override {}
    void ShowTextCursor(bool) override {}
    int FocusUnit(int unit) override;
    int InquireFocusUnit(int& unit) const override;
    // Waits for ENTER only on a terminal and outside a batch run; the end of input ends it.
    void ShowMessageBox(std::string_view text, std::string_view caption) override;
    void CloseWithoutAsking() override {}
    FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) override;
    void WriteText(std::string_view text) override;
    bool ReadTextLine(std::string& line) override;
    // The line " [caption] text"; a box with OK alone never waits, since the console's input
    // is the launcher's prompt. A choice is asked on the next input line: a line beginning
    // with "o" or "y" (either case) is OK or Yes, anything else or the end of input Cancel
    // or No.
    MessageAnswer AskMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                MessageIcon icon) override;

private:
    std::FILE* in_;
    std::FILE* out_;
    bool inputIsTerminal_;
    TextWindowSettings textWindow_;
    int focusUnit_;
    std::mutex outputMutex_;
};

// True when HVZPBATCH has a value other than exactly "FALSE" (the launcher's command files
// set it to "TRUE"): nobody is there to close a message box.
bool InBatchRun();
