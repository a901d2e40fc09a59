/*
 * Draws the flat polygon in which a plane cuts a cell spanned by three edges from a corner.
 * DrawSection tests the cell's twelve edges with CutEdgeByPlane, and SortSectionPoints puts the
 * cuts in order around their centre, which a polygon needs because edge order may cross itself.
 * The outline, if wanted, is drawn during sorting and so before the fill.
 */
#include "viewer/render/Section.h"

#include "viewer/render/Screen.h"

#include <algorithm>
#include <cmath>

// Returns the number of vertices, 0 if no flag is set. Points and polygon must be separate arrays,
// as points is still read while polygon is written. A negative outline draws no lines.
int SortSectionPoints(const Point3& eye, const CutFlags& flags, const CutPoints& points, CutPoints& polygon,
                      const Point3& n, int outline)
{
    std::array<int, kCellEdges> slots;
    int count = 0;
    for (int slot = 0; slot < kCellEdges; ++slot)
        if (flags[slot]) slots[count++] = slot;
    if (count == 0) return 0;
    Point3 centre{0, 0, 0};
    for (int i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) centre[a] += points[slots[i]][a];
    for (float& c : centre) c /= static_cast<float>(count);
    const Point3& p0 = points[slots[0]];
    Point3 u{p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
    const float scale = 1 / std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + 1e-20f);
    for (float& x : u) x *= scale;
    const Point3 w{u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
    std::array<float, kCellEdges> angle{};
    std::array<int, kCellEdges> order;
    for (int i = 0; i < count; ++i) {
        order[i] = i;
        if (i == 0) continue;
        const Point3& p = points[slots[i]];
        const float dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
        // Angles run from -pi to pi with the first cut at 0, so that cut need not come first: 0,
        // 2.1 and -2.1 sort as third, first, second, which is the same cycle.
        angle[i] = std::atan2(dx * w[0] + dy * w[1] + dz * w[2], dx * u[0] + dy * u[1] + dz * u[2]);
    }
    // Each point goes before the first of greater angle: equal angles keep edge order.
    std::stable_sort(order.begin(), order.begin() + count, [&](int a, int b) { return angle[a] < angle[b]; });
    for (int i = 0; i < count; ++i) polygon[i] = points[slots[order[i]]];
    if (outline >= 0)
        for (int i = 0; i < count; ++i) DrawLine(eye, polygon[i], polygon[(i + 1) % count], outline, 0);
    return count;
}

void DrawSection(const Point3& eye, const SliceCell& cell, int first, int last, const Point3& light,
                 const Point3& normal, const Point3& point, int outline, int screen)
{
    if (!(eye[2] > 1e-10f)) return;
    const float scale = 1 / std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] + 1e-20f);
    const Point3 n{normal[0] * scale, normal[1] * scale, normal[2] * scale};
    const Point3 d{eye[0] - point[0], eye[1] - point[1], eye[2] - point[2]};
    const float dLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-20f);
    // Gives up when the plane is seen within about 0.06 degrees of edge-on. A zero normal, or an
    // eye lying at point, also ends here.
    if (!(std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / dLength >= 0.001f)) return;
    for (int k = 1; k <= 3; ++k) {
        float length2 = 0;
        for (int a = 0; a < 3; ++a) length2 += (cell[k][a] - cell[0][a]) * (cell[k][a] - cell[0][a]);
        if (!(length2 >= 1e-20f)) return;
    }

    CutFlags flags{};
    CutPoints cuts{};
    int count = 0;
    for (int g = 0; g < 3; ++g) {
        const int a = g + 1, b = (g + 1) % 3 + 1, c = (g + 2) % 3 + 1;  // indices into the cell
        Point3 q, r;
        for (int x = 0; x < 3; ++x) {
            q[x] = cell[a][x] + cell[b][x] - cell[0][x];
            r[x] = q[x] + cell[c][x] - cell[0][x];
        }
        // The four edges of group g: one from the origin corner, two meeting at q, and one from q
        // to the far corner r. Rotating a, b and c through three groups covers each of the twelve
        // edges once.
        const Point3* ends[4][2] = {{&cell[0], &cell[c]}, {&cell[a], &q}, {&cell[b], &q}, {&q, &r}};
        for (int e = 0; e < 4; ++e) {
            bool cut = false;
            CutEdgeByPlane(*ends[e][0], *ends[e][1], n[0], n[1], n[2], point, cut, cuts[4 * g + e], count);
            flags[4 * g + e] = cut;
        }
    }
    // Also catches a cut at or in front of z = 0, for which CutEdgeByPlane makes the count
    // strongly negative.
    if (count <= 2) return;
    CutPoints polygon;
    const int sides = SortSectionPoints(eye, flags, cuts, polygon, n, outline);
    const std::span<const Point3> vertices(polygon.data(), static_cast<std::size_t>(sides));
    const int mode = std::clamp(screen, 0, 3);
    if (mode == 0)
        DrawPolygon(eye, sides, vertices, first, last, light);
    else
        DrawScreenedPolygon(eye, sides, vertices, first, last, light, mode);
}
