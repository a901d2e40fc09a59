/*
 * Fits a cubic spline to weighted data by least squares, can choose the knots itself, and
 * evaluates the result. VB06A turns data points and penalties on third-derivative jumps into rows,
 * rotates them one at a time into a banded triangular factor, solves for the coefficients and
 * returns values and slopes at the knots. SplineAutoKnots calls VB06A repeatedly, halving knot
 * intervals where the residuals still show a trend. HermiteValue needs only the knots, values and
 * slopes, and remembers the last interval per thread. Arrays are addressed from 1.
 */
#include "reduction/Spline.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace {

// Element i (from 1) of an argument array.
template <class V>
auto& At(V& v, int i)
{
    return v[static_cast<std::size_t>(i - 1)];
}

template <class Real>
void RequireLength(const std::vector<Real>& v, int count, const char* routine, const char* array)
{
    if (count > 0 && v.size() < static_cast<std::size_t>(count))
        ErrorStop(std::string(routine) + ": array " + array + " holds " + std::to_string(v.size()) +
                  " elements, fewer than its count " + std::to_string(count));
}

template <class Real>
void EnsureLength(std::vector<Real>& v, int count)
{
    if (count > 0 && v.size() < static_cast<std::size_t>(count)) v.resize(static_cast<std::size_t>(count));
}

void WriteMessage(std::string_view first, std::string_view second = {})
{
    WriteLine(kScreenUnit, "");
    if (second.empty()) WriteFree(kScreenUnit, first);
    else WriteFree(kScreenUnit, first, second);
    WriteLine(kScreenUnit, "");
}

// A table heading: each caption after its number of blanks.
std::string Heading(std::initializer_list<std::pair<int, const char*>> captions)
{
    std::string line;
    for (const auto& [blanks, caption] : captions) line += std::string(static_cast<std::size_t>(blanks), ' ') + caption;
    return line;
}

// Values Q(j-4..j-1, 4) of the cubic basis at x in the knot interval [T(j-1), T(j)], and
// optionally their first derivatives.
template <class Real>
void BasisValues(const SplineWork<Real>& w, int j, Real x, Real value[4], Real* slope)
{
    // Offset o stands for basis function i = j-4+o; functions off the interval are 0.
    Real q[5] = {0, 0, 0, 0, 0};
    // Start of the recurrence: the one function of order 1 that is nonzero on this interval. The
    // functions are not scaled to sum to 1: with unit knot spacing and x = T(j) the four cubic
    // values are 0, 1/24, 1/6 and 1/24. The fifth slot stays 0, so q[o + 1] can be read at o = 3.
    q[3] = Real(1) / (w.T(j) - w.T(j - 1));
    Real cubicLower[5] = {0, 0, 0, 0, 0};
    for (int L = 1; L <= 3; ++L) {
        Real next[5] = {0, 0, 0, 0, 0};
        for (int o = 3 - L; o <= 3; ++o) {
            const int i = j - 4 + o;
            const Real a = q[o];
            const Real b = q[o + 1];
            next[o] = ((x - w.T(i)) * a + (w.T(i + L + 1) - x) * b) / (w.T(i + L + 1) - w.T(i));
        }
        // The slopes need the values one order lower, which the copy below is about to overwrite.
        if (L == 3)
            for (int o = 0; o < 5; ++o) cubicLower[o] = q[o];
        for (int o = 0; o < 5; ++o) q[o] = next[o];
    }
    for (int o = 0; o < 4; ++o) value[o] = q[o];
    if (slope) {
        for (int o = 0; o < 4; ++o) {
            const int i = j - 4 + o;
            slope[o] = Real(3) * (cubicLower[o] - cubicLower[o + 1]) / (w.T(i + 4) - w.T(i));
        }
    }
}

// Third derivatives of Q(j-3..j, 4) on the knot interval [T(j), T(j+1)].
template <class Real>
void ThirdDerivatives(const SplineWork<Real>& w, int j, Real out[4])
{
    Real d[5] = {0, 0, 0, 0, 0};  // offset o stands for i = j-3+o
    // Three rounds of differencing follow, and 6 = 3 * 2 * 1 is the factor they bring for a cubic.
    // Unit knot spacing gives -0.25, 0.75, -0.75, 0.25.
    d[3] = Real(6) / (w.T(j + 1) - w.T(j));
    for (int L = 1; L <= 3; ++L) {
        Real next[5] = {0, 0, 0, 0, 0};
        for (int o = 3 - L; o <= 3; ++o) {
            const int i = j - 3 + o;
            next[o] = (d[o] - d[o + 1]) / (w.T(i + L + 1) - w.T(i));
        }
        for (int o = 0; o < 5; ++o) d[o] = next[o];
    }
    for (int o = 0; o < 4; ++o) out[o] = d[o];
}

// Square-root-free Givens rotation of one weighted row into the factor, starting at
// factor row `start` and meeting `length` rows.
template <class Real>
void AddRow(SplineWork<Real>& w, int start, int length, Real h[5], Real y, Real weight)
{
    // At step p, h[0] is the row's entry in column start + p. The rotation removes it, and the
    // shift at the end of the step brings the next column to h[0].
    for (int p = 0; p < length; ++p) {
        auto& row = w.rows[static_cast<std::size_t>(start + p)];
        const Real h1 = h[0];
        // A zero entry needs no rotation, and skipping it also avoids 0 / 0 while row.d is still
        // 0. It is also why points of weight 0 leave the factor untouched.
        if (weight * h1 != 0) {
            const Real dNew = row.d + weight * h1 * h1;
            const Real c = row.d / dNew;
            const Real s = weight * h1 / dNew;
            for (int k = 1; k <= 4; ++k) {
                // The old h[k] is kept because both updates need the values from before the
                // rotation; the same holds for y and row.z below. In an empty row (d = 0) c is 0
                // and s is 1 / h1, so the row becomes h / h1 and the remaining weight drops to 0.
                const Real hk = h[k];
                h[k] = hk - h1 * row.r[k];
                row.r[k] = c * row.r[k] + s * hk;
            }
            const Real yk = y;
            y = yk - h1 * row.z;
            row.z = c * row.z + s * yk;
            weight = c * weight;
            row.d = dNew;
        }
        for (int k = 0; k < 4; ++k) h[k] = h[k + 1];
        h[4] = 0;
    }
}

