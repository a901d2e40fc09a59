// Times ValenceSums' bond search (SumBondValences, the routine the program runs per
// configuration and target type) on jittered rock-salt crystals (a = 5.64 A, cut-off 3.5 A,
// Na over Cl by the exponential law, Cl over Na by the power law) from 27,000 to 1,000,000
// atoms, against
//   - a tight Cartesian cell list written only for this measurement (cells of at least the
//     cut-off, the 27 cells around each target atom, its bonds sorted and summed), and
//   - the neighbour grid of the configuration library that the program searched before
//     (4 A cells, at most 20 per edge), on the smaller boxes,
// each on one thread and on all cores (best of 5), and prints the ratios, whether the routine's
// results on all cores are those of one thread, and the time exponents of the routine and of
// the tight loop between sizes (and from the first size of at least 100,000 atoms to the
// largest). Usage: ValenceSumsBench [cells per edge ...]
// (default 15 24 36 50: 27,000, 110,592, 373,248 and 1,000,000 atoms)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeCfg/BondValence.h"
#include "config/Box.h"
#include "config/NeighbourGrid.h"
#include "config/PairVisitor.h"
#include "fileio_WIN/Memory.h"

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

constexpr float kLattice = 5.64f, kCutoff = 3.5f;

struct Crystal {
    float half = 0;
    std::vector<float> xyz;  // reduced; Na first, then Cl
    std::vector<int> ends;
};

Crystal RockSalt(int cells, unsigned seed)
{
    Crystal c;
    c.half = 0.5f * cells * kLattice;
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, 0.12f);
    const float fcc[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    for (int type = 0; type < 2; ++type)
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k)
                    for (const auto& f : fcc) {
                        const float p[3] = {i + f[0] + 0.5f * type, j + f[1], k + f[2]};
                        for (float q : p) {
                            float x = (q * kLattice + gauss(random)) / c.half - 1.0f;
                            if (x >= 1.0f) x -= 2.0f;
                            c.xyz.push_back(x);
                        }
                    }
    const int perType = 4 * cells * cells * cells;
    c.ends = {perType, 2 * perType};
    return c;
}

// The tight reference: Cartesian cells of at least the cut-off in the cubic box; for each
// target atom the bonding atoms of the 27 cells around it, sorted and summed as the program
// sums them; the per-atom sums added in atom order.
ValenceSumResult Tight(const Crystal& c, int target, const BondLaw& bond, const ValenceBins& bins, int threads)
{
    const int atoms = static_cast<int>(c.xyz.size() / 3);
    const float edge = 2 * c.half;
    const int n = std::max(3, static_cast<int>(edge / kCutoff));
    const float width = edge / n;
    const int first = target == 1 ? 0 : c.ends[0], last = c.ends[target - 1];
    const int bFirst = bond.type == 1 ? 0 : c.ends[0], bLast = c.ends[bond.type - 1];
    std::vector<float> x(3 * static_cast<std::size_t>(atoms));
    for (int i = 0; i < 3 * atoms; ++i) x[i] = (c.xyz[i] + 1.0f) * c.half;
    auto cellOf = [&](int i, int k) { return std::min(n - 1, static_cast<int>(x[3 * i + k] / width)); };
    std::vector<int> start(static_cast<std::size_t>(n) * n * n + 1, 0), order(bLast - bFirst);
    for (int i = bFirst; i < bLast; ++i) ++start[(cellOf(i, 0) * n + cellOf(i, 1)) * n + cellOf(i, 2) + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = bFirst; i < bLast; ++i) order[fill[(cellOf(i, 0) * n + cellOf(i, 1)) * n + cellOf(i, 2)]++] = i;
    }
    const float rc2 = kCutoff * kCutoff;
    std::vector<float> valence(last - first);
    std::vector<int> count(last - first);
