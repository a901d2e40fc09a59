/*
 * Checks the cell-grid neighbour searches against a plain search over all pairs that uses the same
 * minimum-image rule, and against small cases worked out by hand. A test fills a Configuration,
 * whose particles count from 1 and whose coordinates are fractions of the half-edges, builds the
 * grid from it, then searches, moves or swaps. The grid is one shared object that outlives a test,
 * so each test builds or resets it first. MoveInGrid and SwapInGrid change the grid alone: the
 * test must change the positions to match before it searches again.
 */
#include "config/NeighbourGrid.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

Matrix3 BoxOf(std::array<float, 3> b1, std::array<float, 3> b2, std::array<float, 3> b3)
{
    return BoxFromVectors(b1, b2, b3);
}

// The vectors are half-edges, because coordinates run from -1 to 1: Cube(8) is a box with edges of
// 16, and x = 0.25 lies 2 from its centre.
Matrix3 Cube(float halfEdge) { return BoxOf({halfEdge, 0, 0}, {0, halfEdge, 0}, {0, 0, halfEdge}); }

// Turns differences of fractional coordinates into squared distances. In Cube(8) a difference of
// 0.25 along x gives 0.25^2 x 64 = 4, a distance of 2.
Matrix3 MetricOf(const Matrix3& box)
{
    Matrix3 metric;
    MetricTensor(box, metric);
    return metric;
}

// A configuration with `extra` unused values after x, y, z of every particle.
struct Configuration {
    int leading = 3;
    std::vector<float> positions;
    int count() const { return static_cast<int>(positions.size()) / leading; }
    // Particle numbers start at 1, as in the grid's lists, so particle 1 is at offset 0 and with
    // leading = 5 particle 3 starts at offset 10. The pointer is valid only until the next Add,
    // which may reallocate the vector.
    float* at(int i) { return positions.data() + (i - 1) * leading; }
    void Add(std::array<float, 3> x)
    {
        positions.insert(positions.end(), x.begin(), x.end());
        // With leading = 3 nothing is added here. With 5 two filler values follow each particle,
        // so a search that stepped by 3 would read them as coordinates and disagree with the
        // all-pairs search.
        positions.insert(positions.end(), leading - 3, -42.0f);
    }
};

// The same seed gives the same configuration on a given standard library, so a failure can be
// repeated from the seed in its message.
Configuration RandomConfiguration(int count, bool truncated, unsigned seed, int leading)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Configuration c;
    c.leading = leading;
    while (c.count() < count) {
        const std::array<float, 3> x{uniform(random), uniform(random), uniform(random)};
        // Rejection keeps the density even inside the truncated octahedron, |x| + |y| + |z| <=
        // 1.5. That shape has half the volume of its cube, so about every second point is thrown
        // away, and the loop counts accepted particles rather than attempts.
        if (truncated && std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) > 1.5f) continue;
        c.Add(x);
    }
    return c;
}

// The all-pairs search: every j of jmin..jmax other than i within the cut-off by the
// minimum-image rule, as (distance, j, difference), sorted by distance and then by j.
using Found = std::tuple<float, int, std::array<float, 3>>;

std::vector<Found> AllPairs(Configuration& c, const Matrix3& metric, bool truncated, int i, float cutoff, int jmin,
                            int jmax)
{
    std::vector<Found> found;
    // The range is clipped to the particles that exist, so a caller may pass jmax = 9 with five
    // particles and get 4 and 5 for jmin = 4.
    for (int j = std::max(jmin, 1); j <= std::min(jmax, c.count()); ++j) {
        if (j == i) continue;
        std::array<float, 3> d;
        const float r2 = MinimumImageSquare(metric, truncated, c.at(i), c.at(j), d);
        // The test is strict: a particle exactly at the cut-off is not a neighbour. The grid
        // searches are held to the same rule.
        if (r2 < cutoff * cutoff) found.emplace_back(std::sqrt(r2), j, d);
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(std::get<0>(a), std::get<1>(a)) <
                                                          std::tie(std::get<0>(b), std::get<1>(b)); });
    return found;
}

// Puts a NeighbourList into the form AllPairs returns. The unsorted search reports squared
// distances, so squared = true takes the roots first; otherwise the distances are taken as they
// are.
std::vector<Found> AsFound(const NeighbourList& list, bool squared)
{
    std::vector<Found> found;
    for (int k = 0; k < list.count(); ++k)
        found.emplace_back(squared ? std::sqrt(list.distances[k]) : list.distances[k], list.particles[k],
                           list.differences[k]);
    return found;
}

