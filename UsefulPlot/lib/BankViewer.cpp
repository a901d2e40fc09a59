/*
 * Shows a spectrum file position by position, one page for each, with three stacked panels of four
 * overlaid spectra. RunBankViewer first has ScanBankFile read the file through, which yields the
 * number of whole positions, common plotting limits and the axis label but keeps no spectra.
 * DrawBankPages then reads the blocks again as it draws, so the file must stay in place while the
 * viewer runs. BankDevices carries the screen and hardcopy identifiers between the dialogue and
 * the drawing, and changes when a page turn reopens the hardcopy.
 */
#include "UsefulPlot/BankViewer.h"

#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

struct BankPanel {
    std::string_view name;
    float bottom, top;
    std::string_view xOptions;  // numbers below the lowest panel only
};
// The order follows the blocks of a position: the first four spectra go to the top panel, the next
// four to the middle one and the last four to the bottom. Neighbours share an edge at 0.633 and
// 0.366, which leaves no room for numbers between them.
constexpr std::array<BankPanel, 3> kBankPanels{{
    {"UP", 0.633f, 0.9f, "BCST"},
    {"MIDDLE", 0.366f, 0.633f, "BCST"},
    {"DOWN", 0.1f, 0.366f, "BCNST"},
}};
constexpr int kSpectraPerPanel = 4;

// Why a block of the scan could not be read, for the line before the stop.
std::string ScanFailure(const std::string& name, int block, int status)
{
    switch (status) {
    case kSpectrumNoFile:
        return "No such file " + name;
    case kSpectrumNotOpened:
        return name + " is not opened for reading, or HVZP_FORMAT names no spectrum format";
    default: {
        std::string why = "Error reading block " + std::to_string(block) + " of " + name;
        if (!SpectrumFailureDetail().empty()) why += ": " + SpectrumFailureDetail();
        return why;
    }
    }
}

// One spectrum of a panel, with its x range marked at a tenth of the panel's height. A
// spectrum with no positive x draws nothing.
void DrawBankSpectrum(const std::string& name, int block, const WindowLimits& window)
{
    Spectrum spectrum;
    std::string format;
    int status = 1;
    ReadSpectrum(spectrum, name, block, format, status);
    int n = spectrum.n;
    float unused = 0;
    // The trimming works on the local count, and the maximum it returns is dropped because the
    // window was fixed by the scan.
    MaxAndTrim(spectrum.x, spectrum.y, n, unused);
    if (n < 1) return;
    const std::size_t count = static_cast<std::size_t>(n);
    Graphics& graphics = CurrentGraphics();
    graphics.Line(std::span<const float>(spectrum.x).first(count), std::span<const float>(spectrum.y).first(count));
    const float mark = window.y1 + 0.1f * (window.y2 - window.y1);
    const std::array<float, 2> x{spectrum.x.front(), spectrum.x[count - 1]};
    const std::array<float, 2> y{mark, mark};
    graphics.Line(x, y);
}

// Before every position but the first: on paper the previous picture is finished and the
// file opened again once the user has had the chance to print it; on the screen the user
// pages on with ENTER.
void BeforePosition(char letter, BankDevices& devices)
{
    Graphics& graphics = CurrentGraphics();
    const DialogueChannels keyboard;
    std::string ignored;
    if (devices.onHardcopy) {
        // The name and type have to be asked for while the finished picture's device is still
        // current, before ClosePicture.
        const std::string again = HardcopyDeviceAgain(graphics.QueryInfo("FILE"), graphics.QueryInfo("TYPE"));
        ClosePicture();
        WriteQuestion(keyboard, std::string("Type ENTER to print position ") + letter + " > ");
        ReadLine(kKeyboardUnit, ignored);  // any answer, the end of input included
        const int identifier = graphics.Open(again);
        if (identifier < 1) EndPlotProgram(kDeviceErrorMessage);
        // The reopened device has its own identifier, and DrawBankPages selects by it straight
        // after this call.
        devices.hardcopy = identifier;
        WriteFree(kScreenUnit, " Output to ", graphics.QueryInfo("FILE"));
    } else {
        windowed::FocusUnit(0);
        WriteQuestion(keyboard, std::string("Type ENTER to show position ") + letter + " > ");
        ReadLine(kKeyboardUnit, ignored);
    }
}

}  // namespace

