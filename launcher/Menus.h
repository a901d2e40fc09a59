#pragma once
// The launcher's menus: their table (titles, items, access keys) and the routines behind the
// items that are not the window's own. The routines show their dialogs and boxes through the
// current window run time, so a test window can answer them.
#include "platform/WindowRunTime.h"

#include <string>
#include <vector>

namespace launcher {

inline constexpr const char* kAboutCaption = "About HVZ Programs";
inline constexpr const char* kAboutText = "HVZ Programs Version 1.5";
inline constexpr const char* kExitQuestion = "Exit HVZ Programs ?";

// The Edit menu's selection and clipboard items belong to the window itself.
enum class WindowAction { None, SelectText, SelectGraphics, SelectAll, Copy, Paste, ClearPaste };

struct MenuItem {
    std::string text;
    MenuRoutine routine;  // empty for a window action
    WindowAction action = WindowAction::None;
    bool enabled = true;
};

// A menu of the bar; one without items is a command itself (its title is clicked).
struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    MenuRoutine command;
};

// The seven menus in bar order. `showOptions` is File/Options (the dialog is the window's);
// `exit` ends the launcher after ConfirmExit said so.
std::vector<Menu> MenuTable(MenuRoutine showOptions, MenuRoutine exit);

// File/Exit: "Exit HVZ Programs ?" with OK and Cancel; true when the answer is OK.
bool ConfirmExit();

// The Edit menu's files and Help/Documentation: asked in the open-file dialog (the item's
// last choice offered), then opened with EDIT (or ACROBAT) in the file's directory.
enum class FileItem { AnyFile, Templates, Tables, Documentation };
void EditFile(FileItem item);
void OpenDocument();

// The correction programs, started by name through PATH in the working directory.
inline constexpr const char* kCorrectionPrograms[] = {"RawGather", "T3X5Gather", "Correct", "RawMerge"};
void StartCorrection(const std::string& program);

// A program of the group directory named by the logical name, chosen in a dialog (the last
// choice, remembered in `program`, offered) and started without arguments in the working
// directory.
void StartGroupProgram(const std::string& name, std::string& program);

void ShowAbout();

// A switch for OPENBROWSE: with a check mark it is cleared and OPENBROWSE becomes "FALSE",
// without one it is set and OPENBROWSE becomes "TRUE". The new check state is returned.
bool SwitchOpenBrowse(bool checked);

}  // namespace launcher
