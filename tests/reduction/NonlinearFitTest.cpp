// The nonlinear least-squares fit: against scipy's curve_fit and the weighted linear
// least-squares solution (tests/fixtures/reduction/nonlinear), its end tests, its refusals
// and stops, the iteration log and report; and the paged matrix listing.
#include "reduction/NonlinearFit.h"
#include "fileio_WIN/Format.h"
#include "tests/reduction/NonlinearFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

// Calls NonlinearFit and MatrixPrint in the test process and checks both the returned arrays and
// the text they write. The message units live in the shared FitMessages(), so each test first
// creates a SharedWordsReset, which saves the settings, puts in the defaults and restores the old
// ones on leaving, even after a failed ASSERT. A test that reads records then sets a unit to
// kScreenUnit and collects the text with ConsoleCapture. Reference cases pass through FromCase
// into RunFit, which returns the fitted values, parameters, deviations and covariance matrix.
class SharedWordsReset {
public:
    SharedWordsReset() : saved_(FitMessages()) { FitMessages() = FitMessageSettings{}; }
    ~SharedWordsReset() { FitMessages() = saved_; }

private:
    FitMessageSettings saved_;
};

// Computes V1 exp(-V2 x) + V3 and its derivatives by the three parameters; V[0] is V1. D is
// written by index, so the caller must supply at least three elements. The refusal flag is left
// untouched, which accepts the point.
void Decay(float x, const std::vector<float>& V, std::vector<float>& D, float& F, int&)
{
    const float e = std::exp(-V[1] * x);
    F = V[0] * e + V[2];
    D[0] = e;
    D[1] = -V[0] * x * e;
    D[2] = 1.0f;
}

// The model is linear in V, so D depends on x alone and one undamped least-squares step from any
// start reaches the solution. The tests of the iteration count rest on this.
void Quadratic(float x, const std::vector<float>& V, std::vector<float>& D, float& F, int&)
{
    F = V[0] + V[1] * x + V[2] * x * x;
    D[0] = 1.0f;
    D[1] = x;
    D[2] = x * x;
}

// The input of one fit, in single precision as NonlinearFit takes it. The reference results fitted
// and sd stay in double and are left empty when a test makes its own data.
struct FitData {
    std::vector<float> X, Y, W, start;
    std::vector<double> fitted, sd;
    int M = 0;
};

// The order of the rows is the contract with the reference file: M, X, Y, W, the start, the fitted
// parameters and their deviations. All seven must be present.
FitData FromCase(const ReferenceCase& c)
{
    FitData d;
    d.M = static_cast<int>(c.rows[0][0]);
    d.X = AsReal(c.rows[1]);
    d.Y = AsReal(c.rows[2]);
    d.W = AsReal(c.rows[3]);
    d.start = AsReal(c.rows[4]);
    d.fitted = c.rows[5];
    d.sd = c.rows[6];
    return d;
}

struct FitResult {
    std::vector<float> F, V, SD, A;
};

// V goes in as the start and comes back as the result, so the start is copied and d.start stays
// available for comparison. F, SD and A are passed empty and the fit gives them their size. The
// number of parameters is fixed at 3, as in both models.
FitResult RunFit(const FitModel& model, const FitData& d, int MAXIT, int IA = 3)
{
    FitResult r;
    r.V = d.start;
    NonlinearFit(model, d.X, d.Y, d.W, r.F, d.M, r.V, r.SD, 3, r.A, IA, MAXIT);
    return r;
}

class CurveFitReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(CurveFitReference, ReachesTheParametersAndDeviationsOfCurveFit)
{
    const SharedWordsReset reset;
    const ReferenceCase& c = GetParam();
    // The case name selects the model: "quadratic_linear_model" contains "linear" and gets
    // Quadratic, while the decay cases get Decay.
    const bool linear = c.name.find("linear") != std::string::npos;
    const FitData d = FromCase(c);
    // A leading dimension larger than the order exposes a wrong stride: A(1,2) is at index 5 here
    // and would be at 3 in a packed matrix.
    const int IA = 5;
    const FitResult r = RunFit(linear ? FitModel(Quadratic) : FitModel(Decay), d, 0, IA);
    for (int j = 0; j < 3; ++j) {
        const auto k = static_cast<std::size_t>(j);
        EXPECT_NEAR(r.V[k], d.fitted[k], 0.1 * d.sd[k]) << "V(" << j + 1 << ")";
        EXPECT_NEAR(r.SD[k], d.sd[k], 0.02 * d.sd[k]) << "SD(" << j + 1 << ")";
        // The covariance matrix: symmetric, its diagonal the squared deviations.
        EXPECT_FLOAT_EQ(r.A[k + k * IA], r.SD[k] * r.SD[k]);
        // Mirrored elements are compared exactly, so they have to be copies of one value and not
        // two separately rounded results.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.A[static_cast<std::size_t>(i + j * IA)], r.A[static_cast<std::size_t>(j + i * IA)]);
    }
    // The fitted values are the model at the fitted parameters.
    ASSERT_GE(r.F.size(), static_cast<std::size_t>(d.M));
    // The model is evaluated again in double from the returned V. The tolerance is relative for
    // large values and absolute near zero, because of the 1 + |model|.
    for (int i = 0; i < d.M; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double x = d.X[k];
        const double model = linear ? r.V[0] + r.V[1] * x + r.V[2] * x * x : r.V[0] * std::exp(-r.V[1] * x) + r.V[2];
        EXPECT_NEAR(r.F[k], model, 1e-5 * (1 + std::abs(model))) << "F(" << i + 1 << ")";
    }
}

