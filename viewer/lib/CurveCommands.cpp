// The curve commands of the command loop: ROPEN, RPLOT and RFIT.
#include "viewer/CurveCommands.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"
#include "viewer/CellScope.h"
#include "viewer/Cursor.h"
#include "viewer/Curves.h"
#include "viewer/Devices.h"
#include "viewer/PeakFit.h"
#include "viewer/render/FrameBuffer.h"

namespace {
// Label and pattern pairs: a comma parts a label from its pattern and a semicolon ends the pair.
constexpr std::string_view kCurveFilter = "KZQ data (*.out),*.out;All files (*.*),*.*;";
}  // namespace

// Gives 0 when no curves are loaded or the group number is out of range, so a caller can ask
// before any file is read. Group numbers run from 1, the vector from 0.
int CurrentGroupPlots(const Scene& scene)
{
    const CurveStore& store = TheCurves();
    if (!scene.curvesLoaded || scene.currentGroup < 1 || scene.currentGroup > store.groupCount()) return 0;
    return static_cast<int>(store.groups[static_cast<std::size_t>(scene.currentGroup - 1)].plots.size());
}

// With neither two nor three words the name stays "*". A third word has to read as an integer, but
// its value is dropped.
void CommandLoop::CurveOpen()
{
    std::string name = "*";
    if (Count() == 2 || Count() == 3) {
        name = Typed(2);
        int ignored = 0;
        if (Count() == 3 && !Integer(3, ignored)) return;
    }
    const int unit = FreeUnit();
    if (OpenChosenFile(unit, name, Identity().settingsFile, kCurveFilter) != 0) return;
    SceneMessage("Reading file: " + name);
    // ReadCurves works from the name and not from the unit, so the unit is given back before the
    // readers open the file.
    CloseUnit(unit);
    CurveStore& store = TheCurves();
    ReadCurves(name, store);
    scene_.curveName = name;
    SceneMessage(FormatToString("(A,I5,A)", "Data file contains ", store.groupCount(), " groups of data"));
    for (int g = 1; g <= store.groupCount(); ++g) {
        const CurveGroup& group = store.groups[static_cast<std::size_t>(g - 1)];
        // front() relies on the readers storing no group without plots. The curve count shown is
        // that of the first plot; later plots may have another.
        SceneMessage(FormatToString("(A,I5,A,I2,A,I2,A)", " Group ", g, " contains ", static_cast<int>(group.plots.size()),
                                    " plot(s) of ", group.plots.front().curveCount, " curve(s)"));
    }
    SetupCurveScene(scene_);
}

// Has to run before SelectPlotDevice, which selects the device by its id. While a page is being
// continued (newPage false) it opens nothing and reports success.
bool CommandLoop::OpenPlotDevice()
{
    if (!scene_.newPage) return true;
    bool failed = false;
    if (scene_.useScreen) OpenScreen(scene_, failed);
    else OpenHardcopy(scene_, failed);
    if (failed) SceneMessage(scene_.useScreen ? "Could not open screen device" : "Could not open hardcopy device");
    return !failed;
}

void CommandLoop::SelectPlotDevice()
{
    // A series of plots on one page keeps the density colours it has.
    const bool densityStale = scene_.densityColoursStale;
    // The mark is lowered just for the colour allocation below and put back at the end, so that a
    // later plot still sees it.
    if (scene_.multipleLeft == 1) scene_.densityColoursStale = false;
    Graphics& graphics = CurrentGraphics();
    graphics.Select(scene_.useScreen ? scene_.screenId : scene_.hardcopyId);
    if (scene_.newPage || scene_.coloursStale) AllocateColours(scene_);
    if (scene_.newPage) graphics.Page();
    if (scene_.multipleLeft == 1) scene_.densityColoursStale = densityStale;
}

// The plot limits rxmin, rxmax, rymin, rymax from four words from word `first` on; they are
// stored only when all four read.
bool CommandLoop::ReadPlotLimits(int first)
{
    // CurvePlot passes 2 and so reads words 2 to 5; CurveFit passes 4 for words 4 to 7. The order
    // of a pair is not checked here: PlotCurves takes a pair whose low is not below its high as a
    // wish for limits from the data.
    float limits[4]{};
    for (int k = 0; k < 4; ++k)
        if (!Real(first + k, limits[k])) return false;
    scene_.rxmin = limits[0];
    scene_.rxmax = limits[1];
    scene_.rymin = limits[2];
    scene_.rymax = limits[3];
    return true;
}

