// The spin pair loop on hand-built spins: a simple cubic lattice of edge 1 (6 x 6 x 6 sites,
// shells of 6, 12, 8, 6, 24, 24 neighbours at 1, sqrt 2, sqrt 3, 2, sqrt 5, sqrt 6), random
// spins against a pair sum written here, and the fast loop against the plain one.
#include "UsefulAnalyzeScfg/SpinDirection.h"
#include "UsefulAnalyzeScfg/SpinPairLoop.h"
#include "config/ConfigurationSeries.h"

#include "../support/Crystals.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "../support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEdge = 6;
constexpr float kDr = 0.05f;
constexpr double kPi = 3.14159265358979;

// The bins of the six shells with dr = 0.05: nearest(r / dr).
const int kShellBin[6] = {20, 28, 35, 40, 45, 49};
const int kShellSize[6] = {6, 12, 8, 6, 24, 24};

enum class Spins { Ferro, Antiferro };

// One magnetic type on the simple cubic lattice; antiferromagnetic: +z on the sites with an
// even coordinate sum, -z on the odd ones.
SpinSites Lattice(Spins kind)
{
    SpinSites s;
    s.entryCount = 1;
    s.xyz = crystals::SimpleCubicSites(kEdge);
    for (int a = 0; a < kEdge; ++a)
        for (int b = 0; b < kEdge; ++b)
            for (int c = 0; c < kEdge; ++c) {
                const float z = kind == Spins::Ferro || (a + b + c) % 2 == 0 ? 1.0f : -1.0f;
                s.spins.insert(s.spins.end(), {0.0f, 0.0f, z});
                s.entry.push_back(0);
            }
    return s;
}

SpinGeometry LatticeGeometry()
{
    SpinGeometry g;
    MetricTensor(CubicBox(0.5f * kEdge), g.metric);
    g.dr = kDr;
    g.binCount = 50;
    return g;
}

// The 48 rotations of the cube: signed permutation matrices.
std::vector<Matrix3> CubeRotations()
{
    std::vector<Matrix3> ops;
    const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& p : perm)
        for (int signs = 0; signs < 8; ++signs) {
            Matrix3 r;
            for (int i = 0; i < 3; ++i) r(i, p[i]) = (signs >> i) & 1 ? -1.0f : 1.0f;
            ops.push_back(r);
        }
    return ops;
}

// ---- the lattice: correlations, running means and g(r) by hand ----

struct LatticeRow {
    std::string name;
    Spins spins;
    bool propagation;  // (1/2, 1/2, 1/2) on 6 cells per edge: the ferromagnet turns antiferromagnetic
    int order;
};

class SpinPairLattice : public testing::TestWithParam<LatticeRow> {};

TEST_P(SpinPairLattice, ShellsCountedByHand)
{
    const LatticeRow& row = GetParam();
    const SpinSites sites = Lattice(row.spins);
    SpinGeometry g = LatticeGeometry();
    if (row.propagation) {
        g.propagation = true;
        for (float& k : g.phase) k = 3.1415927f * kEdge * 0.5f;
    }
    const bool alternating = row.spins == Spins::Antiferro || row.propagation;
    const SpinPairSums sums = SumSpinPairs(sites, g, row.order);
    const std::vector<double> w = SpinPairWeights(std::vector<int>{216});
    const SpinPairFunctions f = SpinPairNormalise(sums, 1, g.binCount, kDr, 216.0f, w, 0);
    double runningSum = 0, runningCount = 0;
    for (int s = 0; s < 6; ++s) {
        const int bin = kShellBin[s];
        // Spin product per shell: +1 ferromagnetic; -1, +1, -1, ... antiferromagnetic.
        const double c = alternating ? (s % 2 == 0 ? -1.0 : 1.0) : 1.0;
        const double legendre = row.order == 1 ? c : row.order == 2 ? 1.5 * c * c - 0.5 : (2.5 * c * c - 1.5) * c;
        runningSum += kShellSize[s] * legendre;
        runningCount += kShellSize[s];
        EXPECT_EQ(sums.count[bin - 1], 216 * kShellSize[s] / 2) << "shell " << s + 1;
        EXPECT_NEAR(f.correlation[bin - 1], legendre, 1e-9) << "shell " << s + 1;
        EXPECT_NEAR(f.cumulative[bin - 1], runningSum / runningCount, 1e-9) << "shell " << s + 1;
        // g = Z / (4 pi rho r^2 dr) at the bin's abscissa, rho = 1.
        const double r = bin * static_cast<double>(kDr);
        EXPECT_NEAR(f.g[bin - 1], kShellSize[s] / (4 * kPi * r * r * kDr), 1e-5) << "shell " << s + 1;
    }
    // Between the shells nothing is counted, the running mean stays.
    EXPECT_EQ(sums.count[29 - 1], 0);
    EXPECT_EQ(f.correlation[29 - 1], 0.0);
    EXPECT_NEAR(f.cumulative[29 - 1], f.cumulative[28 - 1], 1e-12);
}

