#include "UsefulAnalyzeCfg/PairHistogram.h"

#include <algorithm>
#include <cmath>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {
inline int TypeOf(int atom, const std::vector<int>& ends)
{
    // The first type whose end lies beyond the atom, so that an empty type gets no atom.
    int t = 0;
    while (t + 1 < static_cast<int>(ends.size()) && atom >= ends[t]) ++t;
    return t;
}

inline void Count(std::vector<std::int64_t>& counts, const PairHistogramSetup& s, int ti, int tj, float r)
{
    const int bin = DistanceBin(r, s.dr);
    if (bin < 1 || bin > s.binCount) return;
    const int p = PartialIndex(std::min(ti, tj) + 1, std::max(ti, tj) + 1, s.typeCount);
    ++counts[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
}
}  // namespace

void HistogramPairsPlain(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts)
{
    const int np = PartialCount(s.typeCount);
    counts.assign(static_cast<std::size_t>(np) * s.binCount, 0);
    for (int i = 0; i < s.atomCount; ++i) {
        const int ti = TypeOf(i, s.ends);
        for (int j = 0; j < i; ++j)
            Count(counts, s, ti, TypeOf(j, s.ends), PairDistance(&xyz[3 * i], &xyz[3 * j], s.metric, s.truncated));
    }
}

namespace {

// An upper-triangular U with U^T U = G: Cartesian coordinates whose plain distances are the
// box distances. False for a metric that is not positive definite.
bool CartesianFactor(const Matrix3& metric, std::array<double, 9>& u)
{
    u.fill(0);
    const auto& g = metric.values;  // symmetric: the storage order does not matter
    const double g00 = g[0], g01 = g[3], g02 = g[6], g11 = g[4], g12 = g[7], g22 = g[8];
    if (!(g00 > 0)) return false;
    u[0] = std::sqrt(g00);
    u[1] = g01 / u[0];
    u[2] = g02 / u[0];
    const double a = g11 - u[1] * u[1];
    if (!(a > 0)) return false;
    u[4] = std::sqrt(a);
    u[5] = (g12 - u[1] * u[2]) / u[4];
    const double b = g22 - u[2] * u[2] - u[5] * u[5];
    if (!(b > 0)) return false;
    u[8] = std::sqrt(b);
    return true;
}

// sqrt((G^-1)_kk): how far in reduced coordinate k a unit Cartesian distance reaches.
bool ReducedReach(const Matrix3& metric, std::array<double, 3>& reach)
{
    const auto& m = metric.values;
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(det > 0)) return false;
    reach = {std::sqrt(std::max((e * k - f * h) / det, 0.0)), std::sqrt(std::max((a * k - c * g) / det, 0.0)),
             std::sqrt(std::max((a * e - b * d) / det, 0.0))};
    return true;
}

inline float Wrapped(float x)
{
    // Into [-1, 1): the cell of an atom at x = 1.0 is that of x = -1.0.
    const float u = (x + 1.0f) * 0.5f;
    float w = 2.0f * (u - std::floor(u)) - 1.0f;
    if (w >= 1.0f) w = -1.0f;
    return w;
}

inline int FloorDivide(int a, int n) { return a >= 0 ? a / n : -((-a + n - 1) / n); }

constexpr int kMaxCellsPerEdge = 128;
constexpr int kMaxWindow = kMaxCellsPerEdge;

// This thread's histogram, zeroed: integer counts per thread, added in thread order after
// the loop, so the result does not depend on the number of threads.
std::vector<std::int64_t>& ThreadCounts(std::vector<std::vector<std::int64_t>>& perThread, std::size_t size)
{
#ifdef _OPENMP
    std::vector<std::int64_t>& local = perThread[omp_get_thread_num()];
#else
    std::vector<std::int64_t>& local = perThread[0];
#endif
    local.assign(size, 0);
    return local;
}

void AddThreadCounts(const std::vector<std::vector<std::int64_t>>& perThread, std::vector<std::int64_t>& counts)
{
    for (const auto& local : perThread)
        for (std::size_t k = 0; k < counts.size(); ++k) counts[k] += local[k];
}

struct Visit {
    int cell;
    float sx, sy, sz;  // Cartesian shift of the cell's image
};

}  // namespace

