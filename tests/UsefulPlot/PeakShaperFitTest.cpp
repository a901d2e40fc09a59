// PeakShaper's science: the points between the marks, the start values, the fit against
// closed forms and against an independent least-squares fit, and the report lines.
#include "UsefulPlot/PeakShaper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

namespace {

// ---- the points between the marks ----

struct RangeCase {
    const char* label;
    // The marks as x values; neither has to fall on a data point.
    float left, right;
    int first, last;  // from 0, over x = 1, 2, .., 10
};
class MarkedRanges : public testing::TestWithParam<RangeCase> {};

// Both ends follow the same rule, so the last point lies on or just beyond the right mark. With
// marks 2.5 and 6.5 the range runs from x = 3 (index 2) to x = 7 (index 6). A mark beyond the data
// gives the last point, index 9.
TEST_P(MarkedRanges, StartAtTheFirstPointAtOrBeyondEachMark)
{
    std::vector<float> x;
    for (int i = 1; i <= 10; ++i) x.push_back(static_cast<float>(i));
    const FitRange range = MarkedRange(x, GetParam().left, GetParam().right);
    EXPECT_EQ(range.first, GetParam().first);
    EXPECT_EQ(range.last, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    PeakShaper, MarkedRanges,
    testing::Values(RangeCase{"BetweenPoints", 2.5f, 6.5f, 2, 6}, RangeCase{"OnPoints", 3.0f, 7.0f, 2, 6},
                    RangeCase{"JustAbovePoints", 3.001f, 7.001f, 3, 7}, RangeCase{"LeftBeforeTheData", -5.0f, 2.0f, 0, 1},
                    RangeCase{"RightBeyondTheData", 4.0f, 99.0f, 3, 9}, RangeCase{"BothBeyondTheData", 50.0f, 99.0f, 9, 9},
                    RangeCase{"SameMark", 4.5f, 4.5f, 4, 4}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.label); });

// ---- start values ----

struct StartCase {
    const char* label;
    std::vector<float> y;  // at x = 0, 1, 2, ..
    // Indices from 0, with both ends included.
    FitRange range;
    // The level that is subtracted from the highest point to get the height C; it is also the
    // start value of A when there is a background.
    float base;
    bool background;
    float constant;
    // False when no start values can be given; the expected values are then left empty and not
    // compared.
    bool found;
    std::array<float, 5> start;  // A, B, C, k, x0 worked out by hand
};
class StartValues : public testing::TestWithParam<StartCase> {};

// A Gaussian exp(-k (x-x0)^2) falls to one half at w/2 from its centre, so its full width w gives
// k = 4 ln 2 / w^2. A width of 4 gives 2.7725887 / 16, about 0.1733.
TEST_P(StartValues, FromThePeakAndItsWidthAtHalfHeight)
{
    const StartCase& c = GetParam();
    std::vector<float> x;
    for (std::size_t i = 0; i < c.y.size(); ++i) x.push_back(static_cast<float>(i));
    PeakParameters start;
    ASSERT_EQ(PeakStartValues(x, c.y, c.range, c.base, c.background, c.constant, start), c.found);
    if (!c.found) return;
    // The small absolute part is needed for expected values of 0, such as B, where a relative
    // tolerance would leave no room.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(start.p[i], c.start[i], 1e-6f * std::fabs(c.start[i]) + 1e-7f) << i;
}

// 4 ln 2 = 2.7725887.
INSTANTIATE_TEST_SUITE_P(
    PeakShaper, StartValues,
    testing::Values(
        // Peak 8 - 1 = 7 at x = 3; half 3.5: left stops at x = 1 (2 - 1 < 3.5), right at x = 5: w = 4.
        StartCase{"WithBackground", {1, 2, 6, 8, 5, 1, 1}, {0, 6}, 1.0f, true, 0.0f, true, {1, 0, 7, 2.7725887f / 16, 3}},
        // The same without background: A is the typed constant.
        StartCase{"WithoutBackground", {1, 2, 6, 8, 5, 1, 1}, {0, 6}, 1.0f, false, 0.5f, true,
                  {0.5f, 0, 7, 2.7725887f / 16, 3}},
        // Two equal highest points: the first is the peak (x = 2); half 4 from base 0: left stops at
        // x = 1, right at x = 4 (3 < 4): w = 3.
        StartCase{"FirstOfEqualPeaks", {0, 1, 8, 8, 3, 0}, {0, 5}, 0.0f, true, 0.0f, true, {0, 0, 8, 2.7725887f / 9, 2}},
        // Inside the range 1..3 nothing falls below half height on the left: the walk stops at
        // x = 1; on the right at x = 3 (1 < 2.5): w = 2.
        StartCase{"WalkStopsAtTheRangeEnd", {9, 4, 5, 1, 9}, {1, 3}, 0.0f, true, 0.0f, true,
                  {0, 0, 5, 2.7725887f / 4, 2}},
        // Everything below the base: no point falls below half of a negative height.
        StartCase{"NoPeakAboveTheBase", {1, 2, 1}, {0, 2}, 5.0f, true, 0.0f, false, {}}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.label); });

