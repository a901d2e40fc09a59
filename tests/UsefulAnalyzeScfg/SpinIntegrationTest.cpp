// The integrated spins and neighbour products of SpinIntegrate and SpinSlice: small
// arrangements worked out by hand (two spins within the distance, a lone spin, spins that
// cancel, a pair met only across a hexagonal face of a truncated octahedron), the cell-list
// loop against the plain loop over all pairs on random atoms, and SpinIntegrate end to end.
#include "UsefulAnalyzeScfg/SpinIntegration.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "config/ConfigurationSeries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the summing of spins over neighbours within a distance, first on hand-placed atoms, then
// on random ones, then through the SpinIntegrate program. IntegrateSpins gives raw sums and
// counts, FinishIntegratedSpins turns these into means or directions, and SumNeighbourProducts
// gives the dot products with the neighbours. A spin belongs to its own sum and count but not to
// its products. The fast and plain loops must agree throughout, in ordinary boxes and truncated
// octahedra alike.
struct IntegrationRow {
    const char* name;
    bool truncated;
    std::vector<std::array<float, 3>> reduced;  // positions in a cube of half edge 5
    std::vector<float> spins;                   // 3 per atom
    // In the units of the box, unlike the reduced positions: a reduced spacing of 0.2 is 0.2 x 5 =
    // 1 here.
    float radius;
    // The atom itself is counted, so a lone atom has 1 and the later division by the count is
    // never by zero.
    std::vector<int> count;
    std::vector<float> sum;     // D before it is finished
    std::vector<float> mean;    // D / c
    std::vector<float> unit;    // D / |D|
    std::vector<float> products;  // sum of S_i . S_j over the neighbours
};

class IntegrationRows : public ::testing::TestWithParam<IntegrationRow> {};

TEST_P(IntegrationRows, SumsMeansAndDirections)
{
    const IntegrationRow& row = GetParam();
    std::vector<float> xyz;
    for (const auto& p : row.reduced) xyz.insert(xyz.end(), p.begin(), p.end());
    Matrix3 metric;
    // The metric turns reduced differences into lengths, which is how positions in box units can
    // be compared with the radius.
    MetricTensor(CubicBox(5.0f), metric);
    const SpinGroup group{xyz, row.spins};
    // Both loops face the same hand-worked numbers, so an error they share would still show.
    for (IntegrationLoop loop : {IntegrationLoop::Fast, IntegrationLoop::Plain}) {
        IntegratedSpins sums = IntegrateSpins(group, metric, row.truncated, row.radius, loop, 2);
        EXPECT_EQ(sums.count, row.count);
        for (std::size_t k = 0; k < row.sum.size(); ++k) EXPECT_FLOAT_EQ(sums.sum[k], row.sum[k]) << k;
        // Finishing overwrites the sums in place. The mean is therefore made on a copy, and the
        // raw sums are turned into directions only after they have been compared.
        IntegratedSpins mean = sums;
        FinishIntegratedSpins(mean, false);
        for (std::size_t k = 0; k < row.mean.size(); ++k) EXPECT_FLOAT_EQ(mean.sum[k], row.mean[k]) << k;
        FinishIntegratedSpins(sums, true);
        for (std::size_t k = 0; k < row.unit.size(); ++k) EXPECT_NEAR(sums.sum[k], row.unit[k], 1e-7) << k;
        const NeighbourProducts products = SumNeighbourProducts(group, metric, row.truncated, row.radius, loop, 2);
        for (std::size_t k = 0; k < row.products.size(); ++k) EXPECT_FLOAT_EQ(products.sum[k], row.products[k]) << k;
        // The products leave out the atom itself, so their count is one lower than that of the
        // sums.
        for (std::size_t k = 0; k < row.count.size(); ++k) EXPECT_EQ(products.count[k], row.count[k] - 1) << k;
    }
}

const float kHalf = 0.70710678f;  // 1/sqrt 2

