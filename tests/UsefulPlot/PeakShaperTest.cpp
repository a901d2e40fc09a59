// PeakShaper with a recording device whose cursor reads come from a script: the questions,
// the plot and the limits dialogue, the marks and the keys that are ignored, the fit drawn and
// shown, the save question, the report, the block and column menus, and the failures.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "UsefulPlot/PeakShaper.h"
#include "fileio_WIN/Files.h"

#include <cmath>
#include <sstream>

namespace {

// Runs the peak fitting program against scripted cursor reads and typed answers, then judges it by
// what it leaves behind: the screen text, the log of drawing calls and the report file. A test
// usually writes its data file, fills the cursor script, hands the answers and the script to
// Prepare, and runs the program. The order of the answers and keys must match the order of the
// questions, because an answer too few ends the input early. A second group of tests feeds plot
// files straight to the block and column menus and keeps the columns that these hand over.
CursorRead Key(float x, float y, char key) { return CursorRead{true, x, y, key}; }

// y = 2 + 0.3 x + 10 exp(-0.5 ((x - 5) / 0.5)^2) at x = 0.1, 0.2, .., 10.
Spectrum CleanPeak(float a = 2.0f, float b = 0.3f)
{
    // Each x comes from the integer counter instead of a running sum, so rounding errors do not
    // pile up, and y is worked out in double and rounded to float once. With the default
    // background the largest y is 13.5, at i = 50: 2 + 0.3 * 5 + 10. The plot window expected in
    // the tests rests on that maximum.
    std::vector<float> x, y;
    for (int i = 1; i <= 100; ++i) {
        const double v = 0.1 * i;
        x.push_back(static_cast<float>(v));
        y.push_back(static_cast<float>(a + b * v + 10.0 * std::exp(-0.5 * std::pow((v - 5.0) / 0.5, 2))));
    }
    return PointSpectrum(x, y, "x", "y", "clean peak");
}

// The numbers after "=" on the report's parameter lines, and the count of sections.
struct ReportValues {
    int sections = 0;
    std::map<std::string, double> value;
};
ReportValues ReadReport(const std::string& text)
{
    ReportValues r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The whole line must equal the fitting line. In a report it stands alone and is counted,
        // but on the screen it can follow a question on the same line and is then missed, so tests
        // search the screen text for it instead.
        if (line == std::string(kFittingLine)) ++r.sections;
        const auto equals = line.find(" = ");
        if (equals == std::string::npos) continue;
        std::istringstream name(line.substr(0, equals));
        std::string key;
        name >> key;
        // The key is the first word before the equals sign, and stod throws if no number follows
        // it. A later section overwrites the values of an earlier one, so a test that wants one
        // section out of several has to cut the text first.
        r.value[key] = std::stod(line.substr(equals + 3));
    }
    return r;
}

class PeakShaperRun : public PlotProgramTest {
protected:
    // Gives the program's exit status: the tests expect 0 after a normal end and 1 when the typed
    // input runs out.
    int RunProgram() { return Run([] { RunPeakShaper(); }); }
    // Log lines from `from` on that start with one of the prefixes, in order.
    std::vector<std::string> Lines(const std::vector<std::string>& prefixes, std::size_t from = 0) const
    {
        std::vector<std::string> lines;
        // There is no break after a match, so an entry that starts with two of the prefixes would
        // be listed twice. Callers must pass prefixes of which none begins with another.
        for (std::size_t i = from; i < graphics_->log.size(); ++i)
            for (const std::string& p : prefixes)
                if (graphics_->log[i].rfind(p, 0) == 0) lines.push_back(graphics_->log[i]);
        return lines;
    }
    // A member rather than a local, so that the device setting is in place before the test body
    // starts and lasts through its runs.
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
};

