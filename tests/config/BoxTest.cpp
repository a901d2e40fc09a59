// Box geometry: closed forms for simple boxes, the fold and truncation rules
// value by value, and the minimum-image distance against a brute-force search over the
// Cartesian images (27 for a parallelepiped, 15 for a truncated octahedron).
#include "config/Box.h"

#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// The vectors are half edges: the cube reaches from -a to a along each axis, so its edge is 2a.
Matrix3 Cube(float a) { return BoxFromVectors({a, 0, 0}, {0, a, 0}, {0, 0, a}); }

// A moderately skewed box and a skewed one whose faces are far from square.
Matrix3 Triclinic() { return BoxFromVectors({5.0f, 0.0f, 0.0f}, {1.2f, 4.5f, 0.0f}, {-0.8f, 1.1f, 4.8f}); }
Matrix3 Skewed() { return BoxFromVectors({6.0f, 0.3f, -0.2f}, {2.5f, 4.0f, 0.4f}, {1.5f, -1.0f, 3.5f}); }

using Vec = std::array<double, 3>;

// The box vectors are the columns of the matrix, so this sums x[j] times vector j. Reduced
// coordinates of 1 lie on a face: (1, 0, 0) gives the first vector itself.
Vec Cartesian(const Matrix3& box, const Vec& x)
{
    Vec r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += static_cast<double>(box(i, j)) * x[j];
    return r;
}

double Norm(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The shortest Cartesian distance over the given image translations (reduced units).
double BruteForceDistance(const Matrix3& box, const Vec& xi, const Vec& xj, const std::vector<Vec>& images)
{
    // Larger than any distance that occurs here, so the first image replaces it.
    double best = 1e300;
    for (const Vec& n : images) {
        const Vec d = {xj[0] - xi[0] + n[0], xj[1] - xi[1] + n[1], xj[2] - xi[2] + n[2]};
        best = std::min(best, Norm(Cartesian(box, d)));
    }
    return best;
}

// A full edge is 2 in reduced units. The difference of two points in the box lies between -2 and
// 2, so folding moves each component by -2, 0 or 2, and the folded difference is among these 27
// images.
std::vector<Vec> ParallelepipedImages()
{
    std::vector<Vec> images;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c) images.push_back({2.0 * a, 2.0 * b, 2.0 * c});
    return images;
}

// The lattice of a truncated-octahedral box: translations by a full edge along any vector
// (2 n in reduced units) and by half an edge along all three (2 n + (1, 1, 1)). The own cell
// and its 14 face neighbours (the 15 neighbouring images) are not enough for a pair of
// points: their difference can reach twice the cell, so every translation within reach of
// such a difference is tried (27 + 64).
std::vector<Vec> TruncatedOctahedronImages()
{
    std::vector<Vec> images = ParallelepipedImages();
    // Folding moves a component by -2, 0 or 2 and the cut of the corners by 1 more either way,
    // which together gives -3, -1, 1 or 3.
    for (int a : {-3, -1, 1, 3})
        for (int b : {-3, -1, 1, 3})
            for (int c : {-3, -1, 1, 3}) images.push_back({double(a), double(b), double(c)});
    return images;
}

struct Pair {
    Vec xi, xj;
};

std::vector<Pair> RandomPairs(int count, bool insideTruncatedOctahedron, unsigned seed)
{
    // The fixed seed gives the same pairs in every run, so a failing pair can be found again by
    // its number.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    auto point = [&] {
        while (true) {
            Vec x = {uniform(generator), uniform(generator), uniform(generator)};
            // float coordinates, as the configurations hold them
            for (double& v : x) v = static_cast<float>(v);
            // Points outside the octahedron are thrown away and drawn again: (0.9, 0.9, 0.9) sums
            // to 2.7 and is refused, (0.5, 0.5, 0.5) sums to 1.5 and stays. The plain box takes
            // the first draw.
            if (!insideTruncatedOctahedron || std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) <= 1.5) return x;
        }
    };
    std::vector<Pair> pairs;
    for (int k = 0; k < count; ++k) pairs.push_back({point(), point()});
    return pairs;
}

