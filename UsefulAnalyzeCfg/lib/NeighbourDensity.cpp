#include "config/Threads.h"
#include "UsefulAnalyzeCfg/NeighbourDensity.h"

#include <algorithm>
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
            for (int j = std::max(firstB, i + 1); j < endB; ++j) {
                const float* xj = coordinates.data() + 3 * static_cast<std::size_t>(j);
                int u = 0, v = 0, w = 0;
                if (!Offset(FoldReduced(xi[0] - xj[0]), grid.bins[0], grid.fraction[0], u) ||
                    !Offset(FoldReduced(xi[1] - xj[1]), grid.bins[1], grid.fraction[1], v) ||
                    !Offset(FoldReduced(xi[2] - xj[2]), grid.bins[2], grid.fraction[2], w))
                    continue;
                if (w > 0) {
                    add(grid.Index(u, v, w));
                } else if (w < 0) {
                    add(grid.Index(-u, -v, -w));
                } else {
                    add(grid.Index(u, v, 0));
                    add(grid.Index(-u, -v, 0));
                }
            }
        }
    }
    for (const auto& copy : local)
        for (std::size_t c = 0; c < size; ++c) counts[c] += copy[c];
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
