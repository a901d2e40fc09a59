#include "UsefulAnalyzeCfg/NeighbourDensity.h"

#include "config/PairVisitor.h"
#include "config/Threads.h"

#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <string>
#include <cmath>
#ifdef _OPENMP
#include <omp.h>
#endif

float CoveredFraction(float largestDistance, float halfEdge)
{
    const float f = largestDistance / halfEdge;
    return f > 1.0f ? 1.0f : f;
}

namespace {

// The offset of a folded component, or a value beyond the grid (checked before the
// conversion, so no huge quotient becomes an integer).
bool Offset(float d, int bins, float fraction, int& offset)
{
    const float rounded = std::round(d * static_cast<float>(bins) / fraction);
    if (!(std::fabs(rounded) <= static_cast<float>(bins))) return false;
    offset = static_cast<int>(rounded);
    return true;
}

// The cell of a difference vector x_lower - x_higher, with its inverse: add(cell) once or twice.
template <class Add>
inline void AddFolded(const float* xi, const float* xj, const PairVectorGrid& grid, Add add)
{
    int u = 0, v = 0, w = 0;
    if (!Offset(FoldReduced(xi[0] - xj[0]), grid.bins[0], grid.fraction[0], u) ||
        !Offset(FoldReduced(xi[1] - xj[1]), grid.bins[1], grid.fraction[1], v) ||
        !Offset(FoldReduced(xi[2] - xj[2]), grid.bins[2], grid.fraction[2], w))
        return;
    if (w > 0) {
        add(grid.Index(u, v, w));
    } else if (w < 0) {
        add(grid.Index(-u, -v, -w));
    } else {
        add(grid.Index(u, v, 0));
        add(grid.Index(-u, -v, 0));
    }
}

}  // namespace

void AddPairVectors(std::span<const float> coordinates, int firstA, int endA, int firstB, int endB,
                    const PairVectorGrid& grid, std::vector<std::int64_t>& counts, int threads)
{
    const int threadCount = ThreadCount(threads);
    const std::size_t size = grid.Size();
    // Small grids get one copy per thread, added in thread order; large ones are shared.
    const bool perThread = size * static_cast<std::size_t>(threadCount) <= (std::size_t{1} << 24);
    std::vector<std::vector<std::int64_t>> local(perThread ? threadCount : 0);
#pragma omp parallel num_threads(threadCount)
    {
        int thread = 0;
#ifdef _OPENMP
        thread = omp_get_thread_num();
#endif
        std::int64_t* target = counts.data();
        if (perThread) {
            local[thread].assign(size, 0);
            target = local[thread].data();
        }
        auto add = [&](std::size_t cell) {
            if (perThread) {
                ++target[cell];
            } else {
#pragma omp atomic
                ++target[cell];
            }
        };
#pragma omp for schedule(dynamic, 16)
        for (int i = firstA; i < endA; ++i) {
            const float* xi = coordinates.data() + 3 * static_cast<std::size_t>(i);
            for (int j = std::max(firstB, i + 1); j < endB; ++j)
                AddFolded(xi, coordinates.data() + 3 * static_cast<std::size_t>(j), grid, add);
        }
    }
    for (const auto& copy : local)
        for (std::size_t c = 0; c < size; ++c) counts[c] += copy[c];
}

namespace {

// How far along a reduced axis a counted component can reach: beyond (nb + 1/2) f / nb the
// offset rounds past the grid; with no bins every component counts.
double ComponentReach(int bins, float fraction)
{
    if (bins <= 0) return 1.0;
    return std::min(1.0, (bins + 0.5) * static_cast<double>(fraction) / bins * (1.0 + 1e-5) + 1e-6);
}

}  // namespace

