// BondCounts, ShortOrder and PairAngle run as a user runs them, from parameter files, on
// configurations written here; the expected files are worked out by hand.
#include "config/PlotFile.h"

#include "CountsFixtures.h"

#include <cmath>
#include <sstream>

namespace {

template <class T>
std::string RowName(const testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

std::string Padded(std::string text, std::size_t width = 80)
{
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

ProgramRun RunWithAnswers(const TempDirectory& dir, const std::string& program, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram(program, {"answers"}, "", dir.path());
}

// A (type 1) at the origin, B and C (type 2) at (1.5, 0, 0) and (0, 2.5, 0) in a cube of
// edge 10: AB = 1.5, AC = 2.5, BC = sqrt(8.5) = 2.92.
TestAtoms ThreeAtoms() { return Placed({1, 2}, {{0, 0, 0}, {1.5f, 0, 0}, {0, 2.5f, 0}}); }

// ---- BondCounts ----

// Bounds (1,1) 0..3, (1,2) 1..2, (2,2) 2.5..3. A: no type-1 neighbour, B bonded. B: A and C.
// C: A lies beyond 2, B within 2.5..3.
const char* const kThreeAtomReport[] = {
    "",
    " No. of atom types = 2",
    "",
    " Minimum bond lengths =  0.0 1.0 2.5",
    " Maximum bond lengths =  3.0 2.0 3.0",
    "",
    " Type 1 - Type 1 neighbours:",
    "",
    "          0         1   100.000",
    "",
    " Average coordination   0.00",
    " ---------------------------",
    " Type 1 - Type 2 neighbours:",
    "",
    "          1         1   100.000",
    "",
    " Average coordination   1.00",
    " ---------------------------",
    " Type 2 - Type 1 neighbours:",
    "",
    "          0         1    50.000",
    "          1         1    50.000",
    "",
    " Average coordination   0.50",
    " ---------------------------",
    " Type 2 - Type 2 neighbours:",
    "",
    "          1         2   100.000",
    "",
    " Average coordination   1.00",
    " ---------------------------",
};

TEST(BondCountsProgram, ThreeAtomsReport)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "three.cfg", ThreeAtoms());
    const ProgramRun run = RunWithAnswers(dir, "BondCounts", "2\n0 1 2.5\n3 2 3\n1\nthree ! the hand-made case\nbonds\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string expected = " Calculation of neighbours in " + Padded("three") + "\n";
    for (const char* line : kThreeAtomReport) expected += std::string(line) + "\n";
    EXPECT_EQ(dir.Read("bonds.nbs"), expected);
    EXPECT_NE(run.output.find("\n NEIGHBOURS\n\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" bonds\n\n Calculating neighbours ... \n\n"), std::string::npos) << run.output;
}

// The rows of a block: every atom of rock salt has 6 unlike neighbours at 1 and 12 like
// ones at sqrt 2; each set is its own report.
TEST(BondCountsProgram, TwoSetsTwoReports)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "salt.cfg", RockSalt(8));
    WriteTestAtoms(dir, "fcc.cfg", [] {
        TestAtoms t = Fcc(8);  // as two types: 128 and 128 atoms
        t.atomsOfType = {128, 128};
        return t;
    }());
    const ProgramRun run = RunWithAnswers(dir, "BondCounts", "2\n1.3 0.9 1.3\n1.5 1.1 1.5\n2\nsalt\nfirst\nfcc\nsecond\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string salt = dir.Read("first.nbs");
    for (const char* row : {" Type 1 - Type 1 neighbours:\n\n         12       256   100.000\n\n Average coordination  12.00\n",
                            " Type 1 - Type 2 neighbours:\n\n          6       256   100.000\n\n Average coordination   6.00\n",
                            " Type 2 - Type 2 neighbours:\n\n         12       256   100.000\n"})
        EXPECT_NE(salt.find(row), std::string::npos) << row << "\nin\n" << salt;
    // fcc has no neighbour at 0.9..1.1: the unlike blocks hold k = 0 only.
    const std::string fcc = dir.Read("second.nbs");
    EXPECT_NE(fcc.find(" Type 1 - Type 2 neighbours:\n\n          0       128   100.000\n"), std::string::npos) << fcc;
    EXPECT_NE(fcc.find(" Calculation of neighbours in fcc "), std::string::npos) << fcc;
}

// Ten types: the one-digit fields show "*" for the tenth.
TEST(BondCountsProgram, TenTypesShowAStar)
{
    TempDirectory dir;
    std::vector<std::array<float, 3>> places;
    for (int k = 0; k < 10; ++k) places.push_back({-4.0f + 0.8f * k, 0, 0});
    WriteTestAtoms(dir, "ten.cfg", Placed(std::vector<int>(10, 1), places));
    std::ostringstream bounds;
    for (int p = 0; p < 55; ++p) bounds << " 0.5";
    const ProgramRun run = RunWithAnswers(dir, "BondCounts", "10\n" + bounds.str() + "\n" + bounds.str() + "\n1\nten\nten\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("ten.nbs"));
    EXPECT_EQ(lines.at(2), " No. of atom types = *");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Type * - Type * neighbours:"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Type 3 - Type * neighbours:"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ---------------------------"), 100);
    // No neighbour within 0.5: every block is the row k = 0 of its one atom.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "          0         1   100.000"), 100);
}

// ---- ShortOrder ----

// Distances 2 (type 1) and 3 (type 2). A finds B: m = (0, 1); a = 1 (type 1), 1 - 3/2 = -0.5
// (type 2). B and C each find A and the other: m = (1, 1); a = 1 - 3/2 = -0.5 (type 1),
// 1 - 3/4 = 0.25 (type 2, bin 12.5 -> 13). Means: C(1, .) = (0, 1), C(2, .) = (1, 1);
// alpha(1, 2) = 1 - 3 x 1/(2 x 1) = -0.5, alpha(2, 1) = 1 - 3 x 1/(1 x 2) = -0.5.
std::string WarrenCowleyRows(int bin)
{
    std::string rows;
    for (int b = 0; b <= 20; ++b) {
        std::ostringstream row;
        row << " " << (b / 10.0 - 1.0) << " " << (b == bin ? "1.0" : "0.0") << "\n";
        rows += row.str();
    }
    return rows;
}

TEST(ShortOrderProgram, ThreeAtomsPlotFile)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "three.cfg", ThreeAtoms(), "three atoms");
    const ProgramRun run = RunWithAnswers(dir, "ShortOrder", "1\nthree\n2 3\norder\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = dir.Read("order.nei");
    const std::string expected =
        " Output from ShortOrder\n TITLE\n three atoms\n Coordination number distributions\n\n"
        " Central particle:     1\n Distance:  2.000A\n Coordination number distributions\n BARCHART\n CURVES\n   2 2\n"
        " 0 1 0\n 1 0 1\n Coordination numbers:\n 0.0 1.0\n\n"
        " Central particle:     2\n Distance:  3.000A\n Coordination number distributions\n BARCHART\n CURVES\n   2 2\n"
        " 0 0 0\n 1 2 2\n Coordination numbers:\n 1.0 1.0\n"
        " ENDGROUP\n\n Warren-Cowley parameter distributions\n\n"
        " Central particle:     1\n Distance:  2.000A\n Warren-Cowley parameter distributions\n CURVES\n  21 1\n" +
        WarrenCowleyRows(5) + " Warren-Cowley order parameters:\n -0.5\n\n" +
        " Central particle:     2\n Distance:  3.000A\n Warren-Cowley parameter distributions\n CURVES\n  21 1\n" +
        WarrenCowleyRows(5) + " Warren-Cowley order parameters:\n -0.5\n";
    ExpectSameTokens(text, expected, 1e-6);
    // The fixed layouts to the column, the title in its 80 characters.
    const std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(lines.at(2), " " + Padded("three atoms"));
    EXPECT_EQ(lines.at(6), " Distance:  2.000A");
    EXPECT_EQ(lines.at(10), "   2 2");

    // As the plot programs read it: a bar-chart group of two graphs of two curves, then the
    // parameter group.
    PlotFileContents plot;
    ASSERT_TRUE(ReadPlotFile((dir / "order.nei").string(), plot));
    EXPECT_EQ(plot.title, Padded(" three atoms"));  // the line as written, in 80 characters
    ASSERT_EQ(plot.groups.size(), 2u);
    EXPECT_TRUE(plot.groups[0].barChart);
    ASSERT_EQ(plot.groups[0].graphs.size(), 2u);
    EXPECT_EQ(plot.groups[0].graphs[1].curves, (std::vector<std::vector<float>>{{0, 2}, {0, 2}}));
    EXPECT_FALSE(plot.groups[1].barChart);
    ASSERT_EQ(plot.groups[1].graphs.size(), 2u);
    EXPECT_EQ(plot.groups[1].graphs[0].x.size(), 21u);
}

// From a template with values: '1' and '2' become the distances given after the names.
TEST(ShortOrderProgram, FromATemplate)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "three.cfg", ThreeAtoms(), "three atoms");
    dir.Write("template.par", "1\nthree\n'1' '2'\norder\n");
    const ProgramRun run = RunBuiltProgram("ShortOrder", {"template", "answers", "2", "3"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("answers.par"), "1\nthree\n2 3\norder\n");
    const std::string text = dir.Read("order.nei");
    EXPECT_NE(text.find(" Distance:  2.000A"), std::string::npos) << text;
    EXPECT_NE(text.find(" Distance:  3.000A"), std::string::npos) << text;
}

TEST(ShortOrderProgram, OneTypeEndsAfterTheCoordinationBlocks)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "fcc.cfg", Fcc(8));
    const ProgramRun run = RunWithAnswers(dir, "ShortOrder", "1\nfcc\n1.5\nfcc\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("fcc.nei"));
    // Header (4), block head (7), rows k = 0..12 (13), the means (2).
    ASSERT_EQ(lines.size(), 26u) << dir.Read("fcc.nei");
    EXPECT_EQ(lines[10], "  13 1");
    EXPECT_EQ(lines[23], " 12 256");
    EXPECT_EQ(lines[25], " 12.0");
}

// Rock salt, first shell: the textbook -1 for the unlike pair; a central type without a
// distance gets no block, and two sets give two files.
TEST(ShortOrderProgram, TwoSetsAndATypeWithoutDistance)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "salt.cfg", RockSalt(8));
    const ProgramRun run = RunWithAnswers(dir, "ShortOrder", "2\nsalt\n1.05 1.05\nboth\nsalt\n1.05 0\nfirst\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string both = dir.Read("both.nei");
    EXPECT_NE(both.find(" Warren-Cowley order parameters:\n -1.0\n\n Central particle:     2\n"), std::string::npos)
        << both;
    EXPECT_NE(both.find(" Warren-Cowley order parameters:\n -1.0\n"), both.rfind(" Warren-Cowley order parameters:\n -1.0\n"));
    const std::string first = dir.Read("first.nei");
    EXPECT_EQ(first.find(" Central particle:     2"), std::string::npos) << first;
    EXPECT_NE(first.find(" Central particle:     1\n Distance:  1.050A"), std::string::npos) << first;
}

