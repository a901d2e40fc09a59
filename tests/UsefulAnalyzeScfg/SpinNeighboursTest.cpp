// SpinNeighbours on a simple cubic lattice of edge 1 (6 x 6 x 6 sites, box edge 6): the
// antiferromagnet's nearest neighbours, and random spins of two types against a plain sum
// over all pairs of the lattice.
#include "UsefulAnalyzeScfg/SpinNeighbours.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The counts in types must add up to the 216 sites of the 6 x 6 x 6 lattice.
TestAtoms Lattice(std::vector<int> types) { return SimpleCubic(6, types); }

// The even edge matters: with an odd one, the alternating signs would not fit across the periodic
// boundary, and some nearest neighbours there would be parallel.
TestAtoms AntiferroSpins() { return AntiferromagnetSpins(6); }

struct BinRow {
    const char* name;
    float v;
    int bins, bin;
};

class CosineBinRows : public ::testing::TestWithParam<BinRow> {};

TEST_P(CosineBinRows, BinOfAProduct) { EXPECT_EQ(CosineBin(GetParam().v, GetParam().bins), GetParam().bin); }

INSTANTIATE_TEST_SUITE_P(Products, CosineBinRows,
                         ::testing::Values(BinRow{"Opposite", -1.0f, 10, 1}, BinRow{"Parallel", 1.0f, 10, 10},
                                           BinRow{"BelowMinusOne", -1.2f, 10, 1}, BinRow{"AboveOne", 1.3f, 10, 10},
                                           BinRow{"Perpendicular", 0.0f, 10, 6}, BinRow{"NearBottom", -0.95f, 10, 1},
                                           BinRow{"FourBins", 0.05f, 4, 3}, BinRow{"OneBin", -0.3f, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpinNeighboursProgram, AntiferromagnetNearestNeighbours)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "af.cfg", Lattice({216}), "af atoms");
    WriteTestAtoms(dir, "af.scfg", AntiferroSpins(), "af spins");
    // The range 0.5 to 1.1 takes in the six neighbours at distance 1 and leaves out the next ones
    // at 1.41. The 90 after the 10 bins is the angle for the list of non-aligned spins; the run
    // with random spins answers 0 there and gets no list.
    const ProgramRun run =
        RunBuiltProgram("SpinNeighbours", {}, "1\n1 1\n0.5 1.1\n10\n90\nrun\n1\n1\naf\naf\nset\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Processing af.scfg"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Nr of non-aligned spins is  216"), std::string::npos) << run.output;

    EXPECT_EQ(dir.Read("run.spn"), " Types <cos> d<cos> <cos^2> d<cos^2>\n  1  1 -1.000000  0.000000  1.000000  0.000000\n");
    const std::vector<std::string> spn = SplitLines(dir.Read("set.spn"));
    ASSERT_EQ(spn.size(), 5u + 10u) << dir.Read("set.spn");
    EXPECT_NE(spn[0].find("NN spin-spin correlation from"), std::string::npos) << spn[0];
    EXPECT_NE(spn[0].find(" A"), std::string::npos) << spn[0];
    EXPECT_EQ(spn[1], " TITLE");
    EXPECT_EQ(spn[3], " PLOTS");
    EXPECT_EQ(LineNumbers(spn[4]), (std::vector<double>{10, 1}));
    // All products are -1, so the whole fraction is in bin 1, whose centre is 0.5 x 0.2 - 1 =
    // -0.9.
    EXPECT_EQ(spn[5], "        -0.90000        1.00000");
    for (int e = 2; e <= 10; ++e) {
        const std::vector<double> v = LineNumbers(spn[4 + e]);
        ASSERT_EQ(v.size(), 2u) << spn[4 + e];
        EXPECT_NEAR(v[0], (e - 0.5) * 0.2 - 1, 1e-6);
        EXPECT_EQ(v[1], 0.0);
    }

    const std::vector<std::string> lst = SplitLines(dir.Read("set.lst"));
    ASSERT_EQ(lst.size(), 2u + 216u);
    EXPECT_EQ(LineNumbers(lst[0]), (std::vector<double>{216, 90}));
    // Two heading lines come before the list. Only the leading number of each line is read, and
    // the atoms are numbered from 1 in file order.
    for (int k = 0; k < 216; ++k) EXPECT_EQ(std::stoi(lst[2 + k]), k + 1);
}

// A set that stops the run leaves the summary with the sets finished before it, in place of
// the previous summary, and the screen says once what it holds.
TEST(SpinNeighboursProgram, AStopInALaterSetKeepsTheFinishedSets)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "af.cfg", Lattice({216}), "af atoms");
    WriteTestAtoms(dir, "af.scfg", AntiferroSpins(), "af spins");
    // The old summary must be gone after the stop, because the first set finished and its results
    // take the place of this text.
    dir.Write("run.spn", "previous summary\n");
    const ProgramRun run = RunBuiltProgram(
        "SpinNeighbours", {}, "1\n1 1\n0.5 1.1\n10\n0\nrun\n2\n1\naf\naf\nset\n1\naf\nnothere\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(" Error reading configurations"), std::string::npos) << run.output;
    EXPECT_EQ(Occurrences(run.output, " run.spn keeps the results of 1 of the 2 sets\n"), 1) << run.output;
    EXPECT_EQ(dir.Read("run.spn"), " Types <cos> d<cos> <cos^2> d<cos^2>\n  1  1 -1.000000  0.000000  1.000000  0.000000\n");
}

