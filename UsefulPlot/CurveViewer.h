#pragma once
// CurveViewer: plot files drawn group by group, up to 25 graphs of a group as panels of one
// page with common limits, with new limits and a hardcopy copy on request.
#include "config/PlotFile.h"
#include "platform/Graphics.h"

#include <string>
#include <vector>

inline constexpr int kMostPanels = 25;

struct PanelGrid {
    int rows = 0;
    int columns = 0;
};
// The rows and columns of panels for r graphs (1..25).
PanelGrid PanelRowsAndColumns(int r);
// Sets the viewport of panel q of r and draws its frame; numbers go below the last row of
// each column and left of the first column.
void PanelLayout(int q, int r);

// The line style of curve c (from 1) of a graph of `curves` curves: solid for a single curve,
// otherwise 2, 1, 4, 3, 5 over and over.
int CurveLineStyle(int c, int curves);

struct DataLimits {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
// The x range from the first and last x of every graph, the y range over every point of every
// curve. Graphs without points are passed over.
DataLimits GroupLimits(const PlotGroup& group);
// The window around the data: 5 % of each range added on each side.
WindowLimits GroupWindow(const DataLimits& limits);

// The group menu: the groups with their graph counts (as shown) and the curves of their first
// graph, then the choice, asked until it is 0 (none) .. the number of groups.
int ChooseGroup(const std::vector<PlotGroup>& groups, const std::vector<int>& shownCounts);

// One page of the group on the selected device: page title, the first `count` graphs as
// panels in the window, their curves unless the group is a bar chart.
void DrawGroup(const PlotGroup& group, int count, const WindowLimits& window, const std::string& title);

// The program: its questions on the keyboard unit, its plots on the current graphics device.
void RunCurveViewer();
