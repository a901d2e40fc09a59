// FactorViewer with a recording device: the set of three files, the limits and the axis rule,
// the three panels, the limits dialogue, the hardcopy pass and the failures.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "UsefulPlot/FactorViewer.h"

namespace {

// Each test writes its files, hands the typed answers to Prepare, runs the viewer and then reads
// the screen text and the log of device calls. The files must be written before RunViewer, because
// the viewer reads them during the run.
class FactorViewerRun : public PlotProgramTest {
protected:
    int RunViewer() { return Run([] { RunFactorViewer(); }); }
    // The set base.sq1..sq3 with y = 1, 2, 3 from x = 0.5 to the given last x values.
    void WriteSet(const std::string& base, float up, float middle, float down)
    {
        // Each file gets its own constant y, so a Line entry in the log tells which file a panel
        // shows. The x values are the two ends and their middle: 0.5 to 8 gives 0.5, 4.25 and 8.
        WriteSpectra((dir_ / (base + ".sq1")).string(), {FlatSpectrum(0.5f, up, 1.0f)});
        WriteSpectra((dir_ / (base + ".sq2")).string(), {FlatSpectrum(0.5f, middle, 2.0f)});
        WriteSpectra((dir_ / (base + ".sq3")).string(), {FlatSpectrum(0.5f, down, 3.0f)});
    }
    // Copies count log entries starting at index at. The range must lie inside the log, so a
    // caller checks the result of Find before passing it here.
    std::vector<std::string> From(std::size_t at, std::size_t count) const
    {
        return std::vector<std::string>(graphics_->log.begin() + static_cast<long>(at),
                                        graphics_->log.begin() + static_cast<long>(at + count));
    }
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
    ScopedEnvironment format_{"HVZP_FORMAT", "TEXT"};
};

TEST_F(FactorViewerRun, ReadsTheThreeFilesAndDrawsThreePanelsTitledWithTheLastName)
{
    WriteSet("run12", 8.0f, 10.0f, 6.0f);
    // The answers are the base name, no to new limits and no to a hardcopy.
    RecordingGraphics& graphics = Prepare("run12\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(" Give filename (no extension) >  run12.sq1\n run12.sq2\n run12.sq3\n"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" Change limits? [T/F] >  Hardcopy output? [T/F] > "), std::string::npos);
    // Largest last x 10: Q data, window 0..12; ymax 3 as found, no margin.
    const std::vector<std::string> expected{
        "Open /xw", "Select 1", "Colour 0 1 1 1", "Colour 1 0 0 0", "Ask F", "Page",
        "Viewport 0.1 0.9 0.633 0.9", "Window 0 12 0 3", "Box BCST 0 0 BCNST 0 0", "Line 3 0.5 4.25 8 | 1 1 1",
        "MarginText T -1 0.02 0 [UP]", "Label [] [] [run12.sq3]",
        "Viewport 0.1 0.9 0.366 0.633", "Window 0 12 0 3", "Box BCST 0 0 BCNST 0 0", "Line 3 0.5 5.25 10 | 2 2 2",
        "MarginText T -1 0.02 0 [MIDDLE]",
        "Viewport 0.1 0.9 0.1 0.366", "Window 0 12 0 3", "Box BCNST 0 0 BCNST 0 0", "Line 3 0.5 3.25 6 | 3 3 3",
        "MarginText T -1 0.02 0 [DOWN]", "Label [Q / \\A\\u-1\\d] [] []", "End"};
    // The whole log is compared, so an extra, missing or reordered call fails too. Only the lowest
    // panel's Box has N, the numbers, among its x options, because the three panels share one x
    // axis.
    EXPECT_EQ(graphics.log, expected);
    EXPECT_EQ(runTime_->tiles, 1);
}

TEST_F(FactorViewerRun, ABaseTypedWithAnExtensionIsUsedForAllThree)
{
    WriteSpectra((dir_ / "set.dat").string(), {FlatSpectrum(1.0f, 20.0f, 4.0f)});
    Prepare("set.dat\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Screen().find(" set.dat\n set.dat\n set.dat\n"), std::string::npos);
    // The name is used as typed, so one file feeds all three panels and the same line is drawn
    // three times.
    EXPECT_EQ(Count("Line 3 1 10.5 20 | 4 4 4"), 3u);
    EXPECT_EQ(Count("Label [] [] [set.dat]"), 1u);
}

struct AxisCase {
    const char* label;
    float up, middle, down;
    // The window as the log prints it: left, right, bottom, top.
    const char* window;
    const char* xLabel;
};
// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class FactorAxis : public FactorViewerRun, public testing::WithParamInterface<AxisCase> {};

TEST_P(FactorAxis, TheLargestLastXItselfDecides)
{
    const AxisCase& c = GetParam();
    WriteSet("s", c.up, c.middle, c.down);
    Prepare("s\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // All three panels share the window, while the x label is written once, below the lowest
    // panel.
    EXPECT_EQ(Count(std::string("Window ") + c.window), 3u);
    EXPECT_EQ(Count(std::string("Label [") + c.xLabel + "] [] []"), 1u);
}

// A largest last x up to 12 means Q and a window ending at 12, so 11 still gives 0 to 12. Anything
// above means an angle and a window ending at that x, as 12.01 and 30 do. The last two cases put
// the largest value in different files, so looking at one fixed file would fail.
INSTANTIATE_TEST_SUITE_P(FactorViewer, FactorAxis,
                         testing::Values(AxisCase{"AllAtTwelve", 12.0f, 12.0f, 12.0f, "0 12 0 3", "Q / \\A\\u-1\\d"},
                                         AxisCase{"AllAtTwelvePointOhOne", 12.01f, 12.01f, 12.01f, "0 12.01 0 3",
                                                  "2\\gh / degrees"},
                                         AxisCase{"LargestInTheUpperFile", 30.0f, 5.0f, 7.0f, "0 30 0 3",
                                                  "2\\gh / degrees"},
                                         AxisCase{"LargestInTheLowerFile", 5.0f, 7.0f, 11.0f, "0 12 0 3",
                                                  "Q / \\A\\u-1\\d"}),
                         [](const testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.label); });

TEST_F(FactorViewerRun, PointsWithoutPositiveXAreCutAndASpectrumWithoutAnyIsNotDrawn)
{
    WriteSpectra((dir_ / "cut.sq1").string(), {PointSpectrum({1, 2, 0, -1}, {1, 2, 50, 60})});
    // Its y values of 80 and 90 exceed the expected top of 60, so the window check fails if this
    // spectrum is counted.
    WriteSpectra((dir_ / "cut.sq2").string(), {PointSpectrum({0, -1, -2}, {70, 80, 90})});
    WriteSpectra((dir_ / "cut.sq3").string(), {PointSpectrum({2, 4}, {5, 4})});
    Prepare("cut\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // y(2..n) before the cut: 2, 50, 60 and 4 (the spectrum without positive x adds nothing).
    EXPECT_EQ(Count("Window 0 12 0 60"), 3u);
    EXPECT_EQ(Count("Line "), 2u);
    EXPECT_NE(Find("Line 2 1 2 | 1 2"), std::string::npos);
    EXPECT_NE(Find("Line 2 2 4 | 5 4"), std::string::npos);
}

TEST_F(FactorViewerRun, AllYZeroGivesAWindowWidenedByOne)
{
    for (const char* ext : {"sq1", "sq2", "sq3"})
        WriteSpectra((dir_ / (std::string("zero.") + ext)).string(), {FlatSpectrum(1.0f, 2.0f, 0.0f)});
    Prepare("zero\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // The limits found are 0 and 0, which would leave a window without height; one is taken off
    // the bottom and added to the top.
    EXPECT_EQ(Count("Window 0 12 -1 1"), 3u);
}

TEST_F(FactorViewerRun, OldLimitsAreShownAndNewOnesRedrawAfterEqualOnesAreRefused)
{
    WriteSet("s", 8.0f, 10.0f, 6.0f);
    // The first limits have equal y ends, 2 and 2, and are refused, so the prompt comes again. The
    // second set is accepted, and the last two answers decline further limits and a hardcopy.
    Prepare("s\nT\n0 5 2 2\n-1 5 0 2.5\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Screen().find(" Change limits? [T/F] >  Old limits    0.00  12.00   0.00   3.00\n"
                            " New limits >  Limits invalid\n New limits >  Change limits? [T/F] > "),
              std::string::npos)
        << Screen();
    // One page for the first drawing and one for the accepted limits; the refused ones draw
    // nothing.
    EXPECT_EQ(Count("Page"), 2u);
    EXPECT_EQ(Count("Window -1 5 0 2.5"), 3u);
}

TEST_F(FactorViewerRun, TheHardcopyPassDrawsOnTheNewDeviceClosesItAndSelectsTheScreen)
{
    WriteSet("s", 8.0f, 10.0f, 6.0f);
    RecordingGraphics::Script script;
    script.info["FILE"] = {"s.ps"};
    RecordingGraphics& graphics = Prepare("s\nF\nT\nF\nF\n", script);
    EXPECT_EQ(RunViewer(), 0);
    const auto open = Find("Open ?");
    ASSERT_NE(open, std::string::npos);
    // Unlike the screen's opening, the hardcopy's goes straight to Ask and Page, with no Select or
    // Colour calls between.
    EXPECT_EQ(From(open, 3), (std::vector<std::string>{"Open ?", "Ask F", "Page"}));
    const auto close = Find("Close", open);
    ASSERT_NE(close, std::string::npos);
    // This label is the last call of a full drawing, so the close comes only after all three
    // panels are done.
    EXPECT_EQ(graphics.log[close - 1], "Label [Q / \\A\\u-1\\d] [] []");
    EXPECT_EQ(graphics.log[close + 1], "Select 1");
    EXPECT_EQ(Count("Page"), 2u);
    EXPECT_NE(Screen().find(" Hardcopy output? [T/F] >   Output to s.ps\n Change limits? [T/F] > "),
              std::string::npos);
}

TEST_F(FactorViewerRun, AMissingFileOfTheSetEndsWithTheReadersMessage)
{
    WriteSpectra((dir_ / "part.sq1").string(), {FlatSpectrum(1.0f, 2.0f, 1.0f)});
    RecordingGraphics& graphics = Prepare("part\n");
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find("No such file part.sq2"), std::string::npos);
    // The first file exists and is read, yet no device call is logged: the whole set is read
    // before the screen is opened.
    EXPECT_TRUE(graphics.log.empty());
}

TEST_F(FactorViewerRun, AHardcopyDeviceThatCannotBeOpenedEndsWithTheDeviceError)
{
    WriteSet("s", 8.0f, 10.0f, 6.0f);
    RecordingGraphics::Script script;
    // The results of the two opens in turn: the screen gets 1, the hardcopy device fails with -1.
    script.opens = {1, -1};
    RecordingGraphics& graphics = Prepare("s\nF\nT\n", script);
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find("PGPLOT device error"), std::string::npos);
    EXPECT_EQ(graphics.log.back(), "End");
}

}  // namespace
