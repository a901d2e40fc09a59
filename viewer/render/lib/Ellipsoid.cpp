/*
 * Draws a lit ellipsoid by solving, for each pixel, where the ray from the eye first meets the
 * surface. The axes are turned into a quadric Q with x.Qx = 1 on the surface; from Q and the eye
 * come the ellipsoid's highest point, its elliptical outline on the picture plane, and the pixel
 * span of each row. Pixels that pass the depth test are shaded by the brightness routine, which
 * also marks the lines drawn around the ellipsoid. Depth and colour go to the shared renderer
 * state.
 */
#include "viewer/render/Ellipsoid.h"

#include <algorithm>
#include <cmath>

namespace {

// Steps count from 0 at pixel 1, so 3.4 lies between pixels 4 and 5: the first pixel after it is
// 5, the last before it 4. The bound keeps a far-off outline within what an int can hold.
inline int FirstPixelAfter(double steps) { return static_cast<int>(std::floor(std::max(steps, -1e9))) + 2; }
inline int LastPixelBefore(double steps) { return static_cast<int>(std::floor(std::min(steps, 1e9))) + 1; }

// Q x for the quadric's six elements.
inline void Apply(const Quadric& q, double x, double y, double z, double& ox, double& oy, double& oz)
{
    // The elements are stored in the order xx, yy, zz, xy, yz, zx, and DrawEllipsoid must fill Q
    // in the same order.
    ox = q[0] * x + q[3] * y + q[5] * z;
    oy = q[3] * x + q[1] * y + q[4] * z;
    oz = q[5] * x + q[4] * y + q[2] * z;
}

}  // namespace

// Brightness comes back as 0..1, or as 10 for a point on a marking line, which the caller tells
// apart by testing against 2. The light vector points the way the light travels, so a lit point
// has a negative product with the outward normal. A negative `line` turns the marking off.
void EllipsoidBrightness(const Point3& eye, const Point3& centre, const Point3& light, const Point3& point,
                         float light2, const Quadric& Q, float guard, bool shine, float& brightness,
                         const EllipsoidAxes& unitAxes, int line, float lineCosine)
{
    brightness = 0;
    const float px = point[0] - centre[0], py = point[1] - centre[1], pz = point[2] - centre[2];
    if (line >= 0) {
        const float length = std::sqrt(px * px + py * py + pz * pz + guard);
        float least = 1;
        // A small cosine with an axis means the point lies near the plane of the other two axes,
        // so the lines run where those three planes cut the surface.
        for (const Point3& u : unitAxes) least = std::min(least, std::fabs(px * u[0] + py * u[1] + pz * u[2]) / length);
        if (least < lineCosine) {
            brightness = 10;
            return;
        }
    }
    double dx, dy, dz;
    // Q times the offset from the centre is half the gradient of x.Qx, hence an outward normal;
    // its length is not 1 and is divided out below.
    Apply(Q, px, py, pz, dx, dy, dz);
    const float nx = static_cast<float>(dx), ny = static_cast<float>(dy), nz = static_cast<float>(dz);
    const float g = nx * light[0] + ny * light[1] + nz * light[2];
    if (!(g < 0)) return;
    const float n2 = nx * nx + ny * ny + nz * nz;
    if (!shine) {
        brightness = std::min(1.0f, -g / std::sqrt(n2 * light2 + guard));
        return;
    }
    // The light is mirrored about the normal and compared with the direction to the eye. The
    // result is the squared cosine, which needs no square roots: 60 degrees between them gives
    // 0.25.
    const float k = 2 * g / (n2 + guard);
    const float rx = light[0] - k * nx, ry = light[1] - k * ny, rz = light[2] - k * nz;
    const float vx = eye[0] - point[0], vy = eye[1] - point[1], vz = eye[2] - point[2];
    const float s = rx * vx + ry * vy + rz * vz;
    if (s < 0) return;
    brightness = std::min(1.0f, s * s / (std::fabs((rx * rx + ry * ry + rz * rz) * (vx * vx + vy * vy + vz * vz)) + guard));
}

