// The least-squares spline fit with given knots, in both precisions: against reference
// fits made once with scipy and numpy (tests/fixtures/reduction/spline), its knot and data
// checks with their messages, the rank message, the end correction, and the two tables.
#include "reduction/Spline.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs VB06A on prepared data and compares the knots, fit and screen text it leaves behind with
// known answers. Fixture records become FitCase objects, which CheckAgainstOracle fits once in
// double and once in float; CheckRow tables drive the knot and data checks; the remaining tests
// build data whose fit follows from a formula. VB06A may change the counts, abscissae, knots and
// THETA it is given, so the parameterised tests hand it copies and compare those copies
// afterwards. A ConsoleCapture has to exist before the call, since its Screen() is where the
// messages and tables are read back.
struct FitCase {
    std::string name;
    // M counts the data points and N the knots, in the order in which VB06A takes them.
    int M = 0, N = 0;
    // XD, YD, WD, XN and THETA go into the fit; FN, GN, DN and RD are the reference results. They
    // stay in double here and are narrowed by As for the float run.
    std::vector<double> XD, YD, WD, XN, THETA, FN, GN, DN, RD;
};

// Reading stops at the first token that is not a number or at the end of the line, so an empty
// line gives an empty vector.
std::vector<double> ParseLine(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> values;
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

// A file that cannot be opened makes the first getline fail and the result empty;
// MatchesReferenceFit turns that into a failure through its count of cases.
std::vector<FitCase> LoadCases()
{
    std::ifstream in(std::string(HVZP_FIXTURES) + "/reduction/spline/vb06a_cases.txt");
    std::vector<FitCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match at the start of the line and nowhere else,
        // so this is a prefix test that skips whatever stands between records.
        if (line.rfind("case ", 0) != 0) continue;
        FitCase c;
        c.name = line.substr(5);
        std::getline(in, line);
        std::istringstream(line) >> c.M >> c.N;
        // The order of these pointers is the order of the nine lines in a record. Swapping two of
        // them would load the wrong arrays without a read error.
        for (auto* v : {&c.XD, &c.YD, &c.WD, &c.XN, &c.THETA, &c.FN, &c.GN, &c.DN, &c.RD}) {
            std::getline(in, line);
            *v = ParseLine(line);
        }
        cases.push_back(c);
    }
    return cases;
}

// Narrows each element for Real = float; for double it is a plain copy.
template <class Real>
std::vector<Real> As(const std::vector<double>& v)
{
    return std::vector<Real>(v.begin(), v.end());
}

// The largest magnitude, for example 3 for {-3, 2}. An empty or all-zero vector gives 0, and
// ExpectClose then demands equality.
double Scale(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s = std::max(s, std::abs(x));
    return s;
}