#pragma omp parallel num_threads(threads)
    {
        std::vector<float> found;
#pragma omp for schedule(dynamic, 256)
        for (int i = first; i < last; ++i) {
            found.clear();
            const int ci[3] = {cellOf(i, 0), cellOf(i, 1), cellOf(i, 2)};
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b)
                    for (int d = -1; d <= 1; ++d) {
                        const int cell = (((ci[0] + a + n) % n) * n + (ci[1] + b + n) % n) * n + (ci[2] + d + n) % n;
                        for (int s = start[cell]; s < start[cell + 1]; ++s) {
                            const int j = order[s];
                            float r2 = 0;
                            for (int k = 0; k < 3; ++k) {
                                float e = x[3 * j + k] - x[3 * i + k];
                                e -= edge * std::nearbyint(e / edge);
                                r2 += e * e;
                            }
                            if (r2 < rc2 && j != i) found.push_back(std::sqrt(r2));
                        }
                    }
            std::sort(found.begin(), found.end());
            float v = 0;
            for (float r : found) v += BondValence(bond, r);
            valence[i - first] = v;
            count[i - first] = static_cast<int>(found.size());
        }
    }
    ValenceSumResult result;
    result.histogram.assign(static_cast<std::size_t>(bins.count), 0);
    double sum = 0, squares = 0;
    for (std::size_t t = 0; t < valence.size(); ++t) {
        const int b = ValenceBin(valence[t], bins);
        if (b == 0) continue;
        ++result.histogram[b - 1];
        ++result.atoms;
        result.bonds += count[t];
        sum += valence[t];
        squares += static_cast<double>(valence[t]) * valence[t];
    }
    if (result.atoms > 0) result.mean = sum / result.atoms;
    return result;
}

// The search the program made before: the library's neighbour grid, one target atom at a time.
ValenceSumResult Grid(const Crystal& c, const Matrix3& box, const Matrix3& metric, int target, const BondLaw& bond,
                      const ValenceBins& bins)
{
    BuildGrid(c.xyz, 3, static_cast<int>(c.xyz.size() / 3), box, false);
    ValenceSumResult result;
    result.histogram.assign(static_cast<std::size_t>(bins.count), 0);
    NeighbourList found;
    double sum = 0;
    const int first = target == 1 ? 1 : c.ends[0] + 1;
    const int bFirst = bond.type == 1 ? 1 : c.ends[0] + 1;
    for (int atom = first; atom <= c.ends[target - 1]; ++atom) {
        FindNeighbours(c.xyz, 3, atom, false, metric, kCutoff, bFirst, c.ends[bond.type - 1], found);
        float v = 0;
        for (int k = 0; k < found.count(); ++k) v += BondValence(bond, found.distances[k]);
        const int b = ValenceBin(v, bins);
        if (b == 0) continue;
        ++result.histogram[b - 1];
        ++result.atoms;
        result.bonds += found.count();
        sum += v;
    }
    if (result.atoms > 0) result.mean = sum / result.atoms;
    return result;
}

