#pragma once
// Site location: the atoms of one type near the symmetry-equivalent positions of a Wyckoff
// site, after the configuration has been folded into one cell (the unit cell of an
// na x nb x nc supercell, or a cell given by a transformation matrix). Each atom goes to the
// nearest position inside a spherical or cylindrical shell.
#include "config/Box.h"
#include "config/SpaceGroup.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

// The unit cell of an na x nb x nc supercell: each reduced coordinate x of axis k becomes
// ((x + 1) n_k mod 2) - 1, and box vector k is divided by n_k.
void FoldToUnitCell(std::span<float> coordinates, Matrix3& box, const std::array<int, 3>& cells);

// The cell of the matrix M (unit-cell fractions to the new cell's fractions): s = (x + 1)/2,
// u = M s, the new coordinate 2 ((u - o + 10) mod 1) - 1; the box becomes B M^-1. Returns
// false, changing nothing, when M cannot be inverted.
bool FoldToMatrixCell(std::span<float> coordinates, Matrix3& box, const Matrix3& m, const std::array<float, 3>& origin);

// M(i, j) = n_j A(i, j) / q for the matrix A as given (column by column) and the divisor q.
Matrix3 CellMatrix(const Matrix3& a, float divisor, const std::array<int, 3>& cells);

// The positions of the site (index from 1) whose first position is `first` (unit-cell
// fractions), in reduced coordinates of the cell: per operation code in order, per centring
// vector in order, 2 ((R x + t + c + 1) mod 1) - 1.
std::vector<std::array<float, 3>> EquivalentPositions(const SpaceGroup& group, int site,
                                                      const std::array<float, 3>& first);

struct SiteShell {
    enum class Kind { None, Sphere, Cylinder } kind = Kind::None;
    float maxDisplacement = 0;       // sphere
    std::array<float, 3> axis{};     // cylinder: reduced, with axis' G axis = 1
    float maxAlong = 0, maxAcross = 0;
};

// The tube direction as typed in unit-cell units, taken to the folded cell's units by `toCell`
// (the identity when the box was folded to the unit cell, A/q for a cell given by the matrix
// A and divisor q) and scaled to unit length by that cell's metric. Returns false for a
// direction of zero length.
bool TubeAxis(const std::array<float, 3>& direction, const Matrix3& toCell, const Matrix3& metric,
              std::array<float, 3>& axis);

struct SiteResult {
    std::vector<std::array<float, 3>> places;  // refined (ideal until refined)
    std::vector<int> counts;
    std::vector<std::array<double, 3>> sums;   // displacements of the atoms assigned
    std::vector<std::pair<int, int>> found;    // (atom from 1, position from 1) in the order found
};

// Assigns atoms first..last (from 1) to the nearest candidate position (lowest on ties) and
// refines the places by the mean displacements less their overall mean.
SiteResult LocateAtoms(std::span<const float> coordinates, int first, int last, const Matrix3& metric,
                       const SiteShell& shell, const std::vector<std::array<float, 3>>& positions);