// In ThreeInALine the ends are 2 apart, beyond 1.5, so the counts are 2, 3 and 2. Products differ
// from 0 only where neighbours are not perpendicular: -1 for the cancelling pair, 1 for the
// parallel pair through the wall. The last two rows share positions, spins and radius, so the
// truncated flag alone decides whether the atoms meet.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, IntegrationRows,
    ::testing::Values(
        // 1 Angstrom apart, within 1.5: each sees both.
        IntegrationRow{"TwoWithinTheDistance", false, {{0, 0, 0}, {0.2f, 0, 0}}, {1, 0, 0, 0, 1, 0}, 1.5f,
                       {2, 2}, {1, 1, 0, 1, 1, 0}, {0.5f, 0.5f, 0, 0.5f, 0.5f, 0},
                       {kHalf, kHalf, 0, kHalf, kHalf, 0}, {0, 0}},
        // The distance below the spacing: each spin alone, scaled to unit length.
        IntegrationRow{"EachAlone", false, {{0, 0, 0}, {0.2f, 0, 0}}, {2, 0, 0, 0, 0, -0.5f}, 0.9f, {1, 1},
                       {2, 0, 0, 0, 0, -0.5f}, {2, 0, 0, 0, 0, -0.5f}, {1, 0, 0, 0, 0, -1}, {0, 0}},
        // Opposite spins cancel: the direction of a zero sum stays zero.
        IntegrationRow{"Cancelling", false, {{0, 0, 0}, {0, 0.2f, 0}}, {1, 0, 0, -1, 0, 0}, 1.5f, {2, 2},
                       {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {-1, -1}},
        // Three in a line 1 apart, the distance 1.5: the middle one sees both ends.
        IntegrationRow{"ThreeInALine", false, {{-0.2f, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}}, {1, 0, 0, 0, 1, 0, 0, 0, 1},
                       1.5f, {2, 3, 2}, {1, 1, 0, 1, 1, 1, 0, 1, 1},
                       {0.5f, 0.5f, 0, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 0, 0.5f, 0.5f},
                       {kHalf, kHalf, 0, 0.57735027f, 0.57735027f, 0.57735027f, 0, kHalf, kHalf}, {0, 0, 0}},
        // Across the edge of an ordinary box: 9.2 apart in the cell, 0.8 through the wall.
        IntegrationRow{"ThroughTheWall", false, {{-0.92f, 0, 0}, {0.92f, 0, 0}}, {0, 0, 1, 0, 0, 1}, 1.0f, {2, 2},
                       {0, 0, 2, 0, 0, 2}, {0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, {1, 1}},
        // (0.5, 0.5, 0.5) and (-0.45, -0.45, -0.45) of a truncated octahedron: 0.05 sqrt 3 x 5
        // = 0.433 apart across the hexagonal face, 8.2 through the square ones.
        IntegrationRow{"TruncatedOctahedronHexagonalFace", true, {{0.5f, 0.5f, 0.5f}, {-0.45f, -0.45f, -0.45f}},
                       {1, 0, 0, 0, 1, 0}, 1.0f, {2, 2}, {1, 1, 0, 1, 1, 0}, {0.5f, 0.5f, 0, 0.5f, 0.5f, 0},
                       {kHalf, kHalf, 0, kHalf, kHalf, 0}, {0, 0}},
        IntegrationRow{"SameAtomsInAnOrdinaryBox", false, {{0.5f, 0.5f, 0.5f}, {-0.45f, -0.45f, -0.45f}},
                       {1, 0, 0, 0, 1, 0}, 1.0f, {1, 1}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0},
                       {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoopRow {
    const char* name;
    bool truncated;
    float radius;
    int threads;
};

class IntegrationLoopRows : public ::testing::TestWithParam<LoopRow> {};

// The cell list gives the plain loop's sums bit for bit.
TEST_P(IntegrationLoopRows, CellListEqualsPlainLoop)
{
    const LoopRow& row = GetParam();
    const TestAtoms atoms = RandomGas(2000, 7.0f, {2000}, 17, row.truncated);
    // The fixed seed repeats the same spins from run to run, so a failure can be reproduced.
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    std::vector<float> spins;
    for (int i = 0; i < atoms.atoms(); ++i) {
        // Three independent normal numbers divided by their length give a direction with no
        // preferred axis.
        float s[3] = {normal(random), normal(random), normal(random)};
        const float n = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (float v : s) spins.push_back(v / n);
    }
    const SpinGroup group{atoms.xyz, spins};
    const Matrix3 metric = atoms.Metric();
    const IntegratedSpins plain = IntegrateSpins(group, metric, row.truncated, row.radius, IntegrationLoop::Plain);
    const IntegratedSpins fast =
        IntegrateSpins(group, metric, row.truncated, row.radius, IntegrationLoop::Fast, row.threads);
    EXPECT_EQ(fast.count, plain.count);
    // The vectors are compared exactly, without a tolerance. Float sums depend on the order of
    // addition, so a change in the order in which the cell list or its threads add neighbours can
    // break this test.
    EXPECT_EQ(fast.sum, plain.sum);
    long long pairs = 0;
    // Each count includes the atom itself, hence the - 1. A pair is met from both of its atoms and
    // so adds 2.
    for (int c : plain.count) pairs += c - 1;
    // Without neighbours every sum would be the atom's own spin, and the two loops would agree
    // without testing anything.
    EXPECT_GT(pairs, 2000);  // the distance takes in neighbours
    const NeighbourProducts plainProducts =
        SumNeighbourProducts(group, metric, row.truncated, row.radius, IntegrationLoop::Plain);
    const NeighbourProducts fastProducts =
        SumNeighbourProducts(group, metric, row.truncated, row.radius, IntegrationLoop::Fast, row.threads);
    EXPECT_EQ(fastProducts.count, plainProducts.count);
    EXPECT_EQ(fastProducts.sum, plainProducts.sum);
}

// One and three threads use the same box and radius, so the result may not depend on how the work
// is divided. Beyond half the box, a neighbour could be reached through more than one image or a
// cell visited twice, and the loops must still count alike.
INSTANTIATE_TEST_SUITE_P(RandomAtoms, IntegrationLoopRows,
                         ::testing::Values(LoopRow{"OneThread", false, 2.0f, 1}, LoopRow{"ThreeThreads", false, 2.0f, 3},
                                           LoopRow{"TruncatedOctahedron", true, 2.0f, 3},
                                           LoopRow{"BeyondHalfTheBox", false, 8.0f, 3},
                                           LoopRow{"TruncatedBeyondHalfTheBox", true, 8.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Type 1: (0, 0, 0) with (1, 0, 0) and (1, 0, 0) Angstrom with (0, 1, 0); type 2 between
// them at (0.5, 0, 0) with (0, 0, 1).
void WriteThreeAtoms(const TempDirectory& dir)
{
    TestAtoms atoms = Placed({2, 1}, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}});
    // Copying the atoms keeps the box and the numbers per type equal in the two files. Spins and
    // atoms are matched by their order.
    TestAtoms spins = atoms;
    spins.xyz = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The titles differ so that the test can tell which of the two files gives the output its
    // title.
    WriteTestAtoms(dir, "three.cfg", atoms, "three atoms");
    WriteTestAtoms(dir, "three.scfg", spins, "three spins");
}

AtomicConfiguration ReadBack(const TempDirectory& dir, const std::string& name)
{
    AtomicConfiguration c;
    ReadNamedConfiguration((dir / name).string(), "", c);
    return c;
}

struct IntegrateRunRow {
    const char* name;
    // The text typed at the prompt: F asks for the mean, T for unit length.
    const char* normalise;
    float a;  // x and y of both type-1 spins
};

class IntegrateRuns : public ::testing::TestWithParam<IntegrateRunRow> {};

TEST_P(IntegrateRuns, TwoSpinsWithinTheDistanceAndOneOfAnotherType)
{
    TempDirectory dir;
    WriteThreeAtoms(dir);
    // The answers are spin file, atom file, distance, normalisation and output name. The text
    // after the exclamation mark must not become part of the atom file's name.
    const ProgramRun run = RunBuiltProgram("SpinIntegrate", {},
                                           std::string("three\nthree ! atoms\n1.5\n") + GetParam().normalise + "\nout\n",
                                           dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadBack(dir, "out.scfg");
    // The title comes from the atom file, not from the spin file. Only its eleven characters are
    // compared, so anything after them does not matter.
    EXPECT_EQ(out.title.substr(0, 11), "three atoms");
    // The checks below index the types and coordinates, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(out.atomCount, 3);
    ASSERT_EQ(out.typeCount, 2);
    EXPECT_EQ(out.atomsOfType[0], 2);
    EXPECT_EQ(out.atomsOfType[1], 1);
    const float a = GetParam().a;
    // The type 2 atom lies 0.5 from both others, well within 1.5, yet it keeps (0, 0, 1) and adds
    // no z to them, because sums stay within a type. The mean is (1, 1, 0) / 2, and normalising
    // gives 1 / sqrt 2 = 0.7071.
    const std::vector<float> expected{a, a, 0, a, a, 0, 0, 0, 1};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(out.coordinates[k], expected[k], 1e-6) << k;
}

INSTANTIATE_TEST_SUITE_P(Both, IntegrateRuns,
                         ::testing::Values(IntegrateRunRow{"Mean", "F", 0.5f},
                                           IntegrateRunRow{"Normalised", "T", 0.7071068f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadIntegrateRow {
    const char* name;
    std::string answers;
    std::string message;
};

class BadIntegrateRuns : public ::testing::TestWithParam<BadIntegrateRow> {};

TEST_P(BadIntegrateRuns, MessageAndNothingWritten)
{
    TempDirectory dir;
    WriteThreeAtoms(dir);
    // The same three positions under a single type, so the number of atoms agrees and only the
    // types can be rejected.
    TestAtoms other = Placed({3}, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}});
    WriteTestAtoms(dir, "other.cfg", other, "one type");
    const ProgramRun run = RunBuiltProgram("SpinIntegrate", {}, GetParam().answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    // A rejected run must stop before it creates the output that most of the complete answers
    // name.
    EXPECT_FALSE(dir.Exists("out.scfg"));
}

// The first two rows end at the missing file's name, while the others answer every question, so
// their messages do not show at which question the run stops.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadIntegrateRuns,
    ::testing::Values(
        BadIntegrateRow{"MissingSpins", "missing\n", "Cannot open configuration file missing.scfg"},
        BadIntegrateRow{"MissingAtoms", "three\nmissing\n", "Cannot open configuration file missing.cfg"},
        BadIntegrateRow{"OtherAtoms", "three\nother\n1.5\nF\nout\n",
                        "The spin file has 2 types, the atom file 1 (three.scfg, other.cfg)"},
        BadIntegrateRow{"NegativeDistance", "three\nthree\n-1\nF\nout\n", "The integration distance must be"},
        BadIntegrateRow{"OutputInNoFolder", "three\nthree\n1.5\nF\nnofolder/out\n",
                        "Cannot open output file nofolder/out.scfg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
