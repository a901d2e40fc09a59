// The error-path table: each row runs a program of the build in a fresh directory on one
// kind of bad input (a missing input, a malformed input, an answer of the wrong kind, an
// output that cannot be written) and expects a message naming the file or the question, a
// non-zero status, the inputs untouched and no file left behind. A new program joins by
// adding its rows to Rows().
#include "../reduction/ReductionInputs.h"
#include "../reduction/RawRunWriter.h"
#include "fileio_WIN/Memory.h"
#include "../support/TestSupport.h"
#include "../support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using rawruns::SummedRuns;
using rawruns::TextBlocks;
using rawruns::ThreeDetectorCalibration;
using rawruns::TwoDetectorCalibration;

// One row of the table: what to lay out in the folder, how to start the program and what must be
// true after it has ended. The rows fill the members by position, so the order of the members is
// part of the table's format. A new member belongs at the end with a default value, otherwise the
// values of the existing rows move to the wrong members. Members that a row leaves out take their
// defaults: status 1, nothing pending, no settings, no driver, nothing kept and no memory limit.
struct ErrorPath {
    // RowName hands this to GoogleTest as the end of the test's name. It must therefore be unique
    // in the whole table and consist of letters, digits and underscores. A blank, a dot or a
    // second use of the same name is refused when the tests are registered, before a single row
    // runs.
    std::string name;
    // The bare name of the program, without folder or extension, as RunBuiltProgram takes it.
    // Several rows use small test programs such as DialogueDemo, DataFormatProbe and
    // ConfigurationCheck to reach behaviour that many programs share.
    std::string program;
    // The words after the program's name. For many programs the first one names a parameter file
    // without its extension: "answers" goes with an answers.par among the files, and "nothere"
    // without such a file produces the message about nothere.par. With an empty list the answers
    // come from the keyboard member instead. A leading @ has no special meaning to the test here;
    // it goes to the program as it stands, as in the "@setup" of a CellScope row.
    std::vector<std::string> arguments;
    // Files made before the run; a content "@path" is the file of that path in the repository.
    std::vector<std::pair<std::string, std::string>> files;
    // Symbolic links made before the run: name, target.
    std::vector<std::pair<std::string, std::string>> links;
    // Each newline ends one answer, and an empty line is an answer too. The text running out is a
    // case of its own: the rows whose names contain KeyboardInputEnds stop at the first question
    // that finds no more input. A row that wants a later error must therefore supply all the
    // answers before it, in the order of the questions.
    std::string keyboard;  // standard input
    // Every fragment must appear in what the program writes.
    std::vector<std::string> messages;
    // The exact exit status. Most rows leave it at 1; ConfigurationMissing sets 2, because
    // ConfigurationCheck ends with EndProgram(2) when it cannot open its file. The test also
    // demands a status other than 0 on its own account, so a row that puts 0 here cannot pass.
    int status = 1;
    // Why the row cannot pass yet; such a row is built but disabled.
    std::string pending;
    // Settings for the run (an empty value removes the variable).
    std::map<std::string, std::string> environment;
    // Shell commands run beside the program, in its folder and on its display, for what only
    // the graphics window takes (cursor keys, with xdotool); ended when the program ends.
    std::string driver;
    // The files a stop leaves on purpose (the finished sets of a report, an output closed
    // complete before it): name, a fragment of the text (empty: any).
    std::vector<std::pair<std::string, std::string>> kept = {};
    // The program's address space in bytes, as on a machine with little memory (0: no limit).
    unsigned long long addressSpaceBytes = 0;
};

// Answers to PairStats up to the configurations: r spacing and rmax, no Q range, no totals.
const std::string kPairStatsStart = "0.1 6\n0 0 0\nF\n";
// The name in the working folder comes first, then the content, here a copy of an example of the
// repository. The answers call it "box" and the programs add .cfg. Rows rely on what the example
// holds: two atom types, hence 2 * 3 / 2 = 3 partials, so that type 3 and partial 5 are out of
// range, and 512 molecules, so that 100 * 100 * 100 cells make the 512000000 molecules of the
// memory row. Another example in its place would change those messages.
const std::pair<std::string, std::string> kCrystal{"box.cfg", "@Examples/nacl.cfg1"};
// Answers to PartialPeaks up to the output name: the unlike first shell of the crystal.
const std::string kPartialPeaksStart = "1\n2 2.5 3.2\n0.02\nF\nF\n";
// The atom half of a magnetic pair, known to the answers as "mn". Rows depend on its single atom
// type, which makes type 2 the one the file lacks, and on its 512 atoms, which are too many for
// the single spin of few.scfg in the ScalarChirality row.
const std::pair<std::string, std::string> kSpinAtoms{"mn.cfg", "@Examples/mnlat.cfg1"};
// The spin half of the pair. It shares the base name mn with kSpinAtoms and differs in the
// extension, so the answers "mn" and "mn" after each other name two different files. A row that
// lists only one of the two halves can test the other as missing or of another kind.
const std::pair<std::string, std::string> kSpins{"mn.scfg", "@Examples/mnlat.scfg1"};
// The smallest useful column file: the number of rows, a title, then the rows x = 1, y = 2 and x =
// 3, y = 4. Rows that need a damaged spectrum write their own variant, for instance with x4 for 4.
// Two points are the fewest that give RefineExport an x step, so this text gets past that check
// and the row stops where it means to.
const std::string kDataSpectrum = "2\n title\n1 2\n3 4\n";
// Answers to CellDensity up to its first input file.
const std::string kCellDensityStart = "F\n1\n2 2 2\n0.5 0.5 0.5\n1 1 1\nF\n1\n";
// The same example as kCrystal under another name, since CellDensity looks for the extension .cel,
// as its message about nothere.cel shows. The answers to its file question are therefore "cell"
// and not "box".
const std::pair<std::string, std::string> kCell{"cell.cel", "@Examples/nacl.cfg1"};
// A configuration of one atom type, as BondRelax takes it.
const std::string kOneType =
    " (Version 3 format configuration file)\n one\n\n 0 0 0 moves\n 0 saved\n\n 2 molecules\n 1 types\n 1 largest\n"
    " 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n 5 0 0\n 0 5 0\n 0 0 5\n\n"
    " 2 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n 0 0 0\n 0.2 0 0\n";

// The spins of kOneType, the second one of a length no statistics can square.
const std::string kHugeSpin =
    " (Version 3 format configuration file)\n one\n\n 0 0 0 moves\n 0 saved\n\n 2 molecules\n 1 types\n 1 largest\n"
    " 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n 5 0 0\n 0 5 0\n 0 0 5\n\n"
    " 2 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n 0 0 1\n -1e30 0 0\n";

// Answers to SiteSpread up to the set output name: space group P1, one cell, one site.
const std::string kSiteSpreadStart = "1 1\n1 1 1 1\n\n\n\nF\n1\n1 0\n0.4 24\n1a 0 0 0\nF\n1\n";
// The space-group table of the repository.
const std::string kTablesPath = std::string(HVZP_SOURCE_DIR) + "/Tables/";
// For rows that have to get past the reading of the space-group table. The path ends in a slash
// because the programs put the file name directly behind it: the setting "nowhere/" of another row
// is reported as nowhere/spacegroups.dat. Rows that want the table to be missing leave this map
// out or give such a folder instead.
const std::map<std::string, std::string> kTables{{"HVZP_TABLES", kTablesPath}};

// The settings of a gathering run: calibration "cal" in the working directory, text spectra.
const std::map<std::string, std::string> kVexaRun{
    {"VEXA_CAL_CUR", "cal"}, {"HVZP_FORMAT", "TEXT"}, {"HVZPBATCH", "TRUE"}, {"VEXA_RAW", ""}};
// The counterpart of kVexaRun with the variables of the other instrument. The calibration is named
// "cal" without its extension, so a row that uses this map has to lay out a cal.prm. The empty
// T3X5_RAW takes the variable out of the environment, so that a folder set by the caller cannot
// decide where the run is looked for.
const std::map<std::string, std::string> kT3X5Run{
    {"T3X5_CAL_CUR", "cal"}, {"HVZP_FORMAT", "TEXT"}, {"HVZPBATCH", "TRUE"}, {"T3X5_RAW", ""}};

// The settings of a plot program's run without a screen.
const std::map<std::string, std::string> kPlotRun{{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}, {"HVZP_FORMAT", "TEXT"}};

// The settings of a plot program's run on a screen of its own.
const std::map<std::string, std::string> kScreenRun{
    {"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/xw"}, {"HVZP_FORMAT", "TEXT"}, {"DISPLAY", "@x"}};
// A mask parameter file of one detector (amp 1, l1 0.06, width 0.5, background 0), every parameter
// free, fitted over channels 1 to 100 of its block.
const std::string kOneDetectorMask = "  1  3  0  0  1\n1 0 0 1 0\n\n0.06 0 0\n\n0.5\n\n0\n\n1 1\n1 1 1\n1\n1\n1 100\n";
// CellScope without a screen; its settings file, as an opened file in the working folder
// leaves it; the lines of a configuration up to its number of atoms.
const std::map<std::string, std::string> kViewerRun{{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}};
// The file has to exist before the run, because a CellScope.ini that appears during it would count
// as a file left behind. Its content has to equal what the program leaves in it, because the test
// compares each input with its text afterwards. A single newline meets both needs, and also the
// rule that no input may be empty.
const std::pair<std::string, std::string> kViewerSettings{"CellScope.ini", "\n"};
// Stops just before the line with the number of molecules, so that each row can go on with the
// count it wants to have refused. One row adds only " 30001 molecules"; another adds 2 molecules
// of 2 sites each and a full body. The error then comes from the count, as everything before it is
// well formed.
const std::string kViewerHeader = " (Version 3 format configuration file)\n title\n\n 0 0 0 moves\n 0 saved\n\n";
// A TEXT spectrum of one block: y = 2 + 0.3 x + 10 exp(-0.5 ((x - 5) / 0.5)^2) at x = 0.1 .. 10.
std::string PeakSpectrum()
{
    // The header has to agree with the loop below: it announces 100 points and the loop writes 100
    // lines. If one of them changes, the other must follow. The format matches the HVZP_FORMAT of
    // TEXT in kScreenRun, which is the setting the row with this spectrum runs under.
    std::string text = " Peak for the error-path table\n Block  1\n ========\n\n Instrument: VEXA\n User      : user\n"
                       " Run number:            1\n Spectrum  :            1\n Title     : peak\n"
                       " Run date  : 01-JAN-2000\n X caption :  x\n Y caption :  y\n Histogram :            F\n"
                       " Points    : 100\n";
    // Counts in whole numbers and derives x from the counter. Adding 0.1 a hundred times would
    // collect rounding errors, and the loop could then end one point early or late.
    for (int i = 1; i <= 100; ++i) {
        // Runs from 0.1 at i = 1 to 10 at i = 100, with the centre of the peak, x = 5, exactly on
        // the grid at i = 50. PeakMarkingDriver relies on all three values when it works out the
        // window.
        const double x = 0.1 * i;
        // Writes x, y and a constant 1 as the third column. At x = 5 the sum is 2 + 1.5 + 10 =
        // 13.5, the largest y of the spectrum; at x = 5.5 it is 2 + 1.65 + 6.07 = 9.72.
        // std::to_string gives six decimals, far finer than a pixel of the window.
        text += " " + std::to_string(x) + " " +
                std::to_string(2 + 0.3 * x + 10 * std::exp(-0.5 * std::pow((x - 5) / 0.5, 2))) + " 1\n";
    }
    return text;
}

// Marks the peak of PeakSpectrum at the giza window (x 2.05 and 7.95, halfway between points),
// saves each fit and then ends the marking; keys that come while the program is not at the
// cursor are lost, so the rounds are repeated and E is typed until the window closes (a window
// still there at the end is closed, which ends the program without the expected message). The
// pixels: the window is the data range with 5 % margins in the viewport 0.1..0.9 of the 800 x
// 600 surface, which lies at 20, 20 in the window.
std::string PeakMarkingDriver()
{
    // These are the smallest and largest y of PeakSpectrum, and they must follow if its formula
    // changes. The smallest is at the first point, x = 0.1: the peak is 9.8 widths away there and
    // adds practically nothing, which leaves 2.03. The largest is at x = 5, where 2 + 1.5 + 10
    // gives 13.5; the neighbours at 4.9 and 5.1 reach only about 13.27 and 13.33.
    const double ymin = 2 + 0.3 * 0.1 + 10 * std::exp(-0.5 * std::pow((0.1 - 5) / 0.5, 2)), ymax = 13.5;
    // Widens the data range by 5 % on each side. In x the range is 10 - 0.1 = 9.9, so the margin
    // is 0.495 and the window runs from -0.395 to 10.495. In y the range is 11.47, so the margin
    // is 0.5735 and the window runs from 1.4565 to 14.0735. These four numbers are the edges that
    // the pixel calculation divides by.
    const double x1 = 0.1 - 0.495, x2 = 10 + 0.495, y1 = ymin - 0.05 * (ymax - ymin), y2 = ymax + 0.05 * (ymax - ymin);
    // Turns a point in data units into the pair of pixels xdotool needs, in two steps: data to a
    // fraction of the surface, then the fraction to pixels of the window. It captures the four
    // window edges by reference and is used only within this function, while they exist.
    auto pixel = [&](double x, double y) {
        // The plot fills the middle 0.8 of the surface and begins at 0.1. For x = 2.05 this gives
        // 0.1 + 0.8 * 2.445 / 10.89 = 0.2796, and for y = 2.6 it gives 0.1 + 0.8 * 1.1435 / 12.617
        // = 0.1725. Both fractions count from the lower left corner, as plot coordinates do.
        const double fx = 0.1 + 0.8 * (x - x1) / (x2 - x1), fy = 0.1 + 0.8 * (y - y1) / (y2 - y1);
        // Window pixels count from the top, so y is subtracted: 620 is the offset of 20 plus the
        // height of 600. The first mark becomes 20 + 800 * 0.2796 = 244 and 620 - 600 * 0.1725 =
        // 516, the second one, at 7.95 and 4.4, becomes 590 and 448. The blank between the numbers
        // makes them two arguments of mousemove, which takes whole pixels.
        return std::to_string(std::lround(20 + 800 * fx)) + " " + std::to_string(std::lround(620 - 600 * fy));
    };
    // Every wait in the script has an end. The search for the window is cut off after 20 seconds
    // and an empty result ends the script quietly. Three rounds of 2.4 seconds of pauses place the
    // marks with 1 and 2 and answer y; the 40 tries with E add up to 20 seconds of pauses. The two
    // cursor heights, 2.6 and 4.4, lie next to the curve, which is 2.615 at 2.05 and 4.385 at
    // 7.95. The anchors in '^giza$' keep windows with longer names out of the search.
    return "window=$(timeout 20 xdotool search --sync --name '^giza$' | head -n 1)\n"
           "[ -n \"$window\" ] || exit 0\n"
           "sleep 1\n"
           "for round in 1 2 3; do\n"
           "  xdotool mousemove --window \"$window\" " + pixel(2.05, 2.6) + "; sleep 0.3; xdotool key 1; sleep 0.3\n"
           "  xdotool mousemove --window \"$window\" " + pixel(7.95, 4.4) + "; sleep 0.3; xdotool key 2; sleep 1\n"
           "  xdotool key y; sleep 0.5\n"
           "done\n"
           "for try in $(seq 40); do\n"
           "  xdotool search --name '^giza$' >/dev/null 2>&1 || exit 0\n"
           "  xdotool key E; sleep 0.5\n"
           "done\n"
           "xdotool search --name '^giza$' windowkill\n";  // a drive that failed ends the program, not the test run
}

// A plot file of one graph of three points.
const std::string kThreePoints = " TITLE\n Lines\n r, y\n PLOTS\n 3 1\n 1 1\n 2 2\n 3 3\n";

