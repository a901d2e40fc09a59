// Command files and program starts, in-process, with a recording window and a fake
// terminal emulator that runs its "-e" part in the background and returns at once: the
// waits are for the programs, not for the emulator.
#include "launcher/CommandFiles.h"
#include "launcher/Launching.h"
#include "launcher/LogicalNames.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace launcher;
namespace fs = std::filesystem;

namespace {

// A working directory, the fake terminal (or none) and the recording window.
class CommandFiles : public testing::Test {
protected:
    // Prepares the environment before the recording window takes over: batch mode is off, so a
    // TRUE seen by a program must come from the launch, and no display is named, so no real window
    // system is involved.
    void SetUp() override
    {
        fs::create_directory(dir / "work");
        // The final "/" belongs to the value: the dialog test expects the initial directory in
        // this form.
        work = (dir / "work").string() + "/";
        ::setenv("WORKDIR", work.c_str(), 1);
        ::setenv("HVZPBATCH", "FALSE", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        WriteFakeTerminal(dir / "terminal");
        UseTerminal(true);
        SetConsoleHelper(BuiltProgramPath("Switchboard").string());
        auto owned = std::make_unique<RecordingLauncherWindow>();
        // Ownership moves to the run time on the next line, so the plain pointer is taken first;
        // it serves the tests until TearDown.
        window = owned.get();
        previous = SetWindowRunTime(std::move(owned));
    }
    // Puts back the window that was in place before the test; the pointer in window must not be
    // used after this.
    void TearDown() override { SetWindowRunTime(std::move(previous)); }

    // Turning it off removes the variable instead of emptying it, and the tests then expect
    // programs to run in the launcher's own terminal.
    void UseTerminal(bool on)
    {
        if (on) ::setenv("TERMINAL", (dir / "terminal").c_str(), 1);
        else ::unsetenv("TERMINAL");
    }
    void Write(const std::string& name, const std::string& text) { dir.Write("work/" + name, text); }
    bool Exists(const std::string& name) { return fs::exists(dir / "work" / name); }
    std::string Read(const std::string& name) { return dir.Read("work/" + name); }
    // A line that marks its start and waits until the test releases it.
    static std::string Held(const std::string& name)
    {
        // No "!" in it: that begins a comment in a command file.
        return "touch " + name + ".started; n=0; until [ -f " + name + ".go ] || [ $n -ge 600 ]; do sleep 0.05; "
               "n=$((n+1)); done; touch " + name + ".done";
    }

    // Declared first and so destroyed last, after the other members.
    TempDirectory dir;
    std::string work;
    // Not owned here; it points at the window handed to SetWindowRunTime.
    RecordingLauncherWindow* window = nullptr;
    std::unique_ptr<WindowRunTime> previous;
};

// Holds the first program open while the second line is pending. The emulator has returned by
// then, so a launcher that waited for the emulator would already have made two.txt.
TEST_F(CommandFiles, EachProgramIsWaitedForAndSeesBatchTrue)
{
    // A held line gives up after 600 rounds of 0.05 s, about 30 seconds, so a test that fails
    // before writing the .go file still ends: the jthread joins on destruction, and the program it
    // waits for finishes by itself.
    Write("jobs.bat", Held("one") + "\necho \"$HVZPBATCH\" > two.txt\n");
    std::jthread file(RunCommandFile, std::string("jobs"), true);
    // The marker proves that the program is running; without it the next check could pass simply
    // because nothing had started.
    ASSERT_TRUE(AppearsWithin(dir / "work/one.started"));
    EXPECT_FALSE(Exists("two.txt"));  // the emulator returned long ago; the program has not
    dir.Write("work/one.go", "");
    file.join();
    EXPECT_TRUE(Exists("one.done"));
    EXPECT_EQ(Read("two.txt"), "TRUE\n");
    EXPECT_STREQ(std::getenv("HVZPBATCH"), "FALSE");  // the launcher's own value never changes
    // The cancel item exists just while a file runs: one insert at menu 0, item 5, and one removal
    // of the same item.
    EXPECT_EQ(window->MenuChanges(), (std::vector<std::string>{"insert 0 5 &Cancel command file", "remove 0 5"}));
    EXPECT_EQ(RunningCommandFiles(), 0);
    EXPECT_FALSE(CancelItemShown());
}

// Checks the command line the emulator was given, from the log the fake one writes: a title, then
// "-e" with the helper and its two files.
TEST_F(CommandFiles, TheConsoleWindowGetsTheTitleAndTheHelper)
{
    Write("jobs.bat", "echo x > x.txt\n");
    RunCommandFile("jobs", true);
    const std::vector<std::string> arguments = SplitLines(dir.Read("terminal.log"));
    // Seven entries: the title option and its value, "-e", the helper program, its option, and the
    // request and status paths. The checks below index up to 6, hence the ASSERT.
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[0], "-T");
    // The title is the command line itself, here with its redirection.
    EXPECT_EQ(arguments[1], "echo x > x.txt");
    EXPECT_EQ(arguments[2], "-e");
    EXPECT_EQ(arguments[3], BuiltProgramPath("Switchboard").string());
    EXPECT_EQ(arguments[4], kHelperOption);
    EXPECT_TRUE(arguments[5].ends_with("/request")) << arguments[5];
    EXPECT_TRUE(arguments[6].ends_with("/status")) << arguments[6];
    // The private folder is gone after the wait.
    EXPECT_FALSE(fs::exists(fs::path(arguments[6]).parent_path()));
    EXPECT_EQ(Read("x.txt"), "x\n");
}

TEST_F(CommandFiles, ProgramsGetTheLaunchersDirectoryAndEnvironment)
{
    // The fake emulator starts the helper from "/" with an environment of its own.
    ::setenv("HVZ_MARKER", "from the launcher", 1);
    Write("jobs.bat", "pwd > where.txt; echo \"$HVZ_MARKER\" > marker.txt\n");
    RunCommandFile("jobs", true);
    // The expected path has its symbolic links resolved, so the comparison also holds where the
    // temporary directory is reached through a link.
    EXPECT_EQ(Read("where.txt"), fs::canonical(dir / "work").string() + "\n");
    EXPECT_EQ(Read("marker.txt"), "from the launcher\n");
}

// A cancel request does not interrupt the program in progress: p2 runs to its end, and the lines
// after it are not started.
TEST_F(CommandFiles, CancelStopsAfterTheRunningProgram)
{
    Write("five.bat", "touch p1\n" + Held("p2") + "\ntouch p3\ntouch p4\ntouch p5\n");
    std::jthread file(RunCommandFile, std::string("five"), true);
    ASSERT_TRUE(AppearsWithin(dir / "work/p2.started"));
    // Clicked while p2 is still held, so the request is pending before the launcher can move on to
    // p3.
    window->ClickInsertedItem();  // "&Cancel command file"
    dir.Write("work/p2.go", "");
    file.join();
    EXPECT_TRUE(Exists("p1"));
    EXPECT_TRUE(Exists("p2.done"));
    EXPECT_FALSE(Exists("p3"));
    EXPECT_FALSE(Exists("p5"));
    // One insert and one removal: a cancelled file takes its menu item away too.
    EXPECT_EQ(window->MenuChanges().size(), 2u);
}

// The item is inserted when the first file starts and removed when the last one ends. The files
// start one after the other, and each is seen running before the count is checked.
TEST_F(CommandFiles, TwoFilesAtOnceShareOneMenuItem)
{
    Write("a.bat", Held("a") + "\n");
    Write("b.bat", Held("b") + "\n");
    std::jthread first(RunCommandFile, std::string("a"), true);
    ASSERT_TRUE(AppearsWithin(dir / "work/a.started"));
    std::jthread second(RunCommandFile, std::string("b"), true);
    ASSERT_TRUE(AppearsWithin(dir / "work/b.started"));
    EXPECT_EQ(RunningCommandFiles(), 2);
    dir.Write("work/a.go", "");
    first.join();
    EXPECT_TRUE(CancelItemShown());  // the second still runs
    // Still the single insert: neither the start of b nor the end of a touched the menu.
    EXPECT_EQ(window->MenuChanges(), (std::vector<std::string>{"insert 0 5 &Cancel command file"}));
    dir.Write("work/b.go", "");
    second.join();
    EXPECT_EQ(window->MenuChanges(), (std::vector<std::string>{"insert 0 5 &Cancel command file", "remove 0 5"}));
    EXPECT_EQ(RunningCommandFiles(), 0);
}

// One request stops one file, the first to come to the end of a program after it. Here that is a,
// and b goes on to its second line.
TEST_F(CommandFiles, CancelIsConsumedByOneFileOnly)
{
    Write("a.bat", Held("a") + "\ntouch a.after\n");
    Write("b.bat", Held("b") + "\ntouch b.after\n");
    std::jthread first(RunCommandFile, std::string("a"), true);
    ASSERT_TRUE(AppearsWithin(dir / "work/a.started"));
    std::jthread second(RunCommandFile, std::string("b"), true);
    ASSERT_TRUE(AppearsWithin(dir / "work/b.started"));
    CancelCommandFile();
    // File a is released and joined before b is released. With both released at once, either could
    // take the request and the checks below would depend on timing.
    dir.Write("work/a.go", "");
    first.join();
    dir.Write("work/b.go", "");
    second.join();
    EXPECT_FALSE(Exists("a.after"));
    EXPECT_TRUE(Exists("b.after"));
}

// One command-file run: what lies in the working directory before it, and what files, message
// boxes and window text it must leave.
struct FileCase {
    std::string name;
    // Name and text of each file; a name such as "d.bat/x" is there to make d.bat a directory.
    std::vector<std::pair<std::string, std::string>> files;
    // The name as typed, with or without an extension.
    std::string given;
    std::vector<std::string> made;     // files the run must make
    std::vector<std::string> notMade;  // and must not
    // In order, each as "title: text (icon)"; an empty list means that no box may appear.
    std::vector<std::string> boxes;
    // A line that is run adds a line feed, a blank, the line, another line feed and " > "; two
    // lines therefore give two such pieces joined.
    std::string echo;  // what the window shows
};
// Found by GoogleTest through the namespace of FileCase, so a failure shows the name of the case.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class CommandFileCases : public CommandFiles, public testing::WithParamInterface<FileCase> {};

// The run happens on the test's own thread and returns after the programs have ended, so the files
// can be checked at once.
TEST_P(CommandFileCases, RunAsWritten)
{
    const FileCase& c = GetParam();
    for (const auto& [name, text] : c.files) Write(name, text);
    RunCommandFile(c.given, true);
    for (const std::string& name : c.made) EXPECT_TRUE(Exists(name)) << name;
    for (const std::string& name : c.notMade) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_EQ(window->Boxes(), c.boxes);
    EXPECT_EQ(window->Text(), c.echo);
    EXPECT_EQ(RunningCommandFiles(), 0);
}

// Without an extension .bat is tried before .com; a given extension is taken as it stands. EXIT
// ends the file and is not echoed. Text from "!" on is dropped together with the blanks before it,
// and blank lines leave no echo. A program that is not found gives a box but does not end the
// file, so "touch next" still runs. "@x.bat" is started as a program of that name and not read as
// a nested command file, so "inner" is not made.
INSTANTIATE_TEST_SUITE_P(
    Files, CommandFileCases,
    testing::Values(
        FileCase{"BatBeforeCom", {{"j.bat", "touch bat\n"}, {"j.com", "touch com\n"}}, "j", {"bat"}, {"com"}, {},
                 "\n touch bat\n > "},
        FileCase{"ComWhenNoBat", {{"j.com", "touch com\n"}}, "j", {"com"}, {}, {}, "\n touch com\n > "},
        FileCase{"ExtensionGiven", {{"j.txt", "touch txt\n"}, {"j.bat", "touch bat\n"}}, "j.txt", {"txt"}, {"bat"},
                 {}, "\n touch txt\n > "},
        FileCase{"ExitLineEndsTheFile", {{"j.bat", "touch one\nEXIT\ntouch three\n"}}, "j", {"one"}, {"three"}, {},
                 "\n touch one\n > "},
        FileCase{"CommentsAndBlankLines",
                 {{"j.bat", "! a note\n\n   \nprintf '%s|' a b > args ! the comment\n"}},
                 "j",
                 {"args"},
                 {},
                 {},
                 "\n printf '%s|' a b > args\n > "},
        FileCase{"MissingFile", {}, "nothere", {}, {}, {"HVZ Programs: Open file error (stop)"}, ""},
        FileCase{"DirectoryIsNoFile", {{"d.bat/x", ""}}, "d", {}, {}, {"HVZ Programs: Open file error (stop)"}, ""},
        FileCase{"MissingProgramThenNextLine",
                 {{"j.bat", "no-such-program-here\ntouch next\n"}},
                 "j",
                 {"next"},
                 {},
                 {"HVZ Programs: Program error (stop)"},
                 "\n no-such-program-here\n > \n touch next\n > "},
        FileCase{"AtLineIsACommand", {{"j.bat", "@x.bat\ntouch after\n"}, {"x.bat", "touch inner\n"}}, "j",
                 {"after"}, {"inner"}, {"HVZ Programs: Program error (stop)"}, "\n @x.bat\n > \n touch after\n > "}));

// The cancel item is inserted once the file is open, so a failed open has nothing to remove.
TEST_F(CommandFiles, OpenFileErrorLeavesTheMenuAlone)
{
    RunCommandFile("nothere", true);
    EXPECT_TRUE(window->MenuChanges().empty());
}

// An empty name opens the file dialog. One answer is queued for two calls: the first runs the
// chosen file, the second finds no answer and counts as cancelled.
TEST_F(CommandFiles, TheDialogAsksAndRemembersTheChoice)
{
    Write("jobs.com", "touch ran\n");
    window->AnswerDialog((dir / "work/jobs.com").string());
    RunCommandFile("", false);
    EXPECT_TRUE(Exists("ran"));
    RunCommandFile("", false);  // cancelled
    const std::vector<FileDialogRequest> requests = window->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Select a file");
    EXPECT_EQ(requests[0].initialDirectory, work);
    EXPECT_EQ(requests[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"Com Files(*.com,*.bat)", "*.com;*.bat"},
                                                                 {"All Files(*.*)", "*.*"}}));
    // The second dialog starts from the file chosen in the first.
    EXPECT_EQ(requests[1].initialName, (dir / "work/jobs.com").string());
    // The single box belongs to the cancelled call; the first call shows none.
    EXPECT_EQ(window->Boxes(), (std::vector<std::string>{"HVZ Programs: No file (stop)"}));
}

