// Supercell and SpinSupercell: copies placed by hand-worked cases, a triclinic molecular
// configuration enlarged 2 x 3 x 1 with every copy checked as a lattice image of its
// original, the spin copies lined up row by row, and the refusals.
#include "UsefulCfg/Supercell.h"

#include "BuildingFixtures.h"
#include "fileio_WIN/Memory.h"

#include <cmath>

namespace {

using namespace building_fixtures;

struct PlacementCase {
    const char* name;
    std::array<int, 3> cells;
    std::vector<float> x;                     // the input centres' x (y = z = 0)
    std::vector<std::array<float, 3>> copies; // centres in row order
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SupercellPlacement : public testing::TestWithParam<PlacementCase> {};

// All copies of one molecule come before those of the next. For x = 0.5 in two cells, (0 + 0.75) *
// 1 - 1 = -0.25 and (1 + 0.75) * 1 - 1 = 0.75, and these rows follow both copies of x = -1.
TEST_P(SupercellPlacement, PutsCopiesInCellOrder)
{
    const PlacementCase& c = GetParam();
    MoleculeType type{{0, 0, 0}, {}};
    for (float x : c.x) type.rows.push_back({x, 0, 0});
    // With no Euler angles a row is just the centre's three coordinates, the only numbers these
    // cases are about.
    const Configuration input = MakeRecord(CubicBox(1.0f), 0, {type});
    const Configuration out = MakeSupercell(input, c.cells, SupercellKind::Molecules);
    // The loop reads the output by the row numbers of the expected list, so a wrong count has to
    // stop the test first.
    ASSERT_EQ(out.moleculeCount, static_cast<int>(c.copies.size()));
    for (std::size_t r = 0; r < c.copies.size(); ++r)
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out.moleculeRows(k, static_cast<int>(r)), c.copies[r][k]) << r;
}

// X = (i + (x + 1)/2) 2/n - 1 worked by hand; y = z = 0 gives (j + 0.5) 2/n - 1.
const PlacementCase kPlacements[] = {
    {"one_cell_keeps_the_molecules", {1, 1, 1}, {-0.3f, 0.7f}, {{-0.3f, 0, 0}, {0.7f, 0, 0}}},
    {"two_cells_along_a", {2, 1, 1}, {-1.0f, 0.5f}, {{-1.0f, 0, 0}, {0.0f, 0, 0}, {-0.25f, 0, 0}, {0.75f, 0, 0}}},
    {"two_cells_each_way_k_fastest",
     {2, 2, 2},
     {0.0f},
     {{-0.5f, -0.5f, -0.5f},
      {-0.5f, -0.5f, 0.5f},
      {-0.5f, 0.5f, -0.5f},
      {-0.5f, 0.5f, 0.5f},
      {0.5f, -0.5f, -0.5f},
      {0.5f, -0.5f, 0.5f},
      {0.5f, 0.5f, -0.5f},
      {0.5f, 0.5f, 0.5f}}},
};

INSTANTIATE_TEST_SUITE_P(Cells, SupercellPlacement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// The skewed entries all differ, so mixing up vectors and components, or scaling the wrong one,
// shows in the Cartesian comparison. A cubic box would hide it.
Matrix3 TriclinicBox() { return BoxFromVectors({2.0f, 0.0f, 0.0f}, {0.5f, 1.5f, 0.0f}, {0.3f, -0.4f, 1.8f}); }

// Two molecule types (2 and 3 sites), four Euler angles per molecule.
Configuration Molecules()
{
    // Each row is a centre followed by four angles. Centres such as 0.99 and -1.0 sit at the edge
    // of the cell, where a copy could most easily fall outside the new box.
    MoleculeType water{{0.1f, 0.2f, 0.3f, -0.1f, 0.2f, -0.3f},
                       {{-0.9f, 0.35f, 0.99f, 0.1f, 0.2f, 0.3f, 0.4f}, {0.6f, -0.75f, -1.0f, 1.1f, 1.2f, 1.3f, 1.4f}}};
    MoleculeType ammonia{{0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f},
                         {{0.05f, 0.95f, -0.45f, 2.1f, 2.2f, 2.3f, 2.4f}}};
    return MakeRecord(TriclinicBox(), 4, {water, ammonia});
}

// Spins of the same atoms: row m holds (m + 1, 10 (m + 1), 100 (m + 1)).
Configuration Spins()
{
    // The values differ from molecule to molecule, so any output row reveals which molecule its
    // spin came from.
    MoleculeType a{{0, 0, 0}, {{1, 10, 100}, {2, 20, 200}}};
    MoleculeType b{{0, 0, 0}, {{3, 30, 300}}};
    return MakeRecord(TriclinicBox(), 0, {a, b}, false, "test spins");
}

// Both programs get the same base name and cell counts and differ in the extension they work on,
// .cfg for molecules and .scfg for spins. Three molecules in 2 * 3 * 1 = 6 cells give 18 rows in
// each output, which must correspond row by row.
TEST(Supercell, TriclinicCopiesAreLatticeImagesInTypeMoleculeCellOrder)
{
    TempDirectory dir;
    WriteRecordFile(dir, "mol.cfg", Molecules());
    WriteRecordFile(dir, "mol.scfg", Spins());
    dir.Write("cell.par", "mol\n2 3 1\nbig\n");
    dir.Write("spin.par", "mol\n2 3 1\nbig\n");
    const ProgramRun run = RunBuiltProgram("Supercell", {"cell"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n New size is     18 molecules\n"), std::string::npos) << run.output;
    const ProgramRun spinRun = RunBuiltProgram("SpinSupercell", {"spin"}, "", dir.path());
    ASSERT_EQ(spinRun.status, 0) << spinRun.output;
    EXPECT_NE(spinRun.output.find("\n New size is     18 molecules\n"), std::string::npos) << spinRun.output;

    const Configuration input = Molecules();
    const Configuration out = ReadRecordFile(dir, "big.cfg");
    EXPECT_EQ(Trimmed(out.title), "test molecules");
    EXPECT_EQ((std::array<int, 4>{out.movesGenerated, out.movesTried, out.movesAccepted, out.configurationsSaved}),
              (std::array<int, 4>{11, 22, 33, 4}));
    EXPECT_FALSE(out.truncated);
    ASSERT_EQ(out.moleculeCount, 18);
    // Copies stay grouped by type: 2 * 6 = 12 of the first, then 1 * 6 = 6 of the second.
    EXPECT_EQ(out.moleculesOfType, (std::vector<int>{12, 6}));
    EXPECT_EQ(out.sitesOfType, (std::vector<int>{2, 3}));
    ASSERT_EQ(out.eulerCount, 4);
    // The site coordinates inside a molecule must come through exactly. Unlike the centres they
    // are not rescaled when the box grows; otherwise the molecules would change shape.
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < input.sitesOfType[t]; ++s)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(out.siteCoordinates(k, s, t), input.siteCoordinates(k, s, t));
    const int cells[3] = {2, 3, 1};
    // Index a picks the box vector and i its component, so every component of a vector is scaled
    // by that vector's own cell count.
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out.box(i, a), input.box(i, a) * cells[a]);

    const Configuration spins = ReadRecordFile(dir, "big.scfg");
    EXPECT_EQ((std::array<int, 4>{spins.movesGenerated, spins.movesTried, spins.movesAccepted, spins.configurationsSaved}),
              (std::array<int, 4>{0, 0, 0, 0}));
    ASSERT_EQ(spins.moleculeCount, 18);
    EXPECT_EQ(spins.moleculesOfType, (std::vector<int>{12, 6}));

    // Row r is copy (i, j, k) of molecule r / 6, k fastest: at the original's Cartesian place
    // plus (2i + 1 - na) b1 + (2j + 1 - nb) b2 + (2k + 1 - nc) b3, inside the new box.
    for (int r = 0; r < 18; ++r) {
        // Row 10, for example, is molecule 1 with i = 1 and j = 1. The divisors 6 and 3 come from
        // the counts 2 x 3 x 1, so new counts need a new decoding here.
        const int m = r / 6, i = (r % 6) / 3, j = r % 3, k = 0;
        // The new box is centred on the same origin and its vectors are half edges, so
        // neighbouring copies are two vectors apart: -1 and 1 for two cells, -2, 0 and 2 for
        // three.
        const int shift[3] = {2 * i + 1 - 2, 2 * j + 1 - 3, 2 * k + 1 - 1};
        const auto copy = Cartesian(out.box, out.moleculeRows.Row(r));
        auto expected = Cartesian(input.box, input.moleculeRows.Row(m));
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) expected[c] += shift[a] * static_cast<double>(input.box(c, a));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(copy[c], expected[c], 2e-5) << "row " << r << " axis " << c;
        for (int c = 0; c < 3; ++c) {
            // The range is half open: a centre at exactly 1 is the same place as -1 and must be
            // written as -1.
            EXPECT_GE(out.moleculeRows(c, r), -1.0f) << r;
            EXPECT_LT(out.moleculeRows(c, r), 1.0f) << r;
        }
        // Entries 3 to 6 are the four angles, copied without change, since a translation does not
        // turn a molecule.
        for (int e = 3; e < 7; ++e) EXPECT_EQ(out.moleculeRows(e, r), input.moleculeRows(e, m)) << r << " angle " << e;
        // The spin file lines up with the atoms: row r holds the spin of the same molecule.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(spins.moleculeRows(c, r), Spins().moleculeRows(c, m)) << r;
    }
}

// One refused run: the program to start, whether its input is marked truncated, the answers, and a
// piece of the message it must print.
struct SupercellFailure {
    const char* name;
    const char* program;
    bool truncated;
    const char* answers;
    const char* message;
    unsigned long long addressSpaceBytes = 0;  // run with this much memory (0: no limit)
};

void PrintTo(const SupercellFailure& c, std::ostream* os) { *os << c.name; }

class SupercellFailures : public testing::TestWithParam<SupercellFailure> {};

TEST_P(SupercellFailures, StopWithAMessageAndWriteNothing)
{
    const SupercellFailure& f = GetParam();
    // Under the address sanitizer the program could fail for want of address space before it
    // reached the check under test, so these cases are skipped there.
    if (f.addressSpaceBytes > 0 && kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    TempDirectory dir;
    // Both kinds of input are written whatever the program, so the same answers serve Supercell
    // and SpinSupercell.
    WriteRecordFile(dir, "in.cfg", MakeRecord(CubicBox(1.0f), 0, {{{0, 0, 0}, {{0.1f, 0.2f, 0.3f}}}}, f.truncated));
    WriteRecordFile(dir, "in.scfg", MakeRecord(CubicBox(1.0f), 0, {{{0, 0, 0}, {{0, 0, 1}}}}, f.truncated));
    dir.Write("answers.par", f.answers);
    // Keeping the input's text lets the test show that a run told to write over its own input
    // leaves it untouched.
    const std::string before = dir.Read("in.cfg");
    RunOptions options;
    // The limit is passed with the options for the started program; 0 leaves it unlimited.
    options.addressSpaceBytes = f.addressSpaceBytes;
    const ProgramRun run = RunBuiltProgram(f.program, {"answers"}, "", dir.path(), {}, options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.cfg"));
    EXPECT_FALSE(dir.Exists("out.scfg"));
    EXPECT_EQ(dir.Read("in.cfg"), before);
}

// 2000 * 2000 * 1000 is 4000000000, which fits in 64 bits but exceeds 2147483647. 1000 cubed stays
// below that count, so only memory can refuse it: 12000000000 bytes over 2^30 is 11.18, printed as
// 11.2 GB, against a limit of 512 times 2^20 bytes.
const SupercellFailure kSupercellFailures[] = {
    {"truncated_molecules", "Supercell", true, "in\n2 2 2\nout\n", "Sorry, can't treat truncated octahedrals"},
    {"truncated_spins", "SpinSupercell", true, "in\n2 2 2\nout\n", "Sorry, can't treat truncated octahedrals"},
    {"no_cells_along_c", "Supercell", false, "in\n2 2 0\nout\n", "The numbers of cells must be at least 1 (given 2 2 0)"},
    {"negative_cells", "SpinSupercell", false, "in\n-1 1 1\nout\n", "(given -1 1 1)"},
    {"missing_input", "Supercell", false, "nothere\n1 1 1\nout\n", "Cannot open input file nothere.cfg"},
    {"missing_spin_input", "SpinSupercell", false, "nothere\n1 1 1\nout\n", "Cannot open input file nothere.scfg"},
    {"output_replaces_the_input", "Supercell", false, "in\n2 1 1\nin\n", "in.cfg is an input of this run"},
    {"output_in_a_missing_folder", "Supercell", false, "in\n2 1 1\nnofolder/out\n",
     "Cannot open output file nofolder/out.cfg"},
    {"word_for_a_count", "Supercell", false, "in\n2 two 1\nout\n", "Number of cells per edge"},
    // 2^21 cubed is 2^63: the product wraps in 64 bits and must be refused, not used.
    {"cell_product_past_64_bits", "Supercell", false, "in\n2097152 2097152 2097152\nout\n",
     "The numbers of cells per edge 2097152 2097152 2097152 give more than 2147483647 molecules (the configuration holds 1)"},
    {"spin_cell_product_past_64_bits", "SpinSupercell", false, "in\n2097152 2097152 2097152\nout\n",
     "The numbers of cells per edge 2097152 2097152 2097152 give more than 2147483647 molecules (the configuration holds 1)"},
    {"cell_product_past_a_record", "Supercell", false, "in\n2000 2000 1000\nout\n",
     "The numbers of cells per edge 2000 2000 1000 give more than 2147483647 molecules (the configuration holds 1)"},
    // A count a record takes, but 1e9 rows of 12 bytes in 512 MB of memory.
    {"cells_beyond_the_memory", "Supercell", false, "in\n1000 1000 1000\nout\n",
     "Not enough memory for the numbers of cells per edge 1000 1000 1000: the supercell of 1000000000 molecules "
     "needs 11.2 GB",
     512u << 20},
    {"spin_cells_beyond_the_memory", "SpinSupercell", false, "in\n1000 1000 1000\nout\n",
     "Not enough memory for the numbers of cells per edge 1000 1000 1000", 512u << 20},
};

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, SupercellFailures, testing::ValuesIn(kSupercellFailures),
                         [](const testing::TestParamInfo<SupercellFailure>& info) { return std::string(info.param.name); });

}  // namespace
