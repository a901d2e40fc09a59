#pragma once
// The flat polygon in which a plane cuts a parallelepiped cell, lit like any polygon, opaque
// or screened, optionally outlined.
#include "viewer/render/Slice.h"

#include <array>

// Draws the section of the cell (P0, P1, P2, P3) by the plane through `point` with `normal`
// (any length); outline < 0 draws no outline; screen 0 is opaque, 1..3 a screen mode.
void DrawSection(const Point3& eye, const SliceCell& cell, int first, int last, const Point3& light,
                 const Point3& normal, const Point3& point, int outline, int screen);

// Puts the flagged cut points in angular order about their centroid in the plane of unit
// normal n (the first flagged point first, equal angles in edge order) into `polygon`,
// and outlines them when outline >= 0. Gives the number of points ordered.
int SortSectionPoints(const Point3& eye, const CutFlags& flags, const CutPoints& points, CutPoints& polygon,
                      const Point3& n, int outline);
