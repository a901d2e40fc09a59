// SiteLocator: the folds into one cell, the equivalent positions of Fm-3m sites, the
// assignment to the nearest position in a sphere or a tube, the refinement worked by hand,
// and the program on a 2 x 2 x 2 rock-salt supercell.
#include "UsefulCfg/SiteLocator.h"
#include "config/AtomIndexList.h"

#include "BuildingFixtures.h"
#include "tests/support/Crystals.h"
#include "../support/ConsoleCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <cstring>
#include <set>

namespace {

using namespace building_fixtures;

// The tables are found from the source directory set at build time, so the tests do not depend on
// the directory they start in. Calls in this process and the started program both receive the path
// through HVZP_TABLES.
const std::string kTables = std::string(HVZP_SOURCE_DIR) + "/Tables/";

// One atom's reduced coordinates, where -1 to 1 spans the box, before and after folding a box of
// the given number of cells per axis.
struct CellFoldCase {
    const char* name;
    std::array<int, 3> cells;
    std::array<float, 3> before, after;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const CellFoldCase& c, std::ostream* os) { *os << c.name; }

class UnitCellFold : public testing::TestWithParam<CellFoldCase> {};

TEST_P(UnitCellFold, PutsEveryAtomIntoTheCellAndShrinksTheBox)
{
    const CellFoldCase& c = GetParam();
    std::vector<float> xyz(c.before.begin(), c.before.end());
    // The vectors are the columns of the box, so box(0, 1) is the x component of the second one.
    // That skewed entry shows whether the division goes by vector: with cells 3, 1, 4 it must stay
    // 1, where division by component would give 1/3.
    Matrix3 box = BoxFromVectors({4, 0, 0}, {1, 6, 0}, {0, 0, 8});
    // Coordinates and box are both changed in place, and they belong together: folded coordinates
    // have meaning only relative to the smaller box.
    FoldToUnitCell(xyz, box, c.cells);
    // For three cells, x = 0.5 gives 1.5 * 3 = 4.5, mod 2 = 0.5, less 1 = -0.5. For four cells, z
    // = -0.875 gives 0.125 * 4 = 0.5, less 1 = -0.5.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], c.after[k], 1e-6) << k;
    EXPECT_FLOAT_EQ(box(0, 0), 4.0f / c.cells[0]);
    EXPECT_FLOAT_EQ(box(0, 1), 1.0f / c.cells[1]);
    EXPECT_FLOAT_EQ(box(2, 2), 8.0f / c.cells[2]);
}

// ((x + 1) n mod 2) - 1: x = 0.1 in two cells is 2.2 mod 2 - 1 = -0.8.
const CellFoldCase kCellFolds[] = {
    {"one_cell_keeps", {1, 1, 1}, {0.1f, -0.5f, 0.9f}, {0.1f, -0.5f, 0.9f}},
    {"two_cells", {2, 2, 2}, {0.1f, -0.5f, 0.9f}, {-0.8f, 0.0f, 0.8f}},
    {"three_by_one_by_four", {3, 1, 4}, {0.5f, 0.25f, -0.875f}, {-0.5f, 0.25f, -0.5f}},
};

INSTANTIATE_TEST_SUITE_P(Cells, UnitCellFold, testing::ValuesIn(kCellFolds),
                         [](const testing::TestParamInfo<CellFoldCase>& info) { return std::string(info.param.name); });

TEST(SiteLocator, AMatrixCellOfADoubledAxisHalvesTheBoxAndTheCoordinates)
{
    // A = diag(1, 1, 1) / 1 with na = 2: M = diag(2, 1, 1), the cell is half the box along a.
    Matrix3 a;
    a(0, 0) = a(1, 1) = a(2, 2) = 1.0f;
    const Matrix3 m = CellMatrix(a, 1.0f, {2, 1, 1});
    EXPECT_FLOAT_EQ(m(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(m(1, 1), 1.0f);
    // x = 0.1 is s = 0.55, u = 1.1, 2 ((1.1 - 0 + 10) mod 1) - 1 = -0.8; y = -0.5 with origin
    // 0.25: s = 0.25, u - o = 0, new -1.
    std::vector<float> xyz = {0.1f, -0.5f, 0.5f};
    Matrix3 box = CubicBox(3.0f);
    // The result tells whether the matrix could be inverted. Without the fold, the checks below
    // would only compare the input, so the test stops here on false.
    ASSERT_TRUE(FoldToMatrixCell(xyz, box, m, {0.0f, 0.25f, 0.0f}));
    EXPECT_NEAR(xyz[0], -0.8f, 1e-5);
    EXPECT_NEAR(xyz[1], -1.0f, 1e-5);
    // The undoubled axis without an offset must come back as it was: z = 0.5 is s = 0.75, u =
    // 0.75, and 2 * 0.75 - 1 = 0.5.
    EXPECT_NEAR(xyz[2], 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(box(0, 0), 1.5f);
    EXPECT_FLOAT_EQ(box(1, 1), 3.0f);
}

TEST(SiteLocator, ASingularMatrixChangesNothing)
{
    Matrix3 m;
    m(0, 0) = m(1, 1) = 1.0f;  // no third row
    std::vector<float> xyz = {0.1f, 0.2f, 0.3f};
    Matrix3 box = CubicBox(3.0f);
    EXPECT_FALSE(FoldToMatrixCell(xyz, box, m, {0, 0, 0}));
    // Compared exactly, not within a tolerance: a refused fold must not have touched the atoms or
    // the box, not even by a rounding step.
    EXPECT_EQ(xyz, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(box, CubicBox(3.0f));
}

// Reads group 225 in setting 1 with HVZP_TABLES set for the length of the call. The check is an
// EXPECT because GoogleTest's ASSERT macros need a function returning void; on failure the group
// is still returned and the caller's checks go on.
SpaceGroup ReadFm3m()
{
    ScopedEnvironment tables("HVZP_TABLES", kTables);
    SpaceGroup group;
    EXPECT_EQ(ReadSpaceGroup(225, 1, group), 0);
    return group;
}

// A site as the user types it, with the places it must give as fractions of the cell. The full
// list is compared without regard to order, while the leading list also fixes the order, since
// positions are reported by number.
struct SiteCase {
    const char* name;
    const char* label;
    std::vector<std::array<float, 3>> fractions;  // the positions as a set
    std::vector<std::array<float, 3>> leading;    // the first ones in order
};

void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.name; }

class Fm3mSites : public testing::TestWithParam<SiteCase> {};

std::array<int, 3> Key(const std::array<float, 3>& f)
{
    // Fractions in [0, 1) to whole eighths, 1 folded to 0.
    std::array<int, 3> k{};
    // Rounding instead of truncating lets 0.2499999 still give 2, and the remainder folds 1.0,
    // which is 8 eighths, to 0. Fractions must not be negative, because the remainder would keep
    // the sign, and sites off the grid of eighths would be blurred together.
    for (int i = 0; i < 3; ++i) k[i] = static_cast<int>(std::lround(f[i] * 8.0f)) % 8;
    return k;
}

TEST_P(Fm3mSites, GiveEveryCentringOfEveryOperation)
{
    const SiteCase& c = GetParam();
    const SpaceGroup group = ReadFm3m();
    int index = 0;
    std::array<float, 3> first{};
    // Parsing fills the index of the site and its first position, and both feed the expansion into
    // all equivalent positions, so this call has to come first.
    ParseWyckoffSite(c.label, group, index, first);
    const auto positions = EquivalentPositions(group, index, first);
    // Sizes are settled first because the loop over the leading positions indexes this list
    // directly.
    ASSERT_EQ(positions.size(), c.fractions.size());
    // Multisets keep repeats, so a position produced twice in place of a missing one is noticed
    // even though the sizes agree.
    std::multiset<std::array<int, 3>> got, expected;
    // Positions come in reduced form from -1 to 1. Halving p + 1 turns them into fractions: -0.5
    // becomes 0.25, which is key 2.
    for (const auto& p : positions) got.insert(Key({(p[0] + 1) / 2, (p[1] + 1) / 2, (p[2] + 1) / 2}));
    for (const auto& f : c.fractions) expected.insert(Key(f));
    EXPECT_EQ(got, expected);
    for (std::size_t k = 0; k < c.leading.size(); ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(positions[k][i], 2 * c.leading[k][i] - 1, 1e-6) << k << " " << i;
}

// The zeros after the letter are not the place itself: 4b typed with 0 0 0 starts at (1/2, 1/2,
// 1/2). For 8c only the first four positions are held to an order; the other four need only be
// present.
const SiteCase kSites[] = {
    {"4a", "4a 0 0 0", {{0, 0, 0}, {0, .5f, .5f}, {.5f, 0, .5f}, {.5f, .5f, 0}},
     {{0, 0, 0}, {0, .5f, .5f}, {.5f, 0, .5f}, {.5f, .5f, 0}}},
    {"4b", "4b 0 0 0", {{.5f, .5f, .5f}, {.5f, 0, 0}, {0, .5f, 0}, {0, 0, .5f}},
     {{.5f, .5f, .5f}, {.5f, 0, 0}, {0, .5f, 0}, {0, 0, .5f}}},
    // Operation 1 with the four centrings first, then the second operation's four.
    {"8c", "8c 0 0 0",
     {{.25f, .25f, .25f}, {.25f, .75f, .75f}, {.75f, .25f, .75f}, {.75f, .75f, .25f},
      {.75f, .75f, .75f}, {.75f, .25f, .25f}, {.25f, .75f, .25f}, {.25f, .25f, .75f}},
     {{.25f, .25f, .25f}, {.25f, .75f, .75f}, {.75f, .25f, .75f}, {.75f, .75f, .25f}}},
};

INSTANTIATE_TEST_SUITE_P(Sites, Fm3mSites, testing::ValuesIn(kSites),
                         [](const testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// Positions at reduced (-1,-1,-1) and (0,0,0) of a cube of half-edge 1 (metric identity).
struct AssignCase {
    const char* name;
    SiteShell shell;
    // Three reduced coordinates per atom, one atom after another.
    std::vector<float> atoms;
    // Pairs of atom number and position number, both counted from 1 and listed in atom order.
    // Atoms outside the shell do not appear.
    std::vector<std::pair<int, int>> found;
    // One entry per position, including a zero for a position that no atom reached.
    std::vector<int> counts;
};

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class Assignment : public testing::TestWithParam<AssignCase> {};

TEST_P(Assignment, TakesTheNearestCandidateAndTheFirstOnTies)
{
    const AssignCase& c = GetParam();
    Matrix3 metric;
    metric(0, 0) = metric(1, 1) = metric(2, 2) = 1.0f;
    const std::vector<std::array<float, 3>> positions = {{-1, -1, -1}, {0, 0, 0}};
    // The range handed over takes in every atom of the case, so an atom missing from the result
    // was rejected by the shell and not skipped by the range.
    const SiteResult r =
        LocateAtoms(c.atoms, 1, static_cast<int>(c.atoms.size() / 3), metric, c.shell, positions);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.counts, c.counts);
}

// Shell of radius d around each position. A radius of 0 is expected to find nothing, even when an
// atom lies exactly on a position.
SiteShell Sphere(float d)
{
    SiteShell s;
    s.kind = SiteShell::Kind::Sphere;
    s.maxDisplacement = d;
    return s;
}

// Tube along z with separate limits along and across the axis. The limit along the axis holds in
// both directions: the atom at z = -0.3 is accepted under a limit of 0.5.
SiteShell Tube(float along, float across)
{
    SiteShell s;
    s.kind = SiteShell::Kind::Cylinder;
    s.axis = {0, 0, 1};
    s.maxAlong = along;
    s.maxAcross = across;
    return s;
}

const AssignCase kAssignments[] = {
    {"sphere_nearest", Sphere(0.5f), {0.1f, 0, 0, 0.9f, 0.9f, -0.9f, 0.6f, 0, 0}, {{1, 2}, {2, 1}}, {1, 1}},
    // (0.5, 0.5, 0.5) is sqrt(0.75) from both positions (the corner by its image).
    {"tie_goes_to_the_first", Sphere(1.0f), {0.5f, 0.5f, 0.5f}, {{1, 1}}, {1, 0}},
    {"sphere_of_zero", Sphere(0.0f), {0, 0, 0, -1, -1, -1}, {}, {0, 0}},
    {"no_shell_yet", SiteShell{}, {0, 0, 0}, {}, {0, 0}},
    // Along z up to 0.5, across up to 0.1: (0, 0, 0.4) is in, (0.2, 0, 0) and (0, 0, 0.6) out.
    {"tube", Tube(0.5f, 0.1f), {0, 0, 0.4f, 0.2f, 0, 0, 0, 0, 0.6f, 0.05f, 0, -0.3f}, {{1, 2}, {4, 2}}, {0, 2}},
};

INSTANTIATE_TEST_SUITE_P(Shells, Assignment, testing::ValuesIn(kAssignments),
                         [](const testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST(SiteLocator, RefinementMovesEachPlaceByItsMeanLessTheOverallMean)
{
    Matrix3 metric;
    metric(0, 0) = metric(1, 1) = metric(2, 2) = 1.0f;
    const std::vector<std::array<float, 3>> positions = {{-1, -1, -1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    // Position 1 gets displacements 0.02 and 0.04 in x (mean 0.03), position 2 one of -0.01,
    // position 3 none: overall mean 0.01, so places move by 0.02, -0.02 and -0.01.
    const std::vector<float> atoms = {-0.98f, -1.0f, -1.0f, -0.96f, 1.0f, 1.0f, -0.01f, 0, 0};
    // The second atom lies at y = z = 1, the image of -1, so its displacement there must count as
    // 0. Averaging raw coordinates would put the position far from the corner.
    const SiteResult r = LocateAtoms(atoms, 1, 3, metric, Sphere(0.2f), positions);
    ASSERT_EQ(r.counts, (std::vector<int>{2, 1, 0}));
    // The overall mean is taken over the means of the occupied positions: (0.03 - 0.01) / 2 =
    // 0.01. Averaging over the three atoms would give 0.0167, and including the empty position
    // 0.0067, so this number tells the rules apart. The corner then moves by 0.03 - 0.01 to -0.98.
    EXPECT_NEAR(r.places[0][0], -0.98f, 1e-5);
    EXPECT_NEAR(r.places[0][1], -1.0f, 1e-5);
    EXPECT_NEAR(r.places[1][0], -0.02f, 1e-5);
    // A position without atoms has no mean of its own but still takes the overall correction: 0.5
    // - 0.01 = 0.49.
    EXPECT_NEAR(r.places[2][0], 0.49f, 1e-5);
    EXPECT_NEAR(r.places[2][2], 0.5f, 1e-5);
}

// Rock salt of cell edge 5.64 as a 2 x 2 x 2 supercell: type 1 on the F lattice, type 2 on
// it shifted by (1/2, 0, 0).
AtomicConfiguration RockSaltSupercell()
{
    AtomicConfiguration c;
    // The box holds half edges: two cells of 5.64 make an edge of 11.28, half of which is 5.64
    // again.
    c.box = CubicBox(5.64f);
    c.typeCount = 2;
    // Four atoms of each type per cell, times eight cells.
    c.atomsOfType = {32, 32};
    c.atomCount = 64;
    c.coordinates = crystals::RockSaltCellSites(2);
    return c;
}

TEST(SiteLocatorProgram, FindsEightAtomsOnEachRockSaltPosition)
{
    TempDirectory dir;
    const AtomicConfiguration c = RockSaltSupercell();
    WriteAtomicFile(dir, "salt.cfg", c.box, c.atomsOfType, c.coordinates);
    // After the fold, each round answers type, shell, its size, site and the name of an index
    // list, blank for none, then T to go on. The answer x keeps the previous shell and so gives no
    // size. A round that finds no atoms has no list name, so its T or F follows the site directly;
    // adding one would shift all later answers.
    dir.Write("find.par",
              "report\nsalt\n225 1\n1 2 2 2\n1\ns\n0.5\n4a 0 0 0\nsodium\nT\n2\ns\n0.5\n4b 0 0 0\n\nT\n"
              "1\nx\n4b 0 0 0\nT\n2\ns\n0\n4a 0 0 0\nF\n\n");
    const ProgramRun run = RunBuiltProgram("SiteLocator", {"find"}, "", dir.path(), {{"HVZP_TABLES", kTables}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Each of the eight cells gives one atom to each of the four positions, hence 8 per row and 32
    // in total. The same text is looked for in the console output and in the report, so a change
    // of format has to reach both.
    const std::string positions =
        "    Total no. of atoms found at this site is    32\n"
        "    No. of atoms at each equivalent position:\n"
        "        1    8  0.000000  0.000000  0.000000\n"
        "        2    8  0.000000  0.500000  0.500000\n"
        "        3    8  0.500000  0.000000  0.500000\n"
        "        4    8  0.500000  0.500000  0.000000\n";
    const std::string chlorine =
        "    Total no. of atoms found at this site is    32\n"
        "    No. of atoms at each equivalent position:\n"
        "        1    8  0.500000  0.500000  0.500000\n"
        "        2    8  0.500000  0.000000  0.000000\n"
        "        3    8  0.000000  0.500000  0.000000\n"
        "        4    8  0.000000  0.000000  0.500000\n";
    EXPECT_NE(run.output.find(positions), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(chlorine), std::string::npos) << run.output;
    const std::string report = dir.Read("report.dat");
    // The report opens with the configuration name after one blank, padded to 81 characters, so
    // the newline is character 82.
    std::string name = " salt";
    name.resize(81, ' ');
    EXPECT_EQ(report.substr(0, 82), name + "\n");
    EXPECT_NE(report.find(" Type:  1 Site: 4a 0 0 0\n" + positions), std::string::npos) << report;
    EXPECT_NE(report.find(" Type:  2 Site: 4b 0 0 0\n" + chlorine), std::string::npos) << report;
    // Type 1 at 4b (the kept sphere of 0.5 finds none of them) and type 2 in a sphere of 0.
    EXPECT_NE(report.find(" Type:  1 Site: 4b 0 0 0\n\n No atoms found at this site for type 1\n\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(" Type:  2 Site: 4a 0 0 0\n\n No atoms found at this site for type 2\n\n"), std::string::npos)
        << report;
    // The index list: the sodium atoms in index order (each lies at its own position).
    const std::string list = dir.Read("sodium.lst");
    // The inner search finds the end of the first line and the outer one the end of the second;
    // the added 1 keeps that newline in the compared text.
    EXPECT_EQ(list.substr(0, list.find('\n', list.find('\n') + 1) + 1), " 32\n Atom indices from SiteLocator\n");
    std::vector<int> expected(32);
    // Type 1 comes first in the file, so its atoms have the indices 1 to 32, counted from 1.
    for (int i = 0; i < 32; ++i) expected[i] = i + 1;
    EXPECT_EQ(ReadAtomIndexList((dir / "sodium").string()), expected);
}

struct FrontEndCase {
    const char* name;
    // This text must end with a newline, since the atom type follows at once. In the matrix forms,
    // nine elements are followed by the divisor, then a line with the origin: 2 0 0 0 2 0 0 0 2 2
    // is diag(2, 2, 2) / 2, the identity again.
    const char* fold;  // the answers from isym on
    const char* site;
    const char* positions;  // the rows of the four positions
};

void PrintTo(const FrontEndCase& c, std::ostream* os) { *os << c.name; }

class SiteLocatorFrontEnds : public testing::TestWithParam<FrontEndCase> {};

TEST_P(SiteLocatorFrontEnds, FoldTheSupercellIntoOneCell)
{
    const FrontEndCase& c = GetParam();
    TempDirectory dir;
    const AtomicConfiguration config = RockSaltSupercell();
    WriteAtomicFile(dir, "salt.cfg", config.box, config.atomsOfType, config.coordinates);
    dir.Write("find.par", std::string("report\nsalt\n225 1\n") + c.fold + "1\ns\n0.5\n" + c.site + "\n\nF\n\n");
    const ProgramRun run = RunBuiltProgram("SiteLocator", {"find"}, "", dir.path(), {{"HVZP_TABLES", kTables}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Heading and rows are searched for as one piece, so nothing may stand between them, and the
    // rows must keep their order.
    EXPECT_NE(run.output.find(std::string("    Total no. of atoms found at this site is    32\n"
                                          "    No. of atoms at each equivalent position:\n") +
                              c.positions),
              std::string::npos)
        << run.output;
}

const char kSites4a[] =
    "        1    8  0.000000  0.000000  0.000000\n        2    8  0.000000  0.500000  0.500000\n"
    "        3    8  0.500000  0.000000  0.500000\n        4    8  0.500000  0.500000  0.000000\n";
const char kSites4b[] =
    "        1    8  0.500000  0.500000  0.500000\n        2    8  0.500000  0.000000  0.000000\n"
    "        3    8  0.000000  0.500000  0.000000\n        4    8  0.000000  0.000000  0.500000\n";

// The identity matrix with 2 x 2 x 2 cells folds as the cell front end does; an origin
// offset of (1/2, 1/2, 1/2) moves the type-1 atoms from 4a onto 4b.
const FrontEndCase kFrontEnds[] = {
    {"cells", "1 2 2 2\n", "4a 0 0 0", kSites4a},
    {"identity_matrix", "0 2 2 2\n1 0 0 0 1 0 0 0 1 1\n0 0 0\n", "4a 0 0 0", kSites4a},
    {"doubled_matrix_halved_by_the_divisor", "-1 2 2 2\n2 0 0 0 2 0 0 0 2 2\n0 0 0\n", "4a 0 0 0", kSites4a},
    {"origin_offset", "0 2 2 2\n1 0 0 0 1 0 0 0 1 1\n0.5 0.5 0.5\n", "4b 0 0 0", kSites4b},
};

// For the offset case, an atom at fraction 0 becomes 0 - 0.5, which wraps to 0.5. That is why the
// type 1 atoms are sought at 4b, with the same count of 8 per row.
INSTANTIATE_TEST_SUITE_P(Folds, SiteLocatorFrontEnds, testing::ValuesIn(kFrontEnds),
                         [](const testing::TestParamInfo<FrontEndCase>& info) { return std::string(info.param.name); });

class SiteLocatorFailures : public testing::TestWithParam<Failure> {};

TEST_P(SiteLocatorFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    const AtomicConfiguration c = RockSaltSupercell();
    WriteAtomicFile(dir, "salt.cfg", c.box, c.atomsOfType, c.coordinates);
    dir.Write("find.par", f.answers);
    const ProgramRun run = RunBuiltProgram("SiteLocator", {"find"}, "", dir.path(), {{"HVZP_TABLES", kTables}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    // Even an answer refused late, after the report name was accepted, must leave no report
    // behind. For the missing folder the check is that the folder itself was not created.
    EXPECT_FALSE(dir.Exists(f.output));
}

// The singular matrix has zeros in its whole third row, so its determinant is 0 whatever the
// divisor. Salt has two types, which makes 3 the first type number out of range.
const Failure kSiteFailures[] = {
    {"missing_configuration", {}, "report\nnothere\n", "Cannot open input file nothere.cfg", "report.dat"},
    {"report_in_a_missing_folder", {}, "nofolder/report\n", "Cannot open output file nofolder/report.dat",
     "nofolder"},
    {"group_not_in_the_table", {}, "report\nsalt\n225 9\n", "Space group 225 setting 9 is not in the table", "report.dat"},
    {"no_cells", {}, "report\nsalt\n225 1\n1 2 0 2\n", "The numbers of cells must be at least 1 (given 2 0 2)",
     "report.dat"},
    {"singular_matrix", {}, "report\nsalt\n225 1\n0 1 1 1\n1 0 0 0 1 0 0 0 0 1\n0 0 0\n",
     "The UC to IC matrix cannot be inverted", "report.dat"},
    {"type_outside_the_file", {}, "report\nsalt\n225 1\n1 2 2 2\n3\n", "Type of atom must lie between 1 and 2 (given 3)",
     "report.dat"},
    {"letter_the_group_lacks", {}, "report\nsalt\n225 1\n1 2 2 2\n1\ns\n0.5\n4z 0 0 0\n", "4z", "report.dat"},
};

INSTANTIATE_TEST_SUITE_P(Answers, SiteLocatorFailures, testing::ValuesIn(kSiteFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// ---- the tube direction is the typed one, in unit-cell units, whatever the cell counts

struct RutileTubeCase {
    const char* name;
    std::array<int, 3> cells;
};

void PrintTo(const RutileTubeCase& c, std::ostream* os) { *os << c.name; }

// Rutile (P4_2/mnm, a = 4.594, c = 2.959): the titanium atoms of site 2a, (0, 0, 0) and
// (1/2, 1/2, 1/2) of every cell, each moved 0.6 A along a + c.
AtomicConfiguration DisplacedRutileTitanium(const std::array<int, 3>& cells)
{
    // One step of this fraction along both x and z is 0.6 A long: hypot(4.594, 2.959) is 5.4645,
    // so the shift is 0.1098, or 0.504 A in x and 0.325 A in z.
    const double a = 4.594, c = 2.959, shift = 0.6 / std::hypot(a, c);  // a + c in unit-cell fractions
    AtomicConfiguration config;
    config.box = CubicBox(0);
    // Half edges again, so each axis is the cell count times the cell edge over 2.
    config.box(0, 0) = static_cast<float>(cells[0] * a / 2);
    config.box(1, 1) = static_cast<float>(cells[1] * a / 2);
    config.box(2, 2) = static_cast<float>(cells[2] * c / 2);
    config.typeCount = 1;
    config.atomCount = 2 * cells[0] * cells[1] * cells[2];
    config.atomsOfType = {config.atomCount};
    for (int i = 0; i < cells[0]; ++i)
        for (int j = 0; j < cells[1]; ++j)
            for (int k = 0; k < cells[2]; ++k)
                for (double h : {0.0, 0.5}) {
                    // The place in unit cells from the corner of the supercell. Only x and z take
                    // the shift; y stays on its site, which keeps the displacement along a + c.
                    const double f[3] = {i + h + shift, j + h, k + h + shift};
                    for (int axis = 0; axis < 3; ++axis) {
                        // Dividing by the cell count turns cell units into a fraction of the whole
                        // supercell, then 2f - 1 into the reduced form. In two cells, f = 1.5
                        // gives 0.5.
                        double x = 2 * f[axis] / cells[static_cast<std::size_t>(axis)] - 1;
                        if (x >= 1) x -= 2;
                        config.coordinates.push_back(static_cast<float>(x));
                    }
                }
    return config;
}

class SiteLocatorTube : public testing::TestWithParam<RutileTubeCase> {};

// Taking 1 0 1 in supercell units would give 2a + 3c for the 2 x 2 x 3 case, about 11 degrees off
// a + c. The atoms would then lie 0.12 A from the axis, outside the 0.05 A width, and none would
// be found. With equal counts both readings agree, so the unequal cases are the ones that tell.
TEST_P(SiteLocatorTube, FollowsTheTypedDirectionInEverySupercell)
{
    const RutileTubeCase& c = GetParam();
    TempDirectory dir;
    const AtomicConfiguration config = DisplacedRutileTitanium(c.cells);
    WriteAtomicFile(dir, "rutile.cfg", config.box, config.atomsOfType, config.coordinates);
    // A tube along a + c, 1 A long and 0.05 A wide: the displacement lies on its axis.
    dir.Write("find.par", "report\nrutile\n136 1\n1 " + std::to_string(c.cells[0]) + " " + std::to_string(c.cells[1]) +
                              " " + std::to_string(c.cells[2]) + "\n1\nc\n1 0 1\n1.0 0.05\n2a 0 0 0\n\nF\n\n");
    const ProgramRun run = RunBuiltProgram("SiteLocator", {"find"}, "", dir.path(), {{"HVZP_TABLES", kTables}});
    ASSERT_EQ(run.status, 0) << run.output;
    // Each of the two positions receives one titanium atom from every cell, for example 12 in the
    // 2 x 2 x 3 supercell.
    const int each = c.cells[0] * c.cells[1] * c.cells[2];
    char head[160];
    std::snprintf(head, sizeof head,
                  "    Total no. of atoms found at this site is %5d\n"
                  "    No. of atoms at each equivalent position:\n",
                  2 * each);
    const std::size_t at = run.output.find(head);
    // The rows are cut out of the output from this offset, so the test cannot go on without it.
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(dir.Read("report.dat").find(head), std::string::npos);
    // Each position keeps its atoms and its place (0 0 0 and 1/2 1/2 1/2, a cell edge counting as 0).
    std::istringstream rows(run.output.substr(at + std::strlen(head)));
    for (int k = 1; k <= 2; ++k) {
        int number = 0, count = 0;
        double place[3] = {};
        rows >> number >> count >> place[0] >> place[1] >> place[2];
        EXPECT_EQ(number, k);
        EXPECT_EQ(count, each) << "position " << k;
        for (double p : place) {
            const double ideal = k == 1 ? 0.0 : 0.5;
            // A place at a cell edge may print as 0.999999 or 0.000000; the remainder against 1
            // makes the former -0.000001. The places stay ideal although the atoms moved 0.6 A,
            // because both positions have the same mean displacement and the overall mean cancels
            // it.
            EXPECT_NEAR(std::remainder(p - ideal, 1.0), 0.0, 2e-6) << "position " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rutile, SiteLocatorTube,
                         testing::Values(RutileTubeCase{"cells_2x2x3", {2, 2, 3}}, RutileTubeCase{"cells_2x2x2", {2, 2, 2}},
                                         RutileTubeCase{"cells_1x3x2", {1, 3, 2}}),
                         [](const testing::TestParamInfo<RutileTubeCase>& info) { return std::string(info.param.name); });

}  // namespace
