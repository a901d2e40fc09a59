/*
 * Smooths a spectrum by fitting a parabola in a sliding window of 2m + 1 points, and replaces a
 * peak by a parabola fitted to the points beside it. The two smoothing routines check the range,
 * cut the half-width to what fits, copy their input, and let ForEachPoint pick a window centre and
 * offset for each point, from which Smoother computes the value or error. The weights are whole
 * numbers, scaled once per sum by the normaliser. Arguments that fail the range checks leave the
 * data unchanged.
 */
#include "reduction/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Unscaled weight for the middle of the window. Half-width 2 gives 102, 72 and -18 for s = 0, 1,
// 2, which the normaliser 1/210 turns into 17/35, 12/35 and -3/35. From half-width 164 on, the
// weight at s = 0 no longer fits a signed 32-bit integer.
std::int64_t SmoothingWeights::Central(int s) const
{
    const std::int64_t m = halfWidth;
    if (m == 0) return 1;
    const std::int64_t mm = m * (m + 1);
    return (3 * mm - 5 * static_cast<std::int64_t>(s) * s - 1) * mm;
}

// Weight for the fitted parabola read t points from the middle; t = 0 reduces to Central(s).
// Half-width 2 with s = t = 2 gives 120 + 84 - 18 = 186, or 31/35 once scaled.
std::int64_t SmoothingWeights::OffCentre(int s, int t) const
{
    const std::int64_t m = halfWidth;
    const std::int64_t ss = s, tt = t;
    return 5 * tt * tt * (3 * ss * ss - m * (m + 1)) + tt * ss * (2 * m + 3) * (2 * m - 1) + Central(s);
}

SmoothingWeights SavitzkyGolayWeights(int halfWidth)
{
    SmoothingWeights w;
    w.halfWidth = std::abs(halfWidth);
    if (w.halfWidth > 0) {
        const double m = w.halfWidth;
        w.normaliser = 3.0 / ((2 * m - 1) * (2 * m + 1) * (2 * m + 3) * m * (m + 1));
    }
    return w;
}

int UsableHalfWidth(int i1, int i2, int m)
{
    const int width = std::abs(m);
    // Four points cannot hold the 7 that m = 3 needs, so the half-width becomes 3 / 2 = 1.
    // ForEachPoint relies on the result keeping i1 + m <= i2 - m.
    if (i2 - i1 + 1 < 2 * width + 1) return std::max(0, (i2 - i1) / 2);
    return width;
}

namespace {

bool RangeFits(int n, std::size_t size, int i1, int i2)
{
    const long long length = static_cast<long long>(size);
    return n >= 1 && n <= length && i1 >= 1 && i2 >= i1 && i2 <= length;
}

// The smoothed value at j (from 1) and, when errors are given, its error, from the window
// centred at `centre` evaluated at offset j - centre.
struct Smoother {
    SmoothingWeights weights;
    std::span<const float> y, e;

    float Value(int centre, int t) const
    {
        double sum = 0;
        for (int s = -weights.halfWidth; s <= weights.halfWidth; ++s)
            sum += static_cast<double>(Weight(s, t)) * y[Index(centre + s)];
        return static_cast<float>(weights.normaliser * sum);
    }
    float Error(int centre, int t) const
    {
        double sum = 0;
        for (int s = -weights.halfWidth; s <= weights.halfWidth; ++s) {
            const double w = static_cast<double>(Weight(s, t));
            const double error = e[Index(centre + s)];
            // The errors of the points are taken as independent, so their weighted squares add.
            sum += w * w * error * error;
        }
        return static_cast<float>(weights.normaliser * std::sqrt(sum));
    }
    std::int64_t Weight(int s, int t) const { return t == 0 ? weights.Central(s) : weights.OffCentre(s, t); }
    static std::size_t Index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }
};