// The reference file is read when the tests are registered, before the first one runs, and each
// case name becomes part of a test name.
INSTANTIATE_TEST_SUITE_P(Scipy, CurveFitReference, ::testing::ValuesIn(ReferenceCases("fit_cases.txt")),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// ADD_FAILURE is used because the ASSERT macros cannot stand in a function that returns a value.
// The failure is recorded and the caller goes on with an empty case.
ReferenceCase NamedCase(const std::string& name)
{
    for (const ReferenceCase& c : ReferenceCases("fit_cases.txt"))
        if (c.name == name) return c;
    ADD_FAILURE() << "no reference case " << name;
    return {};
}

TEST(NonlinearFit, LinearModelReachesTheSolutionInItsFirstStep)
{
    const SharedWordsReset reset;
    const FitData d = FromCase(NamedCase("quadratic_linear_model"));
    // MAXIT 2: the iterations end after the first step (the second model pass).
    const FitResult r = RunFit(Quadratic, d, 2);
    // One tolerance, taken from the largest coefficient, serves all three, so a small coefficient
    // is not held to a relative error that single precision cannot reach.
    const double scale = std::max({std::abs(d.fitted[0]), std::abs(d.fitted[1]), std::abs(d.fitted[2])});
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.V[k], d.fitted[k], 2e-5 * scale) << k;
}

// The iteration log entries ("0" and two I4 counts) in what the fit wrote.
std::vector<std::string> LogHeads(const std::string& text)
{
    std::vector<std::string> heads;
    // Each count fills four columns and ends in a digit, as in "0   1   2". Other records that
    // start with 0, such as "0ERROR IN A(  1,  1)", contain letters and do not match.
    static const std::regex head("^0[ 0-9]{3}[0-9][ 0-9]{3}[0-9]$");
    for (const std::string& line : SplitLines(text))
        if (std::regex_match(line, head)) heads.push_back(line);
    return heads;
}

TEST(NonlinearFit, LinearModelEndsAtTheStepAfterTheSolution)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    // The default unit writes nothing, so the log has to be directed to the screen before the fit
    // starts.
    FitMessages().FitMessageUnit = kScreenUnit;
    const FitData d = FromCase(NamedCase("quadratic_linear_model"));
    RunFit(Quadratic, d, 0);
    const auto heads = LogHeads(console.Screen());
    // Two iterations (the step to the solution, then a vanishing one) and the final entry.
    ASSERT_EQ(heads.size(), 3u) << console.Screen();
    // The counts are iterations and passes over the data: the start has cost one pass before any
    // step, and the first step brings them to 1 and 2.
    EXPECT_EQ(heads[0], "0   0   1");
    EXPECT_EQ(heads[1], "0   1   2");
}

TEST(NonlinearFit, MaxitBelowTwoNeverEndsByCount)
{
    const SharedWordsReset reset;
    const FitData d = FromCase(NamedCase("decay_far_start"));
    const FitResult free = RunFit(Decay, d, 0), one = RunFit(Decay, d, 1), two = RunFit(Decay, d, 2);
    // Exact equality is intended: a MAXIT of 0 and of 1 must lead through the same iterations, so
    // not even the last digit may differ.
    EXPECT_EQ(one.V, free.V);
    EXPECT_EQ(one.SD, free.SD);
    // Two passes: a single step from the far start, short of the solution.
    EXPECT_GT(std::abs(two.V[1] - free.V[1]), 10 * free.SD[1]);
}