// The machine's load (the first line of /proc/loadavg), printed beside the figures.
void PrintLoad(const char* when)
{
    char line[128] = "unknown";
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fgets(line, sizeof line, file) == nullptr) std::snprintf(line, sizeof line, "unknown\n");
        std::fclose(file);
    }
    std::printf("load average %s: %s", when, line);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {15, 24, 36, 50};
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    KeepFreedMemory();  // as the program does
    const ValenceBins bins{0.01f, 0.0f, 301};
    const BondLaw naCl{2, kExponentialLaw, 2.15f, 0.37f}, clNa{1, kPowerLaw, 2.15f, 6.0f};
    std::printf("ValenceSums' bond search on rock salt (a %.2f A, cut-off %.1f A, both targets), best of 5, %d cores\n",
                kLattice, kCutoff, cores);
    PrintLoad("before");
    std::printf("%9s %6s | %9s %9s %6s | %9s %9s %6s | %9s %6s\n", "atoms", "edge", "1 thread", "tight", "ratio",
                "all cores", "tight", "ratio", "grid", "grid/1t");
    struct Run {
        int atoms;
        double seconds[4];  // routine and tight loop on one thread, then on all cores
    };
    std::vector<Run> runs;
    for (int cells : sizes) {
        const Crystal c = RockSalt(cells, 7 + cells);
        const int atoms = static_cast<int>(c.xyz.size() / 3);
        Matrix3 box;
        box(0, 0) = box(1, 1) = box(2, 2) = c.half;
        const BoxMetric metric = SetupBox(box, false);
        // Results: the routine against the tight loop, whose Cartesian distances round a little
        // differently (the bonds found should agree to a few).
        long bondDifference = 0;
        bool sameOnAllCores = true;
        for (int t : {1, 2}) {
            const BondLaw& bond = t == 1 ? naCl : clNa;
            const ValenceSumResult r = SumBondValences(c.xyz, 3, false, metric.metric, c.ends, t, kCutoff,
                                                       std::span<const BondLaw>(&bond, 1), bins, {}, 0);
            const ValenceSumResult one = SumBondValences(c.xyz, 3, false, metric.metric, c.ends, t, kCutoff,
                                                         std::span<const BondLaw>(&bond, 1), bins, {}, 1);
            sameOnAllCores = sameOnAllCores && r.histogram == one.histogram && r.atoms == one.atoms &&
                             r.bonds == one.bonds && r.mean == one.mean && r.rms == one.rms;
            const ValenceSumResult tight = Tight(c, t, bond, bins, cores);
            bondDifference += std::labs(static_cast<long>(r.bonds) - tight.bonds);
        }
        auto time = [&](auto&& run) { return BestSeconds(run, 5); };
        auto both = [&](auto&& one) {
            return time([&] {
                for (int t : {1, 2}) one(t, t == 1 ? naCl : clNa);
            });
        };
        const double mine1 = both([&](int t, const BondLaw& bond) {
            SumBondValences(c.xyz, 3, false, metric.metric, c.ends, t, kCutoff, std::span<const BondLaw>(&bond, 1), bins,
                            {}, 1);
        });
        const double tight1 = both([&](int t, const BondLaw& bond) { Tight(c, t, bond, bins, 1); });
        const double mineAll = both([&](int t, const BondLaw& bond) {
            SumBondValences(c.xyz, 3, false, metric.metric, c.ends, t, kCutoff, std::span<const BondLaw>(&bond, 1), bins,
                            {}, cores);
        });
        const double tightAll = both([&](int t, const BondLaw& bond) { Tight(c, t, bond, bins, cores); });
        double grid = 0;
        if (atoms <= 150000) {
            const auto t0 = Clock::now();
            for (int t : {1, 2}) Grid(c, box, metric.metric, t, t == 1 ? naCl : clNa, bins);
            grid = Seconds(t0, Clock::now());
        }
        runs.push_back({atoms, {mine1, tight1, mineAll, tightAll}});
        std::printf("%9d %6.1f | %9.4f %9.4f %6.2f | %9.4f %9.4f %6.2f | %9.3f %6.1f (bonds %+ld against the tight loop; "
                    "all cores %s one thread)\n",
                    atoms, 2 * c.half, mine1, tight1, mine1 / tight1, mineAll, tightAll, mineAll / tightAll, grid,
                    grid / mine1, bondDifference, sameOnAllCores ? "same as" : "DIFFERENT FROM");
        std::fflush(stdout);
    }
    // Time exponents: routine and tight loop, one thread and all cores.
    auto exponents = [&](std::size_t a, std::size_t b) {
        const double atoms = std::log(static_cast<double>(runs[b].atoms) / runs[a].atoms);
        std::printf("time exponent %7d -> %7d atoms: 1 thread %.2f (tight %.2f), all cores %.2f (tight %.2f)\n",
                    runs[a].atoms, runs[b].atoms, std::log(runs[b].seconds[0] / runs[a].seconds[0]) / atoms,
                    std::log(runs[b].seconds[1] / runs[a].seconds[1]) / atoms,
                    std::log(runs[b].seconds[2] / runs[a].seconds[2]) / atoms,
                    std::log(runs[b].seconds[3] / runs[a].seconds[3]) / atoms);
    };
    PrintLoad("after");
    for (std::size_t k = 1; k < runs.size(); ++k) exponents(k - 1, k);
    for (std::size_t k = 0; k + 2 < runs.size(); ++k)
        if (runs[k].atoms >= 100000) {
            exponents(k, runs.size() - 1);
            break;
        }
    return 0;
}
