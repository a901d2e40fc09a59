// ValenceMap: the map over rock salt, the volume within a tolerance, every image of a small
// box, the grid search against the search of the neighbour grid as first specified and
// against the plain loop, the floor of failed points, and the program's files.
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "UsefulAnalyzeCfg/ValenceMap.h"
#include "config/Configuration.h"
#include "config/NeighbourGrid.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include "../support/Crystals.h"
#include "../support/TestSupport.h"
#include "../support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

Matrix3 CubeBox(float half)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    return box;
}

// Rock salt of 2 x 2 x 2 cells in a cube of half-edge 8 (a = 8, cation-anion distance 4):
// sites at reduced -1 + 0.5 m, cations (type 1) where m1 + m2 + m3 is even, anions (type 2)
// where it is odd.
std::vector<float> RockSalt() { return crystals::RockSaltSites(4, crystals::kCornerOffset); }

// The exponential law with R0 such that six anions at 4 give exactly 1: R0 = 4 + B ln(1/6).
const float kB = 0.37f;
const float kR0 = static_cast<float>(4.0 - 0.37 * std::log(6.0));

void WriteConfiguration(const TempDirectory& dir, const std::string& name, const std::vector<float>& xyz,
                        const std::vector<int>& counts, float half, bool truncated = false)
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("rock salt", 0, 0, 0, 0, truncated, CubeBox(half), static_cast<int>(xyz.size() / 3),
                             static_cast<int>(counts.size()), counts, xyz, unit);
    ASSERT_TRUE(CloseUnit(unit));
}

// Answers up to the volume question: rmax 5, no shift, the whole box, 9 points per edge, one
// bonding type (anions), the valence and tolerance given, no coordination condition.
std::string Answers(const std::string& valenceAndTolerance)
{
    return "5\n0 0 0\n\n9 9 9\n1\n2\n2\n" + FreeFormatString(kR0, kB) + "\n" + valenceAndTolerance + "\n1 0 3\n";
}

