#pragma once
// ReducedViewer: one spectrum of a reduced-data file (GENIE, TEXT or DATA, default extension
// "fq") in one full-page panel, labelled with the file's own captions when it has them, with
// new limits and a hardcopy copy on request. It runs on the older build of the library.
#include "fileio_WIN/DataFormats.h"
#include "platform/Graphics.h"

#include <string>

struct ReducedPlot {
    Spectrum spectrum;  // n cut to the last positive x
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    WindowLimits window;
    std::string xLabel, yLabel;
};

// The format named by the first letter of an answer (G, T or D in either case); empty for
// any other answer.
std::string ReducedFormat(char letter);

// The limits, labels and window of a spectrum as read: ymax = max(0, y(2..n)), n cut to the
// last positive x, x from x(1) to x(n), ymin = min(ymax, y(1..n)); the file's captions (30
// characters) or, without an x caption, the axis rule and "X-section"; the window from
// min(x(1), 0) to xmax + 5 % of the x range and 5 % of the y range on each side. A spectrum
// without a positive x ends the program with a message naming the file.
ReducedPlot PrepareReducedPlot(Spectrum spectrum, const std::string& name);

// The page on the selected device; a hardcopy device is closed afterwards.
void DrawReducedPlot(const ReducedPlot& plot, const WindowLimits& window);

// The program: its questions on the keyboard unit, its plot on the current graphics device.
void RunReducedViewer();
