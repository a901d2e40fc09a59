// The positive definite solver and its dot product, the chi-square probability, the gamma
// and error functions and the normal deviate: against numpy and scipy reference values
// (tests/fixtures/reduction/nonlinear), closed forms and hand calculations.
#include "reduction/Statistics.h"
#include "tests/reduction/NonlinearFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The shared message words as a fresh run has them, for the life of a test.
class SharedWordsReset {
public:
    // The initialiser copies the current words before the body overwrites them with defaults.
    // Without this a fail column or message unit left by one test would show up in the next.
    SharedWordsReset() : saved_(FitMessages()) { FitMessages() = FitMessageSettings{}; }
    // Runs on every way out of a test, including the early return of a failed assertion.
    ~SharedWordsReset() { FitMessages() = saved_; }

private:
    FitMessageSettings saved_;
};

// Gives the size against which the solver's errors are measured; 0 for an empty vector.
double Largest(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s = std::max(s, std::abs(x));
    return s;
}

// ---- DotProduct

struct DotRow {
    std::string name;
    // N counts pairs, not array elements. The strides may be zero or negative, and a count of zero
    // or less gives the sum 0.
    int N, INCX, INCY;
    std::vector<float> X, Y;
    float expected;
};
void PrintTo(const DotRow& row, std::ostream* out) { *out << row.name; }

class DotProductRows : public ::testing::TestWithParam<DotRow> {};