// The allowance is absolute and shared by the whole array: tolerance 1e-8 with scale 100 lets
// every element differ by 1e-6, so small elements are not judged against their own size. Elements
// of got beyond the length of want are ignored.
template <class Real>
void ExpectClose(const std::vector<Real>& got, const std::vector<double>& want, double tolerance, double scale,
                 const std::string& what)
{
    ASSERT_GE(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(static_cast<double>(got[i]), want[i], tolerance * scale) << what << "(" << i + 1 << ")";
}

struct OracleRow {
    std::string caseName;
    bool doublePrecision;
};
// googletest finds this function by argument-dependent lookup and uses it to show the parameter in
// failure messages.
void PrintTo(const OracleRow& row, std::ostream* out) { *out << row.caseName + (row.doublePrecision ? "_double" : "_single"); }

class SplineFitOracle : public ::testing::TestWithParam<OracleRow> {};

template <class Real>
void CheckAgainstOracle(const FitCase& c, double tolerance)
{
    // Local copies, because VB06A takes the counts by reference. Comparing them with the case
    // afterwards shows that no point or knot was deleted.
    int M = c.M, N = c.N;
    auto XD = As<Real>(c.XD), YD = As<Real>(c.YD), WD = As<Real>(c.WD), XN = As<Real>(c.XN), THETA = As<Real>(c.THETA);
    std::vector<Real> RD, FN, GN, DN;
    ConsoleCapture console;
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    // The final 0 in the call asks for no tables, so an empty screen also means that no deletion
    // or rank message was written.
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(M, c.M);
    EXPECT_EQ(N, c.N);
    // Values, slopes and third-derivative changes can differ widely in size, so each array is
    // measured against its own largest reference element.
    ExpectClose(FN, c.FN, tolerance, Scale(c.FN), "FN");
    ExpectClose(GN, c.GN, tolerance, Scale(c.GN), "GN");
    ExpectClose(DN, c.DN, tolerance, Scale(c.DN), "DN");
    // Residuals may all be near zero: measure them against the data.
    ExpectClose(RD, c.RD, tolerance, std::max(Scale(c.RD), Scale(c.YD)), "RD");
}

TEST_P(SplineFitOracle, MatchesReferenceFit)
{
    const auto cases = LoadCases();
    // The count must agree with the names listed in OracleRows; the assertion ends the test before
    // a lookup in an incomplete list.
    ASSERT_EQ(cases.size(), 7u) << "fixture vb06a_cases.txt not found or changed";
    const auto found = std::find_if(cases.begin(), cases.end(), [&](const FitCase& c) { return c.name == GetParam().caseName; });
    ASSERT_NE(found, cases.end());
    if (GetParam().doublePrecision) CheckAgainstOracle<double>(*found, 1e-8);
    else CheckAgainstOracle<float>(*found, 1e-4);
}

// Seven names in two precisions give 14 rows. A name has to equal the text after "case " in the
// fixture, or the lookup in MatchesReferenceFit fails.
std::vector<OracleRow> OracleRows()
{
    std::vector<OracleRow> rows;
    for (const char* name : {"uniform_sine", "uneven_weighted", "points_on_knots", "two_knots", "many_knots",
                             "penalised", "penalised_sparse"})
        for (bool d : {true, false}) rows.push_back({name, d});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, SplineFitOracle, ::testing::ValuesIn(OracleRows()),
                         [](const ::testing::TestParamInfo<OracleRow>& info) {
                             return info.param.caseName + (info.param.doublePrecision ? "_double" : "_single");
                         });

// ---- knot and data checks ----

const std::string kKnotsDeleted = "\n      Some knots have been deleted by VB06A\n\n";
const std::string kTooFewKnots =
    "\n      The execution of VB06A has been stopped because there are too few knots\n\n";
const std::string kPointsDeleted = "\n      Some data points have been deleted by VB06A\n\n";
// A warning and not a stop: the rows that expect it have untouched set to false, and their
// residuals must have been written.
const std::string kUnreliable =
    "\n\n     THE RESULTS FROM VB06A ARE UNRELIABLE BECAUSE THERE IS INSUFFICIENT DATA TO DEFINE THE SPLINE "
    "UNIQUELY\n";

// Both ends are included, so count must be at least 2 for the division. Multiplying before
// dividing makes the last element land on the end: Spread(0, 3, 20) finishes with 3 * 19 / 19 = 3.
std::vector<double> Spread(double from, double to, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(from + (to - from) * i / (count - 1));
    return v;
}

struct CheckRow {
    std::string name;
    std::vector<double> XD, XN, THETA;
    // The counts after deletion; they also say how many leading elements of the expected arrays
    // are compared.
    int expectedM, expectedN;
    std::vector<double> expectedXD, expectedXN, expectedTHETA;
    std::string screen;
    bool untouched;  // the stop leaves the outputs and the data as they were
};
void PrintTo(const CheckRow& row, std::ostream* out) { *out << row.name; }

class SplineFitChecks : public ::testing::TestWithParam<CheckRow> {};

TEST_P(SplineFitChecks, DeletesClampsAndReports)
{
    const CheckRow& row = GetParam();
    int M = static_cast<int>(row.XD.size()), N = static_cast<int>(row.XN.size());
    std::vector<double> XD = row.XD, YD(XD.size()), WD(XD.size(), 1.0), XN = row.XN, THETA = row.THETA;
    // The index term makes YD depend on position as well as on XD. In EqualAbscissaeStay the two
    // points at 0.5 therefore get values 0.1 apart, and both must be kept.
    for (std::size_t i = 0; i < XD.size(); ++i) YD[i] = std::sin(XD[i]) + 0.1 * static_cast<double>(i);
    // The outputs arrive already filled, so a stop can be recognised by their being unchanged in
    // length and content. Twenty elements match the longest row of points.
    const std::vector<double> sentinel(20, 7.0);
    std::vector<double> RD = sentinel, FN = sentinel, GN = sentinel, DN = sentinel;
    ConsoleCapture console;
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), row.screen);
    EXPECT_EQ(M, row.expectedM);
    EXPECT_EQ(N, row.expectedN);
    // Deletion closes the gaps towards the front, so the comparison covers the first M points and
    // makes no demand on what lies behind them.
    EXPECT_EQ(std::vector<double>(XD.begin(), XD.begin() + M), row.expectedXD);
    EXPECT_EQ(std::vector<double>(XN.begin(), XN.begin() + N), row.expectedXN);
    EXPECT_EQ(std::vector<double>(THETA.begin(), THETA.begin() + N), row.expectedTHETA);
    if (row.untouched) {
        // The whole input is compared here. SingleKnotStops includes a point that goes back, 0.2
        // after 0.5, and still keeps all three: the stop for too few knots comes before the data
        // checks.
        EXPECT_EQ(XD, row.XD);
        EXPECT_EQ(RD, sentinel);
        EXPECT_EQ(FN, sentinel);
        EXPECT_EQ(GN, sentinel);
        EXPECT_EQ(DN, sentinel);
    } else {
        // Every residual of a kept point has to differ from the sentinel, which shows that the fit
        // went on to write it.
        for (int i = 0; i < M; ++i) EXPECT_NE(RD[static_cast<std::size_t>(i)], 7.0);
    }
}

