/*
 * Builds the launcher's menu table and holds the routines behind its items. MenuTable ties each
 * title or item to a routine, a window action or a group of programs. The routines that start
 * something share one path: they look up a directory with CurrentValue, let the user pick a file
 * where one is needed, call LaunchProgram and show a stop box when no program was created. The
 * last choices live in memory only, behind a mutex for the file items and inside the menu closure
 * for the program groups.
 */
#include "launcher/Menus.h"

#include "fileio_WIN/Text.h"
#include "launcher/CommandFiles.h"
#include "launcher/Launching.h"
#include "launcher/LogicalNames.h"

#include <array>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace launcher {

namespace {

// Keeps the trailing slash, so "/a/b.txt" gives "/a/" and "/b" gives "/". A path without a slash
// gives an empty string, which ChangeDirectory skips.
std::string DirectoryOf(const std::string& path)
{
    const auto separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// A change of directory that fails changes nothing: every program gets its directory anyway.
void ChangeDirectory(const std::string& directory)
{
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    }
}

// What each file item remembers between its dialogs, for the run.
std::mutex& RememberedMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::array<std::string, 4>& RememberedFiles()
{
    // EditFile uses the FileItem's number as the index, so a further enumerator needs a larger
    // array. Access the strings only while holding RememberedMutex.
    static std::array<std::string, 4> files;
    return files;
}

// directoryName and program are logical names that EditFile resolves through CurrentValue at each
// use, so a redefined name takes effect at the next dialog.
struct FileItemSettings {
    const char* directoryName;
    const char* title;
    const char* filterDescription;
    const char* program;
};

FileItemSettings Settings(FileItem item)
{
    switch (item) {
    case FileItem::AnyFile: return {"workdir", "Select a file", "All Files", "EDIT"};
    case FileItem::Templates: return {"HVZP_TEMPLATES", "Select a file", "Template Files", "EDIT"};
    case FileItem::Tables: return {"HVZP_TABLES", "Select a file", "Table Files", "EDIT"};
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case FileItem::Documentation: break;
    }
    return {"HVZP_DOCUMENTATION", "Select a document", "Documentation Files", "ACROBAT"};
}

MenuRoutine Routine(void (*routine)())
{
    return [routine](bool) { routine(); };
}

MenuRoutine Group(const char* name)
{
    // Copies of a MenuRoutine share this one string through the pointer, so the program chosen
    // last is still known after the menu table has been copied and destroyed. The name is held as
    // a bare pointer and must outlive the routine, as the string literals in MenuTable do.
    auto program = std::make_shared<std::string>();
    return [name, program](bool) { StartGroupProgram(name, *program); };
}

}  // namespace

bool ConfirmExit()
{
    return CurrentWindowRunTime().AskMessageBox(kExitQuestion, kCaption, MessageButtons::OkCancel,
                                                MessageIcon::None) == MessageAnswer::Ok;
}

// Shows the open dialog for one kind of file, then starts the matching program with the chosen
// path as its argument. Cancelling starts nothing but still goes back to the work directory.
void EditFile(FileItem item)
{
    const FileItemSettings settings = Settings(item);
    FileDialogRequest request;
    request.title = settings.title;
    request.filters = {{settings.filterDescription, "*.*"}};
    request.initialDirectory = CurrentValue(settings.directoryName);
    {
        // The lock covers the copy only. The dialog below waits for the user, and holding the
        // mutex that long would block another caller.
        std::lock_guard lock(RememberedMutex());
        request.initialName = RememberedFiles()[static_cast<int>(item)];
    }
    const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
    if (chosen.chosen) {
        {
            std::lock_guard lock(RememberedMutex());
            // Stored before the launch, so the dialog offers the same file again even when the
            // program could not be started.
            RememberedFiles()[static_cast<int>(item)] = chosen.path;
        }
        const std::string directory = DirectoryOf(chosen.path);
        // The current directory belongs to the whole process, so other threads see this change as
        // well until the work directory is restored at the end.
        ChangeDirectory(directory);
        LaunchOptions options;
        options.consoleWindow = false;
        LaunchedProgram program = LaunchProgram(CurrentValue(settings.program), chosen.path, directory, options);
        if (!program.Created()) StopBox("Program error");
    }
    ChangeDirectory(CurrentValue("workdir"));
}

void OpenDocument() { EditFile(FileItem::Documentation); }

