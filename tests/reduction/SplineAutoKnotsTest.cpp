// Automatic knot placement: the start with five knots and its penalty weights (worked out
// by hand below), the capacity messages, a noisy smooth curve, and points of weight 0.
#include "reduction/Spline.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class Real>
class AutoKnots : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AutoKnots, Precisions);

std::string CapacityMessage(int count)
{
    std::string digits = std::to_string(count);
    return "\n\n\n ARRAY SIZES TOO SMALL.  N =" + std::string(6 - digits.size(), ' ') + digits + "\n\n\n\n";
}

// Zero data leave every residual 0: no interval is refined. Points 0..8 of weight 1 and
// knots 0, 2, 4, 6, 8 give the interval weight measures 1.5, 1, 1, 1.5 (the half weight of
// the point opening an interval plus the density 1.5, then 1, times the distance to its
// left knot, less the half weight of the last point before the next knot).
TYPED_TEST(AutoKnots, ZeroDataKeepFiveKnots)
{
    using Real = TypeParam;
    std::vector<Real> XD, YD(9, 0), WD(9, 1), RD, XN, FN, GN, DN, THETA;
    for (int i = 0; i <= 8; ++i) XD.push_back(static_cast<Real>(i));
    int M = 9, N = 10;
    ConsoleCapture console;
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), "");
    ASSERT_EQ(N, 5);
    EXPECT_EQ(M, 9);
    const double G[4] = {1.5, 1.0, 1.0, 1.5};
    double t[4];
    for (int j = 0; j < 4; ++j) t[j] = 0.00025216 * G[j] * 256.0 / 2.0;  // H = 2, H^8 = 256
    const double tolerance = std::is_same_v<Real, float> ? 1e-6 : 1e-12;
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(XN[j], static_cast<Real>(2 * j));
        EXPECT_EQ(FN[j], 0);
    }
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(THETA[j], std::sqrt((t[j - 1] + t[j]) / 4.0), tolerance) << j;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RD[i], 0);
}

TYPED_TEST(AutoKnots, CapacityBelowFiveFitsNothing)
{
    using Real = TypeParam;
    std::vector<Real> XD{0, 1, 2, 3, 4, 5}, YD{1, 2, 1, 2, 1, 2}, WD{1, 1, 0, 1, 1, 1}, RD, XN, FN, GN, DN, THETA;
    int M = 6, N = 4;
    ConsoleCapture console;
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), CapacityMessage(5));
    EXPECT_EQ(N, -5);
    EXPECT_EQ(M, 6);
    // The point of weight 0 waits at the end, its weight holding its place.
    EXPECT_EQ(XD, (std::vector<Real>{0, 1, 3, 4, 5, 2}));
    EXPECT_EQ(WD, (std::vector<Real>{1, 1, 1, 1, 1, 3}));
}

// Gaussian deviates from a fixed 64-bit generator and the Box-Muller transform.
class Noise {
public:
    double Next()
    {
        const double u1 = Uniform(), u2 = Uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    double Uniform()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }
    std::uint64_t state_ = 12345;
};

TYPED_TEST(AutoKnots, FollowsANoisySmoothCurveWithinTheNoise)
{
    using Real = TypeParam;
    const double sigma = 0.05;
    auto curve = [](double x) { return std::sin(x) + 0.3 * std::cos(2.5 * x); };
    Noise noise;
    std::vector<Real> XD, YD, WD, RD, XN, FN, GN, DN, THETA;
    for (int i = 0; i < 300; ++i) {
        const double x = 10.0 * i / 299;
        XD.push_back(static_cast<Real>(x));
        YD.push_back(static_cast<Real>(curve(x) + sigma * noise.Next()));
        WD.push_back(static_cast<Real>(1 / sigma));
    }
    int M = 300, N = 200;
    ConsoleCapture console;
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    EXPECT_EQ(console.Screen(), "");
    ASSERT_GT(N, 5) << "the five starting knots cannot follow this curve";
    ASSERT_LT(N, 60);
    EXPECT_EQ(M, 300);
    double fitError = 0, residual = 0;
    for (int i = 0; i < M; ++i) {
        const double fit = static_cast<double>(YD[i]) - static_cast<double>(RD[i]);
        fitError += std::pow(fit - curve(static_cast<double>(XD[i])), 2);
        residual += std::pow(static_cast<double>(RD[i]), 2);
    }
    fitError = std::sqrt(fitError / M);
    residual = std::sqrt(residual / M);
    EXPECT_LT(fitError, 0.5 * sigma);
    EXPECT_GT(residual, 0.7 * sigma);
    EXPECT_LT(residual, 1.3 * sigma);
    // exp(L_j) = THETA(j+1)^2 (XN(j+2) - XN(j)); neighbours within a factor 4.
    for (int j = 0; j + 3 < N; ++j) {
        const double a = std::pow(static_cast<double>(THETA[j + 1]), 2) * (XN[j + 2] - XN[j]);
        const double b = std::pow(static_cast<double>(THETA[j + 2]), 2) * (XN[j + 3] - XN[j + 1]);
        EXPECT_LE(std::max(a / b, b / a), 4 * (1 + 1e-4)) << j;
    }
}

