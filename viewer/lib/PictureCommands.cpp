// The load commands (OPEN, SPIN, HOPEN) and the 3-D plot sequence of the command loop.
#include "viewer/CellScope.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "viewer/Cursor.h"
#include "viewer/DataReaders.h"
#include "viewer/Devices.h"
#include "viewer/DensityCuts.h"
#include "viewer/Pictures.h"
#include "viewer/Spins.h"
#include "viewer/render/FrameBuffer.h"

#include <cstdio>

namespace {
// Entries are written as description, comma, pattern, and each ends in a semicolon, the last one
// too.
constexpr std::string_view kConfigFilter = "Configuration (*.cfg),*.cfg;All files (*.*),*.*;";
constexpr std::string_view kSpinFilter = "Spin Config. (*.scfg),*.scfg;All files (*.*),*.*;";
constexpr std::string_view kHistogramFilter = "Reciprocal (*.sx*),*.sx*;Direct (*.g3d),*.g3d;All files (*.*),*.*;";

void Say(std::string_view text) { SceneMessage(text); }

// The format must take exactly two ints, in the order a, b. snprintf cuts a text that would pass
// 95 characters instead of overrunning the buffer.
std::string Summary(const char* format, int a, int b)
{
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

// The frame of the last 3-D plot: a MULTIPLE series keeps its frame buffer while it stays.
std::array<float, 4>& RememberedFrame()
{
    // A function-local static: the four numbers are zero at first and then live from one Plot3D
    // call to the next, because the caller gets a reference to them.
    static std::array<float, 4> frame{};
    return frame;
}

// Opens the file of the command (word 2 when there are exactly two words, else the file
// question); the unit is 0 when nothing was opened.
int OpenDataFile(const std::string& typedName, std::string_view filter, std::string& name)
{
    name = typedName;
    const int unit = FreeUnit();
    // A result of 0 means the file is open on the unit. From then on the caller owns the unit and
    // has to close it, as the OPEN, SPIN and HOPEN handlers do right after reading.
    if (OpenChosenFile(unit, name, Identity().settingsFile, filter) != 0) return 0;
    name = std::string(Trimmed(name));
    // The file is already open, so trimming and cutting to 100 characters change the name that is
    // shown, handed to the reader and stored, not which file is read.
    if (name.size() > 100) name.resize(100);
    Say("Reading file: " + name);
    return unit;
}

// A reader's refusal: a limit ends the program, a malformed file only the command.
bool Accepted(const ReadOutcome& outcome)
{
    if (outcome.code == ReadOutcome::Capacity) windowed::ErrorStop(outcome.message, 1);
    if (outcome.code == ReadOutcome::Malformed) Say(outcome.message);
    return outcome.ok();
}
}  // namespace

// Asks which atom type carries the spins of each spin type and puts the answer for spin type t
// into types[t - 1]. The counts are compared with scene_.atomConfig, so a new configuration must
// already be in the scene. The first bad answer ends the questions with false and can leave types
// half filled, which is why the callers pass a copy.
bool CommandLoop::AskSpinTypes(const ConfigRecord& spins, std::array<int, kMaxTypes>& types, bool& countMismatch)
{
    countMismatch = false;
    for (int t = 1; t <= spins.typeCount; ++t) {
        char question[48];
        std::snprintf(question, sizeof question, " Atom type for spin type %2d > ", t);
        WriteText(kScreenUnit, question);
        FlushUnit(kScreenUnit);
        // Asked at the keyboard even inside a command file.
        std::string answer;
        int value = 0, status = 0, type = 0;
        if (ReadLine(kKeyboardUnit, answer) != 0) {
            WriteLine(kScreenUnit, "");
            Say("Error: Format");
            return false;
        }
        // The first 12 characters of the answer count. A blank answer is refused before the number
        // conversion, so pressing Enter alone is a format error and not type 0.
        const std::string word = answer.substr(0, 12);
        if (Trimmed(word).empty() || ReadFreeFromString(word, value) != 0) {
            Say("Error: Format");
            return false;
        }
        CheckAtomType(scene_, value, type, status);
        // The status has to be tested before type is used, because type becomes a 1-based index
        // just below.
        if (status != 0) return false;
        // Spins are paired with atoms one to one, so the counts must be equal. If spin type 1 has
        // 4 spins and the answer is 2, atomsOfType[1] of the configuration must also be 4.
        if (spins.atomsOfType[static_cast<std::size_t>(t - 1)] !=
            scene_.atomConfig.atomsOfType[static_cast<std::size_t>(type - 1)]) {
            countMismatch = true;
            Say("Error: No. of atoms <> no. of spins");
            return false;
        }
        types[static_cast<std::size_t>(t - 1)] = type;
    }
    return true;
}

// Reads a configuration, puts it into the scene, sets the scene up for it and then decides whether
// spins loaded earlier still fit. That last step has to follow the exchange, since it looks at the
// new type counts.
void CommandLoop::OpenConfiguration()
{
    Scene& s = scene_;
    std::string name;
    const int unit = OpenDataFile(Count() == 2 ? Typed(2) : "*", kConfigFilter, name);
    if (unit == 0) return;
    // Read into spare storage: a refused file leaves the scene as it was.
    ConfigRecord record;
    std::vector<Vector3> rows(kAtomicCapacity);
    int status = 0;
    const ReadOutcome outcome = ReadConfig(unit, name, rows, record, status);
    CloseUnit(unit);
    // Status 1 refuses an atom file even when the reader's outcome is good; OpenSpins reads the
    // same format but lets this status pass.
    if (!Accepted(outcome) || status == 1) return;
    Say(Summary("Configuration contains %5d atoms of %2d types.", record.atomCount, record.typeCount));
    // The record is empty for practical purposes after the move, so the summary above has to be
    // printed first. The swap hands the old positions to rows, which frees them on return.
    s.atomConfig = std::move(record);
    s.positions.swap(rows);
    s.configName = name;
    SetupConfigScene(s);

    // The spin types were matched to the previous atoms, so the match is made anew. Three spin
    // types against two atom types cannot fit and the spins are dropped; one of each pairs as 1 to
    // 1 without a question; otherwise the user is asked, and a failed answer unloads the spins.
    if (s.spinsLoaded && s.spinConfig.typeCount > s.atomConfig.typeCount) {
        s.spinsLoaded = false;
    } else if (s.atomConfig.typeCount == 1 && (!s.spinsLoaded || s.spinConfig.typeCount == 1)) {
        if (s.spinsLoaded) s.spinAtomType[0] = 1;
    } else {
        std::array<int, kMaxTypes> types = s.spinAtomType;
        bool mismatch = false;
        if (AskSpinTypes(s.spinConfig, types, mismatch)) s.spinAtomType = types;
        else s.spinsLoaded = false;
    }
}

// Works on local copies until the types are matched, so each early return leaves the spins in use
// as they were. An atom configuration must come first, because types and counts are compared with
// it.
void CommandLoop::OpenSpins()
{
    Scene& s = scene_;
    if (!s.configLoaded) return Say("Error: No atom configuration opened");
    std::string name;
    const int unit = OpenDataFile(Count() == 2 ? Typed(2) : "*", kSpinFilter, name);
    if (unit == 0) return;
    ConfigRecord record;
    std::vector<Vector3> rows(kAtomicCapacity);
    int status = 0;  // spin vectors may be longer than 1
    const ReadOutcome outcome = ReadConfig(unit, name, rows, record, status);
    CloseUnit(unit);
    if (!Accepted(outcome)) return;
    Say(Summary("Configuration contains %5d spins of %2d types.", record.atomCount, record.typeCount));
    // Fewer spin types than atom types are accepted: some atoms may carry no spin.
    if (record.typeCount > s.atomConfig.typeCount) return Say("Error: More spin types than atom types");
    std::array<int, kMaxTypes> types = s.spinAtomType;
    if (record.typeCount == 1 && s.atomConfig.typeCount == 1) {
        types[0] = 1;
    } else {
        bool mismatch = false;
        if (!AskSpinTypes(record, types, mismatch)) return;
    }
    // Only a completely matched spin configuration replaces the one in use.
    s.spinConfig = std::move(record);
    s.spinVectors.swap(rows);
    s.spinAtomType = types;
    s.spinName = name;
    s.spinsLoaded = true;
}

// Needs no atom configuration. The bins are read into a local record that is moved into the scene
// after the reader accepts it, so a refused file keeps the previous histogram.
void CommandLoop::OpenHistogram()
{
    Scene& s = scene_;
    std::string name;
    const int unit = OpenDataFile(Count() == 2 ? Typed(2) : "*", kHistogramFilter, name);
    if (unit == 0) return;
    HistogramRecord histogram;
    const ReadOutcome outcome = ReadHistogram(unit, name, histogram);
    CloseUnit(unit);
    if (!Accepted(outcome)) return;
    char line[96];
    std::snprintf(line, sizeof line, "Histogram contains %5d%5d%5d bins", histogram.nx, histogram.ny, histogram.nz);
    Say(line);
    s.histogram = std::move(histogram);
    s.histogramName = name;
    SetupHistogramScene(s);
}

// Runs one plot command from checks to finished picture: data present, arguments, view and extent,
// device, colours, drawing. A plot inside a series stops after drawing; the last one writes the
// picture out. A name other than PLOT, SPLOT, CPLOT and DPLOT is taken as a histogram plot.
void CommandLoop::Plot3D(const std::string& c)
{
    Scene& s = scene_;
    if (c == "PLOT" || c == "SPLOT") {
        if (!s.configLoaded) return Say("Error: No Configuration to PLOT");
        if (c == "SPLOT" && !s.spinsLoaded) return Say("Error: No Spin configuration to PLOT");
    } else if (c == "CPLOT" || c == "DPLOT") {
        if (!s.configLoaded) return Say("Error: No Configuration to " + c);
    } else if (!s.histogramLoaded) {
        return Say("Error: No histogram to " + c);
    }
    // Set back before the arguments are read, so SPLOT without a third word plots by type even if
    // the previous one plotted by direction.
    if (c == "SPLOT") s.stype = 0;
    float mgn = 1;
    // The command itself is word 1. "SPLOT 2 1" has three words and gives mgn 2 and stype 1, while
    // "PLOT 2 1" skips this block and is turned away by the word count below.
    if (Count() == 2 || (c == "SPLOT" && Count() == 3)) {
        if (!Real(2, mgn)) return;
        if (mgn <= 0) return Say("Error: mgn<=0");
        if (Count() == 3 && !Integer(3, s.stype)) return;
    }
    if (c == "SPLOT" ? WrongCount({1, 2, 3}) : WrongCount({1, 2})) return;
    // The grid is allocated when a density plot first needs it after the flag was set; later plots
    // reuse it until the flag is set again.
    if ((c == "CPLOT" || c == "DPLOT") && s.densityGridStale) {
        TheBinningGrid().Allocate(s.ma, s.mb, s.mc);
        s.densityGridStale = false;
    }

    if (c == "PLOT") {
        Say("Plotting configuration: " + s.configName);
        Say("PLEASE WAIT...");
    }
    RotateView(s, 'X', 0);
    SceneExtent(s, mgn);
    // Within a series newPage is false after the first plot, so the following ones draw on the
    // device already open.
    if (s.newPage) {
        bool failed = false;
        if (s.useScreen) OpenScreen(s, failed);
        else OpenHardcopy(s, failed);
        if (failed) return Say(s.useScreen ? "Could not open screen device" : "Could not open hardcopy device");
    }
    if (c != "PLOT") {
        if (c == "HCPLOT" || c == "HDPLOT") Say("Histogram: " + s.histogramName);
        else Say("Configuration: " + s.configName);
        if (c == "SPLOT") Say("Spin config. : " + s.spinName);
        Say("PLEASE WAIT...");
    }
    // Colour parts this plot does not use are left for a later plot of the series.
    std::vector<bool*> held;
    if (s.multipleLeft == 1) {
        if (c == "PLOT" ? s.dotBondList.count == 0 : c == "SPLOT" && s.stype != 1) held.push_back(&s.densityColoursStale);
        if (c == "CPLOT" || c == "HCPLOT")
            held = {&s.atomColoursStale, &s.bondColoursStale, &s.polyhedronColoursStale};
        if (c == "DPLOT") held = {&s.densityColoursStale, &s.bondColoursStale, &s.polyhedronColoursStale};
        if (c == "HDPLOT") held = {&s.densityColoursStale};
    }
    std::vector<bool> saved;
    // A held flag is saved and cleared so that BeginPlot finds nothing stale there, then put back
    // afterwards. A stale atom colour flag in a CPLOT goes true, false, true, and the next PLOT
    // still sees it. The save must come before the clear, and saved runs parallel to held.
    for (bool* flag : held) saved.push_back(*flag), *flag = false;
    std::array<float, 4>& frame = RememberedFrame();
    BeginPlot(s, frame[0], frame[1], frame[2], frame[3]);
    for (std::size_t k = 0; k < held.size(); ++k) *held[k] = saved[k];

    PlotBox(s);
    if (c == "PLOT") {
        PlotBonds(s, s.positions);
        // Dot bonds need spins matched to the atoms.
        if (s.spinsLoaded) PlotDotBonds(s, s.positions, s.spinVectors);
        PlotPolyhedra(s, s.positions);
        PlotAtoms(s, s.positions);
    } else if (c == "CPLOT") {
        PlotDensityCut(s, TheBinningGrid(), s.positions);
    } else if (c == "HCPLOT") {
        PlotHistogramCut(s);
    } else if (c == "DPLOT") {
        PlotDensitySurface(s, TheBinningGrid(), s.positions);
    } else if (c == "HDPLOT") {
        PlotHistogramSurface(s);
    } else if (s.stype == 1) {
        PlotSpinsByDirection(s, s.positions, s.spinVectors);
    } else {
        PlotSpinsByType(s, s.positions, s.spinVectors);
    }

    // Starting from multipleLeft 3, two plots return here and count down to 2 and 1 on the same
    // page. The third finds 1, falls through and writes the shared frame buffer. The count then
    // stays at 1, so later plots stand alone.
    if (s.multipleLeft > 1) {
        s.accumulating = true;
        --s.multipleLeft;
        s.newPage = false;
        return;
    }
    WriteFrameBuffer(1);
    // The next plot opens its device again. FinishPlot is for hardcopy alone.
    s.newPage = true;
    if (!s.useScreen) FinishPlot(s);
    s.accumulating = false;
    // Clicks measure in the plane of the screen, scaled back to the scene by the perspective.
    if (s.cursorOn) EnableCursorClicks(s, 2.0f);
}