// Checks both searches for particle i against the all-pairs search.
void ExpectSameAsAllPairs(Configuration& c, const Matrix3& metric, bool truncated, int i, float cutoff, int jmin,
                          int jmax, const std::string& where)
{
    // The expected values are compared with == on floats, with no tolerance. That works only while
    // the grid searches compute differences and squares with the same arithmetic as
    // MinimumImageSquare. A failed ASSERT leaves this helper only, and the calling loop goes on to
    // its next particle.
    const std::vector<Found> expected = AllPairs(c, metric, truncated, i, cutoff, jmin, jmax);
    NeighbourList sorted, unsorted;
    FindNeighbours(c.positions, c.leading, i, truncated, metric, cutoff, jmin, jmax, sorted);
    // This search takes the squared cut-off where the sorted one takes the cut-off itself.
    FindNeighboursUnsorted(c.positions, c.leading, i, truncated, metric, cutoff * cutoff, jmin, jmax, unsorted);

    std::vector<Found> got = AsFound(sorted, false);
    // The order has to be checked on the list as returned, since the sort below would hide a list
    // that came back out of order.
    ASSERT_TRUE(std::is_sorted(sorted.distances.begin(), sorted.distances.end())) << where;
    // Equal distances can occur by chance; their order is checked on a hand-made case.
    std::stable_sort(got.begin(), got.end(), [](const Found& a, const Found& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    ASSERT_EQ(got, expected) << where << " particle " << i << " cut-off " << cutoff;

    // Equal sizes are established first because the loop below indexes both vectors with the same
    // k.
    ASSERT_EQ(unsorted.count(), static_cast<int>(expected.size())) << where;
    std::vector<Found> gotUnsorted = AsFound(unsorted, true);
    // The default tuple order compares distance, then particle number. Numbers are unique within
    // one result, so the differences never decide, and the order matches that of the expected
    // list.
    std::sort(gotUnsorted.begin(), gotUnsorted.end());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(std::get<1>(gotUnsorted[k]), std::get<1>(expected[k])) << where;
        ASSERT_EQ(std::get<2>(gotUnsorted[k]), std::get<2>(expected[k])) << where;
    }
}

struct BoxCase {
    const char* name;
    Matrix3 box;
    bool truncated;
    int particles;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the bytes of the struct.
void PrintTo(const BoxCase& b, std::ostream* os) { *os << b.name; }

class GridAgainstAllPairs : public testing::TestWithParam<BoxCase> {};

TEST_P(GridAgainstAllPairs, FindsExactlyTheAllPairsNeighbours)
{
    const BoxCase& b = GetParam();
    const Matrix3 metric = MetricOf(b.box);
    const float radius = SetupBox(b.box, b.truncated).inscribedRadius;
    for (unsigned seed : {1u, 2u, 3u}) {
        // Seed 2 stores five values per particle, the others three, so the searches are also run
        // with a stride that is not 3.
        Configuration c = RandomConfiguration(b.particles, b.truncated, seed, seed == 2 ? 5 : 3);
        BuildGrid(c.positions, c.leading, c.count(), b.box, b.truncated);
        const float width = SharedNeighbourGrid().cellWidth;
        // The cell width is the diameter of the inscribed sphere divided by the cells per edge,
        // not the edge divided by them. In a skewed or truncated box this is the smaller of the
        // two, so a window of cells counted from it still covers the cut-off.
        ASSERT_NEAR(width, 2 * radius / SharedNeighbourGrid().cellsPerEdge, 1e-5f * radius);
        std::mt19937 random(seed);
        // The cut-offs lie below, just under, at and beyond one cell width, where the number of
        // cells to visit changes, and then reach the inscribed radius. For Cube(3) with two cells
        // the width equals the radius, 3, so 1.6 and 2.7 widths go past the radius.
        for (float cutoff : {0.4f * width, 0.999f * width, width, 1.6f * width, 2.7f * width, 0.5f * radius, radius}) {
            for (int i = 1; i <= c.count(); i += 3) {
                int jmin = 1, jmax = c.count();
                // i runs 1, 4, 7, 10, so every second particle searched gets a random subrange of
                // j, which may leave out i itself; the others search the full range.
                if (i % 2 == 0) {
                    jmin = std::uniform_int_distribution<int>(1, c.count())(random);
                    jmax = std::uniform_int_distribution<int>(jmin, c.count())(random);
                }
                ExpectSameAsAllPairs(c, metric, b.truncated, i, cutoff, jmin, jmax,
                                     std::string(b.name) + " seed " + std::to_string(seed));
            }
        }
    }
}

// The grid as a fresh build would leave it: same cells, counts and members of each cell.
void ExpectSameCellsAsFreshBuild(Configuration& c, const Matrix3& box, bool truncated, const std::string& where)
{
    // This is a copy, not a reference: the build on the next line overwrites the shared grid.
    const NeighbourGrid followed = SharedNeighbourGrid();
    BuildGrid(c.positions, c.leading, c.count(), box, truncated);
    const NeighbourGrid fresh = SharedNeighbourGrid();
    // Puts back the grid that was kept up to date by moves. Without this each step would start
    // from a fresh build, and errors that pile up over many moves would never show.
    SharedNeighbourGrid() = followed;
    ASSERT_EQ(followed.cellCount, fresh.cellCount) << where;
    for (int i = 1; i <= c.count(); ++i) ASSERT_EQ(followed.particleCell[i - 1], fresh.particleCell[i - 1]) << where;
    for (std::size_t cell = 0; cell < fresh.cellCount.size(); ++cell) {
        // The members are compared without their order, because a move puts a particle last in its
        // cell while a build files by particle number. A multiset still notices a particle listed
        // twice. Each grid is read with its own capacity, as the two may have grown differently.
        auto members = [&](const NeighbourGrid& g) {
            const auto first = g.cellList.begin() + cell * g.cellCapacity;
            return std::multiset<int>(first, first + g.cellCount[cell]);
        };
        ASSERT_EQ(members(followed), members(fresh)) << where << " cell " << cell;
    }
}

// Drives the grid through 600 updates, 200 each of jumps, small steps and swaps, without a rebuild
// that lasts. After every step the cells are compared with a fresh build and the neighbours of the
// particle just touched with the all-pairs search.
TEST_P(GridAgainstAllPairs, FollowsLongSequencesOfMovesAndSwaps)
{
    const BoxCase& b = GetParam();
    const Matrix3 metric = MetricOf(b.box);
    Configuration c = RandomConfiguration(b.particles, b.truncated, 9, 4);
    BuildGrid(c.positions, c.leading, c.count(), b.box, b.truncated);
    const float cutoff = 1.3f * SharedNeighbourGrid().cellWidth;
    std::mt19937 random(77);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f), small(-0.15f, 0.15f);
    std::uniform_int_distribution<int> particle(1, c.count());
    for (int step = 0; step < 600; ++step) {
        const int i = particle(random);
        const int kind = step % 3;
        if (kind == 0) {
            // A jump anywhere in the box.
            std::array<float, 3> x;
            do {
                x = {uniform(random), uniform(random), uniform(random)};
            } while (b.truncated && std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) > 1.5f);
            // The grid gets the new coordinates as arguments, so the position array can be updated
            // afterwards. Both must be done before the checks at the end of the step, which read
            // the array.
            MoveInGrid(i, x[0], x[1], x[2]);
            std::copy(x.begin(), x.end(), c.at(i));
        } else if (kind == 1) {
            // A small step, folded back into the box, often staying in the same cell.
            std::array<float, 3> x;
            for (int k = 0; k < 3; ++k) x[k] = c.at(i)[k] + small(random);
            std::array<float, 3> d = x;
            // A step of up to 0.15 can leave the box. Folding brings it back to the periodic
            // image, for example x = 1.1 to -0.9, so the stored position and the grid's cell
            // agree.
            FoldDifference(d, b.truncated);
            MoveInGrid(i, d[0], d[1], d[2]);
            std::copy(d.begin(), d.end(), c.at(i));
        } else {
            const int j = particle(random);
            SwapInGrid(i, j);
            // Only x, y, z change places; the fourth value of each particle stays where it is.
            std::swap_ranges(c.at(i), c.at(i) + 3, c.at(j));
        }
        const std::string where = std::string(b.name) + " step " + std::to_string(step);
        ExpectSameCellsAsFreshBuild(c, b.box, b.truncated, where);
        ExpectSameAsAllPairs(c, metric, b.truncated, i, cutoff, 1, c.count(), where);
        // Runs at steps 99, 199 and so on to 599, six times in all. It checks every seventh
        // particle, so damage to a cell that the current step did not touch is found too.
        if (step % 100 == 99)
            for (int k = 1; k <= c.count(); k += 7)
                ExpectSameAsAllPairs(c, metric, b.truncated, k, cutoff, 1, c.count(), where);
    }
}

