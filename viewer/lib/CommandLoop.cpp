/*
 * Reads command lines from the keyboard or from a stack of nested command files, finds the command
 * in one table and runs its handler. A handler checks its words, then changes the shared scene or
 * draws; stale flags in the scene tell later drawing what to rebuild. Word 1 is the command
 * itself, so an accepted count is one more than the number of arguments. A wrong argument gives a
 * message and the session goes on; only a handler that returns false, or the end of keyboard
 * input, ends the loop. The devices are opened before the loop starts and closed after it.
 */
#include "viewer/CellScope.h"

#include "config/SpaceGroup.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/Graphics.h"
#include "platform/WindowRunTime.h"
#include "viewer/Cursor.h"
#include "viewer/CurveCommands.h"
#include "viewer/DensityCuts.h"
#include "viewer/Devices.h"
#include "viewer/Help.h"
#include "viewer/SymmetryOps.h"
#include "viewer/render/FrameBuffer.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {
// Every entry, the last one too, ends in a semicolon because FilterExtensions skips an entry
// without one.
constexpr std::string_view kComfileFilter = "Comfile (*.com),*.com;Text (*.txt),*.txt;All files (*.*),*.*;";

void Say(std::string_view text) { SceneMessage(text); }

std::string TrimmedText(std::string_view text) { return std::string(Trimmed(text)); }

// The device question reads the keyboard unit like every other line of the viewer; its
// end there ends the program (the question would be asked for ever).
class KeyboardConsole : public GraphicsConsole {
public:
    void Flush() override { FlushUnit(kScreenUnit); }
    void WriteLine(std::string_view line) override { ::WriteLine(kScreenUnit, line); }
    bool Ask(std::string_view question, std::string& answer) override
    {
        WriteText(kScreenUnit, " " + std::string(question));
        FlushUnit(kScreenUnit);
        if (ReadLine(kKeyboardUnit, answer) != 0) {
            ::WriteLine(kScreenUnit, "");
            windowed::ErrorStop("End of input at the question \"Graphics device/type\"", 1);
        }
        return true;
    }
};

// A row's handler that is a member without arguments.
template <void (CommandLoop::*handler)()>
bool Call(CommandLoop& loop)
{
    (loop.*handler)();
    return true;
}

// For changes that reach every colour, such as a new table entry or another device. The density
// grid is left alone, as its values do not depend on colours.
void SetAllColoursStale(Scene& scene)
{
    scene.atomColoursStale = scene.polyhedronColoursStale = scene.bondColoursStale = scene.densityColoursStale =
        scene.curveColoursStale = scene.boxColourStale = scene.backgroundStale = true;
}
}  // namespace

CommandLoop::~CommandLoop()
{
    // EXIT inside a command file leaves the loop with that file and its callers still on the
    // stack.
    for (const CommandFile& file : files_) CloseUnit(file.unit);
}

// ---- reading lines

void CommandLoop::CloseTopFile()
{
    // END typed at the keyboard finds no file and does nothing.
    if (files_.empty()) return;
    CloseUnit(files_.back().unit);
    files_.pop_back();
}

// The source is the pending line first, then the keyboard, or the innermost command file if one is
// open. A command file that ends, or fails, is closed and gives an empty line, which Execute
// passes over, so the next read goes on in the file that called it. Only the end of the keyboard's
// input ends the session.
CommandLoop::Read CommandLoop::ReadCommand(std::string& line)
{
    std::string raw;
    bool fromFile = false;
    if (pending_) {
        // Cleared before use, so the line runs once and later reads go to the other sources.
        pending_ = false;
        raw = pendingLine_;
        WriteLine(kScreenUnit, " > " + TrimmedText(raw));
    } else if (files_.empty()) {
        WriteText(kScreenUnit, " > ");
        // The prompt has no line end, so it must be flushed to be seen before the program waits.
        FlushUnit(kScreenUnit);
        WaitForCursorClicks(scene_);
        if (ReadLine(kKeyboardUnit, raw) != 0) {
            WriteLine(kScreenUnit, "");
            return Read::EndOfInput;
        }
    } else {
        const int status = ReadLine(files_.back().unit, raw);
        if (status != 0) {
            // Reaching the end is the normal way out of a command file and gives no message.
            if (status != kEndOfFile) Say("Error reading command file");
            CloseTopFile();
            line.clear();
            return Read::Line;
        }
        fromFile = true;
    }
    if (!fromFile) {
        // The pending line counts as keyboard input as well: there are no calling words that a
        // quoted number could stand for.
        if (raw.find('\'') != std::string::npos) {
            Say("Parameters not defined at keyboard level");
            raw.clear();
        }
        line = raw;
        return Read::Line;
    }
    std::string substituted;
    // One bad parameter gives up the whole file, not just the line; the files that called it stay
    // open and go on.
    if (!SubstituteParameters(raw, files_.back().callingWords, substituted)) {
        Say("Error reading command file");
        CloseTopFile();
        line.clear();
        return Read::Line;
    }
    line = substituted;
    // The echo comes after the substitution and so shows the values that are really used.
    if (!TrimmedText(line).empty()) WriteLine(kScreenUnit, " > " + TrimmedText(line));
    return Read::Line;
}

// Returns true when the keyboard's input ended and false when a command asked to leave.
bool CommandLoop::Run()
{
    while (true) {
        if (files_.empty()) windowed::FocusUnit(0);
        std::string line;
        if (ReadCommand(line) == Read::EndOfInput) return true;
        if (!Execute(line)) return false;
    }
}

// ---- words and numbers

std::string CommandLoop::Upper(int k) const
{
    // A number outside the words gives an empty text, which Integer and Real then report as a
    // format error.
    if (k < 1 || k > Count()) return {};
    return WordText(upper_, words_[static_cast<std::size_t>(k - 1)]);
}

std::string CommandLoop::Typed(int k) const
{
    if (k < 1 || k > Count()) return {};
    // The spans were found in the upper-case copy; they fit the typed line because changing the
    // case moves no character.
    return WordText(typed_, words_[static_cast<std::size_t>(k - 1)]);
}

// Reads the first 12 characters of the word. On failure the caller's value is left alone, so a
// default set beforehand survives.
bool CommandLoop::Integer(int k, int& value) const
{
    const std::string word = Upper(k).substr(0, 12);
    int read = 0;
    if (TrimmedText(word).empty() || ReadFreeFromString(word, read) != 0) {
        Say("Error: Format");
        return false;
    }
    value = read;
    return true;
}

