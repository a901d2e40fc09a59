#pragma once
// The renderer's frame buffer: one process-wide array of depths and colour values over the
// pixels of the current viewport, set up for the selected device, drawn into by the
// primitives and sent to the device in one piece.
//
// Pixel (column c, row r), c = 1..W from the left and r = 1..H from the bottom, is element
// (r - 1) W + c of a plane; elements are counted from 1. The depth plane comes first; colour
// plane p holds elements p E + 1 .. (p + 1) E with E = W H.
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

using Point3 = std::array<float, 3>;
using Colour3 = std::array<float, 3>;  // red, green, blue in 0..1

inline constexpr int kFrameBufferSize = 2'000'000;
inline constexpr int kDitherSize = 3000;
inline constexpr float kFarDepth = -1e20f;

// The viewport the buffer covers, in the device's units and the caller's window.
struct ViewportState {
    float left = 0, width = 0, xOffset = 0, xScale = 0, xUnitsPerInch = 0, X1 = 0, X2 = 0;
    float bottom = 0, height = 0, yOffset = 0, yScale = 0, yUnitsPerInch = 0, Y1 = 0, Y2 = 0;
};

struct DeviceKind {
    bool postScript = false;
    bool colour = false;  // colour PostScript
    bool gif = false;
};

// The device kind that a PGPLOT type word names ("PS", "VPS", "CPS", "VCPS", "GIF", "VGIF").
DeviceKind ClassifyDeviceType(std::string_view type);

struct RendererState {
    float* buffer = nullptr;  // kFrameBufferSize elements, element k at buffer[k - 1]
    int width = 0, height = 0;  // W and H
    int mode = 1;
    long colourOffset = 0;  // n E: the colour of depth element k is element k + colourOffset
    int planesAvailable = 0;
    // False until a set-up succeeds and after one fails: nothing is drawn or written then.
    bool ready = false;
    // The last set-up failed because its picture does not fit the buffer.
    bool pictureOutsideBuffer = false;
    DeviceKind kind;
    ViewportState viewport;
    // The colours of indices 0..255 for PostScript output; levels are formed at output.
    std::array<ColourRepresentation, 256> postScriptColours{};
    std::array<float, kDitherSize> ditherTable{};
    bool ditherBuilt = false;

    float* DepthPlane() { return buffer; }
    float* ColourPlane() { return buffer + colourOffset; }
};

// The process-wide renderer state; the buffer is allocated once, at the first call.
RendererState& Renderer();

// Sets the buffer up for the selected device and viewport. Mode 1 starts a fresh picture,
// 2 a fresh one that keeps the reserve, 3 restores the picture saved in the reserve.
void SBFINT(const Colour3& background, int backgroundIndex, int mode, int planesWanted, int& planesAvailable);
// True when a fresh picture (mode 1, one plane) fits the buffer over the last set-up's
// viewport with its sides scaled by `scale`.
bool FitsFrameBuffer(float scale);
// Sends colour plane max(planes, 1) to the device.
void WriteFrameBuffer(int planes);
// Copies the depth plane and colour plane max(planes, 1) into the reserve.
void SaveFrameBuffer(int planes);

// The dither offsets, built once per process.
const std::array<float, kDitherSize>& DitherTable();
// The levels 0..255 of an index for PostScript output: red, green, blue on colour
// PostScript; on grey PostScript the grey level, three times.
std::array<int, 3> PostScriptLevels(int index, bool colour);

// out(i) = anint(values(i) + offsets(i)).
void QuantiseRow(std::span<float> out, std::span<const float> values, std::span<const float> offsets);

template <class T>
void FillArray(T* array, T value, int n)
{
    if (n > 0) std::fill_n(array, n, value);
}

template <class T>
void CopyArray(const T* source, T* destination, int n)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (n > 0) std::memmove(destination, source, static_cast<std::size_t>(n) * sizeof(T));
}

// Rounds to the nearest whole number, halves away from zero.
inline int Anint(float value) { return static_cast<int>(std::lround(value)); }
