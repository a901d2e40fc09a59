/*
 * Opens and closes the screen and hardcopy devices, shares out a device's colour indices and
 * prepares the page for a picture. The open functions leave a device number in the Scene, and
 * BeginPlot selects one of them, so the device has to be open by then. Stale flags in the Scene
 * tell AllocateColours which colour groups to load again. A hardcopy picture too large for the
 * frame buffer is marked in pictureUndrawn, and CloseHardcopy later abandons that output instead
 * of closing it normally.
 */
#include "viewer/Devices.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/DeviceName.h"
#include "platform/Graphics.h"
#include "viewer/render/ColourRamps.h"
#include "viewer/render/FrameBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {
// Changes the ASCII letters a to z and leaves other bytes alone, so the result does not depend on
// the locale.
std::string UpperText(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// An index outside the table takes the nearest entry, so -3 gives entry 0.
Colour3 TableColour(const Scene& scene, int index)
{
    const Vector3& c = scene.colourTable[static_cast<std::size_t>(std::clamp(index, 0, kColourTableSize - 1))];
    return {c[0], c[1], c[2]};
}

void WaitForEnter()
{
    SceneMessage("Press ENTER to continue");
    // The prompt has to be out before the read below blocks.
    FlushUnit(kScreenUnit);
    std::string line;
    ReadLine(kKeyboardUnit, line);  // the end of input goes on as well
}
}  // namespace

// Puts a name with the process number in front of a bare screen type: if "/xw" counts as a screen,
// process 4711 opens "CellScope 4711/xw". A name that is empty, "?", no screen device or does not
// begin with a slash gets no such prefix.
std::string ScreenOpenName(std::string_view device, long processId)
{
    const std::string name(Stripped(device));
    if (name.empty() || name == "?" || !IsScreenDeviceName(name) || name.find('/') != 0) return name;
    return "CellScope " + std::to_string(processId) + name;
}

// Both names go through the same mapping before their type words are compared in upper case, so
// letter case and aliases of one type make no difference.
bool SameDeviceType(std::string_view a, std::string_view b)
{
    return UpperText(DeviceTypeWord(MapDeviceName(a))) == UpperText(DeviceTypeWord(MapDeviceName(b)));
}

// Keeps the open screen if its type still matches the wanted device, and otherwise closes it and
// opens another. When the open fails, the wanted device name stays as it was and screenId holds no
// positive number.
void OpenScreen(Scene& scene, bool& failed)
{
    Graphics& graphics = CurrentGraphics();
    failed = false;
    bool open = false;
    if (scene.screenId > 0) {
        graphics.Select(scene.screenId);
        const std::string type = graphics.QueryInfo("TYPE");
        if (SameDeviceType("/" + type, scene.screenDevice)) {
            open = true;
        } else {
            graphics.Close();
            // Cleared at once, so that a failed open below does not leave the number of a closed
            // device in the Scene.
            scene.screenId = 0;
        }
    }
    if (!open) {
        const int identifier = graphics.Open(ScreenOpenName(scene.screenDevice, static_cast<long>(::getpid())));
        if (identifier <= 0) {
            failed = true;
            return;
        }
        scene.screenId = identifier;
        // The requested name gives way to the type really opened, so the next call compares
        // against that, even if the request was "?".
        scene.screenDevice = "/" + graphics.QueryInfo("TYPE");
    }
    // The screen keeps the size it has unless PAGE gave one.
    if (scene.pageWidth > 0 && scene.pageHeight > 0) graphics.SetPaper(scene.pageWidth, scene.pageHeight / scene.pageWidth);
    // The surface comes in millimetres here: a width of 250 is reported as 25 cm.
    const WindowLimits size = graphics.QueryViewSurface(2);
    WriteFree(kScreenUnit, "Current plot size is (cm) : ", (size.x2 - size.x1) * 0.1f, (size.y2 - size.y1) * 0.1f);
    graphics.AskBeforePage(false);
}

