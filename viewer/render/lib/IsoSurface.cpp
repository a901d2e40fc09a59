/*
 * Draws the surface where gridded 3-D values equal a level, as shaded triangles in the renderer's
 * depth and colour planes. Prepare checks the input and fills the shared SurfaceShading; WalkCells
 * then classifies each grid cell, looks up its polygons and hands them on as triangles.
 * FillSurface projects each polygon, tests depth per pixel and stores a shade. The capped form
 * first fills the cut faces turned to the eye. Smooth fills read the corner normals and origin
 * from the shared shading, so those must be set for the current cell before its polygons are
 * drawn.
 */
#include "viewer/render/IsoSurface.h"

#include "viewer/render/IsoSurfaceTables.h"
#include "viewer/render/PolygonScan.h"
#include "viewer/render/Screen.h"

#include <algorithm>
#include <cmath>

using namespace iso_tables;

namespace {

// Size of the projected-vertex arrays in FillSurface, which draws nothing for a polygon with more.
constexpr int kMostSurfaceVertices = 10;

// Geometry is worked in double and narrowed to the float Point3 at the end, which limits rounding
// in differences and cross products.
struct D3 {
    double x = 0, y = 0, z = 0;
};
inline D3 Of(const Point3& p) { return {p[0], p[1], p[2]}; }
inline D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Point3 ToPoint(const D3& a)
{
    return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}
inline bool Finite(const Point3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The number of grid values, or -1 when it would not fit a long.
long GridSize(int n1, int n2, int n3)
{
    // Counts are in cells, and each axis has one more grid point than cells: 2 x 2 x 2 cells need
    // 27 values. The product is formed in double so that it can't overflow before the test.
    const double size = (double(n1) + 1) * (double(n2) + 1) * (double(n3) + 1);
    return size > 1e15 ? -1 : static_cast<long>(size);
}

inline float Value(const float* values, int n1, int n2, int i, int j, int k)
{
    // The first index runs fastest. With n1 = n2 = 2, point (1, 2, 1) is at 1 + 3 * (2 + 3 * 1) =
    // 16. Nothing is range-checked here, so callers keep the indices within 0 to n.
    return values[i + (static_cast<long>(n1) + 1) * (j + (static_cast<long>(n2) + 1) * k)];
}

// The scan shared by every surface fill: plane normal or interpolated normals, with or
// without a screen.
void FillSurface(int screen, const Point3& eye, int n, std::span<const Point3> vertices, bool shine,
                 const Point3& light, bool smooth)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    if (n < 3 || n > kMostSurfaceVertices || static_cast<std::size_t>(n) > vertices.size()) return;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    // The picture plane is z = 0, with the eye in front at positive z and the object behind at
    // negative z. Writing the tests as negations also turns away NaN.
    if (!(ez > 0) || !Finite(eye)) return;
    float xs[kMostSurfaceVertices], ys[kMostSurfaceVertices];
    for (int i = 0; i < n; ++i) {
        const Point3& p = vertices[i];
        // Points on or before the picture plane have no place in the picture.
        if (!(p[2] < 0) || !Finite(p)) return;
        ProjectPoint(eye, p[0], p[1], p[2], xs[i], ys[i]);
    }
    const D3 v1 = Of(vertices[0]);
    // The normal comes from the two sides that meet at the first vertex, so the polygon is taken
    // to be flat. It is then turned towards the eye, which makes the result the same for either
    // winding order.
    D3 normal = Cross(v1 - Of(vertices[n - 1]), Of(vertices[1]) - v1);
    const D3 toEye = Of(eye) - v1;
    double h = Dot(normal, toEye);
    if (h < 0) {
        normal = normal * -1;
        h = -h;
    }
    // A degenerate polygon, or one whose plane holds the eye, would take depths at the eye.
    if (!(h > 1e-6 * std::sqrt(Dot(normal, normal) * Dot(toEye, toEye)))) return;

    const double ne = Dot(normal, Of(eye));
    const SurfaceShading& shading = CurrentSurfaceShading();
    const float flat[3] = {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    const int w = state.width;
    ScanConvexPolygon(xs, ys, n, n, [&](long index, double x, double y) {
        if (screen != 0 && !ScreenDraws(screen, static_cast<int>(index % w) + 1, static_cast<int>(index / w) + 1))
            return;
        // t is how far along the ray from the eye through the picture point (x, y, 0) the plane
        // lies, with 1 at the picture itself. For an eye at z = 10 and a plane z = -5 with normal
        // (0, 0, 1), h is 15 and ne is 10, so t = 1.5 and z = (1 - 1.5) * 10 = -5.
        const double t = h / (ne - x * normal.x - y * normal.y);
        const float z = static_cast<float>((1 - t) * ez);
        // Larger z is nearer the eye. The strict test means that at equal depth the first polygon
        // drawn keeps the pixel.
        if (!(z > depth[index])) return;
        depth[index] = z;
        const float px = static_cast<float>(ex + (x - ex) * t), py = static_cast<float>(ey + (y - ey) * t);
        // Without smoothing the plane's own normal shades the whole polygon; its length doesn't
        // matter, since NormalBrightness divides it out.
        float nx = flat[0], ny = flat[1], nz = flat[2];
        if (smooth)
            InterpolateNormal(px, py, z, shading.origin, shading.gridFraction, shading.cornerNormals, nx, ny, nz);
        float b = 0;
        NormalBrightness(eye, px, py, z, nx, ny, nz, light, shading.light2, shine, b);
        // Brightness 0 to 1 is spread over the shade range: with first 16 and span 32, a
        // brightness of 0.5 stores 32. The value stays fractional until WriteFrameBuffer dithers
        // it.
        depth[index + colourOffset] = shading.first + b * shading.span;
    }, true);
}

// The checks and state shared by the plain and capped surfaces.
struct Setup {
    D3 origin;
    // Edges are the sides of the whole grid as vectors; steps are the same vectors divided by the
    // cell counts.
    std::array<D3, 3> edges, steps;
    CubeEdgeGeometry geometry;
    std::array<float, 3> scales;
    std::array<int, 3> counts;
};

bool Prepare(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2, int N3,
             float level, int first, int last, const Point3& light, Setup& setup)
{
    // Every test comes before the shared shading is written, so a refused call leaves the shading
    // as it was.
    if (!Renderer().ready) return false;
    if (!(eye[2] > 1e-10f) || !Finite(eye)) return false;
    if (N3 < 1 || N1 < 1 || N2 < 1) return false;
    const float light2 = light[0] * light[0] + light[1] * light[1] + light[2] * light[2];
    if (!(light2 >= 1e-10f)) return false;
    const D3 p0 = Of(cell[0]);
    if (!Finite(cell[0]) || !(p0.z < 0)) return false;
    // Depth of the corner opposite P0, from the four given ones. With P0 at -10 and the others at
    // -8, -9 and -10 it is -27 + 20 = -7. Taking one edge off it below gives the remaining three
    // corners, so all eight are tested to be behind the picture.
    const double farZ = double(cell[1][2]) + cell[2][2] + cell[3][2] - 2 * p0.z;
    if (!(farZ < 0)) return false;
    for (int k = 0; k < 3; ++k) {
        if (!Finite(cell[k + 1])) return false;
        setup.edges[k] = Of(cell[k + 1]) - p0;
        if (!(cell[k + 1][2] < 0) || !(farZ - setup.edges[k].z < 0)) return false;
        if (Dot(setup.edges[k], setup.edges[k]) < 1e-20) return false;
    }
    const long size = GridSize(N1, N2, N3);
    if (size < 0 || values.size() < static_cast<std::size_t>(size)) return false;
    bool none = true;
    // A cheap way out: with no value above the level the cells need not be walked.
    AnyValueAbove(values, size, level, none);
    if (none) return false;
    const std::array<D3, 3>& e = setup.edges;
    // The determinant is the signed volume of the grid's box. Near zero the edges lie in one
    // plane, and the division below would fail.
    const double det = Dot(e[0], Cross(e[1], e[2]));
    if (!(std::fabs(det) >= 1e-20)) return false;

    setup.counts = {N1, N2, N3};
    SurfaceShading& shading = CurrentSurfaceShading();
    for (int k = 0; k < 3; ++k) {
        // A row of the inverse of the edge matrix, scaled to count grid cells: its dot product
        // with an offset gives the distance along edge k in cells. For perpendicular edges, one 2
        // long with 4 cells gives about 2 per unit, so an offset of 0.25 is half a cell. The
        // factor just under 1 keeps the far side inside the cell.
        const D3 row = Cross(e[(k + 1) % 3], e[(k + 2) % 3]) * (0.99999 * setup.counts[k] / det);
        shading.gridFraction[k] = ToPoint(row);
    }
    shading.origin = cell[0];
    shading.light2 = light2;
    shading.first = static_cast<float>(first);
    shading.span = static_cast<float>(last - first);

    // Keeps the sign of the level but holds its size off zero, because the scales divide by it.
    float signedLevel = std::max(std::fabs(level), 1e-10f);
    if (level < 0) signedLevel = -signedLevel;
    for (int k = 0; k < 3; ++k) {
        // The half belongs to a difference taken across two grid steps, and the count reduces a
        // whole edge vector to one step. The minus sign makes normals point towards falling values
        // when the level is positive; a negative level reverses them.
        setup.scales[k] = -0.5f / (static_cast<float>(setup.counts[k]) * signedLevel);
        setup.steps[k] = e[k] * (1.0 / setup.counts[k]);
    }
    setup.origin = p0;
    for (int edge = 0; edge < 12; ++edge) {
        D3 offset, direction;
        for (int k = 0; k < 3; ++k) {
            offset = offset + setup.steps[k] * kCubeEdges[edge].offset[k];
            direction = direction + setup.steps[k] * kCubeEdges[edge].direction[k];
        }
        setup.geometry.offsets[edge] = ToPoint(offset);
        setup.geometry.directions[edge] = ToPoint(direction);
    }
    return true;
}

// Where the surface crosses a cell edge, worked out from the grid edge alone (its lower grid
// point, the step along it and the fraction from that point), so that every cell that shares
// the edge gets the very same point: the triangles of neighbouring cells then meet exactly and
// no pixel between them is left out.
Point3 GridEdgeCrossing(const Setup& setup, const std::array<float, 8>& v, int i, int j, int k, int edge)
{
    const iso_tables::CubeEdge& e = kCubeEdges[edge];
    int low = e.from - 1, high = e.to - 1;
    int axis = 0;
    while (e.direction[axis] == 0) ++axis;
    // The table may run an edge either way. Swapping the ends makes the start the lower grid
    // point, so cells on both sides begin from the same one.
    if (e.direction[axis] < 0) std::swap(low, high);
    const auto& o = kCornerOffsets[low];
    // The offsets are added to the cell indices as integers first, so cell i + 1 at offset 0 and
    // cell i at offset 1 give the same doubles. Accumulating steps instead could leave the two
    // points a rounding error apart.
    const D3 start = setup.origin + setup.steps[2] * (k + o[2]) + setup.steps[1] * (j + o[1]) +
                     setup.steps[0] * (i + o[0]);
    // Values are relative to the level, so -1 at the low end and 3 at the high end put the
    // crossing at 0.25. A crossed edge has one end strictly below zero, hence the divisor isn't
    // zero.
    const float fraction = std::fabs(v[low]) / (std::fabs(v[high]) + std::fabs(v[low]));
    return ToPoint(start + setup.steps[axis] * fraction);
}

// Draws a cell's polygons, given their vertices by edge, as triangles: fans about the vertex
// mean beyond three vertices.
void DrawPolygonFans(const CubePolygons& polygons, const std::array<Point3, 12>& crossings, const Point3& eye,
                     const Point3& light, bool shine, int screen)
{
    // One over the number of vertices, for sizes 4 to 6; triangles are drawn before the table is
    // read.
    static constexpr float kFanWeights[7] = {0, 0, 0, 0, 0.25f, 0.2f, 1.0f / 6};
    for (int p = 0; p < polygons.count; ++p) {
        const int n = polygons.sizes[p];
        std::array<Point3, 6> vertex;
        Point3 centre{0, 0, 0};
        for (int m = 0; m < n; ++m) {
            vertex[m] = crossings[polygons.edges[p][m] - 1];
            for (int a = 0; a < 3; ++a) centre[a] += vertex[m][a];
        }
        if (n == 3) {
            FillSurface(screen, eye, 3, vertex, shine, light, true);
            continue;
        }
        for (float& c : centre) c *= kFanWeights[n];
        for (int m = 0; m < n; ++m) {
            // Four or more crossings need not lie in one plane, but FillSurface takes a single
            // plane per call. Triangles about the mean avoid that, and the remainder closes the
            // fan from the last vertex to the first.
            const std::array<Point3, 3> fan{centre, vertex[m], vertex[(m + 1) % n]};
            FillSurface(screen, eye, 3, fan, shine, light, true);
        }
    }
}

// The cell walk: layers outermost, grid columns innermost.
void WalkCells(const Point3& eye, const Setup& setup, const float* values, float level, const Point3& light,
               bool shine, int screen)
{
    const int n1 = setup.counts[0], n2 = setup.counts[1], n3 = setup.counts[2];
    const Point3 e1 = ToPoint(setup.edges[0]), e2 = ToPoint(setup.edges[1]), e3 = ToPoint(setup.edges[2]);
    const std::span<const float> all(values, static_cast<std::size_t>(GridSize(n1, n2, n3)));
    SurfaceShading& shading = CurrentSurfaceShading();
    std::array<float, 8> v;
    std::array<int, 4> corners;
    std::array<float, 12> fractions{};
    for (int k = 0; k < n3; ++k) {
        const D3 layer = setup.origin + setup.steps[2] * k;
        for (int j = 0; j < n2; ++j) {
            const D3 row = layer + setup.steps[1] * j;
            for (int i = 0; i < n1; ++i) {
                for (int c = 0; c < 8; ++c) {
                    const auto& o = kCornerOffsets[c];
                    // Taking the level off leaves the sign to tell which side of the surface a
                    // corner is on.
                    v[c] = Value(values, n1, n2, i + o[0], j + o[1], k + o[2]) - level;
                }
                int minority = 0, crossed = 0;
                ClassifyCube(v, corners, fractions, minority, crossed);
                // All eight corners are on one side, so no surface passes and the costlier normals
                // are skipped.
                if (minority == 0) continue;
                CornerNormals(all, n1, n2, n3, i, j, k, setup.scales, e1, e2, e3, shading.cornerNormals);
                // The normals blend across this cell, from its own origin corner.
                shading.origin = ToPoint(row + setup.steps[0] * i);
                const CubePolygons polygons =
                    ChooseCubePolygons(std::span<const int>(corners.data(), minority), minority);
                std::array<Point3, 12> crossings;
                for (int p = 0; p < polygons.count; ++p)
                    for (int m = 0; m < polygons.sizes[p]; ++m) {
                        // Just the edges named by a polygon are filled in, and DrawPolygonFans
                        // reads no others. Table edges are numbered from 1.
                        const int edge = polygons.edges[p][m] - 1;
                        crossings[edge] = GridEdgeCrossing(setup, v, i, j, k, edge);
                    }
                DrawPolygonFans(polygons, crossings, eye, light, shine, screen);
            }
        }
    }
}

// Cap polygons by square code: vertices 1..4 are the corners s1..s4, 5..8 the side points
// q1..q4; a 0 ends a polygon early.
struct CapPolygons {
    int count;
    std::array<std::array<int, 5>, 2> vertices;
};
// Indexed by the ClassifySquare code, where bit 0 stands for s1 up to bit 3 for s4. Code 3 has s1
// and s2 above the level and gives the polygon s1, s2, q2, q4. Codes 5 and 10 have opposite
// corners above and are drawn as two separate triangles.
constexpr std::array<CapPolygons, 16> kCapPolygons{{
    {0, {}},
    {1, {{{1, 5, 8, 0, 0}}}},
    {1, {{{2, 6, 5, 0, 0}}}},
    {1, {{{1, 2, 6, 8, 0}}}},
    {1, {{{3, 7, 6, 0, 0}}}},
    {2, {{{1, 5, 8, 0, 0}, {3, 7, 6, 0, 0}}}},
    {1, {{{2, 3, 7, 5, 0}}}},
    {1, {{{1, 2, 3, 7, 8}}}},
    {1, {{{4, 8, 7, 0, 0}}}},
    {1, {{{4, 1, 5, 7, 0}}}},
    {2, {{{2, 6, 5, 0, 0}, {4, 8, 7, 0, 0}}}},
    {1, {{{4, 1, 2, 6, 7}}}},
    {1, {{{3, 4, 8, 6, 0}}}},
    {1, {{{3, 4, 1, 5, 6}}}},
    {1, {{{2, 3, 4, 8, 5}}}},
    {1, {{{1, 2, 3, 4, 0}}}},
}};

void FillCap(const Point3& X, const Point3& A, const Point3& B, int code, const std::array<float, 4>& f,
             const Point3& eye, const Point3& light, bool shine, int screen)
{
    // Code 0 has no area above the level, and values past 15 would index outside the table.
    if (code < 1 || code > 15) return;
    std::array<Point3, 9> p;
    for (int a = 0; a < 3; ++a) {
        p[1][a] = X[a];
        p[2][a] = X[a] + A[a];
        p[3][a] = X[a] + A[a] + B[a];
        p[4][a] = X[a] + B[a];
        // The side points follow the square round, each measured from its own corner to the next,
        // which is the order ClassifySquare uses for its fractions. That is why the third and
        // fourth are subtracted.
        p[5][a] = p[1][a] + f[0] * A[a];
        p[6][a] = p[2][a] + f[1] * B[a];
        p[7][a] = p[3][a] - f[2] * A[a];
        p[8][a] = p[4][a] - f[3] * B[a];
    }
    const CapPolygons& caps = kCapPolygons[code];
    for (int i = 0; i < caps.count; ++i) {
        std::array<Point3, 5> polygon;
        int n = 0;
        for (int v : caps.vertices[i])
            if (v != 0) polygon[n++] = p[v];
        // A cap is flat, so it is shaded by its plane normal and needs no corner normals.
        FillSurface(screen, eye, n, polygon, shine, light, false);
    }
}

}  // namespace

SurfaceShading& CurrentSurfaceShading()
{
    // One object for the whole program, overwritten cell by cell while a surface is drawn, so two
    // surfaces can't be drawn at once.
    static SurfaceShading shading;
    return shading;
}

void AnyValueAbove(std::span<const float> values, long count, float level, bool& none)
{
    // The count is cut to what the span holds, and an empty span reports none. The comparison is
    // strict: a grid whose highest value equals the level also reports none.
    const long n = std::min<long>(count, static_cast<long>(values.size()));
    none = true;
    for (long i = 0; i < n; ++i)
        if (values[i] > level) {
            none = false;
            return;
        }
}

void ClassifyCube(const std::array<float, 8>& v, std::array<int, 4>& corners, std::array<float, 12>& fractions,
                  int& minority, int& crossed)
{
    bool above[8];
    int count = 0;
    // A value exactly on the level counts as above, as it does in ClassifySquare, so caps and
    // surface agree about shared corners.
    for (int c = 0; c < 8; ++c) count += above[c] = v[c] >= 0;
    // All eight above is treated like none above, since neither cell is crossed.
    minority = count == 8 ? 0 : count;
    crossed = 0;
    if (minority == 0) return;
    // The smaller set of corners describes the cut, which shortens the case tables. Six above
    // becomes a minority of 2, listing the two corners below; a tie of four lists those above.
    const bool invert = minority > 4;
    if (invert) minority = 8 - minority;
    int n = 0;
    for (int c = 0; c < 8; ++c)
        if (above[c] != invert) corners[n++] = c + 1;
    for (int edge = 0; edge < 12; ++edge) {
        const int s = kCubeEdges[edge].from - 1, e = kCubeEdges[edge].to - 1;
        if (above[s] == above[e]) continue;
        // Measured from the edge's listed first corner: -2 there and 6 at the other end give 0.25.
        // Entries for uncrossed edges are left unchanged.
        fractions[edge] = std::fabs(v[s]) / (std::fabs(v[e]) + std::fabs(v[s]));
        ++crossed;
    }
}

void CornerNormals(std::span<const float> values, int N1, int N2, int N3, int i, int j, int k,
                   const std::array<float, 3>& scales, const Point3& E1, const Point3& E2, const Point3& E3,
                   std::array<Point3, 8>& normals)
{
    const long size = GridSize(N1, N2, N3);
    // On sizes or cell indices out of range the normals passed in are left as they were.
    if (N1 < 1 || N2 < 1 || N3 < 1 || size < 0 || values.size() < static_cast<std::size_t>(size)) return;
    if (i < 0 || j < 0 || k < 0 || i >= N1 || j >= N2 || k >= N3) return;
    const float* g = values.data();
    // Neighbours past one end are read from the other, so with n = 10 index -1 becomes 10 and 11
    // becomes 0. This keeps the differences at the border inside the array.
    auto wrap = [](int index, int n) { return index < 0 ? n : index > n ? 0 : index; };
    for (int c = 0; c < 8; ++c) {
        const int a = i + kCornerOffsets[c][0], b = j + kCornerOffsets[c][1], d = k + kCornerOffsets[c][2];
        const float g1 = (Value(g, N1, N2, wrap(a + 1, N1), b, d) - Value(g, N1, N2, wrap(a - 1, N1), b, d)) * scales[0];
        const float g2 = (Value(g, N1, N2, a, wrap(b + 1, N2), d) - Value(g, N1, N2, a, wrap(b - 1, N2), d)) * scales[1];
        const float g3 = (Value(g, N1, N2, a, b, wrap(d + 1, N3)) - Value(g, N1, N2, a, b, wrap(d - 1, N3))) * scales[2];
        // The three differences are weights on the edge vectors, which gives a normal in picture
        // space. It isn't of unit length.
        for (int x = 0; x < 3; ++x) normals[c][x] = g1 * E1[x] + g2 * E2[x] + g3 * E3[x];
    }
}

CubePolygons ChooseCubePolygons(std::span<const int> corners, int minority)
{
    CubePolygons result;
    // Appends a polygon of cell edges; its size is the length of the table row.
    auto add = [&result](auto const& edges) {
        auto& slot = result.edges[result.count];
        std::copy(edges.begin(), edges.end(), slot.begin());
        result.sizes[result.count++] = static_cast<int>(edges.size());
    };
    auto triangle = [&](int corner) { add(kCornerTriangles[corner - 1]); };
    if (minority < 1 || minority > 4 || corners.size() < static_cast<std::size_t>(minority)) return result;
    int mask = 0;
    // Corners are numbered from 1, so corner 1 is bit 0; a set {1, 2} gives mask 3.
    for (int i = 0; i < minority; ++i) mask |= 1 << (corners[i] - 1);
    // The cell edges with both corners in the set.
    int joined[4], joinedCount = 0;
    for (int edge = 0; edge < 12; ++edge) {
        const int both = (1 << (kCubeEdges[edge].from - 1)) | (1 << (kCubeEdges[edge].to - 1));
        // How many cell edges join members of the set decides its shape. Four corners of a cube
        // can share at most four edges, when they form a face.
        if ((mask & both) == both && joinedCount < 4) joined[joinedCount++] = edge;
    }
    auto endsOf = [](int edge) { return (1 << (kCubeEdges[edge].from - 1)) | (1 << (kCubeEdges[edge].to - 1)); };
    auto lonely = [&](int taken) {
        for (int i = 0; i < minority; ++i)
            if (!(taken & (1 << (corners[i] - 1)))) triangle(corners[i]);
    };
    auto row = [&](const auto& table, int key) {
        for (const auto& r : table)
            if (r.corners == key || r.corners == (~key & 0xff)) {
                add(r.edges);
                return true;
            }
        return false;
    };
    if (joinedCount == 0) {
        // No two corners are neighbours, so each is cut off by its own triangle.
        lonely(0);
    } else if (joinedCount == 1) {
        // One joined pair is cut off by a four-sided polygon, and any corners left over get
        // triangles.
        add(kPairQuads[joined[0]]);
        lonely(endsOf(joined[0]));
    } else if (joinedCount == 2) {
        const int both = endsOf(joined[0]) | endsOf(joined[1]);
        if (endsOf(joined[0]) & endsOf(joined[1])) {  // an L, perhaps with a corner apart
            row(kPentagons, both);
            lonely(both);
        } else {
            add(kPairQuads[joined[0]]);
            // The two edges have no corner in common, so these are two separate pairs.
            add(kPairQuads[joined[1]]);
        }
    } else if (joinedCount == 3) {
        // Three joining edges link all four corners, in a chain or about one of them, and a single
        // hexagon cuts them off.
        row(kHexagons, mask);
    } else {
        // Four edges make a complete face, cut off by one quadrilateral.
        row(kFaceQuads, mask);
    }
    return result;
}

void DrawCubeSurface(const Point3& origin, const CubeEdgeGeometry& geometry, int minority,
                     std::span<const int> corners, const std::array<float, 12>& fractions, const Point3& eye,
                     const Point3& light, bool shine, int screen)
{
    const CubePolygons polygons = ChooseCubePolygons(corners, minority);
    std::array<Point3, 12> crossings;
    for (int p = 0; p < polygons.count; ++p)
        for (int m = 0; m < polygons.sizes[p]; ++m) {
            const int edge = polygons.edges[p][m] - 1;
            // Here the caller's fractions and edge vectors place each point relative to the cell's
            // origin, with the fraction running from the edge's first corner as ClassifyCube gives
            // it. The normals come from the shared shading, which has to describe this cell
            // already.
            for (int a = 0; a < 3; ++a)
                crossings[edge][a] = origin[a] + geometry.offsets[edge][a] + fractions[edge] * geometry.directions[edge][a];
        }
    DrawPolygonFans(polygons, crossings, eye, light, shine, screen);
}

void FillSurfacePolygon(const Point3& eye, int n, std::span<const Point3> vertices, bool shine, const Point3& light,
                        bool smooth)
{
    // Screen 0 bypasses the pattern test in FillSurface, so only depth decides which covered
    // pixels are drawn.
    FillSurface(0, eye, n, vertices, shine, light, smooth);
}

void FillScreenedPolygon(int screen, const Point3& eye, int n, std::span<const Point3> vertices, bool shine,
                         const Point3& light, bool smooth)
{
    // The caller's screen number is passed through ScreenMode before the scan uses it.
    FillSurface(ScreenMode(screen), eye, n, vertices, shine, light, smooth);
}

void InterpolateNormal(float x, float y, float z, const Point3& origin, const std::array<Point3, 3>& gridFraction,
                       const std::array<Point3, 8>& q, float& nx, float& ny, float& nz)
{
    const float rx = x - origin[0], ry = y - origin[1], rz = z - origin[2];
    float f[3];
    for (int k = 0; k < 3; ++k) {
        // Position in the cell along edge k, as a fraction from 0 to 1. Rounding can push a point
        // on the border slightly outside, and the clamp stops the blend from running past the
        // corner normals.
        const float u = gridFraction[k][0] * rx + gridFraction[k][1] * ry + gridFraction[k][2] * rz;
        f[k] = u < 1e-5f ? 1e-5f : u > 0.99999f ? 0.99999f : u;
    }
    float n[3];
    for (int a = 0; a < 3; ++a) {
        // Blends along the second axis, then the first, for the lower face; the next line does the
        // upper face and the third axis joins them. With fractions 0.5, 0 and 0 the result is the
        // mean of corners 0 and 1. The corners run round each face, so 3 is opposite 1.
        const float bottom = (1 - f[0]) * (q[0][a] + (q[3][a] - q[0][a]) * f[1]) + f[0] * (q[1][a] + (q[2][a] - q[1][a]) * f[1]);
        const float top = (1 - f[0]) * (q[4][a] + (q[7][a] - q[4][a]) * f[1]) + f[0] * (q[5][a] + (q[6][a] - q[5][a]) * f[1]);
        n[a] = bottom + (top - bottom) * f[2];
    }
    nx = n[0];
    ny = n[1];
    nz = n[2];
}

void NormalBrightness(const Point3& eye, float x, float y, float z, float nx, float ny, float nz, const Point3& light,
                      float light2, bool shine, float& brightness)
{
    brightness = 0;
    const float g = nx * light[0] + ny * light[1] + nz * light[2];
    // The light vector points away from the light, so a lit face has a negative product. Faces
    // turned away, edge-on or with NaN stay at 0.
    if (!(g < 0)) return;
    const float q = nx * nx + ny * ny + nz * nz + 1e-20f;
    if (!shine) {
        // Cosine of the angle between the normal and the direction to the light: normal (0, 0, 1)
        // with light (1, 0, -1) gives 1 / sqrt(2), about 0.71. The tiny terms prevent division by
        // zero.
        brightness = std::min(1.0f, -g / std::sqrt(std::fabs(q * light2) + 1e-20f));
        return;
    }
    const float k = 2 * g / q;
    // The light vector mirrored in the surface. Mirroring keeps its length, so light2 serves for
    // the reflected ray below too.
    const float rx = light[0] - k * nx, ry = light[1] - k * ny, rz = light[2] - k * nz;
    const float vx = eye[0] - x, vy = eye[1] - y, vz = eye[2] - z;
    const float s = rx * vx + ry * vy + rz * vz;
    if (s < 0) return;
    // Squared cosine of the angle between the reflected ray and the line to the eye: 1 when they
    // coincide, 0.5 at 45 degrees and 0.25 at 60. Squaring would hide the sign, so rays going away
    // from the eye are dropped first.
    brightness = std::min(1.0f, s * s / (std::fabs((vx * vx + vy * vy + vz * vz) * light2) + 1e-20f));
}

void DrawIsoSurface(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2, int N3,
                    float level, int first, int last, const Point3& light, bool shine)
{
    Setup setup;
    // A failed check draws nothing and isn't reported to the caller.
    if (!Prepare(eye, cell, values, N1, N2, N3, level, first, last, light, setup)) return;
    WalkCells(eye, setup, values.data(), level, light, shine, 0);
}

std::array<int, 3> CappedFaces(const Point3& eye, const SliceCell& cell, const std::array<int, 3>& counts)
{
    std::array<D3, 3> e;
    for (int k = 0; k < 3; ++k) e[k] = Of(cell[k + 1]) - Of(cell[0]);
    // Turned to point out of the cell through the face at P0 whatever the cell's handedness.
    const double handed = Dot(e[0], Cross(e[1], e[2])) < 0 ? -1 : 1;
    std::array<int, 3> faces;
    for (int p = 0; p < 3; ++p) {
        const int a = p, b = (p + 1) % 3, c = (p + 2) % 3;
        // Face p is spanned by axes p and p + 1, and the third axis c is the one across it. Each
        // result is a grid index along c: 0 for the face at P0, the cell count for the opposite
        // one, or -1 for neither.
        const D3 f = Cross(e[b], e[a]) * handed;
        const double fLength = std::sqrt(Dot(f, f) + 1e-20);
        D3 g = Of(eye) - (Of(cell[a + 1]) + Of(cell[b + 1])) * 0.5;
        double cosine = Dot(g, f) / (std::sqrt(Dot(g, g) + 1e-20) * fLength);
        int index = 0;
        // The face at P0 is turned away or nearly edge-on, so the opposite one is tried with the
        // normal reversed. With a box from z = -2 at P0 to z = -1 and the eye central at z = 5,
        // the first cosine is negative and the second positive, so the far index is chosen.
        if (cosine < 0.001) {
            index = counts[c];
            g = g - e[c];  // from the centre of the opposite face
            cosine = -Dot(g, f) / (std::sqrt(Dot(g, g) + 1e-20) * fLength);
        }
        // Near-edge-on faces are rejected again, as both faces of a pair can be hidden from an eye
        // lying between their planes.
        faces[p] = cosine > 0.001 ? index : -1;
    }
    return faces;
}

void DrawCappedIsoSurface(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2,
                          int N3, float level, int first, int last, const Point3& light, bool shine, int screen)
{
    Setup setup;
    if (!Prepare(eye, cell, values, N1, N2, N3, level, first, last, light, setup)) return;
    const int mode = ScreenMode(screen);
    const std::array<int, 3> faces = CappedFaces(eye, cell, setup.counts);
    for (int p = 0; p < 3; ++p) {
        if (faces[p] < 0) continue;
        const int a = p, b = (p + 1) % 3, c = (p + 2) % 3;
        const D3 faceOrigin = setup.origin + setup.steps[c] * faces[p];
        const Point3 A = ToPoint(setup.steps[a]), B = ToPoint(setup.steps[b]);
        for (int v = 1; v <= setup.counts[b]; ++v)
            for (int u = 1; u <= setup.counts[a]; ++u) {
                // The square's low corner, matching s1 in the table below; u and v count from 1
                // and name its high corner.
                const Point3 X = ToPoint(faceOrigin + setup.steps[a] * (u - 1) + setup.steps[b] * (v - 1));
                static constexpr int kSquare[4][2] = {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}};
                std::array<float, 4> corner;
                for (int s = 0; s < 4; ++s) {
                    int index[3];
                    // The face axes change with p, so indices are stored by axis number and then
                    // passed in grid order. The index across the face stays fixed.
                    index[a] = u + kSquare[s][0];
                    index[b] = v + kSquare[s][1];
                    index[c] = faces[p];
                    corner[s] = Value(values.data(), N1, N2, index[0], index[1], index[2]) - level;
                }
                int code = 0;
                // Zeroed because ClassifySquare writes just the crossed sides, while FillCap
                // computes all four side points.
                std::array<float, 4> fractions{};
                ClassifySquare(corner, code, fractions);
                if (code != 0) FillCap(X, A, B, code, fractions, eye, light, shine, mode);
            }
    }
    // Runs after the caps, with the depth test deciding what shows where the two overlap.
    WalkCells(eye, setup, values.data(), level, light, shine, mode);
}

