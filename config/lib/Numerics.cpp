/*
 * Numerical routines on caller-owned arrays: random numbers and trial moves, smoothing, weighted
 * linear least squares and a cut-off sine transform. The moves draw from UniformRandom and advance
 * the caller's seed, so the order of draws fixes the sequence a given seed produces.
 * WeightedNormalEquations builds a matrix and factors it with CholeskyDecompose, whose output has
 * the layout CholeskySolve reads. The smoothing, fitting and transform routines overwrite input
 * arrays, so a caller that still needs the raw data must keep a copy.
 */
#include "config/Numerics.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Repeats the message until the user enters a blank line or the read fails, then returns. It does
// not stop the program, so the caller still has to handle the failure.
void NumericalPause(std::string_view message)
{
    const int screen = Settings().screenUnit;
    for (;;) {
        WriteFormatted(screen, "(1X,A)", message);
        FlushUnit(screen);
        std::string line;
        if (ReadLine(kKeyboardUnit, line) != 0) return;
        if (Stripped(line).empty()) return;
    }
}

// Multiplicative generator modulo 2^31 - 1; the product needs 64 bits. Seeds should lie in 1 to
// 2^31 - 2, since 0 maps to itself. Seed 1 becomes 16807 and returns about 7.83e-6.
float RandomNumber(int& seed)
{
    constexpr long long modulus = 2147483647;
    seed = static_cast<int>((16807LL * seed) % modulus);
    return static_cast<float>(seed * 4.656612875245797e-10);
}

// Congruential step that wraps modulo 2^32, so seed 0 works too. The top 24 bits fit a float
// exactly, which keeps the result at least 0 and below 1.
float UniformRandom(std::uint32_t& seed)
{
    seed = 69069u * seed + 1u;
    return static_cast<float>(seed >> 8) * 0x1p-24f;
}

namespace {

// The first type whose cumulative end reaches particle k (from 0), or -1 when none does.
int TypeOfParticle(std::span<const int> typeEnds, int k)
{
    // Ends are inclusive: with ends 4 and 10, particle 4 has type 0 and particle 5 has type 1.
    for (std::size_t t = 0; t < typeEnds.size(); ++t)
        if (typeEnds[t] >= k) return static_cast<int>(t);
    return -1;
}

// Adds each matrix column to d, scaled by its own random factor between -maximumMove and
// maximumMove. It takes three draws, and callers must clear d first.
void AddScaledColumns(std::uint32_t& seed, float maximumMove, const Matrix3& matrix,
                      std::array<float, 3>& d)
{
    for (int j = 0; j < 3; ++j) {
        const float u = UniformRandom(seed);
        const float a = (u - 0.5f) * 2.0f * maximumMove;
        for (int i = 0; i < 3; ++i) d[i] += a * matrix(i, j);
    }
}

}  // namespace

void PickAndDisplace(std::uint32_t& seed, int particleCount, std::span<const int> typeEnds,
                     std::span<const float> maximumMoves, const Matrix3& matrix, int& particle,
                     std::array<float, 6>& move)
{
    // Drawing until a movable particle comes up would never end without one.
    bool movable = false;
    int previousEnd = 0;
    for (std::size_t t = 0; t < typeEnds.size() && t < maximumMoves.size(); ++t) {
        // A type owns the particles after the highest end so far, as in TypeOfParticle. Ends 4, 4,
        // 10 leave the second type empty, so its maximum move does not count.
        const int first = std::max(previousEnd, 0) + 1;
        const int last = std::min(typeEnds[t], particleCount);
        if (maximumMoves[t] != 0.0f && last >= first) movable = true;
        previousEnd = std::max(previousEnd, typeEnds[t]);
    }
    if (!movable) ErrorStop("Random move impossible: no particle has a non-zero maximum move");

    int type = -1;
    // Drawing again after an immovable particle keeps the choice uniform over the movable ones. A
    // negative maximum passes as movable but yields zero displacement.
    for (;;) {
        const float u = UniformRandom(seed);
        particle = static_cast<int>(u * static_cast<float>(particleCount)) + 1;
        if (particle > particleCount) continue;
        type = TypeOfParticle(typeEnds, particle);
        if (type >= 0 && static_cast<std::size_t>(type) < maximumMoves.size() && maximumMoves[type] != 0.0f) break;
    }
    std::array<float, 3> d{0.0f, 0.0f, 0.0f};
    if (maximumMoves[type] > 0.0f) AddScaledColumns(seed, maximumMoves[type], matrix, d);
    // Elements 0 to 2 keep the caller's values.
    for (int i = 0; i < 3; ++i) move[3 + i] = d[i];
}