// Points of weight 0 inside the data take no part in the knot choice, come back in their
// places with weight 0, and get residuals from the final fit.
TYPED_TEST(AutoKnots, PointsOfWeightZeroComeBackWithResiduals)
{
    using Real = TypeParam;
    Noise noise;
    std::vector<Real> XD, YD, WD;
    for (int i = 0; i < 120; ++i) {
        const double x = 6.0 * i / 119;
        XD.push_back(static_cast<Real>(x));
        YD.push_back(static_cast<Real>(std::exp(-x) * std::sin(3 * x) + 0.02 * noise.Next()));
        WD.push_back(i % 10 == 5 ? 0 : 50);
    }
    std::vector<Real> xs, ys, ws;
    for (std::size_t i = 0; i < XD.size(); ++i)
        if (WD[i] != 0) {
            xs.push_back(XD[i]);
            ys.push_back(YD[i]);
            ws.push_back(WD[i]);
        }
    std::vector<Real> RD, XN, FN, GN, DN, THETA, rs, xn, fn, gn, dn, theta;
    int M = 120, N = 100;
    int m = static_cast<int>(xs.size()), n = 100;
    const std::vector<Real> x0 = XD, y0 = YD;
    ConsoleCapture console;
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    SplineAutoKnots(m, n, xs, ys, ws, rs, xn, fn, gn, dn, theta, 0);
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(M, 120);
    EXPECT_EQ(XD, x0);
    EXPECT_EQ(YD, y0);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(WD[i], i % 10 == 5 ? 0 : 50) << i;
    // The same knots as without those points, and the same fit.
    ASSERT_EQ(N, n);
    const double tolerance = std::is_same_v<Real, float> ? 1e-4 : 1e-10;
    for (int j = 0; j < N; ++j) {
        EXPECT_EQ(XN[j], xn[j]);
        EXPECT_NEAR(FN[j], fn[j], tolerance);
    }
    for (int i = 0; i < 120; ++i) {
        const Real fit = HermiteValue<Real>(-1, N, XN, FN, GN, XD[i]);
        EXPECT_NEAR(RD[i], YD[i] - fit, tolerance) << i;
    }
}

// A refinement that needs more knots than allowed stops with the message and stores
// nothing beyond the capacity.
TYPED_TEST(AutoKnots, RefinementBeyondTheCapacityStops)
{
    using Real = TypeParam;
    std::vector<Real> XD, YD, WD;
    for (int i = 0; i < 200; ++i) {
        const double x = 10.0 * i / 199;
        XD.push_back(static_cast<Real>(x));
        YD.push_back(static_cast<Real>(std::sin(3 * x)));
        WD.push_back(100);
    }
    std::vector<Real> RD, XN(6, -1), FN, GN, DN, THETA;
    int M = 200, N = 6;
    ConsoleCapture console;
    SplineAutoKnots(M, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, 0);
    ASSERT_LT(N, -6);
    EXPECT_EQ(console.Screen(), CapacityMessage(-N));
    EXPECT_EQ(XN.size(), 6u);
    EXPECT_EQ(M, 200);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(XN[j], 2.5 * j, 1e-6);
}

}  // namespace
