// The ReductionProbe entries of the nonlinear fit, the solver, the statistical functions and
// the small matrix helpers: arguments from standard input, the routine's own records on the
// screen, results after "=".
#include "tests/reduction/NonlinearFixtures.h"
#include "tests/reduction/ProbeRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the ReductionProbe program as a separate process and checks what it prints. The table rows
// go through ExpectProbeLines, which compares the exit status and the leading output lines as
// exact text. The fit and random number tests build their own input, find the results after the
// "=" line and compare them as numbers within a tolerance. A temporary directory serves as the
// working directory of the run. Repeated supplies the 121 elements of the order 11 matrix that
// InvertLU refuses.
std::string Repeated(const std::string& text, int count)
{
    std::string out;
    for (int k = 0; k < count; ++k) out += text;
    return out;
}

class NonlinearProbeRuns : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(NonlinearProbeRuns, WritesTheResults) { ExpectProbeLines(GetParam()); }

// Rows with status 0 include the "=" line; refused input ends with status 1 and only its message
// is compared. In MA10Solve the element A(1,2) is given as 0, so the solution (0.5, 0) shows that
// the lower triangle is read. The factor goes to the upper one: 2 / 2 = 1 and sqrt(3 - 1) =
// 1.4142135, while A(2,1) stays 2. A step of -1 in DotProductReversed pairs 3*4 + 2*5 + 1*6 = 28.
// The row name becomes the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, NonlinearProbeRuns,
    ::testing::Values(
        // N M JOB IA IB, then A and B by columns: [[4, 2], [2, 3]] x = (2, 1)
        ProbeRow{"MA10Solve", "MA10", "2 1 0 2 2\n4 2 0 3\n2 1\n", 0, {"=", " 2.0 2.0 1.0 1.4142135", " 0.5 0.0", " 0"}},
        ProbeRow{"MA10NotPositiveDefinite", "MA10", "2 0 1 2 2\n1 2 2 1\n", 0,
                 {" MA10 HAS BEEN GIVEN A MATRIX THAT IS NOT POSITIVE DEFINITE", "=", " 1.0 2.0 2.0 1.0", "", " 1"}},
        ProbeRow{"DotProductReversed", "DotProduct", "3 -1 1\n1 2 3\n4 5 6\n", 0, {"=", " 28.0"}},
        ProbeRow{"DotProductNoPairs", "DotProduct", "0 1 1\n", 0, {"=", " 0.0"}},
        ProbeRow{"SA01ATwoDegrees", "SA01A", "2 2\n", 0, {"=", " 0.36787945"}},
        ProbeRow{"SA01ANoDegrees", "SA01A", "3.5 0\n", 0,
                 {"0  **** SA01A **** ARGUMENTS OUT OF RANGE;",
                  "     DEGREES OF FREEDOM =           0;    CHI**2 VALUE =   0.350000E+01", "=", " 0.0"}},
        ProbeRow{"GMMMAOne", "GMMMA", "1\n", 0, {"=", " 1.0", " 0"}},
        ProbeRow{"GMMMAPole", "GMMMA", "-2\n", 0, {"=", " 1.0", " 1"}},
        ProbeRow{"GMMMATooLarge", "GMMMA", "30.5\n", 0, {"=", " 1.0E+36", " 2"}},
        ProbeRow{"LogGammaPole", "LogGamma", "0\n", 0, {" ERROR IN GMMMA IER = 1", "=", " 0.0"}},
        ProbeRow{"ErrorFunctionZero", "ErrorFunction", "0\n", 0, {"=", " 0.0"}},
        ProbeRow{"ErrorFunctionComplementZero", "ErrorFunctionComplement:D", "0\n", 0, {"=", " 1.0"}},
        ProbeRow{"EdgesToCentres", "CentresToEdges", "3 T\n0 1 2 3\n", 0, {"=", " F", " 0.5 1.5 2.5"}},
        ProbeRow{"UnevenCentresToEdges", "CentresToEdges", "3 F\n1 2 4\n", 0, {"=", " T", " 0.5 1.5 3.0 5.0"}},
        ProbeRow{"OneCentre", "CentresToEdges", "1 F\n1\n", 1,
                 {" CentresToEdges: 1 centres give no edges; at least 2 are needed"}},
        // [[2, 1], [4, 3]] by columns, leading dimension 2: inverse [[1.5, -0.5], [-2, 1]]
        ProbeRow{"InvertLUTwoByTwo", "InvertLU", "2 2\n2 4 1 3\n", 0, {"=", " 1.5 -2.0 -0.5 1.0"}},
        ProbeRow{"InvertLUTooLarge", "InvertLU", "11 11\n" + Repeated("1 ", 121) + "\n", 1,
                 {" InvertLU: order 11 is above the largest, 10"}},
        ProbeRow{"MatrixPrint", "MatrixPrint", "2 3 2\n1 2 3 4 5 6\n", 0,
                 {"1MATRIX   1    PAGE  1", "", "", "", "                  1                   2                   3", " ",
                  "    1      0.10000000E+01      0.30000000E+01      0.50000000E+01",
                  "    2      0.20000000E+01      0.40000000E+01      0.60000000E+01", "="}},
        ProbeRow{"NonlinearFitTooFewPoints", "NonlinearFit", "3 3 3 0\n0 1 2\n1 2 3\n1 1 1\n1 1 1\n", 1,
                 {" NonlinearFit: 3 data points are too few for 3 parameters; at least 4 are needed"}},
        // exp(1000 x) overflows: the model refuses the start
        ProbeRow{"NonlinearFitStartRefused", "NonlinearFit", "4 3 3 0\n0 1 2 3\n1 2 3 4\n1 1 1 1\n1 -1000 0\n", 0,
                 {"0INITIAL DATA CAUSES IFL TO BE SET BY DERIV", "=", " 0.0 0.0 0.0 0.0", " 1.0 -1000.0 0.0"}},
        ProbeRow{"NonlinearFitOtherModel", "NonlinearFit", "4 2 2 0\n0 1 2 3\n1 2 3 4\n1 1 1 1\n1 1\n", 1,
                 {" ReductionProbe NonlinearFit: the model V1 exp(-V2 x) + V3 has 3 parameters, not 2"}}),
    [](const ::testing::TestParamInfo<ProbeRow>& info) { return info.param.name; });

