// CoverFit: the slit model against a plain double-precision evaluation and its derivatives
// against central differences, the fit recovering known parameters, agreement with scipy's
// least_squares on the same model, the detector ranges, and the program run as a user runs it.
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "reduction/CoverFit.h"
#include "reduction/MaskProfileModel.h"
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// The model written out in double precision: u = (l1 x - l2) / (1 - l3 x), slits at 2k with
// parallax (c - 30) / sqrt((c - 30)^2 + 10^4), Gaussians of width sum w_i (c - 30)^i within 3
// of u, background sum b_i x^i.
double Reference(double x, const std::vector<double>& a, const MaskCounts& n)
{
    // The list a holds amp, chm, then nlp position values, then the widths and the background. l1
    // to l3 enter u; a fourth or fifth position value has no effect on the result. With kTrue at x
    // = 500, u = (30 - 0.3) / (1 - 0.001), about 29.73, close to the middle slit at 30.
    const double u = (a[2] * x - a[3]) / (1 - a[4] * x);
    double g = 0;
    for (int k = 1; k <= 29; ++k) {
        const double c = 2.0 * k, r = c - 30;
        const double d = u - c - a[1] * r / std::sqrt(r * r + 10000);
        // The cut is on the distance itself, not on multiples of the width, and a slit at exactly
        // 3 is left out. The value rows depend on that: at u = 29 slit 32 must add nothing.
        if (std::fabs(d) >= 3) continue;
        // The width is a polynomial in the distance from the middle slit, so w0 alone is the width
        // at slit 30. It must not come out as 0, since the Gaussian below divides by it.
        double w = 0;
        for (int i = 0; i <= n.nsp; ++i) w += a[static_cast<std::size_t>(n.FirstW() + i)] * std::pow(r, i);
        // Dividing by w keeps the area of a slit's peak the same while its width changes, so amp
        // scales area, not height.
        g += std::exp(-0.5 * (d / w) * (d / w)) / w;
    }
    double y = a[0] * g;
    for (int i = 0; i <= n.nbp; ++i) y += a[static_cast<std::size_t>(n.FirstB() + i)] * std::pow(x, i);
    return y;
}

std::vector<float> Floats(const std::vector<double>& v) { return {v.begin(), v.end()}; }

// nlp counts the position values, but nsp and nbp are polynomial degrees, so a parameter list has
// 2 + nlp + (nsp + 1) + (nbp + 1) entries: Counts(3, 1, 1) goes with 9 values, Counts(4, 1, 1)
// with 10.
MaskCounts Counts(int nlp, int nsp, int nbp)
{
    MaskCounts n;
    n.ndet = 1;
    n.nlp = nlp;
    n.nsp = nsp;
    n.nbp = nbp;
    return n;
}

// amp, chm, l1, l2, l3, w0, w1, b0, b1 of a detector of 500 points 1.5 .. 999.5.
const std::vector<double> kTrue{2.0, 0.8, 0.06, 0.3, 2e-6, 0.45, 0.002, 1.0, 2e-4};
// Starting point for the fits, in the order of kTrue and near it. l3 and w1 start at 0, so a fit
// that frees them has to find them from nothing.
const std::vector<double> kStart{1.9, 0.6, 0.0601, 0.35, 0.0, 0.5, 0.0, 0.95, 1e-4};

// ---- the model ----

TEST(MaskSlits, ParallaxVanishesAtTheMiddleSlit)
{
    const SlitTable& s = Slits();
    EXPECT_EQ(s.centre[0], 2);
    EXPECT_EQ(s.centre[28], 58);
    // Slit k stands at index k - 1, so index 14 is the slit at 30. There c - 30 is 0 and the
    // parallax is exactly 0, hence the comparison without tolerance.
    EXPECT_EQ(s.parallax[14], 0);
    EXPECT_NEAR(s.parallax[0], -28 / std::sqrt(784.0 + 10000), 1e-7);
    EXPECT_NEAR(s.parallax[28], 28 / std::sqrt(784.0 + 10000), 1e-7);
    EXPECT_NEAR(s.parallax[28], 0.2696, 1e-4);
}

