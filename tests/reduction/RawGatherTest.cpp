// RawGather run as a user runs it, on runs written by the generator with counts chosen so
// that the sums, errors and angles can be worked out by hand.
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Units.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

class RawGatherRun : public ::testing::Test {
protected:
    TempDirectory dir;

    void Calibration(const rawruns::CalibrationSpec& plan) { dir.Write("cal.prm", rawruns::CalibrationText(plan)); }

    void Runs(int first, int last, int detectors, rawruns::RunSpec plan = {})
    {
        for (int i = first; i <= last; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "run%02d.raw", i);
            dir.Write(name, rawruns::RawRunText(plan, detectors));
        }
    }

    ProgramRun Gather(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        return RunBuiltProgram("RawGather", arguments, input, dir.path(),
                               {{"VEXA_CAL_CUR", (dir / "cal").string()},
                                {"HVZP_FORMAT", "TEXT"},
                                {"HVZPBATCH", "TRUE"},
                                {"VEXA_RAW", ""}});
    }

    Spectrum Block(const std::string& file, int block, int expectedStatus = kSpectrumDone)
    {
        Spectrum s;
        std::string format = "TEXT";
        int status = 0;
        ReadSpectrum(s, (dir / file).string(), block, format, status);
        EXPECT_EQ(status, expectedStatus) << file << " block " << block;
        return s;
    }

    // Names in the directory other than the inputs.
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const std::string& name : dir.Names())
            if (name != "cal.prm" && !name.ends_with(".raw") && name[0] != '.') names.push_back(name);
        return names;
    }
};

rawruns::RunSpec Constant(long long count, float monitor = 1000, float time = 1)
{
    rawruns::RunSpec plan;
    plan.monitor = monitor;
    plan.countTime = time;
    plan.counts = [count](int, int) { return count; };
    return plan;
}

struct SumCase {
    const char* name;
    float monitorDeadTime;  // microseconds
    double y, e;
};

class ChannelSums : public RawGatherRun, public ::testing::WithParamInterface<SumCase> {};

