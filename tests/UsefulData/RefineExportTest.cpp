// RefineExport: the three FullProf layouts written from small spectra (every line worked out
// by hand from the field widths), the scale-factor checks, the questions with their defaults,
// the parameter file and template, and the refusals.
#include "UsefulData/FullProfLayout.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// 11 points at x = 1.0, 1.1, ..., 2.0 with y = 10 i + 0.2 and e = i / 4 (i from 1).
Spectrum ElevenPoints()
{
    Spectrum s;
    s.n = 11;
    for (int i = 1; i <= 11; ++i) {
        s.x.push_back(1.0f + 0.1f * static_cast<float>(i - 1));
        s.y.push_back(10.0f * static_cast<float>(i) + 0.2f);
        s.e.push_back(static_cast<float>(i) / 4.0f);
    }
    // x holds one entry more than n, so code under test has to go by n: taking the last entry of x
    // as the end of the range would give 0 in place of 2.0.
    s.x.push_back(0.0f);
    // The trailing blanks must not reach the TITLE line.
    s.title = "garnet   ";
    s.instrument = "HRPD";
    s.user = "someone";
    s.runDate = "01-JAN-2000";
    return s;
}

// Counts stand ten to a line in fields of eight characters with one decimal, so the eleventh
// starts a second row. The errors below use the same width with two decimals.
const std::string kCountRow1 = "    10.2    20.2    30.2    40.2    50.2    60.2    70.2    80.2    90.2   100.2";
const std::string kCountRow2 = "   110.2";
const std::string kErrorRow1 = "    0.25    0.50    0.75    1.00    1.25    1.50    1.75    2.00    2.25    2.50";
const std::string kErrorRow2 = "    2.75";
// First x, step and last x, in fields of ten characters with two decimals.
const std::string kGrid = "      1.00      0.10      2.00";

struct LayoutCase {
    const char* name;
    int instrument;
    const char* format;
    Lines head;  // the lines before the points of instrument 10, or the whole file
    // True for instrument 10, whose point rows are compared as numbers because their spacing is
    // not fixed; the other layouts must match character by character.
    bool freeRows;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, WriteEveryLine)
{
    const LayoutCase& c = GetParam();
    const Spectrum s = ElevenPoints();
    std::vector<float> ys, es;
    // Fills ys and es, which the layout needs beside the spectrum; with factor 1 they equal y and
    // e.
    ASSERT_EQ(ScaleSpectrum(s, 1.0f, ys, es), ScaleCheck::Fits);
    const Lines lines = FullProfLines(s, ys, es, c.instrument, c.format);
    if (!c.freeRows) {
        EXPECT_EQ(lines, c.head);
        return;
    }
    // Guards the slicing below: with fewer lines than the head, the iterator range would run past
    // the end.
    ASSERT_EQ(lines.size(), c.head.size() + 11);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.head.size())), c.head);
    std::string rows;
    for (std::size_t i = c.head.size(); i < lines.size(); ++i) rows += lines[i] + "\n";
    std::string expected;
    for (int i = 1; i <= 11; ++i)
        expected += std::to_string(1.0 + 0.1 * (i - 1)) + " " + std::to_string(10.0 * i + 0.2) + " " +
                    std::to_string(i / 4.0) + "\n";
    ExpectSameTokens(rows, expected, 1e-6);
}