TEST(NonlinearFit, SilentWithoutAMessageUnit)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    // A value other than the default shows that the fit hands the caller's unit back; a fit that
    // left it at 0 would otherwise go unnoticed.
    FitMessages().MA10MessageUnit = 4;
    RunFit(Decay, FromCase(NamedCase("decay_30_points")), 0);
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(FitMessages().MA10MessageUnit, 4);
    EXPECT_EQ(FitMessages().MatrixPrintUnit, 0);
}

TEST(NonlinearFit, ARefusedTrialIsRetriedWithMoreDamping)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().FitMessageUnit = kScreenUnit;
    const FitData d = FromCase(NamedCase("quadratic_linear_model"));
    int passes = 0;
    // The second pass over the data (the first trial) is refused.
    const FitModel refusing = [&](float x, const std::vector<float>& V, std::vector<float>& D, float& F, int& IFL) {
        // A pass is recognised by its first point, so the count needs X[0] to occur once in the
        // data and to be visited once in each pass.
        if (x == d.X[0]) ++passes;
        Quadratic(x, V, D, F, IFL);
        // The flag is set after Quadratic has filled F and D, so the trial is rejected because of
        // the flag and not because of bad values. From the third pass on the model accepts again.
        if (passes == 2) IFL = 1;
    };
    const FitResult r = RunFit(refusing, d, 0);
    const double scale = std::max({std::abs(d.fitted[0]), std::abs(d.fitted[1]), std::abs(d.fitted[2])});
    // The tolerance is 1e-3 here against 2e-5 for the undisturbed first step, since the extra
    // damping after the refusal shortens the steps.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.V[k], d.fitted[k], 1e-3 * scale) << k;
    // The refused pass is not counted: the next entry still shows two passes after the first step.
    const auto heads = LogHeads(console.Screen());
    ASSERT_GE(heads.size(), 2u);
    EXPECT_EQ(heads[1], "0   1   2");
}

TEST(NonlinearFit, StartRefusedByTheModelEndsAtOnce)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().FitMessageUnit = kScreenUnit;
    FitMessages().MA10MessageUnit = 9;
    // F and D are left unset, because a refused start must end the fit before they are used. The
    // value 2 shows that the flag need not be 1.
    const FitModel refusing = [](float, const std::vector<float>&, std::vector<float>&, float&, int& IFL) { IFL = 2; };
    FitData d = FromCase(NamedCase("decay_30_points"));
    const FitResult r = RunFit(refusing, d, 0);
    // The whole screen is compared, so a log entry or a report after the refusal would fail the
    // test as well.
    EXPECT_EQ(console.Screen(), "0INITIAL DATA CAUSES IFL TO BE SET BY DERIV\n");
    EXPECT_EQ(r.V, d.start);
    EXPECT_EQ(FitMessages().MA10MessageUnit, 9);
}

TEST(NonlinearFit, NegativeDiagonalStopsWithTheRecord)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().FitMessageUnit = kScreenUnit;
    FitMessages().MA10MessageUnit = 3;
    FitData d = FromCase(NamedCase("decay_30_points"));
    // With negative weights the first diagonal element, the sum of w D1^2, is below zero, which no
    // valid weighting can give. The fit must stop at A(1,1).
    for (float& w : d.W) w = -w;
    RunFit(Decay, d, 0);
    const auto lines = SplitLines(console.Screen());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0ERROR IN A(  1,  1)");
    // The start is still logged once; the diagonal is found negative before a step can add a
    // second entry.
    EXPECT_EQ(LogHeads(console.Screen()).size(), 1u);
    EXPECT_EQ(FitMessages().MA10MessageUnit, 3);
}

struct TooFewRow {
    std::string name;
    int M;
    std::string message;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TooFewRow& row, std::ostream* out) { *out << row.name; }

class NonlinearFitTooFewPoints : public ::testing::TestWithParam<TooFewRow> {};

