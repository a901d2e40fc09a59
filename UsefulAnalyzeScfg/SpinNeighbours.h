#pragma once
// Products of the spins of neighbouring atoms (distance from rmin up to rmax) per pair of
// magnetic types: their means and mean squares over the configurations of a set, their
// histogram over cos(theta), and the atoms whose mean product with their neighbours is low.
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"

#include <vector>

constexpr int kMaxNeighbourBins = 100;

struct NeighbourOptions {
    std::vector<MagneticEntry> table;
    float rmin = 0, rmax = 0;
    int bins = 1;
    float cosLimit = -2;  // atoms whose mean product is below it are listed
};

// A set's sums; pair (a, b) of entries, a the centre, at a * n + b.
struct NeighbourSet {
    int entries = 0, bins = 0;
    // Over the configurations: the mean product s1/c and mean square s2/c of each pair, 0 in a
    // configuration without such pairs.
    std::vector<MeanSpread<double>> cosine, square;
    std::vector<long long> count;      // total pairs C
    std::vector<long long> histogram;  // (a * n + b) * bins + bin - 1
    void Reset(int n, int nb);
};

// The bin, 1..bins, of a product: int((v + 1) * bins / 2) + 1, kept within 1..bins.
int CosineBin(float v, int bins);

// Adds one configuration (spins and atoms already checked against the table); `list`
// receives the atoms (from 1) whose mean product is below the limit.
void AddNeighbourConfiguration(const SpinMember& member, const NeighbourOptions& options, NeighbourSet& set,
                               std::vector<int>& list);

// The averages of pair (a, b) over the configurations: <cos>, its spread, <cos^2>, its
// spread (all 0 without pairs), and the histogram as fractions of its total.
struct NeighbourAverage {
    double cos = 0, cosSpread = 0, square = 0, squareSpread = 0;
    std::vector<double> fractions;
};
NeighbourAverage AverageNeighbourPair(const NeighbourSet& set, int a, int b);
