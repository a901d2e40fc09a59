// CurveViewer with a recording device: the panel layout, the group menu, the 25-graph cut,
// the limits dialogue, the hardcopy pass, bar charts, line styles and titles.
#include "PlotTestSupport.h"

#include "UsefulPlot/CurveViewer.h"

#include <cmath>
#include <sstream>

namespace {

// ---- panel layout ----

struct GridCase {
    int r;
    int rows;
    int columns;
};

class PanelGrids : public testing::TestWithParam<GridCase> {};

// The grid need not be square or full: 3 graphs stand side by side in one row, 2 stand one above
// the other, and 5 take a 2 x 3 grid with one place empty.
TEST_P(PanelGrids, RowsAndColumns)
{
    const PanelGrid grid = PanelRowsAndColumns(GetParam().r);
    EXPECT_EQ(grid.rows, GetParam().rows);
    EXPECT_EQ(grid.columns, GetParam().columns);
}

// The pairs 4 and 5, 9 and 10, 16 and 17, 20 and 21 stand on either side of a change of grid.
INSTANTIATE_TEST_SUITE_P(CurveViewer, PanelGrids,
                         testing::Values(GridCase{1, 1, 1}, GridCase{2, 2, 1}, GridCase{3, 1, 3}, GridCase{4, 2, 2},
                                         GridCase{5, 2, 3}, GridCase{9, 3, 3}, GridCase{10, 3, 4},
                                         GridCase{16, 4, 4}, GridCase{17, 4, 5}, GridCase{20, 4, 5},
                                         GridCase{21, 5, 5}, GridCase{25, 5, 5}),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             return "Graphs" + std::to_string(info.param.r);
                         });

struct Viewport {
    // In the order of the recorded call: left, right, bottom, top, as fractions of the page.
    float x1, x2, y1, y2;
};

Viewport ParseViewport(const std::string& line)
{
    // Cuts off the word and lets the stream skip the blanks. The line must be at least as long as
    // the word, or substr throws.
    std::istringstream in(line.substr(std::string("Viewport").size()));
    Viewport v{};
    in >> v.x1 >> v.x2 >> v.y1 >> v.y2;
    return v;
}

class PanelLayoutOfEveryCount : public testing::TestWithParam<int> {};

// For every count the panels fill 0.1..0.9 row by row from the top left without gaps or
// overlaps; the panels with no panel below carry x numbers, the first column y numbers.
TEST_P(PanelLayoutOfEveryCount, TilesTheFrameAndNumbersTheOuterEdges)
{
    const int r = GetParam();
    // The reference is taken before ownership goes to SetGraphics, so the log can still be read
    // and cleared while PanelLayout draws on the same object.
    auto owned = std::make_unique<RecordingGraphics>();
    RecordingGraphics& graphics = *owned;
    SetGraphics(std::move(owned));
    graphics.Open("/xw");
    const PanelGrid grid = PanelRowsAndColumns(r);
    // The grid has a place for each graph; with the next line it also has no row to spare. For 5
    // graphs in 2 x 3, 6 >= 5 and 3 < 5.
    ASSERT_GE(grid.rows * grid.columns, r);
    ASSERT_LT((grid.rows - 1) * grid.columns, r);  // no empty row
    double area = 0;
    std::vector<Viewport> panels;
    for (int q = 1; q <= r; ++q) {
        // Cleared for each panel, so that entries 0 and 1 and the boxes after them belong to panel
        // q alone.
        graphics.log.clear();
        PanelLayout(q, r);
        // A line style, a viewport and at least one box; the indexes and begin() + 2 below rely on
        // it.
        ASSERT_GE(graphics.log.size(), 3u);
        EXPECT_EQ(graphics.log[0], "LineStyle 1");
        const Viewport v = ParseViewport(graphics.log[1]);
        // Panel 5 of 5 in the 2 x 3 grid is in row 1, column 1: x runs from 0.367 to 0.633 and y
        // from 0.1 to 0.5.
        const int row = (q - 1) / grid.columns;  // from 0, top first
        const int column = (q - 1) % grid.columns;
        EXPECT_NEAR(v.x1, 0.1 + 0.8 * column / grid.columns, 1e-5) << "panel " << q;
        EXPECT_NEAR(v.x2, 0.1 + 0.8 * (column + 1) / grid.columns, 1e-5) << "panel " << q;
        EXPECT_NEAR(v.y2, 0.9 - 0.8 * row / grid.rows, 1e-5) << "panel " << q;
        EXPECT_NEAR(v.y1, 0.9 - 0.8 * (row + 1) / grid.rows, 1e-5) << "panel " << q;
        area += (v.x2 - v.x1) * (v.y2 - v.y1);
        panels.push_back(v);
        // Not the same as being in the last row. With 5 graphs in 3 columns, panel 3 ends the
        // first row but 3 + 3 = 6 > 5, so it carries x numbers like panels 4 and 5.
        const bool nothingBelow = q + grid.columns > r;
        // The plain frame comes first, then a further box for each numbered side. A single graph
        // gets all three, and the comparison fixes their order.
        std::vector<std::string> boxes{"Box BCT 0 0 BCT 0 0"};
        if (nothingBelow) boxes.push_back("Box BCTN 0 0 BCT 0 0");
        if (column == 0) boxes.push_back("Box BCT 0 0 BCTVN 0 0");
        EXPECT_EQ(std::vector<std::string>(graphics.log.begin() + 2, graphics.log.end()), boxes) << "panel " << q;
    }
    // Full rows fill the frame: the area is the share of the 0.8 x 0.8 frame that r panels take.
    EXPECT_NEAR(area, 0.64 * r / (grid.rows * grid.columns), 1e-5);
}

