/*
 * Reads curve files into one store and draws a group of them as a grid of panels. ReadCurves
 * empties the store, tries the spectrum formats and falls back to the plot file reader. Both
 * readers append their numbers to one shared pool, and a plot keeps just the start indices and the
 * point count. PlotCurves settles the limits in the scene, writes the captions and then draws
 * panel by panel. Groups, plots and curves are numbered from 1, while the vectors behind them
 * start at 0.
 */
#include "viewer/Curves.h"

#include "config/PlotFile.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"

#include <algorithm>

// Gives a view and not a copy: it is good until the pool next grows or is cleared.
std::span<const float> CurveStore::X(int g, int p) const
{
    const CurvePlot& plot = Plot(g, p);
    return std::span<const float>(pool).subspan(static_cast<std::size_t>(plot.xStart),
                                               static_cast<std::size_t>(plot.pointCount));
}

// The curve number c is not checked here. Callers compare it with the plot's curveCount first,
// because a number past it would pick a start that was not set for this plot.
std::span<const float> CurveStore::Y(int g, int p, int c) const
{
    const CurvePlot& plot = Plot(g, p);
    return std::span<const float>(pool).subspan(static_cast<std::size_t>(plot.yStart[static_cast<std::size_t>(c - 1)]),
                                               static_cast<std::size_t>(plot.pointCount));
}

// The one store, built at the first call and shared by the commands that read, plot and fit.
CurveStore& TheCurves()
{
    static CurveStore store;
    return store;
}