struct ValueCase {
    const char* name;
    std::vector<double> a;
    MaskCounts counts;
    double x, expected;
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

const double kE2 = std::exp(-2.0);
// The chm that shifts the outermost slit by exactly one: 28 / sqrt(784 + 10000) is about 0.2696,
// and its inverse about 3.709.
const double kChm = std::sqrt(784.0 + 10000) / 28;
// l1 = 1 and l2 = l3 = 0 in all four rows, which makes u equal to x and lets the expected values
// be worked out by hand. In the last row slit 56 lies about 2.07 from u, so the sum is about
// 1.118.
const ValueCase kValueCases[] = {
    // u = x; at x = 30 the middle slit is centred and slits 28 and 32 lie 2 away, width 1:
    // 3 (1 + 2 e^-2) + 0.5.
    {"MiddleSlitAndItsNeighbours", {3, 0, 1, 0, 0, 1, 0.5}, Counts(3, 0, 0), 30, 3 * (1 + 2 * kE2) + 0.5},
    // Width 2 at every slit: slits 28, 30, 32 at distances 1, 1, 3 (the last not counted) of
    // u = 29: (2 e^-1/8) / 2 each.
    {"SlitsWithinThreeOnly", {1, 0, 1, 0, 0, 2, 0}, Counts(3, 0, 0), 29, 2 * std::exp(-1.0 / 8) / 2},
    // Far beyond the last slit (58): the background 1 + 0.01 x alone.
    {"BackgroundAlone", {5, 0, 1, 0, 0, 1, 1, 0.01}, Counts(3, 0, 1), 100, 2.0},
    // Parallax: chm = sqrt(784 + 10^4) / 28 moves slit 58 by one, so u = 59 sits on it; slit 56
    // moves by 26 chm / sqrt(676 + 10^4) and lies 3 - that from u; slit 54 is beyond reach.
    {"ParallaxShift", {1, kChm, 1, 0, 0, 1, 0}, Counts(3, 0, 0), 59,
     1 + std::exp(-0.5 * std::pow(3 - 26 * kChm / std::sqrt(676.0 + 10000), 2))},
};

class MaskModelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MaskModelValue, MatchesTheHandValue)
{
    const ValueCase& c = GetParam();
    const MaskProfileModel model(c.counts);
    const std::vector<float> a = Floats(c.a);
    EXPECT_NEAR(model.Value(static_cast<float>(c.x), a), c.expected, 1e-5 * std::max(1.0, std::fabs(c.expected)));
    // Together with the line above, this ties Reference to the same hand values as the model; the
    // derivative and fit tests below build on Reference.
    EXPECT_NEAR(model.Value(static_cast<float>(c.x), a), Reference(c.x, c.a, c.counts), 1e-5 * std::max(1.0, c.expected));
}

INSTANTIATE_TEST_SUITE_P(CoverFit, MaskModelValue, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaskModelDerivatives, AgreeWithCentralDifferences)
{
    // Five position coefficients: the derivatives of l4 and l5 are 0.
    MaskCounts n = Counts(5, 1, 1);
    // The 0.7 and 0.1 are l4 and l5. Being nonzero, they would show up in y if the model used
    // them.
    std::vector<double> a{2.0, 0.8, 0.06, 0.3, 2e-6, 0.7, 0.1, 0.45, 0.002, 1.0, 2e-4};
    const MaskProfileModel model(n);
    for (const double x : {101.5, 333.5, 498.5, 777.5, 950.5}) {
        std::vector<float> dyda(a.size());
        float y = 0;
        model(static_cast<float>(x), Floats(a), y, dyda);
        EXPECT_NEAR(y, Reference(x, a, n), 1e-5 * std::fabs(y) + 1e-6) << "x " << x;
        for (std::size_t p = 0; p < a.size(); ++p) {
            // The step follows the size of the parameter, with a floor so that a value of 0 would
            // still get one. l3, at index 4, has a lower floor: at 2e-6 its step is 2e-12, in
            // proportion to its size, where the general floor would give 1e-9.
            const double h = 1e-6 * std::max(std::fabs(a[p]), p == 4 ? 1e-6 : 1e-3);
            std::vector<double> up = a, down = a;
            up[p] += h;
            down[p] -= h;
            // For l4 and l5 both evaluations are identical, so numeric is exactly 0 and the
            // absolute 1e-4 below is the whole tolerance.
            const double numeric = (Reference(x, up, n) - Reference(x, down, n)) / (2 * h);
            EXPECT_NEAR(dyda[p], numeric, 2e-3 * std::fabs(numeric) + 1e-4) << "x " << x << " parameter " << p + 1;
        }
    }
}

// ---- the parameter list and the ranges ----

TEST(MaskFitList, FreeAscendingThenFixedDescending)
{
    int free = -1;
    // Numbers in the list are one-based and a flag of 2 counts as not free: parameters 1 and 3 are
    // free, and 5, 4, 2 follow from the end. The free count tells where the first group stops.
    EXPECT_EQ(FitList(std::vector<int>{1, 0, 1, 2, 0}, free), (std::vector<int>{1, 3, 5, 4, 2}));
    EXPECT_EQ(free, 2);
    EXPECT_EQ(FitList(std::vector<int>{0, 0, 0}, free), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(free, 0);
}

// The first five numbers go into FindDetectorRange, the last four are expected back. q counts
// detectors from 0; first and last count points from 1 over the whole block, not within the
// detector.
struct RangeCase {
    const char* name;
    int n, ninrow, q, x1, x2;
    int step, offset, first, last;
};

std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.name; }