// Each box runs both tests of the suite. LongAndThin is the extreme case: its longest edge of 80
// would ask for 80 / 4 + 1 = 21 cells and gets 20. The cell width is then 2 x 3 / 20 = 0.3, so a
// cut-off at the radius of 3 spans ten widths.
INSTANTIATE_TEST_SUITE_P(
    Boxes, GridAgainstAllPairs,
    testing::Values(BoxCase{"CubeTwoCells", Cube(3.0f), false, 120},
                    BoxCase{"CubeThreeCells", Cube(4.5f), false, 150},
                    BoxCase{"CubeSixCells", Cube(10.0f), false, 400},
                    BoxCase{"Triclinic", BoxOf({9.0f, 0, 0}, {3.0f, 8.5f, 0}, {-2.0f, 2.5f, 8.0f}), false, 400},
                    BoxCase{"LongAndThin", BoxOf({3.0f, 0, 0}, {0, 5.0f, 0}, {0, 0, 40.0f}), false, 300},
                    BoxCase{"TruncatedOctahedron", Cube(10.0f), true, 400},
                    BoxCase{"LargeTruncatedOctahedron", Cube(21.0f), true, 600},
                    BoxCase{"TruncatedTriclinic", BoxOf({9.0f, 0, 0}, {1.0f, 9.5f, 0}, {-1.0f, 0.5f, 10.0f}), true,
                            400}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// ---- edge cases ----

TEST(BuildGrid, ChoosesCellsPerEdgeFromTheLongestEdge)
{
    // The expected count is trunc(edge / 4) + 1, kept within 2 to 20. So 7.9 gives 2 and 8.0 gives
    // 3, 75.9 gives 19 and 76.0 gives 20. An edge of 2 would give 1 and is raised to 2, and 300
    // would give 76 and is cut to 20.
    const std::pair<float, int> cases[] = {{2.0f, 2}, {7.9f, 2}, {8.0f, 3}, {40.0f, 11}, {75.9f, 19},
                                           {76.0f, 20}, {300.0f, 20}};
    const std::vector<float> one{0, 0, 0};
    for (const auto& [edge, cells] : cases) {
        // The longest edge on the second vector, the others short.
        BuildGrid(one, 3, 1, BoxOf({1.0f, 0, 0}, {0, edge / 2, 0}, {0, 0, 1.5f}), false);
        EXPECT_EQ(SharedNeighbourGrid().cellsPerEdge, cells) << "edge " << edge;
    }
}

TEST(BuildGrid, SizesTheCellsFromTheLargestParticleCountSoFar)
{
    // The largest particle count is remembered between builds, so whatever earlier tests left
    // behind has to be cleared first.
    SharedNeighbourGrid() = NeighbourGrid{};
    Configuration many = RandomConfiguration(1000, false, 4, 3);
    BuildGrid(many.positions, 3, 100, Cube(8.0f), false);
    EXPECT_EQ(SharedNeighbourGrid().cellsPerEdge, 5);
    // 100 particles in 5^3 = 125 cells average 0.8 each, yet a cell gets 20 slots. 1000 particles
    // average 8, and the 80 slots expected below are ten times that.
    EXPECT_EQ(SharedNeighbourGrid().cellCapacity, 20);
    BuildGrid(many.positions, 3, 1000, Cube(8.0f), false);
    EXPECT_EQ(SharedNeighbourGrid().cellCapacity, 80);
    BuildGrid(many.positions, 3, 100, Cube(8.0f), false);
    // Going back to 100 particles does not shrink the cells. gridParticles keeps the largest count
    // seen, while builtParticles holds the count of the latest build.
    EXPECT_EQ(SharedNeighbourGrid().cellCapacity, 80);
    EXPECT_EQ(SharedNeighbourGrid().gridParticles, 1000);
    EXPECT_GE(SharedNeighbourGrid().particleCell.size(), 1000u);
    EXPECT_EQ(SharedNeighbourGrid().builtParticles, 100);
}

TEST(BuildGrid, GivesACrowdedCellMoreSlotsInsteadOfStopping)
{
    SharedNeighbourGrid() = NeighbourGrid{};
    // Two cells per edge, capacity 20: 20 particles in one cell fit, the 21st grows the cells.
    for (int count : {20, 21, 45}) {
        Configuration c;
        for (int i = 0; i < count; ++i) c.Add({0.01f * i, 0.5f, 0.5f});
        c.Add({-0.5f, -0.5f, -0.5f});
        BuildGrid(c.positions, 3, c.count(), Cube(3.0f), false);
        const NeighbourGrid& g = SharedNeighbourGrid();
        const int cell = g.CellIndex(2, 2, 2);
        EXPECT_EQ(g.cellCount[cell], count);
        EXPECT_GE(g.cellCapacity, count);
        EXPECT_EQ(g.cellCapacity > 20, count > 20);
        std::vector<int> expected(count);
        for (int i = 0; i < count; ++i) expected[i] = i + 1;
        EXPECT_EQ(std::vector<int>(g.cellList.begin() + cell * g.cellCapacity,
                                   g.cellList.begin() + cell * g.cellCapacity + count),
                  expected);
        // Capacity is also the stride between cells in cellList, so growing it moves the start of
        // each cell but the first. This looks up the lone particle in cell (1, 1, 1), and the
        // searches below read all cells with the new stride.
        EXPECT_EQ(g.cellList[g.CellIndex(1, 1, 1) * g.cellCapacity], count + 1);
        for (int i = 1; i <= c.count(); ++i)
            ExpectSameAsAllPairs(c, MetricOf(Cube(3.0f)), false, i, 2.0f, 1, c.count(), "crowded");
    }
    // A move into the full cell grows it too.
    Configuration c;
    for (int i = 0; i < 20; ++i) c.Add({0.01f * i, 0.5f, 0.5f});
    c.Add({-0.5f, -0.5f, -0.5f});
    // Clears the capacity reached in the loop above. Otherwise the cell would have room for a 21st
    // particle and the move would not have to grow it.
    SharedNeighbourGrid() = NeighbourGrid{};
    BuildGrid(c.positions, 3, c.count(), Cube(3.0f), false);
    MoveInGrid(21, 0.7f, 0.7f, 0.7f);
    EXPECT_EQ(SharedNeighbourGrid().cellCount[SharedNeighbourGrid().CellIndex(2, 2, 2)], 21);
    EXPECT_GT(SharedNeighbourGrid().cellCapacity, 20);
}

// Half-edge 8: five cells per edge of width 3.2. Particle 1 at the centre; A (2) at distance 2
// in the x cell below, B (3) at distance 1 in the same cell, C (4) at distance 2 in the same
// x cell but the y cell below, D (5) at distance 2 in the x cell above. All distances exact.
Configuration TieConfiguration()
{
    // A coordinate x lies in cell trunc(2.5 (x + 1)) + 1. So 0 is in cell 3, -0.25 in trunc(1.875)
    // + 1 = 2, 0.125 in trunc(2.8125) + 1 = 3 and 0.25 in trunc(3.125) + 1 = 4.
    Configuration c;
    c.Add({0, 0, 0});
    c.Add({-0.25f, 0, 0});
    c.Add({0, 0.125f, 0});
    c.Add({0, -0.25f, 0});
    c.Add({0.25f, 0, 0});
    return c;
}

// Fixes the order of equal distances, which depends on both the order in which cells are visited
// and the kind of sort. A stable sort would give 3, 2, 4, 5 here instead of 3, 4, 2, 5, so
// changing the algorithm breaks this test.
TEST(FindNeighbours, SortsBySelectionSoEqualDistancesFollowTheExchanges)
{
    Configuration c = TieConfiguration();
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    const Matrix3 metric = MetricOf(Cube(8.0f));
    NeighbourList found;
    // Found as A, C, B, D; B is exchanged with A, so C now stands before A.
    FindNeighbours(c.positions, 3, 1, false, metric, 2.5f, 1, 5, found);
    EXPECT_EQ(found.particles, (std::vector<int>{3, 4, 2, 5}));
    EXPECT_EQ(found.distances, (std::vector<float>{1, 2, 2, 2}));
    // The differences must travel with their particles through the exchanges. They point from
    // particle i to the neighbour: particle 3 at y = 0.125 seen from the origin gives +0.125.
    EXPECT_EQ(found.differences[0], (std::array<float, 3>{0, 0.125f, 0}));
    EXPECT_EQ(found.differences[2], (std::array<float, 3>{-0.25f, 0, 0}));

    // 6.25 is 2.5 squared. The list is reused and must be replaced rather than appended to, and it
    // comes back in the order of the cell walk with squared distances.
    FindNeighboursUnsorted(c.positions, 3, 1, false, metric, 6.25f, 1, 5, found);
    EXPECT_EQ(found.particles, (std::vector<int>{2, 4, 3, 5}));
    EXPECT_EQ(found.distances, (std::vector<float>{4, 4, 1, 4}));
}

TEST(FindNeighbours, LeavesOutTheCutOffItselfAndKeepsTheRangeInclusive)
{
    Configuration c = TieConfiguration();
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    const Matrix3 metric = MetricOf(Cube(8.0f));
    NeighbourList found;
    struct Case {
        float cutoff;
        int jmin, jmax;
        std::vector<int> expected;
    };
    // With jmax = 9 the range runs past the five particles, and it is cut at the last one instead
    // of failing.
    const Case cases[] = {
        {2.0f, 1, 5, {3}},                 // three neighbours exactly at the cut-off
        {2.0001f, 1, 5, {3, 4, 2, 5}},
        {2.5f, 2, 3, {3, 2}},             // both ends of the range included
        {2.5f, 1, 1, {}},                 // the particle itself never
        {2.5f, 4, 9, {4, 5}},
    };
    for (const auto& k : cases) {
        FindNeighbours(c.positions, 3, 1, false, metric, k.cutoff, k.jmin, k.jmax, found);
        EXPECT_EQ(found.particles, k.expected) << k.cutoff << " " << k.jmin << ".." << k.jmax;
        FindNeighboursUnsorted(c.positions, 3, 1, false, metric, k.cutoff * k.cutoff, k.jmin, k.jmax, found);
        // The unsorted search promises no order by distance, so only the set of particles is
        // compared, with duplicates counted.
        EXPECT_EQ(std::multiset<int>(found.particles.begin(), found.particles.end()),
                  std::multiset<int>(k.expected.begin(), k.expected.end()));
    }
}

TEST(FindNeighbours, FindsParticlesAcrossThePeriodicBoundary)
{
    struct Case {
        float halfEdge;
        float cutoff;
        int cells;
    };
    // Five cells with a window of one cell each side; three cells with a cut-off of a cell width.
    for (const Case& k : {Case{8.0f, 1.0f, 5}, Case{4.5f, 3.0f, 3}}) {
        Configuration c;
        c.Add({1.0f, 0, 0});
        c.Add({-0.9f, 0, 0});
        c.Add({0.95f, 0.1f, 0});
        c.Add({0, 0, 0});
        BuildGrid(c.positions, 3, c.count(), Cube(k.halfEdge), false);
        EXPECT_EQ(SharedNeighbourGrid().cellsPerEdge, k.cells);
        // trunc(2.5 x 2) + 1 would be 6 with five cells, so the upper face x = 1.0 is held in the
        // last cell. It is not wrapped round to cell 1, where x = -1.0 belongs.
        EXPECT_EQ(SharedNeighbourGrid().particleCell[0][0], k.cells) << "x = 1.0 lies in the last cell";
        EXPECT_EQ(SharedNeighbourGrid().particleCell[1][0], 1);
        const Matrix3 metric = MetricOf(Cube(k.halfEdge));
        NeighbourList found;
        FindNeighbours(c.positions, 3, 1, false, metric, k.cutoff, 1, 4, found);
        // Particle 2 lies 0.1 of the half-edge away across the boundary, 3 at 0.1118 of it.
        EXPECT_EQ(found.particles, (std::vector<int>{2, 3}));
        EXPECT_NEAR(found.distances[0], 0.1f * k.halfEdge, 1e-5f);
        for (int i = 1; i <= 4; ++i) ExpectSameAsAllPairs(c, metric, false, i, k.cutoff, 1, 4, "boundary");
    }
}

TEST(FindNeighbours, FindsNeighboursAcrossTheHexagonalFacesOfATruncatedOctahedron)
{
    Configuration c;
    // From particle 1 to 2 the difference is -0.94 on each axis, which the cube's own periodicity
    // leaves alone. Its absolute values sum to 2.82, more than 1.5, so the octahedron's shift of 1
    // per axis makes it 0.06. Particle 3, at the centre, is over 7 away from both and outside the
    // cut-off of 2.
    c.Add({0.45f, 0.45f, 0.45f});
    c.Add({-0.49f, -0.49f, -0.49f});
    c.Add({0.0f, 0.0f, 0.0f});
    const Matrix3 box = Cube(10.0f), metric = MetricOf(box);
    BuildGrid(c.positions, 3, c.count(), box, true);
    // 0.06 x 10 on each axis after the hexagonal-face shift: sqrt(3) 0.6.
    NeighbourList found;
    for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 1}}) {
        FindNeighbours(c.positions, 3, i, true, metric, 2.0f, 1, 3, found);
        ASSERT_EQ(found.particles, (std::vector<int>{j}));
        EXPECT_NEAR(found.distances[0], std::sqrt(3.0f) * 0.6f, 1e-4f);
        const float expectedDifference = i == 1 ? 0.06f : -0.06f;
        for (float d : found.differences[0]) EXPECT_NEAR(d, expectedDifference, 1e-6f);
    }
}