namespace {
// The cut comes before the trim, so blanks count towards the 80 characters. The result is a string
// of its own and does not depend on the text passed in.
std::string Text80(std::string_view text) { return std::string(Trimmed(text.substr(0, std::min<std::size_t>(text.size(), 80)))); }

// Tells the user that reading ended early. The groups stored before that point stay usable.
void LimitMessage(const std::string& name, const std::string& limit)
{
    SceneMessage("File " + name + " exceeds " + limit + "; reading stopped there");
}

// Appends the values to the pool; returns the start.
int Append(std::vector<float>& pool, std::span<const float> values)
{
    // The start is an index and not a pointer, since a growing vector may move its storage.
    const int start = static_cast<int>(pool.size());
    pool.insert(pool.end(), values.begin(), values.end());
    return start;
}

// False means that none of the formats gave a block with points, and nothing was stored. A file
// cut short at a limit still counts as read, so the plot file reader is not tried on it.
bool ReadSpectrumFile(const std::string& name, CurveStore& store)
{
    Spectrum spectrum;
    std::string format;
    int status = 0;
    // The first format that yields points wins, and its name stays in `format` for the later
    // blocks of the file.
    for (const char* tried : {"DATA", "TEXT", "GENIE"}) {
        format = tried;
        status = 0;  // quiet: a failing read gives its status, not a stop
        ReadSpectrum(spectrum, name, 1, format, status);
        // A block of no points is no spectrum: a plot file's lines can read as an empty
        // text-format header.
        if (status == kSpectrumDone && spectrum.n > 0) break;
    }
    // The loop also ends when the last format has failed, so the result needs a second look.
    if (status != kSpectrumDone || spectrum.n < 1) return false;
    // The title and captions come from the first block; `spectrum` is overwritten by the blocks
    // that follow.
    store.title = Text80(spectrum.title);
    store.xCaption = Text80(spectrum.xCaption);
    store.yCaption = Text80(spectrum.yCaption);
    // One block becomes one group with one plot of one curve. Reading goes on until a block fails
    // or has no points.
    for (int block = 1; status == kSpectrumDone && spectrum.n > 0; ++block) {
        const int n = spectrum.n;
        // The message texts spell out their limits, so a changed constant needs its text changed
        // too.
        if (block > kMaxCurveGroups) {
            LimitMessage(name, "30 groups");
            break;
        }
        if (n > kMaxPlotPoints) {
            LimitMessage(name, "10000 points a plot");
            break;
        }
        // A block takes n values for x and n for y. With 99000 values in the pool and a limit of
        // 100000, a block of 600 points would reach 100200 and is refused before anything is
        // appended.
        if (static_cast<long>(store.pool.size()) + 2L * n > kMaxCurveValues) {
            LimitMessage(name, "100000 values");
            break;
        }
        CurvePlot plot;
        plot.pointCount = n;
        plot.curveCount = 1;
        plot.xStart = Append(store.pool, std::span<const float>(spectrum.x).first(static_cast<std::size_t>(n)));
        plot.yStart[0] = Append(store.pool, std::span<const float>(spectrum.y).first(static_cast<std::size_t>(n)));
        store.groups.push_back(CurveGroup{false, {plot}});
        // A fresh spectrum keeps values of the last block from passing for a new one when the next
        // read fails.
        spectrum = Spectrum{};
        status = 0;
        ReadSpectrum(spectrum, name, block + 1, format, status);
    }
    return true;
}

// A group goes in whole or not at all. A limit hit inside a group drops that group and ends the
// reading, while the groups before it are kept.
void ReadPlotFileCurves(const std::string& name, CurveStore& store)
{
    PlotFileContents contents;
    if (!ReadPlotFile(name, contents)) return;
    store.title = Text80(contents.title);
    for (const PlotGroup& group : contents.groups) {
        if (store.groupCount() >= kMaxCurveGroups) {
            LimitMessage(name, "30 groups");
            return;
        }
        // The pool size to return to if this group has to be dropped halfway.
        const std::size_t poolBefore = store.pool.size();
        CurveGroup stored{group.barChart, {}};
        std::string exceeded;
        // Points into `contents`, which stays unchanged during the loops, so the address remains
        // good.
        const PlotGraph* previous = nullptr;
        for (const PlotGraph& graph : group.graphs) {
            const int n = static_cast<int>(graph.x.size());
            const int m = static_cast<int>(graph.curves.size());
            // The single-curve plots of one "PLOTS" block share their x values.
            const bool sharesX = previous && m == 1 && previous->curves.size() == 1 && previous->x == graph.x;
            // A plot needs n values for each of its m curves and n more for x unless it shares
            // them. Three single-curve plots of 100 points on the same x take 200 + 100 + 100 =
            // 400 values.
            const long wanted = static_cast<long>(store.pool.size()) + static_cast<long>(n) * (m + (sharesX ? 0 : 1));
            // The checks come before the first Append, and the one on m also keeps the writes to
            // yStart within its size. The first limit that fails gives the message.
            if (static_cast<int>(stored.plots.size()) >= kMaxGroupPlots) exceeded = "99 plots a group";
            else if (m > kMaxPlotCurves) exceeded = "10 curves a plot";
            else if (n > kMaxPlotPoints) exceeded = "10000 points a plot";
            else if (wanted > kMaxCurveValues) exceeded = "100000 values";
            if (!exceeded.empty()) break;
            CurvePlot plot;
            plot.pointCount = n;
            plot.curveCount = m;
            plot.xStart = sharesX ? stored.plots.back().xStart : Append(store.pool, graph.x);
            for (int c = 0; c < m; ++c)
                plot.yStart[static_cast<std::size_t>(c)] = Append(store.pool, graph.curves[static_cast<std::size_t>(c)]);
            stored.plots.push_back(plot);
            previous = &graph;
        }
        if (!exceeded.empty()) {
            store.pool.resize(poolBefore);
            LimitMessage(name, exceeded);
            return;
        }
        // Groups without plots are left out, because users of the store call plots.front()
        // unchecked.
        if (!stored.plots.empty()) store.groups.push_back(std::move(stored));
    }
}
}  // namespace

// A plot file sets the title but no captions, so the captions have to be emptied here or those of
// the file before would remain.
void ReadCurves(const std::string& name, CurveStore& store)
{
    store.groups.clear();
    store.pool.clear();
    store.title.clear();
    store.xCaption.clear();
    store.yCaption.clear();
    if (ReadSpectrumFile(name, store)) return;
    store.groups.clear();
    store.pool.clear();
    ReadPlotFileCurves(name, store);
}

