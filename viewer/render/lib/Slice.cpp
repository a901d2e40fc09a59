/*
 * Paints the values of a three-dimensional grid on the plane where it cuts the grid's cell.
 * DrawDensitySlice inverts the cell's edge matrix, collects the cuts with CutEdgeByPlane and lets
 * OrderSlicePoints sort, project and optionally outline them. It then scans the polygon, finds the
 * point of the plane behind each pixel and colours it through Interpolate. Outlines come first,
 * and the fill must beat the stored depth by a tolerance so that they stay visible. SliceValue
 * offers the same lookup for a single point.
 */
#include "viewer/render/Slice.h"

#include "viewer/render/PolygonScan.h"

#include <algorithm>
#include <cmath>

namespace {

bool Finite(const Point3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Holds a value to low..high; a value that is not a number goes to low.
inline float Hold(float value, float low, float high)
{
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

// The number of grid values, or -1 when it would not fit a long.
long GridSize(int n1, int n2, int n3)
{
    // The product is formed in double because it could overflow an integer before it is compared
    // with the limit.
    const double size = (double(n1) + 1) * (double(n2) + 1) * (double(n3) + 1);
    if (size > 1e15) return -1;
    return static_cast<long>(size);
}

// p is measured from the cell's origin corner, and the result is a share of the range between
// 0.00001 and 0.99999. Nothing is checked here: callers must have verified the counts and the
// number of values.
float Interpolate(const Point3& p, const float* values, int n1, int n2, int n3, const std::array<float, 9>& inverse,
                  float low, float invRange)
{
    float g[3];
    const int counts[3] = {n1, n2, n3};
    for (int k = 0; k < 3; ++k) {
        const float f = inverse[3 * k] * p[0] + inverse[3 * k + 1] * p[1] + inverse[3 * k + 2] * p[2];
        // Staying short of 1 keeps the upper neighbour in the grid: with 10 intervals the largest
        // position is 9.9999, so i is 9 and i + 1 is 10, the last value. Points outside the cell
        // take the values near its boundary.
        g[k] = Hold(f, 1e-5f, 0.99999f) * static_cast<float>(counts[k]);
    }
    const int i = static_cast<int>(g[0]), j = static_cast<int>(g[1]), k = static_cast<int>(g[2]);
    const float ti = g[0] - i, tj = g[1] - j, tk = g[2] - k;
    const long rowStride = n1 + 1, layerStride = rowStride * (n2 + 1);
    // Interpolates within one layer, first along the second axis at i and i + 1, then along the
    // first. The first index runs fastest in values.
    auto layer = [&](int kk) {
        const float* v = values + kk * layerStride + j * rowStride + i;
        const float lower = v[0] + (v[rowStride] - v[0]) * tj;
        const float upper = v[1] + (v[rowStride + 1] - v[1]) * tj;
        return upper * ti + lower * (1 - ti);
    };
    const float vk = layer(k), vk1 = layer(k + 1);
    const float v = vk + (vk1 - vk) * tk;
    return Hold((v - low) * invRange, 1e-5f, 0.99999f);
}

}  // namespace

// The normal must have unit length, or the parallel test below is not a cosine. Without a cut, X
// and count are left unchanged.
void CutEdgeByPlane(const Point3& A, const Point3& B, float nx, float ny, float nz, const Point3& P, bool& cut,
                    Point3& X, int& count)
{
    cut = false;
    const float dx = B[0] - A[0], dy = B[1] - A[1], dz = B[2] - A[2];
    const float c = dx * nx + dy * ny + dz * nz;
    // An edge parallel to the plane within 0.001 in cosine is not cut.
    if (!(std::fabs(c) / std::sqrt(dx * dx + dy * dy + dz * dz + 1e-20f) >= 0.001f)) return;
    // The share of the way from A to B: for z from -4 to -2, a plane at z = -3 facing along z
    // gives 1 / 2 = 0.5. Both ends count, so a plane through a corner can yield the same point
    // from several edges.
    const float f = ((P[0] - A[0]) * nx + (P[1] - A[1]) * ny + (P[2] - A[2]) * nz) / c;
    if (!(f >= 0 && f <= 1)) return;
    cut = true;
    ++count;
    X = {A[0] + f * dx, A[1] + f * dy, A[2] + f * dz};
    // Later cuts can never bring the count back to 3: the slice is abandoned.
    if (X[2] >= 0) count = -1000;
}

// Fills xs and ys with the projected vertices in polygon order, using no more entries than count
// or either span allows. With nothing to order it returns before setting tolerance.
void OrderSlicePoints(const Point3& eye, const CutFlags& cuts, const CutPoints& points, int count, float nx,
                      float ny, float nz, std::span<float> xs, std::span<float> ys, int outline, float& tolerance)
{
    std::array<Point3, kCellEdges> cut;
    int n = 0;
    for (int slot = 0; slot < kCellEdges; ++slot)
        if (cuts[slot]) cut[n++] = points[slot];
    n = std::min({n, std::max(count, 0), static_cast<int>(xs.size()), static_cast<int>(ys.size())});
    if (n == 0) return;

    float low = cut[0][2], high = cut[0][2];
    Point3 centre{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        low = std::min(low, cut[i][2]);
        high = std::max(high, cut[i][2]);
        for (int axis = 0; axis < 3; ++axis) centre[axis] += cut[i][axis];
    }
    for (float& c : centre) c /= static_cast<float>(n);
    // A small part of the depth spread, so it grows with the tilt of the slice: z from -10 to -5
    // gives 0.001.
    tolerance = (high - low) / 5000;

    const float r0 = cut[0][0] - centre[0], r1 = cut[0][1] - centre[1], r2 = cut[0][2] - centre[2];
    const float scale = 1 / std::sqrt(r0 * r0 + r1 * r1 + r2 * r2 + 1e-20f);
    const Point3 r{r0 * scale, r1 * scale, r2 * scale};
    // r and s span the plane of the slice, and angles are measured from r, the direction of the
    // first cut, towards s. The tiny term in scale avoids a division by zero when that cut is the
    // centre itself.
    const Point3 s{r[1] * nz - r[2] * ny, r[2] * nx - r[0] * nz, r[0] * ny - r[1] * nx};
    std::array<float, kCellEdges> angle{};
    std::array<int, kCellEdges> order;
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        if (i == 0) continue;
        const float qx = cut[i][0] - centre[0], qy = cut[i][1] - centre[1], qz = cut[i][2] - centre[2];
        angle[i] = std::atan2(qx * s[0] + qy * s[1] + qz * s[2], qx * r[0] + qy * r[1] + qz * r[2]);
    }
    // Each point goes before the first one of greater angle; equal angles keep their order.
    std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) { return angle[a] < angle[b]; });

    for (int i = 0; i < n; ++i) {
        const Point3& p = cut[order[i]];
        ProjectPoint(eye, p[0], p[1], p[2], xs[i], ys[i]);
    }
    if (outline >= 0)
        for (int i = 0; i < n; ++i) DrawLine(eye, cut[order[i]], cut[order[(i + 1) % n]], outline, 0);
}

