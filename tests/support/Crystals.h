#pragma once
// The small named crystals the tests build: simple cubic lattices and rock salt on a grid of
// spacing 1 in a box of n cells per edge, as reduced coordinates (three floats an atom, each
// in -1..1). Grid index k of n along an edge sits at 2 (k + offset) / n - 1: offset 1/4 keeps
// every point off the box faces with exact reduced differences (the usual choice), 1/2 puts
// the points at the cell centres, 0 at the cell corners. The first index runs slowest, the
// last fastest; rock salt lists type 1 (a + b + c even) first, then type 2 (odd). Every
// expected value of the tests that use them rests on this order and on these coordinates.
#include <array>
#include <cstddef>
#include <vector>

namespace crystals {

constexpr float kQuarterOffset = 0.25f;
constexpr float kCentredOffset = 0.5f;
constexpr float kCornerOffset = 0.0f;

// The reduced coordinate of grid index k of n along an edge.
inline float GridCoordinate(int k, int n, float offset = kQuarterOffset)
{
    return 2.0f * (static_cast<float>(k) + offset) / static_cast<float>(n) - 1.0f;
}

// n1 x n2 x n3 cells of one atom each (a box of n1 x n2 x n3 cells of edge 1).
inline std::vector<float> LatticeSites(int n1, int n2, int n3, float offset = kQuarterOffset)
{
    std::vector<float> xyz;
    xyz.reserve(3 * static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3));
    for (int a = 0; a < n1; ++a)
        for (int b = 0; b < n2; ++b)
            for (int c = 0; c < n3; ++c)
                xyz.insert(xyz.end(), {GridCoordinate(a, n1, offset), GridCoordinate(b, n2, offset),
                                       GridCoordinate(c, n3, offset)});
    return xyz;
}

// The simple cubic lattice of n^3 sites in a cube of edge n (half edge n / 2), one type.
inline std::vector<float> SimpleCubicSites(int n, float offset = kQuarterOffset)
{
    return LatticeSites(n, n, n, offset);
}

// Rock salt on the n^3 sites of the simple cubic lattice: type 1 on a + b + c even, type 2 on
// the odd ones, type 1 first. Unlike neighbours at 1 (6), like at sqrt 2 (12), unlike at
// sqrt 3 (8), like at 2 (6) for an even n.
inline std::vector<float> RockSaltSites(int n, float offset = kQuarterOffset)
{
    std::vector<float> xyz;
    for (int parity : {0, 1})
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c)
                    if ((a + b + c) % 2 == parity)
                        xyz.insert(xyz.end(), {GridCoordinate(a, n, offset), GridCoordinate(b, n, offset),
                                               GridCoordinate(c, n, offset)});
    return xyz;
}

// The atoms of each type of RockSaltSites(n): the even sites, then the odd ones.
inline std::vector<int> RockSaltCounts(int n)
{
    const int sites = n * n * n;
    return {(sites + 1) / 2, sites / 2};
}

// A point in units of the cubic cell edge.
using CellPoint = std::array<double, 3>;
// The face-centred cubic basis, in the two orders the tests use.
constexpr std::array<CellPoint, 4> kFaceCentredBasis{{{0, 0, 0}, {0, .5, .5}, {.5, 0, .5}, {.5, .5, 0}}};
constexpr std::array<CellPoint, 4> kFaceCentredBasisXYFirst{{{0, 0, 0}, {.5, .5, 0}, {.5, 0, .5}, {0, .5, .5}}};

// Rock salt as cells^3 conventional cells, in units of the cell edge: type 1 on the
// face-centred lattice, type 2 on it shifted by (1/2, 0, 0) (left out when types is 1); atoms
// by type, then cell (i, j, k, the last fastest), then basis point. Every value is a multiple
// of 1/2, exact in float and double.
inline std::vector<CellPoint> RockSaltCellPoints(int cells, const std::array<CellPoint, 4>& basis, int types = 2)
{
    std::vector<CellPoint> points;
    for (int type = 0; type < types; ++type)
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k)
                    for (const CellPoint& b : basis)
                        points.push_back({double(i) + b[0] + (type == 1 ? 0.5 : 0.0), double(j) + b[1], double(k) + b[2]});
    return points;
}

// RockSaltCellPoints(cells, kFaceCentredBasis) as reduced coordinates of the cube of
// `cells` cells per edge (half edge: the cell edge times cells / 2); a coordinate of 1 is
// folded to -1.
inline std::vector<float> RockSaltCellSites(int cells)
{
    const float n = static_cast<float>(cells);
    std::vector<float> xyz;
    for (const CellPoint& p : RockSaltCellPoints(cells, kFaceCentredBasis))
        for (double v : p) xyz.push_back(2 * (static_cast<float>(v) / n) - 1);
    for (float& v : xyz)
        if (v >= 1.0f) v -= 2.0f;
    return xyz;
}

}  // namespace crystals