// A failed open leaves hardcopyId at 0, whatever number the device returned.
void OpenHardcopy(Scene& scene, bool& failed)
{
    Graphics& graphics = CurrentGraphics();
    // A mark left from an earlier output would make CloseHardcopy abandon this one.
    scene.pictureUndrawn = false;
    scene.hardcopyId = graphics.Open(scene.hardcopyDevice);
    failed = scene.hardcopyId <= 0;
    if (failed) {
        scene.hardcopyId = 0;
        return;
    }
    if (scene.pageWidth > 0 && scene.pageHeight > 0) graphics.SetPaper(scene.pageWidth, scene.pageHeight / scene.pageWidth);
    // Here the surface comes in inches, hence the factor 2.54 where the screen uses 0.1.
    const WindowLimits size = graphics.QueryViewSurface(1);
    WriteFree(kScreenUnit, " Current plot size is (cm) : ", (size.x2 - size.x1) * 2.54f, (size.y2 - size.y1) * 2.54f);
    graphics.AskBeforePage(false);
}

// Takes a fifth of the indices left after twelve reserved ones, at most 40, and divides them into
// equal steps between neighbouring colours. With nfree 100 and three colours, n is 17, step is 5
// and length is 2 * 5 + 1 = 11; the extra one is the entry for the background end. A single colour
// gives length 1.
DensityScaleSize DensityScaleFor(int nfree, int count)
{
    DensityScaleSize size;
    size.n = std::min(static_cast<int>(0.2f * static_cast<float>(nfree - 12)), 40);
    const int colours = std::max(count, 1);
    size.step = size.n / colours;
    size.length = (colours - 1) * size.step + 1;
    return size;
}

// Writes a linear blend into entries first to last, both ends included, where base is the index
// that stands for table[0]. Indices that fall outside the table are skipped.
void FillColourRamp(std::span<Vector3> table, int base, int first, int last, float r1, float g1, float b1, float r2,
                    float g2, float b2)
{
    auto entry = [&](int index) -> Vector3* {
        const int k = index - base;
        if (k < 0 || k >= static_cast<int>(table.size())) return nullptr;
        return &table[static_cast<std::size_t>(k)];
    };
    // One entry would divide zero by zero below, so it takes the end colour. If first is above
    // last, nothing is written.
    if (first == last) {
        if (Vector3* e = entry(first)) *e = {r2, g2, b2};
        return;
    }
    for (int i = first; i <= last; ++i) {
        Vector3* e = entry(i);
        if (!e) continue;
        const float f = static_cast<float>(i - first) / static_cast<float>(last - first);
        *e = {r1 + f * (r2 - r1), g1 + f * (g2 - g1), b1 + f * (b2 - b1)};
    }
}

