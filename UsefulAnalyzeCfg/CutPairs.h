#pragma once
// Pair counts restricted to a cut around each particle: a tube along a direction, a layer
// normal to it, or the whole sphere, optionally averaged over the rotation parts of a space
// group's operations; the displacement broadening of the counts and their normalisation to
// g(r), its spread over the configurations and running coordination numbers.
//
// The fast count goes through the pair search (config/PairVisitor.h) on all cores and gives
// exactly the counts of the plain loop over all pairs and all operations: every pair that
// any operation can bring into a bin is offered, and each is measured by the same routine.
#include "UsefulAnalyzeCfg/PairFunctions.h"
#include "config/Box.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum class CutShape { Tube = 1, Layer = 2, Sphere = 3 };

struct CutPairSetup {
    std::vector<int> ends;        // cumulative particle counts of all types (particles ordered by type)
    std::vector<int> used;        // type numbers (from 1) in the order given; partials follow it
    int binCount = 0;             // bins 1..binCount; bin b stands for r = b * dr
    float dr = 0;
    Matrix3 metric;               // metric tensor of the box
    bool truncated = false;
    CutShape shape = CutShape::Sphere;
    // (diameter/2)^2 for a tube, thickness/2 for a layer.
    float bound = 0;
    // Unit vector along the tube or normal to the layer, in reduced box coordinates
    // (n^T G n = 1).
    std::array<float, 3> direction{};
    // Rotation parts in box coordinates; empty: each separation is taken once as it is.
    std::vector<Matrix3> operations;

    int partialCount() const { return static_cast<int>(used.size() * (used.size() + 1) / 2); }
};

// Counts of one configuration: counts[(p - 1) * binCount + (b - 1)] for the partials p of
// the used list, zeroed first. coordinates holds three reduced coordinates per particle.
void CountCutPairsPlain(std::span<const float> coordinates, const CutPairSetup& setup,
                        std::vector<std::int64_t>& counts);
// The same counts through a cell list on `threads` threads (0: all cores).
void CountCutPairs(std::span<const float> coordinates, const CutPairSetup& setup, std::vector<std::int64_t>& counts,
                   int threads = 0);

// The distance within which the separation d of every pair that any operation can bring
// within `reach` lies: reach times the largest stretch |d|/|R d| of the operations in the
// box metric (reach itself without operations). Infinite when that cannot be bounded.
double SearchReach(double reach, const Matrix3& metric, const std::vector<Matrix3>& operations);

// The displacement broadening of one partial's column (bins 1..n, r_b = b dr) for the sum
// of the two types' mean-square displacements: S(b) := r_b^2 sum_k w_k S(b + k)/r_{b+k}^2 with
// w_k = exp(-(k dr)^2 / (2 s2)) dr / sqrt(2 pi s2), |k| <= 5 sqrt(s2)/dr. A sum of zero
// leaves the column as it is.
void BroadenHistogram(std::span<double> column, float dr, float meanSquareSum);

// Per-partial pair weights 1/(n_a n_c), halved when a != c; 0 for a partial of a type
// without particles. counts are the particle counts of the used types in the used order.
std::vector<float> CutPairWeights(const std::vector<int>& counts);

// g(b, p) := (f / b^2) S(b, p) w(p) with f = V / (dr^3 2 pi K nsym) (nsym 1 without
// operations). S is stored as the counts are.
PartialTable CutPairDistribution(const std::vector<double>& sums, int binCount, float dr, float volume,
                                 int configurations, int operations, const std::vector<int>& counts);

// The spread of the single-configuration g over the set, sqrt(|(f w / b^2)^2 S2 K - g^2|),
// from the sums S of the counts and S2 of their squares.
PartialTable CutPairSpread(const std::vector<double>& sums, const std::vector<double>& squares, int binCount,
                           float dr, float volume, int configurations, int operations, const std::vector<int>& counts);

// Running coordination numbers, nu x nu columns: for each central type a (used order) the
// mean number of particles of each used type c within r_b, sum_{b' <= b} S(b', p) q / K / n_a
// with q = 2 for a = c, 1 otherwise (0 around a type without particles). Not divided by the
// number of operations: a pair adds once for each operation that keeps it in the cut.
PartialTable RunningCoordination(const std::vector<double>& sums, int binCount, int configurations,
                                 const std::vector<int>& counts);

// Neutron weights of the partials with occupations: c_a = n_a occ_a / N, W = (c_a b_a)^2 for
// a = c, 2 c_a b_a c_c b_c otherwise. The caller makes sure that N is not zero.
std::vector<float> OccupiedNeutronWeights(const std::vector<int>& counts, const std::vector<float>& occupations,
                                          int particles, const std::vector<float>& lengths);

// The particle count of the density: sum over the used types of n occ, truncated to an
// integer after each addition.
int OccupiedParticleCount(const std::vector<int>& counts, const std::vector<float>& occupations);
