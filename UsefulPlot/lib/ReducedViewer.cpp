/*
 * Shows one spectrum from a file in a window and lets the user change the limits or draw it into a
 * hardcopy. The spectrum is read, trimmed and given its labels and first window before the screen
 * opens, so unusable data stops the program without a plot window. From then on the prepared plot
 * stays unchanged and only the window varies between drawings.
 */
#include "UsefulPlot/ReducedViewer.h"

#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {
constexpr std::size_t kShownCaption = 30;

// The cut comes before the trimming, so blanks left at the cut are removed too. A caption shorter
// than the limit is taken whole.
std::string Shown(std::string_view caption) { return std::string(Trimmed(caption.substr(0, kShownCaption))); }

void WriteLimits(std::string_view text, float a, float b, float c, float d)
{
    WriteFormatted(kScreenUnit, "(1X,A,4F8.3)", text, a, b, c, d);
}
}  // namespace

// Either case is accepted; another letter gives an empty format name.
std::string ReducedFormat(char letter)
{
    switch (letter) {
    case 'G': case 'g': return "GENIE";
    case 'T': case 't': return "TEXT";
    case 'D': case 'd': return "DATA";
    default: return {};
    }
}

// Takes the spectrum by value and moves it into the result at the very end, after the last read
// from it.
ReducedPlot PrepareReducedPlot(Spectrum spectrum, const std::string& name)
{
    ReducedPlot plot;
    float ymax = 0;
    int n = spectrum.n;
    MaxAndTrim(spectrum.x, spectrum.y, n, ymax);
    // Trimming comes first because the lines below use the first and the last point, which need at
    // least one to be left.
    if (n < 1) windowed::ErrorStop("No point of " + name + " has a positive x: nothing to plot", 1);
    spectrum.n = n;
    const std::size_t count = static_cast<std::size_t>(n);
    // The x limits are the first and last points, not a search, so they rely on x in ascending
    // order.
    plot.xmin = spectrum.x.front();
    plot.xmax = spectrum.x[count - 1];
    plot.ymax = ymax;
    plot.ymin = ymax;
    for (std::size_t i = 0; i < count; ++i) plot.ymin = std::min(plot.ymin, spectrum.y[i]);
    // The x caption decides for both axes: if it is blank, the y caption is not used either.
    if (Stripped(spectrum.xCaption).empty()) {
        plot.xLabel = DiffractionAxisLabel(plot.xmax);
        plot.yLabel = "X-section";
    } else {
        plot.xLabel = Shown(spectrum.xCaption);
        plot.yLabel = Shown(spectrum.yCaption);
    }
    const float dy = 0.05f * (plot.ymax - plot.ymin);
    // The window starts at zero unless the data go below it. With x from 0.5 to 20.5 and y from 1
    // to 3 it becomes 0 to 21.5 and 0.9 to 3.1.
    plot.window = {std::min(plot.xmin, 0.0f), plot.xmax + 0.05f * std::fabs(plot.xmax - plot.xmin), plot.ymin - dy,
                   plot.ymax + dy};
    // A flat curve has a dy of zero; without this step its window would have no height.
    WidenEmptyWindow(plot.window);
    plot.spectrum = std::move(spectrum);
    return plot;
}

void DrawReducedPlot(const ReducedPlot& plot, const WindowLimits& window)
{
    Graphics& graphics = CurrentGraphics();
    const std::size_t n = static_cast<std::size_t>(plot.spectrum.n);
    // Turned off before Page so that a redraw does not wait for a confirmation.
    graphics.AskBeforePage(false);
    graphics.Page();
    graphics.SetViewport(0.1f, 0.9f, 0.1f, 0.9f);
    graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
    graphics.Box("BCNST", 0.0f, 0, "BCNST", 0.0f, 0);
    graphics.Line(std::span<const float>(plot.spectrum.x).first(n), std::span<const float>(plot.spectrum.y).first(n));
    graphics.Label(plot.xLabel, plot.yLabel, plot.spectrum.title);
    FinishIfHardcopy(true);
}

void RunReducedViewer()
{
    // Declared first and so destroyed last, after the objects below it, whichever way the function
    // is left.
    PlotSession session;
    StartPlotProgram("ReducedViewer", "1.0", false, true);
    const DialogueChannels keyboard;
    const std::string typed = AskText(keyboard, "Filename [.fq] > ", std::numeric_limits<std::size_t>::max());
    const std::string name = AddExtension(typed, "fq");
    WriteFormatted(kScreenUnit, "(2X,A)", name);
    std::string format = ReducedFormat(AskLetter(keyboard, "Format? G(ENIE)/T(EXT)/D(ATA) > ", "GTD"));

    Spectrum spectrum;
    int status = 1;
    ReadSpectrum(spectrum, name, 1, format, status);
    const ReducedPlot plot = PrepareReducedPlot(std::move(spectrum), name);

    OpenViewerScreen();
    // The callbacks hold plot by reference, which works because it outlives the dialogue.
    RunViewerDialogue(plot.window,
                      {"Change limits? [T/F] > ", "Hardcopy output? [T/F] > ",
                       [&](const WindowLimits& window) { DrawReducedPlot(plot, window); },
                       [&](const DialogueChannels& channels, const WindowLimits& window) {
                           WriteLimits("Data limits are             : ", plot.xmin, plot.xmax, plot.ymin, plot.ymax);
                           WriteLimits("Current plotting limits are : ", window.x1, window.x2, window.y1, window.y2);
                           return AskDrawableLimits(channels, "New limits > ");
                       },
                       [](int) {
                           Graphics& graphics = CurrentGraphics();
                           if (graphics.QueryInfo("HARDCOPY") == "YES")
                               WriteFormatted(kScreenUnit, "(2X,2A)", "Output to ", graphics.QueryInfo("FILE"));
                       }});
}
