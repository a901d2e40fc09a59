/*
 * Draws spheres and straight lines, seen in perspective from the eye, into the renderer's pixel
 * buffer, where the picture plane is z = 0 and the scene lies at negative z. Depth and colour are
 * two planes of one buffer, `colourOffset` apart, and a pixel changes only when the new z is
 * greater than the stored one, so the order of drawing matters only between equal depths. The
 * sphere entry points lead to one routine, which bounds the outline first and then solves a ray
 * for each remaining pixel. Both kinds of shape draw nothing until the renderer is ready.
 */
#include "viewer/render/Primitives.h"
#include "viewer/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace {
// The first pixel position at or beyond `position` (in steps from the window's first pixel),
// and the last at or before it. Rounded downwards, so outlines that start less than a pixel
// outside the window still begin at its first pixel and ones that end there draw nothing.
inline int FirstPixelAfter(double steps) { return static_cast<int>(std::floor(steps)) + 2; }
// Pixels count from 1, so step 3.4 gives 5 as the first pixel and 4 as the last, while -0.5 gives
// 1 and 0.
inline int LastPixelBefore(double steps) { return static_cast<int>(std::floor(steps)) + 1; }

// True when every one of the n depths lies at or in front of z (nothing of a surface whose
// nearest point is z can show there). Tested eight at a time without a branch.
inline bool AllInFront(const float* depth, int n, float z)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        bool behind = false;
        // The negated comparison counts a NaN depth as behind, so that the row is worked out
        // rather than skipped.
        for (int k = 0; k < 8; ++k) behind |= !(z <= depth[i + k]);
        if (behind) return false;
    }
    for (; i < n; ++i)
        if (!(z <= depth[i])) return false;
    return true;
}

// Returns 0 to 1 for a point on a sphere. The normal is left at the length of the radius, and the
// two factors make up for that. `light` points the way the light travels, so a lit point has a
// negative g.
inline float Brightness(const Point3& eye, const Point3& centre, const Point3& light, float px, float py, float pz,
                        float diffuseFactor, float mirrorFactor, float guard, bool shine)
{
    const float nx = px - centre[0], ny = py - centre[1], nz = pz - centre[2];
    const float g = nx * light[0] + ny * light[1] + nz * light[2];
    if (g >= 0) return 0;
    // With diffuseFactor = 1 / (radius * |light|) this is the cosine between the normal and the
    // direction back to the light.
    if (!shine) return std::min(1.0f, -g * diffuseFactor);
    // Mirrors the light about the normal, L - 2(L.N)N / |N|^2, with mirrorFactor standing for 1 /
    // |N|^2. The highlight is then the squared cosine between the mirrored ray and the direction
    // to the eye.
    const float reflect = 2 * g * mirrorFactor;
    const float rx = light[0] - reflect * nx, ry = light[1] - reflect * ny, rz = light[2] - reflect * nz;
    const float vx = eye[0] - px, vy = eye[1] - py, vz = eye[2] - pz;
    const float s = rx * vx + ry * vy + rz * vz;
    // This must come before the squaring, which would otherwise give a highlight to light
    // reflected away from the eye.
    if (s < 0) return 0;
    return std::min(1.0f, s * s / ((rx * rx + ry * ry + rz * rz) * (vx * vx + vy * vy + vz * vz) + guard));
}
}  // namespace

// Finds where the line from the eye to the point crosses z = 0. With the eye at (0, 0, 10), a
// point at x = 4, z = -10 has t = 0.5 and lands at x = 2. The eye and the point must not have the
// same z.
void ProjectPoint(const Point3& eye, float x, float y, float z, float& px, float& py)
{
    const float t = eye[2] / (eye[2] - z);
    px = eye[0] + (x - eye[0]) * t;
    py = eye[1] + (y - eye[1]) * t;
}

