#pragma once
// The midpoints of the bonds of an atomic configuration: every pair closer than the bond
// distance of the lower-numbered atom's type, optionally only from atoms with a given
// number of such neighbours.
#include "config/Box.h"

#include <span>
#include <vector>

struct BondCentreResult {
    std::vector<float> centres;  // 3 reduced coordinates per centre
    bool exceeded = false;       // a centre beyond the limit was found; centres then holds the limit
};

// For each atom i in order with type t: its neighbours j within distances[t] (minimum image,
// sorted by distance); when their number is `coordination` (or coordination is 0) and not
// zero, a centre at x_i + (x_j - x_i)/2 folded into the box for each neighbour j > i.
// `ends` are the cumulative atom counts of the types. At most `limit` centres are kept.
BondCentreResult FindBondCentres(std::span<const float> coordinates, std::span<const int> ends, const Matrix3& box,
                                 bool truncated, std::span<const float> distances, int coordination, int limit);
