// Logical names reach programs as they are written: a command file and the programs it starts
// read $workdir, $locdir and a list's lower-case names, while the suite's own look-ups find
// the same names in any case.
#include "launcher/LogicalNames.h"

#include "fileio_WIN/Environment.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

TEST(LogicalNameCase, ACommandFileSeesTheNamesAsTheListWritesThem)
{
    TempDirectory dir;
    fs::create_directories(dir / "inst/Kzq");
    fs::create_directories(dir / "start");
    fs::copy_file(BuiltProgramPath("Switchboard"), dir / "inst/Switchboard");
    const std::string start = fs::canonical(dir / "start").string() + "/";
    const std::string inst = fs::canonical(dir / "inst").string() + "/";
    dir.Write("start/HVZP_logicals.ini", " mydata = /data/run 12 \n Sample_Dir = /samples\n");
    dir.Write("start/names.bat",
              "echo \"$workdir:$locdir:$mydata:$Sample_Dir\" > names.txt\n"
              "echo \"$WORKDIR:$MYDATA:$SAMPLE_DIR\" > upper.txt\n"
              "touch done\n");
    // The working-directory question is cancelled; the prompt runs the file and waits for it
    // before EXIT.
    const std::string command =
        "cd " + ShellQuoted(start) +
        " && { printf '\\n@names\\n'; n=0; while [ ! -f done ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done; "
        "sleep 0.2; printf 'EXIT\\n'; } | " + LauncherStart(60, dir.path().string()) + " " + ShellQuoted(inst + "Switchboard") +
        " > ../output.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = dir.Read("output.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(dir.Read("start/names.txt"), start + ":" + start + ":/data/run 12:/samples\n") << output;
    EXPECT_EQ(dir.Read("start/upper.txt"), start + ":/data/run 12:/samples\n") << output;
    // The rewritten list keeps the names as they were written.
    const std::vector<std::string> lines = SplitLines(dir.Read("start/HVZP_logicals.ini"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], " mydata = /data/run 12");
    EXPECT_EQ(lines[2], " Sample_Dir = /samples");
}

// A name defined twice in different spellings, with an older spelling inherited: every
// spelling holds the latest value, and a blank value removes them all.
class DefinedSpellings : public testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : {"hvzpCaseProbe", "HVZPCASEPROBE", "HvzpCaseProbe"}) ::unsetenv(name);
    }
    static std::string Exact(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? value : "(unset)";
    }
};

TEST_F(DefinedSpellings, HoldTheLatestValueAndGoTogether)
{
    ::setenv("HvzpCaseProbe", "old", 1);
    bool done = false;
    launcher::DefineName(" hvzpCaseProbe ", " new value ", done);
    ASSERT_TRUE(done);
    EXPECT_EQ(Exact("hvzpCaseProbe"), "new value");
    EXPECT_EQ(Exact("HVZPCASEPROBE"), "new value");
    EXPECT_EQ(Exact("HvzpCaseProbe"), "new value");
    EXPECT_EQ(LogicalValue("HVZPcaseprobe"), "new value");

    launcher::DefineName("HVZPCASEPROBE", "later", done);
    ASSERT_TRUE(done);
    EXPECT_EQ(Exact("hvzpCaseProbe"), "later");
    EXPECT_EQ(Exact("HvzpCaseProbe"), "later");

    launcher::DefineName("hvzpcaseprobe", "  ", done);
    ASSERT_TRUE(done);
    EXPECT_EQ(Exact("hvzpCaseProbe"), "(unset)");
    EXPECT_EQ(Exact("HVZPCASEPROBE"), "(unset)");
    EXPECT_EQ(Exact("HvzpCaseProbe"), "(unset)");
    EXPECT_EQ(LogicalValue("HVZPCASEPROBE", "none"), "none");
}

TEST_F(DefinedSpellings, ABlankNameOrOneHoldingEqualsIsRefused)
{
    bool done = true;
    launcher::DefineName("   ", "x", done);
    EXPECT_FALSE(done);
    launcher::DefineName("a=b", "x", done);
    EXPECT_FALSE(done);
    EXPECT_EQ(std::getenv("a"), nullptr);
}

}  // namespace
