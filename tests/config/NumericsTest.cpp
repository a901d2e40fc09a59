/*
 * Checks random number generators, particle moves, direction changes, smoothers, a Cholesky
 * solver, a weighted fit and a sine filter against hand-worked values, mathematical identities and
 * slower double-precision reference routines. Random seeds are passed by reference and advance
 * with each draw, so several tests compare the final seed to prove how many draws were made.
 * Particles and data points count from 1 in the tested calls, while the vectors holding them are
 * indexed from 0, and matrices lie flat, column after column. Calls expected to end the program
 * run inside ProgramEndStatus while a ConsoleCapture collects the message. WeightedNormalEquations
 * also depends on a first-call flag that outlives the call, so its tests set that flag before
 * starting.
 */
#include "config/Numerics.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

namespace {

// ---- random numbers ----

struct MinimalStandardCase {
    int seed;
    int nextSeed;
    float value;
};

TEST(RandomNumber, AdvancesTheMinimalStandardSequence)
{
    // Each new seed is 16807 times the old one modulo 2147483647, and the value is about the new
    // seed divided by that modulus. Seed 2147483646 acts as -1, which gives 2147483647 - 16807 =
    // 2147466840. Seed 0 is a fixed point: it stays 0 and yields 0 at each step.
    const MinimalStandardCase cases[] = {
        {1, 16807, 7.826369e-06f},
        {2147483646, 2147466840, 0.9999922f},
        {0, 0, 0.0f},
        // The new seeds 2147483583 and 2147483582: the first is the smallest that rounds to 1.
        {102985174, 2147483583, 1.0f},
        {842791821, 2147483582, 0.99999994f},
    };
    for (const auto& c : cases) {
        int seed = c.seed;
        const float value = RandomNumber(seed);
        EXPECT_EQ(seed, c.nextSeed) << "from " << c.seed;
        EXPECT_FLOAT_EQ(value, c.value) << "from " << c.seed;
    }
}

TEST(RandomNumber, ReachesThePublishedCheckValueAfterTenThousandSteps)
{
    // The results are discarded because the state alone matters here. A single wrong step would
    // change all the later ones, so one comparison at the end covers the whole chain.
    int seed = 1;
    for (int i = 0; i < 10000; ++i) RandomNumber(seed);
    EXPECT_EQ(seed, 1043618065);
}

TEST(UniformRandom, FollowsTheCongruentialRule)
{
    // The rule is seed = 69069 * seed + 1 modulo 2^32, and the value is the top 24 bits divided by
    // 2^24. Seed 0 becomes 1, whose top 24 bits are all zero, hence exactly 0. Seed 12345 becomes
    // 852656806; shifted right by 8 that is 3330690, and 3330690 / 16777216 = 0.198525.
    std::uint32_t seed = 0;
    EXPECT_EQ(UniformRandom(seed), 0.0f);
    EXPECT_EQ(seed, 1u);
    // The largest seed exercises the wrap-around: it acts as -1, so the next seed is 2^32 - 69068
    // = 4294898228.
    seed = 0xFFFFFFFFu;
    EXPECT_FLOAT_EQ(UniformRandom(seed), 0.9999839067459106f);
    EXPECT_EQ(seed, 4294898228u);
    seed = 12345;
    EXPECT_FLOAT_EQ(UniformRandom(seed), 0.1985245943069458f);
    EXPECT_EQ(seed, 852656806u);
}

// ---- random moves ----

// The same generator written out in 64-bit arithmetic, to predict the draws.
float ReferenceUniform(std::uint64_t& seed)
{
    // The product stays below 2^49, so nothing overflows in 64 bits and the modulo does explicitly
    // what 32-bit unsigned arithmetic does by wrapping. The shift leaves at most 24 bits, which a
    // float holds exactly, so the result stays below 1.
    seed = (69069u * seed + 1u) % (std::uint64_t{1} << 32);
    return static_cast<float>(seed >> 8) / 16777216.0f;
}

// Stored by columns: (1, 0, 0), (0.5, 1, 0) and (0, 0, 2). Draws a1, a2, a3 therefore give the
// displacement (a1 + 0.5 a2, a2, 2 a3). The single off-diagonal element makes a transposed
// multiplication show up in the results.
const Matrix3 kShear{{1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f}};

TEST(PickAndDisplace, SkipsFixedTypesAndKeepsNegativeTypesInPlace)
{
    // Entry t is the number of the last particle of type t, so the types own 1-10, 11-20 and
    // 21-30. A maximum of 0 excludes a type from being picked; a negative one lets its particles
    // be picked but gives them a zero displacement.
    const std::vector<int> ends{10, 20, 30};
    const std::vector<float> maximum{0.0f, 0.1f, -1.0f};
    std::uint32_t seed = 4711;
    int movedSecond = 0, pickedThird = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // The first three elements must survive the call, and the last three receive the
        // displacement. The 5s make sure that a zero seen later was really written.
        std::array<float, 6> move{7.0f, 8.0f, 9.0f, 5.0f, 5.0f, 5.0f};
        int particle = 0;
        PickAndDisplace(seed, 30, ends, maximum, kShear, particle, move);
        ASSERT_GE(particle, 11);
        ASSERT_LE(particle, 30);
        EXPECT_EQ(move[0], 7.0f);
        EXPECT_EQ(move[1], 8.0f);
        EXPECT_EQ(move[2], 9.0f);
        if (particle > 20) {
            ++pickedThird;
            EXPECT_EQ(move[3], 0.0f);
            EXPECT_EQ(move[4], 0.0f);
            EXPECT_EQ(move[5], 0.0f);
        } else {
            ++movedSecond;
            // Undo the shear: the three draws a_j lie in [-0.1, 0.1).
            const float a3 = move[5] / 2.0f, a2 = move[4], a1 = move[3] - 0.5f * a2;
            for (float a : {a1, a2, a3}) {
                // Undoing the shear works on rounded floats, so the bounds get a margin of 1e-6.
                EXPECT_GE(a, -0.1f - 1e-6f);
                EXPECT_LT(a, 0.1f + 1e-6f);
            }
        }
    }
    // Types 2 and 3 have ten particles each and type 1 is redrawn, so each should come up about
    // 1500 times in 3000 trials. The limit of 1200 leaves ample room for scatter while still
    // catching a biased choice.
    EXPECT_GT(movedSecond, 1200);
    EXPECT_GT(pickedThird, 1200);
}

