/*
 * Carries a plotting program from start-up through the screen device and the redraw and hardcopy
 * dialogue to its end. One shared state record holds the screen device's identifier and the flags
 * for open devices and swapped colours; StartPlotProgram resets it, so that call comes before
 * OpenScreenDevice. In the dialogue a hardcopy is simply the next drawing: the newly opened device
 * receives the caller's draw routine, and FinishIfHardcopy closes it and selects the screen again.
 */
#include "UsefulPlot/PlotFrame.h"

#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/Graphics.h"
#include "platform/WindowRunTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The device question goes through the units, so it comes in turn with the program's own
// questions and reads the same input.
class UnitConsole : public GraphicsConsole {
public:
    void Flush() override { FlushUnit(kScreenUnit); }
    void WriteLine(std::string_view line) override { ::WriteLine(kScreenUnit, line); }
    bool Ask(std::string_view question, std::string& answer) override
    {
        WriteFormatted(kScreenUnit, "(1X,A,$)", question);
        // The $ in the format keeps the cursor on the question's line, so the text has to be
        // flushed before the read waits for an answer.
        FlushUnit(kScreenUnit);
        // End of input stops the program here, so a caller that repeats its question on a bad name
        // cannot loop forever.
        if (ReadLine(kKeyboardUnit, answer) != 0) {
            ::WriteLine(kScreenUnit, "");
            windowed::ErrorStop("End of input at the question \"Graphics device/type\"", 1);
        }
        return true;
    }
};

float Brightness(const ColourRepresentation& c) { return c.red + c.green + c.blue; }

// A screen device that cannot be opened; without an X display the user is told how to draw
// into a file instead, on the line after the error.
[[noreturn]] void ScreenDeviceErrorStop()
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no display, just like an unset one.
    if (display && *display) windowed::ErrorStop(kDeviceErrorMessage, 1);
    try {
        // ErrorStop leaves by an exception. Catching it lets the hint follow the error text, and
        // the rethrow keeps the stop going.
        windowed::ErrorStop(kDeviceErrorMessage, 1);
    } catch (...) {
        WriteFree(kScreenUnit, NoDisplayHint(Identity().programTitle));
        FlushUnit(kScreenUnit);
        throw;
    }
}
}  // namespace

std::string NoDisplayHint(std::string_view program)
{
    return "No X display: run it on a virtual one, xvfb-run -a " + std::string(program.empty() ? "PROGRAM" : program) +
           " (package xvfb), and answer the hardcopy question with a file device, e.g. name.png/png";
}

PlotFrameState& PlotFrame()
{
    static PlotFrameState state;
    return state;
}

void UseUnitsForGraphicsConsole() { SetGraphicsConsole(std::make_unique<UnitConsole>()); }

// The state is replaced by a fresh one, so a second start in the same process forgets the earlier
// screen device and swaps colours anew.
void StartPlotProgram(std::string_view name, std::string_view version, bool maximise, bool light)
{
    Identity().programTitle = std::string(name);
    Identity().programVersion = std::string(version);
    Settings().maximiseText = maximise;
    Settings().whiteBackground = light;
    PlotFrame() = PlotFrameState{};
    UseUnitsForGraphicsConsole();
    windowed::StartProgram();
}

// The name in PGPLOT_DEV is tried first, and the user is asked only if it is blank, "?" or
// refused. Each refusal sets the name to "?", which makes the next round ask instead of trying the
// same name again.
int OpenScreenDevice(std::string_view refusal)
{
    Graphics& graphics = CurrentGraphics();
    std::string name;
    bool defined = false;
    GetLogical("PGPLOT_DEV", name, defined);
    name = std::string(Stripped(name));
    while (true) {
        if (name.empty() || name == "?") AskDeviceName(CurrentGraphicsConsole(), name);
        if (!IsScreenDeviceName(name)) {
            WriteFree(kScreenUnit, refusal);
            name = "?";
            continue;
        }
        const int identifier = graphics.Open(name);
        if (identifier <= 0) ScreenDeviceErrorStop();
        PlotFrame().devicesOpen = true;
        // The name test before opening is not the last word: the opened device is asked as well,
        // and one that reports hardcopy is closed and refused.
        if (graphics.QueryInfo("HARDCOPY") == "YES") {
            WriteFree(kScreenUnit, refusal);
            graphics.Close();
            name = "?";
            continue;
        }
        PlotFrame().screenDevice = identifier;
        return identifier;
    }
}

