#include "viewer/render/PolygonScan.h"
#include "viewer/render/Primitives.h"
#include "viewer/render/Screen.h"

#include <array>
#include <cmath>

namespace {

constexpr int kMostVertices = 400;

struct Normal {
    double x = 0, y = 0, z = 0;
    double Dot(double a, double b, double c) const { return x * a + y * b + z * c; }
    double Length2() const { return x * x + y * y + z * z; }
};

// The polygon's normal from its first, second and last vertices. When those three lie on a
// line (a convex polygon may have a vertex on a straight side) the normal is taken from the
// whole outline instead, so that such a polygon is still drawn.
Normal PolygonNormal(std::span<const Point3> v, int n)
{
    const Point3 &first = v[0], &second = v[1], &last = v[n - 1];
    const double ax = double(first[0]) - last[0], ay = double(first[1]) - last[1], az = double(first[2]) - last[2];
    const double bx = double(second[0]) - first[0], by = double(second[1]) - first[1],
                 bz = double(second[2]) - first[2];
    Normal normal{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const double sides2 = (ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz);
    if (normal.Length2() > 1e-12 * sides2) return normal;
    normal = {};
    for (int i = 0; i < n; ++i) {
        const Point3 &p = v[i], &q = v[(i + 1) % n];
        normal.x += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
        normal.y += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
        normal.z += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
    }
    return normal;
}

}  // namespace

void DrawPolygon(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                 const Point3& light)
{
    DrawPolygonWithScreen(eye, n, vertices, first, last, light, 0);
}

void DrawScreenedPolygon(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                         const Point3& light, int screen)
{
    DrawPolygonWithScreen(eye, n, vertices, first, last, light, ScreenMode(screen));
}

void DrawPolygonWithScreen(const Point3& eye, int n, std::span<const Point3> vertices, int first, int last,
                           const Point3& light, int screen)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    if (!(ez > 1e-10f && std::isfinite(ex) && std::isfinite(ey) && std::isfinite(ez))) return;
    if (n < 3 || n > kMostVertices || static_cast<std::size_t>(n) > vertices.size()) return;
    std::array<float, kMostVertices> xs, ys;
    for (int i = 0; i < n; ++i) {
        const Point3& p = vertices[i];
        if (!(p[2] < 0) || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
        ProjectPoint(eye, p[0], p[1], p[2], xs[i], ys[i]);
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;
    }

    const Normal normal = PolygonNormal(vertices, n);
    const Point3& v1 = vertices[0];
    const double wx = double(ex) - v1[0], wy = double(ey) - v1[1], wz = double(ez) - v1[2];
    const double h = normal.Dot(wx, wy, wz);
    // A plane through the eye is seen edge-on: its depth formula would put the pixels at the
    // eye, in front of everything, so nothing is drawn.
    if (!(std::fabs(h) > 1e-6 * std::sqrt(normal.Length2() * (wx * wx + wy * wy + wz * wz)))) return;

    float colour = static_cast<float>(first);
    if (last > first) {
        double g = normal.Dot(light[0], light[1], light[2]);
        if (h < 0) g = -g;
        const double light2 = double(light[0]) * light[0] + double(light[1]) * light[1] + double(light[2]) * light[2];
        const double b = g < 0 ? std::min(1.0, -g / std::sqrt(normal.Length2() * light2 + 1e-20)) : 0.0;
        colour = static_cast<float>(first + (last - first) * b);
    }

    // The ray from the eye through (x, y, 0) meets the plane at depth ez - h ez / denominator.
    const double numerator = h * ez;
    const double denominatorAtFoot = normal.Dot(ex, ey, ez);
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    const int w = state.width;
    ScanConvexPolygon(xs.data(), ys.data(), n, n, [&](long index, double x, double y) {
        if (screen != 0 && !ScreenDraws(screen, static_cast<int>(index % w) + 1, static_cast<int>(index / w) + 1))
            return;
        const float z = static_cast<float>(ez - numerator / (denominatorAtFoot - normal.x * x - normal.y * y));
        if (z > depth[index]) {
            depth[index] = z;
            depth[index + colourOffset] = colour;
        }
    });
}
