// CrowdRelief: the order of the type pairs, the lists of crowded atoms counted by hand, the
// relief of three close pairs in a simple cubic lattice checked against all pair distances,
// and the dialogue of the three loops.
#include "UsefulCfg/CrowdRelief.h"

#include "BuildingFixtures.h"
#include "tests/support/Crystals.h"

#include <cmath>
#include <map>

namespace {

using namespace building_fixtures;

// Checks the search for atoms that are too close and the random moves that separate them, first
// through the library functions and then through the built CrowdRelief program. The library tests
// keep one order of calls: PrepareCrowd ties a state to a configuration, the approaches are set,
// CountCrowded fills the lists, movable and total are set, and MoveRun changes that same
// configuration. CrowdedLattice supplies the atoms for these tests and, through WriteLattice, for
// the program runs. SmallestDistance measures the result without using the lists, so it can expose
// a mistake in them.
struct PairCase {
    const char* name;
    int t, u, types, index;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class ApproachOrder : public testing::TestWithParam<PairCase> {};

TEST_P(ApproachOrder, FollowsTheUpperTriangleRowByRow)
{
    const PairCase& c = GetParam();
    // With n types, row 1 holds n pairs, row 2 holds n - 1 and so on. For (2,4) of four types, 4
    // pairs of row 1 plus 2 steps along row 2 give 6. The pair (3,2) must give the same index as
    // (2,3).
    EXPECT_EQ(ApproachIndex(c.t, c.u, c.types), c.index);
}

// Three types: (1,1) (1,2) (1,3) (2,2) (2,3) (3,3) are 0..5.
const PairCase kPairs[] = {
    {"one_type", 1, 1, 1, 0},         {"two_types_first", 1, 1, 2, 0}, {"two_types_unlike", 1, 2, 2, 1},
    {"two_types_last", 2, 2, 2, 2},   {"three_types_13", 1, 3, 3, 2},  {"three_types_22", 2, 2, 3, 3},
    {"three_types_23", 2, 3, 3, 4},   {"three_types_32", 3, 2, 3, 4},  {"three_types_33", 3, 3, 3, 5},
    {"four_types_24", 2, 4, 4, 6},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ApproachOrder, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// A simple cubic lattice of spacing 2 in a cube of edge 8 (64 atoms of type 1) and, as type
// 2, three atoms 0.5 from three lattice atoms.
constexpr float kHalf = 4.0f;

// The extra atoms are shifted by 0.3 and 0.4 along two axes, which makes 0.5 by the 3-4-5
// triangle. Their next neighbours are about 1.63 away and lattice atoms are 2 apart, so an
// approach of 1.5 finds just the three intended pairs. Keep that gap when changing a number here.
AtomicConfiguration CrowdedLattice()
{
    AtomicConfiguration c;
    c.box = CubicBox(kHalf);
    c.typeCount = 2;
    c.atomsOfType = {64, 3};
    c.atomCount = 67;
    c.coordinates = crystals::SimpleCubicSites(4, crystals::kCentredOffset);  // -3, -1, 1, 3 over the half edge
    // 0.5 from their lattice atoms along a slant, more than 1.6 from every other atom.
    const float extras[3][3] = {{-2.7f, -2.6f, -3}, {1.3f, -0.6f, 3}, {3, 3.3f, 1.4f}};
    // Coordinates are stored as fractions of the half edge, so the Cartesian values are divided by
    // kHalf.
    for (const auto& e : extras) c.coordinates.insert(c.coordinates.end(), {e[0] / kHalf, e[1] / kHalf, e[2] / kHalf});
    return c;
}

// The smallest distance between any two atoms, by the nearest image in the cube.
double SmallestDistance(const AtomicConfiguration& c)
{
    // Visits the 67 * 66 / 2 = 2211 pairs directly. A configuration with fewer than two atoms
    // would return this starting value.
    double smallest = 1e30;
    for (int i = 0; i < c.atomCount; ++i)
        for (int j = i + 1; j < c.atomCount; ++j) {
            double r2 = 0;
            for (int k = 0; k < 3; ++k) {
                // The half edge comes from the constant and not from c.box, so the function holds
                // for cubes of half edge 4 and no others.
                double d = (c.coordinates[3 * j + k] - c.coordinates[3 * i + k]) * kHalf;
                // Takes the nearest image by removing whole box edges: from y = 3.3 to y = -3 the
                // difference -6.3 rounds to -1 edge and becomes 1.7.
                d -= 2 * kHalf * std::round(d / (2 * kHalf));
                r2 += d * d;
            }
            smallest = std::min(smallest, std::sqrt(r2));
        }
    return smallest;
}

TEST(CrowdRelief, ListsBothAtomsOfEveryClosePair)
{
    AtomicConfiguration c = CrowdedLattice();
    CrowdState state;
    PrepareCrowd(state, c);
    // One approach for each pair of types in the order (1,1), (1,2), (2,2).
    state.approaches = {1.5f, 1.5f, 1.5f};
    CountCrowded(state);
    // Lattice atom (x, y, z) is number 16 ix + 4 iy + iz + 1 with i the place of -3, -1, 1, 3:
    // (-3,-3,-3) is 1, (1,-1,3) is 40 and (3,3,1) is 63.
    EXPECT_EQ(state.close[0], (std::vector<int>{1, 40, 63}));
    // Atom numbers run on through the types, so the three type-2 atoms follow the 64 lattice
    // atoms.
    EXPECT_EQ(state.close[1], (std::vector<int>{65, 66, 67}));
}

TEST(CrowdRelief, RelievesThreeClosePairsAndMovesNothingElse)
{
    AtomicConfiguration c = CrowdedLattice();
    const AtomicConfiguration before = c;
    ASSERT_NEAR(SmallestDistance(before), 0.5, 1e-6);
    CrowdState state;
    PrepareCrowd(state, c);
    state.approaches = {1.5f, 1.5f, 1.5f};
    CountCrowded(state);
    state.movable = {true, true};
    // The number of listed atoms whose type may move: 3 of type 1 and 3 of type 2. The caller sets
    // it, and it must agree with the lists and with movable.
    state.total = 6;
    UniformGenerator generator(12345);
    int lines = 0;
    const MoveRunResult result = MoveRun(state, generator, 1.5f, 100000, [&](int, int) { ++lines; });
    // Six moves and not three: moving one atom of a pair already separates both, yet its partner
    // stays on its list until it has been moved too.
    EXPECT_EQ(result.accepted, 6);
    // The callback runs once for an accepted move; rejected ones do not reach it.
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(state.total, 0);
    // The margin allows for single-precision coordinates when a distance ends up right at the
    // approach.
    EXPECT_GE(SmallestDistance(c), 1.5 - 1e-5);
    const std::vector<int> listed = {1, 40, 63, 65, 66, 67};
    for (int i = 1; i <= c.atomCount; ++i) {
        // The lists count atoms from 1 while coordinates start at 0, hence i - 1 below. Atoms
        // outside the lists are compared exactly because nothing may write to them.
        if (std::find(listed.begin(), listed.end(), i) != listed.end()) continue;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c.coordinates[3 * (i - 1) + k], before.coordinates[3 * (i - 1) + k]) << i;
    }
}

TEST(CrowdRelief, AFixedTypeKeepsItsAtomsAndAZeroMoveEndsAtMaxit)
{
    AtomicConfiguration c = CrowdedLattice();
    const AtomicConfiguration before = c;
    CrowdState state;
    PrepareCrowd(state, c);
    state.approaches = {1.5f, 1.5f, 1.5f};
    CountCrowded(state);
    state.movable = {false, true};
    // Type 1 is fixed, so its three listed atoms do not count.
    state.total = 3;
    UniformGenerator generator(7);
    // A largest move of 0 leaves the atom where it is, still 0.5 from its neighbour, so the 25
    // tries are all rejected and the limit ends the run.
    const MoveRunResult result = MoveRun(state, generator, 0.0f, 25, [](int, int) {});
    EXPECT_EQ(result.accepted, 0);
    EXPECT_EQ(result.rejected, 25);
    EXPECT_EQ(c.coordinates, before.coordinates);
    EXPECT_EQ(state.close[1].size(), 3u);
}

// The limit is tested after a rejection has been counted, so a limit of 0 still gives one
// rejection and does not loop for ever.
TEST(CrowdRelief, AMaxitBelowOneEndsAtTheFirstRejection)
{
    AtomicConfiguration c = CrowdedLattice();
    CrowdState state;
    PrepareCrowd(state, c);
    state.approaches = {1.5f, 1.5f, 1.5f};
    CountCrowded(state);
    state.movable = {true, true};
    state.total = 6;
    UniformGenerator generator(7);
    EXPECT_EQ(MoveRun(state, generator, 0.0f, 0, [](int, int) {}).rejected, 1);
}

void WriteLattice(const TempDirectory& dir, const std::string& name)
{
    const AtomicConfiguration c = CrowdedLattice();
    WriteAtomicFile(dir, name, c.box, c.atomsOfType, c.coordinates);
}

TEST(CrowdReliefProgram, RelievesTheLatticeAndWritesTheCountLines)
{
    TempDirectory dir;
    WriteLattice(dir, "crowd.cfg");
    // The answers are input, output, three approaches, a T for each type, the largest move, the
    // limit on tries, then F to counting again and F to new cut-offs. As no atom stays crowded,
    // the question whether to continue is not asked and has no answer here.
    dir.Write("relief.par", "crowd\nrelieved\n1.5 1.5 1.5\nT\nT\n1.5\n100000\nF\nF\n");
    const ProgramRun run = RunBuiltProgram("CrowdRelief", {"relief"}, "", dir.path(), {{"HVZP_SEED", "99"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n    3 atoms of type 1 have too close neighbours\n    3 atoms of type 2 have too close "
                              "neighbours\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" atoms of type 2 have too close neighbours after"), std::string::npos);
    const AtomicConfiguration out = ReadAtomicFile(dir, "relieved.cfg");
    EXPECT_EQ(out.movesGenerated + out.movesTried + out.movesAccepted + out.configurationsSaved, 0);
    EXPECT_GE(SmallestDistance(out), 1.5 - 1e-5);
    // The same seed gives the same file.
    const std::string first = dir.Read("relieved.cfg");
    ASSERT_EQ(RunBuiltProgram("CrowdRelief", {"relief"}, "", dir.path(), {{"HVZP_SEED", "99"}}).status, 0);
    EXPECT_EQ(dir.Read("relieved.cfg"), first);
}

// One session at the keyboard: counts and xyz describe the input crystal, with xyz in fractions of
// the half edge. The texts in shown must appear on the screen in whatever order, and those in
// absent must not appear.
struct DialogueCase {
    const char* name;
    std::vector<int> counts;
    std::vector<float> xyz;
    const char* answers;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class CrowdReliefDialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(CrowdReliefDialogue, AsksOnlyWhereItsConditionHolds)
{
    const DialogueCase& c = GetParam();
    TempDirectory dir;
    // With a half edge of 5, a reduced step of 0.02 in the tables is a distance of 0.1.
    WriteAtomicFile(dir, "in.cfg", CubicBox(5.0f), c.counts, c.xyz);
    // Answers from the keyboard, so the questions show on the screen.
    const ProgramRun run = RunBuiltProgram("CrowdRelief", {}, c.answers, dir.path(), {{"HVZP_SEED", "5"}});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& s : c.shown) EXPECT_NE(run.output.find(s), std::string::npos) << s << "\n" << run.output;
    for (const std::string& s : c.absent) EXPECT_EQ(run.output.find(s), std::string::npos) << s << "\n" << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "out.cfg");
    // Relief may shift atoms but must keep their number.
    EXPECT_EQ(out.atomCount, static_cast<int>(c.xyz.size() / 3));
}

// Neighbouring types lie 0.18 * 5 = 0.9 apart, beyond the approach of 0.5 used with them, so the
// pair inside type 10 is the one close contact.
std::vector<float> TenTypes()
{
    std::vector<float> xyz;
    for (int t = 0; t < 10; ++t) xyz.insert(xyz.end(), {-0.9f + 0.18f * t, 0.0f, 0.0f});
    xyz.insert(xyz.end(), {-0.9f + 0.18f * 9, 0.02f, 0.0f});  // a second atom of type 10, 0.1 away
    return xyz;
}

// The answers must match the questions that really come up, as one too many or too few shifts
// those behind it. With every type fixed, the two F for the types are followed by F to counting
// again and F to new cut-offs. A zero move adds the question whether to continue. Ten types have
// 10 * 11 / 2 = 55 pairs, written as the repeat 55*0.5.
const DialogueCase kDialogues[] = {
    {"no_close_contacts", {2}, {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f}, "in\nout\n1.0\nF\nF\n",
     {"    0 atoms of type 1 have too close neighbours", "Re-calculate neighbours? (T/F) : "},
     {"Move atoms of type", "Maximum move", "Continue ?"}},
    {"every_type_fixed", {1, 1}, {0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f}, "in\nout\n1 1 1\nF\nF\nF\nF\n",
     {"Move atoms of type 1 ? (T/F) : ", "Move atoms of type 2 ? (T/F) : "}, {"Maximum move", "Continue ?"}},
    {"zero_move_asks_to_continue", {1, 1}, {0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f},
     "in\nout\n1 1 1\nT\nF\n0\n3\nF\nF\nF\n", {"Continue ? (T/F)             : "}, {"after"}},
    {"cut_offs_changed_then_clear", {2}, {0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f}, "in\nout\n1\nF\nF\nT\n0.05\nF\nF\n",
     {"    2 atoms of type 1 have too close neighbours", "    0 atoms of type 1 have too close neighbours",
      "Change cut-offs ? (T/F)      : "},
     {}},
    {"type_ten_at_its_width", {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, TenTypes(), "in\nout\n55*0.5\nF\nF\nF\n",
     {"    2 atoms of type10 have too close neighbours", "Move atoms of type 10 ? (T/F) : "},
     {"Move atoms of type 1 ?", "Maximum move"}},
};

INSTANTIATE_TEST_SUITE_P(Answers, CrowdReliefDialogue, testing::ValuesIn(kDialogues),
                         [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

class CrowdReliefFailures : public testing::TestWithParam<Failure> {};

TEST_P(CrowdReliefFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteLattice(dir, "crowd.cfg");
    dir.Write("relief.par", f.answers);
    // No seed is passed, since these cases stop before the first move is tried.
    const ProgramRun run = RunBuiltProgram("CrowdRelief", {"relief"}, "", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

// For unreadable or exhausted answers the expected message holds the text of the question that
// failed. The row with a missing folder checks for the folder itself, which the program must not
// create.
const Failure kCrowdFailures[] = {
    {"missing_input", {}, "nothere\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"output_in_a_missing_folder", {}, "crowd\nnofolder/out\n", "Cannot open output file nofolder/out.cfg", "nofolder"},
    {"word_for_an_approach", {}, "crowd\nout\n1.5 x 1.5\n", "Closest approaches", "out.cfg"},
    {"answers_end_in_the_loop", {}, "crowd\nout\n1.5 1.5 1.5\nT\nT\n", "Maximum move", "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Answers, CrowdReliefFailures, testing::ValuesIn(kCrowdFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
