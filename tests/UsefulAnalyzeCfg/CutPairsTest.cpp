// Pair counts in tubes, layers and spheres: the cell-list count against the plain loop over
// all pairs and operations, lattice shells counted by hand, the displacement broadening
// against the Gaussian it stands for, and the normalisations against hand-worked values.
#include "UsefulAnalyzeCfg/CutPairs.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/ConfigurationSeries.h"
#include "tests/support/Crystals.h"
#include "tests/support/BoxFixtures.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

Matrix3 Diagonal(float a, float b, float c)
{
    Matrix3 m;
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    return m;
}

// The twelve rotation parts of 6/m in hexagonal axes (a 6-fold axis along c).
std::vector<Matrix3> HexagonalOperations()
{
    // The 6-fold rotation x' = x - y, y' = x, z' = z, its powers, and the inversion.
    Matrix3 six;
    six(0, 0) = 1, six(0, 1) = -1, six(1, 0) = 1, six(2, 2) = 1;
    std::vector<Matrix3> ops;
    Matrix3 power = Diagonal(1, 1, 1);
    for (int k = 0; k < 6; ++k) {
        ops.push_back(power);
        Matrix3 inverted = power;
        for (float& v : inverted.values) v = -v;
        ops.push_back(inverted);
        Matrix3 next;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m) next(i, j) += six(i, m) * power(m, j);
        power = next;
    }
    return ops;
}

std::vector<float> RandomReduced(int atoms, bool truncated, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    int kept = 0;
    while (kept < atoms) {
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        if (truncated && std::fabs(x) + std::fabs(y) + std::fabs(z) > 1.5f) continue;
        xyz.insert(xyz.end(), {x, y, z});
        ++kept;
    }
    xyz[0] = 1.0f;  // on the edge of the box
    xyz[4] = -1.0f;
    return xyz;
}

enum class Symmetry { None, Cubic, Hexagonal };

struct FastCase {
    const char* name;
    std::array<double, 9> halfEdges;  // columns are the half-edge vectors
    bool truncated;
    int atoms;
    float dr, rmax;
    CutShape shape;
    float width;
    std::array<float, 3> direction;  // reduced; normalised by the test
    Symmetry symmetry;
    std::vector<int> used;
};

void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }

class FastCutCount : public testing::TestWithParam<FastCase> {};

TEST_P(FastCutCount, CountsEveryBinAsThePlainLoop)
{
    const FastCase& c = GetParam();
    const std::vector<float> xyz = RandomReduced(c.atoms, c.truncated, 2024);
    CutPairSetup setup;
    setup.ends = {c.atoms / 4, c.atoms / 4, c.atoms / 2, c.atoms};  // the second type is empty
    setup.used = c.used;
    setup.dr = c.dr;
    setup.binCount = static_cast<int>(c.rmax / c.dr);
    setup.metric = MetricOf(c.halfEdges);
    setup.truncated = c.truncated;
    setup.shape = c.shape;
    setup.bound = c.shape == CutShape::Tube ? c.width * c.width / 4 : c.width / 2;
    const float norm = std::sqrt(MetricSquare(setup.metric, c.direction));
    for (int k = 0; k < 3; ++k) setup.direction[k] = c.direction[k] / norm;
    if (c.symmetry == Symmetry::Cubic) setup.operations = CubicRotations();
    if (c.symmetry == Symmetry::Hexagonal) setup.operations = HexagonalOperations();

    std::vector<std::int64_t> plain, fast;
    CountCutPairsPlain(xyz, setup, plain);
    std::int64_t total = 0;
    for (auto n : plain) total += n;
    EXPECT_GT(total, 500) << "too few pairs to tell the counts apart";
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        CountCutPairs(xyz, setup, fast, threads);
        ASSERT_EQ(fast, plain) << c.name << " with " << threads << " threads";
    }
}