// x = R^-1 z for the unit upper-triangular band factor.
template <class Real>
void BackSubstitute(const SplineWork<Real>& w, int count, const std::vector<Real>& z, std::vector<Real>& x)
{
    // Runs upwards because x(i) depends on the up to four entries after it. Entry 0 of these
    // vectors is unused, so they must hold count + 1 elements.
    for (int i = count; i >= 1; --i) {
        Real v = z[static_cast<std::size_t>(i)];
        const auto& row = w.rows[static_cast<std::size_t>(i)];
        for (int k = 1; k <= 4 && i + k <= count; ++k) v -= row.r[k] * x[static_cast<std::size_t>(i + k)];
        x[static_cast<std::size_t>(i)] = v;
    }
}

// u = (R^T D R)^-1 g.
template <class Real>
void SolveNormal(const SplineWork<Real>& w, int count, const std::vector<Real>& g, std::vector<Real>& u)
{
    // Three stages: forward through the transposed factor, division by the diagonal, then back
    // substitution. Each d must be nonzero, which VB06A checks before it calls this.
    std::vector<Real> y(static_cast<std::size_t>(count + 1), Real(0));
    for (int i = 1; i <= count; ++i) {
        Real v = g[static_cast<std::size_t>(i)];
        for (int k = 1; k <= 4 && i - k >= 1; ++k)
            v -= w.rows[static_cast<std::size_t>(i - k)].r[k] * y[static_cast<std::size_t>(i - k)];
        y[static_cast<std::size_t>(i)] = v;
    }
    for (int i = 1; i <= count; ++i) y[static_cast<std::size_t>(i)] /= w.rows[static_cast<std::size_t>(i)].d;
    BackSubstitute(w, count, y, u);
}

// The spline with coefficients c at x in the knot interval ending at T(j).
template <class Real>
Real SplineAt(const SplineWork<Real>& w, int j, Real x, const std::vector<Real>& c)
{
    Real b[4];
    BasisValues(w, j, x, b, static_cast<Real*>(nullptr));
    Real sum = 0;
    // Basis function Q(i) goes with coefficient i + 3, so the four functions on the interval
    // ending at T(j) use coefficients j - 1 to j + 2.
    for (int o = 0; o < 4; ++o) sum += b[o] * c[static_cast<std::size_t>(j - 1 + o)];
    return sum;
}

}  // namespace

