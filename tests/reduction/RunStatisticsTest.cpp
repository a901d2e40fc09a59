/*
 * Checks how percentage deviations are sorted into seven classes and what text the statistics of a
 * position write to the log. CountDeviation is called directly with values at and beside the class
 * limits. SumStatistics goes through Report, which hands it runs built by MakeRun, lets it write
 * to a unit open on a temporary file, closes the unit and returns the file's text. The counts are
 * constant per detector, so the deviations can be worked out by hand. The text is compared
 * literally, so a changed column width or wording fails here.
 */
#include "reduction/RunStatistics.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores; hence Minus2p5 for -2.5.
struct DeviationCase {
    const char* name;
    float x;
    int expectedClass;  // 1 to 7
};

class DeviationClasses : public ::testing::TestWithParam<DeviationCase> {};

TEST_P(DeviationClasses, EachLimitBelongsToTheClassAboveIt)
{
    DeviationHistogram counts{};
    CountDeviation(GetParam().x, counts);
    // The whole histogram is compared, so a value counted twice or in a second class fails as
    // well. Class 1 is element 0.
    DeviationHistogram expected{};
    expected[static_cast<std::size_t>(GetParam().expectedClass - 1)] = 1;
    EXPECT_EQ(counts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DeviationClasses,
    ::testing::Values(DeviationCase{"FarBelow", -100.0f, 1}, DeviationCase{"MarkOfZeroAverage", -3.0f, 1},
                      DeviationCase{"JustBelowMinus2p5", -2.5001f, 1}, DeviationCase{"Minus2p5", -2.5f, 2},
                      DeviationCase{"Minus1p5", -1.5f, 3}, DeviationCase{"JustBelowMinus0p5", -0.50001f, 3},
                      DeviationCase{"Minus0p5", -0.5f, 4}, DeviationCase{"Zero", 0.0f, 4},
                      DeviationCase{"JustBelow0p5", 0.49999f, 4}, DeviationCase{"Plus0p5", 0.5f, 5},
                      DeviationCase{"Plus1p5", 1.5f, 6}, DeviationCase{"JustBelow2p5", 2.4999f, 6},
                      DeviationCase{"Plus2p5", 2.5f, 7}, DeviationCase{"Hundred", 100.0f, 7},
                      DeviationCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs with constant summed counts per detector over channels 1 to 10.
GatherRun MakeRun(int number, float monitor, std::vector<float> perChannel, bool skipped = false)
{
    GatherRun run;
    run.runNumber = number;
    run.monitor = monitor;
    run.correctedMonitor = monitor;
    // Encoder and first temperature follow the run number, so the averages show which runs entered
    // them: runs 5 and 6 give 550 and 55, while taking in run 7 would give 600 and 60.
    run.encoder = 100 * number;
    run.temperatures = {10.0f * number, 1.5f, 2.25f};
    run.countTime = 60.4f;
    run.skipped = skipped;
    // The values lie detector after detector: kSummedChannels elements for detector 1, then as
    // many for detector 2.
    for (float value : perChannel) run.summed.insert(run.summed.end(), kSummedChannels, value);
    return run;
}

std::string Report(const std::vector<GatherRun>& runs, const std::vector<bool>& skipped)
{
    TempDirectory dir;
    PositionStatistics s;
    s.position = 2;
    // The position holds pointers, so runs and skipped must outlive the SumStatistics call;
    // temporaries passed by the tests last until the calling expression ends.
    s.runs = &runs;
    s.detectorSkipped = &skipped;
    s.valid.assign(skipped.size(), ChannelRange{1, 10});
    const int unit = FreeUnit();
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string.
    EXPECT_EQ(OpenWrite(unit, (dir / "log.txt").string(), ""), 0);
    SumStatistics(unit, s, false);
    // The unit is closed before the file is read back, so that the complete text is on disk.
    CloseUnit(unit);
    return dir.Read("log.txt");
}

// Detector 1 of run 1 counts twice what run 2 counts at the same monitor: +100 % against
// run 2, which lies -50 % below run 1. Detector 2 counts the same: 0 %. Run 3 is skipped
// but its monitors and count time enter the totals, each addition truncated (three count
// times of 60.4 give 180, three monitors 1000.7, 1000.7, 999.5 give 2999).
TEST(SumStatistics, DeviationsOfAHundredAndMinusFiftyPercent)
{
    const std::vector<GatherRun> runs = {MakeRun(5, 1000.7f, {200, 100}), MakeRun(6, 1000.7f, {100, 100}),
                                         MakeRun(7, 999.5f, {1, 1}, true)};
    // The Average and RMS columns follow from the deviations: run 5 has +100 and 0, average 50,
    // with both values 50 away from it. The last two lines of a table treat the rows above in the
    // same way: the averages 50 and -25 have the mean 12.5 and lie 37.5 from it, and the RMS
    // values 50 and 25 have the mean 37.5 and lie 12.5 from it.
    const std::string expected =
        "\n"
        "     --- Results  for B position ---\n"
        "\n"
        "\n"
        " File Run Encoder    Tsp  Tctrl  Tsmpl Monitor MonCorr CountTime\n"
        "    1   5     500  50.00   1.50   2.25    1001    1001      60\n"
        "    2   6     600  60.00   1.50   2.25    1001    1001      60\n"
        " Total/average values:\n"
        "    2         550  55.00   1.50   2.25    2999    2999     180\n"
        "\n"
        " Histograms of detector sum percentage deviations for each run\n"
        " as compared to average detector sums of all other runs\n"
        "\n"
        " File Run  -oo  -2.5  -1.5  -0.5  +0.5  +1.5  +2.5  +oo    Average       RMS\n"
        "\n"
        "    1   5      0     0     0     1     0     0     1      50.00000  50.00000\n"
        "    2   6      1     0     0     1     0     0     0     -25.00000  25.00000\n"
        " Total/average values\n"
        "    2          1     0     0     2     0     0     1      12.50000  37.50000\n"
        " RMS values\n" +
        std::string(56, ' ') + "  37.50000  12.50000\n" +
        "\n"
        " Histograms of run sum percentage deviations for each detector\n"
        " as compared to average run sums of all other detectors\n"
        "\n"
        " Detector  -oo  -2.5  -1.5  -0.5  +0.5  +1.5  +2.5  +oo    Average       RMS\n"
        "\n"
        "        1      1     0     0     0     0     0     1      25.00000  75.00000\n"
        "        2      0     0     0     2     0     0     0       0.00000   0.00000\n"
        " Total/average values\n"
        "        2      1     0     0     2     0     0     1      12.50000  37.50000\n"
        " RMS values\n" +
        std::string(56, ' ') + "  12.50000  37.50000\n";
    EXPECT_EQ(Report(runs, {false, false}), expected);
}

struct ShortCase {
    const char* name;
    int runs;             // in use, of 2 read
    int detectorsInUse;   // of 2
    std::string tail;     // what follows the run table
};

class TooFewForDeviations : public ::testing::TestWithParam<ShortCase> {};

TEST_P(TooFewForDeviations, SayWhatIsMissingRunsFirst)
{
    const ShortCase& c = GetParam();
    // Two runs and two detectors are present in each case; a count below 2 is reached by marking
    // the second one as skipped.
    const std::vector<GatherRun> runs = {MakeRun(1, 1000, {100, 100}), MakeRun(2, 1000, {100, 100}, c.runs < 2)};
    const std::vector<bool> skipped = {false, c.detectorsInUse < 2};
    const std::string report = Report(runs, skipped);
    const auto table = report.find(" Total/average values:\n");
    ASSERT_NE(table, std::string::npos);
    // Steps over two line ends, that of the heading and that of the row of totals below it, so
    // that what remains starts right after the run table.
    const std::string after = report.substr(report.find('\n', report.find('\n', table) + 1) + 1);
    EXPECT_EQ(after, c.tail);
}

// The two conditions are reported independently: with one run and one detector both messages
// appear, the one about runs first.
INSTANTIATE_TEST_SUITE_P(
    Cases, TooFewForDeviations,
    ::testing::Values(ShortCase{"OneRun", 1, 2, "     --- < 2 pos.files - no statistics performed ---\n"},
                      ShortCase{"OneDetector", 2, 1, "     --- < 2 detectors - no statistics performed ---\n"},
                      ShortCase{"OneOfEach", 1, 1,
                                "     --- < 2 pos.files - no statistics performed ---\n"
                                "     --- < 2 detectors - no statistics performed ---\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SumStatistics, AnAverageOfZeroOverTheOtherRunsMarksMinusThree)
{
    // Detector 1 counts nothing in run 2: run 1, compared with an average of 0, is marked -3;
    // run 2 lies -100 % below run 1. Both fall in class 1.
    const std::vector<GatherRun> runs = {MakeRun(1, 1000, {100, 100}), MakeRun(2, 1000, {0, 100})};
    const std::string report = Report(runs, {false, false});
    // The mark enters the average like a deviation: (-3 - 100) / 2 = -51.5, and both values lie
    // 48.5 from it.
    EXPECT_NE(report.find("        1      2     0     0     0     0     0     0     -51.50000  48.50000\n"),
              std::string::npos)
        << report;
}

}  // namespace