// Lays out the index range from the bottom as background, foreground, ten curve colours, bond
// shades, polyhedron shades and a block per shown atom type, with the density scale at the top
// end. For indices 0 to 255, three density colours and three shown types, the scale takes 229 to
// 255 and 217 indices remain for five blocks of 43: bonds 12 to 54, polyhedra 55 to 97, atoms 98
// to 226. The ranges are worked out on each call, but colours are loaded only for stale groups.
void AllocateColours(Scene& scene)
{
    Graphics& graphics = CurrentGraphics();
    int lo = 0, hi = 0;
    graphics.QueryColourRange(lo, hi);
    hi = std::min(hi, 255);
    if (hi < lo) SceneMessage("Error: Can't setup colours properly");
    const int nfree = hi - lo + 1;
    scene.backgroundIndex = lo;

    const Colour3 background = TableColour(scene, scene.backgroundColour);
    graphics.SetColour(0, {background[0], background[1], background[2]});
    // The three components add up to at most 3, so 1.5 means an average above one half.
    const bool lightBackground = background[0] + background[1] + background[2] > 1.5f;
    scene.backgroundStale = false;
    scene.foregroundIndex = lo + 1;

    // coloursStale forces a reload of each group whatever its own flag says, and this function
    // does not clear it.
    if (scene.boxColourStale || scene.coloursStale) {
        SetSolidShades(TableColour(scene, scene.boxColour), scene.foregroundIndex, scene.foregroundIndex, 0, 0, 0);
        scene.boxColourStale = false;
    }
    if (scene.curveColoursStale || scene.coloursStale) {
        for (int k = 1; k <= 10; ++k) {
            const Colour3 c = TableColour(scene, scene.curveColours[static_cast<std::size_t>(k - 1)]);
            graphics.SetColour(scene.foregroundIndex + k, {c[0], c[1], c[2]});
        }
        scene.curveColoursStale = false;
    }

    const int count = std::clamp(scene.densityColourCount, 1, 5);
    const DensityScaleSize size = DensityScaleFor(nfree, count);
    DensityScaleLayout& scale = scene.densityScale;
    scale.length = size.length;
    // The scale ends at hi, so a change in its length moves its start and leaves its end in place.
    scale.first = hi - size.length + 1;
    scale.last = hi;
    scale.spinFirst = scale.first + 1;
    scale.span = size.length - 1;
    if (scene.densityColoursStale || scene.coloursStale) {
        std::vector<Vector3> table(static_cast<std::size_t>(std::max(size.length, 1)));
        if (scene.densityInColour) {
            const float grey = lightBackground ? 0.9f : 0.2f;
            // The first entry is a grey close to the background; the blends start at the second.
            table[0] = {grey, grey, grey};
            // Neighbouring blends meet without overlap: with step 5 the first fills positions 2 to
            // 6 and the second 7 to 11, which is the length of the scale. With step 1 each blend
            // is one entry and takes its end colour.
            for (int k = 1; k <= count - 1; ++k) {
                const Vector3 from = scene.colourTable[static_cast<std::size_t>(scene.densityColours[static_cast<std::size_t>(k - 1)])];
                const Vector3 to = scene.colourTable[static_cast<std::size_t>(scene.densityColours[static_cast<std::size_t>(k)])];
                FillColourRamp(table, 1, (k - 1) * size.step + 2, k * size.step + 1, from[0], from[1], from[2], to[0],
                               to[1], to[2]);
            }
        } else {
            // The grey scale runs from near the background's brightness to the opposite end.
            const float a = lightBackground ? 0.95f : 0.0f, b = lightBackground ? 0.0f : 0.95f;
            FillColourRamp(table, 1, 1, size.length, a, a, a, b, b, b);
        }
        std::vector<Colour3> colours(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) colours[i] = {table[i][0], table[i][1], table[i][2]};
        // A scale of one entry is no range for the scale routine: that index gets the entry.
        if (size.length == 1) SetSolidShades(colours[0], scale.first, scale.last, 0, 0, 0);
        else SetColourScale(colours, size.length, 1.0f, scale.first, scale.last);
        scene.densityColoursStale = false;
    }

    // The twelve are background, foreground and ten curve colours; two blocks beyond the shown
    // types go to bonds and polyhedra.
    const int avail = nfree - size.length - 12;
    int shown = 0;
    for (int t = 1; t <= std::min(scene.atomConfig.typeCount, kMaxTypes); ++t)
        if (scene.typeShown[static_cast<std::size_t>(t - 1)]) ++shown;
    int per = avail / (shown + 2);
    if (per < 1) {
        SceneMessage("Error: Not enough colours for plot.");
        SceneMessage(FormatToString("(A,I2,A)", "You can plot maximum ", avail - 1, " atoms."));
        WaitForEnter();
        per = 1;
    } else if (per < 5) {
        SceneMessage("Warning: Very few colours to use, resolution will be low");
    }
    per = std::min(per, 100);

    scene.bondShades = {scene.foregroundIndex + 11, scene.foregroundIndex + 10 + per};
    if (scene.bondColoursStale || scene.coloursStale) {
        SetSolidShades(TableColour(scene, scene.bondColour), scene.bondShades.first, scene.bondShades.last,
                       scene.diffuse, scene.shine, scene.polish);
        scene.bondColoursStale = false;
    }
    scene.polyhedronShades = {scene.bondShades.last + 1, scene.bondShades.last + per};
    if (scene.polyhedronColoursStale || scene.coloursStale) {
        SetSolidShades(TableColour(scene, scene.polyhedronColour), scene.polyhedronShades.first,
                       scene.polyhedronShades.last, scene.diffuse, scene.shine, scene.polish);
        scene.polyhedronColoursStale = false;
    }
    if (scene.atomColoursStale || scene.coloursStale) {
        int k = 0, next = scene.polyhedronShades.last + 1;
        for (int t = 1; t <= std::min(scene.atomConfig.typeCount, kMaxTypes); ++t) {
            if (!scene.typeShown[static_cast<std::size_t>(t - 1)]) continue;
            // Filed by the order among the shown types, not by type number: if type 2 is hidden,
            // type 3 uses slot 1.
            scene.atomShadesLast[static_cast<std::size_t>(k)] = next + per - 1;
            SetSolidShades(TableColour(scene, scene.atomColour[static_cast<std::size_t>(t - 1)]), next,
                           next + per - 1, scene.diffuse, scene.shine, scene.polish);
            next = next + per;
            ++k;
        }
        scene.atomColoursStale = false;
    }
}

