// ThermalJitter as a user runs it: per type and axis the squared displacements add up to
// n x msd and cancel, the three axes get the same values, about 68 per cent lie within one
// sigma, a type of two atoms gets +-sqrt(msd), msd 0 moves nothing; and the bad inputs.
#include "FillingFixtures.h"

#include <algorithm>

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

TEST(ThermalJitter, DisplacementsMeetTheMeanSquareOnEveryAxis)
{
    // All atoms at the centre of a cube of half edge 10: a displacement d is d / 10 reduced.
    TempDirectory dir;
    // 1000 + 2 + 5 + 301 = 1308 atoms: two types large enough for statistics, one pair whose
    // result can be worked out by hand, and one type that must stay still.
    const std::vector<int> counts{1000, 2, 5, 301};
    const std::vector<double> msd{0.04, 0.09, 0.0, 0.5};
    WriteAtomicFile(dir, "still.cfg", CubicBox(10.0f), counts, std::vector<float>(3 * 1308, 0.0f), false, "still");
    dir.Write("jitter.par", "still\n0.04 0.09 0 0.5\nshaken\n");
    const ProgramRun run = RunBuiltProgram("ThermalJitter", {"jitter"}, "", dir.path(), {{"HVZP_SEED", "23"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" GAUSSIAN"), std::string::npos);
    const AtomicConfiguration out = ReadAtomicFile(dir, "shaken.cfg");
    EXPECT_EQ(Trimmed(out.title), "still");
    // The fixture writes inputs with nonzero counters, so a sum of 0 shows that the program starts
    // them afresh.
    EXPECT_EQ(out.movesGenerated + out.movesTried + out.movesAccepted + out.configurationsSaved, 0);
    ASSERT_EQ(out.atomCount, 1308);
    int first = 0;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        const int n = counts[t];
        std::vector<std::vector<double>> axes(3);
        for (int i = first; i < first + n; ++i)
            for (int k = 0; k < 3; ++k) axes[k].push_back(10.0 * out.coordinates[3 * i + k]);
        first += n;
        const double sigma = std::sqrt(msd[t]);
        for (int k = 0; k < 3; ++k) {
            double sum = 0, squares = 0;
            int within = 0;
            for (double d : axes[k]) {
                sum += d;
                squares += d * d;
                within += std::fabs(d) < sigma ? 1 : 0;
            }
            // Both tolerances grow with n because each coordinate read from the file adds its own
            // rounding error. For type 1 the squares must reach 1000 x 0.04 = 40 on each axis,
            // within 0.01.
            EXPECT_NEAR(sum, 0.0, 1e-5 * n) << "type " << t + 1 << " axis " << k;
            EXPECT_NEAR(squares, n * msd[t], 1e-5 * n) << "type " << t + 1 << " axis " << k;
            // 0.6827 is the share of a normal distribution within one sigma. Small types cannot
            // show it: both atoms of the pair lie at one sigma itself, where rounding decides the
            // comparison.
            if (n >= 300) {
                EXPECT_NEAR(static_cast<double>(within) / n, 0.6827, 0.03) << "type " << t + 1 << " axis " << k;
            }
            // The axes share the same set of values but give them to different atoms, so only the
            // sorted lists can be compared entry by entry.
            std::sort(axes[k].begin(), axes[k].end());
        }
        for (int k = 1; k < 3; ++k)
            for (int m = 0; m < n; ++m) EXPECT_NEAR(axes[k][m], axes[0][m], 2e-6) << "type " << t + 1 << " " << m;
        // Two displacements that add up to 0 with squares adding up to 2 x 0.09 = 0.18 can only be
        // -0.3 and 0.3; sorting has put the negative one first.
        if (n == 2) {
            EXPECT_NEAR(axes[0][0], -0.3, 1e-6);
            EXPECT_NEAR(axes[0][1], 0.3, 1e-6);
        }
        // After sorting, front is the smallest and back the largest, so two zeros prove that all
        // five atoms stayed in place.
        if (msd[t] == 0.0) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(axes[k].front(), 0.0);
                EXPECT_EQ(axes[k].back(), 0.0);
            }
        }
    }
}

class ThermalJitterFailures : public testing::TestWithParam<Failure> {};

TEST_P(ThermalJitterFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    // Type 2 has a single atom. Its displacement would have to be 0 to cancel and yet have the
    // square msd, which is possible only for msd 0.
    WriteAtomicFile(dir, "pair.cfg", CubicBox(10.0f), {4, 1}, std::vector<float>(15, 0.0f));
    dir.Write("jitter.par", f.answers);
    const ProgramRun run = RunBuiltProgram("ThermalJitter", {"jitter"}, "", dir.path(), {{"HVZP_SEED", "3"}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists(f.output));
}

// The last case gives type 2 an msd of 0, so its single atom is no reason to stop and the output
// name is what gets refused. It checks for x because pair.cfg exists from the start.
const Failure kJitterFailures[] = {
    {"type_of_one_atom", {}, "pair\n0.01 0.01\nout\n", "Error in ThermalJitter", "out.cfg"},
    {"missing_input", {}, "nothere\n0.01 0.01\nout\n", "Cannot open input file nothere.cfg", "out.cfg"},
    {"one_value_for_two_types", {}, "pair\n0.01\n", "Mean square displacement(s)", "out.cfg"},
    {"output_replaces_the_input", {}, "pair\n0.01 0\npair\n", "pair.cfg is an input of this run", "x"},
};

INSTANTIATE_TEST_SUITE_P(Answers, ThermalJitterFailures, testing::ValuesIn(kJitterFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
