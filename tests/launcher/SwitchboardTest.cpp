// Switchboard end to end: the launcher copied into an installation folder of a test
// directory and started from a start folder beside it, with an environment of the test's
// own and its prompt read from a file.
#include "launcher/LogicalNames.h"
#include "platform/InputLine.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Runs the built launcher in a throwaway installation and judges it from outside: by its exit
// status, its combined output and the files it leaves. The fixture's SetUp lays out an
// installation folder and a start folder side by side; a test then puts its lists, links or
// scripts there and calls Run, which blocks until the launcher has ended, so whatever the launcher
// should find must be in place before that call. With EDIT and ACROBAT set, the first line of the
// input answers the working directory dialog and the later ones go to the prompt, which is why so
// many inputs begin with an empty line. The parameterised suites derive from the same fixture and
// add only a table of cases.
struct LauncherRun {
    // Stays -1 for a run that did not exit by itself, so that it matches neither of the expected
    // statuses 0 and 1.
    int status = -1;
    std::string output;
};

class Switchboard : public testing::Test {
protected:
    // The folders come first because fs::canonical needs an existing path. The canonical form
    // matters where the temporary folder is reached through a link: the tests compare these
    // strings with paths the launcher writes.
    void SetUp() override
    {
        fs::create_directories(dir / "inst/Kzq");
        fs::create_directories(dir / "start");
        fs::copy_file(BuiltProgramPath("Switchboard"), dir / "inst/Switchboard");
        start = fs::canonical(dir / "start").string() + "/";
        inst = fs::canonical(dir / "inst").string() + "/";
    }

    // Runs the launcher; EDIT and ACROBAT are existing programs unless `environment` says
    // otherwise (an empty value leaves the name out).
    // `from` names another standard input than the text.
    LauncherRun Run(const std::string& input, std::map<std::string, std::string> environment = {},
                    const std::string& from = "../input.txt")
    {
        // try_emplace leaves a name alone that the test has given, even with an empty value. The
        // empty value thus survives to the loop below, which skips it, and the launcher sees the
        // name as undefined rather than as empty.
        environment.try_emplace("EDIT", "/bin/true");
        environment.try_emplace("ACROBAT", "/bin/true");
        environment.try_emplace("PATH", "/usr/bin:/bin");
        // Written even when `from` names another source. Both redirections are opened after the
        // cd, so "../input.txt" and "../output.txt" are relative to the start folder and lie
        // directly in the test directory.
        dir.Write("input.txt", input);
        // env -i drops the environment of whoever runs the tests, so an EDIT or VISUAL of their
        // own cannot change a result. A launcher that hangs is ended by timeout after 60 seconds
        // with a status of its own, which fails the test instead of blocking the suite.
        std::string command =
            "cd " + ShellQuoted(start) + " && timeout 60 env -i HOME=" + ShellQuoted(dir.path().string()) + SanitizerSettings();
        // Name and value are quoted as one word, since a value may hold blanks, as VISUAL does
        // with "myedit -f".
        for (const auto& [name, value] : environment)
            if (!value.empty()) command += " " + ShellQuoted(name + "=" + value);
        command += " " + ShellQuoted(inst + "Switchboard") + " < " + ShellQuoted(from) + " > ../output.txt 2>&1";
        // std::system gives a wait status, not an exit code: an exit with 1 has to be taken out
        // with WEXITSTATUS, and only after WIFEXITED has confirmed a normal end.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("output.txt")};
    }
    // The launcher's environment as its prompt's programs see it, one line per name.
    std::string Environment(const LauncherRun&) { return dir.Read("start/env.txt"); }
    // A folder of programs that do nothing, for PATH: what the launcher finds installed is
    // only what the test puts there.
    std::string Programs(const std::vector<std::string>& names)
    {
        // The folder is the same for each call within a test, so a second call would add to the
        // first one's programs. With no names it is an existing but empty folder, which serves as
        // a PATH where nothing is installed.
        const fs::path folder = dir / "bin";
        fs::create_directories(folder);
        for (const std::string& name : names) WriteScript(folder / name, "exit 0\n");
        return fs::canonical(folder).string();
    }
    // Compares whole lines, so that "A=2" is not found in "A=20" or "DATA=2", as a plain search in
    // the text would.
    bool HasLine(const std::string& text, const std::string& line)
    {
        for (const std::string& l : SplitLines(text))
            if (l == line) return true;
        return false;
    }

