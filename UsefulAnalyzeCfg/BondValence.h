#pragma once
// Bond valences: the valence of one bond by the power law (R0/R)^N or the exponential law
// exp((R0 - R)/B), and the valence sums of ValenceSums (target atoms of a configuration
// over their neighbours). The map of ValenceMap over a grid of test-ion positions is in
// UsefulAnalyzeCfg/ValenceMap.h.
#include "config/Box.h"

#include <cmath>
#include <functional>
#include <string>
#include <span>
#include <vector>

constexpr int kPowerLaw = 1;
constexpr int kExponentialLaw = 2;

// A bonding type of a target (or of the test ion) with its law. A law other than 1 or 2
// counts the bond but adds no valence.
struct BondLaw {
    int type = 0;  // atom type, from 1
    int law = 0;
    float r0 = 0;
    float parameter = 0;  // N for the power law, B for the exponential law
};

// The valence of a bond of length r (32-bit, as the sums are kept).
inline float BondValence(const BondLaw& bond, float r)
{
    if (bond.law == kPowerLaw) return std::pow(bond.r0 / r, bond.parameter);
    if (bond.law == kExponentialLaw) return std::exp((bond.r0 - r) / bond.parameter);
    return 0.0f;
}

// Bins of valence sums: bin b (from 1) stands for vmin + (b - 1) dv.
struct ValenceBins {
    float width = 0;    // dv
    float lowest = 0;   // vmin
    int count = 0;      // nb = nint((vmax - vmin)/dv) + 1
};

// The bin (from 1) of a valence sum, nint((v - vmin)/dv) + 1, or 0 when it lies outside
// 1..nb (a sum that is not a finite number included).
int ValenceBin(float v, const ValenceBins& bins);

// What SumBondValences gives for one target type of one configuration.
struct ValenceSumResult {
    std::vector<int> histogram;  // nb bins
    int atoms = 0;               // target atoms whose sum fell in the bins
    int bonds = 0;               // their neighbours
    double mean = 0;
    double rms = 0;              // sqrt(s); 0 when rounding leaves s at or below 0
};

// Called, when the trace is on, for each bond of the exponential law: the target atom
// (from 1) and the neighbour's place in its sorted list (from 1).
using ValenceTrace = std::function<void(int atom, int neighbour)>;

// The valence sums of the atoms of `targetType` over their neighbours of the bonding types
// within `radius` (minimum-image distance strictly below it), found through the pair search
// on `threads` threads (0: all cores); the result is the same on any number of threads.
// Positions are rows of `leadingDimension` values, particles from 1; `ends` are the
// cumulative atom counts of the types (ends[t - 1] is the last atom of type t). Each sum adds
// the bonding types in the order given and each type's neighbours from the nearest out.
ValenceSumResult SumBondValences(std::span<const float> positions, int leadingDimension, bool truncated,
                                 const Matrix3& metric, std::span<const int> ends, int targetType, float radius,
                                 std::span<const BondLaw> bonds, const ValenceBins& bins,
                                 const ValenceTrace& trace = {}, int threads = 0);

// What is wrong with the parameters of a bonding type (empty when nothing): R0 must be a
// positive number and B, which divides, must not be 0.
std::string BondLawProblem(const BondLaw& bond);
