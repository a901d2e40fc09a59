#pragma once
// The two-dimensional pair distribution g(r, cos theta) of PairAngle: the neighbours of each
// central atom histogrammed by distance and by the cosine of their angle with the direction
// to the central atom's nearest "direction" atom, found through the neighbour grid.
#include "config/Box.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AtomRange {
    int first = 1, last = 0;  // atom numbers from 1, inclusive; empty when last < first
    int count() const { return last >= first ? last - first + 1 : 0; }
};

// The atoms of a type (from 1), or all atoms for type 0, of atoms ordered by type.
AtomRange AtomsOfTypeRange(std::span<const int> atomsOfType, int type);

struct PairAngleSetup {
    static constexpr int kMaxRBins = 250;
    static constexpr int kMaxCosinePoints = 180;
    static constexpr int kMaxNeighbours = 1000;
    AtomRange central, neighbour, direction;
    float rMax = 0, dr = 0;
    int rBins = 0;          // nr: bin ir (1..nr) is centred at ir dr
    int cosinePoints = 0;   // nt: point k (0..nt-1) stands at -1 + k dc
    float cosineSpacing = 0;
    Matrix3 metric;         // the dot products and distances are taken with it
};

// nr = rmax / dr rounded (at most 250), nt = the points asked (at most 180) and dc = 2/(nt - 1).
// The caller has checked that dr and rmax are positive and finite and that nt >= 2.
PairAngleSetup PairAngleGrid(float rMax, float dr, int cosinePoints);

struct PairAngleCounts {
    std::vector<std::int64_t> histogram;  // H(ir, k): k fastest, ir from 1
    std::int64_t centralAtoms = 0;        // central atoms that had a direction atom
    std::int64_t withoutDirection = 0;    // central atoms left out: no direction atom within rmax

    std::int64_t operator()(int ir, int k, int cosinePoints) const
    {
        return histogram[static_cast<std::size_t>(ir - 1) * cosinePoints + k];
    }
};

// Adds one configuration (the grid is built over its box): for every central atom with a
// direction atom within rmax, each neighbour at distance r with difference v lands in bin
// ir = r/dr and point k = (cos + 1)/dc (both rounded, halves away from zero), cos = u.v/r
// limited to [-1, 1], u being the unit vector to the nearest direction atom (the first found
// of equally near ones). Neighbours of no bin (ir = 0 or beyond nr) are dropped. More than
// 1000 atoms of either list end the program with a message naming the atom.
void AddPairAngles(std::span<const float> coordinates, int atoms, const Matrix3& box, bool truncated,
                   const PairAngleSetup& setup, PairAngleCounts& counts, int threads = 0);

// G(ir, k) = H(ir, k) / D(ir), twice that at the two end points, with
// D(ir) = M (ir^2 + 1/12) Nc Nn 2 pi dc dr^3 / V, where M Nc is the number of central atoms
// counted over the configurations. Values that would divide by 0 are 0, with a note.
std::vector<float> NormalisePairAngles(const PairAngleCounts& counts, const PairAngleSetup& setup, int configurations,
                                       int neighbourAtoms, float volume, std::vector<std::string>& notes);
