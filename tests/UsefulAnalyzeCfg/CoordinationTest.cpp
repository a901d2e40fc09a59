// The coordination counts of BondCounts and ShortOrder called directly: lattices whose shells
// are known, atoms placed by hand, and the plain loop over all pairs on random arrangements.
#include "UsefulAnalyzeCfg/Coordination.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Program.h"

#include "../support/ThreadCounts.h"
#include "CountsFixtures.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

template <class T>
std::string RowName(const testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

// ---- bond counts on lattices: every atom has the coordination of its shells ----

struct BondCase {
    const char* name;
    std::function<TestAtoms()> atoms;
    std::vector<float> minimum, maximum;
    std::map<std::pair<int, int>, int> coordination;  // (c, t) -> the one k every atom of c has
};

void PrintTo(const BondCase& c, std::ostream* os) { *os << c.name; }

class BondCountsOnLattices : public testing::TestWithParam<BondCase> {};

TEST_P(BondCountsOnLattices, EveryAtomHasTheCoordinationOfItsShells)
{
    const BondCase& c = GetParam();
    const TestAtoms t = c.atoms();
    for (int threads : ThreadCountsToCompare({1, 3})) {
        const BondCountTable table = CountBonds(t.xyz, t.atomsOfType, t.box, false, c.minimum, c.maximum, threads);
        const int types = static_cast<int>(t.atomsOfType.size());
        for (int a = 1; a <= types; ++a)
            for (int b = 1; b <= types; ++b) {
                const int k = c.coordination.at({a, b});
                for (int m = 0; m <= BondCountTable::kMaxCoordination; ++m)
                    EXPECT_EQ(table(a, b, m), m == k ? t.atomsOfType[a - 1] : 0)
                        << "types " << a << "-" << b << ", k = " << m << ", " << threads << " threads";
            }
    }
}

const float kJustBelowOne = std::nextafter(1.0f, 0.0f);
const float kJustAboveOne = std::nextafter(1.0f, 2.0f);

const BondCase kBondCases[] = {
    {"fcc_first_shell", [] { return Fcc(8); }, {1.3f}, {1.5f}, {{{1, 1}, 12}}},
    {"fcc_second_shell", [] { return Fcc(8); }, {1.9f}, {2.1f}, {{{1, 1}, 6}}},
    {"fcc_first_two_shells", [] { return Fcc(8); }, {0.0f}, {2.1f}, {{{1, 1}, 18}}},
    {"fcc_between_shells", [] { return Fcc(8); }, {1.5f}, {1.9f}, {{{1, 1}, 0}}},
    {"rock_salt_first_shell", [] { return RockSalt(8); }, {0.0f, 0.9f, 0.0f}, {0.0f, 1.1f, 0.0f},
     {{{1, 1}, 0}, {{1, 2}, 6}, {{2, 1}, 6}, {{2, 2}, 0}}},
    {"rock_salt_like_second_unlike_third", [] { return RockSalt(8); }, {1.3f, 1.6f, 1.3f}, {1.5f, 1.8f, 1.5f},
     {{{1, 1}, 12}, {{1, 2}, 8}, {{2, 1}, 8}, {{2, 2}, 12}}},
    // Both bounds exactly at the distance, which is also the largest bond length: counted.
    {"rock_salt_bounds_at_the_distance", [] { return RockSalt(8); }, {0.5f, 1.0f, 0.5f}, {0.9f, 1.0f, 0.9f},
     {{{1, 1}, 0}, {{1, 2}, 6}, {{2, 1}, 6}, {{2, 2}, 0}}},
    {"rock_salt_maximum_just_below", [] { return RockSalt(8); }, {0.5f, 0.5f, 0.5f},
     {0.9f, kJustBelowOne, 0.9f}, {{{1, 1}, 0}, {{1, 2}, 0}, {{2, 1}, 0}, {{2, 2}, 0}}},
    {"rock_salt_minimum_just_above", [] { return RockSalt(8); }, {0.5f, kJustAboveOne, 0.5f},
     {0.9f, 1.2f, 0.9f}, {{{1, 1}, 0}, {{1, 2}, 0}, {{2, 1}, 0}, {{2, 2}, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Lattices, BondCountsOnLattices, testing::ValuesIn(kBondCases), RowName<BondCase>);

// Three atoms: A (type 1) at the origin, B (type 2) at (1.5, 0, 0), C (type 2) at (0, 2.5, 0);
// AB = 1.5, AC = 2.5, BC = sqrt(8.5) = 2.915. Bounds (1,1) 0..3, (1,2) 1..2, (2,2) 2.5..3.
TEST(BondCountsByHand, ThreeAtoms)
{
    const TestAtoms t = Placed({1, 2}, {{0, 0, 0}, {1.5f, 0, 0}, {0, 2.5f, 0}});
    const std::vector<float> minimum{0.0f, 1.0f, 2.5f}, maximum{3.0f, 2.0f, 3.0f};
    const BondCountTable table = CountBonds(t.xyz, t.atomsOfType, t.box, false, minimum, maximum);
    // A: no type-1 neighbour, one bonded B. B: A, and C. C: A is too far for (1,2); B.
    const std::map<std::tuple<int, int, int>, int> expected{
        {{1, 1, 0}, 1}, {{1, 2, 1}, 1}, {{2, 1, 0}, 1}, {{2, 1, 1}, 1}, {{2, 2, 1}, 2}};
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k <= BondCountTable::kMaxCoordination; ++k) {
                const auto it = expected.find({c, n, k});
                EXPECT_EQ(table(c, n, k), it == expected.end() ? 0 : it->second) << c << "-" << n << " k " << k;
            }
}

// ---- the plain loop over all pairs on random arrangements ----

struct RandomCase {
    const char* name;
    int atoms;
    float half;
    std::vector<int> counts;
    bool truncated;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class CountsAgainstThePlainLoop : public testing::TestWithParam<RandomCase> {};

TEST_P(CountsAgainstThePlainLoop, BondCountsAndShortOrder)
{
    const RandomCase& c = GetParam();
    const TestAtoms t = RandomGas(c.atoms, c.half, c.counts, 7, c.truncated);
    const int types = static_cast<int>(c.counts.size());
    const int n = t.atoms();
    const Matrix3 metric = t.Metric();
    const std::vector<int> type = TypesOf(t);
    std::vector<float> minimum, maximum, distances;
    for (int p = 0; p < PartialCount(types); ++p) {
        minimum.push_back(0.4f + 0.1f * p);
        maximum.push_back(1.6f + 0.3f * p);
    }
    for (int k = 0; k < types; ++k) distances.push_back(k == 1 ? 0.0f : 1.2f + 0.4f * k);

    // Neighbours of each type of each atom, by the plain loop.
    std::vector<std::vector<int>> bonded(n, std::vector<int>(types, 0)), within(n, std::vector<int>(types, 0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j) continue;
            std::array<float, 3> d;
            const float r2 = PlainSquare(t, metric, i, j, d);
            const int a = std::min(type[i], type[j]), b = std::max(type[i], type[j]);
            const int pair = PartialIndex(a, b, types) - 1;
            const float r = std::sqrt(r2);
            if (r >= minimum[pair] && r <= maximum[pair]) ++bonded[i][type[j] - 1];
            const float rc = distances[type[i] - 1];
            if (rc > 0 && r2 < rc * rc) ++within[i][type[j] - 1];
        }
    BondCountTable expectedBonds;
    expectedBonds.typeCount = types;
    expectedBonds.counts.assign(static_cast<std::size_t>(types) * types * (BondCountTable::kMaxCoordination + 1), 0);
    std::vector<int> coordination(static_cast<std::size_t>(types) * types * 101, 0);
    std::vector<int> warrenCowley(static_cast<std::size_t>(types) * types * 21, 0);
    for (int i = 0; i < n; ++i) {
        int total = 0;
        for (int k = 0; k < types; ++k) total += within[i][k];
        for (int k = 1; k <= types; ++k) {
            ++expectedBonds(type[i], k, bonded[i][k - 1]);
            const std::size_t pair = static_cast<std::size_t>(type[i] - 1) * types + (k - 1);
            ++coordination[pair * 101 + within[i][k - 1]];
            if (total == 0) continue;
            // The parameter and its bin are checked by hand below; here the neighbours are.
            const int bin = WarrenCowleyBin(WarrenCowleyParameter(n, within[i][k - 1], c.counts[k - 1], total));
            ++warrenCowley[pair * 21 + std::clamp(bin, 0, 20)];
        }
    }
    for (int threads : ThreadCountsToCompare({1, 4})) {
        const BondCountTable bonds = CountBonds(t.xyz, t.atomsOfType, t.box, t.truncated, minimum, maximum, threads);
        EXPECT_EQ(bonds.counts, expectedBonds.counts) << threads << " threads";
        const ShortOrderTables order = CountShortOrder(t.xyz, t.atomsOfType, t.box, t.truncated, distances, threads);
        EXPECT_EQ(order.coordination, coordination) << threads << " threads";
        EXPECT_EQ(order.warrenCowley, warrenCowley) << threads << " threads";
    }
}

const RandomCase kRandomCases[] = {
    {"one_type", 600, 4.0f, {600}, false},
    {"two_types", 700, 4.0f, {300, 400}, false},
    {"three_types_truncated_octahedron", 500, 4.5f, {100, 150, 250}, true},
};

INSTANTIATE_TEST_SUITE_P(Random, CountsAgainstThePlainLoop, testing::ValuesIn(kRandomCases), RowName<RandomCase>);

// ---- short-range order ----

struct BinCase {
    const char* name;
    float parameter;
    int bin;
};

void PrintTo(const BinCase& c, std::ostream* os) { *os << c.name; }

class WarrenCowleyBins : public testing::TestWithParam<BinCase> {};

TEST_P(WarrenCowleyBins, RoundHalvesAwayFromZero)
{
    EXPECT_EQ(WarrenCowleyBin(GetParam().parameter), GetParam().bin);
}

const BinCase kBins[] = {
    {"lowest", -1.0f, 0},        {"highest", 1.0f, 20},         {"zero", 0.0f, 10},
    {"half_up", 0.25f, 13},      {"half_down", -0.25f, 8},      {"near_the_bottom", -0.75f, 3},
    {"below_the_table", -1.25f, -3}, {"far_below", -29999.0f, -299980},
};

INSTANTIATE_TEST_SUITE_P(Values, WarrenCowleyBins, testing::ValuesIn(kBins), RowName<BinCase>);

TEST(WarrenCowleyParameter, OneMinusTheRatioOfLocalToOverallShares)
{
    EXPECT_FLOAT_EQ(WarrenCowleyParameter(512, 6, 256, 6), -1.0f);  // only unlike neighbours, half of the atoms
    EXPECT_FLOAT_EQ(WarrenCowleyParameter(512, 0, 256, 6), 1.0f);   // none of the type
    EXPECT_FLOAT_EQ(WarrenCowleyParameter(4, 1, 2, 3), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(WarrenCowleyParameter(100, 3, 25, 12), 0.0f);   // the overall share exactly
}

struct OrderCase {
    const char* name;
    std::function<TestAtoms()> atoms;
    std::vector<float> distances;
    // Per central type: (t, k, count) of the coordination table, (t, bin, count) of the
    // parameters, the mean coordination numbers and the mean parameters.
    std::vector<std::tuple<int, int, int, int>> coordination;  // c, t, k, count
    std::vector<std::tuple<int, int, int, int>> parameters;    // c, t, bin, count
    std::vector<std::vector<float>> means, alpha;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ShortOrderOnLattices : public testing::TestWithParam<OrderCase> {};

TEST_P(ShortOrderOnLattices, TablesAndMeans)
{
    const OrderCase& c = GetParam();
    const TestAtoms t = c.atoms();
    const ShortOrderTables tables = CountShortOrder(t.xyz, t.atomsOfType, t.box, false, c.distances);
    const int types = static_cast<int>(t.atomsOfType.size());
    std::vector<int> coordination(tables.coordination.size(), 0), parameters(tables.warrenCowley.size(), 0);
    for (const auto& [central, neighbour, k, count] : c.coordination)
        coordination[tables.Pair(central, neighbour) * 101 + k] = count;
    for (const auto& [central, neighbour, bin, count] : c.parameters)
        parameters[tables.Pair(central, neighbour) * 21 + bin] = count;
    EXPECT_EQ(tables.coordination, coordination);
    EXPECT_EQ(tables.warrenCowley, parameters);
    for (int central = 1; central <= types; ++central) {
        const ShortOrderMeans means = ShortOrderMeansOf(tables, t.atomsOfType, central);
        for (int k = 0; k < types; ++k) {
            EXPECT_FLOAT_EQ(means.coordination[k], c.means[central - 1][k]) << central << " " << k + 1;
            EXPECT_FLOAT_EQ(means.alpha[k], c.alpha[central - 1][k]) << central << " " << k + 1;
        }
        if (c.distances[central - 1] > 0) {
            EXPECT_TRUE(means.notes.empty()) << central;
        }
    }
}

const OrderCase kOrderCases[] = {
    // Rock salt, first shell: 6 unlike neighbours; the textbook -1 of perfect order.
    {"rock_salt_first_shell", [] { return RockSalt(8); }, {1.05f, 1.05f},
     {{1, 1, 0, 256}, {1, 2, 6, 256}, {2, 1, 6, 256}, {2, 2, 0, 256}},
     {{1, 1, 20, 256}, {1, 2, 0, 256}, {2, 1, 0, 256}, {2, 2, 20, 256}},
     {{0, 6}, {6, 0}}, {{0, -1}, {-1, 0}}},
    // Two shells: 6 unlike, 12 like; unlike 1 - 2 x 6/18 = 1/3 (bin 13.3 -> 13), like
    // 1 - 2 x 12/18 = -1/3 (bin 6.7 -> 7).
    {"rock_salt_two_shells", [] { return RockSalt(8); }, {1.5f, 1.5f},
     {{1, 1, 12, 256}, {1, 2, 6, 256}, {2, 1, 6, 256}, {2, 2, 12, 256}},
     {{1, 1, 7, 256}, {1, 2, 13, 256}, {2, 1, 13, 256}, {2, 2, 7, 256}},
     {{12, 6}, {6, 12}}, {{0, 1.0f / 3.0f}, {1.0f / 3.0f, 0}}},
    // A central type with no distance finds nothing: H(0, c, t) for every t, nothing in W.
    {"rock_salt_second_type_without_distance", [] { return RockSalt(8); }, {1.05f, 0.0f},
     {{1, 1, 0, 256}, {1, 2, 6, 256}, {2, 1, 0, 256}, {2, 2, 0, 256}},
     {{1, 1, 20, 256}, {1, 2, 0, 256}},
     {{0, 6}, {0, 0}}, {{0, -1}, {0, 0}}},
    {"fcc_first_shell", [] { return Fcc(8); }, {1.5f}, {{1, 1, 12, 256}}, {{1, 1, 10, 256}}, {{12}}, {{0}}},
};

INSTANTIATE_TEST_SUITE_P(Lattices, ShortOrderOnLattices, testing::ValuesIn(kOrderCases), RowName<OrderCase>);

// A random solid solution: the mean parameters lie near 0, and the per-atom parameters
// spread as the binomial distribution of the unlike neighbours among 12 says.
TEST(ShortOrderOfARandomAlloy, ParametersNearZero)
{
    const TestAtoms t = RandomAlloy(16, {1024, 1024}, 11);
    const ShortOrderTables tables = CountShortOrder(t.xyz, t.atomsOfType, t.box, false, std::vector<float>{1.5f, 1.5f});
    for (int c = 1; c <= 2; ++c) {
        const ShortOrderMeans means = ShortOrderMeansOf(tables, t.atomsOfType, c);
        EXPECT_FLOAT_EQ(means.coordination[0] + means.coordination[1], 12.0f);
        // The mean over 1024 atoms of a parameter whose spread is 1/sqrt(12): within 4 standard errors.
        EXPECT_NEAR(means.alpha[2 - c], 0.0f, 4.0 / std::sqrt(12.0 * 1024.0)) << c;
        // m unlike neighbours of 12 give 1 - m/6; C(12, 6)/4096 = 0.2256 of the atoms have 0 (bin 10).
        const double share = tables.WarrenCowley(10, c, 3 - c) / 1024.0;
        EXPECT_NEAR(share, 924.0 / 4096.0, 0.05) << c;
    }
}

TEST(ShortOrderMeans, EmptyTypesGiveZeroWithANote)
{
    // Type 2 holds no atoms: its parameter around type 1 and its own coordination are 0.
    TestAtoms t = Fcc(8);
    t.atomsOfType = {256, 0};
    const ShortOrderTables tables = CountShortOrder(t.xyz, t.atomsOfType, t.box, false, std::vector<float>{1.5f, 1.5f});
    const ShortOrderMeans around1 = ShortOrderMeansOf(tables, t.atomsOfType, 1);
    EXPECT_EQ(around1.coordination, (std::vector<float>{12, 0}));
    EXPECT_EQ(around1.alpha, (std::vector<float>{0, 0}));
    ASSERT_EQ(around1.notes.size(), 1u);
    EXPECT_NE(around1.notes[0].find("Type 2 has no atoms"), std::string::npos);
    const ShortOrderMeans around2 = ShortOrderMeansOf(tables, t.atomsOfType, 2);
    EXPECT_EQ(around2.coordination, (std::vector<float>{0, 0}));
    EXPECT_EQ(around2.largestCoordination, 0);
    ASSERT_FALSE(around2.notes.empty());
    // Nothing in the parameter column of the empty type.
    for (int b = 0; b < 21; ++b) EXPECT_EQ(tables.WarrenCowley(b, 1, 2), 0) << b;
}

TEST(ShortOrderMeans, CentralAtomsWithoutNeighboursGiveZeroWithANote)
{
    const TestAtoms t = RockSalt(8);
    const ShortOrderTables tables = CountShortOrder(t.xyz, t.atomsOfType, t.box, false, std::vector<float>{0.5f, 1.05f});
    const ShortOrderMeans means = ShortOrderMeansOf(tables, t.atomsOfType, 1);
    EXPECT_EQ(means.alpha, (std::vector<float>{0, 0}));
    ASSERT_EQ(means.notes.size(), 1u);
    EXPECT_NE(means.notes[0].find("have no neighbours"), std::string::npos);
}

// Parameters below -1.05 (neighbours of a rare type only) are counted in the lowest bin.
TEST(ShortOrderTables, ParametersBelowTheTableGoToTheLowestBin)
{
    // One type-2 atom among 256 fcc sites: each of its 12 neighbours sees it alone among
    // 12, a = 1 - 256 x 1 / (1 x 12) = -20.3.
    TestAtoms t = Fcc(8);
    t.atomsOfType = {255, 1};
    const ShortOrderTables tables = CountShortOrder(t.xyz, t.atomsOfType, t.box, false, std::vector<float>{1.5f, 1.5f});
    EXPECT_EQ(tables.belowLowestBin[tables.Pair(1, 2)], 12);
    EXPECT_EQ(tables.WarrenCowley(0, 1, 2), 12);
    // The other 243 atoms of type 1 have no type-2 neighbour: a = 1 (bin 20).
    EXPECT_EQ(tables.WarrenCowley(20, 1, 2), 243);
    int sum = 0;
    for (int b = 0; b < 21; ++b) sum += tables.WarrenCowley(b, 1, 2);
    EXPECT_EQ(sum, 255);
}

TEST(TypeOfEachAtom, FromTheCountsInOrder)
{
    EXPECT_EQ(TypeOfEachAtom(std::vector<int>{2, 0, 1}), (std::vector<int>{1, 1, 3}));
}

}  // namespace
