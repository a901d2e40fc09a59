/*
 * Draws a grid of values as a shaded relief over a parallelogram, writing the renderer's depth and
 * colour planes pixel by pixel. DrawReliefSurface checks and sets up the box around the relief,
 * then splits each grid square into four triangles with ReliefSquarePoints and scans them. Where a
 * pixel passes the depth test, the hit point is turned back into grid coordinates and ReliefNormal
 * derives a smoothed normal there. The triangles thus give the shape, while the shading follows
 * the grid's slopes.
 */
#include "viewer/render/Relief.h"

#include "viewer/render/IsoSurface.h"
#include "viewer/render/PolygonScan.h"

#include <algorithm>
#include <cmath>

namespace {

inline bool Finite(const Point3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }
inline Point3 Minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline float Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Point3 Cross(const Point3& a, const Point3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A value that is not a number fails both comparisons and is returned as it is. In
// ReliefSquarePoints such a height makes the point non-finite, and DrawReliefSurface then skips
// its triangles.
inline float Hold(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

// nx counts intervals, so a row holds nx + 1 values: with nx = 4, i = 2 and j = 3 the index is 2 +
// 5 * 3 = 17. Callers check the span's size beforehand.
inline float At(std::span<const float> values, int nx, int i, int j)
{
    return values[static_cast<std::size_t>(i) + (static_cast<std::size_t>(nx) + 1) * j];
}

}  // namespace

// Differences of neighbouring values belong to the middles of their intervals. This picks the two
// intervals whose middles enclose i0 + f, and g as the weight of the second: i0 = 4, f = 0.75, n =
// 10 give the indices 4, 5, 6 and g = 0.25, since 4.75 lies a quarter of the way from 4.5 to 5.5.
// A neighbour beyond one end is taken from the other, so indices stay within 0..n for i0 in
// 0..n-1.
void HalfStepNeighbours(int i0, float f, int n, int& im, int& i1, int& ip, float& g)
{
    if (f >= 0.5f) {
        i1 = i0 + 1;
        g = f - 0.5f;
        im = i0;
        ip = i0 + 2 > n ? 0 : i0 + 2;
    } else {
        i1 = i0;
        g = f + 0.5f;
        im = i0 - 1 < 0 ? n : i0 - 1;
        ip = i0 + 1;
    }
}

// Adds to H multiples of A and B that follow the slopes, so level ground gives H itself; the
// result is not normalised. If the grid is too small for its counts, nx, ny and nz keep their old
// values.
void ReliefNormal(std::span<const float> values, int Nx, int Ny, float u, float v, const Point3& A, const Point3& B,
                  const Point3& H, float& nx, float& ny, float& nz, const std::array<float, 3>& scales)
{
    if (Nx < 1 || Ny < 1 || values.size() < (static_cast<std::size_t>(Nx) + 1) * (static_cast<std::size_t>(Ny) + 1))
        return;
    // Positions are held inside the grid so that every index read exists.
    u = Hold(u, 0, 0.99999f * Nx);
    v = Hold(v, 0, 0.99999f * Ny);
    const int i0 = static_cast<int>(u), j0 = static_cast<int>(v);
    const float fu = u - i0, fv = v - j0;
    int im, i1, ip, jm, j1, jp;
    float gu, gv;
    HalfStepNeighbours(i0, fu, Nx, im, i1, ip, gu);
    auto column = [&](int i) { return At(values, Nx, i, j0) + (At(values, Nx, i, j0 + 1) - At(values, Nx, i, j0)) * fv; };
    const float a = column(im), b = column(i1), c = column(ip);
    // The scales turn a rise per cell into a negative rise per whole edge, as a share of the
    // range: 10 cells, a range of 2 and a rise of 0.2 per cell give -10 * 0.5 * 0.2 = -1.
    const float gx = scales[0] * scales[2] * ((1 - gu) * (b - a) + gu * (c - b));
    HalfStepNeighbours(j0, fv, Ny, jm, j1, jp, gv);
    auto row = [&](int j) { return At(values, Nx, i0, j) + (At(values, Nx, i0 + 1, j) - At(values, Nx, i0, j)) * fu; };
    const float a2 = row(jm), b2 = row(j1), c2 = row(jp);
    const float gy = scales[1] * scales[2] * ((1 - gv) * (b2 - a2) + gv * (c2 - b2));
    nx = gx * A[0] + gy * B[0] + H[0];
    ny = gx * A[1] + gy * B[1] + H[1];
    nz = gx * A[2] + gy * B[2] + H[2];
}

void ReliefSquarePoints(int i, int j, std::span<const float> values, int Nx, int Ny, float low, float range,
                        const Point3& A, const Point3& B, const Point3& H, const Point3& O,
                        std::array<Point3, 8>& points)
{
    if (i < 1 || j < 1 || i > Nx || j > Ny) return;
    if (values.size() < (static_cast<std::size_t>(Nx) + 1) * (static_cast<std::size_t>(Ny) + 1)) return;
    auto place = [&](float a, float b, float value, Point3& p) {
        const float h = Hold((value - low) / range, 0, 1);
        for (int x = 0; x < 3; ++x) p[x] = O[x] + a / Nx * A[x] + b / Ny * B[x] + h * H[x];
    };
    const float v0 = At(values, Nx, i - 1, j - 1), v1 = At(values, Nx, i, j - 1), v2 = At(values, Nx, i, j),
                v3 = At(values, Nx, i - 1, j);
    place(i - 1.0f, j - 1.0f, v0, points[0]);
    place(float(i), j - 1.0f, v1, points[1]);
    place(float(i), float(j), v2, points[2]);
    place(i - 1.0f, float(j), v3, points[3]);
    points[4] = points[0];
    place(i - 0.5f, j - 0.5f, (v0 + v1 + v2 + v3) / 4, points[7]);
}

void DrawReliefSurface(const Point3& eye, const ReliefBase& base, std::span<const float> values, int Nx, int Ny,
                       float low, float high, float height, int first, int last, int bands, const Point3& light,
                       bool shine)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const float range = high - low;
    if (!(eye[2] > 1e-10f) || !Finite(eye) || Nx < 1 || Ny < 1 || !(range > 1e-10f)) return;
    const float light2 = Dot(light, light);
    if (!(light2 >= 1e-10f)) return;
    if (values.size() < (static_cast<std::size_t>(Nx) + 1) * (static_cast<std::size_t>(Ny) + 1)) return;
    for (const Point3& p : base)
        if (!Finite(p)) return;

    const Point3 A = Minus(base[1], base[0]), B = Minus(base[2], base[0]);
    const Point3 AB = Cross(A, B);
    const float hs = height / std::sqrt(Dot(AB, AB) + 1e-20f);
    const Point3 H{AB[0] * hs, AB[1] * hs, AB[2] * hs};
    // O is moved along H so that the value zero lies in the base plane: low = -1 and high = 3 give
    // f0 = -0.25, and zero, at h = 0.25, is back at base[0]. If the range excludes zero, the end
    // nearest to it lies there.
    const float lowest = std::min(low, 0.0f), highest = std::max(high, 0.0f);
    const float f0 = lowest / ((highest - lowest) + 1e-10f);
    const Point3 O{base[0][0] + f0 * H[0], base[0][1] + f0 * H[1], base[0][2] + f0 * H[2]};
    // The z of the corner opposite O. With the loop below, all eight corners of the box are
    // required to have negative z.
    const float farZ = (O[2] + A[2]) + (O[2] + B[2]) + (O[2] + H[2]) - 2 * O[2];
    if (!(O[2] < 0) || !(farZ < 0)) return;
    for (const Point3* edge : {&A, &B, &H}) {
        const Point3& e = *edge;
        if (!(O[2] + e[2] < 0) || !(farZ - e[2] < 0) || !(Dot(e, e) >= 1e-20f)) return;
    }
    const float det = Dot(A, Cross(B, H));
    if (!(std::fabs(det) >= 1e-20f)) return;
    const Point3 BH = Cross(B, H), HA = Cross(H, A);
    // The dot product of a row with an offset from O gives its share along A, B or H, the first
    // two counted in grid cells.
    const float su = 0.99999f * Nx / det, sv = 0.99999f * Ny / det, sh = 0.99999f / det;
    const Point3 rowU{BH[0] * su, BH[1] * su, BH[2] * su}, rowV{HA[0] * sv, HA[1] * sv, HA[2] * sv},
                 rowH{AB[0] * sh, AB[1] * sh, AB[2] * sh};
    if (first > last) return;
    const int colours = last - first + 1;
    // 32 colours in 3 bands give k = 10 and nb = 3, leaving the top two colours unused. Once k
    // falls to 1, a band is a single colour and brightness no longer changes it.
    const int k = std::max(colours / std::max(bands, 1), 1);
    const int nb = colours / k;
    const std::array<float, 3> scales{-static_cast<float>(Nx), -static_cast<float>(Ny), 1 / range};

    const float ex = eye[0], ey = eye[1], ez = eye[2];
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    std::array<Point3, 8> points;
    for (int j = 1; j <= Ny; ++j)
        for (int i = 1; i <= Nx; ++i) {
            ReliefSquarePoints(i, j, values, Nx, Ny, low, range, A, B, H, O, points);
            for (int m = 0; m < 4; ++m) {
                const Point3 t[3] = {points[m], points[m + 1], points[7]};
                float xs[3], ys[3];
                bool usable = true;
                for (int v = 0; v < 3; ++v) {
                    usable = usable && Finite(t[v]) && t[v][2] < 0;
                    ProjectPoint(eye, t[v][0], t[v][1], t[v][2], xs[v], ys[v]);
                }
                if (!usable) continue;
                // The triangle's plane, its normal turned to the eye.
                const double ax = double(t[0][0]) - t[2][0], ay = double(t[0][1]) - t[2][1], az = double(t[0][2]) - t[2][2];
                const double bx = double(t[1][0]) - t[0][0], by = double(t[1][1]) - t[0][1], bz = double(t[1][2]) - t[0][2];
                double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
                const double wx = double(ex) - t[0][0], wy = double(ey) - t[0][1], wz = double(ez) - t[0][2];
                double h = nx * wx + ny * wy + nz * wz;
                if (h < 0) nx = -nx, ny = -ny, nz = -nz, h = -h;
                // Drops triangles seen edge-on, and those without area, whose normal and h are
                // zero.
                if (!(h > 1e-6 * std::sqrt((nx * nx + ny * ny + nz * nz) * (wx * wx + wy * wy + wz * wz)))) continue;
                const double ne = nx * ex + ny * ey + nz * ez;
                ScanConvexPolygon(xs, ys, 3, 3, [&](long index, double x, double y) {
                    // s measures along the ray from the eye, with 1 at the plane z = 0: for ez =
                    // 10, s = 1.5 gives z = -5. Larger z is nearer, and on a tie the earlier pixel
                    // stays.
                    const double s = h / (ne - x * nx - y * ny);
                    const float z = static_cast<float>((1 - s) * ez);
                    if (!(z > depth[index])) return;
                    depth[index] = z;
                    if (first == last) {
                        depth[index + colourOffset] = static_cast<float>(first);
                        return;
                    }
                    const Point3 r{static_cast<float>(ex + (x - ex) * s) - O[0],
                                   static_cast<float>(ey + (y - ey) * s) - O[1], z - O[2]};
                    int bandBase = first;
                    if (bands > 1) {
                        const float hf = Hold(Dot(rowH, r), 0.0001f, 0.99999f);
                        bandBase = first + k * static_cast<int>(hf * nb * 0.9999f);
                    }
                    const float u = Hold(Dot(rowU, r), 0.0001f, 0.99999f * Nx);
                    const float v = Hold(Dot(rowV, r), 0.0001f, 0.99999f * Ny);
                    float gx = 0, gy = 0, gz = 0;
                    ReliefNormal(values, Nx, Ny, u, v, A, B, H, gx, gy, gz, scales);
                    float b = 0;
                    NormalBrightness(eye, static_cast<float>(x), static_cast<float>(y), 0, gx, gy, gz, light, light2,
                                     shine, b);
                    depth[index + colourOffset] = bandBase + b * (k - 1);
                }, true);
            }
        }
}
