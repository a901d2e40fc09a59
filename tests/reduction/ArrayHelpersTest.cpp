// Spectrum helpers: dropping points without a positive error, cutting an abscissa window,
// and smoothing by a spline.
#include "reduction/ArrayHelpers.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Floats = std::vector<float>;

struct DropRow {
    std::string name;
    bool histogram;
    // For a histogram x holds the bin edges and is one longer than y and e.
    Floats x, y, e;
    Floats xWant, yWant, eWant;
};
void PrintTo(const DropRow& row, std::ostream* out) { *out << row.name; }

class DropZeroErrorsCases : public ::testing::TestWithParam<DropRow> {};

TEST_P(DropZeroErrorsCases, KeepsThePointsWithPositiveErrors)
{
    const DropRow& row = GetParam();
    // The routine works in place, so it gets copies of the constant row.
    Floats x = row.x, y = row.y, e = row.e;
    int n = static_cast<int>(row.y.size());
    DropZeroErrors(x, y, e, n, row.histogram);
    // Stops the test on a wrong count, because the ranges below are formed from it.
    ASSERT_EQ(n, static_cast<int>(row.yWant.size()));
    // Only the leading part is compared: the vectors may stay longer than the new count. The
    // length comes from xWant, which for a histogram has one edge more than n.
    EXPECT_EQ(Floats(x.begin(), x.begin() + static_cast<long>(row.xWant.size())), row.xWant);
    EXPECT_EQ(Floats(y.begin(), y.begin() + n), row.yWant);
    EXPECT_EQ(Floats(e.begin(), e.begin() + n), row.eWant);
}

