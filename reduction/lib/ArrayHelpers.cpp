/*
 * Prepares measured curves held in parallel x, y and e vectors: smoothing by a cubic spline,
 * removal of points without a positive error, and cutting to an x window. Counts are passed beside
 * the vectors and elements are numbered from 1, so each routine first raises a negative count to 0
 * and checks the lengths. SplineSmooth and DropZeroErrors may lower the caller's n, after which
 * only the first n elements count. Histogram data carry n + 1 bin boundaries in x.
 */
#include "reduction/ArrayHelpers.h"

#include "fileio_WIN/Dialogue.h"
#include "reduction/Spline.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

template <class V>
auto& At(V& v, int i)
{
    return v[static_cast<std::size_t>(i - 1)];
}

// At does not check its index, so this check has to come before the loops; a count of 0 passes
// with an empty vector.
void RequireLength(const std::vector<float>& v, int count, const char* routine, const char* array)
{
    if (count > 0 && v.size() < static_cast<std::size_t>(count))
        ErrorStop(std::string(routine) + ": array " + array + " holds " + std::to_string(v.size()) +
                  " elements, fewer than its count " + std::to_string(count));
}

}  // namespace

void SplineSmooth(const std::vector<float>& x, const std::vector<float>& y, std::vector<float>& e, int& n,
                  bool useErrors, int mirrorCount, int knotCount, std::vector<float>& s)
{
    n = std::max(n, 0);
    RequireLength(x, n, "SplineSmooth", "x");
    RequireLength(y, n, "SplineSmooth", "y");
    RequireLength(e, n, "SplineSmooth", "e");
    int mirrored = mirrorCount < 0 ? 40 : mirrorCount;
    // Trailing points without a positive error are cut from the caller's n, and so from s. Without
    // mirroring, a zero first error becomes 0.01 in the caller's e, which keeps that point in the
    // fit with weight 100.
    if (useErrors) {
        while (n > 0 && At(e, n) <= 0) --n;
        if (mirrored == 0 && n > 0 && At(e, 1) == 0) At(e, 1) = 0.01f;
    }

    std::vector<double> dataX, dataY, dataW;
    for (int i = 1; i <= n; ++i) {
        if (useErrors && !(At(e, i) > 0)) continue;
        dataX.push_back(At(x, i));
        dataY.push_back(At(y, i));
        dataW.push_back(useErrors ? 1.0 / static_cast<double>(At(e, i)) : 1.0);
    }
    const int appended = static_cast<int>(dataX.size());
    // Mirror images of the points next to x = 0 (a point at 0 is its own image); never
    // more images than there are points.
    const int skip = (appended > 0 && dataX.front() == 0) ? 1 : 0;
    mirrored = std::min(mirrored, std::max(appended - skip, 0));

    int M = mirrored + appended;
    std::vector<double> X(static_cast<std::size_t>(M)), Y(X.size()), W(X.size()), R(X.size());
    // The images are stored farthest first so that X ascends: x = 0, 1, 2 with two images gives
    // -2, -1, 0, 1, 2.
    for (int place = 1; place <= mirrored; ++place) {
        const auto source = static_cast<std::size_t>(mirrored - place + skip);
        At(X, place) = -dataX[source];
        At(Y, place) = dataY[source];
        At(W, place) = dataW[source];
    }
    for (int i = 1; i <= appended; ++i) {
        At(X, mirrored + i) = dataX[static_cast<std::size_t>(i - 1)];
        At(Y, mirrored + i) = dataY[static_cast<std::size_t>(i - 1)];
        At(W, mirrored + i) = dataW[static_cast<std::size_t>(i - 1)];
    }

    std::vector<double> XN, FN, GN, DN, THETA;
    int N = 0;
    if (M >= 1 && knotCount >= 1) {
        const int K = knotCount;
        XN.assign(static_cast<std::size_t>(K), 0.0);
        THETA.assign(XN.size(), 0.0);
        // The end knots lie a little outside the data; the data themselves stay where
        // they are.
        const double D = 0.001 * (At(X, M) - At(X, 1));
        // Inner knots fall on data points at equal steps of the index: M = 100 and K = 5 give
        // points 40, 60 and 80. With more knots than points the index can reach 0, which the clamp
        // raises to 1.
        for (int k = 2; k <= K - 1; ++k) {
            const long long index = static_cast<long long>(k) * M / K;
            At(XN, k) = At(X, static_cast<int>(std::clamp<long long>(index, 1, M)));
        }
        At(XN, 1) = At(X, 1) - D / 2;
        At(XN, K) = At(X, M) + D / 2;
        N = K;
        VB06A(M, N, X, Y, W, R, XN, FN, GN, DN, THETA, 0);
    } else if (M >= 1) {
        N = std::max(10000, M);
        SplineAutoKnots(M, N, X, Y, W, R, XN, FN, GN, DN, THETA, 0);
    }

    s.assign(static_cast<std::size_t>(n), 0.0f);
    // The spline is evaluated at the original x, including points left out of the fit. The -1 on
    // the first call discards the knot interval remembered from an earlier spline.
    for (int i = 1; i <= n; ++i)
        At(s, i) = static_cast<float>(HermiteValue<double>(i == 1 ? -1 : 1, N, XN, FN, GN, At(x, i)));
}