// The displacement step of PickAndDisplace for a particle already chosen. A maximum of 0 or less
// gives zeros and leaves the seed as it was.
void RandomDisplacement(std::uint32_t& seed, float maximumMove, const Matrix3& matrix,
                        std::array<float, 6>& move)
{
    std::array<float, 3> d{0.0f, 0.0f, 0.0f};
    if (maximumMove > 0.0f) AddScaledColumns(seed, maximumMove, matrix, d);
    for (int i = 0; i < 3; ++i) move[3 + i] = d[i];
}

// Tilts one particle's direction by an angle uniform between 0 and maximumAngle, at an azimuth
// between 0 and twice azimuthHalfRange, so pi covers the full circle. The stored directions stay
// unchanged; the trial direction goes to newVector.
void RandomTilt(std::uint32_t& seed, float maximumAngle, int particle, std::span<const float> directions,
                std::array<float, 3>& oldVector, std::array<float, 3>& newVector, float azimuthHalfRange)
{
    for (int i = 0; i < 3; ++i) oldVector[i] = directions[3 * (particle - 1) + i];
    const float u1 = UniformRandom(seed);
    const float cosTheta = std::cos(u1 * maximumAngle);
    const float u2 = UniformRandom(seed);
    const float phi = u2 * 2.0f * azimuthHalfRange;
    RotateDirection(cosTheta, phi, oldVector, newVector);
}

// Computes w = cos(theta) * u + sin(theta) * e, where e = (a, b, t) is a unit vector perpendicular
// to u, chosen by phi. u must have unit length. For u = (1, 0, 0), cosTheta = 0 and phi = 0 the
// result is (0, 1, 0).
void RotateDirection(float cosTheta, float phi, const std::array<float, 3>& u, std::array<float, 3>& w)
{
    const float c = cosTheta;
    const float h = std::sqrt(1.0f - c * c);
    float a, b, t;
    // Along z the general branch would divide by r = 0, so e is taken in the x-y plane.
    if (std::fabs(u[2]) == 1.0f) {
        a = std::cos(phi);
        b = std::sin(phi);
        t = 0.0f;
    } else {
        const float r = std::sqrt(1.0f - u[2] * u[2]);
        const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
        a = -(sinPhi * u[2] * u[0] + cosPhi * u[1]) / r;
        b = (cosPhi * u[0] - sinPhi * u[2] * u[1]) / r;
        t = r * sinPhi;
    }
    w = {c * u[0] + h * a, c * u[1] + h * b, c * u[2] + h * t};
    const float length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (float& component : w) component /= length;
}

// Running mean over 2m + 1 points, divided by the window size and not by the sum of weights. y is
// left multiplied by the weights. The ends repeat the nearest full window: 1 to 5 with unit
// weights and m = 1 give 2, 2, 3, 4, 4.
void SmoothRunningMean(int n, int m, std::span<const float> weights, std::span<float> y, std::span<float> s,
                       bool applySavitzkyGolay, int firstIndex, int savitzkyGolayHalfWidth)
{
    const int window = 2 * m + 1;
    if (m < 0) ErrorStop("Running mean needs a half width of at least 0");
    if (n < window) ErrorStop("Running mean: fewer points than one window");
    for (int i = 0; i < n; ++i) y[i] *= weights[i];
    float sum = 0.0f;
    for (int i = 0; i < window; ++i) sum += y[i];
    const float factor = 1.0f / static_cast<float>(window);
    for (int i = 1; i <= m + 1; ++i) s[i - 1] = sum * factor;
    for (int i = m + 2; i <= n - m; ++i) {
        sum = sum + y[i + m - 1] - y[i - m - 2];
        s[i - 1] = sum * factor;
    }
    for (int i = n - m + 1; i <= n; ++i) s[i - 1] = sum * factor;
    if (applySavitzkyGolay) SmoothSavitzkyGolay(s, n, firstIndex, n, savitzkyGolayHalfWidth);
}

