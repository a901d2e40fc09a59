#pragma once
// Starting programs. A console program gets a console window: a terminal emulator
// ($TERMINAL, else x-terminal-emulator, else xterm, run as "EMULATOR -T TITLE -e HELPER ...").
// The helper (the launcher itself in its helper mode) receives the working directory and
// the exact environment from the launcher in a private request file, since an emulator may
// start its children from a server with an environment of its own; it runs the program and
// reports its start and its exit status through a named pipe, so that a wait is for the
// program and not for the emulator. Without a display and without $TERMINAL a program runs
// in the launcher's own terminal.
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace launcher {

using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

struct LaunchOptions {
    // A console program gets a console window; the editor and the PDF reader do not.
    bool consoleWindow = true;
    // Set in the program's environment only; the launcher's own stays as it is.
    EnvironmentChanges environment;
};

// A started program. Letting it go without a wait leaves the program running.
class LaunchedProgram {
public:
    LaunchedProgram() = default;
    LaunchedProgram(LaunchedProgram&& other) noexcept;
    LaunchedProgram& operator=(LaunchedProgram&& other) noexcept;
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;
    ~LaunchedProgram();

    bool Created() const { return created_; }
    // True when the program shares the launcher's terminal.
    bool InLaunchersTerminal() const { return inTerminal_; }
    // Waits until the program has ended: its exit status, 128 + the signal that ended it, or
    // -1 when its console window went away without telling.
    int Wait();

private:
    friend LaunchedProgram LaunchProgram(std::string_view, std::string_view, std::string_view, const LaunchOptions&);
    void Release();

    bool created_ = false;
    bool inTerminal_ = false;
    pid_t pid_ = -1;       // a program started directly
    int statusPipe_ = -1;  // the helper's reports
    std::string received_;  // what the helper reported and was not yet used
    std::string privateDirectory_;
};

// Starts a program in `directory` with the launcher's environment:
// - application blank: the command runs through /bin/sh -c (programs, found on PATH, and
//   the shell's built-in commands alike);
// - command blank: the application with no arguments;
// - both given: the application with the command as its last argument.
// The application may carry arguments of its own, which go first (CommandWords, LogicalNames.h).
LaunchedProgram LaunchProgram(std::string_view application, std::string_view command, std::string_view directory,
                              const LaunchOptions& options = {});

// Runs the line through /bin/sh -c in the launcher's terminal and waits: the exit status as
// for Wait, -1 when the shell could not be started.
int RunThroughInterpreter(std::string_view line, std::string_view directory, const EnvironmentChanges& changes = {});

// The terminal emulators to try, in order; empty when programs run in the launcher's
// terminal (no $TERMINAL and no display).
std::vector<std::string> TerminalEmulators();
// The program run inside a console window (the launcher in its helper mode).
void SetConsoleHelper(std::string path);
inline constexpr const char* kHelperOption = "--console-helper";
// The helper mode: arguments the request file and the named pipe.
int RunConsoleHelper(const std::string& requestFile, const std::string& statusPipe);

// The launcher's environment with the changes applied, as NAME=value entries.
std::vector<std::string> EnvironmentSnapshot(const EnvironmentChanges& changes);

// A prompt line: waits for the program only when it runs in the launcher's terminal; a
// line that cannot be started as a program runs through the shell in the launcher's terminal.
void RunCommand(const std::string& line);
// The menu's command prompt: the user's $SHELL (else /bin/sh) in the working directory.
// False, after the "Program error" box, when it could not be started.
bool OpenCommandWindow();

// The message box of the launcher: caption "HVZ Programs", OK, the stop icon.
void StopBox(std::string_view text);

}  // namespace launcher