// Instrument 0 writes the grid and the counts without errors, 5 adds header lines and the errors,
// and 10 writes x, y and e for each point. For instrument 10 the format decides the header: TEXT
// supplies the instrument, user and date lines, while DATA and DATAE get three COMMENT lines in
// their place.
INSTANTIATE_TEST_SUITE_P(
    FullProf, Layouts,
    ::testing::Values(
        LayoutCase{"InstrumentZero", 0, "TEXT", {kGrid, kCountRow1, kCountRow2}, false},
        LayoutCase{"InstrumentFive",
                   5,
                   "TEXT",
                   {"TITLE garnet", "INSTRUMENT HRPD", "RUNDATE 01-JAN-2000",
                    "    11     293.15    293.15   1       1.00      1.00", kGrid, kCountRow1, kCountRow2, kErrorRow1,
                    kErrorRow2},
                   false},
        LayoutCase{"InstrumentTenWithHeader",
                   10,
                   "TEXT",
                   {"XYDATA", "INTER 1.0 1.0 2   0.1000", "TITLE garnet", "INSTRUMENT HRPD", "USER someone",
                    "RUNDATE 01-JAN-2000"},
                   true},
        LayoutCase{"InstrumentTenFromDataE",
                   10,
                   "DATAE",
                   {"XYDATA", "INTER 1.0 1.0 2   0.1000", "TITLE garnet", "COMMENT", "COMMENT", "COMMENT"},
                   true},
        LayoutCase{"InstrumentTenFromData",
                   10,
                   "DATA",
                   {"XYDATA", "INTER 1.0 1.0 2   0.1000", "TITLE garnet", "COMMENT", "COMMENT", "COMMENT"},
                   true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The step is (last x - first x) / (n - 1) = (6.0 - 2.0) / 2 = 2, although the first two points
// are 0.1 apart. The fourth x lies beyond n and must not be used.
TEST(Layouts, StepTakesTheEndsWhateverTheSpacing)
{
    Spectrum s;
    s.n = 3;
    s.x = {2.0f, 2.1f, 6.0f, 0.0f};
    EXPECT_FLOAT_EQ(EvenStep(s), 2.0f);
}

struct ScaleCase {
    const char* name;
    std::vector<float> y, e;
    float factor;
    ScaleCheck result;
};

class Scaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, RefusesTheFirstValueBeyondItsBound)
{
    const ScaleCase& c = GetParam();
    Spectrum s;
    s.n = static_cast<int>(c.y.size());
    s.y = c.y;
    s.e = c.e;
    std::vector<float> ys, es;
    EXPECT_EQ(ScaleSpectrum(s, c.factor, ys, es), c.result);
    // After a refusal the contents of ys and es are left unchecked, so callers should not rely on
    // them.
    if (c.result == ScaleCheck::Fits)
        for (std::size_t i = 0; i < c.y.size(); ++i) {
            // Exact equality asks for the plain float product, not a value already rounded to the
            // layout's decimals.
            EXPECT_EQ(ys[i], c.factor * c.y[i]);
            EXPECT_EQ(es[i], c.factor * c.e[i]);
        }
}

// The bounds apply to magnitudes after scaling. 20000 x 10 = 200000 is too large a count, while
// 20000 x 4 = 80000 fits; an error of 1000 x 10 = 10000 is beyond what its field takes. Points are
// checked in order, the count before the error: in FirstPointDecides the error 2000 x 5 = 10000 is
// met before the count 50000 x 5 = 250000. The product 1e30 x 1e30 overflows to infinity and must
// be refused as a count.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Scaling,
    ::testing::Values(ScaleCase{"LargestCountTenTimes", {20000, 5}, {1, 1}, 10, ScaleCheck::CountTooLarge},
                      ScaleCase{"SmallerFactorFits", {20000, 5}, {1, 1}, 4, ScaleCheck::Fits},
                      ScaleCase{"BoundsThemselvesPass", {99999.4f, 1}, {9999.4f, 1}, 1, ScaleCheck::Fits},
                      ScaleCase{"ErrorBeyondItsBound", {1, 1}, {1000, 1}, 10, ScaleCheck::ErrorTooLarge},
                      // The first point's error is met before the second point's count.
                      ScaleCase{"FirstPointDecides", {1, 50000}, {2000, 1}, 5, ScaleCheck::ErrorTooLarge},
                      ScaleCase{"CountBeforeErrorAtOnePoint", {30000}, {3000}, 5, ScaleCheck::CountTooLarge},
                      // A negative value beyond the bound would fill its field with asterisks.
                      ScaleCase{"NegativeBoundsPass", {-99999.4f}, {-9999.4f}, 1, ScaleCheck::Fits},
                      ScaleCase{"NegativeCountBeyondItsBound", {-200000}, {1}, 1, ScaleCheck::CountTooLarge},
                      ScaleCase{"NegativeErrorBeyondItsBound", {1}, {-20000}, 1, ScaleCheck::ErrorTooLarge},
                      ScaleCase{"OverflowingFactor", {1e30f}, {1}, 1e30f, ScaleCheck::CountTooLarge}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// ---- the program ----

std::string ElevenPointsAsDataE()
{
    std::string text = "11\n garnet\n";
    // Gives the same points as the spectrum built in memory, so the expected rows above serve for
    // the program too. Appending ".2" to the whole number writes 10.2 without any rounding.
    for (int i = 1; i <= 11; ++i)
        text += std::to_string(1.0 + 0.1 * (i - 1)) + " " + std::to_string(10 * i) + ".2 " + std::to_string(i / 4.0) +
                "\n";
    return text;
}

// A TEXT file of one block with the header texts given.
std::string TextSpectrum(const std::vector<std::vector<float>>& points)
{
    std::string text = "\n Block  1\n ========\n\n Instrument: GEM\n User      : tester\n Run number:     42\n"
                       " Spectrum  :      1\n Title     : vanadium rod\n Run date  : 02-FEB-2002\n"
                       " X caption : TOF\n Y caption : counts\n Histogram :            F\n Points    : " +
                       std::to_string(points.size()) + "\n";
    // Every point must hold three values, x, y and e, as they are indexed without a check.
    for (const auto& p : points) text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    return text;
}

// One successful run. Answers come from the keyboard or from a parameter file named in arguments,
// in the order format, instrument number, then input name, output name and scale factor for each
// file until a blank input name. A refused factor is asked for again before the next file.
struct ExportRun {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string keyboard;
    std::map<std::string, std::string> environment;
    std::vector<std::pair<std::string, std::string>> outputs;  // compared line by line, exactly
    std::vector<std::string> screen;                           // fragments of what is shown
};

class ExportRuns : public ::testing::TestWithParam<ExportRun> {};

TEST_P(ExportRuns, WriteTheLayout)
{
    const ExportRun& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, text] : c.inputs) dir.Write(name, text);
    const ProgramRun run = RunBuiltProgram("RefineExport", c.arguments, c.keyboard, dir.path(), c.environment);
    // Ends the test on a failed run, since the files compared below might then not exist.
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& fragment : c.screen)
        EXPECT_NE(run.output.find(fragment), std::string::npos) << "expected \"" << fragment << "\" in:\n" << run.output;
    for (const auto& [name, text] : c.outputs) {
        ASSERT_TRUE(dir.Exists(name)) << name;
        // Compared as whole text, so column widths, blanks and the final newline all count.
        EXPECT_EQ(dir.Read(name), text) << name;
    }
}

