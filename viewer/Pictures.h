#pragma once
// CellScope's drawing of a configuration: the displayed cell's edges, one lit sphere per shown
// atom and one rod per bonded pair, in view coordinates of the scene (folded into the displayed
// cell, zScreen added) and into the renderer's frame buffer.
#include "viewer/Scene.h"

#include <cmath>
#include <span>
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
// depth test it cannot change a pixel. A ligand at the place of an earlier one of the same
// centre (within kSamePlace, as the atoms of a supercell folded into a smaller displayed cell
// are) is that corner again and is left out. A centre with more than kMaxLigands ligands keeps
// the first ones in atom order; one warning line per call says so. Before a face search that
// may take long, a line says what is being searched.
inline constexpr int kMaxLigands = 30;
inline constexpr float kSamePlace = 1e-3f;
void PlotPolyhedra(const Scene& scene, const std::vector<Vector3>& positions);

// The faces of one coordination polyhedron: closed rings of 3 to 6 ligands whose consecutive
// members lie within the ligand window (squared distances l2min..l2max, bounds included) and
// whose members from the fourth on lie within 0.05 of the plane of the first three (the
// plane's distance over the edge's length). Face(ring) gets every ring as indices into the
// ligand list, in the order of the nested search over all ligands (first pair ascending, each
// further member ascending); a face is met once from each starting pair and direction. The
// search walks the window pairs found once beforehand, so ligands that share no face cost
// nothing beyond that.
class PolyhedronFaceSearch {
public:
    PolyhedronFaceSearch(std::span<const Vector3> ligands, float l2min, float l2max);
    // The steps of the search down to its fourth member: a measure of the time it takes.
    double Steps() const;
    template <class Face>
    void Search(Face&& face) const;

private:
    std::span<const Vector3> points_;
    float l2min_, l2max_;
    std::vector<int> start_, partners_;  // the window partners of ligand k: start_[k] .. start_[k + 1]
    bool InWindow(const Vector3& s) const
    {
        const float d2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
        return l2min_ <= d2 && d2 <= l2max_;
    }
};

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

template <class Face>
void PolyhedronFaceSearch::Search(Face&& face) const
{
    constexpr float kCoplanar = 0.05f;
    const int n = static_cast<int>(points_.size());
    const auto P = [&](int k) -> const Vector3& { return points_[static_cast<std::size_t>(k)]; };
    const auto difference = [](const Vector3& a, const Vector3& b) { return Vector3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto partners = [&](int k) {
        const std::size_t from = static_cast<std::size_t>(start_[static_cast<std::size_t>(k)]);
        const std::size_t to = static_cast<std::size_t>(start_[static_cast<std::size_t>(k) + 1]);
        return std::span<const int>(partners_.data() + from, to - from);
    };
    const auto inPlane = [&](const Vector3& u, const Vector3& s) {
        return std::fabs(dot(u, s)) / std::sqrt(dot(s, s)) <= kCoplanar;
    };
    int ring[6];
    for (int a = 0; a < n; ++a)
        for (int b : partners(a)) {
            if (b < a) continue;
            const Vector3 s1 = difference(P(a), P(b));
            for (int c : partners(b)) {
                if (c == a) continue;
                const Vector3 s2 = difference(P(b), P(c));
                Vector3 u{s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2], s1[0] * s2[1] - s1[1] * s2[0]};
                const float length = std::sqrt(dot(u, u));
                for (float& x : u) x /= length;
                for (int e : partners(c)) {
                    if (e == b) continue;
                    if (e == a) {
                        ring[0] = a, ring[1] = b, ring[2] = c;
                        face(std::span<const int>(ring, 3));
                        continue;
                    }
                    if (n < 4 || !inPlane(u, difference(P(c), P(e)))) continue;
                    for (int f : partners(e)) {
                        if (f == b || f == c) continue;
                        if (f == a) {
                            ring[0] = a, ring[1] = b, ring[2] = c, ring[3] = e;
                            face(std::span<const int>(ring, 4));
                            continue;
                        }
                        if (n < 5 || !inPlane(u, difference(P(e), P(f)))) continue;
                        for (int g : partners(f)) {
                            if (g == e || g == b || g == c) continue;
                            ring[0] = a, ring[1] = b, ring[2] = c, ring[3] = e, ring[4] = f;
                            if (g == a) {
                                face(std::span<const int>(ring, 5));
                                continue;
                            }
                            if (n >= 6 && inPlane(u, difference(P(f), P(g))) && InWindow(difference(P(g), P(a)))) {
                                ring[5] = g;
                                face(std::span<const int>(ring, 6));
                            }
                        }
                    }
                }
            }
        }
}
