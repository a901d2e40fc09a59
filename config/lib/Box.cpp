/*
 * Geometry of a box given by three vectors, the columns of a Matrix3, which are half edges
 * measured from the centre. SetupBox derives volume, metric tensor and inscribed radius from one
 * determinant; functions that take a volume instead need the one belonging to the same box and,
 * where they have it, the same truncated flag. Nothing is kept between calls. Three inversions
 * serve different needs: real cofactors, triangular factors with a pivoting fallback, and an
 * integer adjugate that never divides.
 */
#include "config/Box.h"

#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using Vector3 = std::array<float, 3>;

Vector3 Cross(const float* a, const float* b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Length(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// |det| / |n| scaled by `factor`; a singular box (|n| = 0) gives 0 rather than no value.
float FaceDistance(float factor, float absoluteDeterminant, const Vector3& normal)
{
    const float length = Length(normal);
    // A length that overflowed to infinity also gives 0 when the numerator is finite; CheckBox in
    // the configuration reader relies on that to detect it.
    return length > 0.0f ? factor * absoluteDeterminant / length : 0.0f;
}

// The inscribed radius for a given |det|: the smallest distance from the centre to a pair of
// faces, and in a truncated octahedron also to its hexagonal faces.
float RadiusFromDeterminant(const Matrix3& box, bool truncated, float absoluteDeterminant)
{
    // Each normal is as long as the area its two half edges span, so |det| / |normal| is the
    // distance from the centre to that face. A cube with half edge 5 has |det| 125 and normals of
    // length 25, hence radius 5.
    const Vector3 c1 = Cross(box.Column(1), box.Column(2));
    const Vector3 c2 = Cross(box.Column(2), box.Column(0));
    const Vector3 c3 = Cross(box.Column(0), box.Column(1));
    float radius = std::min({FaceDistance(1.0f, absoluteDeterminant, c1), FaceDistance(1.0f, absoluteDeterminant, c2),
                             FaceDistance(1.0f, absoluteDeterminant, c3)});
    if (truncated) {
        // The sign of c1 stays fixed because n and -n have the same length, so four combinations
        // cover all eight hexagonal faces. For the cube with half edge 5, n = (25, 25, 25) and 1.5
        // * 125 / 43.30 = 4.33, which replaces the 5 from the square faces.
        for (const float s2 : {1.0f, -1.0f})
            for (const float s3 : {1.0f, -1.0f}) {
                const Vector3 n = {c1[0] + s2 * c2[0] + s3 * c3[0], c1[1] + s2 * c2[1] + s3 * c3[1],
                                   c1[2] + s2 * c2[2] + s3 * c3[2]};
                radius = std::min(radius, FaceDistance(1.5f, absoluteDeterminant, n));
            }
    }
    return radius;
}

}  // namespace

// The result is signed: a left-handed set of vectors gives a negative value, so the volume code
// takes its absolute value.
float BoxDeterminant(const Matrix3& b)
{
    // b(i, j) is component i of vector j: b1x = b(0, 0), b2y = b(1, 1), ...
    return b(0, 0) * b(1, 1) * b(2, 2) + b(1, 0) * b(2, 1) * b(0, 2) + b(2, 0) * b(0, 1) * b(1, 2) -
           b(2, 0) * b(1, 1) * b(0, 2) - b(0, 0) * b(2, 1) * b(1, 2) - b(1, 0) * b(0, 1) * b(2, 2);
}

void BoxVolume(const Matrix3& box, bool truncated, float& volume)
{
    // Doubling three half edges multiplies the determinant by 8. Half edge 5 gives 1000, or 500
    // when truncated.
    volume = 8.0f * std::fabs(BoxDeterminant(box));
    if (truncated) volume = 0.5f * volume;
}

// Element (i, j) is the dot product of vectors i and j. The metric is written while the box is
// still being read, so the two must be separate objects.
void MetricTensor(const Matrix3& box, Matrix3& metric)
{
    for (int i = 0; i < 3; ++i) {
        const float* bi = box.Column(i);
        for (int j = i; j < 3; ++j) {
            const float* bj = box.Column(j);
            const float g = bi[0] * bj[0] + bi[1] * bj[1] + bi[2] * bj[2];
            metric(i, j) = g;
            metric(j, i) = g;
        }
    }
}

void SetupBox(float& inscribedRadius, Matrix3& metric, bool truncated, const Matrix3& box, float& volume)
{
    const float absoluteDeterminant = std::fabs(BoxDeterminant(box));
    volume = 8.0f * absoluteDeterminant;
    if (truncated) volume = 0.5f * volume;
    inscribedRadius = RadiusFromDeterminant(box, truncated, absoluteDeterminant);
    MetricTensor(box, metric);
}

BoxMetric SetupBox(const Matrix3& box, bool truncated)
{
    BoxMetric result;
    SetupBox(result.inscribedRadius, result.metric, truncated, box, result.volume);
    return result;
}

// Takes the metric tensor, not the box. The squared length of a corner b1 ± b2 ± b3 is the trace
// plus twice the signed off-diagonal elements; opposite corners are equally far, so four values
// cover all eight. Half edge 5 gives 75 four times and a radius of 8.66. Truncation is not
// considered.
void BoxCornerRadius(const Matrix3& g, float& radius)
{
    const float a = g(0, 0) + g(1, 1) + g(2, 2);
    const float d1 = a + 2.0f * (g(0, 1) - g(0, 2) - g(1, 2));
    const float d2 = a + 2.0f * (g(0, 1) + g(0, 2) + g(1, 2));
    const float d3 = a + 2.0f * (g(0, 2) - g(0, 1) - g(1, 2));
    const float d4 = a + 2.0f * (g(1, 2) - g(0, 1) - g(0, 2));
    radius = std::sqrt(std::max({d1, d2, d3, d4}));
}

void InscribedRadius(const Matrix3& box, bool truncated, float volume, float& radius)
{
    // Undoes the volume formula: 500 / 4 for a truncated box and 1000 / 8 for a plain one both
    // give 125.
    const float absoluteDeterminant = truncated ? volume / 4.0f : volume / 8.0f;
    radius = RadiusFromDeterminant(box, truncated, absoluteDeterminant);
}

// On entry work[3..5] holds an offset to add to the position of i, normally another position
// negated; on return it holds the folded sum, and work[0..2] the unfolded position.
void MinimumImage(std::array<float, 6>& work, int i, int firstIndex, std::span<const float> positions, bool truncated)
{
    // The first triple belongs to firstIndex, so i must not be below it. With firstIndex 1, i = 3
    // reads elements 6 to 8.
    const std::size_t at = 3 * static_cast<std::size_t>(i - firstIndex);
    std::array<float, 3> d;
    for (int k = 0; k < 3; ++k) {
        work[k] = positions[at + k];
        d[k] = work[k] + work[3 + k];
    }
    FoldDifference(d, truncated);
    for (int k = 0; k < 3; ++k) work[3 + k] = d[k];
}

void ScaleBox(float& volume, int count, float density, Matrix3& box)
{
    const float points = static_cast<float>(count);
    // Volume grows with the cube of length, hence the cube root. The incoming volume must be that
    // of the box: 1000 points in volume 1000 at density 0.125 give a scale of 2 and a new volume
    // of 8000.
    const float scale = std::pow(points / (volume * density), 1.0f / 3.0f);
    for (float& v : box.values) v *= scale;
    volume = points / density;
}

void ReciprocalCell(const Matrix3& box, float volume, Matrix3& reciprocal, std::array<float, 6>& c)
{
    // For a right-handed box with volume 8 det, reciprocal vector j times box vector j gives
    // 25.132742 / 8 = 3.1415927, and times the other two gives 0.
    const float k = 25.132742f / volume;
    const Vector3 normals[3] = {Cross(box.Column(1), box.Column(2)), Cross(box.Column(2), box.Column(0)),
                                Cross(box.Column(0), box.Column(1))};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) reciprocal(i, j) = k * normals[j][i];
    auto dot = [&](int p, int q) {
        const float* a = reciprocal.Column(p);
        const float* b = reciprocal.Column(q);
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // The squared length of h r1 + k r2 + l r3 is c[0]hh + c[1]kk + c[2]ll + c[3]hk + c[4]hl +
    // c[5]kl; the factor 2 of the mixed terms is already included.
    c = {dot(0, 0), dot(1, 1), dot(2, 2), 2.0f * dot(0, 1), 2.0f * dot(0, 2), 2.0f * dot(1, 2)};
}

void InvertMatrix3(const Matrix3& a, Matrix3& inverse, float& determinant)
{
    // Cofactors C(i, j) of element (i, j), 0-based.
    Matrix3 c;
    c(0, 0) = a(1, 1) * a(2, 2) - a(2, 1) * a(1, 2);
    c(1, 0) = a(2, 1) * a(0, 2) - a(0, 1) * a(2, 2);
    c(2, 0) = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    c(0, 1) = a(2, 0) * a(1, 2) - a(1, 0) * a(2, 2);
    c(1, 1) = a(0, 0) * a(2, 2) - a(2, 0) * a(0, 2);
    c(2, 1) = a(1, 0) * a(0, 2) - a(0, 0) * a(1, 2);
    c(0, 2) = a(1, 0) * a(2, 1) - a(2, 0) * a(1, 1);
    c(1, 2) = a(2, 0) * a(0, 1) - a(0, 0) * a(2, 1);
    c(2, 2) = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    determinant = a(1, 0) * c(1, 0) + a(0, 0) * c(0, 0) + a(2, 0) * c(2, 0);
    const float reciprocal = 1.0f / determinant;
    // The inverse is the transposed cofactors over the determinant. A determinant of 0 leaves no
    // finite element, so callers can test the returned value.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inverse(i, j) = c(j, i) * reciprocal;
}

namespace {

// Doolittle factors of p A (p a row permutation, the identity when `pivoting` is off):
// false when a pivot is zero.
bool Factor(const Matrix3& a, bool pivoting, Matrix3& lower, Matrix3& upper, std::array<int, 3>& rowOf)
{
    // Everything is reset on entry, so a failed unpivoted attempt can be followed by a pivoted one
    // with the same arguments.
    Matrix3 work = a;
    rowOf = {0, 1, 2};
    lower = Matrix3{};
    upper = Matrix3{};
    for (int d = 0; d < 3; ++d) lower(d, d) = 1.0f;
    for (int j = 0; j < 3; ++j) {
        if (pivoting) {
            // The remaining row with the largest candidate pivot goes to row j.
            int best = j;
            float bestSize = -1.0f;
            for (int i = j; i < 3; ++i) {
                float s = work(i, j);
                // Compares what each row would have as pivot after elimination, not its raw
                // element.
                for (int m = 0; m < j; ++m) s -= lower(i, m) * upper(m, j);
                if (std::fabs(s) > bestSize) {
                    bestSize = std::fabs(s);
                    best = i;
                }
            }
            if (best != j) {
                for (int col = 0; col < 3; ++col) std::swap(work(j, col), work(best, col));
                // Only the multipliers already found move with their rows; the unit diagonal stays
                // in place.
                for (int m = 0; m < j; ++m) std::swap(lower(j, m), lower(best, m));
                // For a first column (0, 5, 0) row 1 comes first, making rowOf {1, 0, 2}.
                std::swap(rowOf[j], rowOf[best]);
            }
        }
        for (int i = 0; i <= j; ++i) {
            float sum = 0.0f;
            for (int m = 0; m < i; ++m) sum += lower(i, m) * upper(m, j);
            upper(i, j) = work(i, j) - sum;
        }
        // Must precede the division below. Only an exact zero counts as failure.
        if (upper(j, j) == 0.0f) return false;
        for (int i = j + 1; i < 3; ++i) {
            float sum = 0.0f;
            for (int m = 0; m < j; ++m) sum += lower(i, m) * upper(m, j);
            lower(i, j) = (work(i, j) - sum) / upper(j, j);
        }
    }
    return true;
}

}  // namespace

void FactorMatrix3(const Matrix3& a, Matrix3& inverse)
{
    Matrix3 lower, upper;
    std::array<int, 3> rowOf;
    // The plain unpivoted factors; row pivoting only where a pivot of those is zero,
    // which for a regular matrix (a box whose first vector has no x component) always works.
    if (!Factor(a, false, lower, upper, rowOf) && !Factor(a, true, lower, upper, rowOf))
        ErrorStop("The matrix is singular and has no inverse (a box whose vectors do not span a volume)");

    // L inverse by forward substitution, column by column.
    Matrix3 lowerInverse;
    // The final product also reads the elements above the diagonal, so Matrix3 must start out as
    // zeros.
    for (int d = 0; d < 3; ++d) lowerInverse(d, d) = 1.0f;
    for (int j = 0; j < 3; ++j)
        for (int i = j + 1; i < 3; ++i) {
            float s = 0.0f;
            for (int m = j; m < i; ++m) s += lower(i, m) * lowerInverse(m, j);
            lowerInverse(i, j) = -s;
        }
    // U inverse by back substitution, upward from row j - 1.
    Matrix3 upperInverse;
    for (int j = 0; j < 3; ++j) {
        upperInverse(j, j) = 1.0f / upper(j, j);
        for (int i = j - 1; i >= 0; --i) {
            float s = 0.0f;
            for (int m = i + 1; m <= j; ++m) s += upper(i, m) * upperInverse(m, j);
            upperInverse(i, j) = -s / upper(i, i);
        }
    }
    // (P A)^-1 = U^-1 L^-1, and A^-1 = (P A)^-1 P: column k of P A's inverse is column
    // rowOf[k] of A's inverse.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            inverse(i, rowOf[k]) = upperInverse(i, 0) * lowerInverse(0, k) + upperInverse(i, 1) * lowerInverse(1, k) +
                                   upperInverse(i, 2) * lowerInverse(2, k);
}

void AdjugateMatrix3(const IntegerMatrix3& a, IntegerMatrix3& adjugate, int& determinant)
{
    // 32-bit arithmetic that wraps on overflow, as the programs' integer arithmetic does.
    auto at = [&](int i, int j) { return static_cast<std::uint32_t>(a(i, j)); };
    // Takes the positions of two diagonal elements; the order of the rows carries the cofactor's
    // sign, so no separate negation is needed.
    auto minor = [&](int r1, int c1, int r2, int c2) {
        return at(r1, c1) * at(r2, c2) - at(r2, c1) * at(r1, c2);
    };
    std::uint32_t c[3][3];
    c[0][0] = minor(1, 1, 2, 2);
    c[1][0] = minor(2, 1, 0, 2);
    c[2][0] = minor(0, 1, 1, 2);
    c[0][1] = minor(2, 0, 1, 2);
    c[1][1] = minor(0, 0, 2, 2);
    c[2][1] = minor(1, 0, 0, 2);
    c[0][2] = minor(1, 0, 2, 1);
    c[1][2] = minor(2, 0, 0, 1);
    c[2][2] = minor(0, 0, 1, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) adjugate(i, j) = static_cast<int>(c[j][i]);
    // A times the adjugate is the determinant times the identity, so a singular matrix is valid
    // input. diag(2, 3, 4) gives diag(12, 8, 6) and 24.
    determinant = static_cast<int>(at(1, 0) * c[1][0] + at(0, 0) * c[0][0] + at(2, 0) * c[2][0]);
}
