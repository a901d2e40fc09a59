// TubeShell end to end: configurations written here, the program run from a parameter file
// (or the keyboard), its plot files read back and checked against PairStats, lattices
// counted by hand, runs along the three axes, single-configuration runs and closed forms.
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"
#include "tests/support/BoxFixtures.h"
#include "tests/support/Crystals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// Writes a rectangular box from its half edges. The entries of types are the numbers of atoms of
// each type, and reduced holds three coordinates per atom in that type order, from -1 to 1, so
// that 0.4 with a half edge of 5 means 2 Angstrom.
void WriteBox(const TempDirectory& dir, const std::string& name, const std::array<float, 3>& half,
              const std::vector<int>& types, const std::vector<float>& reduced)
{
    Matrix3 box;
    for (int k = 0; k < 3; ++k) box(k, k) = half[k];
    int atoms = 0;
    for (int n : types) atoms += n;
    const int unit = FreeUnit();
    // A fatal assertion leaves only this helper and not the calling test, which then fails later
    // when the program does not find its input.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("Test configuration " + name, 0, 0, 0, 0, false, box, atoms,
                             static_cast<int>(types.size()), types, reduced, unit);
    // The unit must be closed before the program starts, as another process reads the file and
    // buffered lines would be missing from it.
    CloseUnit(unit);
}

// n1 x n2 x n3 cells of one atom each.
std::vector<float> SimpleLattice(int n1, int n2, int n3)
{
    return crystals::LatticeSites(n1, n2, n3, crystals::kCentredOffset);
}

// Environment handed to the programs run below, so that they find the scattering lengths and the
// space-group tables in the source tree from any working folder.
const std::map<std::string, std::string> kTables{
    {"NXSECTION", std::string(HVZP_SOURCE_DIR) + "/Tables/nxsection.dat"},
    {"HVZP_TABLES", std::string(HVZP_SOURCE_DIR) + "/Tables/"}};

// The answers go into a parameter file and its name, without the extension, becomes the only
// argument; the keyboard input is empty. Answers are taken strictly in the order of the questions,
// one per line, so adding a question to the program shifts all the strings below.
ProgramRun RunProgramIn(const std::string& program, const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram(program, {"answers"}, "", dir.path(), kTables);
}

PlotFileContents ReadOutput(const TempDirectory& dir, const std::string& name)
{
    PlotFileContents contents;
    // A nonfatal check, because this function returns a value. Callers therefore assert the number
    // of groups before they index into the contents.
    EXPECT_TRUE(ReadPlotFile((dir / name).string(), contents)) << name;
    return contents;
}

// Captions and count lines of the blocks of a plot file, as "caption|count line".
std::vector<std::string> Blocks(const std::string& text)
{
    const auto lines = SplitLines(text);
    std::vector<std::string> blocks;
    // The caption is the line before the PLOTS marker and the counts are the line after it, so the
    // loop keeps one line free at both ends. Writing i + 1 < size, and not i < size - 1, also
    // keeps the unsigned subtraction from wrapping round when the text is empty.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        if (lines[i] == " PLOTS") blocks.push_back(lines[i - 1] + "|" + lines[i + 1]);
    return blocks;
}

// The answers before the sets: r and Q grids, no displacements, no totals, all types.
std::string Start(const std::string& grids) { return grids + "F\nF\n\n"; }

// The grids must be identical, while the values may differ by the tolerance: relative above 1 and
// absolute below, so that bins near 0 are not held to an impossible accuracy. Only the first curve
// of each graph is compared.
void ExpectSameCurves(const PlotGroup& actual, const PlotGroup& expected, double tolerance, const std::string& what)
{
    ASSERT_EQ(actual.graphs.size(), expected.graphs.size()) << what;
    for (std::size_t k = 0; k < actual.graphs.size(); ++k) {
        ASSERT_EQ(actual.graphs[k].x, expected.graphs[k].x) << what;
        const auto& a = actual.graphs[k].curves.at(0);
        const auto& e = expected.graphs[k].curves.at(0);
        ASSERT_EQ(a.size(), e.size());
        for (std::size_t b = 0; b < a.size(); ++b)
            ASSERT_NEAR(a[b], e[b], tolerance * std::max(1.0f, std::fabs(e[b]))) << what << " graph " << k << " point " << b;
    }
}