bool CommandLoop::Real(int k, float& value) const
{
    // Longer numbers lose their tail: "0.12345678901234" is read as 0.1234567890.
    const std::string word = Upper(k).substr(0, 12);
    float read = 0;
    // A value that is not finite would reach the geometry and the colour indices.
    if (TrimmedText(word).empty() || ReadFreeFromString(word, read) != 0 || !std::isfinite(read)) {
        Say("Error: Format");
        return false;
    }
    value = read;
    return true;
}

// True means that the error has been said and the handler must return. The accepted counts include
// the command, so {1, 3} allows no argument or two.
bool CommandLoop::WrongCount(std::initializer_list<int> accepted) const
{
    for (int n : accepted)
        if (Count() == n) return false;
    Say("Error: Wrong number of arguments");
    return true;
}

// Hands the condition back, so that a handler can test, complain and leave in one statement.
bool CommandLoop::Refused(bool refused, std::string_view message) const
{
    if (refused) Say(message);
    return refused;
}

// No message is needed here on failure: Integer and CheckColourIndex each give their own.
bool CommandLoop::ColourArgument(int k, int& colour) const
{
    int value = 0, status = 0;
    if (!Integer(k, value)) return false;
    CheckColourIndex(value, colour, status);
    return status == 0;
}

// Works as ColourArgument does, but the check also needs the scene to know which types exist.
bool CommandLoop::TypeArgument(int k, int& type) const
{
    int value = 0, status = 0;
    if (!Integer(k, value)) return false;
    CheckAtomType(scene_, value, type, status);
    return status == 0;
}

// ---- one line

bool CommandLoop::Execute(const std::string& line)
{
    typed_ = line;
    upper_ = line;
    ToUpper(upper_);
    const SplitResult split = SplitWords(upper_, ",", kMaxWords);
    words_ = split.words;
    // The whole line is refused, so no command runs with some of its words cut off.
    if (split.overflow) {
        Say("Error: Too many parameters");
        return true;
    }
    // Blank lines end here, and so does the empty line that stands for a closed command file.
    if (words_.empty()) return true;
    // A line that starts with a comma has an empty first word. That matches every row and is
    // answered as not unique.
    std::string command = Upper(1).substr(0, 20);
    const CommandMatch match = MatchCommand(command, Commands());
    if (match.count > 1) {
        Say("Command not unique");
        return true;
    }
    if (match.count == 0) {
        Say("Error: Unknown command");
        return true;
    }
    // With a count of 1 the match points to its row. The handler's result is passed on to Run,
    // where false ends the loop.
    return match.command->run(*this);
}

// The depth is tested before a unit is taken. A file joins the stack only once it is open, so each
// entry can be read and must be closed; the next ReadCommand then takes its first line.
void CommandLoop::CallCommandFile()
{
    if (Refused(Depth() >= kMaxCommandFileDepth, "Too many nested command files")) return;
    // The file name keeps the case typed: names differ by case here.
    std::string name = Typed(1);
    // Drops the "@". A bare "@" leaves an empty name, and OpenChosenFile then asks for the file.
    name = name.empty() ? std::string() : name.substr(1);
    const int unit = FreeUnit();
    if (OpenChosenFile(unit, name, Identity().settingsFile, kComfileFilter) != 0) return;
    CommandFile file;
    file.unit = unit;
    // Word 0 is the "@" word itself, so '1' in the file means the first parameter after the name.
    for (int k = 1; k <= Count(); ++k) file.callingWords.push_back(Typed(k));
    files_.push_back(std::move(file));
}

