// MoleculePairs: sites placed from centres and Euler angles (checked against rotations worked
// out by hand), the cell-list count against the plain loop with the pairs of one molecule
// left out, and the program on a molecular crystal whose pair distances are known.
#include "UsefulAnalyzeCfg/MoleculePairs.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/Crystals.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

struct RotationCase {
    const char* name;
    float e1, e2, e3;
    std::array<float, 3> site, expected;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class EulerRotations : public testing::TestWithParam<RotationCase> {};

TEST_P(EulerRotations, TurnTheSiteAsWorkedOutByHand)
{
    const RotationCase& c = GetParam();
    const Matrix3 r = EulerRotation(c.e1, c.e2, c.e3);
    for (int i = 0; i < 3; ++i) {
        float x = 0;
        for (int j = 0; j < 3; ++j) x += r(i, j) * c.site[j];
        EXPECT_NEAR(x, c.expected[i], 1e-6) << "component " << i;
    }
}

const float kC = std::cos(0.3f), kS = std::sin(0.3f);

INSTANTIATE_TEST_SUITE_P(
    Axes, EulerRotations,
    testing::Values(
        // The first angle turns about x: y goes to z.
        RotationCase{"about_x_by_the_first_angle", kHalfPi, 0, 0, {0, 1, 0}, {0, 0, 1}},
        RotationCase{"about_x_by_0_3", 0.3f, 0, 0, {0, 1, 1}, {0, kC - kS, kS + kC}},
        // The second angle turns about z after the first: x goes to y.
        RotationCase{"about_z_by_the_second_angle", 0, kHalfPi, 0, {1, 0, 0}, {0, 1, 0}},
        // The third angle turns about z before the first: x to y, then x leaves y to z.
        RotationCase{"about_z_by_the_third_angle", kHalfPi, 0, kHalfPi, {1, 0, 0}, {0, 0, 1}},
        // Rz(pi/2) Rx(pi/2) Rz(-pi/2) is a quarter turn about y: x goes to -z, z to x.
        RotationCase{"about_y_by_composition", kHalfPi, kHalfPi, -kHalfPi, {1, 0, 0}, {0, 0, -1}},
        RotationCase{"about_y_by_composition_z", kHalfPi, kHalfPi, -kHalfPi, {0, 0, 1}, {1, 0, 0}}),
    [](const testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

// One molecule type of two sites (along z in the molecule's frame, 0.5 A from its centre),
// molecules given by reduced centres and Euler angles, in a cubic box of half edge `half`.
MolecularConfiguration Diatomics(float half, const std::vector<std::array<float, 6>>& rows, int euler = 3)
{
    MolecularConfiguration c;
    c.title = "diatomics";
    c.box(0, 0) = c.box(1, 1) = c.box(2, 2) = half;
    c.typeCount = 1;
    c.moleculeCount = static_cast<int>(rows.size());
    c.moleculesOfType[0] = c.moleculeCount;
    c.sitesOfType[0] = 2;
    c.eulerCount = euler;
    const float sites[6] = {0, 0, 0.5f, 0, 0, -0.5f};
    std::copy(sites, sites + 6, c.siteCoordinates.begin());
    for (std::size_t m = 0; m < rows.size(); ++m)
        std::copy(rows[m].begin(), rows[m].end(), c.moleculeRows.begin() + 6 * m);
    return c;
}

Matrix3 Inverse(const Matrix3& box)
{
    Matrix3 inverse;
    FactorMatrix3(box, inverse);
    return inverse;
}

TEST(MoleculeAtoms, SitesArePlacedFromCentresAndAnglesAndFoldedIntoTheBox)
{
    // Box of half edge 5. Molecule 1 at reduced (0.5, 0, 0) turned by e1 = pi/2: its sites
    // (0, 0, +-0.5) go to (0, -+0.5, 0), reduced (0.5, -+0.1, 0). Molecule 2 at (0.96, 0, 0)
    // turned by e1 = pi/2 then e2 = -pi/2: (0, 0, 0.5) -> (0, -0.5, 0) -> (-0.5, 0, 0), so
    // the sites stand at 4.8 -+ 0.5 A along x: 4.3 (reduced 0.86) and 5.3 (1.06, folded to -0.94).
    const MolecularConfiguration c = Diatomics(5.0f, {{0.5f, 0, 0, kHalfPi, 0, 0}, {0.96f, 0, 0, kHalfPi, -kHalfPi, 0}});
    const MoleculeAtoms atoms = PlaceMoleculeAtoms(c, c.box, Inverse(c.box), false);
    ASSERT_EQ(atoms.count(), 4);
    const float expected[4][3] = {{0.5f, -0.1f, 0}, {0.5f, 0.1f, 0}, {0.86f, 0, 0}, {-0.94f, 0, 0}};
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(atoms.reduced[3 * a + k], expected[a][k], 2e-6) << a << " " << k;
    EXPECT_EQ(atoms.type, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(atoms.molecule, (std::vector<int>{0, 0, 1, 1}));
}

TEST(MoleculeAtoms, RowsWithoutAnglesLeaveTheSitesUnturned)
{
    const MolecularConfiguration c = Diatomics(5.0f, {{0, 0, 0, 9, 9, 9}}, 0);
    const MoleculeAtoms atoms = PlaceMoleculeAtoms(c, c.box, Inverse(c.box), false);
    ASSERT_EQ(atoms.count(), 2);
    EXPECT_NEAR(atoms.reduced[2], 0.1f, 1e-7);
    EXPECT_NEAR(atoms.reduced[5], -0.1f, 1e-7);
}

TEST(MoleculeAtoms, TwoTypesOfOneSiteAreTwoAtomTypes)
{
    MolecularConfiguration c;
    c.typeCount = 2;
    c.moleculeCount = 3;
    c.moleculesOfType = {1, 2};
    c.sitesOfType = {1, 1};
    EXPECT_EQ(AtomTypeCount(c), 2);
    EXPECT_EQ(AtomsOfAtomType(c), (std::vector<int>{1, 2}));
    c.sitesOfType = {2, 1};
    EXPECT_EQ(AtomTypeCount(c), 3);
    EXPECT_EQ(AtomsOfAtomType(c), (std::vector<int>{1, 1, 2}));
}

struct ThreadCase {
    const char* name;
    int threads;
    bool truncated;
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class MoleculeHistogram : public testing::TestWithParam<ThreadCase> {};

// Random molecules: the cell list with the intramolecular pairs left out counts every bin as
// a plain loop written here does.
TEST_P(MoleculeHistogram, CountsAsThePlainLoopWithoutIntramolecularPairs)
{
    const ThreadCase& t = GetParam();
    std::mt19937 random(99);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f), angle(-3.0f, 3.0f);
    std::vector<std::array<float, 6>> rows;
    while (rows.size() < 700) {
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        if (t.truncated && std::fabs(x) + std::fabs(y) + std::fabs(z) > 1.5f) continue;
        rows.push_back({x, y, z, angle(random), angle(random), angle(random)});
    }
    MolecularConfiguration c = Diatomics(9.0f, rows);
    const MoleculeAtoms atoms = PlaceMoleculeAtoms(c, c.box, Inverse(c.box), t.truncated);
    const BoxMetric box = SetupBox(c.box, t.truncated);
    PairHistogramSetup setup;
    setup.atomCount = atoms.count();
    setup.typeCount = 2;
    setup.dr = 0.05f;
    setup.binCount = static_cast<int>(box.inscribedRadius / setup.dr);
    setup.metric = box.metric;
    setup.truncated = t.truncated;
    setup.atomType = atoms.type;
    setup.molecule = atoms.molecule;

    std::vector<std::int64_t> expected(3 * static_cast<std::size_t>(setup.binCount), 0);
    std::int64_t intramolecular = 0;
    for (int i = 0; i < atoms.count(); ++i)
        for (int j = 0; j < i; ++j) {
            const float r = MinimumImageDistance(box.metric, t.truncated, &atoms.reduced[3 * j], &atoms.reduced[3 * i]);
            const long bin = std::lround(r / setup.dr);
            if (bin < 1 || bin > setup.binCount) continue;
            if (atoms.molecule[i] == atoms.molecule[j]) {
                ++intramolecular;
                continue;
            }
            const int a = std::min(atoms.type[i], atoms.type[j]), b = std::max(atoms.type[i], atoms.type[j]);
            const int p = a == 0 ? b : 2;  // (1,1), (1,2), (2,2)
            ++expected[p * setup.binCount + (bin - 1)];
        }
    EXPECT_EQ(intramolecular, static_cast<std::int64_t>(rows.size()));  // every molecule's 1 A bond, bin 20

    std::vector<std::int64_t> plain, fast;
    HistogramPairsPlain(atoms.reduced, setup, plain);
    HistogramPairs(atoms.reduced, setup, fast, t.threads);
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(fast, expected);
}

INSTANTIATE_TEST_SUITE_P(Threads, MoleculeHistogram,
                         testing::Values(ThreadCase{"one_thread", 1, false}, ThreadCase{"three_threads", 3, false},
                                         ThreadCase{"truncated_octahedron", 3, true}),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });

TEST(MoleculePairNormalisation, DividesByHalfTheShellVolumeAndThePairWeights)
{
    // Two atom types of 3 and 5 atoms, two configurations, V = 1000, dr = 0.5, two bins.
    const std::vector<std::int64_t> sums = {4, 8, 6, 10, 2, 12};
    const PartialTable g = NormaliseMoleculePairs(sums, 2, 0.5f, 1000.0f, 2, {3, 5});
    const double pi = 3.1415925;
    auto shell = [&](int b) { return (3.0 * b * b + 0.25) * 0.125 * 2 * pi / 3000.0; };
    const double weight[3] = {9, 30, 25};
    for (int p = 0; p < 3; ++p)
        for (int b = 1; b <= 2; ++b)
            EXPECT_NEAR(g[p][b - 1], sums[2 * p + b - 1] / (2 * shell(b) * weight[p]),
                        1e-5 * g[p][b - 1]) << p << " " << b;
    // A type without atoms gives zeros, not a division by zero.
    const PartialTable empty = NormaliseMoleculePairs(sums, 2, 0.5f, 1000.0f, 2, {3, 0});
    EXPECT_EQ(empty[1], (std::vector<float>{0, 0}));
    EXPECT_EQ(empty[2], (std::vector<float>{0, 0}));
}

// ---- the program ----

void WriteMolecular(const TempDirectory& dir, const std::string& name, const MolecularConfiguration& c)
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteConfigurationArrays("Molecules " + name, 0, 0, 0, 0, MolecularConfiguration::kSiteCapacity,
                             MolecularConfiguration::kRowCapacity, c.truncated, c.box, c.moleculeCount, c.typeCount,
                             c.moleculesOfType, c.sitesOfType, c.siteCoordinates, c.eulerCount, c.moleculeRows, unit);
    CloseUnit(unit);
}

// 64 molecules on a simple cubic lattice of 5 A in a box of 20 A, each turned by e1 = pi/2
// so that site 1 stands 0.5 A below the centre along y and site 2 0.5 A above.
MolecularConfiguration Crystal()
{
    const std::vector<float> centres = crystals::SimpleCubicSites(4, crystals::kCentredOffset);
    std::vector<std::array<float, 6>> rows;
    for (std::size_t m = 0; m < centres.size(); m += 3)
        rows.push_back({centres[m], centres[m + 1], centres[m + 2], kHalfPi, 0, 0});
    return Diatomics(10.0f, rows);
}

ProgramRun RunMoleculePairs(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("MoleculePairs", {"answers"}, "", dir.path());
}

TEST(MoleculePairsProgram, CrystalPeaksStandAtTheDistancesWorkedOutByHand)
{
    TempDirectory dir;
    WriteMolecular(dir, "crystal.cfg", Crystal());
    WriteMolecular(dir, "crystal2.cfg", Crystal());
    const ProgramRun run = RunMoleculePairs(dir, "0.1\n0 0.5 1\n2\ncrystal\ncrystal2\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("out.grs"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], " TITLE");
    EXPECT_EQ(lines[1].substr(0, 23), " Molecules crystal2.cfg");
    EXPECT_EQ(lines[2], " r, g(r)");
    EXPECT_EQ(lines[3], " PLOTS");
    EXPECT_EQ(lines[4], " 100 3");  // inscribed radius 10 over 0.1; sites 1 and 2: three partials
    PlotFileContents c;
    ASSERT_TRUE(ReadPlotFile((dir / "out.grs").string(), c));
    ASSERT_EQ(c.groups.size(), 2u);
    ASSERT_EQ(c.groups[0].graphs.size(), 3u);
    // Pair counts per configuration back from g: g M h_b W, W = 64^2 (like) or 2 64^2.
    const double pi = 3.1415925, volume = 8000, dr = 0.1;
    auto pairs = [&](int p, int b) {
        const double h = (3.0 * b * b + 0.25) * dr * dr * dr * 2 * pi / (3 * volume);
        const double w = p == 1 ? 2 * 64.0 * 64.0 : 64.0 * 64.0;
        return c.groups[0].graphs[p].curves[0][b - 1] * 2 * h * w / 2;
    };
    // Like sites: the lattice, 6 neighbours at 5 A (bin 50) and 12 at 7.07 A (bin 71):
    // 64 * 6 / 2 and 64 * 12 / 2 pairs.
    // Unlike sites: x1(m) - x2(n) = c_m - c_n - (0, 1, 0): 4 A and 6 A once per molecule
    // (bins 40 and 60), sqrt(26) = 5.099 A four times (bin 51), sqrt(41) = 6.40 A four times
    // (bin 64), sqrt(51) = 7.14 A four times (bin 71); the 1 A pair of each molecule (bin 10)
    // is left out.
    std::map<int, double> expected[3] = {{{50, 192}, {71, 384}}, {{10, 0}, {40, 64}, {51, 256}, {60, 64}, {64, 256}, {71, 256}},
                                         {{50, 192}, {71, 384}}};
    for (int p = 0; p < 3; ++p) {
        double all = 0;
        for (int b = 1; b <= 74; ++b) all += pairs(p, b);  // up to 7.4 A
        double listed = 0;
        for (const auto& [bin, n] : expected[p]) {
            EXPECT_NEAR(pairs(p, bin), n, 1e-3 * std::max(1.0, n)) << "partial " << p + 1 << " bin " << bin;
            listed += n;
        }
        EXPECT_NEAR(all, listed, 1e-2) << "partial " << p + 1 << ": pairs outside the listed bins";
    }
    // S(Q) at Q = 0 and 0.5: the sine transform with its limit at Q = 0.
    const PlotGraph& s = c.groups[1].graphs[1];
    ASSERT_EQ(s.x, (std::vector<float>{0, 0.5f}));
    const PlotGraph& g12 = c.groups[0].graphs[1];
    const double factor = 4 * pi * 128 * dr / volume;
    double limit = 0, half = 0;
    for (int b = 1; b <= 100; ++b) {
        const double r = b * dr;
        limit += r * r * (g12.curves[0][b - 1] - 1);
        half += r * std::sin(0.5 * r) * (g12.curves[0][b - 1] - 1);
    }
    EXPECT_NEAR(s.curves[0][0], factor * limit, 1e-3 * std::fabs(factor * limit));
    EXPECT_NEAR(s.curves[0][1], factor * half / 0.5, 1e-3 * std::fabs(factor * half / 0.5) + 1e-4);
}

TEST(MoleculePairsProgram, MoreThanFiveHundredBinsAreWritten)
{
    TempDirectory dir;
    WriteMolecular(dir, "crystal.cfg", Crystal());
    const ProgramRun run = RunMoleculePairs(dir, "0.01\n0 0 0\n1\ncrystal\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("out.grs"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], " 1000 3");
    EXPECT_EQ(lines.size(), 1005u);  // no transform without Qmax
}

struct Refusal {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class MoleculePairsRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(MoleculePairsRefuses, WithAMessageAndNoOutput)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteMolecular(dir, "crystal.cfg", Crystal());
    MolecularConfiguration three = Crystal();
    three.typeCount = 2;
    three.moleculesOfType = {32, 32};
    three.sitesOfType = {2, 1};
    WriteMolecular(dir, "three.cfg", three);
    MolecularConfiguration fewer = Crystal();
    fewer.moleculeCount = fewer.moleculesOfType[0] = 60;
    WriteMolecular(dir, "fewer.cfg", fewer);
    const ProgramRun run = RunMoleculePairs(dir, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.grs"));
}

const Refusal kRefusals[] = {
    {"three_atom_types", "0.1\n0 0 0\n1\nthree\nout\n", " Too many atom types\n"},
    {"missing_first", "0.1\n0 0 0\n1\nnothere\nout\n", " Cannot open configuration file nothere.cfg"},
    {"missing_second", "0.1\n0 0 0\n2\ncrystal\nnothere\nout\n", " Cannot open configuration file nothere.cfg"},
    {"other_molecules", "0.1\n0 0 0\n2\ncrystal\nfewer\nout\n", "fewer.cfg has other molecules or sites"},
    {"no_configurations", "0.1\n0 0 0\n0\n", " The number of configurations must be at least 1 (it was 0)"},
    {"zero_spacing", "0\n0 0 0\n1\ncrystal\nout\n", " The r spacing must be positive"},
    {"zero_q_spacing", "0.1\n0 0 5\n1\ncrystal\nout\n", " The Q spacing must be positive"},
    {"tiny_spacing", "1e-20\n0 0 0\n1\ncrystal\nout\n", " Too many bins: at most 100000"},
    {"blank_output", "0.1\n0 0 0\n1\ncrystal\n  ! none\n", " No output file name was given"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, MoleculePairsRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
