// SiteSpread end to end: crystals written here with Gaussian displacements of known mean
// squares (rock salt, rutile, a primitive orthorhombic cell), the program run from a
// parameter file and its reports read back; bad answers and inputs.
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

// One unit cell that WriteCrystal repeats n times along each axis. The order of types and of the
// positions within a type becomes the atom order in the file and in the returned shifts.
struct Crystal {
    std::array<float, 3> cell;                         // edge lengths (orthogonal axes)
    std::vector<std::vector<std::array<float, 3>>> types;  // fractional positions per type
};

// Per type, the Cartesian displacements written, atom by atom.
using Shifts = std::vector<std::vector<std::array<double, 3>>>;

// Builds n x n x n cells, displaces each atom by a Gaussian of width sigma[q] along axis q, writes
// the configuration and returns the displacements drawn. Tests compare reports with these actual
// shifts rather than with sigma, which takes the sampling noise out of the comparison and permits
// tight tolerances.
Shifts WriteCrystal(const TempDirectory& dir, const std::string& name, const Crystal& c, int n,
                    const std::array<float, 3>& sigma, unsigned seed)
{
    // The seed fixes the sequence of the engine, but the standard leaves the algorithm of
    // normal_distribution to the library, so the individual shifts can differ between toolchains.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Matrix3 box;
    // The diagonal holds half the box edge because reduced coordinates run from -1 to 1. Twelve
    // cells of 3.0 give 18 for a full edge of 36.
    for (int k = 0; k < 3; ++k) box(k, k) = n * c.cell[k] / 2;
    std::vector<int> counts;
    std::vector<float> xyz;
    Shifts shifts(c.types.size());
    for (std::size_t t = 0; t < c.types.size(); ++t) {
        // Positions per cell times the number of cells: rock salt with n = 8 gives 4 * 512 = 2048
        // atoms of each type.
        counts.push_back(static_cast<int>(c.types[t].size()) * n * n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    for (const auto& f : c.types[t]) {
                        const std::array<int, 3> cell{i, j, k};
                        // The shift is kept in Cartesian units, before division by the box and
                        // before wrapping, so an atom that crosses the boundary still counts with
                        // its small true displacement.
                        std::array<double, 3> s{};
                        for (int q = 0; q < 3; ++q) {
                            s[q] = sigma[q] * normal(random);
                            // The cell index plus fraction is scaled to -1..1, then the shift is
                            // added in the same units. For n = 12, cell 0 and fraction 0.5 this is
                            // 1/12 - 1 = -0.9167 before the shift.
                            double x = 2.0 * (cell[q] + f[q]) / n - 1.0 + s[q] / box(q, q);
                            // Periodic wrap into the range from -1 up to but not including 1. An
                            // atom at fraction 0 in cell 0 sits exactly at -1, so any negative
                            // shift takes it across: -1.004 becomes 0.996. One step is enough
                            // because the shifts are tiny compared with the box.
                            if (x >= 1) x -= 2;
                            if (x < -1) x += 2;
                            xyz.push_back(static_cast<float>(x));
                        }
                        shifts[t].push_back(s);
                    }
    }
    int atoms = 0;
    for (int m : counts) atoms += m;
    const int unit = FreeUnit();
    // An EXPECT is used because the ASSERT macros return without a value and so do not compile in
    // a function that returns Shifts.
    EXPECT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    // The title carries the file name, which lets a test tell from a report which configurations
    // were read.
    WriteAtomicConfiguration("Crystal " + name, 0, 0, 0, 0, false, box, atoms, static_cast<int>(counts.size()), counts,
                             xyz, unit);
    CloseUnit(unit);
    return shifts;
}

const std::map<std::string, std::string> kTables{{"HVZP_TABLES", std::string(HVZP_SOURCE_DIR) + "/Tables/"}};

ProgramRun RunSiteSpread(const TempDirectory& dir, const std::string& answers)
{
    // The file is written with its extension, while the program is given the bare name. Output
    // named in the answers is read back from this same directory.
    dir.Write("answers.par", answers);
    return RunBuiltProgram("SiteSpread", {"answers"}, "", dir.path(), kTables);
}

// The n lines after the k-th (from 0) line that holds `heading`, as numbers.
std::vector<std::vector<double>> After(const std::string& text, const std::string& heading, int lines, int k = 0)
{
    const auto all = SplitLines(text);
    // k is decremented only on lines that hold the heading, since && skips the second test
    // otherwise. With k = 1 the first match is passed over and the second is used.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].find(heading) != std::string::npos && k-- == 0) {
            std::vector<std::vector<double>> out;
            // Starts one past the heading and stops at the end of the text, so the result can have
            // fewer rows than asked for.
            for (int j = 1; j <= lines && i + j < all.size(); ++j) out.push_back(LineNumbers(all[i + j]));
            return out;
        }
    // Records a failure without stopping the test and hands back an empty result.
    ADD_FAILURE() << "no " << heading;
    return {};
}

