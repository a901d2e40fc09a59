#include "UsefulAnalyzeCfg/PairHistogram.h"

#include <algorithm>
#include <cmath>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {
inline float Fold(float d)
{
    const float t = (d + 3.0f) / 2.0f;
    return 2.0f * (t - static_cast<float>(static_cast<int>(t))) - 1.0f;
}

inline int TypeOf(int atom, const std::vector<int>& ends)
{
    // Walks the ends as the plain loop does, so that an empty type behaves the same.
    int t = 0;
    while (t + 1 < static_cast<int>(ends.size()) && atom >= ends[t]) ++t;
    return t;
}
}  // namespace

float PairDistance(const float* first, const float* second, const std::array<float, 9>& g, bool truncated)
{
    float d0 = Fold(first[0] - second[0]);
    float d1 = Fold(first[1] - second[1]);
    float d2 = Fold(first[2] - second[2]);
    if (truncated && std::fabs(d0) + std::fabs(d1) + std::fabs(d2) > 1.5f) {
        d0 -= d0 >= 0.0f ? 1.0f : -1.0f;
        d1 -= d1 >= 0.0f ? 1.0f : -1.0f;
        d2 -= d2 >= 0.0f ? 1.0f : -1.0f;
    }
    const float r2 = d0 * (g[0] * d0 + g[1] * d1 + g[2] * d2) + d1 * (g[3] * d0 + g[4] * d1 + g[5] * d2) +
                     d2 * (g[6] * d0 + g[7] * d1 + g[8] * d2);
    return std::sqrt(r2);
}

int DistanceBin(float r, float dr)
{
    const float x = r / dr;
    if (!(x < 2.0e9f)) return -1;
    int b = static_cast<int>(x);
    if (x - static_cast<float>(b) >= 0.5f) ++b;
    return b;
}

void HistogramPairsPlain(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts)
{
    const int np = PartialCount(s.typeCount);
    counts.assign(static_cast<std::size_t>(np) * s.binCount, 0);
    for (int i = 0; i < s.atomCount; ++i) {
        const int ti = TypeOf(i, s.ends);
        for (int j = 0; j < i; ++j) {
            const int tj = TypeOf(j, s.ends);
            const int p = PartialIndex(std::min(ti, tj) + 1, std::max(ti, tj) + 1, s.typeCount);
            const int bin = DistanceBin(PairDistance(&xyz[3 * i], &xyz[3 * j], s.metric, s.truncated), s.dr);
            if (bin >= 1 && bin <= s.binCount) ++counts[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
        }
    }
}

namespace {

// The inverse of a 3x3 matrix given row by row (double precision: it only sizes the cells).
bool Inverse(const std::array<float, 9>& m, std::array<double, 9>& inv)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 0)) return false;
    inv = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
           (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    return true;
}

struct CellGrid {
    int n[3] = {1, 1, 1};
    int reach[3] = {0, 0, 0};
    std::vector<int> start;   // first slot of each cell in the sorted arrays, plus an end mark
    std::vector<int> atom;    // original atom index, ascending within a cell
    std::vector<float> xyz;   // coordinates in cell order
    std::vector<int> type;

    int CellCoordinate(float x, int k) const
    {
        double u = (static_cast<double>(x) + 1.0) / 2.0;
        u -= std::floor(u);
        int c = static_cast<int>(u * n[k]);
        return std::clamp(c, 0, n[k] - 1);
    }
    int CellIndex(int a, int b, int c) const { return (a * n[1] + b) * n[2] + c; }
};

}  // namespace