TEST(TubeShell, TheSphereGivesTheDistributionOfPairStats)
{
    TempDirectory dir;
    WriteBox(dir, "mix.cfg", {8, 8, 8}, {300, 200}, RandomReduced(500, 3));
    ASSERT_EQ(RunProgramIn("PairStats", dir, "0.1 7\n0 0.5 5\nF\n1\nmix\nps\n").status, 0);
    // After the shape come the number of sets and then, for each set, the number of
    // configurations, the input name and the output name.
    const ProgramRun run = RunProgramIn("TubeShell", dir, Start("0.1 7\n0 0.5 5\n") + "S\n1\n1\nmix\nts\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const PlotFileContents ps = ReadOutput(dir, "ps.grs"), ts = ReadOutput(dir, "ts.grs");
    ASSERT_EQ(ps.groups.size(), 2u);
    ASSERT_EQ(ts.groups.size(), 3u);  // g, coordination, A(Q) - 1
    ExpectSameCurves(ts.groups[0], ps.groups[0], 1e-6, "g(r)");
    // The group indices differ because TubeShell writes the coordination between g and A(Q), and
    // PairStats has no such group here.
    ExpectSameCurves(ts.groups[2], ps.groups[1], 1e-5, "A(Q)-1");
    EXPECT_NE(run.output.find(" Processing mix.cfg\n"), std::string::npos) << run.output;
}

TEST(TubeShell, ATubeWiderThanTheBinsCountsAsTheSphere)
{
    TempDirectory dir;
    WriteBox(dir, "mix.cfg", {8, 7, 9}, {250, 250}, RandomReduced(500, 4));
    const std::string grids = Start("0.1 6.5\n0 0 0\n");
    ASSERT_EQ(RunProgramIn("TubeShell", dir, grids + "S\n1\n1\nmix\nsphere\n").status, 0);
    // Diameter 13.2: every separation up to 6.55 lies within the radius.
    const ProgramRun run = RunProgramIn("TubeShell", dir, grids + "T\nF\n2 1 3\n1 2 3\n13.2\n1\n1\nmix\ntube\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto sphere = SplitLines(dir.Read("sphere.grs")), tube = SplitLines(dir.Read("tube.grs"));
    ASSERT_EQ(tube.size(), sphere.size());
    // Compared as text, so counts and normalisation must agree to the last printed digit; the
    // first two lines are left out. The oblique direction and unequal cell numbers make sure that
    // no axis is favoured by accident.
    for (std::size_t i = 2; i < tube.size(); ++i) EXPECT_EQ(tube[i], sphere[i]) << "line " << i;
}

// The running coordination of a simple cubic lattice of edge 1 (6 x 6 x 6 cells), read at
// the shells 1, sqrt 2, sqrt 3, 2, sqrt 5, sqrt 6 (bins 10, 14, 17, 20, 22, 24 of 0.1).
struct LatticeRun {
    const char* name;
    std::string cut;  // the answers from the shape on
    // Neighbours counted up to and including each of the six shells, not the numbers in the single
    // shells.
    std::array<float, 6> cumulative;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name of a failing
// case instead of its raw bytes.
void PrintTo(const LatticeRun& c, std::ostream* os) { *os << c.name; }

class TubeShellLattice : public testing::TestWithParam<LatticeRun> {};

TEST_P(TubeShellLattice, CoordinationCountedByHand)
{
    const LatticeRun& c = GetParam();
    TempDirectory dir;
    // A half edge of 3 and 6 cells give the lattice edge 1. The range of 2.5 stays below the half
    // edge, so the nearest image of a pair is enough and the hand counts hold.
    WriteBox(dir, "sc.cfg", {3, 3, 3}, {216}, SimpleLattice(6, 6, 6));
    const ProgramRun run = RunProgramIn("TubeShell", dir, Start("0.1 2.5\n0 0 0\n") + c.cut + "1\n1\nsc\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The two radii are half the box edge, 3, and half its diagonal, 3 x sqrt 3 = 5.196.
    EXPECT_NE(run.output.find("\n Maximum radius of an interior sphere is    3.000\n"
                              " Minimum radius of an exterior sphere is    5.196\n"),
              std::string::npos)
        << run.output;
    const PlotFileContents out = ReadOutput(dir, "out.grs");
    ASSERT_EQ(out.groups.size(), 2u);
    const PlotGraph& coordination = out.groups[1].graphs.at(0);
    ASSERT_EQ(coordination.x.size(), 25u);
    const int shells[6] = {10, 14, 17, 20, 22, 24};
    for (int b = 1; b <= 25; ++b) {
        float expected = 0;
        // The last shell at or below the bin wins, which builds a staircase: bins 1 to 9 expect 0,
        // bins 10 to 13 the first value, and so on. Bins between shells are thus checked to add
        // nothing.
        for (int s = 0; s < 6; ++s)
            if (b >= shells[s]) expected = c.cumulative[s];
        EXPECT_NEAR(coordination.curves[0][b - 1], expected, 1e-5) << "bin " << b;
    }
}

// The sphere adds 6, 12, 8, 6, 24 and 24 neighbours. The tube of radius 0.25 along x holds just
// the two atoms at distance 1 and the two at 2. The layer keeps the square net of one plane: 4 at
// 1, 4 at sqrt 2, none at sqrt 3, 4 at 2, 8 at sqrt 5 and none at sqrt 6. The symmetrised tube
// gives 2 x 48 = 96 and 4 x 48 = 192.
const LatticeRun kLatticeRuns[] = {
    {"sphere", "S\n", {6, 18, 26, 32, 56, 80}},
    {"thin_tube_along_100", "T\nF\n6 6 6\n1 0 0\n0.5\n", {2, 2, 2, 4, 4, 4}},
    {"thin_layer_normal_to_100", "L\nF\n6 6 6\n1 0 0\n0.5\n", {4, 8, 8, 12, 20, 20}},
    // Cubic rotations on a cubic lattice: each pair in the tube adds 48 times (16 for each of
    // the three axes along which the tube is taken, the lattice looking the same along all).
    {"thin_tube_symmetrised_by_Pm-3m", "T\nT\n221 1\n6 6 6\n1 0 0\n0.5\n", {96, 96, 96, 192, 192, 192}},
};

INSTANTIATE_TEST_SUITE_P(SimpleCubic, TubeShellLattice, testing::ValuesIn(kLatticeRuns),
                         [](const testing::TestParamInfo<LatticeRun>& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphen of Pm-3m has to go.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(TubeShell, TheIdentityGroupChangesNothing)
{
    TempDirectory dir;
    WriteBox(dir, "mix.cfg", {8, 8, 8}, {300, 200}, RandomReduced(500, 5));
    const std::string grids = Start("0.1 7\n0 0 0\n");
    ASSERT_EQ(RunProgramIn("TubeShell", dir, grids + "L\nF\n2 2 2\n1 1 0\n2\n1\n1\nmix\nplain\n").status, 0);
    const ProgramRun run = RunProgramIn("TubeShell", dir, grids + "L\nT\n1 1\n2 2 2\n1 1 0\n2\n1\n1\nmix\np1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // Whole files are compared, so one symmetry operation must leave both the counts and their
    // normalisation untouched.
    EXPECT_EQ(dir.Read("p1.grs"), dir.Read("plain.grs"));
}

// Under Pm-3m a tube along [100] is taken along the three axes: g is the mean of the three
// tubes' g, the coordination 16 times the sum of their coordinations.
TEST(TubeShell, CubicSymmetryAveragesTheThreeAxes)
{
    TempDirectory dir;
    WriteBox(dir, "mix.cfg", {8, 8, 8}, {300, 200}, RandomReduced(500, 6));
    const std::string grids = Start("0.1 7\n0 0 0\n");
    const ProgramRun run = RunProgramIn("TubeShell", dir, grids + "T\nT\n221 1\n2 2 2\n1 0 0\n3\n1\n1\nmix\nsym\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<PlotFileContents> axes;
    for (const char* axis : {"1 0 0", "0 1 0", "0 0 1"}) {
        // The three runs write the same output file, so it has to be read before the next axis
        // overwrites it.
        ASSERT_EQ(RunProgramIn("TubeShell", dir, grids + "T\nF\n2 2 2\n" + axis + "\n3\n1\n1\nmix\naxis\n").status, 0);
        axes.push_back(ReadOutput(dir, "axis.grs"));
    }
    const PlotFileContents sym = ReadOutput(dir, "sym.grs");
    ASSERT_EQ(sym.groups.size(), 2u);
    for (int group : {0, 1}) {
        const auto& graphs = sym.groups[group].graphs;
        // Two types give three partial g, as the unlike pair is counted once, but four
        // coordinations, because the neighbours of type 2 around type 1 and of type 1 around type
        // 2 differ in number.
        ASSERT_EQ(graphs.size(), group == 0 ? 3u : 4u);
        for (std::size_t k = 0; k < graphs.size(); ++k)
            for (std::size_t b = 0; b < graphs[k].x.size(); ++b) {
                double sum = 0;
                for (const auto& a : axes) sum += a.groups[group].graphs[k].curves[0][b];
                // The 48 rotations put the tube 16 times on each axis. In g this factor cancels
                // against the normalisation and leaves the mean; the coordination is not divided
                // by it and keeps 16 times the sum.
                const double expected = group == 0 ? sum / 3 : 16 * sum;
                ASSERT_NEAR(graphs[k].curves[0][b], expected, 1e-5 * std::max(1.0, expected))
                    << "group " << group << " graph " << k << " bin " << b + 1;
            }
    }
}

// Two sets with lattices of 6 x 4 x 4 cells: a cube of edge 1, then cells stretched to 1.5
// along x. The tube along [110] (diameter 0.5) holds the separation of one cell along x and
// one along y: sqrt 2 (bin 14) in the first, sqrt 3.25 (bin 18) in the second. Each set must
// take the direction from the answers and normalise it with its own box.
TEST(TubeShell, EachSetTakesTheDirectionFromTheAnswersWithItsOwnBox)
{
    TempDirectory dir;
    WriteBox(dir, "cubic.cfg", {3, 2, 2}, {96}, SimpleLattice(6, 4, 4));
    // The half edge 4.5 spreads 6 cells over 9 Angstrom, so [110] in cell units points along (1.5,
    // 1, 0). A direction carried over from the cubic set would run along (1, 1, 0) and pass the
    // neighbour at 0.5 / sqrt 2 = 0.35, outside the radius of 0.25, so the second file would stay
    // empty.
    WriteBox(dir, "stretched.cfg", {4.5f, 2, 2}, {96}, SimpleLattice(6, 4, 4));
    const ProgramRun run = RunProgramIn("TubeShell", dir,
                               Start("0.1 1.95\n0 0 0\n") +
                                   "T\nF\n6 4 4\n1 1 0\n0.5\n2\n1\ncubic\nfirst\n1\nstretched\nsecond\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto& [name, shell] : {std::pair<std::string, int>{"first.grs", 14}, {"second.grs", 18}}) {
        const PlotFileContents out = ReadOutput(dir, name);
        ASSERT_EQ(out.groups.size(), 2u) << name;
        const PlotGraph& coordination = out.groups[1].graphs.at(0);
        // The range of 1.95 gives 19 whole bins of 0.1 and stays below the half edge of 2.
        ASSERT_EQ(coordination.x.size(), 19u) << name;
        // The expected 2 are the neighbours at plus and minus one step along the direction.
        for (int b = 1; b <= 19; ++b)
            EXPECT_NEAR(coordination.curves[0][b - 1], b >= shell ? 2.0f : 0.0f, 1e-6) << name << " bin " << b;
    }
}

// One pair of unlike atoms 2 A apart in a box of volume 1000 (bin 40 of 0.05), broadened by
// msd 0.01 + 0.02: g(b) = f w w_k / 40^2 with f = V / (dr^3 2 pi), w = 1/2 and w_k the
// normal density of (b - 40) dr times dr.
TEST(TubeShell, DisplacementsSpreadASinglePairIntoAGaussian)
{
    TempDirectory dir;
    WriteBox(dir, "pair.cfg", {5, 5, 5}, {1, 1}, {0, 0, 0, 0.4f, 0, 0});
    // Displacements bring three more questions, for the types to use, their mean square
    // displacements and their occupations, ahead of the shape. The types must be named, since the
    // values are given per type.
    const ProgramRun run = RunProgramIn("TubeShell", dir, "0.05 4\n0 0 0\nT\nF\n2\n1 2\n0.01 0.02\n1 1\nS\n1\n1\npair\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const PlotFileContents out = ReadOutput(dir, "out.grs");
    const auto& graphs = out.groups.at(0).graphs;
    ASSERT_EQ(graphs.size(), 3u);
    const double dr = 0.05, s2 = 0.03, f = 1000.0 / (dr * dr * dr * 2 * kPi);
    for (int b = 1; b <= 80; ++b) {
        const double x = (b - 40) * dr;
        // The Gaussian is cut at five standard deviations, 5 x sqrt 0.03 = 0.87 Angstrom or 17
        // whole bins, so bins 23 to 57 are filled and those outside must be 0.
        const double wk = std::fabs(x) <= 5 * std::sqrt(s2) ? std::exp(-x * x / (2 * s2)) * dr / std::sqrt(2 * kPi * s2)
                                                            : 0.0;
        // The divisor is 40^2 = 1600 in all bins and not b^2: the pair is normalised at its
        // undisplaced distance first and spread afterwards.
        const double expected = f * 0.5 * wk / 1600;
        EXPECT_NEAR(graphs[1].curves[0][b - 1], expected, 1e-5 * f / 1600) << "bin " << b;
        // Graphs 0 and 2 are the like pairs. With a single atom of each type they have no pair,
        // and the spreading must not move counts between partials.
        EXPECT_EQ(graphs[0].curves[0][b - 1], 0.0f);
        EXPECT_EQ(graphs[2].curves[0][b - 1], 0.0f);
    }
    // Zero displacements leave the histogram as it is: the same file as without displacing.
    ASSERT_EQ(RunProgramIn("TubeShell", dir, "0.05 4\n0 0 0\nT\nF\n2\n1 2\n0 0\n1 1\nS\n1\n1\npair\nzero\n").status, 0);
    // Without displacements and totals the lines for mean squares and occupations are not asked
    // for, so they are missing from these answers.
    ASSERT_EQ(RunProgramIn("TubeShell", dir, "0.05 4\n0 0 0\nF\nF\n2\n1 2\nS\n1\n1\npair\nbare\n").status, 0);
    EXPECT_EQ(dir.Read("zero.grs"), dir.Read("bare.grs"));
    const auto bare = ReadOutput(dir, "bare.grs");
    // Bin 40 has index 39. Unspread, it holds the whole pair, so w_k is 1.
    EXPECT_NEAR(bare.groups.at(0).graphs.at(1).curves[0][39], f * 0.5 / 1600, 1e-5 * f / 1600);
}

// A series of three with displacements, totals and a Q grid: seven groups; g is the mean and
// its spread the standard deviation of the single configurations' g; the totals follow from
// g with the weights of the occupied concentrations.
TEST(TubeShell, AllGroupsOfASeries)
{
    TempDirectory dir;
    for (int k = 1; k <= 3; ++k) {
        // The same seed gives the same atoms under two names: run.cfg1 to run.cfg3 are read as one
        // series, and the three one files singly, so the averages can be rebuilt from independent
        // runs.
        WriteBox(dir, "run.cfg" + std::to_string(k), {7, 7, 7}, {300, 200}, RandomReduced(500, 40 + k));
        WriteBox(dir, "one" + std::to_string(k) + ".cfg", {7, 7, 7}, {300, 200}, RandomReduced(500, 40 + k));
    }
    const std::string questions = "0.1 6\n0.5 0.5 5\nT\nT\n2\n1 2\n0 0\n0.5 1\nNi O\nL\nF\n1 1 1\n1 1 1\n3\n";
    const ProgramRun run = RunProgramIn("TubeShell", dir, questions + "1\n3\nrun\nall\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Scattering length of used type  1:  1.03000\n"
                              " Scattering length of used type  2:  0.58030\n"),
              std::string::npos)
        << run.output;
    const std::string text = dir.Read("all.grs");
    // Six curves for g are three partials, each followed by its spread. The Q grid has 9 points
    // because it starts at 0.5 in steps of 0.5 and stops before 5, at 4.5.
    EXPECT_EQ(Blocks(text), (std::vector<std::string>{" r, g(r)| 60 6", " r, Coordination(r)| 60 4",
                                                       " r, Weighted g(r)-1| 60 3", " r, G(r)| 60 1",
                                                       " Q, A(Q)-1| 9 3", " Q, Weighted A(Q)-1| 9 3", " Q, S(Q)| 9 1"}));
    const auto lines = SplitLines(text);
    // The marker stands between groups, so seven groups need six.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ENDGROUP"), 6);
    EXPECT_EQ(lines.back().rfind(" 4.5 ", 0), 0u) << lines.back();  // no ENDGROUP after the last row
    const PlotFileContents all = ReadOutput(dir, "all.grs");
    ASSERT_EQ(all.groups.size(), 7u);

    std::vector<PlotFileContents> single;
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(RunProgramIn("TubeShell", dir, questions + "1\n1\none" + std::to_string(k) + "\nsingle\n").status, 0);
        single.push_back(ReadOutput(dir, "single.grs"));
        ASSERT_EQ(single.back().groups.at(0).graphs.size(), 3u);  // one configuration: no spread
    }
    const auto& first = all.groups[0].graphs;
    ASSERT_EQ(first.size(), 6u);
    for (int p = 0; p < 3; ++p)
        for (std::size_t b = 0; b < 60; ++b) {
            double mean = 0, square = 0;
            for (const auto& s : single) {
                const double g = s.groups[0].graphs[p].curves[0][b];
                mean += g / 3;
                square += g * g / 3;
            }
            // This is the spread of the three values themselves, divided by 3 and not by 2.
            // Rounding can make the difference of squares slightly negative when the values agree,
            // which max keeps away from the root.
            const double spread = std::sqrt(std::max(0.0, square - mean * mean));
            ASSERT_NEAR(first[2 * p].curves[0][b], mean, 1e-5 * std::max(1.0, mean)) << "g " << p << " bin " << b;
            // The tolerance is ten times wider than for the mean, since the spread comes from
            // subtracting nearly equal squares of printed values.
            ASSERT_NEAR(first[2 * p + 1].curves[0][b], spread, 1e-4 * std::max(1.0, mean)) << "spread " << p;
        }

    // Occupations 0.5 and 1: N = 150 + 200 = 350, c = 3/7 and 4/7.
    const double c1b = 150.0 / 350 * 1.03, c2b = 200.0 / 350 * 0.5803;
    // The unlike pair has the factor 2 because it stands for both orders, (1,2) and (2,1). The
    // weights then add up to (c1 b1 + c2 b2)^2.
    const double w[3] = {c1b * c1b, 2 * c1b * c2b, c2b * c2b};
    // The density counts the 350 occupied atoms and not the 500 sites; the edge is twice the half
    // edge of 7.
    const double rho = 350.0 / (14.0 * 14.0 * 14.0), dr = 0.1;
    for (std::size_t b = 0; b < 60; ++b) {
        double total = 0;
        for (int p = 0; p < 3; ++p) {
            const double weighted = w[p] * (first[2 * p].curves[0][b] - 1.0);
            EXPECT_NEAR(all.groups[2].graphs[p].curves[0][b], weighted, 1e-5);
            total += weighted;
        }
        EXPECT_NEAR(all.groups[3].graphs[0].curves[0][b], total, 1e-5);
    }
    const auto& q = all.groups[4].graphs[0].x;
    ASSERT_EQ(q.size(), 9u);
    for (std::size_t i = 0; i < q.size(); ++i) {
        double s = 0;
        for (int p = 0; p < 3; ++p) {
            double sum = 0;
            for (std::size_t b = 0; b < 60; ++b) {
                // Index 0 is bin 1, centred at dr, so r never becomes 0.
                const double r = (b + 1) * dr;
                sum += r * std::sin(q[i] * r) * (first[2 * p].curves[0][b] - 1.0);
            }
            // A sum over the bins in place of the sine transform: 4 pi rho dr / Q times the sum of
            // r sin(Q r) (g - 1). The Q grid starts at 0.5, so the division by Q is defined.
            const double a = 4 * kPi * rho * dr / q[i] * sum;
            EXPECT_NEAR(all.groups[4].graphs[p].curves[0][i], a, 1e-4 * std::max(1.0, std::fabs(a))) << "Q " << q[i];
            EXPECT_NEAR(all.groups[5].graphs[p].curves[0][i], w[p] * a, 1e-4 * std::max(1.0, std::fabs(a)));
            // S(Q) is written as the plain sum of the weighted partials, with no constant added.
            s += w[p] * a;
        }
        EXPECT_NEAR(all.groups[6].graphs[0].curves[0][i], s, 1e-4 * std::max(1.0, std::fabs(s)));
    }
}

TEST(TubeShell, QuestionsAsTheyAreAsked)
{
    TempDirectory dir;
    WriteBox(dir, "mix.cfg", {6, 6, 6}, {100, 100}, RandomReduced(200, 8));
    // Typed at the keyboard, with no parameter file. The X is no valid shape and makes the program
    // ask again, and the lower-case l and t must be taken as layer and true.
    const std::string keyboard =
        "0.1 3\n0 0 0\nT\nF\n2\n2 1\n0.01 0.01\n1 1\nX\nl\nt\n221 1\n1 1 1\n0 0 1\n1.5\n1\n1\nmix\nout\n";
    const ProgramRun run = RunBuiltProgram("TubeShell", {}, keyboard, dir.path(), kTables);
    ASSERT_EQ(run.status, 0) << run.output;
    // Prompts are compared character by character, with \xC5 as the single Latin-1 byte for the
    // ring-A of Angstrom. The shape question appears twice because of the refused X, and after the
    // answer l the wording changes from tube to layer.
    const std::vector<std::string> questions{
        " r spacing, rmax > ", " Q min, Q spacing, Qmax > ", " Displace [T/F] > ", " Totals [T/F] > ",
        " No. of types to use > ", " Types to use > ", " Mean square displacements (\xC5^2) > ",
        " Occupation nuumbers > ", " Tube,layer or spherical [T/L/S) > ", " Tube,layer or spherical [T/L/S) > ",
        " Symmetrize [T/F] > ", " Space group and setting > ", " No. of unit cells > ", " Layer normal (UC units) > ",
        " Layer thickness (Angstroms) > ", " No. of sets > ", " No. of configurations > ",
        " Input configuration file(s) [.cfg*] > ", " Output file [.grs] > "};
    std::size_t at = 0;
    for (const std::string& q : questions) {
        // The search starts where the last prompt ended, so the order is checked too and a
        // repeated prompt needs a second occurrence in the output.
        const std::size_t found = run.output.find(q, at);
        ASSERT_NE(found, std::string::npos) << "\"" << q << "\" after position " << at << " in:\n" << run.output;
        at = found + q.size();
    }
    // Partials follow the order given: (2,2), (2,1), (1,1).
    EXPECT_EQ(Blocks(dir.Read("out.grs")),
              (std::vector<std::string>{" r, g(r)| 30 3", " r, Coordination(r)| 30 4"}));
}

// Inputs that stop the program: a message, status 1 and no output file.
struct Refusal {
    const char* name;
    // The lines end where the program is expected to give up, so a refusal that came too late
    // would run out of answers and miss its message.
    const char* answers;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class TubeShellRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(TubeShellRefuses, WithAMessageAndNoOutput)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteBox(dir, "box.cfg", {7, 7, 7}, {100, 100}, RandomReduced(200, 1));
    // The half edge 0 makes a box without volume; the name of this file is what the message must
    // contain.
    WriteBox(dir, "flat.cfg", {7, 7, 0}, {10}, RandomReduced(10, 2));
    const ProgramRun run = RunProgramIn("TubeShell", dir, f.answers);
    // The status must be exactly 1: a crash or a normal end would give another value.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.grs"));
}

// Cases follow the order of the questions. With displacements or totals the count 0 is refused,
// because values per type need the types named, while a plain run takes an empty line for all
// types. In too_many_bins, 6 / 1e-9 is 6e9, beyond a 32-bit integer, so the limit has to be tested
// before the number is converted. The line " ! none" counts as a blank name.
const Refusal kRefusals[] = {
    {"all_types_with_displacements", "0.1 6\n0 0 0\nT\nF\n0\n", "the number of types to use must be at least 1 (it was 0)"},
    {"all_types_with_totals", "0.1 6\n0 0 0\nF\nT\n0\n", "the number of types to use must be at least 1 (it was 0)"},
    {"negative_type_count", "0.1 6\n0 0 0\nF\nF\n-2\n", "The number of types to use must not be negative (it was -2)"},
    {"word_for_the_type_count", "0.1 6\n0 0 0\nF\nF\nall\n", "Cannot read the answer to \"No. of types to use [CR=all] >\": all"},
    {"type_given_twice", "0.1 6\n0 0 0\nF\nF\n2\n1 1\n", "Type 1 is given twice"},
    {"type_zero", "0.1 6\n0 0 0\nF\nF\n1\n0\n", "Type numbers count from 1 (one was 0)"},
    {"type_beyond_the_configuration", "0.1 6\n0 0 0\nF\nF\n1\n3\nS\n1\n1\nbox\nout\n", "Type 3 is not a type of box.cfg (it has 2)"},
    {"negative_displacement", "0.1 6\n0 0 0\nT\nF\n1\n1\n-0.1\n1\n", "Mean square displacements must be finite and not negative"},
    {"too_few_lengths", "0.1 6\n0 0 0\nF\nT\n2\n1 2\nNi\n", "Too few symbols/scattering lengths were given"},
    {"unknown_symbol", "0.1 6\n0 0 0\nF\nT\n2\n1 2\nNi Qq\n", "Symbol not found: Qq"},
    {"unknown_space_group", "0.1 6\n0 0 0\nF\nF\n\nT\nT\n999 1\n", "Space group 999 setting 1 cannot be read from the space-group table"},
    {"no_unit_cells", "0.1 6\n0 0 0\nF\nF\n\nL\nF\n1 0 1\n", "The numbers of unit cells must be at least 1 (one was 0)"},
    {"zero_direction", "0.1 6\n0 0 0\nF\nF\n\nT\nF\n1 1 1\n0 0 0\n", "The tube direction must be a finite vector other than 0"},
    {"negative_thickness", "0.1 6\n0 0 0\nF\nF\n\nL\nF\n1 1 1\n0 0 1\n-1\n", "The layer thickness must be finite and not negative"},
    {"zero_r_spacing", "0 6\n", "The r spacing and rmax must be positive"},
    {"zero_q_spacing", "0.1 6\n0 0 5\n", "The Q spacing must be positive"},
    {"too_many_q_points", "0.1 6\n0 1e-6 10\n", "Too many Q points: at most 100000"},
    {"too_many_bins", "1e-9 6\n0 0 0\nF\nF\n\nS\n1\n1\nbox\nout\n", "Too many bins: at most 100000"},
    {"missing_configuration", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nnothere\nout\n", "Error reading configurations"},
    {"box_without_volume", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nflat\nout\n", "flat.cfg"},
    {"blank_output_name", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nbox\n ! none\n", "No output file name was given"},
    {"output_in_a_missing_folder", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nbox\nnofolder/out\n", "Cannot open output file nofolder/out.grs"},
};

// These names hold only letters, digits and underscores already, so they are passed on unchanged.
INSTANTIATE_TEST_SUITE_P(Inputs, TubeShellRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