// Blocks of x = 2j - 0.5: m = n / ninrow points per detector, step 2, offset 2 m q; x1 counts
// raw channels from the detector's start, so x1 = 100 selects point 50 of the detector.
const RangeCase kRangeCases[] = {
    {"FirstDetectorOfFour", 2000, 4, 0, 100, 900, 2, 0, 50, 450},
    {"ThirdDetectorOfFour", 2000, 4, 2, 100, 900, 2, 2000, 1050, 1450},
    {"HalfPointRoundsAway", 2000, 4, 1, 101, 103, 2, 1000, 551, 552},
    {"RangeCutAtTheBlockEnd", 2000, 4, 3, 100, 5000, 2, 3000, 1550, 2000},
    {"RangeCutAtTheBlockStart", 1000, 1, 0, -50, 20, 2, 0, 1, 10},
    {"EmptyRange", 2000, 4, 0, 300, 100, 2, 0, 150, 50},
};

class MaskRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MaskRange, SelectsThePointsOfTheDetector)
{
    const RangeCase& c = GetParam();
    std::vector<float> x;
    for (int j = 1; j <= c.n + 1; ++j) x.push_back(2.0f * static_cast<float>(j) - 0.5f);
    const DetectorRange r = FindDetectorRange(x, c.n, c.ninrow, c.q, c.x1, c.x2, 1);
    EXPECT_EQ(r.points, c.n / c.ninrow);
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.offset, c.offset);
    // The ends are (x1 + offset) / step and (x2 + offset) / step, rounded and cut to the block.
    // For the third detector (100 + 2000) / 2 = 1050; with 101 + 1000 the half in 550.5 goes up to
    // 551; -50 / 2 = -25 becomes 1. A range with x1 above x2 is not swapped and gives first above
    // last.
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.last, c.last);
}

