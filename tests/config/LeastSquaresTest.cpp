// The least-squares family: the parameter list, the inversion and its pivots, the spread of
// the covariance, the normal equations under each weight rule, the step's bookkeeping, fits
// of known curves (checked against closed forms and against scipy's curve_fit) and what each
// failure choice does with a singular matrix.
#include "config/LeastSquares.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::size_t At(int i, int j, int np) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * np; }

// y = a1 + a2 x.
void LineModel(float x, std::span<const float> a, float& y, std::span<float> dyda)
{
    y = a[0] + a[1] * x;
    dyda[0] = 1.0f;
    dyda[1] = x;
}

FitOptions Silent()
{
    FitOptions o = PeakFitOptions();
    o.onImproperList = FitFailure::Flag;
    o.onSingular = FitFailure::Flag;
    return o;
}

// ---- the parameter list ----

struct ListCase {
    const char* name;
    int ma, mfit;
    std::vector<int> given;     // the free entries
    std::vector<int> expected;  // the whole list after the set-up (when completed)
    FitStatus status;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ParameterList : public testing::TestWithParam<ListCase> {};

TEST_P(ParameterList, IsCompletedByTheSetUpOrRefused)
{
    const ListCase& c = GetParam();
    // One entry beyond the list that must never be written.
    std::vector<int> list(static_cast<std::size_t>(c.ma) + 1, -99);
    std::copy(c.given.begin(), c.given.end(), list.begin());
    std::vector<float> a(static_cast<std::size_t>(c.ma), 1.0f);
    const std::vector<float> x{0, 1, 2, 3, 4, 5, 6}, y{1, 2, 2, 3, 5, 4, 6}, s(7, 1.0f);
    // A model on which every parameter acts: a polynomial.
    MarquardtFit fit(PlainModel([](float xv, std::span<const float> p, float& yv, std::span<float> d) {
                         yv = 0;
                         float power = 1;
                         for (std::size_t j = 0; j < p.size(); ++j, power *= xv) {
                             yv += p[j] * power;
                             d[j] = power;
                         }
                     }),
                     Silent());
    float chisq = 0, lambda = -1.0f;
    const FitStatus status =
        fit.Step({x, y, s}, a, std::span<int>(list.data(), static_cast<std::size_t>(c.ma)), c.mfit, chisq, lambda);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(list.back(), -99);
    if (c.status == FitStatus::Done) {
        list.pop_back();
        EXPECT_EQ(list, c.expected);
    } else {
        EXPECT_EQ(lambda, -1.0f);
        EXPECT_EQ(a, std::vector<float>(static_cast<std::size_t>(c.ma), 1.0f));
    }
}

const ListCase kLists[] = {
    {"all_free_in_order", 5, 5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, FitStatus::Done},
    {"three_of_five", 5, 3, {3, 4, 5}, {3, 4, 5, 1, 2}, FitStatus::Done},
    {"two_of_four_unordered", 4, 2, {4, 2}, {4, 2, 1, 3}, FitStatus::Done},
    {"one_of_three", 3, 1, {2}, {2, 1, 3}, FitStatus::Done},
    {"index_listed_twice", 5, 3, {3, 3, 5}, {}, FitStatus::RepeatedIndex},
    {"index_beyond_the_parameters", 5, 2, {1, 7}, {}, FitStatus::IncompleteList},
    {"index_zero", 4, 2, {0, 2}, {}, FitStatus::IncompleteList},
};
INSTANTIATE_TEST_SUITE_P(Cases, ParameterList, testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterList, ARepeatedIndexPausesWithBothMessagesAndTheFitDoesNotStart)
{
    ConsoleCapture console("\n\n");
    std::vector<int> list{2, 2, 0, 0};
    std::vector<float> a{1, 1, 1, 1};
    const std::vector<float> x{0, 1, 2}, y{1, 2, 3}, s(3, 1.0f);
    MarquardtFit fit(PlainModel(LineModel), PeakFitOptions());
    float chisq = 0, lambda = -1.0f;
    // Two parameters used by the model, four in the vector.
    EXPECT_EQ(fit.Step({x, y, s}, a, list, 2, chisq, lambda), FitStatus::IncompleteList);
    EXPECT_EQ(console.Screen(), " Improper permutation 1 in LISTA\n Improper permutation 2 in LISTA\n");
    EXPECT_EQ(lambda, -1.0f);
}

TEST(ParameterList, AStopChoiceEndsTheProgramWithItsMessage)
{
    TempDirectory dir;
    std::vector<int> list{1, 1, 0};
    std::vector<float> a{1, 1, 1};
    const std::vector<float> x{0, 1, 2}, y{1, 2, 3}, s(3, 1.0f);
    MarquardtFit fit(PlainModel(LineModel), VanadiumFitOptions());
    float chisq = 0, lambda = -1.0f;
    const StopResult r = CaptureStop(dir, [&] { fit.Step({x, y, s}, a, list, 2, chisq, lambda); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Improper permutation 1 in LISTA"), std::string::npos) << r.output;
}

// ---- the inversion ----

struct InverseCase {
    const char* name;
    int n;
    std::vector<double> rows;  // row by row
};
void PrintTo(const InverseCase& c, std::ostream* os) { *os << c.name; }

class InvertMatrixTest : public testing::TestWithParam<InverseCase> {};

TEST_P(InvertMatrixTest, GivesTheInverseAndTheSolution)
{
    const InverseCase& c = GetParam();
    const int n = c.n, np = n + 2;  // a leading dimension larger than the matrix
    std::vector<float> m(static_cast<std::size_t>(np * np), 77.0f), b(static_cast<std::size_t>(np), 77.0f);
    std::vector<double> rhs(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) m[At(i, j, np)] = static_cast<float>(c.rows[(i - 1) * n + (j - 1)]);
        rhs[i - 1] = i - 0.5 * n;
        b[i - 1] = static_cast<float>(rhs[i - 1]);
    }
    ASSERT_EQ(InvertMatrix(m, n, np, b, 1), 0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double product = 0;
            for (int k = 1; k <= n; ++k) product += c.rows[(i - 1) * n + (k - 1)] * m[At(k, j, np)];
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 2e-5) << i << "," << j;
        }
    // A x = rhs, checked by substitution.
    for (int i = 1; i <= n; ++i) {
        double ax = 0;
        for (int k = 1; k <= n; ++k) ax += c.rows[(i - 1) * n + (k - 1)] * b[k - 1];
        EXPECT_NEAR(ax, rhs[i - 1], 2e-5);
    }
    // Storage outside the n x n block is left alone.
    for (int i = n + 1; i <= np; ++i) {
        EXPECT_EQ(m[At(i, 1, np)], 77.0f);
        EXPECT_EQ(b[i - 1], 77.0f);
    }
}

const InverseCase kInverses[] = {
    {"one_by_one", 1, {4}},
    {"two_by_two_with_a_tie", 2, {1, 2, 2, 1}},
    {"needs_row_exchanges", 3, {0, 2, 1, 1, 0, 3, 4, 1, 0}},
    {"symmetric_positive", 4, {4, 1, 0.5, 0.2, 1, 3, 0.3, 0.1, 0.5, 0.3, 2, 0.4, 0.2, 0.1, 0.4, 5}},
    {"five_mixed_signs", 5, {2, -1, 0, 3, 1, 1, 4, -2, 0, 1, 0, 1, 3, 1, -1, 3, 0, 1, 5, 2, 1, 1, -1, 2, 6}},
};
INSTANTIATE_TEST_SUITE_P(Cases, InvertMatrixTest, testing::ValuesIn(kInverses),
                         [](const auto& info) { return std::string(info.param.name); });

struct PivotCase {
    const char* name;
    int n;
    std::vector<float> rows;
    int status;
    std::vector<std::array<int, 2>> pivots;
};
void PrintTo(const PivotCase& c, std::ostream* os) { *os << c.name; }

class InvertMatrixPivots : public testing::TestWithParam<PivotCase> {};

TEST_P(InvertMatrixPivots, FollowTheScanOrder)
{
    const PivotCase& c = GetParam();
    std::vector<float> m(static_cast<std::size_t>(c.n * c.n)), b(static_cast<std::size_t>(c.n), 1.0f);
    for (int i = 1; i <= c.n; ++i)
        for (int j = 1; j <= c.n; ++j) m[At(i, j, c.n)] = c.rows[(i - 1) * c.n + (j - 1)];
    std::vector<std::array<int, 2>> pivots;
    EXPECT_EQ(InvertMatrix(m, c.n, c.n, b, 1, &pivots), c.status);
    EXPECT_EQ(pivots, c.pivots);
}

const PivotCase kPivots[] = {
    // |2| at (1,2) and (2,1): the later in row-by-row order wins; row 2 then moves to row 1.
    {"tie_goes_to_the_later_element", 2, {1, 2, 2, 1}, 0, {{2, 1}, {2, 2}}},
    {"largest_element_first", 3, {1, 0, 0, 0, 9, 0, 0, 0, 3}, 0, {{2, 2}, {3, 3}, {1, 1}}},
    // All zero: the last element scanned is taken, and it is a zero pivot.
    {"zero_matrix", 2, {0, 0, 0, 0}, 2, {{2, 2}}},
    {"dependent_rows", 2, {1, 2, 2, 4}, 2, {{2, 2}, {1, 1}}},
    {"not_a_number", 2, {NAN, NAN, NAN, NAN}, 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, InvertMatrixPivots, testing::ValuesIn(kPivots),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the covariance spread ----

TEST(ExpandCovariance, PutsEachEntryAtItsParametersAndZeroesTheFixedOnes)
{
    const int nca = 5, ma = 4;
    std::vector<float> c(nca * nca, 99.0f);
    // Free parameters 3 and 1 (in that order): reduced covariance [[5, 7], [7, 11]].
    c[At(1, 1, nca)] = 5;
    c[At(1, 2, nca)] = 7;
    c[At(2, 1, nca)] = 7;
    c[At(2, 2, nca)] = 11;
    const std::vector<int> list{3, 1, 2, 4};
    ExpandCovariance(c, nca, ma, list, 2);
    const float expected[4][4] = {{11, 0, 7, 0}, {0, 0, 0, 0}, {7, 0, 5, 0}, {0, 0, 0, 0}};
    for (int i = 1; i <= ma; ++i)
        for (int j = 1; j <= ma; ++j) EXPECT_EQ(c[At(i, j, nca)], expected[i - 1][j - 1]) << i << "," << j;
}

TEST(ExpandCovariance, ReordersAFullList)
{
    const int nca = 3;
    // Free parameters in the order 3, 1, 2; reduced matrix r(i, j) = 10 i + j, symmetric by
    // taking the upper triangle: the parameters' own covariance C(L(i), L(j)) = r(min, max).
    std::vector<float> c(nca * nca);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) c[At(i, j, nca)] = static_cast<float>(10 * std::min(i, j) + std::max(i, j));
    const std::vector<int> list{3, 1, 2};
    ExpandCovariance(c, nca, 3, list, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(c[At(list[i - 1], list[j - 1], nca)], static_cast<float>(10 * std::min(i, j) + std::max(i, j)));
}

// ---- the normal equations ----

struct NormalCase {
    const char* name;
    FitWeights weights;
    std::vector<float> sigma;
    std::vector<int> list;
    int mfit;
    std::vector<float> alpha;  // mfit x mfit, by columns
    std::vector<float> beta;
    float chisq;
};
void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class NormalEquationsTest : public testing::TestWithParam<NormalCase> {};

// The line a = (1, 1) on the points (0, 1), (1, 3), (2, 4): residuals 0, 1, 1. The expected
// sums are worked by hand from the weights of each row.
TEST_P(NormalEquationsTest, SumOverThePoints)
{
    const NormalCase& c = GetParam();
    FitOptions options = PeakFitOptions();
    options.weights = c.weights;
    MarquardtFit fit(PlainModel(LineModel), options);
    const std::vector<float> x{0, 1, 2}, y{1, 3, 4};
    std::vector<float> a{1, 1};
    std::vector<float> alpha(4, -1.0f), beta(2, -1.0f);
    float chisq = -1;
    fit.NormalEquations({x, y, c.sigma}, a, c.list, c.mfit, alpha, beta, 2, chisq);
    for (int j = 1; j <= c.mfit; ++j) {
        for (int k = 1; k <= c.mfit; ++k)
            EXPECT_FLOAT_EQ(alpha[At(j, k, 2)], c.alpha[(k - 1) * c.mfit + (j - 1)]) << j << "," << k;
        EXPECT_FLOAT_EQ(beta[j - 1], c.beta[j - 1]);
    }
    EXPECT_FLOAT_EQ(chisq, c.chisq);
}

const NormalCase kNormals[] = {
    // w = 1, 1/4, 1.
    {"inverse_square", FitWeights::InverseSquare, {1, 2, 1}, {1, 2}, 2, {2.25f, 2.25f, 2.25f, 4.25f}, {1.25f, 2.25f},
     1.25f},
    // w = 1, 0, 0 (errors -2 and 0 get no weight).
    {"positive_errors_only", FitWeights::PositiveInverseSquare, {1, -2, 0}, {1, 2}, 2, {1, 0, 0, 0}, {0, 0}, 0},
    // w = 1, 2, 1 as given.
    {"weights_as_given", FitWeights::AsGiven, {1, 2, 1}, {1, 2}, 2, {4, 4, 4, 6}, {3, 4}, 3},
    // Only the slope free: sums of w x^2 and w dy x.
    {"slope_alone", FitWeights::InverseSquare, {1, 2, 1}, {2, 1}, 1, {4.25f}, {2.25f}, 1.25f},
};
INSTANTIATE_TEST_SUITE_P(Cases, NormalEquationsTest, testing::ValuesIn(kNormals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalEquations, AModelMaySkipPoints)
{
    // At point 3 the model moves on to point 4: point 3's value is set against point 4's data
    // and the sums go on with point 5.
    MarquardtFit fit(
        [](int& point, float x, std::span<float> a, float& y, std::span<float> d) {
            y = a[0] * x;
            d[0] = x;
            if (point == 3) point = 4;
        },
        PeakFitOptions());
    const std::vector<float> x{1, 2, 3, 4, 5, 6}, y{2, 0, 100, 9, 12, 12}, s(6, 1.0f);
    std::vector<float> a{2};
    std::vector<float> alpha(1), beta(1);
    const std::vector<int> list{1};
    float chisq = 0;
    fit.NormalEquations({x, y, s}, a, list, 1, alpha, beta, 1, chisq);
    // Residuals: 2 - 2, 0 - 4, 9 - 6, 12 - 10, 12 - 12; x^2 of the abscissae used: 1, 4, 9, 25, 36.
    EXPECT_FLOAT_EQ(chisq, 0 + 16 + 9 + 4 + 0);
    EXPECT_FLOAT_EQ(alpha[0], 1 + 4 + 9 + 25 + 36);
    EXPECT_FLOAT_EQ(beta[0], 0 - 4 * 2 + 3 * 3 + 2 * 5 + 0);
}

// ---- the step ----

TEST(MarquardtStep, TheFirstCallStepsAndScalesLambda)
{
    const std::vector<float> x{0, 1, 2, 3}, y{1, 3, 5, 7}, s(4, 1.0f);
    MarquardtFit fit(PlainModel(LineModel));
    std::vector<int> list{1, 2};
    // From a = (0, 0) the step lowers chi-square: accepted.
    {
        std::vector<float> a{0, 0};
        float chisq = 0, lambda = -1;
        ASSERT_EQ(fit.Step({x, y, s}, a, list, 2, chisq, lambda), FitStatus::Done);
        EXPECT_FLOAT_EQ(lambda, 1e-4f);
        EXPECT_LT(chisq, 1 + 9 + 25 + 49);
        EXPECT_NE(a[1], 0.0f);
    }
    // From the exact line chi-square is 0 and cannot fall: rejected, chi-square kept.
    {
        std::vector<float> a{1, 2};
        float chisq = 5, lambda = -1;
        ASSERT_EQ(fit.Step({x, y, s}, a, list, 2, chisq, lambda), FitStatus::Done);
        EXPECT_FLOAT_EQ(lambda, 0.01f);
        EXPECT_EQ(chisq, 0.0f);
        EXPECT_EQ(a, (std::vector<float>{1, 2}));
        // Again rejected: lambda times 10 each time.
        ASSERT_EQ(fit.Step({x, y, s}, a, list, 2, chisq, lambda), FitStatus::Done);
        EXPECT_FLOAT_EQ(lambda, 0.1f);
    }
}

TEST(MarquardtStep, CovarianceOfALineIsTheClosedForm)
{
    // Weighted straight line: covariance = inverse of [[S, Sx], [Sx, Sxx]].
    const std::vector<float> x{0, 1, 2, 3, 4}, y{1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, s{0.5f, 1, 1, 2, 1};
    double S = 0, Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;
    for (int i = 0; i < 5; ++i) {
        const double w = 1.0 / (s[i] * s[i]);
        S += w;
        Sx += w * x[i];
        Sxx += w * x[i] * x[i];
        Sy += w * y[i];
        Sxy += w * x[i] * y[i];
    }
    const double det = S * Sxx - Sx * Sx;
    const double b0 = (Sxx * Sy - Sx * Sxy) / det, b1 = (S * Sxy - Sx * Sy) / det;
    // A third parameter the model ignores, fixed.
    MarquardtFit fit(PlainModel([](float xv, std::span<const float> a, float& yv, std::span<float> d) {
        yv = a[0] + a[1] * xv;
        d[0] = 1;
        d[1] = xv;
        d[2] = 3;  // a derivative that must be ignored: the parameter is fixed
    }));
    std::vector<float> a{0, 0, 42};
    std::vector<int> list{1, 2, 0};
    const FitSettling r = SettleFit(fit, {x, y, s}, a, list, 2, 200);
    ASSERT_TRUE(r.settled);
    EXPECT_NEAR(a[0], b0, 1e-4);
    EXPECT_NEAR(a[1], b1, 1e-4);
    EXPECT_EQ(a[2], 42.0f);
    const std::vector<float> kept = a;
    float chisq = r.chisq, lambda = 0;
    ASSERT_EQ(fit.Step({x, y, s}, a, list, 2, chisq, lambda), FitStatus::Done);
    EXPECT_EQ(a, kept);
    EXPECT_EQ(chisq, r.chisq);
    EXPECT_NEAR(fit.Covariance(1, 1), Sxx / det, 1e-5);
    EXPECT_NEAR(fit.Covariance(2, 2), S / det, 1e-5);
    EXPECT_NEAR(fit.Covariance(1, 2), -Sx / det, 1e-5);
    EXPECT_EQ(fit.Covariance(1, 2), fit.Covariance(2, 1));
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(fit.Covariance(3, j), 0.0f);
        EXPECT_EQ(fit.Covariance(j, 3), 0.0f);
    }
}

TEST(MarquardtStep, AWholeTrialAcceptanceKeepsWhatTheModelWroteIntoIt)
{
    // Parameter 2 is tied to twice parameter 1 by the model itself; y = a1 + a2 x.
    const FitModel tied = [](int&, float x, std::span<float> a, float& y, std::span<float> d) {
        a[1] = 2.0f * a[0];
        y = a[0] + a[1] * x;
        d[0] = 1 + 2 * x;
        d[1] = 0;
    };
    const std::vector<float> x{0, 1, 2, 3}, y{3, 9, 15, 21}, s(4, 1.0f);  // a1 = 3, a2 = 6
    for (const bool whole : {false, true}) {
        FitOptions options = PeakFitOptions();
        options.acceptWholeTrial = whole;
        MarquardtFit fit(tied, options);
        std::vector<float> a{1, 0};
        std::vector<int> list{1, 0};
        SettleFit(fit, {x, y, s}, a, list, 1, 200);
        EXPECT_NEAR(a[0], 3.0f, 1e-4);
        // The set-up call ties the caller's vector (to 2 x 1); later steps only when whole.
        EXPECT_NEAR(a[1], whole ? 6.0f : 2.0f, 1e-4) << whole;
    }
}

// ---- fits of known curves ----

struct PeakData {
    std::vector<float> x, y, s;
};

PeakData Peak(const std::array<float, 5>& p, float noise, unsigned seed)
{
    PeakData d;
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i <= 120; ++i) {
        const float x = 0.05f * i;
        d.x.push_back(x);
        const double clean = p[0] + p[1] * x + p[2] * std::exp(-p[3] * (x - p[4]) * (x - p[4]));
        d.y.push_back(static_cast<float>(clean + noise * normal(random)));
        d.s.push_back(noise > 0 ? noise : 1.0f);
    }
    return d;
}

struct PeakFitCase {
    const char* name;
    std::array<float, 5> truth;
    std::array<float, 5> start;
    int mfit;
    std::array<int, 5> list;
    float noise;
};
void PrintTo(const PeakFitCase& c, std::ostream* os) { *os << c.name; }

class PeakFit : public testing::TestWithParam<PeakFitCase> {};

TEST_P(PeakFit, RecoversTheParametersWithinTheirErrors)
{
    const PeakFitCase& c = GetParam();
    const PeakData d = Peak(c.truth, c.noise, 11);
    MarquardtFit fit(PlainModel(PeakModel));
    std::array<float, 5> a = c.start;
    std::array<int, 5> list = c.list;
    const FitSettling r = SettleFit(fit, {d.x, d.y, d.s}, a, list, c.mfit, 200);
    ASSERT_EQ(r.status, FitStatus::Done);
    ASSERT_TRUE(r.settled) << r.calls;
    for (int j = c.mfit; j < 5; ++j) EXPECT_EQ(a[list[j] - 1], c.start[list[j] - 1]) << "fixed " << list[j];
    if (c.noise == 0) {
        for (int j = 0; j < 5; ++j) EXPECT_NEAR(a[j], c.truth[j], 2e-3f * std::max(1.0f, std::fabs(c.truth[j]))) << j;
        return;
    }
    float chisq = r.chisq, lambda = 0;
    ASSERT_EQ(fit.Step({d.x, d.y, d.s}, a, list, c.mfit, chisq, lambda), FitStatus::Done);
    const int dof = static_cast<int>(d.x.size()) - c.mfit;
    // chi-square of a correct model: dof +- a few sqrt(2 dof).
    EXPECT_NEAR(r.chisq, dof, 4 * std::sqrt(2.0 * dof));
    for (int j = 0; j < c.mfit; ++j) {
        const int p = list[j];
        const float error = std::sqrt(fit.Covariance(p, p));
        EXPECT_GT(error, 0.0f);
        EXPECT_LT(std::fabs(a[p - 1] - c.truth[p - 1]), 4 * error) << "parameter " << p << " error " << error;
    }
}

const PeakFitCase kPeakFits[] = {
    {"background_and_peak", {2, 0.5f, 10, 8, 3}, {1.5f, 0, 8, 5, 2.8f}, 5, {1, 2, 3, 4, 5}, 0},
    {"background_and_peak_with_noise", {2, 0.5f, 10, 8, 3}, {1.5f, 0, 8, 5, 2.8f}, 5, {1, 2, 3, 4, 5}, 0.2f},
    {"peak_alone_background_fixed", {0, 0, 5, 3, 2.5f}, {0, 0, 4, 2, 2.2f}, 3, {3, 4, 5, 1, 2}, 0},
    {"peak_alone_with_noise", {0, 0, 5, 3, 2.5f}, {0, 0, 4, 2, 2.2f}, 3, {3, 4, 5, 1, 2}, 0.1f},
    {"fixed_width", {1, 0, 6, 4, 3.5f}, {0.5f, 0, 5, 4, 3.3f}, 4, {1, 2, 3, 5, 4}, 0.05f},
};
INSTANTIATE_TEST_SUITE_P(Cases, PeakFit, testing::ValuesIn(kPeakFits),
                         [](const auto& info) { return std::string(info.param.name); });

struct PeakModelCase {
    const char* name;
    float x;
    std::array<float, 5> a;
    float y;
    std::array<float, 5> dyda;
};
void PrintTo(const PeakModelCase& c, std::ostream* os) { *os << c.name; }
class PeakModelTest : public testing::TestWithParam<PeakModelCase> {};

TEST_P(PeakModelTest, ValueAndDerivatives)
{
    const PeakModelCase& c = GetParam();
    float y = 0;
    std::array<float, 5> d{};
    PeakModel(c.x, c.a, y, d);
    EXPECT_FLOAT_EQ(y, c.y);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(d[j], c.dyda[j], 1e-6f) << j;
    PeakParameters p{c.a};
    EXPECT_FLOAT_EQ(EvaluatePeak(p, c.x), c.y);
}

// At the centre e = 1; one unit away with k = ln 2, e = 1/2.
const PeakModelCase kPeakModels[] = {
    {"at_the_centre", 2, {1, 0.5f, 3, 4, 2}, 1 + 1 + 3, {1, 2, 1, 0, 0}},
    {"one_unit_right", 3, {1, 0.5f, 4, 0.6931472f, 2}, 1 + 1.5f + 2, {1, 3, 0.5f, -2, 2 * 4 * 0.6931472f * 0.5f}},
    {"one_unit_left", 1, {0, 0, 4, 0.6931472f, 2}, 2, {1, 1, 0.5f, -2, -2 * 4 * 0.6931472f * 0.5f}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PeakModelTest, testing::ValuesIn(kPeakModels),
                         [](const auto& info) { return std::string(info.param.name); });

// The same noisy peak fitted by scipy's curve_fit (absolute errors; Debian's python3-scipy, run by
// the system interpreter): the parameters and their
// errors agree to single precision.
TEST(PeakFit, AgreesWithScipy)
{
    const std::array<float, 5> truth{2, 0.5f, 10, 8, 3};
    const PeakData d = Peak(truth, 0.2f, 23);
    MarquardtFit fit(PlainModel(PeakModel));
    std::array<float, 5> a{1.5f, 0, 8, 5, 2.8f};
    std::array<int, 5> list{1, 2, 3, 4, 5};
    // Settled to the end: the stopping test of the peak fits ends early by design.
    float chisq = 0, lambda = -1;
    for (int i = 0; i < 60 && lambda < 1e6f; ++i)
        ASSERT_EQ(fit.Step({d.x, d.y, d.s}, a, list, 5, chisq, lambda), FitStatus::Done);
    lambda = 0;
    ASSERT_EQ(fit.Step({d.x, d.y, d.s}, a, list, 5, chisq, lambda), FitStatus::Done);

    TempDirectory dir;
    std::ostringstream data;
    data.precision(9);
    for (std::size_t i = 0; i < d.x.size(); ++i) data << d.x[i] << ' ' << d.y[i] << ' ' << d.s[i] << '\n';
    dir.Write("data.txt", data.str());
    dir.Write("fit.py",
              "import numpy as np\n"
              "from scipy.optimize import curve_fit\n"
              "x, y, s = np.loadtxt('data.txt', unpack=True)\n"
              "f = lambda x, a, b, c, k, x0: a + b * x + c * np.exp(-k * (x - x0) ** 2)\n"
              "p, cov = curve_fit(f, x, y, p0=[1.5, 0, 8, 5, 2.8], sigma=s, absolute_sigma=True)\n"
              "print(' '.join(repr(v) for v in list(p) + list(np.sqrt(np.diag(cov)))))\n");
    const std::string command = "cd '" + dir.path().string() + "' && /usr/bin/python3 fit.py > out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 with scipy is needed (python3-scipy): "
                                               << dir.Read("out.txt");
    std::istringstream out(dir.Read("out.txt"));
    for (int j = 1; j <= 5; ++j) {
        double p = 0;
        out >> p;
        EXPECT_NEAR(a[j - 1], p, 2e-5 * std::max(1.0, std::fabs(p))) << "parameter " << j;
    }
    for (int j = 1; j <= 5; ++j) {
        double e = 0;
        out >> e;
        EXPECT_NEAR(std::sqrt(fit.Covariance(j, j)), e, 1e-3 * e) << "error of parameter " << j;
    }
    ASSERT_TRUE(out) << dir.Read("out.txt");
}

// ---- failures ----

// A model on which parameter 2 has no effect: its row of the curvature matrix is zero.
void DeadParameterModel(float x, std::span<const float> a, float& y, std::span<float> d)
{
    y = a[0] * x;
    d[0] = x;
    d[1] = 0;
}

struct FailureCase {
    const char* name;
    FitOptions options;
    const char* keyboard;
    bool stops;
    FitStatus status;
    const char* screen;  // exactly what the screen gets
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SingularMatrix : public testing::TestWithParam<FailureCase> {};

TEST_P(SingularMatrix, EndsAsTheFitChose)
{
    const FailureCase& c = GetParam();
    TempDirectory dir;
    // A line typed at the pause must not be run: it would create this file.
    const std::string marker = (dir / "ran").string();
    std::string keyboard = c.keyboard;
    for (std::size_t at; (at = keyboard.find("MARKER")) != std::string::npos;) keyboard.replace(at, 6, marker);
    ConsoleCapture console(keyboard);
    MarquardtFit fit(PlainModel(DeadParameterModel), c.options);
    const std::vector<float> x{1, 2, 3}, y{2, 4, 6}, s(3, 1.0f);
    std::vector<float> a{1, 5};
    std::vector<int> list{1, 2};
    float chisq = 3, lambda = -1;
    FitStatus status = FitStatus::Done;
    const int end = ProgramEndStatus([&] { status = fit.Step({x, y, s}, a, list, 2, chisq, lambda); });
    EXPECT_EQ(end, c.stops ? 1 : -1);
    if (!c.stops) {
        EXPECT_EQ(status, c.status);
        // Nothing of the failed step is kept.
        EXPECT_EQ(a, (std::vector<float>{1, 5}));
        EXPECT_EQ(lambda, -1.0f);
        EXPECT_TRUE(std::isfinite(chisq));
    }
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find(c.screen), std::string::npos) << screen;
    if (!c.stops) {
        EXPECT_EQ(screen, c.screen);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

const FailureCase kFailures[] = {
    {"pause_resumes_on_an_empty_line", PeakFitOptions(), "\n", false, FitStatus::ZeroPivot, " Singular matrix 2\n"},
    {"pause_resumes_at_the_end_of_input", PeakFitOptions(), "", false, FitStatus::ZeroPivot, " Singular matrix 2\n"},
    {"pause_never_runs_the_typed_line", PeakFitOptions(), "touch MARKER\n\n", false, FitStatus::ZeroPivot,
     " Singular matrix 2\n Singular matrix 2\n"},
    {"stop_of_the_displacement_fit", DisplacementFitOptions(), "", true, FitStatus::ZeroPivot, "Singular matrix 2"},
    {"stop_of_the_vanadium_fit", VanadiumFitOptions(), "", true, FitStatus::ZeroPivot, "Singular matrix case 2"},
    {"silent_flag_of_the_slit_fit", SlitFitOptions(), "", false, FitStatus::ZeroPivot, ""},
    {"announced_flag_of_the_viewer", ViewerFitOptions(), "", false, FitStatus::ZeroPivot, " Singular matrix case 2\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SingularMatrix, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettleFit, StopsAtTheCallLimitAndAtAFailure)
{
    // The limit: a peak fit allowed one call, then one allowed enough.
    const PeakData d = Peak({0, 0, 5, 3, 2.5f}, 0, 1);
    for (const int limit : {1, 200}) {
        MarquardtFit fit(PlainModel(PeakModel));
        std::array<float, 5> a{0, 0, 4, 2, 2.2f};
        std::array<int, 5> list{3, 4, 5, 1, 2};
        const FitSettling r = SettleFit(fit, {d.x, d.y, d.s}, a, list, 3, limit);
        EXPECT_EQ(r.settled, limit > 1);
        if (limit == 1) {
            EXPECT_EQ(r.calls, 1);
        } else {
            EXPECT_GT(r.calls, 1);
            EXPECT_LT(r.calls, limit);
        }
    }
    // A failure ends it at once.
    MarquardtFit dead(PlainModel(DeadParameterModel), SlitFitOptions());
    const std::vector<float> x{1, 2}, y{1, 2}, s(2, 1.0f);
    std::vector<float> b{1, 1};
    std::vector<int> list2{1, 2};
    const FitSettling f = SettleFit(dead, {x, y, s}, b, list2, 2, 100);
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(f.status, FitStatus::ZeroPivot);
    EXPECT_FALSE(f.settled);
}

}  // namespace