// ---- PairAngle ----

// A (type 1) at the origin, A2 (type 1) at (0, 0, -3), B and C (type 2) at (2, 0, 0) and
// (0, 3, 0). Central type 1, neighbours of all types, direction type 2, rmax 3.5, dr 1, three
// cosine points. A: direction to B; B at r 2, cos 1; C and A2 at r 3, cos 0. A2 has no type-2
// atom within 3.5 and is left out. G = f H / D with D = M (ir^2 + 1/12) Nc Nn 2 pi dc dr^3 / V
// over M configurations: Nc = 1 central atom used, Nn = 4, dc = dr = 1, V = 1000, f = 2 at
// the end points.
TestAtoms FourAtoms() { return Placed({2, 2}, {{0, 0, 0}, {0, 0, -3}, {2, 0, 0}, {0, 3, 0}}); }

std::string FourAtomRows()
{
    std::ostringstream rows;
    rows.precision(9);
    for (int ir = 1; ir <= 4; ++ir)
        for (int k = 0; k < 3; ++k) {
            const int h = (ir == 2 && k == 2) ? 1 : (ir == 3 && k == 1) ? 2 : 0;
            const double d = (ir * ir + 1.0 / 12.0) * 1 * 4 * 2 * M_PI / 1000.0;
            rows << " " << ir << " " << (k - 1) << " " << (k == 1 ? 1.0 : 2.0) * h / d << "\n";
        }
    return rows.str();
}