// The same lattice stretched to spacing 2 has no neighbours within 1.1: that configuration
// counts with products of 0, so the averages are over both configurations, (-1 + 0) / 2, with
// spreads of 0.5 (not -1 and 0 over the configuration that has pairs).
TEST(SpinNeighboursProgram, AConfigurationWithoutPairsCountsAsZero)
{
    TempDirectory dir;
    TestAtoms stretched = Lattice({216}), stretchedSpins = AntiferroSpins();
    // Positions are stored as fractions of the half edge, so a half edge of 6 instead of 3 doubles
    // the spacing without touching the coordinates. The spin file gets the same box as its atom
    // file.
    stretched.box = stretchedSpins.box = CubicBox(6.0f);
    WriteTestAtoms(dir, "af.cfg1", Lattice({216}));
    WriteTestAtoms(dir, "af.scfg1", AntiferroSpins());
    WriteTestAtoms(dir, "af.cfg2", stretched);
    WriteTestAtoms(dir, "af.scfg2", stretchedSpins);
    const ProgramRun run =
        RunBuiltProgram("SpinNeighbours", {}, "1\n1 1\n0.5 1.1\n10\n0\nrun\n1\n2\naf\naf\nset\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("run.spn"), " Types <cos> d<cos> <cos^2> d<cos^2>\n  1  1 -0.500000  0.500000  0.500000  0.500000\n");
}

TEST(SpinNeighboursProgram, RandomSpinsOfTwoTypesMatchAPlainSum)
{
    TempDirectory dir;
    const TestAtoms atoms = Lattice({100, 116});
    TestAtoms spins = atoms;
    spins.xyz.clear();
    // The fixed seed makes a failure repeatable. The numbers from normal_distribution may differ
    // between standard libraries, which does no harm, since the expected values are worked out
    // from the same spins.
    std::mt19937 random(20261217);
    std::normal_distribution<float> normal;
    for (int j = 0; j < 216; ++j) {
        // Three independent normal numbers scaled to length 1 give directions spread evenly over
        // the sphere, so the products fill the whole range of bins.
        float s[3] = {normal(random), normal(random), normal(random)};
        const float norm = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        spins.xyz.insert(spins.xyz.end(), {s[0] / norm, s[1] / norm, s[2] / norm});
    }
    WriteTestAtoms(dir, "r.cfg", atoms);
    WriteTestAtoms(dir, "r.scfg", spins);
    const int bins = 8;
    const ProgramRun run =
        RunBuiltProgram("SpinNeighbours", {}, "2\n1 1\n2 2\n0.5 1.5\n8\n0\nrun\n1\n1\nr\nr\nset\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(dir.Exists("set.lst"));

    // Every ordered pair within the range, by Cartesian distances on the lattice of spacing 1.
    double sum[2][2] = {}, squares[2][2] = {};
    std::vector<double> histogram[2][2];
    long long count[2][2] = {};
    for (auto& row : histogram)
        for (auto& h : row) h.assign(bins, 0.0);
    // Both (i, j) and (j, i) are visited. A pair within one type is counted twice, which leaves
    // its mean and fractions unchanged, and a mixed pair goes once to [0][1] and once to [1][0].
    for (int i = 0; i < 216; ++i)
        for (int j = 0; j < 216; ++j) {
            if (i == j) continue;
            double r2 = 0;
            for (int k = 0; k < 3; ++k) {
                // The factor 3 is the half edge, which turns the stored fractions into Cartesian
                // distances. The next line takes the nearest periodic image: a difference of 5
                // becomes 5 - 6 = -1.
                double d = 3.0 * (atoms.xyz[3 * j + k] - atoms.xyz[3 * i + k]);
                d -= 6.0 * std::round(d / 6.0);
                r2 += d * d;
            }
            const double r = std::sqrt(r2);
            // The range up to 1.5 takes in the neighbours at 1 and 1.41 but not those at 1.73. No
            // lattice distance lies on a limit, so rounding cannot move a pair in or out.
            if (r < 0.5 || r >= 1.5) continue;
            const int a = i < 100 ? 0 : 1, b = j < 100 ? 0 : 1;
            double v = 0;
            for (int k = 0; k < 3; ++k) v += spins.xyz[3 * i + k] * spins.xyz[3 * j + k];
            sum[a][b] += v;
            squares[a][b] += v * v;
            ++count[a][b];
            // This index counts from 0, unlike CosineBin. A product of exactly 1 would give 8, one
            // past the end, so it is held to the last bin.
            histogram[a][b][std::min(bins - 1, static_cast<int>(std::floor((v + 1) * bins / 2)))] += 1;
        }

    const std::vector<std::string> lines = SplitLines(dir.Read("run.spn"));
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> spn = SplitLines(dir.Read("set.spn"));
    ASSERT_EQ(spn.size(), 5u + bins);
    EXPECT_EQ(LineNumbers(spn[4]), (std::vector<double>{8, 3}));
    int line = 1, column = 1;
    for (int a = 0; a < 2; ++a)
        for (int b = a; b < 2; ++b, ++line, ++column) {
            ASSERT_GT(count[a][b], 0);
            const double mean = sum[a][b] / count[a][b];
            const double square = squares[a][b] / count[a][b];
            const std::vector<double> v = LineNumbers(lines[line]);
            ASSERT_EQ(v.size(), 6u) << lines[line];
            EXPECT_EQ(v[0], a + 1);
            EXPECT_EQ(v[1], b + 1);
            EXPECT_NEAR(v[2], mean, 2e-6) << lines[line];
            // Only one configuration is averaged, so both spreads are 0 even though the products
            // themselves vary.
            EXPECT_NEAR(v[3], 0.0, 2e-6);
            EXPECT_NEAR(v[4], square, 2e-6) << lines[line];
            EXPECT_NEAR(v[5], 0.0, 2e-6);
            for (int e = 0; e < bins; ++e)
                EXPECT_NEAR(LineNumbers(spn[5 + e])[column], histogram[a][b][e] / count[a][b], 1e-5) << "bin " << e + 1;
        }
}

TEST(SpinNeighboursProgram, ASetNameWithAnExtensionKeepsBothFiles)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "af.cfg", Lattice({216}), "af atoms");
    WriteTestAtoms(dir, "af.scfg", AntiferroSpins(), "af spins");
    const ProgramRun run =
        RunBuiltProgram("SpinNeighbours", {}, "1\n1 1\n0.5 1.1\n10\n90\nrun\n1\n1\naf\naf\nset.out\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // The ending .out has to give way to .spn and .lst, since one name could not hold both files.
    // The sizes are 5 heading lines with 10 bins, and 2 heading lines with 216 atoms.
    EXPECT_EQ(SplitLines(dir.Read("set.spn")).size(), 15u);
    EXPECT_EQ(SplitLines(dir.Read("set.lst")).size(), 218u);
}

}  // namespace