void ClassifySquare(const std::array<float, 4>& v, int& code, std::array<float, 4>& fractions)
{
    code = 0;
    for (int c = 0; c < 4; ++c)
        if (v[c] >= 0) code |= 1 << c;
    if (code == 0 || code == 15) return;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        // The fraction runs from corner i to the next one round: 1 at the second corner and -3 at
        // the third give 0.25 for side 2. Sides that aren't crossed keep the caller's value.
        if ((v[i] >= 0) != (v[j] >= 0)) fractions[i] = std::fabs(v[i]) / (std::fabs(v[j]) + std::fabs(v[i]));
    }
}

void FillCapSquare(const Point3& X, const Point3& A, const Point3& B, int code, const std::array<float, 4>& fractions,
                   const Point3& eye, const Point3& light, bool shine)
{
    // Shades use the first, span and light2 values in the shared shading, so these must be set
    // before a single square is filled.
    FillCap(X, A, B, code, fractions, eye, light, shine, 0);
}

void FillScreenedCapSquare(const Point3& X, const Point3& A, const Point3& B, int code,
                           const std::array<float, 4>& fractions, const Point3& eye, const Point3& light, bool shine,
                           int screen)
{
    // Differs from the plain cap in passing a screen, which limits the pixels that may be drawn.
    FillCap(X, A, B, code, fractions, eye, light, shine, ScreenMode(screen));
}
