// The vanadium reflections against the body-centred cubic formulas, the fit window, the peak
// model's derivatives against difference quotients, the removal against a linear least-squares
// fit made with numpy (tests/fixtures/reduction/smoothing), and the bridging of prepared spectra.
#include "reduction/VanadiumPeaks.h"
#include "tests/reduction/SmoothingFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

struct ReflectionCase {
    std::string name;
    double lattice;
    int count;
    double wavelength;
    std::vector<int> reached;  // N of the reflections reached
};
void PrintTo(const ReflectionCase& c, std::ostream* out) { *out << c.name; }

class Reflections : public ::testing::TestWithParam<ReflectionCase> {};

TEST_P(Reflections, FollowTheCubicLattice)
{
    const ReflectionCase& c = GetParam();
    const double u = 0.3, v = -0.1, w = 0.8;
    const auto list = VanadiumReflections(static_cast<float>(c.lattice), c.count, static_cast<float>(c.wavelength),
                                          static_cast<float>(u), static_cast<float>(v), static_cast<float>(w));
    ASSERT_EQ(list.size(), c.reached.size());
    const std::array<int, 13> multiplicity{12, 6, 24, 12, 24, 8, 48, 6, 36, 24, 24, 24, 72};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int N = c.reached[i];
        const double theta = std::asin(std::sqrt(N) * c.wavelength / (2 * c.lattice));
        const double t = std::tan(theta);
        EXPECT_EQ(list[i].N, N);
        EXPECT_EQ(list[i].multiplicity, multiplicity[static_cast<std::size_t>(N / 2 - 1)]);
        EXPECT_NEAR(list[i].position, 2 * theta * kDeg, 2e-4) << "N = " << N;
        EXPECT_NEAR(list[i].width, std::sqrt(u * t * t + v * t + w), 2e-5) << "N = " << N;
    }
}

const double kExpanded = 3.024 * (1 + 8.4e-6 * 7);

INSTANTIATE_TEST_SUITE_P(
    Rows, Reflections,
    ::testing::Values(
        // sqrt(2) a = 4.27688: not even N = 2 is reached; below it N = 2 is.
        ReflectionCase{"WavelengthTooLong", kExpanded, 13, 4.2769, {}},
        ReflectionCase{"WavelengthForOne", kExpanded, 13, 4.0, {2}},
        // Below 2a / sqrt(26) all thirteen are reached, in order.
        ReflectionCase{"AllThirteen", kExpanded, 13, 1.18, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}},
        // sqrt(N) < 2a / 2.0 = 3.024: N = 2, 4, 6, 8.
        ReflectionCase{"FourAtTwoAngstrom", kExpanded, 13, 2.0, {2, 4, 6, 8}},
        // The prepared-spectrum list stops at N = 18 (6.048 / sqrt(18) = 1.4255).
        ReflectionCase{"PreparedListOfNine", 3.024, 9, 1.0, {2, 4, 6, 8, 10, 12, 14, 16, 18}},
        ReflectionCase{"PreparedListAt1Point5", 3.024, 9, 1.5, {2, 4, 6, 8, 10, 12, 14, 16}}),
    [](const auto& info) { return info.param.name; });

TEST(Reflections, ExpandedLatticeAtThreeHundredKelvin)
{
    EXPECT_NEAR(ExpandedVanadiumLattice(), kExpanded, 1e-6);
}

