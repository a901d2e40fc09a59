#pragma once
// CellScope's devices and colours: the screen and hardcopy devices, the division of the
// device's colour indices among background, text, curves, the density scale and the shade
// ramps, the start of a 3-D plot and the end of a hardcopy.
#include "platform/Graphics.h"
#include "viewer/Scene.h"

#include <span>
#include <string>

// The device name the screen is opened with: a window device gets the program's name and
// process id before its type ("CellScope 4242/W9"), so that its window can be found by that
// title; file devices are used as given.
std::string ScreenOpenName(std::string_view device, long processId);

// True when the two device names name the same device type (compared through the device
// name mapping, in any letter case).
bool SameDeviceType(std::string_view a, std::string_view b);

void OpenScreen(Scene& scene, bool& failed);
void OpenHardcopy(Scene& scene, bool& failed);
void AllocateColours(Scene& scene);
// The viewport of a 3-D plot: the largest square (on the page) centred in the frame, so that
// the square window keeps equal scales on any page.
struct SquareViewport {
    float x1, x2, y1, y2;
};
SquareViewport SquareInFrame(const Scene& scene, const WindowLimits& surface);
void BeginPlot(Scene& scene, float& fxmin, float& fxmax, float& fymin, float& fymax);
void FinishPlot(Scene& scene);
// Closes the selected hardcopy: its picture put in place, or given up with a line naming it
// when a plot of it did not fit the frame buffer. A picture not written makes the run's end
// status 1.
void CloseHardcopy(Scene& scene);
// Entries first..last (colour indices; the table's first triple is index base) become a
// linear ramp from colour 1 to colour 2.
void FillColourRamp(std::span<Vector3> table, int base, int first, int last, float r1, float g1, float b1, float r2,
                    float g2, float b2);
void DrawPageFrame(const Scene& scene);

// The density scale's size for a device of nfree indices and `count` density colours.
struct DensityScaleSize {
    int n = 0, step = 0, length = 0;
};
DensityScaleSize DensityScaleFor(int nfree, int count);