TEST(SpinPairLatticeMeans, AntiferromagnetRunningMeansAreTheKnownFractions)
{
    const SpinSites sites = Lattice(Spins::Antiferro);
    const SpinGeometry g = LatticeGeometry();
    const SpinPairSums sums = SumSpinPairs(sites, g, 1);
    const SpinPairFunctions f = SpinPairNormalise(sums, 1, g.binCount, kDr, 216.0f, SpinPairWeights(std::vector<int>{216}), 0);
    const double expected[6] = {-1.0, 1.0 / 3, -1.0 / 13, 1.0 / 8, -5.0 / 14, 1.0 / 20};
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(f.cumulative[kShellBin[s] - 1], expected[s], 1e-9) << "shell " << s + 1;
}

const LatticeRow kLatticeRows[] = {
    {"FerromagnetOrder1", Spins::Ferro, false, 1},
    {"FerromagnetOrder3", Spins::Ferro, false, 3},
    {"AntiferromagnetOrder1", Spins::Antiferro, false, 1},
    {"AntiferromagnetOrder2", Spins::Antiferro, false, 2},
    {"AntiferromagnetOrder3", Spins::Antiferro, false, 3},
    {"FerromagnetThroughPropagationVector", Spins::Ferro, true, 1},
    {"FerromagnetThroughPropagationVectorOrder3", Spins::Ferro, true, 3},
};
INSTANTIATE_TEST_SUITE_P(SimpleCubic, SpinPairLattice, testing::ValuesIn(kLatticeRows),
                         [](const auto& info) { return info.param.name; });

// ---- a layer through the first site, plain and symmetrised ----

struct LayerRow {
    std::string name;
    bool symmetrised;
    int multiplier;
};

class SpinPairLayer : public testing::TestWithParam<LayerRow> {};

TEST_P(SpinPairLayer, KeepsInPlanePairs)
{
    const SpinSites sites = Lattice(Spins::Ferro);
    SpinGeometry g = LatticeGeometry();
    g.cut = SpinCut::Layer;
    g.direction = {0.0f, 0.0f, 1.0f / 3.0f};  // unit length: the half edge is 3
    g.width = 0.25f * 0.25f;                  // thickness 0.5
    if (GetParam().symmetrised) g.operations = CubeRotations();
    const SpinPairSums sums = SumSpinPairs(sites, g, 1);
    // In-plane neighbours: 4 at 1, 4 at sqrt 2, none at sqrt 3, 4 at 2, 8 at sqrt 5, none at sqrt 6.
    const int inPlane[6] = {4, 4, 0, 4, 8, 0};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(sums.count[kShellBin[s] - 1], static_cast<std::int64_t>(216) * inPlane[s] / 2 * GetParam().multiplier)
            << "shell " << s + 1;
}

const LayerRow kLayerRows[] = {{"Plain", false, 1}, {"SymmetrisedOverTheCube", true, 48}};
INSTANTIATE_TEST_SUITE_P(SimpleCubic, SpinPairLayer, testing::ValuesIn(kLayerRows),
                         [](const auto& info) { return info.param.name; });

// ---- random spins of two types against a pair sum written here ----

struct Random {
    SpinSites sites;
    SpinGeometry geometry;
};

// 300 sites in a cube of half edge 4, 120 of the first magnetic type and 180 of the second,
// spins of random direction and length up to 1.
Random RandomSpins(unsigned seed, bool truncated = false)
{
    Random r;
    const TestAtoms atoms = RandomGas(300, 4.0f, {120, 180}, seed, truncated);
    r.sites.xyz = atoms.xyz;
    r.sites.entryCount = 2;
    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<float> uniform(-0.6f, 0.6f);
    for (int k = 0; k < 300; ++k) {
        r.sites.spins.insert(r.sites.spins.end(), {uniform(random), uniform(random), uniform(random)});
        r.sites.entry.push_back(k < 120 ? 0 : 1);
    }
    r.geometry.metric = atoms.Metric();
    r.geometry.truncated = truncated;
    r.geometry.dr = 0.1f;
    r.geometry.binCount = 35;
    return r;
}

