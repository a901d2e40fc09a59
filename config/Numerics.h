#pragma once
// Numerical routines of the configuration library: random numbers and random moves,
// running-mean and Savitzky-Golay smoothing, Cholesky decomposition and a weighted
// least-squares set-up, and a band-limiting sine-transform filter.
//
// Arrays are the caller's, indexed from 0 here (element 1 of the description is [0]);
// matrices are stored column by column: element (i, j) of an np x np matrix, both from 1,
// is a[(i - 1) + (j - 1) * np].
#include "config/Box.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Writes the message on a line of its own and waits for a line from the keyboard: an empty
// (or blank) line, or the end of input, resumes; any other line writes the message again.
// The line typed is never run as a command.
void NumericalPause(std::string_view message);

// The minimal standard generator: seed := 16807 seed mod (2^31 - 1); returns the new seed
// over 2^31 - 1, in (0, 1]. Seeds must lie in 1..2147483646 (0 stays 0).
float RandomNumber(int& seed);

// The uniform generator the random moves draw from: seed := 69069 seed + 1 mod 2^32,
// returns (seed >> 8) 2^-24, in [0, 1).
float UniformRandom(std::uint32_t& seed);

// Picks a particle k in 1..N with a non-zero maximum move for its type and gives it a
// displacement. typeEnds[t] is the number of particles of types 1..t+1; particles beyond
// the last end have no type and are never picked. A negative maximum move gives the zero
// displacement. move[3..5] receive the displacement; move[0..2] are left alone.
// Stops the program when no particle can be picked.
void PickAndDisplace(std::uint32_t& seed, int particleCount, std::span<const int> typeEnds,
                     std::span<const float> maximumMoves, const Matrix3& matrix, int& particle,
                     std::array<float, 6>& move);

// A displacement sum over j of (u - 0.5) 2 g column j of the matrix; zero for g <= 0.
void RandomDisplacement(std::uint32_t& seed, float maximumMove, const Matrix3& matrix,
                        std::array<float, 6>& move);

// A new unit vector for particle k (from 1): tilted from its old direction by an angle whose
// cosine is cos(u1 maximumAngle), at an azimuth u2 2 halfRange. directions holds 3 values per
// particle.
void RandomTilt(std::uint32_t& seed, float maximumAngle, int particle, std::span<const float> directions,
                std::array<float, 3>& oldVector, std::array<float, 3>& newVector, float azimuthHalfRange);

// The unit vector at polar angle theta (given by its cosine) and azimuth phi about u.
void RotateDirection(float cosTheta, float phi, const std::array<float, 3>& u, std::array<float, 3>& w);

// Multiplies y by the weights (in place), writes the running mean of 2m+1 points of the
// weighted data to s, the ends held at the first and last full window, and optionally
// smooths s with SmoothSavitzkyGolay(s, n, firstIndex, n, savitzkyGolayHalfWidth).
void SmoothRunningMean(int n, int m, std::span<const float> weights, std::span<float> y, std::span<float> s,
                       bool applySavitzkyGolay, int firstIndex, int savitzkyGolayHalfWidth);

// Quadratic Savitzky-Golay smoothing of y(1..n) in place with half width m (1..47): points
// i1+m+1..i2-m from centred windows, the points before and after from the quadratic fitted
// to the first window (y(i1+1)..y(i1+2m+1)) and to the last (y(i2-2m)..y(i2)).
void SmoothSavitzkyGolay(std::span<float> y, int n, int i1, int i2, int m);

// A = L L^T for the symmetric matrix in the upper triangle (kept) of the np x np matrix a:
// L below the diagonal goes to the strict lower triangle, its diagonal to p.
// A matrix that is not positive definite writes "choldc failed", pauses and returns false
// with the factor incomplete.
bool CholeskyDecompose(std::span<float> a, int n, int np, std::span<float> p);

// x with A x = b, from the factor of CholeskyDecompose.
void CholeskySolve(std::span<const float> a, int n, int np, std::span<const float> p, std::span<const float> b,
                   std::span<float> x);

// Normal equations of the weighted fit of y at x (points i1..i2, from 1) by a polynomial of
// P terms and K tabulated basis functions (basis(k, i) = basis[(k-1) + (i-1) * basisLeading]).
// On the first call of the run the fixed parts (polynomial or basis when not free) are
// subtracted from y. The free parameters are the polynomial terms when free, then the basis
// terms when free; the matrix is factored by CholeskyDecompose. parameterCount is the number
// of free parameters plus one for each extra flag set. Returns false when the factor failed.
bool WeightedNormalEquations(bool polynomialFree, bool basisFree, bool extraParameter1, bool extraParameter2,
                             int np, int& parameterCount, int polynomialTerms,
                             std::span<const float> polynomialCoefficients, int basisLeading, int basisCount,
                             std::span<const float> basis, std::span<const float> basisCoefficients,
                             std::span<float> rightSide, std::span<float> matrix, std::span<float> factorDiagonal,
                             int i1, int i2, std::span<const float> x, std::span<float> y,
                             std::span<const float> weights, float& sumWeightedSquares, float& sumWeights);

// Whether the next WeightedNormalEquations call is the first of the run (it subtracts the
// fixed parts only then).
bool& WeightedNormalEquationsFirstCall();

// Removes from y(x) the components of its sine transform above the cut-off h: y(i) becomes
// l sum_j K(i, j) x(j) (y(j) - B(x(j))) / x(i) + B(x(i)) with l = mean spacing h / pi,
// K(i, j) = sinc(h (xi - xj)) - sin(h (xi + xj)) / (h (xi + xj)) and B the background
// polynomial; errors likewise unless mode is 1. Nothing changes when l > 2.
void SineTransform(int mode, float cutoff, int n, std::span<const float> x, std::span<float> y,
                   std::span<float> errors, int backgroundTerms, std::span<const float> backgroundCoefficients);
