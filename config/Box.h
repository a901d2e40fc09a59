#pragma once
// Box geometry: the box set-up, the minimum-image rule by which every distance
// of the suite is taken, and the small 3 x 3 matrix routines applied to boxes.
//
// A box is given by three half-edge vectors b1, b2, b3; a point is written in reduced
// coordinates x in [-1, 1)^3 and stands at x1 b1 + x2 b2 + x3 b3 from the box centre. A
// truncated octahedron is the same parallelepiped with the corners cut off by the planes
// |x1| + |x2| + |x3| = 1.5. All values are 32-bit reals.
#include <array>
#include <cmath>
#include <span>

// A 3 x 3 matrix stored column by column; a box matrix holds vector j in column j as x, y, z.
// Indices count from 0: (i, j) is (i + 1, j + 1) counted from 1.
struct Matrix3 {
    std::array<float, 9> values{};

    float& operator()(int row, int column) { return values[row + 3 * column]; }
    float operator()(int row, int column) const { return values[row + 3 * column]; }
    // Column j as three consecutive values (box vector j + 1).
    float* Column(int column) { return values.data() + 3 * column; }
    const float* Column(int column) const { return values.data() + 3 * column; }
    bool operator==(const Matrix3&) const = default;
};

struct IntegerMatrix3 {
    std::array<int, 9> values{};

    int& operator()(int row, int column) { return values[row + 3 * column]; }
    int operator()(int row, int column) const { return values[row + 3 * column]; }
    bool operator==(const IntegerMatrix3&) const = default;
};

// A box matrix from its three half-edge vectors.
inline Matrix3 BoxFromVectors(const std::array<float, 3>& b1, const std::array<float, 3>& b2,
                              const std::array<float, 3>& b3)
{
    Matrix3 box;
    for (int i = 0; i < 3; ++i) {
        box(i, 0) = b1[i];
        box(i, 1) = b2[i];
        box(i, 2) = b3[i];
    }
    return box;
}

// What SetupBox works out for a box.
struct BoxMetric {
    Matrix3 metric;              // G(i, j) = bi . bj
    float volume = 0;            // 8 |det B|, halved for a truncated octahedron
    float inscribedRadius = 0;   // centre to the nearest face
};

// ---- box set-up ----

BoxMetric SetupBox(const Matrix3& box, bool truncated);
// The argument order the programs use: the record form passes its `metric` field here.
void SetupBox(float& inscribedRadius, Matrix3& metric, bool truncated, const Matrix3& box, float& volume);
// det B as SetupBox forms it (step 1).
float BoxDeterminant(const Matrix3& box);
void BoxVolume(const Matrix3& box, bool truncated, float& volume);
void MetricTensor(const Matrix3& box, Matrix3& metric);
// The largest distance from the centre to a corner of the parallelepiped (the truncation
// is not taken into account).
void BoxCornerRadius(const Matrix3& metric, float& radius);
// The inscribed radius from a given volume (that of BoxVolume).
void InscribedRadius(const Matrix3& box, bool truncated, float volume, float& radius);

// ---- the minimum-image rule ----

// A reduced difference folded into [-1, 1) (the box spans -1 to 1): +1 becomes -1, -1 stays -1.
inline float FoldReduced(float d)
{
    const float u = (d + 3.0f) / 2.0f;
    return 2.0f * (u - std::trunc(u)) - 1.0f;
}

// The difference brought to its minimum image: each component folded, then, in a truncated
// octahedron, moved by 1 towards the centre along every axis (half the box: the box spans -1 to
// 1) when it lies beyond the hexagonal faces (|dx| + |dy| + |dz| > 1.5).
inline void FoldDifference(std::array<float, 3>& d, bool truncated)
{
    d[0] = FoldReduced(d[0]);
    d[1] = FoldReduced(d[1]);
    d[2] = FoldReduced(d[2]);
    if (truncated && std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) > 1.5f) {
        d[0] -= d[0] < 0.0f ? -1.0f : 1.0f;
        d[1] -= d[1] < 0.0f ? -1.0f : 1.0f;
        d[2] -= d[2] < 0.0f ? -1.0f : 1.0f;
    }
}

// The squared length of a reduced difference through the metric: r2 = the sum over i and j
// of di G(i, j) dj, i outer, j inner (the order the stored distances depend on).
inline float MetricSquare(const Matrix3& metric, const std::array<float, 3>& d)
{
    float r2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r2 += d[i] * metric(i, j) * d[j];
    return r2;
}

// The squared minimum-image distance from point xi to point xj (reduced coordinates);
// `difference` receives the folded xj - xi.
inline float MinimumImageSquare(const Matrix3& metric, bool truncated, const float* xi, const float* xj,
                                std::array<float, 3>& difference)
{
    difference = {xj[0] - xi[0], xj[1] - xi[1], xj[2] - xi[2]};
    FoldDifference(difference, truncated);
    return MetricSquare(metric, difference);
}

inline float MinimumImageSquare(const Matrix3& metric, bool truncated, const float* xi, const float* xj)
{
    std::array<float, 3> difference;
    return MinimumImageSquare(metric, truncated, xi, xj, difference);
}

inline float MinimumImageDistance(const Matrix3& metric, bool truncated, const float* xi, const float* xj)
{
    return std::sqrt(MinimumImageSquare(metric, truncated, xi, xj));
}

// MinimumImage: work holds a position p (0..2) and an offset d (3..5).
// p becomes point i of `positions` (3 values per point, the first being point firstIndex),
// and d the folded sum p + d. No distance is computed.
void MinimumImage(std::array<float, 6>& work, int i, int firstIndex, std::span<const float> positions,
                  bool truncated);

// Scales the box to `count` points at number density `density`; volume becomes count / density.
void ScaleBox(float& volume, int count, float density, Matrix3& box);

// Reciprocal vectors a_j = (8 pi / V) c_j as columns, and the six coefficients of
// |h a1 + k a2 + l a3|^2 = c1 h^2 + c2 k^2 + c3 l^2 + c4 h k + c5 h l + c6 k l.
void ReciprocalCell(const Matrix3& box, float volume, Matrix3& reciprocal, std::array<float, 6>& coefficients);

// ---- 3 x 3 matrices ----

// Inverse by cofactors; a singular matrix gives determinant 0 and no usable inverse.
void InvertMatrix3(const Matrix3& matrix, Matrix3& inverse, float& determinant);
// Inverse through triangular factors without pivoting. When a pivot is zero for a regular
// matrix the factors are formed with row pivoting instead; a singular matrix ends the
// program through the error stop.
void FactorMatrix3(const Matrix3& matrix, Matrix3& inverse);
// Adjugate (transposed cofactors) and determinant in 32-bit integer arithmetic.
void AdjugateMatrix3(const IntegerMatrix3& matrix, IntegerMatrix3& adjugate, int& determinant);
