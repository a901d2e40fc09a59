// SumAverage: means and deviations from sums worked out by hand, the .gav blocks, and the
// refusals of files it cannot take.
#include "UsefulData/SampleStatistics.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The rows below fill these fields by position: the three arguments of MeanFromSums first, then
// the two results expected. Swapping sum and sumOfSquares here would still compile and give every
// row another meaning.
struct SumsCase {
    const char* name;
    float sum, sumOfSquares;
    int samples;
    float mean, deviation;
};

class Sums : public ::testing::TestWithParam<SumsCase> {};

TEST_P(Sums, GiveMeanAndDeviation)
{
    const SumsCase& c = GetParam();
    // The mean is S/k and the deviation is the root of Q/k - mean**2, with k and not k - 1 as
    // divisor. For {2,4}: S 6, Q 20, k 2 give mean 3, variance 10 - 9 = 1 and deviation 1; a
    // divisor of k - 1 would give the root of 2.
    const MeanAndDeviation r = MeanFromSums(c.sum, c.sumOfSquares, c.samples);
    EXPECT_FLOAT_EQ(r.mean, c.mean);
    EXPECT_FLOAT_EQ(r.deviation, c.deviation);
}

// Samples behind each row: {1,1,3,3} (S 8, Q 20); {2,4} (S 6, Q 20); {2,2,2,2,2}; {-3};
// {0,0,1,1} (S 2, Q 2: mean 0.5, v 0.25); {1,5} (S 6, Q 26: mean 3, v 4).
INSTANTIATE_TEST_SUITE_P(
    ByHand, Sums,
    ::testing::Values(SumsCase{"FourSamples", 8, 20, 4, 2, 1}, SumsCase{"TwoSamples", 6, 20, 2, 3, 1},
                      SumsCase{"AllEqual", 10, 20, 5, 2, 0}, SumsCase{"OneNegativeSample", -3, 9, 1, -3, 0},
                      SumsCase{"QuarterVariance", 2, 2, 4, 0.5f, 0.5f}, SumsCase{"WideSpread", 6, 26, 2, 3, 2}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return std::string(info.param.name); });

TEST(Sums, TinyNegativeVarianceFromRoundingGivesZero)
{
    // Five samples of 0.7 as single-precision sums: Q/k falls just below mean**2.
    const float s = 3.5f, q = 2.4499998f;
    const float mean = s / 5.0f;
    // Guards the premise: 2.4499998/5 must fall below 0.7 squared in single precision. If it did
    // not, the checks below would pass without a negative variance ever being formed.
    ASSERT_LT(q / 5.0f - mean * mean, 0.0f);
    const MeanAndDeviation r = MeanFromSums(s, q, 5);
    EXPECT_FLOAT_EQ(r.mean, 0.7f);
    // An exact comparison, because the root of the negative variance would be NaN, which equals
    // nothing.
    EXPECT_EQ(r.deviation, 0.0f);
}

// ---- the program ----

using Files = std::vector<std::pair<std::string, std::string>>;