// The window of the clean peak: x 0.1..10 with 5 % margins; y from 2.03 (x = 0.1) to 13.5.
TEST_F(PeakShaperRun, MarksInTheWrongOrderAndOtherKeysAreIgnoredAndTheSavedFitIsRight)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak()});
    RecordingGraphics::Script script;
    // Both good marks lie halfway between data points, 2.05 between 2.0 and 2.1 and 7.95 between
    // 7.9 and 8.0, so the points chosen do not hang on float rounding. Their heights are close to
    // the background there: 2 + 0.3 * 2.05 = 2.615 and 2 + 0.3 * 7.95 = 4.385.
    script.cursor = {Key(7.95f, 4.4f, '2'),  // no left mark yet
                     Key(3.0f, 3.0f, 'x'),   // not a command
                     Key(2.05f, 2.6f, '1'),  // left mark
                     Key(1.5f, 2.6f, '2'),   // left of the mark
                     Key(7.95f, 4.4f, '2'),  // right mark: the fit
                     Key(0, 0, 'q'),         // not an answer to the save question
                     Key(0, 0, 'Y'),         // saved
                     Key(5, 5, '2'),         // the marks were cleared
                     Key(5, 5, 'e')};
    // The answers in order: the input file, the report name without its extension, no change of
    // limits, a fitted linear background, and 0 at the next input question to end the run.
    RecordingGraphics& graphics = Prepare("peak.txt\nrep\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);

    const std::string screen = Screen();
    EXPECT_NE(screen.find(" Input file (0 to quit) >  Parameter output filename [.dat] > "), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" Change limits? [T/F] >  Fit a linear background [T/F] > "), std::string::npos);
    // One fit only: the keys before the right mark started none.
    EXPECT_EQ(Count("Function"), 1u);
    // The fitting line once for the one fit (it ends the last question's line here, the
    // answers coming from a file).
    std::size_t fittingLines = 0;
    for (auto at = screen.find(kFittingLine); at != std::string::npos; at = screen.find(kFittingLine, at + 1))
        ++fittingLines;
    EXPECT_EQ(fittingLines, 1u) << screen;
    const ReportValues shown = ReadReport(screen);
    // Five values are A, B, C, x0 and sigma. The number of sections is not tested here because the
    // fitting line shares its screen line with the last question.
    EXPECT_EQ(shown.value.size(), 5u) << screen;

    const ReportValues report = ReadReport(dir_.Read("rep.dat"));
    ASSERT_EQ(report.sections, 1);
    EXPECT_NEAR(report.value.at("A"), 2.0, 1e-4);
    EXPECT_NEAR(report.value.at("B"), 0.3, 1e-5);
    EXPECT_NEAR(report.value.at("C"), 10.0, 1e-4);
    EXPECT_NEAR(report.value.at("x0"), 5.0, 1e-4);
    EXPECT_NEAR(report.value.at("sigma"), 0.5, 1e-5);
    // The length is the fitting line plus two line ends, one before and one after it. The leading
    // one leaves an empty line between sections, which the test with two saved fits uses to find
    // the second.
    EXPECT_EQ(dir_.Read("rep.dat").substr(0, 2 + kFittingLine.size()), "\n" + std::string(kFittingLine) + "\n");

    // The curve in colour 4 over 200 points between the marks, the residuals in colour 3 over
    // the points x = 2.1 .. 8.0 (i1, i2: the first x at or beyond each mark), then colour 1.
    const auto function = Find("Function 200 2.05 7.95");
    // The neighbouring log entries are reached by index from this one, so the test has to stop
    // here if the curve was never drawn.
    ASSERT_NE(function, std::string::npos);
    EXPECT_EQ(graphics.log[function - 1], "ColourIndex 4");
    EXPECT_EQ(graphics.log[function + 1], "ColourIndex 3");
    // With x = 0.1 i the marks select points 21 to 80, and 80 - 21 + 1 = 60.
    EXPECT_EQ(graphics.log[function + 2].substr(0, 12), "Line 60 2.1 ");
    EXPECT_EQ(graphics.log[function + 3], "ColourIndex 1");
    // A Line entry holds the count and the x values, then a bar, then the y values. What follows
    // the bar is therefore the residuals, which must be near zero because the data have no noise.
    std::istringstream residuals(graphics.log[function + 2].substr(graphics.log[function + 2].find('|') + 1));
    float r = 0;
    int count = 0;
    while (residuals >> r) {
        EXPECT_NEAR(r, 0.0f, 1e-4f);
        ++count;
    }
    EXPECT_EQ(count, 60);
}