TEST(MoveInGrid, PutsTheParticleLastInItsCellEvenWithoutLeavingIt)
{
    Configuration c;
    for (int i = 0; i < 4; ++i) c.Add({0.1f + 0.01f * i, 0.1f, 0.1f});
    c.Add({-0.6f, 0.1f, 0.1f});
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    // A reference to the shared grid, so the checks below see each move without fetching it again.
    const NeighbourGrid& g = SharedNeighbourGrid();
    const int cell = g.CellIndex(3, 3, 3);
    // x = 0.15 gives trunc(2.875) + 1 = 3, the cell it was already in. The particle is still taken
    // out and appended, so 1, 2, 3, 4 becomes 1, 3, 4, 2.
    MoveInGrid(2, 0.15f, 0.1f, 0.1f);
    // The searches below read the position array, which MoveInGrid does not touch.
    c.at(2)[0] = 0.15f;
    EXPECT_EQ(g.cellCount[cell], 4);
    EXPECT_EQ(std::vector<int>(g.cellList.begin() + cell * g.cellCapacity,
                               g.cellList.begin() + cell * g.cellCapacity + 5),
              (std::vector<int>{1, 3, 4, 2, 0}));
    for (int i = 1; i <= 5; ++i) ExpectSameAsAllPairs(c, MetricOf(Cube(8.0f)), false, i, 4.0f, 1, 5, "moved");

    // Out to another cell: the old cell closes up, with a 0 in the freed slot.
    MoveInGrid(1, -0.55f, 0.1f, 0.1f);
    EXPECT_EQ(std::vector<int>(g.cellList.begin() + cell * g.cellCapacity,
                               g.cellList.begin() + cell * g.cellCapacity + 4),
              (std::vector<int>{3, 4, 2, 0}));
    const int other = g.CellIndex(2, 3, 3);
    EXPECT_EQ(g.cellList[other * g.cellCapacity + g.cellCount[other] - 1], 1);
}

