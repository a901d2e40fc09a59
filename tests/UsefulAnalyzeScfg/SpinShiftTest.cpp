// SpinShift: spins turned by known angles give the mean and root-mean-square angles worked
// out by hand, per type and overall, and the move report as a user reads it.
#include "UsefulAnalyzeScfg/SpinShift.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Spin turns are checked in two ways: by direct calls on small records, and by running the built
// program on spin files in a temporary directory. The direct tests pass two records to
// MeasureSpinTurns, whose sums and sums of squares become angles once MeanDegrees and RmsDegrees
// are given the number of molecules. A product of spins too far beyond 1 clears the normalised
// flag, and the type and molecule are recorded. The program tests write their files first, feed
// the answers in a fixed order, then read moves.avr, where a completed pair takes seven lines.
struct TurnRow {
    const char* name;
    std::vector<float> from, to;  // one molecule of one type
    bool normalised;
    double degrees;
};

class SpinTurnRows : public ::testing::TestWithParam<TurnRow> {};

// With one molecule the mean, the root mean square and the overall mean are the same angle, so one
// expected number serves for all three.
TEST_P(SpinTurnRows, AngleOfOneSpin)
{
    const TurnRow& row = GetParam();
    const SpinTurns t = MeasureSpinTurns(RecordOfRows({1}, row.from), RecordOfRows({1}, row.to));
    ASSERT_EQ(t.normalised, row.normalised);
    // A refused spin has no angle to compare, so the row's degrees go unused; type and molecule
    // are counted from 1.
    if (!row.normalised) {
        EXPECT_EQ(t.badType, 1);
        EXPECT_EQ(t.badMolecule, 1);
        return;
    }
    EXPECT_NEAR(MeanDegrees(t.sum[0], 1), row.degrees, 1e-3);
    EXPECT_NEAR(RmsDegrees(t.squares[0], 1), row.degrees, 1e-3);
    EXPECT_NEAR(MeanDegrees(t.total, 1), row.degrees, 1e-3);
}

