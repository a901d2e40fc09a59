// The science of the programs that add and displace atoms: the insertion order against a
// one-atom-at-a-time reference, the coordination scan on a rock-salt crystal, rotations with
// known results, the vectors added to targets, and the Gaussian displacement values.
#include "UsefulCfg/AtomFilling.h"

#include "FillingFixtures.h"

#include <algorithm>
#include <numeric>

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

// A configuration whose atom m (from 1) sits at x = m / 1000, so the rows name their atoms.
AtomicConfiguration Labelled(const std::vector<int>& counts)
{
    // Counts may contain zeros, for an empty type. Originals keep y = 0 and a positive x, which
    // sets them apart from the added atoms of the tests below.
    AtomicConfiguration c;
    c.box = CubicBox(5.0f);
    c.typeCount = static_cast<int>(counts.size());
    c.atomsOfType = counts;
    c.atomCount = std::accumulate(counts.begin(), counts.end(), 0);
    for (int m = 1; m <= c.atomCount; ++m) c.coordinates.insert(c.coordinates.end(), {m / 1000.0f, 0.0f, 0.0f});
    return c;
}

struct InsertCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<int> counts;
    int type;      // may be one above the last type: a new type
    int added;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class Insertion : public testing::TestWithParam<InsertCase> {};

// The same atoms go into a plain list of rows one by one and into the configuration in one call.
// Both must agree in order, not just in content, so a faster block move cannot change the
// numbering of the atoms.
TEST_P(Insertion, MatchesInsertingOneAtomAtATime)
{
    const InsertCase& k = GetParam();
    AtomicConfiguration c = Labelled(k.counts);
    std::vector<float> added;
    // Negative x and y = 0.5 mark the added atoms, and m gives their order among themselves.
    for (int m = 1; m <= k.added; ++m) added.insert(added.end(), {-m / 1000.0f, 0.5f, 0.0f});

    // Copied before InsertAtoms runs, because that call changes c in place.
    std::vector<std::array<float, 3>> rows;
    for (int m = 0; m < c.atomCount; ++m) rows.push_back({c.coordinates[3 * m], 0.0f, 0.0f});
    std::vector<int> counts = k.counts;
    // A type one above the last needs a zero count to start from. The configuration gets the same
    // preparation from AppendEmptyType before its own insertion.
    if (k.type > static_cast<int>(counts.size())) counts.push_back(0);
    for (int m = 1; m <= k.added; ++m) InsertOneByOne(rows, counts, k.type, {-m / 1000.0f, 0.5f, 0.0f});

    if (k.type > c.typeCount) AppendEmptyType(c);
    InsertAtoms(c, k.type, added);
    ASSERT_EQ(c.typeCount, static_cast<int>(counts.size()));
    // Only the first typeCount entries are compared, so atomsOfType may be longer than the number
    // of types in use.
    EXPECT_EQ(std::vector<int>(c.atomsOfType.begin(), c.atomsOfType.begin() + c.typeCount), counts);
    ASSERT_EQ(c.atomCount, static_cast<int>(rows.size()));
    ASSERT_EQ(c.coordinates.size(), 3 * rows.size());
    for (std::size_t m = 0; m < rows.size(); ++m) {
        // Exact equality is right here: coordinates are moved between rows but never recomputed.
        EXPECT_EQ(c.coordinates[3 * m], rows[m][0]) << "row " << m + 1;
        EXPECT_EQ(c.coordinates[3 * m + 1], rows[m][1]) << "row " << m + 1;
    }
}

// Each atom added to a type pushes the first atom of every later block to that block's end, so a
// block of size s turns by added mod s. Seven atoms before a block of 3 turn it by 1, giving B2 B3
// B1; twelve before blocks of 4 and 3 leave both in their old order.
const InsertCase kInsertCases[] = {
    {"two_into_the_first_of_two_types", {2, 3}, 1, 2},
    {"seven_into_the_first_of_two_types", {2, 3}, 1, 7},
    {"into_a_middle_type_past_an_empty_one", {2, 3, 0, 4}, 2, 5},
    {"into_an_empty_first_type", {0, 3, 2}, 1, 4},
    {"into_the_last_type", {3, 2}, 2, 3},
    {"into_a_new_type", {3, 2}, 3, 2},
    {"nothing", {3, 2}, 1, 0},
    {"as_many_as_a_later_block", {1, 4, 3}, 1, 12},
};