// Range leaves out its end, so the counts run from 1 to 25, the most graphs the viewer plots.
INSTANTIATE_TEST_SUITE_P(CurveViewer, PanelLayoutOfEveryCount, testing::Range(1, 26),
                         [](const testing::TestParamInfo<int>& info) { return "Graphs" + std::to_string(info.param); });

TEST(CurveViewerStyles, OneCurveIsSolidMoreCycleThroughFiveStyles)
{
    EXPECT_EQ(CurveLineStyle(1, 1), 1);
    // The cycle starts at 2, not at the solid 1 that a lone curve gets, and curve 6 starts it
    // again.
    const int expected[] = {2, 1, 4, 3, 5, 2, 1, 4, 3, 5, 2, 1};
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(CurveLineStyle(c, 12), expected[c - 1]) << "curve " << c;
}

// ---- whole runs ----

// A plot file of `graphs` graphs of 3 points each made by PLOTS: graph k has y = k * x at x =
// 1, 2, 3, so the data run from x 1..3 and y 1..3 * graphs.
std::string PlotsFile(int graphs, const std::string& title = "Lines")
{
    // The line after PLOTS gives the points and the graphs. Each row then holds one x and the y of
    // every graph at it, so for 3 graphs the last row is 3 3 6 9. The blank before the title stays
    // in the label, hence [ Lines] in the tests.
    std::string text = " TITLE\n " + title + "\n r, y\n PLOTS\n 3 " + std::to_string(graphs) + "\n";
    for (int x = 1; x <= 3; ++x) {
        text += " " + std::to_string(x);
        for (int k = 1; k <= graphs; ++k) text += " " + std::to_string(k * x);
        text += "\n";
    }
    return text;
}

class CurveViewerRun : public PlotProgramTest {
protected:
    int RunViewer() { return Run([] { RunCurveViewer(); }); }
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
};

