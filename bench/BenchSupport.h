#pragma once
// What the benchmarks share: the clock, the best of several timed runs, and the jittered
// spin lattice that the chirality benchmarks time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The shortest of `repeats` runs, in seconds.
template <class F>
double BestSeconds(F&& run, int repeats = 7)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start, Clock::now()));
    }
    return best;
}

// n x n x n sites of a simple cubic lattice of constant a in a cube of edge n a, each moved by
// up to 0.1 along every axis, appended to xyz (reduced), with a random unit spin each appended
// to spins: per site three jitters, then three normal deviates.
inline void AppendJitteredSpinLattice(int n, float a, std::mt19937& random, std::vector<float>& xyz,
                                      std::vector<float>& spins)
{
    const float half = 0.5f * n * a;
    std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
    std::normal_distribution<float> normal;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                xyz.push_back((i * a + jitter(random)) / half - 1.0f);
                xyz.push_back((j * a + jitter(random)) / half - 1.0f);
                xyz.push_back((k * a + jitter(random)) / half - 1.0f);
                float s[3] = {normal(random), normal(random), normal(random)};
                const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                for (float x : s) spins.push_back(x / length);
            }
}