// A cubic spline on N knots has N + 2 coefficients. PointGoingBackDeleted keeps 2 points for 5
// coefficients and FewerPointsThanCoefficients has 5 for 7, so both report unreliable results;
// EqualAbscissaeStay has five distinct abscissae for 4 and stays silent. In the repeated-knot row
// the second 1 goes together with its THETA of 2, leaving {0, 1, 3, 4}. EqualKnotsStop first loses
// two knots and then stops, so it expects both messages in that order.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplineFitChecks,
    ::testing::Values(
        CheckRow{"RepeatedKnotDeletedWithItsTheta", Spread(0, 3, 20), {0, 1, 1, 2, 3}, {0, 1, 2, 3, 4}, 20, 4,
                 Spread(0, 3, 20), {0, 1, 2, 3}, {0, 1, 3, 4}, kKnotsDeleted, false},
        CheckRow{"SingleKnotStops", {0.5, 0.2, 0.7}, {1}, {0}, 3, 1, {0.5, 0.2, 0.7}, {1}, {0}, kTooFewKnots, true},
        CheckRow{"EqualKnotsStop", {0.5, 0.2, 0.7}, {2, 2, 2}, {1, 2, 3}, 3, 1, {0.5, 0.2, 0.7}, {2}, {1},
                 kKnotsDeleted + kTooFewKnots, true},
        CheckRow{"PointGoingBackDeleted", {0.5, 0.2, 0.7}, {0, 0.5, 1}, {0, 0, 0}, 2, 3, {0.5, 0.7}, {0, 0.5, 1},
                 {0, 0, 0}, kPointsDeleted + kUnreliable, false},
        CheckRow{"PointsClampedIntoKnotRange", {-1, 0.3, 0.6, 2}, {0, 1}, {0, 0}, 4, 2, {0, 0.3, 0.6, 1}, {0, 1},
                 {0, 0}, "", false},
        CheckRow{"FewerPointsThanCoefficients", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 5, 5,
                 {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, kUnreliable, false},
        CheckRow{"EqualAbscissaeStay", {0, 0.25, 0.5, 0.5, 0.75, 1}, {0, 1}, {0, 0}, 6, 2,
                 {0, 0.25, 0.5, 0.5, 0.75, 1}, {0, 1}, {0, 0}, "", false}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return info.param.name; });

