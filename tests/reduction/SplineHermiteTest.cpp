// Evaluation of a spline in Hermite form: exact on a cubic, and the interval it chooses
// (remembered interval, fresh search, tolerance at the ends), told apart by giving every
// knot interval a different cubic.
#include "reduction/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks HermiteValue by giving each knot interval its own cubic, so that the returned value
// reveals which interval was used. A SearchRow is a sequence of calls that depend on each other
// through the interval HermiteValue remembers; RunCalls plays it in order and compares each result
// with OnInterval. A second test evaluates one cubic over uneven knots, where the choice of
// interval cannot matter but the arithmetic must be right.
const std::vector<double> kKnots{0, 1, 2, 3, 4}, kValues{0, 1, 0, 2, 1}, kSlopes{1, -1, 2, 0, 3};

// The cubic Hermite interpolant of interval J (from 1) at x, in the textbook basis.
double OnInterval(int J, double x)
{
    // J counts from 1, so its ends are elements J - 1 and J. At a shared knot the neighbouring
    // cubics give the same value: at x = 3 intervals 3 and 4 both yield 2.
    const double a = kKnots[J - 1], b = kKnots[J], h = b - a, t = (x - a) / h;
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    return h00 * kValues[J - 1] + h10 * h * kSlopes[J - 1] + h01 * kValues[J] + h11 * h * kSlopes[J];
}

struct Call {
    int IOPT;
    double X;
    int interval;  // 0: outside, value 0
};

struct SearchRow {
    std::string name;
    std::vector<Call> calls;
};
void PrintTo(const SearchRow& row, std::ostream* out) { *out << row.name; }

class HermiteSearch : public ::testing::TestWithParam<SearchRow> {};

// Rows begin with option -1, so no row depends on the interval left by an earlier one.
template <class Real>
void RunCalls(const SearchRow& row, double tolerance)
{
    const std::vector<Real> XN(kKnots.begin(), kKnots.end()), FN(kValues.begin(), kValues.end()),
        GN(kSlopes.begin(), kSlopes.end());
    for (const Call& call : row.calls) {
        const Real X = static_cast<Real>(call.X);
        // The reference uses X after narrowing to Real, so rounding of the argument is not counted
        // as an error of the evaluation.
        const double want = call.interval == 0 ? 0.0 : OnInterval(call.interval, static_cast<double>(X));
        const double got = HermiteValue<Real>(call.IOPT, 5, XN, FN, GN, X);
        EXPECT_NEAR(got, want, tolerance) << "IOPT " << call.IOPT << " X " << call.X;
    }
}

TEST_P(HermiteSearch, ChoosesTheInterval)
{
    RunCalls<double>(GetParam(), 1e-13);
    RunCalls<float>(GetParam(), 1e-5);
}

// In NeverSearchesBack, 0.5 with option 1 is evaluated by the cubic of interval 4, far outside its
// ends. A call outside the tolerance returns 0 and forgets the interval, so the next search starts
// from the first knot.
INSTANTIATE_TEST_SUITE_P(
    Rows, HermiteSearch,
    ::testing::Values(
        SearchRow{"FreshSearches", {{-1, 0.5, 1}, {-1, 1.5, 2}, {-1, 4, 4}, {-1, 0, 1}, {-1, 3, 3}, {-1, 2.999, 3}}},
        SearchRow{"NeverSearchesBack", {{-1, 3.5, 4}, {1, 0.5, 4}}},
        SearchRow{"NegativeOptionSearchesAfresh", {{-1, 3.5, 4}, {-1, 0.5, 1}}},
        SearchRow{"StepsForward", {{-1, 0.5, 1}, {1, 1.0, 1}, {1, 1.25, 2}, {1, 3.75, 4}}},
        SearchRow{"JustBelowTheFirstKnot", {{-1, -1e-7, 1}}},
        SearchRow{"BelowTheToleranceClearsTheInterval", {{-1, 3.5, 4}, {1, -1e-5, 0}, {1, 1.5, 2}}},
        SearchRow{"JustAboveTheLastKnot", {{-1, 4 + 4e-6, 4}, {-1, 4.0001, 0}, {1, 0.5, 1}}}),
    [](const ::testing::TestParamInfo<SearchRow>& info) { return info.param.name; });

template <class Real>
class HermiteCubic : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HermiteCubic, Precisions);

TYPED_TEST(HermiteCubic, ReproducesACubicEverywhereInTheRange)
{
    using Real = TypeParam;
    auto p = [](double x) { return 2 - 0.5 * x + 0.75 * x * x - 0.125 * x * x * x; };
    auto dp = [](double x) { return -0.5 + 1.5 * x - 0.375 * x * x; };
    const std::vector<double> knots{-2, -1.25, 0, 0.5, 2, 3.5, 5};
    std::vector<Real> XN, FN, GN;
    for (double k : knots) {
        XN.push_back(static_cast<Real>(k));
        FN.push_back(static_cast<Real>(p(k)));
        GN.push_back(static_cast<Real>(dp(k)));
    }
    const double tolerance = std::is_same_v<Real, float> ? 2e-5 : 1e-12;
    // The first call searches afresh; the later ones may continue forward because x rises from -2
    // to 5.
    int option = -1;
    for (int i = 0; i <= 140; ++i) {
        const double x = -2 + 0.05 * i;
        EXPECT_NEAR(HermiteValue<Real>(option, 7, XN, FN, GN, static_cast<Real>(x)), p(x), tolerance * 10) << x;
        option = 1;
    }
}

}  // namespace
