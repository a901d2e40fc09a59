// Bin centres and edges, and the LU inverse: hand-worked examples, numpy's inverse
// (tests/fixtures/reduction/nonlinear) and the limits that end the program.
#include "reduction/SmallMatrix.h"
#include "tests/reduction/NonlinearFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A row holds n bins: in has n + 1 elements when edges are given and n when centres are given, and
// expected has the other length.
struct BinRow {
    std::string name;
    std::vector<float> in;
    int n;
    bool edgesGiven;
    std::vector<float> expected;
};
// GoogleTest finds PrintTo by the argument's type and uses it to show the parameter, which
// otherwise appears as raw bytes.
void PrintTo(const BinRow& row, std::ostream* out) { *out << row.name; }

class CentresToEdgesRows : public ::testing::TestWithParam<BinRow> {};

TEST_P(CentresToEdgesRows, ConvertsAndTurnsTheFlag)
{
    const BinRow& row = GetParam();
    // The flag is both input and output: it says what in holds and comes back saying what out
    // holds.
    bool flag = row.edgesGiven;
    std::vector<float> out;
    CentresToEdges(row.in, row.n, flag, out);
    EXPECT_EQ(flag, !row.edgesGiven);
    ASSERT_EQ(out.size(), row.expected.size());
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_FLOAT_EQ(out[k], row.expected[k]) << k + 1;
}

// A centre is the mean of its two edges, so one bin, or none with its single edge, can be
// converted, and the edges may descend: 6, 4, 0 give 5 and 2. Inner edges are the means of
// neighbouring centres: 10 and 14 give 12, and the ends lie 2 further out at 8 and 16.
INSTANTIATE_TEST_SUITE_P(
    Rows, CentresToEdgesRows,
    ::testing::Values(BinRow{"EdgesToCentres", {0, 1, 2, 3}, 3, true, {0.5f, 1.5f, 2.5f}},
                      BinRow{"CentresBackToEdges", {0.5f, 1.5f, 2.5f}, 3, false, {0, 1, 2, 3}},
                      // the end edges half a neighbouring spacing out: 1 - 0.5, 4 + 1
                      BinRow{"UnevenCentres", {1, 2, 4}, 3, false, {0.5f, 1.5f, 3, 5}},
                      BinRow{"TwoCentres", {10, 14}, 2, false, {8, 12, 16}},
                      BinRow{"OneBin", {-3, 5}, 1, true, {1}},
                      BinRow{"NoBins", {7}, 0, true, {}},
                      BinRow{"DescendingEdges", {6, 4, 0}, 2, true, {5, 2}}),
    [](const ::testing::TestParamInfo<BinRow>& info) { return info.param.name; });

// The edges are evenly spaced because the way back is exact only then: 6, 4, 0 would give the
// centres 5 and 2, and these the edges 6.5, 3.5, 0.5. The second call relies on the flag as the
// first one left it.
TEST(CentresToEdges, RoundTripRestoresTheEdgesAndTheFlag)
{
    const std::vector<float> edges = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f};
    bool flag = true;
    std::vector<float> centres, back;
    CentresToEdges(edges, 5, flag, centres);
    CentresToEdges(centres, 5, flag, back);
    EXPECT_TRUE(flag);
    ASSERT_EQ(back.size(), edges.size());
    for (std::size_t k = 0; k < edges.size(); ++k) EXPECT_FLOAT_EQ(back[k], edges[k]) << k;
}

struct StopRow {
    std::string name;
    std::vector<float> in;
    int n;
    bool edgesGiven;
    std::string message;
};
void PrintTo(const StopRow& row, std::ostream* out) { *out << row.name; }

class CentresToEdgesStops : public ::testing::TestWithParam<StopRow> {};

