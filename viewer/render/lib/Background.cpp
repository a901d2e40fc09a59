/*
 * Paints the colour plane of the shared renderer state with a ramp between two colour indices, and
 * reads back the window limits and depth range of the same state. The shading overwrites the
 * colour of each pixel and leaves the depths alone, so it has to run before the primitives whose
 * colours should stay.
 */
#include "viewer/render/Background.h"

#include <algorithm>
#include <cmath>

void ShadeBackground(int first, int last, int style)
{
    RendererState& state = Renderer();
    if (!state.ready || state.mode == 2) return;
    const int W = state.width, H = state.height;
    if (W < 1 || H < 1) return;
    float* colour = state.ColourPlane();
    auto at = [&](int c, int r) -> float& { return colour[static_cast<long>(r - 1) * W + c - 1]; };
    const float f = static_cast<float>(first), l = static_cast<float>(last);
    const float d = l - f;
    // Equal indices give a plain fill whatever the style, even one the switch would ignore.
    if (first == last) {
        FillArray(colour, f, W * H);
        return;
    }
    const int h = H / 2, w = W / 2;
    switch (style) {
    case 1:
    case 2: {
        const int lines = style == 1 ? H : W;
        if (lines - 1 == 0) return;
        const float step = 0.9999f * d / static_cast<float>(lines - 1);
        float value = f;
        for (int k = 1; k <= lines; ++k, value += step)
            for (int j = 1; j <= (style == 1 ? W : H); ++j) (style == 1 ? at(j, k) : at(k, j)) = value;
        return;
    }
    case 3:
    case 4: {
        const double norm = double(W - 1) * (W - 1) + double(H - 1) * (H - 1);
        if (norm == 0) return;
        // The pixel's offset projected onto the diagonal, divided by norm, runs 0..1 from corner
        // to corner; with f = 0 and d = 100 the values go from 0.01 to 99.99.
        const float scale = static_cast<float>(0.9998 * d / norm);
        for (int r = 1; r <= H; ++r) {
            const int down = style == 3 ? r - 1 : H - r;
            for (int c = 1; c <= W; ++c)
                at(c, r) = f + 0.0001f * d + static_cast<float>((c - 1) * (W - 1) + down * (H - 1)) * scale;
        }
        return;
    }
    case 5:
    case 6: {
        const int lines = style == 5 ? H : W, half = style == 5 ? h : w;
        // Both halves need at least two lines, so fewer than four leave the plane untouched. Four
        // lines from 0 to 100 get 0, 99.99, 100 and 0.01.
        if (half - 1 == 0 || lines - half - 1 == 0) return;
        const int across = style == 5 ? W : H;
        auto set = [&](int k, float value) {
            for (int j = 1; j <= across; ++j) (style == 5 ? at(j, k) : at(k, j)) = value;
        };
        const float up = 0.9999f * d / static_cast<float>(half - 1);
        float value = f;
        for (int k = 1; k <= half; ++k, value += up) set(k, value);
        const float down = 0.9999f * d / static_cast<float>(lines - half - 1);
        value = l;
        for (int k = half + 1; k <= lines; ++k, value -= down) set(k, value);
        return;
    }
    case 7:
    case 8: {
        if (w == 0 || h == 0) return;
        const int cx = w + 1, cy = h + 1;
        for (int r = 1; r <= H; ++r)
            for (int c = 1; c <= W; ++c) {
                const float x = static_cast<float>(c - cx) / static_cast<float>(w);
                const float y = static_cast<float>(r - cy) / static_cast<float>(h);
                // Style 7 gives nested rectangles, style 8 ellipses with the corners held at 1.
                // The centre pixel gets l, and a ring of 1 stops just short of f.
                const float ring = style == 7 ? std::max(std::fabs(x), std::fabs(y)) : std::min(1.0f, x * x + y * y);
                at(c, r) = l - 0.9999f * d * ring;
            }
        return;
    }
    default:
        return;
    }
}

void FrameBufferExtent(float& X1, float& X2, float& Y1, float& Y2, float& depthLow, float& depthHigh)
{
    const RendererState& state = Renderer();
    X1 = state.viewport.X1;
    X2 = state.viewport.X2;
    Y1 = state.viewport.Y1;
    Y2 = state.viewport.Y2;
    // depthLow can only fall from 0 and depthHigh only rise from kFarDepth; both starting values
    // are the answer when the buffer is not ready.
    depthLow = 0;
    depthHigh = kFarDepth;
    if (!state.ready) return;
    const long e = static_cast<long>(state.width) * state.height;
    const float* depth = state.buffer;
    for (long i = 0; i < e; ++i) {
        depthLow = std::min(depthLow, depth[i]);
        depthHigh = std::max(depthHigh, depth[i]);
    }
}
