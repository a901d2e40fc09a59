#pragma once
// The camera and the simplest primitives. The eye is at z > 0, the picture plane is z = 0
// and everything drawn lies behind it; a pixel takes a new depth only when it is strictly
// nearer the eye (larger z) than the stored one.
#include "viewer/render/FrameBuffer.h"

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