// Replaces points by values of a quadratic fitted to 2m + 1 neighbours. The range is i1 + 1 to i2,
// counted from 1, but all n points are written: those before the first centre or after the last
// one come from extending the quadratic fitted there.
void SmoothSavitzkyGolay(std::span<float> y, int n, int i1, int i2, int m)
{
    if (m > 47) ErrorStop("Sorry: Savitsky-Golay interval too wide");
    if (m < 1) ErrorStop("Savitzky-Golay smoothing needs a half width of at least 1");
    if (i1 < 0 || i2 > n || i2 - i1 < 2 * m + 1)
        ErrorStop("Savitzky-Golay smoothing: the range holds fewer points than one window");

    // The weights are cheap to build, so they are built per call rather than cached.
    const int mm1 = m * (m + 1);
    // For m = 2 the centre weights 102, 72 and -18 times 1/210 are 17/35, 12/35 and -3/35. At the
    // largest m, 47, the integer product is 1933380720, still within int.
    const float factor = 3.0f / static_cast<float>(m * (4 * m * m - 1) * (2 * m + 3) * (m + 1));
    std::vector<float> centreWeight(2 * m + 1);
    for (int s = -m; s <= m; ++s) centreWeight[s + m] = static_cast<float>(mm1 * (3 * mm1 - 5 * s * s - 1));

    // y is overwritten point by point, while later windows still need the unsmoothed values.
    const std::vector<float> raw(y.begin(), y.begin() + n);
    auto at = [&](int index) { return raw[index - 1]; };

    // The value at offset g from the centre of the quadratic fitted to the window about centre.
    auto fitted = [&](int centre, int g) {
        float sum = 0.0f;
        for (int s = -m; s <= m; ++s) {
            const int weight = mm1 * (3 * mm1 - 5 * s * s - 1) + g * s * (2 * m - 1) * (2 * m + 3) -
                               5 * g * g * (mm1 - 3 * s * s);
            sum += static_cast<float>(weight) * at(centre + s);
        }
        return factor * sum;
    };

    const int firstCentre = i1 + m + 1;
    for (int j = 1; j <= firstCentre - 1; ++j) y[j - 1] = fitted(firstCentre, j - firstCentre);
    for (int j = firstCentre; j <= i2 - m; ++j) {
        float sum = 0.0f;
        for (int s = -m; s <= m; ++s) sum += centreWeight[s + m] * at(j + s);
        y[j - 1] = factor * sum;
    }
    const int lastCentre = i2 - m;
    for (int j = i2 - m + 1; j <= n; ++j) y[j - 1] = fitted(lastCentre, j - lastCentre);
}

// Factors A = L * L^T. It reads the diagonal and upper triangle, and writes L below the diagonal
// with its own diagonal in p, so the input survives for another factoring. Diagonal 4, 5 with 2
// between gives p[0] = 2, A(2, 1) = 1 and p[1] = sqrt(5 - 1) = 2.
bool CholeskyDecompose(std::span<float> a, int n, int np, std::span<float> p)
{
    auto A = [&](int i, int j) -> float& { return a[(i - 1) + (j - 1) * np]; };
    for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
            float q = A(i, j);
            for (int l = i - 1; l >= 1; --l) q -= A(i, l) * A(j, l);
            if (j == i) {
                // The negated test also catches NaN.
                if (!(q > 0.0f)) {
                    NumericalPause("choldc failed");
                    return false;
                }
                p[i - 1] = std::sqrt(q);
            } else {
                A(j, i) = q / p[i - 1];
            }
        }
    }
    return true;
}

// Solves L * y = b downwards, then L^T * x = y upwards, with x holding both results. For the
// matrix 4, 2, 2, 5 and b = (6, 7), x is first (3, 2) and then (1, 1).
void CholeskySolve(std::span<const float> a, int n, int np, std::span<const float> p, std::span<const float> b,
                   std::span<float> x)
{
    auto A = [&](int i, int j) { return a[(i - 1) + (j - 1) * np]; };
    for (int i = 1; i <= n; ++i) {
        float sum = b[i - 1];
        for (int l = i - 1; l >= 1; --l) sum -= A(i, l) * x[l - 1];
        x[i - 1] = sum / p[i - 1];
    }
    for (int i = n; i >= 1; --i) {
        float sum = x[i - 1];
        for (int l = i + 1; l <= n; ++l) sum -= A(l, i) * x[l - 1];
        x[i - 1] = sum / p[i - 1];
    }
}

// Returned by reference so that a caller can set it back to true before fitting new data.
bool& WeightedNormalEquationsFirstCall()
{
    static bool firstCall = true;
    return firstCall;
}

