// CellDensity: the bin of a fractional position worked out by hand (wrapping across the cell
// edges, the edges of the plotted box), the images of a symmetry group, and the program's
// .dns file for atoms whose bins are known.
#include "UsefulAnalyzeCfg/CellDensity.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

// A case for one axis: the box runs from centre - fraction / 2 to centre + fraction / 2 in units
// of the cell edge and is cut into equal bins numbered from 1. With centre 0.9, fraction 0.4 and 4
// bins, each bin is 0.1 wide and bin 1 starts at 0.7, so positions past 1.0 belong to the box only
// after wrapping.
struct BinCase {
    const char* name;
    float u, centre, fraction;
    int bins;
    int expected;  // 0: outside the plotted box
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// BinCase; a failing case is then reported by name and not as raw bytes.
void PrintTo(const BinCase& c, std::ostream* os) { *os << c.name; }

class CellBins : public testing::TestWithParam<BinCase> {};

TEST_P(CellBins, PutAPositionInTheBinWorkedOutByHand)
{
    const BinCase& c = GetParam();
    // Only axis 0 varies. The other two get a single bin, and CellBin is asked about axis 0 alone.
    CellBox box;
    box.bins = {c.bins, 1, 1};
    box.centre = {c.centre, 0, 0};
    box.fraction = {c.fraction, 1, 1};
    EXPECT_EQ(CellBin(c.u, box, 0), c.expected);
}

// Where a quotient is a whole number the position belongs to the upper bin: negative_position
// gives exactly 3 (its numbers are exact in binary) and lands in bin 4. The names become part of
// the test names, so they must be unique in the list and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Positions, CellBins,
    testing::Values(
        // d = 0.03, (0.5 + 0.03) / 0.1 = 5.3: bin 6.
        BinCase{"whole_cell", 0.53f, 0.5f, 1.0f, 10, 6},
        // Box 0.7 .. 1.1: 0.05 is taken as 1.05, d = 0.15, (0.2 + 0.15) / 0.1 = 3.5: bin 4.
        BinCase{"wraps_across_the_cell_edge", 0.05f, 0.9f, 0.4f, 4, 4},
        // d = -0.25: 0.05 below the box, outside (not in bin 1).
        BinCase{"just_below_the_box", 0.65f, 0.9f, 0.4f, 4, 0},
        BinCase{"just_inside_the_lower_edge", 0.71f, 0.9f, 0.4f, 4, 1},
        // d = 0.22: (0.2 + 0.22) / 0.1 = 4.2, beyond bin 4.
        BinCase{"just_above_the_box", 0.12f, 0.9f, 0.4f, 4, 0},
        // Reduced into [0, 1) first: -0.25 is 0.75, (0.5 + 0.25) / 0.25 = 3: bin 4.
        BinCase{"negative_position", -0.25f, 0.5f, 1.0f, 4, 4},
        // 2.3 is 0.3: (0.5 - 0.2) / 0.2 = 1.5: bin 2.
        BinCase{"shifted_by_two_cells", 2.3f, 0.5f, 1.0f, 5, 2},
        // One bin over the whole cell takes everything.
        BinCase{"one_bin", 0.999f, 0.5f, 1.0f, 1, 1}),
    [](const testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

// A single atom at fractional (0.12, 0.23, 0.34), reduced 2 p - 1.
const std::vector<float> kOneAtom = {-0.76f, -0.54f, -0.32f};

// The box covers 0 to 1 on each axis, so with 10 bins a fraction p falls in bin floor(10 p) + 1.
// That is how 0.12, 0.23 and 0.34 become the voxel {2, 3, 4} expected below.
CellBox WholeCell(int bins)
{
    CellBox box;
    box.bins = {bins, bins, bins};
    box.centre = {0.5f, 0.5f, 0.5f};
    box.fraction = {1, 1, 1};
    return box;
}

// Collects the voxels with a nonzero count. Bins are numbered from 1, hence the inclusive loops. A
// voxel hit twice looks the same here as one hit once, so multiplicity has to be checked through
// total or Maximum.
std::set<std::array<int, 3>> Occupied(const CellCounts& counts, const CellBox& box)
{
    std::set<std::array<int, 3>> occupied;
    // Scanning a copy keeps the caller's counts untouched by the calls to At.
    CellCounts copy = counts;
    for (int x = 1; x <= box.bins[0]; ++x)
        for (int y = 1; y <= box.bins[1]; ++y)
            for (int z = 1; z <= box.bins[2]; ++z)
                if (copy.At(x, y, z) != 0) occupied.insert({x, y, z});
    return occupied;
}

TEST(CellImages, OneAtomWithoutSymmetryLandsInItsVoxel)
{
    const CellBox box = WholeCell(10);
    CellCounts counts(box);
    CountCellImages(kOneAtom, {0, 0, 0}, IdentitySymmetry(), box, counts);
    EXPECT_EQ(counts.total, 1);
    EXPECT_EQ(Occupied(counts, box), (std::set<std::array<int, 3>>{{2, 3, 4}}));
}

TEST(CellImages, TheOffsetShiftsTheLattice)
{
    // p = 0.12 - 0.5 = -0.38, that is 0.62: bin 7.
    const CellBox box = WholeCell(10);
    CellCounts counts(box);
    // The offset is subtracted from the position, and the result is wrapped back into the cell
    // before binning.
    CountCellImages(kOneAtom, {0.5f, 0, 0}, IdentitySymmetry(), box, counts);
    EXPECT_EQ(Occupied(counts, box), (std::set<std::array<int, 3>>{{7, 3, 4}}));
}

TEST(CellImages, SymmetrisingSpreadsTheAtomOverItsOrbit)
{
    // A two-fold axis along z with a body centring: (x, y, z), (-x, -y, z), and both moved
    // by (1/2, 1/2, 1/2).
    CellSymmetry symmetry = IdentitySymmetry();
    Matrix3 twoFold;
    // Only the diagonal is written; the expected orbit relies on the other elements of Matrix3
    // starting at zero.
    twoFold(0, 0) = twoFold(1, 1) = -1;
    twoFold(2, 2) = 1;
    // Rotations and translations are parallel lists, so each rotation needs its translation pushed
    // with it. This pair maps the atom to (-x, -y, z + 1/2): (-0.12, -0.23, 0.84), wrapped to
    // (0.88, 0.77, 0.84).
    symmetry.rotations.push_back(twoFold);
    symmetry.translations.push_back({0, 0, 0.5f});
    // Added to the zero centring already present, this doubles the images: 2 operations x 2
    // centrings = 4. The second image moved by it is (1.38, 1.27, 1.34), wrapped to (0.38, 0.27,
    // 0.34).
    symmetry.centrings.push_back({0.5f, 0.5f, 0.5f});
    const CellBox box = WholeCell(10);
    CellCounts counts(box);
    CountCellImages(kOneAtom, {0, 0, 0}, symmetry, box, counts);
    // (0.12, 0.23, 0.34), (0.88, 0.77, 0.84), (0.62, 0.73, 0.84), (0.38, 0.27, 0.34).
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(Occupied(counts, box), (std::set<std::array<int, 3>>{{2, 3, 4}, {9, 8, 9}, {7, 8, 9}, {4, 3, 4}}));
    // With a total of 4 in four voxels, a maximum of 1 confirms that no image was counted twice.
    EXPECT_EQ(counts.Maximum(), 1);
}

// The centre of bin b is centre - fraction / 2 + (b - 0.5) * fraction / bins; for y in bin 1 that
// is 0.9 - 0.15 + 0.05 = 0.8. Centres are not wrapped into the cell, so z starts at -0.2.
// Different bin counts per axis make a mix-up of axes visible.
TEST(CellImages, BinCentresStandInTheMiddleOfTheirBins)
{
    CellBox box;
    box.bins = {2, 3, 5};
    box.centre = {0.5f, 0.9f, 0.0f};
    box.fraction = {1.0f, 0.3f, 0.5f};
    // x: 0 .. 1 in halves; y: 0.75 .. 1.05 in tenths; z: -0.25 .. 0.25 in tenths.
    const auto first = BinCentre(box, 1, 1, 1);
    const auto last = BinCentre(box, 2, 3, 5);
    const auto middle = BinCentre(box, 1, 2, 3);
    EXPECT_NEAR(first[0], 0.25f, 1e-6);
    EXPECT_NEAR(first[1], 0.8f, 1e-6);
    EXPECT_NEAR(first[2], -0.2f, 1e-6);
    EXPECT_NEAR(last[0], 0.75f, 1e-6);
    EXPECT_NEAR(last[1], 1.0f, 1e-6);
    EXPECT_NEAR(last[2], 0.2f, 1e-6);
    EXPECT_NEAR(middle[1], 0.9f, 1e-6);  // odd counts: the middle bin is centred on the centre
    EXPECT_NEAR(middle[2], 0.0f, 1e-6);
}

// ---- the program ----

// A cubic cell of edge 4 with type 1 (one atom) and type 2 (the given fractional positions).
void WriteCell(const TempDirectory& dir, const std::string& name, const std::vector<std::array<float, 3>>& type2)
{
    // The matrix holds half edges, so 2 stands for an edge of 4.
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 2.0f;
    // Atoms are stored type by type, so the single type 1 atom has to come first. The programs
    // below are asked for type 2, and counting this atom as well would change their totals.
    std::vector<float> reduced = {0.1f, 0.1f, 0.1f};
    for (const auto& p : type2)
        for (float f : p) reduced.push_back(2 * f - 1);
    const int unit = FreeUnit();
    // ASSERT macros return from the enclosing function, so this helper must return void. A failure
    // here ends only the helper, not the test that called it.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("cell " + name, 0, 0, 0, 0, false, box, 1 + static_cast<int>(type2.size()), 2,
                             std::vector<int>{1, static_cast<int>(type2.size())}, reduced, unit);
    CloseUnit(unit);
}

// The answers go into a parameter file passed by its name without extension, and the keyboard
// stays empty. The program runs in the temporary directory, so the environment variable points it
// to the tables of the source tree.
ProgramRun RunCellDensity(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("CellDensity", {"answers"}, "", dir.path(),
                           {{"HVZP_TABLES", std::string(HVZP_SOURCE_DIR) + "/Tables/"}});
}

TEST(CellDensityProgram, CountsThreeFilesAndScalesTheFullestBinToOne)
{
    TempDirectory dir;
    // Bins 2 x 3 x 4 over the whole cell. (0.3, 0.4, 0.6): x 0.6 -> 1, y 1.2 -> 2, z 2.4 -> 3.
    // (0.8, 0.9, 0.1): x 1.6 -> 2, y 2.7 -> 3, z 0.4 -> 1. With the offset 0.5 along x the
    // two move to x bins 2 and 1.
    WriteCell(dir, "a.cel", {{0.3f, 0.4f, 0.6f}, {0.8f, 0.9f, 0.1f}});
    WriteCell(dir, "b.cel", {{0.3f, 0.4f, 0.6f}, {0.8f, 0.9f, 0.1f}});
    // Answers in order: no symmetry, atom type 2, bins, centre, fractions, no bin positions, three
    // files each followed by its offset, and the output name. File names are given with and
    // without extension, and text after "!" is ignored.
    const ProgramRun run = RunCellDensity(
        dir, "F\n2\n2 3 4\n0.5 0.5 0.5\n1 1 1\nF\n3\na\n0 0 0\nb.cel\n0 0 0\na ! again\n0.5 0 0\nmap\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto screen = SplitLines(run.output);
    auto valueAfter = [&](const std::string& text) {
        for (const auto& line : screen)
            if (const auto at = line.find(text); at != std::string::npos) return std::stod(line.substr(at + text.size()));
        ADD_FAILURE() << "no line " << text << " in " << run.output;
        return -1.0;
    };
    EXPECT_EQ(valueAfter("Maximum nr of atoms in a bin is "), 2);
    EXPECT_EQ(valueAfter("Total number of atoms in box is "), 6);
    EXPECT_NE(run.output.find(" Press ENTER to quit"), std::string::npos);

    const auto lines = SplitLines(dir.Read("map.dns"));
    ASSERT_EQ(lines.size(), 1u + 24u);
    // The header gives the bin counts as z, y, x: the fastest running index comes first.
    EXPECT_EQ(LineNumbers(lines[0]), (std::vector<double>{4, 3, 2}));
    // Bin (x, y, z) is on data line ((x - 1) * 3 + (y - 1)) * 4 + (z - 1), counted from 0. Voxels
    // (1, 2, 3) and (2, 3, 1) are hit by both unshifted files, count 2, and scale to 1.0; the
    // shifted file hits (2, 2, 3) and (1, 3, 1) once, giving 1 / 2 = 0.5.
    std::map<int, double> expected = {{(0 * 3 + 1) * 4 + 2, 1.0}, {(1 * 3 + 2) * 4 + 0, 1.0},
                                      {(1 * 3 + 1) * 4 + 2, 0.5}, {(0 * 3 + 2) * 4 + 0, 0.5}};
    for (int k = 0; k < 24; ++k) {
        const auto v = LineNumbers(lines[1 + k]);
        ASSERT_EQ(v.size(), 1u) << lines[1 + k];
        EXPECT_EQ(v[0], expected.count(k) ? expected[k] : 0.0) << "bin line " << k;
    }
}

TEST(CellDensityProgram, SymmetrisesOverAGroupOfTheTableAndWritesBinPositions)
{
    TempDirectory dir;
    WriteCell(dir, "one.cel", {{0.12f, 0.23f, 0.34f}});
    // P4 (75, setting 1): (x, y, z), (-x, -y, z), (-y, x, z), (y, -x, z).
    const ProgramRun run = RunCellDensity(dir, "T\n75 1\n2\n10 10 10\n0.5 0.5 0.5\n1 1 1\nT\n1\none\n0 0 0\nmap\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("map.dns"));
    ASSERT_EQ(lines.size(), 1001u);
    std::set<std::array<int, 3>> occupied;
    for (int x = 1; x <= 10; ++x)
        for (int y = 1; y <= 10; ++y)
            for (int z = 1; z <= 10; ++z) {
                const auto v = LineNumbers(lines[((x - 1) * 10 + (y - 1)) * 10 + z]);
                ASSERT_EQ(v.size(), 4u);
                // Bin centres from the cell corner: (b - 0.5) / 10 of the edge of 4.
                EXPECT_NEAR(v[0], (x - 0.5) * 0.4, 1e-5);
                EXPECT_NEAR(v[1], (y - 0.5) * 0.4, 1e-5);
                EXPECT_NEAR(v[2], (z - 0.5) * 0.4, 1e-5);
                if (v[3] != 0) {
                    // Each of the four images has a voxel to itself, so the largest count is 1 and
                    // scaling leaves 1.0 in each.
                    EXPECT_EQ(v[3], 1.0);
                    occupied.insert({x, y, z});
                }
            }
    // From (0.12, 0.23) the four-fold axis gives (0.88, 0.77), (0.77, 0.12) and (0.23, 0.88), all
    // at z = 0.34, bin 4.
    EXPECT_EQ(occupied, (std::set<std::array<int, 3>>{{2, 3, 4}, {9, 8, 4}, {8, 2, 4}, {3, 9, 4}}));
}

struct Refusal {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class CellDensityRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(CellDensityRefuses, WithAMessageAndNoOutput)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    // The two files differ only in their type 2 atoms, one against two, which is what the
    // other_counts case needs. Both have two types, so type 3 does not exist.
    WriteCell(dir, "a.cel", {{0.3f, 0.4f, 0.6f}});
    WriteCell(dir, "b.cel", {{0.3f, 0.4f, 0.6f}, {0.1f, 0.1f, 0.1f}});
    const ProgramRun run = RunCellDensity(dir, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("map.dns"));
}

// Except in the last case the answers stop right after the refused one, so the message must come
// before the next question is read. The last case runs through to the output name: its box spans
// -0.1 to 0.1 on each axis and the atom at (0.3, 0.4, 0.6) lies outside.
const Refusal kRefusals[] = {
    {"too_many_bins", "F\n1\n61 2 2\n", " Too many bins\n"},
    {"no_bins", "F\n1\n0 2 2\n", " The numbers of bins must be at least 1"},
    {"zero_fraction", "F\n1\n2 2 2\n0.5 0.5 0.5\n1 0 1\n", " The fractions to plot must be positive"},
    {"no_files", "F\n1\n2 2 2\n0.5 0.5 0.5\n1 1 1\nF\n0\n", " The number of input files must be at least 1 (it was 0)"},
    {"missing_file", "F\n1\n2 2 2\n0.5 0.5 0.5\n1 1 1\nF\n1\nnothere\n", " Cannot open input file nothere.cel"},
    {"no_such_type", "F\n3\n2 2 2\n0.5 0.5 0.5\n1 1 1\nF\n1\na\n", " There is no atom type 3 in a.cel"},
    {"other_counts", "F\n2\n2 2 2\n0.5 0.5 0.5\n1 1 1\nF\n2\na\n0 0 0\nb\n",
     " Input file b.cel has other atom counts per type than the first"},
    {"unknown_group", "T\n999 1\n", " Space group 999 setting 1 was not found in the space-group table"},
    {"nothing_in_the_box", "F\n2\n2 2 2\n0.0 0.0 0.0\n0.2 0.2 0.2\nF\n1\na\n0 0 0\nmap\n",
     " No atom of type 2 falls in the plotted box: nothing is written"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, CellDensityRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