// Each row joins the full name, a short form, the help section and line, and the handler.
// MatchCommand compares full names only and does not look at the short form. Rows in section None
// carry no help text. A handler returns true to go on, as all do except EXIT and QUIT.
std::span<const Command> CommandLoop::Commands()
{
    using L = CommandLoop;
    constexpr HelpSection None = HelpSection::None, General = HelpSection::General,
                          Configuration = HelpSection::Configuration, Histogram = HelpSection::Histogram,
                          Curves = HelpSection::Curves;
    // The table must be static, because the returned span and the row pointer in a match refer to
    // it after this function has ended.
    static constexpr Command kTable[] = {
        {"@", "@", General, "@comfile [p1 [p2..]] (commands from comfile.com)", Call<&L::CallCommandFile>},
        {"END", "EN", None, "", Call<&L::CloseTopFile>},
        {"BACKGROUND", "BA", General, "BACKGROUND icolour", Call<&L::Background>},
        {"BOX", "BOX", General, "BOX [icolour [lab]]", Call<&L::Box>},
        {"CGREY", "CG", General, "CGREY", Call<&L::Grey>},
        {"CCOLOUR", "CC", General, "CCOLOUR [ic1 [ic2..]]", Call<&L::ColourScale>},
        {"CURSOR", "CUR", General, "CURSOR", [](L& l) { l.Toggle(l.scene_.cursorOn, "Cursor"); return true; }},
        {"CUT", "CUT", General, "CUT aa bb cc na nb nc", Call<&L::Cut>},
        {"DIRECTION", "DI", General, "DIRECTION nva nvb nvc", Call<&L::Direction>},
        {"EXIT", "EX", General, "EXIT/QUIT", [](L&) { return false; }},
        {"QUIT", "Q", None, "", [](L&) { return false; }},
        {"FRAME", "F", General, "FRAME [fxmin fxmax fymin fymax]", Call<&L::Frame>},
        {"HELP", "HE", General, "HELP", [](L& l) { return ShowHelp(l.scene_, Commands()), true; }},
        {"LEGEND", "LE", General, "LEGEND", [](L& l) { l.Toggle(l.scene_.legendOn, "Legend"); return true; }},
        {"LIGHT", "LI", General, "LIGHT [x y z [diffuse shine polish]]", Call<&L::Light>},
        {"MULTIPLE", "M", General, "MULTIPLE nr", Call<&L::Multiple>},
        {"NOBOX", "NOBOX", General, "NOBOX", [](L& l) { l.scene_.boxOn = false; return true; }},
        {"NOSYMMETRIZE", "NOSY", General, "NOSYMMETRIZE", [](L& l) { l.scene_.symmetrizeOn = false; return true; }},
        {"PAGE", "PAG", General, "PAGE [width height]", Call<&L::Page>},
        {"PAUSE", "PAU", General, "PAUSE", Call<&L::Pause>},
        {"PRINT", "PR", General, "PRINT [/device]", [](L& l) { l.Device(false); return true; }},
        {"ROTATE", "ROT", General, "ROTATE axis angle", Call<&L::Rotate>},
        {"SCREEN", "SC", General, "SCREEN [/device]", [](L& l) { l.Device(true); return true; }},
        {"SETCLR", "SE", General, "SETCLR icolour r g b", Call<&L::SetColour>},
        {"SHIFT", "SH", General, "SHIFT [sfa sfb sfc]", Call<&L::Shift>},
        {"SYMMETRIZE", "SY", General, "SYMMETRIZE ispg isett [irec]", Call<&L::Symmetrize>},
        {"TEXT", "T", General, "TEXT text or \"text\" x y", Call<&L::Text>},
        {"VIEW", "V", General, "VIEW vx vy vz vp", Call<&L::View>},

        {"ARROW", "AR", Configuration, "ARROW [arad alen]", Call<&L::Arrow>},
        {"ATOM", "AT", Configuration, "ATOM itype [icolour]", Call<&L::Atom>},
        {"BOND", "BON", Configuration, "BOND itype1 itype2 rmin rmax", Call<&L::Bond>},
        {"CDENSITY", "CD", Configuration, "CDENSITY dlow dhigh",
         [](L& l) { l.DensityRange(l.scene_.dlow, l.scene_.dhigh); return true; }},
        {"CPLOT", "CP", Configuration, "CPLOT [mgn]", [](L& l) { l.Plot3D("CPLOT"); return true; }},
        {"DENSITY", "DE", Configuration, "DENSITY itype dens", Call<&L::Density>},
        {"DOTBOND", "DOTB", Configuration, "DOTBOND itype1 itype2 rmin rmax [dmin dmax]", Call<&L::DotBond>},
        {"DOTPRODUCT", "DOTP", Configuration, "DOTPRODUCT a b c [dmin dmax]", Call<&L::DotProduct>},
        {"DPLOT", "DP", Configuration, "DPLOT [mgn]", [](L& l) { l.Plot3D("DPLOT"); return true; }},
        {"GRID", "G", Configuration, "GRID ma mb mc", Call<&L::Grid>},
        {"NOATOM", "NOA", Configuration, "NOATOM itype1 [itype2 [..]]", Call<&L::NoAtom>},
        {"NOBOND", "NOBON", Configuration, "NOBOND [itype1 itype2]",
         [](L& l) { l.RemovePairs(l.scene_.bondList); return true; }},
        {"NODOTBOND", "NOD", Configuration, "NODOTBOND [itype1 itype2]",
         [](L& l) { l.RemovePairs(l.scene_.dotBondList); return true; }},
        {"NOPOLYHEDRON", "NOP", Configuration, "NOPOLYHEDRON [itype1 itype2]",
         [](L& l) { l.RemovePairs(l.scene_.polyhedronList); return true; }},
        {"NOSLICE", "NOSL", Configuration, "NOSLICE", Call<&L::NoSlice>},
        {"OPEN", "O", Configuration, "OPEN [filename]", Call<&L::OpenConfiguration>},
        {"POLYHEDRON", "PO", Configuration, "POLYHEDRON itype1 itype2 rmin1 rmax1 rmin2 rmax2", Call<&L::Polyhedron>},
        {"PLOT", "PL", Configuration, "PLOT [mgn]", [](L& l) { l.Plot3D("PLOT"); return true; }},
        {"RADIUS", "RA", Configuration, "RADIUS itype [radius]", Call<&L::Radius>},
        {"SBOND", "SB", Configuration, "SBOND [icolour [brad]]", Call<&L::SBond>},
        {"SPOLYHEDRON", "SPO", Configuration, "SPOLYHEDRON [icolour]", Call<&L::SPolyhedron>},
        {"SLICE", "SL", Configuration, "SLICE width", Call<&L::Slice>},
        {"SPIN", "SPI", Configuration, "SPIN [filename]", Call<&L::OpenSpins>},
        {"SPLOT", "SPL", Configuration, "SPLOT [mgn [stype]]", [](L& l) { l.Plot3D("SPLOT"); return true; }},
        {"UNITCELL", "U", Configuration, "UNITCELL n1 n2 n3", Call<&L::UnitCell>},

        {"HCDENSITY", "HCD", Histogram, "HCDENSITY hdlow hdhigh",
         [](L& l) { l.DensityRange(l.scene_.hdlow, l.scene_.hdhigh); return true; }},
        {"HCPLOT", "HCP", Histogram, "HCPLOT [mgn]", [](L& l) { l.Plot3D("HCPLOT"); return true; }},
        {"HDENSITY", "HDE", Histogram, "HDENSITY hdens", Call<&L::HDensity>},
        {"HDPLOT", "HDP", Histogram, "HDPLOT [mgn]", [](L& l) { l.Plot3D("HDPLOT"); return true; }},
        {"HOPEN", "HO", Histogram, "HOPEN [filename]", Call<&L::OpenHistogram>},

        {"NORTITLE", "NORT", Curves, "NORTITLE", [](L& l) { l.scene_.titleOn = false; return true; }},
        {"NORXCAPTION", "NORX", Curves, "NORXCAPTION", [](L& l) { l.scene_.xCaptionOn = false; return true; }},
        {"NORYCAPTION", "NORY", Curves, "NORYCAPTION", [](L& l) { l.scene_.yCaptionOn = false; return true; }},
        {"RCOLOURS", "RCO", Curves, "RCOLOURS [ic1 [ic2..]]", Call<&L::CurveColours>},
        {"RCSELECT", "RCS", Curves, "RCSELECT [rc1 [rc2..]]", Call<&L::CurveSelect>},
        {"RFIT", "RF", Curves, "RFIT [igroup [icurve [rxmin rxmax rymin rymax]]]", Call<&L::CurveFit>},
        {"RGSELECT", "RG", Curves, "RGSELECT [igroup]", Call<&L::GroupSelect>},
        {"RLINES", "RL", Curves, "RLINES [is1 [is2..]]", Call<&L::LineStyles>},
        {"ROPEN", "ROP", Curves, "ROPEN [filename]", Call<&L::CurveOpen>},
        {"RPLOT", "RPL", Curves, "RPLOT [rxmin rxmax rymin rymax]", Call<&L::CurvePlot>},
        {"RPSELECT", "RPS", Curves, "RPSELECT [ip1 [ip2..]]", Call<&L::PlotSelect>},
        {"RTITLE", "RT", Curves, "RTITLE [title] or [\"title\"]",
         [](L& l) { l.Caption(l.scene_.titleOn, l.scene_.titleText); return true; }},
        {"RXCAPTION", "RX", Curves, "RXCAPTION [xcaption] or [\"xcaption\"]",
         [](L& l) { l.Caption(l.scene_.xCaptionOn, l.scene_.xCaptionText); return true; }},
        {"RYCAPTION", "RY", Curves, "RYCAPTION [ycaption] or [\"ycaption\"]",
         [](L& l) { l.Caption(l.scene_.yCaptionOn, l.scene_.yCaptionText); return true; }},
    };
    // A new or renamed command has to keep this check true, or the program does not compile.
    static_assert(AbbreviationsHold(kTable));
    return kTable;
}