TEST(SwapInGrid, ExchangesSlotsAndCells)
{
    Configuration c = TieConfiguration();
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    const NeighbourGrid& g = SharedNeighbourGrid();
    // Copies, because g refers to the live grid and the swap changes these entries. particleCell
    // counts from 0, so entry 1 belongs to particle 2 and entry 4 to particle 5.
    const auto cellOf2 = g.particleCell[1], cellOf5 = g.particleCell[4];
    SwapInGrid(2, 5);
    EXPECT_EQ(g.particleCell[1], cellOf5);
    EXPECT_EQ(g.particleCell[4], cellOf2);
    EXPECT_EQ(g.cellList[g.CellIndex(2, 3, 3) * g.cellCapacity], 5);
    EXPECT_EQ(g.cellList[g.CellIndex(4, 3, 3) * g.cellCapacity], 2);
    // Swapping a particle with itself must leave the lists as they are, so the whole grid is
    // copied for comparison.
    const NeighbourGrid before = g;
    SwapInGrid(3, 3);
    EXPECT_EQ(g.cellList, before.cellList);
}

TEST(GridTooManyNeighbours, StopsWhenTheCountReachesTheCapacity)
{
    Configuration c = TieConfiguration();
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    const Matrix3 metric = MetricOf(Cube(8.0f));
    NeighbourList found;
    // Four neighbours fit under a capacity of 5. The result keeps the order of the cell walk, like
    // the unsorted search, but holds true distances rather than squares.
    GridTooManyNeighbours(c.positions, 3, 1, false, metric, 2.5f, 1, 5, found, 5);
    EXPECT_EQ(found.particles, (std::vector<int>{2, 4, 3, 5}));
    EXPECT_EQ(found.distances, (std::vector<float>{2, 2, 1, 2}));

    ConsoleCapture console;
    // With a capacity of 4 the fourth neighbour brings the count to the limit, and the program
    // ends with status 1. The list holds three entries at that point, so the one that reached the
    // limit was not stored.
    EXPECT_EQ(ProgramEndStatus([&] { GridTooManyNeighbours(c.positions, 3, 1, false, metric, 2.5f, 1, 5, found, 4); }),
              1);
    EXPECT_NE(console.Screen().find("Gridding error: Too many neighbours"), std::string::npos);
    EXPECT_EQ(found.count(), 3);
}

