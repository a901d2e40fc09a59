#pragma once
// The lengths (modules) of the spins of a spin configuration, type by type: the mean module,
// the mean square module and the distribution of the module over bins of width 1/bins (the
// last bin also takes everything longer), summed over the configurations of a set.
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"

#include <vector>

constexpr int kMaxModuleBins = 1000;

// The bin (from 1) of a module: int(m bins) + 1, at most `bins`.
int ModuleBin(float module, int bins);

// A set's sums for one type, over its configurations.
struct ModuleSums {
    MeanSpread<double> mean, square;          // of <m> and <m^2>
    std::vector<MeanSpread<float>> fraction;  // per bin
};

// Adds one configuration: sums gets an entry per type (sized on first use). A type without
// atoms adds means and fractions of 0.
void AddModules(const AtomicConfiguration& spins, int bins, std::vector<ModuleSums>& sums);

// Mean and spread (standard deviation over the configurations) of a set; all 0 for a set
// without configurations.
struct ModuleAverage {
    double mean = 0, meanSpread = 0, square = 0, squareSpread = 0;
    std::vector<float> fraction, fractionSpread;
};
ModuleAverage AverageModules(const ModuleSums& sums);
