// Switchboard: the launcher. It sets up the suite's logical names, the working directory
// and PATH, then starts programs and command files from its prompt. Started as
// "Switchboard --console-helper REQUEST PIPE" it is the helper that runs one program
// inside a console window.
//
// The text window, message boxes, file dialogs and the File menu's "&Cancel command file"
// go through the current window run time: the window form (launcher/window) when there is a
// display, which runs StartUp and RunPrompt on a thread beside its window thread, else the
// console form.
#include "launcher/Launching.h"
#include "launcher/LogicalNames.h"
#include "launcher/Prompt.h"
#include "launcher/window/LauncherWindow.h"

#include "fileio_WIN/Program.h"
#include "platform/InputLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == launcher::kHelperOption)
        return launcher::RunConsoleHelper(argv[2], argv[3]);
    SetCommandLine(std::vector<std::string>(argv, argv + argc));
    launcher::SetConsoleHelper(launcher::ExecutablePath());
    // A line of the console past the runtime's bound ends the launcher as its other fatal stops do.
    SetOverlongInputStop(&launcher::FatalStop);
    // The window form when there is a display; the console form without one.
    if (launcher::DisplayAvailable()) launcher::RunWindowed(argc, argv);
    launcher::StartUp({});
    launcher::RunPrompt();
    // Command files still running end with the launcher; the programs they started go on.
    std::fflush(nullptr);
    std::_Exit(0);
}
