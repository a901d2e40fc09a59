#pragma once
// CellScope's model output curves: the store of groups of plots (each plot a set of curves
// over common x values) read from a spectrum file or a plot file, and the plot of one group
// as a grid of up to 25 panels.
#include "viewer/Scene.h"

#include <array>
#include <span>
#include <string>
#include <vector>

inline constexpr int kMaxCurveGroups = 30;
inline constexpr int kMaxGroupPlots = 99;
inline constexpr int kMaxPlotCurves = 10;
inline constexpr int kMaxCurveValues = 100000;
inline constexpr int kMaxPlotPoints = 10000;
inline constexpr int kMaxCurvePanels = 25;

struct CurvePlot {
    int pointCount = 0;
    int xStart = 0;  // x(i) = pool[xStart + i - 1], i from 1
    int curveCount = 0;
    std::array<int, kMaxPlotCurves> yStart{};
};

struct CurveGroup {
    bool barchart = false;
    std::vector<CurvePlot> plots;
};

struct CurveStore {
    std::vector<CurveGroup> groups;
    std::vector<float> pool;  // every x and y value, in reading order
    std::string title, xCaption, yCaption;  // from the file
    // The data limits of the last plot that computed them (xmin, xmax, ymin, ymax).
    std::array<float, 4> dataLimits{};

    int groupCount() const { return static_cast<int>(groups.size()); }
    // Group g, plot p and curve c counted from 1.
    const CurvePlot& Plot(int g, int p) const
    {
        return groups[static_cast<std::size_t>(g - 1)].plots[static_cast<std::size_t>(p - 1)];
    }
    std::span<const float> X(int g, int p) const;
    std::span<const float> Y(int g, int p, int c) const;
};

// The program's one curve store (beside the scene).
CurveStore& TheCurves();

// Reads the file into the store: a spectrum file in the DATA, TEXT or GENIE format (one group
// of one plot per block), else a plot file. A file that would exceed the store's limits stops
// with a message naming the file and the limit; the groups complete before it stay.
void ReadCurves(const std::string& name, CurveStore& store);

// The columns and rows of the panel grid for r panels (1 to 25).
struct PanelGrid {
    int columns = 1, rows = 1;
};
PanelGrid PanelLayout(int r);

// The viewport and axes of panel q of r.
void PanelFrame(const Scene& scene, int q, int r);

// Draws group g on the current device (selected, colours allocated, page started).
void PlotCurves(Scene& scene, CurveStore& store, int g);

// The x and y data limits of the points (xmin from the first x, xmax from the last) and the
// plot limits filled from them where a pair is unset, with the two report lines each.
void FillPlotLimits(Scene& scene, const std::array<float, 4>& data);
