/*
 * Runs a text file of shell commands line by line, echoing a command to the text window and
 * waiting for it to finish before the next one starts. AskCommandFile puts a run on a detached
 * thread, so runs may overlap. RunCommandFile finds the file, classifies its lines and starts
 * commands through LaunchProgram, with RunThroughInterpreter as the fallback. Overlapping runs
 * share a mutex-guarded state for the menu item, the run count and the last chosen file, and an
 * atomic cancel flag outside that mutex.
 */
#include "launcher/CommandFiles.h"

#include "fileio_WIN/Text.h"
#include "launcher/Launching.h"
#include "launcher/LogicalNames.h"
#include "platform/WindowRunTime.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace launcher {

namespace {

struct SharedState {
    std::mutex mutex;
    bool cancelItem = false;  // "&Cancel command file" is in the File menu
    int running = 0;
    std::string lastChosen;  // the file chosen in the previous dialog
};

SharedState& Shared()
{
    static SharedState state;
    return state;
}

// One flag serves the whole process: the first run that tests it after a cancel also clears it, so
// one cancel ends one run.
std::atomic<bool>& CancelFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CommandFileLine ClassifyCommandFileLine(std::string_view line)
{
    const std::string upper = UpperCased(LeftAdjusted(line));
    // A prefix test on the upper-cased line, so "  exit 3" ends the file as well.
    if (upper.starts_with("EXIT")) return {CommandFileLine::End, {}};
    if (Stripped(upper).empty() || upper[0] == '!') return {CommandFileLine::Skip, {}};
    // The command stops at the first "!", wherever it stands: "echo a!b" runs as "echo a".
    std::string command(line.substr(0, line.find('!')));
    return {CommandFileLine::Run, std::string(Trimmed(command))};
}

// For "run" in "/home/w", attempt 0 gives "/home/w/run.bat" and attempt 1 "/home/w/run.com";
// "run.txt" gives the same path both times.
std::string CommandFileCandidate(std::string_view name, std::string_view directory, int attempt)
{
    std::string path(Stripped(name));
    if (!path.empty() && path[0] != '/') {
        std::string base(Trimmed(directory));
        if (!base.empty() && base.back() != '/') base += '/';
        path = base + path;
    }
    const auto separator = path.find_last_of("/\\");
    // The dot is sought in the last component alone, so "/a.b/run" still gets an extension.
    const std::string_view last = std::string_view(path).substr(separator == std::string::npos ? 0 : separator + 1);
    if (last.find('.') == std::string_view::npos) path += attempt == 0 ? ".bat" : ".com";
    return path;
}

int RunningCommandFiles()
{
    std::lock_guard lock(Shared().mutex);
    return Shared().running;
}

bool CancelItemShown()
{
    std::lock_guard lock(Shared().mutex);
    return Shared().cancelItem;
}

void CancelCommandFile() { CancelFlag() = true; }

void RunCommandFile(std::string name, bool named)
{
    WindowRunTime& runTime = CurrentWindowRunTime();
    const std::string directory = CurrentValue("workdir");
    if (!named) {
        FileDialogRequest request;
        request.title = "Select a file";
        request.filters = {{"Com Files(*.com,*.bat)", "*.com;*.bat"}, {"All Files(*.*)", "*.*"}};
        request.initialDirectory = directory;
        {
            // Copied under the lock, which is released before the dialog opens; an open dialog
            // would otherwise hold up the other runs.
            std::lock_guard lock(Shared().mutex);
            request.initialName = Shared().lastChosen;
        }
        const FileDialogResult chosen = runTime.ShowOpenFileDialog(request);
        if (!chosen.chosen) {
            StopBox("No file");
            return;
        }
        name = chosen.path;
        std::lock_guard lock(Shared().mutex);
        Shared().lastChosen = name;
    }

    std::ifstream file;
    for (int attempt = 0; attempt < 2 && !file.is_open(); ++attempt) {
        const std::string path = CommandFileCandidate(name, directory, attempt);
        if (IsRegularFile(path)) file.open(path, std::ios::binary);
    }
    if (!file.is_open()) {
        StopBox("Open file error");
        return;
    }

    {
        std::lock_guard lock(Shared().mutex);
        // The first run inserts the item and later ones share it. If the insertion reports
        // failure, the next run tries again.
        if (!Shared().cancelItem)
            Shared().cancelItem = runTime.InsertMenuItem(kFileMenu, kCancelItemPosition, kCancelItemText,
                                                         [](bool) { CancelCommandFile(); });
        ++Shared().running;
    }

    // Handed to the children's environment; the launcher's own value stays as it is.
    const EnvironmentChanges batch{{"HVZPBATCH", "TRUE"}};
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const CommandFileLine step = ClassifyCommandFileLine(line);
        if (step.kind == CommandFileLine::End) break;
        if (step.kind == CommandFileLine::Skip) continue;
        runTime.WriteText("\n " + step.command + "\n > ");
        LaunchedProgram program = LaunchProgram("", step.command, directory, {true, batch});
        // The shell's 126 and 127: the program could not be found or run.
        if (program.Created()) {
            const int status = program.Wait();
            if (status == 126 || status == 127) StopBox("Program error");
        } else {
            const int status = RunThroughInterpreter(step.command, directory, batch);
            if (status < 0 || status == 126 || status == 127) StopBox("Program error");
        }
        // Tested once the command has ended: a cancel stops the lines that follow, not the running
        // program.
        if (CancelFlag().exchange(false)) break;
    }

    std::lock_guard lock(Shared().mutex);
    // Tested before the decrement, so 1 means this is the last run and nobody else needs the menu
    // item.
    if (Shared().cancelItem && Shared().running == 1) {
        runTime.RemoveMenuItem(kFileMenu, kCancelItemPosition);
        Shared().cancelItem = false;
    }
    --Shared().running;
}

void AskCommandFile()
{
    try {
        std::thread(RunCommandFile, std::string(), false).detach();
    } catch (...) {
        // No thread: nothing happens, as for a line of the prompt.
    }
}

}  // namespace launcher