// Points are dropped one by one, so errors 1, 0, 2, -1, 3 leave the first, third and fifth. A
// histogram loses bins only at its ends, since removing an inner one would break the chain of
// edges: errors 0, 1, 0, 2, 0 keep bins two to four with edges 1 to 4, and the inner zero error
// stays.
INSTANTIATE_TEST_SUITE_P(
    Rows, DropZeroErrorsCases,
    ::testing::Values(
        DropRow{"Points", false, {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {1, 0, 2, -1, 3}, {1, 3, 5}, {10, 30, 50},
                {1, 2, 3}},
        DropRow{"HistogramKeepsInnerBins", true, {0, 1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {0, 1, 0, 2, 0},
                {1, 2, 3, 4}, {20, 30, 40}, {1, 0, 2}},
        DropRow{"PointsWithoutAnyPositiveError", false, {1, 2}, {3, 4}, {0, -1}, {}, {}, {}},
        DropRow{"HistogramWithoutAnyPositiveError", true, {1, 2, 3}, {3, 4}, {0, 0}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<DropRow>& info) { return info.param.name; });

struct CutRow {
    std::string name;
    bool histogram;
    Floats x;
    float xmin, xmax;
    Floats xWant, yWant;
};
void PrintTo(const CutRow& row, std::ostream* out) { *out << row.name; }

class CutRangeCases : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutRangeCases, CopiesTheWindow)
{
    const CutRow& row = GetParam();
    // A histogram has one bin fewer than it has edges.
    const int n = static_cast<int>(row.x.size()) - (row.histogram ? 1 : 0);
    Floats y, e;
    for (int i = 0; i < n; ++i) {
        // Every y is ten times its error and tells its position, so the result shows which points
        // were copied and whether y and e stayed together.
        y.push_back(static_cast<float>(10 * (i + 1)));
        e.push_back(static_cast<float>(i + 1));
    }
    Floats x2, y2, e2;
    // No possible count, so a call that leaves m unset fails, even for an empty window.
    int m = -7;
    CutRange(row.x, y, e, n, row.histogram, x2, y2, e2, m, row.xmin, row.xmax);
    ASSERT_EQ(m, static_cast<int>(row.yWant.size()));
    // For an empty window only the count is checked, not what the output vectors hold.
    if (m == 0) return;
    EXPECT_EQ(x2, row.xWant);
    EXPECT_EQ(y2, row.yWant);
    Floats eWant;
    for (float v : row.yWant) eWant.push_back(v / 10);
    EXPECT_EQ(e2, eWant);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutRangeCases,
    ::testing::Values(
        CutRow{"PointsWithBothEndsOnAbscissae", false, {1, 2, 3, 4, 5}, 2, 4, {2, 3, 4}, {20, 30, 40}},
        CutRow{"PointsBetweenAbscissae", false, {1, 2, 3, 4, 5}, 1.5f, 4.5f, {2, 3, 4}, {20, 30, 40}},
        CutRow{"BinsInsideTheWindow", true, {0, 1, 2, 3, 4}, 1, 3.5f, {1, 2, 3}, {20, 30}},
        CutRow{"LastBinEndingInsideTheWindow", true, {0, 1, 2, 3, 4}, 0.5f, 9, {1, 2, 3, 4}, {20, 30, 40}},
        CutRow{"LastBinEndingOnTheWindow", true, {0, 1, 2, 3, 4}, 2, 4, {2, 3, 4}, {30, 40}},
        CutRow{"WindowAboveEverything", false, {1, 2, 3}, 5, 6, {}, {}},
        CutRow{"WindowBetweenTwoPoints", false, {1, 2, 3}, 1.2f, 1.8f, {}, {}}),
    [](const ::testing::TestParamInfo<CutRow>& info) { return info.param.name; });

// A parabola is a cubic spline: smoothing gives it back, whatever the knots and the
// mirroring (the mirror images, same value at -x, of an even parabola lie on it too).
struct SmoothRow {
    std::string name;
    bool useErrors;
    int mirror, knots;
};
void PrintTo(const SmoothRow& row, std::ostream* out) { *out << row.name; }

class SplineSmoothCases : public ::testing::TestWithParam<SmoothRow> {};

TEST_P(SplineSmoothCases, GivesBackAParabola)
{
    const SmoothRow& row = GetParam();
    Floats x, y, e;
    for (int i = 0; i < 80; ++i) {
        // The abscissae run from 0.05 to 7.95 and leave out 0, so a mirror image at -x never falls
        // on its own point.
        x.push_back(0.05f + 0.1f * static_cast<float>(i));
        y.push_back(1 + 0.5f * x.back() * x.back());
        // The errors cycle from 0.10 to 0.16 to give uneven weights; an exact parabola has to come
        // back all the same.
        e.push_back(0.1f + 0.01f * static_cast<float>(i % 7));
    }
    int n = 80;
    Floats s;
    ConsoleCapture console;
    SplineSmooth(x, y, e, n, row.useErrors, row.mirror, row.knots, s);
    // The smoothing must finish without a message; the capture above has to be in place before the
    // call for this to show.
    EXPECT_EQ(console.Screen(), "");
    ASSERT_EQ(n, 80);
    ASSERT_EQ(s.size(), 80u);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(s[i], y[i], 5e-4) << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, SplineSmoothCases,
                         ::testing::Values(SmoothRow{"GivenKnots", false, 0, 6},
                                           SmoothRow{"GivenKnotsWeighted", true, 0, 9},
                                           SmoothRow{"GivenKnotsMirrored", false, 10, 8},
                                           SmoothRow{"AutomaticKnots", true, 0, 0},
                                           SmoothRow{"AutomaticKnotsMirroredForty", false, -1, 0}),
                         [](const ::testing::TestParamInfo<SmoothRow>& info) { return info.param.name; });

TEST(SplineSmooth, TrailingPointsWithoutErrorDroppedAndFirstZeroErrorSet)
{
    Floats x{0, 1, 2, 3, 4, 5, 6, 7}, y{1, 3, 5, 7, 9, 11, 13, 15}, e{0, 1, 1, 1, 1, 1, 0, -1}, s;
    int n = 8;
    ConsoleCapture console;
    SplineSmooth(x, y, e, n, true, 0, 4, s);
    EXPECT_EQ(n, 6);
    EXPECT_FLOAT_EQ(e[0], 0.01f);
    ASSERT_EQ(s.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s[i], y[i], 1e-4) << i;
}

// The smoothing of noisy data follows the curve and not the noise.
TEST(SplineSmooth, SmoothsNoise)
{
    Floats x, y, e, s;
    for (int i = 0; i < 200; ++i) {
        const double t = 0.05 * i;
        x.push_back(static_cast<float>(t));
        // A deterministic zigzag of amplitude 0.05 stands for the noise.
        y.push_back(static_cast<float>(std::sin(t) + (i % 2 ? 0.05 : -0.05)));
        // The stated error equals the amplitude of the zigzag, so the weights match the scatter.
        e.push_back(0.05f);
    }
    int n = 200;
    ConsoleCapture console;
    SplineSmooth(x, y, e, n, true, 0, 12, s);
    // The tolerance is a fifth of the zigzag's 0.05, so a curve running through the points
    // themselves would fail. Five points at each end are left out, where a spline has data on one
    // side only.
    for (int i = 5; i < 195; ++i) EXPECT_NEAR(s[i], std::sin(0.05 * i), 0.01) << i;
}

}  // namespace