// Sums the weighted normal equations over points i1 to i2, with free polynomial powers first and
// free basis functions after them. It factors the matrix but does not solve for the coefficients.
// The extra parameters raise parameterCount without getting a matrix row.
bool WeightedNormalEquations(bool polynomialFree, bool basisFree, bool extraParameter1, bool extraParameter2,
                             int np, int& parameterCount, int polynomialTerms,
                             std::span<const float> polynomialCoefficients, int basisLeading, int basisCount,
                             std::span<const float> basis, std::span<const float> basisCoefficients,
                             std::span<float> rightSide, std::span<float> matrix, std::span<float> factorDiagonal,
                             int i1, int i2, std::span<const float> x, std::span<float> y,
                             std::span<const float> weights, float& sumWeightedSquares, float& sumWeights)
{
    auto B = [&](int k, int i) { return basis[(k - 1) + static_cast<std::size_t>(i - 1) * basisLeading]; };
    auto M = [&](int i, int j) -> float& { return matrix[(i - 1) + (j - 1) * np]; };

    bool& firstCall = WeightedNormalEquationsFirstCall();
    // Terms that are not free are subtracted from y in place. The flag keeps later calls on the
    // same data from subtracting them again.
    if (firstCall) {
        for (int i = i1; i <= i2; ++i) {
            if (!polynomialFree) {
                float power = 1.0f, sum = 0.0f;
                for (int l = 1; l <= polynomialTerms; ++l) {
                    sum += polynomialCoefficients[l - 1] * power;
                    power *= x[i - 1];
                }
                y[i - 1] -= sum;
            }
            if (!basisFree) {
                float sum = 0.0f;
                for (int k = 1; k <= basisCount; ++k) sum += basisCoefficients[k - 1] * B(k, i);
                y[i - 1] -= sum;
            }
        }
        firstCall = false;
    }

    const int q = (polynomialFree ? polynomialTerms : 0) + (basisFree ? basisCount : 0);
    if (q > np) ErrorStop("Least squares: more free parameters than the matrix holds");
    for (int l = 1; l <= q; ++l) {
        rightSide[l - 1] = 0.0f;
        for (int l2 = l; l2 <= q; ++l2) M(l, l2) = 0.0f;
    }
    std::vector<float> phi(static_cast<std::size_t>(q));
    for (int i = i1; i <= i2; ++i) {
        int l = 0;
        if (polynomialFree) {
            float power = 1.0f;
            for (int t = 1; t <= polynomialTerms; ++t) {
                phi[l++] = power;
                power *= x[i - 1];
            }
        }
        if (basisFree)
            for (int k = 1; k <= basisCount; ++k) phi[l++] = B(k, i);
        const float w = weights[i - 1];
        for (int a = 1; a <= q; ++a) {
            rightSide[a - 1] += w * phi[a - 1] * y[i - 1];
            for (int b = a; b <= q; ++b) M(a, b) += w * phi[a - 1] * phi[b - 1];
        }
    }
    bool factored = true;
    // Each order refactors a leading block from the untouched upper triangle. Success at order q
    // leaves the complete factor; a failure ends the loop at the first block that cannot be
    // factored.
    for (int order = 1; order <= q && factored; ++order)
        factored = CholeskyDecompose(matrix, order, np, factorDiagonal);

    parameterCount = q + (extraParameter1 ? 1 : 0) + (extraParameter2 ? 1 : 0);
    sumWeightedSquares = 0.0f;
    sumWeights = 0.0f;
    for (int i = i1; i <= i2; ++i) {
        sumWeightedSquares += weights[i - 1] * y[i - 1] * y[i - 1];
        sumWeights += weights[i - 1];
    }
    return factored;
}

// Filters x * (y - background) as a sine transform cut at `cutoff` and transformed back would,
// with both steps merged into one kernel. The background is added back unfiltered. Points must be
// evenly spaced, distinct and non-zero, since one spacing serves them all and the kernel and
// result divide by x terms.
void SineTransform(int mode, float cutoff, int n, std::span<const float> x, std::span<float> y,
                   std::span<float> errors, int backgroundTerms, std::span<const float> backgroundCoefficients)
{
    if (n < 2) return;  // no spacing to judge the cut-off by
    const float h = cutoff;
    const float spacing = (x[n - 1] - x[0]) / static_cast<float>(n - 1);
    const float l = spacing * h / 3.1415927f;
    // Spacing 0.1 and cutoff 20 give l = 0.637. Above 2, a cutoff beyond 2 pi / spacing, y and
    // errors stay as they are.
    if (!(l <= 2.0f)) return;

    auto background = [&](float at) {
        float sum = 0.0f, power = 1.0f;
        for (int j = 0; j < backgroundTerms; ++j) {
            sum += backgroundCoefficients[j] * power;
            power *= at;
        }
        return sum;
    };
    const bool withErrors = mode != 1;
    // z and v are filled beforehand because the main loop overwrites y and errors, which later
    // points still need.
    std::vector<float> z(n), v(withErrors ? n : 0);
    for (int j = 0; j < n; ++j) {
        z[j] = x[j] * (y[j] - background(x[j]));
        if (withErrors) v[j] = x[j] * x[j] * errors[j] * errors[j];
    }
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f, errorSum = 0.0f;
        for (int j = 0; j < n; ++j) {
            const float difference = h * (x[i] - x[j]);
            const float total = h * (x[i] + x[j]);
            const float sinc = j == i ? 1.0f : std::sin(difference) / difference;
            const float kernel = sinc - std::sin(total) / total;
            sum += kernel * z[j];
            if (withErrors) errorSum += kernel * kernel * v[j];
        }
        y[i] = l * sum / x[i] + background(x[i]);
        if (withErrors) errors[i] = l * std::sqrt(errorSum) / x[i];
    }
}