// The chosen density colours stay stored but are not used. CCOLOUR with no arguments does not
// bring them back: it sets the five default ones.
void CommandLoop::Grey()
{
    scene_.densityInColour = false;
    scene_.newPage = true;
    scene_.densityColoursStale = true;
}

// Checks no word count, so anything typed after CURSOR or LEGEND is ignored.
void CommandLoop::Toggle(bool& on, std::string_view what)
{
    on = !on;
    Say(std::string(what) + (on ? " is ON" : " is OFF"));
}

// CDENSITY and HCDENSITY: the low and high values of the density colour scale.
void CommandLoop::DensityRange(float& low, float& high)
{
    if (WrongCount({3})) return;
    // Both numbers are read into locals first, so a mistake in the second does not leave the scale
    // with one new end.
    float l = 0, h = 0;
    if (!Real(2, l) || !Real(3, h)) return;
    low = l;
    high = h;
}

void CommandLoop::NoSlice()
{
    scene_.sliceOn = false;
    // Slice only clears these marks, so filling them again is what brings back the atoms it hid.
    std::fill(scene_.inSlice.begin(), scene_.inSlice.end(), true);
}

// ---- atoms, colours and light

void CommandLoop::Arrow()
{
    if (WrongCount({1, 3})) return;
    // ARROW alone restores the scene's start values for radius and length.
    if (Count() == 1) {
        scene_.arad = 0.1f;
        scene_.alen = 1.5f;
        return;
    }
    float arad = 0, alen = 0;
    if (!Real(2, arad) || !Real(3, alen)) return;
    if (Refused(arad < 0, "Error: Arrow radius < 0")) return;
    scene_.arad = arad;
    scene_.alen = alen;
}

void CommandLoop::Atom()
{
    if (WrongCount({2, 3})) return;
    int type = 0, colour = 0;
    if (!TypeArgument(2, type)) return;
    // Without a colour the type is shown in the one it already has. A bad colour returns before
    // the type is switched on.
    if (Count() == 3) {
        if (!ColourArgument(3, colour)) return;
        scene_.atomColour[static_cast<std::size_t>(type - 1)] = colour;
    }
    scene_.typeShown[static_cast<std::size_t>(type - 1)] = true;
    scene_.atomColoursStale = true;
}

void CommandLoop::NoAtom()
{
    if (Refused(Count() < 2 || Count() > 20, "Error: Wrong number of arguments")) return;
    // The types are hidden one by one, so a wrong number stops the command with those before it
    // already hidden.
    for (int k = 2; k <= Count(); ++k) {
        int type = 0;
        if (!TypeArgument(k, type)) return;
        scene_.typeShown[static_cast<std::size_t>(type - 1)] = false;
        scene_.atomColoursStale = true;
    }
}

void CommandLoop::Radius()
{
    if (WrongCount({2, 3})) return;
    int type = 0;
    if (!TypeArgument(2, type)) return;
    // RADIUS with a type alone sets this default rather than keeping the present radius.
    float radius = 0.4f;
    if (Count() == 3) {
        if (!Real(3, radius)) return;
        if (Refused(radius < 0, "Error: Atom radius < 0")) return;
    }
    scene_.atomRadius[static_cast<std::size_t>(type - 1)] = radius;
}

void CommandLoop::SetColour()
{
    if (WrongCount({5})) return;
    int colour = 0;
    if (!ColourArgument(2, colour)) return;
    float r = 0, g = 0, b = 0;
    if (!Real(3, r) || !Real(4, g) || !Real(5, b)) return;
    // The limits 0 and 1 themselves pass. All three parts are checked before the table entry is
    // written.
    for (float v : {r, g, b})
        if (Refused(v > 1 || v < 0, "Error: Allowed 0 < RGB < 1")) return;
    scene_.colourTable[static_cast<std::size_t>(colour)] = {r, g, b};
    SetAllColoursStale(scene_);
}

void CommandLoop::Background()
{
    if (WrongCount({2})) return;
    int colour = 0;
    if (!ColourArgument(2, colour)) return;
    scene_.backgroundColour = colour;
    scene_.backgroundStale = scene_.densityColoursStale = true;
}

void CommandLoop::Box()
{
    if (WrongCount({1, 2, 3})) return;
    // BOX alone switches the box on and keeps its colour and labels.
    if (Count() == 1) {
        scene_.boxOn = true;
        return;
    }
    int colour = 0;
    if (!ColourArgument(2, colour)) return;
    scene_.boxColour = colour;
    scene_.boxOn = true;
    scene_.boxColourStale = true;
    if (Count() == 3) {
        int lab = 0;
        if (!Integer(3, lab)) return;
        if (Refused(lab != 0 && lab != 1, "Error: Allowed values 0 and 1")) return;
        scene_.boxLabels = lab == 1;
    }
}

void CommandLoop::SBond()
{
    if (WrongCount({1, 2, 3})) return;
    // SBOND alone restores the start values of both colour and radius.
    if (Count() == 1) {
        scene_.bondColour = 4;
        scene_.bondRadius = 0.1f;
    } else {
        int colour = 0;
        if (!ColourArgument(2, colour)) return;
        scene_.bondColour = colour;
        if (Count() == 3) {
            float radius = 0;
            if (!Real(3, radius)) return;
            if (Refused(radius < 0, "Error: bond radius < 0")) return;
            scene_.bondRadius = radius;
        }
    }
    scene_.bondColoursStale = true;
}