// Minimises the sum of (WD * residual)^2 plus the sum of (THETA * jump of the third derivative)^2
// over the interior knots. M and N may come back smaller, with the arrays packed to match. With
// fewer than 2 usable knots it returns before fitting, and FN, GN, DN and RD are not set.
template <class Real>
void VB06A(int& M, int& N, std::vector<Real>& XD, std::vector<Real>& YD, std::vector<Real>& WD,
           std::vector<Real>& RD, std::vector<Real>& XN, std::vector<Real>& FN, std::vector<Real>& GN,
           std::vector<Real>& DN, std::vector<Real>& THETA, int IPRINT)
{
    RequireLength(XD, M, "VB06A", "XD");
    RequireLength(YD, M, "VB06A", "YD");
    RequireLength(WD, M, "VB06A", "WD");
    RequireLength(XN, N, "VB06A", "XN");
    RequireLength(THETA, N, "VB06A", "THETA");

    // Knots: keep a strictly increasing list, THETA moving with its knot.
    if (N >= 1) {
        // A knot that does not exceed the last one kept is dropped with its THETA: 0, 1, 1, 3
        // becomes 0, 1, 3 and N becomes 3. Equal knots would make the divisors in the basis
        // recurrence zero.
        int kept = 1;
        for (int i = 2; i <= N; ++i) {
            if (At(XN, i) > At(XN, kept)) {
                ++kept;
                At(XN, kept) = At(XN, i);
                At(THETA, kept) = At(THETA, i);
            }
        }
        if (kept < N) {
            N = kept;
            WriteMessage("     Some knots have been deleted by VB06A");
        }
    }
    if (N < 2) {
        WriteMessage("     The execution of VB06A has been stopped ", "because there are too few knots");
        return;
    }

    SplineWork<Real> w;
    w.knots.assign(static_cast<std::size_t>(N + 6), Real(0));
    // T(-2) sits at index 0, so N + 6 entries reach up to T(N + 3).
    auto T = [&](int j) -> Real& { return w.knots[static_cast<std::size_t>(j + 2)]; };
    for (int j = 1; j <= N; ++j) T(j) = At(XN, j);
    // Three extra knots on each side repeat the spacing of the end interval, so the end intervals
    // also have four basis functions. Knots starting 2, 5 are extended by -1, -4 and -7.
    T(0) = 2 * T(1) - T(2);
    T(-1) = 2 * T(0) - T(1);
    T(-2) = 2 * T(-1) - T(0);
    T(N + 1) = 2 * T(N) - T(N - 1);
    T(N + 2) = 2 * T(N + 1) - T(N);
    T(N + 3) = 2 * T(N + 2) - T(N + 1);

    // Data: clamp into the knot range and drop points that go backwards.
    const Real first = At(XN, 1);
    const Real last = At(XN, N);
    if (M >= 1) {
        // Points outside the knots are moved onto the end knot with their values kept. Only the
        // first point needs the lower bound, since later ones are compared with a point already
        // inside.
        At(XD, 1) = std::min(std::max(At(XD, 1), first), last);
        int kept = 1;
        for (int i = 2; i <= M; ++i) {
            // Equal abscissae stay; only a step back is dropped. Abscissae 1, 3, 2, 4 lose the 2
            // together with its value and weight, leaving M = 3.
            if (At(XD, i) < At(XD, kept)) continue;
            ++kept;
            At(XD, kept) = std::min(At(XD, i), last);
            At(YD, kept) = At(YD, i);
            At(WD, kept) = At(WD, i);
        }
        if (kept < M) {
            M = kept;
            WriteMessage("     Some data points have been deleted by VB06A");
        }
    }
    const int points = std::max(M, 0);
    EnsureLength(RD, points);
    EnsureLength(FN, N);
    EnsureLength(GN, N);
    EnsureLength(DN, N);

    // N - 1 intervals with four functions each, neighbouring intervals sharing three, make N + 2
    // coefficients. Row 0 of the factor is unused.
    const int coefficients = N + 2;
    w.rows.assign(static_cast<std::size_t>(coefficients + 1), typename SplineWork<Real>::FactorRow{});

    auto addJump = [&](int j) {
        Real right[4], left[4];
        ThirdDerivatives(w, j, right);
        ThirdDerivatives(w, j - 1, left);
        // The condition "third derivative right of knot j minus the one left of it equals 0"
        // touches five coefficients, from j - 1 to j + 3.
        Real h[5] = {-left[0], right[0] - left[1], right[1] - left[2], right[2] - left[3], right[3]};
        const Real theta = At(THETA, j);
        AddRow(w, j - 1, 5, h, Real(0), theta * theta);
    };
    // A point belongs to the first interval whose right knot is at least its abscissa.
    {
        // Rows must enter in this order: the points up to a knot first, then the jump at that
        // knot. Before that jump arrives, no factor row from j - 1 on reaches past column j + 2,
        // so four rotations use up a data row. A jump row is wider and needs five.
        int j = 2;
        for (int i = 1; i <= points; ++i) {
            const Real x = At(XD, i);
            // Ends at j = N at the latest, because the abscissae were limited to the last knot.
            while (x > At(XN, j)) {
                if (j < N) addJump(j);
                ++j;
            }
            Real b[4];
            BasisValues(w, j, x, b, static_cast<Real*>(nullptr));
            Real h[5] = {b[0], b[1], b[2], b[3], 0};
            const Real weight = At(WD, i);
            AddRow(w, j - 1, 4, h, At(YD, i), weight * weight);
        }
        // Jumps at knots after the last data point still have to enter the factor.
        for (; j < N; ++j) addJump(j);
    }

    std::vector<Real> z(static_cast<std::size_t>(coefficients + 1), Real(0));
    for (int i = 1; i <= coefficients; ++i) z[static_cast<std::size_t>(i)] = w.rows[static_cast<std::size_t>(i)].z;
    std::vector<Real> x(static_cast<std::size_t>(coefficients + 1), Real(0));
    BackSubstitute(w, coefficients, z, x);

    // The diagonal grows only by nonnegative terms, so a value of 0 marks a coefficient that no
    // row has fixed. The message is then printed, the end adjustment, which divides by d, is
    // skipped, and the remaining output is still filled in.
    Real smallest = 1;
    for (int i = 1; i <= coefficients; ++i) smallest = std::min(smallest, w.rows[static_cast<std::size_t>(i)].d);
    if (smallest <= 0) {
        WriteFormatted(kScreenUnit, "(//5X,2A)", "THE RESULTS FROM VB06A ARE UNRELIABLE BECAUSE ",
                       "THERE IS INSUFFICIENT DATA TO DEFINE THE SPLINE UNIQUELY");
    } else if (N >= 3) {
        // Move along the directions that change only the end third derivatives, to the
        // least weighted sum of squared residuals.
        std::vector<Real> g1(static_cast<std::size_t>(coefficients + 1), Real(0)), g2 = g1, u = g1, v = g1;
        Real d3[4];
        ThirdDerivatives(w, 1, d3);
        // The first interval uses coefficients 1 to 4 and the last one N - 1 to N + 2, which sets
        // where each third-derivative vector is placed.
        for (int o = 0; o < 4; ++o) g1[static_cast<std::size_t>(1 + o)] = d3[o];
        ThirdDerivatives(w, N - 1, d3);
        for (int o = 0; o < 4; ++o) g2[static_cast<std::size_t>(N - 1 + o)] = d3[o];
        SolveNormal(w, coefficients, g1, u);
        SolveNormal(w, coefficients, g2, v);
        Real sur = 0, suu = 0, svr = 0, svu = 0, svv = 0;
        int j = 2;
        for (int i = 1; i <= points; ++i) {
            const Real xi = At(XD, i);
            while (xi > At(XN, j)) ++j;
            const Real weight = At(WD, i);
            // er is the weighted residual, and eu and ev are its changes per unit step along u and
            // v. The 2 by 2 system below finds the alpha and beta that minimise the sum of (er +
            // alpha * eu + beta * ev)^2. The jump penalties are not part of this sum.
            const Real er = weight * (At(YD, i) - SplineAt(w, j, xi, x));
            const Real eu = -weight * SplineAt(w, j, xi, u);
            const Real ev = -weight * SplineAt(w, j, xi, v);
            sur += eu * er;
            suu += eu * eu;
            svr += ev * er;
            svu += ev * eu;
            svv += ev * ev;
        }
        const Real determinant = suu * svv - svu * svu;
        // A singular system (all data in one interval, say, where both directions agree
        // on the data up to rounding) leaves the fit as it is.
        const Real singular = 1024 * std::numeric_limits<Real>::epsilon() * suu * svv;
        // The determinant cannot exceed suu * svv, so the test is relative to the size of the
        // data: about 1.2e-4 of that product in float and 2.3e-13 in double.
        if (determinant > singular && svv != 0) {
            const Real alpha = (svr * svu - sur * svv) / determinant;
            const Real beta = -(alpha * svu + svr) / svv;
            for (int i = 1; i <= coefficients; ++i) {
                const auto k = static_cast<std::size_t>(i);
                x[k] = x[k] + alpha * u[k] + beta * v[k];
            }
        }
    }

    for (int j = 1; j <= N; ++j) {
        // Each knot is the right end of its interval except the first, which has none to its left
        // and is evaluated at the start of the interval ending at knot 2.
        const int interval = std::max(j, 2);
        Real b[4], slope[4];
        BasisValues(w, interval, At(XN, j), b, slope);
        Real f = 0, g = 0;
        for (int o = 0; o < 4; ++o) {
            const Real c = x[static_cast<std::size_t>(interval - 1 + o)];
            f += b[o] * c;
            g += slope[o] * c;
        }
        At(FN, j) = f;
        At(GN, j) = g;
    }

    Real previous = 0;
    int i = 1;
    for (int j = 1; j <= N - 1; ++j) {
        const Real h = At(XN, j + 1) - At(XN, j);
        const Real a = h * At(GN, j);
        const Real b = h * At(GN, j + 1);
        const Real d = At(FN, j + 1) - At(FN, j);
        // The cubic is rebuilt from values and slopes at both ends. For x^3 on [0, 2], a = 0, b =
        // 24 and d = 8, so the third derivative is 6 * (24 - 16) / 8 = 6.
        const Real third = 6 * (a + b - 2 * d) / (h * h * h);
        // DN holds the change at each interior knot, but at the two end knots the third derivative
        // of the adjoining interval itself.
        if (j == 1) At(DN, 1) = third;
        else At(DN, j) = third - previous;
        previous = third;
        const Real c2 = 3 * d - 2 * a - b;
        const Real c3 = a + b - 2 * d;
        // i runs on from one interval to the next, so each point is handled once; this relies on
        // the abscissae being in order.
        for (; i <= points && At(XD, i) <= At(XN, j + 1); ++i) {
            const Real t = (At(XD, i) - At(XN, j)) / h;
            At(RD, i) = At(YD, i) - (At(FN, j) + a * t + c2 * t * t + c3 * t * t * t);
        }
    }
    At(DN, N) = previous;

    if (IPRINT < 1) return;
    WriteLine(kScreenUnit, "1" + std::string(35, ' ') + "SPLINE APPROXIMATION OBTAINED BY VB06A");
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, Heading({{4, "I"}, {9, "XN(I)"}, {18, "FN(I)"}, {18, "GN(I)"}, {13, "3RD DERIV CHANGE"},
                                    {11, "THETA(I)"}}));
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, "");
    for (int j = 1; j <= N; ++j) {
        // The end knots are printed without the last two columns: their DN is not a change, and
        // their THETA has no part in the fit.
        if (j == 1 || j == N)
            WriteFormatted(kScreenUnit, "(I5,3E23.14)", j, At(XN, j), At(FN, j), At(GN, j));
        else
            WriteFormatted(kScreenUnit, "(I5,5E23.14)", j, At(XN, j), At(FN, j), At(GN, j), At(DN, j), At(THETA, j));
    }
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, Heading({{4, "I"}, {9, "XD(I)"}, {18, "YD(I)"}, {18, "WD(I)"}, {19, "FIT"},
                                    {18, "RESIDUAL"}}));
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, "");
    int interval = 2;
    for (int p = 1; p <= points; ++p) {
        const Real xp = At(XD, p);
        bool crossed = false;
        while (xp > At(XN, interval)) {
            ++interval;
            crossed = true;
        }
        // A blank line separates the points of different knot intervals, but none is written
        // before the first point.
        if (crossed && p > 1) WriteLine(kScreenUnit, "     ");
        WriteFormatted(kScreenUnit, "(I5,5E23.14)", p, xp, At(YD, p), At(WD, p), At(YD, p) - At(RD, p), At(RD, p));
    }
}

