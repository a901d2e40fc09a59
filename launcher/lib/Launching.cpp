/*
 * Starts child processes with posix_spawnp, directly or inside a terminal emulator, and reports
 * how they end. For a terminal, LaunchProgram puts a request file and a FIFO in a private
 * directory, starts an emulator that runs the helper, and waits for "started" or "failed".
 * RunConsoleHelper is the other end: it reads the request, starts the program and writes "exit N"
 * to the FIFO when it ends. A LaunchedProgram owns either a child's pid or the FIFO's read end
 * with its directory, until Wait or the destructor gives them up.
 */
#include "launcher/Launching.h"

#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Text.h"
#include "launcher/LogicalNames.h"
#include "platform/WindowRunTime.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher {

namespace {

// Empty until SetConsoleHelper is called, and while it is empty LaunchProgram starts programs
// directly. No lock guards it, so it has to be set before other threads launch anything.
std::string& HelperPath()
{
    static std::string path;
    return path;
}

// Follows the shell's convention: exit code 3 gives 3, and death by signal 9 gives 128 + 9 = 137.
// A status that is neither gives -1.
int DecodedStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The pointers refer to the strings' own storage, so the vector must outlive them unchanged. The
// final null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv[0] (searched on PATH when it holds no "/") in the directory with the given
// environment; 0 or the reason it could not.
int Spawn(std::vector<std::string> arguments, const std::string& directory, std::vector<std::string> environment,
          pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty directory leaves the child in the launcher's current one.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. With SIGPIPE back at its default, a program in
    // a pipeline ends when its reader is gone.
    sigaddset(&defaults, SIGPIPE);
    // The child would otherwise inherit the signals blocked in the calling thread.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    int error;
    {
        // posix_spawnp reads PATH.
        std::lock_guard lock(EnvironmentMutex());
        // The error number is the return value, not errno, and callers hand it to strerror.
        error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Collects an ended child on a detached thread, so the caller does not block and no zombie is left
// behind.
void ReapLater(pid_t pid)
{
    // waitpid(-1) would take whichever child ends first, including one that another thread is
    // waiting for.
    if (pid <= 0) return;
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the launcher ends.
    }
}

// Without an application the whole line goes to the shell. Otherwise the command stays one
// argument, blanks included: application "gedit --wait" with command "my file" gives "gedit",
// "--wait", "my file", unless a program is named "gedit --wait".
std::vector<std::string> Arguments(std::string_view application, std::string_view command)
{
    const std::string app(Stripped(application));
    const std::string line(Trimmed(command));
    if (app.empty()) return {"/bin/sh", "-c", line};
    std::vector<std::string> arguments = CommandWords(app);
    if (!Stripped(line).empty()) arguments.emplace_back(Stripped(line));
    return arguments;
}

std::string Title(std::string_view application, std::string_view command)
{
    const std::string app(Stripped(application));
    const std::string line(Stripped(command));
    if (app.empty()) return line;
    if (line.empty()) return app;
    return app + " " + line;
}

std::string TemporaryBase()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take just part of the text; the rest goes round again.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads what the helper reports: false at the end (the helper is gone).
bool ReadReports(int fd, std::string& received, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    // Polling comes first because reading a FIFO that has no writer yet returns 0 at once, which
    // would look like the end. A timeout of -1 waits without limit.
    const int ready = ::poll(&p, 1, timeoutMs);
    // A timeout or an interrupted poll says nothing about the helper, so the pipe still counts as
    // open.
    if (ready <= 0) return true;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
}

// Takes the next whole report line, if any.
bool NextReport(std::string& received, std::string& line)
{
    const auto end = received.find('\n');
    // An unfinished line stays for the next read: "started\nexi" yields "started" and keeps "exi".
    if (end == std::string::npos) return false;
    line = received.substr(0, end);
    received.erase(0, end + 1);
    return true;
}

void RemovePrivateDirectory(const std::string& directory)
{
    // The files go first, since rmdir removes only an empty directory. Failures are ignored; the
    // helper has normally removed the request already.
    if (directory.empty()) return;
    ::unlink((directory + "/request").c_str());
    ::unlink((directory + "/status").c_str());
    ::rmdir(directory.c_str());
}

}  // namespace

void SetConsoleHelper(std::string path) { HelperPath() = std::move(path); }

// Builds the environment for a child without touching the launcher's own. A change replaces the
// entries of exactly that name, upper and lower case being distinct.
std::vector<std::string> EnvironmentSnapshot(const EnvironmentChanges& changes)
{
    std::vector<std::string> entries;
    {
        // setenv in another thread may move the array that environ points to, so it is copied
        // under the lock.
        std::lock_guard lock(EnvironmentMutex());
        for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    }
    for (const auto& [name, value] : changes) {
        // The "=" belongs to the prefix, so a change to PATH leaves PATHEXT alone.
        const std::string prefix = name + "=";
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
        entries.push_back(prefix + value);
    }
    return entries;
}

// Names in the order they are to be tried. TERMINAL wins even without a display; an empty result
// means that no window can be opened.
std::vector<std::string> TerminalEmulators()
{
    std::lock_guard lock(EnvironmentMutex());
    const char* terminal = std::getenv("TERMINAL");
    if (terminal && *terminal) return {terminal};
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) return {"x-terminal-emulator", "xterm"};
    return {};
}

