#pragma once
// NeighbourDensity's science: the difference vectors between the atoms of two types,
// histogrammed on a grid aligned with the box edges and centred on the origin, each vector
// folded together with its inverse into the half on the positive side of the third axis.
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "config/Box.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct PairVectorGrid {
    std::array<int, 3> bins{};        // nb1, nb2, nb3: offsets -nb..nb (third axis 0..nb3)
    std::array<float, 3> fraction{};  // f_k: the covered fraction of each half-edge, at most 1

    std::array<int, 3> Counts() const { return {2 * bins[0] + 1, 2 * bins[1] + 1, bins[2] + 1}; }
    std::size_t Size() const
    {
        const auto n = Counts();
        return static_cast<std::size_t>(n[0]) * n[1] * n[2];
    }
    // The cell of offsets (u, v, w), w >= 0, in the order of the file (third index fastest).
    std::size_t Index(int u, int v, int w) const
    {
        return (static_cast<std::size_t>(u + bins[0]) * (2 * bins[1] + 1) + (v + bins[1])) * (bins[2] + 1) + w;
    }
};

// The covered fraction of a half-edge of length `halfEdge`: dmax / |b|, lowered to 1.
float CoveredFraction(float largestDistance, float halfEdge);

// Adds the difference vectors x_i - x_j of atoms i (from 0) in [firstA, endA) and j in
// [firstB, endB) with j > i to `counts` (grid.Size() cells): each vector in the cell
// nint(d_k nb_k / f_k) when that lies within the grid, w > 0 as it is, w < 0 inverted,
// w = 0 at both (u, v, 0) and (-u, -v, 0). The plain minimum-image fold, on all cores; the
// counts are the same on any number of threads.
void AddPairVectors(std::span<const float> coordinates, int firstA, int endA, int firstB, int endB,
                    const PairVectorGrid& grid, std::vector<std::int64_t>& counts, int threads = 0);

// The same counts for atoms of a box with half-edge vectors `box` (as columns), visiting only
// the pairs near enough to reach the grid, through the pair search.
void AddNearPairVectors(std::span<const float> coordinates, int firstA, int endA, int firstB, int endB,
                        const PairVectorGrid& grid, const Matrix3& box, std::vector<std::int64_t>& counts,
                        int threads = 0);

// The centred density-grid file of a set: the mean count per cell and configuration, the
// edge vectors 2 f1 b1, 2 f2 b2 and 2 f3 b3 (nb3 + 1)/(2 nb3 + 1) from the half-edge vectors
// of `box`.
DensityGrid PairVectorDensity(const std::vector<std::int64_t>& counts, const PairVectorGrid& grid,
                              const Matrix3& box, int configurations, const std::string& title);