TEST_F(PeakShaperRun, MessagesGoBelowThePlotEachOverTheBoxOfTheOneBefore)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak()});
    RecordingGraphics::Script script;
    // The answer n refuses the save, after which the program asks for a left mark again. That
    // gives the four messages expected below, the last the same as the first.
    script.cursor = {Key(2.05f, 2.6f, '1'), Key(7.95f, 4.4f, '2'), Key(0, 0, 'n'), Key(0, 0, 'E')};
    RecordingGraphics& graphics = Prepare("peak.txt\nrep\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    // The view-surface point 0.02, 0.02 in the window x -0.395..10.495, y ymin - dy..ymax + dy.
    const double x1 = 0.1 - 0.05 * 9.9, x2 = 10 + 0.05 * 9.9;
    // The viewport from 0.1 to 0.9 spans the window, so 0.02 lies a tenth of the window's width to
    // the left of it: -0.395 - 0.1 * 10.89 = -1.484. The text position is in world coordinates and
    // thus falls outside the plotted range.
    const double tx = x1 + (0.02 - 0.1) / 0.8 * (x2 - x1);
    const std::vector<std::string> texts = Lines({"Text"});
    ASSERT_EQ(texts.size(), 4u);
    const std::vector<std::string> shown{std::string(kMarkLeft), std::string(kMarkRight), std::string(kSaveQuestion),
                                         std::string(kMarkLeft)};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(texts[i].find("[" + shown[i] + "]"), std::string::npos) << texts[i];
        std::istringstream in(texts[i].substr(4));
        double x = 0;
        in >> x;
        EXPECT_NEAR(x, tx, 1e-3) << texts[i];
    }
    // Before each text: colour 0, a box from the surface's corner over the old text, colour 1.
    for (std::size_t at = Find("Text"); at != std::string::npos; at = Find("Text", at + 1)) {
        // The checks reach back seven entries, and this guard keeps the unsigned index from
        // wrapping below zero. The second and third entries before the text are not compared.
        ASSERT_GE(at, 8u);
        EXPECT_EQ(graphics.log[at - 1], "ColourIndex 1");
        EXPECT_EQ(graphics.log[at - 4].substr(0, 12), "Rectangle 0 ");
        EXPECT_EQ(graphics.log[at - 5], "ColourIndex 0");
        EXPECT_EQ(graphics.log[at - 6], "Window 0 1 0 1");
        EXPECT_EQ(graphics.log[at - 7], "Viewport 0 1 0 1");
    }
    EXPECT_EQ(dir_.Read("rep.dat"), "");  // answered n
}

TEST_F(PeakShaperRun, ThePlotAndTheLimitsDialogue)
{
    WriteSpectra((dir_ / "five.txt").string(), {PointSpectrum({1, 2, 3, 4, 5}, {1, 3, 7, 3, 1})});
    RecordingGraphics::Script script;
    script.cursor = {Key(0, 0, 'E')};
    // The first set of limits, 1 1 0 1, has no width in x and is refused, so the program asks for
    // limits again. The second set is accepted and plotted, and the change question then comes
    // back until it is answered F.
    RecordingGraphics& graphics = Prepare("five.txt\nrep\nT\n1 1 0 1\n0 6 0 8\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    // x 1..5, y 1..7: dx = 0.2, dy = 0.3.
    const std::string expected = " Data limits are             :    1.000   5.000   1.000   7.000\n"
                                 " Current plotting limits are :    0.800   5.200   0.700   7.300\n"
                                 " Change limits? [T/F] >  New limits >  Limits invalid\n"
                                 " New limits >  Data limits are             :    1.000   5.000   1.000   7.000\n"
                                 " Current plotting limits are :    0.000   6.000   0.000   8.000\n"
                                 " Change limits? [T/F] >  Fit a linear background [T/F] > ";
    EXPECT_NE(Screen().find(expected), std::string::npos) << Screen();
    // The prefix "Viewport 0.1" keeps the plot's own viewport and leaves out the full surface,
    // "Viewport 0 1 0 1", which is set while an old message is erased.
    const std::vector<std::string> page = Lines({"Page", "Viewport 0.1", "Window", "Box", "Line"});
    // Two plots of five entries each: page, viewport, window, box and line. The second plot
    // therefore starts at index 5.
    ASSERT_GE(page.size(), 10u);
    EXPECT_EQ(page[0], "Page");
    EXPECT_EQ(page[1], "Viewport 0.1 0.9 0.1 0.9");
    EXPECT_EQ(page[2], "Window 0.8 5.2 0.7 7.3");
    EXPECT_EQ(page[3], "Box BCNST 0 0 BCNST 0 0");
    EXPECT_EQ(page[4], "Line 5 1 2 3 4 5 | 1 3 7 3 1");
    EXPECT_EQ(page[5], "Page");
    EXPECT_EQ(page[7], "Window 0 6 0 8");
    EXPECT_EQ(runTime_->tiles, 2);  // before each plot
    (void)graphics;
}

TEST_F(PeakShaperRun, WithoutBackgroundTheReportHoldsTheTypedConstantAndNoSlope)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak(1.5f, 0.0f)});
    RecordingGraphics::Script script;
    script.cursor = {Key(2.05f, 1.6f, '1'), Key(7.95f, 1.6f, '2'), Key(0, 0, 'y'), Key(0, 0, 'E')};
    Prepare("peak.txt\nrep\nF\nF\n1.5\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_NE(Screen().find(" Constant to be subtracted > "), std::string::npos);
    const ReportValues report = ReadReport(dir_.Read("rep.dat"));
    ASSERT_EQ(report.sections, 1);
    // Compared exactly because the constant is typed and not fitted, and 1.5 has an exact binary
    // form. B is likewise a plain zero, while the fitted values below need a tolerance.
    EXPECT_EQ(report.value.at("A"), 1.5);
    EXPECT_EQ(report.value.at("B"), 0.0);
    EXPECT_NEAR(report.value.at("C"), 10.0, 1e-3);
    EXPECT_NEAR(report.value.at("sigma"), 0.5, 1e-4);
}