namespace {
void FrameAndWindow(const Scene& scene)
{
    Graphics& graphics = CurrentGraphics();
    const SquareViewport square = SquareInFrame(scene, graphics.QueryViewSurface(1));
    graphics.SetViewport(square.x1, square.x2, square.y1, square.y2);
    graphics.SetWindow(scene.viewWindow[0], scene.viewWindow[1], scene.viewWindow[2], scene.viewWindow[3]);
}
}  // namespace

// Centres in the frame the largest viewport that is square on the page, working in fractions of
// the surface. On a 10 by 8 surface with a frame from 0.1 to 0.9 both ways, the side is 6.4, so x
// runs from 0.18 to 0.82 and y keeps 0.1 to 0.9.
SquareViewport SquareInFrame(const Scene& scene, const WindowLimits& surface)
{
    SquareViewport square{scene.fxmin, scene.fxmax, scene.fymin, scene.fymax};
    const float width = surface.x2 - surface.x1, height = surface.y2 - surface.y1;
    // Written as a negation so that NaN is caught too; the whole frame is returned, with no
    // division by zero.
    if (!(width > 0) || !(height > 0)) return square;
    // The window is square: so is the viewport on the page, as large as the frame allows.
    const float side = std::min((scene.fxmax - scene.fxmin) * width, (scene.fymax - scene.fymin) * height);
    const float cx = 0.5f * (scene.fxmin + scene.fxmax), cy = 0.5f * (scene.fymin + scene.fymax);
    const float hx = 0.5f * side / width, hy = 0.5f * side / height;
    square = {cx - hx, cx + hx, cy - hy, cy + hy};
    return square;
}