void CommandLoop::SPolyhedron()
{
    if (WrongCount({1, 2})) return;
    if (Count() == 1) {
        scene_.polyhedronColour = 2;
    } else {
        int colour = 0;
        if (!ColourArgument(2, colour)) return;
        scene_.polyhedronColour = colour;
    }
    scene_.polyhedronColoursStale = true;
}

void CommandLoop::Light()
{
    if (WrongCount({1, 4, 7})) return;
    // Parts that are not typed take these defaults, not the present values: "LIGHT 1 0 0" also
    // sets diffuse, shine and polish back to 0.3, 0.8 and 1.5.
    Vector3 light{-1, -1, -0.5f};
    float diffuse = 0.3f, shine = 0.8f, polish = 1.5f;
    if (Count() >= 4 && (!Real(2, light[0]) || !Real(3, light[1]) || !Real(4, light[2]))) return;
    if (Count() == 7 && (!Real(5, diffuse) || !Real(6, shine) || !Real(7, polish))) return;
    scene_.light = light;
    scene_.diffuse = diffuse;
    scene_.shine = shine;
    scene_.polish = polish;
    // The light is worked into the shades of these three, so they must be built again.
    scene_.bondColoursStale = scene_.polyhedronColoursStale = scene_.atomColoursStale = true;
}

// ---- pair lists

void CommandLoop::Bond()
{
    if (WrongCount({5})) return;
    int t1 = 0, t2 = 0;
    if (!TypeArgument(2, t1) || !TypeArgument(3, t2)) return;
    float rmin = 0, rmax = 0;
    if (!Real(4, rmin) || !Real(5, rmax)) return;
    // Equal radii pass. The test comes before AddBond, so an existing entry for the pair is not
    // replaced by a bad one.
    if (Refused(rmin > rmax || rmin < 0 || rmax < 0, "Error: Bad r-values")) return;
    AddBond(scene_, t1, t2, rmin, rmax);
}

// Stores into the caller's variables even when it fails, so callers pass locals and copy them only
// on true.
bool CommandLoop::ReadDotWindow(int k, float& dmin, float& dmax) const
{
    if (!Real(k, dmin) || !Real(k + 1, dmax)) return false;
    // Rounding can put the dot product of two opposite unit vectors slightly below -1, for example
    // at -1.0000001. Widening an exact limit to -1.01 keeps such a pair inside the window; the
    // upper limit is treated in the same way.
    if (dmin == -1.0f) dmin = -1.01f;
    if (dmax == 1.0f) dmax = 1.01f;
    // The limit is 1.1, so the widened values pass, and so does a typed 1.05.
    if (std::fabs(dmin) > 1.1f || std::fabs(dmax) > 1.1f) {
        Say("Error: Dot product outside limits -1 --> +1");
        return false;
    }
    return true;
}

void CommandLoop::DotBond()
{
    if (WrongCount({5, 7})) return;
    int t1 = 0, t2 = 0;
    if (!TypeArgument(2, t1) || !TypeArgument(3, t2)) return;
    float rmin = 0, rmax = 0;
    if (!Real(4, rmin) || !Real(5, rmax)) return;
    if (Refused(rmin > rmax || rmin < 0 || rmax < 0, "Error: Bad r-values")) return;
    // Without a window of its own the pair takes every dot product from -1 to 1.
    float dmin = -1.01f, dmax = 1.01f;
    if (Count() == 7 && !ReadDotWindow(6, dmin, dmax)) return;
    AddDotBond(scene_, t1, t2, rmin, rmax, dmin, dmax);
}

void CommandLoop::Polyhedron()
{
    if (WrongCount({7})) return;
    int t1 = 0, t2 = 0;
    if (!TypeArgument(2, t1) || !TypeArgument(3, t2)) return;
    float r[4]{};
    // Words 4 to 7 are taken in the order rmin1, rmax1, rmin2, rmax2, the order in which
    // AddPolyhedron expects them.
    for (int k = 0; k < 4; ++k)
        if (!Real(4 + k, r[k])) return;
    if (Refused(r[0] > r[1] || r[0] < 0 || r[1] < 0, "Error: Bad r-values")) return;
    AddPolyhedron(scene_, t1, t2, r[0], r[1], r[2], r[3]);
}

void CommandLoop::RemovePairs(PairList& list)
{
    if (WrongCount({1, 3})) return;
    if (Count() == 1) {
        // Entries from the count upward are not in use, so setting it to 0 empties the list
        // without clearing the entries.
        list.count = 0;
        return;
    }
    int t1 = 0, t2 = 0;
    if (!TypeArgument(2, t1) || !TypeArgument(3, t2)) return;
    RemovePair(list, t1, t2);
}

void CommandLoop::DotProduct()
{
    if (WrongCount({4, 6})) return;
    Vector3 d{};
    if (!Real(2, d[0]) || !Real(3, d[1]) || !Real(4, d[2])) return;
    if (Refused(d[0] == 0 && d[1] == 0 && d[2] == 0, "Error: All components can't be zero")) return;
    // The direction is stored with length 1, so "0 0 2" becomes 0, 0, 1 and the product with a
    // unit spin stays within -1 to 1. The zero vector has been refused above, which keeps the
    // division defined.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    scene_.dotDirection = {d[0] / length, d[1] / length, d[2] / length};
    // A new direction drops the earlier window. If the typed one is then refused, the full window
    // stays in force with the new direction.
    scene_.dotMin = -1.01f;
    scene_.dotMax = 1.01f;
    if (Count() == 6) {
        float dmin = 0, dmax = 0;
        if (!ReadDotWindow(5, dmin, dmax)) return;
        scene_.dotMin = dmin;
        scene_.dotMax = dmax;
    }
}

// ---- density settings

void CommandLoop::ColourScale()
{
    // The largest count, 6, stands for five colours, which is the size of the array filled below;
    // a longer list would write past its end.
    if (WrongCount({1, 2, 3, 4, 5, 6})) return;
    for (int k = 2; k <= Count(); ++k) {
        int colour = 0;
        if (!ColourArgument(k, colour)) return;
        scene_.densityColours[static_cast<std::size_t>(k - 2)] = colour;
    }
    scene_.densityInColour = true;
    scene_.newPage = true;
    scene_.densityColoursStale = true;
    if (Count() == 1) {
        scene_.densityColours = {4, 5, 3, 7, 2};
        scene_.densityColourCount = 5;
    } else {
        // Only this many entries count. After "CCOLOUR 1 3" the count is 2 and the other three
        // keep their old numbers unused.
        scene_.densityColourCount = Count() - 1;
    }
}

