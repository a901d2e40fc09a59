// The product Gauss-Legendre integrators against closed-form integrals of polynomials, the
// beam arcs against the strip geometry worked by hand, and the illuminated area.
#include "reduction/CylinderCorrectionState.h"
#include "reduction/GaussIntegrate.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The integrand x^px y^py over x in [0, 1] and y from x - 1 to x + 1.
int px = 0, py = 0;
float Monomial(float x, float y) { return std::pow(x, static_cast<float>(px)) * std::pow(y, static_cast<float>(py)); }
float LowerLine(float x) { return x - 1.0f; }
float UpperLine(float x) { return x + 1.0f; }
float One(float, float) { return 1.0f; }
float ZeroLimit(float) { return 0.0f; }
float PiLimit(float) { return kCorrectionPi; }

double Binomial(int n, int k)
{
    double value = 1;
    for (int i = 1; i <= k; ++i) value = value * (n - k + i) / i;
    return value;
}

// Integral over x in [0, 1] of x^a ((x + 1)^(b+1) - (x - 1)^(b+1)) / (b + 1), expanded.
double ExactMonomial(int a, int b)
{
    double sum = 0;
    for (int k = 0; k <= b + 1; ++k) {
        const double term = Binomial(b + 1, k) * (1.0 - std::pow(-1.0, b + 1 - k)) / (a + k + 1);
        sum += term;
    }
    return sum / (b + 1);
}

struct PolynomialRow {
    std::string name;
    int rule;  // 9 or 8 points
    int a, b;  // exponents of x and y
    int n, m;  // sub-intervals
};
void PrintTo(const PolynomialRow& row, std::ostream* out) { *out << row.name; }

class GaussPolynomials : public ::testing::TestWithParam<PolynomialRow> {};