TEST_F(CommandFiles, WithoutAnEmulatorProgramsRunInTheLaunchersTerminal)
{
    UseTerminal(false);
    Write("j.bat", "echo \"$HVZPBATCH\" > batch.txt\n");
    RunCommandFile("j", true);
    EXPECT_EQ(Read("batch.txt"), "TRUE\n");
    EXPECT_FALSE(fs::exists(dir / "terminal.log"));
}

// An emulator that reports failure is no error for the user: the program runs all the same, with
// the batch value of a command file, and no box appears.
TEST_F(CommandFiles, AnEmulatorThatFailsFallsBackToTheLaunchersTerminal)
{
    // Replaces the working emulator from SetUp under the same path, so TERMINAL need not change.
    WriteFakeTerminal(dir / "terminal", 1, false);
    Write("j.bat", "echo \"$HVZPBATCH\" > batch.txt\n");
    RunCommandFile("j", true);
    EXPECT_EQ(Read("batch.txt"), "TRUE\n");
    EXPECT_TRUE(window->Boxes().empty());
}

TEST_F(CommandFiles, AMissingEmulatorFallsBackToo)
{
    ::setenv("TERMINAL", (dir / "no-such-terminal").c_str(), 1);
    // The fallback waits for the program, which is why the file can be read straight away. A
    // prompt line is no command file, so it sees the launcher's FALSE.
    RunCommand("echo \"$HVZPBATCH\" > batch.txt");
    EXPECT_EQ(Read("batch.txt"), "FALSE\n");
}