// Acts once per program start: the flag is set even when the colours were already dark on light. A
// hardcopy device returns before that and leaves the flag alone.
void SwapScreenColours(int device)
{
    Graphics& graphics = CurrentGraphics();
    graphics.Select(device);
    PlotFrameState& frame = PlotFrame();
    if (frame.swapped || graphics.QueryInfo("HARDCOPY") != "NO") return;
    const ColourRepresentation background = graphics.QueryColour(0);
    const ColourRepresentation foreground = graphics.QueryColour(1);
    // The library's window may already draw black on white; swapping would undo that.
    if (Brightness(background) < Brightness(foreground)) {
        graphics.SetColour(0, foreground);
        graphics.SetColour(1, background);
    }
    CurrentWindowRunTime().SetActiveWindowBackground(Colour{255, 255, 255});
    frame.swapped = true;
}

// Cuts n to the shorter span, then drops points from the end while their x is not above zero. With
// x = 0, 1, 2, 0, 0 n becomes 3: the leading zero stays. The negated test also drops a trailing
// NaN. ymax is only ever raised, so the caller must set it beforehand.
void MaxAndTrim(std::span<const float> x, std::span<const float> y, int& n, float& ymax)
{
    const int count = std::min<int>(n, static_cast<int>(std::min(x.size(), y.size())));
    for (int i = 1; i < count; ++i) ymax = std::max(ymax, y[static_cast<std::size_t>(i)]);
    int last = count;
    while (last > 0 && !(x[static_cast<std::size_t>(last - 1)] > 0.0f)) --last;
    n = last;
}

void ReportDevice()
{
    Graphics& graphics = CurrentGraphics();
    static constexpr std::string_view kItems[] = {"version", "state",    "user",     "now",      "device", "file",
                                                  "type",    "dev/type", "hardcopy", "terminal", "cursor"};
    for (std::string_view item : kItems) {
        std::string value = graphics.QueryInfo(item);
        if (value.size() > 64) value.resize(64);
        WriteFree(kScreenUnit, std::string(item) + "=" + value);
    }
    // Unit 1 gives the surface in inches; the second printed line converts it, so 10.00 inches
    // appears as 254.00 mm.
    const WindowLimits surface = graphics.QueryViewSurface(1);
    const float width = surface.x2 - surface.x1;
    const float height = surface.y2 - surface.y1;
    WriteFormatted(kScreenUnit, "(A,F9.2,A,F9.2/A,F9.2,A,F9.2)", " Plot dimensions (x,y; inches): ", width, ", ",
                   height, "                          (mm): ", width * 25.4f, ", ", height * 25.4f);
}

void TileWindows() { CurrentWindowRunTime().TileWindows(); }

int OpenHardcopyDevice()
{
    const int identifier = CurrentGraphics().Open("?");
    // The identifier is not stored in the shared state, which keeps the screen's one for the
    // return after the hardcopy.
    if (identifier <= 0) EndPlotProgram(kDeviceErrorMessage);
    return identifier;
}

int OpenViewerScreen()
{
    const int screen = OpenScreenDevice();
    SwapScreenColours(screen);
    TileWindows();
    return screen;
}

// Runs until the hardcopy question is answered with no. New limits lead straight to a redraw.
// After a yes the loop draws the same window on the new device, so the draw routine must end with
// FinishIfHardcopy, or the screen would not be selected again.
void RunViewerDialogue(WindowLimits window, const ViewerDialogue& dialogue)
{
    const DialogueChannels keyboard;
    while (true) {
        dialogue.draw(window);
        windowed::FocusUnit(0);
        bool change = false;
        Ask(keyboard, dialogue.changeQuestion, change);
        if (change) {
            window = dialogue.newLimits(keyboard, window);
            continue;
        }
        bool hardcopy = false;
        Ask(keyboard, dialogue.hardcopyQuestion, hardcopy);
        if (!hardcopy) EndPlotProgram(" ");
        dialogue.opened(OpenHardcopyDevice());
    }
}