TEST_P(CentresToEdgesStops, EndTheProgramWithAMessage)
{
    const StopRow& row = GetParam();
    TempDirectory directory;
    // The 42 is expected to survive: a refused call must not leave a partial result in out.
    std::vector<float> out = {42};
    const StopResult stop = CaptureStop(directory, [&] {
        bool flag = row.edgesGiven;
        CentresToEdges(row.in, row.n, flag, out);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find(row.message), std::string::npos) << stop.output;
    EXPECT_EQ(out, std::vector<float>{42});
}

// The count in the message is the number of elements needed, so 3 bins ask for 4 edges but for 3
// centres. One centre is refused although the array is long enough, since there is no neighbouring
// spacing to place the end edges with.
INSTANTIATE_TEST_SUITE_P(
    Rows, CentresToEdgesStops,
    ::testing::Values(StopRow{"OneCentre", {3}, 1, false, "CentresToEdges: 1 centres give no edges; at least 2 are needed"},
                      StopRow{"NoCentres", {}, 0, false, "at least 2 are needed"},
                      StopRow{"EdgesShorterThanCount", {0, 1, 2}, 3, true, "holds 3 elements, fewer than its count 4"},
                      StopRow{"CentresShorterThanCount", {0, 1}, 3, false, "holds 2 elements, fewer than its count 3"}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return info.param.name; });

// ---- InvertLU

class InvertLUReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(InvertLUReference, EqualsNumpysInverse)
{
    const ReferenceCase& c = GetParam();
    // A case has three rows: the order, the matrix column by column, and its inverse in double
    // precision.
    const int n = static_cast<int>(c.rows[0][0]);
    const auto given = AsReal(c.rows[1]);
    const std::vector<double>& inverse = c.rows[2];
    // A leading dimension above the order; the padding rows are neither read nor written.
    const int lda = n + 3;
    // NaN in the padding of A spreads through arithmetic, so using it would spoil the inverse; the
    // -5 in out shows a write to the padding there. Element (i, j) counted from 0 lies at i + j *
    // lda: for n = 2 and lda = 5, (1, 1) is element 6 here and element 3 in given.
    std::vector<float> A(static_cast<std::size_t>(lda * n), NAN), out(A.size(), -5.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i + j * lda)] = given[static_cast<std::size_t>(i + j * n)];
    const std::vector<float> before = A;
    InvertLU(A, out, n, lda);
    for (std::size_t k = 0; k < A.size(); ++k) {
        // NaN is unequal to itself, so comparing the padding would fail even when it is untouched.
        if (!std::isnan(before[k])) {
            EXPECT_EQ(A[k], before[k]) << "A changed at " << k;
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[static_cast<std::size_t>(i + j * lda)], inverse[static_cast<std::size_t>(i + j * n)], 3e-6)
                << "(" << i + 1 << "," << j + 1 << ")";
        for (int i = n; i < lda; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i + j * lda)], -5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Numpy, InvertLUReference, ::testing::ValuesIn(ReferenceCases("invertlu_cases.txt")),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(InvertLU, IdentityOfEveryOrderStaysTheIdentity)
{
    for (int n = 1; n <= kInvertLUOrder; ++n) {
        std::vector<float> identity(static_cast<std::size_t>(n * n), 0.0f), out;
        // The diagonal elements lie n + 1 apart, for n = 3 at 0, 4 and 8.
        for (int k = 0; k < n; ++k) identity[static_cast<std::size_t>(k * (n + 1))] = 1.0f;
        InvertLU(identity, out, n, n);
        // An exact comparison is possible because the elimination meets just zeros and ones; a
        // negative zero also compares equal to 0. The result was empty before the call, so its
        // size is checked too.
        EXPECT_EQ(out, identity) << n;
    }
}

TEST(InvertLU, HandWorkedTwoByTwo)
{
    // [[2, 1], [4, 3]]: U = [[2, 1], [0, 1]], L = [[1, 0], [2, 1]]; inverse [[1.5, -0.5], [-2, 1]]
    const std::vector<float> A = {2, 4, 1, 3};
    std::vector<float> out;
    InvertLU(A, out, 2, 2);
    EXPECT_EQ(out, (std::vector<float>{1.5f, -2, -0.5f, 1}));
}

TEST(InvertLU, ZeroLeadingPivotGivesNonFiniteElements)
{
    // Invertible (its own inverse), but without pivoting the first pivot is 0.
    const std::vector<float> A = {0, 1, 1, 0};
    std::vector<float> out;
    InvertLU(A, out, 2, 2);
    bool nonFinite = false;
    for (float v : out) nonFinite = nonFinite || !std::isfinite(v);
    EXPECT_TRUE(nonFinite);
}

TEST(InvertLU, OrderAboveTenEndsTheProgram)
{
    TempDirectory directory;
    std::vector<float> A(121, 0.0f), out;
    // An identity of order 11, with its diagonal 12 apart, has nothing wrong but its order, so the
    // stop can come from the limit alone.
    for (int k = 0; k < 11; ++k) A[static_cast<std::size_t>(k * 12)] = 1.0f;
    const StopResult stop = CaptureStop(directory, [&] { InvertLU(A, out, 11, 11); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("InvertLU: order 11 is above the largest, 10"), std::string::npos) << stop.output;
    EXPECT_TRUE(out.empty());
}

}  // namespace
