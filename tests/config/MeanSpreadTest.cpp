#include "config/MeanSpread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Members, and the mean and population standard deviation worked out by hand; a tolerance
// of 0 asks for the value exactly.
struct MeanSpreadRow {
    const char* name;
    std::vector<double> members;
    double mean, spread, tolerance;
};

void PrintTo(const MeanSpreadRow& row, std::ostream* out) { *out << row.name; }

std::string RowName(const ::testing::TestParamInfo<MeanSpreadRow>& info) { return info.param.name; }

template <class Real>
void ExpectMeanAndSpread(const MeanSpreadRow& row)
{
    MeanSpread<Real> set;
    for (double x : row.members) set.Add(static_cast<Real>(x));
    EXPECT_EQ(set.Count(), static_cast<int>(row.members.size()));
    if (row.tolerance == 0) {
        EXPECT_EQ(set.Mean(), static_cast<Real>(row.mean));
        EXPECT_EQ(set.Spread(), static_cast<Real>(row.spread));
    } else {
        EXPECT_NEAR(set.Mean(), row.mean, row.tolerance);
        EXPECT_NEAR(set.Spread(), row.spread, row.tolerance);
    }
}

class MeanSpreadOfDoubles : public ::testing::TestWithParam<MeanSpreadRow> {};

TEST_P(MeanSpreadOfDoubles, GivesTheMeanAndPopulationSpread) { ExpectMeanAndSpread<double>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, MeanSpreadOfDoubles,
    ::testing::Values(
        // (1 + 4 + 9 + 16) / 4 - 2.5^2 = 1.25.
        MeanSpreadRow{"OneToFour", {1, 2, 3, 4}, 2.5, std::sqrt(1.25), 0},
        // Squares 4 16 16 16 25 25 49 81 sum to 232: 29 - 25 = 4.
        MeanSpreadRow{"EightMembers", {2, 4, 4, 4, 5, 5, 7, 9}, 5, 2, 0},
        MeanSpreadRow{"SingleMember", {7}, 7, 0, 0},
        MeanSpreadRow{"SymmetricAboutZero", {-3, 3}, 0, 3, 0},
        // Exact binary members: the sums leave no residue.
        MeanSpreadRow{"EqualHalves", {0.5, 0.5, 0.5}, 0.5, 0, 0},
        // Divided by n, not n - 1: (0 + 1) / 2 - 0.25 = 0.25.
        MeanSpreadRow{"TwoMembersDividedByTwo", {0, 1}, 0.5, 0.5, 0}),
    RowName);

class MeanSpreadOfFloats : public ::testing::TestWithParam<MeanSpreadRow> {};

TEST_P(MeanSpreadOfFloats, SumsAndDividesInSinglePrecision) { ExpectMeanAndSpread<float>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, MeanSpreadOfFloats,
    ::testing::Values(
        MeanSpreadRow{"OneToFour", {1, 2, 3, 4}, 2.5, std::sqrt(1.25f), 0},
        MeanSpreadRow{"SingleMember", {0.25}, 0.25, 0, 0},
        MeanSpreadRow{"Quarters", {0.25, 0.75}, 0.5, 0.25, 0}),
    RowName);

// Each 1 added to 2^24 is half a unit of the last place and rounds away (to even): the float
// sum stays 2^24, and 2^24 / 3 rounds to 5592405.5 where double sums give 5592406. The spread
// is (2^24 - 1) sqrt(2) / 3 = 7908854.997 to within the float rounding of 2^48.
TEST(MeanSpreadOfFloatSums, RoundsInSinglePrecision)
{
    MeanSpread<float> set;
    for (float x : {16777216.0f, 1.0f, 1.0f}) set.Add(x);
    EXPECT_EQ(set.Mean(), 5592405.5f);
    EXPECT_NEAR(set.Spread(), 7908854.997, 1.0);
}

// Seven floats of 0.1: the sums leave squares / 7 - mean^2 = -2^-30 where a double would
// give 0. The spread is the root of its size, 2^-15: a number, not NaN and not cut to 0, as
// the programs' reports have always printed it.
TEST(MeanSpreadOfEqualMembers, KeepsTheRootOfANegativeResidue)
{
    MeanSpread<float> set;
    for (int i = 0; i < 7; ++i) set.Add(0.1f);
    EXPECT_FLOAT_EQ(set.Mean(), 0.1f);
    EXPECT_EQ(set.Spread(), std::ldexp(1.0f, -15));

    MeanSpread<double> wide;
    for (int i = 0; i < 7; ++i) wide.Add(0.1);
    EXPECT_LT(wide.Spread(), 1e-8);
}

// No member: nothing to divide by, so both are NaN; callers ask Count() first.
TEST(MeanSpreadOfNoMember, IsNotANumber)
{
    const MeanSpread<double> empty;
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_TRUE(std::isnan(empty.Mean()));
    EXPECT_TRUE(std::isnan(empty.Spread()));
}

}  // namespace