// Gives code outside this unit the same shading as the spheres. The caller has to supply factors
// that match the length of its normals, as DrawSphereWithScreen does.
void SurfaceBrightness(const Point3& eye, const Point3& centre, const Point3& light, const Point3& point,
                       float diffuseFactor, float mirrorFactor, float guard, bool shine, float& brightness)
{
    brightness = Brightness(eye, centre, light, point[0], point[1], point[2], diffuseFactor, mirrorFactor, guard,
                            shine);
}

void DrawSphere(const Point3& eye, const Point3& centre, float radius, int first, int last, const Point3& light,
                bool shine, float& cx, float& cy, float& cr)
{
    DrawSphereWithScreen(eye, centre, radius, first, last, light, shine, cx, cy, cr, 0);
}

// Takes a screen number and converts it with ScreenMode, whereas DrawSphereWithScreen expects the
// converted mode, in which 0 leaves no pixel out.
void DrawScreenedSphere(const Point3& eye, const Point3& centre, float radius, int first, int last,
                        const Point3& light, bool shine, float& cx, float& cy, float& cr, int screen)
{
    DrawSphereWithScreen(eye, centre, radius, first, last, light, shine, cx, cy, cr, ScreenMode(screen));
}

// cx, cy and cr return the centre of the projected outline and the mean of its half axes. They are
// set only once the outline's limits are found to reach the window; on an earlier return they keep
// what the caller had in them.
void DrawSphereWithScreen(const Point3& eye, const Point3& centre, float radius, int first, int last,
                          const Point3& light, bool shine, float& cx, float& cy, float& cr, int screen)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    // The whole sphere has to lie behind the picture plane. The eye is then outside it, which
    // makes q below negative.
    if (!(ez > 0 && radius > 0 && centre[2] <= -radius)) return;
    const int w = state.width, h = state.height;
    const ViewportState& view = state.viewport;

    // The outline on the picture plane: A X^2 + 2B X Y + C Y^2 = F about its centre (xc, yc),
    // measured from the eye's foot.
    const double dx = double(ex) - centre[0], dy = double(ey) - centre[1], dz = double(ez) - centre[2];
    const double r = radius;
    const double q = r * r - (dx * dx + dy * dy + dz * dz);
    const double A = (dx * dx + q) * q, B = q * dx * dy, C = (dy * dy + q) * q;
    const double D = std::fabs(A * C - B * B) + 1e-20;
    const double G = dz * q * ez;
    const double xc = (dx * C - dy * B) * G / D, yc = (dy * A - dx * B) * G / D;
    const double F = A * xc * xc + 2 * B * xc * yc + C * yc * yc - (dz * dz + q) * q * double(ez) * ez;

    // The first and last pixels lie exactly on the window's edges, so w columns span w - 1 steps.
    const float du = (view.X2 - view.X1) / static_cast<float>(w - 1);
    const float dv = (view.Y2 - view.Y1) / static_cast<float>(h - 1);

    // The extreme X of the ellipse is sqrt(C F / D) from its centre, and the extreme Y likewise
    // sqrt(A F / D). Taking the absolute value and adding a tiny amount keeps rounding from giving
    // the root a negative argument.
    const double hx = std::sqrt(std::fabs(C * F / D) + 1e-20);
    const int firstColumn = FirstPixelAfter((ex + xc - hx - view.X1) / du);
    const int lastColumn = LastPixelBefore((ex + xc + hx - view.X1) / du);
    if (lastColumn <= 0 || firstColumn > w) return;
    const double hy = std::sqrt(std::fabs(A * F / D) + 1e-20);
    const int firstRow = std::max(FirstPixelAfter((ey + yc - hy - view.Y1) / dv), 1);
    const int lastRow = std::min(LastPixelBefore((ey + yc + hy - view.Y1) / dv), h);
    if (lastRow <= 0 || firstRow > h) return;

    cx = static_cast<float>(ex + xc);
    cy = static_cast<float>(ey + yc);
    double ca = 0, sa = 1;
    // When the cross term is negligible the axes lie along X and Y, and the preset ca = 0, sa = 1
    // serves. Otherwise (sa, ca) is the unit eigenvector for the smaller eigenvalue l, the
    // direction of the long axis.
    if (std::sqrt(std::fabs(B * B / (A * C)) + 1e-20) > 1e-4) {
        const double half = (A + C) / 2;
        const double l = half - std::sqrt(std::fabs(half * half - D) + 1e-20);
        const double m = std::sqrt(B * B + (l - A) * (l - A) + 1e-20);
        ca = (l - A) / m;
        sa = B / m;
    }
    const double a1 = std::sqrt(F / ((C * ca + 2 * B * sa) * ca + A * sa * sa));
    const double a2 = std::sqrt(F / ((C * sa - 2 * B * ca) * sa + A * ca * ca));
    cr = static_cast<float>((a1 + a2) / 2);

    // No point of the sphere has a greater z, so rows and pixels already covered at this depth can
    // be passed over without a square root.
    const float zNear = centre[2] + radius;
    const int span = last - first;
    const float colourSpan = static_cast<float>(span);
    const float light2 = light[0] * light[0] + light[1] * light[1] + light[2] * light[2];
    const float diffuseFactor = 1 / std::sqrt(radius * radius * light2 + 1e-20f);
    const float mirrorFactor = 1 / (radius * radius + 1e-20f);
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    const double ez2 = double(ez) * ez;

    // Columns that a row of the outline can reach, with two to spare for rounding: a row whose
    // reach lies wholly in front of the sphere's nearest point is passed over before its
    // outline is worked out. Only for a proper ellipse, whose reach the column limits bound.
    const bool rowsRejected = A * C - B * B > 0 && std::isfinite(hx);
    const int reachFirst = std::max(firstColumn - 2, 1), reachLast = std::min(lastColumn + 2, w);

    for (int j = firstRow; j <= lastRow; ++j) {
        if (rowsRejected &&
            AllInFront(depth + static_cast<long>(j - 1) * w + reachFirst - 1, reachLast - reachFirst + 1, zNear))
            continue;
        const float v = static_cast<float>(j - 1) * dv + view.Y1 - ey;
        const double t = v - yc;
        // Solves the outline's equation for X at this row's height t, giving the middle -(B / A) t
        // and this half width. At the top and bottom rows rounding can make the difference
        // slightly negative, hence the absolute value.
        const double halfWidth = std::sqrt(std::fabs(A * F - t * t * D) + 1e-20) / A;
        const double middle = ex + xc - (B / A) * t;
        const int rowFirst = std::max(FirstPixelAfter((middle - halfWidth - view.X1) / du), 1);
        const int rowLast = std::min(LastPixelBefore((middle + halfWidth - view.X1) / du), w);
        if (rowLast <= 0 || rowFirst > w) continue;
        const double dyv = dy * v;
        const double v2 = double(v) * v + ez2;
        // One less than the row's first index, because i counts from 1: j = 1, i = 1 gives index
        // 0.
        const long rowStart = static_cast<long>(j - 1) * w - 1;
        // Mode 3 draws even rows only.
        if (screen == 3 && (j & 1) != 0) continue;
        for (int i = rowFirst; i <= rowLast; ++i) {
            if (screen != 0 && !ScreenDraws(screen, i, j)) continue;
            float& stored = depth[rowStart + i];
            if (zNear <= stored) continue;
            const float u = static_cast<float>(i - 1) * du + view.X1 - ex;
            const double P = dx * u + dyv - dz * ez;
            const double Q = double(u) * u + v2;
            // Points on the ray are eye + s (u, v, -ez), with s = 0 at the eye and s = 1 on the
            // picture plane. Putting this into the sphere's equation gives Q s^2 + 2 P s - q = 0,
            // and the smaller root is the side facing the eye.
            const double s = -(std::sqrt(std::fabs(q * Q + P * P) + 1e-20) + P) / Q;
            const float z = static_cast<float>((1 - s) * ez);
            if (z <= stored) continue;
            stored = z;
            float colour = static_cast<float>(first);
            // With a single colour the shading is skipped. Otherwise the brightness blends between
            // the two: first = 16, last = 31 and b = 0.5 store 23.5.
            if (span != 0) {
                const float b = Brightness(eye, centre, light, static_cast<float>(ex + u * s),
                                           static_cast<float>(ey + v * s), z, diffuseFactor, mirrorFactor, 1e-20f,
                                           shine);
                colour = static_cast<float>(first) + b * colourSpan;
            }
            depth[rowStart + i + colourOffset] = colour;
        }
    }
}