TEST(PickAndDisplace, DrawsTheParticleFirstThenOneNumberPerColumn)
{
    const std::vector<int> ends{5, 9};
    const std::vector<float> maximum{0.0f, 0.25f};
    std::uint32_t seed = 99;
    // Both generators start from the same seed, so the reference can replay each draw that the
    // call makes.
    std::uint64_t reference = 99;
    int expectedParticle = 0;
    do {
        // A uniform number u selects particle int(9u) + 1, from 1 to 9. For u = 0.5 this is
        // int(4.5) + 1 = 5, which belongs to the fixed first type, so another number is drawn. The
        // rejected draws count towards the sequence.
        expectedParticle = static_cast<int>(ReferenceUniform(reference) * 9.0f) + 1;
    } while (expectedParticle <= 5);
    float a[3];
    // Maps [0, 1) to [-0.25, 0.25), one draw per matrix column in column order. Changing that
    // order would give other displacements from the same seed.
    for (float& value : a) value = (ReferenceUniform(reference) - 0.5f) * 2.0f * 0.25f;

    std::array<float, 6> move{};
    int particle = 0;
    PickAndDisplace(seed, 9, ends, maximum, kShear, particle, move);
    EXPECT_EQ(particle, expectedParticle);
    EXPECT_FLOAT_EQ(move[3], a[0] + 0.5f * a[1]);
    EXPECT_FLOAT_EQ(move[4], a[1]);
    EXPECT_FLOAT_EQ(move[5], 2.0f * a[2]);
    // Equal seeds show that the call drew exactly as many numbers as predicted: the particle
    // attempts plus three.
    EXPECT_EQ(seed, static_cast<std::uint32_t>(reference));
}

