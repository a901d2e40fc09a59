// Times ValenceMap's map of one configuration: a 100 x 100 x 100 grid over a rock-salt box of
// 30,000 atoms (each displaced at random), the test ion bonding to the anions within 5
// Angstrom, through the neighbour grid on all cores, against the plain loop over all atoms
// per grid point (timed on a sample of points and scaled to the grid), and prints the ratio.
// Usage: ValenceMapBench [points per edge]   (default 100)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeCfg/ValenceMap.h"
#include "config/Box.h"
#include "config/NeighbourGrid.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {
}  // namespace

int main(int argc, char** argv)
{
    const int points = argc > 1 ? std::atoi(argv[1]) : 100;
    // 15 x 15 x 15 rock-salt cells (27,000 atoms) and 3,000 anions at random places.
    const int cells = 15;
    const float a = 5.64f, half = 0.5f * cells * a;
    std::mt19937 random(11);
    std::normal_distribution<float> jitter(0.0f, 0.1f);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    const float fcc[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    for (int type = 0; type < 2; ++type) {
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k)
                    for (const auto& site : fcc) {
                        const int cell[3] = {i, j, k};
                        for (int c = 0; c < 3; ++c) {
                            const float x = (cell[c] + site[c] + (type == 1 && c == 0 ? 0.5f : 0.0f)) * a + jitter(random);
                            float reduced = x / half - 1.0f;
                            reduced -= 2.0f * std::floor((reduced + 1.0f) / 2.0f);
                            xyz.push_back(reduced);
                        }
                    }
        if (type == 1)
            while (xyz.size() < 3 * 30000) xyz.push_back(uniform(random));
    }
    const int atoms = static_cast<int>(xyz.size() / 3);
    const std::vector<int> ends{4 * cells * cells * cells, atoms};
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;

    ValenceMapSetup setup;
    setup.bonds = {{2, kExponentialLaw, 2.15f, 0.37f}};
    setup.largestDistance = 5.0f;
    const BoxMetric metric = SetupBox(box, false);
    setup.metric = metric.metric;
    setup.images = NeedsImages(setup.largestDistance, metric.inscribedRadius);
    setup.lower = {-1, -1, -1};
    setup.width = {2, 2, 2};
    setup.points = {points, points, points};
    const std::size_t total = static_cast<std::size_t>(points) * points * points;
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    std::printf("ValenceMap: %d atoms, box edge %.1f A, rmax 5 A, %d^3 points, %d cores\n", atoms, 2 * half, points,
                cores);

    auto t0 = Clock::now();
    BuildGrid(xyz, 3, atoms, box, false);
    std::vector<float> grid(total, 0.0f);
    std::vector<PointState> state(total, PointState::Met);
    MapValences(xyz, ends, setup, grid, state);
    auto t1 = Clock::now();
    const double fast = Seconds(t0, t1);

    // The plain loop on a sample of points spread over the grid, scaled to all points.
    const std::size_t sample = 2000;
    double check = 0;
    t0 = Clock::now();
    for (std::size_t s = 0; s < sample; ++s) {
        const std::size_t p = s * (total / sample);
        const int i1 = static_cast<int>(p / (static_cast<std::size_t>(points) * points));
        const int i2 = static_cast<int>(p / points % points), i3 = static_cast<int>(p % points);
        const float v = EvaluatePointPlain(xyz, ends, setup, setup.Position(i1, i2, i3)).sum;
        check = std::max(check, std::fabs(static_cast<double>(v) - grid[p]) / std::max(1.0f, std::fabs(v)));
    }
    t1 = Clock::now();
    const double plain = Seconds(t0, t1) * static_cast<double>(total) / sample;
    std::printf("neighbour grid, all cores: %8.2f s\n", fast);
    std::printf("plain loop, one core:      %8.2f s (estimated from %zu points)\n", plain, sample);
    std::printf("ratio: %.0f; largest relative difference of the sums %.1e\n", plain / fast, check);
    return 0;
}
