#pragma once
// Plane geometry for checking filled shapes: projection in double precision, pixel
// positions, convex hulls and how deep a point lies inside a convex outline.
#include "RenderTestSupport.h"

#include <algorithm>
#include <vector>

struct Flat {
    double x, y;
};

// The central projection onto z = 0, worked out from the ray's parameter.
inline Flat Projected(const Vec& eye, const Vec& p)
{
    const double t = eye.z / (eye.z - p.z);
    return {eye.x + (p.x - eye.x) * t, eye.y + (p.y - eye.y) * t};
}

// Window point to pixel position in steps from the first pixel (column c sits at c - 1).
inline Flat PixelSteps(const Flat& window)
{
    const ViewportState& v = Renderer().viewport;
    return {(window.x - v.X1) * (Renderer().width - 1) / (double(v.X2) - v.X1),
            (window.y - v.Y1) * (Renderer().height - 1) / (double(v.Y2) - v.Y1)};
}

// Andrew's monotone chain; the hull runs anticlockwise.
inline std::vector<Flat> ConvexHull(std::vector<Flat> points)
{
    std::sort(points.begin(), points.end(), [](const Flat& a, const Flat& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const Flat& o, const Flat& a, const Flat& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Flat> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// The signed distance from p to the outline of a convex polygon given in either turning
// sense: positive inside, negative outside (the least over its edges).
inline double DepthInside(const std::vector<Flat>& polygon, const Flat& p)
{
    double area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Flat& a = polygon[i];
        const Flat& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double sense = area >= 0 ? 1 : -1;
    double least = 1e300;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Flat& a = polygon[i];
        const Flat& b = polygon[(i + 1) % polygon.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0) continue;
        least = std::min(least, sense * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length);
    }
    return least;
}

inline Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Whether any pixel was drawn.
inline long DrawnPixels()
{
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    long n = 0;
    for (long i = 0; i < e; ++i) n += Renderer().DepthPlane()[i] != kFarDepth;
    return n;
}