TEST(PickAndDisplace, EndsTheProgramWhenNothingCanMove)
{
    struct Case {
        std::vector<int> ends;
        std::vector<float> maximum;
    };
    const Case cases[] = {
        {{10, 20}, {0.0f, 0.0f}},
        {{10, 10}, {0.0f, 0.5f}},  // the movable type has no particles
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        std::uint32_t seed = 1;
        int particle = 0;
        std::array<float, 6> move{};
        EXPECT_EQ(ProgramEndStatus([&] { PickAndDisplace(seed, 20, c.ends, c.maximum, kShear, particle, move); }), 1);
        EXPECT_NE(console.Screen().find("Random move impossible"), std::string::npos);
    }
}

TEST(RandomDisplacement, IsZeroForNoMoveAndBoundedOtherwise)
{
    std::uint32_t seed = 3;
    for (float maximum : {0.0f, -0.5f}) {
        std::array<float, 6> move{1, 2, 3, 4, 5, 6};
        RandomDisplacement(seed, maximum, kShear, move);
        EXPECT_EQ(move, (std::array<float, 6>{1, 2, 3, 0, 0, 0}));
        // No number is drawn when there is nothing to move, so the random sequence is the same as
        // if the call had not been made.
        EXPECT_EQ(seed, 3u);
    }
    // With the identity matrix each component equals its own draw, so the bounds apply to the
    // components directly.
    const Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int trial = 0; trial < 500; ++trial) {
        std::array<float, 6> move{};
        RandomDisplacement(seed, 0.3f, identity, move);
        for (int i = 3; i < 6; ++i) {
            EXPECT_GE(move[i], -0.3f);
            EXPECT_LT(move[i], 0.3f);
        }
    }
}

// ---- directions ----

TEST(RotateDirection, HandlesThePoleAndAZeroTilt)
{
    std::array<float, 3> w{};
    // The arguments are the cosine of the tilt, the azimuth, the starting direction and the
    // result. A direction along z has no azimuth of its own, so this case needs a convention: a
    // tilt of 90 degrees with azimuth 0 must lead to +x.
    RotateDirection(0.0f, 0.0f, {0.0f, 0.0f, 1.0f}, w);
    EXPECT_NEAR(w[0], 1.0f, 1e-6f);
    EXPECT_NEAR(w[1], 0.0f, 1e-6f);
    EXPECT_NEAR(w[2], 0.0f, 1e-6f);
    // A cosine of 1 means no tilt, so the direction must come back unchanged whatever the azimuth.
    RotateDirection(1.0f, 0.7f, {1.0f, 0.0f, 0.0f}, w);
    EXPECT_NEAR(w[0], 1.0f, 1e-6f);
    EXPECT_NEAR(w[1], 0.0f, 1e-6f);
    EXPECT_NEAR(w[2], 0.0f, 1e-6f);
}

double Dot(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

TEST(RotateDirection, KeepsThePolarAngleAndTurnsByTheAzimuth)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        std::array<float, 3> u{uniform(random), uniform(random), uniform(random)};
        const float length = std::sqrt(float(Dot(u, u)));
        for (float& c : u) c /= length;
        // Random directions practically never hit a pole, so the first trial is forced onto the
        // negative z axis. The test above covers the positive one.
        if (trial == 0) u = {0.0f, 0.0f, -1.0f};
        const float c = uniform(random), phi1 = 3.0f * uniform(random), phi2 = 3.0f * uniform(random);
        std::array<float, 3> w1{}, w2{};
        // Two rotations with the same tilt and different azimuths are compared with each other,
        // because the zero point of the azimuth around a general u is a matter of convention and
        // only the difference can be predicted.
        RotateDirection(c, phi1, u, w1);
        RotateDirection(c, phi2, u, w2);
        EXPECT_NEAR(Dot(w1, w1), 1.0, 1e-5);
        EXPECT_NEAR(Dot(w1, u), c, 1e-5);
        // The parts perpendicular to u have length sqrt(1 - c^2) and lie phi2 - phi1 apart.
        std::array<float, 3> p1{}, p2{};
        for (int i = 0; i < 3; ++i) {
            p1[i] = w1[i] - c * u[i];
            p2[i] = w2[i] - c * u[i];
        }
        // Removing the part along u leaves two vectors whose product is (1 - c^2) cos(phi2 -
        // phi1). For c = 0.6 their length is 0.8, so equal azimuths would give 0.64.
        EXPECT_NEAR(Dot(p1, p2), (1.0 - double(c) * c) * std::cos(double(phi2) - phi1), 2e-5);
    }
}

