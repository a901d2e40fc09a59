#pragma once
// Least-squares cubic spline fitting with given knots (VB06A), with knots placed
// automatically (SplineAutoKnots), and evaluation of the fitted spline in Hermite form
// (HermiteValue). Each exists for float and for double from one template, with the same
// steps, messages and tables.
//
// Arrays are 0-based vectors holding the 1-based elements of the argument lists; counts
// are passed beside them and may change. Input arrays must hold at least their counts;
// output arrays are enlarged to their counts when shorter. Messages and tables go to the
// screen unit.
#include <cstddef>
#include <vector>

// The work storage of one fit: the extended knots and the banded square-root-free
// factor of the normal equations, one row of seven numbers per basis coefficient.
// It is sized by the fit, so any number of knots fits.
template <class Real>
struct SplineWork {
    struct FactorRow {
        Real d = 0;             // diagonal weight
        Real r[5] = {0, 0, 0, 0, 0};  // r[1..4]: unit upper-triangular entries
        Real z = 0;             // right-hand side
        Real spare = 0;
    };
    std::vector<Real> knots;          // T(-2) .. T(N+3) at index j+2
    std::vector<FactorRow> rows;      // rows 1 .. N+2 at index 1 .. N+2
    Real T(int j) const { return knots[static_cast<std::size_t>(j + 2)]; }
};

// Weighted least-squares cubic spline on the knots XN(1..N), with a penalty THETA(j)^2 on
// the jump of the third derivative at each interior knot. Returns values FN and first
// derivatives GN at the knots, third-derivative changes DN and residuals RD; IPRINT >= 1
// prints the knot and data tables.
template <class Real>
void VB06A(int& M, int& N, std::vector<Real>& XD, std::vector<Real>& YD, std::vector<Real>& WD,
           std::vector<Real>& RD, std::vector<Real>& XN, std::vector<Real>& FN, std::vector<Real>& GN,
           std::vector<Real>& DN, std::vector<Real>& THETA, int IPRINT);

// The same fit with knots chosen by halving the knot intervals whose residuals run in
// one direction. On entry N is the largest number of knots allowed; on return the number
// used, or a negative count when that capacity was too small.
template <class Real>
void SplineAutoKnots(int& M, int& N, std::vector<Real>& XD, std::vector<Real>& YD, std::vector<Real>& WD,
                     std::vector<Real>& RD, std::vector<Real>& XN, std::vector<Real>& FN, std::vector<Real>& GN,
                     std::vector<Real>& DN, std::vector<Real>& THETA, int IPRINT);

// Value at X of the spline with knots XN(1..N), values FN and first derivatives GN. The
// knot interval of the last evaluation is remembered (one per precision and thread); a
// negative IOPT forces a fresh search.
template <class Real>
Real HermiteValue(int IOPT, int N, const std::vector<Real>& XN, const std::vector<Real>& FN,
                  const std::vector<Real>& GN, Real X);