// ---- exact reproduction, end correction and capacity ----

template <class Real>
class SplineFitPrecision : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SplineFitPrecision, Precisions);

TYPED_TEST(SplineFitPrecision, ReproducesACubicWithPenalties)
{
    using Real = TypeParam;
    // A single cubic has no third-derivative jumps, so the penalties cannot move the fit.
    auto cubic = [](double x) { return 0.5 * x * x * x - x * x + 2 * x - 1; };
    auto slope = [](double x) { return 1.5 * x * x - 2 * x + 2; };
    std::vector<Real> XD, YD, WD;
    // Steps of 0.125 are exact in float as well as double, and 30 of them end at 3.75, the last
    // knot.
    for (int i = 0; i <= 30; ++i) {
        XD.push_back(static_cast<Real>(i * 0.125));
        YD.push_back(static_cast<Real>(cubic(i * 0.125)));
        // Weights cycle through 1, 2 and 3. Since the cubic passes through all points, they must
        // not affect the result.
        WD.push_back(static_cast<Real>(1 + (i % 3)));
    }
    std::vector<Real> XN{0, 0.5, 1.25, 2, 3, 3.75}, THETA{0, 5, 0.5, 2, 9, 0}, RD, FN, GN, DN;
    int M = static_cast<int>(XD.size()), N = 6;
    ConsoleCapture console;
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    const double tolerance = std::is_same_v<Real, float> ? 2e-4 : 1e-10;
    for (int j = 0; j < N; ++j) {
        EXPECT_NEAR(FN[j], cubic(XN[j]), tolerance * 30) << j;
        EXPECT_NEAR(GN[j], slope(XN[j]), tolerance * 30) << j;
    }
    // The third derivative of 0.5 x^3 is 0.5 * 6 = 3. At both end knots DN holds the third
    // derivative of the adjoining interval with a positive sign, while at the inner knots it holds
    // the change, which is 0 here.
    EXPECT_NEAR(DN[0], 3.0, tolerance * 1000);
    for (int j = 1; j < N - 1; ++j) EXPECT_NEAR(DN[j], 0.0, tolerance * 1000) << j;
    EXPECT_NEAR(DN[N - 1], 3.0, tolerance * 1000);
    for (int i = 0; i < M; ++i) EXPECT_NEAR(RD[i], 0.0, tolerance * 30) << i;
}