TEST(RandomTilt, TiltsTheParticlesDirectionWithinTheMaximumAngle)
{
    // Three components per particle, so particle 2 owns elements 3 to 5, the unit vector (0, 0.6,
    // 0.8).
    const std::vector<float> directions{1, 0, 0, 0, 0.6f, 0.8f, 0, 0, 1};
    std::uint32_t seed = 2024;
    for (int trial = 0; trial < 300; ++trial) {
        std::array<float, 3> oldVector{}, newVector{};
        RandomTilt(seed, 0.2f, 2, directions, oldVector, newVector, std::numbers::pi_v<float>);
        EXPECT_EQ(oldVector, (std::array<float, 3>{0.0f, 0.6f, 0.8f}));
        EXPECT_NEAR(Dot(newVector, newVector), 1.0, 1e-5);
        // An angle of at most 0.2 radians means a cosine of at least 0.98007, since the cosine
        // falls as the angle grows.
        EXPECT_GE(Dot(newVector, oldVector), std::cos(0.2) - 1e-5);
    }
}

// ---- smoothing ----

struct RunningMeanCase {
    int m;
    std::vector<float> y, w, expected;
};

TEST(SmoothRunningMean, AveragesWeightedWindowsAndHoldsTheEnds)
{
    // The weighted values are summed over 2m + 1 points and divided by that count, not by the sum
    // of the weights, so weights of 2 double the result in the second case. Points without a full
    // window take the nearest full mean: for m = 2 and seven points, points 1 and 2 repeat the 3
    // of point 3. With m = 0 the window is the point itself.
    const RunningMeanCase cases[] = {
        {1, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {2, 2, 3, 4, 4}},
        {1, {1, 2, 3, 4, 5}, {2, 2, 2, 2, 2}, {4, 4, 6, 8, 8}},
        {2, {1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1}, {3, 3, 3, 4, 5, 5, 5}},
        {0, {3, 1, 4}, {1, 1, 1}, {3, 1, 4}},
    };
    for (const auto& c : cases) {
        std::vector<float> y = c.y, s(c.y.size());
        SmoothRunningMean(static_cast<int>(y.size()), c.m, c.w, y, s, false, 0, 1);
        for (std::size_t i = 0; i < y.size(); ++i) {
            EXPECT_FLOAT_EQ(s[i], c.expected[i]) << "m " << c.m << " point " << i + 1;
            // The input is overwritten with its weighted values, so a caller that still needs the
            // raw data must keep a copy, as this loop does.
            EXPECT_FLOAT_EQ(y[i], c.y[i] * c.w[i]);
        }
    }
}

// Value at position `at` of the least-squares quadratic through (k, y(k)) for k = first..last,
// solved in double from the normal equations: an independent reference for the smoother.
double FittedQuadratic(const std::vector<float>& y, int first, int last, int at)
{
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    // Measuring positions from the middle of the window keeps the powers small and makes the odd
    // sums cancel, which keeps the equations well conditioned even for 95 points.
    const double centre = 0.5 * (first + last);
    for (int k = first; k <= last; ++k) {
        const double x = k - centre;
        double power = 1;
        // One pass collects the sums of x^0 to x^4 for the matrix and of y times x^0 to x^2 for
        // the right-hand side.
        for (int p = 0; p < 5; ++p) {
            s[p] += power;
            if (p < 3) t[p] += power * y[k - 1];
            power *= x;
        }
    }
    double a[3][4] = {{s[0], s[1], s[2], t[0]}, {s[1], s[2], s[3], t[1]}, {s[2], s[3], s[4], t[2]}};
    // Plain elimination without row exchanges is enough, because the matrix is positive definite
    // for three or more distinct points. Back substitution from the last row follows.
    for (int i = 0; i < 3; ++i)
        for (int r = i + 1; r < 3; ++r) {
            const double f = a[r][i] / a[i][i];
            for (int c = i; c < 4; ++c) a[r][c] -= f * a[i][c];
        }
    double coefficient[3];
    for (int i = 2; i >= 0; --i) {
        double v = a[i][3];
        for (int c = i + 1; c < 3; ++c) v -= a[i][c] * coefficient[c];
        coefficient[i] = v / a[i][i];
    }
    // The position may lie outside first..last, in which case the fitted curve is extrapolated.
    const double x = at - centre;
    return coefficient[0] + coefficient[1] * x + coefficient[2] * x * x;
}

