// NeighbourDensity: the cell of a difference vector found by hand, the folding into the
// positive half, the centred grid against a plain full histogram, and the program's files.
#include "UsefulAnalyzeCfg/NeighbourDensity.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"
#include "../support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

namespace {

using Cell = std::tuple<int, int, int>;

struct PairCase {
    const char* name;
    std::array<float, 3> first, second;  // x_i (type A) and x_j (type B), reduced
    std::map<Cell, int> cells;           // (u, v, w) -> count; every other cell 0
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class TwoAtoms : public testing::TestWithParam<PairCase> {};

// nb = 5 on each axis, f = 0.5: u = nint(10 d).
TEST_P(TwoAtoms, CountInTheCellFoundByHand)
{
    const PairCase& c = GetParam();
    PairVectorGrid grid{{5, 5, 5}, {0.5f, 0.5f, 0.5f}};
    std::vector<float> xyz(c.first.begin(), c.first.end());
    xyz.insert(xyz.end(), c.second.begin(), c.second.end());
    std::vector<std::int64_t> counts(grid.Size(), 0);
    AddPairVectors(xyz, 0, 1, 1, 2, grid, counts, 2);
    std::vector<std::int64_t> expected(grid.Size(), 0);
    for (const auto& [cell, n] : c.cells) expected[grid.Index(std::get<0>(cell), std::get<1>(cell), std::get<2>(cell))] = n;
    EXPECT_EQ(counts, expected);
}

const PairCase kPairs[] = {
    // d = x_i - x_j = (-0.3, 0.2, -0.1): (-3, 2, -1), w < 0: counted at (3, -2, 1).
    {"negative_w_inverted", {0, 0, 0}, {0.3f, -0.2f, 0.1f}, {{{3, -2, 1}, 1}}},
    {"positive_w_as_it_is", {0.3f, -0.2f, 0.1f}, {0, 0, 0}, {{{3, -2, 1}, 1}}},
    // w = 0: both (u, v, 0) and (-u, -v, 0).
    {"plane_w_zero_twice", {0.2f, 0.1f, 0.02f}, {0, 0, 0}, {{{2, 1, 0}, 1}, {{-2, -1, 0}, 1}}},
    {"centre_gets_two", {0.01f, -0.02f, 0.03f}, {0, 0, 0}, {{{0, 0, 0}, 2}}},
    // 0.56 beyond the grid's reach of 0.55 along x: not counted.
    {"beyond_the_grid", {0.56f, 0, 0.2f}, {0, 0, 0}, {}},
    // Across the boundary: 0.95 - (-0.95) = 1.9 folds to -0.1.
    {"minimum_image", {0.95f, 0, 0.2f}, {-0.95f, 0, 0}, {{{-1, 0, 2}, 1}}},
    // 0.25 gives 2.5, rounded away from zero to 3.
    {"half_rounds_away_from_zero", {0.25f, 0, 0.1f}, {0, 0, 0}, {{{3, 0, 1}, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, TwoAtoms, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// One type: three atoms give three unordered pairs, each once (their vectors off the w = 0
// plane), never one per ordered pair.
TEST(PairVectors, SameTypeCountsEachPairOnce)
{
    PairVectorGrid grid{{4, 4, 4}, {1.0f, 1.0f, 1.0f}};
    const std::vector<float> xyz{0, 0, 0, 0.5f, 0, 0.25f, 0, 0.5f, 0.75f};
    std::vector<std::int64_t> counts(grid.Size(), 0);
    AddPairVectors(xyz, 0, 3, 0, 3, grid, counts, 1);
    std::int64_t total = 0;
    for (auto n : counts) total += n;
    EXPECT_EQ(total, 3);
    EXPECT_EQ(counts[grid.Index(2, 0, 1)], 1);   // x1 - x0 = (0.5, 0, 0.25) -> (2, 0, 1)
    EXPECT_EQ(counts[grid.Index(0, 2, 3)], 1);   // x2 - x0 -> (0, 2, 3)
    EXPECT_EQ(counts[grid.Index(-2, 2, 2)], 1);  // x2 - x1 = (-0.5, 0.5, 0.5) -> (-2, 2, 2)
}

// An inversion-symmetric arrangement of two types: the centred grid, rebuilt to the full
// grid, equals the plain histogram of every vector x_a - x_b and its inverse, counted by a
// loop over all pairs in either order; on any number of threads.
TEST(PairVectors, CentredGridIsThePositiveHalfOfThePlainGrid)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    std::vector<float> xyz;
    for (int k = 0; k < 40; ++k) {  // 20 of each type, each with its inverse
        const float p[3] = {uniform(random), uniform(random), uniform(random)};
        xyz.insert(xyz.end(), p, p + 3);
        xyz.insert(xyz.end(), {-p[0], -p[1], -p[2]});
    }
    const PairVectorGrid grid{{6, 5, 4}, {0.8f, 0.6f, 0.7f}};
    std::map<Cell, std::int64_t> plain;
    auto cell = [](float d, int nb, float f) { return static_cast<int>(std::round(d * nb / f)); };
    for (int a = 0; a < 40; ++a)
        for (int b = 40; b < 80; ++b)
            for (float sign : {1.0f, -1.0f}) {
                int c[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    c[k] = cell(sign * FoldReduced(xyz[3 * a + k] - xyz[3 * b + k]), grid.bins[k], grid.fraction[k]);
                    inside = inside && std::abs(c[k]) <= grid.bins[k];
                }
                if (inside) ++plain[{c[0], c[1], c[2]}];
            }
    for (int threads : ThreadCountsToCompare({1, 4})) {
        std::vector<std::int64_t> counts(grid.Size(), 0);
        AddPairVectors(xyz, 0, 40, 40, 80, grid, counts, threads);
        DensityGrid density = PairVectorDensity(counts, grid, Matrix3{}, 1, "");
        std::array<int, 3> n{};
        const std::vector<float> full = UnfoldCentredGrid(density, n);
        ASSERT_EQ(n, (std::array<int, 3>{13, 11, 9}));
        for (int u = -6; u <= 6; ++u)
            for (int v = -5; v <= 5; ++v)
                for (int w = -4; w <= 4; ++w) {
                    const auto found = plain.find({u, v, w});
                    const float expected = found == plain.end() ? 0.0f : static_cast<float>(found->second);
                    EXPECT_EQ(full[((u + 6) * 11 + (v + 5)) * 9 + (w + 4)], expected) << u << " " << v << " " << w;
                }
    }
}

TEST(PairVectors, CoveredFractionIsAtMostOne)
{
    EXPECT_FLOAT_EQ(CoveredFraction(2.0f, 8.0f), 0.25f);
    EXPECT_EQ(CoveredFraction(8.0f, 8.0f), 1.0f);
    EXPECT_EQ(CoveredFraction(20.0f, 8.0f), 1.0f);
}

// ---- the program ----

Matrix3 Box()
{
    Matrix3 box;
    box(0, 0) = 8;
    box(1, 1) = 6;
    box(2, 2) = 10;
    box(0, 1) = 1;  // b2 leans along x
    return box;
}

void WriteTwoAtoms(const TempDirectory& dir, const std::string& name, std::array<float, 3> second)
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    std::vector<float> xyz{0, 0, 0, second[0], second[1], second[2]};
    WriteAtomicConfiguration("pair", 0, 0, 0, 0, false, Box(), 2, 2, std::vector<int>{1, 1}, xyz, unit);
    ASSERT_TRUE(CloseUnit(unit));
}

// Largest distances 4, 3 and 20 against |b| = 8, sqrt 37 and 10: f = 0.5, 3/sqrt 37, 1; nb
// = 5, 3, 2. Configuration 1: type 2 at (0.3, -0.2, 0.1), d = x1 - x2 = (-0.3, 0.2, -0.1):
// u = nint(-3) = -3, v = nint(0.2 * 3 sqrt 37 / 3) = nint(1.217) = 1, w = nint(-0.2) = 0: the
// plane w = 0, cells (-3, 1, 0) and (3, -1, 0). Configuration 2: type 2 at (0, 0, -0.6), d =
// (0, 0, 0.6): w = nint(1.2) = 1, cell (0, 0, 1). Two configurations: each count / 2.
TEST(NeighbourDensityProgram, CentredGridOfTheMeanCounts)
{
    for (const char* types : {"1 2", "2 1"}) {
        TempDirectory dir;
        WriteTwoAtoms(dir, "pair.cfg1", {0.3f, -0.2f, 0.1f});
        WriteTwoAtoms(dir, "pair.cfg2", {0.0f, 0.0f, -0.6f});
        dir.Write("nd.par", std::string("4 3 20\n5 3 2\n") + types + "\n1\n2\npair\nout\n");
        const ProgramRun run = RunBuiltProgram("NeighbourDensity", {"nd"}, "", dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(" Processing pair.cfg2\n"), std::string::npos);
        DensityGrid g;
        std::string message;
        ASSERT_TRUE(ReadDensityGrid((dir / "out.g3d").string(), g, message)) << message;
        EXPECT_EQ(g.title, "pair");
        EXPECT_EQ(g.flag, kCentredGrid);
        EXPECT_EQ(g.counts, (std::array<int, 3>{11, 7, 3}));
        const float f2 = 3.0f / std::sqrt(37.0f);
        EXPECT_FLOAT_EQ(g.edges[0][0], 8.0f);  // 2 f1 b1 = 2 * 0.5 * (8, 0, 0)
        EXPECT_FLOAT_EQ(g.edges[1][0], 2.0f * f2 * 1.0f);
        EXPECT_FLOAT_EQ(g.edges[1][1], 2.0f * f2 * 6.0f);
        EXPECT_FLOAT_EQ(g.edges[2][2], 2.0f * 10.0f * 3.0f / 5.0f);  // 2 f3 b3 (nb3+1)/(2 nb3+1)
        PairVectorGrid grid{{5, 3, 2}, {}};
        std::vector<float> expected(g.values.size(), 0.0f);
        expected[grid.Index(-3, 1, 0)] = 0.5f;
        expected[grid.Index(3, -1, 0)] = 0.5f;
        expected[grid.Index(0, 0, 1)] = 0.5f;
        EXPECT_EQ(g.values, expected) << types;
    }
}

struct Failure {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class NeighbourDensityFailures : public testing::TestWithParam<Failure> {};

TEST_P(NeighbourDensityFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteTwoAtoms(dir, "pair.cfg", {0.3f, -0.2f, 0.1f});
    dir.Write("nd.par", f.answers);
    const ProgramRun run = RunBuiltProgram("NeighbourDensity", {"nd"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.g3d"));
}

const Failure kFailures[] = {
    {"zero_distance", "4 0 4\n", "must be positive"},
    {"negative_bins", "4 4 4\n5 -1 5\n", "must not be negative"},
    {"too_many_cells", "4 4 4\n1000 1000 1000\n", "Too many cells"},
    {"type_zero", "4 4 4\n5 5 5\n0 1\n", "at least 1"},
    {"type_not_in_configuration", "4 4 4\n5 5 5\n1 3\n1\n1\npair\nout\n", "Type 3 is not in pair.cfg, which has 2 types"},
    {"missing_configuration", "4 4 4\n5 5 5\n1 2\n1\n1\nnone\nout\n", " Error reading configurations"},
};

INSTANTIATE_TEST_SUITE_P(Answers, NeighbourDensityFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace

// ---- the pair search against the plain loop over all pairs ----

namespace {

struct NearRow {
    const char* name;
    std::array<double, 9> h;  // half-edge vectors as columns, row by row
    bool truncated;
    PairVectorGrid grid;
    bool sameType;
};

void PrintTo(const NearRow& r, std::ostream* os) { *os << r.name; }

class NearPairVectors : public testing::TestWithParam<NearRow> {};

TEST_P(NearPairVectors, SameCountsAsThePlainLoopOnAnyThreads)
{
    const NearRow& row = GetParam();
    Matrix3 box;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) box(r, c) = static_cast<float>(row.h[3 * r + c]);
    std::mt19937 random(77);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    while (xyz.size() < 3 * 2400) {
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        if (row.truncated && std::fabs(x) + std::fabs(y) + std::fabs(z) > 1.5f) continue;
        xyz.insert(xyz.end(), {x, y, z});
    }
    // Types 1 (0..900), 2 (900..1500) and 3 (1500..2400): 1 with itself, or 1 with 3.
    const int firstB = row.sameType ? 0 : 1500, endB = row.sameType ? 900 : 2400;
    std::vector<std::int64_t> plain(row.grid.Size(), 0);
    AddPairVectors(xyz, 0, 900, firstB, endB, row.grid, plain, 1);
    std::int64_t total = 0;
    for (auto c : plain) total += c;
    EXPECT_GT(total, 1000);  // the grid is not empty
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        std::vector<std::int64_t> near(row.grid.Size(), 0);
        AddNearPairVectors(xyz, 0, 900, firstB, endB, row.grid, box, near, threads);
        EXPECT_EQ(near, plain) << threads << " threads";
    }
}

const NearRow kNearRows[] = {
    {"CubeOtherType", {20, 0, 0, 0, 20, 0, 0, 0, 20}, false, {{8, 8, 8}, {0.3f, 0.3f, 0.3f}}, false},
    {"CubeSameType", {20, 0, 0, 0, 20, 0, 0, 0, 20}, false, {{6, 5, 4}, {0.25f, 0.3f, 0.2f}}, true},
    {"Triclinic", {18, 5, -4, 0, 16, 6, 0, 0, 15}, false, {{7, 6, 5}, {0.3f, 0.25f, 0.35f}}, false},
    {"TriclinicWholeEdge", {18, 5, -4, 0, 16, 6, 0, 0, 15}, false, {{4, 6, 5}, {1.0f, 0.2f, 0.3f}}, true},
    {"TruncatedOctahedron", {20, 0, 0, 0, 20, 0, 0, 0, 20}, true, {{5, 5, 5}, {0.3f, 0.3f, 0.3f}}, false},
    {"NoBinsAlongOneEdge", {20, 0, 0, 0, 20, 0, 0, 0, 20}, false, {{5, 0, 5}, {0.2f, 0.1f, 0.2f}}, false},
    {"GridSharedByTheThreads", {20, 0, 0, 0, 20, 0, 0, 0, 20}, false, {{90, 90, 90}, {0.2f, 0.2f, 0.2f}}, false},
};
INSTANTIATE_TEST_SUITE_P(Boxes, NearPairVectors, testing::ValuesIn(kNearRows),
                         [](const auto& info) { return info.param.name; });

// The program's grid is the same bytes on one thread and on eight.
TEST(NeighbourDensityProgram, SameGridOnOneThreadAndOnMany)
{
    TempDirectory dir;
    std::mt19937 random(78);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz(3 * 3000);
    for (float& x : xyz) x = uniform(random);
    Matrix3 box;
    box(0, 0) = 20, box(0, 1) = 5, box(1, 1) = 18, box(1, 2) = 4, box(2, 2) = 17;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / "tri.cfg").string(), ""), 0);
    WriteAtomicConfiguration("triclinic", 0, 0, 0, 0, false, box, 3000, 2, std::vector<int>{1200, 1800}, xyz, unit);
    ASSERT_TRUE(CloseUnit(unit));
    std::string grids[2];
    for (int run = 0; run < 2; ++run) {
        const std::string name = "r" + std::to_string(run);
        dir.Write(name + ".par", "6 5 4.5\n12 10 9\n2 1\n1\n1\ntri\n" + name + "\n");
        const ProgramRun result =
            RunBuiltProgram("NeighbourDensity", {name}, "", dir.path(), {{"OMP_NUM_THREADS", run == 0 ? "1" : "8"}});
        ASSERT_EQ(result.status, 0) << result.output;
        grids[run] = dir.Read(name + ".g3d");
    }
    EXPECT_EQ(grids[0], grids[1]);
    EXPECT_GT(grids[0].size(), 25u * 21 * 10);
}

}  // namespace
