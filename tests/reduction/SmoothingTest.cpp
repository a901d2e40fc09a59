// Savitzky-Golay smoothing against scipy's savgol_filter and the propagated errors against
// the squared filter weights, parabola bridging against numpy's polyfit (both from
// tests/fixtures/reduction/smoothing), and the cases worked out by hand.
#include "reduction/Smoothing.h"
#include "tests/reduction/SmoothingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using smoothing::FixtureCase;

// The allowed difference is relative for large values and absolute near 0: with 2e-6 an expected 0
// may be off by 2e-6 and an expected 99 by 2e-4. Sizes are asserted first because the loop indexes
// both arrays.
void ExpectClose(const std::vector<float>& actual, const std::vector<float>& expected, double relative,
                 const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], relative * (std::abs(expected[i]) + 1.0)) << what << " point " << i + 1;
}

class SavitzkyGolay : public ::testing::TestWithParam<FixtureCase> {};

// The arrays of a case are the values, their errors, the smoothed values and the propagated
// errors. Both routines are held to the same smoothed values, so a change to the filter in one of
// them shows up here.
TEST_P(SavitzkyGolay, ValuesMatchScipyAndErrorsTheSquaredWeights)
{
    const FixtureCase& c = GetParam();
    const int n = static_cast<int>(c.numbers[0]), m = static_cast<int>(c.numbers[1]);
    std::vector<float> y = c.arrays[0], e = c.arrays[1];
    // Both routines work in place, so each one needs its own copy of the input.
    std::vector<float> alone = c.arrays[0];
    SmoothSpectrum(n, alone, 1, n, m);
    ExpectClose(alone, c.arrays[2], 2e-6, "SmoothSpectrum");
    SmoothWithErrors(n, y, e, 1, n, m);
    ExpectClose(y, c.arrays[2], 2e-6, "SmoothWithErrors values");
    ExpectClose(e, c.arrays[3], 2e-6, "SmoothWithErrors errors");
}

INSTANTIATE_TEST_SUITE_P(Scipy, SavitzkyGolay, ::testing::ValuesIn(smoothing::Cases("smooth")),
                         [](const auto& info) { return info.param.name; });

class Bridging : public ::testing::TestWithParam<FixtureCase> {};

// The four numbers of the head line are passed on in order around the array; the second array is
// the whole spectrum after bridging, so points outside the bridged stretch are checked as well.
TEST_P(Bridging, MatchesTheNumpyParabola)
{
    const FixtureCase& c = GetParam();
    std::vector<float> y = c.arrays[0];
    BridgePeak(static_cast<int>(c.numbers[0]), y, static_cast<int>(c.numbers[1]), static_cast<int>(c.numbers[2]),
               static_cast<int>(c.numbers[3]));
    ExpectClose(y, c.arrays[1], 2e-6, "BridgePeak");
}

INSTANTIATE_TEST_SUITE_P(Numpy, Bridging, ::testing::ValuesIn(smoothing::Cases("bridge")),
                         [](const auto& info) { return info.param.name; });

// ---- cases worked out by hand

std::vector<float> Quadratic(int n)
{
    // Point j counts from 1: y(1) = 3.25, y(2) = 3, y(20) = -87. The values are multiples of 0.25
    // and exact in float, so differences come from the smoothing.
    std::vector<float> y;
    for (int j = 1; j <= n; ++j) y.push_back(3.0f + 0.5f * j - 0.25f * j * j);
    return y;
}

// The range i1 to i2 counts from 1 and includes both ends: 3 to 6 in the first row below covers
// the values 3, 4, 5 and 6.
struct HandCase {
    std::string name;
    int n, i1, i2, m;
    std::vector<float> y;
    std::vector<float> expected;
};
void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }

class SmoothingByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(SmoothingByHand, GivesTheWorkedValues)
{
    const HandCase& c = GetParam();
    // The unit errors are there because SmoothWithErrors needs them; this test compares the values
    // alone.
    std::vector<float> y = c.y, e(c.y.size(), 1.0f);
    SmoothSpectrum(c.n, y, c.i1, c.i2, c.m);
    ExpectClose(y, c.expected, 1e-5, "SmoothSpectrum");
    std::vector<float> y2 = c.y;
    SmoothWithErrors(c.n, y2, e, c.i1, c.i2, c.m);
    ExpectClose(y2, c.expected, 1e-5, "SmoothWithErrors");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothingByHand,
    ::testing::Values(
        // Half-width 0 keeps the range and repeats its end values outside it.
        HandCase{"HalfWidthZero", 8, 3, 6, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 3, 4, 5, 6, 6, 6}},
        // A parabola is its own least-squares parabola, at the ends too.
        HandCase{"QuadraticKeptByHalfWidth4", 20, 1, 20, 4, Quadratic(20), Quadratic(20)},
        HandCase{"QuadraticKeptByHalfWidth9", 25, 1, 25, 9, Quadratic(25), Quadratic(25)},
        // Arguments outside the array leave it alone.
        HandCase{"RangeBeyondTheArray", 9, 1, 9, 2, {1, 2, 3}, {1, 2, 3}}),
    [](const auto& info) { return info.param.name; });

