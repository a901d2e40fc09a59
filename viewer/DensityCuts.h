#pragma once
// CellScope's density cuts: the atoms of the shown types binned into a periodic grid of one
// unit cell (GRID points along each edge, optionally every symmetry image), or a loaded
// histogram (optionally averaged over the group's rotations), drawn as a colour map on the CUT
// plane with automatic colour limits and the colour key.
#include "viewer/Scene.h"

#include <vector>

// The largest binning grid GRID takes: (ma + 1)(mb + 1)(mc + 1) points, 64 MiB of values
// (GRID 255 255 255 is the largest cube).
constexpr long long kMaxGridPoints = 16777216;

// The number of points of GRID ma mb mc (each at least 1), or -1 beyond kMaxGridPoints; no
// product can overflow on the way.
long long GridPoints(int ma, int mb, int mc);

// Values G(i, j, k), i = 0..ma, j = 0..mb, k = 0..mc, i fastest.
struct BinningGrid {
    int ma = 0, mb = 0, mc = 0;
    std::vector<float> values;
    void Allocate(int a, int b, int c);
    float& at(int i, int j, int k)
    {
        return values[static_cast<std::size_t>(i + (ma + 1) * (j + (mb + 1) * k))];
    }
};

// The command loop's one grid.
BinningGrid& TheBinningGrid();

void BinTypeDensity(const Scene& scene, BinningGrid& grid, const std::vector<Vector3>& positions, int t, bool clear);
float ClosePeriodicGrid(BinningGrid& grid);
// Negative limits are automatic: from gmax, or from the other limit.
void AutomaticLimits(float& low, float& high, float gmax);
// Images per atom when symmetrizing: operations times centring vectors (at least 1).
int SymmetryImages(const Scene& scene);
// The histogram averaged over the rotations (operation 1, the identity, skipped); the running
// maximum goes to maxValue. H(centre) is set to 0 first.
std::vector<float> AverageHistogram(Scene& scene);

void PlotDensityCut(Scene& scene, BinningGrid& grid, const std::vector<Vector3>& positions);
void PlotHistogramCut(Scene& scene);

// Iso-surfaces: one per shown type at its DENSITY level (automatic: its grid maximum / e), or
// the histogram's at HDENSITY (and, without SYMMETRIZE, a second one at the second level).
void PlotDensitySurface(Scene& scene, BinningGrid& grid, const std::vector<Vector3>& positions);
void PlotHistogramSurface(Scene& scene);