struct SavitzkyGolayCase {
    // There are n points, of which i1 + 1 to i2 are used for fitting, and m is the half-width,
    // giving windows of 2m + 1 points.
    int n, i1, i2, m;
};

TEST(SmoothSavitzkyGolay, MatchesQuadraticLeastSquaresOverEveryWindow)
{
    // The cases include ranges that leave out points at either end, windows of three points, where
    // the quadratic goes through the data exactly, and a range of 95 points that a single window
    // of half-width 47 just fills.
    const SavitzkyGolayCase cases[] = {
        {20, 0, 20, 2}, {25, 3, 21, 3}, {12, 0, 12, 1}, {30, 5, 30, 4}, {95, 0, 95, 47}, {120, 7, 110, 47},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const auto& c : cases) {
        std::vector<float> y(c.n);
        for (int k = 1; k <= c.n; ++k) y[k - 1] = std::sin(0.3f * k) + 0.2f * noise(random);
        // Smoothing happens in place, while each expected value must come from the unsmoothed
        // data. Fitting to already smoothed neighbours would give different numbers.
        const std::vector<float> raw = y;
        SmoothSavitzkyGolay(y, c.n, c.i1, c.i2, c.m);
        // These are the first and last points with a full window. For n 25, i1 3, i2 21 and m 3
        // they are 7 and 18: points 1 to 6 are read off the fit to points 4 to 10, and points 19
        // to 25 off the fit to 15 to 21.
        const int firstCentre = c.i1 + c.m + 1, lastCentre = c.i2 - c.m;
        for (int j = 1; j <= c.n; ++j) {
            double expected;
            if (j < firstCentre) expected = FittedQuadratic(raw, c.i1 + 1, c.i1 + 2 * c.m + 1, j);
            else if (j <= lastCentre) expected = FittedQuadratic(raw, j - c.m, j + c.m, j);
            else expected = FittedQuadratic(raw, c.i2 - 2 * c.m, c.i2, j);
            EXPECT_NEAR(y[j - 1], expected, 2e-4 * (1 + std::abs(expected)))
                << "n " << c.n << " i1 " << c.i1 << " i2 " << c.i2 << " m " << c.m << " point " << j;
        }
    }
}

TEST(SmoothSavitzkyGolay, LeavesAQuadraticUnchangedEndPointsIncluded)
{
    std::vector<float> y(10);
    for (int k = 1; k <= 10; ++k) y[k - 1] = static_cast<float>(k * k);
    const std::vector<float> squares = y;
    SmoothSavitzkyGolay(y, 10, 0, 10, 2);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(y[k], squares[k], 1e-4f * squares[k]);
}

TEST(SmoothSavitzkyGolay, StopsForAWindowTooWide)
{
    std::vector<float> y(200, 1.0f);
    ConsoleCapture console;
    // Half-width 48 needs 97 points and is refused although the data would hold it. Half-width 47,
    // with 95 points, is the widest accepted, and the status -1 below marks a call that returned
    // without ending the program.
    EXPECT_EQ(ProgramEndStatus([&] { SmoothSavitzkyGolay(y, 200, 0, 200, 48); }), 1);
    EXPECT_NE(console.Screen().find("Sorry: Savitsky-Golay interval too wide"), std::string::npos);
    EXPECT_EQ(ProgramEndStatus([&] { SmoothSavitzkyGolay(y, 200, 0, 200, 47); }), -1);
}

TEST(SmoothRunningMean, CanFollowWithSavitzkyGolayOnTheMean)
{
    // A running mean of a straight line is the line away from the ends; the quadratic
    // smoothing after it (from point 2 on) keeps the middle and extends the line to point 1.
    std::vector<float> y(15), w(15, 1.0f), s(15);
    for (int k = 1; k <= 15; ++k) y[k - 1] = 2.0f * k + 1.0f;
    SmoothRunningMean(15, 1, w, y, s, true, 1, 2);
    // The running mean repeats its last full value at point 15, which therefore leaves the line.
    // Quadratic windows reach two points to each side, so point 12, using 10 to 14, is the last
    // one untouched by it.
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(s[k - 1], 2.0f * k + 1.0f, 1e-4f) << k;
}

