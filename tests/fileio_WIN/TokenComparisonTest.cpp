// The token-by-token comparison that whole-program tests use for plot files and reports:
// words and line structure exactly, numbers within a tolerance.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The relative tolerance applies to numbers; words must match whatever its value, which is why
// several failing cases use a generous 0.5.
struct TokenCase {
    const char* name;
    const char* actual;
    const char* expected;
    double relative;
    const char* difference;  // the start of the report, empty when the texts agree
};

class TokenComparison : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenComparison, ReportsTheFirstDifference)
{
    const TokenCase& c = GetParam();
    const std::string difference = TokenDifference(c.actual, c.expected, c.relative);
    // An empty expectation demands an empty report. Comparing prefixes here would accept any
    // report, because every text starts with the empty one.
    if (std::string(c.difference).empty()) {
        EXPECT_EQ(difference, "");
    } else {
        EXPECT_EQ(difference.substr(0, std::string(c.difference).size()), c.difference) << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenComparison,
    testing::Values(
        TokenCase{"Identical", " PLOTS\n 2 1\n 0.5 1.25\n", " PLOTS\n 2 1\n 0.5 1.25\n", 0.0, ""},
        TokenCase{"SpacingIgnored", "  r,  g(r)\n1.0    2.0", " r, g(r)\n 1.0 2.0", 0.0, ""},
        TokenCase{"NumberWithinTolerance", " 1.0001 2\n", " 1.0000 2\n", 1.5e-4, ""},
        TokenCase{"NumberJustOutsideTolerance", " 1.0002 2\n", " 1.0000 2\n", 1.5e-4, "line 1: token 1 is \"1.0002\""},
        TokenCase{"SameNumberWrittenDifferently", " 1.5E+01 -0.25\n", " 15.0 -.25\n", 0.0, ""},
        TokenCase{"ZeroAgainstZero", " 0.0 -0.000\n", " 0 0\n", 0.0, ""},
        TokenCase{"WordsExactly", " r, G(r)\n", " r, g(r)\n", 0.5, "line 1: token 2 is \"G(r)\""},
        TokenCase{"NumberAgainstWord", " 1.0\n", " T\n", 0.5, "line 1: token 1 is \"1.0\""},
        TokenCase{"ExtraToken", " 1 2 3\n", " 1 2\n", 0.5, "line 1: 3 tokens instead of 2"},
        TokenCase{"MissingLine", " 1\n", " 1\n 2\n", 0.5, "line 2: missing"},
        TokenCase{"ExtraLine", " 1\n\n", " 1\n", 0.5, "line 2: not expected"},
        TokenCase{"NotANumber", " nan\n", " nan\n", 0.5, ""},
        TokenCase{"ValuesSplitOverLinesDiffer", " 1 2\n 3\n", " 1\n 2 3\n", 0.5, "line 1: 2 tokens instead of 1"}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// Against an expected 0 a relative tolerance allows next to nothing, so the fourth argument
// decides: 1e-9 lies within 1e-8, 1e-7 does not.
TEST(TokenComparison, AnAbsoluteToleranceCoversValuesNearZero)
{
    EXPECT_EQ(TokenDifference(" 1e-9\n", " 0\n", 1e-6, 1e-8), "");
    EXPECT_NE(TokenDifference(" 1e-7\n", " 0\n", 1e-6, 1e-8), "");
}

}  // namespace