    TempDirectory dir;
    // Both paths end in "/", so names are appended directly: start + "sub/" or inst + "Tables/".
    std::string start;
    std::string inst;
};

// With PATH reduced to the folder of two scripts and both program names left out, the editor and
// the reader can come only from there, and the expected text is the same on every machine.
TEST_F(Switchboard, WithoutAListAllSeventeenNamesAreWrittenInOrder)
{
    const std::string bin = Programs({"gedit", "evince"});
    const LauncherRun run = Run("\nEXIT\n", {{"EDIT", ""}, {"ACROBAT", ""}, {"PATH", bin}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& h = inst;
    // The whole file is compared, so the order of the names, the blank before each line and the
    // closing EOF are part of the check.
    const std::string expected = " ! Logical names to be defined for HVZ Programs\n"
                                 " HVZP_FORMAT = TEXT\n"
                                 " VEXA_CAL_CUR = " + h + "Calibration/VEXA/jan04.prm\n"
                                 " VEXA_RAW = " + h + "RawData/VEXA/\n"
                                 " T3X5_CAL_CUR = " + h + "Calibration/T3X5/mar04.prm\n"
                                 " T3X5_RAW = " + h + "RawData/T3X5/\n"
                                 " NXSECTION = " + h + "Tables/nxsection.dat\n"
                                 " MXSECTION = " + h + "Tables/mxsection.dat\n"
                                 " XXSECTION = " + h + "Tables/xxsection.dat\n"
                                 " DOUBLESCATTERING = " + h + "Tables/doublescattering.dat\n"
                                 " HVZP_TABLES = " + h + "Tables/\n"
                                 " HVZP_TEMPLATES = " + h + "Templates/\n"
                                 " HVZP_DOCUMENTATION = " + h + "Documentation/\n"
                                 " USER_PROGRAMS = " + h + "UserPrograms/\n"
                                 " PGPLOT_FONT = " + h + "Tables/grfont.dat\n"
                                 " PGPLOT_DEV = /W9\n"
                                 " EDIT = " + bin + "/gedit\n"
                                 " ACROBAT = " + bin + "/evince\n"
                                 " EOF\n";
    EXPECT_EQ(dir.Read("start/HVZP_logicals.ini"), expected);
    // Nothing was chosen in the dialog, so the start folder itself is remembered, with its final
    // "/".
    EXPECT_EQ(dir.Read("start/Switchboard.ini"), start + "\n");
    // The modelling list is a second file with five of the seventeen names and a header and EOF
    // line of its own; the tabs before its remark are compared too.
    EXPECT_EQ(dir.Read("inst/Kzq/KZQ_logicals.ini"),
              " ! Logical names to be defined for KZQ Programs\n"
              " NXSECTION = " + h + "Tables/nxsection.dat\n"
              " MXSECTION = " + h + "Tables/mxsection.dat\n"
              " XXSECTION = " + h + "Tables/xxsection.dat\n"
              " PGPLOT_FONT = " + h + "Tables/grfont.dat\n"
              " PGPLOT_DEV = /W9\n"
              " EOF\t\t! End of logical names list\n");
    EXPECT_NE(run.output.find("[HVZ Programs] Switchboard finished"), std::string::npos) << run.output;
}

// Every standard name, EDIT and ACROBAT existing programs.
std::string CompleteList(const std::string& extra = "")
{
    // Names all seventeen, so the launcher has nothing to add and no cause to rewrite the file.
    // Several values differ from the ones it would fill in itself, DATA instead of TEXT and /NULL
    // instead of /W9, which lets a test tell a list that was read from the defaults.
    return "HVZP_FORMAT=DATA\nVEXA_CAL_CUR=/c/v.prm\nVEXA_RAW=/r/v/\nT3X5_CAL_CUR=/c/t.prm\nT3X5_RAW=/r/t/\n"
           "NXSECTION=/t/n.dat\nMXSECTION=/t/m.dat\nXXSECTION=/t/x.dat\nDOUBLESCATTERING=/t/d.dat\n"
           "HVZP_TABLES=/t/\nHVZP_TEMPLATES=/tp/\nHVZP_DOCUMENTATION=/doc/\nUSER_PROGRAMS=/u/\n"
           "PGPLOT_FONT=/t/grfont.dat\nPGPLOT_DEV=/NULL\nEDIT=/bin/true\nACROBAT=/bin/true\n" + extra + "EOF\n";
}

// The list lies only in the installation folder. That DATA and /NULL reach the programs shows it
// was read from there, and the absent file in the start folder shows it was used in place.
TEST_F(Switchboard, ACompleteListInTheInstallationIsNotCopied)
{
    dir.Write("inst/HVZP_logicals.ini", CompleteList());
    const LauncherRun run = Run("\nenv > env.txt\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(dir / "start/HVZP_logicals.ini"));
    const std::string env = dir.Read("start/env.txt");
    EXPECT_TRUE(HasLine(env, "HVZP_FORMAT=DATA")) << env;
    EXPECT_TRUE(HasLine(env, "PGPLOT_DEV=/NULL")) << env;
}

TEST_F(Switchboard, TheEnvironmentProgramsInherit)
{
    dir.Write("start/HVZP_logicals.ini", CompleteList());
    // Both names go in as TRUE and are expected as FALSE below, so the check proves that the
    // launcher sets them itself and does not just pass them on.
    const LauncherRun run = Run("\nenv > env.txt\nEXIT\n", {{"OPENBROWSE", "TRUE"}, {"HVZPBATCH", "TRUE"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string env = dir.Read("start/env.txt");
    const std::string& h = inst;
    // The inherited PATH entries stay in front, then come the group folders, and last the
    // USER_PROGRAMS folder of the list: "/u/" is added as "/u", without its final slash. The group
    // folders are added whether they exist or not; of these only Kzq is made by SetUp.
    for (const std::string& line : std::vector<std::string>{"OPENBROWSE=FALSE", "PROMPTPRM=FALSE", "HVZPBATCH=FALSE", "WORKDIR=" + start, "LOCDIR=" + start,
          "HVZDIR=" + h, "USEFUL_ANALYZECFG=" + h + "UsefulAnalyzeCfg/", "USEFUL_ANALYZESCFG=" + h + "UsefulAnalyzeScfg/",
          "USEFUL_CFG=" + h + "UsefulCfg/", "USEFUL_DATA=" + h + "UsefulData/", "USEFUL_PLOT=" + h + "UsefulPlot/",
          "CORRECT_PROGRAMS=" + h + "Correct/", "KZQ_PROGRAMS=" + h + "Kzq/",
          "PATH=/usr/bin:/bin:" + h + "UsefulAnalyzeCfg:" + h + "UsefulAnalyzeScfg:" + h + "UsefulCfg:" + h +
              "UsefulData:" + h + "UsefulPlot:" + h + "Correct:" + h + "Kzq:/u"})
        EXPECT_TRUE(HasLine(env, line)) << line << "\n" << env;
    EXPECT_FALSE(fs::exists(dir / "inst/HVZP_logicals.ini"));
}

// Traces one list through reading and rewriting. The "!" line and the line without "=" define
// nothing, "eof=lower" is a definition because the end mark is told apart by its case, and " EOF
// and text" ends the list, so B is never reached. Names are upper case in the environment, where
// eof becomes EOF.
TEST_F(Switchboard, ListLinesDefineNamesAndARewriteKeepsThem)
{
    // MY_NAME is new, A twice: the missing standard names force a rewrite.
    dir.Write("start/HVZP_logicals.ini",
              "   MY_NAME   =   some value   \n ! X = comment\nno equals\nA=1\nA=2\neof=lower\n EOF and text\nB=3\n");
    const LauncherRun run = Run("\nenv > env.txt\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string env = dir.Read("start/env.txt");
    EXPECT_TRUE(HasLine(env, "MY_NAME=some value")) << env;
    EXPECT_TRUE(HasLine(env, "A=2")) << env;
    EXPECT_TRUE(HasLine(env, "EOF=lower")) << env;
    // The newline in front ties the search to the start of a line, so that a name merely ending in
    // B does not count.
    EXPECT_EQ(env.find("\nB="), std::string::npos);
    EXPECT_EQ(env.find("\nX="), std::string::npos);
    const std::vector<std::string> lines = SplitLines(dir.Read("start/HVZP_logicals.ini"));
    ASSERT_GE(lines.size(), 5u);
    // The blanks around name and value are reduced to one on each side of the "=".
    EXPECT_EQ(lines[1], " MY_NAME = some value");
    EXPECT_EQ(lines[2], " A = 2");
    // Both A lines come back with the value 2, although the first one read A=1: a rewritten line
    // carries the name's final value, not the text it was read from.
    EXPECT_EQ(lines[3], " A = 2");
    EXPECT_EQ(lines[4], " eof = lower");
    EXPECT_EQ(lines[5], " HVZP_FORMAT = TEXT");
    // One header, the four definitions read, fifteen of the seventeen standard names and the EOF
    // line: 21 lines. The two dropped lines and everything after the end mark are gone from the
    // rewritten file.
    EXPECT_EQ(lines.size(), 1u + 4u + 15u + 1u);  // EDIT and ACROBAT came from the environment
}

// The refusal covers only the environment: PATH and LD_PRELOAD are reported and not set, while
// their lines stay in the file. The list lacks most standard names, which forces the rewrite that
// shows this.
TEST_F(Switchboard, TheListNeverSetsHowProgramsAreFound)
{
    dir.Write("start/HVZP_logicals.ini", "PATH=/evil\nLD_PRELOAD=/evil.so\nHVZP_FORMAT=TEXT\n");
    const LauncherRun run = Run("\nenv > env.txt\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HVZP_logicals.ini: PATH is not set, since it would change how programs are found or "
                              "loaded"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("LD_PRELOAD is not set"), std::string::npos);
    const std::string env = dir.Read("start/env.txt");
    // One search covers both names, as "/evil" is also the beginning of "/evil.so". It would find
    // the folder too if it had been added to the inherited PATH instead of replacing it.
    EXPECT_EQ(env.find("/evil"), std::string::npos) << env;
    // The rewritten list still holds the lines as they were.
    const std::vector<std::string> lines = SplitLines(dir.Read("start/HVZP_logicals.ini"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], " PATH = /evil");
    EXPECT_EQ(lines[2], " LD_PRELOAD = /evil.so");
    EXPECT_EQ(lines[3], " HVZP_FORMAT = TEXT");
}

TEST_F(Switchboard, AMissingEditorIsSearchedForWithoutRewritingTheList)
{
    std::string list = CompleteList();
    // 14 is the length of "EDIT=/bin/true", so exactly that entry is exchanged and the list still
    // names all seventeen.
    list.replace(list.find("EDIT=/bin/true"), 14, "EDIT=/no/such/editor");
    dir.Write("start/HVZP_logicals.ini", list);
    // The system folders stay in PATH behind the test's own one, because the prompt's line needs
    // env from there.
    const std::string bin = Programs({"xdg-open"});
    const LauncherRun run = Run("\nenv > env.txt\nEXIT\n", {{"PATH", bin + ":/usr/bin:/bin"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // The editor found goes to the environment only. The file keeps the path that does not exist,
    // so the search is made anew at a later start.
    EXPECT_TRUE(HasLine(dir.Read("start/env.txt"), "EDIT=" + bin + "/xdg-open")) << dir.Read("start/env.txt");
    EXPECT_EQ(dir.Read("start/HVZP_logicals.ini"), list);
}

TEST_F(Switchboard, AnExistingModellingListIsNeverChanged)
{
    // This text defines nothing, so a launcher that filled in missing names or tidied the file
    // would show at once.
    dir.Write("inst/Kzq/KZQ_logicals.ini", "mine\n");
    const LauncherRun run = Run("\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("inst/Kzq/KZQ_logicals.ini"), "mine\n");
}

TEST_F(Switchboard, AMissingModellingFolderIsReportedAndTheLauncherGoesOn)
{
    // fs::remove takes away a folder only while it is empty, which Kzq is at this point.
    fs::remove(dir / "inst/Kzq");
    const LauncherRun run = Run("\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Cannot write " + inst + "Kzq/KZQ_logicals.ini: No such file or directory"),
              std::string::npos)
        << run.output;
}

TEST_F(Switchboard, AnUnwritableListIsReportedAndTheLauncherGoesOn)
{
    // A link into a folder that does not exist makes the write fail for any user. Taking away the
    // write permission would not do so for root, and the test would then depend on who runs it.
    fs::create_symlink("nowhere/HVZP_logicals.ini", dir / "start/HVZP_logicals.ini");
    const LauncherRun run = Run("\ntouch ran\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Cannot write " + start + "HVZP_logicals.ini: No such file or directory"),
              std::string::npos)
        << run.output;
    // The prompt was reached and ran a command in the start folder, so the report did not end the
    // launcher.
    EXPECT_TRUE(fs::exists(dir / "start/ran"));
}

// The cases are built before any test directory exists, so they cannot hold real paths; the marks
// "@" and "#" stand for them until the test resolves them.
struct WorkDirCase {
    std::string name;
    std::string remembered;  // Switchboard.ini's content; "-" no file; "@sub" the folder sub of start
    std::string answer;      // the dialog's typed answer
    std::string expected;    // "@" the start folder, "@sub" its folder sub, "#sub" the same without the final "/"
    // An empty message is found in any output, so it makes no demand on the case.
    std::string message;
};
void PrintTo(const WorkDirCase& c, std::ostream* out) { *out << c.name; }

class WorkingDirectory : public Switchboard, public testing::WithParamInterface<WorkDirCase> {};

TEST_P(WorkingDirectory, IsChosenRememberedAndUsed)
{
    const WorkDirCase& c = GetParam();
    fs::create_directories(dir / "start/sub");
    dir.Write("start/sub/file.txt", "x");
    // The lone "@" has to be tested before the prefix, or it would become the start folder with a
    // second "/". So "@sub" gives start + "sub/", "#sub" gives start + "sub", and "sub/file.txt"
    // passes unchanged.
    auto resolve = [&](const std::string& text) {
        if (text == "@") return start;
        if (text.starts_with("@")) return start + text.substr(1) + "/";
        if (text.starts_with("#")) return start + text.substr(1);  // without the final "/"
        return text;
    };
    // "-" and the empty text are different cases: no file at all, and a file with nothing in it.
    if (c.remembered != "-") dir.Write("start/Switchboard.ini", resolve(c.remembered));
    const LauncherRun run = Run(resolve(c.answer) + "\npwd > where.txt\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string expected = resolve(c.expected);
    // The folder is written back with its final "/" even when it was remembered without one, as
    // the "#sub" case checks.
    EXPECT_EQ(dir.Read("start/Switchboard.ini"), expected + "\n");
    // pwd prints no final slash, so it is taken off for the comparison; reading where.txt through
    // the expected folder also proves that the prompt ran there.
    std::string where = expected;
    where.pop_back();
    EXPECT_EQ(ReadWholeFile(fs::path(expected) / "where.txt"), where + "\n");
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
}

// An empty answer keeps the remembered folder if it exists and falls back to the start folder
// otherwise. Choosing sub/file.txt selects the folder that holds the file, not the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingDirectory,
    testing::Values(WorkDirCase{"NoFileCancelled", "-", "", "@", ""},
                    WorkDirCase{"RememberedKeptOnCancel", "@sub", "", "@sub", ""},
                    WorkDirCase{"RememberedWithoutFinalSlash", "#sub", "", "@sub", ""},
                    WorkDirCase{"EmptyFileMeansStart", "", "", "@", ""},
                    WorkDirCase{"ChosenFilesFolder", "-", "sub/file.txt", "@sub", ""},
                    WorkDirCase{"MissingRememberedFolder", "/no/such/folder/", "", "@",
                                "The working directory /no/such/folder/ does not exist"}));

TEST_F(Switchboard, TheDialogStartsFromTheRememberedFolder)
{
    fs::create_directories(dir / "start/sub");
    dir.Write("start/Switchboard.ini", start + "sub/\n");
    const LauncherRun run = Run("\nEXIT\n");
    // The folder appears twice in the question: without its final "/" as the place to look in, and
    // with it in the brackets as the answer an empty line gives.
    EXPECT_NE(run.output.find(" Select any file in desired working directory (*.*) in " + start + "sub [" + start +
                              "sub/] >"),
              std::string::npos)
        << run.output;
}

// The program is called without a path, so it is found only because the launcher has added the
// group folder to PATH. The word it writes shows that arguments are handed on, and the place of
// tool.txt that it runs in the working directory.
TEST_F(Switchboard, GroupProgramsStartByTheirBareNames)
{
    fs::create_directories(dir / "inst/UsefulData");
    WriteScript(dir / "inst/UsefulData/GroupTool", "echo \"$1\" > tool.txt\n");
    const LauncherRun run = Run("\nGroupTool works\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("start/tool.txt"), "works\n");
}

struct EndCase {
    std::string name;
    std::string input;
    bool ranAfter;  // the line after the first one ran
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class PromptEnd : public Switchboard, public testing::WithParamInterface<EndCase> {};

// The status alone cannot tell the cases apart: a line that is not an end word still leads to
// status 0, since the input runs out soon after. Whether the file "after" exists shows if the
// launcher went on reading.
TEST_P(PromptEnd, EndsTheLauncherWithStatusZero)
{
    const LauncherRun run = Run("\n" + GetParam().input + "\ntouch after\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[HVZ Programs] Switchboard finished"), std::string::npos) << run.output;
    EXPECT_EQ(fs::exists(dir / "start/after"), GetParam().ranAfter);
}

// Case and surrounding blanks do not matter for an end word, but a further word makes it an
// ordinary command. In the last case the file is still expected in the start folder, so a cd at
// the prompt does not carry over to the next line.
INSTANTIATE_TEST_SUITE_P(Words, PromptEnd,
                         testing::Values(EndCase{"Exit", "exit", false}, EndCase{"Quit", "   Quit   ", false},
                                         EndCase{"ExitUpper", "EXIT", false},
                                         EndCase{"ExitWithAWordIsACommand", "EXIT now", true},
                                         EndCase{"BuiltInCommand", "cd /", true}));

// No EXIT is sent; running out of input counts as a normal end, with the same closing line and
// status 0.
TEST_F(Switchboard, TheEndOfInputEndsTheLauncher)
{
    const LauncherRun run = Run("\ntouch ran\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir / "start/ran"));
    EXPECT_NE(run.output.find("Switchboard finished"), std::string::npos);
}

// A command file from the prompt, with the fake emulator: the prompt stays open until the
// file's last program has run.
TEST_F(Switchboard, CommandFilesFromThePromptRunInConsoleWindows)
{
    WriteFakeTerminal(dir / "terminal");
    dir.Write("start/jobs.bat", "echo \"$HVZPBATCH\" > batch.txt\ntouch done\n");
    dir.Write("input.txt", "");
    const std::string input = "\n@jobs\nprintenv HVZPBATCH > prompt.txt\n";
    // The input comes through a pipe so that EXIT can be held back until the command file has made
    // "done", looked for up to 400 times at 0.05 seconds, about 20 seconds in all. Sent at once,
    // EXIT could end the launcher while the file's programs are still running.
    const std::string command =
        "cd " + ShellQuoted(start) + " && { printf " + ShellQuoted(input) +
        "; n=0; while [ ! -f done ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done; sleep 0.2; printf 'EXIT\\n'; } | " +
        LauncherStart(60, "/tmp") + " TERMINAL=" +
        ShellQuoted((dir / "terminal").string()) + " " + ShellQuoted(inst + "Switchboard") + " > ../output.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = dir.Read("output.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // HVZPBATCH is TRUE for programs of a command file and FALSE for those started at the prompt,
    // as the check on prompt.txt below shows within the same run.
    EXPECT_EQ(dir.Read("start/batch.txt"), "TRUE\n");
    ASSERT_TRUE(AppearsWithin(dir / "start/prompt.txt"));
    // The shell creates prompt.txt when it opens the redirection, before printenv writes to it, so
    // an existing file may still be empty. The loop allows up to 100 times 20 milliseconds, 2
    // seconds, for the text.
    for (int i = 0; i < 100 && dir.Read("start/prompt.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dir.Read("start/prompt.txt"), "FALSE\n");
    EXPECT_NE(output.find("\n echo \"$HVZPBATCH\" > batch.txt\n > "), std::string::npos) << output;
}

// The paths in files and links are relative to the test directory, while a link's target is
// relative to the folder the link lies in.
struct FatalCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> links;
    std::string message;
};
void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalStops : public Switchboard, public testing::WithParamInterface<FatalCase> {};

TEST_P(FatalStops, EndWithTheMessageAndStatusOne)
{
    const FatalCase& c = GetParam();
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir / name);
    const auto before = fs::last_write_time(dir / "start");
    const LauncherRun run = Run("\ntouch ran\nEXIT\n");
    EXPECT_EQ(run.status, 1) << run.output;
    std::string message = c.message;
    // The first "@" stands for the start folder, whose path the table cannot know.
    if (message.find("@") != std::string::npos) message.replace(message.find("@"), 1, start);
    EXPECT_NE(run.output.find("[HVZ Programs] " + message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir / "start/ran"));
    // fs::exists follows links, so this also holds in the case where Switchboard.ini is a link:
    // its target was not created.
    EXPECT_FALSE(fs::exists(dir / "start/Switchboard.ini"));
    (void)before;
}

// In the first case the line has nothing before its "=". The message repeats it as written, which
// is why three blanks stand before the "=": one of the sentence and the line's own two.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalStops,
    testing::Values(FatalCase{"NameThatCannotBeDefined", {{"start/HVZP_logicals.ini", "A=1\n  = value\n"}}, {},
                              "Sorry, can't evaluate   = value"},
                    FatalCase{"UnwritableWorkDirFile", {{"start/HVZP_logicals.ini", CompleteList()}},
                              {{"start/Switchboard.ini", "nowhere/Switchboard.ini"}},
                              "Sorry, can't write to @Switchboard.ini"}));

// Nothing chosen for the editor or the document reader (an empty answer to both questions):
// the default where it is installed, else $VISUAL, $EDITOR (the editor only), else the first
// installed of a short list; a line says which.
struct NoAnswerCase {
    std::string name;
    std::vector<std::string> installed;                 // in the folder PATH holds
    std::map<std::string, std::string> environment;     // "@": that folder
    std::string edit;                                   // "@" as above
    std::string editSaid;                               // how the line saying it ends
    std::string acrobat;
    std::string acrobatSaid;
};
void PrintTo(const NoAnswerCase& c, std::ostream* out) { *out << c.name; }

class NoAnswer : public Switchboard, public testing::WithParamInterface<NoAnswerCase> {};

TEST_P(NoAnswer, TakesAnInstalledProgramAndSaysWhich)
{
    const NoAnswerCase& c = GetParam();
    const std::string bin = Programs(c.installed);
    // Replaces the first "@" only, wherever it stands; a text without one, such as "myedit -f", is
    // returned as it is.
    const auto resolved = [&bin](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, bin);
        return text;
    };
    std::map<std::string, std::string> environment{{"EDIT", ""}, {"ACROBAT", ""}, {"PATH", bin}};
    for (const auto& [name, value] : c.environment) environment[name] = resolved(value);
    // The three empty lines leave the two program questions and the working directory dialog
    // unanswered, so that EXIT reaches the prompt.
    const LauncherRun run = Run("\n\n\nEXIT\n", environment);
    ASSERT_EQ(run.status, 0) << run.output;
    // The question offers the fixed default whether or not it is installed; the search comes only
    // after the empty answer.
    EXPECT_NE(run.output.find(" Select your favourite editor (*.*) in /usr/bin [/usr/bin/kate] > "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" Select Acrobat Reader (*.*) in /usr/bin [/usr/bin/xpdf] > "), std::string::npos)
        << run.output;
    const std::vector<std::string> list = SplitLines(dir.Read("start/HVZP_logicals.ini"));
    // One header, seventeen names and the EOF line, which puts EDIT at index 16 and ACROBAT at 17.
    ASSERT_EQ(list.size(), 19u);
    EXPECT_EQ(list[16], " EDIT = " + resolved(c.edit));
    EXPECT_EQ(list[17], " ACROBAT = " + resolved(c.acrobat));
    // The newline closes the searched text, so an empty ending is a demand too: the line has to
    // stop after "is used", as for an installed default.
    EXPECT_NE(run.output.find(" EDIT: no editor chosen; " + resolved(c.edit) + " is used" + c.editSaid + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" ACROBAT: no document reader chosen; " + resolved(c.acrobat) + " is used" +
                              c.acrobatSaid + "\n"),
              std::string::npos)
        << run.output;
}

// VISUAL is kept with its arguments, though only its first word names a program; when "gone" is
// not found, EDITOR is tried. The last case lists vi before nano and expects nano, so the
// launcher's own order decides. VISUAL and EDITOR have no say in the choice of the reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswer,
    testing::Values(NoAnswerCase{"NothingInstalledKeepsTheDefaults", {}, {},
                                 "/usr/bin/kate", " (not installed: no editor was found)",
                                 "/usr/bin/xpdf", " (not installed: no document reader was found)"},
                    NoAnswerCase{"TheDefaultReaderInstalled", {"xpdf", "nano"}, {},
                                 "@/nano", " (the first installed)", "@/xpdf", ""},
                    NoAnswerCase{"VisualWithItsArguments", {"myedit", "other"},
                                 {{"VISUAL", "myedit -f"}, {"EDITOR", "@/other"}},
                                 "myedit -f", " (from VISUAL)",
                                 "/usr/bin/xpdf", " (not installed: no document reader was found)"},
                    NoAnswerCase{"EditorWhenVisualIsNotInstalled", {"myedit"},
                                 {{"VISUAL", "gone -f"}, {"EDITOR", "@/myedit"}},
                                 "@/myedit", " (from EDITOR)",
                                 "/usr/bin/xpdf", " (not installed: no document reader was found)"},
                    NoAnswerCase{"TheFirstInstalledOfTheLists", {"vi", "nano", "zathura"}, {},
                                 "@/nano", " (the first installed)", "@/zathura", " (the first installed)"}),
    [](const testing::TestParamInfo<NoAnswerCase>& info) { return info.param.name; });

// The console's questions and prompt stop at the runtime's line bound, as every program does.
struct BoundCase {
    std::string name;
    std::string input;  // empty: /dev/zero
    bool editorAsked;   // EDIT undefined and no editor installed
    int status;
};
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

// /dev/zero delivers bytes without end and never a line end, so a launcher that read on to the
// newline would fill its memory until the timeout.
class LineBound : public Switchboard, public testing::WithParamInterface<BoundCase> {};

TEST_P(LineBound, EndsTheLauncherPastTheBound)
{
    const BoundCase& c = GetParam();
    std::map<std::string, std::string> environment;
    // Only the editor is left undefined: Run still fills in ACROBAT, so no question about the
    // reader comes in between.
    if (c.editorAsked) environment = {{"EDIT", ""}, {"PATH", Programs({})}};
    const LauncherRun run = Run(c.input, environment, c.input.empty() ? "/dev/zero" : "../input.txt");
    // An overlong line may be echoed into the output, so a failure prints only its first 2000
    // characters.
    EXPECT_EQ(run.status, c.status) << run.output.substr(0, 2000);
    const bool stopped =
        run.output.find("[HVZ Programs] A line of standard input is longer than 1048576 characters\n") !=
        std::string::npos;
    // Ties the message to the status in both directions: it has to be there when the launcher ends
    // with 1 and must be absent when it ends with 0.
    EXPECT_EQ(stopped, c.status == 1) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("Switchboard finished") != std::string::npos, c.status == 0);
    // The overlong cases send "touch ran" after the long line; the file would show that the
    // launcher had dropped the rest and gone on.
    EXPECT_FALSE(fs::exists(dir / "start/ran"));
}

// The bound is tested from both sides. One character more than kLongestLine stops the launcher,
// while "true" with kLongestLine - 4 blanks is exactly as long as allowed and runs; the "\r"
// behind it is part of the line end and does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBound,
    testing::Values(BoundCase{"ZerosAtTheFirstQuestion", "", false, 1},
                    BoundCase{"ZerosAtTheEditorQuestion", "", true, 1},
                    BoundCase{"OverlongAnswerToTheEditorQuestion",
                              std::string(kLongestLine + 1, '/') + "\n\n\ntouch ran\nEXIT\n", true, 1},
                    BoundCase{"OverlongCommandAtThePrompt",
                              "\n" + std::string(kLongestLine + 1, 't') + "\ntouch ran\nEXIT\n", false, 1},
                    BoundCase{"CommandAtTheBound", "\ntrue" + std::string(kLongestLine - 4, ' ') + "\r\nEXIT\n", false,
                              0}),
    [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

}  // namespace
