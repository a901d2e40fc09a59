/*
 * Draws rods and cones as flat polygons built on a ring of points. RingPoints lays the ring around
 * one end, perpendicular to the axis, using sine and cosine tables that RingAngles refills only
 * when the number of points changes. DrawRod joins the ring to its copy at the other end and
 * DrawCone joins it to the apex; either adds the end disc only when it faces the eye.
 */
#include "viewer/render/Primitives.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kMostRingPoints = 361;

// The angle tables of one routine, kept from call to call.
struct RingCache {
    bool valid = false;
    int count = 0;
    std::array<float, kMostRingPoints> sines{}, cosines{};
    float factor = 0;
};

// Rods and cones keep separate tables, so alternating between them with different side counts does
// not force a refill each time.
RingCache& RodRing()
{
    static RingCache cache;
    return cache;
}

RingCache& ConeRing()
{
    static RingCache cache;
    return cache;
}

// The m points of a ring of radius r about `centre` in the plane perpendicular to d; the
// last equals the first.
int RingPoints(RingCache& cache, const Point3& centre, const Point3& d, float r, int sides,
               std::array<Point3, kMostRingPoints>& ring)
{
    // These defaults serve an axis along z, where rho is zero and the divisions below would fail;
    // the ring then lies in the xy plane.
    float sinTheta = 0, cosTheta = 1, sinPhi = 0, cosPhi = 1;
    const float rho2 = d[0] * d[0] + d[1] * d[1];
    if (rho2 > 1e-20f) {
        const float rho = std::sqrt(rho2), length = std::sqrt(rho2 + d[2] * d[2]);
        sinTheta = rho / length;
        cosTheta = -d[2] / length;
        sinPhi = -d[1] / rho;
        cosPhi = -d[0] / rho;
    }
    // u1 and u2 are unit vectors perpendicular to d and to each other, so any mix by cosine and
    // sine stays at distance r.
    const Point3 u1{cosTheta * cosPhi, cosTheta * sinPhi, -sinTheta};
    const Point3 u2{-sinPhi, cosPhi, 0};
    // One point more than the sides, to close the ring; beyond 360 sides the count is capped.
    const int m = std::min(sides + 1, kMostRingPoints);
    RingAngles(cache.valid, cache.count, m, cache.sines, cache.cosines, std::numbers::pi_v<float>, cache.factor);
    for (int k = 0; k < m; ++k) {
        const float c = r * cache.cosines[k], s = r * cache.sines[k];
        for (int axis = 0; axis < 3; ++axis) ring[k][axis] = centre[axis] + c * u1[axis] + s * u2[axis];
    }
    return m;
}

bool Finite(const Point3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

float Distance2(const Point3& a, const Point3& b)
{
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return x * x + y * y + z * z;
}

float Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point3 Minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 Plus(const Point3& a, const Point3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

}  // namespace

// The tables are keyed on m alone, so one cache must keep to one halfTurn. An m below 2 or larger
// than either span leaves the tables and the flags as they were.
void RingAngles(bool& valid, int& cachedCount, int m, std::span<float> sines, std::span<float> cosines,
                float halfTurn, float& factor)
{
    if (valid && cachedCount == m) return;
    if (m < 2 || static_cast<std::size_t>(m) > sines.size() || static_cast<std::size_t>(m) > cosines.size()) return;
    const double step = 2.0 * halfTurn / (m - 1);
    double angle = 0;
    for (int k = 0; k < m; ++k) {
        sines[k] = static_cast<float>(std::sin(angle));
        cosines[k] = static_cast<float>(std::cos(angle));
        angle += step;
    }
    // Scales the sum of two neighbouring radii back to full length. For 6 sides the sum is 2 *
    // 0.866 r long and factor is 0.577, which gives r.
    factor = static_cast<float>(0.5 / std::cos(step / 2));
    valid = true;
    cachedCount = m;
}

void DrawRod(const Point3& eye, const Point3& a, const Point3& b, float radius, int first, int last,
             const Point3& light, int sides, bool caps)
{
    if (sides <= 2) {
        DrawLine(eye, a, b, last, 0);
        return;
    }
    // No ring point is more than a radius from its centre in z, so this keeps the whole rod at or
    // behind z = 0.
    if (!(eye[2] > 0 && radius > 0 && a[2] <= -radius && b[2] <= -radius)) return;
    if (!Finite(eye) || !Finite(a) || !Finite(b) || !std::isfinite(radius)) return;
    if (!(Distance2(a, b) >= 1e-20f)) return;

    // The ring is built at the end whose cap may face the eye.
    Point3 base = a, d = Minus(b, a);
    bool capFacesEye = Dot(Minus(eye, a), d) < 0;
    if (!capFacesEye) {
        base = b;
        d = Minus(a, b);
        capFacesEye = Dot(Minus(eye, b), d) < 0;
    }

    RingCache& cache = RodRing();
    std::array<Point3, kMostRingPoints> ring;
    const int m = RingPoints(cache, base, d, radius, sides, ring);
    const Point3 toEye = Minus(eye, base);
    for (int j = 1; j < m; ++j) {
        // The outward radius at the side's middle, of length r.
        Point3 middle;
        for (int axis = 0; axis < 3; ++axis)
            middle[axis] = (ring[j - 1][axis] + ring[j][axis] - 2 * base[axis]) * cache.factor;
        // Draws a side only if the eye lies beyond the plane through middle, perpendicular to it.
        // As middle is perpendicular to d, the position along the rod does not matter.
        if (Dot(middle, Minus(toEye, middle)) > 0) {
            const std::array<Point3, 4> side{ring[j - 1], Plus(ring[j - 1], d), Plus(ring[j], d), ring[j]};
            DrawPolygon(eye, 4, side, first, last, light);
        }
    }
    // m - 1 leaves out the closing point, which would repeat the first vertex.
    if (capFacesEye && caps) DrawPolygon(eye, m - 1, std::span<const Point3>(ring.data(), m - 1), first, last, light);
}

// Unlike DrawRod, this draws nothing for two sides or fewer, and its slanted sides are all passed
// on without a facing test.
void DrawCone(const Point3& eye, const Point3& base, const Point3& apex, float radius, int first, int last,
              const Point3& light, int sides)
{
    if (!(sides > 2 && eye[2] > 0 && radius > 0 && apex[2] < 0 && base[2] <= -radius)) return;
    if (!Finite(eye) || !Finite(base) || !Finite(apex) || !std::isfinite(radius)) return;
    if (!(Distance2(base, apex) >= 1e-20f)) return;
    const Point3 d = Minus(apex, base);
    const bool discFacesEye = Dot(Minus(eye, base), d) < 0;

    std::array<Point3, kMostRingPoints> ring;
    const int m = RingPoints(ConeRing(), base, d, radius, sides, ring);
    if (discFacesEye) DrawPolygon(eye, m - 1, std::span<const Point3>(ring.data(), m - 1), first, last, light);
    for (int j = 0; j + 1 < m; ++j) {
        const std::array<Point3, 3> triangle{ring[j], ring[j + 1], apex};
        DrawPolygon(eye, 3, triangle, first, last, light);
    }
}