// ---- Cholesky and least squares ----

TEST(Cholesky, SolvesASmallSystemWorkedByHand)
{
    // The matrix is (4 2; 2 3) and the right-hand side (2, 1). Its factor has the diagonal 2 and
    // sqrt(2) with 1 below it, and the solution is (0.5, 0), since 4 x 0.5 = 2 and 2 x 0.5 = 1.
    std::vector<float> a{4, 2, 2, 3}, p(2), x(2);
    ASSERT_TRUE(CholeskyDecompose(a, 2, 2, p));
    CholeskySolve(a, 2, 2, p, std::vector<float>{2, 1}, x);
    EXPECT_NEAR(x[0], 0.5f, 1e-6f);
    EXPECT_NEAR(x[1], 0.0f, 1e-6f);
}

TEST(Cholesky, FactorsRandomPositiveMatricesInsideALargerArray)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    constexpr int n = 5, np = 7;
    for (int trial = 0; trial < 20; ++trial) {
        double b[n][n];
        for (auto& row : b)
            for (double& v : row) v = uniform(random);
        // The matrix has order 5 inside columns of length 7. Everything outside its upper triangle
        // starts at -99, so reading the lower triangle or using the wrong column length would
        // spoil the factor.
        std::vector<float> a(np * np, -99.0f), p(n), x(n), rhs(n);
        double full[n][n];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // The product of b transposed and b has no negative eigenvalue, and adding 5 on
                // the diagonal lifts them all to at least 5, so the decomposition must succeed in
                // each trial.
                double v = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k) v += b[k][i] * b[k][j];
                full[i][j] = v;
                if (i <= j) a[i + j * np] = static_cast<float>(v);
            }
        const std::vector<float> before = a;
        ASSERT_TRUE(CholeskyDecompose(a, n, np, p));
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                EXPECT_EQ(a[i + j * np], before[i + j * np]) << "upper triangle kept";
                double product = 0;
                for (int k = 0; k <= i; ++k) {
                    // The factor sits below the diagonal of a, with its own diagonal kept apart in
                    // p, since the diagonal of a still holds the original matrix. Multiplying it
                    // by its transpose must give back the full matrix.
                    const double li = k == i ? p[i] : a[i + k * np];
                    const double lj = k == j ? p[j] : a[j + k * np];
                    product += li * lj;
                }
                EXPECT_NEAR(product, full[i][j], 1e-4 * n);
            }
        for (int i = 0; i < n; ++i) rhs[i] = uniform(random);
        CholeskySolve(a, n, np, p, rhs, x);
        for (int i = 0; i < n; ++i) {
            double r = -rhs[i];
            for (int j = 0; j < n; ++j) r += full[i][j] * x[j];
            EXPECT_NEAR(r, 0.0, 1e-4);
        }
    }
}

TEST(Cholesky, ReportsAMatrixThatIsNotPositiveAndNeverRunsTheTypedLine)
{
    TempDirectory scratch;
    const std::filesystem::path marker = scratch / "marker";
    // The scripted input is a line that would create the marker file if a shell ran it, then an
    // empty line. The missing file shows that typed text does no more than repeat the message.
    ConsoleCapture console("touch " + marker.string() + "\n\n");
    std::vector<float> a{1, 2, 2, 1}, p{-7.0f, -7.0f};
    EXPECT_FALSE(CholeskyDecompose(a, 2, 2, p));
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Written once, again after the non-empty line, and the empty line resumes.
    const std::string screen = console.Screen();
    EXPECT_EQ(screen, " choldc failed\n choldc failed\n");
    EXPECT_EQ(p[0], 1.0f);
    // The first pivot is 1 and the element below it 2, so the second pivot is 1 - 2 x 2 = -3. The
    // decomposition stops there and leaves the old p[1] in place.
    EXPECT_EQ(p[1], -7.0f) << "no square root of a negative pivot";
}

TEST(NumericalPause, ResumesAtTheEndOfInput)
{
    ConsoleCapture console("");
    NumericalPause("waiting");
    EXPECT_EQ(console.Screen(), " waiting\n");
}

struct FitData {
    std::vector<float> x, y, w, basis;
};