// The prefix makes this suite Blocks/Insertion, so the plain TEST of the same name below does not
// clash with the fixture class.
INSTANTIATE_TEST_SUITE_P(Blocks, Insertion, testing::ValuesIn(kInsertCases),
                         [](const testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// Pins the order without the reference routine, so an error shared by both routes would still
// show.
TEST(Insertion, TwoAtomsIntoTypeOneRotateTheSecondType)
{
    // A1 A2 B1 B2 B3 with N1, N2 added to type 1: A1 A2 N1 N2 B3 B1 B2 (worked by hand).
    AtomicConfiguration c = Labelled({2, 3});
    const std::vector<float> added{-0.001f, 0.5f, 0.0f, -0.002f, 0.5f, 0.0f};
    InsertAtoms(c, 1, added);
    // N1 takes the place of B1, which goes to the end: A1 A2 N1 B2 B3 B1. N2 then takes the place
    // of B2: A1 A2 N1 N2 B3 B1 B2. B1 is atom 3, so its x is 0.003.
    const std::vector<float> expected{0.001f, 0.002f, -0.001f, -0.002f, 0.005f, 0.003f, 0.004f};
    ASSERT_EQ(c.atomCount, 7);
    for (int m = 0; m < 7; ++m) EXPECT_EQ(c.coordinates[3 * m], expected[m]) << m;
    EXPECT_EQ(c.atomsOfType[0], 4);
    EXPECT_EQ(c.atomsOfType[1], 3);
}

// ---- the coordination scan on a 4 x 4 x 4 rock-salt crystal (spacing 1, half edge 2)

AtomicConfiguration Salt()
{
    // Type 1 fills rows 0 to 31 and type 2 rows 32 to 63. Coordinates are reduced to -1..1, so
    // with a half edge of 2 one spacing is 0.5 in reduced units.
    AtomicConfiguration c;
    c.box = CubicBox(2.0f);
    c.typeCount = 2;
    c.atomsOfType = {32, 32};
    c.atomCount = 64;
    c.coordinates = RockSalt(4);
    return c;
}

// The scans need the inverse to turn a Cartesian offset into reduced coordinates. The determinant
// is dropped, so the box must have a volume.
Matrix3 Inverse(const Matrix3& box)
{
    Matrix3 inverse;
    float determinant = 0;
    InvertMatrix3(box, inverse, determinant);
    return inverse;
}

struct ScanCase {
    const char* name;
    // Listed in the table as target type, neighbour type, radius, wanted number of neighbours,
    // distance of the new atom, and maximum number to add.
    CoordinationRule rule;
    int expected;  // atoms added, to the first `expected` targets in order
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class SaltScan : public testing::TestWithParam<ScanCase> {};

// In this crystal the atoms of one type all have the same surroundings, so a rule selects either
// the whole type or none of it. That is why the m-th added atom can be matched with the m-th
// target.
TEST_P(SaltScan, EverySelectedTargetGetsOneAtomAtTheDistance)
{
    const ScanCase& k = GetParam();
    const AtomicConfiguration c = Salt();
    UniformGenerator generator(12345);
    const std::vector<float> added = CoordinationScan(c, Inverse(c.box), k.rule, generator);
    ASSERT_EQ(static_cast<int>(added.size() / 3), k.expected);
    // Row of the first target: type 2 starts after the 32 atoms of type 1.
    const int first = k.rule.target == 1 ? 0 : 32;
    for (int m = 0; m < k.expected; ++m) {
        const float* target = &c.coordinates[3 * (first + m)];
        const float* atom = &added[3 * m];
        // The distance is taken to the nearest image, since the new atom may have been folded
        // across a face. Even the 1.7 of the longest case stays below the half edge of 2, so the
        // nearest image is the one that was placed.
        EXPECT_NEAR(CubeDistance(target, atom, 2.0), k.rule.distance, 1e-5) << "atom " << m;
        // Its nearest target is its own (targets are 1.41 apart, the new atom 0.5 from its own).
        for (int other = 0; other < 32 && k.rule.distance < 0.6f; ++other)
            if (other != m) {
                // The closest another target can come is 1.414 - 0.5 = 0.914, hence the bound of
                // 0.9. Longer distances are left out of this check because there a different
                // target can be nearer.
                EXPECT_GT(CubeDistance(&c.coordinates[3 * (first + other)], atom, 2.0), 0.9);
            }
        // Folding must bring each coordinate back into the box; both ends are accepted because
        // rounding can land on a face.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(atom[axis], -1.0f);
            EXPECT_LE(atom[axis], 1.0f);
        }
    }
}

// The maximum is tested before each addition: with 2.5 the counts 0, 1 and 2 are still below it,
// so a third atom is added. A wanted number of 0 among like atoms also shows that a target does
// not count itself, and radius 1.0 shows that the comparison is strict.
const ScanCase kScanCases[] = {
    // Every atom has six unlike neighbours at 1 and twelve like ones at 1.414.
    {"six_fold_type_one", {1, 2, 1.1f, 6.0f, 0.5f, 30000.0f}, 32},
    {"six_fold_type_two", {2, 1, 1.1f, 6.0f, 0.5f, 30000.0f}, 32},
    {"five_fold_finds_none", {1, 2, 1.1f, 5.0f, 0.5f, 30000.0f}, 0},
    {"no_like_neighbour_within_one", {1, 1, 1.1f, 0.0f, 0.5f, 30000.0f}, 32},
    {"twelve_like_neighbours", {1, 1, 1.5f, 12.0f, 0.3f, 30000.0f}, 32},
    {"radius_exactly_the_bond_excludes_it", {1, 2, 1.0f, 0.0f, 0.5f, 30000.0f}, 32},
    {"at_most_ten", {1, 2, 1.1f, 6.0f, 0.5f, 10.0f}, 10},
    {"at_most_two_and_a_half", {1, 2, 1.1f, 6.0f, 0.5f, 2.5f}, 3},
    {"maximum_zero", {1, 2, 1.1f, 6.0f, 0.5f, 0.0f}, 0},
    {"across_half_the_box", {1, 2, 1.1f, 6.0f, 1.7f, 30000.0f}, 32},
};

INSTANTIATE_TEST_SUITE_P(Rules, SaltScan, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(SaltScan, DirectionsComeFromTwoDrawsPerAtom)
{
    // theta = u1 pi, phi = u2 2 pi: the offset of the first atom worked from the same seed.
    const AtomicConfiguration c = Salt();
    // Two generators with one seed give the same sequence, so the reference replays the draws the
    // scan made.
    UniformGenerator generator(77), reference(77);
    // The maximum of 2 stops the scan after two atoms, which is enough to show that the second
    // starts at the third draw.
    const std::vector<float> added = CoordinationScan(c, Inverse(c.box), {1, 2, 1.1f, 6.0f, 0.5f, 2.0f}, generator);
    ASSERT_EQ(added.size(), 6u);
    for (int m = 0; m < 2; ++m) {
        // The order matters: theta takes the first draw and phi the second. Swapping them would
        // give other directions from the same seed.
        const double theta = reference.Next() * 3.14159265358979;
        const double phi = reference.Next() * 2.0 * 3.14159265358979;
        const double offset[3] = {0.5 * std::sin(theta) * std::cos(phi), 0.5 * std::sin(theta) * std::sin(phi),
                                  0.5 * std::cos(theta)};
        for (int k = 0; k < 3; ++k) {
            // Dividing by the half edge of 2 makes the Cartesian offset reduced, and one fold of
            // 2, the full box width, is enough for a shift of at most 0.25.
            double x = c.coordinates[3 * m + k] + offset[k] / 2.0;
            if (x > 1.0) x -= 2.0;
            if (x < -1.0) x += 2.0;
            EXPECT_NEAR(added[3 * m + k], x, 1e-5) << m << " " << k;
        }
    }
}

// ---- coordination counts against a plain loop over all pairs

struct CountCase {
    // The name also steers the test: "jittered" moves the sites and "hundred" demands a count
    // above 100, so renaming a case can change what it checks.
    const char* name;
    int edge;          // rock salt of edge^3 sites, or random atoms when 0
    // Read for random atoms and for the image rule. With random atoms it also replaces the
    // triclinic box by a cube.
    bool truncated;
    int target, coordination;
    float radius;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CoordinationCountsCase : public testing::TestWithParam<CountCase> {};

// Every count is compared with a loop over all pairs that uses no cells, so a neighbour missed or
// counted twice at a cell border or box face shows up at its atom.
TEST_P(CoordinationCountsCase, MatchThePlainLoop)
{
    const CountCase& k = GetParam();
    AtomicConfiguration c;
    c.typeCount = 2;
    if (k.edge > 0) {
        const int sites = k.edge * k.edge * k.edge;
        // Half an edge of edge / 2 keeps the spacing at 1 whatever the number of sites, so radii
        // mean the same in every salt case.
        c.box = CubicBox(k.edge / 2.0f);
        c.atomsOfType = {sites / 2, sites / 2};
        c.coordinates = RockSalt(k.edge);
        if (std::string(k.name).find("jittered") != std::string::npos) {
            // Sites moved off the lattice, some onto the box edges and beyond them.
            UniformGenerator g(5);
            for (float& x : c.coordinates) {
                // Shifts by up to 0.05 in reduced units, which is 0.4 of a spacing in the box with
                // 16 sites per edge.
                x += static_cast<float>((g.Next() - 0.5) * 0.1);
                // About one coordinate in a hundred lands exactly on a face, where a cell index
                // computed from it could run one past the last cell.
                if (g.Next() < 0.01) x = g.Next() < 0.5 ? -1.0f : 1.0f;
                // A shift of 2 is a whole period: the atom is the same one to its neighbours but
                // lies outside -1..1, so the count must wrap it.
                if (g.Next() < 0.01) x += 2.0f;
            }
        }
    } else {
        c.box = BoxFromVectors({6.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 0.0f}, {0.5f, -0.7f, 7.0f});
        // The truncated octahedron is cut from a cube, so the triclinic box does not apply.
        if (k.truncated) c.box = CubicBox(6.0f);
        c.atomsOfType = {700, 1300};
        UniformGenerator g(8);
        // 6000 values are the 2000 atoms of the two types; this limit must change together with
        // the counts above.
        while (c.coordinates.size() < 6000) {
            std::array<float, 3> x{};
            for (float& v : x) v = static_cast<float>(2.0 * g.Next() - 1.0);
            // Points beyond the octahedral faces, where the absolute reduced coordinates add up to
            // more than 1.5, are drawn again, so the atoms fill only the truncated cell.
            if (k.truncated && std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) > 1.5f) continue;
            c.coordinates.insert(c.coordinates.end(), x.begin(), x.end());
        }
    }
    c.truncated = k.truncated;
    c.atomCount = c.atomsOfType[0] + c.atomsOfType[1];
    Matrix3 metric;
    // With the metric tensor the squared Cartesian distance follows directly from reduced
    // differences, without a matrix product for each pair.
    MetricTensor(c.box, metric);
    const std::vector<int> counts = CoordinationCounts(c, k.target, k.coordination, k.radius);
    // Half-open ranges of rows: with 700 and 1300 atoms, type 2 is 700 to 1999.
    const int t0 = k.target == 1 ? 0 : c.atomsOfType[0], t1 = t0 + c.atomsOfType[k.target - 1];
    const int b0 = k.coordination == 1 ? 0 : c.atomsOfType[0], b1 = b0 + c.atomsOfType[k.coordination - 1];
    // The result has an entry for every atom, not just for the targets; those of other types must
    // be 0.
    ASSERT_EQ(static_cast<int>(counts.size()), c.atomCount);
    int largest = 0;
    for (int i = 0; i < c.atomCount; ++i) {
        int expected = 0;
        if (i >= t0 && i < t1)
            for (int j = b0; j < b1; ++j)
                if (j != i && MinimumImageSquare(metric, c.truncated, &c.coordinates[3 * i], &c.coordinates[3 * j]) <
                                  k.radius * k.radius)
                    ++expected;
        ASSERT_EQ(counts[i], expected) << "atom " << i;
        largest = std::max(largest, expected);
    }
    // Makes sure the case really reaches counts above 100, so that it cannot pass with fewer
    // neighbours than its name promises.
    if (std::string(k.name).find("hundred") != std::string::npos) {
        EXPECT_GT(largest, 100);
    }
}

// The cases run from a radius near the half edge, where nearly the whole box is searched, down to
// 0.05, where most atoms have no neighbour. A radius of 0 must count nothing, because the
// comparison is strict.
const CountCase kCountCases[] = {
    {"salt_unlike_first_shell", 4, false, 1, 2, 1.1f},
    {"salt_like_second_shell", 6, false, 2, 2, 1.5f},
    {"salt_more_than_a_hundred_neighbours", 8, false, 1, 2, 3.9f},
    {"random_triclinic", 0, false, 2, 1, 2.2f},
    {"random_truncated_octahedron", 0, true, 1, 2, 2.5f},
    {"zero_radius", 4, false, 1, 2, 0.0f},
    // Radii small against the box: a cell list of several cells per edge.
    {"salt_jittered_many_cells", 16, false, 1, 2, 1.1f},
    {"salt_like_many_cells", 16, false, 2, 2, 1.5f},
    {"random_triclinic_many_cells", 0, false, 1, 2, 0.7f},
    {"random_triclinic_like_many_cells", 0, false, 1, 1, 1.3f},
    {"random_triclinic_within_one_cell", 0, false, 2, 2, 0.05f},
};

INSTANTIATE_TEST_SUITE_P(Boxes, CoordinationCountsCase, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(CoordinationCountsCase, HundredsOfNeighboursCountedByHand)
{
    // Rock salt of 8^3 sites (half edge 4): the unlike sites within 3.9 of a site are the
    // offsets (a, b, c) in -4..3 with a + b + c odd and a^2 + b^2 + c^2 < 15.21.
    int expected = 0;
    // Eight offsets per axis visit each site of the periodic box once, as its nearest image. The
    // double remainder is needed because % keeps the sign: -3 % 2 is -1, which becomes 1 after
    // adding 2.
    for (int a = -4; a < 4; ++a)
        for (int b = -4; b < 4; ++b)
            for (int c = -4; c < 4; ++c)
                if (((a + b + c) % 2 + 2) % 2 == 1 && a * a + b * b + c * c < 15.21) ++expected;
    AtomicConfiguration c;
    c.box = CubicBox(4.0f);
    c.typeCount = 2;
    c.atomsOfType = {256, 256};
    c.atomCount = 512;
    c.coordinates = RockSalt(8);
    const std::vector<int> counts = CoordinationCounts(c, 1, 2, 3.9f);
    // Guards the purpose of the test: the count has to be above 100 before the comparisons mean
    // anything.
    ASSERT_GT(expected, 100);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(counts[i], expected) << i;
    UniformGenerator generator(1);
    const std::vector<float> added =
        CoordinationScan(c, Inverse(c.box), {1, 2, 3.9f, static_cast<float>(expected), 0.5f, 30000.0f}, generator);
    // The scan must pick all 256 targets at this high coordination number, so it has to see the
    // full count and match it exactly.
    EXPECT_EQ(added.size(), 256u * 3u);
}

// ---- random places

TEST(RandomPlaces, ThreeDrawsPerAtomInTheBox)
{
    // The reference generator replays the three draws of each atom in x, y, z order.
    UniformGenerator generator(5), reference(5);
    const std::vector<float> places = RandomPlaces(1000, generator);
    ASSERT_EQ(places.size(), 3000u);
    // One uniform value on this interval has a standard deviation of 2 / sqrt(12) = 0.577, and
    // 0.577 / sqrt(3000) = 0.0105.
    double sum = 0.0;
    for (std::size_t m = 0; m < places.size(); ++m) {
        EXPECT_NEAR(places[m], 2.0 * reference.Next() - 1.0, 1e-6);
        EXPECT_GT(places[m], -1.0f);
        EXPECT_LT(places[m], 1.0f);
        sum += places[m];
    }
    // The mean of 3000 uniform values on (-1, 1): 0 within five standard errors (0.0105).
    EXPECT_NEAR(sum / 3000.0, 0.0, 0.053);
    EXPECT_TRUE(RandomPlaces(0, generator).empty());
}

// ---- rotations

struct RotationCase {
    const char* name;
    // A unit vector; the table normalises its axes itself. The angle alpha is in radians.
    std::array<float, 3> axis;
    float alpha;
    std::array<float, 3> from, to;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class Rotations : public testing::TestWithParam<RotationCase> {};

TEST_P(Rotations, TurnAVectorAsWorkedByHand)
{
    const RotationCase& k = GetParam();
    const Matrix3 r = RotationAboutAxis(k.axis, k.alpha);
    for (int i = 0; i < 3; ++i) {
        float value = 0;
        // The matrix multiplies a column vector from the left; its transpose would turn the other
        // way and fail the quarter turns.
        for (int j = 0; j < 3; ++j) value += r(i, j) * k.from[j];
        EXPECT_NEAR(value, k.to[i], 1e-6) << i;
    }
}

const float kThird = 0.57735027f;
// The quarter turns fix the sense: about z, a positive angle takes x to y. A third turn about the
// body diagonal cycles x to y to z, and a half turn about x + y swaps x and y.
const RotationCase kRotationCases[] = {
    {"quarter_turn_about_z", {0, 0, 1}, 1.5707964f, {1, 0, 0}, {0, 1, 0}},
    {"quarter_turn_about_x", {1, 0, 0}, 1.5707964f, {0, 1, 0}, {0, 0, 1}},
    {"quarter_turn_about_y", {0, 1, 0}, 1.5707964f, {0, 0, 1}, {1, 0, 0}},
    {"third_turn_about_the_body_diagonal", {kThird, kThird, kThird}, 2.0943952f, {1, 0, 0}, {0, 1, 0}},
    {"half_turn_about_x_plus_y", {0.70710678f, 0.70710678f, 0}, 3.1415927f, {1, 0, 0}, {0, 1, 0}},
    {"the_axis_stays", {0.6f, 0.0f, 0.8f}, 1.0f, {0.6f, 0.0f, 0.8f}, {0.6f, 0.0f, 0.8f}},
    {"no_turn", {0.6f, 0.0f, 0.8f}, 0.0f, {0.3f, -2.0f, 1.0f}, {0.3f, -2.0f, 1.0f}},
};

INSTANTIATE_TEST_SUITE_P(Axes, Rotations, testing::ValuesIn(kRotationCases),
                         [](const testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

TEST(Rotations, RandomOnesAreProperRotations)
{
    UniformGenerator generator(99);
    for (int n = 0; n < 200; ++n) {
        const Matrix3 r = RandomRotation(generator);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double dot = 0.0;
                // Dot product of columns i and j: 1 on the diagonal and 0 elsewhere means the
                // matrix keeps lengths and angles.
                for (int k = 0; k < 3; ++k) dot += static_cast<double>(r(k, i)) * r(k, j);
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-5);
            }
        // A reflection would pass the column check too, with determinant -1. Only +1 makes it a
        // proper rotation.
        const double det = r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
                           r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
                           r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
        EXPECT_NEAR(det, 1.0, 1e-5);
    }
}

// ---- vectors added to targets

TEST(AddVectors, WithoutRotationAtTargetPlusVectorFoldedAcrossAFace)
{
    // Box of half edge 2 along x, 1 along y and z; targets of type 2.
    AtomicConfiguration c;
    c.box = BoxFromVectors({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    c.typeCount = 2;
    c.atomsOfType = {1, 2};
    c.atomCount = 3;
    // The first atom is of type 1 and must get nothing, although it comes before the targets.
    c.coordinates = {0.0f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f, -0.5f, 0.95f, -0.2f};
    // Vectors are Cartesian, so 0.4 along x is 0.2 reduced while 0.1 along y stays 0.1. Unequal
    // edges reveal a missing or wrongly applied inverse.
    const std::vector<float> vectors{0.4f, 0.0f, 0.0f, 0.0f, 0.1f, -0.3f};
    // A null generator means no rotation. The result lists all vectors of the first target before
    // those of the next.
    const std::vector<float> added = AddVectors(c, Inverse(c.box), 2, vectors, nullptr);
    // Target 2 (0.9, 0, 0): +0.2 reduced in x gives 1.1, folded to -0.9. Target 3: y 0.95 + 0.1 = 1.05 -> -0.95.
    const std::vector<float> expected{-0.9f, 0.0f, 0.0f, 0.9f, 0.1f, -0.3f, -0.3f, 0.95f, -0.2f, -0.5f, -0.95f, -0.5f};
    ASSERT_EQ(added.size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) EXPECT_NEAR(added[m], expected[m], 1e-6) << m;
}

TEST(AddVectors, WithRotationEachTargetsSetTurnsRigidly)
{
    AtomicConfiguration c = Salt();
    const std::vector<float> vectors{0.5f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, -0.2f, -0.2f, 0.4f};
    UniformGenerator generator(2024);
    const std::vector<float> added = AddVectors(c, Inverse(c.box), 2, vectors, &generator);
    ASSERT_EQ(added.size(), 32u * 9u);
    const double lengths[3] = {0.5, 0.3, std::sqrt(0.24)};
    // From the differences between the vectors: the first two differ by (0.5, -0.3, 0), whose
    // square is 0.25 + 0.09 = 0.34.
    const double mutual[3] = {std::sqrt(0.34), std::sqrt(0.49 + 0.04 + 0.16), std::sqrt(0.04 + 0.25 + 0.16)};
    int turned = 0;
    for (int t = 0; t < 32; ++t) {
        const float* target = &c.coordinates[3 * (32 + t)];
        // Three vectors of three coordinates make 9 values per target.
        const float* a = &added[9 * t];
        for (int v = 0; v < 3; ++v) EXPECT_NEAR(CubeDistance(target, a + 3 * v, 2.0), lengths[v], 2e-6);
        // Lengths alone would survive if each vector were turned by its own rotation; the mutual
        // distances hold only if the set of a target turns as one body.
        EXPECT_NEAR(CubeDistance(a, a + 3, 2.0), mutual[0], 2e-6);
        EXPECT_NEAR(CubeDistance(a, a + 6, 2.0), mutual[1], 2e-6);
        EXPECT_NEAR(CubeDistance(a + 3, a + 6, 2.0), mutual[2], 2e-6);
        // Unturned, the first vector would add 0.5 / 2 = 0.25 to x. A few random turns may leave x
        // nearly there, so not all 32 targets are required to differ.
        if (std::fabs(a[0] - (target[0] + 0.25f)) > 1e-3f) ++turned;
    }
    EXPECT_GT(turned, 28);
}

// An empty vector list is valid input and gives an empty result, not one atom per target.
TEST(AddVectors, NoVectorsAddNothing)
{
    const AtomicConfiguration c = Salt();
    EXPECT_TRUE(AddVectors(c, Inverse(c.box), 1, std::vector<float>{}, nullptr).empty());
}

// ---- Gaussian displacement values

struct GaussCase {
    const char* name;
    int n;
    // Mean square of the values along one axis, so sigma is its square root.
    double msd;
};

void PrintTo(const GaussCase& c, std::ostream* os) { *os << c.name; }

class Gaussian : public testing::TestWithParam<GaussCase> {};

// The sum must vanish so that the type as a whole does not drift, and the squares must add up to n
// times msd to rounding, not just on average.
TEST_P(Gaussian, ValuesHaveTheMeanSquareAndCancel)
{
    const GaussCase& k = GetParam();
    const std::vector<double> values = GaussianValues(k.n, k.msd);
    ASSERT_EQ(static_cast<int>(values.size()), k.n);
    double sum = 0.0, squares = 0.0;
    int within = 0;
    for (double v : values) {
        sum += v;
        squares += v * v;
        within += std::fabs(v) < std::sqrt(k.msd) ? 1 : 0;
    }
    EXPECT_NEAR(sum, 0.0, 1e-9 * k.n);
    EXPECT_NEAR(squares, k.n * k.msd, 1e-9 * k.n * k.msd);
    // Values pair as +d, -d; an odd count has one 0.
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // Exact equality, since partners differ only in sign. For an odd count the middle value is
    // compared with its own negative, which only 0 satisfies.
    for (int m = 0; m < k.n; ++m) EXPECT_EQ(sorted[m], -sorted[k.n - 1 - m]);
    // The share within one sigma of a Gaussian is 0.6827.
    if (k.n >= 1000) {
        // Short lists are too coarse for this share: with two atoms both values sit at one sigma.
        EXPECT_NEAR(static_cast<double>(within) / k.n, 0.6827, 0.01);
    }
}

const GaussCase kGaussCases[] = {
    {"two_atoms", 2, 0.04},    {"three_atoms", 3, 0.04},     {"four_atoms", 4, 1.0},
    {"five_atoms", 5, 0.01},   {"ten_atoms", 10, 0.0225},    {"hundred_and_one", 101, 0.5},
    {"thousand", 1000, 0.01},  {"thousand_and_one", 1001, 2.0}, {"thirty_thousand", 30000, 0.005},
};

INSTANTIATE_TEST_SUITE_P(Types, Gaussian, testing::ValuesIn(kGaussCases),
                         [](const testing::TestParamInfo<GaussCase>& info) { return std::string(info.param.name); });

// Small sizes are run without gaps because rounding the atoms per step is most delicate there;
// three spreads show that the result scales with msd.
TEST(Gaussian, EveryCountGetsAFullList)
{
    // The walk must account for exactly n atoms for every type size from 2 on, whatever the spread.
    for (int n = 2; n <= 400; ++n)
        for (double msd : {0.0001, 1.0, 37.0}) {
            const std::vector<double> values = GaussianValues(n, msd);
            ASSERT_EQ(static_cast<int>(values.size()), n) << "n " << n << " msd " << msd;
            double squares = 0.0;
            for (double v : values) squares += v * v;
            ASSERT_NEAR(squares, n * msd, 1e-9 * n * msd) << "n " << n << " msd " << msd;
        }
    // Larger sizes, odd and even, are sampled only, and just their length is checked.
    for (int n : {999, 1000, 4095, 4096, 12345, 29999})
        EXPECT_EQ(static_cast<int>(GaussianValues(n, 0.01).size()), n) << n;
}

TEST(Gaussian, TwoAtomsGetPlusAndMinusTheRootMeanSquare)
{
    const std::vector<double> values = GaussianValues(2, 0.09);
    ASSERT_EQ(values.size(), 2u);
    // With values +d and -d the mean square is d squared, so d = sqrt(0.09) = 0.3. The positive
    // one comes first.
    EXPECT_NEAR(values[0], 0.3, 1e-12);
    EXPECT_NEAR(values[1], -0.3, 1e-12);
}

// A single value that must cancel can only be 0, so there is nothing to deal out; an empty list
// stands for that, for no spread and for no atoms.
TEST(Gaussian, NoListForOneAtomOrNoSpread)
{
    EXPECT_TRUE(GaussianValues(1, 0.04).empty());
    EXPECT_TRUE(GaussianValues(5, 0.0).empty());
    EXPECT_TRUE(GaussianValues(0, 0.04).empty());
}

TEST(Gaussian, DealtOncePerAxis)
{
    // Atoms at the centre of a cube of half edge 4: a Cartesian displacement v is v / 4 reduced.
    const int n = 501;
    const std::vector<double> values = GaussianValues(n, 0.25);
    ASSERT_EQ(static_cast<int>(values.size()), n);
    // One extra atom before and one after the range, to show that neither is touched.
    std::vector<float> xyz(3 * (n + 2), 0.0f);
    Matrix3 inverse;
    inverse(0, 0) = inverse(1, 1) = inverse(2, 2) = 0.25f;
    UniformGenerator generator(31);
    // The range counts atoms from 1 and includes both ends, so 2 to n + 1 are rows 1 to n here.
    DealDisplacements(xyz, 2, n + 1, values, inverse, generator);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // Each axis must receive the whole list once, in an order of its own. Sorting removes that
    // order; a value dealt twice or left out would still shift the comparison.
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> dealt;
        for (int i = 1; i <= n; ++i) dealt.push_back(4.0 * xyz[3 * i + axis]);
        std::sort(dealt.begin(), dealt.end());
        for (int m = 0; m < n; ++m) EXPECT_NEAR(dealt[m], sorted[m], 1e-6) << axis << " " << m;
    }
    // Atoms outside the range stay.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(xyz[k], 0.0f);
        EXPECT_EQ(xyz[3 * (n + 1) + k], 0.0f);
    }
}

}  // namespace