struct AngleRun {
    const char* name;
    const char* answers;
};

void PrintTo(const AngleRun& c, std::ostream* os) { *os << c.name; }

class PairAngleProgram : public testing::TestWithParam<AngleRun> {};

// One configuration, or the same twice (normalised by the configurations read).
TEST_P(PairAngleProgram, FourAtoms)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "four.cfg", FourAtoms(), "four atoms");
    const ProgramRun run = RunWithAnswers(dir, "PairAngle", GetParam().answers);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string expected = " Output from PairAngle\n TITLE\n four atoms\n"
                                 " Particles of type 0 around particle of type 1\n CURVES\n 4 3\n" +
                                 FourAtomRows();
    ExpectSameTokens(dir.Read("angles.grt"), expected, 2e-6);
    EXPECT_NE(run.output.find("central atoms had no atom of type 2 within the maximum r: they are left out"),
              std::string::npos)
        << run.output;
}

const AngleRun kAngleRuns[] = {
    {"one_configuration", "1\n0\n2\n3.5\n1\n3\n1\nfour\nangles\n"},
    {"the_same_configuration_twice", "1\n0\n2\n3.5\n1\n3\n2\nfour\nfour.cfg\nangles\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, PairAngleProgram, testing::ValuesIn(kAngleRuns), RowName<AngleRun>);

TEST(PairAngleProgramLimits, AtMost250RBinsAnd180Points)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "four.cfg", FourAtoms());
    const ProgramRun run = RunWithAnswers(dir, "PairAngle", "0\n0\n0\n30\n0.1\n200\n1\nfour\nangles\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("angles.grt"));
    ASSERT_EQ(lines.size(), 6u + 250u * 180u);
    EXPECT_EQ(lines[5], " 250 180");
    EXPECT_EQ(lines[6].substr(0, 10), " 0.1 -1.0 ");
    EXPECT_EQ(lines.back().substr(0, 6), " 25.0 ");
}

// ---- no sets: the program ends normally after the sets question, asking and writing nothing ----

struct NoSets {
    const char* name;
    const char* program;
    const char* answers;  // ending with the sets question
};

void PrintTo(const NoSets& c, std::ostream* os) { *os << c.name; }

class NoSetsEndNormally : public testing::TestWithParam<NoSets> {};

TEST_P(NoSetsEndNormally, AskNothingMoreAndWriteNothing)
{
    const NoSets& c = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "three.cfg", ThreeAtoms());
    const std::vector<std::string> before = dir.Names();
    const ProgramRun run = RunWithAnswers(dir, c.program, c.answers);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Configuration"), std::string::npos) << run.output;
    for (const std::string& name : dir.Names())
        EXPECT_TRUE(name == "three.cfg" || name.ends_with(".par")) << name << " was written";
}