struct WindowCase {
    std::string name;
    float lo, hi;
    int first, last;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class FitWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FitWindow, ChoosesThePoints)
{
    const std::vector<float> x{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const PointRange r = FitWindowPoints(x, GetParam().lo, GetParam().hi);
    if (GetParam().last < GetParam().first) {
        EXPECT_LT(r.last, r.first);
        return;
    }
    EXPECT_EQ(r.first, GetParam().first);
    EXPECT_EQ(r.last, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Rows, FitWindow,
                         ::testing::Values(
                             // From point 1 to the last point below hi.
                             WindowCase{"StartsBeforeTheData", 8.5, 13.5, 1, 4},
                             // The last point below lo to the last point below hi.
                             WindowCase{"InsideTheData", 12.5, 15.5, 3, 6},
                             // The first point above lo to the end.
                             WindowCase{"EndsAfterTheData", 16.5, 21, 8, 10},
                             // A window from x(1) itself starts at point 1.
                             WindowCase{"LowerEndOnTheFirstPoint", 10, 13.5, 1, 4},
                             WindowCase{"AboveTheData", 20, 22, 1, 0},
                             // Wider than the data on both sides: the first case wins.
                             WindowCase{"CoversTheData", 5, 25, 1, 10}),
                         [](const auto& info) { return info.param.name; });

TEST(VanadiumPeakModel, DerivativesMatchDifferenceQuotients)
{
    const std::vector<float> p{2.0f, -0.3f, 0.05f, 0.01f, -0.7f, 0.2f, 1.5f};
    for (const float x : {-1.2f, -0.3f, 0.0f, 0.4f, 1.1f}) {
        int point = 3;
        float value = 0;
        std::vector<float> d(7);
        VanadiumPeakModel(point, x, p, value, d);
        EXPECT_EQ(point, 3);
        const double X = x, dd = X - p[5], g = std::exp(-p[6] * dd * dd);
        const double background = p[0] + p[1] * X + p[2] * X * X + p[3] * X * X * X;
        EXPECT_NEAR(value, (1 + std::abs(p[4]) * g) * background, 1e-5);
        for (std::size_t j = 0; j < 7; ++j) {
            // Central difference of the closed form in double precision.
            auto model = [&](double shift) {
                std::vector<double> q(p.begin(), p.end());
                q[j] += shift;
                const double e = X - q[5], gg = std::exp(-q[6] * e * e);
                return (1 + std::abs(q[4]) * gg) * (q[0] + q[1] * X + q[2] * X * X + q[3] * X * X * X);
            };
            const double h = 1e-5;
            EXPECT_NEAR(d[j], (model(h) - model(-h)) / (2 * h), 2e-4) << "parameter " << j + 1 << " at " << x;
        }
    }
}

class PeakRemoval : public ::testing::TestWithParam<smoothing::FixtureCase> {};

TEST_P(PeakRemoval, MatchesTheLinearFitOfTheBackgroundThenSmoothing)
{
    const auto& c = GetParam();
    const int n = static_cast<int>(c.numbers[0]), m = static_cast<int>(c.numbers[1]);
    std::vector<float> y = c.arrays[1], e = c.arrays[2];
    RemoveVanadiumPeaks(n, c.arrays[0], y, e, m, static_cast<float>(c.numbers[2]), static_cast<float>(c.numbers[3]),
                        static_cast<float>(c.numbers[4]), static_cast<float>(c.numbers[5]));
    for (std::size_t i = 0; i < y.size(); ++i) {
        EXPECT_NEAR(y[i], c.arrays[3][i], 2e-4 * std::abs(c.arrays[3][i])) << "point " << i + 1;
        EXPECT_NEAR(e[i], c.arrays[4][i], 1e-5 * std::abs(c.arrays[4][i])) << "point " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Numpy, PeakRemoval, ::testing::ValuesIn(smoothing::Cases("vanadium")),
                         [](const auto& info) { return info.param.name; });

// A window of 6 points is not fitted, one of 7 is. The data are exactly the model with a
// linear background, so a fit gives back that background.
struct WindowSizeCase {
    std::string name;
    float spacing;
    int points;  // in the window, counted below
    bool fitted;
};
void PrintTo(const WindowSizeCase& c, std::ostream* out) { *out << c.name; }

class FitWindowSize : public ::testing::TestWithParam<WindowSizeCase> {};

TEST_P(FitWindowSize, DecidesWhetherTheWindowIsFitted)
{
    const WindowSizeCase& c = GetParam();
    const double wavelength = 1.5, a = kExpanded;
    const double theta = std::asin(std::sqrt(2.0) * wavelength / (2 * a));
    const double P = 2 * theta * kDeg, H = 1.0;  // U = V = 0, W = 1
    std::vector<float> x;
    for (double angle = P - 8.03; angle < P + 8; angle += c.spacing) x.push_back(static_cast<float>(angle));
    // The window's points, counted as the removal chooses them.
    int i1 = 0, i2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] < P - H) i1 = static_cast<int>(i) + 1;
        if (x[i] < P + H) i2 = static_cast<int>(i) + 1;
    }
    ASSERT_EQ(i2 - i1 + 1, c.points);

    const double Q = 4 * std::numbers::pi / wavelength * std::sin(theta), sd = H / 2.35482;
    const double A = 12 * 0.01968502 * std::exp(-0.004 * Q * Q) / (sd * Q * Q * std::cos(theta));
    std::vector<float> y, background, e(x.size(), 1.0f);
    for (const float angle : x) {
        const double X = angle - P;
        background.push_back(static_cast<float>(50 + 2 * X));
        y.push_back(static_cast<float>((1 + A * std::exp(-0.5 / (sd * sd) * X * X)) * (50 + 2 * X)));
    }
    const std::vector<float> before = y;
    RemoveVanadiumPeaks(static_cast<int>(x.size()), x, y, e, 0, static_cast<float>(wavelength), 0, 0, 1);
    for (std::size_t i = 0; i < y.size(); ++i) {
        const int point = static_cast<int>(i) + 1;
        const bool inside = c.fitted && point >= i1 && point <= i2;
        EXPECT_NEAR(y[i], inside ? background[i] : before[i], 1e-2) << "point " << point;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FitWindowSize,
                         ::testing::Values(WindowSizeCase{"SixPoints", 0.4f, 6, false},
                                           WindowSizeCase{"SevenPoints", 0.34f, 7, true}),
                         [](const auto& info) { return info.param.name; });

// Prepared spectra: a parabola with a bump on a reflection; bridging takes the bump away where
// the window lies inside the data and leaves it where the window reaches past an end.
struct BridgeCase {
    std::string name;
    float first, last;
    bool bridged;
};
void PrintTo(const BridgeCase& c, std::ostream* out) { *out << c.name; }

class ReflectionBridging : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(ReflectionBridging, TakesAwayTheBumpInsideTheData)
{
    const BridgeCase& c = GetParam();
    const VanadiumReflection r{2, 12, 40.0f, 1.0f};
    std::vector<float> x, y, parabola;
    for (float angle = c.first; angle <= c.last + 1e-3f; angle += 0.1f) {
        x.push_back(angle);
        const double p = 10 + 0.2 * (angle - 40) - 0.01 * (angle - 40) * (angle - 40);
        parabola.push_back(static_cast<float>(p));
        y.push_back(static_cast<float>(p + 5 * std::exp(-std::pow((angle - 40) / 0.3, 2))));
    }
    const std::vector<float> before = y;
    BridgeReflections(x, y, {r});
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i] - 40) > 0.6f) continue;  // near the peak: bridged or not
        EXPECT_NEAR(y[i], c.bridged ? parabola[i] : before[i], 2e-3) << "at " << x[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReflectionBridging,
                         ::testing::Values(BridgeCase{"WindowInside", 35, 45, true},
                                           // P - 1.5 H = 38.5 lies before the data.
                                           BridgeCase{"WindowBeforeTheData", 38.9f, 45, false},
                                           // P + 1.5 H = 41.5 lies after the data.
                                           BridgeCase{"WindowAfterTheData", 35, 41.3f, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