// In a console window a prompt line is started and left to itself, so the test has to wait for the
// result.
TEST_F(CommandFiles, PromptLinesSeeTheLaunchersBatchValue)
{
    RunCommand("echo \"$HVZPBATCH\" > batch.txt");  // does not wait
    ASSERT_TRUE(AppearsWithin(dir / "work/batch.txt"));
    // The shell creates the file for the redirection before echo writes to it, so the file can
    // exist and still be empty. The loop allows up to 100 times 20 ms, 2 seconds.
    for (int i = 0; i < 100 && Read("batch.txt").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Read("batch.txt"), "FALSE\n");
}

TEST_F(CommandFiles, PromptLinesWithoutEmulatorAreWaitedFor)
{
    UseTerminal(false);
    // The pause makes the check meaningful: a call that did not wait would return before the file
    // is there.
    RunCommand("sleep 0.2; touch late");
    EXPECT_TRUE(Exists("late"));
}

// One way of naming what to start, with the arguments that must arrive.
struct LaunchCase {
    std::string name;
    std::string application;  // "@name": that script in the test directory
    std::string command;
    // The argument count and then each argument, every one followed by "|": one argument with a
    // blank in it gives "1|/data/my file.txt|", while a split one would begin with "2|".
    std::string expected;  // what the script wrote
};
void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

