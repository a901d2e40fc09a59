// The renderer's spheres against a tight single-thread loop written for this job: n^3 lit
// spheres on a cubic grid filling the window, radius 0.9/n, front layer first, drawn into
// the viewer's frame (641 x 481 on the 800 x 600 window) and into 1001 x 801 pixels. The
// loop intersects each pixel's ray with the sphere in double precision inside the projected
// bounding box of the sphere's cube and lights it with the mirror term. The ratios are
// printed at the end (renderer time / loop time, best of several runs).
#include "bench/BenchSupport.h"
#include "platform/Graphics.h"
#include "viewer/render/FrameBuffer.h"
#include "viewer/render/Primitives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Pixel counts, not steps: 641 columns span the window from -1 to 1 in 640 steps, so the first and
// last pixel centres lie on its edges. Both must be above 1, as the loop divides by them less one.
struct Frame {
    int width, height;
};
constexpr Point3 kEye{0, 0, 8};
// The way the light travels, not the way to it, so the loop treats a surface as lit where its
// outward normal has a negative product with this. The loop divides the vector's length out, so it
// need not be 1.
constexpr Point3 kLight{1, -1, -1};
constexpr int kFirst = 20, kLast = 120;

struct Sphere {
    Point3 centre;
    float radius;
};

// Fills x and y from -1 to 1 and z from -2 down to -4. For n = 20 the centres are 0.1 apart and
// the radius is 0.045, leaving gaps of 0.01 between neighbours.
std::vector<Sphere> Grid(int n)
{
    std::vector<Sphere> spheres;
    for (int k = 0; k < n; ++k)  // front layer first
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                spheres.push_back({{-1 + (2 * i + 1) / float(n), -1 + (2 * j + 1) / float(n),
                                    -2 - (2 * k + 1) / float(n)},
                                   0.9f / n});
    return spheres;
}

// A recording device whose whole view surface is the frame's pixels less one.
void SetUpFrame(const Frame& frame)
{
    auto device = std::make_unique<RecordingGraphics>();
    const float perInch = 800.0f / 8.5f;
    device->script().deviceUnitsPerInch = perInch;
    // 641 pixels give 640 / 94.12 = 6.8 inches and 481 give 5.1. The script is filled in before
    // Open, and before the move below empties the local pointer.
    device->script().viewSurfaceInches = {0, (frame.width - 1) / perInch, 0, (frame.height - 1) / perInch};
    device->Open("/png");
    SetGraphics(std::move(device));
    CurrentGraphics().SetViewport(0, 1, 0, 1);
    CurrentGraphics().SetWindow(-1, 1, -1, 1);
}

void RenderWithRenderer(const std::vector<Sphere>& spheres)
{
    int available = 0;
    SBFINT({0, 0, 0}, 0, 1, 1, available);
    float cx, cy, cr;
    for (const Sphere& s : spheres) DrawSphere(kEye, s.centre, s.radius, kFirst, kLast, kLight, true, cx, cy, cr);
}

// The tight loop, with its own buffers.
struct Loop {
    int w = 0, h = 0;
    std::vector<float> depth, colour;
};

