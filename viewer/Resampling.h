#pragma once
// CellScope's resampler of tabulated data and its numerical companions: interpolation
// through a few points (Neville), a least-squares polynomial through a singular value
// decomposition, and their helpers. Arrays are indexed from 0 here; the routines follow
// the steps of the one-based originals. A failure writes its message, waits as a pause does
// (an empty line or the end of input goes on) and sets the error flag; results stay finite.
#include <span>
#include <vector>

// Row-major m x n matrix.
struct SmallMatrix {
    int rows = 0, columns = 0;
    std::vector<float> values;
    SmallMatrix() = default;
    SmallMatrix(int m, int n) : rows(m), columns(n), values(static_cast<std::size_t>(m * n), 0.0f) {}
    float& operator()(int i, int j) { return values[static_cast<std::size_t>(i * columns + j)]; }
    float operator()(int i, int j) const { return values[static_cast<std::size_t>(i * columns + j)]; }
};

// yout[k - 1] for k = kfirst..klast (from 1) on the grid X(k) = x0 + (k - 1) dx from a local
// polynomial of degree q through the data within a window of width w about X.
void ResampleLocalPolynomial(std::span<const float> x, std::span<const float> y, float x0, float dx,
                             std::span<float> yout, int& kfirst, int& klast, int q, float w, int& errorFlag);

// The value and error estimate at x of the polynomial through the points.
void polint(std::span<const float> xa, std::span<const float> ya, float x, float& y, float& dy, int& errorFlag);

// Least-squares coefficients (lowest power first, coefficients.size() of them) of a
// polynomial through the points; chi2 the sum of squared residuals.
void FitPolynomialSvd(std::span<const float> x, std::span<const float> y, std::span<float> coefficients, float& chi2,
                      int& errorFlag);

// a = u diag(w) v^T: a (m x n) is replaced by u; w has n entries, v is n x n.
void svdcmp(SmallMatrix& a, std::vector<float>& w, SmallMatrix& v, int& errorFlag);

// x = v diag(1/w) u^T b, the terms of zero w left out.
void SolveSvd(const SmallMatrix& u, std::span<const float> w, const SmallMatrix& v, std::span<const float> b,
              std::span<float> x);

// p[0] = 1, p[j] = p[j - 1] x.
void PowerBasis(float x, std::span<float> p);

// sqrt(a^2 + b^2) without overflow or underflow on the way.
float Hypotenuse(float a, float b);