FitData MakeFitData(int n)
{
    FitData d;
    for (int i = 1; i <= n; ++i) {
        const float x = 0.25f * i;
        d.x.push_back(x);
        d.w.push_back(1.0f + 0.1f * (i % 3));
        // Basis table with a leading dimension of 2: row 1 sin(x), row 2 unused.
        d.basis.push_back(std::sin(x));
        // Two values are stored per point. The -5 would distort the fit at once if the table were
        // read with the wrong leading dimension.
        d.basis.push_back(-5.0f);
        // The data follow 0.5 + x + 2 sin(x) without noise, so a correct fit returns these three
        // coefficients whatever the weights.
        d.y.push_back(0.5f + 1.0f * x + 2.0f * std::sin(x));
    }
    return d;
}

TEST(WeightedNormalEquations, FitsPolynomialAndBasisTogether)
{
    FitData d = MakeFitData(30);
    constexpr int np = 4;
    std::vector<float> rhs(np), matrix(np * np), diagonal(np), solution(3);
    const std::vector<float> polynomial{0, 0}, basisCoefficients{0};
    int count = 0;
    float sumSquares = 0, sumWeights = 0;
    WeightedNormalEquationsFirstCall() = true;
    ASSERT_TRUE(WeightedNormalEquations(true, true, true, false, np, count, 2, polynomial, 2, 1, d.basis,
                                        basisCoefficients, rhs, matrix, diagonal, 1, 30, d.x, d.y, d.w, sumSquares,
                                        sumWeights));
    // The count is one more than the three fitted coefficients, so the solve below passes 3
    // explicitly. The matrix comes back already decomposed, with its diagonal in a separate array,
    // ready for CholeskySolve.
    EXPECT_EQ(count, 4);
    CholeskySolve(matrix, 3, np, diagonal, rhs, solution);
    EXPECT_NEAR(solution[0], 0.5f, 1e-3f);
    EXPECT_NEAR(solution[1], 1.0f, 1e-3f);
    EXPECT_NEAR(solution[2], 2.0f, 1e-3f);
    double squares = 0, weights = 0;
    for (int i = 0; i < 30; ++i) {
        squares += double(d.w[i]) * d.y[i] * d.y[i];
        weights += d.w[i];
    }
    EXPECT_NEAR(sumSquares, squares, 1e-5 * squares);
    EXPECT_NEAR(sumWeights, weights, 1e-5 * weights);
}

TEST(WeightedNormalEquations, SubtractsTheFixedPartOnTheFirstCallOnly)
{
    FitData d = MakeFitData(30);
    const FitData original = d;
    constexpr int np = 3;
    std::vector<float> rhs(np), matrix(np * np), diagonal(np), solution(2);
    // Here the sine term is not fitted but held at its known coefficient 2, leaving the constant
    // and the slope as the two unknowns.
    const std::vector<float> polynomial{0, 0}, basisCoefficients{2.0f};
    int count = 0;
    float sumSquares = 0, sumWeights = 0;
    // The first call subtracts the fixed part from y in place and clears the flag. If the second
    // call subtracted it again, the data would contain -2 sin(x) and the fit would miss 0.5 and 1.
    WeightedNormalEquationsFirstCall() = true;
    for (int call = 0; call < 2; ++call) {
        // Points 3 to 28 only: the others keep their values.
        ASSERT_TRUE(WeightedNormalEquations(true, false, false, false, np, count, 2, polynomial, 2, 1, d.basis,
                                            basisCoefficients, rhs, matrix, diagonal, 3, 28, d.x, d.y, d.w,
                                            sumSquares, sumWeights));
        EXPECT_EQ(count, 2);
        CholeskySolve(matrix, 2, np, diagonal, rhs, solution);
        EXPECT_NEAR(solution[0], 0.5f, 1e-3f) << "call " << call;
        EXPECT_NEAR(solution[1], 1.0f, 1e-3f) << "call " << call;
    }
    EXPECT_FALSE(WeightedNormalEquationsFirstCall());
    EXPECT_EQ(d.y[0], original.y[0]);
    EXPECT_NEAR(d.y[2], original.y[2] - 2.0f * std::sin(original.x[2]), 1e-6f);
}

// ---- sine transform ----