TEST_F(PeakShaperRun, TooFewPointsBetweenTheMarksGiveNoFitAndClearTheMarks)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak()});
    RecordingGraphics::Script script;
    // Both marks beyond the last point: i1 = i2 = the last point, one point for 5 parameters.
    script.cursor = {Key(20, 3, '1'), Key(30, 3, '2'), Key(31, 3, '2'), Key(0, 0, 'E')};
    Prepare("peak.txt\nrep\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    // Both marks select point 100, which gives 100 - 100 + 1 = 1 point.
    EXPECT_NE(Screen().find(std::string(kFittingLine) +
                            "\n Only 1 points lie between the marks; the fit needs at least 5: no fit\n"),
              std::string::npos)
        << Screen();
    EXPECT_EQ(Count("Function"), 0u);
    EXPECT_EQ(dir_.Read("rep.dat"), "");
}

TEST_F(PeakShaperRun, NoPositiveXGivesAMessageAndNoPlot)
{
    // The largest x is exactly 0, which shows that zero does not count as positive.
    WriteSpectra((dir_ / "neg.txt").string(), {PointSpectrum({-3, -2, 0}, {1, 2, 3})});
    Prepare("neg.txt\nrep\n0\n");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_NE(Screen().find(" No point has a positive x: nothing to plot\n Input file (0 to quit) > "),
              std::string::npos)
        << Screen();
    EXPECT_EQ(Count("Page"), 0u);
}

TEST_F(PeakShaperRun, AFitThatDoesNotSettleIsGivenUpAndTheMarksAreCleared)
{
    Spectrum s = CleanPeak();
    // The x values are cut to the point count, since a spectrum's x array may be longer than that.
    std::vector<float> x(s.x.begin(), s.x.begin() + s.n), y = s.y;
    int n = s.n;
    RecordingGraphics::Script script;
    script.cursor = {Key(2.05f, 2.6f, '1'), Key(7.95f, 4.4f, '2'), Key(8.5f, 4.4f, '2'), Key(0, 0, 'E')};
    Prepare("F\nT\n", script);
    PlotFrame().screenDevice = 1;
    // Calling the fit directly skips the program's own start, so the test opens the device and the
    // report unit itself. It must also close the unit before reading the report, or text still
    // held in a buffer could be missed.
    CurrentGraphics().Open("/xw");
    PeakShaperCursor cursor;
    ASSERT_EQ(OpenWrite(kReportUnit, (dir_ / "rep.dat").string(), ""), 0);
    // The last argument limits the fit to one loop, too few to settle even on clean data, and the
    // message repeats that number.
    FitCursorPeak(x, y, n, kReportUnit, cursor, 1);
    CloseUnit(kReportUnit);
    EXPECT_NE(Screen().find(std::string(kFittingLine) + "\n  Can not find a solution after    1 loops\n"),
              std::string::npos)
        << Screen();
    // The second "2" met no mark: one fit started, none drawn, nothing saved; the message
    // stays as it was.
    EXPECT_EQ(Screen().find(kFittingLine), Screen().rfind(kFittingLine));
    EXPECT_EQ(Count("Function"), 0u);
    EXPECT_EQ(Count("Text"), 2u);
    EXPECT_EQ(dir_.Read("rep.dat"), "");
    // The cursor position carries over.
    EXPECT_EQ(cursor.x, 0.0f);
    // The log shows the position at which a read starts. The last read starts where the ignored
    // key was pressed, while the E it returns carries 0, 0, which is what the cursor holds
    // afterwards.
    EXPECT_EQ(graphics_->log.back(), "Cursor 8.5 4.4");
}