// Built from constants defined earlier in this file, which are initialised first; moving it above
// them would break that order.
const std::string kZeroFile = kGrid + "\n" + kCountRow1 + "\n" + kCountRow2 + "\n";
const std::map<std::string, std::string> kNoFormat{{"HVZP_FORMAT", ""}};
// Makes DATAE the proposal shown in brackets, which an empty answer accepts.
const std::map<std::string, std::string> kDataEFormat{{"HVZP_FORMAT", "DATAE"}};

// In the run with wrong instruments, 7, five and 5.5 are asked again and the empty answer gives 5.
// Its factors then fail in turn: 20000 x 10 = 200000 is too large a count, and with 4 the count
// 80000 fits but the error 3000 x 4 = 12000 does not, so 1 is used. In the template run '1' and
// '2' are replaced by a.dat and a.out, and the filled answers are kept as run.par. File b.dat has
// uneven points, so its step is (4 - 0) / 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    Program, ExportRuns,
    // A DATAE title line keeps its leading blank: "TITLE" is followed by one blank and the title.
    ::testing::Values(
        ExportRun{"DataEToInstrumentZero",
                  {},
                  {{"g.dat", ElevenPointsAsDataE()}},
                  "DATAE\n0\ng.dat\ng.fp\n1\n\n",
                  kNoFormat,
                  {{"g.fp", kZeroFile}},
                  {" Input format [TEXT] > ", " Output to FullProf instrument no. [0,5,10] > ", " Output file closed\n"}},
        ExportRun{"ProposedFormatFromTheEnvironment",
                  {},
                  {{"g.dat", ElevenPointsAsDataE()}},
                  "\n0\ng.dat\ng.fp\n1\n\n",
                  kDataEFormat,
                  {{"g.fp", kZeroFile}},
                  {" Input format [DATAE] > "}},
        ExportRun{"AnswerBeginningWithABlankKeepsTheProposal",
                  {},
                  {{"g.dat", ElevenPointsAsDataE()}},
                  " TEXT\n0\ng.dat\ng.fp\n1\n\n",
                  kDataEFormat,
                  {{"g.fp", kZeroFile}},
                  {}},
        ExportRun{"BlankInstrumentGivesFiveAndWrongOnesAreAskedAgain",
                  {},
                  {{"v.txt", TextSpectrum({{100, 20000, 100}, {110, 5, 3000}})}},
                  "TEXT\n7\nfive\n5.5\n\nv.txt\nv.dat\n10\n4\n1\n\n",
                  kNoFormat,
                  {{"v.dat", "TITLE vanadium rod\nINSTRUMENT GEM\nRUNDATE 02-FEB-2002\n"
                             "     2     293.15    293.15   1       1.00      1.00\n"
                             "    100.00     10.00    110.00\n"
                             " 20000.0     5.0\n"
                             "  100.00 3000.00\n"}},
                  {"  Only INSTR 0, 5 or 10 allowed\n", " Error: y values too large, decrease scale factor\n",
                   " Error: e values too large, decrease scale factor\n"}},
        // The instrument number may be typed as a real.
        ExportRun{"TextToInstrumentTenWithHeaderLines",
                  {},
                  {{"v.txt", TextSpectrum({{100, 3, 1}, {120, 4, 2}})}},
                  "TEXT\n10.0\nv.txt\nv10\n2\n\n",
                  kNoFormat,
                  {{"v10", "XYDATA\nINTER 1.0 1.0 2  20.0000\nTITLE vanadium rod\nINSTRUMENT GEM\nUSER tester\n"
                           "RUNDATE 02-FEB-2002\n 100.0 6.0 2.0\n 120.0 8.0 4.0\n"}},
                  {}},
        ExportRun{"SeveralFilesFromAParameterFile",
                  {"answers"},
                  {{"answers.par", "DATAE\n10\na.dat\na.out\n0.5\nb.dat\nb.out\n1\n\n"},
                   {"a.dat", "2\n a\n1 2 4\n3 6 8\n"},
                   {"b.dat", "3\n b\n0 1 1\n1 1 1\n4 1 1\n"}},
                  "",
                  kNoFormat,
                  {{"a.out", "XYDATA\nINTER 1.0 1.0 2   2.0000\nTITLE  a\nCOMMENT\nCOMMENT\nCOMMENT\n 1.0 1.0 2.0\n 3.0 3.0 4.0\n"},
                   {"b.out", "XYDATA\nINTER 1.0 1.0 2   2.0000\nTITLE  b\nCOMMENT\nCOMMENT\nCOMMENT\n 0.0 1.0 1.0\n"
                             " 1.0 1.0 1.0\n 4.0 1.0 1.0\n"}},
                  {"Reading parameters from", " Output file closed\n"}},
        ExportRun{"TemplateFilledFromTheCommandLine",
                  {"tmpl", "run", "a.dat", "a.out"},
                  {{"tmpl.par", "DATAE\n0\n'1'\n'2'\n1\n\n"}, {"a.dat", "2\n a\n1 2 4\n3 6 8\n"}},
                  "",
                  kNoFormat,
                  {{"a.out", "      1.00      2.00      3.00\n     2.0     6.0\n"}, {"run.par", "DATAE\n0\na.dat\na.out\n1\n\n"}},
                  {}}),
    [](const ::testing::TestParamInfo<ExportRun>& info) { return std::string(info.param.name); });