TEST_F(CurveViewerRun, ABlankFirstAnswerEndsBeforeAnyDeviceIsOpened)
{
    RecordingGraphics& graphics = Prepare("\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_TRUE(graphics.log.empty());
    EXPECT_NE(Screen().find(" File to plot (or RETURN to exit) > "), std::string::npos);
}

TEST_F(CurveViewerRun, DrawsOneGroupAndEndsWithEveryDeviceClosed)
{
    dir_.Write("three.grs", PlotsFile(3));
    // The file, no new limits, no hardcopy, and a blank line at the next file question to leave.
    RecordingGraphics& graphics = Prepare("three.grs\nF\nF\n\n");
    EXPECT_EQ(RunViewer(), 0);
    // Screen set-up: opened, tiled, asked whether black on white, page prompt off, width 2.
    const std::vector<std::string> start(graphics.log.begin(), graphics.log.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::string>{"Open /xw", "Select 1", "Colour 0 1 1 1", "Colour 1 0 0 0", "Ask F",
                                               "LineWidth 2"}));
    EXPECT_EQ(runTime_->tiles, 1);
    // Limits: x 1..3, y 1..9, with 5 % on each side.
    EXPECT_EQ(graphics.log[6], "Page");
    // The full frame is set first so that the title is centred over all the panels and not over
    // one of them.
    EXPECT_EQ(graphics.log[7], "Viewport 0.1 0.9 0.1 0.9");
    EXPECT_EQ(graphics.log[8], "Label [] [] [ Lines]");
    // The margins are 0.05 x 2 = 0.1 in x and 0.05 x 8 = 0.4 in y.
    EXPECT_EQ(graphics.log[9], "Window 0.9 3.1 0.6 9.4");
    EXPECT_EQ(Count("Window"), 3u);
    // The blank after Line keeps LineStyle and LineWidth out of the count.
    EXPECT_EQ(Count("Line "), 3u);
    EXPECT_NE(Find("Line 3 1 2 3 | 3 6 9"), std::string::npos);
    EXPECT_EQ(graphics.log.back(), "End");
    EXPECT_NE(Screen().find("Program finished"), std::string::npos);
}

