// CoordinationFill as a user runs it: a rock-salt crystal whose six-fold atoms each get one
// new atom 0.5 away, two cycles with the insertion order worked by hand, and the bad inputs.
#include "FillingFixtures.h"

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

// Runs the CoordinationFill program on small crystals in a temporary directory and compares its
// exit status, count lines and written configuration with values worked out by hand. The tests
// write salt.cfg and a fill.par with one answer line per question, then pass kSeed to the run. No
// expectation names the direction of a new atom: CubeDistance checks just its distance from the
// target atom. The table of bad answers shares one body, which expects status 1, a message and no
// output file.
const std::map<std::string, std::string> kSeed{{"HVZP_SEED", "7"}};

TEST(CoordinationFill, EverySixFoldAtomGetsOneNewAtomHalfAUnitAway)
{
    TempDirectory dir;
    // An atom of type 1 has six type-2 neighbours at distance 1 and the next type-2 atoms at about
    // 1.73, so a radius of 1.1 with a count of 6 selects the 32 atoms of type 1.
    const std::vector<float> salt = RockSalt(4);
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, salt, false, "rock salt");
    // A maximum above 30000 is asked again.
    dir.Write("fill.par", "salt\n1 2\n1.1 6\n0.5\n3\n40000\n30000\nF\nfilled\n");
    const ProgramRun run = RunBuiltProgram("CoordinationFill", {"fill"}, "", dir.path(), kSeed);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" ADD ATOMS - SELECTION BY COORDINATION NO."), std::string::npos);
    // 30000 atoms are allowed but 32 targets qualify, so the targets set the count, and 64 + 32
    // gives the size of 96.
    EXPECT_EQ(ReportedNumbers(run.output, " No. of atoms added = "), (std::vector<long>{32})) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " Config. size       = "), (std::vector<long>{96})) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "filled.cfg");
    EXPECT_EQ(Trimmed(out.title), "rock salt");
    EXPECT_EQ((std::array<int, 4>{out.movesGenerated, out.movesTried, out.movesAccepted, out.configurationsSaved}),
              (std::array<int, 4>{0, 0, 0, 0}));
    ASSERT_EQ(out.typeCount, 3);
    EXPECT_EQ(std::vector<int>(out.atomsOfType.begin(), out.atomsOfType.begin() + 3), (std::vector<int>{32, 32, 32}));
    // Type 3 is one above the last type of the input, so its atoms stand behind the 64 old ones,
    // which keep their places.
    for (int m = 0; m < 64 * 3; ++m) EXPECT_NEAR(out.coordinates[m], salt[m], 1e-6) << m;
    // New atom m is compared with target m, so this fixes the order in which the targets are
    // served as well as the distance.
    for (int m = 0; m < 32; ++m)
        EXPECT_NEAR(CubeDistance(&salt[3 * m], &out.coordinates[3 * (64 + m)], 2.0), 0.5, 1e-5) << m;
}

TEST(CoordinationFill, TwoCyclesInsertIntoTheirTypes)
{
    // Cycle 1: two type-1 atoms next to A1 and A2 (the type-2 block turns by two).
    // Cycle 2: three type-2 atoms next to A1, A2, A3, appended after the last type-2 atom.
    TempDirectory dir;
    const std::vector<float> salt = RockSalt(4);
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, salt);
    // The first T opens a second cycle with the same questions in the same order; the F ends the
    // cycles and the output name follows.
    dir.Write("fill.par", "salt\n1 2\n1.1 6\n0.5\n1\n2\nT\n1 2\n1.1 6\n0.5\n2\n3\nF\nfilled\n");
    const ProgramRun run = RunBuiltProgram("CoordinationFill", {"fill"}, "", dir.path(), kSeed);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " No. of atoms added = "), (std::vector<long>{2, 3})) << run.output;
    // The second cycle works on the result of the first: 64 + 2 = 66, then 66 + 3 = 69.
    EXPECT_EQ(ReportedNumbers(run.output, " Config. size       = "), (std::vector<long>{66, 69})) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "filled.cfg");
    ASSERT_EQ(out.typeCount, 2);
    ASSERT_EQ(out.atomCount, 69);
    EXPECT_EQ(out.atomsOfType[0], 34);
    EXPECT_EQ(out.atomsOfType[1], 35);
    const float* x = out.coordinates.data();
    for (int m = 0; m < 32 * 3; ++m) EXPECT_NEAR(x[m], salt[m], 1e-6);
    // The two new type-1 atoms stand at places 32 and 33, straight after the old type-1 block.
    EXPECT_NEAR(CubeDistance(&salt[0], x + 3 * 32, 2.0), 0.5, 1e-5);
    EXPECT_NEAR(CubeDistance(&salt[3], x + 3 * 33, 2.0), 0.5, 1e-5);
    // Type 2 in the order B3 .. B32 B1 B2, then the three new atoms.
    for (int m = 0; m < 32; ++m) {
        // An insertion into type 1 takes the place of the first type-2 atom, which moves to the
        // end. After two of them m = 0 maps to 34 (B3), m = 29 to 63 (B32), m = 30 to 32 (B1) and
        // m = 31 to 33 (B2).
        const int original = 32 + (m + 2) % 32;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[3 * (34 + m) + k], salt[3 * original + k], 1e-6) << m;
    }
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(CubeDistance(&salt[3 * m], x + 3 * (66 + m), 2.0), 0.5, 1e-5) << m;
}