TEST(NeighbourGrid, RefusesWorkOnParticlesItDoesNotHold)
{
    Configuration c = TieConfiguration();
    const Matrix3 metric = MetricOf(Cube(8.0f));
    NeighbourList found;
    ConsoleCapture console;
    // An empty grid stands for one that was never built; both the search and the move must refuse
    // it.
    SharedNeighbourGrid() = NeighbourGrid{};
    EXPECT_EQ(ProgramEndStatus([&] { FindNeighbours(c.positions, 3, 1, false, metric, 2.5f, 1, 5, found); }), 1);
    EXPECT_EQ(ProgramEndStatus([&] { MoveInGrid(1, 0, 0, 0); }), 1);
    // Only the first four of five particles are filed, so moving particle 5 is refused although
    // its position exists. Particle 0 is refused as well, since numbering starts at 1.
    BuildGrid(c.positions, 3, 4, Cube(8.0f), false);
    EXPECT_EQ(ProgramEndStatus([&] { MoveInGrid(5, 0, 0, 0); }), 1);
    EXPECT_EQ(ProgramEndStatus([&] { SwapInGrid(1, 0); }), 1);
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find("Gridding error: the neighbour grid has not been built"), std::string::npos);
    EXPECT_NE(screen.find("Gridding error: particle 5 is not in the grid"), std::string::npos);
}

