#pragma once
// Lit ellipsoids by exact ray intersection per pixel, with optional lines along the three
// principal sections.
#include "viewer/render/Primitives.h"

#include <array>

using EllipsoidAxes = std::array<Point3, 3>;  // the three semi-axis vectors

// The quadric (X - c)' Q (X - c) = 1 as Qxx, Qyy, Qzz, Qxy, Qyz, Qzx.
using Quadric = std::array<double, 6>;

// Draws the ellipsoid in colours first..last; `line` >= 0 marks the principal sections in
// that colour within `width` degrees. cx, cy and cr (centre and mean radius of the outline)
// are written only when something may be drawn.
void DrawEllipsoid(const Point3& eye, const Point3& centre, const EllipsoidAxes& axes, int first, int last,
                   const Point3& light, bool shine, int line, float width, float& cx, float& cy, float& cr);

// Brightness of a surface point; 10 when it lies on a principal section (line >= 0).
void EllipsoidBrightness(const Point3& eye, const Point3& centre, const Point3& light, const Point3& point,
                         float light2, const Quadric& Q, float guard, bool shine, float& brightness,
                         const EllipsoidAxes& unitAxes, int line, float lineCosine);