LaunchedProgram::LaunchedProgram(LaunchedProgram&& other) noexcept { *this = std::move(other); }

LaunchedProgram& LaunchedProgram::operator=(LaunchedProgram&& other) noexcept
{
    if (this != &other) {
        // What this object held is given up first; its pid, descriptor and directory would
        // otherwise be lost.
        Release();
        created_ = std::exchange(other.created_, false);
        inTerminal_ = std::exchange(other.inTerminal_, false);
        pid_ = std::exchange(other.pid_, -1);
        statusPipe_ = std::exchange(other.statusPipe_, -1);
        received_ = std::move(other.received_);
        privateDirectory_ = std::move(other.privateDirectory_);
        // A moved-from string may keep its text, and the other object's destructor would then
        // delete a directory that is still in use.
        other.privateDirectory_.clear();
    }
    return *this;
}

LaunchedProgram::~LaunchedProgram() { Release(); }

// Gives up the handles without ending the program, which runs on. Calling it again does nothing,
// as the fields are reset.
void LaunchedProgram::Release()
{
    ReapLater(std::exchange(pid_, -1));
    if (statusPipe_ >= 0) ::close(std::exchange(statusPipe_, -1));
    RemovePrivateDirectory(privateDirectory_);
    privateDirectory_.clear();
}

// Blocks until the program ends and gives its decoded status, or -1 when none can be had, as when
// the helper vanishes. The handles are released, so a second call also gives -1.
int LaunchedProgram::Wait()
{
    int result = -1;
    if (pid_ > 0) {
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended == pid_) result = DecodedStatus(status);
        // The pid is already collected and the system may reuse it, so Release must not wait for
        // it again.
        pid_ = -1;
    } else if (statusPipe_ >= 0) {
        std::string line;
        bool open = true;
        while (true) {
            if (NextReport(received_, line)) {
                if (line.starts_with("exit ")) {
                    // The number starts after the five characters of "exit ": "exit 137" gives
                    // 137.
                    result = std::atoi(line.c_str() + 5);
                    break;
                }
                continue;
            }
            // Checked after the buffered lines are used up, so a report that arrived just before
            // the pipe closed still counts.
            if (!open) break;
            open = ReadReports(statusPipe_, received_, -1);
        }
    }
    Release();
    return result;
}