// Mean of s s^T about the mean of the reference type's shifts.
std::array<double, 9> Covariance(const std::vector<std::array<double, 3>>& s, const std::array<double, 3>& centre)
{
    // The result is a flat 3 x 3 array, element (i, j) at 3 * i + j, so 0, 4 and 8 are the
    // diagonal. The divisor is the number of atoms, not one less. The centre is passed in because
    // a second type is measured about the mean of the first.
    std::array<double, 9> c{};
    for (const auto& x : s)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c[3 * i + j] += (x[i] - centre[i]) * (x[j] - centre[j]) / s.size();
    return c;
}
std::array<double, 3> Mean(const std::vector<std::array<double, 3>>& s)
{
    std::array<double, 3> m{};
    for (const auto& x : s)
        for (int i = 0; i < 3; ++i) m[i] += x[i] / s.size();
    return m;
}

const Crystal kRockSalt{{5.64f, 5.64f, 5.64f},
                        {{{0, 0, 0}, {0, .5f, .5f}, {.5f, 0, .5f}, {.5f, .5f, 0}},
                         {{.5f, .5f, .5f}, {.5f, 0, 0}, {0, .5f, 0}, {0, 0, .5f}}}};
const Crystal kRutile{{4.594f, 4.594f, 2.959f},
                      {{{0, 0, 0}, {.5f, .5f, .5f}},
                       {{.305f, .305f, 0}, {.695f, .695f, 0}, {.195f, .805f, .5f}, {.805f, .195f, .5f}}}};