// The filter by brute force: forward and backward sine integrals over q in (0, h) by the
// midpoint rule, in double.
void ReferenceSineFilter(double h, const std::vector<float>& x, const std::vector<float>& y,
                         const std::vector<float>& sigma, const std::vector<double>& c, std::vector<double>& yOut,
                         std::vector<double>& sigmaOut)
{
    const int n = static_cast<int>(x.size());
    const double dx = (double(x[n - 1]) - x[0]) / (n - 1);
    auto background = [&](double at) {
        double sum = 0, power = 1;
        for (double coefficient : c) {
            sum += coefficient * power;
            power *= at;
        }
        return sum;
    };
    constexpr int steps = 4000;
    const double dq = h / steps;
    yOut.assign(n, 0);
    sigmaOut.assign(n, 0);
    std::vector<double> kernel(n);
    for (int i = 0; i < n; ++i) {
        std::fill(kernel.begin(), kernel.end(), 0.0);
        for (int s = 0; s < steps; ++s) {
            const double q = (s + 0.5) * dq;
            // The kernel for the pair (i, j) is the integral of sin(q x_i) sin(q x_j) over q from
            // 0 to h. Doing this integral first merges the forward and the backward transform into
            // one weighted sum over the data.
            for (int j = 0; j < n; ++j) kernel[j] += std::sin(q * x[i]) * std::sin(q * x[j]) * dq;
        }
        double sum = 0, errorSum = 0;
        for (int j = 0; j < n; ++j) {
            // The transform acts on x times y with the polynomial background removed; dividing by
            // x and adding the background again restores y. This requires that no x is 0.
            const double z = x[j] * (y[j] - background(x[j]));
            sum += (2 / std::numbers::pi) * dx * kernel[j] * z;
            const double k = 2 * kernel[j] / h;
            errorSum += k * k * double(x[j]) * x[j] * sigma[j] * sigma[j];
        }
        yOut[i] = sum / x[i] + background(x[i]);
        // Independent errors add in squares. The h here cancels the one in k, so each point
        // carries the same factor 2 dx kernel / pi as in the sum for y.
        sigmaOut[i] = dx * h / std::numbers::pi * std::sqrt(errorSum) / x[i];
    }
}

TEST(SineTransform, FiltersAsTheProductOfForwardAndBackwardSineIntegrals)
{
    const int n = 40;
    std::vector<float> x(n), y(n), sigma(n);
    for (int j = 0; j < n; ++j) {
        x[j] = 0.1f * (j + 1);
        // The oscillation of frequency 6 lies below the cut-off of 12 and that of frequency 25
        // above it, so the filter has something to keep and something to remove. The last two
        // terms are the background handed over below.
        y[j] = std::exp(-x[j]) * std::sin(6.0f * x[j]) + 0.3f * std::cos(25.0f * x[j]) + 0.2f + 0.1f * x[j];
        sigma[j] = 0.01f * (1 + j % 4);
    }
    const std::vector<float> background{0.2f, 0.1f};
    for (int mode : {0, 1}) {
        std::vector<float> yOut = y, sigmaOut = sigma;
        SineTransform(mode, 12.0f, n, x, yOut, sigmaOut, 2, background);
        std::vector<double> yExpected, sigmaExpected;
        ReferenceSineFilter(12.0, x, y, sigma, {0.2, 0.1}, yExpected, sigmaExpected);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(yOut[i], yExpected[i], 2e-4) << "point " << i + 1;
            // Mode 1 filters y but leaves the errors as they were, while mode 0 propagates them
            // through the filter.
            if (mode == 1) EXPECT_EQ(sigmaOut[i], sigma[i]);
            else EXPECT_NEAR(sigmaOut[i], sigmaExpected[i], 1e-5 + 1e-4 * sigmaExpected[i]) << "point " << i + 1;
        }
    }
}

TEST(SineTransform, LeavesTheDataAloneWhenTheCutOffIsTooHighForTheSampling)
{
    std::vector<float> x{1, 2, 3, 4}, y{1, 2, 3, 4}, sigma{0.1f, 0.1f, 0.1f, 0.1f};
    // l = 1 x 7 / pi = 2.23 > 2.
    SineTransform(0, 7.0f, 4, x, y, sigma, 0, {});
    EXPECT_EQ(y, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(sigma, (std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f}));
}

}  // namespace
