#pragma once
// The camera and the simplest primitives. The eye is at z > 0, the picture plane is z = 0
// and everything drawn lies behind it; a pixel takes a new depth only when it is strictly
// nearer the eye (larger z) than the stored one.
#include "viewer/render/FrameBuffer.h"

#include <span>

// Central projection of a point onto the plane z = 0 (window coordinates).
void ProjectPoint(const Point3& eye, float x, float y, float z, float& px, float& py);

// The brightness 0..1 of a lit point of a surface with outward normal point - centre.
void SurfaceBrightness(const Point3& eye, const Point3& centre, const Point3& light, const Point3& point,
                       float diffuseFactor, float mirrorFactor, float guard, bool shine, float& brightness);

// A lit sphere by exact ray intersection per pixel. cx, cy and cr, the centre and mean
// radius of its outline in window units, are written only when the outline overlaps the window.
void DrawSphere(const Point3& eye, const Point3& centre, float radius, int first, int last, const Point3& light,
                bool shine, float& cx, float& cy, float& cr);

// A straight line in one colour, dashed when bit 0 of `dashed` is set.
void DrawLine(const Point3& eye, const Point3& a, const Point3& b, int colour, int dashed);

// A flat, lit, convex polygon of 3..400 vertices (in order around it), with a depth per pixel
// that is exact in perspective. One colour serves the whole polygon: first + b (last - first)
// with b the cosine between its normal, turned to face the eye, and the reversed light.
void DrawPolygon(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                 const Point3& light);

// The sines and cosines of m angles from 0 to 2 halfTurn in equal steps, and factor, the
// length of a side's mid-point radius over the sum of its two end radii. Nothing is computed
// again while valid is set and cachedCount = m; the caller keeps the tables and factor.
void RingAngles(bool& valid, int& cachedCount, int m, std::span<float> sines, std::span<float> cosines,
                float halfTurn, float& factor);

// A lit cylinder from a to b of `sides` quadrilaterals, with the end cap that faces the eye
// when caps is set; with sides <= 2 a plain line in colour last.
void DrawRod(const Point3& eye, const Point3& a, const Point3& b, float radius, int first, int last,
             const Point3& light, int sides, bool caps);

// A lit cone from a base disc about `base` to `apex`, of `sides` triangles, with the base
// disc when it faces the eye.
void DrawCone(const Point3& eye, const Point3& base, const Point3& apex, float radius, int first, int last,
              const Point3& light, int sides);