struct PlainSums {
    std::vector<double> legendre;
    std::vector<long> count;
};

// The sum over all pairs k < l, term by term.
PlainSums PairSumByHand(const Random& r, int order)
{
    const SpinGeometry& g = r.geometry;
    const int bins = g.binCount;
    PlainSums s{std::vector<double>(3 * static_cast<std::size_t>(bins), 0.0), std::vector<long>(3 * static_cast<std::size_t>(bins), 0)};
    const int n = r.sites.size();
    for (int k = 0; k < n; ++k)
        for (int l = k + 1; l < n; ++l) {
            const float* xk = &r.sites.xyz[3 * k];
            const float* xl = &r.sites.xyz[3 * l];
            std::array<float, 3> d{xk[0] - xl[0], xk[1] - xl[1], xk[2] - xl[2]};
            FoldDifference(d, g.truncated);
            const float r2 = MetricSquare(g.metric, d);
            const float x = std::sqrt(r2) / g.dr;
            const int bin = static_cast<int>(std::floor(x + 0.5f));
            if (bin < 1 || bin > bins) continue;
            if (g.cut == SpinCut::Tube || g.cut == SpinCut::Layer) {
                float t = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) t += d[i] * g.metric(i, j) * g.direction[j];
                if (g.cut == SpinCut::Tube && r2 - t * t > g.width) continue;
                if (g.cut == SpinCut::Layer && t * t > g.width) continue;
            }
            const float* a = &r.sites.spins[3 * k];
            const float* b = &r.sites.spins[3 * l];
            const double c = static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                             static_cast<double>(a[2]) * b[2];
            const double p[4] = {0, c, 1.5 * c * c - 0.5, 2.5 * c * c * c - 1.5 * c};
            const int pair = r.sites.entry[k] == 0 ? (r.sites.entry[l] == 0 ? 0 : 1) : 2;
            s.legendre[pair * bins + bin - 1] += p[order];
            ++s.count[pair * bins + bin - 1];
        }
    return s;
}

struct RandomRow {
    std::string name;
    int order;
    SpinCut cut;
    bool truncated;
};

class SpinPairRandom : public testing::TestWithParam<RandomRow> {};

TEST_P(SpinPairRandom, EqualsThePairSum)
{
    const RandomRow& row = GetParam();
    Random r = RandomSpins(7, row.truncated);
    r.geometry.cut = row.cut;
    // Along the body diagonal of the box, unit length in its metric (half edge 4).
    const float u = 1.0f / (4.0f * std::sqrt(3.0f));
    r.geometry.direction = {u, u, u};
    r.geometry.width = 0.8f * 0.8f;
    const PlainSums expected = PairSumByHand(r, row.order);
    const SpinPairSums sums = SumSpinPairs(r.sites, r.geometry, row.order);
    long total = 0;
    for (std::size_t k = 0; k < expected.count.size(); ++k) {
        EXPECT_EQ(sums.count[k], expected.count[k]) << "at " << k;
        EXPECT_NEAR(sums.legendre[k], expected.legendre[k], 1e-9) << "at " << k;
        total += expected.count[k];
    }
    EXPECT_GT(total, 100);  // the sums are not empty
}

const RandomRow kRandomRows[] = {
    {"Order1Sphere", 1, SpinCut::Sphere, false},     {"Order2Sphere", 2, SpinCut::Sphere, false},
    {"Order3Sphere", 3, SpinCut::Sphere, false},     {"Order1Tube", 1, SpinCut::Tube, false},
    {"Order2Layer", 2, SpinCut::Layer, false},       {"Order3TruncatedOctahedron", 3, SpinCut::Sphere, true},
};
INSTANTIATE_TEST_SUITE_P(TwoTypes, SpinPairRandom, testing::ValuesIn(kRandomRows),
                         [](const auto& info) { return info.param.name; });

// ---- the fast loop: the same bits on any number of threads as the plain loop ----

struct FastRow {
    std::string name;
    SpinCut cut;
    bool symmetrised;
    bool propagation;
    bool moments;
    bool stretched = false;  // a box whose metric the rotations do not keep: the plain loop throughout
};

class SpinPairFast : public testing::TestWithParam<FastRow> {};

