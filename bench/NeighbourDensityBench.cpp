// Times NeighbourDensity's pair-vector grid (the routine the program runs per configuration)
// on random configurations of two types at 0.1 atoms per cubic Angstrom, the grid reaching
// 6 A along each edge in 12 bins a side, against
//   - a tight Cartesian cell list written only for this measurement (cells of at least the
//     grid's reach, each pair of the two types once, integer grids per thread), and
//   - the plain loop over all pairs that the program ran before,
// on one thread and on all cores, with the time exponent of the routine between the sizes.
// Usage: NeighbourDensityBench [atoms ...]   (default 8000 27000)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeCfg/NeighbourDensity.h"
#include "config/Box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr float kDensity = 0.1f, kReach = 6.0f;
constexpr int kBins = 12;

// Type A is the first half, type B the second.
std::vector<std::int64_t> Tight(const std::vector<float>& xyz, float half, const PairVectorGrid& grid, int threads)
{
    // Sorts the atoms of type B into cells, then lets each atom of type A visit the 27 cells
    // around its own and adds every A minus B vector that fits the grid. Only B needs sorting,
    // since A atoms are just looped over.
    const int atoms = static_cast<int>(xyz.size() / 3), endA = atoms / 2;
    const float edge = 2 * half;
    // Offsets are rounded to the nearest bin, so the outermost bin takes vectors up to half a bin
    // beyond the nominal reach: 6 * 12.5 / 12 = 6.25 A. Cells sized for 6 A alone could miss such
    // pairs.
    const float reach = kReach * (kBins + 0.5f) / kBins;  // along each axis
    // At 8000 atoms the edge is 43.1 A, which gives 6 cells of 7.2 A. With fewer than three cells
    // a side, the offsets -1 and +1 would wrap to the same cell and count its pairs twice; with
    // exactly three, the 27 cells are the whole box.
    const int n = std::max(3, static_cast<int>(edge / reach));
    const float width = edge / n;
    std::vector<float> x(xyz.size());
    for (std::size_t i = 0; i < xyz.size(); ++i) x[i] = (xyz[i] + 1.0f) * half;
    // Rounding can put a coordinate just under the upper face at index n, so the result is held to
    // the last cell.
    auto cellOf = [&](int i, int k) { return std::min(n - 1, static_cast<int>(x[3 * i + k] / width)); };
    // A counting sort: counts go in one place late, and the running sum turns them into offsets.
    // Cells holding 2, 0 and 3 atoms give 0, 2, 2, 5, so cell k owns order[start[k]] up to but not
    // including order[start[k + 1]].
    std::vector<int> start(static_cast<std::size_t>(n) * n * n + 1, 0), order(atoms - endA);
    for (int i = endA; i < atoms; ++i) ++start[(cellOf(i, 0) * n + cellOf(i, 1)) * n + cellOf(i, 2) + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    {
        // The write positions advance in a copy, because start itself is still needed to find the
        // cells in the pair loop.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = endA; i < atoms; ++i) order[fill[(cellOf(i, 0) * n + cellOf(i, 1)) * n + cellOf(i, 2)]++] = i;
    }
    const std::size_t size = grid.Size();
    std::vector<std::int64_t> total(size, 0);
    // Bins per Angstrom along each axis. Where the covered fraction is 6 / half, 12 bins give a
    // scale of 2, and a component of 3.3 A becomes 6.6 and rounds to bin 7.
    const float scale[3] = {grid.bins[0] / (grid.fraction[0] * half), grid.bins[1] / (grid.fraction[1] * half),
                            grid.bins[2] / (grid.fraction[2] * half)};
#pragma omp parallel num_threads(threads)
    {
        // Each thread counts into its own grid, so the inner loop needs no locking. The counts are
        // integers, so the order in which threads merge them cannot change the sum.
        std::vector<std::int64_t> local(size, 0);
#pragma omp for schedule(dynamic, 64)
        for (int i = 0; i < endA; ++i) {
            const int ci[3] = {cellOf(i, 0), cellOf(i, 1), cellOf(i, 2)};
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b)
                    for (int d = -1; d <= 1; ++d) {
                        // Adding n before the remainder keeps it from going negative: in cell 0 of
                        // 6, the offset -1 gives 5.
                        const int cell = (((ci[0] + a + n) % n) * n + (ci[1] + b + n) % n) * n + (ci[2] + d + n) % n;
                        for (int s = start[cell]; s < start[cell + 1]; ++s) {
                            const int j = order[s];
                            int o[3];
                            bool inside = true;
                            for (int k = 0; k < 3 && inside; ++k) {
                                float e = x[3 * i + k] - x[3 * j + k];
                                // Takes the nearest periodic image. With an edge of 43.1 A, a
                                // difference of 40 A becomes -3.1 A.
                                e -= edge * std::nearbyint(e / edge);
                                o[k] = static_cast<int>(std::lround(e * scale[k]));
                                // The loop stops at the first axis that falls outside, leaving
                                // later entries of o unset; the test after the loop skips the pair
                                // before they are read.
                                inside = std::abs(o[k]) <= grid.bins[k];
                            }
                            if (!inside) continue;
                            // Only vectors with a third offset of zero or more are stored. One
                            // below the plane is inverted, so (3, -2, -4) is counted at (-3, 2,
                            // 4). In the plane both the vector and its inverse are counted, so the
                            // grid's sum exceeds the number of pairs.
                            if (o[2] > 0) ++local[grid.Index(o[0], o[1], o[2])];
                            else if (o[2] < 0) ++local[grid.Index(-o[0], -o[1], -o[2])];
                            else ++local[grid.Index(o[0], o[1], 0)], ++local[grid.Index(-o[0], -o[1], 0)];
                        }
                    }
        }
#pragma omp critical
        for (std::size_t c = 0; c < size; ++c) total[c] += local[c];
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {8000, 27000};
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    std::printf("NeighbourDensity's grid, two types, %.1f atoms/A^3, reach %.0f A in %d bins a side, best of 3, %d cores\n",
                kDensity, kReach, kBins, cores);
    std::printf("%7s %6s | %9s %9s %6s | %9s %9s %6s | %9s %7s\n", "atoms", "edge", "1 thread", "tight", "ratio",
                "all cores", "tight", "ratio", "plain", "plain/1t");
    std::vector<std::pair<int, double>> oneThread;
    for (int atoms : sizes) {
        const float half = 0.5f * std::cbrt(atoms / kDensity);
        std::mt19937 random(5 + atoms);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::vector<float> xyz(3 * static_cast<std::size_t>(atoms));
        for (float& x : xyz) x = uniform(random);
        Matrix3 box;
        box(0, 0) = box(1, 1) = box(2, 2) = half;
        const float f = CoveredFraction(kReach, half);
        const PairVectorGrid grid{{kBins, kBins, kBins}, {f, f, f}};
        const int endA = atoms / 2;
        // Every call starts from a zeroed grid, and that allocation is part of the measured time,
        // as it is in Tight.
        auto mine = [&](int threads) {
            std::vector<std::int64_t> counts(grid.Size(), 0);
            AddNearPairVectors(xyz, 0, endA, endA, atoms, grid, box, counts, threads);
            return counts;
        };
        // An untimed run on all cores supplies the grid that is later compared, element by
        // element, with the plain loop's grid from one thread.
        const std::vector<std::int64_t> result = mine(cores);
        std::int64_t total = 0, tightTotal = 0;
        for (auto c : result) total += c;
        // The tight grid is checked by its total alone, with a difference of up to one part in a
        // thousand accepted. It works in Angstrom, so a vector close to a bin boundary may round
        // the other way.
        for (auto c : Tight(xyz, half, grid, cores)) tightTotal += c;
        const double mine1 = BestSeconds([&] { mine(1); }, 3);
        const double tight1 = BestSeconds([&] { Tight(xyz, half, grid, 1); }, 3);
        const double mineAll = BestSeconds([&] { mine(cores); }, 3);
        const double tightAll = BestSeconds([&] { Tight(xyz, half, grid, cores); }, 3);
        std::vector<std::int64_t> plainCounts(grid.Size(), 0);
        const auto t0 = Clock::now();
        AddPairVectors(xyz, 0, endA, endA, atoms, grid, plainCounts, 1);
        const double plain = Seconds(t0, Clock::now());
        oneThread.emplace_back(atoms, mine1);
        std::printf("%7d %6.1f | %9.4f %9.4f %6.2f | %9.4f %9.4f %6.2f | %9.3f %7.1f %s%s\n", atoms, 2 * half, mine1,
                    tight1, mine1 / tight1, mineAll, tightAll, mineAll / tightAll, plain, plain / mine1,
                    plainCounts == result ? "same grid as the plain loop" : "GRID DIFFERS FROM THE PLAIN LOOP",
                    std::llabs(total - tightTotal) * 1000 > total ? " (tight loop far off)" : "");
        std::fflush(stdout);
    }
    // The exponent is log(time ratio) / log(atom ratio). From 8000 to 27000 atoms the size grows
    // 3.375 times: a time growing by the same factor gives 1, and one growing 11.4 times gives 2.
    // A single size prints nothing.
    for (std::size_t k = 1; k < oneThread.size(); ++k)
        std::printf("time exponent %d -> %d atoms (1 thread): %.2f\n", oneThread[k - 1].first, oneThread[k].first,
                    std::log(oneThread[k].second / oneThread[k - 1].second) /
                        std::log(static_cast<double>(oneThread[k].first) / oneThread[k - 1].first));
    return 0;
}