TEST(SmoothingByHand, NegativeHalfWidthEqualsItsSize)
{
    std::vector<float> a{1, 2, 9, 2, 1, 4, 0, 3}, b = a;
    SmoothSpectrum(8, a, 1, 8, -2);
    SmoothSpectrum(8, b, 1, 8, 2);
    EXPECT_EQ(a, b);
    // Two arrays left unsmoothed would also be equal, so one value is checked: (-18 * 1 + 72 * 2 +
    // 102 * 9 + 72 * 2 - 18 * 1) / 210 = 1170 / 210.
    EXPECT_NEAR(a[2], 1170.0 / 210.0, 1e-5);
}

// The call with half-width 9 between the two with 4 would expose weights or work values kept from
// one call to the next. The comparison is exact since the same input must take the same path.
TEST(SmoothingByHand, ResultsDoNotDependOnEarlierCalls)
{
    std::vector<float> input;
    for (int j = 0; j < 40; ++j) input.push_back(static_cast<float>((j * 37) % 11));
    std::vector<float> alone = input, again = input, scratch = input;
    SmoothSpectrum(40, alone, 1, 40, 4);
    SmoothSpectrum(40, scratch, 1, 40, 9);
    SmoothSpectrum(40, again, 1, 40, 4);
    EXPECT_EQ(alone, again);
}

TEST(SmoothingByHand, ConstantErrorsShrinkBySquareRootOfTheCentralWeightSum)
{
    // m = 2: weights (-3, 12, 17, 12, -3) / 35, squares summing to 595 / 1225 = 17/35.
    std::vector<float> y(11, 5.0f), e(11, 2.0f);
    SmoothWithErrors(11, y, e, 1, 11, 2);
    // The error of a smoothed point is the root of the sum of squared weight times squared error,
    // here 2 * sqrt(17/35), about 1.394. Points 1, 2, 10 and 11 are left out because they lack two
    // neighbours on one side and use other weights.
    for (int j = 3; j <= 9; ++j) EXPECT_NEAR(e[static_cast<std::size_t>(j - 1)], 2.0 * std::sqrt(17.0 / 35.0), 1e-6);
}

TEST(BridgingByHand, OnePointStretchIsTheParabolaAtTheCentre)
{
    // Fit points 3, 4 and 6, 7 on y = j^2: the parabola through them is j^2, so y(5) = 25.
    std::vector<float> y{1, 4, 9, 16, 99, 36, 49, 64};
    BridgePeak(8, y, 5, 1, 2);
    EXPECT_EQ(y, (std::vector<float>{1, 4, 9, 16, 25, 36, 49, 64}));
}

struct Untouched {
    std::string name;
    int n, c, a, f;
};
void PrintTo(const Untouched& u, std::ostream* out) { *out << u.name; }

class BridgingRefused : public ::testing::TestWithParam<Untouched> {};

// Refusal is silent: there is no status to check, and unchanged values are the sign that nothing
// was bridged.
TEST_P(BridgingRefused, LeavesTheValues)
{
    const Untouched& u = GetParam();
    std::vector<float> y{3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    const std::vector<float> before = y;
    BridgePeak(u.n, y, u.c, u.a, u.f);
    EXPECT_EQ(y, before);
}

// One fit point on either side makes two, too few for the three coefficients of a parabola. A
// stretch of 3 around point 2 would begin at -1, and around point 9 it would end at 12, beyond the
// 10 values. The last row claims 12 values for an array of 10, which would lead to reads past its
// end.
INSTANTIATE_TEST_SUITE_P(Rows, BridgingRefused,
                         ::testing::Values(Untouched{"TwoFitPoints", 10, 5, 2, 1},
                                           Untouched{"StretchBeforeTheStart", 10, 2, 3, 2},
                                           Untouched{"StretchAfterTheEnd", 10, 9, 3, 2},
                                           Untouched{"NoHalfWidth", 10, 5, 0, 3},
                                           Untouched{"MoreValuesThanTheArray", 12, 5, 2, 3}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
