// FlightDivide: the divisions and counting errors against values worked out by hand, then the
// program on small files of each instrument type, with the files it cannot read.
#include "UsefulData/FlightCounts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<float>;

// Tolerance is 1e-6 absolute for expected values up to 1 and relative above: an expected 120
// allows about 0.00012. A wrong size ends this helper before the loop can index past the end, but
// the caller still goes on to its next column.
void ExpectValues(const Values& actual, const Values& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // NaN compares unequal even to itself, so EXPECT_NEAR could not accept an expected NaN.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << what << " " << i;
        } else {
            EXPECT_NEAR(actual[i], expected[i], 1e-6 * std::max(1.0f, std::abs(expected[i]))) << what << " " << i;
        }
    }
}

struct DivisionCase {
    const char* name;
    FlightDivision division;
    // Divides x but not the divisor of the counts: by flight time, x = 10 becomes 5 with scale 2
    // and 40 with scale 0.25, while y = 4 gives 4 / 10 = 0.4 both times.
    float scale;
    Values x, y, e;
};

class Divisions : public ::testing::TestWithParam<DivisionCase> {};

// x = 10, 12, 16, 17, 21; y = 4, 8, 2, 5, 9; e = 2, 4, 1, 1, 3.
TEST_P(Divisions, GiveTheRowsWorkedOutByHand)
{
    const DivisionCase& c = GetParam();
    const Values x{10, 12, 16, 17, 21}, y{4, 8, 2, 5, 9}, e{2, 4, 1, 1, 3};
    const FlightSpectrum r = DivideCounts(x, y, e, c.scale, c.division);
    ExpectValues(r.x, c.x, "x");
    ExpectValues(r.y, c.y, "y");
    ExpectValues(r.e, c.e, "e");
}

// A channel width is the distance to the next x, so the fourth row is 5 / (21 - 17) = 1.25 with
// error 1 / 4 = 0.25, and five points give four rows. By flight time the divisor is the point's
// own unscaled x: the third row is 2 / 16 = 0.125 with error 1 / 16 = 0.0625, and all five rows
// stay.
INSTANTIATE_TEST_SUITE_P(
    ByHand, Divisions,
    ::testing::Values(
        // Widths 2, 4, 1, 4; the last point has none.
        DivisionCase{"ChannelWidthOnFivePoints", FlightDivision::ChannelWidth, 2, {5, 6, 8, 8.5f}, {2, 2, 2, 1.25f},
                     {1, 1, 1, 0.25f}},
        DivisionCase{"FlightTimeHalvesX", FlightDivision::FlightTime, 2, {5, 6, 8, 8.5f, 10.5f},
                     {0.4f, 8.0f / 12, 0.125f, 5.0f / 17, 9.0f / 21}, {0.2f, 4.0f / 12, 0.0625f, 1.0f / 17, 3.0f / 21}},
        DivisionCase{"ScaleOfAQuarter", FlightDivision::FlightTime, 0.25f, {40, 48, 64, 68, 84},
                     {0.4f, 8.0f / 12, 0.125f, 5.0f / 17, 9.0f / 21}, {0.2f, 4.0f / 12, 0.0625f, 1.0f / 17, 3.0f / 21}}),
    [](const ::testing::TestParamInfo<DivisionCase>& info) { return std::string(info.param.name); });

// Counts c and integers k run in step. Count 0 with 0 becomes 1 and 1, error 1; 8 with 2 gives
// sqrt(4) = 2; 1e-6 becomes 1 and with 4 gives sqrt(0.25) = 0.5. 2e-5 lies above the limit and
// stays, while its -3 becomes 1.
TEST(Counts, IntegersAndSmallCountsAreMended)
{
    // c <= 1.0E-5 becomes 1, k <= 0 becomes 1; e = sqrt(c / k).
    const FlightSpectrum r = CountsWithIntegers(100, 5, Values{0, 9, 8, 1e-6f, 2e-5f}, std::vector<int>{0, 1, 2, 4, -3});
    ExpectValues(r.x, {100, 105, 110, 115, 120}, "x");
    ExpectValues(r.y, {1, 9, 8, 1, 2e-5f}, "y");
    ExpectValues(r.e, {1, 3, 2, 0.5f, std::sqrt(2e-5f)}, "e");
}

// Nothing is mended here: a zero count stays 0 with error 0, and -1 stays with the NaN of its
// square root. The program refuses such a count itself, as the runs with negative counts show.
TEST(Counts, OnTheGridErrorsAreRootsOfTheCounts)
{
    const FlightSpectrum r = CountsOnGrid(1000, 10, Values{4, 9, 0, -1});
    ExpectValues(r.x, {1000, 1010, 1020, 1030}, "x");
    ExpectValues(r.y, {4, 9, 0, -1}, "y");
    ExpectValues(r.e, {2, 3, 0, NAN}, "e");
}

