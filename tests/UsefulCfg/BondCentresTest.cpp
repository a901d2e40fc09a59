// BondCentres: bond midpoints of simple cubic and rock-salt crystals counted by hand, the
// pair judged from its lower-numbered atom, a centre folded onto a box face, the bond limit.
#include "UsefulCfg/BondCentres.h"

#include "BuildingFixtures.h"
#include "tests/support/Crystals.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace building_fixtures;

// Sites of an n x n x n simple cubic lattice of spacing 1 in a box of edge n (half n/2),
// rock-salt order: sites with even a + b + c first (type 1), then odd (type 2).
std::vector<float> CubicSites(int n, bool rockSalt)
{
    return rockSalt ? crystals::RockSaltSites(n) : crystals::SimpleCubicSites(n);
}

// The midpoints of the 3 n^3 bonds by hand: each site and its neighbour in +x, +y, +z, the
// midpoint half a spacing along that axis, wrapped into [-1, 1).
std::vector<std::array<float, 3>> ExpectedMidpoints(int n)
{
    std::vector<std::array<float, 3>> points;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c)
                for (int axis = 0; axis < 3; ++axis) {
                    std::array<float, 3> p{};
                    const int site[3] = {a, b, c};
                    for (int k = 0; k < 3; ++k) {
                        double x = 2.0 * (site[k] + 0.25 + (k == axis ? 0.5 : 0.0)) / n - 1.0;
                        if (x >= 1.0) x -= 2.0;
                        p[k] = static_cast<float>(x);
                    }
                    points.push_back(p);
                }
    std::sort(points.begin(), points.end());
    return points;
}

std::vector<std::array<float, 3>> Points(const std::vector<float>& xyz)
{
    std::vector<std::array<float, 3>> points;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) points.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
    // Round to a grid finer than any spacing so that sorting does not depend on the last bit.
    for (auto& p : points)
        for (float& v : p) v = std::round(v * 1024.0f) / 1024.0f;
    std::sort(points.begin(), points.end());
    return points;
}

struct CentreCase {
    const char* name;
    bool rockSalt;
    std::vector<float> distances;
    int coordination;
    int centres;  // 192 means every bond, checked point by point
};

void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.name; }

class CubicBondCentres : public testing::TestWithParam<CentreCase> {};

TEST_P(CubicBondCentres, FindEveryBondOnceFromItsLowerNumberedAtom)
{
    const CentreCase& c = GetParam();
    const std::vector<float> xyz = CubicSites(4, c.rockSalt);
    const std::vector<int> ends = c.rockSalt ? std::vector<int>{32, 64} : std::vector<int>{64};
    const BondCentreResult r = FindBondCentres(xyz, ends, CubicBox(2.0f), false, c.distances, c.coordination, 20000);
    EXPECT_FALSE(r.exceeded);
    ASSERT_EQ(static_cast<int>(r.centres.size() / 3), c.centres);
    if (c.centres == 192) {
        const auto expected = ExpectedMidpoints(4);
        const auto found = Points(r.centres);
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(found[i][k], expected[i][k], 1e-5) << i;
    }
}

const CentreCase kCentreCases[] = {
    {"simple_cubic_all_atoms", false, {1.1f}, 0, 192},
    {"simple_cubic_coordination_six", false, {1.1f}, 6, 192},
    {"simple_cubic_coordination_five", false, {1.1f}, 5, 0},
    {"simple_cubic_distance_just_below_the_bond", false, {0.999f}, 0, 0},
    {"rock_salt_first_type_reaches", true, {1.1f, 0.5f}, 0, 192},
    {"rock_salt_only_second_type_reaches", true, {0.5f, 1.1f}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Crystals, CubicBondCentres, testing::ValuesIn(kCentreCases),
                         [](const testing::TestParamInfo<CentreCase>& info) { return std::string(info.param.name); });

TEST(BondCentres, CentreAcrossAFaceLandsOnTheFace)
{
    const std::vector<float> xyz{-0.95f, 0.0f, 0.0f, 0.95f, 0.0f, 0.0f};
    const BondCentreResult r = FindBondCentres(xyz, std::vector<int>{2}, CubicBox(1.0f), false,
                                               std::vector<float>{0.2f}, 0, 10);
    ASSERT_EQ(r.centres.size(), 3u);
    EXPECT_FLOAT_EQ(r.centres[0], -1.0f);
    EXPECT_FLOAT_EQ(r.centres[1], 0.0f);
}

TEST(BondCentres, StopsAtTheLimit)
{
    const BondCentreResult r =
        FindBondCentres(CubicSites(4, false), std::vector<int>{64}, CubicBox(2.0f), false, std::vector<float>{1.1f}, 0, 191);
    EXPECT_TRUE(r.exceeded);
}

TEST(BondCentres, ProgramWritesTheCentresAsOneType)
{
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, CubicSites(4, true), false, "rock salt");
    dir.Write("bonds.par", "salt\n1.1 0.5\n0\ncentres\n");
    const ProgramRun run = RunBuiltProgram("BondCentres", {"bonds"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "centres.cfg");
    EXPECT_EQ(Trimmed(out.title), "rock salt");
    EXPECT_EQ(out.typeCount, 1);
    EXPECT_EQ(out.atomCount, 192);
    EXPECT_EQ((std::array<int, 4>{out.movesGenerated, out.movesTried, out.movesAccepted, out.configurationsSaved}),
              (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(out.box, CubicBox(2.0f));
    const auto expected = ExpectedMidpoints(4);
    const auto found = Points(std::vector<float>(out.coordinates.begin(), out.coordinates.begin() + 3 * 192));
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(found[i][k], expected[i][k], 1e-5) << i;
}

class BondCentresFailures : public testing::TestWithParam<Failure> {};

TEST_P(BondCentresFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, CubicSites(4, true));
    // 22^3 sites give 31,944 bonds, beyond the limit of 20,000.
    WriteAtomicFile(dir, "big.cfg", CubicBox(11.0f), {22 * 22 * 22}, CubicSites(22, false));
    dir.Write("bonds.par", f.answers);
    const ProgramRun run = RunBuiltProgram("BondCentres", {"bonds"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

const Failure kBondFailures[] = {
    {"more_bonds_than_the_limit", {}, "big\n1.1\n0\nout\n", "Exceeded maximum no. of bonds", "out.cfg"},
    {"missing_input", {}, "nothere\n1.1 1.1\n0\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"output_replaces_the_input", {}, "salt\n1.1 0.5\n0\nsalt\n", "salt.cfg is an input of this run", "x"},
    {"word_for_a_distance", {}, "salt\n1.1 near\n0\nout\n", "Distances from central particle", "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, BondCentresFailures, testing::ValuesIn(kBondFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