TEST_F(PeakShaperRun, TwoSavedFitsOfTwoBlocksGoToOneReport)
{
    WriteSpectra((dir_ / "two.txt").string(), {CleanPeak(), CleanPeak(4.0f, -0.1f)});
    RecordingGraphics::Script script;
    script.cursor = {Key(2.05f, 2.6f, '1'), Key(7.95f, 4.4f, '2'), Key(0, 0, 'y'), Key(0, 0, 'E'),
                     Key(2.05f, 3.8f, '1'), Key(7.95f, 3.2f, '2'), Key(0, 0, 'y'), Key(0, 0, 'E')};
    // Block 3 does not exist in a file of two, so the block question appears twice in a row. Of
    // the two zeros at the end, the first leaves the block menu and the second ends the run.
    Prepare("two.txt\nrep\n3\n1\nF\nT\n2\nF\nT\n0\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_NE(Screen().find(" File consists of   2 blocks\n Select block (0 for skip) > "
                            " File consists of   2 blocks\n Select block (0 for skip) > "),
              std::string::npos)
        << Screen();
    const std::string text = dir_.Read("rep.dat");
    ASSERT_EQ(ReadReport(text).sections, 2);
    // The second section is the second block's: A = 4, B = -0.1.
    const ReportValues second = ReadReport(text.substr(text.rfind("\n\n")));
    EXPECT_NEAR(second.value.at("A"), 4.0, 1e-4);
    EXPECT_NEAR(second.value.at("B"), -0.1, 1e-5);
}

TEST_F(PeakShaperRun, FitsSavedBeforeTheRunEndsEarlyAreKept)
{
    WriteSpectra((dir_ / "two.txt").string(), {CleanPeak(), CleanPeak()});
    RecordingGraphics::Script script;
    script.cursor = {Key(2.05f, 2.6f, '1'), Key(7.95f, 4.4f, '2'), Key(0, 0, 'y'), Key(0, 0, 'E')};
    Prepare("two.txt\nrep\n1\nF\nT\n", script);  // the input ends at the block question
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_NE(Screen().find("End of input at the question \"Select block (0 for skip) >\""), std::string::npos)
        << Screen();
    EXPECT_EQ(ReadReport(dir_.Read("rep.dat")).sections, 1);
}

