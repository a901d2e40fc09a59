// Rebinning between point and histogram grids: interpolation against numpy's interp
// (tests/fixtures/reduction/spline/rebin_points.txt), hand-worked bins, the fallbacks.
#include "reduction/Rebin.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Floats = std::vector<float>;

// The fixture has a first line that is skipped, a line with the two grid sizes, then six lines of
// numbers: input x, y and error, output x, and the wanted y and error.
TEST(RebinPoints, MatchesLinearInterpolationInsideAndZeroOutside)
{
    std::ifstream in(std::string(HVZP_FIXTURES) + "/reduction/spline/rebin_points.txt");
    std::string line;
    std::getline(in, line);
    int nIn = 0, nOut = 0;
    in >> nIn >> nOut;
    // Reading the counts with >> stops before the end of their line. This call takes the rest;
    // otherwise the loop would store it as an empty first array and shift the others.
    std::getline(in, line);
    std::vector<std::vector<double>> arrays;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        arrays.emplace_back();
        double v;
        while (values >> v) arrays.back().push_back(v);
    }
    // Stops a missing or misread file here, since the code below indexes arrays 0 to 5.
    ASSERT_EQ(arrays.size(), 6u);
    const Floats xIn(arrays[0].begin(), arrays[0].end()), yIn(arrays[1].begin(), arrays[1].end()),
        eIn(arrays[2].begin(), arrays[2].end());
    Floats xOut(arrays[3].begin(), arrays[3].end()), yOut, eOut;
    bool hist = false;
    int n = nOut;
    ConsoleCapture console;
    REBIN_DATA(xIn, yIn, eIn, nIn, false, xOut, yOut, eOut, n, hist);
    EXPECT_EQ(console.Screen(), "");
    ASSERT_EQ(n, nOut);
    EXPECT_FALSE(hist);
    ASSERT_EQ(yOut.size(), static_cast<std::size_t>(nOut));
    for (int k = 0; k < nOut; ++k) {
        EXPECT_NEAR(yOut[k], arrays[4][k], 2e-6) << "x " << xOut[k];
        EXPECT_NEAR(eOut[k], arrays[5][k], 2e-7) << "x " << xOut[k];
    }
}

