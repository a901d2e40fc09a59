/*
 * Keeps a picture in memory as planes of floats, one value per pixel, and sends it to the current
 * graphics device. The planes share one buffer: depth first, then colour at a chosen plane, with
 * the last two whole planes used for a saved copy. SBFINT must come first, because it records the
 * viewport, sizes the picture and sets the ready flag that saving and writing test. Drawing code
 * then fills the depth and colour planes, SaveFrameBuffer can keep them for a later mode 3 start,
 * and WriteFrameBuffer dithers the colours to whole indices and draws them.
 */
#include "viewer/render/FrameBuffer.h"

#include "fileio_WIN/Units.h"
#include "viewer/render/ColourRamps.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
// PGPLOT's default colours on paper: white at 0, black at 1.
constexpr Colour3 kStandardColours[16] = {
    {1, 1, 1},    {0, 0, 0},    {1, 0, 0},       {0, 1, 0},       {0, 0, 1},    {0, 1, 1},
    {1, 0, 1},    {1, 1, 0},    {1, 0.5f, 0},    {0.5f, 1, 0},    {0, 1, 0.5f}, {0, 0.5f, 1},
    {0.5f, 0, 1}, {1, 0, 0.5f}, {0.33f, 0.33f, 0.33f}, {0.67f, 0.67f, 0.67f},
};

std::string Trimmed(std::string_view text)
{
    // Spaces are stripped but no other white space. Empty or all-blank text leaves here as an
    // empty string, so the search from the end always finds a character.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

void Message(std::string_view text) { WriteLine(kScreenUnit, text); }

// The picture's cells over the viewport with its sides scaled by `scale`: 100 an inch on
// PostScript; on every other device of this library, which draws pixel arrays, one a device unit.
void PictureCells(const RendererState& r, float scale, int& width, int& height)
{
    const ViewportState& v = r.viewport;
    if (r.kind.postScript) {
        // Width over units per inch is the size in inches, so a viewport 6 inches wide gives 600
        // cells at scale 1 whatever the device unit is.
        width = Anint(scale * (100 * v.width / v.xUnitsPerInch));
        height = Anint(scale * (100 * v.height / v.yUnitsPerInch));
    } else {
        // Both end units count: a viewport from unit 100 to unit 599 is 499 wide and takes 500
        // cells.
        width = Anint(scale * v.width) + 1;
        height = Anint(scale * v.height) + 1;
    }
}

int Available(int elements, int mode)
{
    // One plane goes to depth, and modes 2 and 3 give up two more to the saved copy. With room for
    // 10 planes that leaves 9 in mode 1 and 7 in modes 2 and 3.
    return kFrameBufferSize / elements - 1 - (mode == 2 || mode == 3 ? 2 : 0);
}

// Pixel cells in device units: the viewport and window are those of the whole view surface
// for the call, and both are put back after it.
void SendCells(Graphics& graphics, const std::vector<int>& cells, int columns, int rows, float x1, float x2,
               float y1, float y2)
{
    const WindowLimits viewport = graphics.QueryViewport(0);
    const WindowLimits window = graphics.QueryWindow();
    const WindowLimits surface = graphics.QueryViewSurface(3);
    graphics.SetViewport(0, 1, 0, 1);
    // With the viewport over the whole surface and the window equal to its device limits, world
    // coordinates are device units, so the corners can be passed as they are. The old limits must
    // be read before this point.
    graphics.SetWindow(surface.x1, surface.x2, surface.y1, surface.y2);
    graphics.PixelArray(cells, columns, rows, x1, x2, y1, y2);
    graphics.SetViewport(viewport.x1, viewport.x2, viewport.y1, viewport.y2);
    graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
}
}  // namespace

DeviceKind ClassifyDeviceType(std::string_view type)
{
    // The match is exact and case-sensitive once the blanks are gone; an unknown word leaves the
    // flags as DeviceKind starts them.
    const std::string word = Trimmed(type);
    DeviceKind kind;
    if (word == "PS" || word == "VPS") {
        kind.postScript = true;
    } else if (word == "CPS" || word == "VCPS") {
        kind.postScript = true;
        kind.colour = true;
    } else if (word == "GIF" || word == "VGIF") {
        kind.gif = true;
    }
    return kind;
}