// Builds the whole table anew at each call. Select calls it once for the active and once for the
// pending rows, so the rows must not depend on anything that changes between calls. A typical row
// spoils exactly one thing: PairStatsMissingConfiguration gives good answers up to one set of one
// configuration named "missing", but no missing.cfg. Everything before the spoiled point has to be
// valid, otherwise the program stops earlier, with another message, and the row fails.
std::vector<ErrorPath> Rows()
{
    // The order within a row is name, program, arguments, files, links, keyboard, messages, then
    // status, pending, environment, driver, kept and addressSpaceBytes. A row that needs a late
    // member must fill in those before it, if only with 1, "" and {}. Links to /dev/full are the
    // usual way to an output that cannot be written: opening succeeds and the write fails for lack
    // of space, so the row reaches the program's check of its writes rather than its check of the
    // open.
    return {
        // ---- PairStats
        {"PairStatsMissingParameterFile", "PairStats", {"nothere"}, {}, {}, "",
         {"Cannot open parameter file nothere.par"}},
        {"PairStatsMissingConfiguration", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nmissing\nout\n"}}, {}, "", {" Error reading configurations"}},
        {"PairStatsConfigurationOfAnotherKind", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"PairStatsConfigurationWithAWordForACount", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nhalf\nout\n"},
          {"half.cfg", " (Version 3 format configuration file)\n title\n\n 1 1 1 moves\n 1 saved\n\n"
                       "   xx molecules\n"}},
         {}, "", {"half.cfg", "cannot read 'xx' as a whole number"}},
        {"PairStatsConfigurationCutShort", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nshort\nout\n"},
          {"short.cfg", " (Version 3 format configuration file)\n title\n\n 1 1 1 moves\n 1 saved\n\n"
                        "   8 molecules\n 1 types\n 1 sites\n 0 Euler\n\n F\n vectors\n 5 0 0\n 0 5 0\n 0 0 5\n\n"
                        " 8 molecules of type 1\n 1 sites\n 0 0 0\n 0.1 0.1 0.1\n"}},
         {}, "", {"short.cfg"}},
        {"PairStatsWordForANumber", "PairStats", {"answers"}, {{"answers.par", "0.1 six\n"}}, {}, "",
         {"Cannot read the answer to \"r spacing, rmax >\""}},
        {"PairStatsWordForALogical", "PairStats", {"answers"}, {{"answers.par", "0.1 6\n0 0 0\nmaybe\n"}}, {}, "",
         {"\"Calculate totals ? [T,F] >\""}},
        {"PairStatsParameterFileEndsEarly", "PairStats", {"answers"}, {{"answers.par", "0.1 6\n0 0 0\n"}}, {}, "",
         {"The parameter file ends before the question \"Calculate totals ? [T,F] >\""}},
        {"PairStatsKeyboardInputEnds", "PairStats", {}, {}, {}, "0.1 6\n", {"\"Q min, Q spacing, Qmax >\""}},
        {"PairStatsTemplateValueMissing", "PairStats", {"template", "answers"},
         {{"template.par", "'1' 6\n0 0 0\n"}}, {}, "", {"Error reading parameter file"}},
        {"PairStatsOutputInAMissingFolder", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nbox\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.grs"}},
        {"PairStatsOutputReplacesAnInput", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nbox\nbox.cfg\n"}, kCrystal}, {}, "",
         {"box.cfg is an input of this run"}},
        {"PairStatsOutputCannotBeWritten", "PairStats", {"answers"},
         {{"answers.par", kPairStatsStart + "1\nbox\nfull\n"}, kCrystal}, {{"full.grs", "/dev/full"}}, "",
         {"Error writing file", "full.grs"}},

        // ---- the dialogue as every program meets it (test program DialogueDemo)
        {"DialogueWordForAnInteger", "DialogueDemo", {"answers"}, {{"answers.par", "three\n"}}, {}, "",
         {"Cannot read the answer to \"No. of configurations >\""}},
        {"DialogueLetterNeverValid", "DialogueDemo", {"answers"},
         {{"answers.par", "3\n0.1 6\nT\ntitle\nout\nZ\n"}}, {}, "", {"\"Choose A, B or C >\""}},
        {"DialogueTemplateWithUnclosedQuote", "DialogueDemo", {"template", "answers", "3"},
         {{"template.par", "'1\n"}}, {}, "", {"Error reading parameter file"}},

        // ---- spectrum files (test program DataFormatProbe)
        {"SpectrumMissingInput", "DataFormatProbe", {"convert", "in.dat", "1", "DATA", "out.dat", "DATA"}, {}, {},
         "", {"in.dat"}},
        {"SpectrumWordForANumber", "DataFormatProbe", {"convert", "in.dat", "1", "DATA", "out.dat", "DATA"},
         {{"in.dat", "2\n title\n1 2\n3 x4\n"}}, {}, "", {"in.dat", "x4"}},
        {"SpectrumOutputInAMissingFolder", "DataFormatProbe",
         {"convert", "in.dat", "1", "DATA", "nofolder/out.dat", "DATA"}, {{"in.dat", kDataSpectrum}}, {}, "",
         {"nofolder/out.dat"}},
        {"SpectrumOutputCannotBeWritten", "DataFormatProbe", {"convert", "in.dat", "1", "DATA", "out.dat", "DATA"},
         {{"in.dat", kDataSpectrum}}, {{"out.dat", "/dev/full"}}, "", {"Error writing file", "out.dat"}},

        // ---- configuration files (test program ConfigurationCheck)
        {"ConfigurationMissing", "ConfigurationCheck", {"nothere.cfg"}, {}, {}, "", {"Cannot open nothere.cfg"}, 2},

        // ---- RawGather (arguments: raw run, output)
        {"RawGatherNoCalibration", "RawGather", {"run01.raw", "out.sum"}, {}, {}, "",
         {"No default calibration file found"}, 1, "", {{"VEXA_CAL_CUR", ""}, {"HVZPBATCH", "TRUE"}}},
        {"RawGatherMalformedCalibration", "RawGather", {"run01.raw", "out.sum"}, {{"cal.prm", "garbage\n"}}, {},
         "", {"cal.prm", "cannot read 'garbage' as a number"}, 1, "",
         {{"VEXA_CAL_CUR", "cal"}, {"HVZPBATCH", "TRUE"}}},
        {"RawGatherKeyboardInputEnds", "RawGather", {}, {}, {}, "",
         {"End of input at the question \"Enter calibration file\""}, 1, "",
         {{"VEXA_CAL_CUR", ""}, {"HVZPBATCH", "TRUE"}}},

        // ---- T3X5Gather
        {"T3X5GatherMalformedCalibration", "T3X5Gather", {"run01", "out.sq"}, {{"cal.prm", "garbage\n"}}, {}, "",
         {"cal.prm", "cannot read 'garbage' as a number"}, 1, "",
         {{"T3X5_CAL_CUR", "cal"}, {"HVZPBATCH", "TRUE"}}},
        {"T3X5GatherKeyboardInputEnds", "T3X5Gather", {}, {}, {}, "",
         {"End of input at the question \"Enter calibration file\""}, 1, "",
         {{"T3X5_CAL_CUR", ""}, {"HVZPBATCH", "TRUE"}}},

        // ---- CurveViewer
        {"CurveViewerKeyboardInputEnds", "CurveViewer", {}, {}, {}, "", {"File to plot"}, 1, "",
         {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}}},
        // ---- PartialPeaks
        {"PartialPeaksMissingParameterFile", "PartialPeaks", {"nothere"}, {}, {}, "",
         {"Cannot open parameter file nothere.par"}},
        {"PartialPeaksMissingConfiguration", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "out\n1\n1\nmissing\n"}}, {}, "", {" Error reading configurations"}},
        {"PartialPeaksWordForANumber", "PartialPeaks", {"answers"}, {{"answers.par", "1\n2 2.5 x\n"}}, {}, "",
         {"Cannot read the answer to \"Index of partial, min and max r >\""}},
        {"PartialPeaksPartialIndexOutsideTheTable", "PartialPeaks", {"answers"}, {{"answers.par", "1\n300 2 3\n"}},
         {}, "", {"Partial index 300 is outside 1 to 210"}},
        {"PartialPeaksPartialBeyondTheTypes", "PartialPeaks", {"answers"},
         {{"answers.par", "1\n5 2.5 3.2\n0.02\nF\nF\nout\n1\n1\nbox\n"}, kCrystal}, {}, "",
         {"Partial index 5 is beyond the 3 partials", "box.cfg"}},
        {"PartialPeaksOutputInAMissingFolder", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "nofolder/out\n1\n1\nbox\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.dat"}},
        {"PartialPeaksOutputCannotBeWritten", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "full\n1\n1\nbox\n"}, kCrystal}, {{"full.dat", "/dev/full"}}, "",
         {"Error writing file full.dat"}},
        {"PartialPeaksOutputReplacesAnInput", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "box.cfg\n1\n1\nbox\n"}, kCrystal}, {}, "",
         {"box.cfg is an input of this run"}},
        // ---- BondCounts
        {"BondCountsMissingConfiguration", "BondCounts", {"answers"},
         {{"answers.par", "2\n2.5 2.5 2.5\n3 3 3\n1\nmissing\nout\n"}}, {}, "",
         {"Can't read configuration missing.cfg"}},
        {"BondCountsConfigurationOfAnotherKind", "BondCounts", {"answers"},
         {{"answers.par", "2\n2.5 2.5 2.5\n3 3 3\n1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"BondCountsWordForALength", "BondCounts", {"answers"}, {{"answers.par", "2\n2.5 x 2.5\n"}}, {}, "",
         {"\"Minimum bond lengths (npar values) :\""}},
        {"BondCountsOutputInAMissingFolder", "BondCounts", {"answers"},
         {{"answers.par", "2\n2.5 2.5 2.5\n3 3 3\n1\nbox\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.nbs"}},
        {"BondCountsOutputReplacesAnInput", "BondCounts", {"answers"},
         {{"answers.par", "2\n2.5 2.5 2.5\n3 3 3\n1\nbox\nbox.cfg\n"}, kCrystal}, {}, "",
         {"box.cfg is an input of this run"}},
        {"BondCountsOutputCannotBeWritten", "BondCounts", {"answers"},
         {{"answers.par", "2\n2.5 2.5 2.5\n3 3 3\n1\nbox\nfull\n"}, kCrystal}, {{"full.nbs", "/dev/full"}}, "",
         {"Error writing file", "full.nbs"}},

        // ---- ShortOrder
        {"ShortOrderMissingConfiguration", "ShortOrder", {"answers"}, {{"answers.par", "1\nmissing\n3 3\nout\n"}},
         {}, "", {"Cannot open configuration file missing.cfg"}},
        {"ShortOrderConfigurationOfAnotherKind", "ShortOrder", {"answers"},
         {{"answers.par", "1\nbad\n3 3\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"ShortOrderWordForASetCount", "ShortOrder", {"answers"}, {{"answers.par", "one\n"}}, {}, "",
         {"Cannot read the answer to \"No. of sets >\""}},
        {"ShortOrderOutputInAMissingFolder", "ShortOrder", {"answers"},
         {{"answers.par", "1\nbox\n3 3\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.nei"}},
        {"ShortOrderOutputCannotBeWritten", "ShortOrder", {"answers"},
         {{"answers.par", "1\nbox\n3 3\nfull\n"}, kCrystal}, {{"full.nei", "/dev/full"}}, "",
         {"Error writing file", "full.nei"}},

        // ---- PairAngle
        {"PairAngleMissingConfiguration", "PairAngle", {"answers"},
         {{"answers.par", "1\n2\n2\n5\n0.1\n9\n1\nmissing\nout\n"}}, {}, "",
         {"Cannot open configuration file missing.cfg"}},
        {"PairAngleConfigurationOfAnotherKind", "PairAngle", {"answers"},
         {{"answers.par", "1\n2\n2\n5\n0.1\n9\n1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"PairAngleWordForASpacing", "PairAngle", {"answers"}, {{"answers.par", "1\n2\n2\n5\nsmall\n"}}, {}, "",
         {"\"r spacing                              >\""}},
        {"PairAngleOutputInAMissingFolder", "PairAngle", {"answers"},
         {{"answers.par", "1\n2\n2\n5\n0.1\n9\n1\nbox\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.grt"}},
        {"PairAngleOutputCannotBeWritten", "PairAngle", {"answers"},
         {{"answers.par", "1\n2\n2\n5\n0.1\n9\n1\nbox\nfull\n"}, kCrystal}, {{"full.grt", "/dev/full"}}, "",
         {"Error writing file", "full.grt"}},
        // ---- TubeShell (answers: r and Q grids, no displacements or totals, all types, a sphere, one set)
        {"TubeShellMissingConfiguration", "TubeShell", {"answers"},
         {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nmissing\nout\n"}}, {}, "",
         {" Error reading configurations"}},
        {"TubeShellWordForANumber", "TubeShell", {"answers"}, {{"answers.par", "0.1 six\n"}}, {}, "",
         {"Cannot read the answer to \"r spacing, rmax >\""}},
        {"TubeShellShapeNeverValid", "TubeShell", {"answers"}, {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nX\n"}}, {},
         "", {"Tube,layer or spherical [T/L/S) >"}},
        {"TubeShellSpaceGroupTableMissing", "TubeShell", {"answers"},
         {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nT\nT\n221 1\n"}}, {}, "",
         {"Space group 221 setting 1 cannot be read from the space-group table"}},
        {"TubeShellOutputReplacesAnInput", "TubeShell", {"answers"},
         {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nbox\nbox.cfg\n"}, kCrystal}, {}, "",
         {"box.cfg is an input of this run"}},
        {"TubeShellOutputCannotBeWritten", "TubeShell", {"answers"},
         {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nbox\nfull\n"}, kCrystal}, {{"full.grs", "/dev/full"}},
         "", {"Error writing file", "full.grs"}},
        // ---- NeighbourDensity
        {"NeighbourDensityMissingConfiguration", "NeighbourDensity", {"answers"},
         {{"answers.par", "4 4 4\n8 8 8\n1 2\n1\n1\nmissing\nout\n"}}, {}, "", {" Error reading configurations"}},
        {"NeighbourDensityWordForABinCount", "NeighbourDensity", {"answers"}, {{"answers.par", "4 4 4\n8 eight 8\n"}},
         {}, "", {"\"No. of bins along each edge >\""}},
        {"NeighbourDensityTypeNotInTheConfiguration", "NeighbourDensity", {"answers"},
         {{"answers.par", "4 4 4\n8 8 8\n1 3\n1\n1\nbox\nout\n"}, kCrystal}, {}, "",
         {"Type 3 is not in box.cfg"}},
        {"NeighbourDensityOutputInAMissingFolder", "NeighbourDensity", {"answers"},
         {{"answers.par", "4 4 4\n8 8 8\n1 2\n1\n1\nbox\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.g3d"}},
        {"NeighbourDensityOutputCannotBeWritten", "NeighbourDensity", {"answers"},
         {{"answers.par", "4 4 4\n8 8 8\n1 2\n1\n1\nbox\nfull\n"}, kCrystal}, {{"full.g3d", "/dev/full"}}, "",
         {"Error writing file", "full.g3d"}},

        // ---- ValenceSums
        {"ValenceSumsMissingConfiguration", "ValenceSums", {"answers"},
         {{"answers.par", "0.05 0 3\n1\n1\n3.5\n1\n2\n2\n2.119 0.37\nall\n1\n1\nmissing\n"}}, {}, "",
         {" Error reading configurations"}},
        {"ValenceSumsConfigurationOfAnotherKind", "ValenceSums", {"answers"},
         {{"answers.par", "0.05 0 3\n1\n1\n3.5\n1\n2\n2\n2.119 0.37\nall\n1\n1\nbad\n"}, {"bad.cfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"ValenceSumsWordForALaw", "ValenceSums", {"answers"},
         {{"answers.par", "0.05 0 3\n1\n1\n3.5\n1\n2\npower\n"}}, {}, "", {"\"Power/exponential [1/2]>\""}},
        {"ValenceSumsSetFileIsTheOverallFile", "ValenceSums", {"answers"},
         {{"answers.par", "0.05 0 3\n1\n1\n3.5\n1\n2\n2\n2.119 0.37\nall\n1\n1\nbox\n0\nall.bvs\n"}, kCrystal},
         {}, "", {"all.bvs is the overall output file"}},
        {"ValenceSumsOutputCannotBeWritten", "ValenceSums", {"answers"},
         {{"answers.par", "0.05 0 3\n1\n1\n3.5\n1\n2\n2\n2.119 0.37\nfull\n1\n1\nbox\n0\n\n"}, kCrystal},
         {{"full.bvs", "/dev/full"}}, "", {"Error writing file", "full.bvs"}},

        // ---- ValenceMap
        {"ValenceMapMissingConfiguration", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n4 4 4\n1\n2\n2\n2.119 0.37\n0 0\n1 0 3\n1\n1\nmissing\nout\n"}}, {}, "",
         {" Error reading configurations"}},
        {"ValenceMapShortLimits", "ValenceMap", {"answers"}, {{"answers.par", "3.5\n0 0 0\n0 1 0 1\n"}}, {}, "",
         {"The limits need six numbers"}},
        {"ValenceMapOnePointOnAnEdge", "ValenceMap", {"answers"}, {{"answers.par", "3.5\n0 0 0\n\n4 1 4\n"}}, {}, "",
         {"at least 2"}},
        {"ValenceMapOutputInAMissingFolder", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n4 4 4\n1\n2\n2\n2.119 0.37\n0 0\n1 0 3\n1\n1\nbox\nnofolder/map\n"},
          kCrystal},
         {}, "", {"Cannot open output file nofolder/map.g3d"}},
        {"ValenceMapVolumeCannotBeWritten", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n4 4 4\n1\n2\n2\n2.119 0.37\n1 0.1\n1 0 3\nfull\n1\n1\nbox\n"}, kCrystal},
         {{"full.dat", "/dev/full"}}, "", {"Error writing file", "full.dat"}},
        // The volume file is opened before the configurations are read.
        {"ValenceMapVolumeNamesAConfiguration", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n4 4 4\n1\n2\n2\n2.119 0.37\n1 0.1\n1 0 3\nbox.cfg\n1\n1\nbox\n"}, kCrystal},
         {}, "", {"Output file box.cfg is an input of this run: it is not replaced"}},
        // ---- CellDensity (bins, centre, fractions, no positions, one file)
        {"CellDensityMissingInput", "CellDensity", {"answers"},
         {{"answers.par", kCellDensityStart + "nothere\n"}}, {}, "", {"Cannot open input file nothere.cel"}},
        {"CellDensityInputOfAnotherKind", "CellDensity", {"answers"},
         {{"answers.par", kCellDensityStart + "bad\n"}, {"bad.cel", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"CellDensityWordForANumber", "CellDensity", {"answers"}, {{"answers.par", "F\n1\ntwo 2 2\n"}}, {}, "",
         {"\"Number of x,y,z resolution bins >\""}},
        {"CellDensityOutputInAMissingFolder", "CellDensity", {"answers"},
         {{"answers.par", kCellDensityStart + "cell\n0 0 0\nnofolder/map\n"}, kCell}, {}, "",
         {"Cannot open output file nofolder/map.dns"}},
        {"CellDensityOutputCannotBeWritten", "CellDensity", {"answers"},
         {{"answers.par", kCellDensityStart + "cell\n0 0 0\nfull\n"}, kCell}, {{"full.dns", "/dev/full"}}, "",
         {"Error writing file", "full.dns"}},

        // ---- AtomShift
        {"AtomShiftMissingConfiguration", "AtomShift", {"answers"},
         {{"answers.par", "moves\n1\n2\nnothere\n"}}, {}, "", {" Error reading configurations"}},
        {"AtomShiftConfigurationOfAnotherKind", "AtomShift", {"answers"},
         {{"answers.par", "moves\n1\n2\nbad\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"AtomShiftWordForANumber", "AtomShift", {"answers"}, {{"answers.par", "moves\nsome\n"}}, {}, "",
         {"\"No. of sets >\""}},
        {"AtomShiftOutputCannotBeWritten", "AtomShift", {"answers"},
         {{"answers.par", "full\n1\n2\nbox\nbox\n"}, kCrystal}, {{"full.avm", "/dev/full"}}, "",
         {"Error writing file", "full.avm"}},

        // ---- ConfigDiff
        {"ConfigDiffMissingConfiguration", "ConfigDiff", {"answers"}, {{"answers.par", "1\nnothere\n"}}, {}, "",
         {"Cannot open configuration file nothere.cfg"}},
        {"ConfigDiffConfigurationOfAnotherKind", "ConfigDiff", {"answers"},
         {{"answers.par", "1\nbox\nbad\n"}, kCrystal, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"ConfigDiffWordForANumber", "ConfigDiff", {"answers"}, {{"answers.par", "one\n"}}, {}, "",
         {"\"No. of sets >\""}},
        {"ConfigDiffParameterFileEndsEarly", "ConfigDiff", {"answers"}, {{"answers.par", "1\nbox\n"}, kCrystal}, {},
         "", {"\"File 2 >\""}},

        // ---- MoleculePairs
        {"MoleculePairsMissingConfiguration", "MoleculePairs", {"answers"},
         {{"answers.par", "0.1\n0 0 0\n1\nnothere\nout\n"}}, {}, "", {"Cannot open configuration file nothere.cfg"}},
        {"MoleculePairsConfigurationOfAnotherKind", "MoleculePairs", {"answers"},
         {{"answers.par", "0.1\n0 0 0\n1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"MoleculePairsWordForANumber", "MoleculePairs", {"answers"}, {{"answers.par", "fine\n"}}, {}, "",
         {"\"r spacing >\""}},
        {"MoleculePairsOutputReplacesAnInput", "MoleculePairs", {"answers"},
         {{"answers.par", "0.1\n0 0 0\n1\nbox\nbox.cfg\n"}, kCrystal}, {}, "", {"box.cfg is an input of this run"}},
        {"MoleculePairsOutputCannotBeWritten", "MoleculePairs", {"answers"},
         {{"answers.par", "0.1\n0 0 0\n1\nbox\nfull\n"}, kCrystal}, {{"full.grs", "/dev/full"}}, "",
         {"Error writing file", "full.grs"}},

        // ---- BondRelax (asks at the console)
        {"BondRelaxMissingConfiguration", "BondRelax", {}, {}, {}, "nothere\n1.5\n",
         {"Cannot open configuration file nothere.cfg"}},
        {"BondRelaxConfigurationOfAnotherKind", "BondRelax", {}, {{"bad.cfg", "garbage\n"}}, {}, "bad\n1.5\n",
         {"Configuration file has wrong format"}},
        {"BondRelaxWordForANumber", "BondRelax", {}, {{"one.cfg", kOneType}}, {}, "one\nlong\n",
         {"\"Maximum bond length >\""}},
        {"BondRelaxKeyboardInputEnds", "BondRelax", {}, {{"one.cfg", kOneType}}, {}, "one\n",
         {"\"Maximum bond length >\""}},
        // ---- Supercell, SpinSupercell, WeightedMerge, MoleculeSplit, BondCentres
        {"SupercellMissingConfiguration", "Supercell", {"answers"}, {{"answers.par", "missing\n2 2 2\nout\n"}}, {},
         "", {"Cannot open input file missing.cfg"}},
        {"SupercellConfigurationOfAnotherKind", "Supercell", {"answers"},
         {{"answers.par", "bad\n2 2 2\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SupercellWordForACount", "Supercell", {"answers"}, {{"answers.par", "box\n2 x 2\nout\n"}, kCrystal}, {},
         "", {"Number of cells per edge"}},
        {"SupercellOutputCannotBeWritten", "Supercell", {"answers"}, {{"answers.par", "box\n1 1 1\nfull\n"}, kCrystal},
         {{"full.cfg", "/dev/full"}}, "", {"Error writing file", "full.cfg"}},
        {"SpinSupercellMissingConfiguration", "SpinSupercell", {"answers"},
         {{"answers.par", "missing\n2 2 2\nout\n"}}, {}, "", {"Cannot open input file missing.scfg"}},
        {"WeightedMergeMissingConfiguration", "WeightedMerge", {"answers"},
         {{"answers.par", "1\nmissing\n1\n2 2 2\nout\n"}}, {}, "", {"Cannot open input file missing.cfg"}},
        {"WeightedMergeWordForAWeight", "WeightedMerge", {"answers"}, {{"answers.par", "1\nbox\nhalf\n"}, kCrystal},
         {}, "", {"Statistical weight of this configuration"}},
        {"WeightedMergeOutputCannotBeWritten", "WeightedMerge", {"answers"},
         {{"answers.par", "1\nbox\n1\n1 1 1\nfull\n"}, kCrystal}, {{"full.cfg", "/dev/full"}}, "",
         {"Error writing file", "full.cfg"}},
        {"MoleculeSplitMissingConfiguration", "MoleculeSplit", {"answers"}, {{"answers.par", "missing\nout\n"}}, {},
         "", {"Cannot open input file missing.cfg"}},
        {"MoleculeSplitOutputReplacesAnInput", "MoleculeSplit", {"answers"}, {{"answers.par", "box\nbox\n"}, kCrystal},
         {}, "", {"box.cfg is an input of this run"}},
        {"BondCentresMissingConfiguration", "BondCentres", {"answers"}, {{"answers.par", "missing\n1 1\n0\nout\n"}},
         {}, "", {"Cannot open input file missing.cfg"}},
        {"BondCentresOutputInAMissingFolder", "BondCentres", {"answers"},
         {{"answers.par", "box\n3 3\n0\nnofolder/out\n"}, kCrystal}, {}, "",
         {"Cannot open output file nofolder/out.cfg"}},
        // ---- VanLevel (answers on the keyboard)
        {"VanLevelNoCalibration", "VanLevel", {}, {}, {}, "nocal\n", {"Cannot open calibration file nocal.PRM"}},
        {"VanLevelMalformedCalibration", "VanLevel", {}, {{"cal.prm", "garbage\n"}}, {}, "cal\n",
         {"cal.prm", "cannot read 'garbage' as a number"}},
        {"VanLevelKeyboardInputEnds", "VanLevel", {}, {}, {}, "", {"End of input at the question \"Enter calibration file\""}},

        // ---- BankFlatten (answers on the keyboard)
        {"BankFlattenNoCalibration", "BankFlatten", {}, {}, {}, "nocal\n", {"Cannot open calibration file nocal.PRM"}},
        {"BankFlattenMalformedCalibration", "BankFlatten", {}, {{"cal.prm", "garbage\n"}}, {}, "cal\n",
         {"cal.prm", "cannot read 'garbage' as a number"}},
        {"BankFlattenKeyboardInputEnds", "BankFlatten", {}, {}, {}, "",
         {"End of input at the question \"Enter calibration file\""}},
        // ---- PeakShaper
        {"PeakShaperHardcopyDeviceAsTheScreen", "PeakShaper", {}, {}, {}, "",
         {"This is a hardcopy device, please select another device",
          "End of input at the question \"Graphics device/type\""},
         1, "", {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}}},
        // ---- SiteSpread (no space-group table in the working directory)
        {"SiteSpreadSpaceGroupTableMissing", "SiteSpread", {"answers"}, {{"answers.par", "225 1\n"}}, {}, "",
         {"Space group 225 setting 1 is not in the space-group table spacegroups.dat"}},
        {"SiteSpreadWordForANumber", "SiteSpread", {"answers"}, {{"answers.par", "two 1\n"}}, {}, "",
         {"Cannot read the answer to \"Space group and setting >\""}},
        // ---- SpinPairs (answers: dr and rmax, all bins, one magnetic type, order 1, a sphere, one set)
        {"SpinPairsMissingConfiguration", "SpinPairs", {"answers"},
         {{"answers.par", "0.1 5\nF\n1\n1 1\n0\n1\nS\nF\n1\n1\nmissing\nmissing\nout\n"}}, {}, "",
         {" Error reading configurations"}},
        {"SpinPairsElevenMagneticTypes", "SpinPairs", {"answers"}, {{"answers.par", "0.1 5\nF\n11\n"}}, {}, "",
         {"The number of magnetic types must be 1 to 10 (it was 11)"}},
        {"SpinPairsSpaceGroupTableMissing", "SpinPairs", {"answers"},
         {{"answers.par", "0.1 5\nF\n1\n1 1\n0\n1\nL\nF\n8 8 8\n0 0 1\n1\nT\n221 1\n"}}, {}, "",
         {"Space group 221 setting 1 is not in the space-group table"}, 1, "", {{"HVZP_TABLES", "nowhere/"}}},
        {"SpinPairsOutputCannotBeWritten", "SpinPairs", {"answers"},
         {{"answers.par", "0.1 5\nF\n1\n1 1\n0\n1\nS\nF\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.mm", "/dev/full"}}, "", {"Error writing file", "full.mm"}},
        // ---- SpinMoments
        {"SpinMomentsMissingSpins", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n1 1\n1\nS\nF\n1\n1\nmn\nmissing\nout\n"}, kSpinAtoms}, {}, "",
         {" Error reading configurations"}},
        {"SpinMomentsTypeTheFileLacks", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n2 1\n1\nS\nF\n1\n1\nmn\nmn\nout\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Atom type 2 is not a type of mn.cfg"}},
        {"SpinMomentsOutputCannotBeWritten", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n1 1\n1\nS\nF\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.mu", "/dev/full"}}, "", {"Error writing file", "full.mu"}},
        // ---- SpinDirection
        {"SpinDirectionMissingFile", "SpinDirection", {"answers"}, {{"answers.par", "missing\n0 0 1\n30\nout\n"}}, {},
         "", {"Cannot open spin configuration missing.scfg"}},
        {"SpinDirectionZeroDirection", "SpinDirection", {"answers"},
         {{"answers.par", "mn\n0 0 0\n30\nout\n"}, kSpins}, {}, "", {"The direction must be a finite vector"}},
        {"SpinDirectionOutputCannotBeWritten", "SpinDirection", {"answers"},
         {{"answers.par", "mn\n0 0 1\n30\nfull\n"}, kSpins}, {{"full.lst", "/dev/full"}}, "",
         {"Error writing file", "full.lst"}},

        // ---- BankViewer, FactorViewer, ReducedViewer (their files are read before any device opens)
        {"BankViewerMissingFile", "BankViewer", {}, {}, {}, "nothere\n", {"No such file nothere.pre", "File reading error"},
         1, "", {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}, {"HVZP_FORMAT", "TEXT"}}},
        {"FactorViewerMalformedFile", "FactorViewer", {}, {{"bad.sq1", "ab\n"}}, {}, "bad\n",
         {"No block   1 in file bad.sq1"}, 1, "", {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}, {"HVZP_FORMAT", "TEXT"}}},
        {"ReducedViewerMissingFile", "ReducedViewer", {}, {}, {}, "nothere.fq\nD\n", {"No such file nothere.fq"}, 1, "",
         {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "/null"}}},

        // ---- SymmetryWriter (asks on the console) and SymmetryBuild
        {"SymmetryWriterMissingInput", "SymmetryWriter", {}, {}, {}, "nothere.dat\nout.dat\n",
         {"Cannot open input file nothere.dat"}, 1, "", {{"HVZPBATCH", "TRUE"}}},
        {"SymmetryWriterMalformedInput", "SymmetryWriter", {}, {{"bad.dat", "garbage\n"}}, {}, "bad.dat\nout.dat\n",
         {"Error reading bad.dat"}, 1, "", {{"HVZPBATCH", "TRUE"}}},
        {"SymmetryWriterKeyboardInputEnds", "SymmetryWriter", {}, {}, {}, "", {"\"Input file >\""}, 1, "",
         {{"HVZPBATCH", "TRUE"}}},
        {"SymmetryBuildMissingParameterFile", "SymmetryBuild", {"nothere"}, {}, {}, "",
         {"Cannot open parameter file nothere.dat"}, 1, "", {{"HVZPBATCH", "TRUE"}}},
        {"SymmetryBuildKeyboardInputEnds", "SymmetryBuild", {}, {}, {}, "", {"\"Output file >\""}, 1, "",
         {{"HVZPBATCH", "TRUE"}}},
        // ---- ConstantFill
        {"ConstantFillMissingInput", "ConstantFill", {}, {}, {}, "nothere\n", {"Cannot open input file nothere"}},
        {"ConstantFillWordInARow", "ConstantFill", {}, {{"in", "2\nt\n1 2\n3 x\n"}}, {}, "in\n",
         {"Input file in, line 4", "cannot read 'x'"}},
        {"ConstantFillTooManyRows", "ConstantFill", {}, {{"in", "1001\nt\n1 2\n"}}, {}, "in\n",
         {" Too many data points"}},
        {"ConstantFillOutputCannotBeWritten", "ConstantFill", {}, {{"in", kDataSpectrum}}, {{"full", "/dev/full"}},
         "in\n1\n0 9\nfull\n", {"Error writing file full"}},
        // ---- ErrorColumn
        {"ErrorColumnTooManyColumns", "ErrorColumn", {}, {{"in", kDataSpectrum}}, {}, "in\n6\nout\n",
         {"Too many columns"}},
        {"ErrorColumnOutputExists", "ErrorColumn", {}, {{"in", kDataSpectrum}, {"out", "old\n"}}, {},
         "in\n2\nout\n", {"Output file out exists already: it is not replaced"}},
        {"ErrorColumnFileEndsEarly", "ErrorColumn", {}, {{"in", "3\nt\n1 2\n"}}, {}, "in\n2\nout\n",
         {"Input file in, line 3", "row 2 of 3", "the file ends"}},
        // ---- ColumnMultiply
        {"ColumnMultiplyWordInARow", "ColumnMultiply", {}, {{"a", "2\nt\n1 2\n3 y\n"}}, {}, "1\na\n",
         {"Input file a, line 4", "cannot read 'y'"}},
        {"ColumnMultiplyMissingFile", "ColumnMultiply", {}, {}, {}, "1\nnothere\n", {"Cannot open input file nothere"}},
        // ---- ColumnDivide
        {"ColumnDivideTooManyRows", "ColumnDivide", {}, {{"a", "2001\nt\n1 2\n"}}, {}, "1\na\n",
         {" Too many data points"}},
        {"ColumnDivideMissingFile", "ColumnDivide", {}, {}, {}, "1\nnothere\n", {"Cannot open input file nothere"}},
        {"ColumnDivideWordForAFileCount", "ColumnDivide", {}, {}, {}, "two\n", {"\"No. of files :\""}},
        // ---- ColumnSpread
        {"ColumnSpreadTooManyRows", "ColumnSpread", {}, {{"in", "1001\nt\n1 2\n"}}, {}, "in\nout\n",
         {" Too many data points"}},
        {"ColumnSpreadOutputExists", "ColumnSpread", {}, {{"in", kDataSpectrum}, {"out", "old\n"}}, {}, "in\nout\n",
         {"Output file out exists already: it is not replaced"}},
        // ---- VanRatio (answers on the keyboard)
        {"VanRatioCalibrationNeverOpens", "VanRatio", {}, {}, {}, "nocal\nnocal2\n",
         {"Reading calibration parameters from file nocal.PRM", "Reading calibration parameters from file nocal2.PRM",
          "End of input at the question \"Enter calibration file\""}},
        {"VanRatioMalformedCalibration", "VanRatio", {}, {{"cal.prm", "garbage\n"}}, {}, "cal\n",
         {"cal.prm", "cannot read 'garbage' as a number"}},
        // ---- SpinShift
        {"SpinShiftMissingFirstConfiguration", "SpinShift", {"answers"},
         {{"answers.par", "moves\n1\n3\nnothere\n"}}, {}, "", {"Cannot open configuration file nothere.scfg1"}},
        {"SpinShiftConfigurationOfAnotherKind", "SpinShift", {"answers"},
         {{"answers.par", "moves\n1\n2\nbad\n"}, {"bad.scfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SpinShiftWordForANumber", "SpinShift", {"answers"}, {{"answers.par", "moves\nsome\n"}}, {}, "",
         {"\"No. of sets >\""}},
        {"SpinShiftOutputCannotBeCreated", "SpinShift", {"answers"}, {{"answers.par", "nofolder/moves\n1\n"}}, {}, "",
         {"Cannot open output file nofolder/moves.avr"}},
        {"SpinShiftOutputCannotBeWritten", "SpinShift", {"answers"},
         {{"answers.par", "full\n1\n2\nmn\nmn\n"}, kSpins}, {{"full.avr", "/dev/full"}}, "",
         {"Error writing file", "full.avr"}},
        // ---- SublatticeMoments
        {"SublatticeMomentsMissingSpins", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nF\nout\n1\n1\nmissing\n"}}, {}, "", {" Error reading configurations"}},
        {"SublatticeMomentsAtomTypeTheFileLacks", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nT\n0.5 0.5 0.5\n8 8 8\n1\n2\nout\n1\n1\nmn\nmn\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Atom type 2 (for magnetic type 1) is not a type of the atom configuration"}},
        {"SublatticeMomentsOutputCannotBeWritten", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nF\nfull\n1\n1\nmn\n"}, kSpins}, {{"full.mut", "/dev/full"}}, "",
         {"Error writing file", "full.mut"}},
        // ---- SpinNeighbours
        {"SpinNeighboursMissingSpins", "SpinNeighbours", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 1.1\n10\n0\nrun\n1\n1\nmn\nmissing\n"}, kSpinAtoms}, {}, "",
         {" Error reading configurations"}},
        {"SpinNeighboursTooManyBins", "SpinNeighbours", {"answers"}, {{"answers.par", "1\n1 1\n0.5 1.1\n101\n"}}, {},
         "", {"The number of cos(th) bins must be 1 to 100"}},
        {"SpinNeighboursTooManyTypes", "SpinNeighbours", {"answers"}, {{"answers.par", "11\n"}}, {}, "",
         {"The number of magnetic types must be 1 to 10"}},
        {"SpinNeighboursOutputCannotBeWritten", "SpinNeighbours", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 1.1\n10\n0\nrun\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.spn", "/dev/full"}}, "", {"Error writing file", "full.spn"}},
        // ---- SpinShells
        {"SpinShellsMissingSpins", "SpinShells", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 0.5 3\n10 1\n1\n1\nmn\nmissing\n"}, kSpinAtoms}, {}, "",
         {" Error reading configurations"}},
        {"SpinShellsTooManyShells", "SpinShells", {"answers"}, {{"answers.par", "1\n1 1\n0.001 0 5\n"}}, {}, "",
         {"The number of shells"}},
        {"SpinShellsTooManyBins", "SpinShells", {"answers"}, {{"answers.par", "1\n1 1\n0.5 0.5 3\n51 1\n"}}, {}, "",
         {"The number of cos(th) bins must be 1 to 50"}},
        {"SpinShellsOutputCannotBeWritten", "SpinShells", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 0.5 3\n10 1\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.spn", "/dev/full"}}, "", {"Error writing file", "full.spn"}},
        // ---- XrayFactors
        {"XrayFactorsTooManyTypes", "XrayFactors", {}, {}, {}, "11\n", {"The number of atom types must be 1 to 10"}},
        {"XrayFactorsMissingInput", "XrayFactors", {}, {}, {}, "1\nF\n1\n1 0 0 0 0 0 0 0 0 0 0\nmissing\n",
         {"Cannot open input file missing.dat"}},
        {"XrayFactorsShortRow", "XrayFactors", {}, {{"d.dat", "2\n title\n1 2\n3\n"}}, {},
         "1\nF\n1\n1 0 0 0 0 0 0 0 0 0 0\nd\n", {"Input file d.dat, line 4", "row 2 of 2"}},
        {"XrayFactorsTooManyPoints", "XrayFactors", {}, {{"d.dat", "1501\n title\n"}}, {},
         "1\nF\n1\n1 0 0 0 0 0 0 0 0 0 0\nd\n", {"at most 1500 points"}},
        {"XrayFactorsZeroAverage", "XrayFactors", {}, {{"d.dat", kDataSpectrum}}, {},
         "1\nF\n0\n1 0 0 0 0 0 0 0 0 0 0\nd\n2\nout\n", {"<f**2> is 0"}},
        {"XrayFactorsShortCoefficients", "XrayFactors", {}, {}, {}, "1\nF\n1\n1 2 3\n",
         {"Eleven numbers a1,b1,...a4,b4,c,dfp,dfpp were expected"}},
        {"XrayFactorsOutputIsTheInput", "XrayFactors", {}, {{"d.dat", kDataSpectrum}}, {},
         "1\nF\n1\n1 0 0 0 0 0 0 0 0 0 0\nd\n1\nd\n", {"replace"}},
        // ---- MagneticFactors
        {"MagneticFactorsMissingInput", "MagneticFactors", {}, {}, {}, "missing\n", {"Cannot open input file missing"}},
        {"MagneticFactorsBadCount", "MagneticFactors", {}, {{"d", "x\n title\n"}}, {}, "d\n",
         {"Input file d, line 1"}},
        {"MagneticFactorsTooManyPoints", "MagneticFactors", {}, {{"d", "10001\n title\n"}}, {}, "d\n",
         {"at most 10000 points"}},
        {"MagneticFactorsShortCoefficients", "MagneticFactors", {}, {{"d", kDataSpectrum}}, {}, "d\n1\n1\n1 2\n",
         {"Seven numbers a1,b1,a2,b2,a3,b3,c were expected"}},
        {"MagneticFactorsOutputIsTheInput", "MagneticFactors", {}, {{"d", kDataSpectrum}}, {},
         "d\n1\n1\n1 0 0 0 0 0 0\nd\n", {"replace"}},
        // ---- TofToQ
        {"TofToQMissingInput", "TofToQ", {}, {}, {}, "missing\nout\n5000 0\nT\n0\n0\n",
         {"Cannot open input file missing.dat"}},
        {"TofToQTooManyPoints", "TofToQ", {}, {{"d.dat", "10001\n t\n"}}, {}, "d\nout\n5000 0\nT\n0\n0\n",
         {"Sorry, too many points in indata"}},
        {"TofToQStepWithoutGridPoint", "TofToQ", {}, {{"d.dat", kDataSpectrum}}, {}, "d\nout\n5000 0\nF\n100000\n",
         {"leaves no grid point"}},
        {"TofToQOutputIsTheInput", "TofToQ", {}, {{"d.dat", kDataSpectrum}}, {}, "d\nd\n5000 0\nF\n0\n",
         {"replace"}},
        // ---- AngleToQ
        {"AngleToQShortRow", "AngleToQ", {}, {{"d.dat", "2\n a\n10 1\nx 2\n"}}, {}, "d\nout\n1\nT\n0\n0\n",
         {"Input file d.dat, line 4"}},
        {"AngleToQGridTooLarge", "AngleToQ", {}, {{"d.dat", "2\n a\n10 1\n170 2\n"}}, {},
         "d\nout\n1\nT\n0\n0.0001\n", {"Sorry, too many points in outdata"}},
        // ---- VectorChirality, ScalarChirality (answers: r range, types, renormalisation, reference, one set)
        {"VectorChiralityMissingConfiguration", "VectorChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nF\n0 0 0\n1\n1\nmissing\nmn\nout\n"}, kSpins}, {}, "",
         {" Error reading configurations"}},
        {"VectorChiralityTypeTheFileLacks", "VectorChirality", {"answers"},
         {{"answers.par", "1 4.5\n2 1\nF\n0 0 0\n1\n1\nmn\nmn\nout\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Atomic type 2 is not a type of mn.cfg (it has 1)"}},
        {"VectorChiralityWordForATrueOrFalse", "VectorChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nmaybe\n"}}, {}, "", {"Renormalise normal spins ?"}},
        {"ScalarChiralityFewerSpinsThanAtoms", "ScalarChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nT\n0 0 1\n1\n1\nmn\nfew\nout\n"}, kSpinAtoms,
          {"few.scfg", " (Version 3 format configuration file)\n few\n\n 0 0 0 moves\n 0 saved\n\n 1 molecules\n"
                       " 1 types\n 1 largest\n 0 Euler\n\n F\n vectors\n 12 0 0\n 0 12 0\n 0 0 12\n\n"
                       " 1 molecules of type 1\n 1 sites\n 0 0 0\n\n 0 0 1\n"}},
         {}, "", {"Magnetic type 1 of few.scfg has 1 spins, fewer than the 512 atoms of type 1 of mn.cfg"}},
        {"ScalarChiralityOutputCannotBeCreated", "ScalarChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nT\n0 0 1\n1\n1\nmn\nmn\nnofolder/out\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Cannot open output file nofolder/out.cfg"}},
        {"ScalarChiralitySpinOutputCannotBeWritten", "ScalarChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nT\n0 0 1\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.scfg", "/dev/full"}}, "", {"Error writing file", "full.scfg"}},
        // ---- SpinBondMap, SpinBridgeMap (answers: spins, atoms, types, cut-offs, grid points)
        {"SpinBondMapMissingSpins", "SpinBondMap", {"answers"}, {{"answers.par", "missing\n"}}, {}, "",
         {"Cannot open configuration file missing.scfg"}},
        {"SpinBondMapOneDistancePoint", "SpinBondMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 1\n3.5 3.5\n10 1\n"}, kSpinAtoms, kSpins}, {}, "",
         {"The number of C grid points must be 2 to 100 (it was 1)"}},
        {"SpinBondMapOutputCannotBeWritten", "SpinBondMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 1\n3.5 3.5\n10 11\n2 3\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.spn", "/dev/full"}}, "", {"Error writing file", "full.spn"}},
        {"SpinBridgeMapTypeTheFileLacks", "SpinBridgeMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 2\n3.5 3.5\n10 10\nout\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Coordination type 2 is not a type of mn.cfg (it has 1)"}},
        {"SpinBridgeMapFiftyOneCosines", "SpinBridgeMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 1\n3.5 3.5\n51 10\n"}, kSpinAtoms, kSpins}, {}, "",
         {"The number of M grid points must be 1 to 50 (it was 51)"}},
        {"SpinBridgeMapOutputCannotBeCreated", "SpinBridgeMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 1\n3.5 3.5\n10 10\nnofolder/out\n"}, kSpinAtoms, kSpins}, {}, "",
         {"Cannot open output file nofolder/out.spn"}},
        // ---- CoverScale (answers on the keyboard)
        {"CoverScaleNoCalibration", "CoverScale", {}, {}, {}, "nocal\n", {"Cannot open calibration file nocal.PRM"}},
        {"CoverScaleMalformedCalibration", "CoverScale", {}, {{"cal.prm", "garbage\n"}}, {}, "cal\n",
         {"cal.prm", "cannot read 'garbage' as a number"}},
        {"CoverScaleKeyboardInputEnds", "CoverScale", {}, {}, {}, "",
         {"End of input at the question \"Enter calibration file name\""}},
        // ---- CoverFit (answers on the keyboard)
        {"CoverFitNoParameterFile", "CoverFit", {}, {}, {}, "mask\n\n", {"Cannot open mask parameter file mask.MSK"}, 1,
         "", {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverFitFirstLineShort", "CoverFit", {}, {{"mask.MSK", "  2  3  1  1\n"}}, {}, "mask\n\n",
         {"Mask parameter file mask.MSK, line 1: the first line must begin with five numbers"}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverFitNoProfiles", "CoverFit", {}, {{"mask.MSK", kOneDetectorMask}}, {},
         "mask\n\n", {"Cannot read block 1 of file mask.DAT"}, 1, "", {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverFitKeyboardInputEnds", "CoverFit", {}, {{"mask.MSK", "  0  3  1  1  4\n"}}, {}, "mask\n",
         {"End of input at the question \"Check each detector ?\""}, 1, "", {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverFitNoDataFormat", "CoverFit", {}, {}, {}, "mask\n", {"HVZP_FORMAT names no data format"}, 1, "",
         {{"HVZP_FORMAT", ""}}},
        // ---- RefineExport
        {"RefineExportMissingParameterFile", "RefineExport", {"nothere"}, {}, {}, "",
         {"Cannot open parameter file nothere.par"}},
        {"RefineExportMissingSpectrum", "RefineExport", {}, {}, {}, "DATAE\n0\nnothere\nout\n1\n",
         {"No such file nothere"}},
        {"RefineExportOnePoint", "RefineExport", {}, {{"d", "1\n t\n1 2 3\n"}}, {}, "DATAE\n0\nd\nout\n1\n",
         {"d holds 1 point(s): two are needed for the x step"}},
        {"RefineExportMalformedSpectrum", "RefineExport", {}, {{"d", "2\n t\n1 2 3\n2 y 3\n"}}, {},
         "DATAE\n0\nd\nout\n1\n", {"Cannot read a spectrum from d"}},
        {"RefineExportWordForTheScale", "RefineExport", {}, {{"d", kDataSpectrum}}, {}, "DATA\n0\nd\nout\nbig\n",
         {"Cannot read the answer to \"Scale factor >\""}},
        {"RefineExportOutputIsTheInput", "RefineExport", {}, {{"d", kDataSpectrum}}, {}, "DATA\n0\nd\nd\n1\n",
         {"The output may not replace an input file"}},
        // ---- FlightDivide (answers on the keyboard)
        {"FlightDivideUnknownType", "FlightDivide", {}, {}, {}, "4\n", {"Instrument type not recognized"}},
        {"FlightDivideMissingInput", "FlightDivide", {}, {}, {}, "0\nnothere\n\n",
         {"Cannot open input file nothere.dat", "1 file(s) could not be converted"}},
        {"FlightDivideHeaderCutShort", "FlightDivide", {}, {{"t3.dat", "7\n abcd  efgh  ijkl\n"}}, {}, "3\nt3\n\n",
         {"Error reading file t3.dat"}},
        {"FlightDivideNoTimeLine", "FlightDivide", {}, {{"t0.dat", "a\nb\nc\nd\ne\nf\ng\n1 2 3\n"}}, {},
         "0\nt0\n\n", {"no line of t0, dt and tmax was found"}},
        {"FlightDivideOutputIsTheInput", "FlightDivide", {}, {{"t5.dat", "a\nb\nc\nd\n0 1 1\n4 9\n"}}, {},
         "5\nt5\nt5\n", {"The output may not replace an input file"}},
        // ---- SumAverage (answers on the keyboard)
        {"SumAverageMissingInput", "SumAverage", {}, {}, {}, "nothere\nout\n", {"Cannot open input file nothere.gsv"}},
        {"SumAverageNoSamples", "SumAverage", {}, {{"d.gsv", "1 1\n0 0\n1 2 3\n"}}, {}, "d\nout\n",
         {"the number of samples must be positive, not 0"}},
        {"SumAverageThreeQuantities", "SumAverage", {}, {{"d.gsv", "1 3\n1 0\n1 1 1 1 1 1 1\n"}}, {}, "d\nout\n",
         {"holds 3 quantities"}},
        {"SumAverageWordInARow", "SumAverage", {}, {{"d.gsv", "1 1\n2 0\n1 x 3\n"}}, {}, "d\nout\n",
         {"line 3 of d.gsv"}},
        // ---- LogDigest (answers on the keyboard)
        {"LogDigestMissingLog", "LogDigest", {}, {}, {}, "nothere\n\n",
         {"Cannot open log file nothere.log", "1 log file(s) could not be opened"}},
        {"LogDigestTooWide", "LogDigest", {},
         {{"w.log", " Coding of summaries\n A\n Coding end\n Summary\n " + std::string(1100, 'w') + "\n"}}, {},
         "w\nt\n\n", {"Max output line width exceeded"}},
        {"LogDigestOutputIsTheLog", "LogDigest", {}, {{"w.log", " Coding of summaries\n A\n Coding end\n"}}, {},
         "w\nw.log\n\n", {"The output may not replace an input file"}},
        // ---- CrowdRelief, SwapTuner, SpeciesEditor, SiteLocator
        {"CrowdReliefMissingConfiguration", "CrowdRelief", {"answers"}, {{"answers.par", "missing\nout\n"}}, {}, "",
         {"Cannot open input file missing.cfg"}},
        {"CrowdReliefOutputInAMissingFolder", "CrowdRelief", {"answers"},
         {{"answers.par", "box\nnofolder/out\n"}, kCrystal}, {}, "", {"Cannot open output file nofolder/out.cfg"}},
        {"CrowdReliefWordForAnApproach", "CrowdRelief", {"answers"}, {{"answers.par", "box\nout\n1 x 1\n"}, kCrystal},
         {}, "", {"Closest approaches"}},
        {"SwapTunerMissingConfiguration", "SwapTuner", {"answers"}, {{"answers.par", "missing\nout\n"}}, {}, "",
         {"Cannot open input file missing.cfg"}},
        {"SwapTunerWordForARadius", "SwapTuner", {"answers"}, {{"answers.par", "box\nout\nx 1 1 1\n"}, kCrystal}, {},
         "", {"Coordination radii"}},
        {"SpeciesEditorMissingIndexList", "SpeciesEditor", {"answers"}, {{"answers.par", "box\nf\nnolist\n"}, kCrystal},
         {}, "", {"Cannot open atom index file nolist.lst"}},
        {"SpeciesEditorSplitIntoTooManyTypes", "SpeciesEditor", {"answers"},
         {{"answers.par", "box\nt\n1\ns\n49\n"}, kCrystal}, {}, "", {"Too many types"}},
        {"SpeciesEditorSaveInAMissingFolder", "SpeciesEditor", {"answers"},
         {{"answers.par", "box\ns\nnofolder/out\n"}, kCrystal}, {}, "", {"Cannot open output file nofolder/out.cfg"}},
        {"SiteLocatorMissingConfiguration", "SiteLocator", {"answers"}, {{"answers.par", "report\nmissing\n"}}, {}, "",
         {"Cannot open input file missing.cfg"}},
        {"SiteLocatorNoSpaceGroupTable", "SiteLocator", {"answers"}, {{"answers.par", "report\nbox\n225 1\n"}, kCrystal},
         {}, "", {"Space group 225 setting 1 is not in the table nowhere/spacegroups.dat"}, 1, "",
         {{"HVZP_TABLES", "nowhere/"}}},
        // ---- CoordinationFill
        {"CoordinationFillMissingConfiguration", "CoordinationFill", {"answers"},
         {{"answers.par", "missing\n1 2\n3.2 6\n1\n3\n5\nF\nout\n"}}, {}, "", {"Cannot open input file missing.cfg"}},
        {"CoordinationFillTypeTwoAboveTheLast", "CoordinationFill", {"answers"},
         {{"answers.par", "box\n1 2\n3.2 6\n1\n4\n5\nF\nout\n"}, kCrystal}, {}, "", {"Invalid atom type to place"}},
        {"CoordinationFillOutputReplacesAnInput", "CoordinationFill", {"answers"},
         {{"answers.par", "box\n1 2\n3.2 6\n1\n3\n5\nF\nbox\n"}, kCrystal}, {}, "",
         {"box.cfg is an input of this run"}},
        // ---- RandomFill
        {"RandomFillMissingConfiguration", "RandomFill", {"answers"}, {{"answers.par", "missing\n1\n5\nF\nout\n"}}, {},
         "", {"Cannot open input file missing.cfg"}},
        {"RandomFillTypeTwoAboveTheLast", "RandomFill", {"answers"}, {{"answers.par", "box\n4\n5\nF\nout\n"}, kCrystal},
         {}, "", {"Cannot add that atom type"}},
        {"RandomFillNegativeNumberOfAtoms", "RandomFill", {"answers"},
         {{"answers.par", "box\n1\n-5\nF\nout\n"}, kCrystal}, {}, "",
         {"The number of atoms to add must not be negative (given -5)"}},
        // ---- VectorAdd
        {"VectorAddMissingConfiguration", "VectorAdd", {"answers"},
         {{"answers.par", "missing\n1\n1\nF\n1 0 0\nout\n"}}, {}, "", {"Cannot open input file missing.cfg"}},
        {"VectorAddTargetTypeOutsideTheFile", "VectorAdd", {"answers"},
         {{"answers.par", "box\n3\n1\nF\n1 0 0\nout\n"}, kCrystal}, {}, "",
         {"The target type must be 1 to 2 (given 3)"}},
        {"VectorAddWordInAVector", "VectorAdd", {"answers"}, {{"answers.par", "box\n1\n1\nF\n1 x 0\n"}, kCrystal},
         {}, "", {"Vector for addition"}},
        // ---- ThermalJitter
        {"ThermalJitterMissingConfiguration", "ThermalJitter", {"answers"},
         {{"answers.par", "missing\n0.01 0.01\nout\n"}}, {}, "", {"Cannot open input file missing.cfg"}},
        {"ThermalJitterWordForAValue", "ThermalJitter", {"answers"}, {{"answers.par", "box\n0.01 big\n"}, kCrystal},
         {}, "", {"Mean square displacement(s)"}},
        {"ThermalJitterOutputCannotBeWritten", "ThermalJitter", {"answers"},
         {{"answers.par", "box\n0.01 0.01\nfull\n"}, kCrystal}, {{"full.cfg", "/dev/full"}}, "",
         {"Error writing file", "full.cfg"}},
        // ---- SpinIntegrate
        {"SpinIntegrateMissingAtoms", "SpinIntegrate", {"answers"}, {{"answers.par", "mn\nmissing\n"}, kSpins}, {}, "",
         {"Cannot open configuration file missing.cfg"}},
        {"SpinIntegrateOtherAtoms", "SpinIntegrate", {"answers"},
         {{"answers.par", "mn\none\n1\nF\nout\n"}, kSpins, {"one.cfg", kOneType}}, {}, "",
         {"mn.scfg, one.cfg"}},
        {"SpinIntegrateZeroDistance", "SpinIntegrate", {"answers"}, {{"answers.par", "mn\nmn\n0\nF\nout\n"}, kSpinAtoms, kSpins},
         {}, "", {"The integration distance must be a number above 0"}},
        {"SpinIntegrateOutputCannotBeWritten", "SpinIntegrate", {"answers"},
         {{"answers.par", "mn\nmn\n1\nF\nfull\n"}, kSpinAtoms, kSpins}, {{"full.scfg", "/dev/full"}}, "",
         {"Error writing file", "full.scfg"}},
        // ---- SpinSlice
        {"SpinSliceMissingSpins", "SpinSlice", {}, {}, {}, "missing\n", {"Cannot open configuration file missing.scfg"}},
        {"SpinSliceOtherAtoms", "SpinSlice", {}, {kSpins, {"one.cfg", kOneType}}, {}, "mn\none\n",
         {"mn.scfg, one.cfg"}},
        {"SpinSliceNegativeDistance", "SpinSlice", {}, {kSpinAtoms, kSpins}, {}, "mn\nmn\n3\n-2\n",
         {"The integration distance must be a number above 0"}},
        {"SpinSliceOutputCannotBeWritten", "SpinSlice", {}, {kSpinAtoms, kSpins}, {{"full.spm", "/dev/full"}},
         "mn\nmn\n1\nT\n1\n100\nT\nfull\n", {"Error writing file", "full.spm"}},
        // ---- SpinModules
        {"SpinModulesMissingSpins", "SpinModules", {"answers"}, {{"answers.par", "10\ngen\n1\n1\nmissing\n"}}, {}, "",
         {" Error reading configurations"}},
        {"SpinModulesSetOverTheGeneralFile", "SpinModules", {"answers"},
         {{"answers.par", "10\ngen\n1\n1\nmn\ngen\n"}, kSpins}, {}, "", {"would replace the general output file"}},
        {"SpinModulesOutputCannotBeWritten", "SpinModules", {"answers"},
         {{"answers.par", "10\ngen\n1\n1\nmn\nfull\n"}, kSpins}, {{"full.mod", "/dev/full"}}, "",
         {"Error writing file", "full.mod"}},
        // ---- SpinAngles
        {"SpinAnglesMissingSpins", "SpinAngles", {"answers"}, {{"answers.par", "missing\n"}}, {}, "",
         {"Cannot open configuration file missing.scfg"}},
        {"SpinAnglesTooManyBins", "SpinAngles", {"answers"}, {{"answers.par", "mn\n101 10\n"}, kSpins}, {}, "",
         {"The numbers of angle values must be 1 to 100"}},
        {"SpinAnglesZeroAxis", "SpinAngles", {"answers"}, {{"answers.par", "mn\n\n0 0 0\n"}, kSpins}, {}, "",
         {"The axis must be a finite vector other than 0"}},
        {"SpinAnglesOutputCannotBeWritten", "SpinAngles", {"answers"}, {{"answers.par", "mn\n\n\n\n\nfull\n"}, kSpins},
         {{"full.sp1", "/dev/full"}}, "", {"Error writing file", "full.sp1"}},
        // ---- CellScope (the device question reads the keyboard; its end ends the program)
        {"CellScopeKeyboardEndsAtTheDeviceQuestion", "CellScope", {}, {}, {}, "",
         {"End of input at the question \"Graphics device/type\""}, 1, "",
         {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "?"}}},
        {"CellScopeDeviceThatCannotBeOpened", "CellScope", {"@setup"}, {{"setup.com", "LEGEND\n"}}, {}, "/nosuch\n",
         {"Cannot open the device /nosuch", "End of input at the question \"Graphics device/type\""}, 1, "",
         {{"HVZPBATCH", "TRUE"}, {"PGPLOT_DEV", "?"}}},
        // ---- Switchboard
        {"SwitchboardNameThatCannotBeDefined", "Switchboard", {}, {{"HVZP_logicals.ini", "A=1\n  = value\n"}}, {},
         "\nEXIT\n", {"[HVZ Programs] Sorry, can't evaluate   = value"}},
        {"SwitchboardUnwritableWorkDirFile", "Switchboard", {},
         {{"HVZP_logicals.ini",
           "HVZP_FORMAT=TEXT\nVEXA_CAL_CUR=/c\nVEXA_RAW=/r/\nT3X5_CAL_CUR=/c\nT3X5_RAW=/r/\nNXSECTION=/n\n"
           "MXSECTION=/m\nXXSECTION=/x\nDOUBLESCATTERING=/d\nHVZP_TABLES=/t/\nHVZP_TEMPLATES=/t/\n"
           "HVZP_DOCUMENTATION=/d/\nUSER_PROGRAMS=/u/\nPGPLOT_FONT=/f\nPGPLOT_DEV=/NULL\nEDIT=/bin/true\n"
           "ACROBAT=/bin/true\n"}},
         {{"Switchboard.ini", "nowhere/Switchboard.ini"}}, "\nEXIT\n", {"Sorry, can't write to ", "Switchboard.ini"}},
        // ---- rows completing the four kinds for every program (UsefulAnalyzeCfg)
        {"PartialPeaksConfigurationOfAnotherKind", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "out\n1\n1\nbad\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"TubeShellConfigurationOfAnotherKind", "TubeShell", {"answers"},
         {{"answers.par", "0.1 6\n0 0 0\nF\nF\n\nS\n1\n1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"NeighbourDensityConfigurationOfAnotherKind", "NeighbourDensity", {"answers"},
         {{"answers.par", "4 4 4\n8 8 8\n1 2\n1\n1\nbad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"ValenceMapConfigurationOfAnotherKind", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n4 4 4\n1\n2\n2\n2.119 0.37\n0 0\n1 0 3\n1\n1\nbad\nout\n"},
          {"bad.cfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"SiteSpreadConfigurationOfAnotherKind", "SiteSpread", {"answers"},
         {{"answers.par", kSiteSpreadStart + "out\n1\nbad\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}, 1, "", kTables},
        {"SiteSpreadOutputCannotBeWritten", "SiteSpread", {"answers"},
         {{"answers.par", kSiteSpreadStart + "full\n1\nbox\n"}, kCrystal}, {{"full.dis", "/dev/full"}}, "",
         {"Error writing file", "full.dis"}, 1, "", kTables},
        // ---- (UsefulAnalyzeScfg)
        {"SpinPairsSpinsOfAnotherKind", "SpinPairs", {"answers"},
         {{"answers.par", "0.1 5\nF\n1\n1 1\n0\n1\nS\nF\n1\n1\nmn\nbad\nout\n"}, kSpinAtoms, {"bad.scfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"SpinMomentsSpinsOfAnotherKind", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n1 1\n1\nS\nF\n1\n1\nmn\nbad\nout\n"}, kSpinAtoms, {"bad.scfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"SpinDirectionSpinsOfAnotherKind", "SpinDirection", {"answers"},
         {{"answers.par", "bad\n0 0 1\n30\nout\n"}, {"bad.scfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SublatticeMomentsSpinsOfAnotherKind", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nF\nout\n1\n1\nbad\n"}, {"bad.scfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SpinNeighboursSpinsOfAnotherKind", "SpinNeighbours", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 1.1\n10\n0\nrun\n1\n1\nmn\nbad\n"}, kSpinAtoms, {"bad.scfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"SpinShellsSpinsOfAnotherKind", "SpinShells", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 0.5 3\n10 1\n1\n1\nmn\nbad\n"}, kSpinAtoms, {"bad.scfg", "garbage\n"}}, {},
         "", {"Configuration file has wrong format"}},
        {"VectorChiralityConfigurationOfAnotherKind", "VectorChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nF\n0 0 0\n1\n1\nbad\nmn\nout\n"}, kSpins, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"VectorChiralityOutputCannotBeWritten", "VectorChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nF\n0 0 0\n1\n1\nmn\nmn\nfull\n"}, kSpinAtoms, kSpins},
         {{"full.scfg", "/dev/full"}}, "", {"Error writing file", "full.scfg"}},
        {"ScalarChiralityMissingConfiguration", "ScalarChirality", {"answers"},
         {{"answers.par", "1 4.5\n1 1\nT\n0 0 1\n1\n1\nmissing\nmn\nout\n"}, kSpins}, {}, "",
         {" Error reading configurations"}},
        {"ScalarChiralityWordForATrueOrFalse", "ScalarChirality", {"answers"}, {{"answers.par", "1 4.5\n1 1\nmaybe\n"}},
         {}, "", {"\"Renormalise chiral spins ? [T/F] >\""}},
        {"SpinBondMapSpinsOfAnotherKind", "SpinBondMap", {"answers"}, {{"answers.par", "bad\n"}, {"bad.scfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        {"SpinBridgeMapMissingSpins", "SpinBridgeMap", {"answers"}, {{"answers.par", "missing\n"}}, {}, "",
         {"Cannot open configuration file missing.scfg"}},
        {"SpinBridgeMapSpinsOfAnotherKind", "SpinBridgeMap", {"answers"},
         {{"answers.par", "bad\n"}, {"bad.scfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"}},
        {"SpinBridgeMapOutputCannotBeWritten", "SpinBridgeMap", {"answers"},
         {{"answers.par", "mn\nmn\n1 1\n3.5 3.5\n10 10\nfull\n"}, kSpinAtoms, kSpins}, {{"full.spn", "/dev/full"}}, "",
         {"Error writing file", "full.spn"}},
        {"SpinModulesSpinsOfAnotherKind", "SpinModules", {"answers"},
         {{"answers.par", "10\ngen\n1\n1\nbad\n"}, {"bad.scfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SpinModulesWordForABinCount", "SpinModules", {"answers"}, {{"answers.par", "ten\n"}}, {}, "",
         {"\"No. of bins in module distribution >\""}},
        {"SpinAnglesSpinsOfAnotherKind", "SpinAngles", {"answers"}, {{"answers.par", "bad\n"}, {"bad.scfg", "garbage\n"}},
         {}, "", {"Configuration file has wrong format"}},
        // ---- (UsefulCfg)
        {"SpinSupercellSpinsOfAnotherKind", "SpinSupercell", {"answers"},
         {{"answers.par", "bad\n2 2 2\nout\n"}, {"bad.scfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"SpinSupercellWordForACount", "SpinSupercell", {"answers"}, {{"answers.par", "mn\n2 x 2\nout\n"}, kSpins}, {},
         "", {"Number of cells per edge"}},
        {"SpinSupercellOutputCannotBeWritten", "SpinSupercell", {"answers"}, {{"answers.par", "mn\n1 1 1\nfull\n"}, kSpins},
         {{"full.scfg", "/dev/full"}}, "", {"Error writing file", "full.scfg"}},
        {"WeightedMergeConfigurationOfAnotherKind", "WeightedMerge", {"answers"},
         {{"answers.par", "1\nbad\n1\n1 1 1\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"MoleculeSplitConfigurationOfAnotherKind", "MoleculeSplit", {"answers"},
         {{"answers.par", "bad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"}},
        {"MoleculeSplitParameterFileEndsEarly", "MoleculeSplit", {"answers"}, {{"answers.par", "box\n"}, kCrystal}, {},
         "", {"\"Output file >\""}},
        {"MoleculeSplitOutputCannotBeWritten", "MoleculeSplit", {"answers"}, {{"answers.par", "box\nfull\n"}, kCrystal},
         {{"full.cfg", "/dev/full"}}, "", {"Error writing file", "full.cfg"}},
        {"BondCentresConfigurationOfAnotherKind", "BondCentres", {"answers"},
         {{"answers.par", "bad\n3 3\n0\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"BondCentresWordForADistance", "BondCentres", {"answers"}, {{"answers.par", "box\n3 x\n"}, kCrystal}, {}, "",
         {"Distances from central particle"}},
        {"BondCentresOutputCannotBeWritten", "BondCentres", {"answers"},
         {{"answers.par", "box\n3 3\n0\nfull\n"}, kCrystal}, {{"full.cfg", "/dev/full"}}, "",
         {"Error writing file", "full.cfg"}},
        {"CrowdReliefConfigurationOfAnotherKind", "CrowdRelief", {"answers"},
         {{"answers.par", "bad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"}},
        {"CrowdReliefOutputCannotBeWritten", "CrowdRelief", {"answers"},
         {{"answers.par", "box\nfull\n1.5 1.5 1.5\nF\nF\n"}, kCrystal}, {{"full.cfg", "/dev/full"}},
         "", {"Error writing file", "full.cfg"}, 1, "", {{"HVZP_SEED", "5"}}},
        {"SwapTunerConfigurationOfAnotherKind", "SwapTuner", {"answers"},
         {{"answers.par", "bad\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"}},
        {"SwapTunerOutputCannotBeWritten", "SwapTuner", {"answers"},
         {{"answers.par", "box\nfull\n3 3 3 3\n0 0 0 0\n6 6 6 6\nF\nF\nF\nF\nF\n"}, kCrystal},
         {{"full.cfg", "/dev/full"}}, "", {"Error writing file", "full.cfg"}, 1, "", {{"HVZP_SEED", "5"}}},
        {"SpeciesEditorConfigurationOfAnotherKind", "SpeciesEditor", {"answers"},
         {{"answers.par", "bad\n"}, {"bad.cfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"}},
        {"SpeciesEditorSaveCannotBeWritten", "SpeciesEditor", {"answers"}, {{"answers.par", "box\ns\nfull\n"}, kCrystal},
         {{"full.cfg", "/dev/full"}}, "", {"Error writing file", "full.cfg"}},
        {"SiteLocatorConfigurationOfAnotherKind", "SiteLocator", {"answers"},
         {{"answers.par", "report\nbad\n"}, {"bad.cfg", "garbage\n"}}, {}, "", {"Configuration file has wrong format"},
         1, "", kTables},
        {"SiteLocatorWordForACellCount", "SiteLocator", {"answers"},
         {{"answers.par", "report\nbox\n225 1\n1 x 1 1\n"}, kCrystal}, {}, "", {"isym and no of cells"}, 1, "", kTables},
        {"SiteLocatorReportCannotBeWritten", "SiteLocator", {"answers"},
         {{"answers.par", "full\nbox\n225 1\n1 1 1 1\n1\ns\n0.5\n4a 0 0 0\n\nF\n\n"}, kCrystal},
         {{"full.dat", "/dev/full"}}, "", {"Error writing file", "full.dat"}, 1, "", kTables},
        {"CoordinationFillConfigurationOfAnotherKind", "CoordinationFill", {"answers"},
         {{"answers.par", "bad\n1 2\n3.2 6\n1\n3\n5\nF\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"CoordinationFillOutputCannotBeWritten", "CoordinationFill", {"answers"},
         {{"answers.par", "box\n1 2\n3.2 6\n1\n3\n5\nF\nfull\n"}, kCrystal}, {{"full.cfg", "/dev/full"}}, "",
         {"Error writing file", "full.cfg"}, 1, "", {{"HVZP_SEED", "5"}}},
        {"RandomFillConfigurationOfAnotherKind", "RandomFill", {"answers"},
         {{"answers.par", "bad\n1\n5\nF\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"RandomFillOutputCannotBeWritten", "RandomFill", {"answers"}, {{"answers.par", "box\n1\n5\nF\nfull\n"}, kCrystal},
         {{"full.cfg", "/dev/full"}}, "", {"Error writing file", "full.cfg"}, 1, "", {{"HVZP_SEED", "5"}}},
        {"VectorAddConfigurationOfAnotherKind", "VectorAdd", {"answers"},
         {{"answers.par", "bad\n1\n1\nF\n1 0 0\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        {"VectorAddOutputCannotBeWritten", "VectorAdd", {"answers"},
         {{"answers.par", "box\n1\n1\nF\n1 0 0\nfull\n"}, kCrystal}, {{"full.cfg", "/dev/full"}}, "",
         {"Error writing file", "full.cfg"}},
        {"ThermalJitterConfigurationOfAnotherKind", "ThermalJitter", {"answers"},
         {{"answers.par", "bad\n0.01 0.01\nout\n"}, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format"}},
        // ---- (UsefulData)
        {"SymmetryWriterOutputCannotBeWritten", "SymmetryWriter", {}, {{"in.dat", "@Tables/spacegroups.dat"}},
         {{"full.dat", "/dev/full"}}, "in.dat\nfull.dat\n", {"Error writing file", "full.dat"}, 1, "",
         {{"HVZPBATCH", "TRUE"}}},
        {"SymmetryBuildTableOfAnotherKind", "SymmetryBuild", {}, {{"tab/spacegroups.dat", "garbage\n"}}, {},
         "out\nP21/c\n14 1\n1 4 5\n", {"spacegroups.dat"}, 1, "", {{"HVZPBATCH", "TRUE"}, {"HVZP_TABLES", "tab/"}}},
        {"SymmetryBuildWordForANumber", "SymmetryBuild", {}, {}, {}, "out\nP21/c\nx 1\n",
         {"\"Space group no. and setting >\""}, 1, "", {{"HVZPBATCH", "TRUE"}, {"HVZP_TABLES", kTablesPath}}},
        {"SymmetryBuildOutputCannotBeWritten", "SymmetryBuild", {}, {}, {{"full.dat", "/dev/full"}},
         "full\nP21/c\n14 1\n1 4 5\n1 0 0 0\n3 0 0.5 0.5\n25 0 0 0\n27 0 .5 .5\n(x,y,z)\n(1/2,0,1/2)\n"
         "(0,0,1/2)\n(1/2,0,0)\n(0,0,0)\n",
         {"Error writing file", "full.dat"}, 1, "", {{"HVZPBATCH", "TRUE"}, {"HVZP_TABLES", kTablesPath}}},
        {"ConstantFillWordForAValue", "ConstantFill", {}, {{"in", kDataSpectrum}}, {}, "in\nlots\n",
         {"\"Constant value :\""}},
        {"ErrorColumnMissingInput", "ErrorColumn", {}, {}, {}, "nothere\n2\nout\n", {"nothere"}},
        {"ErrorColumnOutputOnAFullDevice", "ErrorColumn", {}, {{"in", kDataSpectrum}}, {{"full", "/dev/full"}},
         "in\n2\nfull\n", {"Output file full exists already: it is not replaced"}},
        {"ColumnMultiplyWordForAFileCount", "ColumnMultiply", {}, {}, {}, "two\n", {"\"No. of files :\""}},
        {"ColumnSpreadMissingInput", "ColumnSpread", {}, {}, {}, "nothere\nout\n", {"nothere"}},
        {"ColumnSpreadNoOutputNamed", "ColumnSpread", {}, {{"in", kDataSpectrum}}, {}, "in\n\n",
         {"No output file named"}},
        {"ColumnSpreadOutputOnAFullDevice", "ColumnSpread", {}, {{"in", kDataSpectrum}}, {{"full", "/dev/full"}},
         "in\nfull\n", {"Output file full exists already: it is not replaced"}},
        {"XrayFactorsOutputCannotBeWritten", "XrayFactors", {}, {{"d.dat", kDataSpectrum}}, {{"full.dat", "/dev/full"}},
         "1\nF\n1\n1 0 0 0 0 0 0 0 0 0 0\nd\n1\nfull\n", {"Error writing file", "full.dat"}},
        {"MagneticFactorsOutputCannotBeWritten", "MagneticFactors", {}, {{"d", kDataSpectrum}}, {{"full", "/dev/full"}},
         "d\n1\n1\n1 0 0 0 0 0 0\nfull\n", {"Error writing file", "full"}},
        {"TofToQOutputCannotBeWritten", "TofToQ", {}, {{"d.dat", kDataSpectrum}}, {{"full.dat", "/dev/full"}},
         "d\nfull\n5000 0\nT\n0\n0\n", {"Error writing file", "full.dat"}},
        {"AngleToQMissingInput", "AngleToQ", {}, {}, {}, "missing\nout\n1\nT\n0\n0\n", {"missing.dat"}},
        {"AngleToQOutputCannotBeWritten", "AngleToQ", {}, {{"d.dat", "2\n a\n10 1\n170 2\n"}},
         {{"full.dat", "/dev/full"}}, "d\nfull\n1\nT\n0\n0\n", {"Error writing file", "full.dat"}},
        {"SumAverageOutputIsTheInput", "SumAverage", {}, {{"d.gsv", "1 1\n2 0\n1 2 3\n"}}, {}, "d\nd.gsv\n",
         {"replace"}},
        {"SumAverageOutputCannotBeWritten", "SumAverage", {}, {{"d.gsv", "1 1\n2 0\n1 2 3\n"}},
         {{"full.gav", "/dev/full"}}, "d\nfull\n", {"Error writing file", "full.gav"}},
        {"LogDigestOutputCannotBeWritten", "LogDigest", {}, {{"w.log", " Coding of summaries\n A\n Coding end\n"}},
         {{"full.rlg", "/dev/full"}}, "w\nfull\n\n", {"Error writing file", "full.rlg"}},
        {"RefineExportOutputCannotBeWritten", "RefineExport", {}, {{"d", kDataSpectrum}}, {{"full", "/dev/full"}},
         "DATA\n0\nd\nfull\n1\n", {"Error writing file", "full"}},
        {"FlightDivideOutputCannotBeWritten", "FlightDivide", {}, {{"t5.dat", "a\nb\nc\nd\n0 1 1\n4 9\n"}},
         {{"full.dat", "/dev/full"}}, "5\nt5\nfull\n", {"Error writing file", "full.dat"}},
        // ---- (reduction)
        {"RawGatherOutputCannotBeWritten", "RawGather", {"run", "full.sum"},
         {{"cal.prm", rawruns::CalibrationText({})}, {"run01.raw", rawruns::RawRunText({}, 12)},
          {"run02.raw", rawruns::RawRunText({}, 12)}},
         {{"full.sum", "/dev/full"}}, "", {"Error writing file", "full.sum"}, 1, "", kVexaRun},
        {"T3X5GatherMissingRun", "T3X5Gather", {"nothere.raw", "out.pre"}, {{"cal.prm", ThreeDetectorCalibration()}},
         {}, "", {"nothere"}, 1, "", kT3X5Run},
        {"T3X5GatherOutputCannotBeWritten", "T3X5Gather", {"scan.raw", "full.pre"},
         {{"cal.prm", ThreeDetectorCalibration()}, {"scan.raw", rawruns::StepScan()}}, {{"full.sq", "/dev/full"}}, "",
         {"Error writing file", "full.sq"}, 1, "", kT3X5Run},
        {"SwitchboardWorkDirFileOnAFullDevice", "Switchboard", {},
         {{"HVZP_logicals.ini",
           "HVZP_FORMAT=TEXT\nVEXA_CAL_CUR=/c\nVEXA_RAW=/r/\nT3X5_CAL_CUR=/c\nT3X5_RAW=/r/\nNXSECTION=/n\n"
           "MXSECTION=/m\nXXSECTION=/x\nDOUBLESCATTERING=/d\nHVZP_TABLES=/t/\nHVZP_TEMPLATES=/t/\n"
           "HVZP_DOCUMENTATION=/d/\nUSER_PROGRAMS=/u/\nPGPLOT_FONT=/f\nPGPLOT_DEV=/NULL\nEDIT=/bin/true\n"
           "ACROBAT=/bin/true\n"}},
         {{"Switchboard.ini", "/dev/full"}}, "\nEXIT\n", {"Sorry, can't write to ", "Switchboard.ini"}},
        // ---- (UsefulPlot: the files read before a device opens)
        {"FactorViewerMissingFile", "FactorViewer", {}, {}, {}, "nothere\n", {"No such file nothere.sq1"}, 1, "",
         kPlotRun},
        {"BankViewerMalformedFile", "BankViewer", {}, {{"bad.pre", "ab\n"}}, {}, "bad\n",
         {"No data block in file bad.pre"}, 1, "", kPlotRun},
        {"ReducedViewerMalformedFile", "ReducedViewer", {}, {{"bad.fq", "x\n"}}, {}, "bad.fq\nD\n",
         {"line 1 of bad.fq", "Error reading file bad.fq"}, 1, "", kPlotRun},
        {"ReducedViewerFormatNeverValid", "ReducedViewer", {}, {{"bad.fq", "x\n"}}, {}, "bad.fq\nZ\n",
         {"End of input at the question \"Format? G(ENIE)/T(EXT)/D(ATA) >\""}, 1, "", kPlotRun},
        {"VanRatioWordForAScaleFactor", "VanRatio", {}, {{"cal.prm", rawruns::CalibrationText({})}}, {}, "cal\ns\nlots\n",
         {"Cannot read the answer \"lots\"", "End of input at the question \"Enter scale factor\""}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        // ---- (UsefulPlot: programs that open the screen first, on a private X server)
        {"CurveViewerMissingFile", "CurveViewer", {}, {}, {}, "nothere.grs\n",
         {"Cannot read the plot file nothere.grs", "End of input at the question \"File to plot"}, 1, "", kScreenRun},
        {"CurveViewerFileWithoutPlots", "CurveViewer", {}, {{"bad.grs", "garbage\n"}}, {}, "bad.grs\n",
         {"No plots in the plot file bad.grs", "End of input at the question \"File to plot"}, 1, "", kScreenRun},
        {"CurveViewerHardcopyCannotBeWritten", "CurveViewer", {}, {{"three.grs", kThreePoints}},
         {{"full.png", "/dev/full"}}, "three.grs\nF\nT\nfull.png/png\nF\nF\n\n",
         {"Error writing file full.png (No space left on device)", "PGPLOT device error"}, 1, "", kScreenRun},
        {"PeakShaperMissingFile", "PeakShaper", {}, {}, {}, "nothere\n",
         {"No such file nothere", "End of input at the question \"Input file (0 to quit) >\""}, 1, "", kScreenRun},
        {"PeakShaperMalformedFile", "PeakShaper", {}, {{"bad.grs", "garbage\n"}}, {}, "bad.grs\nout\n",
         {"The file bad.grs is in no spectrum format and holds no CURVES or PLOTS line"}, 1, "", kScreenRun},
        {"VanRatioOutputCannotBeWritten", "VanRatio", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"s.SUM", SummedRuns("10", "0.3")}, {"v.SUM", SummedRuns("5", "0.4")}},
         {{"full.DAT", "/dev/full"}}, "cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nfull\n", {"Error writing file", "full.DAT"},
         1, "", {{"HVZP_FORMAT", "TEXT"}}},
        {"VanLevelOutputCannotBeWritten", "VanLevel", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"van.SUM", SummedRuns("5", "0.4")}}, {{"van.SUMS", "/dev/full"}},
         "cal\n\nvan\n\n\n\n", {"Error writing file", "van.SUMS"}, 1, "", {{"HVZP_FORMAT", "TEXT"}}},
        {"BankFlattenOutputCannotBeWritten", "BankFlatten", {},
         {{"cal.prm", TwoDetectorCalibration()}, {"flat.dat", TextBlocks(2, 601, 40, 0.1, "100", "0.5")}},
         {{"flat.PRE", "/dev/full"}}, "cal\n\nflat.dat\n\n\n", {"Error writing file", "flat.PRE"}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverScaleOutputCannotBeWritten", "CoverScale", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"up.SUM", SummedRuns("2", "0.1")},
          {"mid.SUM", SummedRuns("2", "0.1")}, {"down.SUM", SummedRuns("2", "0.1")}},
         {{"full.DAT", "/dev/full"}}, "cal\nup\n\nmid\n\ndown\n\n\nfull\n", {"Error writing file", "full.DAT"}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        // ---- (UsefulPlot: answers and pictures after the screen opens, on a private X server)
        {"BankViewerWordForALogical", "BankViewer", {}, {{"bank.pre", TextBlocks(12, 3, 1, 1, "1", "0.1")}}, {},
         "bank\nmaybe\n", {"Cannot read the answer to \"Change limits? (T/F) >\": cannot read 'maybe' as T or F"}, 1,
         "", kScreenRun},
        {"BankViewerHardcopyCannotBeWritten", "BankViewer", {}, {{"bank.pre", TextBlocks(12, 3, 1, 1, "1", "0.1")}},
         {{"full.png", "/dev/full"}}, "bank\nF\nT\nfull.png/png\n",
         {"Output to full.png", "Error writing file full.png (No space left on device)", "PGPLOT device error"}, 1, "",
         kScreenRun},
        {"FactorViewerWordForALogical", "FactorViewer", {},
         {{"set.sq1", TextBlocks(1, 3, 1, 1, "1", "0.1")}, {"set.sq2", TextBlocks(1, 3, 1, 1, "2", "0.1")},
          {"set.sq3", TextBlocks(1, 3, 1, 1, "3", "0.1")}},
         {}, "set\nmaybe\n", {"Cannot read the answer to \"Change limits? [T/F] >\": cannot read 'maybe' as T or F"},
         1, "", kScreenRun},
        {"FactorViewerPostScriptCannotBeWritten", "FactorViewer", {},
         {{"set.sq1", TextBlocks(1, 3, 1, 1, "1", "0.1")}, {"set.sq2", TextBlocks(1, 3, 1, 1, "2", "0.1")},
          {"set.sq3", TextBlocks(1, 3, 1, 1, "3", "0.1")}},
         {{"full.ps", "/dev/full"}}, "set\nF\nT\nfull/CPS\n",
         {"Output to full.ps", "Error writing file full.ps (No space left on device)", "PGPLOT device error"}, 1, "",
         kScreenRun},
        {"ReducedViewerHardcopyCannotBeWritten", "ReducedViewer", {}, {{"r.fq", TextBlocks(1, 3, 1, 1, "1", "0.1")}},
         {{"full.png", "/dev/full"}}, "r.fq\nT\nF\nT\nfull.png/png\n",
         {"Output to full.png", "Error writing file full.png (No space left on device)", "PGPLOT device error"}, 1, "",
         kScreenRun},
        // ---- CoverFit: the fitted profiles go to a full device; the mask parameter file is one
        {"CoverFitFittedProfilesCannotBeWritten", "CoverFit", {},
         {{"full.MSK", kOneDetectorMask}, {"full.DAT", TextBlocks(1, 100, 1.5, 2, "1", "0.1")}},
         {{"full.FIT", "/dev/full"}}, "full\n\n", {"Error writing file", "full.FIT"}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverFitParameterFileOnAFullDevice", "CoverFit", {}, {{"full.DAT", TextBlocks(1, 100, 1.5, 2, "1", "0.1")}},
         {{"full.MSK", "/dev/full"}}, "full\n\n", {"Mask parameter file full.MSK is not a plain file"}, 1, "",
         {{"HVZP_FORMAT", "TEXT"}}},
        // ---- CellScope: the files its commands read and write (the first command from the
        // command-line words; every opened file's folder, here none, goes to CellScope.ini)
        {"CellScopeConfigurationWithTooManyRows", "CellScope", {"OPEN", "big.cfg"},
         {{"big.cfg", kViewerHeader + " 30001 molecules\n"}, kViewerSettings}, {}, "",
         {"Reading file: big.cfg", "Error: MAXATOMS to small in ReadConfig"}, 1, "", kViewerRun},
        {"CellScopeCommandFileOpensAMalformedConfiguration", "CellScope", {},
         {{"load.com", "OPEN two.cfg\nEXIT\n"},
          {"two.cfg", kViewerHeader + " 2 molecules\n 1 types\n 2 sites\n 0 Euler\n\n\n\n 5 0 0\n 0 5 0\n 0 0 5\n\n"
                      " 2 molecules of type 1\n 2 sites\n 0 0 0\n 0.5 0 0\n\n 0 0 0\n 0.2 0 0\n"},
          kViewerSettings},
         {}, "@load\n", {"Reading file: two.cfg", "Error: MAXSITES to small in ReadConfig"}, 1, "", kViewerRun},
        {"CellScopeSettingsFileCannotBeWritten", "CellScope", {"OPEN", "one.cfg"}, {{"one.cfg", kOneType}},
         {{"CellScope.ini", "/dev/full"}}, "", {"Error writing file", "CellScope.ini"}, 1, "", kViewerRun},
        {"CellScopePictureCannotBeWritten", "CellScope", {},
         {{"one.cfg", kOneType}, kViewerSettings}, {{"full.png", "/dev/full"}},
         "OPEN one.cfg\nPRINT full.png/png\nPLOT\nEXIT\n", {"Error writing file full.png"}, 1, "", kViewerRun},
        {"CellScopePageTooLargeForThePicture", "CellScope", {}, {{"one.cfg", kOneType}, kViewerSettings}, {},
         "OPEN one.cfg\nPAGE 35 35\nPRINT big.png/png\nPLOT\nEXIT\n",
         {"Sorry, the software buffer is too small !", "The picture big.png is not written", "largest page that fits"},
         1, "", kViewerRun},
        {"CellScopeHistogramPageTooLargeKeepsTheOldPicture", "CellScope", {},
         {{"h.g3d", "A grid\n 4 0 0\n 0 4 0\n 0 0 4\n 3 3 3\n" + [] {
                      // The grid file needs one value for each point, and the header above
                      // announces 3 3 3. The lambda runs on the spot, so the finished text becomes
                      // part of the row's file content. The grid has to be complete: the row is
                      // about the page size, and a short file would stop the program while
                      // reading.
                      std::string values;
                      // 27 is 3 * 3 * 3, so it must change together with the header's last line.
                      // The values 1 to 27 go one to a line, which gives the histogram a range of
                      // different heights.
                      for (int k = 1; k <= 27; ++k) values += " " + std::to_string(k) + "\n";
                      // The result is appended to the header and becomes h.g3d. The row's big.ps,
                      // with its text "old picture", is an input as well, so the comparison of the
                      // inputs at the end of the test shows whether the old picture survived.
                      return values;
                  }()},
          {"big.ps", "old picture"},
          kViewerSettings},
         {}, "HOPEN h.g3d\nPAGE 50 40\nPRINT big/CPS\nHDPLOT\nEXIT\n",
         {"Sorry, the software buffer is too small !", "The picture big.ps is not written"}, 1, "", kViewerRun},
        {"PeakShaperReportCannotBeWritten", "PeakShaper", {}, {{"peak.txt", PeakSpectrum()}},
         {{"full.dat", "/dev/full"}}, "peak.txt\nfull\nF\nT\n0\n", {"Error writing file full.dat"}, 1, "",
         kScreenRun, PeakMarkingDriver()},
        // ---- HVZP_FORMAT naming no format: the reduction programs say so at their first spectrum
        {"VanRatioFormatNamedByItsStart", "VanRatio", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"s.SUM", SummedRuns("10", "0.3")}, {"v.SUM", SummedRuns("5", "0.4")}},
         {}, "cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nout\n",
         {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): 'TEXTX'"}, 1, "", {{"HVZP_FORMAT", "TEXTX"}}},
        {"VanLevelFormatNotDefined", "VanLevel", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"van.SUM", SummedRuns("5", "0.4")}}, {}, "cal\n\nvan\n\n\n\n",
         {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): it is not defined"}, 1, "",
         {{"HVZP_FORMAT", ""}}},
        {"BankFlattenFormatInLowerCase", "BankFlatten", {},
         {{"cal.prm", TwoDetectorCalibration()}, {"flat.dat", TextBlocks(2, 601, 40, 0.1, "100", "0.5")}}, {},
         "cal\n\nflat.dat\n\n\n", {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): 'text'"}, 1, "",
         {{"HVZP_FORMAT", "text"}}},
        {"CoverScaleFormatWithAWordAfterIt", "CoverScale", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"up.SUM", SummedRuns("2", "0.1")},
          {"mid.SUM", SummedRuns("2", "0.1")}, {"down.SUM", SummedRuns("2", "0.1")}},
         {}, "cal\nup\n\nmid\n\ndown\n\n\nout\n",
         {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): 'TEXTFILE'"}, 1, "",
         {{"HVZP_FORMAT", "TEXTFILE"}}},
        // ---- no Infinity or NaN as a result: the offending value is refused
        {"VanRatioErrorBeyondTheLargestCount", "VanRatio", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"s.SUM", SummedRuns("10", "-1e30")}, {"v.SUM", SummedRuns("5", "0.4")}},
         {}, "cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nout\n",
         {"Block 1 of file s.SUM, point 1: the error -1e+30 lies beyond +-1e18"}, 1, "", {{"HVZP_FORMAT", "TEXT"}}},
        {"CoverScaleErrorBeyondTheLargestCount", "CoverScale", {},
         {{"cal.prm", rawruns::CalibrationText({})}, {"up.SUM", SummedRuns("2", "-1e30")},
          {"mid.SUM", SummedRuns("2", "0.1")}, {"down.SUM", SummedRuns("2", "0.1")}},
         {}, "cal\nup\n\nmid\n\ndown\n\n\nout\n", {"of file up.SUM, point 1: the error -1e+30 lies beyond +-1e18"}, 1,
         "", {{"HVZP_FORMAT", "TEXT"}}},
        {"SpinPairsNegativeMinimumOfPairs", "SpinPairs", {"answers"}, {{"answers.par", "0.1 5\nF\n1\n1 1\n-1\n"}}, {},
         "", {"The answer to \"Minimum no. of pairs in bin\" must be 0 or more (given -1)"}},
        {"SpinModulesSpinBeyondTheLargest", "SpinModules", {"answers"},
         {{"answers.par", "10\ngen\n1\n1\nhuge\nout\n"}, {"huge.scfg", kHugeSpin}}, {}, "",
         {"Spin 2 of huge.scfg has the component -1e+30"}},
        {"SublatticeMomentsSpinBeyondTheLargest", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nF\nout\n1\n1\nhuge\n"}, {"huge.scfg", kHugeSpin}}, {}, "",
         {"Spin 2 of huge.scfg has the component -1e+30"}},
        // ---- a line without end: every program's answers are bounded
        {"PairStatsAnswerLinePastTheBound", "PairStats", {}, {}, {}, std::string((1 << 20) + 2, '0'),
         {"A line of standard input is longer than 1048576 characters"}},
        // ---- Supercell, SpinSupercell, WeightedMerge, ValenceMap: answered counts whose
        // product wraps in 64 bits (2^21 cubed)
        {"SupercellCellProductPast64Bits", "Supercell", {"answers"},
         {{"answers.par", "box\n2097152 2097152 2097152\nout\n"}, kCrystal}, {}, "",
         {"The numbers of cells per edge 2097152 2097152 2097152"}},
        {"SpinSupercellCellProductPast64Bits", "SpinSupercell", {"answers"},
         {{"answers.par", "mn\n2097152 2097152 2097152\nout\n"}, kSpins}, {}, "",
         {"The numbers of cells per edge 2097152 2097152 2097152"}},
        {"WeightedMergeCellProductPast64Bits", "WeightedMerge", {"answers"},
         {{"answers.par", "1\nbox\n1\n2097152 2097152 2097152\nout\n"}, kCrystal}, {}, "",
         {"The numbers of cells along each edge 2097152 2097152 2097152"}},
        {"ValenceMapPointProductPast64Bits", "ValenceMap", {"answers"},
         {{"answers.par", "3.5\n0 0 0\n\n2097152 2097152 2097152\n"}}, {}, "",
         {"Too many grid points", "2097152 2097152 2097152"}},
        // ---- SpinMoments, SpinShift, RawGather, T3X5Gather: a member of a series that is
        // missing from a set, or there but not readable
        {"SpinMomentsSecondMemberMissing", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n1 1\n1\nS\nF\n1\n2\nmn\nmn\nout\n"},
          {"mn.cfg1", "@Examples/mnlat.cfg1"}, {"mn.cfg2", "@Examples/mnlat.cfg1"}, {"mn.scfg1", "@Examples/mnlat.scfg1"}},
         {}, "", {"Error reading configurations: no file mn.scfg2"}},
        {"SpinShiftLaterMemberIsALinkToADevice", "SpinShift", {"answers"},
         {{"answers.par", "moves\n1\n3\nmn\n"}, {"mn.scfg1", "@Examples/mnlat.scfg1"}}, {{"mn.scfg2", "/dev/null"}},
         "", {"Cannot open configuration file mn.scfg2 (not a plain file)"}},
        {"RawGatherRunIsALinkToADevice", "RawGather", {"run", "out.sum"},
         {{"cal.prm", rawruns::CalibrationText({})}, {"run01.raw", rawruns::RawRunText({}, 12)},
          {"run02.raw", rawruns::RawRunText({}, 12)}},
         {{"run03.raw", "/dev/null"}}, "", {"Cannot read raw run run03.raw (not a plain file)"}, 1, "", kVexaRun},
        {"T3X5GatherRunIsALinkToADevice", "T3X5Gather", {"device.raw", "out.pre"},
         {{"cal.prm", ThreeDetectorCalibration()}}, {{"device.raw", "/dev/null"}}, "",
         {"Cannot read raw file device", "(not a plain file)"}, 1, "", kT3X5Run},
        // ---- values that a fixed field of the output cannot hold (it would be filled with
        // asterisks, or Infinity written), refused where they enter or named where they overflow
        {"XrayFactorsWeightOverflows", "XrayFactors", {}, {{"d.dat", kDataSpectrum}}, {},
         "1\nF\n1\n3e38 0 0 0 0 0 0 0 0 0 0\nd\n1\nout\n",
         {"At Q = 1 (row 1 of d.dat) the weight of types 1 and 1 overflows"}},
        {"XrayFactorsConcentrationBeyondTheField", "XrayFactors", {}, {{"d.dat", kDataSpectrum}}, {},
         "1\nF\n2147483648\n1 0 0 0 0 0 0 0 0 0 0\nd\n1\nout\n",
         {"the weight of types 1 and 1 is 4.61169e+18, more than the output's field F13.6 can hold"}},
        {"MagneticFactorsTermOverflows", "MagneticFactors", {}, {{"d", kDataSpectrum}}, {},
         "d\n1\n1\n-1e30 0 0 0 0 0 0\nout\n", {"At Q = 1 (row 1 of d) the paramagnetic scattering overflows"}},
        {"RefineExportNegativeCountNoFactorFits", "RefineExport", {}, {{"d", "2\n t\n1 -1e30 3\n2 2 3\n"}}, {},
         "DATAE\n0\nd\nout\n1\n", {"Error: y values too large", "\"Scale factor >\""}},
        {"RefineExportFirstXBeyondItsField", "RefineExport", {}, {{"d", "2\n t\n-1e30 2 3\n2 2 3\n"}}, {},
         "DATAE\n0\nd\nout\n1\n", {"d: the first x -1e+30 is more than the field F10.2"}},
        {"ColumnSpreadValueBeyondItsField", "ColumnSpread", {}, {{"in", "2\nt\n1 2\n3 -1e30\n"}}, {}, "in\nout\n",
         {"Input file in, line 4: row 2 holds -1e+30"}},
        {"SpinMomentsSpinBeyondTheLargest", "SpinMoments", {"answers"},
         {{"answers.par", "0.1 5\n1\n1 1\n1\nS\nF\n1\n1\none\nhuge\nout\n"}, {"one.cfg", kOneType},
          {"huge.scfg", kHugeSpin}},
         {}, "", {"Spin 2 of huge.scfg has the component -1e+30"}},
        {"SymmetryBuildGroupNumberBeyondItsField", "SymmetryBuild", {}, {}, {}, "out\nP21/c\n2147483647 1\n",
         {"Space group no. 2147483647 and setting 1"}, 1, "", {{"HVZPBATCH", "TRUE"}, {"HVZP_TABLES", kTablesPath}}},
        {"RawGatherMonitorBeyondTheRunLog", "RawGather", {"run", "out.sum"},
         {{"cal.prm", rawruns::CalibrationText({})}, {"run01.raw", [] {
              // Starts from the defaults of RunSpec and changes a single member, so the monitor
              // count is the only thing in this run that differs from the runs of the other
              // RawGather rows.
              rawruns::RunSpec run;
              // This is 2 to the power 31, which a float holds exactly. It has ten digits, while
              // the eight columns of the run log end at 99999999. It is also one more than the
              // largest 32-bit signed integer, so the count has to be refused as a float, before a
              // conversion to int.
              run.monitor = 2147483648.0f;
              // Uses the same second argument, 12, as the other raw runs of the table, so that the
              // text differs from a good run only in its monitor record. The expected message
              // points at record 3 of run01.raw.
              return rawruns::RawRunText(run, 12);
          }()}},
         {}, "", {"run01.raw: record 3", "the monitor count is more than the run log's 8 columns can hold"}, 1, "",
         kVexaRun},
        // ---- memory that runs out: the answer that needed it is named
        {"SupercellCellsBeyondTheMemory", "Supercell", {"answers"}, {{"answers.par", "box\n100 100 100\nout\n"}, kCrystal},
         {}, "",
         {"Not enough memory for the numbers of cells per edge 100 100 100: the supercell of 512000000 molecules "
          "needs 5.7 GB"},
         1, kAddressSanitizer ? "the address sanitizer reserves more address space than the limit" : "", {}, "", {},
         512ull << 20},

        // ---- SpeciesEditor: a file it cannot use within the session is answered and the
        // session asks for the next action; only the end of the answers ends it
        {"SpeciesEditorMergeFileMissing", "SpeciesEditor", {"answers"}, {{"answers.par", "box\nm\nnothere\n"}, kCrystal},
         {}, "", {" Cannot open input file nothere.cfg\n", "ends before the question \"Select action"}},
        {"SpeciesEditorNewConfigurationOfAnotherKind", "SpeciesEditor", {"answers"},
         {{"answers.par", "box\nn\nbad\n"}, kCrystal, {"bad.cfg", "garbage\n"}}, {}, "",
         {"Configuration file has wrong format", "ends before the question \"Select action"}},
        {"SpeciesEditorWordForANumberInTheParameterFile", "SpeciesEditor", {"answers"},
         {{"answers.par", "box\nt\nsome\n"}, kCrystal}, {}, "", {"Cannot read the answer to \"Atom type >\""}},

        // ---- reports that grow set by set: a stop in set 2 keeps set 1 and says so
        {"SpinModulesStopInTheSecondSet", "SpinModules", {"answers"},
         {{"answers.par", "10\ngen\n2\n1\nmn\nset1\n1\nmissing\n"}, kSpins}, {}, "",
         {" Error reading configurations", " gen.mod keeps the results of 1 of the 2 sets\n"}, 1, "", {}, "",
         {{"gen.mod", " Spin module results\n"}, {"set1.mod", "PLOTS"}}},
        {"SublatticeMomentsStopInTheSecondSet", "SublatticeMoments", {"answers"},
         {{"answers.par", "0\nF\nout\n2\n1\nmn\n1\nmissing\n"}, kSpins}, {}, "",
         {" Error reading configurations", " out.mut keeps the results of 1 of the 2 sets\n"}, 1, "", {}, "",
         {{"out.mut", ""}}},
        {"SpinNeighboursStopInTheSecondSet", "SpinNeighbours", {"answers"},
         {{"answers.par", "1\n1 1\n0.5 1.1\n10\n0\nrun\n2\n1\nmn\nmn\nset\n1\nmn\nmissing\n"}, kSpinAtoms, kSpins},
         {}, "", {" Error reading configurations", " run.spn keeps the results of 1 of the 2 sets\n"}, 1, "", {}, "",
         {{"run.spn", "Types <cos>"}, {"set.spn", ""}}},
        {"PartialPeaksStopInTheSecondSet", "PartialPeaks", {"answers"},
         {{"answers.par", kPartialPeaksStart + "out\n2\n1\nbox\n1\nmissing\n"}, kCrystal}, {}, "",
         {" Error reading configurations", " out.dat keeps the results of 1 of the 2 sets\n"}, 1, "", {}, "",
         {{"out.dat", "PLOTS"}}},
        {"AtomShiftStopInTheSecondSet", "AtomShift", {"answers"},
         {{"answers.par", "moves\n2\n2\nbox\nbox\n2\nnothere\n"}, kCrystal}, {}, "",
         {" Error reading configurations: no file nothere.cfg", " moves.avm keeps the results of 1 of the 2 sets\n"},
         1, "", {}, "", {{"moves.avm", " Processing box.cfg\n"}}},
        {"SpinShiftStopInTheSecondSet", "SpinShift", {"answers"},
         {{"answers.par", "moves\n2\n2\nmn\nmn\n2\nnothere\n"}, kSpins}, {}, "",
         {"Cannot open configuration file nothere.scfg", " moves.avr keeps the results of 1 of the 2 sets\n"}, 1, "",
         {}, "", {{"moves.avr", " Processing mn.scfg\n"}}},
    };
}

// Takes a picture of the folder as a set of names, sub-folders and their content included. The
// test makes one before and one after the run and compares them, which finds new as well as
// vanished files. Contents are not looked at here; the test compares those of the inputs
// separately.
std::set<std::string> Listing(const fs::path& directory)
{
    // A set, because the order in which a directory is read is not defined and may differ between
    // the two listings. Two sets with the same names are equal in whatever order they were filled.
    std::set<std::string> names;
    // fs::relative resolves symbolic links before it forms the path. A link to /dev/full is
    // therefore entered under a path that leads to the device, not under its own name. Both
    // listings do this alike, so an untouched link compares equal, while a link replaced by a
    // plain file changes its entry to the file's name. The iterator does not descend into linked
    // folders. Folders are entries of their own, so an empty folder left behind is noticed too.
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.insert(fs::relative(entry.path(), directory).string());
    // A folder without entries gives an empty set. That is the normal starting point for the rows
    // that lay out neither files nor links, and for them an empty set must come back after the run
    // unless the row names kept files.
    return names;
}

// Test names and failure messages show the row by its name.
void PrintTo(const ErrorPath& row, std::ostream* out) { *out << row.name; }

// Carries nothing but the row. All state of a test lives in the test's body, so rows cannot
// influence each other through the fixture and can run in any order or alone.
class ErrorPaths : public testing::TestWithParam<ErrorPath> {};

// Goes through five stages: lay out the files and links, list the folder, start the driver if
// there is one, run the program, and check. The listing has to come after the layout and before
// the run. The layout uses ASSERT, since a run on an incomplete folder says nothing about the
// program. The checks use EXPECT, so that one run reports a wrong status, a missing message and a
// leftover file together.
TEST_P(ErrorPaths, StopWithAMessageAndLeaveNothingBehind)
{
    // A reference is enough: GoogleTest owns the row and keeps it for as long as the test runs.
    // The row is constant, so whatever has to be adapted, such as the environment, is copied
    // first.
    const ErrorPath& row = GetParam();
    // Each row has a folder to itself. The program runs in it, so relative names in the answers,
    // such as nofolder/out, refer to it, and the comparison of the listings sees only what this
    // one run did.
    TempDirectory dir;
    // Keeps each input under its name with the text that was really written. For a row that refers
    // to an example this is the content of the example and not the "@path", so the final
    // comparison needs no second look at the repository.
    std::vector<std::pair<std::string, std::string>> inputs;
    // Files are made before the links, in the order of the row. Names are relative to the row's
    // folder and may contain sub-folders, as tab/spacegroups.dat does.
    for (const auto& [name, content] : row.files) {
        // The first character decides: for "@Examples/nacl.cfg1" the @ is cut off and the rest is
        // read from below HVZP_SOURCE_DIR; any other content is taken literally. A literal content
        // can thus not begin with @. The rule applies to the files only: the "@load" that a
        // CellScope row types at the keyboard and the "@x" of DISPLAY do not pass through here.
        const std::string text =
            content.starts_with("@") ? ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / content.substr(1)) : content;
        // Stops the row when there is no text, which would otherwise let a program fail for the
        // wrong reason on an empty file. The rule holds for literal contents too, so a row cannot
        // ask for an empty input; kViewerSettings uses a single newline for that reason.
        ASSERT_FALSE(text.empty()) << name;
        // Only a name with a folder in it needs this. For tab/spacegroups.dat it makes tab; for a
        // plain name the parent is the row's own folder, which exists already, and
        // create_directories accepts that without an error.
        fs::create_directories((dir / name).parent_path());
        // The file is complete before the program or the driver starts, so neither can meet a
        // half-written input.
        dir.Write(name, text);
        // Remembers only what the row put there as a file. Links are left out on purpose of the
        // later comparison of texts: reading back a device such as /dev/full would not give a text
        // to compare.
        inputs.emplace_back(name, text);
    }
    // The first argument is what the link points to, the second is the link itself. The target
    // need not exist: Switchboard.ini is linked to nowhere/Switchboard.ini, whose folder is
    // missing, so that writing through it fails. A link may not share its name with a file of the
    // row, because create_symlink throws when the name is taken.
    for (const auto& [name, target] : row.links) fs::create_symlink(target, dir / name);
    // Taken after the files and links are in place, so that these count as present from the start.
    // Anything that is missing from this set and appears later must be named in the row's kept
    // list.
    const std::set<std::string> before = Listing(dir.path());

    // Only the rows that ask for the private X server see a display: one inherited from the
    // caller would let the launcher open its window.
    std::map<std::string, std::string> environment = row.environment;
    // emplace adds the entry only when the key is absent, so a row's own DISPLAY, such as the "@x"
    // of kScreenRun, stays as it is. An assignment here would wipe it out and the screen rows
    // would lose their display. For all other rows the empty value removes the variable from the
    // program's environment.
    environment.emplace("DISPLAY", "");
    // The same for the other display system. Clearing DISPLAY alone would leave a way to the
    // caller's screen on a Wayland desktop, and the result of a row would then depend on where the
    // tests are started.
    environment.emplace("WAYLAND_DISPLAY", "");
    // The lookup cannot fail, because the emplace above has made sure that the key is there. That
    // is why display is used without a comparison with end(). Only the exact text "@x" asks for
    // the private server; a row could name a display of its own and it would be passed on
    // unchanged.
    if (auto display = environment.find("DISPLAY"); display->second == "@x") {
        // Writes the server's display name over the "@x" in this test's copy of the settings. The
        // row itself is constant and keeps the mark. The driver below reads the same entry, so the
        // script and the program end up on the same screen.
        display->second = SharedXServer::Display();  // one for the rows that ask for a screen
        // Fails the row instead of passing over it, so a machine without Xvfb shows up as failing
        // screen rows with this explanation. Without the check the program would start with an
        // empty display, and the failure would look like a wrong message of the program.
        ASSERT_FALSE(display->second.empty()) << "no X server (Xvfb) could be started";
    }
    // Stays at -1 for the rows without a driver. The value matters further down: the clean-up acts
    // only on a positive process number.
    pid_t driver = -1;
    // Needed where keys must reach the graphics window itself, since text on standard input does
    // not get there. The PeakShaper row that marks a peak is such a case; the other rows pass
    // through here without starting a second process.
    if (!row.driver.empty()) {
        // The driver has to start before the program, because RunBuiltProgram returns only with
        // the finished run, its status and its output. The script then waits for the window to
        // appear. From here on two processes execute this code, and the value of driver tells them
        // apart: 0 in the child, the child's number in the parent.
        driver = ::fork();
        // The child must not leave this block. If it did, it would go on as a second copy of the
        // test program, with its own checks and its own report. Each way through therefore ends in
        // execl, which replaces the process, or in _exit, which skips the exit handlers and does
        // not write out buffered output that the parent still holds. The child makes a process
        // group of its own, so that the shell and the commands it starts can be ended together.
        if (driver == 0) {
            ::setpgid(0, 0);
            // Puts the script in the same folder as the program, as the row's driver expects. The
            // status 127 is the shell's usual one for a command that could not be run; nothing
            // here evaluates it, it only serves someone who watches the process.
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            // Opened for reading and writing, as the one descriptor takes the place of standard
            // input, output and error. The script then cannot take input meant for the test
            // program, and its messages do not mix with the test report. They also cannot count
            // towards the row's expected messages, which are looked for in the program's output
            // alone.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("DISPLAY", environment.at("DISPLAY").c_str(), 1);
            ::execl("/bin/sh", "sh", "-c", row.driver.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Reached by the parent only, since the child has ended or been replaced by the shell.
        // fork gives -1 when no process could be made; the row stops then, because the program
        // would wait at its cursor for keys that nobody sends.
        ASSERT_GT(driver, 0) << "the driver could not be started";
    }
    // Starts from the defaults of RunOptions, so only the setting that a row can change is touched
    // here.
    RunOptions options;
    // Passed on for each row, with 0 for no limit. SupercellCellsBeyondTheMemory gives 512ull <<
    // 20, which is 536870912 bytes. The supercell it asks for needs 5.7 GB, so the request fails
    // at once on a machine of any size. Under the address sanitizer the same row carries a pending
    // text and goes to the disabled tests.
    options.addressSpaceBytes = row.addressSpaceBytes;
    // Runs the program to its end in the row's folder, with the adapted environment and not the
    // row's own, which may still contain "@x". The keyboard text is all the standard input there
    // is, so a program that asks one question more meets the end of the input instead of waiting.
    // The status and the output that come back are what the checks below work on.
    const ProgramRun run = RunBuiltProgram(row.program, row.arguments, row.keyboard, dir.path(), environment, options);
    // The clean-up comes before the checks, so that it happens whatever they find. The script must
    // not outlive its program: it would go on sending keys to a display that later rows share. The
    // minus sign addresses the whole process group, and waitpid then collects the ended child so
    // that no dead entry remains. The guard is needed, as the -1 of a row without a driver would
    // turn into process 1.
    if (driver > 0) {
        ::kill(-driver, SIGKILL);
        ::waitpid(driver, nullptr, 0);
    }

    // Compares the exact status and prints the program's output when it differs. The output is
    // usually the quickest way to see at which question or file the program really stopped.
    EXPECT_EQ(run.status, row.status) << run.output;
    // Seems to repeat the line above, but guards the table itself: a row with status 0 by mistake
    // would satisfy the first comparison and fails here. An error path has to end with an error in
    // every row.
    EXPECT_NE(run.status, 0);
    // Each fragment is searched for on its own, anywhere in the output; neither the order nor the
    // number of occurrences is checked. Fragments are kept short where wording around them may
    // vary, and carry a newline where the end of the line matters, as in " gen.mod keeps the
    // results of 1 of the 2 sets\n". An empty list would check nothing, so a row should name at
    // least one.
    for (const std::string& message : row.messages)
        EXPECT_NE(run.output.find(message), std::string::npos) << "expected \"" << message << "\" in:\n" << run.output;
    // Starts from the folder as it was before the run. For the rows without kept files this is the
    // whole expectation: the program may not add, remove or rename anything.
    std::set<std::string> expected = before;
    // Handles the stops that leave finished work on purpose. SpinModulesStopInTheSecondSet, for
    // example, fails in set 2 and must still leave gen.mod and set1.mod, each with a piece of text
    // that shows it was really written.
    for (const auto& [name, fragment] : row.kept) {
        // Added to the expectation before it is known whether the file exists. A kept file that is
        // missing thus makes the comparison of the listings fail below. The set ignores a name
        // that is already in it, so a row may also name a file that was there before.
        expected.insert(name);
        // Only an existing file is opened. A missing one is left to the comparison of the
        // listings, which reports it by name, so it does not fail a second time here on its text.
        if (fs::exists(dir / name)) {
            // A plain search for the fragment. An empty fragment is found at position 0 of any
            // text, even an empty one, so it checks only that the file exists; out.mut and set.spn
            // are used that way. The full text is printed on a failure.
            EXPECT_NE(dir.Read(name).find(fragment), std::string::npos) << name << " holds:\n" << dir.Read(name);
        }
    }
    // Demands equality in both directions. A half-written output, a temporary file or a new folder
    // makes the second listing larger; a deleted input or a missing kept file makes it smaller; a
    // link turned into a plain file changes an entry. The names alone decide here, so an input
    // overwritten in place passes this line and is caught by the last check.
    EXPECT_EQ(Listing(dir.path()), expected) << "files were left behind or removed";
    // A device behind a link is written to, never replaced.
    for (const auto& [name, target] : row.links) {
        // Only links to devices are looked at. The link to nowhere/Switchboard.ini leads to no
        // file at all, before or after the run, and has no device to check.
        if (target.starts_with("/dev/")) {
            // Asks about the device itself, /dev/full or /dev/null, and not about the link in the
            // row's folder. A program that writes a new file and moves it to the place the link
            // leads to would turn the device into a plain file, for everything else on the machine
            // too, if it had the rights to do so. The link is covered by the listings.
            EXPECT_TRUE(fs::is_character_file(target)) << target << " was replaced";
        }
    }
    // Compares each input, character by character, with the text that was laid out. This is the
    // check that counts for the rows whose output names an input, such as box.cfg: the message
    // alone would not show that the file had not been emptied before the program refused. Files
    // the row named with @ are compared as copies in the folder; the repository's own are not
    // touched.
    for (const auto& [name, text] : inputs) EXPECT_EQ(dir.Read(name), text) << name << " was changed";
}

// Splits the table in two: false gives the rows that can run, true gives those with a reason in
// pending. Each row lands in exactly one of the two selections, so a row that is waiting stays
// visible as a disabled test instead of dropping out unnoticed.
std::vector<ErrorPath> Select(bool pending)
{
    // A copy of its own, made fresh by Rows, so rows can be erased without an effect on the other
    // selection.
    std::vector<ErrorPath> rows = Rows();
    // Erases the rows that do not belong. With pending false, a row goes when its text is not
    // empty, because empty() is then false and equals the argument. With pending true, a row goes
    // when its text is empty. Take the memory row of Supercell: in an ordinary build its text is
    // empty, so Select(false) keeps it and Select(true) drops it; under the address sanitizer it
    // is the other way round.
    std::erase_if(rows, [&](const ErrorPath& row) { return row.pending.empty() == pending; });
    // The remaining rows keep the order they have in the table, as erase_if does not rearrange
    // them, so the tests of one program stay together in the report.
    return rows;
}

// Gives each test the name of its row in place of a running number. A single row can then be
// picked with a filter, and the name stays the same when rows are added above it. Both
// instantiations below use it.
std::string RowName(const testing::TestParamInfo<ErrorPath>& info) { return info.param.name; }

// Registers one test for each active row, under names such as
// Programs/ErrorPaths.StopWithAMessageAndLeaveNothingBehind/PairStatsMissingParameterFile. The
// second instantiation begins with DISABLED_, which GoogleTest compiles and counts but does not
// run unless it is asked to. Clearing a row's pending text is enough to move it from there to
// here.
INSTANTIATE_TEST_SUITE_P(Programs, ErrorPaths, testing::ValuesIn(Select(false)), RowName);
// Rows waiting for a behaviour that is still being built (see each row's `pending`).
INSTANTIATE_TEST_SUITE_P(DISABLED_Pending, ErrorPaths, testing::ValuesIn(Select(true)), RowName);

}  // namespace