struct MinimumImageCase {
    std::string name;
    Matrix3 box;
    bool truncated;
    bool exactForAllPairs;  // the fold is the true minimum image for every pair (cubic shapes)
};

class MinimumImageAgainstBruteForce : public testing::TestWithParam<MinimumImageCase> {};

// Each pair is measured twice, by the fold with the metric in float and by the search over the
// images in double. The fold may be longer than the best image, but never shorter beyond rounding.
TEST_P(MinimumImageAgainstBruteForce, AgreesWithTheShortestImage)
{
    const MinimumImageCase& c = GetParam();
    const BoxMetric metric = SetupBox(c.box, c.truncated);
    const auto images = c.truncated ? TruncatedOctahedronImages() : ParallelepipedImages();
    int withinRadius = 0;
    const auto pairs = RandomPairs(4000, c.truncated, 12345u);
    for (const Pair& p : pairs) {
        // Nothing is lost here, since RandomPairs has already rounded the coordinates to float;
        // both ways measure the same points.
        const float xi[3] = {float(p.xi[0]), float(p.xi[1]), float(p.xi[2])};
        const float xj[3] = {float(p.xj[0]), float(p.xj[1]), float(p.xj[2])};
        const double folded = MinimumImageDistance(metric.metric, c.truncated, xi, xj);
        const double brute = BruteForceDistance(c.box, p.xi, p.xj, images);
        // Relative for distances above 1 and absolute below: a distance of 5 may differ by 1e-4,
        // one of 0.1 by 2e-5.
        const double tolerance = 2e-5 * std::max(1.0, brute);
        // The folded difference is always one of the images, so never shorter than the best.
        ASSERT_GE(folded, brute - tolerance);
        // Any image closer than the inscribed radius lies inside the box, where it is the
        // folded difference.
        if (c.exactForAllPairs || brute < metric.inscribedRadius) {
            ++withinRadius;
            ASSERT_NEAR(folded, brute, tolerance) << "pair " << (&p - pairs.data());
        }
    }
    // More than 800 of the 4000 pairs must have reached the strict comparison, otherwise the test
    // would pass while checking next to nothing.
    EXPECT_GT(withinRadius, static_cast<int>(pairs.size()) / 5);
}

// With perpendicular vectors each component can be made shortest on its own, so the plain fold is
// exact for every pair. In a skewed box the components mix, and a fold into the box may miss a
// shorter image outside the inscribed sphere.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MinimumImageAgainstBruteForce,
    testing::Values(MinimumImageCase{"Cubic", Cube(7.5f), false, true},
                    MinimumImageCase{"Orthorhombic", BoxFromVectors({3, 0, 0}, {0, 5, 0}, {0, 0, 4}), false, true},
                    MinimumImageCase{"Triclinic", Triclinic(), false, false},
                    MinimumImageCase{"StronglySkewed", Skewed(), false, false},
                    MinimumImageCase{"LeftHanded", BoxFromVectors({0, 0, 4.8f}, {1.2f, 4.5f, 0}, {5, 0, 0}), false,
                                     false},
                    MinimumImageCase{"TruncatedCubic", Cube(6.0f), true, true},
                    MinimumImageCase{"TruncatedTriclinic",
                                     BoxFromVectors({6.0f, 0.0f, 0.0f}, {0.4f, 5.9f, 0.0f}, {-0.3f, 0.5f, 6.1f}), true,
                                     false}),
    [](const testing::TestParamInfo<MinimumImageCase>& info) { return info.param.name; });

TEST(SetupBox, CubeHasTheClosedFormValues)
{
    const float a = 2.5f;
    const BoxMetric m = SetupBox(Cube(a), false);
    // For a = 2.5 the volume is 125, the diagonal of the metric 6.25 and the corner radius about
    // 4.33.
    EXPECT_FLOAT_EQ(m.volume, 8 * a * a * a);
    EXPECT_FLOAT_EQ(m.inscribedRadius, a);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.metric(i, j), i == j ? a * a : 0.0f);
    float corner = 0;
    BoxCornerRadius(m.metric, corner);
    EXPECT_FLOAT_EQ(corner, a * std::sqrt(3.0f));
}