TEST(SumAverageRun, TwoQuantitiesGiveTwoBlocks)
{
    TempDirectory dir;
    // k = 4; row 1: quantity 1 samples {1,1,3,3}, quantity 2 samples {0,0,0,0};
    // row 2: quantity 1 {2,2,2,2}, quantity 2 {-1,1,-1,1}.
    dir.Write("run.gsv", "2 2\n4 0\n0.5 8 0 20 0\n1.5 8 0 16 4\n");
    // The two keyboard lines name input and output. Neither has an extension, so run becomes
    // run.gsv and res becomes res.gav, and the text after the exclamation mark is not part of the
    // name.
    const ProgramRun run = RunBuiltProgram("SumAverage", {}, "run\nres ! the averages\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, " Input file: [.gsv]  Output file: [.gav] ");
    // A block opens with the number of rows and the quantity's number, then gives first value,
    // mean and deviation. Input rows hold the sums of both quantities before the sums of squares,
    // so row 2 (1.5 8 0 16 4) gives quantity 2 S 0 and Q 4: mean 0, deviation 1.
    const std::string expected = " 2 1\n\n 0.5 2 1\n 1.5 2 0\n 2 2\n\n 0.5 0 0\n 1.5 0 1\n";
    ExpectSameTokens(dir.Read("res.gav"), expected, 1e-7);
    // The blank line under a block's header is layout rather than a token, so it is checked
    // separately.
    EXPECT_EQ(SplitLines(dir.Read("res.gav")).at(1), "");
}

TEST(SumAverageRun, RowsMayGoOnOverLinesAndNoQuantitiesGiveAnEmptyFile)
{
    TempDirectory dir;
    // The single row is spread over three lines: first value 3, S 4, Q 10. With k = 2 the mean is
    // 2 and the variance 5 - 4 = 1. The 7 after the sample count has no effect on the result.
    dir.Write("a.gsv", "1,1\n2 7\n3\n4\n10\n");
    ASSERT_EQ(RunBuiltProgram("SumAverage", {}, "a.gsv\nb\n", dir.path()).status, 0);
    ExpectSameTokens(dir.Read("b.gav"), " 1 1\n\n 3 2 1\n", 1e-7);
    // With no quantities a row is its first value alone. There is no block to write, yet the run
    // still ends with status 0.
    dir.Write("none.gsv", "3 0\n1 0\n1\n2\n3\n");
    ASSERT_EQ(RunBuiltProgram("SumAverage", {}, "none\nempty\n", dir.path()).status, 0);
    EXPECT_EQ(dir.Read("empty.gav"), "");
}

struct SumRefusal {
    const char* name;
    Files inputs;
    std::string keyboard;
    std::string message;
};

class SumRefusals : public ::testing::TestWithParam<SumRefusal> {};

TEST_P(SumRefusals, StopWithAMessageAndWriteNothing)
{
    const SumRefusal& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, text] : c.inputs) dir.Write(name, text);
    const ProgramRun run = RunBuiltProgram("SumAverage", {}, c.keyboard, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << run.output;
    // The names of the inputs are gathered so that the directory can be compared with them: one
    // name more would be an output left behind by a refused run.
    std::vector<std::string> names;
    for (const auto& [name, text] : c.inputs) {
        names.push_back(name);
        EXPECT_EQ(dir.Read(name), text) << name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names);
}

// The header announces count rows of one quantity with two samples, and the rows are really there,
// so a count of 30001 is refused for its size and not for a file that ends early.
std::string ManyRows(int count)
{
    std::string text = std::to_string(count) + " 1\n2 0\n";
    for (int i = 0; i < count; ++i) text += "1 2 3\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SumRefusals,
    ::testing::Values(
        SumRefusal{"MissingInput", {}, "nothere\nout\n", "Cannot open input file nothere.gsv"},
        SumRefusal{"TooManyRows", {{"d.gsv", ManyRows(30001)}}, "d\nout\n", "holds 30001 rows: 0 to 30000"},
        SumRefusal{"ThreeQuantities", {{"d.gsv", "1 3\n2 0\n1 1 1 1 1 1 1\n"}}, "d\nout\n",
                   "holds 3 quantities: 0 to 2"},
        SumRefusal{"NegativeRows", {{"d.gsv", "-1 1\n2 0\n"}}, "d\nout\n", "holds -1 rows"},
        SumRefusal{"NoSamples", {{"d.gsv", "1 1\n0 0\n1 2 3\n"}}, "d\nout\n",
                   "the number of samples must be positive, not 0"},
        SumRefusal{"NegativeSamples", {{"d.gsv", "1 1\n-2 0\n1 2 3\n"}}, "d\nout\n", "not -2"},
        SumRefusal{"WordInARow", {{"d.gsv", "2 1\n2 0\n1 2 3\n1 x 3\n"}}, "d\nout\n",
                   "line 4 of d.gsv: cannot read 'x'"},
        SumRefusal{"FileEndsEarly", {{"d.gsv", "2 1\n2 0\n1 2 3\n"}}, "d\nout\n", "Error reading file d.gsv"},
        SumRefusal{"OutputIsTheInput", {{"d.gsv", "1 1\n2 0\n1 2 3\n"}}, "d\nd.gsv\n",
                   "The output may not replace an input file"}),
    [](const ::testing::TestParamInfo<SumRefusal>& info) { return std::string(info.param.name); });

}  // namespace