TEST_F(PeakShaperRun, AGenieFileOfOneSpectrumIsFittedWithoutTheBlockQuestion)
{
    WriteSpectra((dir_ / "one.gen").string(), {PointSpectrum({1, 2, 3, 4}, {1, 5, 2, 1})}, "GENIE");
    RecordingGraphics::Script script;
    // The cursor is left at once, as four points would be too few for the five parameters.
    script.cursor = {Key(0, 0, 'E')};
    Prepare("one.gen\nrep\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Screen().find("Select block"), std::string::npos);
    EXPECT_EQ(Count("Page"), 1u);
    const PeakInput input = FindPeakInput((dir_ / "one.gen").string());
    EXPECT_EQ(input.format, "GENIE");
    EXPECT_EQ(input.blocks, 1);
}

// ---- inputs and reports that cannot be used ----

struct InputFailure {
    // Becomes the end of the test's name, so it must be unique and hold only characters that
    // GoogleTest allows there.
    const char* label;
    const char* keyboard;
    const char* message;
    const char* absentReport;  // a report that must not have been made
};
class PeakShaperInputFailure : public PeakShaperRun, public testing::WithParamInterface<InputFailure> {};

TEST_P(PeakShaperInputFailure, GivesAMessageAndTheFirstQuestionAgain)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak()});
    dir_.Write("words.txt", "nothing here\nthat is\na spectrum\n");
    RecordingGraphics::Script script;
    script.cursor = {Key(0, 0, 'E')};
    Prepare(GetParam().keyboard, script);
    EXPECT_EQ(RunProgram(), 0);
    const std::string screen = Screen();
    const auto message = screen.find(GetParam().message);
    ASSERT_NE(message, std::string::npos) << screen;
    // The search starts at the message, so an input question asked before it does not count.
    EXPECT_NE(screen.find(" Input file (0 to quit) > ", message), std::string::npos) << screen;
    // An empty string means that there is no such file to check. The pointer itself must not be
    // null, because it is dereferenced here.
    if (*GetParam().absentReport) {
        EXPECT_FALSE(dir_.Exists(GetParam().absentReport));
    }
    EXPECT_EQ(Count("Page"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    PeakShaper, PeakShaperInputFailure,
    testing::Values(
        InputFailure{"MissingInput", "none.txt\n0\n", " No such file none.txt\n", "none.dat"},
        InputFailure{"NoFormatFits", "words.txt\nwords\n0\n",
                     " The file words.txt is in no spectrum format and holds no CURVES or PLOTS line\n", "words.dat"},
        InputFailure{"ReportInAMissingFolder", "peak.txt\nnofolder/rep\n0\n",
                     " Cannot create the report file nofolder/rep.dat\n", ""}),
    [](const testing::TestParamInfo<InputFailure>& info) { return std::string(info.param.label); });

TEST_F(PeakShaperRun, AReportNamedAsTheInputIsRefusedAndAskedAgain)
{
    WriteSpectra((dir_ / "peak.txt").string(), {CleanPeak()});
    const std::string before = dir_.Read("peak.txt");
    RecordingGraphics::Script script;
    script.cursor = {Key(0, 0, 'E')};
    Prepare("peak.txt\npeak.txt\nother\nF\nT\n0\n", script);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_NE(Screen().find(" The report peak.txt would replace the input file; give another name\n"
                            " Parameter output filename [.dat] >  Data limits are"),
              std::string::npos)
        << Screen();
    // Equal contents show that the refusal came before the file was opened for writing, which
    // would have emptied it.
    EXPECT_EQ(dir_.Read("peak.txt"), before);
    EXPECT_TRUE(dir_.Exists("other.dat"));
}

TEST_F(PeakShaperRun, AFirstAnswerStartingWithZeroEndsTheRun)
{
    // Had the answer been taken as a file name, the program would have asked again, met the end of
    // the input and returned 1 instead of 0.
    Prepare("0abc\n");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Count("Page"), 0u);
}

// ---- plot files ----

struct Taken {
    std::vector<float> x, y;
};

class PlotFileColumns : public PlotProgramTest {
protected:
    // Runs the menus over the file with the answers; each column handed over is kept, and its
    // point count is cut to `keep` when that is given.
    std::vector<Taken> Choose(const std::string& text, const std::string& answers, int keep = -1)
    {
        dir_.Write("plots.grs", text);
        Prepare(answers);
        std::vector<Taken> taken;
        const int status = Run([&] {
            ChoosePlotFileColumns((dir_ / "plots.grs").string(), [&](std::vector<float>& x, std::vector<float>& y,
                                                                     int& n) {
                // The column is copied before n is cut, so the cut does not shorten this copy. As
                // n is a reference, the smaller count goes back to the menu and governs the next
                // column read.
                taken.push_back({std::vector<float>(x.begin(), x.begin() + n), std::vector<float>(y.begin(), y.begin() + n)});
                if (keep >= 0) n = keep;
            });
        });
        EXPECT_EQ(status, -1) << Screen();  // no end of the program
        return taken;
    }
};

// The two numbers after a keyword are the rows and the columns of y, and x stands in front of
// these in each row. A block of 3 2 thus has three rows of three numbers. The two lines before a
// keyword are its captions.
const std::string kTwoBlocks = " TITLE\n"
                               " Two blocks\n"
                               " r / A\n"
                               " g(r)\n"
                               " PLOTS\n"
                               " 3 2\n"
                               " 1 10 20\n"
                               " 2 11 21\n"
                               " 3 12 22\n"
                               " second x\n"
                               " second y\n"
                               " PLOTS\n"
                               " 2 1\n"
                               " 5\n 50\n"  // a row may go on over the next line
                               " 6 60\n";