TEST(SetupBox, TruncatedCubeHalvesTheVolumeAndUsesTheHexagonalFaces)
{
    const float a = 2.5f;
    const BoxMetric m = SetupBox(Cube(a), true);
    EXPECT_FLOAT_EQ(m.volume, 4 * a * a * a);
    // The hexagonal faces lie where the reduced coordinates sum to 1.5, at a distance of 1.5 a /
    // sqrt(3) = 0.866 a. That is nearer than the square faces at a, so they set the radius.
    EXPECT_NEAR(m.inscribedRadius, 0.8660254f * a, 1e-6f);
}

TEST(SetupBox, ProgramsArgumentOrderGivesTheSameValues)
{
    float radius = 0, volume = 0;
    Matrix3 metric;
    SetupBox(radius, metric, true, Triclinic(), volume);
    const BoxMetric m = SetupBox(Triclinic(), true);
    // Compared without tolerance: both forms of the call must give the very same floats.
    EXPECT_EQ(radius, m.inscribedRadius);
    EXPECT_EQ(volume, m.volume);
    EXPECT_EQ(metric, m.metric);
}

TEST(SetupBox, LeftHandedOrderHasTheSameVolumeAndRadius)
{
    const Matrix3 right = Triclinic();
    // Swapping the first two vectors turns the sign of the determinant but leaves the shape of the
    // box as it was.
    const Matrix3 left = BoxFromVectors({right(0, 1), right(1, 1), right(2, 1)}, {right(0, 0), right(1, 0), right(2, 0)},
                                        {right(0, 2), right(1, 2), right(2, 2)});
    EXPECT_LT(BoxDeterminant(left), 0.0f);
    for (bool truncated : {false, true}) {
        const BoxMetric a = SetupBox(right, truncated);
        const BoxMetric b = SetupBox(left, truncated);
        EXPECT_FLOAT_EQ(a.volume, b.volume);
        EXPECT_FLOAT_EQ(a.inscribedRadius, b.inscribedRadius);
    }
}