BankLimits ScanBankFile(const std::string& name)
{
    BankLimits limits;
    float xmax = 0, ymax = 0;
    for (int k = 1; k <= kMostPositions; ++k) {
        bool ended = false;
        for (int j = 1; j <= kBlocksPerPosition && !ended; ++j) {
            const int block = kBlocksPerPosition * (k - 1) + j;
            Spectrum spectrum;
            std::string format;
            int status = 0;
            ReadSpectrum(spectrum, name, block, format, status);
            // Running out of blocks is the normal end at the first block of a position; further on
            // the position is incomplete and the program stops.
            if (status == kSpectrumNoBlock && j == 1) {
                ended = true;  // the file ends after a whole position
                continue;
            }
            if (status == kSpectrumNoBlock) windowed::ErrorStop("Can't find data block", 1);
            if (status != kSpectrumDone) {
                WriteFree(kScreenUnit, ScanFailure(name, block, status));
                windowed::ErrorStop("File reading error", 1);
            }
            int n = spectrum.n;
            // The maximum so far goes in as the starting value, and the result is taken over once
            // the spectrum is known to have a usable point.
            float spectrumMax = ymax;
            MaxAndTrim(spectrum.x, spectrum.y, n, spectrumMax);
            if (n < 1) continue;  // no positive x: nothing to add
            ymax = spectrumMax;
            xmax = std::max(xmax, spectrum.x[static_cast<std::size_t>(n - 1)]);
        }
        if (ended) break;
        limits.positions = k;
    }
    xmax *= 1.05f;
    ymax *= 1.05f;
    // The label is chosen from the range of the data, before the floor of 12 is applied: data up
    // to 10 give 10.5 for the label and 12 for the window.
    limits.xLabel = DiffractionAxisLabel(xmax);
    if (xmax <= 12.0f) xmax = 12.0f;
    limits.window = {0.0f, xmax, 0.0f, ymax};
    // If no value lies above zero, ymax is still 0 here and the window would have no height.
    WidenEmptyWindow(limits.window);
    return limits;
}

// Builds the device specification for reopening: file page.ps;2 with type /PS gives page.ps/PS.
// What follows a semicolon in the name is cut, and leading slashes of the type are removed so that
// exactly one joins the two.
std::string HardcopyDeviceAgain(std::string_view file, std::string_view type)
{
    std::string_view kept = Trimmed(file.substr(0, file.find(';')));
    std::string_view word = Stripped(type);
    while (!word.empty() && word.front() == '/') word.remove_prefix(1);
    return std::string(kept) + "/" + std::string(word);
}

void DrawBankPages(const std::string& name, const BankLimits& limits, const WindowLimits& window,
                   BankDevices& devices)
{
    Graphics& graphics = CurrentGraphics();
    // BeforePosition asks before turning the page, so the library's own prompt would make the user
    // answer twice.
    graphics.AskBeforePage(false);
    for (int k = 1; k <= limits.positions; ++k) {
        const char letter = static_cast<char>('A' + k - 1);
        if (k > 1) BeforePosition(letter, devices);
        graphics.Select(devices.onHardcopy ? devices.hardcopy : devices.screen);
        graphics.Page();
        for (std::size_t p = 0; p < kBankPanels.size(); ++p) {
            const BankPanel& panel = kBankPanels[p];
            graphics.SetViewport(0.1f, 0.9f, panel.bottom, panel.top);
            graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
            graphics.Box(panel.xOptions, 0.0f, 0, "BCNST", 0.0f, 0);
            graphics.MarginText("T", -1.0f, 0.02f, 0.0f, std::string(panel.name) + " " + letter);
            if (p == 0) graphics.Label("", "", name);
            // For position B (k = 2) the middle panel (p = 1) starts at block kBlocksPerPosition +
            // 5.
            const int first = kBlocksPerPosition * (k - 1) + kSpectraPerPanel * static_cast<int>(p) + 1;
            for (int b = first; b < first + kSpectraPerPanel; ++b) DrawBankSpectrum(name, b, window);
            if (p + 1 == kBankPanels.size()) graphics.Label(limits.xLabel, "", "");
        }
        // Asked of the device that has just received the page; BeforePosition and the closing step
        // below rely on it.
        devices.onHardcopy = graphics.QueryInfo("HARDCOPY") == "YES";
    }
    // The last page has no following page turn to close it, so that happens here, and the screen
    // is selected again for the next redraw.
    if (devices.onHardcopy) {
        ClosePicture();
        graphics.Select(devices.screen);
        devices.onHardcopy = false;
    }
}

void RunBankViewer()
{
    PlotSession session;
    StartPlotProgram("BankViewer", "1.0", false, true);
    const DialogueChannels keyboard;
    const std::string typed = AskText(keyboard, "Give filename [.pre] > ", std::numeric_limits<std::size_t>::max());
    const std::string name = AddExtension(typed, "pre");
    WriteFree(kScreenUnit, name);
    const BankLimits limits = ScanBankFile(name);
    if (limits.positions == 0) windowed::ErrorStop("No data block in file " + name, 1);

    BankDevices devices;
    devices.screen = OpenViewerScreen();
    RunViewerDialogue(limits.window, {"Change limits? (T/F) > ", "Hardcopy output? (T/F) > ",
                                      [&](const WindowLimits& window) { DrawBankPages(name, limits, window, devices); },
                                      ChangeLimitsShowingOldOnes, [&](int identifier) {
                                          Graphics& graphics = CurrentGraphics();
                                          devices.hardcopy = identifier;
                                          devices.onHardcopy = graphics.QueryInfo("HARDCOPY") == "YES";
                                          if (devices.onHardcopy)
                                              WriteFree(kScreenUnit, " Output to ", graphics.QueryInfo("FILE"));
                                      }});
}
