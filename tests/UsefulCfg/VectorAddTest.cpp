// VectorAdd as a user runs it: offsets added to every target (folded across a face), one
// rigid rotation per target, an empty new type, and the bad inputs.
#include "FillingFixtures.h"

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

TEST(VectorAdd, WithoutRotationEveryTargetGetsTheSameOffsets)
{
    TempDirectory dir;
    const std::vector<float> salt = RockSalt(4);
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, salt, false, "rock salt");
    // Target type 2, two atoms per target, no rotation, then one line for each of the two vectors
    // and the output name.
    dir.Write("add.par", "salt\n2\n2\nF\n1.0 0 0\n0 0 -0.25\nadded\n");
    const ProgramRun run = RunBuiltProgram("VectorAdd", {"add"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "added.cfg");
    EXPECT_EQ(Trimmed(out.title), "rock salt");
    // The input's counters are kept.
    EXPECT_EQ((std::array<int, 4>{out.movesGenerated, out.movesTried, out.movesAccepted, out.configurationsSaved}),
              (std::array<int, 4>{5, 6, 7, 8}));
    ASSERT_EQ(out.typeCount, 3);
    // 32 targets with 2 vectors each give 64 atoms, which form a new type 3 behind the existing
    // ones.
    EXPECT_EQ(std::vector<int>(out.atomsOfType.begin(), out.atomsOfType.begin() + 3), (std::vector<int>{32, 32, 64}));
    for (int m = 0; m < 64 * 3; ++m) EXPECT_EQ(out.coordinates[m], salt[m]);
    // Half edge 2: (1, 0, 0) is +0.5 reduced in x, (0, 0, -0.25) is -0.125 in z. Coordinates
    // are -0.875, -0.375, 0.125 or 0.625: x 0.625 + 0.5 = 1.125 becomes -0.875 across the
    // face; z -0.875 - 0.125 = -1 stays on the face.
    for (int t = 0; t < 32; ++t) {
        // Type 2 starts at atom 32 and the new atoms at 64, grouped by target: target 0 owns atoms
        // 64 and 65, target 1 owns 66 and 67, each pair in the order of the vectors.
        const float* b = &salt[3 * (32 + t)];
        const float* first = &out.coordinates[3 * (64 + 2 * t)];
        const float* second = first + 3;
        const float x = b[0] + 0.5f > 1.0f ? b[0] + 0.5f - 2.0f : b[0] + 0.5f;
        EXPECT_NEAR(first[0], x, 1e-6) << t;
        EXPECT_NEAR(first[1], b[1], 1e-6) << t;
        EXPECT_NEAR(first[2], b[2], 1e-6) << t;
        EXPECT_NEAR(second[0], b[0], 1e-6) << t;
        EXPECT_NEAR(second[1], b[1], 1e-6) << t;
        EXPECT_NEAR(second[2], b[2] - 0.125f, 1e-6) << t;
    }
}

