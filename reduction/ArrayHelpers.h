#pragma once
// Spectrum helpers on x, y, e arrays of 4-byte reals: smoothing by a least-squares cubic
// spline, removing points without a positive error, and cutting out an abscissa window.
// A histogram of n bins has n+1 boundaries in x. Arrays are 0-based vectors holding the
// 1-based elements; counts are passed beside them.
#include <vector>

// s(i) = smoothing spline at x(i), i = 1..n. With useErrors, trailing points without a
// positive error are dropped (n lowered) and the others weighted by 1/e. The first
// mirrorCount points (40 when negative) are mirrored about x = 0 ahead of the data.
// knotCount >= 1 places that many knots; below 1 the knots are placed automatically.
void SplineSmooth(const std::vector<float>& x, const std::vector<float>& y, std::vector<float>& e, int& n,
                  bool useErrors, int mirrorCount, int knotCount, std::vector<float>& s);

// Removes the points whose error is not positive (for a histogram only leading and
// trailing bins); n becomes the number left, 0 when no error is positive.
void DropZeroErrors(std::vector<float>& x, std::vector<float>& y, std::vector<float>& e, int& n, bool histogram);

// Copies the points (or bins) inside [xmin, xmax] to x2, y2, e2; m is their number, 0
// when the window holds none.
void CutRange(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& e, int n,
              bool histogram, std::vector<float>& x2, std::vector<float>& y2, std::vector<float>& e2, int& m,
              float xmin, float xmax);