TEST_P(GaussPolynomials, AreIntegratedExactly)
{
    const PolynomialRow& row = GetParam();
    StoreGaussRule9(Corrections());
    StoreGaussRule8(Corrections());
    px = row.a;
    py = row.b;
    float result = 0;
    if (row.rule == 9) GaussIntegrate2D(Monomial, LowerLine, UpperLine, 0.0f, 1.0f, row.n, row.m, result);
    else GaussIntegrate2D8(Monomial, LowerLine, UpperLine, 0.0f, 1.0f, row.n, row.m, result);
    const double exact = ExactMonomial(row.a, row.b);
    EXPECT_NEAR(result, exact, 3e-6 * std::max(1.0, std::fabs(exact)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GaussPolynomials,
    ::testing::Values(PolynomialRow{"NinePointDegree17InX", 9, 16, 0, 1, 1},
                      PolynomialRow{"NinePointDegree17InY", 9, 0, 16, 1, 1},
                      PolynomialRow{"NinePointMixed", 9, 8, 8, 1, 1},
                      PolynomialRow{"NinePointOddInY", 9, 3, 5, 1, 1},
                      PolynomialRow{"NinePointSubIntervals", 9, 10, 6, 2, 3},
                      PolynomialRow{"EightPointDegree15InX", 8, 14, 0, 1, 1},
                      PolynomialRow{"EightPointDegree15InY", 8, 0, 14, 1, 1},
                      PolynomialRow{"EightPointMixed", 8, 7, 7, 1, 1},
                      PolynomialRow{"EightPointSubIntervals", 8, 9, 5, 2, 2}),
    [](const ::testing::TestParamInfo<PolynomialRow>& info) { return info.param.name; });

TEST(GaussIntegrate2D, SwappedInnerLimitsGiveTheNegativeAndClippedFormsNothing)
{
    CorrectionState& s = Corrections();
    StoreGaussRule9(s);
    s.hw = 0.5f;
    float forward = 0, backward = 0, in = 0, out = 0;
    GaussIntegrate2D(One, ZeroLimit, PiLimit, 1.0f, 2.0f, 1, 1, forward);
    GaussIntegrate2D(One, PiLimit, ZeroLimit, 1.0f, 2.0f, 1, 1, backward);
    EXPECT_NEAR(forward, kCorrectionPi, 1e-5);
    EXPECT_NEAR(backward, -kCorrectionPi, 1e-5);
    GaussIntegrate2DInBeam(One, PiLimit, ZeroLimit, 1.0f, 2.0f, 1, 1, 0.0f, in);
    GaussIntegrate2DOutBeam(One, PiLimit, ZeroLimit, 1.0f, 2.0f, 1, 1, 0.0f, out);
    EXPECT_EQ(in, 0.0f);
    EXPECT_EQ(out, 0.0f);
}

// The area of an annulus inside a strip, half-plane by half-plane: over the half-plane of
// angle 0 (pi/2 .. 3 pi/2) the incident arcs of the annulus 1..2 with hw = 0.5 and the
// scattered ones together cover the illuminated area (the integrand 1 weighted by r).
float Radius(float r, float) { return r; }
float HalfStart(float) { return kCorrectionPi / 2.0f; }
float HalfEnd(float) { return 3.0f * kCorrectionPi / 2.0f; }

TEST(GaussIntegrate2D, InBeamAndOutBeamTogetherCoverTheIlluminatedAnnulus)
{
    CorrectionState& s = Corrections();
    StoreGaussRule9(s);
    s.hw = 0.5f;
    float in = 0, out = 0;
    GaussIntegrate2DInBeam(Radius, HalfStart, HalfEnd, 1.0f, 2.0f, 2, 1, 0.0f, in);
    GaussIntegrate2DOutBeam(Radius, HalfStart, HalfEnd, 1.0f, 2.0f, 2, 1, 0.0f, out);
    // area of the annulus in the strip: 2 (asin(w/r) r^2 + w sqrt(r^2 - w^2)) between the circles
    const double area = 2 * (std::asin(0.25) * 4 + 0.5 * std::sqrt(3.75)) - 2 * (std::asin(0.5) + 0.5 * std::sqrt(0.75));
    EXPECT_NEAR(in + out, area, 1e-5 * area);
    EXPECT_NEAR(in, out, 1e-6);  // at angle 0 both strips are the same
}

TEST(GaussIntegrate2D, TooFewSubIntervalsEndTheProgram)
{
    // a zero count would divide by zero
    TempDirectory directory;
    const StopResult stop = CaptureStop(directory, [] {
        float result = 0;
        GaussIntegrate2D(One, ZeroLimit, PiLimit, 0.0f, 1.0f, 0, 1, result);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("GaussIntegrate2D: 0 x 1 sub-intervals; at least 1 x 1 are needed"), std::string::npos)
        << stop.output;
}

struct ArcsRow {
    std::string name;
    bool scattered;
    float r, angle;
    bool clip, second;
    double A, B, C, D;  // expected arcs, worked out in double precision
};
void PrintTo(const ArcsRow& row, std::ostream* out) { *out << row.name; }

class BeamArcsCases : public ::testing::TestWithParam<ArcsRow> {};

TEST_P(BeamArcsCases, GiveTheArcsInTheStrip)
{
    const ArcsRow& row = GetParam();
    Corrections().hw = 1.0f;
    float A = -9, B = -9, C = -9, D = -9;
    bool clip = true, second = true;
    if (row.scattered) ScatteredBeamArcs(row.r, row.angle, A, B, C, D, clip, second);
    else IncidentBeamArcs(row.r, row.angle, A, B, C, D, clip, second);
    EXPECT_EQ(clip, row.clip);
    if (row.clip) EXPECT_EQ(second, row.second);
    else EXPECT_TRUE(second);  // left as it was
    EXPECT_NEAR(A, row.A, 2e-6);
    EXPECT_NEAR(B, row.B, 2e-6);
    if (!row.clip || row.second) {
        EXPECT_NEAR(C, row.C, 2e-6);
        EXPECT_NEAR(D, row.D, 2e-6);
    }
}

constexpr double kPi = 3.14159265358979;
const double e11 = std::asin(1 / 1.1), e20 = std::asin(0.05);

INSTANTIATE_TEST_SUITE_P(
    Rows, BeamArcsCases,
    ::testing::Values(
        ArcsRow{"WholeCircleInsideTheBeam", false, 0.5f, 0.3f, false, true, 0, 0, 0, 0},
        // r = hw: e = pi/2 and the arcs meet: the whole half-plane in the second range
        ArcsRow{"CircleTouchingTheBeamEdges", false, 1.0f, 0.0f, true, true, kPi / 2, kPi / 2, kPi / 2, 3 * kPi / 2},
        ArcsRow{"StraightThroughUpstreamArc", false, 2.0f, 0.0f, true, false, 5 * kPi / 6, 7 * kPi / 6, 0, 0},
        ArcsRow{"HalfPlaneCutsTheUpstreamArc", false, 2.0f, 5 * kPi / 6, true, true, 11 * kPi / 12, 7 * kPi / 6,
                11 * kPi / 6, 23 * kPi / 12},
        ArcsRow{"BeyondPiDownstreamArc", false, 20.0f, 3.3f, true, false, 2 * kPi - e20, 2 * kPi + e20, 0, 0},
        ArcsRow{"NegativeAngleCutsTheDownstreamArc", false, 1.1f, -1.0f, true, true, kPi / 2 - 0.5, e11, kPi - e11,
                kPi / 2 - 0.5 + kPi},
        // strip about the direction pi/2: arcs [pi/3, 2 pi/3] and [4 pi/3, 5 pi/3]; the
        // half-plane 3 pi/4 .. 7 pi/4 holds the second
        ArcsRow{"ScatteredAtRightAngles", true, 2.0f, kPi / 2, true, false, 4 * kPi / 3, 5 * kPi / 3, 0, 0},
        ArcsRow{"ScatteredWholeCircle", true, 0.9f, kPi / 2, false, true, 0, 0, 0, 0},
        ArcsRow{"ScatteredStraightThrough", true, 2.0f, 0.0f, true, false, 5 * kPi / 6, 7 * kPi / 6, 0, 0}),
    [](const ::testing::TestParamInfo<ArcsRow>& info) { return info.param.name; });

struct AreaRow {
    std::string name;
    float r, w;
    double area;
};
void PrintTo(const AreaRow& row, std::ostream* out) { *out << row.name; }

class IlluminatedAreaCases : public ::testing::TestWithParam<AreaRow> {};

TEST_P(IlluminatedAreaCases, IsTheDiscInsideTheStrip)
{
    const AreaRow& row = GetParam();
    EXPECT_NEAR(IlluminatedArea(row.r, row.w), row.area, 2e-6 * std::max(1.0, row.area));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IlluminatedAreaCases,
    ::testing::Values(AreaRow{"StripAsWideAsTheDisc", 1.0f, 1.0f, kPi}, AreaRow{"NoStrip", 1.0f, 0.0f, 0.0},
                      AreaRow{"WiderStrip", 2.0f, 5.0f, 4 * kPi},
                      // 2 (asin(1/2) 4 + sqrt 3) = 2 (2 pi/3 + sqrt 3)
                      AreaRow{"HalfTheRadius", 2.0f, 1.0f, 2 * (2 * kPi / 3 + std::sqrt(3.0))},
                      AreaRow{"JustBelowTheRadius", 1.0f, 0.999f,
                              2 * (std::asin(0.999) + 0.999 * std::sqrt(1 - 0.999 * 0.999))}),
    [](const ::testing::TestParamInfo<AreaRow>& info) { return info.param.name; });

}  // namespace
