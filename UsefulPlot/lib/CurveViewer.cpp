/*
 * Shows the groups of a plot file, each as a page of small panels with common limits.
 * RunCurveViewer loops over file names until an empty one is given; for each file ChooseGroup
 * picks a group and ShowGroup runs its dialogue of redraws, new limits and hardcopies. DrawGroup
 * does the drawing and relies on PanelLayout to place and frame a panel before its curves are
 * drawn. The counts of graphs to show are kept beside the file's contents, so a group cut to the
 * panel limit stays cut while that file is in use.
 */
#include "UsefulPlot/CurveViewer.h"

#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <array>

namespace {
// Entry r - 1 is the grid for r graphs, and every grid has at least r cells: 7 graphs take 3 x 3
// and leave two cells empty.
constexpr std::array<PanelGrid, kMostPanels> kPanelGrids{{
    {1, 1}, {2, 1}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 4}, {3, 4}, {3, 4}, {4, 4},
    {4, 4}, {4, 4}, {4, 4}, {4, 5}, {4, 5}, {4, 5}, {4, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5},
}};

constexpr std::string_view kFileQuestion = "File to plot (or RETURN to exit) > ";
constexpr std::string_view kProgramFinished = "Program finished";

struct ShownFile {
    PlotFileContents contents;
    std::vector<int> shownCounts;  // graphs drawn per group; cut to 25 once the cut is announced
};

std::string AskFileName(const DialogueChannels& channels)
{
    return std::string(Stripped(AskText(channels, kFileQuestion, 80)));
}

// Steps from the limits of a group to its last hardcopy: draw, then offer new limits and a
// hardcopy until both are declined.
void ShowGroup(ShownFile& file, int g, const std::string& title, const DialogueChannels& channels)
{
    const PlotGroup& group = file.contents.groups[static_cast<std::size_t>(g - 1)];
    const DataLimits limits = GroupLimits(group);
    WindowLimits window = GroupWindow(limits);
    // A reference, so that the cut lasts: a group of 30 graphs is announced as too large once, and
    // ChooseGroup lists it with 25 afterwards.
    int& count = file.shownCounts[static_cast<std::size_t>(g - 1)];
    if (count > kMostPanels) {
        WriteFree(kScreenUnit, "Too many graphs to plot. Will only plot first 25.");
        count = kMostPanels;
    }
    bool hardcopy = false;
    while (true) {
        DrawGroup(group, count, window, title);
        // Set at the end of the previous pass, after the hardcopy device was opened, so the page
        // just drawn went there and has to be finished before the next question.
        if (hardcopy) {
            FinishHardcopyPass();
            hardcopy = false;
        }
        bool change = false;
        windowed::FocusUnit(0);
        Ask(channels, "Change limits ? (T/F) > ", change);
        if (change) {
            WriteFree(kScreenUnit, "Data limits are             : ", limits.xmin, limits.xmax, limits.ymin,
                      limits.ymax);
            WriteFree(kScreenUnit, "Current plotting limits are : ", window.x1, window.x2, window.y1, window.y2);
            while (true) {
                WindowLimits typed = window;
                Ask(channels, "Enter new limits > ", typed.x1, typed.x2, typed.y1, typed.y2);
                // Both ranges must run upwards; a refused answer is dropped with typed and the
                // window stays as it was.
                if (typed.x1 < typed.x2 && typed.y1 < typed.y2) {
                    window = typed;
                    break;
                }
                WriteFree(kScreenUnit, "Limits invalid");
            }
            continue;
        }
        Ask(channels, "Hardcopy output? (T/F) > ", hardcopy);
        if (!hardcopy) return;
        OpenHardcopyDevice();
        WriteFree(kScreenUnit, " Output to ", CurrentGraphics().QueryInfo("FILE"));
    }
}
}  // namespace

PanelGrid PanelRowsAndColumns(int r)
{
    // Counts outside the table take its nearest end: 0 gives 1 x 1 and 30 gives 5 x 5.
    return kPanelGrids[static_cast<std::size_t>(std::clamp(r, 1, kMostPanels) - 1)];
}

void PanelLayout(int q, int r)
{
    Graphics& graphics = CurrentGraphics();
    const PanelGrid grid = PanelRowsAndColumns(r);
    // Panels fill the page row by row from the top left. With r = 7 in a 3 x 3 grid, q = 5 falls
    // in row 2, column 2, and both left and bottom come to about 0.367.
    const int row = (q - 1) / grid.columns + 1;
    const int column = q - (row - 1) * grid.columns;
    const float width = 0.8f / static_cast<float>(grid.columns);
    const float height = 0.8f / static_cast<float>(grid.rows);
    const float left = 0.1f + static_cast<float>(column - 1) * width;
    const float bottom = 0.9f - static_cast<float>(row) * height;
    // The curves of the previous panel may have left another style, and the frame is to be solid.
    graphics.SetLineStyle(1);
    graphics.SetViewport(left, left + width, bottom, bottom + height);
    graphics.Box("BCT", 0.0f, 0, "BCT", 0.0f, 0);
    // True for the panels with none below them: with 7 graphs in three columns, panels 5 to 7 get
    // x numbers.
    if (r - q < grid.columns) graphics.Box("BCTN", 0.0f, 0, "BCT", 0.0f, 0);
    if (column == 1) graphics.Box("BCT", 0.0f, 0, "BCTVN", 0.0f, 0);
}