// ---- the fit ----

struct Peak {
    double a, b, c, x0, sigma;
    // Written with sigma, while the fit holds k; the two forms agree when k = 1 / (2 sigma^2).
    double operator()(double x) const { return a + b * x + c * std::exp(-0.5 * std::pow((x - x0) / sigma, 2)); }
};

// x = 0.1, 0.2, .., 10 and the peak at each, plus `noise` times a fixed wobble.
void Sample(const Peak& peak, double noise, std::vector<float>& x, std::vector<float>& y)
{
    // The points are appended, so the vectors must be empty on entry. The wobble is a sine whose
    // phase grows with the square of i: it looks irregular, stays within plus or minus noise and
    // is the same on every run.
    for (int i = 1; i <= 100; ++i) {
        const double v = 0.1 * i;
        x.push_back(static_cast<float>(v));
        y.push_back(static_cast<float>(peak(v) + noise * std::sin(7.3 * i + 0.4 * i * i)));
    }
}

// Goes the way from the marks to the result: indices of the range, start values, then the fit from
// those values.
PeakFit FitBetween(const std::vector<float>& x, const std::vector<float>& y, float left, float right, float base,
                   bool background, float constant)
{
    const FitRange range = MarkedRange(x, left, right);
    PeakParameters start;
    // An ASSERT cannot be used in a function that returns a value, so a failure here marks the
    // test as failed and the fit still runs.
    EXPECT_TRUE(PeakStartValues(x, y, range, base, background, constant, start));
    return FitPeakBetweenMarks(x, y, range, background, start);
}

struct CleanCase {
    const char* label;
    Peak peak;
    // The marks lie halfway between sample points, so the rounding of x to float cannot move a
    // point across a mark.
    float left, right;
};
class NoiseFreePeaks : public testing::TestWithParam<CleanCase> {};