// ---- refusals: a message, status 1, no file written ----

struct ExportRefusal {
    const char* name;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string keyboard;
    // A fragment looked for in the screen output; it may be the start of a longer message.
    std::string message;
};

class ExportRefusals : public ::testing::TestWithParam<ExportRefusal> {};

TEST_P(ExportRefusals, StopWithAMessageAndWriteNothing)
{
    const ExportRefusal& c = GetParam();
    TempDirectory dir;
    std::vector<std::string> names;
    for (const auto& [name, text] : c.inputs) {
        dir.Write(name, text);
        names.push_back(name);
    }
    // The directory listing is compared by position, so the input names are put in sorted order
    // first.
    std::sort(names.begin(), names.end());
    const ProgramRun run = RunBuiltProgram("RefineExport", {}, c.keyboard, dir.path(), kNoFormat);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << run.output;
    // Nothing but the inputs may remain, which rules out an empty or half-written output file as
    // well.
    EXPECT_EQ(dir.Names(), names);
    // Matters most for OutputIsTheInput, where opening the output too early would already have
    // emptied the input.
    for (const auto& [name, text] : c.inputs) EXPECT_EQ(dir.Read(name), text) << name;
}

// Writes a DATAE file with x = 0, 1, 2 and so on. The announced count matches the points, so a
// refusal of 10001 points is due to the limit and not to a short file.
std::string PointsFile(int count)
{
    std::string text = std::to_string(count) + "\n many\n";
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " 1 1\n";
    return text;
}