INSTANTIATE_TEST_SUITE_P(CoverFit, MaskRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the fit ----

struct Profile {
    std::vector<float> x, y, e;
};

// 500 points at 1.5 .. 999.5 from the true parameters, error 0.02, plus a fixed pseudo-noise
// of that size when asked.
Profile MakeProfile(const std::vector<double>& a, const MaskCounts& n, bool noise)
{
    Profile p;
    for (int j = 1; j <= 500; ++j) {
        const double x = 2.0 * j - 0.5;
        // The sine jumps about from point to point like noise but repeats exactly from run to run.
        // Its amplitude is 0.02 * 1.3 = 0.026, a root mean square of about 0.018, near the stated
        // error.
        const double wobble = noise ? 0.02 * std::sin(12.9898 * j) * 1.3 : 0.0;
        p.x.push_back(static_cast<float>(x));
        p.y.push_back(static_cast<float>(Reference(x, a, n) + wobble));
        p.e.push_back(0.02f);
    }
    return p;
}

// One flag per parameter in the order of kTrue; 1 is free and 0 fixed. The second row therefore
// fixes chm and b1, and the last row frees l1, l2 and l3 alone.
struct RecoveryCase {
    const char* name;
    std::vector<int> flags;
};

std::ostream& operator<<(std::ostream& out, const RecoveryCase& c) { return out << c.name; }

const RecoveryCase kRecoveryCases[] = {
    {"EveryParameterFree", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"ChmAndSlopeFixed", {1, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"PositionOnly", {0, 0, 1, 1, 1, 0, 0, 0, 0}},
};

class MaskFitRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(MaskFitRecovery, FindsTheGeneratingParametersAndKeepsTheFixedOnes)
{
    const RecoveryCase& c = GetParam();
    const MaskCounts n = Counts(3, 1, 1);
    const Profile p = MakeProfile(kTrue, n, false);
    // A fixed parameter starts (and must stay) at its true value; free ones start perturbed.
    std::vector<float> start(kTrue.size());
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = static_cast<float>(c.flags[i] == 1 ? kStart[i] : kTrue[i]);
    const MaskFitOutcome fit = FitMaskDetector({p.x, p.y, p.e}, n, start, c.flags);
    ASSERT_TRUE(fit.ended) << "status " << static_cast<int>(fit.status);
    EXPECT_GE(fit.iterations, 5);
    // Without hooks a fit ends at iteration 21 at the latest; check mode can go beyond it, as
    // CheckModeAsksEveryFifthIteration shows.
    EXPECT_LE(fit.iterations, 21);
    EXPECT_LT(fit.chisq, 1e-2);
    for (std::size_t i = 0; i < kTrue.size(); ++i) {
        if (c.flags[i] != 1) {
            EXPECT_EQ(fit.values[i], start[i]) << "fixed parameter " << i + 1;
            EXPECT_EQ(fit.errors[i], 0.0f) << "fixed parameter " << i + 1;
        } else {
            EXPECT_NEAR(fit.values[i], kTrue[i], 1e-3 * std::fabs(kTrue[i]) + 1e-7) << "parameter " << i + 1;
            EXPECT_GT(fit.errors[i], 0.0f) << "parameter " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CoverFit, MaskFitRecovery, ::testing::ValuesIn(kRecoveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaskFit, AFreeFourthPositionCoefficientMeetsASingularMatrix)
{
    const MaskCounts n = Counts(4, 1, 1);
    // The 0.0 after 2e-6 is l4. It is free below, yet the model does not depend on it, so its
    // derivatives are 0 at every point and the fit matrix gets a row and a column of zeros.
    std::vector<double> truth{2.0, 0.8, 0.06, 0.3, 2e-6, 0.0, 0.45, 0.002, 1.0, 2e-4};
    const Profile p = MakeProfile(truth, n, false);
    const std::vector<float> start = Floats(truth);
    const std::vector<int> flags{1, 0, 1, 1, 0, 1, 1, 0, 1, 0};
    const MaskFitOutcome fit = FitMaskDetector({p.x, p.y, p.e}, n, start, flags);
    EXPECT_FALSE(fit.ended);
    EXPECT_NE(fit.status, FitStatus::Done);
    // Even a start at the true values does not help: the fit fails before its first iteration and
    // hands the start back unchanged.
    EXPECT_EQ(fit.values, start);
    EXPECT_EQ(fit.iterations, 0);
}

// What of an ended fit is not finite is named in the message that keeps the starting values.
struct NonFiniteCase {
    const char* name;
    float chisq, value, error;
    const char* parts;
};
void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteParts : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteParts, NameWhatIsNotFinite)
{
    const NonFiniteCase& c = GetParam();
    MaskFitOutcome fit;
    fit.ended = true;
    fit.chisq = c.chisq;
    // One place in values and one in errors take the tested number; their neighbours are finite,
    // so one bad entry has to be enough to name the whole group.
    fit.values = {1.0f, c.value, 0.5f};
    fit.errors = {0.1f, 0.2f, c.error};
    EXPECT_EQ(NonFiniteFitParts(fit), c.parts);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN and infinities of either sign count as not finite. The parts are joined as in prose: "and"
// before the last, and a comma between the first two of three.
INSTANTIATE_TEST_SUITE_P(
    CoverFit, NonFiniteParts,
    ::testing::Values(NonFiniteCase{"AllFinite", 2.5f, 0.3f, 0.01f, ""},
                      NonFiniteCase{"OnlyAnError", 2.5f, 0.3f, kInf, "errors"},
                      NonFiniteCase{"OnlyAValue", 2.5f, kNaN, 0.01f, "values"},
                      NonFiniteCase{"OnlyChiSquare", kNaN, 0.3f, 0.01f, "chi-square"},
                      NonFiniteCase{"ChiSquareAndAnError", kInf, 0.3f, kNaN, "chi-square and errors"},
                      NonFiniteCase{"Everything", kNaN, -kInf, kNaN, "chi-square, values and errors"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskFit, CheckModeAsksEveryFifthIteration)
{
    const MaskCounts n = Counts(3, 1, 1);
    const Profile p = MakeProfile(kTrue, n, true);
    std::vector<int> asked;
    int progress = 0;
    MaskFitHooks hooks;
    // The fit reports through progress before it asks, so asked already holds the current
    // iteration when askContinue runs. Iteration 0 is reported too but not recorded, hence 6
    // reports against 5 questions.
    hooks.progress = [&](int iteration, float, std::span<const float>) {
        ++progress;
        if (iteration > 0) asked.push_back(iteration);
    };
    // Returning false at the fifth question, iteration 25, is what ends the fit; true at
    // iterations 5 to 20 lets it run on past the automatic limit.
    hooks.askContinue = [&] { return asked.size() < 5; };
    const MaskFitOutcome fit =
        FitMaskDetector({p.x, p.y, p.e}, n, Floats(kStart), std::vector<int>(9, 1), hooks);
    ASSERT_TRUE(fit.ended);
    // Beyond the automatic limit of 21: asked at 5, 10, .. 25, stopped by the fifth answer.
    EXPECT_EQ(asked, (std::vector<int>{5, 10, 15, 20, 25}));
    EXPECT_EQ(progress, 6);
    EXPECT_EQ(fit.iterations, 25);
}

// The same data, model and free parameters through scipy's least_squares.
TEST(MaskFitOracle, AgreesWithScipyLeastSquares)
{
    // The system's interpreter, which the Debian scipy package serves, before any other on the path.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((python + " -c 'import scipy.optimize' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "python3 with scipy is not installed";
    const MaskCounts n = Counts(3, 1, 1);
    const Profile p = MakeProfile(kTrue, n, true);
    // l3 fixed at 0 and w1 at 0.001: neither is the generating value, so the minimum moves.
    std::vector<float> start = Floats(kStart);
    start[6] = 0.001f;
    // Entries 4 and 6, l3 and w1, are fixed. The same flags go into the file for the script, so
    // both fits search the same seven parameters.
    const std::vector<int> flags{1, 1, 1, 1, 0, 1, 0, 1, 1};
    const MaskFitOutcome fit = FitMaskDetector({p.x, p.y, p.e}, n, start, flags);
    ASSERT_TRUE(fit.ended);

    TempDirectory dir;
    {
        // The enclosing braces close the stream before the script starts, so the whole file is
        // written by then. Nine significant digits are enough to bring a float back exactly, so
        // both sides start from the same numbers.
        std::ofstream in(dir / "fit.in");
        in.precision(9);
        in << n.nlp << " " << n.nsp << " " << n.nbp << "\n";
        for (const float v : start) in << v << " ";
        in << "\n";
        for (const int f : flags) in << f << " ";
        in << "\n";
        for (std::size_t i = 0; i < p.x.size(); ++i) in << p.x[i] << " " << p.y[i] << " " << p.e[i] << "\n";
    }
    const std::string command = python + " " + std::string(HVZP_SOURCE_DIR) + "/tests/reduction/mask_fit_oracle.py " +
                                (dir / "fit.in").string() + " > " + (dir / "fit.out").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream out(dir.Read("fit.out"));
    std::vector<double> oracle;
    for (double v; out >> v;) oracle.push_back(v);
    ASSERT_EQ(oracle.size(), start.size());
    for (std::size_t i = 0; i < oracle.size(); ++i) {
        if (flags[i] != 1) {
            EXPECT_EQ(fit.values[i], start[i]);
            EXPECT_FLOAT_EQ(static_cast<float>(oracle[i]), start[i]);
            continue;
        }
        // Within a twentieth of the parameter's standard error.
        EXPECT_NEAR(fit.values[i], oracle[i], 0.05 * fit.errors[i]) << "parameter " << i + 1;
    }
}

// ---- the program ----

std::string Join(const std::vector<double>& values)
{
    std::ostringstream out;
    out.precision(9);
    for (const double v : values) out << " " << v;
    return out.str();
}

// A mask parameter file written by hand: per detector the values (l3 as 1024 l3), the flags
// and the range; nlp 3, nsp 1, nbp 1.
struct HandDetector {
    std::vector<double> values;
    std::vector<int> flags;
    int x1, x2;
};

std::string HandMaskFile(const std::vector<HandDetector>& detectors, int ninrow, int nlp = 3)
{
    std::ostringstream out;
    out << "  " << detectors.size() << "  " << nlp << "  1  1  " << ninrow << "\t! ndet nlp nsp nbp ninrow\n";
    int d = 0;
    for (const HandDetector& h : detectors) {
        std::vector<double> l(h.values.begin() + 2, h.values.begin() + 2 + nlp);
        // The file holds 1024 times l3, so 2e-6 is written as 0.002048. l is a copy, and the
        // detector's own values stay as they are.
        l[2] *= 1024;
        // The 3 and 1.5 stand where the iteration count and chi-square go. Tests that expect 0 and
        // 0.0 after a run thus see that the program wrote them anew. A detector takes eight lines,
        // which Results counts on.
        out << ++d << " 3 1.5" << Join({h.values[0], h.values[1]}) << "\n errors\n" << Join(l) << "\n errors\n"
            << Join({h.values[static_cast<std::size_t>(nlp + 2)], h.values[static_cast<std::size_t>(nlp + 3)]})
            << "\n errors\n"
            << Join({h.values[static_cast<std::size_t>(nlp + 4)], h.values[static_cast<std::size_t>(nlp + 5)]})
            << "\n errors\n";
    }
    // Flags come after the values of all detectors, and the ranges after all flags, so they need
    // loops of their own. f writes one line per group: amp and chm, positions, widths, background.
    for (const HandDetector& h : detectors) {
        const auto f = [&](std::size_t from, std::size_t count) {
            for (std::size_t i = from; i < from + count; ++i) out << " " << h.flags[i];
            out << "\n";
        };
        f(0, 2);
        f(2, static_cast<std::size_t>(nlp));
        f(static_cast<std::size_t>(nlp + 2), 2);
        f(static_cast<std::size_t>(nlp + 4), 2);
    }
    for (const HandDetector& h : detectors) out << " " << h.x1 << " " << h.x2 << "\n";
    return out.str();
}

// The fixed detector's parameters.
const std::vector<double> kFixed{1.5, 0.2, 0.05, -0.5, 0.0, 0.6, 0.001, 0.8, -1e-4};

class CoverFitRun : public ::testing::Test {
protected:
    TempDirectory dir;
    MaskCounts counts = Counts(3, 1, 1);

    // Blocks of 2 x 500 points at x = 2j - 0.5: the first detector of each block from the
    // true parameters, the second from kFixed, error 0.02.
    void WriteProfiles(int blocks = 1)
    {
        std::vector<Spectrum> all;
        for (int b = 1; b <= blocks; ++b) {
            std::vector<float> x, y, e;
            for (int j = 1; j <= 1000; ++j) {
                const double xj = 2.0 * j - 0.5;
                x.push_back(static_cast<float>(xj));
                // The second detector starts at raw x 1001.5, and subtracting 1000 brings its
                // points back to 1.5 .. 999.5, the coordinate its parameters refer to.
                y.push_back(static_cast<float>(j <= 500 ? Reference(xj, kTrue, counts)
                                                        : Reference(xj - 1000, kFixed, counts)));
                e.push_back(0.02f);
            }
            all.push_back(spectra::Block(x, y, e, "mask-user", "profile " + std::to_string(b), b));
        }
        spectra::WriteFile(dir / "mask.DAT", all);
    }

    std::string StandardMask(int detectors = 2)
    {
        std::vector<HandDetector> d{{kStart, std::vector<int>(9, 1), 1, 1000},
                                    {kFixed, std::vector<int>(9, 0), 100, 900},
                                    {kFixed, std::vector<int>(9, 0), 100, 900}};
        // With 2 the third entry is dropped. With 3 it is kept, and since two detectors go in a
        // block it is alone in block 2.
        d.resize(static_cast<std::size_t>(detectors));
        return HandMaskFile(d, 2);
    }

    ProgramRun Run(const std::string& answers)
    {
        return RunBuiltProgram("CoverFit", {}, answers, dir.path(), {{"HVZP_FORMAT", "TEXT"}});
    }

    // The iteration count and chi-square of detector d as written.
    std::pair<int, double> Results(int d)
    {
        const std::vector<std::string> lines = SplitLines(dir.Read("mask.MSK"));
        std::istringstream line(lines[static_cast<std::size_t>(1 + 8 * (d - 1))]);
        int number = 0, iterations = -1;
        double chisq = -1;
        line >> number >> iterations >> chisq;
        EXPECT_EQ(number, d);
        return {iterations, chisq};
    }
};

TEST_F(CoverFitRun, FitsTheFreeDetectorAndEvaluatesTheFixedOne)
{
    WriteProfiles();
    dir.Write("mask.MSK", StandardMask());
    // A typed extension gives way to each file's own.
    const ProgramRun run = Run("mask.DAT\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* text :
         {"     program CoverFit  (v3.2)", " Enter mask filename [.MSK] >", "Reading mask parameters from file mask.MSK",
          "Reading experimental data from file mask.DAT", "Opening fitted profile file mask.FIT",
          " Check each detector ? T/[F] >", " Det Iter      chisq      amp       chm", " Fitted parameters ",
          " No free parameters for detector 2", "Opening new mask parameters file mask.MSK"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    EXPECT_EQ(run.output.find("Continue iterations"), std::string::npos);

    const MaskParameters written = ReadMaskParameters(dir.Read("mask.MSK"), "mask.MSK");
    ASSERT_EQ(written.detectors.size(), 2u);
    for (std::size_t i = 0; i < kTrue.size(); ++i) {
        // kTrue holds l3 itself, so this also checks that reading undoes the factor 1024 of the
        // file.
        EXPECT_NEAR(written.detectors[0].values[i], kTrue[i], 1e-3 * std::fabs(kTrue[i]) + 1e-8) << i + 1;
        EXPECT_NEAR(written.detectors[1].values[i], kFixed[i], 1e-5 * std::fabs(kFixed[i]) + 1e-8) << i + 1;
    }
    EXPECT_EQ(written.detectors[1].flags, std::vector<int>(9, 0));
    EXPECT_EQ(written.detectors[1].x1, 100);
    EXPECT_EQ(written.detectors[1].x2, 900);
    const auto [iterations, chisq] = Results(1);
    EXPECT_GE(iterations, 5);
    EXPECT_LE(iterations, 21);
    EXPECT_LT(chisq, 0.01);
    // A detector with no free parameters is evaluated but not fitted, and the 3 and 1.5 it came
    // with are replaced by zeros.
    EXPECT_EQ(Results(2), (std::pair<int, double>{0, 0.0}));

    // The fitted profile: the model over each range (points 1..500 and 550..950), 0 elsewhere.
    const Spectrum fit = spectra::Read(dir / "mask.FIT", 1);
    ASSERT_EQ(fit.n, 1000);
    EXPECT_EQ(fit.spectrumNumber, 1);
    EXPECT_EQ(fit.title, "profile 1");
    for (int j = 1; j <= 1000; ++j) {
        const std::size_t i = static_cast<std::size_t>(j - 1);
        const double x = 2.0 * j - 0.5;
        EXPECT_FLOAT_EQ(fit.x[i], static_cast<float>(x));
        EXPECT_EQ(fit.e[i], 1.0f) << j;
        double expected = 0;
        if (j <= 500) expected = Reference(x, kTrue, counts);
        // The range 100 to 900 counts from the start of the second detector: (100 + 1000) / 2 =
        // 550 and (900 + 1000) / 2 = 950. The detector's first 49 and last 50 points stay 0.
        if (j >= 550 && j <= 950) expected = Reference(x - 1000, kFixed, counts);
        EXPECT_NEAR(fit.y[i], expected, 2e-3 * std::fabs(expected) + 1e-4) << "point " << j;
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"mask.DAT", "mask.FIT", "mask.MSK"}));
}

TEST_F(CoverFitRun, CheckModeAsksEveryFifthIteration)
{
    WriteProfiles();
    dir.Write("mask.MSK", StandardMask());
    // The t turns on check mode, the empty line accepts going on at iteration 5, and F stops the
    // fit at iteration 10: two questions and a count of 10.
    const ProgramRun run = Run("mask\nt\n\nF\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t asked = 0;
    for (auto at = run.output.find(" Continue iterations ? [T]/F >"); at != std::string::npos;
         at = run.output.find(" Continue iterations ? [T]/F >", at + 1))
        ++asked;
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(Results(1).first, 10);
}

TEST_F(CoverFitRun, TheLastIncompleteBlockIsFittedButNotWrittenAsAProfile)
{
    WriteProfiles(2);
    dir.Write("mask.MSK", StandardMask(3));
    const ProgramRun run = Run("mask\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" No free parameters for detector 3"), std::string::npos) << run.output;
    EXPECT_EQ(ReadMaskParameters(dir.Read("mask.MSK"), "mask.MSK").detectors.size(), 3u);
    Spectrum s;
    std::string format = "TEXT";
    int status = 0;
    // Block 2 exists in the profiles but must not be in the fitted file, because detector 3 fills
    // one half of it and there is no fourth detector for the other.
    ReadSpectrum(s, (dir / "mask.FIT").string(), 2, format, status);
    EXPECT_EQ(status, kSpectrumNoBlock);
}

TEST_F(CoverFitRun, AFreeFourthPositionCoefficientEndsTheDetectorsFit)
{
    WriteProfiles();  // the profile of the nine true parameters (three position coefficients)
    // Changed after WriteProfiles, which must still evaluate kTrue with three position values.
    // From here Reference reads start, which has l4 as its sixth value.
    counts = Counts(4, 1, 1);
    std::vector<double> start{1.9, 0.6, 0.0601, 0.35, 0.0, 0.0, 0.5, 0.0, 0.95, 1e-4};
    std::vector<int> flags{1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    // With one detector per block all 1000 points belong to it, but channels 1 to 1000 at a step
    // of 2 reach only as far as point 500.
    dir.Write("mask.MSK", HandMaskFile({{start, flags, 1, 1000}}, 1, 4));
    const ProgramRun run = Run("mask\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Singular matrix"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" Fitted parameters "), std::string::npos) << run.output;
    const MaskParameters written = ReadMaskParameters(dir.Read("mask.MSK"), "mask.MSK");
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(written.detectors[0].values[i], start[i], 1e-5 * std::fabs(start[i]) + 1e-8) << i + 1;
    EXPECT_EQ(Results(1), (std::pair<int, double>{0, 0.0}));
    // Its profile is that of the values kept, over its range (points 1..500 of one detector of 1000).
    const Spectrum fit = spectra::Read(dir / "mask.FIT", 1);
    for (int j = 1; j <= 1000; j += 37) {
        const double expected = j <= 500 ? Reference(2.0 * j - 0.5, start, counts) : 0.0;
        EXPECT_NEAR(fit.y[static_cast<std::size_t>(j - 1)], expected, 1e-4) << j;
    }
}

TEST_F(CoverFitRun, AZeroWidthKeepsTheStartingValuesAndAReadableFile)
{
    WriteProfiles();
    std::vector<double> start = kStart;
    start[5] = 0;  // w0 = 0: every slit of zero width
    // With w0 and w1 both 0 the width is 0 at each slit. In the formula of Reference a slit off
    // its centre then gives 0 / 0, which is not a number, so the fit has to give up and keep such
    // values out of the file.
    start[6] = 0;
    dir.Write("mask.MSK", HandMaskFile({{start, std::vector<int>(9, 1), 1, 1000},
                                        {kFixed, std::vector<int>(9, 0), 100, 900}},
                                       2));
    const ProgramRun run = Run("mask\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(" Fitted parameters "), std::string::npos) << run.output;
    const MaskParameters written = ReadMaskParameters(dir.Read("mask.MSK"), "mask.MSK");
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(written.detectors[0].values[i], start[i], 1e-5 * std::fabs(start[i]) + 1e-8) << i + 1;
    EXPECT_EQ(Results(1), (std::pair<int, double>{0, 0.0}));
}

// A flat profile of zeros is met by every amplitude of 0 (chi-square 0): the fit is singular,
// the starting values stay, and no number that is not finite reaches the parameter or
// profile files.
struct SingularCase {
    const char* name;
    float level;  // every point of the profile
    float error;
    const char* message;  // what is said of the fit
};

std::ostream& operator<<(std::ostream& out, const SingularCase& c) { return out << c.name; }

class CoverFitSingular : public CoverFitRun, public ::testing::WithParamInterface<SingularCase> {};

// When amp reaches 0 the derivatives by chm, the positions and the widths vanish with it, since
// all of them carry amp as a factor; that leaves the matrix singular.
TEST_P(CoverFitSingular, KeepsTheStartingValues)
{
    const SingularCase& c = GetParam();
    std::vector<float> x, y, e;
    for (int j = 1; j <= 1000; ++j) {
        x.push_back(2.0f * static_cast<float>(j) - 0.5f);
        y.push_back(c.level);
        e.push_back(c.error);
    }
    spectra::WriteFile(dir / "mask.DAT", {spectra::Block(x, y, e, "mask-user", "flat", 1)});
    dir.Write("mask.MSK", StandardMask());
    const ProgramRun run = Run("mask\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" Fitted parameters "), std::string::npos) << run.output;
    for (const char* file : {"mask.MSK", "mask.FIT"}) {
        std::string text = dir.Read(file);
        // Lower case first, because a number that is not finite may be printed as nan, NaN, inf or
        // INF. The plain search also means that no other word in the two files may contain these
        // letters.
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(text.find("nan"), std::string::npos) << file;
        EXPECT_EQ(text.find("inf"), std::string::npos) << file;
    }
    const MaskParameters written = ReadMaskParameters(dir.Read("mask.MSK"), "mask.MSK");
    for (std::size_t i = 0; i < kStart.size(); ++i)
        EXPECT_NEAR(written.detectors[0].values[i], kStart[i], 1e-5 * std::fabs(kStart[i]) + 1e-8) << i + 1;
    EXPECT_EQ(Results(1), (std::pair<int, double>{0, 0.0}));
}

INSTANTIATE_TEST_SUITE_P(Flat, CoverFitSingular,
                         ::testing::Values(SingularCase{"Zeros", 0.0f, 0.02f,
                                                       "Singular matrix 2: the fit of detector 1 ends; its starting "
                                                       "values are kept"}),
                         [](const ::testing::TestParamInfo<SingularCase>& info) { return std::string(info.param.name); });

struct FitStopCase {
    const char* name;
    std::string mask;  // the .MSK text; empty: none
    int points;        // of the profile block (0: no profile file)
    bool flatX;
    std::string answers;
    std::vector<std::string> messages;
    // Links made before the run (name, target): a device in place of a file.
    std::vector<std::pair<std::string, std::string>> links = {};
};

std::ostream& operator<<(std::ostream& out, const FitStopCase& c) { return out << c.name; }

class CoverFitStops : public CoverFitRun, public ::testing::WithParamInterface<FitStopCase> {};

TEST_P(CoverFitStops, LeaveTheFilesAsTheyWere)
{
    const FitStopCase& c = GetParam();
    // The word standard in a row stands for the two-detector file, as StandardMask is a fixture
    // member and cannot be called where the table is built.
    const std::string mask = c.mask == "standard" ? StandardMask() : c.mask;
    if (!mask.empty()) dir.Write("mask.MSK", mask);
    if (c.points > 0) {
        std::vector<float> x, y, e;
        for (int j = 1; j <= c.points; ++j) {
            x.push_back(c.flatX ? 1.5f : 2.0f * static_cast<float>(j) - 0.5f);
            y.push_back(1);
            e.push_back(0.02f);
        }
        spectra::WriteFile(dir / "mask.DAT", {spectra::Block(x, y, e, "u", "t", 1)});
    }
    // create_symlink takes the target first and the link's name second. The links are made before
    // the listing below, so that listing counts them.
    for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir / name);
    const std::vector<std::string> before = dir.Names();
    const ProgramRun run = Run(c.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& message : c.messages) EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_EQ(dir.Names(), before);
    if (!mask.empty()) {
        EXPECT_EQ(dir.Read("mask.MSK"), mask);
    }
    // The listing compares names alone, so this catches a link that was swapped for a plain file
    // of the same name.
    for (const auto& [name, target] : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
}

// In DetectorOfOnePoint 3 points over 2 detectors leave 3 / 2 = 1 point for each. On Linux a write
// to /dev/full fails as on a full disk, and a read gives endless zeros. The last row also fixes an
// order: the profiles must be written out before the parameter file is replaced.
const FitStopCase kFitStops[] = {
    {"NoParameterFile", "", 1000, false, "mask\n\n", {"Cannot open mask parameter file mask.MSK"}},
    {"FirstLineOfFourNumbers", "  2  3  1  1\n", 1000, false, "mask\n\n",
     {"Mask parameter file mask.MSK, line 1: the first line must begin with five numbers"}},
    {"ThirteenDetectors", " 13  3  1  1  2\n", 1000, false, "mask\n\n", {"mask.MSK, line 1: ndet 13"}},
    {"NoProfileFile", "standard", 0, false, "mask\n\n", {"Cannot read block 1 of file mask.DAT"}},
    {"DetectorOfOnePoint", "standard", 3, false, "mask\n\n", {"Block 1 of the mask profiles has 3 points"}},
    {"NoXStep", "standard", 1000, true, "mask\n\n", {"Block 1 of the mask profiles has no usable x step"}},
    {"BlockBeyond4400Points", "standard", 4402, false, "mask\n\n", {"Block 1 of mask.DAT has 4402 points"}},
    {"NoName", "standard", 1000, false, "\n", {"No mask file name given"}},
    {"InputEndsAtAQuestion", "standard", 1000, false, "mask\n",
     {"End of input at the question \"Check each detector ?\""}},
    // A device is no parameter file (it would be read without end); profiles that cannot be
    // written leave the parameter file as it was.
    {"ParameterFileOnADevice", "", 1000, false, "mask\n\n", {"Mask parameter file mask.MSK is not a plain file"},
     {{"mask.MSK", "/dev/full"}}},
    {"FittedProfilesOnAFullDevice", "standard", 1000, false, "mask\n\n", {"Error writing file", "mask.FIT"},
     {{"mask.FIT", "/dev/full"}}},
};

INSTANTIATE_TEST_SUITE_P(CoverFit, CoverFitStops, ::testing::ValuesIn(kFitStops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