TEST_F(CurveViewerRun, ThirtyGraphsAreCutToTwentyFiveWithLimitsOverAllThirty)
{
    dir_.Write("thirty.grs", PlotsFile(30));
    RecordingGraphics& graphics = Prepare("thirty.grs\nF\nF\n\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Screen().find(" Too many graphs to plot. Will only plot first 25.\n"), std::string::npos);
    EXPECT_EQ(Count("Line "), 25u);
    // y reaches 3 * 30 = 90 in graph 30: 1..90, margin 4.45.
    EXPECT_EQ(graphics.log[9], "Window 0.9 3.1 -3.45 94.45");
}

TEST_F(CurveViewerRun, EqualOrReversedLimitsAreRefusedAndGoodOnesRedraw)
{
    dir_.Write("three.grs", PlotsFile(3));
    // Equal x, reversed x and reversed y are refused in turn before 0 4 -1 10 is taken. Both
    // questions then come again for the redrawn plot.
    Prepare("three.grs\nT\n2 2 0 1\n3 1 0 1\n0 1 1 0\n0 4 -1 10\nF\nF\n\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string screen = Screen();
    // The data limits stay free of the margin; the plotting limits on the next line include it.
    EXPECT_NE(screen.find(" Data limits are             :  1.0 3.0 1.0 9.0\n"), std::string::npos);
    EXPECT_NE(screen.find(" Current plotting limits are :  0.9 3.1 0.6 9.4\n"), std::string::npos);
    std::size_t refusals = 0;
    for (auto at = screen.find("Limits invalid"); at != std::string::npos; at = screen.find("Limits invalid", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3u);
    EXPECT_EQ(Count("Page"), 2u);
    EXPECT_NE(Find("Window 0 4 -1 10"), std::string::npos);
}

TEST_F(CurveViewerRun, TheHardcopyPassOpensAsksForTheFileDrawsClosesAndSelectsTheScreen)
{
    dir_.Write("three.grs", PlotsFile(3));
    RecordingGraphics::Script script;
    script.info["FILE"] = {"copy.png"};
    // After the hardcopy the limits question returns, so F is needed twice more before the blank
    // line.
    RecordingGraphics& graphics = Prepare("three.grs\nF\nT\nF\nF\n\n", script);
    EXPECT_EQ(RunViewer(), 0);
    const auto open = Find("Open ?");
    ASSERT_NE(open, std::string::npos);
    // Searching from the hardcopy's Open passes over the Page already drawn on the screen.
    const auto page = Find("Page", open);
    const auto close = Find("Close", open);
    ASSERT_NE(page, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(page, close);
    EXPECT_EQ(graphics.log[close + 1], "Select 1");
    EXPECT_EQ(Find("LineWidth", open), std::string::npos);  // the default width on paper
    // Three graphs on the screen and the same three on paper.
    EXPECT_EQ(Count("Line "), 6u);
    EXPECT_NE(Screen().find(" Hardcopy output? (T/F) >   Output to copy.png\n Change limits ? (T/F) > "),
              std::string::npos);
}

TEST_F(CurveViewerRun, AHardcopyDeviceThatCannotBeOpenedEndsWithTheDeviceError)
{
    dir_.Write("three.grs", PlotsFile(3));
    RecordingGraphics::Script script;
    // The screen opens as device 1 and the second Open, the hardcopy, fails.
    script.opens = {1, 0};
    Prepare("three.grs\nF\nT\n", script);
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find("PGPLOT device error"), std::string::npos);
}

TEST_F(CurveViewerRun, GroupsAreChosenFromTheMenuAndBarChartsShowFramesOnly)
{
    // CURVES puts its three y columns into one graph, while PLOTS makes a graph of each of its
    // two.
    dir_.Write("groups.grs", " TITLE\n Two groups\n a\n CURVES\n 2 3\n 1 1 2 3\n 2 4 5 6\n ENDGROUP\n ENDGROUP\n"
                             " BARCHART\n b\n PLOTS\n 2 2\n 0 5 5\n 1 6 6\n");
    // 3 is past the last group and -1 below the first, so both are asked again; 1 and 2 are drawn,
    // 0 leaves the menu for the file question, and the blank line ends the run.
    RecordingGraphics& graphics = Prepare("groups.grs\n3\n-1\n1\nF\nF\n2\nF\nF\n0\n\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string menu = " Input file contains   2 groups of plots:\n"
                             "   Group   1 contains   1 plots of  3 curves\n"
                             "   Group   2 contains   2 plots of  1 curves\n";
    const std::string screen = Screen();
    EXPECT_NE(screen.find(menu), std::string::npos);
    // Asked again after 3 and -1.
    std::size_t asked = 0;
    for (auto at = screen.find("Plot which group"); at != std::string::npos; at = screen.find("Plot which group", at + 1))
        ++asked;
    EXPECT_EQ(asked, 5u);
    // Group 1: one graph of three curves in styles 2, 1, 4. Group 2: two frames, no data.
    const auto first = Find("Page");
    const auto second = Find("Page", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::vector<std::string> styles;
    // Stops at the second Page so that group 2 adds no styles. The first LineStyle 1 comes from
    // PanelLayout, the other three from the curves.
    for (auto i = first; i < second; ++i)
        if (graphics.log[i].rfind("LineStyle", 0) == 0) styles.push_back(graphics.log[i]);
    EXPECT_EQ(styles, (std::vector<std::string>{"LineStyle 1", "LineStyle 2", "LineStyle 1", "LineStyle 4"}));
    EXPECT_EQ(Count("Line "), 3u);
    EXPECT_EQ(Find("Line ", second), std::string::npos);
    // One plain frame for each panel: one in group 1 and two in group 2.
    EXPECT_EQ(Count("Box BCT 0 0 BCT 0 0"), 3u);
}

TEST_F(CurveViewerRun, AFileWithoutTitleKeepsThePreviousTitleAndAMissingFileIsNamed)
{
    dir_.Write("first.grs", PlotsFile(1, "First title"));
    dir_.Write("second.grs", " r, y\n PLOTS\n 2 1\n 1 1\n 2 2\n");
    // A TITLE followed by an empty line does set a title, an empty one, unlike second.grs, which
    // has no TITLE and keeps the old one.
    dir_.Write("blank.grs", " TITLE\n\n PLOTS\n 2 1\n 1 1\n 2 2\n");
    // The missing file does not end the run: the next line is read as another file name.
    Prepare("first.grs\nF\nF\nmissing.grs\nsecond.grs\nF\nF\nblank.grs\nF\nF\n\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Count("Label [] [] [ First title]"), 2u);
    EXPECT_EQ(Count("Label [] [] []"), 1u);
    EXPECT_NE(Screen().find("Cannot read the plot file missing.grs"), std::string::npos);
}

TEST_F(CurveViewerRun, TheEndOfInputAtAQuestionEndsWithAMessageAndClosesTheDevices)
{
    dir_.Write("three.grs", PlotsFile(3));
    // The keyboard runs out at the limits question, with the screen device open and a page drawn.
    RecordingGraphics& graphics = Prepare("three.grs\n");
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find("End of input"), std::string::npos);
    // End is the last call on this path too, although the status is 1.
    EXPECT_EQ(graphics.log.back(), "End");
}

}  // namespace