// Face distances worked out in double from the plane through b_i with the face normal.
TEST(SetupBox, InscribedRadiusIsTheNearestFaceOfATriclinicBox)
{
    const Matrix3 box = Skewed();
    auto column = [&](int j) { return Vec{box(0, j), box(1, j), box(2, j)}; };
    auto cross = [](const Vec& a, const Vec& b) {
        return Vec{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double nearest = 1e300;
    for (int i = 0; i < 3; ++i) {
        // The normal of the face spanned by the other two vectors; for i = 2 these are vectors 0
        // and 1. The opposite face lies at the same distance, so three faces are enough.
        const Vec n = cross(column((i + 1) % 3), column((i + 2) % 3));
        nearest = std::min(nearest, std::fabs(dot(column(i), n)) / Norm(n));
    }
    // The factor 8 comes from the half edges, 2 for each of the three directions.
    const double volume = 8 * std::fabs(dot(column(0), cross(column(1), column(2))));
    const BoxMetric m = SetupBox(box, false);
    EXPECT_NEAR(m.inscribedRadius, nearest, 1e-5 * nearest);
    EXPECT_NEAR(m.volume, volume, 1e-5 * volume);
    float fromVolume = 0;
    // The volume goes in together with the flag it was worked out for: the full one here, the
    // halved one in the truncated call below.
    InscribedRadius(box, false, m.volume, fromVolume);
    EXPECT_FLOAT_EQ(fromVolume, m.inscribedRadius);
    const BoxMetric t = SetupBox(box, true);
    InscribedRadius(box, true, t.volume, fromVolume);
    EXPECT_FLOAT_EQ(fromVolume, t.inscribedRadius);
    float boxVolume = 0;
    BoxVolume(box, true, boxVolume);
    EXPECT_EQ(boxVolume, t.volume);
}

TEST(SetupBox, SingularBoxGivesZeroVolumeAndRadius)
{
    // The third vector is the sum of the first two, so the box is flat. The numbers are small
    // integers and the determinant is exactly 0; a radius spoilt by a division by zero would fail
    // the comparison.
    const BoxMetric m = SetupBox(BoxFromVectors({1, 0, 0}, {0, 1, 0}, {1, 1, 0}), true);
    EXPECT_EQ(m.volume, 0.0f);
    EXPECT_EQ(m.inscribedRadius, 0.0f);
}

TEST(BoxCornerRadius, IsTheFarthestCornerOfATriclinicBox)
{
    const Matrix3 box = Skewed();
    double farthest = 0;
    // All eight corners are tried because they differ in a skewed box: (1, 1, 1) lies about 11.16
    // from the centre, (-1, 1, 1) only about 5.30.
    for (int a : {-1, 1})
        for (int b : {-1, 1})
            for (int c : {-1, 1}) farthest = std::max(farthest, Norm(Cartesian(box, {double(a), double(b), double(c)})));
    float radius = 0;
    BoxCornerRadius(SetupBox(box, false).metric, radius);
    EXPECT_NEAR(radius, farthest, 1e-5 * farthest);
}

struct FoldCase {
    std::string name;
    float in, out;
};
class Fold : public testing::TestWithParam<FoldCase> {};
TEST_P(Fold, MapsIntoMinusOneToOne) { EXPECT_FLOAT_EQ(FoldReduced(GetParam().in), GetParam().out); }
// The range includes -1 but not 1, so 1 folds to -1. Larger values move by a multiple of 2: 1.5 -
// 2 = -0.5 and 3 - 4 = -1.
INSTANTIATE_TEST_SUITE_P(Differences, Fold,
                         testing::Values(FoldCase{"JustBelowOne", 0.999f, 0.999f}, FoldCase{"One", 1.0f, -1.0f},
                                         FoldCase{"MinusOne", -1.0f, -1.0f}, FoldCase{"OneAndAHalf", 1.5f, -0.5f},
                                         FoldCase{"MinusOneAndAHalf", -1.5f, 0.5f}, FoldCase{"Zero", 0.0f, 0.0f},
                                         FoldCase{"JustAboveMinusOne", -0.999f, -0.999f},
                                         FoldCase{"Three", 3.0f, -1.0f}, FoldCase{"MinusThree", -3.0f, -1.0f}),
                         [](const testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

struct TruncationCase {
    std::string name;
    std::array<float, 3> in, out;
};
class Truncation : public testing::TestWithParam<TruncationCase> {};
TEST_P(Truncation, CutsTheCornersAtOneAndAHalf)
{
    std::array<float, 3> d = GetParam().in;
    FoldDifference(d, true);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], GetParam().out[k], 1e-6f) << k;
}
// When the absolute values sum to more than 1.5, each component moves by 1 against its sign:
// (-0.9, 0.7, -0.6) sums to 2.2 and becomes (0.1, -0.3, 0.4). Zero counts as positive and goes to
// -1. The halves are exact in binary, so their case really meets the limit.
INSTANTIATE_TEST_SUITE_P(
    Differences, Truncation,
    testing::Values(TruncationCase{"Corner", {0.9f, 0.9f, 0.9f}, {-0.1f, -0.1f, -0.1f}},
                    TruncationCase{"SumExactlyOneAndAHalfIsKept", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
                    TruncationCase{"ZeroComponentBecomesMinusOne", {0.0f, 0.8f, 0.8f}, {-1.0f, -0.2f, -0.2f}},
                    TruncationCase{"NegativeCorner", {-0.9f, 0.7f, -0.6f}, {0.1f, -0.3f, 0.4f}},
                    TruncationCase{"InsideIsKept", {0.7f, -0.4f, 0.3f}, {0.7f, -0.4f, 0.3f}}),
    [](const testing::TestParamInfo<TruncationCase>& info) { return info.param.name; });

TEST(MinimumImage, FoldsPositionPlusOffsetAndReturnsThePosition)
{
    // Points 5, 6 and 7 of an array whose first element is point 5.
    const std::vector<float> positions = {0.1f, 0.2f, 0.3f, 0.9f, -0.95f, 0.5f, 0.0f, 0.0f, 0.0f};
    // The first three places receive the position of the point; the last three hold the offset on
    // entry and the folded sum on return.
    std::array<float, 6> work = {0, 0, 0, 0.2f, -0.1f, 0.25f};
    // Point 6 in an array that starts at point 5, so its coordinates begin at element 3.
    MinimumImage(work, 6, 5, positions, false);
    EXPECT_FLOAT_EQ(work[0], 0.9f);
    EXPECT_FLOAT_EQ(work[1], -0.95f);
    EXPECT_FLOAT_EQ(work[2], 0.5f);
    // 0.9 + 0.2 = 1.1 folds to -0.9 and -0.95 - 0.1 = -1.05 to 0.95, while 0.5 + 0.25 = 0.75
    // stays.
    EXPECT_NEAR(work[3], -0.9f, 1e-6f);
    EXPECT_NEAR(work[4], 0.95f, 1e-6f);
    EXPECT_NEAR(work[5], 0.75f, 1e-6f);

    std::array<float, 6> truncatedWork = {0, 0, 0, 0.8f, 0.7f, 0.6f};
    MinimumImage(truncatedWork, 5, 5, positions, true);  // (0.9, 0.9, 0.9) folds to (-0.1, -0.1, -0.1)
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(truncatedWork[k], -0.1f, 1e-6f);
}

TEST(ScaleBox, ScalesEveryVectorToTheDensity)
{
    Matrix3 box = Triclinic();
    const Matrix3 before = box;
    float volume = 1000.0f;
    // The volume is read and then replaced: 500 / 0.1 = 5000 is five times the old 1000, so each
    // vector grows by the cube root of 5, about 1.71.
    ScaleBox(volume, 500, 0.1f, box);
    EXPECT_FLOAT_EQ(volume, 5000.0f);
    const float s = std::cbrt(5.0f);
    // The tolerance scales with the element, so the zeros of the box must stay exactly zero.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(box.values[k], before.values[k] * s, 1e-5f * std::fabs(before.values[k] * s));
}

TEST(ReciprocalCell, VectorsAreDualToTheBoxWithFactorPi)
{
    const Matrix3 box = Triclinic();
    float volume = 0;
    BoxVolume(box, false, volume);
    Matrix3 reciprocal;
    std::array<float, 6> c;
    ReciprocalCell(box, volume, reciprocal, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += double(reciprocal(k, i)) * box(k, j);
            // The factor is pi and not 2 pi because the box vectors are half edges; with a full
            // edge the product is 2 pi.
            EXPECT_NEAR(dot, i == j ? std::numbers::pi : 0.0, 1e-5) << i << j;
        }
    // |h a1 + k a2 + l a3|^2 from the six coefficients.
    const int h = 2, k = -1, l = 3;
    Vec q{};
    for (int i = 0; i < 3; ++i) q[i] = h * reciprocal(i, 0) + k * reciprocal(i, 1) + l * reciprocal(i, 2);
    const double expected = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    // The mixed coefficients are used without a factor 2, so they must already contain it. The
    // chosen h, k and l make the products -2, 6 and -3, which shows up coefficients in the wrong
    // order.
    const double fromCoefficients = c[0] * h * h + c[1] * k * k + c[2] * l * l + c[3] * h * k + c[4] * h * l + c[5] * k * l;
    EXPECT_NEAR(fromCoefficients, expected, 1e-5 * expected);
}

// Multiplies the matrix by its supposed inverse and compares with the unit matrix. For square
// matrices one order of the product is enough.
void ExpectInverse(const Matrix3& a, const Matrix3& inverse, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(a(i, k)) * inverse(k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tolerance) << i << "," << j;
        }
}

TEST(InvertMatrix3, GivesTheInverseAndTheDeterminant)
{
    const Matrix3 a = Triclinic();
    Matrix3 inverse;
    float determinant = 0;
    InvertMatrix3(a, inverse, determinant);
    // The matrix is triangular, so its determinant is the product of the diagonal, 108.
    EXPECT_NEAR(determinant, 5.0f * 4.5f * 4.8f, 1e-4f);
    ExpectInverse(a, inverse, 1e-6f);
}

TEST(InvertMatrix3, SingularMatrixGivesZeroDeterminant)
{
    Matrix3 inverse;
    // Starts at 1 so that a call which leaves the determinant untouched fails. The second vector
    // is twice the first.
    float determinant = 1;
    InvertMatrix3(BoxFromVectors({1, 2, 3}, {2, 4, 6}, {0, 1, 5}), inverse, determinant);
    EXPECT_EQ(determinant, 0.0f);
}

TEST(FactorMatrix3, AgreesWithInvertMatrix3WhenThePivotsAreNotZero)
{
    // Cofactors and elimination are two separate ways to the same inverse. Of these matrices only
    // the skewed one has elements below the diagonal to eliminate.
    for (const Matrix3& a : {Triclinic(), Skewed(), Cube(3.0f)}) {
        Matrix3 byCofactors, byFactors;
        float determinant;
        InvertMatrix3(a, byCofactors, determinant);
        FactorMatrix3(a, byFactors);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(byFactors.values[k], byCofactors.values[k], 1e-6f);
    }
}

TEST(FactorMatrix3, FallsBackWhenAPivotIsZeroForARegularMatrix)
{
    // The first vector has no x component, so the unpivoted U(1, 1) is zero.
    const Matrix3 a = BoxFromVectors({0.0f, 4.0f, 1.0f}, {3.0f, 0.5f, 0.0f}, {0.2f, 0.0f, 5.0f});
    Matrix3 inverse;
    FactorMatrix3(a, inverse);
    ExpectInverse(a, inverse, 1e-6f);
    // A zero second pivot as well: rows must be exchanged further down.
    const Matrix3 b = BoxFromVectors({1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 2.0f}, {0.0f, 3.0f, 1.0f});
    // The rows are (1 1 0), (1 1 3) and (0 2 1). Taking the first from the second leaves (0 0 3),
    // so the second pivot is 0 until the third row is moved up.
    FactorMatrix3(b, inverse);
    ExpectInverse(b, inverse, 1e-6f);
}

TEST(FactorMatrix3, SingularMatrixStopsWithAClearMessage)
{
    // The error stop waits for ENTER only when the log goes to the screen.
    Settings().logUnit = 99;
    testing::internal::CaptureStdout();
    // Stays -1 if nothing is thrown, so a call that returns normally fails the check for status 1.
    int status = -1;
    try {
        Matrix3 inverse;
        // The third vector is twice the first plus three times the second, so no exchange of rows
        // can help.
        FactorMatrix3(BoxFromVectors({1, 0, 0}, {0, 1, 0}, {2, 3, 0}), inverse);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    // The screen unit must be flushed before the capture ends, or text still in its buffer would
    // be missing from the output.
    FlushUnit(kScreenUnit);
    const std::string output = testing::internal::GetCapturedStdout();
    // The settings outlive this test, so the log goes back to the screen for the tests that
    // follow.
    Settings().logUnit = Settings().screenUnit;
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("singular"), std::string::npos) << output;
}

TEST(AdjugateMatrix3, AdjugateTimesMatrixIsTheDeterminant)
{
    IntegerMatrix3 a;
    const int values[9] = {2, -1, 0, 3, 4, 1, -2, 5, 7};  // column by column
    for (int k = 0; k < 9; ++k) a.values[k] = values[k];
    IntegerMatrix3 adjugate;
    int determinant = 0;
    AdjugateMatrix3(a, adjugate, determinant);
    // det by the rule of Sarrus on rows (2 3 -2), (-1 4 5), (0 1 7).
    const int expected = 2 * 4 * 7 + 3 * 5 * 0 + (-2) * (-1) * 1 - (-2) * 4 * 0 - 3 * (-1) * 7 - 2 * 5 * 1;
    // The terms are 56 + 0 + 2 - 0 + 21 - 10 = 69. Everything is in integers, so the comparisons
    // are exact.
    EXPECT_EQ(determinant, expected);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += adjugate(i, k) * a(k, j);
            // No division takes place, so the product has 69 on the diagonal instead of 1.
            EXPECT_EQ(s, i == j ? expected : 0);
        }
}

}  // namespace
