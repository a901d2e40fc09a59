#pragma once
// The spin pair loop shared by the spin programs: every pair of magnetic sites within the
// largest bin, measured by the minimum-image rule, optionally restricted to a tube or a layer
// through the first site, multiplied out over rotations and weighted with the phase factor of
// a propagation vector.
//
// The pair sums (SumSpinPairs) are accumulated per thread straight from the pair search, in
// fixed point, so they are the same bit for bit on any number of threads and equal to those of
// the plain loop over all pairs. The magnetisation sums (SumSpinMoments) are formed in the
// order of the plain loop (centre k, then partner l, then operation): the pairs are found
// through a cell list on all cores, sorted per centre, and centre blocks hand their
// contributions over in centre order.
#include "config/Box.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum class SpinCut { Tube = 1, Layer = 2, Sphere = 3 };

// How pairs are measured and binned.
struct SpinGeometry {
    Matrix3 metric;
    bool truncated = false;
    float dr = 0;
    int binCount = 0;  // bins 1..binCount; bin b holds the pairs with nearest(r/dr) = b
    SpinCut cut = SpinCut::Sphere;
    std::array<float, 3> direction{};  // unit length in the metric (reduced box coordinates)
    float width = 0;                   // (diameter/2)^2 of a tube, (thickness/2)^2 of a layer
    std::vector<Matrix3> operations;   // rotations in box coordinates; empty: none
    bool propagation = false;
    std::array<float, 3> phase{};      // k'_i = pi n_i k_i: the phase of a pair is k' . d
    // Phase factors are brought to -1 or +1 (below -0.5, from 0.5 on); others are kept and
    // reported. Without it the plain cosine is used.
    bool snapPhase = false;
};

// The magnetic sites: entry by entry of the magnetic type table, each entry's atoms in file
// order with the spin paired to each.
struct SpinSites {
    std::vector<float> xyz;    // reduced coordinates, 3 per site
    std::vector<float> spins;  // spin vectors, 3 per site
    std::vector<int> entry;    // entry of each site, from 0, never decreasing
    int entryCount = 0;

    int size() const { return static_cast<int>(entry.size()); }
};

// Nearest whole number of r/dr, halves away from zero; -1 beyond the integers.
inline int NearestBin(float r, float dr)
{
    const float x = r / dr;
    if (!(x < 2.0e9f)) return -1;
    int b = static_cast<int>(x);
    if (x - static_cast<float>(b) >= 0.5f) ++b;
    return b;
}

enum class PairLoop { Fast, Plain };

// Per configuration: for each entry pair p(a, b), a <= b (numbered from 1 as (1,1), (1,2) ..),
// and bin, the Legendre sum of the given order (1 to 3) of S_k . S_l (times the phase
// factor) and the number of images counted; at [(p - 1) * binCount + (bin - 1)].
struct SpinPairSums {
    std::vector<double> legendre;
    std::vector<std::int64_t> count;
};
// `warnings` receives the phase factors that were kept unsnapped, in pair order.
SpinPairSums SumSpinPairs(const SpinSites& sites, const SpinGeometry& geometry, int order,
                          std::vector<double>* warnings = nullptr, PairLoop loop = PairLoop::Fast, int threads = 0);

// Per configuration, for each entry and bin t: the sum over the centres i of the entry of
// |V(t)|/n(t) (order 1) or |V(t)|^2/n(t)^2 (order 2), where V(t) is S_i plus the sum of the
// spins (times the phase factor) of the other sites of the entry within bin t, and n(t) their
// number plus one; at [a * binCount + (t - 1)]. `occupied` (binCount flags) is set for every
// bin an image falls into before the cut.
std::vector<double> SumSpinMoments(const SpinSites& sites, const SpinGeometry& geometry, int order,
                                   std::vector<char>& occupied, std::vector<double>* warnings = nullptr,
                                   PairLoop loop = PairLoop::Fast, int threads = 0);

// True when every operation keeps the metric (R^T G R = G within rounding), so that an image
// lies as far as its pair and the cell list finds every pair that counts.
bool OperationsKeepMetric(const Matrix3& metric, const std::vector<Matrix3>& operations);

// The per-configuration functions of the pair sums (entry pair p, bin b):
struct SpinPairFunctions {
    std::vector<double> correlation;  // L/N when N > minimum, else 0
    std::vector<double> cumulative;   // the same of the sums up to the bin
    std::vector<double> g;            // V/(2 pi dr^3 b^2) N w(a, b)
};
// weights: w(a, b) = 1/(N_a N_b), halved for a != b (0 when a type has no atom), by entry pair.
SpinPairFunctions SpinPairNormalise(const SpinPairSums& sums, int pairCount, int binCount, float dr, float volume,
                                    std::span<const double> weights, int minimumPairs);
std::vector<double> SpinPairWeights(std::span<const int> entryAtoms);