void DrawEllipsoid(const Point3& eye, const Point3& centre, const EllipsoidAxes& axes, int first, int last,
                   const Point3& light, bool shine, int line, float width, float& cx, float& cy, float& cr)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const double ex = eye[0], ey = eye[1], ez = eye[2];
    if (!(ez > 0)) return;
    EllipsoidAxes units;
    double lengths2[3];
    for (int k = 0; k < 3; ++k) {
        const Point3& a = axes[k];
        lengths2[k] = double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2];
        // Rejects axes shorter than 1e-10, and NaN as well, before the divisions by their length.
        if (!(lengths2[k] >= 1e-20)) return;
        const double s = 1 / std::sqrt(lengths2[k]);
        units[k] = {static_cast<float>(a[0] * s), static_cast<float>(a[1] * s), static_cast<float>(a[2] * s)};
    }
    auto dot = [](const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    if (dot(units[0], units[1]) + dot(units[1], units[2]) + dot(units[2], units[0]) > 0.001f) return;

    // Q is the sum of u u^T / length^2 over the axes. A semi-axis of 2 along x gives Q[0] = 0.25,
    // so the point 2 away along x yields 1.
    Quadric Q{};
    for (int k = 0; k < 3; ++k) {
        const Point3& u = units[k];
        const double s = 1 / lengths2[k];
        Q[0] += u[0] * double(u[0]) * s;
        Q[1] += u[1] * double(u[1]) * s;
        Q[2] += u[2] * double(u[2]) * s;
        Q[3] += u[0] * double(u[1]) * s;
        Q[4] += u[1] * double(u[2]) * s;
        Q[5] += u[2] * double(u[0]) * s;
    }
    // The top of the ellipsoid: where its tangent plane is horizontal, (x, y) per unit height.
    const double det2 = Q[0] * Q[1] - Q[3] * Q[3];
    const double tx = (-Q[5] * Q[1] + Q[4] * Q[3]) / det2, ty = (-Q[4] * Q[0] + Q[5] * Q[3]) / det2;
    const double schur = Q[2] + Q[5] * tx + Q[4] * ty;
    const double zMax = centre[2] + 1 / std::sqrt(schur);
    // The whole ellipsoid must lie behind the picture plane. With the eye at z > 0 this also puts
    // the eye outside it, which makes k below positive.
    if (!(zMax <= -1e-20)) return;

    const double dx = ex - centre[0], dy = ey - centre[1], dz = ez - centre[2];
    double qx, qy, qz;
    Apply(Q, dx, dy, dz, qx, qy, qz);
    // A ray from the eye along w touches the surface where (q.w)^2 = k (w.Qw). With w = (x, y,
    // -ez) that is a conic in x and y, the outline, with A, B and C as its quadratic coefficients.
    const double k = dx * qx + dy * qy + dz * qz - 1;
    const double A = k * Q[0] - qx * qx, B = k * Q[3] - qx * qy, C = k * Q[1] - qy * qy;
    const double det = std::fabs(A * C - B * B) + 1e-20;
    const double Mx = (k * Q[5] - qx * qz) * ez, My = (k * Q[4] - qy * qz) * ez;
    // The outline's centre is relative to the eye's x and y. About that centre the outline reads A
    // x^2 + 2 B x y + C y^2 = K.
    const double X0 = (Mx * C - My * B) / det, Y0 = (My * A - Mx * B) / det;
    const double K = A * X0 * X0 + 2 * B * X0 * Y0 + C * Y0 * Y0 + (qz * qz - k * Q[2]) * ez * ez;
    if (!std::isfinite(K) || !std::isfinite(X0) || !std::isfinite(Y0)) return;

    const ViewportState& view = state.viewport;
    const int W = state.width, H = state.height;
    const double du = (double(view.X2) - view.X1) / (W - 1), dv = (double(view.Y2) - view.Y1) / (H - 1);
    const double halfWidth = std::sqrt(std::fabs(C * K / det) + 1e-20);
    const double halfHeight = std::sqrt(std::fabs(A * K / det) + 1e-20);
    // The columns serve only to reject an outline beside the window, since each row works out its
    // own span. The rows are clipped and drive the loop.
    const int c0 = FirstPixelAfter((ex + X0 - halfWidth - view.X1) / du);
    const int c1 = LastPixelBefore((ex + X0 + halfWidth - view.X1) / du);
    int r0 = FirstPixelAfter((ey + Y0 - halfHeight - view.Y1) / dv);
    int r1 = LastPixelBefore((ey + Y0 + halfHeight - view.Y1) / dv);
    if (c1 < 1 || c0 > W || r1 < 1 || r0 > H) return;
    r0 = std::max(r0, 1);
    r1 = std::min(r1, H);

    cx = static_cast<float>(ex + X0);
    cy = static_cast<float>(ey + Y0);
    double ca = 1, sa = 0;
    // With a negligible cross term the outline's axes are already x and y. Otherwise (B, lambda -
    // A) is the direction of its long axis, lambda being the smaller eigenvalue.
    if (std::sqrt(std::fabs(B * B / (A * C)) + 1e-20) > 1e-4) {
        const double m = (A + C) / 2;
        const double lambda = m - std::sqrt(std::fabs(m * m - det) + 1e-20);
        const double length = std::sqrt(B * B + (lambda - A) * (lambda - A) + 1e-20);
        ca = B / length;
        sa = (lambda - A) / length;
    }
    auto form = [&](double x, double y) { return A * x * x + 2 * B * x * y + C * y * y; };
    // The mean of the two semi-axes: K = 4, A = 1, B = 0, C = 4 gives 2 and 1, so cr = 1.5.
    cr = static_cast<float>((std::sqrt(K / form(ca, sa)) + std::sqrt(K / form(-sa, ca))) / 2);

    const float light2 = light[0] * light[0] + light[1] * light[1] + light[2] * light[2];
    // The width is in degrees to either side of a line's middle; the floor keeps the limit above
    // zero for a width of 0.
    const float lineCosine = std::max(0.0001f, static_cast<float>(std::sin(std::fabs(width) / 57.29578)));
    const float zTop = static_cast<float>(zMax);
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    for (int r = r0; r <= r1; ++r) {
        const double y = view.Y1 + (r - 1) * dv - ey;
        const double along = y - Y0;
        // Solves the outline equation for x at this row's height; the slanted term B / A shifts
        // the middle of the span from row to row.
        const double half = std::sqrt(std::fabs(A * K - along * along * det) + 1e-20) / A;
        const double middle = X0 - (B / A) * along;
        int first_ = FirstPixelAfter((ex + middle - half - view.X1) / du);
        int last_ = LastPixelBefore((ex + middle + half - view.X1) / du);
        if (last_ < 1 || first_ > W) continue;
        first_ = std::max(first_, 1);
        last_ = std::min(last_, W);
        const long rowStart = static_cast<long>(r - 1) * W - 1;
        for (int c = first_; c <= last_; ++c) {
            float& stored = depth[rowStart + c];
            // Nothing on the ellipsoid is nearer than its top, so such a pixel is settled without
            // solving the ray.
            if (stored >= zTop) continue;
            const double x = view.X1 + (c - 1) * du - ex;
            const double wz = -ez;
            double wx, wy, wzq;
            Apply(Q, x, y, wz, wx, wy, wzq);
            const double a = x * wx + y * wy + wz * wzq;
            const double b = qx * x + qy * y + qz * wz;
            // The smaller root is the near side of the surface. At the rim the discriminant can
            // round below zero, hence the absolute value.
            const double t = -(std::sqrt(std::fabs(b * b - k * a) + 1e-20) + b) / a;
            // t is 0 at the eye and 1 on the picture plane: with ez = 10, t = 1.5 gives z = -5.
            const float z = static_cast<float>((1 - t) * ez);
            if (!(z > stored)) continue;
            stored = z;
            float colour = static_cast<float>(first);
            // With a single colour the brightness routine is not called, so no marking lines
            // appear either.
            if (first != last) {
                const Point3 p{static_cast<float>(ex + t * x), static_cast<float>(ey + t * y), z};
                float brightness = 0;
                EllipsoidBrightness(eye, centre, light, p, light2, Q, 1e-20f, shine, brightness, units, line,
                                    lineCosine);
                colour = brightness <= 2 ? first + brightness * (last - first) : static_cast<float>(line);
            }
            depth[rowStart + c + colourOffset] = colour;
        }
    }
}