// Runs 1 to 4 at two positions, 5 counts per raw channel, monitor 1000 in 1 s: position B
// sums runs 2 and 4, 20 counts per summed channel over the monitors.
TEST_P(ChannelSums, SumOverTheCorrectedMonitorWithAndWithoutItsDeadTime)
{
    rawruns::CalibrationSpec cal;
    cal.monitorDeadTime = GetParam().monitorDeadTime;
    Calibration(cal);
    Runs(1, 4, 12, Constant(5));
    const ProgramRun run = Gather({"run", "out.sum"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"out.LOG", "out.sum"}));
    for (int block = 1; block <= 6; ++block) {
        const Spectrum s = Block("out.sum", block);
        ASSERT_EQ(s.n, 2000);
        EXPECT_EQ(s.spectrumNumber, block);
        EXPECT_EQ(s.instrument, "VEXA");
        EXPECT_EQ(s.user, "tester");
        EXPECT_EQ(s.xCaption, " Channels");
        EXPECT_EQ(s.yCaption, " Monitor normalised counts");
        EXPECT_FLOAT_EQ(s.x[0], 1.5f);
        EXPECT_FLOAT_EQ(s.x[1999], 3999.5f);
        for (int j : {0, 777, 1999}) {
            EXPECT_NEAR(s.y[static_cast<std::size_t>(j)], GetParam().y, 1e-6 * GetParam().y);
            EXPECT_NEAR(s.e[static_cast<std::size_t>(j)], GetParam().e, 1e-5 * GetParam().e);
        }
    }
    Block("out.sum", 7, kSpectrumNoBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, ChannelSums,
    ::testing::Values(
        // y = 20 / 2000; F = 2000 / 2000 / 1.
        SumCase{"NoDeadTime", 0, 0.01, std::sqrt((0.01 + 0.0001) / 2000)},
        // r tau = 1000 x 500e-6 = 0.5: each monitor 2000; y = 20 / 4000; F = 8000 / 4000.
        SumCase{"MonitorDeadTime", 500, 0.005, std::sqrt((0.005 + 0.005 * 0.005 * 2) / 4000)}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines of the run table of a position in the log: "File Run" pairs.
std::vector<std::pair<int, int>> RunTable(const std::string& log, char letter)
{
    std::vector<std::pair<int, int>> rows;
    auto at = log.find(std::string("--- Results  for ") + letter);
    at = log.find("CountTime\n", at);
    std::size_t end = log.find(" Total/average values:", at);
    for (const std::string& line : SplitLines(log.substr(at + 10, end - at - 10))) {
        int file = 0, number = 0;
        if (std::sscanf(line.c_str(), "%d %d", &file, &number) == 2) rows.emplace_back(file, number);
    }
    return rows;
}

TEST_F(RawGatherRun, PositionsCycleThroughTheRunsFromTheFirstOneAsked)
{
    Calibration({});
    Runs(1, 7, 12, Constant(5));
    const ProgramRun run = Gather({"run", "out", "3"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = dir.Read("out.LOG");
    EXPECT_EQ(RunTable(log, 'A'), (std::vector<std::pair<int, int>>{{1, 3}, {2, 5}, {3, 7}}));
    EXPECT_EQ(RunTable(log, 'B'), (std::vector<std::pair<int, int>>{{1, 4}, {2, 6}}));
    const std::string head = "  Using calibration parameters from \n  " + (dir / "cal").string() +
                             ".PRM\n  Using raw data file(s) \n  run" + std::string(37, ' ') + "\n" +
                             "\n     --- Results  for A position ---\n";
    EXPECT_EQ(log.substr(0, head.size()), head)
        << log;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"out.ANG", "out.LOG", "out.pre"}));
    // 24 angle spectra, numbered n (p - 1) + d.
    EXPECT_EQ(Block("out.pre", 24).spectrumNumber, 24);
    Block("out.pre", 25, kSpectrumNoBlock);
}

TEST_F(RawGatherRun, TenDetectorsMakeBlocksOfThreeAndLeaveTheTenthOut)
{
    rawruns::CalibrationSpec cal;
    cal.positions = 1;
    cal.detectors = 10;
    Calibration(cal);
    rawruns::RunSpec plan = Constant(0);
    plan.counts = [](int d, int) { return static_cast<long long>(d); };  // detector d counts d
    Runs(1, 2, 10, plan);
    const ProgramRun run = Gather({"run", "out.sum"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (int block = 1; block <= 3; ++block) {
        const Spectrum s = Block("out.sum", block);
        ASSERT_EQ(s.n, 1500);
        // Segment i holds detector 3 (block - 1) + i + 1: 2 runs x 2 d per summed channel / 2000.
        for (int i = 0; i < 3; ++i) {
            const int d = 3 * (block - 1) + i + 1;
            EXPECT_NEAR(s.y[static_cast<std::size_t>(500 * i + 10)], 4.0 * d / 2000, 1e-7) << "detector " << d;
        }
        EXPECT_FLOAT_EQ(s.x[1499], 2999.5f);
    }
    Block("out.sum", 4, kSpectrumNoBlock);
}

TEST_F(RawGatherRun, AngleLimitsKeepTheChannelsInsideAndAnEmptyRangeShowsZeroAngles)
{
    rawruns::CalibrationSpec cal;
    cal.positions = 1;
    cal.detectors = 3;
    cal.smallestAngle = 20;
    cal.largestAngle = 40;
    cal.Complete();
    cal.firstChannel[1] = {600, 600, 600};
    cal.lastChannel[1] = {601, 601, 601};
    Calibration(cal);
    Runs(1, 1, 3, Constant(5));
    const ProgramRun run = Gather({"run.raw", "out.pre"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Detector 1 at 10 degrees: 2 theta = 10 + atan(0.001 (2k - 0.5)) lies in 20..40 for
    // u = 0.001 (2k - 0.5) in tan 10 .. tan 30 = 0.17633 .. 0.57735: k = 89 to 288.
    const Spectrum first = Block("out.pre", 1);
    ASSERT_EQ(first.n, 200);
    EXPECT_NEAR(first.x[0], 10 + std::atan(0.001 * 177.5) / kDegree, 2e-3);
    EXPECT_NEAR(first.x[199], 10 + std::atan(0.001 * 575.5) / kDegree, 2e-3);
    EXPECT_NEAR(first.y[0], 10.0 / 1000, 1e-8);
    EXPECT_EQ(first.xCaption, " Two theta");
    EXPECT_EQ(Block("out.pre", 2).n, 0);
    // Detector 3 at 30 degrees: from channel 51 at 30 + atan(0.1015) up to 40 at u = tan 10.
    const Spectrum third = Block("out.pre", 3);
    EXPECT_EQ(third.n, 88 - 51 + 1);

    const double t1 = 10 + std::atan(0.1015) / kDegree, t2 = 10 + std::atan(0.9795) / kDegree;
    auto q = [](double t) { return 4 * std::numbers::pi / 1.5 * std::sin(t * kDegree / 2); };
    const std::string expected = std::string("\n  Detector end channels/scattering angles/vectors\n") +
                                 "  Calculated for sample offset    0.000   0.000   0.000\n\n" +
                                 "  A Det Ch1   2TH1       Q1     Ch2   2TH2       Q2\n";
    const std::string table = dir.Read("out.ANG");
    ASSERT_EQ(table.substr(0, expected.size()), expected);
    const std::vector<std::string> lines = SplitLines(table.substr(expected.size()));
    ASSERT_GE(lines.size(), 3u);
    // The layout of the line exactly, its angles within the rounding of the last digit.
    int d = 0, c1 = 0, c2 = 0;
    double a1 = 0, q1 = 0, a2 = 0, q2 = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%5d%4d%10lf%10lf%4d%10lf%10lf", &d, &c1, &a1, &q1, &c2, &a2, &q2), 7);
    EXPECT_EQ(lines[0].size(), 58u);
    EXPECT_EQ(lines[0].substr(0, 14), "         1 101");
    EXPECT_EQ(c2, 980);
    EXPECT_NEAR(a1, t1, 2e-4);
    EXPECT_NEAR(q1, q(t1), 2e-4);
    EXPECT_NEAR(a2, t2, 2e-4);
    EXPECT_NEAR(q2, q(t2), 2e-4);
    EXPECT_EQ(lines[1], "         2 600    0.0000    0.0000 601    0.0000    0.0000");
}

TEST_F(RawGatherRun, TheOlderGeometryWritesItsSampleOffset)
{
    rawruns::CalibrationSpec cal;
    cal.version = 1;
    cal.positions = 1;
    cal.detectors = 1;
    Calibration(cal);
    Runs(1, 1, 1, Constant(5));
    const ProgramRun run = Gather({"run", "out"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = dir.Read("out.ANG");
    EXPECT_NE(table.find("  Calculated for sample offset    0.000   0.000  -0.200\n"), std::string::npos) << table;
    const Spectrum s = Block("out.pre", 1);
    ASSERT_EQ(s.n, 440);
    EXPECT_NEAR(s.x[0], 10 + std::atan(0.1015) / kDegree, 2e-3);
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
    bool withCalibration = true;
    bool withRuns = true;
};

class ArgumentFailures : public RawGatherRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ArgumentFailures, EndWithTheMessageAStatusOfOneAndNoOutput)
{
    if (GetParam().withCalibration) Calibration({});
    if (GetParam().withRuns) Runs(1, 2, 12, Constant(5));
    dir.Write("bad01.raw", rawruns::RawRunText(Constant(5), 0) + " 1 2 3\n");
    rawruns::RunSpec dead = Constant(5, 0);
    dir.Write("dead01.raw", rawruns::RawRunText(dead, 12));
    dir.Write("dead02.raw", rawruns::RawRunText(dead, 12));
    dir.Write("huge01.raw", rawruns::RawRunText(Constant(5, 2147483648.0f), 12));
    // Monitor counts that fit the log's column one by one, but not summed over two runs of a position.
    for (const char* name : {"big01.raw", "big02.raw", "big03.raw", "big04.raw"})
        dir.Write(name, rawruns::RawRunText(Constant(5, 60000000.0f), 12));
    rawruns::RunSpec warm = Constant(5);
    warm.temperatures = "12345.6 300.0 300.0";
    dir.Write("warm01.raw", rawruns::RawRunText(warm, 12));
    dir.Write("warm02.raw", rawruns::RawRunText(warm, 12));
    const ProgramRun run = Gather(GetParam().arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentFailures,
    ::testing::Values(FailureCase{"UnknownInput", {"run.xyz"}, "Unknown input file extension"},
                      FailureCase{"UnknownOutput", {"run", "out.txt"}, "Unknown output file extension"},
                      FailureCase{"SumToSum", {"run.sum", "out.sum"}, "Illegal combination"},
                      FailureCase{"NoCalibration", {"run"}, "No default calibration file found", false},
                      FailureCase{"NoRuns", {"none"}, "Program requires minimum 1 run in each position!"},
                      FailureCase{"CountsEndEarly", {"bad"}, "bad01.raw: the counts of detector 1 end early"},
                      FailureCase{"MonitorsOfZero", {"dead"}, "monitor 0.0, corrected 0.0: not a positive count"},
                      FailureCase{"MissingSum", {"run.sum"}, "Error reading sum file"},
                      // The run log could show it only as a field of asterisks.
                      FailureCase{"MonitorBeyondTheRunLog", {"huge"},
                                  "\"): the monitor count is more than the run log's 8 columns can hold"},
                      FailureCase{"SummedMonitorsBeyondTheRunLog", {"big"},
                                  "The run log cannot show the summed monitor count 120000000 of the A position in its "
                                  "column (I8)"},
                      FailureCase{"TemperatureBeyondTheRunLog", {"warm"},
                                  "The run log cannot show the temperature 12345.6 of run 1 in its column (F7.2)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A raw run larger than the memory the program may take is named with its size.
TEST_F(RawGatherRun, ARunBeyondTheMemoryIsNamedWithItsSize)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    Calibration({});
    {
        // 1 GB of nothing (a sparse file).
        const int fd = ::open((dir / "big01.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    RunOptions options;
    options.addressSpaceBytes = 512u << 20;
    const ProgramRun run = RunBuiltProgram("RawGather", {"big", "out"}, "", dir.path(),
                                           {{"VEXA_CAL_CUR", (dir / "cal").string()},
                                            {"HVZP_FORMAT", "TEXT"},
                                            {"HVZPBATCH", "TRUE"},
                                            {"VEXA_RAW", ""}},
                                           options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Not enough memory to read big01.raw (1.0 GB)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("bad_alloc"), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

// Only a run that is not there ends a series: run 03 that is there but cannot be read stops
// the program naming it, before anything is written (run 04 would follow it).
struct UnreadableRun {
    const char* name;
    const char* kind;  // "folder", "fifo" or a link target
    const char* message;
};
void PrintTo(const UnreadableRun& c, std::ostream* os) { *os << c.name; }

class UnreadableRuns : public RawGatherRun, public ::testing::WithParamInterface<UnreadableRun> {};

TEST_P(UnreadableRuns, StopTheSeriesWithAMessageNamingTheRun)
{
    Calibration({});
    Runs(1, 2, 12, Constant(5));
    Runs(4, 4, 12, Constant(5));
    const std::string kind = GetParam().kind;
    const std::filesystem::path third = dir / "run03.raw";
    if (kind == "folder") std::filesystem::create_directory(third);
    else if (kind == "fifo") ASSERT_EQ(::mkfifo(third.c_str(), 0600), 0);
    else std::filesystem::create_symlink(kind, third);
    const ProgramRun run = Gather({"run", "out"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Normal end"), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableRuns,
    ::testing::Values(UnreadableRun{"Folder", "folder", "Cannot read raw run run03.raw (a folder)"},
                      UnreadableRun{"Fifo", "fifo", "Cannot read raw run run03.raw (not a plain file)"},
                      UnreadableRun{"LinkToADevice", "/dev/null", "Cannot read raw run run03.raw (not a plain file)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Detector 2 counts four times as much in run 2. Skipping detector 2 changes only the
// statistics; skipping run 2 changes the sums. Bad indices are refused and asked again.
TEST_F(RawGatherRun, TheSkipDialogueAndANewDataSetFromTheSumFile)
{
    rawruns::CalibrationSpec cal;
    cal.positions = 1;
    cal.detectors = 3;
    Calibration(cal);
    Runs(1, 3, 3, Constant(5));
    rawruns::RunSpec loud = Constant(5);
    loud.counts = [](int d, int) { return d == 2 ? 20LL : 5LL; };
    dir.Write("run02.raw", rawruns::RawRunText(loud, 3));
    const std::string input =
        "\n"            // calibration: the default
        "\n"            // raw data directory
        "run01.raw\n"   // data file
        "\n"            // first run: all
        "\n"            // no additional series
        "y\n"           // skip detectors
        "7\n2\n\n"      // 7 refused, detector 2
        "y\n"           // skip files
        "4\n2\n\n"      // 4 refused, run 2
        "\n\n\n"        // three pauses of the statistics
        "n\nn\n"        // no new detectors, no new files
        "\nC\nout\n"    // output, channel output, name
        "out.sum\n"     // NEW DATA SET: the sum file
        "conv\n"        // its output
        "\n";           // no more data sets
    const ProgramRun run = Gather({}, input);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Not taken: give a number from 1 to 3"), std::string::npos);
    EXPECT_NE(run.output.find("Skipped A files (will not be added to output):\n    2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Skipped detectors :\n    2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" NEW DATA SET"), std::string::npos);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"conv.ANG", "conv.pre", "out.LOG", "out.sum"}));
    // Runs 1 and 3: 10 counts per summed channel each over 2000 (with run 2 it would be 0.02).
    const Spectrum detector2 = Block("out.sum", 2);
    ASSERT_EQ(detector2.n, 500);
    EXPECT_NEAR(detector2.y[100], 0.01, 1e-8);
    const std::string log = dir.Read("out.LOG");
    EXPECT_EQ(RunTable(log, 'A'), (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
    // Detectors 1 and 3 have lines of two runs in class 4; detector 2 has none.
    EXPECT_NE(log.find("\n        1      0     0     0     2     0"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n        2      0     0     0     2     0"), std::string::npos) << log;
    EXPECT_NE(log.find("\n        3      0     0     0     2     0"), std::string::npos) << log;
    const Spectrum converted = Block("conv.pre", 2);
    EXPECT_EQ(converted.n, 440);
    EXPECT_NEAR(converted.y[0], 0.01, 1e-8);
}

// The runs' storage is kept for the next data set of the same run: a set of large runs and
// then a set of small ones (fewer digits, Windows line ends) write what each writes in a run
// of its own.
TEST_F(RawGatherRun, TwoDataSetsInOneRunWriteWhatEachWritesAlone)
{
    rawruns::CalibrationSpec cal;
    cal.positions = 1;
    cal.detectors = 3;
    Calibration(cal);
    rawruns::RunSpec large = Constant(5);
    large.counts = [](int d, int c) { return 123456789LL * d + c; };
    large.valuesPerLine = 7;
    for (int i = 1; i <= 4; ++i) dir.Write("big0" + std::to_string(i) + ".raw", rawruns::RawRunText(large, 3));
    for (int i = 1; i <= 2; ++i) {
        std::string text = rawruns::RawRunText(Constant(i + 1), 3);
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.replace(at, 1, "\r\n");
        dir.Write("small0" + std::to_string(i) + ".raw", text);
    }
    auto answers = [](const std::string& series, const std::string& output) {
        return series + "01.raw\n"  // data file
               "\n\n"                // all runs, no additional series
               "n\n\n\n\nn\nn\n"     // no skipping, three pauses
               "\nC\n" + output + "\n";  // output, channel output, name
    };
    const ProgramRun both = Gather({}, "\n\n" + answers("big", "one") + answers("small", "two") + "\n");
    ASSERT_EQ(both.status, 0) << both.output;
    const std::string one = dir.Read("one.sum"), oneLog = dir.Read("one.LOG");
    const std::string two = dir.Read("two.sum"), twoLog = dir.Read("two.LOG");
    const ProgramRun second = Gather({}, "\n\n" + answers("small", "two") + "\n");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(dir.Read("two.sum"), two);
    EXPECT_EQ(dir.Read("two.LOG"), twoLog);
    const ProgramRun first = Gather({}, "\n\n" + answers("big", "one") + "\n");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(dir.Read("one.sum"), one);
    EXPECT_EQ(dir.Read("one.LOG"), oneLog);
    // Summed channel 1 of detector 1: 2 x 123456789 + 1 + 2 in each of four runs over four
    // monitors of 1000; counts of 2 and 3 per raw channel in two runs over two monitors.
    EXPECT_NEAR(Block("one.sum", 1).y[0], 246913.581, 0.1);
    EXPECT_NEAR(Block("two.sum", 1).y[0], (2 * 2 + 2 * 3) / 2000.0, 1e-7);
}

// A record longer than the longest line ends the program naming the file and the line, as
// every reader of the suite does, before its counts are taken.
TEST_F(RawGatherRun, ARecordBeyondTheLongestLineEndsTheProgramNamingIt)
{
    Calibration({});
    Runs(1, 2, 12, Constant(5));
    std::string text = rawruns::RawRunText(Constant(5), 12);
    text.insert(text.find("\n 5 5") + 1, std::string(kLongestLine, ' '));
    dir.Write("run02.raw", text);
    const ProgramRun run = Gather({"run", "out"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Line 12 of run02.raw is longer than 1048576 characters"), std::string::npos)
        << run.output.substr(0, 2000);
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

TEST_F(RawGatherRun, TheEndOfInputAtAQuestionEndsWithAMessage)
{
    Calibration({});
    Runs(1, 2, 12, Constant(5));
    const ProgramRun run = Gather({}, "\n\nrun01.raw\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("End of input at the question \"Enter first run no\""), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

}  // namespace