// An index past the end gives an empty vector, so missing output shows up as a failed size check
// instead of a read outside the lines.
std::vector<double> NumbersAfter(const std::vector<std::string>& lines, std::size_t index)
{
    return index < lines.size() ? ParseNumbers(lines[index]) : std::vector<double>{};
}

TEST(NonlinearFitProbe, FitsTheDecayLikeCurveFitAndReports)
{
    for (const ReferenceCase& c : ReferenceCases("fit_cases.txt")) {
        // The probe's model is V1 exp(-V2 x) + V3, so cases whose names do not start with "decay"
        // cannot be fitted through it.
        if (c.name.find("decay") != 0) continue;
        const int M = static_cast<int>(c.rows[0][0]);
        std::ostringstream input;
        input.precision(17);
        // The numbers are M, three parameters, leading dimension 4 and MAXIT 0. A leading
        // dimension above 3 makes the printed A 4 x 3 = 12 numbers long.
        input << M << " 3 4 0\n";
        for (std::size_t k = 1; k <= 4; ++k) {
            // Rounding to single precision first, then writing 17 digits, hands the program
            // exactly the values that AsReal gives the in-process tests.
            for (double v : c.rows[k]) input << static_cast<float>(v) << ' ';
            input << '\n';
        }
        TempDirectory directory;
        const ProgramRun run = RunBuiltProgram("ReductionProbe", {"NonlinearFit"}, input.str(), directory.path());
        ASSERT_EQ(run.status, 0) << run.output;
        const auto lines = SplitLines(run.output);
        std::size_t equals = 0;
        while (equals < lines.size() && lines[equals] != "=") ++equals;
        ASSERT_LT(equals, lines.size()) << run.output;
        EXPECT_EQ(lines[0], "0   0   1") << c.name;
        // The count is printed in a field of four, so the padding depends on its digits: M = 9
        // gives "   6" and M = 30 gives "  27".
        EXPECT_NE(run.output.find(" DEGREES OF FREEDOM=" + std::string(M - 3 < 10 ? "   " : "  ") + std::to_string(M - 3)),
                  std::string::npos)
            << c.name;
        const auto F = NumbersAfter(lines, equals + 1), V = NumbersAfter(lines, equals + 2),
                   SD = NumbersAfter(lines, equals + 3), A = NumbersAfter(lines, equals + 4);
        EXPECT_EQ(F.size(), static_cast<std::size_t>(M)) << c.name;
        // V and SD are indexed below, so a wrong length must end the test here; F and A are
        // checked for length alone.
        ASSERT_EQ(V.size(), 3u) << c.name;
        ASSERT_EQ(SD.size(), 3u) << c.name;
        EXPECT_EQ(A.size(), 12u) << c.name;  // leading dimension 4, three columns
        for (std::size_t j = 0; j < 3; ++j) {
            // The error allowed in a parameter is a tenth of its own standard deviation, which
            // suits parameters of very different sizes. The deviations themselves must agree
            // within 2 percent.
            EXPECT_NEAR(V[j], c.rows[5][j], 0.1 * c.rows[6][j]) << c.name << " V(" << j + 1 << ")";
            EXPECT_NEAR(SD[j], c.rows[6][j], 0.02 * c.rows[6][j]) << c.name << " SD(" << j + 1 << ")";
        }
    }
}

TEST(GaussianRandomProbe, FixedSeedGivesTheSameDeviateEveryRun)
{
    // seed 5: twelve steps of 69069 seed + 1 mod 2^32, each (seed >> 8) / 2^24, summed less 6
    std::uint64_t seed = 5;
    double sum = 0;
    for (int k = 0; k < 12; ++k) {
        // The product stays below 2^49, so 64 bits hold it before the reduction. The first step
        // gives 69069 * 5 + 1 = 345346.
        seed = (69069 * seed + 1) % (std::uint64_t{1} << 32);
        // Dropping the low 8 bits leaves 24, so the quotient lies in [0, 1); 345346 >> 8 is 1349,
        // which adds about 0.00008.
        sum += static_cast<double>(seed >> 8) / 16777216.0;
    }
    TempDirectory directory;
    const ProgramRun run = RunBuiltProgram("ReductionProbe", {"GaussianRandom"}, "2\n", directory.path(), {{"HVZP_SEED", "5"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(run.output);
    ASSERT_EQ(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[0], "=");
    // Twelve uniform deviates have mean 6 and variance 1 in sum, hence the 6 taken off. The 2 on
    // standard input scales the deviate, and the tolerance leaves room for single precision and
    // printing.
    EXPECT_NEAR(std::stod(lines[1]), (sum - 6) * 2, 4e-6);
}

}  // namespace