void HistogramPairs(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts,
                    int threads)
{
    const int np = PartialCount(s.typeCount);
    const std::size_t size = static_cast<std::size_t>(np) * s.binCount;
    counts.assign(size, 0);
    const int atoms = s.atomCount;
    if (atoms < 2 || s.binCount < 1) return;

    // Pairs farther than rc fall in no bin; the margin covers single-precision rounding.
    const double rc = (s.binCount + 0.5) * static_cast<double>(s.dr) * 1.001 + 1e-6;
    std::array<double, 9> u{};
    std::array<double, 3> unitReach{};
    if (!CartesianFactor(s.metric, u) || !ReducedReach(s.metric, unitReach)) {
        HistogramPairsPlain(xyz, s, counts);
        return;
    }
    int n[3], reach[3];
    bool wholeBox = true, separate = !s.truncated;
    for (int k = 0; k < 3; ++k) {
        const double window = rc * unitReach[k];  // a pair within rc differs by at most this
        n[k] = std::clamp(static_cast<int>(std::floor(4.0 / window)), 1, kMaxCellsPerEdge);  // cells half a window wide
        reach[k] = static_cast<int>(std::floor(window / (2.0 / n[k]))) + 1;
        if (2 * reach[k] + 1 < n[k]) wholeBox = false;
        if (n[k] >= 4 * reach[k] + 3) separate = true;  // the two windows of a truncated box cannot meet
    }
    if (wholeBox && !s.truncated) {
        HistogramPairsPlain(xyz, s, counts);
        return;
    }
    // With windows that wrap onto themselves or meet, a cell can be reached through two
    // images; then every pair found is measured exactly, without the Cartesian filter.
    bool filter = separate;
    for (int k = 0; k < 3; ++k)
        if (2 * reach[k] + 1 > n[k]) filter = false;

    // Atoms sorted by cell, original index ascending within a cell.
    const int cellCount = n[0] * n[1] * n[2];
    auto cellCoordinate = [&](float w, int k) {
        return std::min(static_cast<int>((w + 1.0f) * 0.5f * static_cast<float>(n[k])), n[k] - 1);
    };
    std::vector<int> cellOf(static_cast<std::size_t>(atoms));
    std::vector<int> start(static_cast<std::size_t>(cellCount) + 1, 0);
    for (int i = 0; i < atoms; ++i) {
        const int c = (cellCoordinate(Wrapped(xyz[3 * i]), 0) * n[1] + cellCoordinate(Wrapped(xyz[3 * i + 1]), 1)) * n[2] +
                      cellCoordinate(Wrapped(xyz[3 * i + 2]), 2);
        cellOf[i] = c;
        ++start[c + 1];
    }
    for (int c = 0; c < cellCount; ++c) start[c + 1] += start[c];
    std::vector<int> index(atoms), type(atoms);
    std::vector<float> reduced(3 * static_cast<std::size_t>(atoms));  // as given, for the exact distance
    std::vector<float> cx(atoms), cy(atoms), cz(atoms);                // Cartesian, of the wrapped position
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < atoms; ++i) {
            const int slot = fill[cellOf[i]]++;
            index[slot] = i;
            type[slot] = TypeOf(i, s.ends);
            const double w0 = Wrapped(xyz[3 * i]), w1 = Wrapped(xyz[3 * i + 1]), w2 = Wrapped(xyz[3 * i + 2]);
            for (int k = 0; k < 3; ++k) reduced[3 * static_cast<std::size_t>(slot) + k] = xyz[3 * i + k];
            cx[slot] = static_cast<float>(u[0] * w0 + u[1] * w1 + u[2] * w2);
            cy[slot] = static_cast<float>(u[4] * w1 + u[5] * w2);
            cz[slot] = static_cast<float>(u[8] * w2);
        }
    }
    const float limit = static_cast<float>(rc * rc * 1.000001 + 1e-6);
    // A bound, in bins, on the difference between the two ways of measuring a pair: single-
    // precision coordinates of a box of this size (absolute) and of the distance (relative),
    // with a wide safety factor.
    const double extent = 2.0 * (std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]) + std::fabs(u[4]) +
                                 std::fabs(u[5]) + std::fabs(u[8]));
    const float inverseWidth = 1.0f / s.dr;
    const float tolerance = static_cast<float>(4e-6 * extent / s.dr + 1e-5);  // in bins
    const float relativeTolerance = 1e-5f;

#ifdef _OPENMP
    const int threadCount = threads > 0 ? threads : omp_get_max_threads();
#else
    const int threadCount = 1;
    (void)threads;