void StartCorrection(const std::string& program)
{
    const std::string directory = CurrentValue("workdir");
    ChangeDirectory(directory);
    // Started through the shell, a missing program would still count as started.
    if (!NamesExistingProgram(program)) {
        StopBox("Program error");
        return;
    }
    LaunchedProgram started = LaunchProgram("", program, directory);
    if (!started.Created()) StopBox("Program error");
}

// The program argument is both input and output: it preselects the last choice and receives the
// new one. Cancelling leaves it unchanged, while a failed launch still keeps the new path.
void StartGroupProgram(const std::string& name, std::string& program)
{
    FileDialogRequest request;
    request.title = "Select a program";
    request.filters = {{"Program Files", "*"}};
    request.executablesOnly = true;
    request.initialDirectory = CurrentValue(name);
    request.initialName = program;
    request.mustExist = true;
    const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
    if (!chosen.chosen) return;
    program = chosen.path;
    LaunchedProgram started = LaunchProgram(program, "", CurrentValue("workdir"));
    if (!started.Created()) StopBox("Program error");
}

void ShowAbout()
{
    CurrentWindowRunTime().AskMessageBox(kAboutText, kAboutCaption, MessageButtons::Ok, MessageIcon::Exclamation);
}

// Takes the state before the click and returns the one after it: a checked item defines FALSE and
// returns false, an unchecked one defines TRUE and returns true.
bool SwitchOpenBrowse(bool checked)
{
    bool done = false;
    DefineName("OPENBROWSE", checked ? "FALSE" : "TRUE", done);
    return !checked;
}

// A menu with an empty item list acts as a command through its third field. An item without a
// routine carries a WindowAction instead, which the window carries out itself.
std::vector<Menu> MenuTable(MenuRoutine showOptions, MenuRoutine exit)
{
    std::vector<Menu> menus;
    menus.push_back({"&File",
                     {{"&Directory", Routine(ChooseWorkDir)},
                      {"&Options", std::move(showOptions)},
                      {"Command &prompt", [](bool) { OpenCommandWindow(); }},
                      {"&Run command file", Routine(AskCommandFile)},
                      {"&Exit", [exit](bool checked) {
                           if (ConfirmExit()) exit(checked);
                       }}},
                     {}});
    menus.push_back({"&Edit",
                     {{"*.* &File", [](bool) { EditFile(FileItem::AnyFile); }},
                      {"&Templates", [](bool) { EditFile(FileItem::Templates); }},
                      {"T&ables", [](bool) { EditFile(FileItem::Tables); }},
                      {"Select te&xt", {}, WindowAction::SelectText},
                      // The launcher has no graphics window.
                      {"Select &graphics", {}, WindowAction::SelectGraphics, false},
                      {"Select &all", {}, WindowAction::SelectAll},
                      {"&Copy", {}, WindowAction::Copy},
                      {"&Paste", {}, WindowAction::Paste},
                      {"C&lear paste", {}, WindowAction::ClearPaste}},
                     {}});
    Menu correct{"&Correct", {}, {}};
    const char* texts[] = {"Raw&Gather", "&T3X5Gather", "&Correct", "Raw&Merge"};
    for (int i = 0; i < 4; ++i) {
        // Each lambda takes its own copy, since it runs long after the loop has ended. The texts
        // and kCorrectionPrograms are paired by index and must stay in the same order.
        const std::string program = kCorrectionPrograms[i];
        correct.items.push_back({texts[i], [program](bool) { StartCorrection(program); }});
    }
    menus.push_back(std::move(correct));
    menus.push_back({"&Useful",
                     {{"&DATA programs", Group("USEFUL_DATA")},
                      {"&CFG programs", Group("USEFUL_CFG")},
                      {"&Analyse CFG programs", Group("USEFUL_ANALYZECFG")},
                      {"Analyse &SCFG programs", Group("USEFUL_ANALYZESCFG")},
                      {"&Plot programs", Group("USEFUL_PLOT")},
                      {"&User programs", Group("USER_PROGRAMS")}},
                     {}});
    menus.push_back({"&KZQ", {}, Group("KZQ_PROGRAMS")});
    menus.push_back({"&Calibration", {}, Group("CORRECT_PROGRAMS")});
    menus.push_back({"&Help", {{"&Documentation", Routine(OpenDocument)}, {"&About", Routine(ShowAbout)}}, {}});
    return menus;
}

}  // namespace launcher
