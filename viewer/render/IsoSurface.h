#pragma once
// Iso-surfaces of a 3-D grid of values inside a parallelepiped cell: a marching-cubes walk
// whose triangles are scan-converted in perspective and shaded with normals interpolated
// from the grid's central differences; the capped form also fills the faces of the cell
// that the eye sees where they lie at or above the level; the screened forms leave a fixed
// pixel pattern untouched.
//
// The cell and grid are those of the density slices (viewer/render/Slice.h): value (i, j, k)
// is element i + (N1 + 1)(j + (N2 + 1) k) and lies at P0 + (i/N1) E1 + (j/N2) E2 + (k/N3) E3.
// A corner value equal to the level counts as at or above it; an edge whose corners fall on
// different sides of that rule is crossed, at the fraction |v start| / (|v start| + |v end|).
#include "viewer/render/Slice.h"

#include <array>
#include <span>
#include <vector>

// What the surface entries hand to their polygon fill: set by each call of an iso-surface
// entry, the corner normals once per cell that holds surface.
struct SurfaceShading {
    std::array<Point3, 8> cornerNormals{};
    // Row k: 0.99999 Nk / det (El x Em), (k, l, m) cyclic; its dot product with a point less
    // the grid origin is 0.99999 times the point's grid coordinate along axis k.
    std::array<Point3, 3> gridFraction{};
    Point3 origin{};  // the origin corner (corner 1) of the cell being drawn
    float light2 = 0;  // squared length of the light vector
    float first = 0;   // the first colour index
    float span = 0;    // last - first
};

// The process-wide shading state of the surface fill.
SurfaceShading& CurrentSurfaceShading();

// A cell's crossing points: the cell origin plus offset + fraction x direction, per edge.
struct CubeEdgeGeometry {
    std::array<Point3, 12> offsets{}, directions{};
};

// The polygons of one cell: up to four, each a list of 3..6 edge numbers.
struct CubePolygons {
    int count = 0;
    std::array<std::array<int, 6>, 4> edges{};
    std::array<int, 4> sizes{};
};

// The polygons for the minority corners (ascending, `minority` of them, 1..4).
CubePolygons ChooseCubePolygons(std::span<const int> corners, int minority);

// Draws the surface of `level` with colours first..last. Nothing is drawn unless the whole
// cell lies behind the picture plane, the grid holds (N1 + 1)(N2 + 1)(N3 + 1) values and
// some value lies strictly above the level.
void DrawIsoSurface(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2, int N3,
                    float level, int first, int last, const Point3& light, bool shine);

// The same surface with the cut faces of the cell filled and every pixel screened by the
// pattern of `screen` (1..3, held to that range).
void DrawCappedIsoSurface(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2,
                          int N3, float level, int first, int last, const Point3& light, bool shine, int screen);

// none is false when some of the first `count` values is strictly greater than the level.
void AnyValueAbove(std::span<const float> values, long count, float level, bool& none);

// Splits a cell's corners (values less the level) into the minority side; fractions are
// indexed by edge (0..11) and written for crossed edges only.
void ClassifyCube(const std::array<float, 8>& v, std::array<int, 4>& corners, std::array<float, 12>& fractions,
                  int& minority, int& crossed);

// The corner normals of cell (i, j, k) from central differences of the grid, neighbours
// beyond the grid read from its far end (index -1 from N, N + 1 from 0).
void CornerNormals(std::span<const float> values, int N1, int N2, int N3, int i, int j, int k,
                   const std::array<float, 3>& scales, const Point3& E1, const Point3& E2, const Point3& E3,
                   std::array<Point3, 8>& normals);

// Draws one cell's polygons as triangles (fans about the vertex mean beyond three vertices)
// through the surface fill, screened when screen is 1..3 (0: opaque).
void DrawCubeSurface(const Point3& origin, const CubeEdgeGeometry& geometry, int minority,
                     std::span<const int> corners, const std::array<float, 12>& fractions, const Point3& eye,
                     const Point3& light, bool shine, int screen = 0);

// One convex polygon of 3..10 vertices, shaded with its plane normal or (smooth) the
// interpolated corner normals, in the colours of the shading state.
void FillSurfacePolygon(const Point3& eye, int n, std::span<const Point3> vertices, bool shine, const Point3& light,
                        bool smooth);
// The same, leaving the pixels that the screen mode passes over untouched.
void FillScreenedPolygon(int screen, const Point3& eye, int n, std::span<const Point3> vertices, bool shine,
                         const Point3& light, bool smooth);

// The corner normals of a cell blended trilinearly at a point, by the point's place in that
// cell (origin: the cell's corner 1), held to the cell: a point on a face shared with the
// next cell takes this cell's normals at that face, never the far face's.
void InterpolateNormal(float x, float y, float z, const Point3& origin, const std::array<Point3, 3>& gridFraction,
                       const std::array<Point3, 8>& normals, float& nx, float& ny, float& nz);

// Brightness 0..1 of a point with normal n: the diffuse cosine, or with shine the squared
// cosine between the mirrored light and the way to the eye.
void NormalBrightness(const Point3& eye, float x, float y, float z, float nx, float ny, float nz, const Point3& light,
                      float light2, bool shine, float& brightness);

// A face square's code (bit c - 1 set for corner c at or above the level) and the fractions
// of its crossed sides.
void ClassifySquare(const std::array<float, 4>& v, int& code, std::array<float, 4>& fractions);

// The part of the square X, X + A, X + A + B, X + B at or above the level, flat-lit.
void FillCapSquare(const Point3& X, const Point3& A, const Point3& B, int code, const std::array<float, 4>& fractions,
                   const Point3& eye, const Point3& light, bool shine);
void FillScreenedCapSquare(const Point3& X, const Point3& A, const Point3& B, int code,
                           const std::array<float, 4>& fractions, const Point3& eye, const Point3& light, bool shine,
                           int screen);

// For each axis pair p (faces spanned by E(p) and E(p mod 3 + 1)), the grid index along the
// third axis of the face that is capped: 0 for the face through P0, N for the opposite one,
// -1 when neither faces the eye by a cosine above 0.001.
std::array<int, 3> CappedFaces(const Point3& eye, const SliceCell& cell, const std::array<int, 3>& counts);