// Zero is a valid maximum: the run succeeds, reports 0 atoms and still writes the output with the
// 64 atoms it read.
TEST(CoordinationFill, MaximumZeroAddsNothing)
{
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    dir.Write("fill.par", "salt\n1 2\n1.1 6\n0.5\n1\n0\nF\nsame\n");
    const ProgramRun run = RunBuiltProgram("CoordinationFill", {"fill"}, "", dir.path(), kSeed);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " No. of atoms added = "), (std::vector<long>{0})) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " Config. size       = "), (std::vector<long>{64})) << run.output;
    EXPECT_EQ(ReadAtomicFile(dir, "same.cfg").atomCount, 64);
}

class CoordinationFillFailures : public testing::TestWithParam<Failure> {};

TEST_P(CoordinationFillFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    // With four types present, 5 is the next type number, so the message concerns the limit on
    // types and not a skipped number.
    WriteAtomicFile(dir, "four.cfg", CubicBox(2.0f), {16, 16, 16, 16}, RockSalt(4));
    if (std::string(f.name) == "more_than_30000_atoms") {
        // 31^3 = 29,791 atoms, none within 0.5 of another: 210 more make 30,001.
        WriteAtomicFile(dir, "big.cfg", CubicBox(15.5f), {29791}, SimpleCubic(31));
    }
    dir.Write("fill.par", f.answers);
    const ProgramRun run = RunBuiltProgram("CoordinationFill", {"fill"}, "", dir.path(), kSeed);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    // The row that gives salt as its output looks for x instead, because salt.cfg exists from the
    // setup above.
    EXPECT_FALSE(dir.Exists(f.output));
}

// In the row for 30000 atoms, a radius of 0.5 with a count of 0 selects the atoms of a lattice of
// spacing 1, as none has a neighbour that near. The row with target type 9 goes wrong in its
// second cycle, after a valid first one, and must still leave no file.
const Failure kFillFailures[] = {
    {"missing_input", {}, "nothere\n1 2\n1.1 6\n0.5\n1\n5\nF\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"fifth_type", {}, "four\n1 2\n1.1 6\n0.5\n5\n5\nF\nout\n", "Too many atom types", "out.cfg"},
    {"type_two_above_the_last", {}, "salt\n1 2\n1.1 6\n0.5\n4\n5\nF\nout\n", "Invalid atom type to place", "out.cfg"},
    {"type_zero_to_place", {}, "salt\n1 2\n1.1 6\n0.5\n0\n5\nF\nout\n", "Invalid atom type to place", "out.cfg"},
    {"target_type_outside_the_file", {}, "salt\n3 1\n1.1 6\n0.5\n1\n5\nF\nout\n",
     "The target type must be 1 to 2 (given 3)", "out.cfg"},
    {"coordination_type_zero", {}, "salt\n1 0\n1.1 6\n0.5\n1\n5\nF\nout\n",
     "The coordination type must be 1 to 2 (given 0)", "out.cfg"},
    {"negative_radius", {}, "salt\n1 2\n-1.1 6\n0.5\n1\n5\nF\nout\n", "The coordination radius must not be negative",
     "out.cfg"},
    {"more_than_30000_atoms", {}, "big\n1 1\n0.5 0\n0.1\n1\n210\nF\nout\n", "Too many atoms added", "out.cfg"},
    {"second_cycle_too_large", {}, "salt\n1 2\n1.1 6\n0.5\n1\n5\nT\n9 2\n", "The target type must be 1 to 2 (given 9)",
     "out.cfg"},
    {"word_for_the_distance", {}, "salt\n1 2\n1.1 6\nfar\n", "Distance away from target atom", "out.cfg"},
    {"output_replaces_the_input", {}, "salt\n1 2\n1.1 6\n0.5\n1\n5\nF\nsalt\n", "salt.cfg is an input of this run",
     "x"},
};

INSTANTIATE_TEST_SUITE_P(Answers, CoordinationFillFailures, testing::ValuesIn(kFillFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