TEST_P(SpinPairFast, SameOnAnyThreadsAsThePlainLoop)
{
    const FastRow& row = GetParam();
    // Large enough for the cell list: 2000 sites in a cube of half edge 9, cut-off 3.
    const TestAtoms atoms = RandomGas(2000, 9.0f, {800, 1200}, 11);
    SpinSites sites;
    sites.xyz = atoms.xyz;
    sites.entryCount = 2;
    std::mt19937 random(12);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int k = 0; k < 2000; ++k) {
        sites.spins.insert(sites.spins.end(), {uniform(random), uniform(random), uniform(random)});
        sites.entry.push_back(k < 800 ? 0 : 1);
    }
    SpinGeometry g;
    g.metric = atoms.Metric();
    if (row.stretched) {
        Matrix3 box = atoms.box;
        box(2, 2) = 12.0f;
        MetricTensor(box, g.metric);
    }
    g.dr = 0.1f;
    g.binCount = 30;
    g.cut = row.cut;
    g.direction = {0.0f, 0.6f / 9, 0.8f / 9};
    g.width = 1.0f;
    if (row.symmetrised) {
        g.operations = CubeRotations();
        g.snapPhase = true;
    }
    if (row.propagation) {
        g.propagation = true;
        g.phase = {1.3f, 2.9f, 0.7f};
        g.snapPhase = g.snapPhase || row.moments;
    }
    if (row.moments) {
        std::vector<char> occupied;
        std::vector<double> warnings;
        const std::vector<double> plain = SumSpinMoments(sites, g, 1, occupied, &warnings, PairLoop::Plain);
        for (int threads : ThreadCountsToCompare({1, 3, 8})) {
            std::vector<char> flags;
            std::vector<double> w;
            EXPECT_EQ(SumSpinMoments(sites, g, 1, flags, &w, PairLoop::Fast, threads), plain) << threads << " threads";
            EXPECT_EQ(flags, occupied) << threads << " threads";
            EXPECT_EQ(w, warnings) << threads << " threads";
        }
        return;
    }
    std::vector<double> warnings;
    const SpinPairSums plain = SumSpinPairs(sites, g, 2, &warnings, PairLoop::Plain);
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        std::vector<double> w;
        const SpinPairSums fast = SumSpinPairs(sites, g, 2, &w, PairLoop::Fast, threads);
        EXPECT_EQ(fast.count, plain.count) << threads << " threads";
        EXPECT_EQ(fast.legendre, plain.legendre) << threads << " threads";
        EXPECT_EQ(w, warnings) << threads << " threads";
    }
}

const FastRow kFastRows[] = {
    {"Sphere", SpinCut::Sphere, false, false, false},
    {"TubeSymmetrised", SpinCut::Tube, true, false, false},
    {"LayerWithPropagation", SpinCut::Layer, false, true, false},
    {"LayerSymmetrisedWithPropagation", SpinCut::Layer, true, true, false},
    {"MomentsSphere", SpinCut::Sphere, false, false, true},
    {"MomentsTubeSymmetrisedWithPropagation", SpinCut::Tube, true, true, true},
    {"LayerSymmetrisedInAStretchedBox", SpinCut::Layer, true, false, false, true},
};
INSTANTIATE_TEST_SUITE_P(RandomSpins, SpinPairFast, testing::ValuesIn(kFastRows),
                         [](const auto& info) { return info.param.name; });

TEST(SpinPairOperations, MetricKeptOnlyByRotationsOfTheBox)
{
    Matrix3 cubic;
    MetricTensor(CubicBox(3.0f), cubic);
    EXPECT_TRUE(OperationsKeepMetric(cubic, CubeRotations()));
    Matrix3 stretched;
    Matrix3 box = CubicBox(3.0f);
    box(2, 2) = 5.0f;
    MetricTensor(box, stretched);
    EXPECT_FALSE(OperationsKeepMetric(stretched, CubeRotations()));  // z swaps with x
    Matrix3 shear;  // x + y: lengthens
    shear(0, 0) = shear(1, 1) = shear(2, 2) = 1.0f;
    shear(0, 1) = 1.0f;
    EXPECT_FALSE(OperationsKeepMetric(cubic, {shear}));
}

TEST(SpinPairBins, NearestWholeNumberHalvesUp)
{
    EXPECT_EQ(NearestBin(0.024f, 0.05f), 0);
    EXPECT_EQ(NearestBin(0.075f, 0.05f), 2);  // 1.5 rounds up
    EXPECT_EQ(NearestBin(0.074f, 0.05f), 1);
    EXPECT_EQ(NearestBin(1.0f, 0.05f), 20);
}