namespace {

void WriteCapacityMessage(int count)
{
    for (int k = 0; k < 3; ++k) WriteLine(kScreenUnit, "");
    WriteFormatted(kScreenUnit, "(A,I6)", " ARRAY SIZES TOO SMALL.  N =", count);
    for (int k = 0; k < 3; ++k) WriteLine(kScreenUnit, "");
}

// Spreads the halving flags F(1..N-1) of the knot intervals so that neighbouring
// intervals do not differ too much in length.
template <class Real>
void SpreadFlags(std::vector<int>& F, const std::vector<Real>& XN, int N)
{
    auto inRange = [&](int i) { return i >= 1 && i <= N - 1; };
    // Outside 1..N-1 reads give 0 and writes are ignored, so the steps below can reach past either
    // end without tests of their own.
    auto get = [&](int i) { return inRange(i) ? F[static_cast<std::size_t>(i)] : 0; };
    auto set = [&](int i) {
        if (inRange(i)) F[static_cast<std::size_t>(i)] = 1;
    };
    auto raise = [&](int a, int b) {
        if (inRange(a)) F[static_cast<std::size_t>(a)] = std::max(F[static_cast<std::size_t>(a)], get(b));
    };
    auto h = [&](int j) { return At(XN, j + 1) - At(XN, j); };
    // Halving makes lengths differ by factors of 2, so 1.5 tells equal neighbours from unequal
    // ones despite rounding.
    const Real ratio = Real(1.5);
    // Sets everything from the first flag found up to the end of the range: 0 1 0 0 becomes 0 1 1
    // 1.
    auto fillFromFirstSet = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (get(i)) {
                for (int q = i; q <= to; ++q) set(q);
                return;
            }
        }
    };
    // Handles each run of unflagged intervals that ends at a flagged one. Up to three between two
    // flags are filled; before a longer or leading run's flag, the run stays and the interval
    // after that flag is set as well. With from = 1 and bound = 9, flags 1 0 0 1 0 0 0 0 become 1
    // 1 1 1 0 0 0 0.
    auto scanRuns = [&](int from, int bound) {
        int i = from;
        while (i <= bound - 1) {
            if (get(i)) {
                ++i;
                continue;
            }
            const int a = i;
            while (i <= bound - 1 && !get(i)) ++i;
            if (i > bound - 1) break;  // a run that reaches the bound stays
            const int b = i - 1;
            if (a != from && b - a + 1 <= 3) {
                for (int q = a; q <= b; ++q) set(q);
            } else if (i + 1 <= bound - 1) {
                set(i + 1);
            }
            ++i;
        }
    };

    raise(2, 1);
    int s = 1;
    for (;;) {
        // k is the first interval, at least four past s, that is clearly longer than the one
        // before it. Testing k >= N first keeps h(k) from reading past the last knot.
        int k = s + 4;
        while (!(k >= N || h(k) > ratio * h(k - 1))) ++k;
        raise(k - 2, k - 1);
        int u = std::min(k, N);  // the window never reaches past the last interval
        int m = s;
        // Works from right to left through the stretches of similar length in the block. m is the
        // nearest place where the lengths drop, so the intervals before m are longer, and the
        // raises below carry flags from the shorter side over to them.
        for (;;) {
            m = s;
            for (int q = u - 1; q > s; --q) {
                if (h(q - 1) > ratio * h(q)) {
                    m = q;
                    break;
                }
            }
            if (m > s) raise(m + 1, m);
            scanRuns(m, u);
            if (m <= s) break;
            raise(m - 2, m + 1);
            raise(m - 1, m + 3);
            fillFromFirstSet(m - 4, m - 1);
            u = m;
        }
        // Among the block's first four intervals, everything before the last flagged one is
        // flagged too: a flag at s + 2 also sets s and s + 1.
        for (int top = s + 3; top >= s + 1; --top) {
            if (get(top)) {
                for (int q = s; q < top; ++q) set(q);
                break;
            }
        }
        if (k < N) {
            // Flags near the end of this block pass to the longer intervals that start the next
            // one. Since k is at least s + 4, each round moves on and the loop ends.
            raise(k + 1, k - 2);
            raise(k, k - 4);
            s = k;
            continue;
        }
        fillFromFirstSet(N - 4, N - 1);
        break;
    }
}

}  // namespace

