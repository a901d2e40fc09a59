/*
 * Computes colour ramps and stores them over a range of colour indices, either in the renderer's
 * PostScript table or in the graphics device. The public setters share one path: check the
 * arguments, classify the selected device, check the index range, then store colour by colour. The
 * banded scale takes one colour per band from the same interpolation as the plain scale and hands
 * it to the solid shading.
 */
#include "viewer/render/ColourRamps.h"

#include "fileio_WIN/Units.h"

#include <cmath>

namespace {
// The kind of the selected device decides where colours go, so that ramps set before a
// picture's set-up land where its output reads them.
DeviceKind SelectedKind(Graphics& graphics)
{
    if (graphics.QueryInfo("STATE") != "OPEN") return {};
    return ClassifyDeviceType(graphics.QueryInfo("TYPE"));
}

// False (with the message) when first..last is not within the device's indices.
bool IndicesAllowed(Graphics& graphics, const DeviceKind& kind, int first, int last)
{
    int lowest = 0, highest = 255;
    if (!kind.postScript) graphics.QueryColourRange(lowest, highest);
    // One end is tested against each limit, which is enough because the callers have already
    // turned away last < first.
    if (first < lowest || last > highest) {
        WriteLine(kScreenUnit, " Invalid colour-indicies for the chosen device !");
        return false;
    }
    return true;
}

void StoreColour(Graphics& graphics, const DeviceKind& kind, int index, const Colour3& c)
{
    // The index is used as it comes, so its range must have passed IndicesAllowed first.
    if (kind.postScript)
        Renderer().postScriptColours[index] = {c[0], c[1], c[2]};
    else
        graphics.SetColour(index, {c[0], c[1], c[2]});
}

// A NaN fails both comparisons and so counts as out of range.
bool InUnitRange(float value) { return value >= 0 && value <= 1; }

// The colour of the scale at t: steps of w = t^exponent (at most 0.99999) through the table.
Colour3 ScaleColour(std::span<const Colour3> table, int n, float exponent, float t)
{
    // The cap keeps t = 1 inside the last interval instead of on its end. With n = 3 and exponent
    // 1, t = 0.75 gives x = 1.5, halfway between entries 1 and 2.
    const float w = std::min(std::pow(t, exponent), 0.99999f);
    const float x = static_cast<float>(n - 1) * w;
    const int j = std::clamp(static_cast<int>(x), 0, n - 1);
    const float fraction = x - static_cast<float>(j);
    Colour3 colour;
    for (int channel = 0; channel < 3; ++channel) {
        // With one entry there is no next entry to blend towards.
        const float low = table[j][channel];
        const float high = j + 1 < n ? table[j + 1][channel] : low;
        colour[channel] = std::clamp(low + (high - low) * fraction, 0.0f, 1.0f);
    }
    return colour;
}

bool UsableTable(std::span<const Colour3> table, int n)
{
    return n >= 1 && static_cast<std::size_t>(n) <= table.size();
}
}  // namespace

void SetSolidShades(const Colour3& colour, int first, int last, float diffuse, float shine, float polish)
{
    if (!InUnitRange(colour[0]) || !InUnitRange(colour[1]) || !InUnitRange(colour[2]) || !InUnitRange(diffuse) ||
        !InUnitRange(shine) || last < first)
        return;
    Graphics& graphics = CurrentGraphics();
    const DeviceKind kind = SelectedKind(graphics);
    if (!IndicesAllowed(graphics, kind, first, last)) return;
    // The floor of 0.5 keeps the exponent positive for a zero or negative polish, so the highlight
    // still grows from 0 with t.
    const float power = std::max(polish / 2, 0.5f);
    const int m = last - first;
    // One index has no ramp: it takes the plain colour, and the division by m below is avoided.
    if (m == 0) {
        StoreColour(graphics, kind, first, colour);
        return;
    }
    Colour3 linear, step;
    for (int channel = 0; channel < 3; ++channel) {
        // The matt part climbs from (1 - diffuse) of the colour to the full colour: 0.8 with
        // diffuse 0.5 and m = 4 goes 0.4, 0.5, 0.6, 0.7, 0.8. The highlight is added equally to
        // all three channels, which pulls the bright end towards white.
        linear[channel] = (1 - diffuse) * colour[channel];
        step[channel] = diffuse * colour[channel] / static_cast<float>(m);
    }
    StoreColour(graphics, kind, first, {std::max(0.0f, linear[0]), std::max(0.0f, linear[1]), std::max(0.0f, linear[2])});
    const float dt = 1 / static_cast<float>(m);
    float t = 0;
    for (int k = 1; k <= m; ++k) {
        t += dt;
        const float highlight = shine * std::pow(t, power);
        Colour3 shade;
        for (int channel = 0; channel < 3; ++channel) {
            linear[channel] += step[channel];
            shade[channel] = std::min(1.0f, linear[channel] + highlight);
        }
        StoreColour(graphics, kind, first + k, shade);
    }
}

void SetColourScale(std::span<const Colour3> table, int n, float exponent, int first, int last)
{
    if (last <= first || !UsableTable(table, n)) return;
    Graphics& graphics = CurrentGraphics();
    const DeviceKind kind = SelectedKind(graphics);
    if (!IndicesAllowed(graphics, kind, first, last)) return;
    const int m = last - first;
    const float dt = 1 / static_cast<float>(m);
    float t = 0;
    for (int k = 0; k <= m; ++k) {
        StoreColour(graphics, kind, first + k, ScaleColour(table, n, exponent, t));
        t += dt;
    }
}

void SetBandedColourScale(std::span<const Colour3> table, int n, float exponent, int first, int last, int bands,
                          float diffuse, float shine, float polish)
{
    if (last <= first || !UsableTable(table, n)) return;
    Graphics& graphics = CurrentGraphics();
    // Checking the whole range here gives one message for a bad range rather than one from each
    // band.
    if (!IndicesAllowed(graphics, SelectedKind(graphics), first, last)) return;
    // Division leftovers keep their old colours: indices 16..115 in 3 bands give 33 each, starting
    // at 16, 49 and 82, and 115 is not set.
    const int size = std::max((last - first + 1) / std::max(bands, 1), 1);
    const float dt = 1 / static_cast<float>(std::max(bands - 1, 1));
    float t = 0;
    int start = first;
    for (int band = 1; band <= bands; ++band) {
        SetSolidShades(ScaleColour(table, n, exponent, t), start, start + size - 1, diffuse, shine, polish);
        start += size;
        t += dt;
    }
}