// Calls set(j, centre, t) for every point 1..n: leading points from the first full window,
// central points from their own, trailing points from the last full window.
template <class Set>
void ForEachPoint(int n, int i1, int i2, int m, Set set)
{
    // With n = 10, range 2 to 9 and m = 2, points 1 to 3 use the window at 4, points 4 to 7 their
    // own, and points 8 to 10 the window at 7.
    const int first = i1 + m, last = i2 - m;
    for (int j = 1; j <= first - 1; ++j) set(j, first, j - first);
    for (int j = first; j <= last; ++j) set(j, j, 0);
    for (int j = last + 1; j <= n; ++j) set(j, last, j - last);
}

}  // namespace

void SmoothSpectrum(int n, std::span<float> y, int i1, int i2, int m)
{
    if (!RangeFits(n, y.size(), i1, i2)) return;
    const int width = UsableHalfWidth(i1, i2, m);
    // y is overwritten while later windows still need its old values. Smoother holds only a view,
    // so this copy must outlive it.
    const std::vector<float> input(y.begin(), y.end());
    const Smoother smoother{SavitzkyGolayWeights(width), input, {}};
    ForEachPoint(n, i1, i2, width, [&](int j, int centre, int t) { y[Smoother::Index(j)] = smoother.Value(centre, t); });
}

void SmoothWithErrors(int n, std::span<float> y, std::span<float> e, int i1, int i2, int m)
{
    if (!RangeFits(n, std::min(y.size(), e.size()), i1, i2)) return;
    const int width = UsableHalfWidth(i1, i2, m);
    const std::vector<float> values(y.begin(), y.end()), errors(e.begin(), e.end());
    const Smoother smoother{SavitzkyGolayWeights(width), values, errors};
    ForEachPoint(n, i1, i2, width, [&](int j, int centre, int t) {
        y[Smoother::Index(j)] = smoother.Value(centre, t);
        e[Smoother::Index(j)] = smoother.Error(centre, t);
    });
}

// With c = 50, a = 5 and f = 3 the parabola is fitted to points 43-45 and 55-57 and replaces
// 46-54. Side points outside 1..n are left out; with fewer than 3 remaining, or a singular fit, y
// stays as it is.
void BridgePeak(int n, std::span<float> y, int c, int a, int f)
{
    if (n < 1 || static_cast<std::size_t>(n) > y.size() || a < 1) return;
    if (c - a + 1 < 1 || c + a - 1 > n) return;
    const int left = std::max(1, c - a - f + 1), right = std::min(n, c + a + f - 1);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sxxy = 0;
    auto add = [&](int j) {
        const double x = j - c, v = y[static_cast<std::size_t>(j - 1)];
        s0 += 1;
        s1 += x;
        s2 += x * x;
        s3 += x * x * x;
        s4 += x * x * x * x;
        sy += v;
        sxy += x * v;
        sxxy += x * x * v;
    };
    for (int j = left; j <= c - a; ++j) add(j);
    for (int j = c + a; j <= right; ++j) add(j);
    if (s0 < 3) return;

    double p0 = 0, p1 = 0, p2 = 0;
    const bool leftPoints = left <= c - a, rightPoints = c + a <= right;
    if (leftPoints && rightPoints && c - left == right - c) {
        // Mirror-image sides: the odd sums vanish.
        const double d = s0 * s4 - s2 * s2;
        if (d == 0 || s2 == 0) return;
        p0 = (s4 * sy - s2 * sxxy) / d;
        p1 = sxy / s2;
        p2 = (s0 * sxxy - s2 * sy) / d;
    } else {
        // Normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] p = [sy sxy sxxy] by Cramer's rule.
        auto det = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
                      double a33) {
            return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
        };
        const double d = det(s0, s1, s2, s1, s2, s3, s2, s3, s4);
        if (d == 0) return;
        p0 = det(sy, s1, s2, sxy, s2, s3, sxxy, s3, s4) / d;
        p1 = det(s0, sy, s2, s1, sxy, s3, s2, sxxy, s4) / d;
        p2 = det(s0, s1, sy, s1, s2, sxy, s2, s3, sxxy) / d;
    }
    for (int j = c - a + 1; j <= c + a - 1; ++j) {
        const double x = j - c;
        y[static_cast<std::size_t>(j - 1)] = static_cast<float>(p0 + p1 * x + p2 * x * x);
    }
}