TEST_P(NonlinearFitTooFewPoints, EndsTheProgramWithAMessage)
{
    const SharedWordsReset reset;
    const TooFewRow& row = GetParam();
    TempDirectory directory;
    FitMessages().MA10MessageUnit = 2;
    const StopResult stop = CaptureStop(directory, [&] {
        // The vectors keep three elements in all rows, so the refusal must come from M and not
        // from the length of the arrays.
        std::vector<float> X = {0, 1, 2}, Y = {1, 2, 3}, W = {1, 1, 1}, F, V = {1, 1, 1}, SD, A;
        NonlinearFit(Decay, X, Y, W, F, row.M, V, SD, 3, A, 3, 0);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find(row.message), std::string::npos) << stop.output;
    // The caller's unit must survive this way out too, where the fit does not return normally.
    EXPECT_EQ(FitMessages().MA10MessageUnit, 2);
}

// One point more than parameters is the least that leaves a degree of freedom: 3 points for 3
// parameters give 3 - 3 = 0, and the variance ratio divides by that number. The shorter messages
// match as parts of the output.
INSTANTIATE_TEST_SUITE_P(
    Rows, NonlinearFitTooFewPoints,
    ::testing::Values(TooFewRow{"AsManyPointsAsParameters", 3,
                                "NonlinearFit: 3 data points are too few for 3 parameters; at least 4 are needed"},
                      TooFewRow{"FewerPoints", 2, "NonlinearFit: 2 data points are too few"},
                      TooFewRow{"NoPoints", 0, "NonlinearFit: 0 data points are too few"}),
    [](const ::testing::TestParamInfo<TooFewRow>& info) { return info.param.name; });

TEST(NonlinearFit, DerivativesThatAreNotFiniteEndTheProgram)
{
    const SharedWordsReset reset;
    TempDirectory directory;
    const FitModel broken = [](float x, const std::vector<float>& V, std::vector<float>& D, float& F, int& IFL) {
        Decay(x, V, D, F, IFL);
        // A NaN in the normal equations stays NaN whatever is added to the diagonal, so raising
        // the damping cannot help. The fit has to give up with a message instead of trying without
        // end.
        D[1] = NAN;
    };
    const FitData d = FromCase(NamedCase("decay_30_points"));
    const StopResult stop = CaptureStop(directory, [&] { RunFit(broken, d, 0); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.output.find("cannot be factorised at any damping"), std::string::npos) << stop.output;
}

// Nine points, so that the degrees of freedom (6) are even and the probability has the
// closed form exp(-S/2) (1 + S/2 + (S/2)^2/2).
TEST(NonlinearFit, ReportLayout)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().FitMessageUnit = kScreenUnit;
    FitData d;
    d.M = 9;
    // Fixed offsets replace random noise, so the report is the same in every run: point 0 is 4 +
    // 0.5 - 0.04 = 4.46 with weight 900, and odd points lie 0.05 above the curve. Uneven weights
    // make a missing weight visible in S.
    for (int i = 0; i < d.M; ++i) {
        const float x = 0.5f * static_cast<float>(i);
        d.X.push_back(x);
        d.Y.push_back(4.0f * std::exp(-0.8f * x) + 0.5f + (i % 2 ? 0.05f : -0.04f));
        d.W.push_back(i % 3 ? 400.0f : 900.0f);
    }
    d.start = {3, 1, 0};
    const FitResult r = RunFit(Decay, d, 0);
    const auto lines = SplitLines(console.Screen());

    // S is summed again in double from the returned F, so the printed sum, variance ratio and
    // probability are checked against an independent value.
    double S = 0;
    for (std::size_t i = 0; i < 9; ++i) S += d.W[i] * std::pow(static_cast<double>(r.F[i]) - d.Y[i], 2);
    const double x = S / 2, probability = std::exp(-x) * (1 + x + x * x / 2);

    // The first log entry: counts, S, the parameters and the gradient.
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0   0   1");
    EXPECT_EQ(lines[2], FormatToString("(8E15.7)", d.start));

    const auto at = std::find(lines.begin(), lines.end(), "1    I          V(I)                S.D. OF V(I)");
    ASSERT_NE(at, lines.end()) << console.Screen();
    // The report runs from its heading to the end of the screen. Its 37 lines place the matrix
    // page at index 16 and the data table at 25, and the fixed indices below depend on that.
    const std::vector<std::string> report(at, lines.end());
    // heading, parameters, sums, the matrix page (heading, column numbers, rows), the data
    ASSERT_EQ(report.size(), 3 + 3 + 3 + 7 + 6 + 3 + 3 + 9) << console.Screen();
    EXPECT_EQ(report[1], "");
    EXPECT_EQ(report[2], "");
    for (int j = 0; j < 3; ++j) {
        const auto k = static_cast<std::size_t>(j);
        EXPECT_EQ(report[3 + k], FormatToString("(I5,2E20.8)", j + 1, r.V[k], r.SD[k]));
    }
    for (std::size_t k = 6; k < 9; ++k) EXPECT_EQ(report[k], "");
    ASSERT_EQ(report[9].rfind(" RESIDUAL SUM OF SQUARES=", 0), 0u);
    // The label takes 25 characters and the number a field of 16. The value is compared within a
    // tolerance because its last digits depend on rounding.
    EXPECT_EQ(report[9].size(), 25u + 16u);
    EXPECT_NEAR(std::stod(report[9].substr(25)), S, 1e-5 * S);
    EXPECT_EQ(report[10], "");
    EXPECT_EQ(report[11], " DEGREES OF FREEDOM=   6");
    EXPECT_EQ(report[12], "");
    ASSERT_EQ(report[13].rfind(" VARIANCE RATIO=", 0), 0u);
    EXPECT_NEAR(std::stod(report[13].substr(16)), S / 6, 1e-5 * S);
    EXPECT_EQ(report[14], "");
    EXPECT_EQ(report[15], FormatToString("(A,F8.4)", " PROBABILITY=", probability));
    EXPECT_EQ(report[16], "1MATRIX   1    PAGE  1");
    for (std::size_t k = 17; k < 20; ++k) EXPECT_EQ(report[k], "");
    EXPECT_EQ(report[20], "                  1                   2                   3");
    EXPECT_EQ(report[21], " ");
    // A is stored by columns with leading dimension 3, so 3 * i is the start of column i + 1. It
    // can stand for the printed row because the covariance matrix is symmetric.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(report[22 + static_cast<std::size_t>(i)],
                  FormatToString("(I5,5E20.8)", i + 1, std::vector<float>(r.A.begin() + 3 * i, r.A.begin() + 3 * i + 3)));
    EXPECT_EQ(report[25], "1          X               OBS Y               FITTED Y");
    EXPECT_EQ(report[26], "");
    EXPECT_EQ(report[27], "");
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(report[28 + i], FormatToString("(3E20.8)", d.X[i], d.Y[i], r.F[i]));
}