// One case for REBIN_DATA with its wanted result. A histogram grid lists bin boundaries, so its x
// has one entry more than its y; a point grid has as many x as y.
struct RebinRow {
    std::string name;
    Floats xIn, yIn, eIn;
    bool histIn;
    Floats xOut;
    bool histOut;
    Floats yWant, eWant;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo(const RebinRow& row, std::ostream* out) { *out << row.name; }

class RebinCases : public ::testing::TestWithParam<RebinRow> {};

TEST_P(RebinCases, GivesTheWorkedValues)
{
    const RebinRow& row = GetParam();
    Floats xOut = row.xOut, yOut, eOut;
    // Taken from the wanted values rather than from xOut, so it counts bins for a histogram: the
    // boundaries 0, 2, 4 give n = 2.
    int n = static_cast<int>(row.yWant.size());
    bool hist = row.histOut;
    ConsoleCapture console;
    REBIN_DATA(row.xIn, row.yIn, row.eIn, static_cast<int>(row.yIn.size()), row.histIn, xOut, yOut, eOut, n, hist);
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(n, static_cast<int>(row.yWant.size()));
    // A rebin that succeeds leaves the output grid as given; in the fallback tests the input grid
    // replaces it.
    EXPECT_EQ(xOut, row.xOut);
    ASSERT_EQ(yOut.size(), row.yWant.size());
    for (std::size_t k = 0; k < yOut.size(); ++k) {
        EXPECT_NEAR(yOut[k], row.yWant[k], 1e-6) << k;
        EXPECT_NEAR(eOut[k], row.eWant[k], 1e-6) << k;
    }
}

// PointsIntoBins wants the mean (1 + 2 + 6) / 3 = 3 and the root mean square error sqrt((1 + 4 +
// 4) / 3) = sqrt(3). In ConstantDensityOntoFinerBins the last bin, 2.5 to 4, takes 0.5 of the
// second input bin and the whole third one, hence the factors 0.25 and 1 under the root.
INSTANTIATE_TEST_SUITE_P(
    Rows, RebinCases,
    ::testing::Values(
        // Onto the input grid: the input values, the errors at the grid points.
        RebinRow{"PointsOntoTheSameGrid", {1, 2, 4}, {3, 5, -1}, {0.1f, 0.2f, 0.4f}, false, {1, 2, 4}, false,
                 {3, 5, -1}, {0.1f, 0.2f, 0.4f}},
        // 1.5: 3 + 2*0.5 = 4, error 0.15; 3: 5 - 6*0.5 = 2, error 0.3; 0 and 5 outside.
        RebinRow{"PointsOutsideStayZero", {1, 2, 4}, {3, 5, -1}, {0.1f, 0.2f, 0.4f}, false, {0, 1.5f, 3, 5}, false,
                 {0, 4, 2, 0}, {0, 0.15f, 0.3f, 0}},
        // A constant density 2 in bins of widths 1, 2, 1 onto bins of width 0.5 and 1.5.
        RebinRow{"ConstantDensityOntoFinerBins", {0, 1, 3, 4}, {2, 2, 2}, {0.2f, 0.2f, 0.2f}, true,
                 {0, 0.5f, 1, 2.5f, 4}, true, {2, 2, 2, 2},
                 // sqrt(sum (e L)^2)/W: one bin each for the first three, two for the last
                 {0.2f, 0.2f, 0.2f, std::sqrt(0.04f * 0.25f + 0.04f * 1.0f) / 1.5f}},
        RebinRow{"ConstantDensityOntoCoarserBins", {0, 1, 2, 3, 4}, {5, 5, 5, 5}, {1, 1, 1, 1}, true, {0, 2, 4}, true,
                 {5, 5}, {std::sqrt(2.0f) / 2, std::sqrt(2.0f) / 2}},
        // Output bins beyond the input get 0.
        RebinRow{"BinsBeyondTheInputStayZero", {0, 1, 2}, {4, 6}, {1, 1}, true, {1, 2, 3}, true, {6, 0}, {1, 0}},
        // Three points in the first bin, none in the second, one in the third; the point
        // below the first bin belongs to none.
        RebinRow{"PointsIntoBins", {-1, 0.1f, 0.5f, 0.9f, 2.5f}, {100, 1, 2, 6, 7}, {9, 1, 2, 2, 3}, false,
                 {0, 1, 2, 3}, true, {3, 0, 7}, {std::sqrt(3.0f), 0, 3}},
        // A point takes the bin that holds it; the last boundary belongs to the last bin.
        RebinRow{"BinsOntoPoints", {0, 1, 2, 3}, {10, 20, 30}, {1, 2, 3}, true, {-0.5f, 0, 0.5f, 1, 2.5f, 3, 3.5f},
                 false, {0, 10, 10, 20, 30, 30, 0}, {0, 1, 1, 2, 3, 3, 0}}),
    [](const ::testing::TestParamInfo<RebinRow>& info) { return info.param.name; });

struct FallbackRow {
    std::string name;
    Floats xIn;
    bool histIn;
    Floats xOut;
    bool histOut;
    std::string message;
};
void PrintTo(const FallbackRow& row, std::ostream* out) { *out << row.name; }

class RebinFallback : public ::testing::TestWithParam<FallbackRow> {};

TEST_P(RebinFallback, ReturnsTheInput)
{
    const FallbackRow& row = GetParam();
    const Floats yIn{1, 2, 3}, eIn{0.1f, 0.2f, 0.3f};
    // The 9s are markers: a fallback that left yOut and eOut untouched would fail the comparisons
    // below.
    Floats xOut = row.xOut, yOut{9}, eOut{9};
    int n = static_cast<int>(row.xOut.size()) - (row.histOut ? 1 : 0);
    bool hist = row.histOut;
    ConsoleCapture console;
    REBIN_DATA(row.xIn, yIn, eIn, 3, row.histIn, xOut, yOut, eOut, n, hist);
    EXPECT_EQ(console.Screen(), row.message + "\n");
    // The caller's count is overwritten too: OutputBelowHistogram goes in with two bins and comes
    // back with the input's three, so a caller must use the returned n with the returned arrays.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(hist, row.histIn);
    EXPECT_EQ(xOut, row.xIn);
    EXPECT_EQ(yOut, yIn);
    EXPECT_EQ(eOut, eIn);
}

// Ranges that share just an end point, 1 to 3 and 3 to 4, count as apart. Ascending means strictly
// ascending, so the repeated 1 in 0, 1, 1, 3 is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, RebinFallback,
    ::testing::Values(
        FallbackRow{"OutputAboveInput", {1, 2, 3}, false, {4, 5, 6, 7}, false, " REBIN_DATA ranges do not overlap"},
        FallbackRow{"OutputBelowHistogram", {1, 2, 3, 4}, true, {-3, -2, 1}, true, " REBIN_DATA ranges do not overlap"},
        FallbackRow{"TouchingRangesDoNotOverlap", {1, 2, 3}, false, {3, 4}, false, " REBIN_DATA ranges do not overlap"},
        FallbackRow{"InputNotAscending", {1, 3, 2}, false, {0, 1, 2, 3}, false, " REBIN_DATA grids are not ascending"},
        FallbackRow{"OutputRepeatsAnAbscissa", {1, 2, 3}, false, {0, 1, 1, 3}, false,
                    " REBIN_DATA grids are not ascending"}),
    [](const ::testing::TestParamInfo<FallbackRow>& info) { return info.param.name; });

// The old limit of 10000 output points is gone.
TEST(RebinPoints, LargeGridsAreWhole)
{
    // The input is the straight line y = x, so each output value must equal its own x. The last x
    // is 24999 * 4 = 99996, inside the input range, and whole numbers of this size are exact in a
    // float.
    Floats xIn{0, 100000}, yIn{0, 100000}, eIn{1, 1}, xOut, yOut, eOut;
    for (int k = 0; k < 25000; ++k) xOut.push_back(static_cast<float>(k) * 4);
    int n = 25000;
    bool hist = false;
    REBIN_DATA(xIn, yIn, eIn, 2, false, xOut, yOut, eOut, n, hist);
    ASSERT_EQ(yOut.size(), 25000u);
    for (int k = 0; k < 25000; k += 997) EXPECT_FLOAT_EQ(yOut[k], static_cast<float>(k) * 4) << k;
}

}  // namespace