void CommandLoop::Density()
{
    if (WrongCount({3})) return;
    int type = 0;
    if (!TypeArgument(2, type)) return;
    float dens = 0;
    if (!Real(3, dens)) return;
    scene_.dens[static_cast<std::size_t>(type - 1)] = dens;
}

void CommandLoop::HDensity()
{
    if (WrongCount({2, 3})) return;
    // When the second value is not typed, hdens2 is set to 0 and does not keep its earlier value.
    float hdens = 0, hdens2 = 0;
    if (!Real(2, hdens)) return;
    if (Count() == 3 && !Real(3, hdens2)) return;
    scene_.hdens = hdens;
    scene_.hdens2 = hdens2;
}

// Words 2 to 4 of a command of four words as three whole numbers of at least 1; otherwise the
// error is said and false returned.
bool CommandLoop::ThreeCounts(int (&values)[3]) const
{
    if (WrongCount({4})) return false;
    for (int k = 0; k < 3; ++k)
        if (!Integer(2 + k, values[k])) return false;
    if (values[0] < 1 || values[1] < 1 || values[2] < 1) {
        Say("Error: Value < 1");
        return false;
    }
    return true;
}

void CommandLoop::Grid()
{
    int m[3]{};
    if (!ThreeCounts(m)) return;
    // A negative result of GridPoints means that the grid is too large. "GRID 20 20 20" needs 21 x
    // 21 x 21 = 9261 points. The old grid stays when the new one is refused.
    if (Refused(GridPoints(m[0], m[1], m[2]) < 0,
                "Error: Grid too large: (ma+1)(mb+1)(mc+1) at most " + std::to_string(kMaxGridPoints) + " points"))
        return;
    scene_.ma = m[0];
    scene_.mb = m[1];
    scene_.mc = m[2];
    // The stored densities belong to the old divisions and have to be computed again.
    scene_.densityGridStale = true;
}

// ---- view

void CommandLoop::Rotate()
{
    if (WrongCount({3})) return;
    float angle = 0;
    if (!Real(3, angle)) return;
    const std::string axisWord = Upper(2);
    // Only the first letter counts, in either case, so "xaxis" turns about X. An empty word
    // becomes a blank and is refused.
    const char axis = axisWord.empty() ? ' ' : axisWord[0];
    if (Refused(axis != 'X' && axis != 'Y' && axis != 'Z', "Error: Unknown axis")) return;
    RotateView(scene_, axis, angle);
}

void CommandLoop::Direction()
{
    if (WrongCount({4})) return;
    Vector3 n{};
    if (!Real(2, n[0]) || !Real(3, n[1]) || !Real(4, n[2])) return;
    if (Refused(n[0] == 0 && n[1] == 0 && n[2] == 0, "Error: Normal zero")) return;
    // A turn by 0 leaves the view as it is but makes RotateView recompute the corners of the
    // displayed cell.
    RotateView(scene_, 'Y', 0);
    scene_.viewNormal = n;
    float angle1 = 0, angle2 = 0;
    // Both angles are found before any turn is made. They hold for a turn about Y followed by one
    // about X; turns about different axes cannot be exchanged.
    DirectionAngles(scene_, angle1, angle2);
    RotateView(scene_, 'Y', angle1);
    RotateView(scene_, 'X', angle2);
}

void CommandLoop::Cut()
{
    if (WrongCount({7})) return;
    Vector3 p{};
    if (!Real(2, p[0]) || !Real(3, p[1]) || !Real(4, p[2])) return;
    for (float v : p)
        if (Refused(v > 1 || v < 0, "Error: Point outside cell")) return;
    // Moves the point just off the face of the cell where the third fraction is 0.
    if (p[2] == 0) p[2] = 0.001f;
    // The point is stored before the normal is read, so a mistake in the normal leaves the new
    // point with the old normal.
    scene_.cutPoint = p;
    Vector3 n{};
    if (!Real(5, n[0]) || !Real(6, n[1]) || !Real(7, n[2])) return;
    if (Refused(n[0] == 0 && n[1] == 0 && n[2] == 0, "Error: Normal to plane zero")) return;
    scene_.cutNormal = n;
}

// Turns the view until the normal of the cut plane lies along the view axis, so that depth alone
// tells how far an atom is from the plane. The marks are set in that position and the view is then
// turned back.
void CommandLoop::Slice()
{
    if (WrongCount({2})) return;
    float width = 0;
    if (!Real(2, width)) return;
    if (Refused(width < 0, "Error: Slice width < 0")) return;
    scene_.sliceWidth = width;
    scene_.sliceOn = true;
    RotateView(scene_, 'Y', 0);
    scene_.viewNormal = scene_.cutNormal;
    float angle1 = 0, angle2 = 0;
    DirectionAngles(scene_, angle1, angle2);
    RotateView(scene_, 'Y', angle1);
    RotateView(scene_, 'X', angle2);
    const float z0 = CellPointToView(scene_, scene_.cutPoint)[2];
    // The slice lies half on each side of the cut point: with z0 = 2 and a width of 1, atoms from
    // 1.5 to 2.5 stay and one at 1.4 is left out.
    const float low = z0 - width / 2, high = z0 + width / 2;
    // The limit keeps the loop inside the storage for positions and marks, whatever count the
    // configuration gives.
    const int atoms = std::clamp(scene_.atomConfig.atomCount, 0, kAtomicCapacity);
    for (int i = 0; i < atoms; ++i) {
        const float z = AtomToView(scene_, scene_.positions[static_cast<std::size_t>(i)])[2];
        if (z < low || z > high) scene_.inSlice[static_cast<std::size_t>(i)] = false;
    }
    // The turns are undone in reverse order, X before Y; the other order would not lead back to
    // the earlier view.
    RotateView(scene_, 'X', -angle2);
    RotateView(scene_, 'Y', -angle1);
}

