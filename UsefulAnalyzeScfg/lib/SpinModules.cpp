/*
 * Averages the lengths of the spins, their squares and their histogram for each atom type.
 * AddModules reduces one configuration to per-type means and adds these as single values, so every
 * configuration weighs the same whatever its atom count. AverageModules then takes the mean and
 * spread over the configurations.
 */
#include "UsefulAnalyzeScfg/SpinModules.h"

#include <algorithm>
#include <cmath>

// Bins have width 1 / bins and count from 1: with 10 bins a length of 0.25 gives x = 2.5 and bin
// 3. NaN fails the first test and lands in the last bin.
int ModuleBin(float module, int bins)
{
    const float x = module * static_cast<float>(bins);
    if (!(x < static_cast<float>(bins))) return bins;  // the last bin takes the rest
    if (!(x >= 0.0f)) return 1;
    return std::min(bins, static_cast<int>(x) + 1);
}

void AddModules(const AtomicConfiguration& spins, int bins, std::vector<ModuleSums>& sums)
{
    // The histograms are sized only when the table grows, so bins must stay the same over all
    // calls for one set of sums.
    if (sums.size() < static_cast<std::size_t>(spins.typeCount)) {
        sums.resize(static_cast<std::size_t>(spins.typeCount));
        for (ModuleSums& s : sums) s.fraction.resize(static_cast<std::size_t>(bins));
    }
    std::vector<int> histogram(static_cast<std::size_t>(bins));
    // The atoms of a type form one block, in type order, and first moves from block to block.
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
        sum.mean.Add(m1);
        sum.square.Add(m2);
        for (int b = 0; b < bins; ++b)
            sum.fraction[b].Add(n > 0 ? static_cast<float>(histogram[b]) / static_cast<float>(n) : 0.0f);
    }
}

ModuleAverage AverageModules(const ModuleSums& sums)
{
    ModuleAverage a;
    // Without any configuration the fraction lists stay empty; otherwise they have one value per
    // bin.
    if (sums.mean.Count() < 1) return a;
    a.mean = sums.mean.Mean();
    a.meanSpread = sums.mean.Spread();
    a.square = sums.square.Mean();
    a.squareSpread = sums.square.Spread();
    for (const MeanSpread<float>& f : sums.fraction) {
        a.fraction.push_back(f.Mean());
        a.fractionSpread.push_back(f.Spread());
    }
    return a;
}