void ClosePicture()
{
    if (!CurrentGraphics().Close()) EndPlotProgram(kDeviceErrorMessage);
}

void FinishHardcopyPass()
{
    ClosePicture();
    CurrentGraphics().Select(PlotFrame().screenDevice);
}

void EndPlotProgram(std::string_view message)
{
    bool written = true;
    if (PlotFrame().devicesOpen) {
        // Cleared before End, so that PlotSession's destructor, which runs while the stop unwinds
        // the stack, does not end the devices a second time.
        PlotFrame().devicesOpen = false;
        written = CurrentGraphics().End();
    }
    // A picture still open at the end that cannot be written is a device failure too.
    if (!written || message == kDeviceErrorMessage) windowed::ErrorStop(kDeviceErrorMessage, 1);
    windowed::ErrorStop(message);
}

// Covers the ways out that bypass EndPlotProgram, such as an error stop while a device is open.
PlotSession::~PlotSession()
{
    if (PlotFrame().devicesOpen) {
        CurrentGraphics().End();
        PlotFrame().devicesOpen = false;
    }
}

// Takes the ends in either order and adds 5 % on both sides: 0 and 10 give -0.5 to 10.5. Equal
// ends have no margin, so 3 and 3 are spread to 2 and 4.
void PlottingRange(float lo, float hi, float& from, float& to)
{
    const float margin = 0.05f * std::fabs(hi - lo);
    from = std::min(lo, hi) - margin;
    to = std::max(lo, hi) + margin;
    if (from == to) {
        from -= 1.0f;
        to += 1.0f;
    }
}

// Only a zero width or height is refused; limits in descending order pass.
bool LimitsCanBeDrawn(float x1, float x2, float y1, float y2) { return x1 != x2 && y1 != y2; }

// A largest x of 12 still counts as Q, while 12.5 is labelled as an angle in degrees.
std::string DiffractionAxisLabel(float largestX) { return largestX <= 12.0f ? "Q / \\A\\u-1\\d" : "2\\gh / degrees"; }

// Each axis is treated on its own: x from 5 to 5 becomes 4 to 6 while a usable y range stays as it
// is.
void WidenEmptyWindow(WindowLimits& window)
{
    if (window.x1 == window.x2) {
        window.x1 -= 1.0f;
        window.x2 += 1.0f;
    }
    if (window.y1 == window.y2) {
        window.y1 -= 1.0f;
        window.y2 += 1.0f;
    }
}

WindowLimits AskDrawableLimits(const DialogueChannels& channels, std::string_view question)
{
    while (true) {
        WindowLimits typed;
        Ask(channels, question, typed.x1, typed.x2, typed.y1, typed.y2);
        if (LimitsCanBeDrawn(typed.x1, typed.x2, typed.y1, typed.y2)) return typed;
        WriteFree(kScreenUnit, "Limits invalid");
    }
}

WindowLimits ChangeLimitsShowingOldOnes(const DialogueChannels& channels, const WindowLimits& window)
{
    WriteFormatted(kScreenUnit, "(A,4(1X,F6.2))", " Old limits ", window.x1, window.x2, window.y1, window.y2);
    return AskDrawableLimits(channels, "New limits > ");
}

// Meant as the last step of a draw routine. On a screen it returns false and changes nothing.
bool FinishIfHardcopy(bool askDeviceType)
{
    Graphics& graphics = CurrentGraphics();
    if (graphics.QueryInfo("HARDCOPY") != "YES") return false;
    if (askDeviceType) graphics.QueryInfo("DEV/TYPE");
    FinishHardcopyPass();
    return true;
}
