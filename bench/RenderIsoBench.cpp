// The time of one iso-surface frame: a 64^3 grid of a lumpy density (three overlapping
// spheres) in the viewer's frame of 641 x 481 pixels, beside the frame of 20^3 lit spheres
// that bench/RenderBench.cpp times, drawn into the same buffer.
#include "bench/BenchSupport.h"
#include "platform/Graphics.h"
#include "viewer/render/FrameBuffer.h"
#include "viewer/render/IsoSurface.h"
#include "viewer/render/Primitives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr Point3 kEye{0, 0, 8};
constexpr Point3 kLight{1, -1, -1};
constexpr int kFirst = 20, kLast = 120;
// One corner, then the ends of the three edges that leave it along x, y and z. Density maps its
// indices onto this same box, so changing one without the other would misplace the lumps.
const SliceCell kCell{{{-1, -1, -4}, {1, -1, -4}, {-1, 1, -4}, {-1, -1, -2}}};

void SetUpFrame(int width, int height)
{
    auto device = std::make_unique<RecordingGraphics>();
    const float perInch = 800.0f / 8.5f;
    device->script().deviceUnitsPerInch = perInch;
    device->script().viewSurfaceInches = {0, (width - 1) / perInch, 0, (height - 1) / perInch};
    device->Open("/png");
    SetGraphics(std::move(device));
    CurrentGraphics().SetViewport(0, 1, 0, 1);
    CurrentGraphics().SetWindow(-1, 1, -1, 1);
}

// Samples the corners of n cells per edge, so there are n + 1 values each way: n = 64 gives 65^3 =
// 274625. The x index runs fastest, then y, then z from the far side (-4) to the near side (-2).
std::vector<float> Density(int n)
{
    const float centres[3][3] = {{-0.3f, -0.2f, -3.1f}, {0.35f, 0.1f, -2.9f}, {0, 0.4f, -3.3f}};
    std::vector<float> values;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float x = -1 + 2.0f * i / n, y = -1 + 2.0f * j / n, z = -4 + 2.0f * k / n;
                float v = 0;
                for (const auto& c : centres) {
                    const float d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]);
                    // A single lump falls from 1 at its centre to 0.5 at a distance of about 0.35.
                    // Midway between the first two centres each adds about 0.46, and the sum of
                    // 0.93 is above the drawn level of 0.5, so their surfaces merge.
                    v += std::exp(-d2 / 0.18f);
                }
                values.push_back(v);
            }
    return values;
}

// n counts cells, not samples, so values must come from Density with the same n.
void IsoFrame(const std::vector<float>& values, int n)
{
    int available = 0;
    SBFINT({0, 0, 0}, 0, 1, 1, available);
    DrawIsoSurface(kEye, kCell, values, n, n, n, 0.5f, kFirst, kLast, kLight, true);
}

// Works out the centres as it draws, front layer first, instead of reading them from a stored
// list.
void SphereFrame(int n)
{
    int available = 0;
    SBFINT({0, 0, 0}, 0, 1, 1, available);
    float cx, cy, cr;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                DrawSphere(kEye, {-1 + (2 * i + 1) / float(n), -1 + (2 * j + 1) / float(n), -2 - (2 * k + 1) / float(n)},
                           0.9f / n, kFirst, kLast, kLight, true, cx, cy, cr);
}

void BM_IsoSurface64(benchmark::State& state)
{
    SetUpFrame(641, 481);
    // Built before the timed loop, so the exponentials are not part of the frame time.
    const std::vector<float> values = Density(64);
    for (auto _ : state) IsoFrame(values, 64);
}
void BM_Spheres20(benchmark::State& state)
{
    SetUpFrame(641, 481);
    for (auto _ : state) SphereFrame(20);
}
BENCHMARK(BM_IsoSurface64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spheres20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Sets up a fresh device because a filter may have skipped both benchmarks; the two timings
    // below then share it.
    SetUpFrame(641, 481);
    const std::vector<float> values = Density(64);
    const double iso = BestSeconds([&] { IsoFrame(values, 64); });
    const double spheres = BestSeconds([] { SphereFrame(20); });
    std::printf("\n64^3 iso-surface frame %8.2f ms, 20^3 sphere frame %8.2f ms (best of 7, %d x %d buffer)\n", iso * 1e3,
                spheres * 1e3, Renderer().width, Renderer().height);
    return 0;
}