// p is an offset from the cell's origin corner, not a position in space. Counts below 1 or too few
// values leave t unchanged.
void SliceValue(const Point3& p, std::span<const float> values, int N1, int N2, int N3,
                const std::array<float, 9>& inverse, float low, float invRange, float& t)
{
    if (N1 < 1 || N2 < 1 || N3 < 1) return;
    const long size = GridSize(N1, N2, N3);
    if (size < 0 || values.size() < static_cast<std::size_t>(size)) return;
    t = Interpolate(p, values.data(), N1, N2, N3, inverse, low, invRange);
}

void DrawDensitySlice(const Point3& eye, const SliceCell& cell, std::span<const float> values, int N1, int N2,
                      int N3, float low, float high, int first, int last, const Point3& normal, const Point3& point,
                      int outline)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    if (!(ez > 1e-10f) || N1 < 1 || N2 < 1 || N3 < 1) return;
    const long size = GridSize(N1, N2, N3);
    if (size < 0 || values.size() < static_cast<std::size_t>(size)) return;
    if (!Finite(eye) || !Finite(normal) || !Finite(point) || !std::isfinite(low) || !std::isfinite(high)) return;
    for (const Point3& corner : cell)
        if (!Finite(corner)) return;

    const float normalScale =
        1 / std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] + 1e-20f);
    const float nx = normal[0] * normalScale, ny = normal[1] * normalScale, nz = normal[2] * normalScale;
    const float wx = ex - point[0], wy = ey - point[1], wz = ez - point[2];
    const float nw = nx * wx + ny * wy + nz * wz;
    // Seen almost edge-on, the plane has no usable depth per pixel, so nothing is drawn.
    if (std::fabs(nw) / std::sqrt(wx * wx + wy * wy + wz * wz + 1e-20f) < 0.001f) return;

    const Point3& origin = cell[0];
    Point3 edge[3];
    for (int k = 0; k < 3; ++k) {
        for (int axis = 0; axis < 3; ++axis) edge[k][axis] = cell[k + 1][axis] - origin[axis];
        if (edge[k][0] * edge[k][0] + edge[k][1] * edge[k][1] + edge[k][2] * edge[k][2] < 1e-20f) return;
    }
    // Only the size of the range is tested, so high may be below low. The scale then runs
    // backwards: low = 5, high = 1 and a value of 4 give -1 * -0.25 = 0.25.
    if (std::fabs(high - low) < 1e-10f) return;

    // The inverse of the matrix whose columns are the edges: its rows give fractional coordinates.
    const double m[3][3] = {{edge[0][0], edge[1][0], edge[2][0]},
                            {edge[0][1], edge[1][1], edge[2][1]},
                            {edge[0][2], edge[1][2], edge[2][2]}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-20) return;
    std::array<float, 9> inverse;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Cofactor of element (column, row), over the determinant.
            const int r1 = (column + 1) % 3, r2 = (column + 2) % 3, c1 = (row + 1) % 3, c2 = (row + 2) % 3;
            // Taking the indices in cyclic order gives each cofactor its sign, so no alternating
            // factor is needed.
            inverse[3 * row + column] = static_cast<float>((m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det);
        }

    CutFlags cuts{};
    CutPoints points{};
    int count = 0;
    int slot = 0;
    auto corner = [&](bool p1, bool p2, bool p3) {
        Point3 c = origin;
        for (int axis = 0; axis < 3; ++axis)
            c[axis] += (p1 ? edge[0][axis] : 0) + (p2 ? edge[1][axis] : 0) + (p3 ? edge[2][axis] : 0);
        return c;
    };
    // Visits the twelve edges in three groups of four: from the origin along r, two edges ending
    // at p + q, and from there to the far corner.
    for (const auto& [p, q, r] : {std::array<int, 3>{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}) {
        const auto with = [&](std::initializer_list<int> chosen) {
            bool use[3] = {false, false, false};
            for (int k : chosen) use[k] = true;
            return corner(use[0], use[1], use[2]);
        };
        const std::pair<Point3, Point3> edges[4] = {{with({}), with({r})},
                                                    {with({p}), with({p, q})},
                                                    {with({q}), with({p, q})},
                                                    {with({p, q}), with({p, q, r})}};
        for (const auto& [from, to] : edges) {
            bool cut = false;
            CutEdgeByPlane(from, to, nx, ny, nz, point, cut, points[slot], count);
            cuts[slot++] = cut;
        }
    }
    // Fewer than three cuts enclose no area; a cut at z >= 0 ends here too, through its negative
    // count.
    if (count < 3) return;

    std::array<float, kCellEdges> xs, ys;
    float tolerance = 0;
    OrderSlicePoints(eye, cuts, points, count, nx, ny, nz, xs, ys, outline, tolerance);
    // Exactly count entries were filled by OrderSlicePoints, and the rest of both arrays is
    // uninitialised.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;

    const double numerator = nw;
    const double denominatorAtFoot = double(nx) * ex + double(ny) * ey + double(nz) * ez;
    // Depth of the plane behind screen position (x, y). The normal's direction does not matter,
    // since turning it changes the sign of both numerator and denominator.
    auto planeDepth = [&](double x, double y) { return (1 - numerator / (denominatorAtFoot - nx * x - ny * y)) * ez; };
    if (outline >= 0) {
        // An outline pixel lies up to half a pixel off the edge, where the plane may be nearer
        // than the line by far more than the tolerance: the fill must also clear the plane's
        // depth change across a pixel, or it paints over a good part of the outline. The
        // change is largest at a corner.
        const double du = (double(state.viewport.X2) - state.viewport.X1) / (state.width - 1);
        const double dv = (double(state.viewport.Y2) - state.viewport.Y1) / (state.height - 1);
        double change = 0;
        for (int i = 0; i < count; ++i) {
            const double z = planeDepth(xs[i], ys[i]);
            change = std::max(change, std::fabs(planeDepth(xs[i] + du, ys[i]) - z) +
                                          std::fabs(planeDepth(xs[i], ys[i] + dv) - z));
        }
        tolerance += static_cast<float>(change);
    }
    const float invRange = 1 / (high - low);
    // As t stays inside 0..1, colours stay between first and last and may be fractional: 16 to 47
    // with t = 0.5 gives 31.5.
    const float span = static_cast<float>(last - first);
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    ScanConvexPolygon(xs.data(), ys.data(), count, count, [&](long index, double x, double y) {
        const double s = numerator / (denominatorAtFoot - nx * x - ny * y);
        const float z = static_cast<float>((1 - s) * ez);
        // The margin is what keeps an outline: a fill at nearly the same depth as the line fails
        // this test.
        if (!(z - depth[index] > tolerance)) return;
        depth[index] = z;
        // The hit point is taken relative to the origin corner, as Interpolate expects.
        const Point3 seen{static_cast<float>((x - ex) * s + ex - origin[0]),
                          static_cast<float>((y - ey) * s + ey - origin[1]), z - origin[2]};
        const float t = Interpolate(seen, values.data(), N1, N2, N3, inverse, low, invRange);
        depth[index + colourOffset] = static_cast<float>(first) + span * t;
    });
}