int CurveLineStyle(int c, int curves)
{
    static constexpr int kStyles[] = {2, 1, 4, 3, 5};
    // A single curve is solid (1); among several the first takes style 2 and the second is the
    // solid one, and the sixth starts over at 2.
    return curves == 1 ? 1 : kStyles[(c - 1) % 5];
}

DataLimits GroupLimits(const PlotGroup& group)
{
    DataLimits limits;
    bool first = true;
    for (const PlotGraph& graph : group.graphs) {
        if (graph.x.empty()) continue;
        if (first) {
            // The limits start from real data instead of zero, so a group with y from 5 to 9 is
            // not stretched down to 0.
            limits = {graph.x.front(), graph.x.back(), graph.curves.empty() ? 0.0f : graph.curves.front().front(),
                      graph.curves.empty() ? 0.0f : graph.curves.front().front()};
            first = false;
        }
        // The end points stand for the x range, so the x values of a graph have to run upwards.
        limits.xmin = std::min(limits.xmin, graph.x.front());
        limits.xmax = std::max(limits.xmax, graph.x.back());
        for (const auto& curve : graph.curves)
            for (float y : curve) {
                limits.ymin = std::min(limits.ymin, y);
                limits.ymax = std::max(limits.ymax, y);
            }
    }
    return limits;
}

WindowLimits GroupWindow(const DataLimits& limits)
{
    WindowLimits window;
    PlottingRange(limits.xmin, limits.xmax, window.x1, window.x2);
    PlottingRange(limits.ymin, limits.ymax, window.y1, window.y2);
    return window;
}

int ChooseGroup(const std::vector<PlotGroup>& groups, const std::vector<int>& shownCounts)
{
    const int n = static_cast<int>(groups.size());
    WriteFormatted(kScreenUnit, "(A,I3,A)", " Input file contains ", n, " groups of plots:");
    for (int g = 1; g <= n; ++g) {
        const PlotGroup& group = groups[static_cast<std::size_t>(g - 1)];
        // The first graph speaks for the group when the number of curves is listed.
        const int curves = group.graphs.empty() ? 0 : static_cast<int>(group.graphs.front().curves.size());
        WriteFormatted(kScreenUnit, "(A,I3,A,I3,A,I2,A)", "   Group ", g, " contains ",
                       shownCounts[static_cast<std::size_t>(g - 1)], " plots of ", curves, " curves");
    }
    const DialogueChannels keyboard;
    int chosen = -1;
    do {
        Ask(keyboard, "Plot which group (enter 0 to exit) ? ", chosen);
    } while (chosen < 0 || chosen > n);
    return chosen;
}

void DrawGroup(const PlotGroup& group, int count, const WindowLimits& window, const std::string& title)
{
    Graphics& graphics = CurrentGraphics();
    graphics.Page();
    graphics.SetViewport(0.1f, 0.9f, 0.1f, 0.9f);
    // Written while the viewport still spans the page; PanelLayout then narrows it to one panel.
    graphics.Label("", "", title);
    const int r = std::min(count, static_cast<int>(group.graphs.size()));
    for (int q = 1; q <= r; ++q) {
        const PlotGraph& graph = group.graphs[static_cast<std::size_t>(q - 1)];
        // Comes before PanelLayout, whose axis numbers are taken from the window in force.
        graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
        PanelLayout(q, r);
        // How bars would be drawn is not settled: a bar chart shows its frames only.
        if (group.barChart) continue;
        const int curves = static_cast<int>(graph.curves.size());
        for (int c = 1; c <= curves; ++c) {
            graphics.SetLineStyle(CurveLineStyle(c, curves));
            graphics.Line(graph.x, graph.curves[static_cast<std::size_t>(c - 1)]);
        }
    }
}

void RunCurveViewer()
{
    PlotSession session;
    StartPlotProgram("CurveViewer", "1.0", true, true);
    const DialogueChannels keyboard;
    std::string name = AskFileName(keyboard);
    // The viewer has opened no device yet, so leaving here shows no graphics window.
    if (name.empty()) windowed::ErrorStop(kProgramFinished);

    const int screen = OpenScreenDevice();
    TileWindows();
    SwapScreenColours(screen);
    Graphics& graphics = CurrentGraphics();
    graphics.AskBeforePage(false);
    graphics.SetLineWidth(2);

    std::string title;  // a file without a title keeps the one before
    while (true) {
        ShownFile file;
        const bool read = ReadPlotFile(name, file.contents);
        if (!read) {
            WriteFree(kScreenUnit, "Cannot read the plot file " + name);
        } else if (file.contents.hasTitle) {
            title = file.contents.title;
        }
        // A file read without a single group (not a plot file) would otherwise pass unnoticed.
        if (read && file.contents.groups.empty()) WriteFree(kScreenUnit, "No plots in the plot file " + name);
        for (const PlotGroup& group : file.contents.groups)
            file.shownCounts.push_back(static_cast<int>(group.graphs.size()));
        const int groups = static_cast<int>(file.contents.groups.size());
        // A lone group is shown without asking, and the 0 after it leads back to the file
        // question; with no groups the loop below is passed over.
        int g = groups == 1 ? 1 : groups > 1 ? ChooseGroup(file.contents.groups, file.shownCounts) : 0;
        while (g != 0) {
            ShowGroup(file, g, title, keyboard);
            g = groups > 1 ? ChooseGroup(file.contents.groups, file.shownCounts) : 0;
        }
        windowed::FocusUnit(0);
        name = AskFileName(keyboard);
        if (name.empty()) EndPlotProgram(kProgramFinished);
    }
}
