// g(r, cos theta) of PairAngle called directly: the fcc lattice, atoms placed by hand with
// their normalisation in closed form, an ideal gas, and the plain loop over all pairs.
#include "UsefulAnalyzeCfg/AngularPairs.h"
#include "UsefulAnalyzeCfg/Coordination.h"
#include "config/ConfigurationSeries.h"

#include "CountsFixtures.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ThreadCounts.h"

#include <cmath>
#include <map>

namespace {

template <class T>
std::string RowName(const testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

PairAngleSetup SetupFor(const TestAtoms& t, int central, int neighbour, int direction, float rMax, float dr, int points)
{
    PairAngleSetup setup = PairAngleGrid(rMax, dr, points);
    setup.central = AtomsOfTypeRange(t.atomsOfType, central);
    setup.neighbour = AtomsOfTypeRange(t.atomsOfType, neighbour);
    setup.direction = AtomsOfTypeRange(t.atomsOfType, direction);
    setup.metric = t.Metric();
    return setup;
}

struct GridCase {
    const char* name;
    float rMax, dr;
    int points;
    int rBins, cosinePoints;
    float spacing;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class PairAngleGrids : public testing::TestWithParam<GridCase> {};

TEST_P(PairAngleGrids, BinsAndPoints)
{
    const GridCase& c = GetParam();
    const PairAngleSetup setup = PairAngleGrid(c.rMax, c.dr, c.points);
    EXPECT_EQ(setup.rBins, c.rBins);
    EXPECT_EQ(setup.cosinePoints, c.cosinePoints);
    EXPECT_FLOAT_EQ(setup.cosineSpacing, c.spacing);
}

const GridCase kGrids[] = {
    {"plain", 10.0f, 0.25f, 5, 40, 5, 0.5f},
    {"half_a_bin_rounds_up", 1.25f, 0.5f, 2, 3, 2, 2.0f},
    {"more_r_bins_than_the_table", 30.0f, 0.1f, 9, 250, 9, 0.25f},
    {"more_points_than_the_table", 2.0f, 0.5f, 200, 4, 180, 2.0f / 179.0f},
};

INSTANTIATE_TEST_SUITE_P(Answers, PairAngleGrids, testing::ValuesIn(kGrids), RowName<GridCase>);

TEST(AtomsOfTypeRange, TheTypesAtomsOrAllForTypeZero)
{
    const std::vector<int> counts{3, 0, 2};
    EXPECT_EQ(AtomsOfTypeRange(counts, 0).first, 1);
    EXPECT_EQ(AtomsOfTypeRange(counts, 0).last, 5);
    EXPECT_EQ(AtomsOfTypeRange(counts, 1).last, 3);
    EXPECT_EQ(AtomsOfTypeRange(counts, 2).count(), 0);
    EXPECT_EQ(AtomsOfTypeRange(counts, 3).first, 4);
    EXPECT_EQ(AtomsOfTypeRange(counts, 3).last, 5);
}

// In the first shell of fcc, about the direction to one nearest neighbour, the cosines
// +1, 1/2, 0, -1/2, -1 hold 1, 4, 2, 4, 1 of the 12 neighbours.
TEST(PairAngleOfFcc, FirstShellAboutOneNeighbour)
{
    const TestAtoms t = Fcc(8);
    const PairAngleSetup setup = SetupFor(t, 0, 0, 0, 1.7f, 0.1f, 5);
    PairAngleCounts counts;
    AddPairAngles(t.xyz, t.atoms(), t.box, false, setup, counts);
    const int perCentral[5] = {1, 4, 2, 4, 1};
    for (int ir = 1; ir <= setup.rBins; ++ir)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(counts(ir, k, 5), ir == 14 ? 256 * perCentral[k] : 0) << "ir " << ir << " k " << k;
    EXPECT_EQ(counts.centralAtoms, 256);
    EXPECT_EQ(counts.withoutDirection, 0);
}

// ---- atoms placed by hand ----

struct HandCase {
    const char* name;
    std::vector<int> types;
    std::vector<std::array<float, 3>> positions;
    int central, neighbour, direction;
    float rMax;
    std::map<std::pair<int, int>, int> histogram;  // (ir, k) -> count; dr 1, three cosine points
    int used, without;
    int neighbourAtoms;
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class PairAngleByHand : public testing::TestWithParam<HandCase> {};

TEST_P(PairAngleByHand, CountsAndNormalisation)
{
    const HandCase& c = GetParam();
    const TestAtoms t = Placed(c.types, c.positions);
    const PairAngleSetup setup = SetupFor(t, c.central, c.neighbour, c.direction, c.rMax, 1.0f, 3);
    PairAngleCounts counts;
    AddPairAngles(t.xyz, t.atoms(), t.box, false, setup, counts);
    for (int ir = 1; ir <= setup.rBins; ++ir)
        for (int k = 0; k < 3; ++k) {
            const auto it = c.histogram.find({ir, k});
            EXPECT_EQ(counts(ir, k, 3), it == c.histogram.end() ? 0 : it->second) << "ir " << ir << " k " << k;
        }
    EXPECT_EQ(counts.centralAtoms, c.used);
    EXPECT_EQ(counts.withoutDirection, c.without);

    // G = f H / D, D = (ir^2 + 1/12) Nc Nn 2 pi dc dr^3 / V with dc = dr = 1, V = 1000 and
    // f = 2 at the end points; Nc counts the central atoms that had a direction.
    std::vector<std::string> notes;
    const std::vector<float> g = NormalisePairAngles(counts, setup, 1, c.neighbourAtoms, 1000.0f, notes);
    EXPECT_TRUE(notes.empty());
    for (int ir = 1; ir <= setup.rBins; ++ir)
        for (int k = 0; k < 3; ++k) {
            const auto it = c.histogram.find({ir, k});
            const double h = it == c.histogram.end() ? 0 : it->second;
            const double d = (ir * ir + 1.0 / 12.0) * c.used * c.neighbourAtoms * 2.0 * M_PI / 1000.0;
            EXPECT_NEAR(g[(ir - 1) * 3 + k], (k == 1 ? 1.0 : 2.0) * h / d, 1e-5 * h / d) << "ir " << ir << " k " << k;
        }
}

const HandCase kHandCases[] = {
    // A (type 1) at the origin, B and C (type 2) at (2, 0, 0) and (0, 3, 0): about A the
    // direction is to B; B lies at cos 1, C at cos 0.
    {"one_central_atom", {1, 2}, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, 1, 2, 2, 4.0f, {{{2, 2}, 1}, {{3, 1}, 1}}, 1, 0, 2},
    // Every atom central, neighbour and direction: each nearest lands at cos 1 at its own
    // distance. B (direction to A) sees C at sqrt 13 (bin 4) with cos 2/sqrt 13 = 0.55 (point
    // 2); C (direction to A) sees B at cos 3/sqrt 13 = 0.83 (point 2).
    {"every_atom", {1, 2}, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, 0, 0, 0, 4.0f,
     {{{2, 2}, 2}, {{3, 1}, 1}, {{3, 2}, 1}, {{4, 2}, 2}}, 3, 0, 3},
    // A second type-1 atom at (0, 0, -3) has no type-2 atom within 3.5: it is left out (not
    // given A's direction, which would put A at cos 0); A sees it at r 3, cos 0.
    {"central_atom_without_direction", {2, 2}, {{0, 0, 0}, {0, 0, -3}, {2, 0, 0}, {0, 3, 0}}, 1, 0, 2, 3.5f,
     {{{2, 2}, 1}, {{3, 1}, 2}}, 1, 1, 4},
};

INSTANTIATE_TEST_SUITE_P(Atoms, PairAngleByHand, testing::ValuesIn(kHandCases), RowName<HandCase>);

TEST(PairAngleNormalisation, NothingToDivideByGivesZeroWithANote)
{
    // The direction type has no atom within rmax of any central atom.
    const TestAtoms t = Placed({1, 1}, {{0, 0, 0}, {4, 0, 0}});
    const PairAngleSetup setup = SetupFor(t, 1, 0, 2, 3.0f, 1.0f, 3);
    PairAngleCounts counts;
    AddPairAngles(t.xyz, t.atoms(), t.box, false, setup, counts);
    EXPECT_EQ(counts.withoutDirection, 1);
    std::vector<std::string> notes;
    const std::vector<float> g = NormalisePairAngles(counts, setup, 1, 2, 1000.0f, notes);
    EXPECT_EQ(g, std::vector<float>(9, 0.0f));
    EXPECT_EQ(notes.size(), 1u);
}

// An ideal gas: g is 1 at every cosine beyond the nearest neighbours.
TEST(PairAngleOfAnIdealGas, NearOneBeyondTheFirstShell)
{
    const TestAtoms t = RandomGas(4000, 8.0f, {4000}, 3);
    const PairAngleSetup setup = SetupFor(t, 0, 0, 0, 5.0f, 0.5f, 5);
    PairAngleCounts counts;
    AddPairAngles(t.xyz, t.atoms(), t.box, false, setup, counts);
    std::vector<std::string> notes;
    const std::vector<float> g = NormalisePairAngles(counts, setup, 1, 4000, 16.0f * 16.0f * 16.0f, notes);
    // The last bin, centred at rmax, gathers only its inner half.
    for (int ir = 4; ir < setup.rBins; ++ir)
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(g[(ir - 1) * 5 + k], 1.0f, 0.06f) << "r " << ir * 0.5 << " k " << k;
}

// The plain loop: the nearest direction atom of each central atom and every neighbour by a
// search over all atoms; the same counts on any number of threads.
TEST(PairAngleAgainstThePlainLoop, TwoTypesInATruncatedOctahedron)
{
    const TestAtoms t = RandomGas(700, 4.5f, {300, 400}, 5, true);
    const PairAngleSetup setup = SetupFor(t, 1, 0, 2, 2.5f, 0.2f, 7);
    const Matrix3 g = t.Metric();
    const int n = t.atoms();
    std::vector<std::int64_t> expected(static_cast<std::size_t>(setup.rBins) * 7, 0);
    int without = 0;
    for (int i = 0; i < 300; ++i) {
        int nearest = -1;
        float nearestR = 0;
        std::array<float, 3> towards{};
        for (int j = 300; j < n; ++j) {
            std::array<float, 3> d;
            const float r2 = PlainSquare(t, g, i, j, d);
            if (!(r2 < 2.5f * 2.5f)) continue;
            if (nearest < 0 || std::sqrt(r2) < nearestR) nearest = j, nearestR = std::sqrt(r2), towards = d;
        }
        if (nearest < 0) {
            ++without;
            continue;
        }
        std::array<float, 3> uG{};
        for (int l = 0; l < 3; ++l)
            uG[l] = towards[0] / nearestR * g(0, l) + towards[1] / nearestR * g(1, l) + towards[2] / nearestR * g(2, l);
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            std::array<float, 3> v;
            const float r2 = PlainSquare(t, g, i, j, v);
            if (!(r2 < 2.5f * 2.5f)) continue;
            const float r = std::sqrt(r2);
            const int ir = static_cast<int>(std::lround(r / 0.2f));
            if (ir < 1 || ir > setup.rBins) continue;
            const float cosine = std::clamp((uG[0] * v[0] + uG[1] * v[1] + uG[2] * v[2]) / r, -1.0f, 1.0f);
            ++expected[(ir - 1) * 7 + std::lround((cosine + 1.0f) / setup.cosineSpacing)];
        }
    }
    for (int threads : ThreadCountsToCompare({1, 4})) {
        PairAngleCounts counts;
        AddPairAngles(t.xyz, n, t.box, true, setup, counts, threads);
        EXPECT_EQ(counts.histogram, expected) << threads << " threads";
        EXPECT_EQ(counts.withoutDirection, without);
        EXPECT_EQ(counts.centralAtoms, 300 - without);
    }
}

// ---- more neighbours than the tables hold: a message naming the atom, nothing written ----

TEST(NeighbourTables, OverflowStopsNamingTheAtom)
{
    // 1100 atoms of one type in a cube of edge 10 at random: every pair within 20.
    const TestAtoms dense = RandomGas(1100, 5.0f, {1100}, 9);
    TempDirectory dir;
    const StopResult angle = CaptureStop(dir, [&] {
        const PairAngleSetup setup = SetupFor(dense, 0, 0, 0, 20.0f, 0.5f, 3);
        PairAngleCounts counts;
        AddPairAngles(dense.xyz, dense.atoms(), dense.box, false, setup, counts);
    });
    EXPECT_TRUE(angle.stopped);
    EXPECT_NE(angle.output.find("1099 is too many neighbours for arrays"), std::string::npos) << angle.output;
    EXPECT_NE(angle.output.find("Too many neighbours: atom 1 has 1099"), std::string::npos) << angle.output;

    const StopResult bonds = CaptureStop(dir, [&] {
        CountBonds(dense.xyz, dense.atomsOfType, dense.box, false, std::vector<float>{0.0f}, std::vector<float>{20.0f});
    });
    EXPECT_TRUE(bonds.stopped);
    EXPECT_NE(bonds.output.find("atom 1 has 1099 neighbours of type 1"), std::string::npos) << bonds.output;
    EXPECT_NE(bonds.output.find("at most 200"), std::string::npos) << bonds.output;

    const StopResult order = CaptureStop(dir, [&] {
        CountShortOrder(dense.xyz, dense.atomsOfType, dense.box, false, std::vector<float>{20.0f});
    });
    EXPECT_TRUE(order.stopped);
    EXPECT_NE(order.output.find("atom 1 has 1099 neighbours within 20 (at most 100)"), std::string::npos)
        << order.output;
}

// Exactly at the table's end is still counted: 201 atoms at one point-like cluster give
// every atom 200 neighbours (k = 200, the last row).
TEST(NeighbourTables, TheLastRowHoldsTheLargestCount)
{
    const TestAtoms cluster = RandomGas(201, 0.5f, {201}, 4);
    const BondCountTable table = CountBonds(cluster.xyz, cluster.atomsOfType, cluster.box, false,
                                            std::vector<float>{0.0f}, std::vector<float>{5.0f});
    EXPECT_EQ(table(1, 1, 200), 201);
}

}  // namespace
