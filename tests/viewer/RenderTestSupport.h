#pragma once
// The renderer on a recording device of 800 x 600 device units (8.5 x 6.375 inches), the
// screen unit captured, and the oracles the pictures are checked against: rays, spheres and
// lines worked out in double precision apart from the renderer's code.
#include "platform/Graphics.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/render/ColourRamps.h"
#include "viewer/render/FrameBuffer.h"
#include "viewer/render/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

class RendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto graphics = std::make_unique<RecordingGraphics>();
        device_ = graphics.get();
        SetGraphics(std::move(graphics));
        console_ = std::make_unique<ConsoleCapture>();
    }
    void TearDown() override
    {
        console_.reset();
        SetGraphics(nullptr);
    }

    // Opens the device with the viewport (view-surface fractions) and window, then sets the
    // buffer up on background index 0 in mode 1.
    int Start(const std::string& name, WindowLimits viewport, WindowLimits window, int planes = 1, int mode = 1,
              int backgroundIndex = 0)
    {
        device_->Open(name);
        device_->SetViewport(viewport.x1, viewport.x2, viewport.y1, viewport.y2);
        device_->SetWindow(window.x1, window.x2, window.y1, window.y2);
        int available = -999;
        SBFINT({0.1f, 0.2f, 0.3f}, backgroundIndex, mode, planes, available);
        return available;
    }

    std::string Screen() const { return console_->Screen(); }
    float Depth(int c, int r) const { return Renderer().DepthPlane()[Pixel(c, r)]; }
    float Colour(int c, int r) const { return Renderer().ColourPlane()[Pixel(c, r)]; }
    static long Pixel(int c, int r) { return static_cast<long>(r - 1) * Renderer().width + c - 1; }

    RecordingGraphics* device_ = nullptr;
    std::unique_ptr<ConsoleCapture> console_;
};

struct Vec {
    double x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    double Norm() const { return std::sqrt(Dot(*this)); }
};
inline Vec V(const Point3& p) { return {p[0], p[1], p[2]}; }

// The window position of a pixel, from the window's edges.
inline double PixelX(int c) { const ViewportState& v = Renderer().viewport; return v.X1 + (c - 1) * (double(v.X2) - v.X1) / (Renderer().width - 1); }
inline double PixelY(int r) { const ViewportState& v = Renderer().viewport; return v.Y1 + (r - 1) * (double(v.Y2) - v.Y1) / (Renderer().height - 1); }

// The dither offsets from the standard library's minimal standard generator.
inline std::vector<float> IndependentDither()
{
    std::minstd_rand generator(37614625);
    std::vector<float> table(3000);
    for (float& offset : table) offset = (static_cast<float>(generator() * std::ldexp(1.0, -31)) - 0.5f) * 0.96f;
    return table;
}