TEST(VectorAdd, WithRotationEachTargetsSetTurnsAsOne)
{
    TempDirectory dir;
    const std::vector<float> salt = RockSalt(4);
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, salt);
    dir.Write("add.par", "salt\n1\n3\nT\n0.5 0 0\n0 0.3 0\n-0.2 -0.2 0.4\nturned\n");
    const ProgramRun run = RunBuiltProgram("VectorAdd", {"add"}, "", dir.path(), {{"HVZP_SEED", "17"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "turned.cfg");
    // 64 atoms plus 32 targets x 3 vectors make 160.
    ASSERT_EQ(out.atomCount, 160);
    EXPECT_EQ(out.atomsOfType[2], 96);
    // Lengths 0.5, 0.3, sqrt(0.24); mutual distances from the vectors' differences.
    const double lengths[3] = {0.5, 0.3, std::sqrt(0.24)};
    // For example, (0.5, 0, 0) minus (0, 0.3, 0) has the squared length 0.25 + 0.09 = 0.34. The
    // lengths alone would also hold if each vector were turned separately; these distances hold
    // only if the three turn together.
    const double mutual[3] = {std::sqrt(0.34), std::sqrt(0.69), std::sqrt(0.45)};
    int turned = 0;
    for (int t = 0; t < 32; ++t) {
        const float* target = &salt[3 * t];
        const float* a = &out.coordinates[3 * (64 + 3 * t)];
        // A target at -0.875 is 0.25 from the face, so a vector of length 0.5 can carry an atom
        // across it. CubeDistance has to allow for this, where plain differences would not.
        for (int v = 0; v < 3; ++v) EXPECT_NEAR(CubeDistance(target, a + 3 * v, 2.0), lengths[v], 1e-5) << t;
        EXPECT_NEAR(CubeDistance(a, a + 3, 2.0), mutual[0], 1e-5) << t;
        EXPECT_NEAR(CubeDistance(a, a + 6, 2.0), mutual[1], 1e-5) << t;
        EXPECT_NEAR(CubeDistance(a + 3, a + 6, 2.0), mutual[2], 1e-5) << t;
        // The first vector lies along x, so without a rotation its atom would keep the target's y
        // coordinate.
        if (std::fabs(a[1] - target[1]) > 1e-3) ++turned;
    }
    // A random rotation can by chance leave y almost unchanged, so a few of the 32 targets may
    // miss the threshold.
    EXPECT_GT(turned, 28);
}

TEST(VectorAdd, NoVectorsStillMakeAnEmptyType)
{
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    // With 0 atoms per target no vector lines are read, so the output name follows the rotation
    // answer directly.
    dir.Write("add.par", "salt\n1\n0\nF\nsame\n");
    const ProgramRun run = RunBuiltProgram("VectorAdd", {"add"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration out = ReadAtomicFile(dir, "same.cfg");
    EXPECT_EQ(out.atomCount, 64);
    ASSERT_EQ(out.typeCount, 3);
    EXPECT_EQ(out.atomsOfType[2], 0);
}

class VectorAddFailures : public testing::TestWithParam<Failure> {};

TEST_P(VectorAddFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    // The same 64 atoms split into ten types, 9 x 7 + 1, so that the added type would be the
    // eleventh.
    WriteAtomicFile(dir, "ten.cfg", CubicBox(2.0f), {7, 7, 7, 7, 7, 7, 7, 7, 7, 1}, RockSalt(4));
    // The large file is written only for cases with 30000 in their name, so renaming such a case
    // takes its input away. It holds 31 cubed = 29791 atoms, and one more per target makes 59582.
    if (std::string(f.name).find("30000") != std::string::npos)
        WriteAtomicFile(dir, "big.cfg", CubicBox(15.5f), {29791}, SimpleCubic(31));
    dir.Write("add.par", f.answers);
    const ProgramRun run = RunBuiltProgram("VectorAdd", {"add"}, "", dir.path(), {{"HVZP_SEED", "3"}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

// The two cases with a bad number per target end their answers there, so the refusal has to come
// before the rotation is asked for. With 2000000000 vectors, 32 targets would need 64000000000
// atoms, beyond a 32-bit int, so the number itself is refused.
const Failure kVectorFailures[] = {
    {"missing_input", {}, "nothere\n1\n1\nF\n1 0 0\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"target_type_outside_the_file", {}, "salt\n3\n1\nF\n1 0 0\nout\n", "The target type must be 1 to 2 (given 3)",
     "out.cfg"},
    {"target_type_zero", {}, "salt\n0\n1\nF\n1 0 0\nout\n", "The target type must be 1 to 2 (given 0)", "out.cfg"},
    {"negative_number_per_target", {}, "salt\n1\n-2\n",
     "The number of atoms to add per target must not be negative (given -2)", "out.cfg"},
    {"more_vectors_than_atoms_can_be_held", {}, "salt\n1\n2000000000\n",
     "The number of atoms to add per target must be at most 30000 (given 2000000000)", "out.cfg"},
    {"eleventh_type", {}, "ten\n1\n1\nF\n1 0 0\nout\n", "at most 10 types", "out.cfg"},
    {"more_than_30000_atoms", {}, "big\n1\n1\nF\n0.3 0 0\nout\n", "59582 atoms, more than 30000", "out.cfg"},
    {"word_in_a_vector", {}, "salt\n1\n1\nF\n1 north 0\n", "Vector for addition", "out.cfg"},
    {"output_replaces_the_input", {}, "salt\n1\n1\nF\n1 0 0\nsalt\n", "salt.cfg is an input of this run", "x"},
};

INSTANTIATE_TEST_SUITE_P(Answers, VectorAddFailures, testing::ValuesIn(kVectorFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
