#pragma once
// See-through drawing: a fixed pattern of the pixel grid whose pixels a screened primitive
// passes over, leaving their depth and colour as they were.
//   mode 1: all but the pixels with column and row both even (three of four)
//   mode 2: the pixels whose column and row are both even or both odd (one of two)
//   mode 3: only the pixels with column and row both even (one of four)
// Columns and rows count from 1; mode 0 is opaque.
#include "viewer/render/Primitives.h"

#include <algorithm>
#include <span>

// A screen mode as given, held to 1..3.
inline int ScreenMode(int screen) { return std::clamp(screen, 1, 3); }

inline bool ScreenDraws(int mode, int column, int row)
{
    const bool evenColumn = (column & 1) == 0, evenRow = (row & 1) == 0;
    switch (mode) {
    case 1: return !(evenColumn && evenRow);
    case 2: return evenColumn == evenRow;
    case 3: return evenColumn && evenRow;
    default: return true;
    }
}

// DrawPolygon and DrawSphere with a screen (held to 1..3).
void DrawScreenedPolygon(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                         const Point3& light, int screen);
void DrawScreenedSphere(const Point3& eye, const Point3& centre, float radius, int first, int last,
                        const Point3& light, bool shine, float& cx, float& cy, float& cr, int screen);

// The shared forms behind both: screen 0 draws every pixel.
void DrawPolygonWithScreen(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                           const Point3& light, int screen);
void DrawSphereWithScreen(const Point3& eye, const Point3& centre, float radius, int first, int last,
                          const Point3& light, bool shine, float& cx, float& cy, float& cr, int screen);