// The checks come first, so that a refused command opens no device and leaves the page state as it
// was.
void CommandLoop::CurvePlot()
{
    const CurveStore& store = TheCurves();
    if (!scene_.curvesLoaded) return SceneMessage("Error: No KZQ data to PLOT");
    if (scene_.currentGroup > store.groupCount()) return SceneMessage("Error: Group doesn't exist");
    if (WrongCount({1, 5})) return;
    if (Count() == 5 && !ReadPlotLimits(2)) return;
    SceneMessage("Plotting KZQ data file: " + scene_.curveName);
    SceneMessage("PLEASE WAIT...");
    if (!OpenPlotDevice()) return;
    SelectPlotDevice();
    PlotCurves(scene_, TheCurves(), scene_.currentGroup);
    // More plots are to share this page. With multipleLeft at 3 the first plot leaves 2 and the
    // second leaves 1, both with newPage false, so the device is neither reopened nor paged; the
    // third passes this block and finishes the page.
    if (scene_.multipleLeft > 1) {
        --scene_.multipleLeft;
        scene_.newPage = false;
        return;
    }
    if (scene_.accumulating) WriteFrameBuffer(1);
    scene_.newPage = true;
    if (!scene_.useScreen) FinishPlot(scene_);
    scene_.accumulating = false;
    if (scene_.cursorOn) EnableCursorClicks(scene_, 1.0f);
}

// The words are the group, the curve and four plot limits, each part optional. The curve number
// counts on through the plots of the group and is split into a plot p and a curve k within it.
void CommandLoop::CurveFit()
{
    const CurveStore& store = TheCurves();
    if (!scene_.curvesLoaded || store.groupCount() < 1) return SceneMessage("Error: No KZQ output to FIT");
    int g = scene_.currentGroup;
    if (Count() > 1) {
        if (!Integer(2, g)) return;
        if (g < 1 || g > store.groupCount()) return SceneMessage("Error: Group doesn't exist");
    }
    const CurveGroup& group = store.groups[static_cast<std::size_t>(g - 1)];
    // The numbering takes the first plot's curve count as the count for the whole group.
    const int m = group.plots.front().curveCount;
    int c = 1;
    if (Count() > 2) {
        if (!Integer(3, c)) return;
        if (c < 1 || c > static_cast<int>(group.plots.size()) * m) return SceneMessage("Error: Curve doesn't exist");
    }
    // With m = 3 and c = 5, p = 4 / 3 + 1 = 2 and k = 5 - 3 = 2: the second curve of the second
    // plot.
    const int p = (c - 1) / m + 1;
    const int k = c - (p - 1) * m;
    // A plot with fewer curves than the group's first has no curve k.
    if (k > store.Plot(g, p).curveCount) return SceneMessage("Error: Curve doesn't exist");
    if (Count() == 7 && !ReadPlotLimits(4)) return;
    // Seven words are an allowed count, so a command refused here has not touched the limits, and
    // g and c are still local.
    if (WrongCount({1, 2, 3, 7})) return;
    scene_.currentGroup = g;
    if (!OpenPlotDevice()) return;
    SceneMessage("Fitting KZQ data file: " + scene_.curveName);
    SceneMessage("PLEASE WAIT...");
    SelectPlotDevice();
    // Both arguments are views into the store's pool, which must not change while the fit uses
    // them.
    FitPeak(scene_, store.X(g, p), store.Y(g, p, k));
    if (scene_.multipleLeft > 1) {
        --scene_.multipleLeft;
        scene_.newPage = false;
        return;
    }
    if (scene_.accumulating) WriteFrameBuffer(1);
    scene_.newPage = true;
    if (!scene_.useScreen && scene_.hardcopyId > 0) {
        // Closed directly: the next plot opens a new hardcopy.
        CurrentGraphics().Select(scene_.hardcopyId);
        CloseHardcopy(scene_);
    }
    scene_.accumulating = false;
}
