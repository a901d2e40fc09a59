/*
 * Checks the steps that turn raw detector runs into summed, normalised spectra: channel and block
 * numbering, scattering angles, the dead-time correction of the monitor, the normalisation with
 * its errors, and the reading of raw files. The geometry and raw-file tests write text to a
 * temporary directory and read it back through the library's readers, while the others call the
 * functions directly on values in memory. Two raw channels make one summed channel, so the 1000
 * raw channels of a detector become 500, a relation that the ranges, angles and sums all rest on.
 */
#include "reduction/RawGather.h"
#include "reduction/ReductionFiles.h"

#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// ---------------------------------------------------------------- layout

struct RangeCase {
    const char* name;
    int first, last;
    int summedFirst, summedLast;
};

class SummedRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SummedRanges, HalfTheRawChannelsTruncatedAndKeptOnTheDetector)
{
    const ChannelRange r = SummedRange(GetParam().first, GetParam().last);
    EXPECT_EQ(r.first, GetParam().summedFirst);
    EXPECT_EQ(r.last, GetParam().summedLast);
}

// Summed channel k holds raw channels 2k - 1 and 2k. The wanted ranges are first / 2 + 1 to last /
// 2 in integer division, then held within 1 to 500: raw 101 to 980 gives 51 to 490. Raw 100 also
// starts at 51, as channel 50 would bring in raw 99. An empty range shows as a last below the
// first, such as 301 to 300.
INSTANTIATE_TEST_SUITE_P(Ranges, SummedRanges,
                         ::testing::Values(RangeCase{"Typical", 101, 980, 51, 490}, RangeCase{"Even", 100, 981, 51, 490},
                                           RangeCase{"Whole", 1, 1000, 1, 500}, RangeCase{"Zero", 0, 1, 1, 0},
                                           RangeCase{"BeyondTheDetector", -7, 1200, 1, 500},
                                           RangeCase{"Empty", 600, 601, 301, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlockCase {
    int detectors, perBlock, perPosition;
    int position, block, number;
};

class BlockLayout : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockLayout, DetectorsPerBlockAndBlockNumbers)
{
    const BlockCase& c = GetParam();
    EXPECT_EQ(DetectorsPerBlock(c.detectors), c.perBlock);
    EXPECT_EQ(BlocksPerPosition(c.detectors), c.perPosition);
    EXPECT_EQ(BlockNumber(c.detectors, c.position, c.block), c.number);
}

// A block takes a third of the detectors, rounded down but at least one, and a position has as
// many blocks as fit: 10 detectors give blocks of 3 and 10 / 3 = 3 blocks. Numbers run on through
// the positions as (position - 1) * perPosition + block, so block 3 of position 3 is 2 * 3 + 3 =
// 9.
INSTANTIATE_TEST_SUITE_P(Layouts, BlockLayout,
                         ::testing::Values(BlockCase{12, 4, 3, 2, 1, 4}, BlockCase{12, 4, 3, 2, 2, 5},
                                           BlockCase{10, 3, 3, 3, 3, 9}, BlockCase{20, 6, 3, 1, 3, 3},
                                           // Four detectors make four blocks of one: numbers run on.
                                           BlockCase{4, 1, 4, 2, 1, 5}, BlockCase{2, 1, 2, 2, 2, 4}),
                         [](const auto& info) {
                             // Test names must be distinct; the block is part of them because the
                             // two rows with 12 detectors share their position.
                             return "N" + std::to_string(info.param.detectors) + "P" + std::to_string(info.param.position) +
                                    "B" + std::to_string(info.param.block);
                         });

// ---------------------------------------------------------------- geometry

ReductionCalibration CalibrationOf(const rawruns::CalibrationSpec& plan)
{
    // The plan goes through a real parameter file and its reader, so the geometry tests cover that
    // path as well. The check below is an EXPECT because ASSERT does not compile in a function
    // that returns a value.
    TempDirectory dir;
    dir.Write("cal.prm", rawruns::CalibrationText(plan));
    const int unit = FreeUnit();
    EXPECT_EQ(OpenRead(unit, (dir / "cal.prm").string(), ""), 0);
    CalibrationParameters p;
    ReadCalibration(unit, p);
    return ReductionCalibrationFrom(p);
}

struct AngleCase {
    const char* name;
    int version;
    int position, detector, channel;
};

class TwoThetaInTheBeamPlane : public ::testing::TestWithParam<AngleCase> {};

// With the detector level with the sample, 2 theta is the bank angle plus the angle the
// position u = 0.001 f on the detector face subtends at distance 1: A + atan(u).
TEST_P(TwoThetaInTheBeamPlane, IsTheBankAnglePlusTheAngleOfThePositionOnTheDetector)
{
    const AngleCase& c = GetParam();
    rawruns::CalibrationSpec plan;
    plan.version = c.version;
    plan.positions = 3;
    const ReductionCalibration calibration = CalibrationOf(plan);
    ASSERT_EQ(calibration.version, c.version);
    const ScatteringGeometry geometry(calibration);
    const double bank = plan.positionAngle[static_cast<std::size_t>(c.position - 1)] + 10.0 * (c.detector - 1);
    // Middle of the raw channels 2k - 1 and 2k: channel 51 joins 101 and 102, so f = 101.5. For
    // channel 490, f = 979.5 and the angle added to the bank is atan(0.9795), about 44.4 degrees.
    const double f = 2.0 * c.channel - 0.5;
    const double expected = bank + std::atan(0.001 * f) / kDegree;
    EXPECT_NEAR(geometry.TwoTheta(c.position, c.detector, c.channel), expected, 2e-3);
    // Q = 4 pi / wavelength * sin(theta), with a wavelength of 1.5; theta is half the scattering
    // angle, hence the division by 2.
    const double q = 4 * std::numbers::pi / 1.5 * std::sin(expected * kDegree / 2);
    EXPECT_NEAR(geometry.Q(static_cast<float>(expected)), q, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Geometries, TwoThetaInTheBeamPlane,
                         ::testing::Values(AngleCase{"Current_A1_51", 3, 1, 1, 51}, AngleCase{"Current_B5_490", 3, 2, 5, 490},
                                           AngleCase{"Current_C5_1", 3, 3, 5, 1},
                                           AngleCase{"Older_A1_51", 1, 1, 1, 51}, AngleCase{"Older_B5_490", 1, 2, 5, 490},
                                           AngleCase{"Older_C9_30", 1, 3, 9, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TwoTheta, TheGroupOffsetRaisesTheFirstGroupAndLowersTheThird)
{
    // Detector 1 raised by h = 1 at distance 1 and bank angle 90 degrees, channel position 0
    // (a1 = 0): the scattered ray (0, 1, 1) makes 90 degrees with the beam; detector 9 at
    // bank angle 10 (position 3 at 10, detector at 0) lowered by 1: cos 2theta = cos(10)/sqrt(2).
    rawruns::CalibrationSpec plan;
    plan.positions = 3;
    plan.positionAngle = {90, 40, 10};
    plan.groupHeightOffset = 1;
    plan.Complete();
    plan.detectorAngle[8] = 0;
    // Without the linear term the channel no longer moves the position along the detector, so only
    // the height offset turns the ray away from the bank direction.
    for (auto& rows : plan.polynomial) rows[1] = 0;
    const ReductionCalibration calibration = CalibrationOf(plan);
    const ScatteringGeometry geometry(calibration);
    EXPECT_NEAR(geometry.TwoTheta(1, 1, 100), 90.0, 1e-3);
    // Height 1 at distance 1 makes the ray sqrt(2) long, which turns the 10 degrees in the plane
    // into about 45.9.
    EXPECT_NEAR(geometry.TwoTheta(3, 9, 100), std::acos(std::cos(10 * kDegree) / std::sqrt(2.0)) / kDegree, 1e-3);
    EXPECT_NEAR(geometry.TwoTheta(3, 5, 100), 50.0, 1e-3) << "the middle group keeps its height";
}

// ---------------------------------------------------------------- monitor and sums

struct MonitorCase {
    const char* name;
    float monitor, time, rate, deadTime;
    double expected;
    bool usable;
};

class MonitorCorrection : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorCorrection, DeadTimeOfTheMonitor)
{
    const MonitorCase& c = GetParam();
    // Starts as the opposite of the wanted flag, so the test fails if CorrectedMonitor does not
    // set it.
    bool usable = !c.usable;
    const float corrected = CorrectedMonitor(c.monitor, c.time, c.rate, c.deadTime, usable);
    EXPECT_EQ(usable, c.usable);
    // The corrected value is not compared for an unusable monitor; the 0 in those rows is a
    // filler.
    if (c.usable) {
        EXPECT_NEAR(corrected, c.expected, 1e-5 * c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorCorrection,
    ::testing::Values(
        // r = c M / T = 1000 per second; r tau = 0.5.
        MonitorCase{"Paralysing", 1000, 1, 1, 5e-4f, 2000, true},
        MonitorCase{"Exponential", 1000, 1, 1, -5e-4f, 1000 * std::exp(0.5), true},
        MonitorCase{"NoDeadTime", 1000, 1, 1, 0, 1000, true}, MonitorCase{"NoCountTime", 1000, 0, 1, 5e-4f, 1000, true},
        MonitorCase{"RateFactor", 1000, 2, 3, 2e-4f, 1000 / 0.7, true},
        MonitorCase{"ZeroMonitor", 0, 1, 1, 0, 0, false}, MonitorCase{"NegativeMonitor", -5, 1, 1, 0, 0, false},
        MonitorCase{"SaturatedMonitor", 1000, 1, 1, 1e-3f, 0, false},
        MonitorCase{"BeyondSaturation", 1000, 1, 1, 2e-3f, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

GatherRun ConstantRun(float monitor, float corrected, float summed, bool skipped = false)
{
    GatherRun run;
    run.monitor = monitor;
    run.correctedMonitor = corrected;
    run.skipped = skipped;
    // Room for two detectors, with all channels equal, so the wanted value is the same wherever
    // the test looks.
    run.summed.assign(2 * kSummedChannels, summed);
    return run;
}

struct SumCase {
    const char* name;
    std::vector<GatherRun> runs;
    float rate;
    double y, e;
};

class Normalisation : public ::testing::TestWithParam<SumCase> {};

TEST_P(Normalisation, CountsOverTheMonitorWithTheMonitorTermInTheErrors)
{
    std::vector<float> y, e;
    NormaliseSums(GetParam().runs, 2, GetParam().rate, y, e);
    ASSERT_EQ(y.size(), 500u);
    for (std::size_t k : {0u, 250u, 499u}) {
        EXPECT_NEAR(y[k], GetParam().y, 1e-6 * GetParam().y);
        EXPECT_NEAR(e[k], GetParam().e, 1e-6 * GetParam().e);
    }
}

// The wanted error is sqrt((y + y^2 F) / M), with M the sum of the corrected monitors; the first
// term is the counting error, sqrt(20) / 2000 for 20 counts. A skipped run must drop out of counts
// and monitor alike: taking it in would give (10 + 99) / (1000 + 500) = 0.073 instead of 0.01.
INSTANTIATE_TEST_SUITE_P(
    Cases, Normalisation,
    ::testing::Values(
        // y = 20 / 2000; F = (1000 + 1000) / 2000 / 1 = 1.
        SumCase{"Plain", {ConstantRun(1000, 1000, 10), ConstantRun(1000, 1000, 10)}, 1, 0.01, std::sqrt(0.0101 / 2000)},
        // Monitors corrected to 2000: y = 20 / 4000; F = (4000 + 4000) / 4000 = 2.
        SumCase{"DeadTime", {ConstantRun(1000, 2000, 10), ConstantRun(1000, 2000, 10)}, 1, 0.005,
                std::sqrt((0.005 + 0.005 * 0.005 * 2) / 4000)},
        // No rate factor: no monitor term.
        SumCase{"NoRateFactor", {ConstantRun(1000, 2000, 10), ConstantRun(1000, 2000, 10)}, 0, 0.005,
                std::sqrt(0.005 / 4000)},
        // A skipped run is left out of the sums.
        SumCase{"SkippedRun", {ConstantRun(1000, 1000, 10), ConstantRun(500, 500, 99, true)}, 1, 0.01,
                std::sqrt((0.01 + 0.0001) / 1000)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- raw runs

struct HeaderCase {
    const char* name;
    bool cycle, encoderRecord;
    std::string temperatures;
    float countTime;  // expected
    int encoder;
    std::array<float, 3> temps;
};

class RawHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RawHeaders, ElevenOrTenRecordsAndTheCountsAfterThem)
{
    const HeaderCase& c = GetParam();
    TempDirectory dir;
    rawruns::RunSpec plan;
    plan.monitor = 12345;
    plan.countTime = 250;
    plan.cycleRecord = c.cycle;
    plan.encoderRecord = c.encoderRecord;
    plan.encoder = -4711;
    plan.temperatures = c.temperatures;
    plan.valuesPerLine = 7;  // the 1000 counts end inside a record: its rest is not a count
    // Each detector and channel gets its own count, so a shifted or swapped channel changes the
    // sums checked below.
    plan.counts = [](int d, int channel) { return 1000LL * d + channel; };
    dir.Write("run01.raw", rawruns::RawRunText(plan, 2));
    RawRun run;
    std::string problem;
    // The 99 is the count time to fall back on; it must show up only for the header without a
    // cycle record, and the plan's 250 otherwise.
    ASSERT_EQ(ReadRawRun((dir / "run01.raw").string(), 2, 99.0f, run, problem), RawRunStatus::Read) << problem;
    EXPECT_EQ(run.header.user, "tester");
    EXPECT_EQ(run.header.title, "generated run");
    EXPECT_EQ(run.header.runDate, "01-JAN-2000 10:00:00");
    EXPECT_EQ(run.header.monitor, 12345.0f);
    EXPECT_EQ(run.header.countTime, c.countTime);
    EXPECT_EQ(run.header.encoder, c.encoder);
    EXPECT_EQ(run.header.temperatures, c.temps);
    ASSERT_EQ(run.summed.size(), 1000u);
    // Summed channel k of detector d: (1000 d + 2k - 1) + (1000 d + 2k).
    EXPECT_EQ(run.summed[0], 2003.0f);
    EXPECT_EQ(run.summed[499], 2000.0f + 1999.0f);
    // Index 500 starts detector 2, whose raw channels 1 and 2 hold 2001 + 2002 = 4003.
    EXPECT_EQ(run.summed[500], 4003.0f);
    EXPECT_EQ(run.summed[999], 4000.0f + 1999.0f);
}

// Absent header values are not errors: missing temperatures and a missing encoder record read as
// 0, and so does a word in place of the temperatures.
INSTANTIATE_TEST_SUITE_P(
    Forms, RawHeaders,
    ::testing::Values(HeaderCase{"Eleven", true, true, "4.5 5.5 6.5", 250, -4711, {4.5f, 5.5f, 6.5f}},
                      HeaderCase{"TenTakeTheFileTimes", false, true, "4.5 5.5 6.5", 99, -4711, {4.5f, 5.5f, 6.5f}},
                      HeaderCase{"NoEncoder", true, false, "4.5 5.5 6.5", 250, 0, {4.5f, 5.5f, 6.5f}},
                      HeaderCase{"TwoTemperatures", true, true, "4.5 5.5", 250, -4711, {4.5f, 5.5f, 0}},
                      HeaderCase{"OneTemperature", true, true, "4.5", 250, -4711, {4.5f, 0, 0}},
                      HeaderCase{"NoTemperatures", true, true, "none", 250, -4711, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadRunCase {
    const char* name;
    std::string text;  // counts after an eleven-record header
    std::string problem;
};

class MalformedRawRuns : public ::testing::TestWithParam<BadRunCase> {};

TEST_P(MalformedRawRuns, NameTheFileAndTheDetector)
{
    TempDirectory dir;
    rawruns::RunSpec plan;
    // Asking for zero detectors gives the header alone; the case supplies the counts.
    std::string text = rawruns::RawRunText(plan, 0) + GetParam().text;
    dir.Write("bad01.raw", text);
    RawRun run;
    std::string problem;
    const std::string path = (dir / "bad01.raw").string();
    ASSERT_EQ(ReadRawRun(path, 2, 0, run, problem), RawRunStatus::Malformed);
    EXPECT_EQ(problem, "Raw file " + path + ": " + GetParam().problem);
}

std::string Counts(int values, const std::string& value = "1")
{
    std::string text;
    // Ten values to a line. A multiple of ten ends with an extra empty line, which the reader has
    // to pass over on its way to detector 2.
    for (int i = 1; i <= values; ++i) text += " " + value + (i % 10 == 0 ? "\n" : "");
    return text + "\n";
}

// The detector named follows from the values read so far: 1000 complete detector 1, so the 999
// after them leave detector 2 one short. In Word the 5 is accepted and x5 is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRawRuns,
    ::testing::Values(BadRunCase{"EndsInDetector2", Counts(1000) + Counts(999), "the counts of detector 2 end early"},
                      BadRunCase{"NoCountsAtAll", "", "the counts of detector 1 end early"},
                      BadRunCase{"Word", Counts(1000) + " 5 x5 7\n", "detector 2: 'x5' is not a count"},
                      BadRunCase{"Real", " 1.5\n", "detector 1: '1.5' is not a count"},
                      BadRunCase{"Negative", " -1\n", "detector 1: '-1' is not a count"}),
    [](const auto& info) { return std::string(info.param.name); });

// The run log shows the monitor count in 8 columns: a count it cannot show is refused where it
// is read. The count is kept as a single real, so 99999999 is read as 1e8, nine digits.
struct MonitorCountCase {
    const char* name;
    float monitor;
    bool read;
};

class RawRunMonitors : public ::testing::TestWithParam<MonitorCountCase> {};

TEST_P(RawRunMonitors, AreReadWhenTheRunLogShowsThem)
{
    TempDirectory dir;
    rawruns::RunSpec plan;
    plan.monitor = GetParam().monitor;
    dir.Write("mon01.raw", rawruns::RawRunText(plan, 1));
    RawRun run;
    std::string problem;
    const std::string path = (dir / "mon01.raw").string();
    if (GetParam().read) {
        ASSERT_EQ(ReadRawRun(path, 1, 0, run, problem), RawRunStatus::Read) << problem;
        EXPECT_EQ(run.header.monitor, GetParam().monitor);
    } else {
        ASSERT_EQ(ReadRawRun(path, 1, 0, run, problem), RawRunStatus::Malformed);
        // The start and the reason are matched separately, which leaves the quoted record between
        // them open.
        EXPECT_EQ(problem.find("Raw file " + path + ": record 3 (\""), 0u) << problem;
        EXPECT_NE(problem.find("\"): the monitor count is more than the run log's 8 columns can hold"), std::string::npos)
            << problem;
    }
}

// Just below 1e8 single reals are 8 apart, so 99999992 is the last one with eight digits. The
// minus sign takes a column as well: -9999999 fills all 8 and -10000000 needs 9.
INSTANTIATE_TEST_SUITE_P(Counts, RawRunMonitors,
                         ::testing::Values(MonitorCountCase{"LargestTheLogShows", 99999992.0f, true},
                                           MonitorCountCase{"NineDigits", 1e8f, false},
                                           MonitorCountCase{"PastThirtyOneBits", 2147483648.0f, false},
                                           MonitorCountCase{"Huge", 1e30f, false},
                                           MonitorCountCase{"NegativeEightDigits", -9999999.0f, true},
                                           MonitorCountCase{"NegativeNineColumns", -10000000.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RawRuns, RepeatCountsAndCommasAreFreeFormat)
{
    TempDirectory dir;
    rawruns::RunSpec plan;
    // 998*2 stands for 998 counts of 2, which with 3 and 4 makes the 1000 of one detector. The
    // last summed channel is therefore 3 + 4 = 7.
    dir.Write("rep01.raw", rawruns::RawRunText(plan, 0) + "998*2,3 4\n");
    RawRun run;
    std::string problem;
    ASSERT_EQ(ReadRawRun((dir / "rep01.raw").string(), 1, 0, run, problem), RawRunStatus::Read) << problem;
    EXPECT_EQ(run.summed[0], 4.0f);
    EXPECT_EQ(run.summed[498], 4.0f);
    EXPECT_EQ(run.summed[499], 7.0f);
}

TEST(RawRuns, AHeaderWithoutAMonitorIsMalformed)
{
    TempDirectory dir;
    dir.Write("m01.raw", "one\ntwo\nno monitor here\n4\n5\n6\n7\n8\n9\n10\n");
    RawRun run;
    std::string problem;
    EXPECT_EQ(ReadRawRun((dir / "m01.raw").string(), 1, 0, run, problem), RawRunStatus::Malformed);
    EXPECT_NE(problem.find("no monitor count in record 3"), std::string::npos) << problem;
    // A file that is not there has its own status, so a caller can tell it from a malformed one.
    EXPECT_EQ(ReadRawRun((dir / "none01.raw").string(), 1, 0, run, problem), RawRunStatus::NotOpened);
}

}  // namespace