class LaunchForms : public CommandFiles, public testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchForms, GiveTheArgumentsAsStated)
{
    const LaunchCase& c = GetParam();
    // The blank in the folder name shows that the application path is not split at blanks either.
    fs::create_directory(dir / "with blanks");
    WriteScript(dir / "with blanks/show", "printf '%s|' \"$#\" \"$@\" > \"$PWD/shown\"\n");
    const std::string application =
        c.application.starts_with("@") ? (dir / "with blanks" / c.application.substr(1)).string() : c.application;
    LaunchOptions options;
    // Started without the emulator, so this covers the direct way; the tests with default options
    // go through the console window.
    options.consoleWindow = false;
    LaunchedProgram program = LaunchProgram(application, c.command, work, options);
    ASSERT_TRUE(program.Created());
    EXPECT_FALSE(program.InLaunchersTerminal());
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Read("shown"), c.expected);
}

// With an application, the command is passed as one argument, or as none when it is empty. Without
// one, the shell takes the command apart: printf gets 2 and a and prints "2|a|", in the same form
// as the script's output.
INSTANTIATE_TEST_SUITE_P(
    Forms, LaunchForms,
    testing::Values(LaunchCase{"ApplicationOnly", "@show", "", "0|"},
                    LaunchCase{"FileWithBlanksIsOneArgument", "@show", "/data/my file.txt", "1|/data/my file.txt|"},
                    LaunchCase{"CommandThroughTheShell", "", "printf '%s|' 2 a > shown", "2|a|"}));