#endif
    std::vector<std::vector<std::int64_t>> perThread(static_cast<std::size_t>(threadCount));

    // The pair's bin from its Cartesian distance when that is safely inside a bin, else from
    // the exact distance of the minimum-image rule (taken from the higher atom index, as the
    // plain loop does).
    auto countPair = [&](std::vector<std::int64_t>& local, int slotA, int slotB, float r2) {
        const float x = std::sqrt(r2) * inverseWidth;
        const float whole = std::floor(x);
        const int ta = type[slotA], tb = type[slotB];
        if (std::fabs(x - whole - 0.5f) > tolerance + relativeTolerance * x) {
            const int bin = static_cast<int>(whole) + (x - whole > 0.5f ? 1 : 0);
            if (bin >= 1 && bin <= s.binCount) {
                const int p = PartialIndex(std::min(ta, tb) + 1, std::max(ta, tb) + 1, s.typeCount);
                ++local[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
            }
            return;
        }
        const bool aFirst = index[slotA] > index[slotB];
        const float* higher = &reduced[3 * static_cast<std::size_t>(aFirst ? slotA : slotB)];
        const float* lower = &reduced[3 * static_cast<std::size_t>(aFirst ? slotB : slotA)];
        Count(local, s, ta, tb, PairDistance(higher, lower, s.metric, s.truncated));
    };

    if (filter && !s.truncated) {
        // Each pair of cells once: a home cell with itself and with half of its window.
        std::vector<std::array<int, 3>> offsets;
        for (int a = -reach[0]; a <= reach[0]; ++a)
            for (int b = -reach[1]; b <= reach[1]; ++b)
                for (int c = -reach[2]; c <= reach[2]; ++c)
                    if (a > 0 || (a == 0 && (b > 0 || (b == 0 && c > 0)))) offsets.push_back({a, b, c});
#pragma omp parallel num_threads(threadCount)
        {
            std::vector<std::int64_t>& local = ThreadCounts(perThread, size);
#pragma omp for schedule(guided)
            for (int home = 0; home < cellCount; ++home) {
                const int first = start[home], last = start[home + 1];
                if (first == last) continue;
                for (int slotI = first; slotI < last; ++slotI)
                    for (int slotJ = first; slotJ < slotI; ++slotJ) {
                        const float dx = cx[slotJ] - cx[slotI], dy = cy[slotJ] - cy[slotI], dz = cz[slotJ] - cz[slotI];
                        const float r2 = dx * dx + dy * dy + dz * dz;
                        if (r2 <= limit) countPair(local, slotI, slotJ, r2);
                    }
                const int h[3] = {home / (n[1] * n[2]), (home / n[2]) % n[1], home % n[2]};
                for (const auto& o : offsets) {
                    int wrapped[3];
                    double shift[3];
                    for (int k = 0; k < 3; ++k) {
                        const int q = FloorDivide(h[k] + o[k], n[k]);
                        wrapped[k] = h[k] + o[k] - q * n[k];
                        shift[k] = 2.0 * q;
                    }
                    const int other = (wrapped[0] * n[1] + wrapped[1]) * n[2] + wrapped[2];
                    const int otherFirst = start[other], otherLast = start[other + 1];
                    if (otherFirst == otherLast) continue;
                    const float sx = static_cast<float>(u[0] * shift[0] + u[1] * shift[1] + u[2] * shift[2]);
                    const float sy = static_cast<float>(u[4] * shift[1] + u[5] * shift[2]);
                    const float sz = static_cast<float>(u[8] * shift[2]);
                    for (int slotI = first; slotI < last; ++slotI) {
                        const float px = cx[slotI] - sx, py = cy[slotI] - sy, pz = cz[slotI] - sz;
                        for (int slotJ = otherFirst; slotJ < otherLast; ++slotJ) {
                            const float dx = cx[slotJ] - px, dy = cy[slotJ] - py, dz = cz[slotJ] - pz;
                            const float r2 = dx * dx + dy * dy + dz * dz;
                            if (r2 <= limit) countPair(local, slotI, slotJ, r2);
                        }
                    }
                }
            }
        }
        AddThreadCounts(perThread, counts);
        return;
    }

#pragma omp parallel num_threads(threadCount)
    {
        std::vector<std::int64_t>& local = ThreadCounts(perThread, size);
        std::vector<int> visited(static_cast<std::size_t>(cellCount), -1);
        int stamp = 0;
        std::vector<Visit> homeVisits, visits;

        // The cells of the window around a centre cell (given unwrapped), each with the
        // Cartesian shift of its image, appended to `out` unless already stamped.
        auto window = [&](const int centre[3], int image, std::vector<Visit>& out) {
            int count[3], wrapped[3][kMaxWindow];
            double shift[3][kMaxWindow];
            for (int k = 0; k < 3; ++k) {
                const bool all = 2 * reach[k] + 1 >= n[k];
                const int lo = all ? 0 : centre[k] - reach[k];
                count[k] = all ? n[k] : 2 * reach[k] + 1;
                for (int m = 0; m < count[k]; ++m) {
                    const int q = FloorDivide(lo + m, n[k]);
                    wrapped[k][m] = lo + m - q * n[k];
                    shift[k][m] = 2.0 * q - image;  // reduced shift of the image
                }
            }
            for (int a = 0; a < count[0]; ++a)
                for (int b = 0; b < count[1]; ++b)
                    for (int c = 0; c < count[2]; ++c) {
                        const int cell = (wrapped[0][a] * n[1] + wrapped[1][b]) * n[2] + wrapped[2][c];
                        if (visited[cell] == stamp) continue;
                        visited[cell] = stamp;
                        const double s0 = shift[0][a], s1 = shift[1][b], s2 = shift[2][c];
                        out.push_back({cell, static_cast<float>(u[0] * s0 + u[1] * s1 + u[2] * s2),
                                       static_cast<float>(u[4] * s1 + u[5] * s2), static_cast<float>(u[8] * s2)});
                    }
        };

        // Home cell by home cell: the window around the home cell serves all its atoms.
#pragma omp for schedule(guided)
        for (int home = 0; home < cellCount; ++home) {
            if (start[home] == start[home + 1]) continue;
            const int centre0[3] = {home / (n[1] * n[2]), (home / n[2]) % n[1], home % n[2]};
            ++stamp;
            homeVisits.clear();
            window(centre0, 0, homeVisits);
            int lastCentre1[3] = {-1 << 30, 0, 0};
            if (!s.truncated) visits = homeVisits;
            for (int slotI = start[home]; slotI < start[home + 1]; ++slotI) {
                const int i = index[slotI];
                const int ti = type[slotI];
                const float* xi = &reduced[3 * static_cast<std::size_t>(slotI)];
                if (s.truncated) {
                    // The window around the image across the hexagonal faces.
                    int centre1[3];
                    for (int k = 0; k < 3; ++k) {
                        const float v = Wrapped(xi[k]) + 1.0f;
                        centre1[k] = static_cast<int>(std::floor((v + 1.0f) * 0.5f * static_cast<float>(n[k])));
                    }
                    if (centre1[0] != lastCentre1[0] || centre1[1] != lastCentre1[1] || centre1[2] != lastCentre1[2]) {
                        std::copy(centre1, centre1 + 3, lastCentre1);
                        ++stamp;
                        visits = homeVisits;
                        for (const Visit& v : visits) visited[v.cell] = stamp;
                        window(centre1, 1, visits);
                    }
                }
                for (const Visit& visit : visits) {
                    const int end = start[visit.cell + 1];
                    if (filter) {
                        const float px = cx[slotI] - visit.sx, py = cy[slotI] - visit.sy, pz = cz[slotI] - visit.sz;
                        for (int slot = start[visit.cell]; slot < end; ++slot) {
                            const int j = index[slot];
                            if (j >= i) break;  // each pair once, as (i, j < i)
                            const float dx = cx[slot] - px, dy = cy[slot] - py, dz = cz[slot] - pz;
                            const float r2 = dx * dx + dy * dy + dz * dz;
                            if (r2 > limit) continue;
                            // The Cartesian distance differs from the one of the minimum-image
                            // rule by rounding only; unless it lies that close to the middle
                            // between two bins it gives the same bin.
                            const float x = std::sqrt(r2) * inverseWidth;
                            const float whole = std::floor(x);
                            if (std::fabs(x - whole - 0.5f) > tolerance + relativeTolerance * x) {
                                const int bin = static_cast<int>(whole) + (x - whole > 0.5f ? 1 : 0);
                                if (bin >= 1 && bin <= s.binCount) {
                                    const int tj = type[slot];
                                    const int p = PartialIndex(std::min(ti, tj) + 1, std::max(ti, tj) + 1, s.typeCount);
                                    ++local[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
                                }
                                continue;
                            }
                            Count(local, s, ti, type[slot],
                                  PairDistance(xi, &reduced[3 * static_cast<std::size_t>(slot)], s.metric, s.truncated));
                        }
                    } else {
                        for (int slot = start[visit.cell]; slot < end; ++slot) {
                            if (index[slot] >= i) break;
                            Count(local, s, ti, type[slot],
                                  PairDistance(xi, &reduced[3 * static_cast<std::size_t>(slot)], s.metric, s.truncated));
                        }
                    }
                }
            }
        }
    }
    AddThreadCounts(perThread, counts);
}