// points = -1 means that the grid is refused, whereas 0 is an accepted grid without points.
struct GridCase {
    const char* name;
    float t0, dt, tmax;
    int points;
};

class Grids : public ::testing::TestWithParam<GridCase> {};

TEST_P(Grids, CountThePoints)
{
    const GridCase& c = GetParam();
    EXPECT_EQ(PointsOnGrid(c.t0, c.dt, c.tmax), c.points);
}

// The count is (tmax - t0) / dt rounded to the nearest whole number, plus 1: 10 / 3 = 3.33 gives 3
// + 1 = 4, and 10 / 4 = 2.5 goes up to 3 + 1 = 4. From 5 to 4 it is -1 + 1 = 0 and accepted; from
// 10 to 0 it is -9 and refused. At most 10000 points pass, so tmax 9999 is the last to do so.
INSTANTIATE_TEST_SUITE_P(
    ByHand, Grids,
    ::testing::Values(GridCase{"ElevenPoints", 1000, 10, 1100, 11}, GridCase{"RoundedDown", 0, 3, 10, 4},
                      GridCase{"HalfRoundedUp", 0, 4, 10, 4}, GridCase{"LargestGrid", 0, 1, 9999, 10000},
                      GridCase{"OneTooMany", 0, 1, 10000, -1}, GridCase{"ZeroStep", 0, 0, 10, -1},
                      GridCase{"NoPoints", 5, 1, 4, 0}, GridCase{"Backwards", 10, 1, 0, -1}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// ---- the program ----

// A type-12 file: the title from column 6, n in columns 7-12, the scale in 33-37, then points
// of 8 + 7 + 5 columns, four to a line.
std::string Type12(const std::string& title, const std::vector<std::string>& points, const std::string& scale)
{
    // The line needs 6 + 6 + 20 + 5 characters, a newline and the terminating null, 39 in all. %5s
    // pads but does not cut, so a scale text must not exceed five characters.
    char line[64];
    std::snprintf(line, sizeof line, "      %6d%20s%5s\n", static_cast<int>(points.size()), "ignored", scale.c_str());
    std::string text = "12345" + title + "\n" + line;
    // One condition covers both a full line and the last point, so a list of four or eight points
    // does not end with two newlines.
    for (std::size_t i = 0; i < points.size(); ++i) text += points[i] + ((i % 4 == 3 || i + 1 == points.size()) ? "\n" : "");
    return text;
}

// x = 10, 12, 16, 17, 21 (one without a decimal point), y = 4, 8, 2, 5, 9, e = 2, 4, 1, 1, 3.
const std::vector<std::string> kFivePoints{"   10.00    4.0  2.0", "      12    8.0  4.0", "   16.00    2.0  1.0",
                                           "   17.00    5.0  1.0", "   21.00    9.0  3.0"};

// A type-3 file with t0 and dt in columns 24-31 and 78-85, then the pairs ten to a line.
std::string Type3(const std::string& t0, const std::string& dt, const std::vector<std::pair<int, float>>& pairs)
{
    std::string text = "7\n abcd  efgh  ijkl\nskipped line\n";
    // The 13 + 9 filler characters and a blank take columns 1-23, t0 follows, then a blank in 32
    // and five fields of nine characters in 33-77. The columns hold only if t0 and dt are exactly
    // eight characters long.
    text += std::string(13, 'a') + std::string(9, 'b') + " " + t0 + " ";
    for (int k = 0; k < 5; ++k) text += "   1.000 ";
    text += dt + "\n" + std::to_string(pairs.size()) + "\n";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        char pair[40];
        std::snprintf(pair, sizeof pair, " %d %g", pairs[i].first, pairs[i].second);
        text += pair;
        if (i % 10 == 9 || i + 1 == pairs.size()) text += "\n";
    }
    return text;
}

// The integers cycle through 2, 3, 1 and the counts start at 4, so nothing is small enough to be
// replaced by 1, and a pair read out of place changes the errors too.
std::vector<std::pair<int, float>> Pairs(int n)
{
    std::vector<std::pair<int, float>> pairs;
    for (int i = 1; i <= n; ++i) pairs.emplace_back(i % 3 + 1, static_cast<float>(4 * i));
    return pairs;
}

// Rows x = t0 + (i - 1) dt, y = 4 i, e = sqrt(4 i / (i mod 3 + 1)).
std::string PairRows(int n, double t0, double dt)
{
    std::string text = std::to_string(n) + "\n\n";
    // For i = 1 the row is t0, 4 and sqrt(4 / 2) = 1.414214, which belongs to the first pair (2,
    // 4).
    for (int i = 1; i <= n; ++i)
        text += std::to_string(t0 + (i - 1) * dt) + " " + std::to_string(4 * i) + " " +
                std::to_string(std::sqrt(4.0 * i / (i % 3 + 1))) + "\n";
    return text;
}

// The first two lines do not hold three numbers, so reading must go on to the third. 1000 10 1100
// makes 11 points, which the 6 + 5 counts fill exactly; the counts are squares, giving the errors
// 0 to 10.
const std::string kType0 = "Run of the day\nnot numbers here\n1000 10 1100\n0 1 4 9 16 25\n36 49 64 81 100\n";
const std::string kType0Rows = "11\n\n1000 0 0\n1010 1 1\n1020 4 2\n1030 9 3\n1040 16 4\n1050 25 5\n1060 36 6\n"
                               "1070 49 7\n1080 64 8\n1090 81 9\n1100 100 10\n";

// One run and what it must leave behind. The keyboard answers the instrument type, D or T for type
// 12, then input and output names in turn until a blank input name. A file that fails while it is
// read or checked gets no output question, so the next answer is again an input name.
struct FlightRun {
    const char* name;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string keyboard;
    int status;
    std::vector<std::pair<std::string, std::string>> outputs;  // token by token
    std::vector<std::string> screen;
    // Listed alphabetically, because the comparison with the directory goes by position.
    std::vector<std::string> names;  // every file after the run
};

class FlightRuns : public ::testing::TestWithParam<FlightRun> {};

TEST_P(FlightRuns, WriteTheSpectra)
{
    const FlightRun& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, text] : c.inputs) dir.Write(name, text);
    const ProgramRun run = RunBuiltProgram("FlightDivide", {}, c.keyboard, dir.path());
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string& fragment : c.screen)
        EXPECT_NE(run.output.find(fragment), std::string::npos) << "expected \"" << fragment << "\" in:\n" << run.output;
    for (const auto& [name, text] : c.outputs) {
        ASSERT_TRUE(dir.Exists(name)) << name;
        ExpectSameTokens(dir.Read(name), text, 2e-6);
    }
    // Comparing the whole directory also catches partial outputs of failed files and leftovers
    // under other names.
    EXPECT_EQ(dir.Names(), c.names);
    for (const auto& [name, text] : c.inputs) EXPECT_EQ(dir.Read(name), text) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Program, FlightRuns,
    ::testing::Values(
        FlightRun{"Type12ByChannelWidth",
                  {{"t12.dat", Type12("  sample title", kFivePoints, "    2")}},
                  "12\nd\nt12\nout\n\n",
                  0,
                  {{"out.dat", "4\nsample title\n5 2 1\n6 2 1\n8 2 1\n8.5 1.25 0.25\n"}},
                  {" Enter instrument type [0,3,5,12] > ", " Divide counts with DTOF or TOF ? [D/T] > ",
                   " Enter input file name  [.dat] > ", " Enter output file name [.dat] > "},
                  {"out.dat", "t12.dat"}},
        FlightRun{"Type12ByFlightTime",
                  {{"t12.dat", Type12("title", kFivePoints, "  2.0")}},
                  "12\nT\nt12.dat\nout.txt\n\n",
                  0,
                  {{"out.txt", "5\ntitle\n5 0.4 0.2\n6 0.6666667 0.3333333\n8 0.125 0.0625\n8.5 0.29411765 0.05882353\n"
                               "10.5 0.42857143 0.14285714\n"}},
                  {},
                  {"out.txt", "t12.dat"}},
        FlightRun{"Type3ReadsExactlyTwentyFourPairs",
                  {{"t3.dat", Type3("  100000", "   5.000", Pairs(24))}},
                  "3\nt3\nout\n\n",
                  0,
                  {{"out.dat", PairRows(24, 100, 5)}},
                  {},
                  {"out.dat", "t3.dat"}},
        // A file written for whole reads of ten: the five pairs after the 25th are passed over.
        FlightRun{"Type3TwentyFiveOfThirtyPairs",
                  {{"t3.dat", [] {
                        std::string text = Type3("  100000", "   5.000", Pairs(30));
                        // The newlines in the search text tie it to the count line, so a 30 among
                        // the other numbers cannot match.
                        return text.replace(text.find("\n30\n"), 4, "\n25\n");
                    }()}},
                  "3\nt3\nout\n\n",
                  0,
                  {{"out.dat", PairRows(25, 100, 5)}},
                  {},
                  {"out.dat", "t3.dat"}},
        FlightRun{"Type3ZeroCountAndInteger",
                  {{"t3.dat", Type3("1000.000", "  10.000", {{0, 0.0f}, {4, 16.0f}})}},
                  "3\nt3\nout\n\n",
                  0,
                  {{"out.dat", "2\n\n1000 1 1\n1010 16 2\n"}},
                  {},
                  {"out.dat", "t3.dat"}},
        FlightRun{"Type0AfterTwoFailedTries", {{"t0.dat", kType0}}, "0\nt0\nout\n\n", 0, {{"out.dat", kType0Rows}},
                  {}, {"out.dat", "t0.dat"}},
        FlightRun{"Type5PassesOverFourLines",
                  {{"t5.dat", "1 2 3\n4 5 6\nheader\nheader\n0 2 4\n9 16 25\n"}},
                  "5\nt5\nout\n\n",
                  0,
                  {{"out.dat", "3\n\n0 9 3\n2 16 4\n4 25 5\n"}},
                  {},
                  {"out.dat", "t5.dat"}},
        FlightRun{"FailedFilesAreReportedAndTheOthersConverted",
                  {{"t0.dat", kType0}, {"words.dat", "a\nb\nc\nd\ne\nf\ng\nh\n1 2 3\n4 5\n"}},
                  "0\nnothere\nwords\nt0\nout\n\n",
                  1,
                  {{"out.dat", kType0Rows}},
                  {"Cannot open input file nothere.dat", "Error reading file words.dat: no line of t0, dt and tmax",
                   "2 file(s) could not be converted"},
                  {"out.dat", "t0.dat", "words.dat"}},
        FlightRun{"TooManyPoints",
                  {{"big.dat", "1000 1 20000\n"}},
                  "0\nbig\n\n",
                  1,
                  {},
                  {"Error reading file big.dat: t0 1000.0, dt 1.0 and tmax 20000.0 do not give 0 to 10000 points"},
                  {"big.dat"}},
        FlightRun{"Type12TooManyPoints",
                  {{"t12.dat", "12345title\n       10001                        1.0\n"}},
                  "12\nD\nt12\n\n",
                  1,
                  {},
                  {"it holds 10001 points"},
                  {"t12.dat"}},
        FlightRun{"Type12CutShort",
                  {{"t12.dat", "12345title\n           5                        1.0\n   10.00    4.0  2.0\n"}},
                  "12\nD\nt12\n\n",
                  1,
                  {},
                  {"Error reading file t12.dat"},
                  {"t12.dat"}},
        FlightRun{"Type3HeaderCutShort", {{"t3.dat", "7\n abcd  efgh  ijkl\n"}}, "3\nt3\n\n", 1, {},
                  {"Error reading file t3.dat"}, {"t3.dat"}},
        FlightRun{"Type3PairsCutShort",
                  {{"t3.dat", Type3("1000.000", "  10.000", Pairs(12)).substr(0, Type3("1000.000", "  10.000", Pairs(12)).size() - 6)}},
                  "3\nt3\n\n",
                  1,
                  {},
                  {"Error reading file t3.dat"},
                  {"t3.dat"}},
        FlightRun{"CountsCutShort", {{"t5.dat", "a\nb\nc\nd\n0 1 3\n1 2\n"}}, "5\nt5\n\n", 1, {},
                  {"Error reading file t5.dat"}, {"t5.dat"}},
        FlightRun{"NegativeCountHasNoError",
                  {{"t0.dat", "Run of the day\nnot numbers here\n1000 10 1100\n0 1 -4 9 16 25\n36 49 64 81 100\n"}},
                  "0\nt0\n\n", 1, {}, {"the count of point 3 (read up to line 5 of t0.dat) is -4.0: a count cannot be negative"},
                  {"t0.dat"}},
        FlightRun{"HugeNegativeCountOfType5",
                  {{"t5.dat", "a\nb\nc\nd\n0 1 2\n1 -1e30 3\n"}},
                  "5\nt5\n\n", 1, {}, {"the count of point 2 (read up to line 6 of t5.dat) is -1", "cannot be negative"},
                  {"t5.dat"}},
        FlightRun{"UnknownType", {}, "7\n", 1, {}, {"Instrument type not recognized"}, {}},
        FlightRun{"OutputIsTheInput", {{"t0.dat", kType0}}, "0\nt0\nt0\n\n", 1, {},
                  {"The output may not replace an input file"}, {"t0.dat"}}),
    [](const ::testing::TestParamInfo<FlightRun>& info) { return std::string(info.param.name); });

}  // namespace