void DropZeroErrors(std::vector<float>& x, std::vector<float>& y, std::vector<float>& e, int& n, bool histogram)
{
    n = std::max(n, 0);
    RequireLength(x, histogram && n > 0 ? n + 1 : n, "DropZeroErrors", "x");
    RequireLength(y, n, "DropZeroErrors", "y");
    RequireLength(e, n, "DropZeroErrors", "e");
    if (!histogram) {
        int kept = 0;
        for (int i = 1; i <= n; ++i) {
            if (!(At(e, i) > 0)) continue;
            ++kept;
            At(x, kept) = At(x, i);
            At(y, kept) = At(y, i);
            At(e, kept) = At(e, i);
        }
        n = kept;
        return;
    }
    // Only the ends of a histogram are trimmed, since dropping an inner bin would break the shared
    // boundaries. Errors 0, 2, 0, 3, 0 give a = 2, b = 4 and n = 3, with the inner zero kept.
    int a = 1;
    while (a <= n && !(At(e, a) > 0)) ++a;
    if (a > n) {
        n = 0;
        return;
    }
    int b = n;
    while (!(At(e, b) > 0)) --b;
    const float upper = At(x, b + 1);
    for (int i = a; i <= b; ++i) {
        At(x, i - a + 1) = At(x, i);
        At(y, i - a + 1) = At(y, i);
        At(e, i - a + 1) = At(e, i);
    }
    n = b - a + 1;
    At(x, n + 1) = upper;
}

void CutRange(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& e, int n,
              bool histogram, std::vector<float>& x2, std::vector<float>& y2, std::vector<float>& e2, int& m,
              float xmin, float xmax)
{
    n = std::max(n, 0);
    RequireLength(x, histogram && n > 0 ? n + 1 : n, "CutRange", "x");
    RequireLength(y, n, "CutRange", "y");
    RequireLength(e, n, "CutRange", "e");
    m = 0;
    int f = 1;
    while (f <= n && !(At(x, f) >= xmin)) ++f;
    if (f > n) return;
    int l;
    // Only bins wholly inside the window are kept. Boundaries 0, 1, 2, 3, 4 cut to 0.5..3.5 give f
    // = 2 and l = 3, so two bins with boundaries 1, 2, 3 remain.
    if (histogram && At(x, n + 1) <= xmax) {
        l = n;  // the last bin ends inside the window
    } else {
        l = n;
        while (l >= 1 && !(At(x, l) <= xmax)) --l;
        if (histogram) --l;  // the bin whose upper boundary is x(l)
    }
    m = std::max(l - f + 1, 0);
    if (m == 0) return;
    // The outputs are resized before the copy reads the inputs, so they must be different vectors.
    // When m is 0 they keep their old contents.
    x2.resize(static_cast<std::size_t>(histogram ? m + 1 : m));
    y2.resize(static_cast<std::size_t>(m));
    e2.resize(static_cast<std::size_t>(m));
    for (int i = 1; i <= m; ++i) {
        At(x2, i) = At(x, f + i - 1);
        At(y2, i) = At(y, f + i - 1);
        At(e2, i) = At(e, f + i - 1);
    }
    if (histogram) At(x2, m + 1) = At(x, l + 1);
}