// The four reference arguments hold the frame of the last buffer that was started. They are
// compared with the Scene's frame on entry and updated once a new buffer has been set up, so the
// caller has to keep them between calls.
void BeginPlot(Scene& scene, float& fxmin, float& fxmax, float& fymin, float& fymax)
{
    Graphics& graphics = CurrentGraphics();
    graphics.Select(scene.useScreen ? scene.screenId : scene.hardcopyId);
    if (scene.newPage) graphics.Page();
    if (scene.newPage || scene.coloursStale) AllocateColours(scene);
    const bool sameFrame =
        fxmin == scene.fxmin && fxmax == scene.fxmax && fymin == scene.fymin && fymax == scene.fymax;
    // The same frame goes on in the running buffer, so only the viewport and window are set again;
    // calling SBFINT here would start the picture afresh.
    if (scene.accumulating && sameFrame) {
        FrameAndWindow(scene);
        return;
    }
    // A picture gathered for another frame is written out before the viewport moves and SBFINT
    // starts a new buffer.
    if (scene.accumulating) WriteFrameBuffer(1);
    FrameAndWindow(scene);
    int planes = 0;
    SBFINT(TableColour(scene, scene.backgroundColour), scene.backgroundIndex, 1, 1, planes);
    if (!scene.useScreen && Renderer().pictureOutsideBuffer) {
        // The largest page of this shape, in whole millimetres of its shorter side (which
        // bounds the square picture), whose picture fits.
        const WindowLimits page = graphics.QueryViewSurface(2);
        const float width = page.x2 - page.x1, height = page.y2 - page.y1, side = std::min(width, height);
        // The cap bounds both the conversion to int and the number of steps in the search down.
        int millimetres = side > 0 ? static_cast<int>(std::min(side, 1e5f)) : 0;
        while (millimetres > 0 && !FitsFrameBuffer(static_cast<float>(millimetres) / side)) --millimetres;
        const float scale = millimetres > 0 ? static_cast<float>(millimetres) / side : 0.0f;
        scene.pictureUndrawn = true;
        // The shorter side is already whole millimetres, so adding a half only absorbs float
        // error, while the longer side is rounded down. A 1000 by 1400 mm page that fits at 333 mm
        // gives 33.3 by 46.6 cm.
        scene.fittingPageWidth = std::floor(width * scale + (width == side ? 0.5f : 0.0f)) / 10;
        scene.fittingPageHeight = std::floor(height * scale + (height == side ? 0.5f : 0.0f)) / 10;
    }
    fxmin = scene.fxmin;
    fxmax = scene.fxmax;
    fymin = scene.fymin;
    fymax = scene.fymax;
}

void FinishPlot(Scene& scene)
{
    Graphics& graphics = CurrentGraphics();
    // The file name has to be asked for while the device is still open.
    std::string file = graphics.QueryInfo("FILE");
    if (file.size() > 100) file.resize(100);
    SceneMessage("Closing output to " + std::string(Trimmed(file)));
    CloseHardcopy(scene);
    // The next AllocateColours then loads these groups again, whichever device it works on.
    scene.boxColourStale = scene.curveColoursStale = scene.densityColoursStale = scene.bondColoursStale =
        scene.polyhedronColoursStale = scene.atomColoursStale = true;
}

// Ends the output either way and resets hardcopyId to 0. pictureLost is raised for an abandoned
// picture and for a failed close, and is not cleared here.
void CloseHardcopy(Scene& scene)
{
    Graphics& graphics = CurrentGraphics();
    if (scene.pictureUndrawn) {
        char size[64];
        std::snprintf(size, sizeof size, "%.1f x %.1f cm", scene.fittingPageWidth, scene.fittingPageHeight);
        SceneMessage("The picture " + std::string(Trimmed(graphics.QueryInfo("FILE"))) +
                     " is not written: its page is too large for the frame buffer; the largest page that fits is " +
                     size);
        graphics.Abandon();
        scene.pictureLost = true;
    } else if (!graphics.Close()) {
        scene.pictureLost = true;
    }
    scene.pictureUndrawn = false;
    scene.hardcopyId = 0;
}

// Draws on the selected device and leaves the viewport at almost the whole surface, so a later
// drawing has to set its own.
void DrawPageFrame(const Scene& scene)
{
    Graphics& graphics = CurrentGraphics();
    graphics.SetViewport(0.001f, 0.999f, 0.001f, 0.999f);
    graphics.SetColourIndex(scene.foregroundIndex);
    for (int i = 0; i < 2; ++i) graphics.Box("BC", 0, 0, "BC", 0, 0);
}