void CommandLoop::Shift()
{
    if (WrongCount({1, 4})) return;
    if (Count() == 1) {
        scene_.sfa = scene_.sfb = scene_.sfc = 0;
        return;
    }
    float f[3]{};
    for (int k = 0; k < 3; ++k)
        if (!Real(2 + k, f[k])) return;
    // All three shifts are checked before one is stored. The limits -1 and 1 themselves are
    // allowed.
    for (float v : f)
        if (Refused(std::fabs(v) > 1, "Error: Limits are -1 to +1")) return;
    scene_.sfa = f[0];
    scene_.sfb = f[1];
    scene_.sfc = f[2];
}

void CommandLoop::UnitCell()
{
    int n[3]{};
    if (!ThreeCounts(n)) return;
    // Only the numbers of cells are stored here; the corners are recomputed by the next call of
    // RotateView.
    scene_.n1 = n[0];
    scene_.n2 = n[1];
    scene_.n3 = n[2];
}

void CommandLoop::View()
{
    if (WrongCount({1, 5})) return;
    // VIEW alone puts all four values back to the 0 they start with.
    if (Count() == 1) {
        scene_.vx = scene_.vy = scene_.vz = scene_.vp = 0;
        return;
    }
    // vx, vy and vz go straight into the scene, as they are read.
    if (!Real(2, scene_.vx) || !Real(3, scene_.vy) || !Real(4, scene_.vz)) return;
    float vp = 0;
    if (!Real(5, vp)) return;
    // The perspective goes through a local first, so a negative one is refused and the old value
    // stays.
    if (Refused(vp < 0, "Error: Perspective vp < 0")) return;
    scene_.vp = vp;
}

void CommandLoop::Frame()
{
    if (WrongCount({1, 5})) return;
    // FRAME alone restores these limits, which are also the scene's start values.
    float f[4]{0.1f, 0.9f, 0.1f, 0.9f};
    if (Count() == 5) {
        for (int k = 0; k < 4; ++k)
            if (!Real(2 + k, f[k])) return;
        bool inside = true;
        for (float v : f) inside = inside && v >= 0 && v <= 1;
        // The edges 0 and 1 are allowed, but each minimum must lie below its maximum, so the frame
        // cannot have zero width or height.
        if (Refused(!inside || !(f[0] < f[1]) || !(f[2] < f[3]), "Error: Allowed values 0 < xmin < xmax < 1")) return;
    }
    scene_.fxmin = f[0];
    scene_.fxmax = f[1];
    scene_.fymin = f[2];
    scene_.fymax = f[3];
}

// ---- symmetry

void CommandLoop::Symmetrize()
{
    if (WrongCount({3, 4})) return;
    int ispg = 0, isett = 0;
    if (!Integer(2, ispg) || !Integer(3, isett)) return;
    std::string problem;
    // On failure the earlier operations stay in the scene, and symmetrizing stays on or off as it
    // was.
    if (ReadSymmetryOps(SpaceGroupTablePath(), ispg, isett, scene_.symmetry, problem) != 0) {
        Say("Error: Can't read symmetry operations");
        if (!problem.empty()) Say(problem);
        return;
    }
    scene_.symmetrizeOn = true;
    // Set after the read, which fills the record without these two numbers.
    scene_.symmetry.spgNumber = ispg;
    scene_.symmetry.spgSetting = isett;
    // The presence of the fourth word is what counts; its value is not read. It transposes the
    // rotation part of every operation.
    if (Count() == 4) {
        for (int i = 0; i < scene_.symmetry.symOpCount; ++i) {
            Columns3& w = scene_.symmetry.symOps[static_cast<std::size_t>(i)].rotation;
            for (std::size_t r = 0; r < 3; ++r)
                for (std::size_t c = r + 1; c < 3; ++c) std::swap(w[c][r], w[r][c]);
        }
    }
}

// ---- devices and page

void CommandLoop::Multiple()
{
    if (WrongCount({2})) return;
    int nr = 0;
    if (!Integer(2, nr)) return;
    if (Refused(nr < 1, "Error: nr < 1")) return;
    scene_.multipleLeft = nr;
}

// Serves both SCREEN and PRINT. Without a device word it switches to the device stored earlier for
// that kind.
void CommandLoop::Device(bool screen)
{
    if (WrongCount({1, 2})) return;
    if (Count() == 2) {
        // Device words keep the case typed: a file name may be part of them.
        std::string device = Typed(2);
        if (device.size() > 60) device.resize(60);
        (screen ? scene_.screenDevice : scene_.hardcopyDevice) = device;
    }
    scene_.useScreen = screen;
    // The layout of colour indices belongs to the current device, so nothing built for the other
    // one can be kept.
    SetAllColoursStale(scene_);
}

void CommandLoop::Page()
{
    if (WrongCount({1, 3})) return;
    if (Count() == 1) {
        // PAGE alone sets both sizes back to the 0 they start with.
        scene_.pageWidth = scene_.pageHeight = 0;
        return;
    }
    float width = 0, height = 0;
    if (!Real(2, width)) return;
    if (Refused(width < 0, "Error: Width < 0")) return;
    if (!Real(3, height)) return;
    if (Refused(height < 0, "Error: Height < 0")) return;
    // Typed in centimetres and kept in inches: a width of 21 is stored as about 8.27. Both sizes
    // have passed their checks by now.
    scene_.pageWidth = width / 2.54f;
    scene_.pageHeight = height / 2.54f;
}

void CommandLoop::Text()
{
    if (WrongCount({4})) return;
    const std::string text = Upper(2).substr(0, 12);
    float x = 0, y = 0;
    if (!Real(3, x) || !Real(4, y)) return;
    // The text goes to the screen. A hardcopy is opened only by the plot that draws it: one
    // opened here would take the finished picture's name again and the next plot's picture.
    if (scene_.useScreen ? scene_.newPage : scene_.screenId <= 0) {
        bool failed = false;
        OpenScreen(scene_, failed);
        if (failed) {
            Say("Could not open screen device");
            return;
        }
    }
    Graphics& graphics = CurrentGraphics();
    graphics.Select(scene_.screenId);
    graphics.SetColourIndex(scene_.foregroundIndex);
    graphics.Text(x, y, 0, 0, text);
    // A second TEXT then adds to the same page instead of opening another.
    if (scene_.useScreen) scene_.newPage = false;
    // The next plot draws on the device in force again.
    else if (scene_.hardcopyId > 0) graphics.Select(scene_.hardcopyId);
}