// The emulator returns at once, so the 3 must be the program's own status, carried back from the
// console window.
TEST_F(CommandFiles, WaitGivesTheProgramsExitStatus)
{
    LaunchedProgram program = LaunchProgram("", "exit 3", work);
    ASSERT_TRUE(program.Created());
    EXPECT_FALSE(program.InLaunchersTerminal());
    EXPECT_EQ(program.Wait(), 3);
}

// An empty command must give no argument at all, not one empty argument: the script would then
// print "1|" first. The working directory is the one passed to the launch.
TEST_F(CommandFiles, GroupProgramsGetAConsoleWindowAndNoArguments)
{
    WriteScript(dir / "GroupTool", "printf '%s|' \"$#\" \"$(pwd)\" > \"$PWD/shown\"\n");
    LaunchedProgram program = LaunchProgram((dir / "GroupTool").string(), "", work);
    ASSERT_TRUE(program.Created());
    EXPECT_FALSE(program.InLaunchersTerminal());
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Read("shown"), "0|" + fs::canonical(dir / "work").string() + "|");
    const std::vector<std::string> arguments = SplitLines(dir.Read("terminal.log"));
    ASSERT_GE(arguments.size(), 2u);
    // With no command line to show, the window takes the application's path as its title.
    EXPECT_EQ(arguments[1], (dir / "GroupTool").string());
}