TEST_P(DotProductRows, SumsThePairs)
{
    const DotRow& row = GetParam();
    // Equality is fair here, because sums of products of small whole numbers are exact in float.
    EXPECT_EQ(DotProduct(row.N, row.X, row.INCX, row.Y, row.INCY), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DotProductRows,
    ::testing::Values(
        DotRow{"UnitStrides", 3, 1, 1, {1, 2, 3}, {4, 5, 6}, 32},  // 4 + 10 + 18
        // X(3), X(2), X(1) with Y(1), Y(2), Y(3): 3*4 + 2*5 + 1*6
        DotRow{"ReversedX", 3, -1, 1, {1, 2, 3}, {4, 5, 6}, 28},
        DotRow{"BothReversed", 3, -1, -1, {1, 2, 3}, {4, 5, 6}, 32},
        // X(1), X(3) with Y(3), Y(1): a stride of -2 starts at 1 - (2-1)(-2) = 3
        DotRow{"StridesTwoAndMinusTwo", 2, 2, -2, {1, 0, 3}, {7, 0, 5}, 1 * 5 + 3 * 7},
        DotRow{"ZeroStrideRepeatsOneElement", 3, 0, 1, {2}, {1, 2, 3}, 12},
        DotRow{"NoPairs", 0, 1, 1, {}, {}, 0},
        DotRow{"NegativeCount", -2, 1, 1, {1, 2}, {3, 4}, 0}),
    [](const ::testing::TestParamInfo<DotRow>& info) { return info.param.name; });

// ---- MA10 against numpy's solve and inverse

class MA10Reference : public ::testing::TestWithParam<ReferenceCase> {};

// Three calls cover the values of JOB: 0 solves and leaves the factor, -1 makes the inverse from
// that factor, and 1 solves and inverts in one go. Each result is compared with the reference
// solution or inverse.
TEST_P(MA10Reference, SolvesInvertsAndKeepsTheLowerTriangle)
{
    const SharedWordsReset reset;
    const ReferenceCase& c = GetParam();
    // Row 0 of a case holds the order and the number of right-hand sides; rows 1 to 4 hold the
    // matrix, the right-hand sides, the solution and the inverse, packed by columns without
    // padding.
    const int N = static_cast<int>(c.rows[0][0]), M = static_cast<int>(c.rows[0][1]);
    const auto input = AsReal(c.rows[1]);
    const std::vector<double>& solution = c.rows[3];
    const std::vector<double>& inverse = c.rows[4];
    // A leading dimension above the order: the rows below N must stay untouched.
    const int IA = N + 2, IB = N + 1;
    // Element (i, j) lies at i + j * IA. With N = 3 and IA = 5, each column has two spare
    // elements, which keep -7 unless a loop runs past the order. B uses -9 in its single spare
    // row.
    std::vector<float> A(static_cast<std::size_t>(IA * N), -7.0f), B(static_cast<std::size_t>(IB * M), -9.0f);
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            // only the lower triangle is given; the upper holds rubbish the solver must not read
            A[static_cast<std::size_t>(i + j * IA)] = i >= j ? input[static_cast<std::size_t>(i + j * N)] : 1e6f;
    // Repacks the right-hand sides from columns of length N to columns of length IB.
    for (int j = 0; j < M; ++j)
        for (int i = 0; i < N; ++i) B[static_cast<std::size_t>(i + j * IB)] = static_cast<float>(c.rows[2][static_cast<std::size_t>(i + j * N)]);

    // A and B are kept as given, both for comparison and for the later JOB 1 call, since MA10
    // works in place.
    std::vector<float> solved = A, rhs = B;
    // A starting value other than 0 shows that the call itself sets IFAIL.
    int IFAIL = -1;
    MA10(solved, rhs, N, M, IFAIL, 0, IA, IB);
    EXPECT_EQ(IFAIL, 0);
    EXPECT_EQ(FitMessages().MA10FailColumn, 0);
    const double scale = Largest(solution);
    for (int j = 0; j < M; ++j)
        for (int i = 0; i < N; ++i)
            EXPECT_NEAR(rhs[static_cast<std::size_t>(i + j * IB)], solution[static_cast<std::size_t>(i + j * N)], 2e-6 * scale)
                << "X(" << i + 1 << "," << j + 1 << ")";
    for (int j = 0; j < M; ++j) EXPECT_EQ(rhs[static_cast<std::size_t>(N + j * IB)], -9.0f) << "padding of B";
    // The loop starts below the diagonal, because the factor takes over the diagonal itself.
    for (int j = 0; j < N; ++j)
        for (int i = j + 1; i < N; ++i)
            EXPECT_EQ(solved[static_cast<std::size_t>(i + j * IA)], A[static_cast<std::size_t>(i + j * IA)]) << "lower triangle";
    // The factor left in the upper triangle inverts without a new factorisation.
    std::vector<float> fromFactor = solved;
    // No right-hand side is needed for inverting, so B is empty and M is 0.
    MA10(fromFactor, {}, N, 0, IFAIL, -1, IA, IB);
    // A single right-hand side with JOB 1: solution and inverse at once.
    std::vector<float> both = A, rhs1(B.begin(), B.begin() + IB);
    MA10(both, rhs1, N, 1, IFAIL, 1, IA, IB);
    EXPECT_EQ(IFAIL, 0);
    const double inverseScale = Largest(inverse);
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) {
            const double want = inverse[static_cast<std::size_t>(i + j * N)];
            // All N x N elements are compared, so the inverse must be present in both triangles.
            EXPECT_NEAR(both[static_cast<std::size_t>(i + j * IA)], want, 2e-6 * inverseScale) << "inverse(" << i + 1 << "," << j + 1 << ")";
            if (N > 1) {
                EXPECT_NEAR(fromFactor[static_cast<std::size_t>(i + j * IA)], want, 2e-6 * inverseScale)
                    << "inverse from factor(" << i + 1 << "," << j + 1 << ")";
            }
        }
        EXPECT_EQ(both[static_cast<std::size_t>(N + j * IA)], -7.0f) << "padding of A";
    }
    // rhs1 was the first column of B, so its answer is the first column of the reference solution.
    for (int i = 0; i < N; ++i) EXPECT_NEAR(rhs1[static_cast<std::size_t>(i)], solution[static_cast<std::size_t>(i)], 2e-6 * scale);
}

