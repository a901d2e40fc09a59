// Pair counting within 10 Angstrom at a number density of 0.1 per cubic Angstrom:
// the cell-list histogram of the analysis programs, against the plain all-pairs loop and
// against a tight Cartesian cell-list count written only for this measurement.
#include "UsefulAnalyzeCfg/PairHistogram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Model {
    std::vector<float> reduced;  // three per atom, in [-1, 1)
    float halfEdge = 0;
};

// The seed is fixed, so the three benchmarks work on identical coordinates at the same atom count.
// For 8000 atoms the volume is 80000 cubic Angstrom and the half edge 21.5 A.
Model MakeModel(int atoms)
{
    Model m;
    m.halfEdge = 0.5f * std::cbrt(atoms / 0.1f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    m.reduced.resize(3 * static_cast<std::size_t>(atoms));
    for (float& x : m.reduced) x = uniform(random);
    return m;
}

PairHistogramSetup SetupFor(const Model& m, int atoms)
{
    PairHistogramSetup s;
    s.atomCount = atoms;
    s.typeCount = 2;
    // Running ends of the types: the first half of the atoms is one type and the rest the other,
    // also when the number is odd.
    s.ends = {atoms / 2, atoms};
    s.dr = 0.05f;
    // 200 bins of 0.05 A reach 10 A, the same cutoff that TightReference passes to TightCount. The
    // two must change together or the timings no longer cover the same range.
    s.binCount = 200;
    const float h2 = m.halfEdge * m.halfEdge;
    // The metric of a cube is diagonal with the squared half edge, so it turns reduced differences
    // into squared Angstrom: a step of 0.1 at a half edge of 21.5 A is 2.15 A.
    s.metric.values = {h2, 0, 0, 0, h2, 0, 0, 0, h2};
    return s;
}

// A tight count of pairs within rc: Cartesian cells of at least rc, 27 neighbours, each
// pair once, a plain integer histogram.
std::int64_t TightCount(const Model& m, float rc, float dr, std::vector<std::int64_t>& histogram)
{
    const int atoms = static_cast<int>(m.reduced.size() / 3);
    const float edge = 2 * m.halfEdge;
    // At 8000 atoms the edge of 43.1 A gives 4 cells of 10.8 A. The floor of three keeps the 27
    // wrapped neighbours distinct, without which pairs would be counted more than once.
    const int n = std::max(3, static_cast<int>(edge / rc));
    const float width = edge / n;
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(n) * n * n);
    std::vector<float> x(3 * static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            x[3 * i + k] = (m.reduced[3 * i + k] + 1.0f) * m.halfEdge;
            c[k] = std::min(n - 1, static_cast<int>(x[3 * i + k] / width));
        }
        cells[(c[0] * n + c[1]) * n + c[2]].push_back(i);
    }
    // Clears the counts on each call, so repeated iterations do not add up. Rounding to the
    // nearest bin sends 9.99 A to bin 200, one past the 200 full widths, and the two extra entries
    // leave room for that.
    histogram.assign(static_cast<std::size_t>(rc / dr) + 2, 0);
    std::int64_t pairs = 0;
    const float rc2 = rc * rc;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c) {
                const auto& home = cells[(a * n + b) * n + c];
                for (int da = -1; da <= 1; ++da)
                    for (int db = -1; db <= 1; ++db)
                        for (int dc = -1; dc <= 1; ++dc) {
                            const auto& other = cells[(((a + da + n) % n) * n + (b + db + n) % n) * n + (c + dc + n) % n];
                            for (int i : home)
                                for (int j : other) {
                                    // A pair in neighbouring cells is met twice, once from each
                                    // side. Keeping only j < i counts it once and also excludes an
                                    // atom paired with itself.
                                    if (j >= i) continue;
                                    float d[3];
                                    for (int k = 0; k < 3; ++k) {
                                        d[k] = x[3 * i + k] - x[3 * j + k];
                                        d[k] -= edge * std::nearbyint(d[k] / edge);
                                    }
                                    const float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                                    if (r2 < rc2) {
                                        // Bin k is centred on k * dr: a distance of 2.52 A gives
                                        // 50.4 + 0.5 and lands in bin 50.
                                        ++histogram[static_cast<std::size_t>(std::sqrt(r2) / dr + 0.5f)];
                                        ++pairs;
                                    }
                                }
                        }
            }
    return pairs;
}

// The second argument is the thread count and goes unchanged to HistogramPairs. The model and
// setup are built outside the timed loop, so only the counting is measured.
void CellListHistogram(benchmark::State& state)
{
    const int atoms = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const Model m = MakeModel(atoms);
    const PairHistogramSetup s = SetupFor(m, atoms);
    std::vector<std::int64_t> counts;
    for (auto _ : state) {
        HistogramPairs(m.reduced, s, counts, threads);
        // Makes the compiler treat the counts as used, so the work behind them cannot be removed.
        benchmark::DoNotOptimize(counts.data());
    }
}

void PlainHistogram(benchmark::State& state)
{
    const int atoms = static_cast<int>(state.range(0));
    const Model m = MakeModel(atoms);
    const PairHistogramSetup s = SetupFor(m, atoms);
    std::vector<std::int64_t> counts;
    for (auto _ : state) {
        HistogramPairsPlain(m.reduced, s, counts);
        benchmark::DoNotOptimize(counts.data());
    }
}

void TightReference(benchmark::State& state)
{
    const int atoms = static_cast<int>(state.range(0));
    const Model m = MakeModel(atoms);
    std::vector<std::int64_t> histogram;
    std::int64_t pairs = 0;
    for (auto _ : state) pairs = TightCount(m, 10.0f, 0.05f, histogram);
    state.counters["pairs"] = static_cast<double>(pairs);
    // The pair count is the same in each iteration, so this flag multiplies it by the iterations
    // before dividing by the time.
    state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(TightReference)->Arg(8000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(CellListHistogram)->Args({8000, 1})->Args({30000, 1})->Args({30000, 0})->Unit(benchmark::kMillisecond);
// The plain loop grows with the square of the atoms: 30000 would cost about 14 times as much as
// 8000.
BENCHMARK(PlainHistogram)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