// The emulator itself is present and starts, so Created must report on the program inside the
// window, not on the emulator.
TEST_F(CommandFiles, AProgramThatCannotStartInItsWindowIsNotCreated)
{
    LaunchedProgram program = LaunchProgram((dir / "no-such-program").string(), "", work);
    EXPECT_FALSE(program.Created());
}

TEST_F(CommandFiles, CommandPromptInAConsoleWindowIsNotWaitedFor)
{
    // The shell is a script that blocks until released, so a call that waited for it could not
    // reach the next check in time.
    WriteScript(dir / "myshell", Held("shell") + "\n");
    ::setenv("SHELL", (dir / "myshell").c_str(), 1);
    EXPECT_TRUE(OpenCommandWindow());  // returns while the shell still runs
    ASSERT_TRUE(AppearsWithin(dir / "work/shell.started"));
    EXPECT_FALSE(Exists("shell.done"));
    dir.Write("work/shell.go", "");
    // Waiting for the end also keeps the shell from running on while the test's directory is
    // removed.
    EXPECT_TRUE(AppearsWithin(dir / "work/shell.done"));
}

// A changed variable replaces the inherited entry; two entries of one name would leave it to the
// program which it sees. The launcher's own environment stays as it was.
TEST_F(CommandFiles, ChangesReachOnlyTheProgram)
{
    const std::vector<std::string> entries = EnvironmentSnapshot({{"HVZPBATCH", "TRUE"}, {"NEW_ONE", "x"}});
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "HVZPBATCH=TRUE"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "HVZPBATCH=FALSE"), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "NEW_ONE=x"), 1);
    EXPECT_STREQ(std::getenv("HVZPBATCH"), "FALSE");
    EXPECT_EQ(std::getenv("NEW_ONE"), nullptr);
}

TEST_F(CommandFiles, CommandPromptIsTheUsersShell)
{
    WriteScript(dir / "myshell", "pwd > \"$WORKDIR/shell.txt\"\n");
    ::setenv("SHELL", (dir / "myshell").c_str(), 1);
    // Without an emulator the shell runs in the launcher's terminal and is waited for, so its file
    // can be read right after the call.
    UseTerminal(false);
    EXPECT_TRUE(OpenCommandWindow());
    EXPECT_EQ(Read("shell.txt"), fs::canonical(dir / "work").string() + "\n");
    ::setenv("SHELL", (dir / "no-such-shell").c_str(), 1);
    // A shell that cannot be started gives false and one box; the successful call before it added
    // none.
    EXPECT_FALSE(OpenCommandWindow());
    EXPECT_EQ(window->Boxes(), (std::vector<std::string>{"HVZ Programs: Program error (stop)"}));
}

}  // namespace