// On entry N is the number of knots the arrays may hold; on return it is the number used. A
// negative N means that this capacity was too small, its size being the number reported, and 0
// means there were no points to fit.
template <class Real>
void SplineAutoKnots(int& M, int& N, std::vector<Real>& XD, std::vector<Real>& YD, std::vector<Real>& WD,
                     std::vector<Real>& RD, std::vector<Real>& XN, std::vector<Real>& FN, std::vector<Real>& GN,
                     std::vector<Real>& DN, std::vector<Real>& THETA, int IPRINT)
{
    RequireLength(XD, M, "SplineAutoKnots", "XD");
    RequireLength(YD, M, "SplineAutoKnots", "YD");
    RequireLength(WD, M, "SplineAutoKnots", "WD");
    const int capacity = N;
    for (auto* v : {&XN, &FN, &GN, &DN, &THETA}) EnsureLength(*v, capacity);
    for (int j = 1; j <= capacity; ++j) At(THETA, j) = 0;
    const int total = std::max(M, 0);
    EnsureLength(RD, total);

    // Points of weight 0 inside the data take no part in the passes.
    struct Aside {
        Real x, y;
        int position;
    };
    std::vector<Aside> aside;
    int fitted = 0;
    for (int i = 1; i <= total; ++i) {
        // The first and last points stay in whatever their weight, because they fix the end knots.
        if (At(WD, i) == 0 && i != 1 && i != total) {
            aside.push_back({At(XD, i), At(YD, i), i});
            continue;
        }
        ++fitted;
        At(XD, fitted) = At(XD, i);
        At(YD, fitted) = At(YD, i);
        At(WD, fitted) = At(WD, i);
    }
    for (std::size_t a = 0; a < aside.size(); ++a) {
        const int i = fitted + 1 + static_cast<int>(a);
        At(XD, i) = aside[a].x;
        At(YD, i) = aside[a].y;
        // Points of weight 0 are parked behind the fitted ones, with WD holding their original
        // position. The merge at the end works from `aside`, not from these entries, so returns
        // before it leave the arrays in this layout.
        At(WD, i) = static_cast<Real>(aside[a].position);
    }
    // A first point of weight 0 has no pull on the fit, so its residual is kept out of the trend
    // test.
    const int firstTested = (total >= 1 && At(WD, 1) == 0) ? 2 : 1;

    if (capacity < 5) {
        WriteCapacityMessage(5);
        N = -5;
        return;
    }
    if (fitted < 1) {
        WriteMessage("     The execution of VB06A has been stopped ", "because there are too few knots");
        N = 0;
        return;
    }
    N = 5;
    // Starts with four equal intervals: data from 0 to 8 gives the knots 0, 2, 4, 6, 8. If the
    // abscissae are all equal, VB06A drops the repeated knots and the loop stops on N < 2.
    At(XN, 1) = At(XD, 1);
    At(XN, 5) = At(XD, fitted);
    At(XN, 3) = (At(XN, 1) + At(XN, 5)) / 2;
    At(XN, 2) = (At(XN, 1) + At(XN, 3)) / 2;
    At(XN, 4) = (At(XN, 3) + At(XN, 5)) / 2;
    // XO is the reference list whose intervals are tested for trends. XN is halved at the same
    // places, but also where SpreadFlags asks for it, so it can be finer.
    std::vector<Real> XO(XN.begin(), XN.begin() + 5);

    int deleted = 0;
    bool stopped = false;
    const Real ln4 = Real(1.386294);
    for (;;) {
        // Penalty weights from the data weight per interval and the reference spacing.
        std::vector<Real> G(static_cast<std::size_t>(N + 1), Real(0));
        {
            Real s1 = 0;
            int i1 = 1;
            while (i1 <= fitted && At(XD, i1) == At(XD, 1)) {
                s1 += At(WD, i1) * At(WD, i1);
                ++i1;
            }
            if (i1 <= fitted) {
                Real d = (At(WD, i1) * At(WD, i1) / 2 + s1) / (At(XD, i1) - At(XD, 1));
                int j = 0;
                for (int i = i1; i <= fitted; ++i) {
                    if (j + 1 > N || At(XD, i) <= At(XN, j + 1)) continue;
                    if (j > 0) {
                        const Real w0 = At(WD, i - 1) * At(WD, i - 1);
                        const Real w1 = At(WD, i) * At(WD, i);
                        d = (w0 + w1) / 2 / (At(XD, i) - At(XD, i - 1));
                        G[static_cast<std::size_t>(j)] += -w0 / 2 + (At(XN, j + 1) - At(XD, i - 1)) * d;
                    }
                    ++j;
                    // Knot intervals lying wholly between two neighbouring data points take the
                    // density d of that gap times their length.
                    while (j < N - 1 && At(XD, i) > At(XN, j + 1)) {
                        G[static_cast<std::size_t>(j)] = (At(XN, j + 1) - At(XN, j)) * d;
                        ++j;
                    }
                    G[static_cast<std::size_t>(j)] = At(WD, i) * At(WD, i) / 2 + (At(XD, i) - At(XN, j)) * d;
                }
            }
        }
        std::vector<Real> t(static_cast<std::size_t>(N + 1), Real(0));
        {
            std::size_t p = 1;  // XO[p] is the right end of the reference interval
            for (int j = 1; j <= N - 1; ++j) {
                // Moves to the reference interval that contains knot interval j. Its length H
                // enters to the eighth power, so halving a reference interval divides t by 256
                // where nothing else changes.
                if (At(XN, j + 1) > XO[p] && p + 1 < XO.size()) ++p;
                const Real H = XO[p] - XO[p - 1];
                const Real H2 = H * H;
                const Real H4 = H2 * H2;
                t[static_cast<std::size_t>(j)] =
                    Real(0.00025216) * G[static_cast<std::size_t>(j)] * (H4 * H4) / (At(XN, j + 1) - At(XN, j));
            }
        }
        std::vector<Real> L(static_cast<std::size_t>(N + 1), Real(0));
        for (int j = 1; j <= N - 2; ++j)
            L[static_cast<std::size_t>(j)] = std::log(t[static_cast<std::size_t>(j)] + t[static_cast<std::size_t>(j + 1)]);
        // The two sweeps keep neighbouring entries within a factor of 4 by lowering the larger
        // one: 1, 100, 1 becomes 1, 4, 1. L(j) belongs to knot j + 1.
        for (int j = 1; j <= N - 3; ++j)
            L[static_cast<std::size_t>(j + 1)] = std::min(L[static_cast<std::size_t>(j + 1)], L[static_cast<std::size_t>(j)] + ln4);
        for (int j = N - 2; j >= 2; --j)
            L[static_cast<std::size_t>(j - 1)] = std::min(L[static_cast<std::size_t>(j - 1)], L[static_cast<std::size_t>(j)] + ln4);
        At(THETA, 1) = 0;
        At(THETA, N) = 0;
        // The square root is taken because VB06A squares THETA again when it weights the jump.
        for (int j = 1; j <= N - 2; ++j)
            At(THETA, j + 1) = std::sqrt(std::exp(L[static_cast<std::size_t>(j)]) / (At(XN, j + 2) - At(XN, j)));

        int fitM = fitted;
        int fitN = N;
        // The negated IPRINT makes a negative setting print each pass, while a positive one prints
        // only the final fit. Local counts are passed because VB06A may reduce both.
        VB06A(fitM, fitN, XD, YD, WD, RD, XN, FN, GN, DN, THETA, -IPRINT);
        deleted += fitted - fitM;
        fitted = fitM;
        N = fitN;
        if (N < 2) {
            stopped = true;
            break;
        }

        // Intervals of the reference list whose residuals run in one direction.
        const int intervals = static_cast<int>(XO.size()) - 1;
        std::vector<Real> measure(static_cast<std::size_t>(intervals + 1), Real(0));
        enum class State { Clear, Pending, Marking } state = State::Clear;
        int pendingInterval = 0;
        Real pendingMeasure = 0;
        Real largest = 0;
        int current = firstTested;
        for (int k = 1; k <= intervals; ++k) {
            const Real right = XO[static_cast<std::size_t>(k)];
            int n = 0;
            Real s2 = 0, s1 = 0, before = 0;
            // `before` starts at 0 for each interval, so s1 adds products of consecutive residuals
            // within it only. Residuals that keep their sign make s1 positive, alternating ones
            // make it negative.
            for (; current <= fitted && At(XD, current) < right; ++current, ++n) {
                const Real r = At(RD, current);
                s2 += r * r;
                s1 += before * r;
                before = r;
            }
            // A weighted point exactly on the right end counts here and, since `current` does not
            // advance, again in the next interval.
            if (current <= fitted && At(XD, current) == right && At(WD, current) != 0) {
                const Real r = At(RD, current);
                s2 += r * r;
                s1 += before * r;
                ++n;
            }
            const Real R = s1 > 0 ? s2 / s1 : Real(0);
            // Five equal residuals r give s2 = 5 r^2 and s1 = 4 r^2, so R = 1.25 and R * R =
            // 1.5625, below n - 1 = 4: a trend. Fewer than two points give s1 = 0 and end here, so
            // n - 1 is at least 1 in the division below.
            if (s1 <= 0 || R * R >= static_cast<Real>(n - 1)) {
                state = State::Clear;
                continue;
            }
            const Real s = std::sqrt(s1 / static_cast<Real>(n - 1));
            // A weak trend counts only if the next reference interval shows one too, and then both
            // are marked. A strong one, with 2 * R * R below n - 1, is marked at once, and trends
            // directly following it are marked without further condition.
            switch (state) {
            case State::Clear:
                pendingInterval = k;
                pendingMeasure = s;
                state = State::Pending;
                if (2 * R * R < static_cast<Real>(n - 1)) {
                    measure[static_cast<std::size_t>(k)] = s;
                    state = State::Marking;
                }
                break;
            case State::Marking:
                measure[static_cast<std::size_t>(k)] = s;
                break;
            case State::Pending:
                measure[static_cast<std::size_t>(pendingInterval)] = pendingMeasure;
                measure[static_cast<std::size_t>(k)] = s;
                state = State::Marking;
                break;
            }
        }
        for (int k = 1; k <= intervals; ++k) largest = std::max(largest, measure[static_cast<std::size_t>(k)]);
        // No marked interval means that the present knots are accepted.
        if (largest == 0) break;

        // Only the worst intervals are halved in one pass: with measures 1.0, 0.6 and 0.4 the
        // first two are.
        const Real threshold = largest / 2;
        std::vector<Real> nextXO{XO.front()};
        std::vector<int> F(static_cast<std::size_t>(N + 1), 0);
        for (int k = 1; k <= intervals; ++k) {
            const Real a = XO[static_cast<std::size_t>(k - 1)];
            const Real b = XO[static_cast<std::size_t>(k)];
            if (measure[static_cast<std::size_t>(k)] > threshold) {
                const Real mid = (a + b) / 2;
                nextXO.push_back(mid);
                // If the midpoint is already a knot, no flag is set here. The pass still has an
                // effect, since the shorter reference interval lowers H and so the penalties.
                for (int j = 1; j <= N - 1; ++j)
                    if (At(XN, j) < mid && mid < At(XN, j + 1)) F[static_cast<std::size_t>(j)] = 1;
            }
            nextXO.push_back(b);
        }
        SpreadFlags(F, XN, N);

        std::vector<Real> rebuilt{At(XN, 1)};
        for (int j = 1; j <= N - 1; ++j) {
            if (F[static_cast<std::size_t>(j)]) rebuilt.push_back((At(XN, j) + At(XN, j + 1)) / 2);
            rebuilt.push_back(At(XN, j + 1));
        }
        const int count = static_cast<int>(rebuilt.size());
        // Tested before XN is overwritten, so on this return the arrays still hold the knots and
        // fit of the last pass.
        if (N >= capacity || count > capacity) {
            const int reported = N >= capacity ? N : count;
            WriteCapacityMessage(reported);
            N = -reported;
            return;
        }
        for (int j = 1; j <= count; ++j) At(XN, j) = rebuilt[static_cast<std::size_t>(j - 1)];
        N = count;
        XO = std::move(nextXO);
    }

    if (!aside.empty()) {
        // Put the points of weight 0 back in their places and give them residuals too.
        std::vector<Real> x, y, wt;
        std::size_t a = 0;
        int kept = 1;
        const int all = fitted + static_cast<int>(aside.size());
        for (int o = 1; o <= all; ++o) {
            // A parked point goes in once its old position is reached. If VB06A has dropped fitted
            // points, the parked ones left over are appended when the fitted ones run out.
            if (a < aside.size() && (aside[a].position <= o || kept > fitted)) {
                x.push_back(aside[a].x);
                y.push_back(aside[a].y);
                wt.push_back(0);
                ++a;
            } else {
                x.push_back(At(XD, kept));
                y.push_back(At(YD, kept));
                wt.push_back(At(WD, kept));
                ++kept;
            }
        }
        for (int o = 1; o <= all; ++o) {
            At(XD, o) = x[static_cast<std::size_t>(o - 1)];
            At(YD, o) = y[static_cast<std::size_t>(o - 1)];
            At(WD, o) = wt[static_cast<std::size_t>(o - 1)];
        }
        int finalM = all;
        if (!stopped) {
            // The refit covers the restored points as well. Those of weight 0 do not alter the
            // factor, but they get residuals, and the tables are printed for either sign of
            // IPRINT.
            VB06A(finalM, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, std::abs(IPRINT));
            deleted += all - finalM;
        }
    } else if (IPRINT >= 1 && !stopped) {
        int finalM = fitted;
        // The arrays already hold the final fit; this call repeats it to print the tables.
        VB06A(finalM, N, XD, YD, WD, RD, XN, FN, GN, DN, THETA, IPRINT);
        deleted += fitted - finalM;
    }
    // Points moved aside count as present; only those VB06A dropped are taken off.
    M = total - deleted;
}