// All data in the first interval: both end directions agree on the data, the two-by-two
// system of the end correction is singular, and the penalised fit stands as it is: the
// weighted least-squares cubic of the data, continued without a jump.
TYPED_TEST(SplineFitPrecision, SingularEndCorrectionIsSkipped)
{
    using Real = TypeParam;
    // The knots are 0, 1 and 2, so the second interval holds no data. These six points fix the
    // four coefficients of the first cubic, and the positive THETA at the middle knot supplies the
    // condition for the fifth coefficient.
    std::vector<double> x{0, 0.2, 0.4, 0.6, 0.8, 1}, w{1, 2, 1, 1, 3, 1};
    std::vector<Real> XD, YD, WD;
    for (std::size_t i = 0; i < x.size(); ++i) {
        XD.push_back(static_cast<Real>(x[i]));
        // A fourth power cannot be matched by a cubic, so residuals remain and the weights
        // influence the answer.
        YD.push_back(static_cast<Real>(std::pow(x[i], 4)));
        WD.push_back(static_cast<Real>(w[i]));
    }
    // The weighted least-squares cubic by normal equations in the monomial basis.
    long double A[4][5] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        long double p[4] = {1, static_cast<long double>(x[i]), 0, 0};
        p[2] = p[1] * p[1];
        p[3] = p[2] * p[1];
        for (int r = 0; r < 4; ++r) {
            // Weights enter squared because the fit minimises the sum of (w * residual)^2: the
            // second point, with weight 2, counts four times.
            for (int c = 0; c < 4; ++c) A[r][c] += w[i] * w[i] * p[r] * p[c];
            A[r][4] += w[i] * w[i] * p[r] * std::pow(static_cast<long double>(x[i]), 4);
        }
    }
    // Gauss-Jordan elimination without row exchanges. Distinct abscissae and positive weights make
    // the matrix positive definite, so the pivots are positive in exact arithmetic.
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 4; ++r)
            if (r != k) {
                // The factor is taken before the row changes, because the loop below overwrites
                // A[r][k] first.
                const long double f = A[r][k] / A[k][k];
                for (int c = k; c < 5; ++c) A[r][c] -= f * A[k][c];
            }
    long double a[4];
    for (int k = 0; k < 4; ++k) a[k] = A[k][4] / A[k][k];
    auto value = [&](double t) { return static_cast<double>(a[0] + t * (a[1] + t * (a[2] + t * a[3]))); };
    auto slope = [&](double t) { return static_cast<double>(a[1] + t * (2 * a[2] + t * 3 * a[3])); };

    std::vector<Real> XN{0, 1, 2}, THETA{0, 1, 0}, RD, FN, GN, DN;
    int M = 6, N = 3;
    ConsoleCapture console;
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), "");
    const double tolerance = std::is_same_v<Real, float> ? 1e-4 : 1e-9;
    // At j = 2 the reference cubic is evaluated beyond its data, which checks that the fit carries
    // the same cubic across the empty interval.
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(FN[j], value(j), tolerance * 20) << j;
        EXPECT_NEAR(GN[j], slope(j), tolerance * 20) << j;
    }
    EXPECT_NEAR(DN[1], 0.0, tolerance * 100);
}

// More knots than the old fixed work area held (8N+36 > 100000).
TEST(SplineFitCapacity, ManyKnotsFitAsFew)
{
    // 8 * 13001 + 36 = 104044, just past the limit named above.
    const int N = 13001;
    std::vector<double> XN(N), THETA(N, 0.0), XD, YD, WD, RD, FN, GN, DN;
    for (int j = 0; j < N; ++j) XN[j] = j;
    // Four steps per interval give 52001 points, the last of them on the last knot at 13000.
    for (int i = 0; i <= 4 * (N - 1); ++i) {
        const double x = 0.25 * i;
        XD.push_back(x);
        YD.push_back(std::sin(0.01 * x) * 100);
        WD.push_back(1);
    }
    // N is const and VB06A needs a count it can change, hence the separate n.
    int M = static_cast<int>(XD.size()), n = N;
    ConsoleCapture console;
    VB06A(M, n, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), "");
    ASSERT_EQ(n, N);
    // A smooth curve sampled four times per interval: the fit follows it closely.
    double worst = 0;
    for (int j = 0; j < N; ++j) worst = std::max(worst, std::abs(FN[j] - std::sin(0.01 * XN[j]) * 100));
    // The fourth derivative of the curve is at most 100 * 0.01^4 = 1e-6, so the error of a cubic
    // on unit intervals stays well below this bound.
    EXPECT_LT(worst, 1e-6);
}

// ---- tables ----

