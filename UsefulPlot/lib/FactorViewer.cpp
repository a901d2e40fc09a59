/*
 * Compares three spectra that share one base name, stacked in three panels of a page with common
 * limits. ReadFactorSet reads and trims them once, and DrawFactorSet draws from that set at each
 * pass of the dialogue without reading the files again. The set must therefore be complete before
 * the first drawing; a spectrum without usable points leaves its frame without a line.
 */
#include "UsefulPlot/FactorViewer.h"

#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {
struct FactorPanel {
    std::string_view extension;
    std::string_view name;
    float bottom, top;
    std::string_view xOptions;
};
// The position in this table is also the index into the set's spectra, so sq1 is both read into
// spectra[0] and drawn in the top panel.
constexpr std::array<FactorPanel, 3> kFactorPanels{{
    {"sq1", "UP", 0.633f, 0.9f, "BCST"},
    {"sq2", "MIDDLE", 0.366f, 0.633f, "BCST"},
    {"sq3", "DOWN", 0.1f, 0.366f, "BCNST"},
}};
}  // namespace

FactorSet ReadFactorSet(const std::string& base)
{
    FactorSet set;
    // Kept across the three reads, so whatever one read leaves in it is what the next receives.
    std::string format = "DEFAULT";
    float ymax = 0;
    for (std::size_t f = 0; f < kFactorPanels.size(); ++f) {
        const std::string name = AddExtension(base, kFactorPanels[f].extension);
        WriteFree(kScreenUnit, name);
        Spectrum& spectrum = set.spectra[f];
        int status = 1;
        ReadSpectrum(spectrum, name, 1, format, status);
        float spectrumMax = ymax;
        // Trims the count kept in the set, which is the one DrawFactorSet draws by.
        MaxAndTrim(spectrum.x, spectrum.y, spectrum.n, spectrumMax);
        if (spectrum.n > 0) ymax = spectrumMax;  // no positive x: nothing to add
        // The last pass wins: the page is titled with the sq3 name.
        set.title = name;
    }
    float xmax = 0;
    for (std::size_t f : {1u, 2u, 0u}) {
        const Spectrum& spectrum = set.spectra[f];
        if (spectrum.n > 0) xmax = std::max(xmax, spectrum.x[static_cast<std::size_t>(spectrum.n - 1)]);
    }
    // Comes before the floor of 12, so a range ending at 9.5 is labelled as 9.5 though the window
    // reaches 12.
    set.xLabel = DiffractionAxisLabel(xmax);
    if (xmax <= 12.0f) xmax = 12.0f;
    set.window = {0.0f, xmax, 0.0f, ymax};
    WidenEmptyWindow(set.window);
    return set;
}

void DrawFactorSet(const FactorSet& set, const WindowLimits& window)
{
    Graphics& graphics = CurrentGraphics();
    graphics.AskBeforePage(false);
    graphics.Page();
    for (std::size_t p = 0; p < kFactorPanels.size(); ++p) {
        const FactorPanel& panel = kFactorPanels[p];
        const Spectrum& spectrum = set.spectra[p];
        graphics.SetViewport(0.1f, 0.9f, panel.bottom, panel.top);
        graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
        graphics.Box(panel.xOptions, 0.0f, 0, "BCNST", 0.0f, 0);
        if (spectrum.n > 0) {
            const std::size_t n = static_cast<std::size_t>(spectrum.n);
            graphics.Line(std::span<const float>(spectrum.x).first(n), std::span<const float>(spectrum.y).first(n));
        }
        graphics.MarginText("T", -1.0f, 0.02f, 0.0f, panel.name);
        if (p == 0) graphics.Label("", "", set.title);
        if (p + 1 == kFactorPanels.size()) graphics.Label(set.xLabel, "", "");
    }
    FinishIfHardcopy(true);
}

void RunFactorViewer()
{
    PlotSession session;
    StartPlotProgram("FactorViewer", "1.0", false, true);
    const DialogueChannels keyboard;
    const std::string base =
        AskText(keyboard, "Give filename (no extension) > ", std::numeric_limits<std::size_t>::max());
    const FactorSet set = ReadFactorSet(base);

    OpenViewerScreen();
    RunViewerDialogue(set.window, {"Change limits? [T/F] > ", "Hardcopy output? [T/F] > ",
                                   [&](const WindowLimits& window) { DrawFactorSet(set, window); },
                                   ChangeLimitsShowingOldOnes, [](int) {
                                       // The identifier is not needed: DrawFactorSet draws on the
                                       // device that is current and selects none itself.
                                       Graphics& graphics = CurrentGraphics();
                                       if (graphics.QueryInfo("HARDCOPY") == "YES")
                                           WriteFree(kScreenUnit, " Output to ", graphics.QueryInfo("FILE"));
                                   }});
}