// Picks a grid with at least r cells for r up to 25; 7 panels get a grid of nine and leave two
// cells empty. PlotCurves limits the number of panels before it asks.
PanelGrid PanelLayout(int r)
{
    if (r <= 1) return {1, 1};
    if (r == 2) return {1, 2};
    if (r == 3) return {3, 1};
    if (r == 4) return {2, 2};
    if (r <= 6) return {3, 2};
    if (r <= 9) return {3, 3};
    if (r <= 12) return {4, 3};
    if (r <= 16) return {4, 4};
    if (r <= 20) return {5, 4};
    return {5, 5};
}

// Panels fill the frame row by row from the top left, q counting from 1. With three columns, q = 5
// gives row 4 / 3 + 1 = 2 and column 5 - 3 = 2.
void PanelFrame(const Scene& scene, int q, int r)
{
    const PanelGrid grid = PanelLayout(r);
    const int c = grid.columns, rr = grid.rows;
    const int row = (q - 1) / c + 1;
    const int column = q - c * (row - 1);
    const float width = (scene.fxmax - scene.fxmin) / static_cast<float>(c);
    const float height = (scene.fymax - scene.fymin) / static_cast<float>(rr);
    const float x1 = scene.fxmin + static_cast<float>(column - 1) * width;
    // Rows count downwards while y grows upwards, so the lower edge is measured from the top of
    // the frame.
    const float y1 = scene.fymax - static_cast<float>(row) * height;
    Graphics& graphics = CurrentGraphics();
    graphics.SetViewport(x1, x1 + width, y1, y1 + height);
    graphics.SetLineStyle(1);
    graphics.SetColourIndex(scene.foregroundIndex);
    graphics.Box("BCT", 0, 0, "BCT", 0, 0);
    // The last c panels have no panel below them and get the N option on the x axis. With r = 7
    // and c = 3 these are panels 5, 6 and 7, of which 5 and 6 stand in the second row above empty
    // cells.
    if (r - q < c) graphics.Box("BCTN", 0, 0, "", 0, 0);
    if (column == 1) graphics.Box("", 0, 0, "BCTVN", 0, 0);
}

// The x and y pairs are settled apart from each other: a pair with low below high is kept, another
// gets the data range and 5 percent of it on both sides. Data from 0 to 200 gives -10 to 210. The
// result stays in the scene, so later plots use it again.
void FillPlotLimits(Scene& scene, const std::array<float, 4>& data)
{
    const auto fill = [](float& low, float& high, float dataLow, float dataHigh) {
        if (low < high) return;
        low = dataLow - 0.05f * (dataHigh - dataLow);
        high = dataHigh + 0.05f * (dataHigh - dataLow);
    };
    fill(scene.rxmin, scene.rxmax, data[0], data[1]);
    fill(scene.rymin, scene.rymax, data[2], data[3]);
    SceneMessage("Data limits are : ");
    WriteFree(kScreenUnit, data[0], data[1], data[2], data[3]);
    SceneMessage("Current plotting limits are : ");
    WriteFree(kScreenUnit, scene.rxmin, scene.rxmax, scene.rymin, scene.rymax);
}

