// SpinBondMap and SpinBridgeMap run as a user runs them on hand-placed atoms (coordinating
// atoms as type 1, magnetic atoms as type 2), the map read back line by line; bad answers
// and files.
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The coordinating atoms c go in first as type 1 and the magnetic atoms m after them as type 2,
// and the answers "2 1" in the tests rely on that order. Positions are given in Cartesian units
// and stored as fractions of the half edge, so -4 in a cube of half edge 8 becomes -0.5.
TestAtoms Atoms(float half, const std::vector<std::array<float, 3>>& c, const std::vector<std::array<float, 3>>& m)
{
    TestAtoms t;
    t.box = CubicBox(half);
    t.atomsOfType = {static_cast<int>(c.size()), static_cast<int>(m.size())};
    for (const auto* list : {&c, &m})
        for (const auto& p : *list)
            for (float x : p) t.xyz.push_back(x / half);
    return t;
}

// Spin components are not positions, so unlike in Atoms they are stored without dividing by the
// half edge. The rows hold three floats per spin, all of one type, and their number must match the
// magnetic atoms in the atom file.
TestAtoms Spins(float half, const std::vector<float>& rows)
{
    TestAtoms t;
    t.box = CubicBox(half);
    t.xyz = rows;
    t.atomsOfType = {static_cast<int>(rows.size() / 3)};
    return t;
}