// Grid points (spacing a/4) on cation sites have the sum 1; every other point at least
// 2.8 (points a/4 from two cations), up to exp(R0/B) on the anions.
TEST(ValenceMapProgram, MapPutsTheSmallestDeviationAtTheCationSites)
{
    TempDirectory dir;
    WriteConfiguration(dir, "nacl.cfg", RockSalt(), {32, 32}, 8.0f);
    dir.Write("vm.par", Answers("0 0") + "1\n1\nnacl\nmap\n");
    const ProgramRun run = RunBuiltProgram("ValenceMap", {"vm"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(dir.Exists(".dat"));
    DensityGrid map;
    std::string message;
    ASSERT_TRUE(ReadDensityGrid((dir / "map.g3d").string(), map, message)) << message;
    EXPECT_EQ(map.title, "rock salt");
    EXPECT_EQ(map.flag, kPlainGrid);
    EXPECT_EQ(map.counts, (std::array<int, 3>{9, 9, 9}));
    EXPECT_EQ(map.edges, (std::array<std::array<float, 3>, 3>{{{16, 0, 0}, {0, 16, 0}, {0, 0, 16}}}));
    int cationSites = 0;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                const float v = map.values[map.Index(i, j, k)];
                const bool cation = i % 2 == 0 && j % 2 == 0 && k % 2 == 0 && (i + j + k) / 2 % 2 == 0;
                if (cation) {
                    ++cationSites;
                    EXPECT_NEAR(v, 1.0f, 1e-5f) << i << " " << j << " " << k;
                } else {
                    EXPECT_GT(std::fabs(v - 1.0f), 1.8f) << i << " " << j << " " << k;
                }
            }
    EXPECT_EQ(cationSites, 63);
}

struct VolumeCase {
    const char* name;
    const char* tolerance;
    int points;  // of 729 within the tolerance of 1: 63 at 1, 64 at 2.84, 240 at 7.97
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class ValenceMapVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(ValenceMapVolume, GrowsWithTheTolerance)
{
    const VolumeCase& c = GetParam();
    TempDirectory dir;
    for (const char* name : {"nacl.cfg", "nacl.cfg1", "nacl.cfg2"}) WriteConfiguration(dir, name, RockSalt(), {32, 32}, 8.0f);
    dir.Write("vm.par", Answers(std::string("1 ") + c.tolerance) + "vol\n2\n1\nnacl\n2\nnacl\n");
    const ProgramRun run = RunBuiltProgram("ValenceMap", {"vm"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(dir.Exists("map.g3d"));
    const std::vector<std::string> lines = SplitLines(dir.Read("vol.dat"));
    ASSERT_EQ(lines.size(), 4u);
    const double fraction = c.points / 729.0;
    EXPECT_EQ(lines[0], " rock salt");
    ExpectSameTokens(lines[1], FreeFormatString(fraction), 1e-6);  // one configuration: the mean alone
    ExpectSameTokens(lines[3], FreeFormatString(fraction, 0.0), 1e-6, 1e-6);
}

const VolumeCase kVolumes[] = {
    {"cation_sites_only", "0.001", 63},
    {"and_the_next_points", "2", 127},
    {"and_further", "7", 367},
};

INSTANTIATE_TEST_SUITE_P(Tolerances, ValenceMapVolume, testing::ValuesIn(kVolumes),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// ---- in-process ----

ValenceMapSetup MapSetup(float rmax, const std::vector<BondLaw>& bonds, const Matrix3& box, bool truncated,
                      std::array<int, 3> points)
{
    ValenceMapSetup s;
    s.bonds = bonds;
    s.largestDistance = rmax;
    const BoxMetric metric = SetupBox(box, truncated);
    s.metric = metric.metric;
    s.truncated = truncated;
    s.images = NeedsImages(rmax, metric.inscribedRadius);
    s.imageReach = ImageReach(s.metric, rmax);
    s.lower = {-1, -1, -1};
    s.width = {2, 2, 2};
    s.points = points;
    return s;
}

// A cube of half-edge 3 with one anion at reduced (0.9, 0, 0) and the ion at the origin:
// its images at x = 2.7 and x = -3.3 both lie within 4 (the rule that counted images only
// when 2 |b|^2 < rmax^2, here 18 < 16, found one); all others are beyond sqrt(2.7^2 + 6^2).
TEST(ValenceMapImages, EveryImageWithinTheDistanceCounts)
{
    const std::vector<float> xyz{0.9f, 0.0f, 0.0f};
    const std::vector<int> ends{1};
    const BondLaw bond{1, kExponentialLaw, 3.0f, 0.5f};
    const ValenceMapSetup s = MapSetup(4.0f, {bond}, CubeBox(3.0f), false, {2, 2, 2});
    EXPECT_TRUE(s.images);
    const PointValence p = EvaluatePointPlain(xyz, ends, s, {0, 0, 0});
    const double expected = std::exp((3.0 - 2.7) / 0.5) + std::exp((3.0 - 3.3) / 0.5);
    EXPECT_NEAR(p.sum, expected, 1e-5 * expected);
    // The same through the grid search: point (0, 0, 0) of a 3-point grid.
    ValenceMapSetup grid = s;
    grid.points = {3, 3, 3};
    BuildGrid(xyz, 3, 1, CubeBox(3.0f), false);
    std::vector<float> map(27, 0.0f);
    std::vector<PointState> state(27, PointState::Met);
    MapValences(xyz, ends, grid, map, state, 2);
    EXPECT_NEAR(map[13], expected, 1e-5 * expected);
}

struct ImageCase {
    const char* name;
    float rmax, inscribed;
    bool images;
};

class NeedsImagesRows : public testing::TestWithParam<ImageCase> {};

TEST_P(NeedsImagesRows, BeyondTheInscribedRadius)
{
    EXPECT_EQ(NeedsImages(GetParam().rmax, GetParam().inscribed), GetParam().images);
}

INSTANTIATE_TEST_SUITE_P(Rows, NeedsImagesRows,
                         testing::Values(ImageCase{"below", 2.9f, 3.0f, false}, ImageCase{"at", 3.0f, 3.0f, false},
                                         ImageCase{"just_beyond", 3.01f, 3.0f, true},
                                         ImageCase{"below_the_edge_over_root_2", 4.0f, 3.0f, true}),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// The map as the neighbour grid itself finds the neighbours: the ion as particle N + 1,
// moved to each point, FindNeighboursUnsorted per bonding type, the bonds added in the order
// found. The fast map must give the same bits, on any number of threads.
std::vector<float> MapThroughTheGrid(const std::vector<float>& xyz, const std::vector<int>& ends,
                                     const ValenceMapSetup& s, const Matrix3& box)
{
    std::vector<float> positions = xyz;
    positions.insert(positions.end(), {0, 0, 0});
    const int ion = static_cast<int>(positions.size() / 3);
    BuildGrid(positions, 3, ion, box, s.truncated);
    std::vector<float> map;
    NeighbourList found;
    const float s2 = s.largestDistance * s.largestDistance;
    for (int i = 0; i < s.points[0]; ++i)
        for (int j = 0; j < s.points[1]; ++j)
            for (int k = 0; k < s.points[2]; ++k) {
                const auto x = s.Position(i, j, k);
                MoveInGrid(ion, x[0], x[1], x[2]);
                std::copy(x.begin(), x.end(), positions.end() - 3);
                float v = 0;
                for (const BondLaw& bond : s.bonds) {
                    FindNeighboursUnsorted(positions, 3, ion, s.truncated, s.metric, s2,
                                           bond.type > 1 ? ends[bond.type - 2] + 1 : 1, ends[bond.type - 1], found);
                    for (float r2 : found.distances) v += BondValence(bond, std::sqrt(r2));
                }
                map.push_back(v);
            }
    return map;
}

class ValenceMapSearch : public testing::TestWithParam<bool> {};

TEST_P(ValenceMapSearch, SameBitsAsTheNeighbourGridAndNearThePlainLoop)
{
    const bool truncated = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    const std::vector<int> ends{150, 400, 500};
    while (xyz.size() < 3 * 500) {
        const float p[3] = {uniform(random), uniform(random), uniform(random)};
        if (truncated && std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) > 1.5f) continue;
        xyz.insert(xyz.end(), p, p + 3);
    }
    const Matrix3 box = CubeBox(12.0f);
    const ValenceMapSetup s = MapSetup(3.5f, {{2, kExponentialLaw, 2.1f, 0.37f}, {3, kPowerLaw, 1.9f, 4.0f}}, box,
                                    truncated, {7, 6, 5});
    ASSERT_FALSE(s.images);
    const std::vector<float> expected = MapThroughTheGrid(xyz, ends, s, box);
    BuildGrid(xyz, 3, 500, box, truncated);
    for (int threads : ThreadCountsToCompare({1, 3})) {
        std::vector<float> map(expected.size(), 0.0f);
        std::vector<PointState> state(expected.size(), PointState::Met);
        MapValences(xyz, ends, s, map, state, threads);
        EXPECT_EQ(map, expected) << threads << " threads";
    }
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 5; ++k) {
                const float plain = EvaluatePointPlain(xyz, ends, s, s.Position(i, j, k)).sum;
                EXPECT_NEAR(expected[(i * 6 + j) * 5 + k], plain, 1e-5f * plain);
            }
}

INSTANTIATE_TEST_SUITE_P(Boxes, ValenceMapSearch, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "truncated_octahedron" : "cube");
                         });

// Bonding types answered as 2 then 1: the coordination place 2 counts the neighbours of type
// 1. Ion at the origin; type 1 atoms at 1 and 3, type 2 at 2 (all on x, half-edge 10).
TEST(ValenceMapCoordination, CountsThePlaceInTheList)
{
    const std::vector<float> xyz{0.1f, 0, 0, 0.3f, 0, 0, 0, 0.2f, 0};
    const std::vector<int> ends{2, 3};
    ValenceMapSetup s = MapSetup(5.0f, {{2, kPowerLaw, 1.0f, 1.0f}, {1, kPowerLaw, 1.0f, 1.0f}}, CubeBox(10.0f), false,
                              {2, 2, 2});
    s.coordinationPosition = 2;
    s.coordinationRadius = 2.5f;
    const PointValence p = EvaluatePointPlain(xyz, ends, s, {0, 0, 0});
    EXPECT_EQ(p.coordination, 1);  // type 1 within 2.5: the atom at 1
    EXPECT_NEAR(p.sum, 1.0 / 2 + 1.0 / 1 + 1.0 / 3, 1e-6);
    // Volume mode with V0 = 1, tolerance 0.5: the sum reaches 1.5 after the first two bonds
    // and stops there, still within the tolerance.
    s.target = 1.0f;
    s.tolerance = 0.5f;
    const PointValence stopped = EvaluatePointPlain(xyz, ends, s, {0, 0, 0});
    EXPECT_TRUE(stopped.stoppedEarly);
    EXPECT_NEAR(stopped.sum, 1.5f, 1e-5f);
}

struct FinishCase {
    const char* name;
    std::vector<float> grid;
    std::vector<PointState> state;
    int configurations;
    std::vector<float> values;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class ValenceMapFinish : public testing::TestWithParam<FinishCase> {};

TEST_P(ValenceMapFinish, FloorIsTheSmallestMeanOfThePointsThatMetTheCondition)
{
    const FinishCase& c = GetParam();
    EXPECT_EQ(FinishMap(c.grid, c.state, c.configurations), c.values);
    // The same values whatever the order of the points.
    std::vector<float> grid(c.grid.rbegin(), c.grid.rend());
    std::vector<PointState> state(c.state.rbegin(), c.state.rend());
    std::vector<float> values(c.values.rbegin(), c.values.rend());
    EXPECT_EQ(FinishMap(grid, state, c.configurations), values);
}

constexpr PointState M = PointState::Met, F = PointState::Failed, U = PointState::Unbounded;

const FinishCase kFinishes[] = {
    {"all_met", {2, 4, 6}, {M, M, M}, 2, {1, 2, 3}},
    {"failed_take_the_smallest_mean", {2, 99, 6, 0}, {M, F, M, F}, 2, {1, 1, 3, 1}},
    {"unbounded_take_the_largest_mean", {2, 0, 6}, {M, U, M}, 2, {1, 3, 3}},
    {"none_met", {5, 7}, {F, U}, 1, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(States, ValenceMapFinish, testing::ValuesIn(kFinishes),
                         [](const testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

struct Failure {
    const char* name;
    std::string answers;
    const char* message;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class ValenceMapFailures : public testing::TestWithParam<Failure> {};

TEST_P(ValenceMapFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteConfiguration(dir, "nacl.cfg", RockSalt(), {32, 32}, 8.0f);
    dir.Write("vm.par", f.answers);
    const ProgramRun run = RunBuiltProgram("ValenceMap", {"vm"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("map.g3d"));
    EXPECT_FALSE(dir.Exists("vol.dat"));
}

const Failure kFailures[] = {
    {"no_distance", "0\n", "The largest distance must be positive"},
    {"one_point_on_an_edge", "5\n0 0 0\n\n9 1 9\n", "at least 2"},
    {"five_limits", "5\n0 0 0\n0 1 0 1 0\n", "The limits need six numbers"},
    // 2^21 cubed is 2^63: the product wraps in 64 bits and must be refused, not used.
    {"point_product_past_64_bits", "5\n0 0 0\n\n2097152 2097152 2097152\n",
     "Too many grid points: at most 200000000 (2097152 2097152 2097152 were asked for along the edges)"},
    {"too_many_bonding_types", "5\n0 0 0\n\n9 9 9\n31\n", "At most 30 bonding types"},
    {"coordination_place_beyond_the_list", "5\n0 0 0\n\n9 9 9\n1\n2\n2\n3 0.37\n0 0\n2 1 3\n",
     "The coordination type is a place in the list of bonding types, 1 to 1 (it was 2)"},
    {"bonding_type_not_in_configuration", "5\n0 0 0\n\n9 9 9\n1\n3\n2\n3 0.37\n0 0\n1 0 3\n1\n1\nnacl\nmap\n",
     "Bonding type 3 is not in nacl.cfg"},
    {"missing_configuration", Answers("0 0") + "1\n1\nnone\nmap\n", " Error reading configurations"},
};

INSTANTIATE_TEST_SUITE_P(Answers, ValenceMapFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Thirty types leave no room for the test ion's.
TEST(ValenceMapProgram, ThirtyTypesAreRefused)
{
    TempDirectory dir;
    std::vector<float> xyz;
    std::vector<int> counts(30, 1);
    for (int t = 0; t < 30; ++t) xyz.insert(xyz.end(), {-0.9f + 0.06f * static_cast<float>(t), 0, 0});
    WriteConfiguration(dir, "many.cfg", xyz, counts, 8.0f);
    dir.Write("vm.par", Answers("0 0") + "1\n1\nmany\nmap\n");
    const ProgramRun run = RunBuiltProgram("ValenceMap", {"vm"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("many.cfg has 30 types: at most 29"), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("map.g3d"));
}

}  // namespace