TEST(SpinPairBins, PairsOnTopOfEachOtherAreNotCounted)
{
    SpinSites s;
    s.entryCount = 1;
    s.xyz = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.3f, 0.1f, 0.1f};
    s.spins = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    s.entry = {0, 0, 0};
    SpinGeometry g;
    MetricTensor(CubicBox(5.0f), g.metric);  // the third site lies 1.0 from the others
    g.dr = 0.1f;
    g.binCount = 20;
    const SpinPairSums sums = SumSpinPairs(s, g, 1);
    std::int64_t total = 0;
    for (auto n : sums.count) total += n;
    EXPECT_EQ(total, 2);
    EXPECT_EQ(sums.count[10 - 1], 2);
}

// ---- magnetisation functions ----

TEST(SpinMomentsLattice, AntiferromagnetNetMomentPerSpin)
{
    const SpinSites sites = Lattice(Spins::Antiferro);
    const SpinGeometry g = LatticeGeometry();
    std::vector<char> occupied;
    // Cumulative moments around a site: 1 - 6 = -5 of 7, +12 -> 7 of 19, -8 -> -1 of 27,
    // +6 -> 5 of 33, -24 -> -19 of 57, +24 -> 5 of 81.
    const double perSpin[6] = {5.0 / 7, 7.0 / 19, 1.0 / 27, 5.0 / 33, 19.0 / 57, 5.0 / 81};
    for (int order : {1, 2}) {
        const std::vector<double> r = SumSpinMoments(sites, g, order, occupied);
        for (int s = 0; s < 6; ++s) {
            const double m = order == 1 ? perSpin[s] : perSpin[s] * perSpin[s];
            EXPECT_NEAR(r[kShellBin[s] - 1], 216 * m, 1e-9) << "order " << order << " shell " << s + 1;
        }
        // Below the first shell: the site alone, |S| = 1.
        EXPECT_NEAR(r[10 - 1], 216.0, 1e-9);
    }
    for (int b = 1; b <= g.binCount; ++b) {
        const bool shell = std::find(std::begin(kShellBin), std::end(kShellBin), b) != std::end(kShellBin);
        EXPECT_EQ(occupied[b - 1] != 0, shell) << "bin " << b;
    }
}

// ---- spin direction selection ----

struct DirectionRow {
    std::string name;
    std::array<float, 3> direction;
    float angle;
    std::vector<int> expected;
};

class SpinDirectionSelect : public testing::TestWithParam<DirectionRow> {};

TEST_P(SpinDirectionSelect, ListsTheSpinsBeyondTheAngle)
{
    // +z, -z, +x, a zero spin, 45 degrees from +z (length 2).
    const std::vector<float> spins = {0, 0, 1, 0, 0, -1, 1, 0, 0, 0, 0, 0, 1.41421356f, 0, 1.41421356f};
    std::vector<int> selected;
    ASSERT_TRUE(SelectSpinsAwayFrom(spins, 5, GetParam().direction, GetParam().angle, selected));
    EXPECT_EQ(selected, GetParam().expected);
}

const DirectionRow kDirectionRows[] = {
    {"DownSpinsOfPlusZ", {0, 0, 1}, 90.5f, {2}},
    {"LengthOfTheDirectionIgnored", {0, 0, 5}, 90.5f, {2}},
    // cos 30 = 0.866: the spin of length 2 at 45 degrees has the product 1.414 and stays.
    {"ThirtyDegrees", {0, 0, 1}, 30.0f, {2, 3, 4}},
    {"HalfTurnSelectsNothing", {0, 0, 1}, 180.0f, {}},
    {"AlongX", {1, 0, 0}, 60.0f, {1, 2, 4}},
};
INSTANTIATE_TEST_SUITE_P(FiveSpins, SpinDirectionSelect, testing::ValuesIn(kDirectionRows),
                         [](const auto& info) { return info.param.name; });

TEST(SpinDirectionSelectRefuses, AZeroDirection)
{
    std::vector<int> selected{7};
    EXPECT_FALSE(SelectSpinsAwayFrom(std::vector<float>{0, 0, 1}, 1, {0, 0, 0}, 30.0f, selected));
    EXPECT_TRUE(selected.empty());
}

// ---- triclinic and octahedral boxes through the cell list ----