// Two parallel pairs whose atoms have mean C distances 2.03, 2.07 (bins 1, 2 of rmin 2, rmax
// 3, 11 points) and 1.94, 3.06 (not counted).
void WriteBondCase(const TempDirectory& dir)
{
    // The members of a pair are 3 apart, within the M cut-off of 3.5, while the two pairs are at
    // least 4 apart, so each atom has exactly one magnetic neighbour. The C atom of the other pair
    // member is more than 3.5 away, beyond the C cut-off of 3.1, so each mean is over a single
    // distance.
    WriteTestAtoms(dir, "at.cfg",
                   Atoms(8, {{-4, 2.03f, 0}, {-1, 0, 2.07f}, {3, -1.94f, 0}, {6, 0, -3.06f}},
                         {{-4, 0, 0}, {-1, 0, 0}, {3, 0, 0}, {6, 0, 0}}),
                   "bond case");
    WriteTestAtoms(dir, "sp.scfg", Spins(8, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

// An antiparallel pair bridged at a right angle by (0, 1, 0), with two C atoms nearer one end
// each but farther from the middle.
void WriteBridgeCase(const TempDirectory& dir)
{
    // The middle of the bond is the origin. The atom at (0, 1, 0) is 1 from it and the other two
    // are sqrt(1 + 1.44) = 1.56 from it, although they are only 1.2 from their own end against
    // 1.41 for the bridge. A choice by distance to an end would pick the wrong atom.
    WriteTestAtoms(dir, "at.cfg", Atoms(4, {{-1, 0, -1.2f}, {0, 1, 0}, {1, 0, 1.2f}}, {{-1, 0, 0}, {1, 0, 0}}),
                   "bridge case");
    WriteTestAtoms(dir, "sp.scfg", Spins(4, {0, 0, 1, 0, 0, -1}));
}

TEST(SpinMapPrograms, BondMapLineByLine)
{
    TempDirectory dir;
    WriteBondCase(dir);
    // The answers are the spin file, the atom file, the magnetic and coordinating types, the M and
    // C cut-offs, 4 cosine bins by 11 distance points, the distance range and the output name,
    // which gets .spn added.
    const ProgramRun run = RunBuiltProgram("SpinBondMap", {}, "sp\nat\n2 1\n3.5 3.1\n4 11\n2 3\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("out.spn"));
    ASSERT_EQ(lines.size(), 5u + 44u);
    EXPECT_EQ(lines[0].rfind(" NN spin-spin and coord. correlations within ", 0), 0u) << lines[0];
    // The prefix checked above is 45 characters long, so the rest of the line holds just the two
    // cut-offs and the unit.
    const std::vector<double> cutOffs = LineNumbers(lines[0].substr(45));
    ASSERT_EQ(cutOffs.size(), 2u) << lines[0];
    EXPECT_NEAR(cutOffs[0], 3.5, 1e-6);
    EXPECT_NEAR(cutOffs[1], 3.1, 1e-6);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " A");
    EXPECT_EQ(lines[1], " TITLE");
    EXPECT_EQ(lines[2].substr(0, 10), " bond case");
    EXPECT_EQ(lines[3], " PLOTS");
    EXPECT_EQ(LineNumbers(lines[4]), (std::vector<double>{11, 4}));
    for (int b = 1; b <= 11; ++b)
        for (int j = 1; j <= 4; ++j) {
            // The cosine bin j runs fastest after the five heading lines: distance bin 2 with
            // cosine bin 4 is at index 4 + 4 + 4 = 12.
            const std::vector<double> row = LineNumbers(lines[4 + (b - 1) * 4 + j]);
            ASSERT_EQ(row.size(), 3u) << "bin " << b << ", " << j;
            EXPECT_NEAR(row[0], 2.0 + 0.1 * (b - 1), 1e-5);
            EXPECT_NEAR(row[1], (j - 0.5) * 0.5 - 1, 1e-6);
            // Parallel spins have cosine 1, which belongs to the last bin, 4. The distances 2.03
            // and 2.07 are nearest to the points 2.0 and 2.1, so bins 1 and 2 get one count each,
            // and the second pair adds nothing.
            EXPECT_EQ(row[2], (b <= 2 && j == 4) ? 1 : 0) << "bin " << b << ", " << j;
        }
}

TEST(SpinMapPrograms, BridgeMapLineByLine)
{
    TempDirectory dir;
    WriteBridgeCase(dir);
    // The bridge map asks for no distance range, because its first axis is the cosine of the
    // bridge angle in 9 bins from -1 to 1. The output name already has its extension here and must
    // not get a second one.
    const ProgramRun run = RunBuiltProgram("SpinBridgeMap", {}, "sp\nat\n2 1\n2.5 2.5\n4 9\nout.spn\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("out.spn"));
    ASSERT_EQ(lines.size(), 5u + 36u);
    EXPECT_EQ(lines[0].rfind(" NN spin-spin and intermediate neighbour", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("correlations within"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2].substr(0, 12), " bridge case");
    EXPECT_EQ(LineNumbers(lines[4]), (std::vector<double>{9, 4}));
    for (int a = 1; a <= 9; ++a)
        for (int j = 1; j <= 4; ++j) {
            const std::vector<double> row = LineNumbers(lines[4 + (a - 1) * 4 + j]);
            ASSERT_EQ(row.size(), 3u);
            EXPECT_NEAR(row[0], (a - 0.5) * 2 / 9 - 1, 1e-6);
            EXPECT_NEAR(row[1], (j - 0.5) * 0.5 - 1, 1e-6);
            // The right angle has cosine 0, the centre of bin 5 of 9, and the opposite spins fall
            // in cosine bin 1. The count is 2 because the bond is counted once from each end.
            EXPECT_EQ(row[2], (a == 5 && j == 1) ? 2 : 0) << "bin " << a << ", " << j;
        }
}

struct BadRow {
    const char* name;
    const char* program;
    std::string answers;
    std::string message;
};

class SpinMapBadInput : public testing::TestWithParam<BadRow> {};

TEST_P(SpinMapBadInput, MessageStatusAndNoOutput)
{
    const BadRow& row = GetParam();
    TempDirectory dir;
    WriteBondCase(dir);
    // Only the row SpinsAndAtomsDiffer reads this file, but it is written for each row so that the
    // list of names at the end is the same.
    WriteTestAtoms(dir, "three.scfg", Spins(8, {0, 0, 1, 0, 0, 1, 0, 0, 1}));
    const ProgramRun run = RunBuiltProgram(row.program, {}, row.answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    // Comparing the whole directory shows that no output was left behind under another name, and
    // that at.cfg still exists after the row that names it as the output.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"at.cfg", "sp.scfg", "three.scfg"}));
}

// The bond map needs at least 2 distance points, because its step divides the range by one less
// than their number (1 / 10 = 0.1 for 11 points), while the bridge map accepts a single angle bin.
// Several rows end their answers at the bad value, so the message has to come without further
// input.
INSTANTIATE_TEST_SUITE_P(
    Answers, SpinMapBadInput,
    testing::Values(
        BadRow{"OneDistancePoint", "SpinBondMap", "sp\nat\n2 1\n3.5 3.1\n4 1\n",
               "The number of C grid points must be 2 to 100 (it was 1)"},
        BadRow{"TooManyDistancePoints", "SpinBondMap", "sp\nat\n2 1\n3.5 3.1\n4 101\n",
               "The number of C grid points must be 2 to 100 (it was 101)"},
        BadRow{"TooManyAngles", "SpinBridgeMap", "sp\nat\n2 1\n3.5 3.1\n4 101\n",
               "The number of C grid points must be 1 to 100 (it was 101)"},
        BadRow{"TooManyCosines", "SpinBridgeMap", "sp\nat\n2 1\n3.5 3.1\n51 10\n",
               "The number of M grid points must be 1 to 50 (it was 51)"},
        BadRow{"EmptyDistanceRange", "SpinBondMap", "sp\nat\n2 1\n3.5 3.1\n4 11\n3 3\n",
               "The distance range must be finite with max above min"},
        BadRow{"NoCutOff", "SpinBridgeMap", "sp\nat\n2 1\n0 3.1\n", "The bond lengths must be positive"},
        BadRow{"MagneticTypeBeyondTheFile", "SpinBondMap", "sp\nat\n3 1\n3.5 3.1\n4 11\n2 3\nout\n",
               "Magnetic type 3 is not a type of at.cfg (it has 2)"},
        BadRow{"CoordinationTypeBeyondTheFile", "SpinBridgeMap", "sp\nat\n2 5\n3.5 3.1\n4 10\nout\n",
               "Coordination type 5 is not a type of at.cfg (it has 2)"},
        BadRow{"SpinsAndAtomsDiffer", "SpinBridgeMap", "three\nat\n2 1\n3.5 3.1\n4 10\nout\n",
               "three.scfg has 3 spins, but type 2 of at.cfg has 4 atoms"},
        BadRow{"MissingSpinFile", "SpinBondMap", "none\n", "Cannot open configuration file none.scfg"},
        BadRow{"MissingAtomFile", "SpinBridgeMap", "sp\nnone\n", "Cannot open configuration file none.cfg"},
        BadRow{"OutputInAMissingFolder", "SpinBondMap", "sp\nat\n2 1\n3.5 3.1\n4 11\n2 3\nnofolder/out\n",
               "Cannot open output file nofolder/out.spn"},
        BadRow{"OutputOverTheInput", "SpinBridgeMap", "sp\nat\n2 1\n3.5 3.1\n4 10\nat.cfg\n",
               "Cannot open output file at.cfg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