void RenderWithLoop(Loop& loop, const std::vector<Sphere>& spheres)
{
    const int w = loop.w, h = loop.h;
    // A larger z is nearer to the eye, so clearing to a value far below the depth of every sphere
    // lets the first hit on a pixel win.
    std::fill(loop.depth.begin(), loop.depth.end(), -1e20f);
    std::fill(loop.colour.begin(), loop.colour.end(), 0.0f);
    const double ex = kEye[0], ey = kEye[1], ez = kEye[2];
    const double du = 2.0 / (w - 1), dv = 2.0 / (h - 1);
    const double lx = kLight[0], ly = kLight[1], lz = kLight[2];
    for (const Sphere& s : spheres) {
        const double r = s.radius, cx = s.centre[0], cy = s.centre[1], cz = s.centre[2];
        double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
        for (int corner = 0; corner < 8; ++corner) {
            const double x = cx + (corner & 1 ? r : -r), y = cy + (corner & 2 ? r : -r), z = cz + (corner & 4 ? r : -r);
            // The window is the plane z = 0, and t scales a corner's offset from the eye onto it.
            // The cube holds the sphere, so the box of its projected corners misses no pixel of
            // it. This needs every corner's z to be below the eye's.
            const double t = ez / (ez - z);
            x0 = std::min(x0, ex + (x - ex) * t), x1 = std::max(x1, ex + (x - ex) * t);
            y0 = std::min(y0, ey + (y - ey) * t), y1 = std::max(y1, ey + (y - ey) * t);
        }
        // Rounds inwards to the pixel centres inside the box: for n = 20 a front sphere at x =
        // 0.95 spans 0.7172 to 0.7956, so steps 549.5 to 574.6 become columns 550 to 574. A box
        // outside the window gives an empty range and draws nothing.
        const int c0 = std::max(int(std::ceil((x0 + 1) / du)), 0), c1 = std::min(int(std::floor((x1 + 1) / du)), w - 1);
        const int r0 = std::max(int(std::ceil((y0 + 1) / dv)), 0), r1 = std::min(int(std::floor((y1 + 1) / dv)), h - 1);
        const float zNear = float(cz + r);
        const double ox = ex - cx, oy = ey - cy, oz = ez - cz;
        const double c = ox * ox + oy * oy + oz * oz - r * r;
        for (int row = r0; row <= r1; ++row) {
            const double dy = -1 + row * dv - ey;
            for (int col = c0; col <= c1; ++col) {
                float& stored = loop.depth[std::size_t(row) * w + col];
                // No point of the sphere is nearer than zNear, so a pixel already covered at that
                // depth skips the intersection. Drawing the front layer first makes this happen
                // often.
                if (zNear <= stored) continue;
                const double dx = -1 + col * du - ex, dz = -ez;
                const double a = dx * dx + dy * dy + dz * dz, b = ox * dx + oy * dy + oz * dz;
                // b is half the usual linear coefficient, so the factors 4 and 2 of the quadratic
                // formula drop out. A negative value means that the ray misses the sphere.
                const double disc = b * b - a * c;
                if (disc < 0) continue;
                // a is positive, so this is the smaller root, the crossing on the side facing the
                // eye.
                const double t = (-b - std::sqrt(disc)) / a;
                const double px = ex + t * dx, py = ey + t * dy, pz = ez + t * dz;
                if (float(pz) <= stored) continue;
                stored = float(pz);
                const double nx = px - cx, ny = py - cy, nz = pz - cz;
                const double g = nx * lx + ny * ly + nz * lz;
                double bright = 0;
                if (g < 0) {
                    // The normal has length r, so dividing by r * r mirrors the light direction
                    // without normalising the normal first.
                    const double k = 2 * g / (r * r);
                    const double rx = lx - k * nx, ry = ly - k * ny, rz = lz - k * nz;
                    const double vx = ex - px, vy = ey - py, vz = ez - pz;
                    const double sdot = rx * vx + ry * vy + rz * vz;
                    // Squaring would make a reflection that points away from the eye look bright,
                    // hence the sign test. The squared cosine needs no root: at 60 degrees it is
                    // 0.25, giving colour 20 + 0.25 * 100 = 45.
                    if (sdot > 0)
                        bright = std::min(1.0, sdot * sdot / ((rx * rx + ry * ry + rz * rz) * (vx * vx + vy * vy + vz * vz)));
                }
                // Points turned away from the light keep bright at 0 and are still stored, as
                // kFirst, which sets them apart from the cleared background of 0.
                loop.colour[std::size_t(row) * w + col] = float(kFirst + bright * (kLast - kFirst));
            }
        }
    }
}

struct Case {
    const char* name;
    int n;
    Frame frame;
};
constexpr Case kCases[] = {{"n20_641x481", 20, {641, 481}}, {"n30_641x481", 30, {641, 481}}, {"n20_1001x801", 20, {1001, 801}}};

void BM_Renderer(benchmark::State& state, Case c)
{
    SetUpFrame(c.frame);
    const auto spheres = Grid(c.n);
    for (auto _ : state) RenderWithRenderer(spheres);
}

void BM_TightLoop(benchmark::State& state, Case c)
{
    Loop loop{c.frame.width, c.frame.height};
    // Sized outside the timed loop: RenderWithLoop only refills the buffers and indexes them by w
    // and h, so both must hold w * h values beforehand.
    loop.depth.resize(std::size_t(loop.w) * loop.h);
    loop.colour.resize(loop.depth.size());
    const auto spheres = Grid(c.n);
    for (auto _ : state) RenderWithLoop(loop, spheres);
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("Renderer/") + c.name).c_str(), BM_Renderer, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("TightLoop/") + c.name).c_str(), BM_TightLoop, c)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nRenderer time / tight loop time (best of 7):\n");
    // These timings are separate from the library's runs, so the ratios are printed even when a
    // command-line filter leaves some benchmarks out.
    for (const Case& c : kCases) {
        SetUpFrame(c.frame);
        const auto spheres = Grid(c.n);
        Loop loop{c.frame.width, c.frame.height};
        loop.depth.resize(std::size_t(loop.w) * loop.h);
        loop.colour.resize(loop.depth.size());
        const double renderer = BestSeconds([&] { RenderWithRenderer(spheres); });
        const double tight = BestSeconds([&] { RenderWithLoop(loop, spheres); });
        std::printf("  %-14s renderer %8.2f ms  loop %8.2f ms  ratio %.2f  (%d x %d buffer)\n", c.name,
                    renderer * 1e3, tight * 1e3, renderer / tight, Renderer().width, Renderer().height);
    }
    return 0;
}
