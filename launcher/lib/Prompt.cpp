/*
 * Runs the launcher's prompt: RunPrompt reads a line, ClassifyPromptLine sorts it without side
 * effects, and the loop acts on the kind until the user finishes or input ends. Command files get
 * a detached thread each, so the prompt stays usable meanwhile.
 */
#include "launcher/Prompt.h"

#include "fileio_WIN/Text.h"
#include "launcher/CommandFiles.h"
#include "launcher/Launching.h"
#include "launcher/LogicalNames.h"
#include "platform/WindowRunTime.h"

#include <thread>

namespace launcher {

namespace {
// A thread that cannot be created drops its line, with a word about it.
template <typename Routine, typename... Arguments>
void StartThread(std::string_view line, Routine routine, Arguments... arguments)
{
    try {
        // The thread owns its copies of the arguments, because nothing joins it and the caller's
        // line is soon overwritten.
        std::thread(routine, std::move(arguments)...).detach();
    } catch (...) {
        WriteLine("Cannot start a thread for: " + std::string(Trimmed(line)));
    }
}
}  // namespace

// Keywords are matched in upper case, but the text comes from the original line: " @Job.cmd" gives
// a command file named "Job.cmd".
PromptLine ClassifyPromptLine(std::string_view line)
{
    const std::string upper = UpperCased(LeftAdjusted(line));
    const std::string_view word = Trimmed(upper);
    if (word == "EXIT" || word == "QUIT") return {PromptLine::Finish, {}};
    if (upper.starts_with("@")) return {PromptLine::CommandFile, std::string(Stripped(LeftAdjusted(line).substr(1)))};
    if (word.empty()) return {PromptLine::Nothing, {}};
    return {PromptLine::Command, std::string(line)};
}

void RunPrompt()
{
    WindowRunTime& runTime = CurrentWindowRunTime();
    std::string line;
    while (true) {
        runTime.WriteText(" > ");
        if (!runTime.ReadTextLine(line)) {
            runTime.WriteText("\n");
            break;
        }
        const PromptLine typed = ClassifyPromptLine(line);
        if (typed.kind == PromptLine::Finish) break;
        if (typed.kind == PromptLine::CommandFile) {
            StartThread(line, RunCommandFile, typed.text, true);
        } else if (typed.kind == PromptLine::Command) {
            // Without a terminal emulator the command runs on this thread, and the next prompt
            // waits for RunCommand to return.
            if (TerminalEmulators().empty()) RunCommand(typed.text);
            else StartThread(line, RunCommand, typed.text);
        }
    }
    runTime.AskMessageBox("Switchboard finished", kCaption, MessageButtons::Ok, MessageIcon::Stop);
}

}  // namespace launcher
