#pragma once
// Plane sections of a parallelepiped cell, coloured pixel by pixel with a 3-D grid of values
// interpolated where each pixel's ray meets the plane.
//
// The cell is its origin corner O and the three corners O + a1, O + a2, O + a3. Grid value
// V(i, j, k), i = 0..N1, j = 0..N2, k = 0..N3 with i fastest, sits at
// O + (i/N1) a1 + (j/N2) a2 + (k/N3) a3: the last layer in each direction is the far face.
#include "viewer/render/Primitives.h"

#include <array>
#include <span>

using SliceCell = std::array<Point3, 4>;  // O, O + a1, O + a2, O + a3
inline constexpr int kCellEdges = 12;
using CutFlags = std::array<bool, kCellEdges>;
using CutPoints = std::array<Point3, kCellEdges>;

// Draws the section of the cell by the plane through `point` with `normal` (any length),
// values low..high mapped onto the colours first..last, outlined in colour `outline` unless
// it is negative.
void DrawDensitySlice(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2,
                      int N3, float low, float high, int first, int last, const Point3& normal, const Point3& point,
                      int outline);

// Where the plane through P with unit normal (nx, ny, nz) cuts the edge A..B. X is written
// and count raised when it is cut; a cut at z >= 0 sets count to -1000.
void CutEdgeByPlane(const Point3& A, const Point3& B, float nx, float ny, float nz, const Point3& P, bool& cut,
                    Point3& X, int& count);

// Orders the cut points by angle about their centroid in the plane, projects them into xs and
// ys in that order, outlines them when outline >= 0, and gives the depth tolerance of the fill.
void OrderSlicePoints(const Point3& eye, const CutFlags& cuts, const CutPoints& points, int count, float nx,
                      float ny, float nz, std::span<float> xs, std::span<float> ys, int outline, float& tolerance);

// The grid interpolated trilinearly at p (relative to O), as a fraction t of low..high held
// to 1e-5..0.99999. The rows of `inverse` (row by row) give p's fractional coordinates.
// t is not written when values holds fewer than (N1 + 1)(N2 + 1)(N3 + 1) numbers.
void SliceValue(const Point3& p, std::span<const float> values, int N1, int N2, int N3,
                const std::array<float, 9>& inverse, float low, float invRange, float& t);