namespace {

struct HermiteMemory {
    int interval = 0;
    bool valid = false;
};

template <class Real>
HermiteMemory& Remembered()
{
    // One memory per thread and per Real type, shared by all splines evaluated there. A caller
    // that changes to another spline should therefore start with a negative IOPT.
    thread_local HermiteMemory memory;
    return memory;
}

}  // namespace

// Evaluates the cubic between two knots from their values and slopes. IOPT >= 0 resumes from the
// interval of the last call and only walks upwards, so X must not decrease from call to call; a
// negative IOPT searches afresh. X outside the knots gives 0 and forgets the interval.
template <class Real>
Real HermiteValue(int IOPT, int N, const std::vector<Real>& XN, const std::vector<Real>& FN,
                  const std::vector<Real>& GN, Real X)
{
    HermiteMemory& memory = Remembered<Real>();
    if (N < 2 || XN.size() < static_cast<std::size_t>(N) || FN.size() < static_cast<std::size_t>(N) ||
        GN.size() < static_cast<std::size_t>(N)) {
        memory.valid = false;
        return 0;
    }
    // The remembered interval may come from a spline with more knots, hence the check against N -
    // 1.
    const bool remembered = IOPT >= 0 && memory.valid && memory.interval >= 1 && memory.interval <= N - 1;
    // A NaN would fail each comparison below and reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(X)) {
        memory.valid = false;
        return X;
    }
    // X may lie outside the end knots by a relative 2^-19 and is then evaluated with the end
    // cubic. With a last knot of 1000 as the largest in size, that is about 0.0019.
    const Real tolerance = std::ldexp(Real(1), -19);
    int J;
    if (X < At(XN, 1)) {
        const Real eps = tolerance * std::max(std::abs(At(XN, 1)), std::abs(At(XN, 2)));
        if (!(X > At(XN, 1) - eps)) {
            memory.valid = false;
            return 0;
        }
        J = 1;
    } else if (X > At(XN, N)) {
        const Real eps = tolerance * std::max(std::abs(At(XN, 1)), std::abs(At(XN, N)));
        if (!(X < At(XN, N) + eps)) {
            memory.valid = false;
            return 0;
        }
        J = N - 1;
    } else if (remembered) {
        J = memory.interval;
        while (J < N - 1 && X > At(XN, J + 1)) ++J;
    } else {
        const Real span = At(XN, N) - At(XN, 1);
        // First guess as if the knots were equally spaced: for knots 0, 2, 4, 6, 8 and X = 3 the
        // fraction is 4 * 3 / 8 = 1.5, giving J = 2, the interval from 2 to 4. The loops below
        // correct it for unequal spacing.
        const Real fraction = span > 0 ? static_cast<Real>(N - 1) * (X - At(XN, 1)) / span : Real(0);
        J = std::min(static_cast<int>(std::min(fraction, static_cast<Real>(N - 1))) + 1, N - 1);
        if (X < At(XN, J)) {
            --J;
            while (J > 1 && X < At(XN, J)) --J;
        } else {
            while (J < N - 1 && !(X < At(XN, J + 1))) ++J;
        }
    }
    const Real h = At(XN, J + 1) - At(XN, J);
    const Real T = (X - At(XN, J)) / h;
    const Real A = h * At(GN, J);
    const Real B = h * At(GN, J + 1);
    const Real D = At(FN, J + 1) - At(FN, J);
    const Real C2 = 3 * D - 2 * A - B;
    const Real C3 = A + B - 2 * D;
    memory.interval = J;
    memory.valid = true;
    // Nested form of the cubic that VB06A uses for its residuals. T = 0 gives FN(J), and at T = 1
    // the terms add up to FN(J) + D, the value at the next knot.
    return At(FN, J) + T * (A + T * (C2 + T * C3));
}

#define HVZP_SPLINE_INSTANCES(Real)                                                                                \
    template void VB06A<Real>(int&, int&, std::vector<Real>&, std::vector<Real>&, std::vector<Real>&,             \
                              std::vector<Real>&, std::vector<Real>&, std::vector<Real>&, std::vector<Real>&,     \
                              std::vector<Real>&, std::vector<Real>&, int);                                       \
    template void SplineAutoKnots<Real>(int&, int&, std::vector<Real>&, std::vector<Real>&, std::vector<Real>&,   \
                                        std::vector<Real>&, std::vector<Real>&, std::vector<Real>&,               \
                                        std::vector<Real>&, std::vector<Real>&, std::vector<Real>&, int);         \
    template Real HermiteValue<Real>(int, int, const std::vector<Real>&, const std::vector<Real>&,                \
                                     const std::vector<Real>&, Real);

// The template bodies are in this source file, so other sources can link only to the types
// instantiated here.
HVZP_SPLINE_INSTANCES(float)
HVZP_SPLINE_INSTANCES(double)