const float kHalf = std::sqrt(0.5f);
// The two rounded rows have products of about 1.00005 and -1.00005, where an arc cosine is
// undefined, yet they must be accepted. Products of 1.0002 and -1.0002 must be refused, so the
// tolerance lies between these sizes for both signs.
INSTANTIATE_TEST_SUITE_P(
    Spins, SpinTurnRows,
    ::testing::Values(TurnRow{"Same", {0, 0, 1}, {0, 0, 1}, true, 0.0},
                      TurnRow{"Reversed", {0, 0, 1}, {0, 0, -1}, true, 180.0},
                      TurnRow{"Quarter", {0, 0, 1}, {1, 0, 0}, true, 90.0},
                      TurnRow{"Eighth", {0, 0, 1}, {kHalf, 0, kHalf}, true, 45.0},
                      // Slightly long spins: the product just above 1 counts as no turn,
                      // just below -1 as a reversal.
                      TurnRow{"RoundedAboveOne", {0, 0, 1.000025f}, {0, 0, 1.000025f}, true, 0.0},
                      TurnRow{"RoundedBelowMinusOne", {0, 0, 1.000025f}, {0, 0, -1.000025f}, true, 180.0},
                      TurnRow{"TooLong", {0, 0, 1.0002f}, {0, 0, 1.0f}, false, 0.0},
                      TurnRow{"TooLongReversed", {0, 0, 1.0002f}, {0, 0, -1.0f}, false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinTurns, MeansPerTypeAndOverall)
{
    // Type 1: turns of 90 and 0 degrees; type 2: one of 180.
    const Configuration a = RecordOfRows({2, 1}, {0, 0, 1, 0, 1, 0, 1, 0, 0});
    const Configuration b = RecordOfRows({2, 1}, {1, 0, 0, 0, 1, 0, -1, 0, 0});
    const SpinTurns t = MeasureSpinTurns(a, b);
    ASSERT_TRUE(t.normalised);
    EXPECT_NEAR(MeanDegrees(t.sum[0], 2), 45.0, 1e-3);
    EXPECT_NEAR(RmsDegrees(t.squares[0], 2), std::sqrt(90.0 * 90.0 / 2), 1e-3);
    EXPECT_NEAR(MeanDegrees(t.sum[1], 1), 180.0, 1e-3);
    // The overall figures weigh molecules, not types: (90 + 0 + 180) / 3 = 90, where averaging the
    // two type means would give 112.5.
    EXPECT_NEAR(MeanDegrees(t.total, 3), 90.0, 1e-3);
    EXPECT_NEAR(RmsDegrees(t.totalSquares, 3), std::sqrt((90.0 * 90.0 + 180.0 * 180.0) / 3), 1e-3);
}

TEST(SpinTurns, ATypeWithoutMoleculesTurnsNoDegrees)
{
    const Configuration a = RecordOfRows({0, 1}, {0, 0, 1}), b = RecordOfRows({0, 1}, {0, 0, -1});
    const SpinTurns t = MeasureSpinTurns(a, b);
    ASSERT_TRUE(t.normalised);
    // A count of zero must give exactly 0, not the outcome of 0 / 0. The empty type keeps its
    // slot, so the only spin is found under index 1.
    EXPECT_EQ(MeanDegrees(t.sum[0], 0), 0.0);
    EXPECT_EQ(RmsDegrees(t.squares[0], 0), 0.0);
    EXPECT_NEAR(MeanDegrees(t.sum[1], 1), 180.0, 1e-3);
}

TEST(SpinTurns, DifferentMoleculesAreNoPair)
{
    // The records carry no spins, so the counts per type decide. The second and third calls have
    // three molecules on both sides and still differ.
    EXPECT_TRUE(SameMolecules(RecordOfRows({2, 1}, {}), RecordOfRows({2, 1}, {})));
    EXPECT_FALSE(SameMolecules(RecordOfRows({2, 1}, {}), RecordOfRows({1, 2}, {})));
    EXPECT_FALSE(SameMolecules(RecordOfRows({3}, {}), RecordOfRows({2, 1}, {})));
    EXPECT_FALSE(SameMolecules(RecordOfRows({2}, {}), RecordOfRows({3}, {})));
}

void WriteSpins(const TempDirectory& dir, const std::string& name, const std::vector<float>& spins)
{
    TestAtoms t;
    t.box = CubicBox(3.0f);
    // The spins must hold nine numbers, for two atoms of type 1 and one of type 2.
    t.atomsOfType = {2, 1};
    t.xyz = spins;
    WriteTestAtoms(dir, name, t, "spins " + name);
}

// The numbers of a report line.
std::vector<double> Numbers(const std::string& line)
{
    std::vector<double> v;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        std::istringstream w(word);
        double x;
        // Only words that are numbers to their last character count, so run.scfg2 is skipped, as
        // is a number with a colon attached.
        if (w >> x && w.eof()) v.push_back(x);
    }
    return v;
}

// Successive sets turn by 90 and then 180 degrees. From kUp straight to kBack is 90, so comparing
// with the first file instead of the previous one would fail on the second pair.
const std::vector<float> kUp = {0, 0, 1, 0, 0, 1, 0, 0, 1};
const std::vector<float> kAlongX = {1, 0, 0, 1, 0, 0, 1, 0, 0};
const std::vector<float> kBack = {-1, 0, 0, -1, 0, 0, -1, 0, 0};

TEST(SpinShiftProgram, QuarterThenHalfTurnsPerPair)
{
    TempDirectory dir;
    WriteSpins(dir, "run.scfg1", kUp);
    WriteSpins(dir, "run.scfg2", kAlongX);
    WriteSpins(dir, "run.scfg3", kBack);
    // The answers are the report name, the number of sets, then the member count and base name of
    // the set; three members make two pairs.
    const ProgramRun run = RunBuiltProgram("SpinShift", {}, "moves\n1\n3\nrun\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" CALCULATES AVERAGE SPIN MOVES"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Processing run.scfg2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Processing run.scfg3"), std::string::npos) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("moves.avr"));
    ASSERT_EQ(lines.size(), 2u * 7u) << dir.Read("moves.avr");
    const char* labels[7] = {"Processing run.scfg", "Average move of type", "RMS     move of type",
                             "Average move of type", "RMS     move of type", "Overall average move :",
                             "Overall RMS     move :"};
    for (int pair = 0; pair < 2; ++pair) {
        const double degrees = pair == 0 ? 90.0 : 180.0;
        for (int k = 0; k < 7; ++k) {
            const std::string& line = lines[7 * pair + k];
            EXPECT_NE(line.find(labels[k]), std::string::npos) << line;
            if (k == 0) continue;
            EXPECT_NE(line.find(" degrees"), std::string::npos) << line;
            const std::vector<double> v = Numbers(line);
            ASSERT_FALSE(v.empty()) << line;
            EXPECT_NEAR(v.back(), degrees, 1e-3) << line;
            if (k <= 4) {
                EXPECT_EQ(v.front(), (k + 1) / 2) << line;
            }
        }
    }
}