void HistogramPairs(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts,
                    int threads)
{
    const int np = PartialCount(s.typeCount);
    const std::size_t size = static_cast<std::size_t>(np) * s.binCount;
    counts.assign(size, 0);
    if (s.atomCount < 2 || s.binCount < 1) return;

    // Cut-off in reduced units per axis: a pair within rc has |d_k| <= rc * sqrt((G^-1)_kk).
    // The margin covers the rounding of the single-precision distances.
    const double rc = (s.binCount + 0.5) * static_cast<double>(s.dr) * 1.001 + 1e-6;
    std::array<double, 9> inverse{};
    if (!Inverse(s.metric, inverse)) {
        HistogramPairsPlain(xyz, s, counts);
        return;
    }
    CellGrid grid;
    bool everything = true;
    for (int k = 0; k < 3; ++k) {
        const double window = rc * std::sqrt(std::max(inverse[4 * k], 0.0));
        // Cells half as wide as the window: fewer far pairs are visited.
        int cells = window > 0 ? static_cast<int>(std::floor(2.0 / (window / 2.0))) : 1;
        cells = std::clamp(cells, 1, 64);
        grid.n[k] = cells;
        const double width = 2.0 / cells;
        grid.reach[k] = static_cast<int>(std::floor(window / width)) + 1;
        if (2 * grid.reach[k] + 1 < cells) everything = false;
    }
    if (everything && !s.truncated) {
        // The window is the whole box: nothing to skip.
        HistogramPairsPlain(xyz, s, counts);
        return;
    }
    const int cellCount = grid.n[0] * grid.n[1] * grid.n[2];
    std::vector<int> cellOf(static_cast<std::size_t>(s.atomCount));
    grid.start.assign(static_cast<std::size_t>(cellCount) + 1, 0);
    for (int i = 0; i < s.atomCount; ++i) {
        const int c = grid.CellIndex(grid.CellCoordinate(xyz[3 * i], 0), grid.CellCoordinate(xyz[3 * i + 1], 1),
                                     grid.CellCoordinate(xyz[3 * i + 2], 2));
        cellOf[i] = c;
        ++grid.start[c + 1];
    }
    for (int c = 0; c < cellCount; ++c) grid.start[c + 1] += grid.start[c];
    grid.atom.resize(s.atomCount);
    grid.xyz.resize(3 * static_cast<std::size_t>(s.atomCount));
    grid.type.resize(s.atomCount);
    {
        std::vector<int> fill(grid.start.begin(), grid.start.end() - 1);
        for (int i = 0; i < s.atomCount; ++i) {
            const int slot = fill[cellOf[i]]++;
            grid.atom[slot] = i;
            grid.type[slot] = TypeOf(i, s.ends);
            for (int k = 0; k < 3; ++k) grid.xyz[3 * static_cast<std::size_t>(slot) + k] = xyz[3 * i + k];
        }
    }

#ifdef _OPENMP
    const int threadCount = threads > 0 ? threads : omp_get_max_threads();
#else
    const int threadCount = 1;
    (void)threads;
#endif
    std::vector<std::vector<std::int64_t>> perThread(static_cast<std::size_t>(threadCount));

#pragma omp parallel num_threads(threadCount)
    {
#ifdef _OPENMP
        const int me = omp_get_thread_num();
#else
        const int me = 0;
#endif
        std::vector<std::int64_t>& local = perThread[me];
        local.assign(size, 0);
        std::vector<int> visited(static_cast<std::size_t>(cellCount), -1);
        std::vector<int> cells;
        cells.reserve(static_cast<std::size_t>(cellCount));

#pragma omp for schedule(dynamic, 64)
        for (int i = 0; i < s.atomCount; ++i) {
            const float* xi = &xyz[3 * static_cast<std::size_t>(i)];
            const int ti = TypeOf(i, s.ends);
            // The cells around the atom and, in a truncated box, around its image across
            // the hexagonal faces, each cell once.
            cells.clear();
            const int images = s.truncated ? 2 : 1;
            for (int image = 0; image < images; ++image) {
                int centre[3];
                for (int k = 0; k < 3; ++k) centre[k] = grid.CellCoordinate(xi[k] + (image ? 1.0f : 0.0f), k);
                int lo[3], hi[3];
                for (int k = 0; k < 3; ++k) {
                    if (2 * grid.reach[k] + 1 >= grid.n[k]) {
                        lo[k] = 0;
                        hi[k] = grid.n[k] - 1;
                    } else {
                        lo[k] = centre[k] - grid.reach[k];
                        hi[k] = centre[k] + grid.reach[k];
                    }
                }
                for (int a = lo[0]; a <= hi[0]; ++a)
                    for (int b = lo[1]; b <= hi[1]; ++b)
                        for (int c = lo[2]; c <= hi[2]; ++c) {
                            const int cell = grid.CellIndex((a + grid.n[0]) % grid.n[0], (b + grid.n[1]) % grid.n[1],
                                                            (c + grid.n[2]) % grid.n[2]);
                            if (visited[cell] == i) continue;
                            visited[cell] = i;
                            cells.push_back(cell);
                        }
            }
            for (int cell : cells) {
                for (int slot = grid.start[cell]; slot < grid.start[cell + 1]; ++slot) {
                    const int j = grid.atom[slot];
                    if (j >= i) break;  // ascending within a cell; each pair once, as (i, j<i)
                    const float r = PairDistance(xi, &grid.xyz[3 * static_cast<std::size_t>(slot)], s.metric, s.truncated);
                    const int bin = DistanceBin(r, s.dr);
                    if (bin < 1 || bin > s.binCount) continue;
                    const int tj = grid.type[slot];
                    const int p = PartialIndex(std::min(ti, tj) + 1, std::max(ti, tj) + 1, s.typeCount);
                    ++local[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
                }
            }
        }
    }
    for (const auto& local : perThread)
        for (std::size_t k = 0; k < size; ++k) counts[k] += local[k];
}