void PlotCurves(Scene& scene, CurveStore& store, int g)
{
    const CurveGroup& group = store.groups[static_cast<std::size_t>(g - 1)];
    // q is a place in the selection and plotOf turns it into a plot number; without a selection
    // the two are the same. k and curveOf do likewise for curves.
    int np = scene.plotSelectionCount > 0 ? scene.plotSelectionCount : static_cast<int>(group.plots.size());
    const auto plotOf = [&](int q) { return scene.plotSelectionCount > 0 ? scene.plotSelection[static_cast<std::size_t>(q - 1)] : q; };
    const auto curvesOf = [&](const CurvePlot& plot) {
        return scene.curveSelectionCount > 0 ? scene.curveSelectionCount : plot.curveCount;
    };
    const auto curveOf = [&](int k) { return scene.curveSelectionCount > 0 ? scene.curveSelection[static_cast<std::size_t>(k - 1)] : k; };

    // The data are searched only if a pair has to be filled; otherwise the limits found earlier
    // are reported again.
    if (!(scene.rxmin < scene.rxmax && scene.rymin < scene.rymax)) {
        bool first = true;
        std::array<float, 4> limits{};
        for (int q = 1; q <= np; ++q) {
            const int p = plotOf(q);
            const CurvePlot& plot = store.Plot(g, p);
            // front, back and minmax need at least one value.
            if (plot.pointCount < 1) continue;
            const std::span<const float> x = store.X(g, p);
            for (int k = 1; k <= curvesOf(plot); ++k) {
                const int c = curveOf(k);
                // A selected curve that the plot does not have is passed over.
                if (c > plot.curveCount) continue;
                const auto [low, high] = std::ranges::minmax(store.Y(g, p, c));
                // The first curve sets the limits outright. Starting from the zeros instead would
                // pull 0 into the range, so that y from 5 to 9 would become 0 to 9. The ends of x
                // are taken as its lowest and highest value, which holds for x in rising order.
                if (first) limits = {x.front(), x.back(), low, high};
                limits = {std::min(limits[0], x.front()), std::max(limits[1], x.back()), std::min(limits[2], low),
                          std::max(limits[3], high)};
                first = false;
            }
        }
        store.dataLimits = limits;
    }
    FillPlotLimits(scene, store.dataLimits);

    // The cut comes after the limits, which therefore also cover the plots left undrawn.
    if (np > kMaxCurvePanels) {
        SceneMessage("Too many graphs to plot. Will only plot first 25.");
        np = kMaxCurvePanels;
    }
    Graphics& graphics = CurrentGraphics();
    if (scene.titleOn || scene.xCaptionOn || scene.yCaptionOn) {
        // The captions belong to the whole frame, so they are written before PanelFrame narrows
        // the viewport to a panel.
        graphics.SetViewport(scene.fxmin, scene.fxmax, scene.fymin, scene.fymax);
        // A text set in the scene wins over the one from the file unless it is blank; a caption
        // switched off gives an empty string.
        const auto text = [](bool on, const std::string& own, const std::string& file) {
            if (!on) return std::string();
            return Trimmed(own).empty() ? file : own;
        };
        graphics.SetColourIndex(scene.foregroundIndex);
        graphics.Label(text(scene.xCaptionOn, scene.xCaptionText, store.xCaption),
                       text(scene.yCaptionOn, scene.yCaptionText, store.yCaption),
                       text(scene.titleOn, scene.titleText, store.title));
    }
    // One window serves the whole grid, so the panels have the same scale and can be compared.
    graphics.SetWindow(scene.rxmin, scene.rxmax, scene.rymin, scene.rymax);
    for (int q = 1; q <= np; ++q) {
        PanelFrame(scene, q, np);
        if (group.barchart) continue;
        const int p = plotOf(q);
        const CurvePlot& plot = store.Plot(g, p);
        int first = 0, hi = 0;
        graphics.QueryColourRange(first, hi);
        for (int k = 1; k <= curvesOf(plot); ++k) {
            const int c = curveOf(k);
            if (c > plot.curveCount) continue;
            // Colours are used if the device has enough of them for the plot; otherwise the line
            // styles tell the curves apart. Both follow the place k and not the curve number: with
            // curves 2 and 5 selected, they get foregroundIndex + 1 and + 2.
            if (scene.curvesInColour && hi >= plot.curveCount) {
                graphics.SetLineStyle(1);
                graphics.SetColourIndex(scene.foregroundIndex + k);
            } else {
                graphics.SetLineStyle(plot.curveCount > 1 ? scene.lineStyles[static_cast<std::size_t>(k - 1)] : 1);
                graphics.SetColourIndex(scene.foregroundIndex + 1);
            }
            graphics.Line(store.X(g, p), store.Y(g, p, c));
        }
    }
}