TEST(SplineFitTables, KnotAndDataTablesWithIntervalBreaks)
{
    // The data include points on the inner knots 1 and 2 and three equal points on the last knot,
    // to show where the table puts its interval breaks.
    std::vector<double> XD{0, 0.5, 1, 1.5, 2, 2.25, 2.5, 3, 3, 3}, YD, WD(XD.size(), 2.0), XN{0, 1, 2, 3},
        THETA{0, 0.25, 0.5, 0}, RD, FN, GN, DN;
    for (double x : XD) YD.push_back(std::cos(x));
    int M = static_cast<int>(XD.size()), N = 4;
    ConsoleCapture console;
    VB06A(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 1);
    const auto lines = SplitLines(console.Screen());
    const std::string knotHeading = "    I         XN(I)                  FN(I)                  GN(I)             "
                                    "3RD DERIV CHANGE           THETA(I)";
    const std::string dataHeading = "    I         XD(I)                  YD(I)                  WD(I)                   "
                                    "FIT                  RESIDUAL";
    // Heading block, 4 knot rows, 3 blank lines, second heading, 10 points and 2 breaks: 27 lines.
    // The fixed indices below rely on this count, hence the assertion.
    ASSERT_EQ(lines.size(), 5u + 4u + 3u + 3u + 10u + 2u);
    EXPECT_EQ(lines[0], "1                                   SPLINE APPROXIMATION OBTAINED BY VB06A");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], knotHeading);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    // A row is a 5-character index followed by numbers 23 characters wide, so five numbers make a
    // line of 120 characters and three make 74.
    auto fields = [](const std::string& line) {
        std::vector<double> v;
        EXPECT_EQ((line.size() - 5) % 23, 0u) << line;
        for (std::size_t at = 5; at + 23 <= line.size(); at += 23) v.push_back(std::stod(line.substr(at, 23)));
        return v;
    };
    // Relative for values above 1 and absolute below, as the printed text carries a limited number
    // of digits.
    auto near14 = [](double printed, double value) { return std::abs(printed - value) <= 1e-13 * std::max(1.0, std::abs(value)); };
    for (int j = 0; j < 4; ++j) {
        const std::string& line = lines[5 + j];
        EXPECT_EQ(std::stoi(line.substr(0, 5)), j + 1);
        const auto v = fields(line);
        // The first and last knots print three numbers; the derivative change and THETA appear for
        // the inner knots.
        const std::vector<double> want = (j == 0 || j == 3) ? std::vector<double>{XN[j], FN[j], GN[j]}
                                                            : std::vector<double>{XN[j], FN[j], GN[j], DN[j], THETA[j]};
        ASSERT_EQ(v.size(), want.size()) << line;
        for (std::size_t k = 0; k < v.size(); ++k) EXPECT_TRUE(near14(v[k], want[k])) << line;
        EXPECT_NE(line.find("E+00"), std::string::npos);
    }
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], dataHeading);
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "");
    // Points on a knot belong to the interval on its left: breaks before 1.5 and 2.25.
    std::vector<std::string> body(lines.begin() + 15, lines.end());
    ASSERT_EQ(body.size(), 12u);
    EXPECT_EQ(body[3], "     ");
    EXPECT_EQ(body[6], "     ");
    int point = 0;
    for (const std::string& line : body) {
        if (line == "     ") continue;
        EXPECT_EQ(std::stoi(line.substr(0, 5)), point + 1);
        const auto v = fields(line);
        ASSERT_EQ(v.size(), 5u);
        // The fit is not returned by VB06A, but the residual is data minus fit, so YD - RD gives
        // the fourth column.
        const std::vector<double> want{XD[point], YD[point], WD[point], YD[point] - RD[point], RD[point]};
        for (std::size_t k = 0; k < 5; ++k) EXPECT_TRUE(near14(v[k], want[k])) << line;
        ++point;
    }
    EXPECT_EQ(point, 10);
}

}  // namespace
