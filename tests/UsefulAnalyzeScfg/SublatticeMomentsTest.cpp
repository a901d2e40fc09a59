// SublatticeMoments on hand-built spins of a simple cubic lattice of edge 1 (6 x 6 x 6 sites):
// the moments, directions, angles and fluctuations worked out by hand, the staggered moment
// of an antiferromagnet through its propagation vector, and the list of turned spins.
#include "UsefulAnalyzeScfg/SublatticeMoments.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// +z on the sites with an even coordinate sum, -z on the odd ones; one type.
TestAtoms Antiferromagnet(TestAtoms& atoms)
{
    atoms = SimpleCubic(6, {216});
    return AntiferromagnetSpins(6);
}

// Two sublattices of 108: the first +z but for the spins at rows 5, 17 and 40, the second -z.
TestAtoms TwoSublattices()
{
    TestAtoms spins;
    spins.box = CubicBox(3.0f);
    for (int j = 1; j <= 216; ++j) {
        const bool flipped = j == 5 || j == 17 || j == 40;
        spins.xyz.insert(spins.xyz.end(), {0.0f, 0.0f, j <= 108 && !flipped ? 1.0f : -1.0f});
    }
    spins.atomsOfType = {108, 108};
    return spins;
}

TEST(SublatticeMomentsProgram, TwoSublatticesWithThreeSpinsTurned)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "spins.scfg", TwoSublattices(), "two sublattices");
    const ProgramRun run = RunBuiltProgram("SublatticeMoments", {}, "30\n1000\nF\nout\n1\n1\nspins\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Processing spins.scfg"), std::string::npos) << run.output;

    const std::vector<std::string> mut = SplitLines(dir.Read("out.mut"));
    ASSERT_EQ(mut.size(), 4u + 4u + 2u + 2u + 3u * 2u) << dir.Read("out.mut");
    EXPECT_EQ(mut[0], " TITLE");
    EXPECT_EQ(mut[1].substr(0, 16), " two sublattices");
    EXPECT_EQ(mut[2], " Magnetisation results");
    EXPECT_EQ(mut[3], " Type,mutot,theta,phi,mux,muy,muz");
    // 102 of 108 net up; the second all down.
    const double m1 = 102.0 / 108.0;
    EXPECT_EQ(mut[4], "  1    0.94444    0.00000    0.00000    0.00000    0.00000    1.00000");
    EXPECT_EQ(mut[5], "  1    0.94444    0.00000    0.00000    0.00000    0.00000    0.94444");
    EXPECT_EQ(mut[6], "  2    1.00000  180.00000    0.00000    0.00000    0.00000   -1.00000");
    EXPECT_EQ(mut[7], "  2    1.00000  180.00000    0.00000    0.00000    0.00000   -1.00000");
    EXPECT_EQ(mut[8], " Sublattice angles");
    ExpectLineNumbers(mut[9], {1, 2, 180}, 1e-4);
    EXPECT_EQ(mut[10], " Average results, M=[Mx,My,Mz]");
    EXPECT_EQ(mut[11], " <|M|> e<|M|> |<M>| e|<M>| <|M|^2> e<|M|^2>");
    EXPECT_EQ(mut[12], " Sublattice  1");
    ExpectLineNumbers(mut[13], {m1, 0, m1, 0, m1 * m1, 0}, 1e-7);
    EXPECT_EQ(mut[14], " Sublattice  2");
    ExpectLineNumbers(mut[15], {1, 0, 1, 0, 1, 0}, 1e-7);
    EXPECT_EQ(mut[16], " Overall");
    // (102 - 108) / 216 down.
    const double overall = 6.0 / 216.0;
    EXPECT_EQ(mut[17].substr(0, 13), "   0.02777778");
    ExpectLineNumbers(mut[17], {overall, 0, overall, 0, overall * overall, 0}, 1e-8);

    const std::vector<std::string> lst = SplitLines(dir.Read("spins.lst"));
    ASSERT_EQ(lst.size(), 5u);
    EXPECT_EQ(std::stoi(lst[0]), 3);
    EXPECT_EQ(lst[1], "");
    EXPECT_EQ(std::stoi(lst[2]), 1005);
    EXPECT_EQ(std::stoi(lst[3]), 1017);
    EXPECT_EQ(std::stoi(lst[4]), 1040);
}

// A set that stops the run leaves the report with the sets finished before it, in place of
// the previous report, and the screen says once what it holds.
TEST(SublatticeMomentsProgram, AStopInALaterSetKeepsTheFinishedSets)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "spins.scfg", TwoSublattices(), "two sublattices");
    dir.Write("out.mut", "previous report\n");
    const ProgramRun run =
        RunBuiltProgram("SublatticeMoments", {}, "30\n1000\nF\nout\n3\n1\nspins\n1\nnothere\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(" Error reading configurations"), std::string::npos) << run.output;
    EXPECT_EQ(Occurrences(run.output, " out.mut keeps the results of 1 of the 3 sets\n"), 1) << run.output;
    const std::vector<std::string> mut = SplitLines(dir.Read("out.mut"));
    ASSERT_EQ(mut.size(), 4u + 4u + 2u) << dir.Read("out.mut");
    EXPECT_EQ(mut[1].substr(0, 16), " two sublattices");
    EXPECT_EQ(mut[8], " Sublattice angles");
}

struct AntiferroRow {
    const char* name;
    std::string answers;  // up to the output file
    double moment;        // <|M|> of the one sublattice
    int warnings;         // "Warning: Prop. factor" lines
};

