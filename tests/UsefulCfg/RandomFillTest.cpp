// RandomFill as a user runs it: places drawn from the fixed seed (the sequence running on from
// cycle to cycle), the insertion order of two cycles worked by hand, and the bad inputs.
#include "FillingFixtures.h"

#include "config/UniformGenerator.h"

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

// Takes one draw each for x, y and z, in that order, and maps u to 2u - 1, so 0.25 becomes -0.5.
// The replayed places match the program's only while both use the draws in this order.
std::array<float, 3> NextPlace(UniformGenerator& g)
{
    std::array<float, 3> p{};
    for (float& x : p) x = static_cast<float>(2.0 * g.Next() - 1.0);
    return p;
}

// Seed 11 goes both to the program through HVZP_SEED and to the generator built here, so the
// random places can be predicted instead of merely checked for range. Changing one seed means
// changing the other.
TEST(RandomFill, TwoCyclesDrawOnFromTheSeedAndKeepTypesTogether)
{
    TempDirectory dir;
    const std::vector<float> salt = RockSalt(4);
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, salt, false, "rock salt");
    // Cycle 1: four atoms of a new type 3; cycle 2: two atoms of type 1.
    dir.Write("fill.par", "salt\n3\n4\nT\n1\n2\nF\nfilled\n");
    const ProgramRun run = RunBuiltProgram("RandomFill", {"fill"}, "", dir.path(), {{"HVZP_SEED", "11"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" ADD ATOMS RANDOMLY"), std::string::npos);
    // One report line per cycle, with the size counted after it: 64 + 4 = 68, then 68 + 2 = 70.
    EXPECT_EQ(ReportedNumbers(run.output, " No. of atoms added : "), (std::vector<long>{4, 2})) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " Config. size       : "), (std::vector<long>{68, 70})) << run.output;

    // A single generator serves both cycles: its first 12 draws make the four type 3 atoms, the
    // next 6 the two type 1 atoms. If the program reseeded between cycles, q would repeat p[0] and
    // p[1] and the comparison would fail.
    UniformGenerator g(11);
    std::vector<std::array<float, 3>> p, q;
    for (int m = 0; m < 4; ++m) p.push_back(NextPlace(g));
    for (int m = 0; m < 2; ++m) q.push_back(NextPlace(g));
    // Expected rows by hand: A1..A32 Q1 Q2 | B3..B32 B1 B2 | P3 P4 P1 P2.
    std::vector<std::array<float, 3>> expected;
    for (int m = 0; m < 32; ++m) expected.push_back({salt[3 * m], salt[3 * m + 1], salt[3 * m + 2]});
    expected.push_back(q[0]);
    expected.push_back(q[1]);
    for (int m = 0; m < 32; ++m) {
        // Making room for two atoms after type 1 moves the first two atoms of the next type to
        // that type's end. So m = 0 gives row 34 (B3), and m = 30 wraps to row 32 (B1).
        const int b = 32 + (m + 2) % 32;
        expected.push_back({salt[3 * b], salt[3 * b + 1], salt[3 * b + 2]});
    }
    // The same displacement by two acts on the four type 3 atoms, so 0 1 2 3 becomes 2 3 0 1.
    for (int m : {2, 3, 0, 1}) expected.push_back(p[m]);

    const AtomicConfiguration out = ReadAtomicFile(dir, "filled.cfg");
    EXPECT_EQ(Trimmed(out.title), "rock salt");
    EXPECT_EQ(out.movesGenerated + out.movesTried + out.movesAccepted + out.configurationsSaved, 0);
    ASSERT_EQ(out.typeCount, 3);
    EXPECT_EQ(std::vector<int>(out.atomsOfType.begin(), out.atomsOfType.begin() + 3), (std::vector<int>{34, 32, 4}));
    // This must stop the test on a mismatch, because the loop below indexes 210 coordinates.
    ASSERT_EQ(out.atomCount, 70);
    for (int m = 0; m < 70; ++m)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.coordinates[3 * m + k], expected[m][k], 1e-6) << m << " " << k;
}

