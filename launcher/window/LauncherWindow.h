#pragma once
// The launcher's window form (Qt Widgets): the frame window "HVZP Programs" with the seven
// menus over a read-only text pane and the prompt line, the window run time that the
// launcher's threads use, the message boxes, the open-file dialog and the Options dialog.
// Widgets are touched on the window thread only: other threads post their work to it and
// wait where the user is asked something.
#include "launcher/Menus.h"
#include "platform/WindowRunTime.h"

#include <QMainWindow>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace launcher {

inline constexpr const char* kFrameTitle = "HVZP Programs";
inline constexpr WindowPlacement kFramePlacement{20, 20, 600, 200};

class LauncherWindow : public QMainWindow {
public:
    // `exit` ends the launcher after File/Exit was confirmed.
    explicit LauncherWindow(std::function<void()> exit);

    QPlainTextEdit* Pane() const { return pane_; }
    QLineEdit* PromptLine() const { return prompt_; }
    QLabel* Heading() const { return heading_; }
    // The menu at a position of the bar; null for a title that is a command itself.
    QMenu* MenuAt(int menu) const;

    // Window thread only.
    void AppendText(const QString& text);
    bool InsertItem(int menu, int position, const QString& text, MenuRoutine routine);
    bool RemoveItem(int menu, int position);

    // Any thread but the window's: the next line typed at the prompt; false once the input
    // has ended.
    bool NextLine(std::string& line);
    void EndInput();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void Typed();
    void WindowActionChosen(WindowAction action);

    std::function<void()> exit_;
    QPlainTextEdit* pane_ = nullptr;
    QLineEdit* prompt_ = nullptr;
    QLabel* heading_ = nullptr;
    std::vector<QMenu*> menus_;
    std::mutex mutex_;
    std::condition_variable typed_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

// Runs the work on the window thread and waits for it (at once when called there).
void OnWindowThread(const std::function<void()>& work);

class QtWindowRunTime : public ConsoleWindowRunTime {
public:
    explicit QtWindowRunTime(LauncherWindow& window);

    bool ConfigureTextWindow(const TextWindowSettings& settings) override;
    void ClearTextWindow() override;
    void TitleFrame(std::string_view title) override;
    void ShowMessageBox(std::string_view text, std::string_view caption) override;
    FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) override;
    void WriteText(std::string_view text) override;
    bool ReadTextLine(std::string& line) override;
    void SetStatusText(std::string_view text) override;
    MessageAnswer AskMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                MessageIcon icon) override;
    bool InsertMenuItem(int menu, int position, std::string_view text, MenuRoutine routine) override;
    bool RemoveMenuItem(int menu, int position) override;

private:
    LauncherWindow& window_;
};

// The dialog's filters: "description (pattern pattern ...)", the patterns of one entry
// separated by ";" in the request; "*.*" (every file) is "*".
QStringList NameFilters(const std::vector<std::pair<std::string, std::string>>& filters);

// File/Options: the modal dialog "Options"; afterwards the working directory is current.
void ShowOptions(QWidget* parent);

// True when there is a display for the window form: a Wayland display, or an X display whose
// server's socket (in `socketDirectory`) exists when it is local.
bool DisplayAvailable(const char* display, const char* wayland, const std::string& socketDirectory);
bool DisplayAvailable();
// The window form of the launcher: the window on this thread, the start-up and the prompt on
// a thread of their own. Does not return.
[[noreturn]] void RunWindowed(int argc, char** argv);

}  // namespace launcher
