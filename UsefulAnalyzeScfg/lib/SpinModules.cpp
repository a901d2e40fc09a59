#include "UsefulAnalyzeScfg/SpinModules.h"

#include <algorithm>
#include <cmath>

int ModuleBin(float module, int bins)
{
    const float x = module * static_cast<float>(bins);
    if (!(x < static_cast<float>(bins))) return bins;  // the last bin takes the rest
    if (!(x >= 0.0f)) return 1;
    return std::min(bins, static_cast<int>(x) + 1);
}

void AddModules(const AtomicConfiguration& spins, int bins, std::vector<ModuleSums>& sums)
{
    if (sums.size() < static_cast<std::size_t>(spins.typeCount)) {
        sums.resize(static_cast<std::size_t>(spins.typeCount));
        for (ModuleSums& s : sums) {
            s.fraction.resize(static_cast<std::size_t>(bins), 0.0f);
            s.fractionSquared.resize(static_cast<std::size_t>(bins), 0.0f);
        }
    }
    std::vector<int> histogram(static_cast<std::size_t>(bins));
    int first = 0;
    for (int t = 0; t < spins.typeCount; ++t) {
        const int n = spins.atomsOfType[t];
        double sumModule = 0, sumSquare = 0;
        std::fill(histogram.begin(), histogram.end(), 0);
        for (int i = first; i < first + n; ++i) {
            const float* s = &spins.coordinates[3 * static_cast<std::size_t>(i)];
            const float q = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
            const float m = std::sqrt(q);
            sumSquare += q;
            sumModule += m;
            ++histogram[ModuleBin(m, bins) - 1];
        }
        first += n;
        ModuleSums& sum = sums[t];
        // A type without atoms has nothing to average: 0.
        const double m1 = n > 0 ? sumModule / n : 0.0, m2 = n > 0 ? sumSquare / n : 0.0;
        sum.mean += m1;
        sum.meanSquared += m1 * m1;
        sum.square += m2;
        sum.squareSquared += m2 * m2;
        for (int b = 0; b < bins; ++b) {
            const float f = n > 0 ? static_cast<float>(histogram[b]) / static_cast<float>(n) : 0.0f;
            sum.fraction[b] += f;
            sum.fractionSquared[b] += f * f;
        }
    }
}

ModuleAverage AverageModules(const ModuleSums& sums, int count)
{
    ModuleAverage a;
    if (count < 1) return a;
    const double k = count;
    a.mean = sums.mean / k;
    a.meanSpread = std::sqrt(std::fabs(sums.meanSquared / k - a.mean * a.mean));
    a.square = sums.square / k;
    a.squareSpread = std::sqrt(std::fabs(sums.squareSquared / k - a.square * a.square));
    const float kf = static_cast<float>(count);
    for (std::size_t b = 0; b < sums.fraction.size(); ++b) {
        const float mean = sums.fraction[b] / kf;
        a.fraction.push_back(mean);
        a.fractionSpread.push_back(std::sqrt(std::fabs(sums.fractionSquared[b] / kf - mean * mean)));
    }
    return a;
}
