/*
 * Reads tabulated curves off on an evenly spaced grid by local polynomials.
 * ResampleLocalPolynomial picks a method per grid point: a least-squares fit when the window
 * around it holds enough data, otherwise interpolation by polint. The fit goes through
 * FitPolynomialSvd, which builds a matrix with PowerBasis, factors it with svdcmp, zeroes tiny
 * singular values and passes the factors to SolveSvd. polint, svdcmp and FitPolynomialSvd set
 * errorFlag to 1 on failure and leave it alone on success, so one flag gathers failures over a
 * whole run; ResampleLocalPolynomial clears it at its start.
 */
#include "viewer/Resampling.h"

#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {
// The message of a numerical failure, shown until an empty line (or the end of input): a
// line typed here is never taken as a command.
void NumericalPause(std::string_view message)
{
    // A non-blank line brings the message up again. A nonzero result from ReadLine must end the
    // wait too, or the loop would spin once input has run out.
    while (true) {
        WriteLine(kScreenUnit, " " + std::string(message));
        WriteLine(kScreenUnit, " Press ENTER to continue");
        FlushUnit(kScreenUnit);
        std::string line;
        if (ReadLine(kKeyboardUnit, line) != 0 || line.find_first_not_of(' ') == std::string::npos) return;
    }
}

// Gives the magnitude of a the sign of b, counting b = 0 as positive. A result of 0 there would
// spoil the reflections in svdcmp whenever the pivot is 0.
float Sign(float a, float b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// Limits the passes for one singular value, not for the matrix. Pass 30 may still find convergence
// but starts no sweep, so a value gets at most 29 sweeps.
constexpr int kMostIterations = 30;
}  // namespace

// Factors out the larger magnitude before squaring, so that large arguments don't overflow and
// small ones don't vanish. For 3 and 4 the ratio is 0.75, the root of 1.5625 is 1.25, and the
// result is 4 * 1.25 = 5.
float Hypotenuse(float a, float b)
{
    const float absa = std::fabs(a), absb = std::fabs(b);
    const float big = std::max(absa, absb), small = std::min(absa, absb);
    if (big == 0) return 0;
    const float ratio = small / big;
    return big * std::sqrt(1 + ratio * ratio);
}

// Fills p with ascending powers, so 2 with four slots gives 1, 2, 4, 8. This order is what makes
// coefficient j in FitPolynomialSvd belong to x to the power j.
void PowerBasis(float x, std::span<float> p)
{
    if (p.empty()) return;
    p[0] = 1;
    for (std::size_t j = 1; j < p.size(); ++j) p[j] = p[j - 1] * x;
}

// Neville's scheme: takes the ordinate nearest to x and adds one correction per order until the
// polynomial passes through the n points. dy ends as the last correction, a usual gauge of the
// error, and stays 0 for a single point. The abscissae may be unsorted but must differ.
void polint(std::span<const float> xa, std::span<const float> ya, float x, float& y, float& dy, int& errorFlag)
{
    const int n = static_cast<int>(std::min(xa.size(), ya.size()));
    y = 0;
    dy = 0;
    if (n < 1) return;
    std::vector<float> c(ya.begin(), ya.begin() + n), d(ya.begin(), ya.begin() + n);
    int ns = 0;
    float dif = std::fabs(x - xa[0]);
    for (int i = 0; i < n; ++i) {
        const float dift = std::fabs(x - xa[static_cast<std::size_t>(i)]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
    }
    y = ya[static_cast<std::size_t>(ns)];
    // From here ns + 1 indexes c and ns indexes d. ns can reach -1, but the test below then reads
    // 0 < n - m, which holds, so d isn't read at -1.
    --ns;
    // With three points and the middle one nearest, ns is 0 here: m = 1 tests 2 < 2 and takes
    // d[0], then m = 2 tests 0 < 1 and takes c[0].
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i < n - m; ++i) {
            const float ho = xa[static_cast<std::size_t>(i)] - x;
            const float hp = xa[static_cast<std::size_t>(i + m)] - x;
            const float w = c[static_cast<std::size_t>(i + 1)] - d[static_cast<std::size_t>(i)];
            const float den = ho - hp;
            if (den == 0) {
                // Two equal abscissae: the value so far stands.
                NumericalPause("failure in polint");
                errorFlag = 1;
                return;
            }
            // Slot i can be overwritten in place because c[i + 1] still holds the previous order
            // while i rises.
            d[static_cast<std::size_t>(i)] = hp * (w / den);
            c[static_cast<std::size_t>(i)] = ho * (w / den);
        }
        // Stay nearest the middle of the table: up through c, or down through d.
        if (2 * (ns + 1) < n - m) dy = c[static_cast<std::size_t>(ns + 1)];
        else dy = d[static_cast<std::size_t>(ns--)];
        y += dy;
    }
}

