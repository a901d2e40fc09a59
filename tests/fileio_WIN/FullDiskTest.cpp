// Outputs that cannot be stored: a name that is a link to /dev/full (every write fails with
// "no space left"), written by a program run from outside and by the spectrum writers in
// process; and what a failed, killed or normal run leaves under an output's name.
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Genie.h"
#include "fileio_WIN/Units.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

struct FullDiskCase {
    const char* name;
    const char* mode;
    const char* count;  // lines written before the end: within and beyond one buffer
    const char* message;
};

class FullDiskRun : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskRun, EndsWithTheMessageAndStatusOne)
{
    const FullDiskCase& c = GetParam();
    TempDirectory dir;
    fs::create_symlink("/dev/full", dir / "out.txt");
    const ProgramRun run = RunBuiltProgram("OutputProbe", {c.mode, "out", c.count}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, std::string(" ") + c.message + "\n Press ENTER to exit\n");
    EXPECT_TRUE(fs::is_symlink(dir / "out.txt"));
    EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskRun,
    testing::Values(FullDiskCase{"ClosedByTheProgram", "close", "3", "Error writing file out.txt"},
                    FullDiskCase{"ClosedByTheProgramAfterManyLines", "close", "20000", "Error writing file out.txt"},
                    FullDiskCase{"LeftOpenForTheEnd", "end", "3", "Error writing file out.txt"},
                    FullDiskCase{"LeftOpenForTheEndAfterManyLines", "end", "20000", "Error writing file out.txt"},
                    FullDiskCase{"OwnMessage", "message", "3", "The results could not be stored in out"},
                    FullDiskCase{"Appended", "append", "3", "Error writing file out.txt"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    const char* mode;
    int status;
    bool written;  // the output replaces the previous file
};

class RunEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RunEnd, LeavesExactlyTheOutputOrThePreviousFile)
{
    const EndCase& c = GetParam();
    TempDirectory dir;
    dir.Write("out.txt", "previous results\n");
    fs::permissions(dir / "out.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ProgramRun run = RunBuiltProgram("OutputProbe", {c.mode, "out", "5000"}, "", dir.path());
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"out.txt"});
    EXPECT_EQ(dir.Read("out.txt"), c.written ? Lines(5000) : "previous results\n");
    // A replaced file keeps the permissions it had.
    EXPECT_EQ(fs::status(dir / "out.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunEnd,
                         testing::Values(EndCase{"ClosedByTheProgram", "close", 0, true},
                                         EndCase{"LeftOpenForTheEnd", "end", 0, true},
                                         EndCase{"ErrorStop", "fatal", 1, false},
                                         EndCase{"UnexpectedException", "throw", 1, false},
                                         EndCase{"MemoryRunsOut", "memory", 1, false},
                                         EndCase{"Killed", "kill", 128 + 9, false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Where no reader or question names the amount, the last resort says that memory ran out.
TEST(RunEnd, MemoryThatRunsOutIsSaidInWords)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("OutputProbe", {"memory", "out", "3"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, " Not enough memory: the program needed more than the system gives it\n");
    EXPECT_FALSE(dir.Exists("out.txt"));
}

// A report marked set by set and stopped in its last set: the sets finished replace the
// previous file, and the screen says once, after the stop's message, what the file holds.
struct KeptCase {
    const char* name;
    const char* count;  // sets finished before the stop
    std::string report;
    std::string output;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptReport : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptReport, HoldsTheFinishedSetsAndSaysSo)
{
    const KeptCase& c = GetParam();
    TempDirectory dir;
    dir.Write("out.txt", "previous results\n");
    const ProgramRun run = RunBuiltProgram("OutputProbe", {"sets", "out", c.count}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(dir.Read("out.txt"), c.report);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Sets, KeptReport,
    testing::Values(KeptCase{"NoneFinished", "0", "previous results\n", " Set 1 stopped\n Press ENTER to exit\n"},
                    KeptCase{"OneOfTwo", "1", Lines(1),
                             " Set 2 stopped\n Press ENTER to exit\n out.txt keeps the results of 1 of the 2 sets\n"},
                    KeptCase{"FourOfFive", "4", Lines(4),
                             " Set 5 stopped\n Press ENTER to exit\n out.txt keeps the results of 4 of the 5 sets\n"}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

struct SetsWording {
    const char* name;
    int finished, sets;
    const char* text;
};

void PrintTo(const SetsWording& c, std::ostream* os) { *os << c.name; }

class ResultsOfSetsWording : public testing::TestWithParam<SetsWording> {};

TEST_P(ResultsOfSetsWording, CountsTheSets)
{
    EXPECT_EQ(ResultsOfSets(GetParam().finished, GetParam().sets), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ResultsOfSetsWording,
    testing::Values(SetsWording{"FirstOfFive", 1, 5, "the results of 1 of the 5 sets"},
                    SetsWording{"AllButOne", 4, 5, "the results of 4 of the 5 sets"},
                    SetsWording{"AllFive", 5, 5, "the results of all 5 sets"},
                    SetsWording{"TheOnlySet", 1, 1, "the results of its one set"}),
    [](const testing::TestParamInfo<SetsWording>& info) { return std::string(info.param.name); });

TEST(RunEnd, AKilledRunLeavesNoFileWhereThereWasNone)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("OutputProbe", {"kill", "out", "5000"}, "", dir.path());
    EXPECT_EQ(run.status, 128 + 9);
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(RunEnd, ALinkKeepsPointingAtTheReplacedFile)
{
    TempDirectory dir;
    fs::create_directory(dir / "results");
    dir.Write("results/real.txt", "previous results\n");
    fs::create_symlink("results/real.txt", dir / "out.txt");
    const ProgramRun run = RunBuiltProgram("OutputProbe", {"close", "out", "4"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(dir / "out.txt"));
    EXPECT_EQ(dir.Read("results/real.txt"), Lines(4));
    EXPECT_EQ(DirectoryEntries(dir / "results"), std::set<std::string>{"real.txt"});
}

// ---- the spectrum writers in process ----

Spectrum SmallSpectrum()
{
    Spectrum s;
    s.n = 3;
    s.x = {1.0f, 2.0f, 3.0f, 4.0f};
    s.y = {10.0f, 20.0f, 30.0f};
    s.e = {1.0f, 2.0f, 3.0f};
    s.title = "full disk";
    return s;
}

class SpectrumToFullDisk : public testing::TestWithParam<const char*> {
protected:
    // The stop ends a real run; here the GENIE writer's record of a file being written is
    // cleared before the next case.
    void TearDown() override
    {
        if (GenieFileBeingWritten()) CaptureStop(dir, [] { CloseSpectrumOutput(); });
    }
    TempDirectory dir;
};

TEST_P(SpectrumToFullDisk, StopsWithErrorWritingFile)
{
    const std::string name = (dir / "out.dat").string();
    fs::create_symlink("/dev/full", name);
    const StopResult stop = CaptureStop(dir, [&] {
        int status = 1;
        OpenSpectrumOutput(name, GetParam(), 3, status);
        WriteSpectrum(SmallSpectrum(), status);
        WriteSpectrum(SmallSpectrum(), status);
        CloseSpectrumOutput();
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, " Error writing file " + name + "\n");
    EXPECT_FALSE(IsUnitOpen(kSpectrumWriteUnit));
}

TEST_P(SpectrumToFullDisk, AQuietOpenStillStopsAtTheFailedWrite)
{
    const std::string name = (dir / "out.dat").string();
    fs::create_symlink("/dev/full", name);
    const StopResult stop = CaptureStop(dir, [&] {
        int status = 0;
        OpenSpectrumOutput(name, GetParam(), 3, status);
        ASSERT_EQ(status, kSpectrumDone);
        status = 0;
        WriteSpectrum(SmallSpectrum(), status);
        CloseSpectrumOutput();
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " Error writing file " + name + "\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, SpectrumToFullDisk, testing::Values("TEXT", "DATAE", "DATA", "GENIE"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
