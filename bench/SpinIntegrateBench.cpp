// Times the pair loops of SpinIntegrate and SpinSlice (spins integrated over a sphere, and
// the neighbour products of option 3) on random spins at 0.05 atoms per cubic Angstrom,
// R = 5 Angstrom: the cell list on all cores and on one core against the plain loop over all
// pairs, and checks that all give the same sums.
// Usage: SpinIntegrateBench [spins ...]   (default 27000)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeScfg/SpinIntegration.h"
#include "config/Box.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// For each size, draws one random spin configuration and sends the same group, metric and radius
// through two library sums, each in three ways: the plain loop, the fast loop on all cores and the
// fast loop on one core. Time runs a call once, and its lambda stores the result outside, so the
// sums are still there to compare after the clock stops. A mismatch is printed along with the
// timings and then ends the program with status 1, before later sizes are run.
constexpr float kDensity = 0.05f, kRadius = 5.0f;

template <class F>
double Time(F f)
{
    const auto start = Clock::now();
    f();
    return Seconds(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {27000};
    for (int n : sizes) {
        // The box volume is n / kDensity: 27000 spins need 540000 cubic Angstrom, an edge of 81.4
        // and a half edge of 40.7.
        const float half = 0.5f * std::cbrt(static_cast<float>(n) / kDensity);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::normal_distribution<float> normal;
        std::vector<float> xyz(3 * static_cast<std::size_t>(n)), spins;
        for (float& x : xyz) x = uniform(random);
        for (int i = 0; i < n; ++i) {
            // Three normal deviates scaled to unit length give directions spread evenly over the
            // sphere, which uniform components would not.
            float s[3] = {normal(random), normal(random), normal(random)};
            const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            for (float v : s) spins.push_back(v / l);
        }
        Matrix3 box, metric;
        box(0, 0) = box(1, 1) = box(2, 2) = half;
        MetricTensor(box, metric);
        const SpinGroup group{xyz, spins};

        IntegratedSpins plain, fast, one;
        NeighbourProducts plainP, fastP, oneP;
        const double tPlain = Time([&] { plain = IntegrateSpins(group, metric, false, kRadius, IntegrationLoop::Plain); });
        const double tFast = Time([&] { fast = IntegrateSpins(group, metric, false, kRadius, IntegrationLoop::Fast, 0); });
        const double tOne = Time([&] { one = IntegrateSpins(group, metric, false, kRadius, IntegrationLoop::Fast, 1); });
        const double pPlain =
            Time([&] { plainP = SumNeighbourProducts(group, metric, false, kRadius, IntegrationLoop::Plain); });
        const double pFast =
            Time([&] { fastP = SumNeighbourProducts(group, metric, false, kRadius, IntegrationLoop::Fast, 0); });
        const double pOne =
            Time([&] { oneP = SumNeighbourProducts(group, metric, false, kRadius, IntegrationLoop::Fast, 1); });
        // Compared with == and no tolerance, so the sums must agree to the last bit, whatever the
        // order of addition.
        const bool same = plain.sum == fast.sum && plain.count == fast.count && plain.sum == one.sum &&
                          plainP.sum == fastP.sum && plainP.sum == oneP.sum && plainP.count == fastP.count;
        // Halved when printed, since the counts are taken to hold each pair twice.
        long long pairs = 0;
        for (int c : plainP.count) pairs += c;
        std::printf("%d spins, box edge %.1f A, R %.1f A, %lld pairs: %s\n", n, 2 * half, kRadius, pairs / 2,
                    same ? "same sums" : "SUMS DIFFER");
        std::printf("  integrated spins:   plain %.3f s, cell list all cores %.4f s (x%.0f), one core %.4f s (x%.0f)\n",
                    tPlain, tFast, tPlain / tFast, tOne, tPlain / tOne);
        std::printf("  neighbour products: plain %.3f s, cell list all cores %.4f s (x%.0f), one core %.4f s (x%.0f)\n",
                    pPlain, pFast, pPlain / pFast, pOne, pPlain / pOne);
        if (!same) return 1;
    }
    return 0;
}
