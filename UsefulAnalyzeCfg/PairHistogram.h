#pragma once
// Pair-distance histograms by partial (type pair) under the minimum-image rule of reduced
// box coordinates. The fast form goes through the pair search (config/PairVisitor.h) on all
// cores but counts exactly the pairs, in exactly the bins, that the plain loop over all pairs
// counts: every distance is computed by the same routine from the same atom order.
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

struct PairHistogramSetup {
    int atomCount = 0;
    int typeCount = 0;
    std::vector<int> ends;          // cumulative atom counts per type (atoms ordered by type)
    int binCount = 0;               // bins 1..binCount; bin b stands for r = b * dr
    float dr = 0;
    Matrix3 metric;                 // metric tensor of the box
    bool truncated = false;         // truncated-octahedral box
    // The type (from 0) of each atom, for atoms not ordered by type (empty: from `ends`).
    std::vector<int> atomType;
    // The molecule of each atom: pairs within one molecule are left out (empty: none are).
    std::vector<int> molecule;
};

// The bin of a distance: r/dr rounded half away from zero (-1 beyond any bin).
inline int DistanceBin(float r, float dr)
{
    const float x = r / dr;
    if (!(x < 2.0e9f)) return -1;
    int b = static_cast<int>(x);
    if (x - static_cast<float>(b) >= 0.5f) ++b;
    return b;
}

// Counts of one configuration: counts[(p - 1) * binCount + (b - 1)], zeroed first.
// coordinates holds three reduced coordinates per atom.
void HistogramPairsPlain(std::span<const float> coordinates, const PairHistogramSetup& setup,
                         std::vector<std::int64_t>& counts);
// The same counts through a cell list, on `threads` threads (0: all cores).
void HistogramPairs(std::span<const float> coordinates, const PairHistogramSetup& setup,
                    std::vector<std::int64_t>& counts, int threads = 0);