const std::array<double, 9> kCube{8, 0, 0, 0, 8, 0, 0, 0, 8};
const std::array<double, 9> kTriclinic{9, 2.5, 1.5, 0, 8, -2, 0, 0, 11};
// A hexagonal box: a and b at 120 degrees, c normal to them.
const std::array<double, 9> kHexagonal{8, -4, 0, 0, 6.9282032, 0, 0, 0, 7};

const FastCase kFastCases[] = {
    {"cubic_sphere", kCube, false, 1500, 0.05f, 5.0f, CutShape::Sphere, 0, {1, 0, 0}, Symmetry::None, {1, 2, 3, 4}},
    {"cubic_tube", kCube, false, 1500, 0.05f, 7.0f, CutShape::Tube, 2.0f, {1, 1, 0}, Symmetry::None, {4, 1}},
    {"cubic_layer_symmetrised", kCube, false, 800, 0.05f, 5.0f, CutShape::Layer, 1.0f, {1, 2, 3}, Symmetry::Cubic,
     {3, 1}},
    {"cubic_tube_symmetrised", kCube, false, 800, 0.05f, 7.9f, CutShape::Tube, 1.5f, {0, 0, 1}, Symmetry::Cubic,
     {1, 3, 4}},
    {"triclinic_tube", kTriclinic, false, 1500, 0.05f, 6.0f, CutShape::Tube, 2.5f, {1, -1, 2}, Symmetry::None,
     {1, 3, 4}},
    // Rotations that do not keep a triclinic metric stretch some separations: pairs from
    // beyond the largest binned distance are brought into the bins.
    {"triclinic_layer_with_stretching_rotations", kTriclinic, false, 700, 0.05f, 5.0f, CutShape::Layer, 1.5f,
     {0, 1, 0}, Symmetry::Cubic, {3, 4}},
    {"hexagonal_tube_symmetrised", kHexagonal, false, 1200, 0.05f, 6.0f, CutShape::Tube, 2.0f, {0, 0, 1},
     Symmetry::Hexagonal, {1, 3, 4}},
    {"truncated_octahedron_sphere", kCube, true, 1500, 0.05f, 6.5f, CutShape::Sphere, 0, {1, 0, 0}, Symmetry::None,
     {4, 3, 1}},
    {"truncated_octahedron_tube_symmetrised", kCube, true, 700, 0.05f, 6.5f, CutShape::Tube, 2.0f, {1, 1, 1},
     Symmetry::Cubic, {1, 4}},
    {"truncated_octahedron_layer", kCube, true, 1500, 0.05f, 3.0f, CutShape::Layer, 1.0f, {1, 0, 0}, Symmetry::None,
     {3}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, FastCutCount, testing::ValuesIn(kFastCases),
                         [](const testing::TestParamInfo<FastCase>& info) { return std::string(info.param.name); });

// ---- a simple cubic lattice counted by hand ----

// 6 x 6 x 6 cells of edge 1 (box half-edge 3), one atom per cell.
std::vector<float> SimpleCubic(int cells) { return crystals::SimpleCubicSites(cells, crystals::kCentredOffset); }

struct LatticeCase {
    const char* name;
    CutShape shape;
    float width;
    std::array<float, 3> direction;
    // Neighbours of one atom in each shell: at 1, sqrt 2, sqrt 3, 2, sqrt 5, sqrt 6.
    std::array<int, 6> neighbours;
};

void PrintTo(const LatticeCase& c, std::ostream* os) { *os << c.name; }

class LatticeShells : public testing::TestWithParam<LatticeCase> {};

// Separations (dx, dy, dz) in cells; a tube of radius rho along x keeps those with
// dy^2 + dz^2 <= rho^2, a layer of half-thickness h normal to x those with |dx| <= h.
TEST_P(LatticeShells, CountTheNeighboursInTheCut)
{
    const LatticeCase& c = GetParam();
    const int cells = 6, atoms = cells * cells * cells;
    CutPairSetup setup;
    setup.ends = {atoms};
    setup.used = {1};
    setup.dr = 0.1f;
    setup.binCount = 25;  // to 2.5: the shells up to sqrt 6 and none at half the box
    setup.metric = Diagonal(9, 9, 9);
    setup.shape = c.shape;
    setup.bound = c.shape == CutShape::Tube ? c.width * c.width / 4 : c.width / 2;
    // [u v w] in cell units: u/6, v/6, w/6 in the box, of length 1 in the metric.
    const float norm = std::sqrt(9.0f * (c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                                         c.direction[2] * c.direction[2])) / cells;
    for (int k = 0; k < 3; ++k) setup.direction[k] = c.direction[k] / cells / norm;
    const int shellBins[6] = {10, 14, 17, 20, 22, 24};  // nint(r / 0.1)
    std::vector<std::int64_t> expected(25, 0);
    for (int s = 0; s < 6; ++s) expected[shellBins[s] - 1] = static_cast<std::int64_t>(atoms) * c.neighbours[s] / 2;
    std::vector<std::int64_t> counts;
    CountCutPairs(SimpleCubic(cells), setup, counts);
    EXPECT_EQ(counts, expected);
    CountCutPairsPlain(SimpleCubic(cells), setup, counts);
    EXPECT_EQ(counts, expected);
}

const LatticeCase kLattice[] = {
    {"sphere", CutShape::Sphere, 0, {1, 0, 0}, {6, 12, 8, 6, 24, 24}},
    // Only the line through the atom: +-x at 1 and 2.
    {"thin_tube_along_100", CutShape::Tube, 0.5f, {1, 0, 0}, {2, 0, 0, 2, 0, 0}},
    // dy^2 + dz^2 <= 1.1025: (1,0,0) 2 + (0,1,0) 4; (1,1,0) 8; (2,0,0) 2; (2,1,0) 8.
    {"tube_of_radius_1.05_along_100", CutShape::Tube, 2.1f, {1, 0, 0}, {6, 8, 0, 2, 8, 0}},
    // The same tube along z sees the lattice the same way.
    {"tube_of_radius_1.05_along_001", CutShape::Tube, 2.1f, {0, 0, 3}, {6, 8, 0, 2, 8, 0}},
    // dx = 0: the plane of four, four, -, four, eight, -.
    {"thin_layer_normal_to_100", CutShape::Layer, 0.5f, {1, 0, 0}, {4, 4, 0, 4, 8, 0}},
    // |dx| <= 1.1: all but the separations with |dx| = 2.
    {"layer_of_thickness_2.2", CutShape::Layer, 2.2f, {-1, 0, 0}, {6, 12, 8, 4, 16, 16}},
    // Along [110]: separations (1,1,0) at sqrt 2 and none other within radius 0.25.
    {"thin_tube_along_110", CutShape::Tube, 0.5f, {1, 1, 0}, {0, 2, 0, 0, 0, 0}},
    // Normal to [111]: dx + dy + dz = 0: (1,-1,0) 6 at sqrt 2, (2,-1,-1) 6 at sqrt 6.
    {"thin_layer_normal_to_111", CutShape::Layer, 0.1f, {1, 1, 1}, {0, 6, 0, 0, 0, 6}},
};

INSTANTIATE_TEST_SUITE_P(SimpleCubic, LatticeShells, testing::ValuesIn(kLattice),
                         [](const testing::TestParamInfo<LatticeCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// ---- symmetrising ----

CutPairSetup RandomTube(const std::array<float, 3>& direction)
{
    CutPairSetup setup;
    setup.ends = {600, 1000};
    setup.used = {1, 2};
    setup.dr = 0.05f;
    setup.binCount = 140;
    setup.metric = Diagonal(64, 64, 64);
    setup.shape = CutShape::Tube;
    setup.bound = 1.0f;
    const float norm = std::sqrt(MetricSquare(setup.metric, direction));
    for (int k = 0; k < 3; ++k) setup.direction[k] = direction[k] / norm;
    return setup;
}

TEST(CutPairSymmetry, TheIdentityAloneChangesNothing)
{
    const std::vector<float> xyz = RandomReduced(1000, false, 77);
    CutPairSetup setup = RandomTube({1, 2, -2});
    std::vector<std::int64_t> bare, identity;
    CountCutPairs(xyz, setup, bare);
    setup.operations = {Diagonal(1, 1, 1)};
    CountCutPairs(xyz, setup, identity);
    EXPECT_EQ(identity, bare);
}

// Under the 48 rotations of m-3m the tube along [100] is taken along +-x, +-y and +-z eight
// times each: the counts are 16 times those of the three tubes together.
TEST(CutPairSymmetry, CubicRotationsTakeTheThreeAxes)
{
    const std::vector<float> xyz = RandomReduced(1000, false, 78);
    std::vector<std::int64_t> expected, counts;
    for (const std::array<float, 3>& axis : {std::array<float, 3>{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
        CountCutPairsPlain(xyz, RandomTube(axis), counts);
        if (expected.empty()) expected.assign(counts.size(), 0);
        for (std::size_t k = 0; k < counts.size(); ++k) expected[k] += 16 * counts[k];
    }
    CutPairSetup setup = RandomTube({1, 0, 0});
    setup.operations = CubicRotations();
    CountCutPairs(xyz, setup, counts);
    EXPECT_EQ(counts, expected);
}

struct ReachCase {
    const char* name;
    std::array<double, 9> halfEdges;
    std::vector<Matrix3> operations;
    double stretch;  // |d| / |R d| at most
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class SearchReachOf : public testing::TestWithParam<ReachCase> {};

TEST_P(SearchReachOf, Operations)
{
    const ReachCase& c = GetParam();
    const double reach = SearchReach(10.0, MetricOf(c.halfEdges), c.operations);
    EXPECT_GE(reach, 10.0 * c.stretch);
    EXPECT_LE(reach, 10.0 * c.stretch * 1.001);
}

const ReachCase kReaches[] = {
    {"no_operations", kTriclinic, {}, 1.0},
    {"cubic_rotations_in_a_cube", kCube, CubicRotations(), 1.0},
    {"hexagonal_rotations_in_a_hexagonal_box", kHexagonal, HexagonalOperations(), 1.0},
    // R = diag(1/2, 1, 1) halves x: |d| = |R^-1 d'| is at most 2 |d'|.
    {"a_halving", kCube, {Diagonal(0.5f, 1, 1)}, 2.0},
    // The cubic rotations in a box of edges 8, 8, 16: z taken to x shrinks by 2.
    {"cubic_rotations_in_a_tetragonal_box", {8, 0, 0, 0, 8, 0, 0, 0, 16}, CubicRotations(), 2.0},
};

INSTANTIATE_TEST_SUITE_P(Boxes, SearchReachOf, testing::ValuesIn(kReaches),
                         [](const testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

TEST(SearchReach, SingularOperationsCannotBeBounded)
{
    EXPECT_TRUE(std::isinf(SearchReach(10.0, MetricOf(kCube), {Diagonal(1, 1, 0)})));
}

// ---- broadening ----

struct PeakCase {
    const char* name;
    int bins;
    float dr;
    int peak;          // the bin of the single pair count
    float msdSum;      // msd(a) + msd(c)
};

void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class BroadenedPeak : public testing::TestWithParam<PeakCase> {};

// A delta peak S(b0) becomes S(b)/r_b^2 = S(b0)/r_b0^2 times the normal density of
// r_b - r_b0 (variance msdSum) times dr, cut at five standard deviations.
TEST_P(BroadenedPeak, IsTheGaussianOfTheDisplacements)
{
    const PeakCase& c = GetParam();
    std::vector<double> s(static_cast<std::size_t>(c.bins), 0.0);
    const double height = 7.0;
    s[c.peak - 1] = height;
    BroadenHistogram(s, c.dr, c.msdSum);
    const double dr = c.dr, sigma = std::sqrt(static_cast<double>(c.msdSum)), r0 = c.peak * dr;
    double area = 0, mean = 0, second = 0;
    for (int b = 1; b <= c.bins; ++b) {
        const double r = b * dr, x = r - r0;
        const double density = std::exp(-x * x / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * std::numbers::pi));
        const double expected = std::fabs(x) <= 5 * sigma + 1e-9 ? height / (r0 * r0) * density * dr * r * r : 0.0;
        EXPECT_NEAR(s[b - 1], expected, 1e-6 * height) << "bin " << b;
        const double y = s[b - 1] / (r * r);
        area += y;
        mean += y * r;
        second += y * x * x;
    }
    // The area of S/r^2 is kept and the width is sqrt(msd(a) + msd(c)), to discretisation.
    EXPECT_NEAR(area, height / (r0 * r0), 1e-5 * height / (r0 * r0));
    EXPECT_NEAR(mean / area, r0, 1e-6);
    EXPECT_NEAR(std::sqrt(second / area), sigma, 1e-3 * sigma);
}

const PeakCase kPeaks[] = {
    {"narrow", 400, 0.01f, 200, 0.01f},
    {"wide", 600, 0.02f, 300, 0.09f},
    {"a_few_bins_wide", 200, 0.05f, 100, 0.02f},
};

INSTANTIATE_TEST_SUITE_P(Peaks, BroadenedPeak, testing::ValuesIn(kPeaks),
                         [](const testing::TestParamInfo<PeakCase>& info) { return std::string(info.param.name); });

TEST(BroadenHistogram, ZeroDisplacementLeavesTheCountsAsTheyAre)
{
    std::vector<double> s{0, 3, 0, 5, 1};
    const std::vector<double> before = s;
    BroadenHistogram(s, 0.1f, 0.0f);
    EXPECT_EQ(s, before);
}

TEST(BroadenHistogram, AReachBeyondTheHistogramAddsEveryBin)
{
    // sigma = 10 bins wide on 3 bins: every bin reaches every other with nearly the same weight.
    std::vector<double> s{1, 0, 0};
    BroadenHistogram(s, 0.1f, 1.0f);
    const double w0 = 0.1 / std::sqrt(2 * std::numbers::pi), w1 = w0 * std::exp(-0.005), w2 = w0 * std::exp(-0.02);
    EXPECT_NEAR(s[0], 0.01 * w0 / 0.01, 1e-6 * (0.01 * w0 / 0.01));
    EXPECT_NEAR(s[1], 0.04 * w1 / 0.01, 1e-6 * (0.04 * w1 / 0.01));
    EXPECT_NEAR(s[2], 0.09 * w2 / 0.01, 1e-6 * (0.09 * w2 / 0.01));
}

// ---- normalisation ----

TEST(CutPairNormalisation, OnePairInOneBin)
{
    // Two types of 2 and 3 particles: partials (1,1), (1,2), (2,2); one pair of (1,2) in bin 4
    // of dr 0.5 in a box of volume 1000, over 2 configurations and 4 operations.
    const int bins = 5;
    std::vector<double> sums(3 * bins, 0.0);
    sums[1 * bins + 3] = 1;
    const PartialTable g = CutPairDistribution(sums, bins, 0.5f, 1000.0f, 2, 4, {2, 3});
    const double f = 1000.0 / (0.125 * 2 * 3.1415925 * 2 * 4);
    for (int p = 0; p < 3; ++p)
        for (int b = 0; b < bins; ++b)
            EXPECT_NEAR(g[p][b], p == 1 && b == 3 ? f / 16 / (2 * 2 * 3) : 0.0, 1e-6 * f) << p << " " << b;
    // Without operations f is not divided.
    EXPECT_NEAR(CutPairDistribution(sums, bins, 0.5f, 1000.0f, 2, 0, {2, 3})[1][3], 4 * f / 16 / 12, 1e-6 * f);
}

TEST(CutPairNormalisation, SpreadIsTheStandardDeviationOverTheConfigurations)
{
    // One type of 4 particles; bin 2 holds 3 and 5 pairs in two configurations: the single
    // g values are c 3 and c 5 with c = V w / (dr^3 2 pi b^2), their deviation c.
    std::vector<double> sums{0, 8, 2}, squares{0, 34, 2};
    const PartialTable e = CutPairSpread(sums, squares, 3, 0.1f, 50.0f, 2, 0, {4});
    const double c = 50.0 / 16.0 / (0.001 * 2 * 3.1415925 * 4);
    EXPECT_NEAR(e[0][1], c, 1e-5 * c);
    EXPECT_EQ(e[0][0], 0.0f);
    EXPECT_EQ(e[0][2], 0.0f);  // the same count twice: no spread
}

TEST(CutPairNormalisation, RunningCoordinationOfEachOrderedPair)
{
    // Types of 2 and 4 particles over 2 configurations; per bin the pairs (1,1), (1,2), (2,2).
    const int bins = 3;
    std::vector<double> sums{2, 0, 4, /* (1,2) */ 8, 8, 0, /* (2,2) */ 0, 4, 4};
    const PartialTable c = RunningCoordination(sums, bins, 2, {2, 4});
    ASSERT_EQ(c.size(), 4u);
    // 1 around 1: 2 S q / K / n1 with q = 2: 2*2/2/2 = 1 ... cumulative.
    EXPECT_EQ(c[0], (std::vector<float>{1, 1, 3}));
    // 2 around 1: S / K / n1 = 8/2/2 = 2, then 4.
    EXPECT_EQ(c[1], (std::vector<float>{2, 4, 4}));
    // 1 around 2: S / K / n2 = 8/2/4 = 1, then 2.
    EXPECT_EQ(c[2], (std::vector<float>{1, 2, 2}));
    // 2 around 2: 2 S / K / n2 = 0, 1, 2.
    EXPECT_EQ(c[3], (std::vector<float>{0, 1, 2}));
}

TEST(CutPairNormalisation, AnEmptyTypeGivesZeroRatherThanADivisionByZero)
{
    std::vector<double> sums(3 * 2, 1.0);
    const PartialTable g = CutPairDistribution(sums, 2, 0.5f, 100.0f, 1, 0, {0, 3});
    EXPECT_EQ(g[0], (std::vector<float>{0, 0}));
    EXPECT_EQ(g[1], (std::vector<float>{0, 0}));
    EXPECT_GT(g[2][0], 0.0f);
    const PartialTable c = RunningCoordination(sums, 2, 1, {0, 3});
    EXPECT_EQ(c[0], (std::vector<float>{0, 0}));
    EXPECT_EQ(c[1], (std::vector<float>{0, 0}));
}

TEST(OccupiedParticleCount, TruncatesAfterEachAddition)
{
    // 10 x 0.55 = 5.5 -> 5; 5 + 7 x 0.5 = 8.5 -> 8 (9 when truncated only at the end).
    EXPECT_EQ(OccupiedParticleCount({10, 7}, {0.55f, 0.5f}), 8);
    EXPECT_EQ(OccupiedParticleCount({10, 7}, {1.0f, 1.0f}), 17);
}

TEST(OccupiedNeutronWeights, WithOccupations)
{
    // n = 10, 20; occ = 0.5, 1; N = 25: c = 0.2, 0.8; b = 1, 0.5: cb = 0.2, 0.4.
    const std::vector<float> w = OccupiedNeutronWeights({10, 20}, {0.5f, 1.0f}, 25, {1.0f, 0.5f});
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], 0.04, 1e-7);
    EXPECT_NEAR(w[1], 2 * 0.2 * 0.4, 1e-7);
    EXPECT_NEAR(w[2], 0.16, 1e-7);
}

}  // namespace