TEST_F(PlotFileColumns, EachBlockIsOfferedWithItsCaptionsAndAColumnIsReadAgainAfterARewind)
{
    // 3 and -1 are both refused in a block of two columns. Column 1 is asked for after column 2,
    // so the rows must be read a second time from the start of the block. Each 0 moves on from the
    // current block.
    const std::vector<Taken> taken = Choose(kTwoBlocks, "3\n-1\n2\n1\n0\n1\n0\n");
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(taken[0].y, (std::vector<float>{20, 21, 22}));
    EXPECT_EQ(taken[1].y, (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(taken[2].x, (std::vector<float>{5, 6}));
    EXPECT_EQ(taken[2].y, (std::vector<float>{50, 60}));
    const std::string expected = "  r / A\n  g(r)\n"
                                 " Block  1 consists of  2 columns\n Select column (0 for skip) >  Not a valid column\n"
                                 " Block  1 consists of  2 columns\n Select column (0 for skip) >  Not a valid column\n"
                                 " Block  1 consists of  2 columns\n Select column (0 for skip) > "
                                 " Block  1 consists of  2 columns\n Select column (0 for skip) > "
                                 " Block  1 consists of  2 columns\n Select column (0 for skip) > "
                                 "  second x\n  second y\n"
                                 " Block  2 consists of  1 columns\n Select column (0 for skip) > "
                                 " Block  2 consists of  1 columns\n Select column (0 for skip) > ";
    EXPECT_EQ(Screen(), expected);
}

TEST_F(PlotFileColumns, AColumnAfterTheFirstIsReadWithTheCutCount)
{
    const std::vector<Taken> taken = Choose(kTwoBlocks, "1\n2\n0\n0\n", 2);
    // The first column still has three points, since the cut to 2 takes effect only after it was
    // handed over.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].x, (std::vector<float>{1, 2}));
    EXPECT_EQ(taken[1].y, (std::vector<float>{20, 21}));
}

TEST_F(PlotFileColumns, AKeywordOnTheSecondLineIsNotSeenButOneInsideAWordIs)
{
    const std::vector<Taken> taken =
        Choose(" first\n PLOTS\n 1 1\n 1 2\n caption\n SUBPLOTS of the run\n 1 1\n 7 8\n", "1\n0\n");
    ASSERT_EQ(taken.size(), 1u);
    // Had the keyword on the second line counted, the first block would have been the row 1 2 and
    // x would be 1. Instead that row is shown as a caption of the later block.
    EXPECT_EQ(taken[0].x, (std::vector<float>{7}));
    EXPECT_NE(Screen().find("  1 2\n  caption\n Block  1 consists of  1 columns\n"), std::string::npos) << Screen();
}

TEST_F(PlotFileColumns, ARowThatCannotBeReadEndsTheFileWithAMessage)
{
    const std::vector<Taken> taken = Choose(" a\n b\n c\n d\n CURVES\n 3 1\n 1 2\n 2 x\n", "1\n");
    // Row 1 was read without trouble, but the column is handed over only when complete, so nothing
    // arrives.
    EXPECT_TRUE(taken.empty());
    EXPECT_NE(Screen().find(" Cannot read row 2 of block 1 in "), std::string::npos) << Screen();
}

TEST_F(PlotFileColumns, ACountLargerThanTheFileIsRefused)
{
    // The claimed size, 10^12 values, is too large for a 32-bit int as well as for the file. No
    // answers are given, because the refusal has to come before the column question.
    const std::vector<Taken> taken = Choose(" a\n b\n c\n d\n PLOTS\n 1000000 1000000\n 1 2\n", "");
    EXPECT_TRUE(taken.empty());
    EXPECT_NE(Screen().find("claims 1000000 rows of 1000000 columns, more than the file holds"), std::string::npos)
        << Screen();
}

TEST_F(PeakShaperRun, APlotFileIsTakenWhenNoSpectrumFormatFits)
{
    dir_.Write("plots.grs", kTwoBlocks);
    const PeakInput input = FindPeakInput((dir_ / "plots.grs").string());
    EXPECT_EQ(input.kind, PeakInput::Kind::PlotFile) << input.format << " " << input.blocks;
}

}  // namespace