RendererState& Renderer()
{
    static RendererState state = [] {
        RendererState s;
        // Static, so the raw pointer held in the state stays valid after this initialiser returns.
        // The trailing parentheses zero the buffer.
        static std::unique_ptr<float[]> storage(new float[kFrameBufferSize]());
        s.buffer = storage.get();
        // The standard colours are where PostScript pictures start; a colour set later wins.
        for (int i = 0; i < 16; ++i)
            s.postScriptColours[i] = {kStandardColours[i][0], kStandardColours[i][1], kStandardColours[i][2]};
        return s;
    }();
    return state;
}

const std::array<float, kDitherSize>& DitherTable()
{
    RendererState& r = Renderer();
    if (!r.ditherBuilt) {
        // The minimal standard generator (multiplier 48271) by Schrage's decomposition.
        constexpr int modulus = 2147483647, multiplier = 48271, quotient = 44488, remainder = 3399;
        int state = 37614625;
        for (float& offset : r.ditherTable) {
            const int high = state / quotient, low = state % quotient;
            // Splitting the state keeps both products inside an int: 48271 * 44487 is below the
            // modulus. The difference can drop to zero or less, and adding the modulus brings it
            // back into range.
            state = multiplier * low - remainder * high;
            if (state <= 0) state += modulus;
            const float draw = static_cast<float>(state * 0x1p-31);
            // Offsets stay within 0.48 of zero, so a whole number survives rounding unchanged,
            // while 5.25 becomes 6 for offsets from 0.25 up, about 24 in 100, and 5 for the rest.
            offset = (draw - 0.5f) * 0.96f;
        }
        r.ditherBuilt = true;
    }
    return r.ditherTable;
}

std::array<int, 3> PostScriptLevels(int index, bool colour)
{
    const ColourRepresentation& c = Renderer().postScriptColours[std::clamp(index, 0, 255)];
    if (colour) return {Anint(255 * c.red), Anint(255 * c.green), Anint(255 * c.blue)};
    // 85 is a third of 255, so this is the plain mean of the components: pure red gives grey 85
    // and white gives 255.
    const int grey = std::clamp(Anint(85 * (c.red + c.green + c.blue)), 0, 255);
    return {grey, grey, grey};
}

void QuantiseRow(std::span<float> out, std::span<const float> values, std::span<const float> offsets)
{
    // The shortest span sets the length; later elements of out keep their old values.
    const std::size_t n = std::min({out.size(), values.size(), offsets.size()});
    for (std::size_t i = 0; i < n; ++i) out[i] = std::round(values[i] + offsets[i]);
}

