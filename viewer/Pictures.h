#pragma once
// CellScope's drawing of a configuration: the displayed cell's edges, one lit sphere per shown
// atom and one rod per bonded pair, in view coordinates of the scene (folded into the displayed
// cell, zScreen added) and into the renderer's frame buffer.
#include "viewer/Scene.h"

#include <vector>

// The twelve edges of the displayed cell and, with box labels, the letters o, a, b, c.
void PlotBox(const Scene& scene);
// Writes " Type:" and the shown types on one line; one sphere per shown atom (in the slice).
void PlotAtoms(const Scene& scene, const std::vector<Vector3>& positions);
// One rod per pair of a bond entry whose plain distance between the folded view positions lies
// in the entry's window (bounds included); pairs are found through a cell list and drawn in
// the order of the all-pairs loop (atoms of the lower type ascending, partners ascending).
void PlotBonds(const Scene& scene, const std::vector<Vector3>& positions);

// The faces of coordination polyhedra of each polyhedron entry (centre: the lower type,
// ligands: the higher), each drawn as found with its edges as rods. An edge rod equal to one
// already drawn in this call (same two atoms in the same order) is skipped: with the strict
// depth test it cannot change a pixel. A centre with more than kMaxLigands ligands keeps the
// first ones in atom order; one warning line per call says so.
inline constexpr int kMaxLigands = 30;
void PlotPolyhedra(const Scene& scene, const std::vector<Vector3>& positions);

// The first and one past the last atom index (from 0) of type t (from 1).
struct TypeRange {
    int first = 0, end = 0;
};
TypeRange AtomsOfType(const ConfigRecord& config, int t);

// For each atom i of `from` (ascending), the atoms j of `to` with j in [max(toFirst, minJ(i)), toEnd)
// whose squared distance lies in [r2min, r2max], ascending: visit(i, j). A cell list over
// the points finds the candidates; the result is the all-pairs loop's, in its order.
class PairWindowSearch {
public:
    PairWindowSearch(const std::vector<Vector3>& points, int toFirst, int toEnd, float rmax,
                     const std::vector<bool>* allowed);
    // The partners of point i (excluding i itself), ascending, with their squared distance in the window.
    void Partners(int i, int jFrom, float r2min, float r2max, std::vector<int>& out) const;

private:
    const std::vector<Vector3>& points_;
    const std::vector<bool>* allowed_;
    int first_, end_;
    float cell_ = 1, lo_[3]{}, n_[3]{};
    int nx_ = 1, ny_ = 1, nz_ = 1;
    bool all_ = true;  // one cell: every atom is a candidate
    std::vector<int> start_, items_;
    int CellIndex(float v, int axis) const;
};