void AddNearPairVectors(std::span<const float> coordinates, int firstA, int endA, int firstB, int endB,
                        const PairVectorGrid& grid, const Matrix3& box, std::vector<std::int64_t>& counts,
                        int threads)
{
    for (int k = 0; k < 3; ++k)
        if (!(grid.fraction[k] > 0) || !std::isfinite(grid.fraction[k]) || grid.bins[k] < 0)
            return AddPairVectors(coordinates, firstA, endA, firstB, endB, grid, counts, threads);
    // Every counted vector lies within the parallelepiped of the reaches, so its length is at
    // most that of the farthest corner; the pair search offers every pair that near.
    double radius = 0;
    for (int corner = 0; corner < 8; ++corner) {
        double length2 = 0;
        for (int c = 0; c < 3; ++c) {
            double x = 0;
            for (int k = 0; k < 3; ++k)
                x += ((corner >> k) & 1 ? -1.0 : 1.0) * ComponentReach(grid.bins[k], grid.fraction[k]) * box(c, k);
            length2 += x * x;
        }
        radius = std::max(radius, std::sqrt(length2));
    }
    const float cutoff = static_cast<float>(radius * (1.0 + 1e-5) + 1e-5);

    // The atoms of the second range are searched around those of the first; a pair counts as
    // x_i - x_j with i of the first range and j > i of the second.
    const int first = std::max(std::min(firstA, firstB), 0), end = std::max(endA, endB);
    for (int i = first, member = 0; i < end; ++i) {
        if (!(i >= firstA && i < endA) && !(i >= firstB && i < endB)) continue;
        ++member;
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(coordinates[3 * static_cast<std::size_t>(i) + k]))
                ErrorStop("Particle " + std::to_string(member) + " has a coordinate that is not a finite number");
    }
    auto rangeOf = [&](int from, int to, std::vector<int>& atom, std::vector<float>& xyz) {
        for (int i = std::max(from, 0); i < to; ++i) {
            atom.push_back(i);
            xyz.insert(xyz.end(), coordinates.data() + 3 * static_cast<std::size_t>(i),
                       coordinates.data() + 3 * static_cast<std::size_t>(i) + 3);
        }
    };
    std::vector<int> atomA, atomB;
    std::vector<float> xyzA, xyzB;
    rangeOf(firstA, endA, atomA, xyzA);
    rangeOf(firstB, endB, atomB, xyzB);
    if (atomA.empty() || atomB.empty()) return;
    Matrix3 metric;
    MetricTensor(box, metric);
    const PairSearch search(xyzB, static_cast<int>(atomB.size()), metric, false, cutoff);

    const std::size_t size = grid.Size();
    const int threadCount = ThreadCount(threads);
    const int pointCount = static_cast<int>(atomA.size());
    auto visit = [&](auto& add, int point, int partner, const float* position) {
        if (atomB[partner] <= atomA[point]) return;
        AddFolded(&xyzA[3 * static_cast<std::size_t>(point)], position, grid, add);
    };
    auto nothing = [](auto&, int) {};
    if (size * static_cast<std::size_t>(threadCount) <= (std::size_t{1} << 24)) {
        // Small grids: one copy per thread, added in thread order.
        const auto perThread = search.VisitAround(
            xyzA, pointCount, std::vector<std::int64_t>(size, 0),
            [&](std::vector<std::int64_t>& local, int point, int partner, const float* position) {
                auto add = [&local](std::size_t cell) { ++local[cell]; };
                visit(add, point, partner, position);
            },
            nothing, threadCount);
        for (const auto& copy : perThread)
            for (std::size_t c = 0; c < size; ++c) counts[c] += copy[c];
        return;
    }
    std::int64_t* shared = counts.data();
    search.VisitAround(
        xyzA, pointCount, 0,
        [&](int&, int point, int partner, const float* position) {
            auto add = [shared](std::size_t cell) {
#pragma omp atomic
                ++shared[cell];
            };
            visit(add, point, partner, position);
        },
        nothing, threadCount);
}

DensityGrid PairVectorDensity(const std::vector<std::int64_t>& counts, const PairVectorGrid& grid,
                              const Matrix3& box, int configurations, const std::string& title)
{
    DensityGrid density;
    density.title = title;
    density.flag = kCentredGrid;
    density.counts = grid.Counts();
    const float third = static_cast<float>(grid.bins[2] + 1) / static_cast<float>(2 * grid.bins[2] + 1);
    for (int c = 0; c < 3; ++c) {
        density.edges[0][c] = 2.0f * grid.fraction[0] * box(c, 0);
        density.edges[1][c] = 2.0f * grid.fraction[1] * box(c, 1);
        density.edges[2][c] = 2.0f * grid.fraction[2] * box(c, 2) * third;
    }
    density.values.resize(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k)
        density.values[k] = static_cast<float>(static_cast<double>(counts[k]) / configurations);
    return density;
}