// One point is refused because the step is taken over n - 1 intervals, here none. The factors 1
// and 0.9 leave 200000 and 180000, both too large, and then the answers run out. An x of 1e8 needs
// twelve characters with two decimals, more than the ten of F10.2, and a step of 10000 needs ten
// with four decimals, more than the eight of F8.4. The count -1e30 shows that a large negative
// value is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Program, ExportRefusals,
    ::testing::Values(
        ExportRefusal{"MissingInput", {}, "DATAE\n0\nnothere\nout\n1\n", "No such file nothere"},
        ExportRefusal{"UnreadableSpectrum", {{"d", "3\n t\n1 2 3\n2 x 3\n"}}, "DATAE\n0\nd\nout\n1\n",
                      "Cannot read a spectrum from d"},
        ExportRefusal{"OnePoint", {{"d", "1\n t\n1 2 3\n"}}, "DATAE\n0\nd\nout\n1\n",
                      "d holds 1 point(s): two are needed"},
        ExportRefusal{"TooManyPoints", {{"d", PointsFile(10001)}}, "DATAE\n0\nd\nout\n1\n",
                      "d holds 10001 points: at most 10000"},
        ExportRefusal{"UnknownFormat", {{"d", "2\n t\n1 2 3\n2 2 3\n"}}, "XYZ\n0\nd\nout\n1\n",
                      "XYZ is not a valid format"},
        ExportRefusal{"NoFactorFitsBeforeTheAnswersEnd", {{"d", "2\n t\n1 200000 3\n2 2 3\n"}},
                      "DATAE\n0\nd\nout\n1\n0.9\n", "End of input at the question \"Scale factor >\""},
        ExportRefusal{"NegativeCountNoFactorFits", {{"d", "2\n t\n1 -1e30 3\n2 2 3\n"}}, "DATAE\n0\nd\nout\n1\n",
                      " Error: y values too large, decrease scale factor"},
        ExportRefusal{"FirstXBeyondItsField", {{"d", "2\n t\n-1e30 2 3\n2 2 3\n"}}, "DATAE\n0\nd\nout\n1\n",
                      "d: the first x -1e+30 is more than the field F10.2 of the layout can hold (FullProf instrument 0)"},
        ExportRefusal{"LastXBeyondItsField", {{"d", "2\n t\n1 2 3\n1e8 2 3\n"}}, "DATAE\n5\nd\nout\n1\n",
                      "d: the last x 1e+08 is more than the field F10.2"},
        ExportRefusal{"StepBeyondItsField", {{"d", "2\n t\n0 2 3\n1e4 2 3\n"}}, "DATAE\n10\nd\nout\n1\n",
                      "d: the x step 10000 is more than the field F8.4 of the layout can hold (FullProf instrument 10)"},
        ExportRefusal{"WordForTheScale", {{"d", "2\n t\n1 2 3\n2 2 3\n"}}, "DATAE\n0\nd\nout\nbig\n",
                      "Cannot read the answer to \"Scale factor >\""},
        ExportRefusal{"OutputIsTheInput", {{"d", "2\n t\n1 2 3\n2 2 3\n"}}, "DATAE\n0\nd\nd\n1\n",
                      "The output may not replace an input file"}),
    [](const ::testing::TestParamInfo<ExportRefusal>& info) { return std::string(info.param.name); });

}  // namespace
