// The pair search against a plain loop over all pairs: the same pairs, the same single-
// precision distances, on any number of threads, for every box shape and cut-off regime.
#include "config/PairVisitor.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/ThreadCounts.h"
#include "tests/support/BoxFixtures.h"
#include "tests/support/Crystals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <tuple>

namespace {

using Pair = std::tuple<int, int, float>;  // i > j, distance

// The oracle: every pair, measured as the plain loop measures it.
std::vector<Pair> PlainPairs(const std::vector<float>& xyz, const Matrix3& metric, bool truncated, float cutoff)
{
    // Only j < i is visited, so a pair appears once with the larger number first, and the cut-off
    // is strict: a distance equal to it is left out.
    std::vector<Pair> pairs;
    const int atoms = static_cast<int>(xyz.size() / 3);
    for (int i = 0; i < atoms; ++i)
        for (int j = 0; j < i; ++j) {
            const float r = PairDistance(&xyz[3 * i], &xyz[3 * j], metric, truncated);
            if (r < cutoff) pairs.emplace_back(i, j, r);
        }
    // Tuples order by i, then j, then distance. SearchPairs sorts the same way, so the two lists
    // can be compared element by element.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Brings the result of the search into the form PlainPairs returns. Each thread appends to a
// vector of its own, so the visitor needs no lock; the vectors are joined and sorted afterwards
// because the order in which pairs arrive depends on how the work was shared.
std::vector<Pair> SearchPairs(const std::vector<float>& xyz, const Matrix3& metric, bool truncated, float cutoff,
                              int threads)
{
    const PairSearch search(xyz, static_cast<int>(xyz.size() / 3), metric, truncated, cutoff);
    // The empty vector is the starting value of a thread's local result, and the call hands these
    // locals back. Its type must match the visitor's first parameter.
    const auto perThread = search.VisitPairs(
        std::vector<Pair>{}, [](std::vector<Pair>& local, int i, int j, float r) { local.emplace_back(i, j, r); },
        threads);
    std::vector<Pair> pairs;
    for (const auto& local : perThread) pairs.insert(pairs.end(), local.begin(), local.end());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// A box with its particle count and cut-off. Reduced coordinates run from -1 to 1 along the
// half-edges, so a half-edge of 10 stands for an edge of 20.
struct BoxCase {
    const char* name;
    std::array<double, 9> halfEdges;  // columns are the half-edge vectors
    bool truncated;
    int atoms;
    float cutoff;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// Draws reproducible positions in reduced coordinates: the same case and seed give the same list.
// At least two atoms are needed, since the two face positions are written into particles 0 and 1
// without a check.
std::vector<float> RandomReduced(const BoxCase& c, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    while (static_cast<int>(xyz.size()) < 3 * c.atoms) {
        // Separate declarators are evaluated from left to right, which fixes which draw becomes x,
        // y and z. As arguments of one call their order would be unspecified and could differ
        // between compilers.
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        // Rejection keeps the draws uniform inside the truncated octahedron, which fills half of
        // the cube, so about every second triple is thrown away. The loop counts accepted
        // coordinates, not draws.
        if (c.truncated && std::fabs(x) + std::fabs(y) + std::fabs(z) > 1.5f) continue;
        xyz.insert(xyz.end(), {x, y, z});
    }
    // Index 0 is x of particle 0 and index 4 is y of particle 1, so one particle sits on an upper
    // face and another on a lower one, where a cell index is most easily off by one.
    xyz[0] = 1.0f;  // on the faces of the box
    xyz[4] = -1.0f;
    return xyz;
}

// The parameterised tests on this fixture run once for each row of kBoxes.
class PairSearchBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(PairSearchBoxes, VisitsThePairsOfThePlainLoopWithTheirDistances)
{
    const BoxCase& c = GetParam();
    const std::vector<float> xyz = RandomReduced(c, 777);
    const Matrix3 metric = MetricOf(c.halfEdges);
    const std::vector<Pair> expected = PlainPairs(xyz, metric, c.truncated, c.cutoff);
    // Guards against an agreement that means nothing: two nearly empty lists would match whatever
    // the search did.
    ASSERT_GT(expected.size(), 200u);
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        const std::vector<Pair> found = SearchPairs(xyz, metric, c.truncated, c.cutoff, threads);
        // The sizes are compared first so that a mismatch reports two numbers. The lists are then
        // compared inside EXPECT_TRUE, which keeps thousands of tuples out of the failure message.
        ASSERT_EQ(found.size(), expected.size()) << threads << " threads";
        EXPECT_TRUE(found == expected) << threads << " threads";  // distances compared exactly
    }
}

// The cut-offs are chosen against the box. With half-edge 10, a cut-off of 2.5 is an eighth of the
// edge, and 10 just reaches the half box; 9 exceeds the half-edge of 6. In the truncated
// octahedron the hexagonal faces lie 15 / sqrt(3) = 8.66 from the centre, so 8.6 stays barely
// inside them. The first row has density 2000 / 8000 = 0.25, about 16 neighbours per particle and
// some 16000 pairs.
const BoxCase kBoxes[] = {
    {"cubic_small_cutoff", {10, 0, 0, 0, 10, 0, 0, 0, 10}, false, 2000, 2.5f},
    {"cubic_cutoff_half_box", {10, 0, 0, 0, 10, 0, 0, 0, 10}, false, 800, 10.0f},
    {"cubic_cutoff_beyond_half_box", {6, 0, 0, 0, 6, 0, 0, 0, 6}, false, 300, 9.0f},
    {"triclinic", {9, 2.5, 1.5, 0, 8, -2, 0, 0, 11}, false, 2000, 3.0f},
    {"long_thin", {30, 0, 0, 0, 5, 0, 0, 0, 5}, false, 1500, 4.0f},
    {"truncated_octahedron", {10, 0, 0, 0, 10, 0, 0, 0, 10}, true, 2000, 2.5f},
    {"truncated_octahedron_large_cutoff", {10, 0, 0, 0, 10, 0, 0, 0, 10}, true, 1000, 8.6f},
};

// The case name becomes the last part of the test name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, PairSearchBoxes, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The particles around points of another set: every particle within the cut-off of each
// point is offered, none twice, and each point is finished once, by one thread.
TEST_P(PairSearchBoxes, VisitAroundOffersEveryParticleWithinTheCutoffOfEachPoint)
{
    const BoxCase& c = GetParam();
    const std::vector<float> xyz = RandomReduced(c, 777);
    std::vector<float> points = RandomReduced(c, 4242);
    // The smallest case has 300 atoms, so this only shortens the list. With fewer atoms it would
    // pad the list with points at the origin.
    points.resize(3 * 300);
    // These replace points 10 to 12 and lie outside the box, by up to twice its half-edge.
    // 1.0000001f becomes the first float above 1, the smallest possible step over a face.
    const float odd[][3] = {{1.9f, -1.7f, 0.3f}, {1.0000001f, -1.0f, 0.5f}, {-0.2f, 0.1f, 2.0f}};
    for (int k = 0; k < 3; ++k) std::copy(odd[k], odd[k] + 3, &points[3 * (10 + k)]);
    const int pointCount = static_cast<int>(points.size() / 3), atoms = static_cast<int>(xyz.size() / 3);
    const Matrix3 metric = MetricOf(c.halfEdges);
    // Serves both for the expected lists and for sifting what the search offers. VisitAround may
    // offer particles beyond the cut-off, so the caller has to measure for itself.
    auto within = [&](int point, int particle) {
        return std::sqrt(MinimumImageSquare(metric, c.truncated, &points[3 * point], &xyz[3 * particle])) < c.cutoff;
    };
    // The particle numbers of a point come out ascending here, which is why the offers are sorted
    // before they are compared.
    std::vector<std::vector<int>> expected(pointCount);
    std::size_t total = 0;
    for (int p = 0; p < pointCount; ++p)
        for (int j = 0; j < atoms; ++j)
            if (within(p, j)) expected[p].push_back(j), ++total;
    ASSERT_GT(total, 200u);
    const PairSearch search(xyz, atoms, metric, c.truncated, c.cutoff);
    for (int threads : ThreadCountsToCompare({1, 3})) {
        // The state of one thread: offered collects the particles of the point in hand, and done
        // keeps the finished points. This works only if a thread finishes one point before it is
        // offered particles for the next.
        struct Local {
            std::vector<int> offered;
            std::vector<std::pair<int, std::vector<int>>> done;
        };
        const auto perThread = search.VisitAround(
            points, pointCount, Local{}, [&](Local& local, int, int particle, const float* position) {
                // The position handed over must be the particle's coordinates as stored, not those
                // of a periodic image.
                EXPECT_TRUE(std::equal(position, position + 3, &xyz[3 * particle]));
                local.offered.push_back(particle);
            },
            [&](Local& local, int point) {
                std::vector<int> found;
                // Sorting puts equal numbers next to each other, so adjacent_find detects a
                // particle that was offered twice through different cells or images.
                std::sort(local.offered.begin(), local.offered.end());
                EXPECT_TRUE(std::adjacent_find(local.offered.begin(), local.offered.end()) == local.offered.end())
                    << "a particle offered twice around point " << point;
                for (int j : local.offered)
                    if (within(point, j)) found.push_back(j);
                // Without this the next point on the same thread would inherit these particles and
                // report them as duplicates or false neighbours.
                local.offered.clear();
                local.done.emplace_back(point, found);
            },
            threads);
        std::vector<std::vector<int>> found(pointCount);
        std::vector<int> finished(pointCount, 0);
        for (const Local& local : perThread)
            for (const auto& [point, particles] : local.done) {
                ++finished[point];
                found[point] = particles;
            }
        // A count of 1 everywhere also covers points without neighbours: they too must be
        // finished, and no two threads may finish the same one.
        EXPECT_EQ(finished, std::vector<int>(pointCount, 1)) << threads << " threads";
        EXPECT_TRUE(found == expected) << threads << " threads";
    }
}

// The slots and every candidate, in the order offered, do not depend on the number of threads
// that filled the cells.
TEST_P(PairSearchBoxes, FilledTheSameWayOnAnyThreads)
{
    const BoxCase& c = GetParam();
    const std::vector<float> xyz = RandomReduced(c, 91);
    const int atoms = static_cast<int>(xyz.size() / 3);
    const Matrix3 metric = MetricOf(c.halfEdges);
    std::vector<int> particles(atoms);
    // With the identity as input, BySlot returns the particle number held in each slot, which
    // makes the filling itself comparable.
    for (int i = 0; i < atoms; ++i) particles[i] = i;
    using Offered = std::tuple<int, int, float, bool>;
    // The thread count goes to the constructor, while the visit runs on one thread. A difference
    // between two results can therefore only come from filling the cells, and offered.at(0) holds
    // the complete list.
    auto fill = [&](int threads) {
        const PairSearch search(xyz, atoms, metric, c.truncated, c.cutoff, threads);
        const auto offered = search.VisitCandidates(
            std::vector<Offered>{},
            [](std::vector<Offered>& local, const PairCandidate& pair) {
                local.emplace_back(pair.slotA, pair.slotB, pair.square, pair.exact);
            },
            1);
        return std::make_pair(search.BySlot<int>(particles), offered.at(0));
    };
    const auto one = fill(1);
    ASSERT_GT(one.second.size(), 200u);
    // Nothing is sorted here on purpose: the order of the candidates and the slot numbers must
    // agree too, and the squares bit for bit.
    for (int threads : {2, 3, 8}) EXPECT_TRUE(fill(threads) == one) << threads << " threads";
}

// cellOf[i] is the cell of item i and must lie in 0 to cells - 1, since it is used as an index
// without a check.
struct CellSortCase {
    const char* name;
    int cells;
    std::vector<int> cellOf;
};

void PrintTo(const CellSortCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> RandomCells(int items, int cells, unsigned seed)
{
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence cells - 1; cells must be at least 1.
    std::uniform_int_distribution<int> cell(0, cells - 1);
    std::vector<int> cellOf(items);
    for (int& c : cellOf) c = cell(random);
    return cellOf;
}

class CellSort : public testing::TestWithParam<CellSortCase> {};

// The counting sort against a stable sort of the item numbers by cell.
TEST_P(CellSort, StableOrderAndCellStartsOnAnyThreads)
{
    const CellSortCase& c = GetParam();
    std::vector<int> expected(c.cellOf.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    // Stability keeps items of one cell in ascending item number, the order the parallel sort must
    // reproduce on any number of threads.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return c.cellOf[a] < c.cellOf[b]; });
    // One entry more than there are cells, so that the items of cell k stand in order from
    // start[k] up to, but not including, start[k + 1], for the last cell as well.
    std::vector<int> expectedStart(static_cast<std::size_t>(c.cells) + 1, 0);
    // Counts are stored one place up, so the running sum below turns them directly into starts.
    // For cellOf {1, 0, 1} and two cells the counts are {0, 1, 2}, the starts {0, 1, 3} and the
    // order {1, 0, 2}.
    for (int cell : c.cellOf) ++expectedStart[cell + 1];
    for (int k = 0; k < c.cells; ++k) expectedStart[k + 1] += expectedStart[k];
    for (int threads : {1, 2, 3, 8}) {
        pair_search_detail::Buffer<int> start, order;
        pair_search_detail::SortByCell(c.cellOf, c.cells, threads, start, order);
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected) << threads << " threads";
        EXPECT_EQ(std::vector<int>(start.begin(), start.end()), expectedStart) << threads << " threads";
    }
}

// Uneven loads and extremes. With 3000 items in 20000 cells at least 17000 cells are empty; with
// 500 items in cell 17 the starts are 0 up to index 17 and 500 from index 18; with no items the
// order is empty and the 28 starts are zero.
const CellSortCase kCellSorts[] = {
    {"crowded_cells", 40, RandomCells(5000, 40, 3)},
    {"mostly_empty_cells", 20000, RandomCells(3000, 20000, 5)},
    {"all_in_one_cell", 64, std::vector<int>(500, 17)},
    {"all_in_the_last_cell", 9, std::vector<int>(100, 8)},
    {"fewer_cells_than_threads", 2, RandomCells(300, 2, 7)},
    {"no_items", 27, {}},
    {"one_cell", 1, std::vector<int>(50, 0)},
};

INSTANTIATE_TEST_SUITE_P(Distributions, CellSort, testing::ValuesIn(kCellSorts),
                         [](const testing::TestParamInfo<CellSortCase>& info) { return std::string(info.param.name); });

TEST(PairSearch, VisitAroundOffersASingleParticle)
{
    const std::vector<float> one{0.5f, -0.25f, 0.9f}, points{0.45f, -0.2f, 0.95f, -0.9f, 0.0f, 0.0f};
    const PairSearch search(one, 1, MetricOf({10, 0, 0, 0, 10, 0, 0, 0, 10}), false, 2.0f);
    // Filled by reference from the visitor, which is possible without a lock because the visit
    // below uses one thread.
    std::vector<std::pair<int, float>> offered;
    search.VisitAround(
        points, 2, 0, [&](int&, int point, int particle, const float* x) { offered.emplace_back(point, x[2] + particle); },
        [](int&, int) {}, 1);
    ASSERT_FALSE(offered.empty());
    // Particle and first point differ by 0.05 on each axis, 0.5 in length, so they are 0.87 apart
    // and within the cut-off of 2. The particle number is added to the z coordinate: anything but
    // particle 0 at z = 0.9 changes the sum. Only the first offer is examined, as further ones are
    // allowed.
    EXPECT_EQ(offered.front(), std::make_pair(0, 0.9f));
}

// Cut-offs across the regimes of the cells (windows narrower than the box, exactly as wide,
// wider), with points inside the box and beyond twice its size: the particles within the
// cut-off of every point are all offered.
TEST(PairSearch, VisitAroundFindsEveryNeighbourForEveryCutoff)
{
    // The cut-off of 0 is a placeholder that is not read; the loop below supplies the values.
    const BoxCase c{"triclinic", {18, 5, -4, 0, 16, 6, 0, 0, 15}, false, 900, 0};
    const std::vector<float> xyz = RandomReduced(c, 77);
    std::vector<float> points = RandomReduced(c, 78);
    // Index 7 is y of point 2. The inner loop sets it back to 0.5 in a copy, so both variants
    // differ in this one coordinate.
    points[7] = 2.5f;  // a point far outside: every particle is offered to every point
    const Matrix3 metric = MetricOf(c.halfEdges);
    for (bool outside : {false, true})
        for (float cutoff : {3.0f, 6.0f, 9.0f, 10.0f, 10.637f, 11.0f, 14.0f}) {
            const std::vector<float>& around = points;
            std::vector<float> inside(points);
            inside[7] = 0.5f;
            const std::vector<float>& p = outside ? around : inside;
            long expected = 0;
            for (int a = 0; a < 900; ++a)
                for (int j = 0; j < 900; ++j)
                    if (std::sqrt(MinimumImageSquare(metric, false, &p[3 * a], &xyz[3 * j])) < cutoff) ++expected;
            const PairSearch search(xyz, 900, metric, false, cutoff);
            // The starting value 0L makes the local result a long, as the visitors' long&
            // requires; a plain 0 would make it an int.
            const auto perThread = search.VisitAround(
                p, 900, 0L,
                [&](long& found, int a, int, const float* x) {
                    if (std::sqrt(MinimumImageSquare(metric, false, &p[3 * a], x)) < cutoff) ++found;
                },
                [](long&, int) {}, 3);
            long found = 0;
            for (long f : perThread) found += f;
            // Only totals are compared here; which particle belongs to which point is checked by
            // the test over the box cases.
            EXPECT_EQ(found, expected) << "cut-off " << cutoff << (outside ? ", a point outside" : "");
        }
}

// Positions that lie outside the box (as a file may hold them) or far beyond it: the pairs
// and distances are still those of the plain loop.
struct OddPositions {
    const char* name;
    float x, y, z;
};

void PrintTo(const OddPositions& c, std::ostream* os) { *os << c.name; }

class PairSearchOddPositions : public testing::TestWithParam<OddPositions> {};

TEST_P(PairSearchOddPositions, AreMeasuredAsThePlainLoopMeasuresThem)
{
    const OddPositions& odd = GetParam();
    const BoxCase c{"cube", {8, 0, 0, 0, 8, 0, 0, 0, 8}, false, 1500, 2.0f};
    std::vector<float> xyz = RandomReduced(c, 31);
    // Ten particles share the odd position, so their 45 mutual pairs have a coordinate difference
    // of zero however large the coordinates are.
    for (int k = 10; k < 20; ++k) {
        xyz[3 * k] = odd.x;
        xyz[3 * k + 1] = odd.y;
        xyz[3 * k + 2] = odd.z;
    }
    const Matrix3 metric = MetricOf(c.halfEdges);
    EXPECT_TRUE(SearchPairs(xyz, metric, false, c.cutoff, 3) == PlainPairs(xyz, metric, false, c.cutoff));
}

// Near 1e30 neighbouring floats are about 7.6e22 apart, so nothing is left of a position within
// the box, and 3.4e38 is just below the largest float. A cell number computed from such values
// without care would not fit an int.
const OddPositions kOddPositions[] = {
    {"just_beyond_the_faces", 1.0000001f, -1.0000001f, 1.5f},
    {"within_two_box_lengths", 1.9f, -1.7f, 0.3f},
    {"far_beyond_the_box", 1e30f, -1e30f, 3.0f},
    {"largest_finite", 3.4e38f, -3.4e38f, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Positions, PairSearchOddPositions, testing::ValuesIn(kOddPositions),
                         [](const testing::TestParamInfo<OddPositions>& info) { return std::string(info.param.name); });

TEST(PairSearch, NonFiniteCoordinateStopsWithTheParticleNumber)
{
    TempDirectory dir;
    std::vector<float> xyz(30, 0.25f);
    // Index 13 = 3 * 4 + 1 is y of the fifth particle. The message counts from one and therefore
    // says 5.
    xyz[13] = std::nanf("");
    // Constructing the search is enough: the coordinates are checked before any visit.
    const StopResult stop = CaptureStop(dir, [&] {
        PairSearch search(xyz, 10, MetricOf({5, 0, 0, 0, 5, 0, 0, 0, 5}), false, 1.0f);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("Particle 5 has a coordinate that is not a finite number"), std::string::npos)
        << stop.output;
}

TEST(PairSearch, NeighbourCountsOfASimpleCubicLattice)
{
    // 6 x 6 x 6 sites of spacing 1 in a cube of edge 6: within 1.05 six neighbours, within
    // 1.5 also the 12 face diagonals, within 1.8 also the 8 body diagonals.
    const int n = 6;
    const std::vector<float> xyz = crystals::SimpleCubicSites(n, crystals::kCentredOffset);
    const Matrix3 metric = MetricOf({3, 0, 0, 0, 3, 0, 0, 0, 3});
    // Each cut-off lies between two shells at 1, sqrt(2) = 1.414, sqrt(3) = 1.732 and 2, so
    // rounding cannot move a neighbour across it.
    const std::pair<float, int> shells[] = {{1.05f, 6}, {1.5f, 18}, {1.8f, 26}};
    for (const auto& [cutoff, neighbours] : shells) {
        const PairSearch search(xyz, n * n * n, metric, false, cutoff);
        for (int threads : ThreadCountsToCompare({1, 4})) {
            const auto perThread = search.VisitPairs(
                std::vector<int>(n * n * n, 0),
                [](std::vector<int>& count, int i, int j, float) {
                    // A pair is visited once, so both ends are counted here. For the first cut-off
                    // this makes 216 * 6 / 2 = 648 visits.
                    ++count[i];
                    ++count[j];
                },
                threads);
            std::vector<int> total(n * n * n, 0);
            for (const auto& local : perThread)
                for (std::size_t k = 0; k < total.size(); ++k) total[k] += local[k];
            // Asks that all 216 sites have the same count; a right average with some sites too
            // high and others too low would not pass.
            EXPECT_EQ(std::count(total.begin(), total.end(), neighbours), n * n * n)
                << "cut-off " << cutoff << ", " << threads << " threads";
        }
    }
}

// A lattice puts thousands of pairs at exactly the lattice distances; cut-offs at, just below
// and just above them show that no pair is lost or added by the Cartesian filter's rounding.
struct LatticeCutoff {
    const char* name;
    float cutoff;
};

void PrintTo(const LatticeCutoff& c, std::ostream* os) { *os << c.name; }

class PairSearchLatticeCutoffs : public testing::TestWithParam<LatticeCutoff> {};

TEST_P(PairSearchLatticeCutoffs, MatchThePlainLoop)
{
    const int n = 20;  // spacing 1 in a cube of edge 20
    const std::vector<float> xyz = crystals::SimpleCubicSites(n, crystals::kCentredOffset);
    const Matrix3 metric = MetricOf({10, 0, 0, 0, 10, 0, 0, 0, 10});
    const float cutoff = GetParam().cutoff;
    // The plain loop's pairs within the largest cut-off of the table, measured once (every row
    // would otherwise repeat the 32 million distances); a row keeps those below its own cut-off.
    static const std::vector<Pair> within = PlainPairs(xyz, metric, false, std::nextafter(2.0f, 3.0f));
    // The shared list reaches one float beyond 2, so that pairs at exactly 2 pass its strict
    // comparison. A row with a larger cut-off would be compared with an incomplete list, so it has
    // to fail here.
    ASSERT_LE(cutoff, std::nextafter(2.0f, 3.0f));
    std::vector<Pair> expected;
    // copy_if keeps the order, so the selection is still sorted as SearchPairs sorts its result.
    std::copy_if(within.begin(), within.end(), std::back_inserter(expected),
                 [cutoff](const Pair& pair) { return std::get<2>(pair) < cutoff; });
    EXPECT_TRUE(SearchPairs(xyz, metric, false, cutoff, 4) == expected) << expected.size() << " pairs expected";
}

// The shells lie at 1, sqrt(2), sqrt(3) and 2. Because the comparison is strict, a pair measured
// at exactly 1 is outside the cut-off 1 and inside the next float above it.
const LatticeCutoff kLatticeCutoffs[] = {
    {"below_the_first_shell", std::nextafter(1.0f, 0.0f)},
    {"at_the_first_shell", 1.0f},
    {"above_the_first_shell", std::nextafter(1.0f, 2.0f)},
    {"at_the_second_shell", std::sqrt(2.0f)},
    {"above_the_second_shell", std::nextafter(std::sqrt(2.0f), 2.0f)},
    {"at_the_fourth_shell", 2.0f},
};

INSTANTIATE_TEST_SUITE_P(Cutoffs, PairSearchLatticeCutoffs, testing::ValuesIn(kLatticeCutoffs),
                         [](const testing::TestParamInfo<LatticeCutoff>& info) { return std::string(info.param.name); });

TEST(PairSearch, CandidateDifferenceIsTheMinimumImage)
{
    // Across the face: x_i - x_j = 1.8 folds to -0.2.
    const std::vector<float> xyz{-0.9f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f};
    const Matrix3 metric = MetricOf({5, 0, 0, 0, 5, 0, 0, 0, 5});
    const PairSearch search(xyz, 2, metric, false, 2.0f);
    const auto perThread = search.VisitCandidates(
        std::vector<PairCandidate>{}, [](std::vector<PairCandidate>& local, const PairCandidate& pair) {
            local.push_back(pair);
        },
        1);
    ASSERT_EQ(perThread.at(0).size(), 1u);
    const PairCandidate& pair = perThread[0][0];
    EXPECT_EQ(pair.i(), 1);
    EXPECT_EQ(pair.j(), 0);
    // -0.2 in reduced coordinates times the half-edge of 5 gives the distance of 1 expected below.
    EXPECT_NEAR(pair.Difference()[0], -0.2f, 1e-6f);
    EXPECT_NEAR(pair.Distance(), 1.0f, 1e-5f);
    // The square of a candidate is good only to the tolerance of the search, so it gets a wider
    // margin than Distance().
    EXPECT_NEAR(std::sqrt(pair.square), 1.0f, search.tolerance() + 1e-5f);
}

TEST(PairSearch, FewerThanTwoParticlesVisitNothing)
{
    const Matrix3 metric = MetricOf({5, 0, 0, 0, 5, 0, 0, 0, 5});
    // With no particles the coordinate vector is empty, and the search must not read from it.
    for (int atoms : {0, 1}) {
        const std::vector<float> xyz(3 * atoms, 0.0f);
        const PairSearch search(xyz, atoms, metric, false, 3.0f);
        const auto perThread = search.VisitPairs(0, [](int& n, int, int, float) { ++n; }, 2);
        int total = 0;
        for (int n : perThread) total += n;
        EXPECT_EQ(total, 0) << atoms;
    }
}

}  // namespace