void CommandLoop::Pause()
{
    // Waits on the keyboard unit even when the command stands in a command file, so a running file
    // stops here until ENTER is pressed.
    Say("Press ENTER to continue");
    windowed::FocusUnit(0);
    FlushUnit(kScreenUnit);
    std::string line;
    ReadLine(kKeyboardUnit, line);  // the end of input goes on as well
}


// ---- curve settings

void CommandLoop::GroupSelect()
{
    if (WrongCount({1, 2})) return;
    // RGSELECT alone goes back to group 1.
    int group = 1;
    if (Count() == 2) {
        if (!Integer(2, group)) return;
        if (Refused(group < 1 || group > 30, "Error: group no. out of limits")) return;
    }
    scene_.currentGroup = group;
}

void CommandLoop::PlotSelect()
{
    // The limit of 20 words leaves at most 19 plot numbers, which fit the array of 20.
    if (Count() > 20) return Say("Error: Wrong number of arguments");
    if (Count() == 1) {
        scene_.plotSelectionCount = 0;
        return;
    }
    // Plot numbers are checked against the group selected now, so RGSELECT has to come before
    // RPSELECT.
    const int plots = CurrentGroupPlots(scene_);
    for (int k = 2; k <= Count(); ++k) {
        int plot = 0;
        if (!Integer(k, plot)) return;
        if (plot < 1 || plot > plots) return Say("Error: Plot no. outside limits");
        scene_.plotSelection[static_cast<std::size_t>(k - 2)] = plot;
    }
    // Set last, so a list with a wrong number does not change how many plots are selected.
    scene_.plotSelectionCount = Count() - 1;
}

void CommandLoop::CurveSelect()
{
    // Up to ten numbers, the size of the selection array. Order and repeats are kept as typed.
    if (WrongCount({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) return;
    if (Count() == 1) {
        scene_.curveSelectionCount = 0;
        return;
    }
    // Each number is stored as it passes; one that fails leaves the count as it was.
    for (int k = 2; k <= Count(); ++k) {
        int curve = 0;
        if (!Integer(k, curve)) return;
        if (curve < 1 || curve > 10) return Say("Error: Curve no. outside limits");
        scene_.curveSelection[static_cast<std::size_t>(k - 2)] = curve;
    }
    scene_.curveSelectionCount = Count() - 1;
}

void CommandLoop::CurveColours()
{
    if (WrongCount({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) return;
    bool given = false;
    bool failed = false;
    for (int k = 2; k <= Count() && !failed; ++k) {
        int colour = 0;
        if (!ColourArgument(k, colour)) {
            failed = true;
            break;
        }
        scene_.curveColours[static_cast<std::size_t>(k - 2)] = colour;
        given = true;
    }
    if (failed) return;
    // RCOLOURS alone only switches from line styles back to colours; the stored colours stay and
    // nothing needs rebuilding.
    scene_.curvesInColour = true;
    if (given) scene_.curveColoursStale = true;
}

void CommandLoop::LineStyles()
{
    // At most ten styles, one for each entry of the array. A shorter list changes the first
    // entries and leaves the rest.
    if (WrongCount({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) return;
    for (int k = 2; k <= Count(); ++k) {
        int style = 0;
        if (!Integer(k, style)) return;
        if (style < 1 || style > 5) return Say("Error: Only line styles 1 to 5 selectable");
        scene_.lineStyles[static_cast<std::size_t>(k - 2)] = style;
    }
    // RLINES alone is enough to tell curves apart by style, with the styles already stored;
    // RCOLOURS switches back.
    scene_.curvesInColour = false;
}

void CommandLoop::Caption(bool& on, std::string& text)
{
    if (WrongCount({1, 2})) return;
    on = true;
    // Taken from the typed line, so capitals and small letters stay, and cut to 100 characters.
    text = Count() == 2 ? Typed(2).substr(0, 100) : std::string();
}

// ---- start and end

void EndCellScope(Scene& scene)
{
    // Each device is selected before it is closed, because closing acts on the selected one. The
    // hardcopy comes first, and a screen that fails to close counts as a lost picture too.
    Graphics& graphics = CurrentGraphics();
    if (scene.hardcopyId > 0) {
        graphics.Select(scene.hardcopyId);
        CloseHardcopy(scene);
    }
    if (scene.screenId > 0) {
        graphics.Select(scene.screenId);
        if (!graphics.Close()) scene.pictureLost = true;
    }
    // Marks both devices as closed, so that nothing later selects or closes them a second time.
    scene.hardcopyId = scene.screenId = 0;
    // A lost picture ends the program with exit status 1, so that a calling script can notice it.
    if (scene.pictureLost) windowed::ErrorStop("EXIT CellScope", 1);
    windowed::ErrorStop("EXIT CellScope");
}

void RunCellScope()
{
    ProgramIdentity& identity = Identity();
    identity.programTitle = "CellScope";
    identity.programVersion = "2.4";
    // The console has to be in place before a device is opened, since the opening may ask its
    // question through it.
    SetGraphicsConsole(std::make_unique<KeyboardConsole>());
    windowed::StartProgram();
    // Every file question of the viewer is the open-file dialog.
    Settings().browseFlag = true;

    Scene& scene = TheScene();
    std::string device;
    bool defined = false;
    GetLogical("PGPLOT_DEV", device, defined, 60);
    // Without PGPLOT_DEV the name is "?", for which PGPLOT asks the user to choose a device.
    scene.screenDevice = defined ? std::string(Stripped(device)) : std::string("?");
    bool failed = false;
    OpenScreen(scene, failed);
    // This does not end the program: commands that need no screen still work, and SCREEN can name
    // another device.
    if (failed) Say("Could not open screen device");
    CurrentWindowRunTime().TileWindows();

    CommandLoop loop(scene);
    // The arguments are joined with single blanks into one first command, so starting the program
    // with "@start 5" as arguments calls that command file with the parameter 5.
    if (ArgumentCount() > 0) {
        std::string line;
        for (int k = 1; k <= ArgumentCount(); ++k) {
            std::string argument;
            GetArgument(k, argument);
            if (k > 1) line += ' ';
            line += Trimmed(argument);
        }
        loop.SetPendingLine(line);
    }
    // The result is not needed, as the end of input and EXIT both lead to the same closing steps.
    loop.Run();
    EndCellScope(scene);
}