// Draws one segment, with its ends in either order. Clipping and stepping work on the projected
// line, while the depths come from the unclipped ends in the scene.
void DrawLine(const Point3& eye, const Point3& a, const Point3& b, int colour, int dashed)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    constexpr float tol = 1e-10f;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    if (!(ez > 0 && a[2] < 0 && b[2] < 0)) return;
    const ViewportState& view = state.viewport;
    const int w = state.width, h = state.height;

    float x1, y1, x2, y2;
    ProjectPoint(eye, a[0], a[1], a[2], x1, y1);
    ProjectPoint(eye, b[0], b[1], b[2], x2, y2);
    float dx = x2 - x1, dy = y2 - y1;
    if (std::fabs(dx) + std::fabs(dy) < tol) return;
    // Keeps the clipping below from dividing by zero on upright or level lines.
    if (std::fabs(dx) < tol) dx = tol;
    if (std::fabs(dy) < tol) dy = tol;

    // The first end is moved into the window along the line; a line wholly to one side goes.
    if (x1 <= view.X1) {
        if (x2 <= view.X1) return;
        // The other coordinate is corrected first, since it needs the old x1; the same order holds
        // in each of the clipping steps that follow.
        y1 += (view.X1 - x1) * dy / dx;
        x1 = view.X1;
    } else if (x1 >= view.X2) {
        if (x2 >= view.X2) return;
        y1 += (view.X2 - x1) * dy / dx;
        x1 = view.X2;
    }
    if (y1 <= view.Y1) {
        if (y2 <= view.Y1) return;
        x1 += (view.Y1 - y1) * dx / dy;
        y1 = view.Y1;
    } else if (y1 >= view.Y2) {
        if (y2 >= view.Y2) return;
        x1 += (view.Y2 - y1) * dx / dy;
        y1 = view.Y2;
    }
    // A line that merely passes a corner can leave the clipping with an end still outside the
    // window. The range test in `plot` keeps such pixels from being written.
    if (x2 <= view.X1) {
        y2 += (view.X1 - x2) * dy / dx;
        x2 = view.X1;
    } else if (x2 >= view.X2) {
        y2 += (view.X2 - x2) * dy / dx;
        x2 = view.X2;
    }
    if (y2 <= view.Y1) {
        x2 += (view.Y1 - y2) * dx / dy;
        y2 = view.Y1;
    } else if (y2 >= view.Y2) {
        x2 += (view.Y2 - y2) * dx / dy;
        y2 = view.Y2;
    }

    const float sx = static_cast<float>(w - 1) / (view.X2 - view.X1);
    const float sy = static_cast<float>(h - 1) / (view.Y2 - view.Y1);
    float px1 = (x1 - view.X1) * sx + 1, py1 = (y1 - view.Y1) * sy + 1;
    float px2 = (x2 - view.X1) * sx + 1, py2 = (y2 - view.Y1) * sy + 1;

    // Step along columns, or along rows with the roles of x and y exchanged.
    const bool byColumns = std::fabs(px2 - px1) >= std::fabs(py2 - py1);
    int along = 0;
    float step = (view.X2 - view.X1) / static_cast<float>(w - 1), start = view.X1, footAlong = ex;
    int alongCount = w, acrossCount = h;
    if (!byColumns) {
        // From here px1 and px2 are positions along the stepping direction and py1 and py2 across
        // it, whichever axis that is.
        std::swap(px1, py1);
        std::swap(px2, py2);
        along = 1;
        step = (view.Y2 - view.Y1) / static_cast<float>(h - 1);
        start = view.Y1;
        footAlong = ey;
        alongCount = h;
        acrossCount = w;
    }
    // The longer direction was chosen, so a difference this small means the line has shrunk to a
    // point, and the slope would divide by zero.
    if (std::fabs(px2 - px1) < tol) return;

    // The base is the end with the lower pixel, so the loops can count upwards. Its scene point
    // and its pixel position must be exchanged together.
    const bool firstIsBase = px1 <= px2;
    const Point3& base = firstIsBase ? a : b;
    const Point3& far = firstIsBase ? b : a;
    const float basePx = firstIsBase ? px1 : px2, basePy = firstIsBase ? py1 : py2;
    const float farPx = firstIsBase ? px2 : px1, farPy = firstIsBase ? py2 : py1;

    // Depth where the line projects onto window coordinate foot + u: exact in perspective.
    const double alpha = double(ez) - base[2];
    const double beta = (double(footAlong) - base[along]) * ez;
    double gamma = double(far[2]) - base[2];
    // A segment of constant depth would divide by zero. The tiny gamma normally makes delta so
    // large that the fraction in `plot` nearly vanishes and z stays at the base's depth.
    if (std::fabs(gamma) < tol) gamma = tol;
    double delta = (double(far[along]) - base[along]) * ez / gamma;
    if (std::fabs(delta) < tol) delta = tol;

    const float slope = (farPy - basePy) / (farPx - basePx);
    const int c1 = Anint(basePx), c2 = Anint(farPx);
    // Moves the start from the exact end to the centre of its rounded pixel: with basePx = 2.4 and
    // c1 = 2 it shifts by -0.4 * slope.
    float position = (static_cast<float>(c1) - basePx) * slope + basePy;

    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    const float colourValue = static_cast<float>(colour);
    auto plot = [&](int c) {
        const int row = Anint(position);
        // Each call moves one pixel onward, even if nothing is written, so `plot` has to be called
        // once per step in rising order, and pixels left out must be made up for by the caller.
        position += slope;
        // Rounding may reach one pixel beyond the window; nothing is written there.
        if (c < 1 || c > alongCount || row < 1 || row > acrossCount) return;
        const float u = static_cast<float>(c - 1) * step + start - footAlong;
        // With ez = 10, the foot at 0, the base at (0, -10) and the far end at (20, -30), alpha is
        // 20, beta 0 and delta -10. The far end projects to u = 5, which gives -10 + 100 / -5 =
        // -30, its true depth.
        const float z = static_cast<float>(base[2] + (alpha * u + beta) / (u + delta));
        const long index = byColumns ? static_cast<long>(row - 1) * w + c - 1 : static_cast<long>(c - 1) * w + row - 1;
        if (z > depth[index]) {
            depth[index] = z;
            depth[index + colourOffset] = colourValue;
        }
    };
    if ((dashed & 1) == 0) {
        for (int c = c1; c <= c2; ++c) plot(c);
        return;
    }
    // Dashes are four pixels drawn and three left out, and the division rounds up so that a last
    // partial dash is kept: c1 = 1, c2 = 10 makes two runs, 1 to 4 and 8 to 10.
    const int runs = (c2 - c1 + 7) / 7;
    for (int run = 0; run < runs; ++run) {
        const int runFirst = c1 + 7 * run;
        for (int c = runFirst; c <= std::min(runFirst + 3, c2); ++c) plot(c);
        // Accounts for the three pixels of the gap, for which `plot` was not called.
        position += 3 * slope;
    }
}
