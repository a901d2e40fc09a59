#pragma once
// Relief surfaces: a 2-D grid of values laid over a base parallelogram and raised along its
// normal in proportion to each value's place in a range, drawn as a lit landscape with
// colour bands that follow the height.
//
// Value (i, j), i = 0..Nx, j = 0..Ny, is element i + (Nx + 1) j and stands over
// P0 + (i/Nx) A + (j/Ny) B with A = P1 - P0, B = P2 - P0.
#include "viewer/render/Primitives.h"

#include <array>
#include <span>

using ReliefBase = std::array<Point3, 3>;  // P0, P1, P2

// Draws the relief of values low..high in a box `height` tall, colours first..last cut into
// `bands` ramps (one ramp when bands <= 1).
void DrawReliefSurface(const Point3& eye, const ReliefBase& base, std::span<const float> values, int Nx, int Ny,
                       float low, float high, float height, int first, int last, int bands, const Point3& light,
                       bool shine);

// The corners of square (i, j) (upper grid indices 1..Nx, 1..Ny) in points 0..3, point 4
// repeating point 0 and point 7 the centre, raised by the held height fraction of each value.
void ReliefSquarePoints(int i, int j, std::span<const float> values, int Nx, int Ny, float low, float range,
                        const Point3& A, const Point3& B, const Point3& H, const Point3& O,
                        std::array<Point3, 8>& points);

// The surface normal at grid position (u, v) from slopes between neighbouring grid points,
// scales (-Nx, -Ny, 1 / range).
void ReliefNormal(std::span<const float> values, int Nx, int Ny, float u, float v, const Point3& A, const Point3& B,
                  const Point3& H, float& nx, float& ny, float& nz, const std::array<float, 3>& scales);

// The grid points around position i0 + f whose half-step slopes bracket it, and the weight
// of the upper slope; beyond the grid the neighbour comes from the far end.
void HalfStepNeighbours(int i0, float f, int n, int& im, int& i1, int& ip, float& g);
