// Times the editing programs' inner work in-process: 100,000 attempts of CrowdRelief and of
// SwapTuner on 27,000 atoms (a 30 x 30 x 30 lattice), each attempt searching only the grid
// cells around the atoms it moves, against the same crowd check done by a plain loop over all
// atoms; and SiteLocator assigning 30,000 atoms to the 192 positions of a general site.
// Usage: EditingBench
#include "UsefulCfg/CrowdRelief.h"
#include "UsefulCfg/SiteLocator.h"
#include "UsefulCfg/SwapTuner.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// n x n x n sites of spacing 2 in a cube of half-edge n; rock salt by parity when two types.
AtomicConfiguration Lattice(int n, bool twoTypes)
{
    AtomicConfiguration c;
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = static_cast<float>(n);
    c.box = box;
    std::vector<float> types[2];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const int t = twoTypes ? (i + j + k) % 2 : 0;
                types[t].insert(types[t].end(), {(-n + 1 + 2.0f * i) / n, (-n + 1 + 2.0f * j) / n,
                                                 (-n + 1 + 2.0f * k) / n});
            }
    c.typeCount = twoTypes ? 2 : 1;
    for (int t = 0; t < c.typeCount; ++t) {
        c.atomsOfType.push_back(static_cast<int>(types[t].size() / 3));
        c.coordinates.insert(c.coordinates.end(), types[t].begin(), types[t].end());
    }
    c.atomCount = n * n * n;
    return c;
}

void CrowdBench()
{
    AtomicConfiguration c = Lattice(30, false);
    CrowdState state;
    PrepareCrowd(state, c);
    state.approaches = {2.5f};  // every atom has six neighbours closer than this
    auto start = Clock::now();
    CountCrowded(state);
    const double count = Seconds(start);
    state.movable = {true};
    state.total = static_cast<double>(state.close[0].size());
    UniformGenerator generator(1);
    start = Clock::now();
    const MoveRunResult r = MoveRun(state, generator, 0.1f, 100000, [](int, int) {});
    const double run = Seconds(start);
    std::printf("CrowdRelief: count of %d atoms %.3f s; %d attempts (%d rejected) %.3f s\n", c.atomCount, count,
                r.rejected + r.accepted, r.rejected, run);
    // The same check by a plain loop over every atom (all of them, as a step that stands
    // needs), for 1,000 atoms.
    start = Clock::now();
    int crowded = 0;
    for (int a = 0; a < 1000; ++a) {
        const float* x = &c.coordinates[3 * a];
        int close = 0;
        for (int j = 0; j < c.atomCount; ++j)
            if (j != a && MinimumImageSquare(state.metric, false, x, &c.coordinates[3 * j]) < 6.25f) ++close;
        crowded += close > 0;
    }
    const double plain = Seconds(start);
    std::printf("  plain loop: 1,000 checks %.3f s (%d crowded), 100,000 would take %.1f s\n", plain, crowded,
                plain * 100);
}

void SwapBench()
{
    AtomicConfiguration c = Lattice(30, true);
    // 200 antisite pairs.
    std::mt19937 random(5);
    const int half = c.atomsOfType[0];
    for (int k = 0; k < 200; ++k) {
        const int a = static_cast<int>(random() % half), b = half + static_cast<int>(random() % half);
        for (int i = 0; i < 3; ++i) std::swap(c.coordinates[3 * a + i], c.coordinates[3 * b + i]);
    }
    SwapState state;
    PrepareSwaps(state, c);
    state.radius = {2.2f, 2.2f, 2.2f, 2.2f};
    state.least = {0, 6, 6, 0};
    state.most = {0, 6, 6, 0};
    auto start = Clock::now();
    CountOutside(state);
    const double count = Seconds(start);
    const double before = state.total;
    state.partner = {2, 1};
    UniformGenerator generator(2);
    start = Clock::now();
    const SwapRunResult r = SwapRun(state, generator, 100000, [](int) {});
    std::printf("SwapTuner: count of %d atoms %.3f s (%.0f outside); %d attempts (%d accepted) %.3f s, %.0f left\n",
                c.atomCount, count, before, r.rejected + r.accepted, r.accepted, Seconds(start), state.total);
}

void SiteBench()
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz(90000);
    for (float& v : xyz) v = uniform(random);
    std::vector<std::array<float, 3>> positions(192);
    for (auto& p : positions) p = {uniform(random), uniform(random), uniform(random)};
    Matrix3 metric;
    metric(0, 0) = metric(1, 1) = metric(2, 2) = 16.0f;
    SiteShell shell;
    shell.kind = SiteShell::Kind::Sphere;
    shell.maxDisplacement = 0.5f;
    const auto start = Clock::now();
    const SiteResult r = LocateAtoms(xyz, 1, 30000, metric, shell, positions);
    std::printf("SiteLocator: 30,000 atoms to 192 positions %.3f s (%zu found)\n", Seconds(start), r.found.size());
}

}  // namespace

int main()
{
    CrowdBench();
    SwapBench();
    SiteBench();
}