// Returns once the program has started, not when it ends. On failure Created() is false, and the
// destructor cleans up whatever was made before an early return.
LaunchedProgram LaunchProgram(std::string_view application, std::string_view command, std::string_view directory,
                              const LaunchOptions& options)
{
    LaunchedProgram program;
    const std::string app(Stripped(application));
    if (app.empty() && Stripped(command).empty()) return program;
    const std::vector<std::string> arguments = Arguments(application, command);
    const std::string workingDirectory(Trimmed(directory));
    const std::vector<std::string> environment = EnvironmentSnapshot(options.environment);
    const std::vector<std::string> emulators = options.consoleWindow ? TerminalEmulators() : std::vector<std::string>{};

    if (emulators.empty() || HelperPath().empty()) {
        pid_t pid = -1;
        if (Spawn(arguments, workingDirectory, environment, pid) != 0) return program;
        program.created_ = true;
        // A window was wanted but none can be opened, so the program shares the launcher's
        // terminal; RunCommand and OpenCommandWindow wait in that case.
        program.inTerminal_ = options.consoleWindow;
        program.pid_ = pid;
        return program;
    }

    // The request: directory, argument count, arguments, then the environment, each ended
    // by a zero byte, in a directory only the user can read.
    std::string privateDirectory = TemporaryBase() + "/switchboard-XXXXXX";
    // mkdtemp fills in the X's in place and makes the directory with mode 0700.
    if (!::mkdtemp(privateDirectory.data())) return program;
    program.privateDirectory_ = privateDirectory;
    const std::string request = privateDirectory + "/request";
    const std::string statusPipe = privateDirectory + "/status";
    // The count tells the helper where the arguments stop: "ls" in "/w" becomes "/w", "3",
    // "/bin/sh", "-c", "ls", followed by the environment entries.
    std::string text = workingDirectory + '\0' + std::to_string(arguments.size()) + '\0';
    for (const std::string& argument : arguments) text += argument + '\0';
    for (const std::string& entry : environment) text += entry + '\0';
    const int requestFd = ::open(request.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (requestFd < 0) return program;
    const bool written = WriteAll(requestFd, text);
    if (::close(requestFd) != 0 || !written) return program;
    if (::mkfifo(statusPipe.c_str(), 0600) != 0) return program;
    // Without O_NONBLOCK this would wait for a writer that does not exist yet. It comes before the
    // emulator starts so that the helper's own open finds a reader.
    program.statusPipe_ = ::open(statusPipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (program.statusPipe_ < 0) return program;

    // The emulator gets the launcher's plain environment; the caller's changes travel in the
    // request to the program itself.
    const std::vector<std::string> launcherEnvironment = EnvironmentSnapshot({});
    pid_t emulator = -1;
    bool started = false;
    for (const std::string& name : emulators) {
        // An emulator that is not on PATH fails here, and the next name is tried.
        if (Spawn({name, "-T", Title(application, command), "-e", HelperPath(), kHelperOption, request, statusPipe},
                  workingDirectory, launcherEnvironment, emulator) == 0) {
            started = true;
            break;
        }
    }
    if (!started) {
        program.Release();
        return program;
    }

    // Until the helper reports: the emulator may fail, or hand the helper to a server and end.
    bool emulatorEnded = false;
    auto endedAt = std::chrono::steady_clock::now();
    std::string line;
    while (true) {
        if (NextReport(program.received_, line)) {
            if (line == "started") {
                program.created_ = true;
                break;
            }
            if (line == "failed") break;
            continue;
        }
        // The 100 ms limit lets the loop look at the emulator between reads. False means the
        // helper closed the pipe without reporting a start.
        if (!ReadReports(program.statusPipe_, program.received_, 100)) break;
        if (!emulatorEnded) {
            int status = 0;
            // WNOHANG gives 0 while the emulator runs. One that ends with status 0 may have passed
            // the helper to a server, so the wait goes on for 60 seconds, and beyond that if the
            // request has been taken.
            if (::waitpid(emulator, &status, WNOHANG) == emulator) {
                emulatorEnded = true;
                endedAt = std::chrono::steady_clock::now();
                // A failed emulator gave up; a request the helper has taken is being run.
                if (DecodedStatus(status) != 0 && ::unlink(request.c_str()) == 0) break;
            }
        } else if (std::chrono::steady_clock::now() - endedAt > std::chrono::seconds(60) &&
                   ::unlink(request.c_str()) == 0) {
            break;  // nobody took the request
        }
    }
    // The emulator lives as long as its window, so it is collected in the background.
    if (!emulatorEnded) ReapLater(emulator);
    if (!program.created_) program.Release();
    return program;
}

// Runs the line in the shell without a new window and blocks until it ends. It gives -1 if the
// shell cannot be started; a command the shell cannot find gives 127.
int RunThroughInterpreter(std::string_view line, std::string_view directory, const EnvironmentChanges& changes)
{
    pid_t pid = -1;
    if (Spawn({"/bin/sh", "-c", std::string(Trimmed(line))}, std::string(Trimmed(directory)),
              EnvironmentSnapshot(changes), pid) != 0)
        return -1;
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return ended == pid ? DecodedStatus(status) : -1;
}

// Runs inside the emulator, so its messages on stderr appear in that window. The result is meant
// as an exit code.
int RunConsoleHelper(const std::string& requestFile, const std::string& statusPipe)
{
    std::ifstream in(requestFile, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Cannot read %s: %s\n", requestFile.c_str(), std::strerror(errno));
        return 127;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removing the request shows that it was taken: LaunchProgram's own unlink then fails and it
    // keeps waiting for a report.
    in.close();
    ::unlink(requestFile.c_str());
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\0', start);
        // Text after the last zero byte is an unfinished field and is dropped.
        if (end == std::string::npos) break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Waits until the FIFO has a reader. If it cannot be opened, the program still runs, but
    // unreported.
    const int pipeFd = ::open(statusPipe.c_str(), O_WRONLY | O_CLOEXEC);
    const std::size_t count = fields.size() >= 2 ? std::strtoul(fields[1].c_str(), nullptr, 10) : 0;
    // Text that is not a number gives a count of 0. A count of 3 needs at least five fields:
    // directory, count and three arguments.
    if (count == 0 || fields.size() < 2 + count) {
        std::fprintf(stderr, "Malformed request %s\n", requestFile.c_str());
        if (pipeFd >= 0) WriteAll(pipeFd, "failed\n");
        return 127;
    }
    const std::vector<std::string> arguments(fields.begin() + 2, fields.begin() + 2 + static_cast<long>(count));
    const std::vector<std::string> environment(fields.begin() + 2 + static_cast<long>(count), fields.end());
    pid_t pid = -1;
    const int error = Spawn(arguments, fields[0], environment, pid);
    if (error != 0) {
        std::fprintf(stderr, "Cannot start %s in %s: %s\n", arguments[0].c_str(), fields[0].c_str(),
                     std::strerror(error));
        if (pipeFd >= 0) WriteAll(pipeFd, "failed\n");
        return 127;
    }
    // Sent before the wait, so that LaunchProgram can return while the program runs.
    if (pipeFd >= 0) WriteAll(pipeFd, "started\n");
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const int result = ended == pid ? DecodedStatus(status) : -1;
    // The launcher may have stopped listening (it does not wait for prompt lines).
    std::signal(SIGPIPE, SIG_IGN);
    if (pipeFd >= 0) {
        WriteAll(pipeFd, "exit " + std::to_string(result) + "\n");
        ::close(pipeFd);
    }
    return result < 0 ? 1 : result;
}

void StopBox(std::string_view text)
{
    CurrentWindowRunTime().AskMessageBox(text, kCaption, MessageButtons::Ok, MessageIcon::Stop);
}

// A program in its own window is left to run. One in the launcher's terminal is waited for, as
// both would otherwise read the same input. If nothing could be started, the shell is tried
// directly.
void RunCommand(const std::string& line)
{
    const std::string directory = CurrentValue("workdir");
    LaunchedProgram program = LaunchProgram("", line, directory);
    if (program.Created()) {
        if (program.InLaunchersTerminal()) program.Wait();
        return;
    }
    RunThroughInterpreter(line, directory);
}

// True means that the shell was started; its exit status is not looked at.
bool OpenCommandWindow()
{
    std::string shell = CurrentValue("SHELL");
    if (shell.empty()) shell = "/bin/sh";
    const std::string directory = CurrentValue("workdir");
    if (!directory.empty()) {
        if (::chdir(directory.c_str()) != 0) {
            // The program is given its directory anyway.
        }
    }
    LaunchedProgram program = LaunchProgram(shell, "", directory);
    if (!program.Created()) {
        StopBox("Program error");
        return false;
    }
    if (program.InLaunchersTerminal()) program.Wait();
    return true;
}

}  // namespace launcher