TEST(SpinShiftProgram, AMissingLaterMemberEndsItsSetWithANote)
{
    TempDirectory dir;
    WriteSpins(dir, "run.scfg1", kUp);
    WriteSpins(dir, "run.scfg2", {0, 0, -1, 0, 0, -1, 0, 0, -1});
    WriteSpins(dir, "one.scfg1", kUp);
    // The first set asks for four members but only two exist, so it yields one pair and ends at
    // run.scfg3. The second set has one member and so no pair, which leaves seven lines in all.
    const ProgramRun run = RunBuiltProgram("SpinShift", {}, "moves\n2\n4\nrun\n1\none\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("run.scfg3"), std::string::npos) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("moves.avr"));
    ASSERT_EQ(lines.size(), 7u) << dir.Read("moves.avr");
    EXPECT_NEAR(Numbers(lines[6]).back(), 180.0, 1e-3);
}

// A stop keeps the report's lines written before it (the pairs already done and the
// "Processing" line of the pair that stopped) in place of the previous report, and the
// screen says once what the report holds.
struct ShiftStop {
    const char* name;
    std::vector<std::pair<std::string, std::vector<float>>> spins;  // name, three spins of types 1 1 2
    bool otherTypes;        // b.scfg holds types of 1 and 2 atoms
    // With two members both file names are given; with three, one base name to which the member's
    // number is added.
    const char* answers;
    const char* message;
    std::vector<std::string> kept;  // the beginnings of the report's lines after the stop
    const char* held;               // what the screen says the report keeps
};

// GoogleTest uses this to show the case name in failures; without it the struct would be printed
// as raw bytes.
void PrintTo(const ShiftStop& c, std::ostream* os) { *os << c.name; }

class SpinShiftStops : public testing::TestWithParam<ShiftStop> {};

TEST_P(SpinShiftStops, KeepTheLinesWrittenBefore)
{
    const ShiftStop& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, spins] : c.spins) WriteSpins(dir, name, spins);
    if (c.otherTypes) {
        TestAtoms t;
        t.box = CubicBox(3.0f);
        // The total is still three atoms, so the stop has to come from the split between the
        // types.
        t.atomsOfType = {1, 2};
        t.xyz = kUp;
        WriteTestAtoms(dir, "b.scfg", t);
    }
    // An older report is put there first, so the line checks below also show that none of it
    // survives.
    dir.Write("moves.avr", "previous report\n");
    const ProgramRun run = RunBuiltProgram("SpinShift", {}, c.answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("moves.avr"));
    ASSERT_EQ(lines.size(), c.kept.size()) << dir.Read("moves.avr");
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].rfind(c.kept[k], 0), 0u) << lines[k];
    EXPECT_EQ(Occurrences(run.output, std::string(" moves.avr keeps ") + c.held + "\n"), 1) << run.output;
}

// The second spin keeps its direction from kUp or kAlongX but is 1.0002 long, so its product with
// the spin before it is 1.0002, beyond the tolerance.
const std::vector<float> kLonger = {0, 0, 1, 0, 0, 1.0002f, 0, 0, 1};
const std::vector<float> kLongerAlongX = {1, 0, 0, 1.0002f, 0, 0, 1, 0, 0};

// A stop in the first pair leaves one line; a stop after one finished pair leaves 7 + 1 = 8,
// whether that pair belongs to the same set or to an earlier one.
const ShiftStop kShiftStops[] = {
    // Type 1, its second molecule and the product go to the screen.
    {"unnormalised_first_pair", {{"a.scfg", kUp}, {"b.scfg", kLonger}}, false, "moves\n1\n2\na\nb\n",
     " 1 2 1.0002", {" Processing b.scfg"}, "only the Processing line of the pair that stopped the run"},
    {"unnormalised_second_pair", {{"run.scfg1", kUp}, {"run.scfg2", kAlongX}, {"run.scfg3", kLongerAlongX}}, false,
     "moves\n1\n3\nrun\n", "Spins doesn't seem to be normalised",
     {" Processing run.scfg2", " Average move of type", " RMS     move of type", " Average move of type",
      " RMS     move of type", " Overall average move", " Overall RMS     move", " Processing run.scfg3"},
     "the results of 1 pair of set 1, and the Processing line of the pair that stopped the run"},
    {"configurations_differ", {{"a.scfg", kUp}}, true, "moves\n1\n2\na\nb\n", "Configurations differ",
     {" Processing b.scfg"}, "only the Processing line of the pair that stopped the run"},
    {"configurations_differ_in_the_second_set", {{"a.scfg", kUp}, {"c.scfg", kBack}}, true,
     "moves\n2\n2\na\nc\n2\na\nb\n", "Configurations differ",
     {" Processing c.scfg", " Average move of type", " RMS     move of type", " Average move of type",
      " RMS     move of type", " Overall average move", " Overall RMS     move", " Processing b.scfg"},
     "the results of 1 of the 2 sets, and the Processing line of the pair that stopped the run"},
};

INSTANTIATE_TEST_SUITE_P(Pairs, SpinShiftStops, testing::ValuesIn(kShiftStops),
                         [](const testing::TestParamInfo<ShiftStop>& info) { return std::string(info.param.name); });

}  // namespace
