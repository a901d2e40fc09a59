#pragma once
// Density maps of one atom type inside the unit cell: every atom, and optionally every image
// of it under the operations and centring translations of a space group, folded into the
// cell and counted in a box of bins around a chosen centre (fractional coordinates).
#include "config/Box.h"
#include "config/SpaceGroup.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The images of a position: operation s and centring vector k give R_s p + t_s + c_k.
struct CellSymmetry {
    std::vector<Matrix3> rotations;
    std::vector<std::array<float, 3>> translations;
    std::vector<std::array<float, 3>> centrings;
};

// One operation (the identity) and one zero centring vector.
CellSymmetry IdentitySymmetry();
// The operations and centring vectors of a group read from the table.
CellSymmetry SymmetryOfGroup(const SpaceGroup& group);

// The plotted box: it spans centre - fraction/2 to centre + fraction/2 on each axis
// (fractions of the cell edges), wrapping across the cell edges, in `bins` bins per axis.
struct CellBox {
    std::array<int, 3> bins{1, 1, 1};
    std::array<float, 3> centre{};
    std::array<float, 3> fraction{1, 1, 1};
};

// The bin (from 1) of fractional coordinate u on axis `axis`, or 0 when it falls outside
// the plotted box. u is first reduced into [0, 1), then taken within half a cell of the
// centre.
int CellBin(float u, const CellBox& box, int axis);

struct CellCounts {
    std::array<int, 3> bins{};
    std::vector<std::int32_t> counts;  // x bin slowest, z bin fastest
    std::int64_t total = 0;            // images counted in the box

    explicit CellCounts(const CellBox& box);
    std::int32_t& At(int bx, int by, int bz)  // bins from 1
    {
        return counts[(static_cast<std::size_t>(bx - 1) * bins[1] + (by - 1)) * bins[2] + (bz - 1)];
    }
    std::int32_t Maximum() const;
};

// Counts the images of the atoms (reduced coordinates in [-1, 1), three per atom): the
// fractional position is p = (r + 1)/2 - offset.
void CountCellImages(std::span<const float> reduced, const std::array<float, 3>& offset, const CellSymmetry& symmetry,
                     const CellBox& box, CellCounts& counts);

// The fractional coordinates of the centre of bin (bx, by, bz), from 1.
std::array<float, 3> BinCentre(const CellBox& box, int bx, int by, int bz);