// A cycle of zero atoms is a valid run: the program still reports it, exits with 0 and writes the
// file with atoms and types unchanged.
TEST(RandomFill, NothingAddedReportsZero)
{
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    dir.Write("fill.par", "salt\n2\n0\nF\nsame\n");
    const ProgramRun run = RunBuiltProgram("RandomFill", {"fill"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " No. of atoms added : "), (std::vector<long>{0})) << run.output;
    EXPECT_EQ(ReportedNumbers(run.output, " Config. size       : "), (std::vector<long>{64})) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "same.cfg");
    EXPECT_EQ(out.atomCount, 64);
    EXPECT_EQ(out.typeCount, 2);
}

TEST(RandomFill, CyclesInOneSecondDoNotRepeatTheirPlaces)
{
    // Without HVZP_SEED both cycles almost surely start in the same second of the clock.
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    dir.Write("fill.par", "salt\n2\n5\nT\n2\n5\nF\nfilled\n");
    const ProgramRun run = RunBuiltProgram("RandomFill", {"fill"}, "", dir.path(), {{"HVZP_SEED", ""}});
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "filled.cfg");
    ASSERT_EQ(out.atomCount, 74);
    for (int m = 0; m < 5; ++m) {
        double d = 0;
        // Type 2 is the last type, so nothing is displaced: cycle 1 fills rows 64 to 68 and cycle
        // 2 rows 69 to 73. Atom m of both cycles would coincide, with d = 0, if the second began
        // the same sequence again.
        for (int k = 0; k < 3; ++k) d += std::fabs(out.coordinates[3 * (64 + m) + k] - out.coordinates[3 * (69 + m) + k]);
        EXPECT_GT(d, 1e-4) << m;
    }
}

class RandomFillFailures : public testing::TestWithParam<Failure> {};

TEST_P(RandomFillFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    WriteAtomicFile(dir, "four.cfg", CubicBox(2.0f), {16, 16, 16, 16}, RockSalt(4));
    // The large file is made only for cases whose name contains 30000, so renaming those cases
    // leaves them without their input. It holds 31 cubed = 29791 atoms.
    if (std::string(f.name).find("30000") != std::string::npos)
        WriteAtomicFile(dir, "big.cfg", CubicBox(15.5f), {29791}, SimpleCubic(31));
    dir.Write("fill.par", f.answers);
    const ProgramRun run = RunBuiltProgram("RandomFill", {"fill"}, "", dir.path(), {{"HVZP_SEED", "3"}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

// The limits are met just past the edge: 29791 + 210 and 29791 + 200 + 10 both give 30001. Salt
// has two types, so 3 would be a new type while 4 leaves a gap. The last case overwrites its
// input, which exists anyway, so it looks for the unrelated name x instead.
const Failure kRandomFailures[] = {
    {"missing_input", {}, "nothere\n1\n5\nF\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"fifth_type", {}, "four\n5\n5\nF\nout\n", "Too many atom types", "out.cfg"},
    {"type_two_above_the_last", {}, "salt\n4\n5\nF\nout\n", "Cannot add that atom type", "out.cfg"},
    {"type_zero", {}, "salt\n0\n5\nF\nout\n", "Cannot add that atom type", "out.cfg"},
    {"negative_number_of_atoms", {}, "salt\n1\n-5\nF\nout\n",
     "The number of atoms to add must not be negative (given -5)", "out.cfg"},
    {"more_than_30000_atoms", {}, "big\n1\n210\nF\nout\n", "30001 atoms, more than 30000", "out.cfg"},
    {"past_30000_in_the_second_cycle", {}, "big\n1\n200\nT\n2\n10\nF\nout\n", "30001 atoms, more than 30000",
     "out.cfg"},
    {"word_for_the_number", {}, "salt\n1\nfive\n", "No. of atoms to add", "out.cfg"},
    {"output_replaces_the_input", {}, "salt\n1\n5\nF\nsalt\n", "salt.cfg is an input of this run", "x"},
};

INSTANTIATE_TEST_SUITE_P(Answers, RandomFillFailures, testing::ValuesIn(kRandomFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