INSTANTIATE_TEST_SUITE_P(Numpy, MA10Reference, ::testing::ValuesIn(ReferenceCases("ma10_cases.txt")),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(MA10, TheTwoByTwoExample)
{
    const SharedWordsReset reset;
    // Stored by columns: A(1,1) = 4, A(2,1) = 2, A(2,2) = 3. The 0 in the upper triangle
    // contradicts the symmetric value 2, so reading it would change the answer. The equations 4x +
    // 2y = 2 and 2x + 3y = 1 give x = 0.5 and y = 0.
    std::vector<float> A = {4, 2, 0, 3}, B = {2, 1};
    int IFAIL = -1;
    MA10(A, B, 2, 1, IFAIL, 0, 2, 2);
    EXPECT_EQ(IFAIL, 0);
    EXPECT_EQ(B[0], 0.5f);
    EXPECT_EQ(B[1], 0.0f);
    // U = [[2, 1], [0, sqrt 2]] in the upper triangle, A(2,1) kept.
    EXPECT_EQ(A[0], 2.0f);
    // The factor's off-diagonal element is 2 / 2 = 1, and the last pivot is then 3 - 1^2 = 2,
    // whose root stands in A[3].
    EXPECT_EQ(A[2], 1.0f);
    EXPECT_EQ(A[1], 2.0f);
    EXPECT_FLOAT_EQ(A[3], std::sqrt(2.0f));

    // Starts again from the matrix, as A now holds the factor.
    std::vector<float> inverse = {4, 2, 0, 3}, rhs = {2, 1};
    MA10(inverse, rhs, 2, 1, IFAIL, 1, 2, 2);
    EXPECT_EQ(IFAIL, 0);
    EXPECT_EQ(rhs[0], 0.5f);
    EXPECT_EQ(rhs[1], 0.0f);
    // [[0.375, -0.25], [-0.25, 0.5]] in both triangles; the root of 2 costs the last bit.
    const float expected[4] = {0.375f, -0.25f, -0.25f, 0.5f};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(inverse[static_cast<std::size_t>(k)], expected[k]) << k;
    // The two off-diagonal elements must agree bit for bit, not just within rounding.
    EXPECT_EQ(inverse[1], inverse[2]);
}

struct OrderOneRow {
    std::string name;
    // 0 solves, 1 solves and inverts, -1 inverts.
    int JOB;
    float a, b;
    float expectedA, expectedB;
};
void PrintTo(const OrderOneRow& row, std::ostream* out) { *out << row.name; }

class MA10OrderOne : public ::testing::TestWithParam<OrderOneRow> {};

TEST_P(MA10OrderOne, DividesOrInverts)
{
    const SharedWordsReset reset;
    const OrderOneRow& row = GetParam();
    std::vector<float> A = {row.a}, B = {row.b};
    int IFAIL = -1;
    MA10(A, B, 1, 1, IFAIL, row.JOB, 1, 1);
    EXPECT_EQ(IFAIL, 0);
    // For order one A keeps its value when solving, 4 and not its root 2; when inverting it
    // becomes the reciprocal.
    EXPECT_EQ(A[0], row.expectedA);
    EXPECT_EQ(B[0], row.expectedB);
}

// InvertOnly still passes one right-hand side, and that is divided as well: 2 / 8 = 0.25. Dividing
// by 4 or 8 is exact in float, so the test can ask for equality.
INSTANTIATE_TEST_SUITE_P(Rows, MA10OrderOne,
                         ::testing::Values(OrderOneRow{"Solve", 0, 4, 3, 4, 0.75f},
                                           OrderOneRow{"SolveAndInvert", 1, 4, 3, 0.25f, 0.75f},
                                           OrderOneRow{"InvertOnly", -1, 8, 2, 0.125f, 0.25f}),
                         [](const ::testing::TestParamInfo<OrderOneRow>& info) { return info.param.name; });

struct FailRow {
    std::string name;
    int N, M;
    std::vector<float> A;  // N x N by columns, lower triangle used
    // Counted from 1: the column whose pivot is zero or negative.
    int column;
};
void PrintTo(const FailRow& row, std::ostream* out) { *out << row.name; }

class MA10NotPositiveDefinite : public ::testing::TestWithParam<FailRow> {};

TEST_P(MA10NotPositiveDefinite, FailsAtTheColumnAndSaysSo)
{
    const SharedWordsReset reset;
    const FailRow& row = GetParam();
    // Unit 0 silences the message but must not change IFAIL or the column, so each matrix is tried
    // with both settings.
    for (const int unit : {kScreenUnit, 0}) {
        ConsoleCapture console;
        FitMessages().MA10MessageUnit = unit;
        // Cleared for each pass, so that the second cannot succeed on the column left by the
        // first.
        FitMessages().MA10FailColumn = 0;
        // At least one column is allocated, which keeps B from being empty in the rows where M is
        // 0.
        std::vector<float> A = row.A, B(static_cast<std::size_t>(row.N * std::max(row.M, 1)), 1.0f);
        int IFAIL = 0;
        MA10(A, B, row.N, row.M, IFAIL, 1, row.N, row.N);
        EXPECT_EQ(IFAIL, 1);
        EXPECT_EQ(FitMessages().MA10FailColumn, row.column);
        EXPECT_EQ(console.Screen(), unit ? " MA10 HAS BEEN GIVEN A MATRIX THAT IS NOT POSITIVE DEFINITE\n" : "");
    }
    // The next successful call clears the column.
    std::vector<float> identity = {1, 0, 0, 1};
    int IFAIL = 1;
    // The identity has pivots of 1, so this call succeeds and has to reset both IFAIL and the
    // shared column.
    MA10(identity, {}, 2, 0, IFAIL, 0, 2, 2);
    EXPECT_EQ(IFAIL, 0);
    EXPECT_EQ(FitMessages().MA10FailColumn, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MA10NotPositiveDefinite,
    ::testing::Values(FailRow{"OrderOneZero", 1, 1, {0}, 1}, FailRow{"OrderOneNegative", 1, 0, {-2}, 1},
                      // pivot 2: 1 - 2^2 = -3
                      FailRow{"IndefiniteSecondPivot", 2, 1, {1, 2, 0, 1}, 2},
                      // singular: pivot 2 is 4 - 2^2 = 0, and no right-hand side is needed to fail
                      FailRow{"SingularNoRightHandSide", 2, 0, {1, 2, 0, 4}, 2},
                      FailRow{"FirstPivotNegative", 2, 1, {-1, 0, 0, 1}, 1},
                      // [[4,2,2],[2,2,1],[2,1,1]]: pivots 4, 1, 1 - 1 - 0 = 0
                      FailRow{"ThirdPivotZero", 3, 2, {4, 2, 2, 0, 2, 1, 0, 0, 1}, 3}),
    [](const ::testing::TestParamInfo<FailRow>& info) { return info.param.name; });

TEST(MA10, OrderBelowOneDoesNothing)
{
    const SharedWordsReset reset;
    // Both this column and the IFAIL below start from nonzero values, so finding 0 afterwards
    // proves that the call wrote them.
    FitMessages().MA10FailColumn = 4;
    int IFAIL = 7;
    // Empty arrays are accepted although three right-hand sides are announced: with order 0 there
    // is nothing to access.
    MA10({}, {}, 0, 3, IFAIL, 1, 1, 1);
    EXPECT_EQ(IFAIL, 0);
    EXPECT_EQ(FitMessages().MA10FailColumn, 0);
}

TEST(MA10, AMatrixShorterThanItsCountsEndsTheProgram)
{
    TempDirectory directory;
    const StopResult stop = CaptureStop(directory, [] {
        // Order 2 with a leading dimension of 2 needs four elements and this array has three. MA10
        // is expected to end the program with a message, so the call runs inside CaptureStop.
        std::vector<float> A = {4, 2, 2};
        int IFAIL = 0;
        MA10(A, {}, 2, 0, IFAIL, 0, 2, 2);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.output.find("MA10: array A holds 3 elements"), std::string::npos) << stop.output;
}

// ---- SA01A against scipy's chi2.sf

struct TailRow {
    float chi2;
    int ndf;
    double expected;  // the formula's value: the tail, or the partial sum where the series is cut
    // An absolute allowance read from the fixture and added to the relative one, which matters
    // most where the tail itself is very small.
    double erfSlack;
    double tail;      // chi2.sf
};
void PrintTo(const TailRow& row, std::ostream* out) { *out << row.chi2 << "_" << row.ndf; }

// The columns of a line are CHI2, the degrees of freedom, the formula's value, the slack and the
// tail, in the order of the TailRow fields.
std::vector<TailRow> TailRows()
{
    std::vector<TailRow> rows;
    for (const std::string& line : ReferenceLines("sa01a_points.txt")) {
        const auto v = ParseNumbers(line);
        rows.push_back({static_cast<float>(v[0]), static_cast<int>(v[1]), v[2], v[3], v[4]});
    }
    return rows;
}

class SA01AReference : public ::testing::TestWithParam<TailRow> {};

TEST_P(SA01AReference, EqualsTheChiSquareTail)
{
    const TailRow& row = GetParam();
    // A probability cannot be -1, so a call that leaves its output alone is noticed.
    float probability = -1;
    SA01A(row.chi2, row.ndf, probability);
    // The series are good to rounding; above 170 the normal approximation to 2e-4.
    const double relative = row.chi2 + static_cast<float>(row.ndf) > 170.0f ? 2e-4 : 1e-5;
    EXPECT_NEAR(probability, row.expected, relative * row.expected + row.erfSlack);
    // The cut series leaves out terms of up to 8 % of the tail.
    EXPECT_NEAR(probability, row.tail, 0.1 * row.tail + row.erfSlack);
}

INSTANTIATE_TEST_SUITE_P(Scipy, SA01AReference, ::testing::ValuesIn(TailRows()),
                         [](const ::testing::TestParamInfo<TailRow>& info) {
                             // Test names cannot contain a decimal point, so CHI2 is written in
                             // thousandths: 3.5 with 4 degrees becomes chi2_milli_3500_4.
                             std::string name = std::to_string(static_cast<int>(info.param.chi2 * 1000)) + "_" +
                                                std::to_string(info.param.ndf);
                             return "chi2_milli_" + name;
                         });

struct TailEdgeRow {
    std::string name;
    float chi2;
    int ndf;
    // A tolerance of 0 demands the exact value, as in the rows for certain and vanishing
    // probabilities.
    double expected, tolerance;
};
void PrintTo(const TailEdgeRow& row, std::ostream* out) { *out << row.name; }

class SA01AEdges : public ::testing::TestWithParam<TailEdgeRow> {};

TEST_P(SA01AEdges, GivesTheClosedForm)
{
    const TailEdgeRow& row = GetParam();
    float probability = -1;
    SA01A(row.chi2, row.ndf, probability);
    EXPECT_NEAR(probability, row.expected, row.tolerance);
}

// With two degrees of freedom the tail is exp(-CHI2 / 2), so 2 gives exp(-1). The pair around the
// switch has sums 84 + 86 = 170, which still uses the series, and 85 + 86 = 171, which does not;
// the looser tolerance of the second reflects the approximation.
INSTANTIATE_TEST_SUITE_P(
    Rows, SA01AEdges,
    ::testing::Values(
        TailEdgeRow{"TwoDegreesIsExp", 2, 2, std::exp(-1.0), 1e-7},
        TailEdgeRow{"ZeroChiSquareIsCertain", 0, 7, 1.0, 0.0},
        TailEdgeRow{"FivePercentPoint", 3.841f, 1, 0.05, 2e-5},
        // Even degrees, closed form e^-x (1 + x + x^2/2) with x = 3
        TailEdgeRow{"SixDegrees", 6, 6, std::exp(-3.0) * (1 + 3 + 4.5), 1e-6},
        // Just below and above the switch to the normal approximation at CHI2 + NDF = 170;
        // (scipy: chi2.sf(84, 86) = 0.5409142, chi2.sf(85, 86) = 0.5102264)
        TailEdgeRow{"JustBelowTheNormalApproximation", 84, 86, 0.5409142, 6e-6},
        TailEdgeRow{"JustAboveTheNormalApproximation", 85, 86, 0.510226, 1e-4},
        // Far in the upper tail the normal approximation gives 0, far below 1.
        TailEdgeRow{"NormalFarAbove", 2000, 1000, 0.0, 0.0}, TailEdgeRow{"NormalFarBelow", 500, 1000, 1.0, 0.0},
        // Beyond the range of the gamma function's table (a + 1 > 30): chi2.sf(50, 100), (60, 90)
        TailEdgeRow{"ManyDegreesSmallChiSquare", 50, 100, 0.9999930, 2e-6},
        TailEdgeRow{"ManyDegreesNearTheMean", 60, 90, 0.9937314, 2e-6},
        TailEdgeRow{"InfiniteChiSquare", INFINITY, 3, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<TailEdgeRow>& info) { return info.param.name; });

struct OutOfRangeRow {
    std::string name;
    float chi2;
    int ndf;
    std::string record;
};
void PrintTo(const OutOfRangeRow& row, std::ostream* out) { *out << row.name; }

class SA01AOutOfRange : public ::testing::TestWithParam<OutOfRangeRow> {};

TEST_P(SA01AOutOfRange, GivesZeroAndTheRecordOnlyWhereAUnitIsSet)
{
    const SharedWordsReset reset;
    const OutOfRangeRow& row = GetParam();
    // The result must be 0 whether or not a unit is set; the unit decides just whether the record
    // appears.
    for (const int unit : {kScreenUnit, 0}) {
        ConsoleCapture console;
        FitMessages().FitMessageUnit = unit;
        float probability = -1;
        SA01A(row.chi2, row.ndf, probability);
        EXPECT_EQ(probability, 0.0f);
        // The leading 0 of the record is the Fortran carriage-control character for double
        // spacing, written out as text.
        EXPECT_EQ(console.Screen(), unit ? "0  **** SA01A **** ARGUMENTS OUT OF RANGE;\n" + row.record + "\n" : "");
    }
}

// The degrees are right-justified in 12 characters and the CHI2 value in 15, including the sign
// and the word NaN. The NaN row matters because ordinary comparisons with NaN are false, so a
// plain test for a negative value would let it through.
INSTANTIATE_TEST_SUITE_P(
    Rows, SA01AOutOfRange,
    ::testing::Values(
        OutOfRangeRow{"NoDegrees", 3.5f, 0,
                      "     DEGREES OF FREEDOM =           0;    CHI**2 VALUE =   0.350000E+01"},
        OutOfRangeRow{"NegativeDegrees", 1, -12,
                      "     DEGREES OF FREEDOM =         -12;    CHI**2 VALUE =   0.100000E+01"},
        OutOfRangeRow{"NegativeChiSquare", -0.25f, 4,
                      "     DEGREES OF FREEDOM =           4;    CHI**2 VALUE =  -0.250000E+00"},
        OutOfRangeRow{"NotANumber", NAN, 4, "     DEGREES OF FREEDOM =           4;    CHI**2 VALUE =            NaN"}),
    [](const ::testing::TestParamInfo<OutOfRangeRow>& info) { return info.param.name; });

// ---- GMMMA, LogGamma and the error function against scipy

struct FunctionRow {
    double x, expected;
};
void PrintTo(const FunctionRow& row, std::ostream* out) { *out << row.x; }

// Serves both the gamma and the error function fixtures, taking the argument and the reference
// value from the first two columns.
std::vector<FunctionRow> FunctionRows(const std::string& file)
{
    std::vector<FunctionRow> rows;
    for (const std::string& line : ReferenceLines(file)) {
        const auto v = ParseNumbers(line);
        rows.push_back({v[0], v[1]});
    }
    return rows;
}

// Test names allow neither a minus sign nor a decimal point: -0.5 becomes x_e4_minus5000. Points
// closer together than 0.0001 could collide, and googletest requires unique names.
std::string RowName(double x)
{
    std::string name = std::to_string(static_cast<long long>(std::llround(x * 10000)));
    if (name[0] == '-') name = "minus" + name.substr(1);
    return "x_e4_" + name;
}

class GammaReference : public ::testing::TestWithParam<FunctionRow> {};

TEST_P(GammaReference, EqualsGammaToTheApproximation)
{
    const FunctionRow& row = GetParam();
    float G = 0;
    int IER = -1;
    GMMMA(static_cast<float>(row.x), G, IER);
    EXPECT_EQ(IER, 0);
    EXPECT_NEAR(G, row.expected, 2e-6 * std::abs(row.expected));
    // For some negative arguments gamma is negative, for example about -3.54 at -0.5, and has no
    // real logarithm; those points check GMMMA alone.
    if (row.expected > 0) {
        // A relative error of 2e-6 in gamma becomes an absolute error of about 2e-6 in its
        // logarithm. The second term allows for float rounding when the logarithm is large.
        EXPECT_NEAR(LogGamma(static_cast<float>(row.x)), std::log(row.expected), 2e-6 + 1e-7 * std::abs(std::log(row.expected)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scipy, GammaReference, ::testing::ValuesIn(FunctionRows("gamma_points.txt")),
                         [](const ::testing::TestParamInfo<FunctionRow>& info) { return RowName(info.param.x); });

struct GammaEdgeRow {
    std::string name;
    float x;
    float G;
    // 0 for a good value, 1 at or very near zero or a negative whole number, where G is set to 1,
    // and 2 for an argument too large, where G is set to 1e36.
    int IER;
};
void PrintTo(const GammaEdgeRow& row, std::ostream* out) { *out << row.name; }

class GammaEdges : public ::testing::TestWithParam<GammaEdgeRow> {};

TEST_P(GammaEdges, GivesTheValueAndCode)
{
    const GammaEdgeRow& row = GetParam();
    float G = 0;
    int IER = -1;
    GMMMA(row.x, G, IER);
    EXPECT_EQ(G, row.G);
    EXPECT_EQ(IER, row.IER);
}

// The whole-number rows ask for equality, 3 giving 2! / 1 = 2. Both infinities must end in a code:
// minus infinity as 1 and plus infinity as 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, GammaEdges,
    ::testing::Values(GammaEdgeRow{"OneExactly", 1, 1, 0}, GammaEdgeRow{"TwoExactly", 2, 1, 0},
                      GammaEdgeRow{"ThreeIsTwo", 3, 2, 0}, GammaEdgeRow{"Zero", 0, 1, 1},
                      GammaEdgeRow{"MinusTwo", -2, 1, 1}, GammaEdgeRow{"TinyPositive", 1e-7f, 1, 1},
                      GammaEdgeRow{"JustBelowMinusOne", -1.0000001f, 1, 1}, GammaEdgeRow{"MinusInfinity", -INFINITY, 1, 1},
                      GammaEdgeRow{"ThirtyAndAHalf", 30.5f, 1e36f, 2}, GammaEdgeRow{"Infinity", INFINITY, 1e36f, 2}),
    [](const ::testing::TestParamInfo<GammaEdgeRow>& info) { return info.param.name; });

TEST(LogGamma, FailingGammaWritesTheRecord)
{
    struct Row {
        float x;
        std::string record;
        float value;
    };
    // LogGamma takes the logarithm of whatever GMMMA leaves: log 1 = 0 after code 1 and log 1e36,
    // about 82.9, after code 2. The last row, log 3! at 4, shows that success writes nothing.
    for (const Row& row : {Row{0, " ERROR IN GMMMA IER = 1\n", 0.0f}, Row{30.5f, " ERROR IN GMMMA IER = 2\n", std::log(1e36f)},
                           Row{4, "", std::log(6.0f)}}) {
        ConsoleCapture console;
        EXPECT_NEAR(LogGamma(row.x), row.value, 1e-5) << row.x;
        EXPECT_EQ(console.Screen(), row.record) << row.x;
    }
}

class ErrorFunctionReference : public ::testing::TestWithParam<FunctionRow> {};

TEST_P(ErrorFunctionReference, EqualsErfToTheApproximation)
{
    const FunctionRow& row = GetParam();
    const auto x = static_cast<float>(row.x);
    // 3e-7 from the approximation; near 0 the 16th power of a number close to 1 costs more in
    // single precision.
    EXPECT_NEAR(ErrorFunction(x), row.expected, 2e-6);
    // The complement is compared in absolute terms, so this says little about its relative
    // accuracy far out in the tail.
    EXPECT_NEAR(ErrorFunctionComplement(x), 1 - row.expected, 2e-6);
    // The function is odd, and the sign must be applied without any rounding difference.
    EXPECT_EQ(ErrorFunction(-x), -ErrorFunction(x));
    // The double forms round their argument first.
    EXPECT_EQ(ErrorFunction(static_cast<double>(x) + 1e-12), ErrorFunction(x));
    // Near 1 neighbouring floats are about 1e-7 apart, so the added 1e-12 vanishes when the
    // argument is rounded and both overloads must agree exactly.
    EXPECT_EQ(ErrorFunctionComplement(static_cast<double>(x) + 1e-12), ErrorFunctionComplement(x));
}

INSTANTIATE_TEST_SUITE_P(Scipy, ErrorFunctionReference, ::testing::ValuesIn(FunctionRows("erf_points.txt")),
                         [](const ::testing::TestParamInfo<FunctionRow>& info) { return RowName(info.param.x); });

TEST(ErrorFunction, ZeroAndTheFarTail)
{
    EXPECT_EQ(ErrorFunction(0.0f), 0.0f);
    EXPECT_EQ(ErrorFunctionComplement(0.0f), 1.0f);
    EXPECT_EQ(ErrorFunction(0.0), 0.0f);
    // The distance of erf(10) from 1 is far smaller than float can resolve, so the result has to
    // be exactly 1, and the complement at -10 exactly 2.
    EXPECT_EQ(ErrorFunction(10.0f), 1.0f);
    EXPECT_EQ(ErrorFunction(-10.0f), -1.0f);
    EXPECT_EQ(ErrorFunctionComplement(-10.0f), 2.0f);
}

// ---- GaussianRandom with the seed fixed

float ExpectedDeviate(std::uint64_t seed, double sigma)
{
    // Twelve steps of seed = 69069 seed + 1 mod 2^32, each giving (seed >> 8) / 2^24.
    double sum = 0;
    for (int k = 0; k < 12; ++k) {
        // The seed stays below 2^32 and 69069 is below 2^17, so the product fits in 64 bits before
        // the remainder is taken. Seed 1 becomes 69070.
        seed = (69069 * seed + 1) % (std::uint64_t{1} << 32);
        // Dropping the low 8 bits leaves a 24-bit number, so each term lies in the range from 0 up
        // to but not including 1; 69070 contributes 269 / 2^24.
        sum += static_cast<double>(seed >> 8) / 16777216.0;
    }
    // Twelve uniform numbers have mean 6 and variance 12 / 12 = 1, so subtracting 6 gives roughly
    // a standard normal deviate, bounded by -6 and 6 before scaling.
    return static_cast<float>((sum - 6) * sigma);
}

struct DeviateRow {
    std::string name;
    // Kept as text because it is handed over through an environment variable; the test converts it
    // to a number for ExpectedDeviate.
    std::string seed;
    float sigma;
};
void PrintTo(const DeviateRow& row, std::ostream* out) { *out << row.name; }

class GaussianRandomRows : public ::testing::TestWithParam<DeviateRow> {};

TEST_P(GaussianRandomRows, SumsTwelveUniformNumbers)
{
    const DeviateRow& row = GetParam();
    // Must be set before the first call and stay in scope for the second, since the seed is taken
    // up again each time.
    const ScopedEnvironment seed("HVZP_SEED", row.seed);
    float first = 0, second = 0;
    GaussianRandom(row.sigma, first);
    GaussianRandom(row.sigma, second);
    // The allowance grows with the size of sigma but not below 2e-6, so the row with sigma 0.1 is
    // held to the same bound as sigma 1.
    EXPECT_NEAR(first, ExpectedDeviate(std::stoull(row.seed), row.sigma), 2e-6 * std::max(1.0f, std::abs(row.sigma)));
    // Seeded afresh on every call: the same seed gives the same deviate.
    EXPECT_EQ(first, second);
}

// A negative sigma is accepted and simply mirrors the deviate, since sigma enters as a plain
// factor.
INSTANTIATE_TEST_SUITE_P(Rows, GaussianRandomRows,
                         ::testing::Values(DeviateRow{"SeedOne", "1", 1}, DeviateRow{"MidnightPlusAnHour", "7201", 2.5f},
                                           DeviateRow{"LastSecondOfTheDay", "172799", 0.1f},
                                           DeviateRow{"NegativeSigma", "12345", -3}),
                         [](const ::testing::TestParamInfo<DeviateRow>& info) { return info.param.name; });

}  // namespace