TEST(BuildGridFixed, KeepsItsOwnTenCellGrid)
{
    SharedNeighbourGrid() = NeighbourGrid{};
    Configuration c = TieConfiguration();
    BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false);
    // Kept so that the end of the test can show that building the fixed grid leaves the search
    // grid alone.
    const float searchWidth = SharedNeighbourGrid().cellWidth;

    Configuration crowd;
    for (int i = 0; i < 250; ++i) crowd.Add({0.01f + 0.0001f * i, 0.01f, 0.01f});
    // On x the upper face would give trunc(2 x 5) + 1 = 11 and is held at 10; y = -1 and z = -0.95
    // both give cell 1. The point lies outside the truncated octahedron, but it is filed axis by
    // axis from its own coordinates.
    crowd.Add({1.0f, -1.0f, -0.95f});
    BuildGridFixed(crowd.positions, 3, crowd.count(), Cube(5.0f), true);
    const FixedNeighbourGrid& f = SharedFixedNeighbourGrid();
    // Cell of 0.01: trunc(1.01 x 5) + 1 = 6.
    const int cell = (5 * 10 + 5) * 10 + 5;
    EXPECT_EQ(f.cellCount[cell], 250);
    EXPECT_GE(f.cellCapacity, 250);
    EXPECT_EQ(f.cellList[cell * f.cellCapacity + 249], 250);
    EXPECT_EQ(f.particleCell[250], (std::array<std::int16_t, 3>{10, 1, 1}));
    // The inscribed radius of a truncated octahedron is sqrt(3) / 2 of the half-edge, set by its
    // hexagonal faces. The width is that diameter, 8.66, over ten cells: 0.866.
    EXPECT_NEAR(f.cellWidth, 2.0f * 5.0f * 0.8660254f / 10.0f, 1e-5f);
    EXPECT_EQ(SharedNeighbourGrid().cellWidth, searchWidth);

    ConsoleCapture console;
    std::vector<float> many(3 * 30001, 0.0f);
    EXPECT_EQ(ProgramEndStatus([&] { BuildGridFixed(many, 3, 30001, Cube(5.0f), false); }), 1);
    EXPECT_NE(console.Screen().find("Too many atoms for gridding routines"), std::string::npos);
    // The limit of 30000 is itself allowed, and -1 is the status of a call that returned without
    // ending the program. All 30000 particles sit at the origin, so one cell has to grow to hold
    // them all.
    EXPECT_EQ(ProgramEndStatus([&] { BuildGridFixed(many, 3, 30000, Cube(5.0f), false); }), -1);
}

// ---- positions outside the box ----

