#pragma once
// What the plot programs share: start-up, the screen device, the colour swap, the spectrum
// trim, the device report, tiling, the hardcopy pass, limits and the axis rule, and the end.
// Drawing goes through the current graphics device (platform/Graphics.h).
#include "fileio_WIN/Dialogue.h"
#include "platform/Graphics.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

// Every plot program ends with this message and status 1 when a device cannot be opened.
inline constexpr std::string_view kDeviceErrorMessage = "PGPLOT device error";
// The line after kDeviceErrorMessage when a screen device fails without an X display: the
// screen must be an X window (a file device is refused there), so the way to a picture file
// is a virtual display and a file device at the hardcopy question.
std::string NoDisplayHint(std::string_view program);
inline constexpr std::string_view kHardcopyRefusal = " This is a hardcopy device, please select other ";

// The plot programs' own process-wide record.
struct PlotFrameState {
    bool swapped = false;     // SwapScreenColours has done its work
    int screenDevice = 0;     // identifier of the screen device, 0 before it is open
    bool devicesOpen = false; // something to close at the end
};
PlotFrameState& PlotFrame();

// Fills the program's identity and options and starts the windowed program; the device
// question of the graphics library is asked on the keyboard and screen units from then on.
void StartPlotProgram(std::string_view name, std::string_view version, bool maximise, bool light);
// Puts the device question on the keyboard and screen units (StartPlotProgram does it).
void UseUnitsForGraphicsConsole();

// Opens the device named by PGPLOT_DEV as the screen. A hardcopy device is refused before
// it is opened (opening would empty its file): the refusal line is written and the user is
// asked for a device until a screen device is named. A device that cannot be opened ends
// the program with kDeviceErrorMessage, followed by NoDisplayHint when DISPLAY is not set.
int OpenScreenDevice(std::string_view refusal = kHardcopyRefusal);

// Black drawing on a white page on the screen, once per run: colour indices 0 and 1 change
// places only when index 0 is the darker one; the flag is set either way. A hardcopy device
// is left as it is.
void SwapScreenColours(int device);

// ymax takes the largest of its value and y(2)..y(n) (n >= 2), then n is cut back to the last
// point with x > 0 (0 when there is none).
void MaxAndTrim(std::span<const float> x, std::span<const float> y, int& n, float& ymax);

// The attributes of the selected device, one line each, and the view surface size.
void ReportDevice();

// The text window and the graphics window side by side.
void TileWindows();

// The hardcopy pass: asks for a device and opens it (it becomes the selected one); a failure
// ends the program with kDeviceErrorMessage. FinishHardcopyPass closes it and selects the
// screen device again.
int OpenHardcopyDevice();
void FinishHardcopyPass();

// The screen of BankViewer, FactorViewer and ReducedViewer: opened (OpenScreenDevice), its
// colours swapped and the windows tiled, in that order.
int OpenViewerScreen();

// What BankViewer, FactorViewer and ReducedViewer do after every drawing, with their own
// texts: the limits question (T: new limits, a redraw and the question again), then the
// hardcopy question (F: the end; T: the hardcopy device opened, `opened` told of it, and a
// redraw on it).
struct ViewerDialogue {
    std::string_view changeQuestion;
    std::string_view hardcopyQuestion;
    std::function<void(const WindowLimits&)> draw;
    std::function<WindowLimits(const DialogueChannels&, const WindowLimits&)> newLimits;
    std::function<void(int identifier)> opened;
};
[[noreturn]] void RunViewerDialogue(WindowLimits window, const ViewerDialogue& dialogue);

// Closes the selected device. A picture that cannot be written (the graphics device names the
// file and the reason) ends the program with kDeviceErrorMessage.
void ClosePicture();

// Closes every device and ends the program through the windowed error stop; with status 1
// and kDeviceErrorMessage instead when a picture still open cannot be written.
[[noreturn]] void EndPlotProgram(std::string_view message);

// Closes the devices when a run ends some other way (an error stop of the library).
class PlotSession {
public:
    PlotSession() = default;
    ~PlotSession();
    PlotSession(const PlotSession&) = delete;
    PlotSession& operator=(const PlotSession&) = delete;
};

// A plotting range around the data range lo..hi (in either order): 5 % of its width added on
// each side; a range of no width is widened by 1 on each side.
void PlottingRange(float lo, float hi, float& from, float& to);

// Limits as typed for the plot programs that take them as they come: only a window of no
// width or height is refused (reversed limits draw a mirrored plot).
bool LimitsCanBeDrawn(float x1, float x2, float y1, float y2);

// The x label for diffraction data: Q in inverse Angstrom up to 12, else the angle 2 theta.
std::string DiffractionAxisLabel(float largestX);

// A window of no width or height (all y equal, all y 0) widened by 1 on each side of that
// direction, so that it can be drawn.
void WidenEmptyWindow(WindowLimits& window);

// Asks for the four limits x1, x2, y1, y2 until they can be drawn, writing "Limits invalid"
// after each set of no width or height; reversed limits are taken as typed.
WindowLimits AskDrawableLimits(const DialogueChannels& channels, std::string_view question);

// The limits dialogue of the detector-bank and structure-factor plots: " Old limits " with
// the window at columns 14, 21, 28 and 35, then new limits asked after " New limits > ".
WindowLimits ChangeLimitsShowingOldOnes(const DialogueChannels& channels, const WindowLimits& window);

// The end of a drawing: when the selected device is a hardcopy device its picture is
// finished (closed) and the screen selected again; true when that happened. Some programs
// ask for the device type first, as their hardcopy pass always did.
bool FinishIfHardcopy(bool askDeviceType);