// ---- MatrixPrint

TEST(MatrixPrint, BlocksOfFiveColumnsEachOnANewPage)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().MatrixPrintUnit = kScreenUnit;
    // 2 x 6, leading dimension 3, element (i, j) = 10 i + j
    std::vector<float> A(18, -1.0f);
    // The third element of each column keeps its -1, which would appear in the listing if the
    // leading dimension were ignored.
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 2; ++i) A[static_cast<std::size_t>((i - 1) + (j - 1) * 3)] = static_cast<float>(10 * i + j);
    MatrixPrint(A, 2, 6, 3);
    // The second call has to raise the matrix number to 2 and start again at page 1.
    MatrixPrint(A, 1, 1, 3);
    const std::string expected =
        "1MATRIX   1    PAGE  1\n\n\n\n"
        "                  1                   2                   3                   4                   5\n"
        " \n"
        "    1      0.11000000E+02      0.12000000E+02      0.13000000E+02      0.14000000E+02      0.15000000E+02\n"
        "    2      0.21000000E+02      0.22000000E+02      0.23000000E+02      0.24000000E+02      0.25000000E+02\n"
        "1MATRIX   1    PAGE  2\n\n\n\n"
        "                  6\n"
        " \n"
        "    1      0.16000000E+02\n"
        "    2      0.26000000E+02\n"
        "1MATRIX   2    PAGE  1\n\n\n\n"
        "                  1\n"
        " \n"
        "    1      0.11000000E+02\n";
    EXPECT_EQ(console.Screen(), expected);
}

TEST(MatrixPrint, ThirtyRowsToAPageAndABlankLineAfterEveryFifth)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    FitMessages().MatrixPrintUnit = kScreenUnit;
    std::vector<float> A(32);
    for (int i = 0; i < 32; ++i) A[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    MatrixPrint(A, 32, 1, 32);
    std::string expected = "1MATRIX   1    PAGE  1\n\n\n\n                  1\n \n";
    for (int i = 1; i <= 32; ++i) {
        expected += FormatToString("(I5,E20.8)", i, static_cast<float>(i)) + "\n";
        // The order matters at row 30, which is both a fifth row and the last of its page: the
        // line with one space comes first, then the new heading. Rows 31 and 32 fall on page 2 and
        // keep their numbers.
        if (i % 5 == 0) expected += " \n";
        if (i == 30) expected += "1MATRIX   1    PAGE  2\n\n\n\n                  1\n \n";
    }
    EXPECT_EQ(console.Screen(), expected);
}

TEST(MatrixPrint, SilentUnitStillCountsTheCall)
{
    const SharedWordsReset reset;
    ConsoleCapture console;
    const std::vector<float> A = {1};
    MatrixPrint(A, 1, 1, 1);
    EXPECT_EQ(console.Screen(), "");
    // The first call wrote nothing but was counted, so the first visible listing must carry the
    // number 2.
    FitMessages().MatrixPrintUnit = kScreenUnit;
    MatrixPrint(A, 1, 1, 1);
    EXPECT_EQ(SplitLines(console.Screen()).at(0), "1MATRIX   2    PAGE  1");
}

}  // namespace