// Factors a into U * diag(w) * transpose(V) by Householder reflections and then shifted QR sweeps.
// U replaces a, so a caller that still needs the matrix must copy it first. On success w is
// non-negative but not sorted; after a failure a, w and v hold an unfinished factorisation.
void svdcmp(SmallMatrix& a, std::vector<float>& w, SmallMatrix& v, int& errorFlag)
{
    const int m = a.rows, n = a.columns;
    w.assign(static_cast<std::size_t>(n), 0.0f);
    v = SmallMatrix(n, n);
    std::vector<float> rv1(static_cast<std::size_t>(n), 0.0f);
    auto W = [&](int i) -> float& { return w[static_cast<std::size_t>(i)]; };
    auto R = [&](int i) -> float& { return rv1[static_cast<std::size_t>(i)]; };
    float g = 0, scale = 0, anorm = 0, s = 0, f = 0, h = 0;
    int l = 0;
    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // Stores the superdiagonal element left in scale and g by the previous round's row step.
        // Both start at 0, so rv1[0] is 0, which the search for a split relies on.
        R(i) = scale * g;
        g = s = scale = 0;
        if (i < m) {
            // Dividing by this sum keeps the squares within range. A sum of 0 means there is
            // nothing to eliminate, and the reflection is skipped.
            for (int k = i; k < m; ++k) scale += std::fabs(a(k, i));
            if (scale != 0) {
                for (int k = i; k < m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                f = a(i, i);
                // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling
                // them, and h comes out negative, fit to divide by.
                g = -Sign(std::sqrt(s), f);
                h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    s = 0;
                    for (int k = i; k < m; ++k) s += a(k, i) * a(k, j);
                    f = s / h;
                    for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
                }
                for (int k = i; k < m; ++k) a(k, i) *= scale;
            }
        }
        W(i) = scale * g;
        g = s = scale = 0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
            if (scale != 0) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                f = a(i, l);
                g = -Sign(std::sqrt(s), f);
                h = f * g - s;
                a(i, l) = f - g;
                // rv1 from l onwards is scratch space here; later rounds overwrite it with the
                // true superdiagonal.
                for (int k = l; k < n; ++k) R(k) = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    s = 0;
                    for (int k = l; k < n; ++k) s += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k) a(j, k) += s * R(k);
                }
                for (int k = l; k < n; ++k) a(i, k) *= scale;
            }
        }
        // anorm is the yardstick for zero: a value is negligible when adding it to anorm leaves
        // the float unchanged.
        anorm = std::max(anorm, std::fabs(W(i)) + std::fabs(R(i)));
    }
    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            // g is rv1[i + 1] and l is i + 1, both left by the round before. If g is 0, row i had
            // no reflection and column i of v becomes a unit column.
            if (g != 0) {
                // Dividing twice avoids forming the product a(i, l) * g, which could underflow.
                for (int j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    s = 0;
                    for (int k = l; k < n; ++k) s += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j < n; ++j) v(i, j) = v(j, i) = 0;
        }
        v(i, i) = 1;
        g = R(i);
        l = i;
    }
    // Accumulation of the left-hand transformations.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        l = i + 1;
        g = W(i);
        for (int j = l; j < n; ++j) a(i, j) = 0;
        // A zero diagonal element has no reflection to unfold; the column is cleared and the
        // increment below makes it a unit column.
        if (g != 0) {
            g = 1 / g;
            for (int j = l; j < n; ++j) {
                s = 0;
                for (int k = l; k < m; ++k) s += a(k, i) * a(k, j);
                f = (s / a(i, i)) * g;
                for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j) a(j, i) = 0;
        }
        a(i, i) += 1;
    }
    // Diagonalisation of the bidiagonal form.
    for (int k = n - 1; k >= 0; --k) {
        for (int its = 1; its <= kMostIterations; ++its) {
            bool flag = true;
            int nm = 0;
            // Searches upwards for a split. A negligible rv1[l] isolates the block l to k at once;
            // a negligible w[l - 1] does so after rv1[l] is rotated away. As rv1[0] is 0, finite
            // data stop the search before w[-1] is read.
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                if (std::fabs(R(l)) + anorm == anorm) {
                    flag = false;
                    break;
                }
                if (std::fabs(W(nm)) + anorm == anorm) break;
            }
            if (flag) {
                float c = 0;
                s = 1;
                for (int i = l; i <= k; ++i) {
                    // The first round has c = 0 and s = 1, so rv1[l] moves wholly into f and is
                    // cleared; later rounds push the remainder down the block.
                    f = s * R(i);
                    R(i) = c * R(i);
                    if (std::fabs(f) + anorm == anorm) break;
                    g = W(i);
                    h = Hypotenuse(f, g);
                    W(i) = h;
                    h = 1 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const float y = a(j, nm), z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            float z = W(k);
            if (l == k) {
                // The block has shrunk to one value. Flipping the sign of w[k] and of column k of
                // v together leaves the product unchanged.
                if (z < 0) {
                    W(k) = -z;
                    for (int j = 0; j < n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            if (its == kMostIterations) {
                NumericalPause("no convergence in svdcmp");
                errorFlag = 1;
                return;
            }
            float x = W(l);
            nm = k - 1;
            float y = W(nm);
            g = R(nm);
            h = R(k);
            // Takes the shift from the last two rows of the block, which speeds convergence of
            // w[k]; f then starts the sweep.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = Hypotenuse(f, 1);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            float c = 1;
            s = 1;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = R(i);
                y = W(i);
                h = s * g;
                g = c * g;
                z = Hypotenuse(f, h);
                R(j) = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    const float xv = v(jj, j), zv = v(jj, i);
                    v(jj, j) = xv * c + zv * s;
                    v(jj, i) = zv * c - xv * s;
                }
                z = Hypotenuse(f, h);
                W(j) = z;
                // With z = 0 the rotation is arbitrary, so the previous c and s are kept rather
                // than dividing by 0.
                if (z != 0) {
                    z = 1 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    const float ya = a(jj, j), za = a(jj, i);
                    a(jj, j) = ya * c + za * s;
                    a(jj, i) = za * c - ya * s;
                }
            }
            R(l) = 0;
            R(k) = f;
            W(k) = x;
        }
    }
}

// Applies transpose(U), 1/w and V to b in turn. Skipping a zero in w drops that direction, which
// gives the smallest of the equally good least-squares solutions.
void SolveSvd(const SmallMatrix& u, std::span<const float> w, const SmallMatrix& v, std::span<const float> b,
              std::span<float> x)
{
    const int m = u.rows, n = u.columns;
    std::vector<float> tmp(static_cast<std::size_t>(n), 0.0f);
    for (int j = 0; j < n; ++j) {
        if (w[static_cast<std::size_t>(j)] == 0) continue;
        float s = 0;
        for (int i = 0; i < m; ++i) s += u(i, j) * b[static_cast<std::size_t>(i)];
        tmp[static_cast<std::size_t>(j)] = s / w[static_cast<std::size_t>(j)];
    }
    for (int j = 0; j < n; ++j) {
        float s = 0;
        for (int jj = 0; jj < n; ++jj) s += v(j, jj) * tmp[static_cast<std::size_t>(jj)];
        x[static_cast<std::size_t>(j)] = s;
    }
}

// Unweighted fit; chi2 is the plain sum of squared residuals. Empty input or a failed
// factorisation leaves the coefficients and chi2 at 0.
void FitPolynomialSvd(std::span<const float> x, std::span<const float> y, std::span<float> coefficients, float& chi2,
                      int& errorFlag)
{
    const int k = static_cast<int>(std::min(x.size(), y.size()));
    const int terms = static_cast<int>(coefficients.size());
    chi2 = 0;
    std::fill(coefficients.begin(), coefficients.end(), 0.0f);
    if (k < 1 || terms < 1) return;
    SmallMatrix a(k, terms);
    std::vector<float> basis(static_cast<std::size_t>(terms));
    for (int i = 0; i < k; ++i) {
        PowerBasis(x[static_cast<std::size_t>(i)], basis);
        for (int j = 0; j < terms; ++j) a(i, j) = basis[static_cast<std::size_t>(j)];
    }
    std::vector<float> w;
    SmallMatrix v;
    int failed = 0;
    svdcmp(a, w, v, failed);
    if (failed != 0) {
        errorFlag = 1;
        return;
    }
    // Singular values of 200 and 0.001 give a cut of 0.002, so the second becomes the exact 0 that
    // SolveSvd tests for. Otherwise nearly dependent powers would yield huge, cancelling
    // coefficients.
    const float largest = *std::max_element(w.begin(), w.end());
    for (float& value : w)
        if (value < 0.00001f * largest) value = 0;
    SolveSvd(a, w, v, y.first(static_cast<std::size_t>(k)), coefficients);
    // svdcmp has replaced a by U, so the rows of powers are computed anew for the residuals.
    for (int i = 0; i < k; ++i) {
        PowerBasis(x[static_cast<std::size_t>(i)], basis);
        float fit = 0;
        for (int j = 0; j < terms; ++j) fit += coefficients[static_cast<std::size_t>(j)] * basis[static_cast<std::size_t>(j)];
        const float r = y[static_cast<std::size_t>(i)] - fit;
        chi2 += r * r;
    }
}

// Grid point k, counted from 1, lies at x0 + (k - 1) * dx, and yout is written just for kfirst to
// klast, the points within the data. x must ascend. Unusable input returns the empty range 1 to 0.
void ResampleLocalPolynomial(std::span<const float> x, std::span<const float> y, float x0, float dx,
                             std::span<float> yout, int& kfirst, int& klast, int q, float w, int& errorFlag)
{
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    const int m = static_cast<int>(yout.size());
    errorFlag = 0;
    kfirst = 1;
    klast = 0;
    if (n < 1 || !(dx != 0) || q < 0) return;
    // With x[0] = 0.25, x0 = 0 and dx = 0.1, the ceiling of 2.5 is 3 and kfirst is 4, the point at
    // 0.3.
    kfirst = std::max(static_cast<int>(std::ceil((x[0] - x0) / dx)) + 1, 1);
    klast = std::min(static_cast<int>(std::floor((x[static_cast<std::size_t>(n - 1)] - x0) / dx)) + 1, m);
    auto X = [&](int i) { return x[static_cast<std::size_t>(i)]; };
    for (int k = kfirst; k <= klast; ++k) {
        const float at = x0 + static_cast<float>(k - 1) * dx;
        int j = 0;
        while (j < n && !(X(j) > at)) ++j;
        if (j == n) j = n - 1;  // the last point equals X
        // The window: every point with X - w/2 <= x < X + w/2, found outwards from j.
        int hi = j - 1;
        while (hi + 1 < n && X(hi + 1) < at + w / 2) ++hi;
        int lo = j;
        while (lo - 1 >= 0 && X(lo - 1) >= at - w / 2) --lo;
        const int count = hi - lo + 1;
        float value = 0;
        // A fit needs more points than its q + 1 coefficients: for q = 2, four points are fitted,
        // while three or fewer lead to interpolation.
        if (count > q + 1) {
            std::vector<float> coefficients(static_cast<std::size_t>(q + 1));
            float chi2 = 0;
            FitPolynomialSvd(x.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(count)),
                             y.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(count)), coefficients,
                             chi2, errorFlag);
            // Horner's rule, from the highest power down. A failed fit left zeros, so the stored
            // value is then 0 and the loop goes on.
            for (int p = q; p >= 0; --p) value = value * at + coefficients[static_cast<std::size_t>(p)];
        } else {
            // left and right lie just outside the chosen run, which starts as point j alone and
            // takes in the nearer neighbour q times, the right one on a tie.
            int left = j - 1, right = j + 1;
            for (int added = 0; added < q; ++added) {
                const bool hasLeft = left >= 0, hasRight = right < n;
                if (!hasLeft && !hasRight) {
                    // The table has fewer than q + 1 points; the remaining grid points stay
                    // unwritten although klast still counts them.
                    errorFlag = 1;
                    return;
                }
                if (hasRight && (!hasLeft || std::fabs(X(right) - at) <= std::fabs(X(left) - at))) ++right;
                else --left;
            }
            float dy = 0;
            polint(x.subspan(static_cast<std::size_t>(left + 1), static_cast<std::size_t>(right - left - 1)),
                   y.subspan(static_cast<std::size_t>(left + 1), static_cast<std::size_t>(right - left - 1)), at,
                   value, dy, errorFlag);
        }
        yout[static_cast<std::size_t>(k - 1)] = value;
    }
}