struct BoxRow {
    std::string name;
    std::array<float, 9> h;  // half-edge vectors as columns, row by row
    bool truncated;
    int order;
};

class SpinPairBoxes : public testing::TestWithParam<BoxRow> {};

// 3000 sites, cut-off 3: the pair search works through its cells. The sums are the same
// bits on 1, 3 and 8 threads and in the plain loop, and agree with the pair sum added term
// by term in double precision to its rounding; the counts are exact.
TEST_P(SpinPairBoxes, SameOnAnyThreadsAndEqualToThePairSum)
{
    const BoxRow& row = GetParam();
    Random r;
    std::mt19937 random(31);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Matrix3 box;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) box(i, j) = row.h[3 * i + j];
    for (int k = 0; k < 3000; ++k) {
        float x[3];
        do {
            for (float& c : x) c = uniform(random);
        } while (row.truncated && std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) > 1.5f);
        r.sites.xyz.insert(r.sites.xyz.end(), x, x + 3);
        r.sites.spins.insert(r.sites.spins.end(), {uniform(random), uniform(random), uniform(random)});
        r.sites.entry.push_back(k < 1300 ? 0 : 1);
    }
    r.sites.entryCount = 2;
    MetricTensor(box, r.geometry.metric);
    r.geometry.truncated = row.truncated;
    r.geometry.dr = 0.1f;
    r.geometry.binCount = 29;
    const PlainSums expected = PairSumByHand(r, row.order);
    const SpinPairSums plain = SumSpinPairs(r.sites, r.geometry, row.order, nullptr, PairLoop::Plain);
    std::int64_t total = 0;
    for (std::size_t k = 0; k < expected.count.size(); ++k) {
        EXPECT_EQ(plain.count[k], expected.count[k]) << "at " << k;
        EXPECT_NEAR(plain.legendre[k], expected.legendre[k], 1e-12 * (1 + std::fabs(expected.legendre[k]))) << "at " << k;
        total += expected.count[k];
    }
    EXPECT_GT(total, 10000);
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        const SpinPairSums fast = SumSpinPairs(r.sites, r.geometry, row.order, nullptr, PairLoop::Fast, threads);
        EXPECT_EQ(fast.count, plain.count) << threads << " threads";
        EXPECT_EQ(fast.legendre, plain.legendre) << threads << " threads";
    }
}

const BoxRow kBoxRows[] = {
    {"TriclinicOrder1", {13, 3, -2, 0, 12, 3.5f, 0, 0, 11}, false, 1},
    {"TriclinicOrder3", {13, 3, -2, 0, 12, 3.5f, 0, 0, 11}, false, 3},
    {"TruncatedOctahedronOrder2", {14, 0, 0, 0, 14, 0, 0, 0, 14}, true, 2},
};
INSTANTIATE_TEST_SUITE_P(Boxes, SpinPairBoxes, testing::ValuesIn(kBoxRows),
                         [](const auto& info) { return info.param.name; });

// Terms of very different size, and terms that cancel, keep their values in the fixed-point sums.
TEST(SpinPairSumsInFixedPoint, SmallAndCancellingTermsKeepTheirValues)
{
    Random r;
    // Four sites on a line 1 apart in a long box; spins of lengths 1e-4 to 1.
    Matrix3 box = CubicBox(10.0f);
    r.sites.xyz = {-0.3f, 0, 0, -0.2f, 0, 0, -0.1f, 0, 0, 0.0f, 0, 0};
    r.sites.spins = {1, 0, 0, 1e-4f, 0, 0, -1, 0, 0, 0.3f, 0, 0};
    r.sites.entry = {0, 0, 0, 0};
    r.sites.entryCount = 1;
    MetricTensor(box, r.geometry.metric);
    r.geometry.dr = 1.0f;
    r.geometry.binCount = 5;
    const SpinPairSums sums = SumSpinPairs(r.sites, r.geometry, 1);
    // Bin 1: 1e-4 - 1e-4 - 0.3 = -0.3; bin 2: -1 + 1e-4 x 0.3; bin 3: 0.3.
    EXPECT_EQ(sums.count, (std::vector<std::int64_t>{3, 2, 1, 0, 0}));
    EXPECT_EQ(sums.legendre[0], -static_cast<double>(0.3f));
    EXPECT_DOUBLE_EQ(sums.legendre[1], -1.0 + static_cast<double>(1e-4f) * static_cast<double>(0.3f));
    EXPECT_EQ(sums.legendre[2], static_cast<double>(0.3f));
}

}  // namespace