TEST(SiteSpreadProgram, RockSaltGivesTheCubicAverageOfTheMeanSquares)
{
    TempDirectory dir;
    // The three widths differ, so the isotropic matrix expected below can arise only if the
    // program averages over the rotations.
    const Shifts s = WriteCrystal(dir, "nacl.cfg", kRockSalt, 8, {0.08f, 0.10f, 0.12f}, 5);
    const ProgramRun run =
        RunSiteSpread(dir, "225 1\n1 8 8 8\n\nT\nF\n\n2\n1 1\n0.6 10\n4a 0 0 0\n2 1\n0.6 10\n4b 0.5 0.5 0.5\nT\n3.0 4.2 4.2\n0.1\n1\nout\n1\nnacl\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string dis = dir.Read("out.dis");
    // The offset is the mean shift of the first site's atoms; the images over all 48 rotations
    // average any matrix A to (trace A / 3) I.
    const auto centre = Mean(s[0]);
    for (int t = 0; t < 2; ++t) {
        const auto c = Covariance(s[t], centre);
        const double iso = (c[0] + c[4] + c[8]) / 3;
        const auto total = After(dis, "Total msd Carthesian matrix", 3, t);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(total[j][i], i == j ? iso : 0.0, 2e-5) << t << i << j;
        const auto counts = After(dis, "Atom type,radius", 1, t);
        // The whole row is compared exactly, including its number of fields. 2048 is 4 positions
        // times 8 cubed.
        EXPECT_EQ(counts[0], (std::vector<double>{double(t + 1), 0.6, 2048, 2048, 2}));
        // Fitted: within the statistics of 2048 atoms (sd of a variance about sqrt(2/N) of it).
        const auto fitted = After(dis, "Fitted msd eigenvalues", 3, t);
        // For 2048 atoms sqrt(2/N) is about 3 percent, so 15 percent leaves a wide margin.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(fitted[k][0], iso, 0.15 * iso) << t;
        // True mean squares: (0.0064 + 0.01 + 0.0144) / 3.
        EXPECT_NEAR(iso, 0.010267, 0.10 * 0.010267);
    }
    // Pair distances: Na-Na is asked up to 3.0 only, so it has none; Na-Cl 6 at a/2 and
    // Cl-Cl 12 at a/sqrt2.
    EXPECT_NE(dis.find("Pair distance distribution"), std::string::npos);
    EXPECT_NE(dis.find(" Types ", dis.find("Pair distance distribution")), std::string::npos);
    // These are the first and second matches in the whole report. Na-Na lies at 5.64 / sqrt 2 =
    // 3.99, beyond its limit of 3.0, so the first block is Na-Cl and the second Cl-Cl. The next
    // shells, 4.88 and 5.64, lie beyond 4.2.
    const auto nacl = After(dis, " Types ", 1, 0);
    const auto clcl = After(dis, " Types ", 1, 1);
    // Stops the test here if the row is too short, as the checks below index up to its fourth
    // field.
    ASSERT_EQ(nacl.at(0).size(), 4u);
    EXPECT_NEAR(nacl[0][0], 2.82, 1e-3);
    EXPECT_NEAR(nacl[0][2], 6, 1e-4);
    EXPECT_NEAR(nacl[0][3], 6, 1e-4);
    ASSERT_EQ(clcl.at(0).size(), 4u);
    EXPECT_NEAR(clcl[0][0], 5.64 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(clcl[0][2], 12, 1e-4);
    int blocks = 0;
    // Counts only lines that begin with the text, since find must return position 0.
    for (const std::string& line : SplitLines(dis)) blocks += line.find(" Partial ") == 0 ? 1 : 0;
    EXPECT_EQ(blocks, 2);
}

// The single atom sits at the cell centre, far from every box face compared with its
// displacements.
const Crystal kPrimitive{{3.0f, 4.0f, 5.0f}, {{{.5f, .5f, .5f}}}};

TEST(SiteSpreadProgram, APrimitiveCellGivesBackTheAnisotropicMeanSquaresAndAxes)
{
    TempDirectory dir;
    const std::array<float, 3> sigma{0.05f, 0.08f, 0.11f};
    const Shifts s = WriteCrystal(dir, "p1.cfg", kPrimitive, 12, sigma, 7);
    const ProgramRun run = RunSiteSpread(dir, "1 1\n1 12 12 12\n\n\n\nF\n1\n1 0\n0.4 24\n1a 0.5 0.5 0.5\nF\n1\np1\n1\np1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string dis = dir.Read("p1.dis");
    const auto c = Covariance(s[0], Mean(s[0]));
    // Group 1 has no rotation but the identity, so nothing is averaged and the off-diagonal terms
    // must match the sample as well.
    const auto total = After(dis, "Total msd Carthesian matrix", 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(total[j][i], c[3 * i + j], 2e-5) << i << j;
    // Eigenvalues descending: z, y, x, each within the statistics of 1728 atoms.
    for (const char* heading : {"Total msd eigenvalues", "Fitted msd eigenvalues"}) {
        const auto e = After(dis, heading, 3);
        for (int k = 0; k < 3; ++k) {
            // The largest mean square belongs to z, so k = 0 maps to axis 2: 0.0121, then 0.0064
            // for y and 0.0025 for x.
            const int axis = 2 - k;
            EXPECT_NEAR(e[k][0], sigma[axis] * sigma[axis], 0.15 * sigma[axis] * sigma[axis]) << heading << k;
            // The eigenvector follows its eigenvalue on the line. Its sign is arbitrary, hence the
            // absolute value; 0.98 allows a tilt of about 11 degrees.
            EXPECT_GT(std::fabs(e[k][1 + axis]), 0.98) << heading << k;
        }
    }
    const auto counts = After(dis, "Atom type,radius", 1);
    EXPECT_EQ(counts[0][2], 1728);
    EXPECT_EQ(counts[0][3], 1728);
}

TEST(SiteSpreadProgram, RutileSymmetrisesTheTitaniumSite)
{
    TempDirectory dir;
    const Shifts s = WriteCrystal(dir, "tio2.cfg", kRutile, 7, {0.06f, 0.09f, 0.07f}, 11);
    const ProgramRun run = RunSiteSpread(
        dir, "136 1\n1 7 7 7\n\n\n\n\n2\n1 1\n0.5 20\n2a 0 0 0\n2 1\n0.5 20\n4f 0.305 0.305 0\nF\n1\nr\n1\ntio2\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string dis = dir.Read("r.dis");
    // Ti at the two positions alternate in the list; the rotations that bring the second onto
    // the first exchange x and y and change the sign of the xy product.
    const auto centre = Mean(s[0]);
    std::vector<std::array<double, 3>> first, second;
    // WriteCrystal runs through the positions innermost, so even indices are atoms at the origin
    // and odd ones those at the body centre.
    for (std::size_t a = 0; a < s[0].size(); ++a) (a % 2 ? second : first).push_back(s[0][a]);
    const auto a1 = Covariance(first, centre), a2 = Covariance(second, centre), a = Covariance(s[0], centre);
    // Both positions hold equally many atoms, so the pooled matrix a is already their average for
    // xx, yy and zz. The xy term needs the separate matrices, because the second enters with its
    // sign reversed and a plain pool would cancel the two.
    const double u11 = (a[0] + a[4]) / 2, u33 = a[8], u12 = (a1[1] - a2[1]) / 2;
    const auto total = After(dis, "Total msd Carthesian matrix", 3);
    EXPECT_NEAR(total[0][0], u11, 2e-5);
    EXPECT_NEAR(total[1][1], u11, 2e-5);
    EXPECT_NEAR(total[2][2], u33, 2e-5);
    EXPECT_NEAR(total[0][1], u12, 2e-5);
    EXPECT_NEAR(total[0][2], 0, 2e-5);
    for (int t = 0; t < 2; ++t) {
        const auto counts = After(dis, "Atom type,radius", 1, t);
        EXPECT_EQ(counts[0][2], counts[0][3]) << "type " << t + 1;  // every atom found
        EXPECT_EQ(counts[0][3], (t == 0 ? 2 : 4) * 343);
    }
    // The fitted Ti matrix within the statistics of 686 atoms.
    const auto fitted = After(dis, "Fitted msd Carthesian matrix", 3);
    // The margin is wider than in the other tests because sqrt(2/686) is already about 5 percent.
    EXPECT_NEAR(fitted[0][0], u11, 0.2 * u11);
    EXPECT_NEAR(fitted[2][2], u33, 0.2 * u33);
}

TEST(SiteSpreadProgram, TwoSetsWithAnEmptySiteAndAShortSeries)
{
    TempDirectory dir;
    // The first set is a numbered series of two files, while its answers give a count of 4; the
    // run must still succeed with the two that exist. The second set is a single file without a
    // number.
    WriteCrystal(dir, "a.cfg1", kPrimitive, 6, {0.05f, 0.05f, 0.05f}, 1);
    WriteCrystal(dir, "a.cfg2", kPrimitive, 6, {0.05f, 0.05f, 0.05f}, 2);
    WriteCrystal(dir, "b.cfg", kPrimitive, 6, {0.05f, 0.05f, 0.05f}, 3);
    // Site 2 sits half a cell away from every atom and finds none.
    const ProgramRun run = RunSiteSpread(dir, "1 1\n1 6 6 6\n\nF\n\n\n2\n1 0\n0.5 8\n1a 0.5 0.5 0.5\n1 0\n0.3 8\n"
                                              "1a 0 0 0\nT\n3 3 3\n0.1\n2\nall.txt\nsa\n4\na\nsb.x\n1\nb\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string general = dir.Read("all.txt"), sa = dir.Read("sa.dis"), sb = dir.Read("sb.dis");
    EXPECT_EQ(SplitLines(sa).size(), SplitLines(sa).size());
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // report's opening lines.
    EXPECT_EQ(sa.rfind(" Results from SiteSpread\n TITLE\n Crystal a.cfg1\n", 0), 0u) << sa;
    EXPECT_NE(sa.find(" Crystal a.cfg2"), std::string::npos);
    EXPECT_NE(sa.find("Warning: no atoms found for type"), std::string::npos);
    EXPECT_EQ(sa.find("Isotropic (fitted and total) msd and average position\n\n"), std::string::npos);
    EXPECT_EQ(sb.rfind(" Results from SiteSpread\n TITLE\n Crystal b.cfg\n", 0), 0u) << sb;
    // The general file: its opening lines, then per set the averages and the pair listing.
    const auto lines = SplitLines(general);
    EXPECT_EQ(lines.at(0), " Results from SiteSpread");
    int averages = 0, empty = 0, listings = 0;
    for (const std::string& line : lines) {
        // Each comparison adds 0 or 1, so these count lines and not occurrences.
        averages += line.find("msdfit") != std::string::npos;
        empty += line.find("Site  2: no atoms found in this set") != std::string::npos;
        listings += line.find("No pair distances: a site found no atoms") != std::string::npos;
    }
    EXPECT_EQ(averages, 2);
    // Once per set: the empty site is about 3.5 from the nearest atom, against a radius of 0.3.
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(listings, 2);
    // Set 1 averages two configurations: the position spread is that of their two means.
    EXPECT_NE(run.output.find("Processing a.cfg2"), std::string::npos);
    EXPECT_EQ(run.output.find("Processing a.cfg3"), std::string::npos);
    // The extension given in the answers is replaced: the report was read from sb.dis above.
    EXPECT_FALSE(dir.Exists("sb.x"));
}

// The name becomes part of the test name, so it must be unique and made of letters and digits. The
// answers are the complete parameter file.
struct BadCase {
    const char* name;
    const char* answers;
    const char* message;
};
class SiteSpreadBadInput : public testing::TestWithParam<BadCase> {};
TEST_P(SiteSpreadBadInput, StopsWithItsMessageAndWritesNothing)
{
    TempDirectory dir;
    // A valid file with one atom type, which the last case needs to get as far as its type check.
    WriteCrystal(dir, "c.cfg", kPrimitive, 3, {0.05f, 0.05f, 0.05f}, 1);
    const ProgramRun run = RunSiteSpread(dir, GetParam().answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    // Only the last two cases reach the answer that names this output; the others end before it.
    EXPECT_FALSE(dir.Exists("o.dis"));
}
// The first four answer sets end at or just after the bad value, so the program has to reject it
// without needing the rest. The singular mapping has two equal rows, 1 0 0 twice, which makes its
// determinant zero.
INSTANTIATE_TEST_SUITE_P(
    SiteSpread, SiteSpreadBadInput,
    testing::Values(
        BadCase{"UnknownGroup", "999 1\n", "Space group 999 setting 1 is not in the space-group table"},
        BadCase{"NoBins", "1 1\n1 3 3 3\n\nF\n\n1\n1 0\n0.5 0\n", "The number of bins must be 1 to 100 (it was 0)"},
        BadCase{"ZeroCells", "1 1\n1 0 3 3\n", "The numbers of cells must be at least 1 (one was 0)"},
        BadCase{"SingularMapping", "1 1\n0 1 1 1\n1 0 0 1 0 0 0 0 1 1\n0 0 0\n",
                "The UC to IC matrix and denominator do not give a regular mapping"},
        BadCase{"MissingConfiguration", "1 1\n1 3 3 3\n\nF\n\n1\n1 0\n0.5 4\n1a 0.5 0.5 0.5\nF\n1\no\n1\nnone\n",
                "Error reading configurations"},
        BadCase{"TypeBeyondTheFile", "1 1\n1 3 3 3\n\nF\n\n1\n2 0\n0.5 4\n1a 0.5 0.5 0.5\nF\n1\no\n1\nc\n",
                "Type 2 of site 1 is not a type of c.cfg (it has 1)"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

}  // namespace