const NoSets kNoSets[] = {
    {"bonds_zero_sets", "BondCounts", "2\n0 1 2.5\n3 2 3\n0\n"},
    {"bonds_negative_sets", "BondCounts", "2\n0 1 2.5\n3 2 3\n-1\n"},
    {"order_zero_sets", "ShortOrder", "0\n"},
    {"order_negative_sets", "ShortOrder", "-3\n"},
};

INSTANTIATE_TEST_SUITE_P(Answers, NoSetsEndNormally, testing::ValuesIn(kNoSets), RowName<NoSets>);

// ---- answers and inputs that end a run: a message, status 1, no output ----

struct Failure {
    const char* name;
    const char* program;
    const char* answers;
    const char* message;
    const char* output;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class NeighbourCountFailures : public testing::TestWithParam<Failure> {};

TEST_P(NeighbourCountFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "three.cfg", ThreeAtoms());
    WriteTestAtoms(dir, "fcc.cfg", Fcc(8));
    const ProgramRun run = RunWithAnswers(dir, f.program, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

const Failure kFailures[] = {
    {"bonds_missing_configuration", "BondCounts", "2\n0 1 2.5\n3 2 3\n1\nnothere\nout\n",
     " Can't read configuration nothere.cfg (no such file)", "out.nbs"},
    {"bonds_other_number_of_types", "BondCounts", "1\n0\n3\n1\nthree\nout\n",
     " Error: No. of types in cfg is <> the given no.", "out.nbs"},
    {"bonds_eleven_types", "BondCounts", "11\n", "The number of types must be 1 to 10 (it was 11)", "out.nbs"},
    {"bonds_too_few_lengths", "BondCounts", "2\n0 1\n", "Minimum bond lengths (npar values) :", "out.nbs"},
    {"order_missing_configuration", "ShortOrder", "1\nnothere\n2 3\nout\n",
     " Cannot open configuration file nothere.cfg (no such file)", "out.nei"},
    {"order_second_set_missing", "ShortOrder", "2\nthree\n2 3\nfirst\nnothere\n2\nout\n", "nothere.cfg", "out.nei"},
    {"order_word_for_a_distance", "ShortOrder", "1\nthree\n2 x\nout\n", "Distances from central particle", "out.nei"},
    {"angle_type_beyond_the_configuration", "PairAngle", "3\n0\n0\n3\n0.5\n5\n1\nthree\nout\n",
     "The central type must be 0 to 2, the types of the configuration (it was 3)", "out.grt"},
    {"angle_negative_type", "PairAngle", "0\n0\n-1\n3\n0.5\n5\n1\nthree\nout\n", "The direction type must be 0 to 2",
     "out.grt"},
    {"angle_one_point", "PairAngle", "0\n0\n0\n3\n0.5\n1\n1\nthree\nout\n",
     "The number of theta points must be at least 2 (it was 1)", "out.grt"},
    {"angle_no_configurations", "PairAngle", "0\n0\n0\n3\n0.5\n5\n0\nthree\nout\n",
     "The number of configurations must be at least 1 (it was 0)", "out.grt"},
    {"angle_no_spacing", "PairAngle", "0\n0\n0\n3\n0\n5\n1\nthree\nout\n",
     "The maximum r and the r spacing must be positive numbers", "out.grt"},
    {"angle_missing_configuration", "PairAngle", "0\n0\n0\n3\n0.5\n5\n1\nnothere\nout\n",
     " Cannot open configuration file nothere.cfg (no such file)", "out.grt"},
    {"angle_second_configuration_differs", "PairAngle", "0\n0\n0\n3\n0.5\n5\n2\nthree\nfcc\nout\n",
     "Configuration fcc.cfg has other atom types or counts than the first", "out.grt"},
};

INSTANTIATE_TEST_SUITE_P(Answers, NeighbourCountFailures, testing::ValuesIn(kFailures), RowName<Failure>);

}  // namespace