class AntiferromagnetRows : public ::testing::TestWithParam<AntiferroRow> {};

TEST_P(AntiferromagnetRows, OneSublattice)
{
    const AntiferroRow& row = GetParam();
    TempDirectory dir;
    TestAtoms atoms;
    const TestAtoms spins = Antiferromagnet(atoms);
    WriteTestAtoms(dir, "af.cfg", atoms, "af atoms");
    WriteTestAtoms(dir, "af.scfg", spins, "af spins");
    const ProgramRun run = RunBuiltProgram("SublatticeMoments", {}, row.answers, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    int warnings = 0;
    for (std::size_t at = run.output.find("Warning: Prop. factor = "); at != std::string::npos;
         at = run.output.find("Warning: Prop. factor = ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, row.warnings) << run.output;
    const std::vector<std::string> mut = SplitLines(dir.Read("out.mut"));
    // One sublattice: no angles and no "Overall".
    ASSERT_EQ(mut.size(), 4u + 2u + 2u + 2u) << dir.Read("out.mut");
    EXPECT_EQ(mut[8], " Sublattice  1");
    EXPECT_EQ(dir.Read("out.mut").find("NaN"), std::string::npos);
    const std::vector<double> first = LineNumbers(mut[4]);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_NEAR(first[1], row.moment, 1e-5);
    EXPECT_NEAR(LineNumbers(mut[9])[0], row.moment, 1e-7);
    if (row.moment == 0) {
        EXPECT_EQ(mut[4], "  1    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
        EXPECT_NE(run.output.find("has no mean direction"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(dir.Exists("af.lst"));
}

INSTANTIATE_TEST_SUITE_P(
    Spins, AntiferromagnetRows,
    ::testing::Values(
        // Half a reciprocal lattice vector along each edge: every factor is +1 or -1.
        AntiferroRow{"Staggered", "0\nT\n0.5 0.5 0.5\n6 6 6\n1\n1\nout\n1\n1\naf\naf\n", 1.0, 0},
        // Without it the moments cancel: no direction, zeros and a note.
        AntiferroRow{"Cancelled", "0\nF\nout\n1\n1\naf\n", 0.0, 0},
        // A quarter: every other plane along x at a quarter turn (factor near 0): one warning;
        // each plane cancels, so no moment.
        AntiferroRow{"QuarterTurn", "-5\nt\n0.25 0 0\n6 6 6\n1\n1\nout\n1\n1\naf\naf\n", 0.0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SublatticeMomentsProgram, AListNeverReplacesTheSpinFile)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "two.scfg", TwoSublattices(), "two sublattices");
    const std::string spins = dir.Read("two.scfg");
    const ProgramRun run = RunBuiltProgram("SublatticeMoments", {}, "30\n0\nF\nout\n1\n1\ntwo.scfg\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("two.scfg"), spins);
    EXPECT_EQ(std::stoi(SplitLines(dir.Read("two.lst"))[0]), 3);
}

struct AngleRow {
    const char* name;
    std::array<double, 3> a, b;
    double degrees;
};

class AngleRows : public ::testing::TestWithParam<AngleRow> {};

TEST_P(AngleRows, BetweenTwoDirections)
{
    EXPECT_NEAR(AngleBetween(GetParam().a, GetParam().b), GetParam().degrees, 1e-5);  // the program's degrees per radian, 57.2957779
}

INSTANTIATE_TEST_SUITE_P(
    Directions, AngleRows,
    ::testing::Values(AngleRow{"Parallel", {0, 0, 2}, {0, 0, 0.5}, 0.0}, AngleRow{"Opposite", {1, 0, 0}, {-3, 0, 0}, 180.0},
                      AngleRow{"Perpendicular", {1, 0, 0}, {0, 0.2, 0}, 90.0},
                      AngleRow{"Diagonal", {1, 1, 0}, {1, 0, 0}, 45.0},
                      AngleRow{"NoDirection", {0, 0, 0}, {1, 0, 0}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SublatticeAverages, ZeroMomentsAddNothingButConfigurationsCount)
{
    // Two configurations: one of moment 0.5 along +x, one of moment 0.
    MomentSums s;
    AtomicConfiguration spins;
    spins.typeCount = 1;
    spins.atomCount = 2;
    spins.atomsOfType = {2};
    SublatticeOptions o;
    std::vector<MomentSums> sums;
    std::vector<int> list;
    std::vector<PhaseWarning> warnings;
    spins.coordinates = {1, 0, 0, 0, 0, 0};
    AddSublatticeMoments(spins, spins, o, sums, list, warnings);
    spins.coordinates = {1, 0, 0, -1, 0, 0};
    AddSublatticeMoments(spins, spins, o, sums, list, warnings);
    ASSERT_EQ(sums.size(), 1u);
    const SublatticeAverage a = AverageSublattice(sums[0], 2);
    EXPECT_DOUBLE_EQ(a.length, 0.25);
    EXPECT_DOUBLE_EQ(a.square, 0.125);
    EXPECT_DOUBLE_EQ(a.fourth, 0.03125);
    EXPECT_DOUBLE_EQ(a.momentLength, 0.25);
    EXPECT_DOUBLE_EQ(a.unit[0], 0.5);
    EXPECT_NEAR(a.theta, 90.0, 1e-5);
    EXPECT_NEAR(a.phi, 0.0, 1e-12);
    EXPECT_FALSE(a.undefined);
}

}  // namespace
