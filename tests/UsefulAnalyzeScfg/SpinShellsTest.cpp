// SpinShells: the shell and bin rules, the cell-list pair loop against the plain loop over all
// pairs, and the antiferromagnet of a simple cubic lattice (edge 1, 6 x 6 x 6 sites) whose
// first four neighbour shells (6 unlike, 12 like, 8 unlike, 6 like) share one distance shell.
#include "UsefulAnalyzeScfg/SpinShells.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "config/Box.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Three table-driven suites check the shell rule, the bin rule and the pair loops one at a time,
// then a last test runs the built program on a lattice whose answer is known. Each row struct
// holds the inputs of one case, and its name becomes part of the test's name. Shell and bin
// numbers start at 1, and shell 0 means the distance is not counted. The loop suite draws random
// sites from a fixed seed, feeds them to two equally set up histograms, one per pair loop, and
// compares the counts exactly.
struct ShellRow {
    const char* name;
    float r, rmin, dr;
    int shells, shell;
};

class ShellRows : public ::testing::TestWithParam<ShellRow> {};

TEST_P(ShellRows, ShellOfADistance)
{
    const ShellRow& row = GetParam();
    EXPECT_EQ(ShellOf(row.r, row.rmin, row.dr, row.shells), row.shell);
}

// The expected values fit (r - rmin) / dr truncated towards zero, plus 1. At 1.7 the quotient is
// -0.6, which still lands in shell 1, while 1.4 gives -1.2 and so 0. At 4.1 it is 4.2, past the
// four shells. Rounding down instead would lose the 1.7 case.
INSTANTIATE_TEST_SUITE_P(Distances, ShellRows,
                         ::testing::Values(ShellRow{"AtTheInnerEdge", 2.0f, 2.0f, 0.5f, 4, 1},
                                           ShellRow{"LessThanAShellInside", 1.7f, 2.0f, 0.5f, 4, 1},
                                           ShellRow{"MoreThanAShellInside", 1.4f, 2.0f, 0.5f, 4, 0},
                                           ShellRow{"Second", 2.75f, 2.0f, 0.5f, 4, 2},
                                           ShellRow{"Last", 3.9f, 2.0f, 0.5f, 4, 4},
                                           ShellRow{"BeyondTheLast", 4.1f, 2.0f, 0.5f, 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BinRow {
    const char* name;
    float v;
    int bins, bin;
};

class ShellBinRows : public ::testing::TestWithParam<BinRow> {};

TEST_P(ShellBinRows, BinOfAProduct) { EXPECT_EQ(ShellCosineBin(GetParam().v, GetParam().bins), GetParam().bin); }

// Products outside -1 to 1 go to the end bins. With 4 bins, 0.01 gives 1.01 / 2 * 4 = 2.02, hence
// bin 3, and -0.01 gives 1.98, hence bin 2.
INSTANTIATE_TEST_SUITE_P(Products, ShellBinRows,
                         ::testing::Values(BinRow{"Opposite", -1.0f, 10, 1}, BinRow{"Parallel", 1.0f, 10, 10},
                                           BinRow{"BelowMinusOne", -1.5f, 10, 1}, BinRow{"AboveOne", 1.5f, 10, 10},
                                           BinRow{"Middle", 0.01f, 4, 3}, BinRow{"JustBelowMiddle", -0.01f, 4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Random sites of three entries in a box of edge 10, random unit spins.
SpinSites RandomSites(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> where(-1.0f, 1.0f);
    // Three normal deviates scaled to length 1 give directions without a preferred axis.
    std::normal_distribution<float> normal;
    SpinSites s;
    s.entryCount = 3;
    for (int k = 0; k < n; ++k) {
        s.xyz.insert(s.xyz.end(), {where(random), where(random), where(random)});
        float v[3] = {normal(random), normal(random), normal(random)};
        const float norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        s.spins.insert(s.spins.end(), {v[0] / norm, v[1] / norm, v[2] / norm});
        // Multiplying before dividing puts the entries in ascending blocks: 900 sites give 300
        // each of 0, 1 and 2.
        s.entry.push_back(k * 3 / n);
    }
    return s;
}

struct LoopRow {
    const char* name;
    bool truncated;
    float rmin, dr;
    int shells;
};

class FastAndPlainLoops : public ::testing::TestWithParam<LoopRow> {};

TEST_P(FastAndPlainLoops, CountTheSamePairs)
{
    const LoopRow& row = GetParam();
    const SpinSites sites = RandomSites(900, 7);
    Matrix3 box;
    // Coordinates run from -1 to 1, so the matrix holds half the edge.
    box(0, 0) = box(1, 1) = box(2, 2) = 5.0f;
    const Matrix3 metric = SetupBox(box, row.truncated).metric;
    ShellHistogram fast, plain;
    fast.Reset(row.shells, 7, 3, row.rmin, row.dr);
    plain.Reset(row.shells, 7, 3, row.rmin, row.dr);
    AddShellPairs(sites, metric, row.truncated, fast, PairLoop::Fast, 3);
    AddShellPairs(sites, metric, row.truncated, plain, PairLoop::Plain);
    // Without a large total, two empty histograms would pass the comparison.
    std::int64_t total = 0;
    for (std::int64_t t : plain.totals) total += t;
    EXPECT_GT(total, 1000);
    EXPECT_EQ(fast.counts, plain.counts);
    EXPECT_EQ(fast.totals, plain.totals);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FastAndPlainLoops,
                         ::testing::Values(LoopRow{"Cube", false, 1.0f, 0.25f, 12},
                                           LoopRow{"TruncatedOctahedron", true, 0.5f, 0.3f, 10},
                                           LoopRow{"FromZero", false, 0.0f, 1.0f, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpinShellsProgram, AntiferromagnetInOneShell)
{
    TempDirectory dir;
    const TestAtoms atoms = SimpleCubic(6, {216}), spins = AntiferromagnetSpins(6);
    WriteTestAtoms(dir, "af.cfg", atoms, "af atoms");
    WriteTestAtoms(dir, "af.scfg", spins, "af spins");
    // One shell from 0.5 to 2.2: distances 1, sqrt 2, sqrt 3 and 2, not sqrt 5.
    const ProgramRun run = RunBuiltProgram("SpinShells", {}, "1\n1 1\n1.7 0.5 2.2\n10 0\n1\n1\naf\naf\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Processing af.scfg"), std::string::npos) << run.output;
    const std::vector<std::string> spn = SplitLines(dir.Read("out.spn"));
    // Later lines are read by index, so a wrong count has to end the test here.
    ASSERT_EQ(spn.size(), 3u + 2u + 2u + 10u) << dir.Read("out.spn");
    EXPECT_NE(spn[0].find("NN spin-spin correlation from"), std::string::npos);
    EXPECT_EQ(spn[1], " TITLE");
    EXPECT_EQ(spn[3], " Partials  1");
    // 14 of 32 neighbours unlike (bin 1, centre -0.9), 18 like (bin 10, centre 0.9).
    EXPECT_EQ(spn[4], " Mean cos(th) =   0.1125 Mean square cos(th) =   0.8100");
    EXPECT_EQ(spn[5], " PLOTS");
    EXPECT_EQ(LineNumbers(spn[6]), (std::vector<double>{10, 2}));
    for (int e = 1; e <= 10; ++e) {
        // The fractions are 14 / 32 = 0.4375 and 18 / 32 = 0.5625, which add to 1. They also give
        // the mean above: (18 - 14) * 0.9 / 32 = 0.1125.
        const std::vector<double> v = LineNumbers(spn[6 + e]);
        ASSERT_EQ(v.size(), 3u) << spn[6 + e];
        EXPECT_NEAR(v[0], (e - 0.5) * 0.2 - 1, 1e-6);
        EXPECT_NEAR(v[1], 0.5, 1e-6);
        EXPECT_NEAR(v[2], e == 1 ? 14.0 / 32 : e == 10 ? 18.0 / 32 : 0.0, 1e-5) << spn[6 + e];
    }
}

}  // namespace