void SBFINT(const Colour3& background, int backgroundIndex, int mode, int planesWanted, int& planesAvailable)
{
    RendererState& r = Renderer();
    Graphics& graphics = CurrentGraphics();
    // Cleared before any test, so after the call it is true just when the size check refused the
    // picture.
    r.pictureOutsideBuffer = false;
    if (graphics.QueryInfo("STATE") != "OPEN") {
        std::fputs("%PGPLOT, SBFINT: no graphics device has been selected\n", stderr);
        r.ready = false;
        return;
    }
    const std::string type = graphics.QueryInfo("TYPE");
    if (mode != 2 && mode != 3) mode = 1;

    ViewportState& v = r.viewport;
    const WindowLimits window = graphics.QueryWindow();
    const WindowLimits inches = graphics.QueryViewport(1);
    const WindowLimits device = graphics.QueryViewport(3);
    v.X1 = window.x1;
    v.X2 = window.x2;
    v.Y1 = window.y1;
    v.Y2 = window.y2;
    v.left = device.x1;
    v.bottom = device.y1;
    v.width = std::fabs(device.x2 - device.x1);
    v.height = std::fabs(device.y2 - device.y1);
    v.xUnitsPerInch = v.width / (std::fabs(inches.x2 - inches.x1) + 1e-20f);
    v.yUnitsPerInch = v.height / (std::fabs(inches.y2 - inches.y1) + 1e-20f);
    const float xInv = std::fabs(v.X2 - v.X1) > 1e-20f ? 1 / (v.X2 - v.X1) : 1e20f;
    const float yInv = std::fabs(v.Y2 - v.Y1) > 1e-20f ? 1 / (v.Y2 - v.Y1) : 1e20f;
    v.xScale = xInv * v.width;
    // Scale and offset turn world x into device x. For a window of 0 to 10 on device units 100 to
    // 600 the scale is 50 and the offset 100, so x = 4 lands on 300.
    v.xOffset = (device.x1 * v.X2 - device.x2 * v.X1) * xInv;
    v.yScale = yInv * v.height;
    v.yOffset = (device.y1 * v.Y2 - device.y2 * v.Y1) * yInv;

    r.kind = ClassifyDeviceType(type);
    if (!r.kind.postScript && !(std::isfinite(v.width) && std::isfinite(v.height) && std::isfinite(v.left) &&
                                std::isfinite(v.bottom) && v.width < 1e6f && v.height < 1e6f)) {
        Message(" Sorry, SFBINT does not support this device !");
        r.ready = false;
        return;
    }
    int width, height;
    PictureCells(r, 1, width, height);

    const long elements = static_cast<long>(width) * height;
    r.width = width;
    r.height = height;
    r.mode = mode;
    // A picture under 2 x 2 pixels has no pixel spacing to place the primitives by.
    const int available = elements >= 1 && elements <= kFrameBufferSize ? Available(int(elements), mode) : 0;
    planesAvailable = available;
    r.planesAvailable = available;
    // At least one colour plane is used even when none is asked for: 0 wanted gives 1, and 5
    // wanted with 3 available gives 3.
    const int planes = std::max(std::min(planesWanted, available), 1);
    r.colourOffset = planes * elements;
    // The depth plane and the colour planes up to the chosen one must fit together. The viewport
    // is already recorded here, so FitsFrameBuffer can try smaller scales after a refusal.
    if (width < 2 || height < 2 || available < 1 || elements + planes * elements > kFrameBufferSize) {
        Message(" Sorry, the software buffer is too small !");
        r.ready = false;
        r.pictureOutsideBuffer = true;
        return;
    }

    const int e = static_cast<int>(elements);
    if (mode == 3) {
        // Brings back the copy made by SaveFrameBuffer. Available has already taken off the two
        // kept planes, so these offsets equal the ones used there, provided the picture has the
        // same number of pixels.
        CopyArray(r.buffer + static_cast<long>(available + 1) * e, r.DepthPlane(), e);
        CopyArray(r.buffer + static_cast<long>(available + 2) * e, r.ColourPlane(), e);
    } else {
        FillArray(r.DepthPlane(), kFarDepth, e);
        FillArray(r.ColourPlane(), static_cast<float>(backgroundIndex), e);
    }
    r.ready = true;
    SetSolidShades(background, backgroundIndex, backgroundIndex, 0.5f, 0.0f, 1.0f);
}

bool FitsFrameBuffer(float scale)
{
    int width = 0, height = 0;
    PictureCells(Renderer(), scale, width, height);
    // A fresh picture of one plane: its depth and its colour.
    return width >= 2 && height >= 2 && static_cast<long>(width) * height <= kFrameBufferSize / 2;
}

void SaveFrameBuffer(int planes)
{
    RendererState& r = Renderer();
    if (!r.ready) return;
    const int e = r.width * r.height;
    // With room for 10 planes this is 7: colour may use planes 1 to 7, and the copies go to planes
    // 8 and 9. A plane above that would overlap them, so nothing is saved. The division needs a
    // ready picture, whose sides are at least 2.
    const int reserve = kFrameBufferSize / e - 3;
    const int plane = std::max(planes, 1);
    if (plane > reserve) return;
    // This also moves the current colour plane, so later drawing goes to the plane that was saved.
    r.colourOffset = static_cast<long>(plane) * e;
    CopyArray(r.DepthPlane(), r.buffer + static_cast<long>(reserve + 1) * e, e);
    CopyArray(r.ColourPlane(), r.buffer + static_cast<long>(reserve + 2) * e, e);
}

