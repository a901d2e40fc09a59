#pragma once
// PairCount, the skeleton program: the number of atom pairs of each partial within a
// distance, averaged over a series of configurations. Copy it to start a new program
// (CONTRIBUTING.md tells how).
#include "config/Box.h"

#include <cstdint>
#include <span>
#include <vector>

// The pairs of each partial (in the order (1,1), (1,2) .. (nt,nt)) whose minimum-image
// distance is below `cutoff`. `ends` are the cumulative atom counts of the types.
std::vector<std::int64_t> PairsWithin(std::span<const float> coordinates, std::span<const int> ends,
                                      const Matrix3& metric, bool truncated, float cutoff, int threads = 0);
