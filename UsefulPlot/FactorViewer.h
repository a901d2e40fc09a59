#pragma once
// FactorViewer: a structure-factor set, three spectrum files base.sq1 (UP), base.sq2
// (MIDDLE) and base.sq3 (DOWN), drawn as three stacked panels with common limits, with new
// limits and a hardcopy copy on request.
#include "fileio_WIN/DataFormats.h"
#include "platform/Graphics.h"

#include <array>
#include <string>

struct FactorSet {
    std::array<Spectrum, 3> spectra;  // UP, MIDDLE, DOWN; n cut to the last positive x
    std::string title;                // the last file name built (the .sq3 one)
    WindowLimits window;              // 0..xmax, 0..ymax
    std::string xLabel;
};

// Reads block 1 of each file of the set (in the format of HVZP_FORMAT; a failure ends the
// program with the reader's message), writing each name as it goes, and finds the limits:
// ymax over y(2)..y(n) of the three spectra, xmax the largest last positive x, both as they
// are; the axis rule on xmax (Q up to 12, where the window runs to 12). A spectrum without a
// positive x adds nothing and is not drawn.
FactorSet ReadFactorSet(const std::string& base);

// The page: the three panels in the window, labelled with the set's title and x label.
void DrawFactorSet(const FactorSet& set, const WindowLimits& window);

// The program: its questions on the keyboard unit, its plots on the current graphics device.
void RunFactorViewer();