void WriteFrameBuffer(int planes)
{
    RendererState& r = Renderer();
    if (!r.ready) return;
    const int w = r.width, h = r.height, e = w * h;
    if (planes > Available(e, r.mode)) return;
    const long offset = static_cast<long>(std::max(planes, 1)) * e;
    const float* values = r.buffer + offset;
    const std::array<float, kDitherSize>& dither = DitherTable();
    Graphics& graphics = CurrentGraphics();
    const ViewportState& v = r.viewport;
    static std::vector<int> cells;  // kept: a picture is not allocated anew each time
    cells.resize(static_cast<std::size_t>(e));

    if (r.kind.postScript) {
        // The PostScript picture is W x H cells at 100 per inch over the viewport, with the
        // renderer's levels as the device's colours for this call only.
        for (int i = 0; i < e; ++i) {
            // The table is indexed by the 1-based position in the whole buffer, so the pattern
            // runs on from one row to the next and differs between planes.
            const long k = offset + i + 1;
            cells[i] = std::clamp(Anint(values[i] + dither[k % kDitherSize]), 0, 255);
        }
        std::array<bool, 256> used{};
        for (int index : cells) used[index] = true;
        std::map<int, ColourRepresentation> saved;
        for (int index = 0; index < 256; ++index) {
            if (!used[index]) continue;
            // Each colour has to be read before it is overwritten. Indices absent from the picture
            // are left alone, and the saved ones go back once the cells are sent.
            saved[index] = graphics.QueryColour(index);
            const std::array<int, 3> level = PostScriptLevels(index, r.kind.colour);
            graphics.SetColour(index, {level[0] / 255.0f, level[1] / 255.0f, level[2] / 255.0f});
        }
        graphics.BeginBuffer();
        SendCells(graphics, cells, w, h, v.left, v.left + v.width, v.bottom, v.bottom + v.height);
        for (const auto& [index, colour] : saved) graphics.SetColour(index, colour);
        graphics.EndBuffer();
        return;
    }

    int lowest = 0, highest = 255;
    graphics.QueryColourRange(lowest, highest);
    static std::vector<float> row;
    row.resize(static_cast<std::size_t>(w));
    for (int j = 1; j <= h; ++j) {
        // Each row takes its starting place from the table itself, which keeps neighbouring rows
        // from lining up in stripes; an entry of 0 starts the row at 451. The same picture is
        // dithered the same way each time.
        const int start = static_cast<int>((dither[j % kDitherSize] + 0.5f) * 900) + 1;
        const float* rowValues = values + static_cast<long>(j - 1) * w;
        int* rowCells = cells.data() + static_cast<long>(j - 1) * w;
        // Offsets past the end of the table wrap around to its start.
        for (int i = 0, s = start; i < w; i += 0) {
            const int run = std::min(w - i, kDitherSize - s);
            QuantiseRow(std::span<float>(row.data() + i, run), std::span<const float>(rowValues + i, run),
                        std::span<const float>(dither.data() + s, run));
            i += run;
            s = 0;
        }
        // QuantiseRow has already rounded, so the cast drops no fraction; the clamp keeps indices
        // inside the device's colour range.
        for (int i = 0; i < w; ++i) rowCells[i] = std::clamp(static_cast<int>(row[i]), lowest, highest);
    }
    // Starting on a whole unit and spanning w units gives each cell one device unit.
    const float x0 = static_cast<float>(Anint(v.left)), y0 = static_cast<float>(Anint(v.bottom));
    graphics.BeginBuffer();
    SendCells(graphics, cells, w, h, x0, x0 + w, y0, y0 + h);
    graphics.EndBuffer();
}