TEST_P(NoiseFreePeaks, GiveBackTheirParametersToFiveDigits)
{
    const CleanCase& c = GetParam();
    std::vector<float> x, y;
    Sample(c.peak, 0.0, x, y);
    // The lower of the curve's values at the two marks. For SlopingLine that is 2 + 0.3 * 2.05 =
    // 2.615, not the true A of 2, so the fit has to find the background itself.
    const float base = static_cast<float>(std::min(c.peak(c.left), c.peak(c.right)));
    const PeakFit fit = FitBetween(x, y, c.left, c.right, base, true, 0.0f);
    ASSERT_EQ(fit.outcome, PeakFitOutcome::Fitted);
    const auto& p = fit.parameters.p;
    // A and B get an absolute part as well, since FlatBackground has a slope of 0. Height, centre
    // and sigma are never 0 in the cases below.
    EXPECT_NEAR(p[0], c.peak.a, 2e-5 * std::fabs(c.peak.a) + 1e-5);
    EXPECT_NEAR(p[1], c.peak.b, 2e-5 * std::fabs(c.peak.b) + 1e-5);
    EXPECT_NEAR(p[2], c.peak.c, 2e-5 * std::fabs(c.peak.c));
    EXPECT_NEAR(p[4], c.peak.x0, 2e-5 * std::fabs(c.peak.x0));
    EXPECT_NEAR(PeakSigma(fit.parameters), c.peak.sigma, 2e-5 * c.peak.sigma);
    // The sum of squared residuals; over the 60 points of SlopingLine this allows a typical
    // residual of about 1.3e-5.
    EXPECT_LT(fit.chisq, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(PeakShaper, NoiseFreePeaks,
                         testing::Values(CleanCase{"SlopingLine", {2, 0.3, 10, 5, 0.5}, 2.05f, 7.95f},
                                         CleanCase{"NarrowRange", {2, 0.3, 10, 5, 0.5}, 3.55f, 6.45f},
                                         CleanCase{"FallingLine", {8, -0.3, 6, 6.2, 0.8}, 2.05f, 9.95f},
                                         CleanCase{"FlatBackground", {1, 0, 3, 4, 1.0}, 0.05f, 8.95f}),
                         [](const testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.label); });

TEST(PeakShaperFit, WithoutBackgroundKeepsTheTypedConstantAndNoSlope)
{
    const Peak peak{1.5, 0, 6, 5, 0.6};
    std::vector<float> x, y;
    Sample(peak, 0.0, x, y);
    // The base of 1.7 differs from the typed constant of 1.5 on purpose: the base only shapes the
    // start height, 7.5 - 1.7 = 5.8, and must not leak into A.
    const PeakFit fit = FitBetween(x, y, 2.05f, 7.95f, 1.7f, false, 1.5f);
    ASSERT_EQ(fit.outcome, PeakFitOutcome::Fitted);
    // Compared exactly, because A and B are held fixed here and not fitted.
    EXPECT_EQ(fit.parameters.p[0], 1.5f);
    EXPECT_EQ(fit.parameters.p[1], 0.0f);
    EXPECT_NEAR(fit.parameters.p[2], 6.0, 2e-4);
    EXPECT_NEAR(fit.parameters.p[4], 5.0, 1e-4);
    EXPECT_NEAR(PeakSigma(fit.parameters), 0.6, 2e-5);
}

// An independent least-squares fit: for a given width and centre the model is linear in the
// background and the height, solved exactly in double precision; width and centre are then
// found by a Nelder-Mead search of the residual sum.
struct Reference {
    double a = 0, b = 0, c = 0, x0 = 0, sigma = 0, sum = 0;
};

// Builds the normal equations for the functions 1, x and g over first to last, both included,
// solves them and then sums the squared residuals. ReferenceFit uses that sum as the value to make
// small.
Reference LinearPart(const std::vector<float>& x, const std::vector<float>& y, int first, int last, double sigma,
                     double x0, bool background, double constant)
{
    Reference r;
    r.sigma = sigma;
    r.x0 = x0;
    double m[3][3] = {}, v[3] = {};
    for (int i = first; i <= last; ++i) {
        const double g = std::exp(-0.5 * std::pow((x[i] - x0) / sigma, 2));
        const double f[3] = {1.0, x[i], g};
        for (int p = 0; p < 3; ++p) {
            // With a fixed constant only the height is free, so the constant is taken off y before
            // the products are summed.
            v[p] += f[p] * (background ? y[i] : y[i] - constant);
            for (int q = 0; q < 3; ++q) m[p][q] += f[p] * f[q];
        }
    }
    if (background) {
        // Cramer's rule for the 3 x 3 system.
        auto det = [](double a[3][3]) {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                   a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        // Must not be 0, which needs at least three different x values and a g that is not a
        // straight line over them.
        const double d = det(m);
        double s[3];
        for (int col = 0; col < 3; ++col) {
            double t[3][3];
            // Copies the matrix with column col replaced by the right-hand side; its determinant
            // over d is that unknown.
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) t[p][q] = q == col ? v[p] : m[p][q];
            s[col] = det(t) / d;
        }
        r.a = s[0];
        r.b = s[1];
        r.c = s[2];
    } else {
        r.a = constant;
        // Least squares with one unknown: the sum of g * (y - constant) over the sum of g * g. The
        // slope keeps its initial 0.
        r.c = v[2] / m[2][2];
    }
    for (int i = first; i <= last; ++i) {
        const double e = y[i] - (r.a + r.b * x[i] + r.c * std::exp(-0.5 * std::pow((x[i] - x0) / sigma, 2)));
        r.sum += e * e;
    }
    return r;
}

// Each simplex corner is a pair of sigma and centre. Every round replaces the worst corner or
// shrinks the triangle towards the best one, and f must be kept in step with the corners.
Reference ReferenceFit(const std::vector<float>& x, const std::vector<float>& y, int first, int last,
                       bool background, double constant, double sigma0, double x00)
{
    // The corners must not lie on one line, or the search could move in one direction only; so one
    // corner changes just the width and another just the centre.
    std::array<std::array<double, 2>, 3> simplex{{{sigma0, x00}, {sigma0 * 1.1, x00}, {sigma0, x00 + 0.1}}};
    auto value = [&](const std::array<double, 2>& p) {
        // A width of 0 or less gets a huge value, so the search turns back and LinearPart never
        // divides by a zero sigma.
        return p[0] <= 0 ? 1e300 : LinearPart(x, y, first, last, p[0], p[1], background, constant).sum;
    };
    std::array<double, 3> f;
    for (int i = 0; i < 3; ++i) f[i] = value(simplex[i]);
    // A fixed number of rounds with no test for convergence.
    for (int iteration = 0; iteration < 4000; ++iteration) {
        std::array<int, 3> order{0, 1, 2};
        std::sort(order.begin(), order.end(), [&](int a, int b) { return f[a] < f[b]; });
        const int best = order[0], middle = order[1], worst = order[2];
        std::array<double, 2> centre{(simplex[best][0] + simplex[middle][0]) / 2,
                                     (simplex[best][1] + simplex[middle][1]) / 2};
        // Points on the line through the worst corner and the centre of the other two: t = 1 is
        // the worst corner, 0 the centre, -1 the mirror image. With the worst at 3 and the centre
        // at 2, t = -1 gives 1, -2 gives 0 and 0.5 gives 2.5.
        auto along = [&](double t) {
            return std::array<double, 2>{centre[0] + t * (simplex[worst][0] - centre[0]),
                                         centre[1] + t * (simplex[worst][1] - centre[1])};
        };
        const auto reflected = along(-1);
        const double fr = value(reflected);
        if (fr < f[best]) {
            // The mirrored point beats the best corner, so a step twice as long is tried and the
            // better of the two is kept.
            const auto expanded = along(-2);
            const double fe = value(expanded);
            simplex[worst] = fe < fr ? expanded : reflected;
            f[worst] = std::min(fe, fr);
        } else if (fr < f[middle]) {
            simplex[worst] = reflected;
            f[worst] = fr;
        } else {
            // The mirrored point is no better than the middle corner, so a point halfway between
            // the worst corner and the centre is tried.
            const auto contracted = along(0.5);
            const double fc = value(contracted);
            if (fc < f[worst]) {
                simplex[worst] = contracted;
                f[worst] = fc;
            } else {
                // Nothing on the line helped: the other two corners move halfway to the best one,
                // which stays where it is and keeps its value.
                for (int i : {middle, worst}) {
                    for (int k = 0; k < 2; ++k) simplex[i][k] = (simplex[i][k] + simplex[best][k]) / 2;
                    f[i] = value(simplex[i]);
                }
            }
        }
    }
    // The order found in the last round may be out of date after its replacement, so the best
    // corner is looked up again.
    const int best = static_cast<int>(std::min_element(f.begin(), f.end()) - f.begin());
    // The simplex holds only width and centre; solving once more gives the background, height and
    // residual sum that belong to them.
    return LinearPart(x, y, first, last, simplex[best][0], simplex[best][1], background, constant);
}

struct NoisyCase {
    const char* label;
    Peak peak;
    double noise;
    bool background;
};
class NoisyPeaks : public testing::TestWithParam<NoisyCase> {};

TEST_P(NoisyPeaks, AgreeWithAnIndependentLeastSquaresFit)
{
    const NoisyCase& c = GetParam();
    std::vector<float> x, y;
    Sample(c.peak, c.noise, x, y);
    const float left = 1.05f, right = 8.95f;
    const PeakFit fit = FitBetween(x, y, left, right, static_cast<float>(std::min(c.peak(left), c.peak(right))), c.background,
                                   static_cast<float>(c.peak.a));
    ASSERT_EQ(fit.outcome, PeakFitOutcome::Fitted);
    const FitRange range = MarkedRange(x, left, right);
    // Takes the same points as the fit but starts away from the true values, for example sigma
    // 0.84 instead of 0.7 and centre 5.1 instead of 5, so the agreement does not come from a
    // shared start.
    const Reference r = ReferenceFit(x, y, range.first, range.last, c.background, c.peak.a, c.peak.sigma * 1.2,
                                     c.peak.x0 + 0.1);
    const auto& p = fit.parameters.p;
    // The comparison is with the reference and not with c.peak, because the wobble shifts the
    // least-squares minimum away from the parameters that made the data.
    EXPECT_NEAR(p[0], r.a, 2e-3 * std::fabs(r.a) + 2e-3);
    EXPECT_NEAR(p[1], r.b, 1e-3);
    EXPECT_NEAR(p[2], r.c, 1e-3 * std::fabs(r.c));
    EXPECT_NEAR(p[4], r.x0, 1e-3);
    EXPECT_NEAR(PeakSigma(fit.parameters), r.sigma, 1e-3 * r.sigma);
    // Both sums are unweighted squared residuals over the same points, so they can be compared
    // directly.
    EXPECT_NEAR(fit.chisq, r.sum, 1e-3 * r.sum);
}

INSTANTIATE_TEST_SUITE_P(PeakShaper, NoisyPeaks,
                         testing::Values(NoisyCase{"WithBackground", {2, 0.3, 10, 5, 0.7}, 0.4, true},
                                         NoisyCase{"SmallerPeak", {5, -0.2, 4, 4.5, 0.9}, 0.3, true},
                                         NoisyCase{"WithoutBackground", {1.5, 0, 8, 5.2, 0.9}, 0.4, false}),
                         [](const testing::TestParamInfo<NoisyCase>& info) { return std::string(info.param.label); });

TEST(PeakShaperFit, AFitThatHasNotSettledAtTheStepLimitIsGivenUp)
{
    std::vector<float> x, y;
    Sample({2, 0.3, 10, 5, 0.5}, 0.0, x, y);
    const FitRange range = MarkedRange(x, 2.05f, 7.95f);
    PeakParameters start;
    ASSERT_TRUE(PeakStartValues(x, y, range, 2.6f, true, 0.0f, start));
    // The first step starts from chi-square 1e8 and always falls by more than 1e-4 of itself.
    const PeakFit fit = FitPeakBetweenMarks(x, y, range, true, start, 1);
    EXPECT_EQ(fit.outcome, PeakFitOutcome::NotSettled);
    EXPECT_EQ(fit.iterations, 1);
}

// ---- the report lines ----

TEST(PeakShaperReport, LinesInGeneralFormOfFiveDigits)
{
    PeakFit fit;
    fit.iterations = 7;
    fit.chisq = 0.0012345f;
    // sigma = 1 / sqrt(2 k) = 0.25 for k = 8.
    fit.parameters.p = {2.0f, -0.5f, 123.456f, 8.0f, 31.25f};
    // Five significant digits, so 123.456 becomes 123.46. The small chi-square takes the exponent
    // form, and the others end in four blanks where an exponent would stand.
    const std::vector<std::string> expected = {
        " Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)",
        " Iterations:    7 chi^2:    0.12345E-02",
        " A     =     2.0000    ",
        " B     =   -0.50000    ",
        " C     =     123.46    ",
        " x0    =     31.250    ",
        " sigma =    0.25000    ",
    };
    EXPECT_EQ(FitReportLines(fit), expected);
}

}  // namespace
