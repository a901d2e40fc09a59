// MoleculeSplit: the Euler rotation against rotations composed here, sites placed at the
// centre plus the turned site vector and folded into the box, the atom types in site order,
// and the limits.
#include "UsefulCfg/MoleculeSplit.h"

#include "BuildingFixtures.h"

#include <cmath>

namespace {

using namespace building_fixtures;

using Matrix = std::array<std::array<double, 3>, 3>;

// Checks how rigid molecules are turned into single atoms, using double-precision matrices and a
// box inversion written here as the reference. Multiply, AboutZ and AboutX build Composed, which
// is compared with EulerRotation alone and then used to predict where SplitMolecules puts a site.
// That prediction goes from the reduced centre to Cartesian space, adds the turned site vector and
// returns through ReducedFolded. The last tests run the MoleculeSplit program on files made by
// MolecularFile, for one good run and for inputs that must be refused.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// Angles are in radians, and a positive one turns x towards y. The matrices act on column vectors,
// so in a product the rightmost turn comes first.
Matrix AboutZ(double a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }
Matrix AboutX(double a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }

// About z by a3, then about x by a1, then about z by a2.
Matrix Composed(double a1, double a2, double a3) { return Multiply(AboutZ(a2), Multiply(AboutX(a1), AboutZ(a3))); }

struct AngleCase {
    const char* name;
    float a1, a2, a3;
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class EulerAngles : public testing::TestWithParam<AngleCase> {};

TEST_P(EulerAngles, MatchTheComposedRotations)
{
    const AngleCase& c = GetParam();
    const Matrix3 r = EulerRotation(c.a1, c.a2, c.a3);
    const Matrix expected = Composed(c.a1, c.a2, c.a3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r(i, j), expected[i][j], 1e-6) << i << "," << j;
}

// With a1 = 0 the second and third angles both turn about z and simply add up, so the rows with a
// single angle cannot tell them apart. The row with three different angles would show a swap.
const AngleCase kAngles[] = {
    {"zero", 0, 0, 0},           {"first_only", 0.7f, 0, 0},       {"second_only", 0, 1.1f, 0},
    {"third_only", 0, 0, -0.4f}, {"all_three", 0.3f, -1.2f, 2.5f}, {"half_turns", 3.14159265f, 1.5707963f, -3.14159265f},
};

INSTANTIATE_TEST_SUITE_P(Angles, EulerAngles, testing::ValuesIn(kAngles),
                         [](const testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.name); });

// Reduced coordinates of Cartesian r in the box (Cramer's rule), folded into [-1, 1).
std::array<double, 3> ReducedFolded(const Matrix3& box, const std::array<double, 3>& r)
{
    // Expands the determinant along the first row.
    auto det = [](const std::array<std::array<double, 3>, 3>& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    std::array<std::array<double, 3>, 3> b{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i][j] = box(i, j);
    // Must not be zero, which holds as long as the three box vectors do not lie in one plane.
    const double d = det(b);
    std::array<double, 3> u{};
    for (int k = 0; k < 3; ++k) {
        auto m = b;
        // The box vectors are the columns of b; replacing column k by r gives the numerator for
        // coordinate k.
        for (int i = 0; i < 3; ++i) m[i][k] = r[i];
        u[k] = det(m) / d;
        // Removes whole box widths of 2: u = 1.2 gives floor(1.1) = 1 and ends at -0.8, while u =
        // 1 ends at -1, so the upper face counts as the lower one.
        u[k] -= 2.0 * std::floor((u[k] + 1.0) / 2.0);
    }
    return u;
}

TEST(MoleculeSplit, SitesSitAtTheTurnedVectorsFromTheCentreInSiteTypes)
{
    MolecularConfiguration in;
    // A skewed box, so that mixing up its rows and columns would change the result; in a cube it
    // would go unnoticed.
    in.box = BoxFromVectors({2.0f, 0.0f, 0.0f}, {0.4f, 1.6f, 0.0f}, {-0.3f, 0.2f, 1.7f});
    in.moleculesOfType = {2, 1};
    in.sitesOfType = {3, 2};
    in.sites = {{0.5f, 0.0f, 0.0f, 0.0f, 0.7f, 0.1f, -0.2f, -0.3f, 0.9f}, {1.2f, 0.0f, 0.0f, 0.0f, 0.0f, -0.8f}};
    // A row is the reduced centre followed by the three angles. The second centre lies close to
    // three faces, so its sites can cross them and need folding.
    in.rows = {{0.1f, -0.2f, 0.3f, 0.4f, 1.3f, -0.6f}, {0.95f, 0.9f, -0.98f, 2.0f, 0.0f, 1.0f}, {-0.5f, 0.5f, 0.0f, 0, 0, 0}};
    const AtomicConfiguration out = SplitMolecules(in);
    ASSERT_EQ(out.typeCount, 5);
    // Two molecules with 3 sites and one with 2 sites give atom types of 2, 2, 2, 1 and 1 atoms, 8
    // together.
    EXPECT_EQ(out.atomsOfType, (std::vector<int>{2, 2, 2, 1, 1}));
    ASSERT_EQ(out.atomCount, 8);

    // Atom type (t, s) holds site s of the molecules of type t in order.
    struct Atom {
        int molecule, type, site;
    };
    // Indices count from 0. Atoms are grouped by site and not by molecule: atoms 2 and 3 are the
    // second site of molecules 0 and 1.
    const Atom atoms[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 2}, {1, 0, 2}, {2, 1, 0}, {2, 1, 1}};
    for (int a = 0; a < 8; ++a) {
        const Atom& atom = atoms[a];
        const auto& row = in.rows[atom.molecule];
        const Matrix r = Composed(row[3], row[4], row[5]);
        const float centre[3] = {row[0], row[1], row[2]};
        std::array<double, 3> position = Cartesian(in.box, centre);
        const float* v = &in.sites[atom.type][3 * atom.site];
        // Site vectors are Cartesian, so they are turned and added before the return to reduced
        // coordinates.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) position[i] += r[i][k] * v[k];
        const auto expected = ReducedFolded(in.box, position);
        // When changing the input, keep the sites off the faces: there a rounding difference could
        // fold one value to -1 and leave the other near 1.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.coordinates[3 * a + k], expected[k], 2e-5) << "atom " << a << " axis " << k;
    }
}

struct FoldCase {
    const char* name;
    bool truncated;
    std::array<float, 3> centre;
    std::array<float, 3> site;
    std::array<float, 3> atom;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class SplitFolding : public testing::TestWithParam<FoldCase> {};

TEST_P(SplitFolding, BringsAtomsIntoTheBox)
{
    const FoldCase& c = GetParam();
    MolecularConfiguration in;
    // With a half edge of 1, reduced and Cartesian numbers are equal, so centre and site can be
    // added by eye.
    in.box = CubicBox(1.0f);
    in.truncated = c.truncated;
    in.moleculesOfType = {1};
    in.sitesOfType = {1};
    in.sites = {{c.site[0], c.site[1], c.site[2]}};
    in.rows = {{c.centre[0], c.centre[1], c.centre[2], 0, 0, 0}};
    const AtomicConfiguration out = SplitMolecules(in);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.coordinates[k], c.atom[k], 1e-6) << k;
}

// Past the upper face 0.9 + 0.3 = 1.2 becomes -0.8. In the truncated box a point is outside when
// its absolute coordinates add up to more than 1.5: 0.8 three times gives 2.4 and is shifted by 1
// on each axis to -0.2, while 0.75 + 0.5 = 1.25 stays.
const FoldCase kFolds[] = {
    {"unturned_inside", false, {0.1f, 0.2f, 0.3f}, {0.25f, -0.5f, 0.125f}, {0.35f, -0.3f, 0.425f}},
    {"past_the_upper_face", false, {0.9f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}, {-0.8f, 0.0f, 0.0f}},
    {"past_the_lower_face", false, {0.0f, -0.9f, 0.0f}, {0.0f, -0.25f, 0.0f}, {0.0f, 0.85f, 0.0f}},
    {"truncated_corner_cut_off", true, {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f}, {-0.2f, -0.2f, -0.2f}},
    {"truncated_inside", true, {0.5f, 0.5f, 0.0f}, {0.25f, 0.0f, 0.0f}, {0.75f, 0.5f, 0.0f}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, SplitFolding, testing::ValuesIn(kFolds),
                         [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// Builds one molecule type for each entry of sites, with the same number of molecules in each.
// Sites lie 0.1 apart on the x axis, and the molecules share the origin with zero angles, so an
// atom's position is just its site vector over the half edge.
Configuration MolecularFile(int molecules, std::vector<int> sites)
{
    std::vector<MoleculeType> types;
    for (int s : sites) {
        MoleculeType t;
        for (int k = 0; k < s; ++k) t.sites.insert(t.sites.end(), {0.1f * k, 0.0f, 0.0f});
        for (int m = 0; m < molecules; ++m) t.rows.push_back({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        types.push_back(t);
    }
    return MakeRecord(CubicBox(5.0f), 3, types, false, "molecules");
}

TEST(MoleculeSplit, ProgramWritesTheAtomsWithCountersZero)
{
    TempDirectory dir;
    WriteRecordFile(dir, "mol.cfg", MolecularFile(2, {3, 2}));
    dir.Write("split.par", "mol\natoms\n");
    const ProgramRun run = RunBuiltProgram("MoleculeSplit", {"split"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "atoms.cfg");
    EXPECT_EQ(Trimmed(out.title), "molecules");
    EXPECT_EQ(out.typeCount, 5);
    // Two molecules per type and 3 + 2 sites give five atom types of two atoms each.
    EXPECT_EQ(std::vector<int>(out.atomsOfType.begin(), out.atomsOfType.begin() + 5), (std::vector<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ((std::array<int, 4>{out.movesGenerated, out.movesTried, out.movesAccepted, out.configurationsSaved}),
              (std::array<int, 4>{0, 0, 0, 0}));
    // Site 3 of type 1 (vector (0.2, 0, 0) Cartesian, box half 5): reduced x 0.04.
    EXPECT_NEAR(out.coordinates[3 * 4], 0.04f, 1e-6);
}

class MoleculeSplitFailures : public testing::TestWithParam<Failure> {};

TEST_P(MoleculeSplitFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    // 5 + 4 sites make nine atom types although the file has just two molecule types.
    WriteRecordFile(dir, "ninesites.cfg", MolecularFile(1, {5, 4}));
    WriteRecordFile(dir, "many.cfg", MolecularFile(2000, {6}));  // 12,000 atoms
    WriteRecordFile(dir, "ok.cfg", MolecularFile(1, {2}));
    dir.Write("split.par", f.answers);
    const ProgramRun run = RunBuiltProgram("MoleculeSplit", {"split"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    // For the row with a missing folder this is the folder's name, so the test also shows that
    // none was created.
    EXPECT_FALSE(dir.Exists(f.output));
}

const Failure kSplitFailures[] = {
    {"nine_atom_types", {}, "ninesites\nout\n", "Too many atom types", "out.cfg"},
    {"more_atoms_than_ten_thousand", {}, "many\nout\n", "Too many atoms", "out.cfg"},
    {"missing_input", {}, "nothere\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"output_in_a_missing_folder", {}, "ok\nnofolder/out\n", "Cannot open output file nofolder/out.cfg", "nofolder"},
};

INSTANTIATE_TEST_SUITE_P(Answers, MoleculeSplitFailures, testing::ValuesIn(kSplitFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