// Particles placed anywhere in [-3.5, 3.5) on each axis: each is filed by its periodic image,
// so the searches still find exactly what the all-pairs minimum-image search finds.
class OutsideTheBox : public testing::TestWithParam<BoxCase> {};
TEST_P(OutsideTheBox, FindsTheAllPairsNeighboursOfParticlesFiledByTheirImages)
{
    const BoxCase& b = GetParam();
    Configuration c = RandomConfiguration(b.particles, b.truncated, 31, 3);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> shift(-1, 1);
    // Moves each coordinate by -2, 0 or 2, a whole edge, so the particle's periodic image stays
    // the same while its stored position may leave the box.
    for (int i = 1; i <= c.count(); ++i)
        for (int k = 0; k < 3; ++k) c.at(i)[k] += 2.0f * static_cast<float>(shift(random));
    BuildGrid(c.positions, 3, c.count(), b.box, b.truncated);
    const Matrix3 metric = MetricOf(b.box);
    const float cutoff = 0.9f * SharedNeighbourGrid().cellWidth;  // a window of three cells of six
    for (int i = 1; i <= c.count(); i += 3)
        ExpectSameAsAllPairs(c, metric, b.truncated, i, cutoff, 1, c.count(), b.name);
}
INSTANTIATE_TEST_SUITE_P(Boxes, OutsideTheBox,
                         testing::Values(BoxCase{"Cube", Cube(10.0f), false, 300},
                                         BoxCase{"Triclinic", BoxOf({9.0f, 0, 0}, {3.0f, 8.5f, 0}, {-2.0f, 2.5f, 8.0f}),
                                                 false, 300},
                                         BoxCase{"TruncatedOctahedron", Cube(10.0f), true, 300}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

struct FarCoordinateCase {
    const char* name;
    float x;
    int cell;  // with 5 cells per edge, worked out by hand from the periodic image
};
class FarCoordinate : public testing::TestWithParam<FarCoordinateCase> {};
TEST_P(FarCoordinate, LiesInTheCellOfItsImage)
{
    // Cube of half-edge 8: edge 16, trunc(4) + 1 = 5 cells per edge.
    Configuration c;
    c.Add({GetParam().x, 0.1f, -0.1f});
    c.Add({0.0f, 0.0f, 0.0f});
    BuildGrid(c.positions, 3, 2, Cube(8.0f), false);
    const NeighbourGrid& grid = SharedNeighbourGrid();
    ASSERT_EQ(grid.cellsPerEdge, 5);
    EXPECT_EQ(grid.particleCell[0][0], GetParam().cell);
    // A move has to file a coordinate exactly as a build does, so the same value is sent through
    // both routes.
    MoveInGrid(2, GetParam().x, 0.0f, 0.0f);
    EXPECT_EQ(grid.particleCell[1][0], GetParam().cell);
}
// Floats of 2^24 and more are all even numbers, which is why the huge values fold to image 0 and
// land in cell trunc(2.5) + 1 = 3. The folding has to stay in floating point, because converting
// such a value to int is undefined.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, FarCoordinate,
    testing::Values(FarCoordinateCase{"ExactlyOne", 1.0f, 5},           // 1.0 stays in cell n
                    FarCoordinateCase{"JustBeyondOne", 1.25f, 1},       // image -0.75: trunc(0.625) + 1
                    FarCoordinateCase{"ThreeAndAHalf", 3.5f, 2},        // image -0.5: trunc(1.25) + 1
                    FarCoordinateCase{"MinusOnePointTwo", -1.2f, 5},    // image 0.8: trunc(4.5) + 1
                    FarCoordinateCase{"MinusFive", -5.0f, 1},           // image -1: trunc(0) + 1
                    FarCoordinateCase{"Huge", 1e30f, 3},                // a multiple of 2: image 0, cell 3
                    FarCoordinateCase{"HugeNegative", -1e30f, 3},
                    FarCoordinateCase{"LargestFloat", 3.4e38f, 3}),
    [](const testing::TestParamInfo<FarCoordinateCase>& info) { return std::string(info.param.name); });

struct NotFiniteCase {
    const char* name;
    float value;
    int axis;
};
class NotFiniteCoordinate : public testing::TestWithParam<NotFiniteCase> {};
TEST_P(NotFiniteCoordinate, StopsEveryGridRoutineWithTheParticle)
{
    Configuration c = TieConfiguration();
    c.at(3)[GetParam().axis] = GetParam().value;
    ConsoleCapture console;
    EXPECT_EQ(ProgramEndStatus([&] { BuildGrid(c.positions, 3, c.count(), Cube(8.0f), false); }), 1);
    EXPECT_EQ(ProgramEndStatus([&] { BuildGridFixed(c.positions, 3, c.count(), Cube(8.0f), false); }), 1);
    // The move needs a valid grid that holds particle 3; otherwise it could stop for another
    // reason and the message counted below would be missing.
    Configuration fine = TieConfiguration();
    BuildGrid(fine.positions, 3, fine.count(), Cube(8.0f), false);
    std::array<float, 3> moved{0.1f, 0.1f, 0.1f};
    moved[GetParam().axis] = GetParam().value;
    EXPECT_EQ(ProgramEndStatus([&] { MoveInGrid(3, moved[0], moved[1], moved[2]); }), 1);
    const std::string screen = console.Screen();
    const std::string message = "Gridding error: particle 3 has a coordinate that is not a finite number";
    std::size_t times = 0;
    // Counts every occurrence, so the test fails if one of the three routines stays silent or
    // reports the particle twice.
    for (std::size_t at = screen.find(message); at != std::string::npos; at = screen.find(message, at + 1)) ++times;
    EXPECT_EQ(times, 3u) << screen;
}
INSTANTIATE_TEST_SUITE_P(Values, NotFiniteCoordinate,
                         testing::Values(NotFiniteCase{"NaNInX", std::nanf(""), 0},
                                         NotFiniteCase{"InfinityInY", INFINITY, 1},
                                         NotFiniteCase{"MinusInfinityInZ", -INFINITY, 2}),
                         [](const testing::TestParamInfo<NotFiniteCase>& info) { return std::string(info.param.name); });

TEST(BuildGrid, StopsForABoxThatIsNotFinite)
{
    Configuration c = TieConfiguration();
    ConsoleCapture console;
    Matrix3 box = Cube(8.0f);
    // An off-diagonal element is spoiled while the edges on the diagonal stay finite, so a check
    // of the diagonal alone would miss it.
    box(1, 2) = std::nanf("");
    EXPECT_EQ(ProgramEndStatus([&] { BuildGrid(c.positions, 3, c.count(), box, false); }), 1);
    box(1, 2) = INFINITY;
    EXPECT_EQ(ProgramEndStatus([&] { BuildGridFixed(c.positions, 3, c.count(), box, false); }), 1);
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find("Gridding error: the box vectors are not finite numbers"), std::string::npos) << screen;
}

}  // namespace
