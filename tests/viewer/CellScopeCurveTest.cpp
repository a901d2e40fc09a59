// CellScope's curves: the reader of plot and spectrum files with the store's limits, the
// panel grid, the plot of a group on a recording device, and the curve commands.
#include "platform/Graphics.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/CellScope.h"
#include "viewer/Curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// Follows curves from the file to the plot: ReadCurves fills a CurveStore of groups, plots and
// curves, PanelLayout and PanelFrame place the plots on the page, and the commands given to a
// CommandLoop select, draw, fit and print them. Drawing is checked through the log of a
// RecordingGraphics, which is cleared just before the step under test. That device is shared
// through SetGraphics, so the tests that draw install a fresh one first. The returned reference is
// usable while that device stays installed.
RecordingGraphics& UseRecording(RecordingGraphics::Script script = {})
{
    auto owned = std::make_unique<RecordingGraphics>(std::move(script));
    RecordingGraphics& graphics = *owned;
    SetGraphics(std::move(owned));
    return graphics;
}

// The whole line must match, so an expected entry has to spell out its numbers exactly as the
// device logs them.
bool HasLine(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// ---- the reader

struct ReadCase {
    std::string name;
    std::string file;
    // Per group: its plots' curve counts (a negative count marks a bar chart group's first plot).
    std::vector<std::vector<int>> curves;
    // Compared with the first group's flag, and skipped when the file yields no group.
    bool barchartFirst = false;
    std::string message;  // part of what the screen shows, empty for nothing
};

class CurveReading : public testing::TestWithParam<ReadCase> {};

// Groups and plots are numbered from 1 in the store's access functions, while its vectors start at
// 0. The size checks are ASSERTs because the loops index both the store and the expected counts.
TEST_P(CurveReading, GroupsPlotsAndCurves)
{
    const ReadCase& c = GetParam();
    TempDirectory dir;
    dir.Write("c.out", c.file);
    CurveStore store;
    ConsoleCapture console;
    ReadCurves((dir / "c.out").string(), store);
    ASSERT_EQ(store.groupCount(), static_cast<int>(c.curves.size()));
    for (int g = 1; g <= store.groupCount(); ++g) {
        const auto& wanted = c.curves[static_cast<std::size_t>(g - 1)];
        ASSERT_EQ(store.groups[static_cast<std::size_t>(g - 1)].plots.size(), wanted.size()) << "group " << g;
        for (int p = 1; p <= static_cast<int>(wanted.size()); ++p)
            EXPECT_EQ(store.Plot(g, p).curveCount, wanted[static_cast<std::size_t>(p - 1)]) << g << " " << p;
    }
    if (!store.groups.empty()) EXPECT_EQ(store.groups[0].barchart, c.barchartFirst);
    // A case without a message demands a silent reader, not merely one without a known text.
    if (c.message.empty()) EXPECT_EQ(console.Screen(), "");
    else EXPECT_NE(console.Screen().find(c.message), std::string::npos) << console.Screen();
}

// Writes a block whose numbers tell where they came from: x is the row, y is offset + 10 * column
// + row. Row 2 of column 1 is 12, or 112 with offset 100. The offset keeps two blocks in one file
// apart and does not touch x.
std::string Block(const std::string& keyword, int rows, int columns, float offset = 0)
{
    std::ostringstream s;
    s << keyword << "\n" << rows << " " << columns << "\n";
    for (int i = 1; i <= rows; ++i) {
        s << i;
        for (int c = 1; c <= columns; ++c) s << " " << offset + 10 * c + i;
        s << "\n";
    }
    return s.str();
}

// The last group is closed by ENDGROUP as well, and that must not count as the start of another
// one.
std::string Groups(int count)
{
    std::string text;
    for (int g = 0; g < count; ++g) text += Block("CURVES", 2, 1) + "ENDGROUP\n";
    return text;
}

// The limits are tried at their edges. Ninety-nine plots of 1000 points need 1000 x and 99000 y
// values, exactly the 100000 allowed, which works just because the plots share one x column. Two
// blocks of 10000 points with 5 curves need 60000 each, so the second is refused and the first
// kept. A plot or curve too many drops its whole group, including the valid block read before it,
// while earlier groups stay. A short block is dropped alone.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CurveReading,
    testing::Values(
        ReadCase{"CurvesMakeOnePlotOfTwo", Block("CURVES", 3, 2), {{2}}},
        ReadCase{"PlotsMakeTwoPlotsOfOne", Block("PLOTS", 3, 2), {{1, 1}}},
        ReadCase{"EndGroupFirstLeavesGroupOne", "ENDGROUP\n" + Block("CURVES", 3, 2), {{2}}},
        ReadCase{"EndGroupStartsTheNext", Block("CURVES", 3, 2) + "ENDGROUP\nBARCHART\n" + Block("PLOTS", 3, 3),
                 {{2}, {1, 1, 1}}},
        ReadCase{"BarChartMarksItsGroup", "BARCHART\n" + Block("CURVES", 3, 2), {{2}}, true},
        ReadCase{"IndentedByTwoIsNoKeyword", "  CURVES\n3 2\n1 2 3\n", {}},
        ReadCase{"KeywordWithTextIsNoKeyword", "CURVES of x\n3 2\n1 2 3\n", {}},
        ReadCase{"ShortBlockEndsTheReading", Block("CURVES", 3, 2) + "CURVES\n3 2\n1 2 3\n", {{2}}},
        ReadCase{"ThirtyGroupsKept", Groups(31), std::vector<std::vector<int>>(30, {1}), false, "30 groups"},
        ReadCase{"ElevenCurvesDropTheirGroup", Block("CURVES", 2, 1) + "ENDGROUP\n" + Block("CURVES", 2, 1) +
                                                    Block("CURVES", 2, 11),
                 {{1}}, false, "10 curves a plot"},
        ReadCase{"HundredPlotsDropTheirGroup", Block("CURVES", 2, 1) + "ENDGROUP\n" + Block("PLOTS", 2, 100), {{1}},
                 false, "99 plots a group"},
        ReadCase{"TooManyPointsInAPlot", Block("CURVES", 10001, 1), {}, false, "10000 points a plot"},
        ReadCase{"TooManyValues", Block("CURVES", 10000, 5) + "ENDGROUP\n" + Block("CURVES", 10000, 5), {{5}},
                 false, "100000 values"},
        ReadCase{"NinetyNinePlotsOfOneBlockFit", Block("PLOTS", 1000, 99), {std::vector<int>(99, 1)}},
        ReadCase{"SpectrumOfThreeBlocks",
                 "2\nfirst\n1 5 0.1\n2 6 0.1\n2\nsecond\n1 7 0.1\n2 8 0.1\n3\nthird\n1 1 0\n2 2 0\n3 3 0\n",
                 {{1}, {1}, {1}}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(CurveReading, ValuesOfCurvesAndSharedPlots)
{
    TempDirectory dir;
    // The TITLE text stands on the line after the keyword. The offset 100 makes the second group's
    // y values differ from the first's.
    dir.Write("c.out", "TITLE\nMy curves\n" + Block("CURVES", 3, 2) + "ENDGROUP\n" + Block("PLOTS", 2, 2, 100));
    CurveStore store;
    ReadCurves((dir / "c.out").string(), store);
    ASSERT_EQ(store.groupCount(), 2);
    EXPECT_EQ(store.title, "My curves");
    const std::vector<float> x1{1, 2, 3}, y11{11, 12, 13}, y12{21, 22, 23};
    // ranges::equal also compares the lengths, so a span with extra points fails.
    EXPECT_TRUE(std::ranges::equal(store.X(1, 1), x1));
    EXPECT_TRUE(std::ranges::equal(store.Y(1, 1, 1), y11));
    EXPECT_TRUE(std::ranges::equal(store.Y(1, 1, 2), y12));
    const std::vector<float> x2{1, 2}, y21{111, 112}, y22{121, 122};
    // Plot 2 has to return the x column that it shares with plot 1.
    EXPECT_TRUE(std::ranges::equal(store.X(2, 2), x2));
    EXPECT_TRUE(std::ranges::equal(store.Y(2, 1, 1), y21));
    EXPECT_TRUE(std::ranges::equal(store.Y(2, 2, 1), y22));
    // 3 x and 6 y values, then 2 shared x and 4 y values.
    EXPECT_EQ(store.pool.size(), 9u + 6u);
}

TEST(CurveReading, SpectrumTitleAndPoints)
{
    TempDirectory dir;
    dir.Write("s.dat", "2\nfirst\n1 5 0.1\n2 6 0.1\n2\nsecond\n3 7 0.1\n4 8 0.1\n");
    CurveStore store;
    ReadCurves((dir / "s.dat").string(), store);
    ASSERT_EQ(store.groupCount(), 2);
    // Later blocks bring titles of their own, but the store keeps the first.
    EXPECT_EQ(store.title, "first");
    // The third column of the file is not taken as a curve.
    const std::vector<float> x{3, 4}, y{7, 8};
    EXPECT_TRUE(std::ranges::equal(store.X(2, 1), x));
    EXPECT_TRUE(std::ranges::equal(store.Y(2, 1, 1), y));
}

// ---- panels

struct PanelCase {
    std::string name;
    int r;
    int columns, rows;
    // Panels are numbered from 1 along the rows, starting at the top left.
    std::vector<int> xNumbers, yNumbers;  // panels that carry them
};

class CurvePanels : public testing::TestWithParam<PanelCase> {};

TEST_P(CurvePanels, GridAndNumbers)
{
    const PanelCase& c = GetParam();
    const PanelGrid grid = PanelLayout(c.r);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    Scene scene;
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    std::vector<int> xs, ys;
    for (int q = 1; q <= c.r; ++q) {
        // Clearing the log ties the lines found below to panel q.
        g.log.clear();
        PanelFrame(scene, q, c.r);
        for (const std::string& line : g.log) {
            // rfind with position 0 tests for a prefix: the horizontal axis options come first in
            // the entry. The vertical ones follow later, hence the plain find for BCTVN.
            if (line.rfind("Box BCTN ", 0) == 0) xs.push_back(q);
            if (line.find("BCTVN") != std::string::npos) ys.push_back(q);
        }
    }
    EXPECT_EQ(xs, c.xNumbers);
    EXPECT_EQ(ys, c.yNumbers);
}

// Numbers on x belong to panels with no panel beneath them, numbers on y to the first column. With
// seven panels in a 3 x 3 grid the last row holds just panel 7, so 5 and 6 carry x numbers too,
// while 4 does not.
INSTANTIATE_TEST_SUITE_P(CellScope, CurvePanels,
                         testing::Values(PanelCase{"One", 1, 1, 1, {1}, {1}},
                                         PanelCase{"TwoStacked", 2, 1, 2, {2}, {1, 2}},
                                         PanelCase{"ThreeInARow", 3, 3, 1, {1, 2, 3}, {1}},
                                         PanelCase{"Four", 4, 2, 2, {3, 4}, {1, 3}},
                                         PanelCase{"Seven", 7, 3, 3, {5, 6, 7}, {1, 4, 7}},
                                         PanelCase{"Eleven", 11, 4, 3, {8, 9, 10, 11}, {1, 5, 9}},
                                         PanelCase{"TwentyFive", 25, 5, 5, {21, 22, 23, 24, 25}, {1, 6, 11, 16, 21}}),
                         [](const testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

// Panel 5 of 7 has (5 - 1) / 3 = 1 row above it and (5 - 1) % 3 = 1 column to its left. Rows count
// down from 0.9, so the lower edge is 0.9 - 2w and the upper one 0.9 - w, about 0.367 and 0.633.
TEST(CurvePanels, FifthOfSevenFillsItsCell)
{
    Scene scene;
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    g.log.clear();
    PanelFrame(scene, 5, 7);
    // Row 2, column 2 of a 3 x 3 grid over 0.1..0.9.
    const float w = 0.8f / 3;
    std::ostringstream s;
    s << "Viewport";
    for (double v : {0.1 + w, 0.1 + 2 * w, 0.9 - 2 * w, 0.9 - w}) {
        char buffer[32];
        // Rounded to float first, so the digits agree with those of a float value in the log.
        std::snprintf(buffer, sizeof buffer, " %.6g", static_cast<double>(static_cast<float>(v)));
        s << buffer;
    }
    // The viewport has to be set before anything of the frame is drawn.
    EXPECT_EQ(g.log.front(), s.str());
}

// ---- the commands

const std::string kTwoGroups = "TITLE\nTest curves\n" + Block("CURVES", 3, 2) + "ENDGROUP\n" + Block("CURVES", 3, 3) +
                               Block("CURVES", 3, 3, 100);

struct CurveCommandCase {
    std::string name;
    // Commands run before the tested line, with their output thrown away.
    std::vector<std::string> before;
    std::string line;
    std::string screen;  // what the line writes (after the file's name is put for NAME)
};

class CurveCommands : public testing::TestWithParam<CurveCommandCase> {};

TEST_P(CurveCommands, Messages)
{
    const CurveCommandCase& c = GetParam();
    UseRecording();
    TempDirectory dir;
    dir.Write("c.out", kTwoGroups);
    Scene scene;
    CommandLoop loop(scene);
    {
        // This capture ends with the block, so the one below holds nothing but the output of the
        // tested line.
        ConsoleCapture quiet;
        loop.Execute("ROPEN " + (dir / "c.out").string());
        for (const std::string& line : c.before) loop.Execute(line);
    }
    std::string line = c.line;
    // The temporary path is known just at run time, so NAME is replaced both in the command and in
    // the expected text.
    for (std::size_t at; (at = line.find("NAME")) != std::string::npos;) line.replace(at, 4, (dir / "c.out").string());
    ConsoleCapture console;
    // A command that ends in an error message still returns true.
    EXPECT_TRUE(loop.Execute(line));
    std::string screen = c.screen;
    for (std::size_t at; (at = screen.find("NAME")) != std::string::npos;) screen.replace(at, 4, (dir / "c.out").string());
    EXPECT_EQ(console.Screen(), screen);
}

// RGSELECT checks against the limit of 30 and not against the file, so 30 passes and RPLOT reports
// the missing group. Group 2 has two plots of three curves, six in total, which makes curve 7 the
// first one refused. RPSELECT checks against the selected group: plot 2 fails in group 1, which
// has one plot, and is accepted silently after RGSELECT 2.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CurveCommands,
    testing::Values(
        CurveCommandCase{"OpenSummary", {}, "ROPEN NAME",
                         " Reading file: NAME\n Data file contains     2 groups of data\n"
                         "  Group     1 contains  1 plot(s) of  2 curve(s)\n"
                         "  Group     2 contains  2 plot(s) of  3 curve(s)\n"},
        CurveCommandCase{"OpenThirdWordMustBeAnInteger", {}, "ROPEN NAME x", " Error: Format\n"},
        CurveCommandCase{"GroupThirtyAcceptedThenMissing", {"RGSELECT 30"}, "RPLOT", " Error: Group doesn't exist\n"},
        CurveCommandCase{"GroupAboveThirty", {}, "RGSELECT 31", " Error: group no. out of limits\n"},
        CurveCommandCase{"FitCurveBeyondTheGroup", {}, "RFIT 2 7", " Error: Curve doesn't exist\n"},
        CurveCommandCase{"FitGroupBeyondTheFile", {}, "RFIT 3", " Error: Group doesn't exist\n"},
        CurveCommandCase{"FitFourWords", {}, "RFIT 2 5 1", " Error: Wrong number of arguments\n"},
        CurveCommandCase{"PlotThreeWords", {}, "RPLOT 1 2", " Error: Wrong number of arguments\n"},
        CurveCommandCase{"PlotSelectBeyondTheGroup", {}, "RPSELECT 2", " Error: Plot no. outside limits\n"},
        CurveCommandCase{"PlotSelectInGroupTwo", {"RGSELECT 2"}, "RPSELECT 2 1", ""}),
    [](const testing::TestParamInfo<CurveCommandCase>& info) { return info.param.name; });

// Without ROPEN both commands must stop at their own message.
TEST(CurveCommandsNoFile, PlotAndFitWithoutCurves)
{
    Scene scene;
    CommandLoop loop(scene);
    ConsoleCapture console;
    loop.Execute("RPLOT");
    loop.Execute("RFIT");
    EXPECT_EQ(console.Screen(), " Error: No KZQ data to PLOT\n Error: No KZQ output to FIT\n");
}

// The command loop with the recording graphics, after ROPEN of a curve file.
struct CurveSession {
    // The console member exists before this body runs, so the summary of ROPEN is part of the
    // captured screen. Tests therefore search the screen instead of comparing it as a whole.
    explicit CurveSession(const std::string& curves) : g(UseRecording())
    {
        dir.Write("c.out", curves);
        loop.Execute("ROPEN " + (dir / "c.out").string());
    }
    // The order of the members matters: loop is built on scene, which must come first, and the
    // structured bindings in the tests take the members by position, not by name.
    RecordingGraphics& g;
    TempDirectory dir;
    Scene scene;
    CommandLoop loop{scene};
    ConsoleCapture console;
};

TEST(CurveCommandsPlot, GroupTwoDrawnInTwoPanels)
{
    CurveSession session(kTwoGroups);
    auto& [g, dir, scene, loop, console] = session;
    loop.Execute("RGSELECT 2");
    // The order given is the drawing order: curve 3 comes before curve 1.
    loop.Execute("RCSELECT 3 1");
    g.log.clear();
    loop.Execute("RPLOT");
    // Curves 3 and 1 of both plots: x 1..3, y from 11 to 133, with 5 % margins.
    EXPECT_TRUE(HasLine(g.log, "Window 0.9 3.1 4.9 139.1")) << testing::PrintToString(g.log) << console.Screen();
    EXPECT_TRUE(HasLine(g.log, "Label [] [] [Test curves]"));
    EXPECT_TRUE(HasLine(g.log, "Line 3 1 2 3 | 31 32 33"));
    EXPECT_TRUE(HasLine(g.log, "Line 3 1 2 3 | 111 112 113"));
    // Curve 2 was not selected and must not appear.
    EXPECT_FALSE(HasLine(g.log, "Line 3 1 2 3 | 21 22 23"));
    // Colours follow the drawing order: foreground + 1, then + 2.
    const auto first = std::find(g.log.begin(), g.log.end(), "Line 3 1 2 3 | 31 32 33");
    // Curve 3 is drawn first and so gets the first colour, although its number is higher.
    EXPECT_EQ(*(first - 1), "ColourIndex 2");
    EXPECT_TRUE(scene.newPage);
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find(" Data limits are : \n"), std::string::npos);
    EXPECT_NE(screen.find(" Current plotting limits are : \n"), std::string::npos);
}

TEST(CurveCommandsPlot, LimitsGivenForYOnly)
{
    CurveSession session(kTwoGroups);
    auto& [g, dir, scene, loop, console] = session;
    loop.Execute("RLINES 2 3");
    g.log.clear();
    // The pair 0 0 leaves x to the automatic limits, 1..3 widened by 0.1 on both sides. The y
    // limits are used as typed, without margins.
    loop.Execute("RPLOT 0 0 -1 50");
    EXPECT_TRUE(HasLine(g.log, "Window 0.9 3.1 -1 50")) << testing::PrintToString(g.log);
    // Line styles by drawing position, one colour.
    const auto second = std::find(g.log.begin(), g.log.end(), "Line 3 1 2 3 | 21 22 23");
    ASSERT_NE(second, g.log.end());
    // The style is set before the colour, so it stands two entries ahead of the line. Curve 2 is
    // the second one drawn and takes the second number of RLINES.
    EXPECT_EQ(*(second - 2), "LineStyle 3");
    EXPECT_EQ(*(second - 1), "ColourIndex 2");
}

TEST(CurveCommandsPlot, TooManyPanels)
{
    CurveSession session(Block("PLOTS", 2, 30));
    auto& [g, dir, scene, loop, console] = session;
    loop.Execute("RPLOT");
    EXPECT_NE(console.Screen().find(" Too many graphs to plot. Will only plot first 25.\n"), std::string::npos);
}

// Curves are counted through the plots of the group: with three curves a plot, number 5 is plot (5
// - 1) / 3 + 1 = 2 and curve (5 - 1) % 3 + 1 = 2. Its y values are 100 + 20 + row.
TEST(CurveCommandsFit, CurveFivePicksPlotTwoCurveTwo)
{
    CurveSession session(kTwoGroups);
    auto& [g, dir, scene, loop, console] = session;
    g.log.clear();
    loop.Execute("RFIT 2 5");
    EXPECT_TRUE(HasLine(g.log, "Line 3 1 2 3 | 121 122 123")) << testing::PrintToString(g.log);
    // RFIT with a group number also makes that group the current one.
    EXPECT_EQ(scene.currentGroup, 2);
    // The recording screen has no cursor.
    EXPECT_NE(console.Screen().find(" RFIT needs the graphics window's cursor\n"), std::string::npos);
}

}  // namespace

namespace {

struct HardcopyCase {
    std::string name;
    std::vector<std::string> lines;
    int closingMessages;  // "Closing output to " lines
    int closes;           // devices closed
    // True when the next plot has to start a new page, false while a series is still open.
    bool newPageAfter;
};

class CurveHardcopy : public testing::TestWithParam<HardcopyCase> {};

TEST_P(CurveHardcopy, ClosedAtTheEndOfTheSeries)
{
    const HardcopyCase& c = GetParam();
    CurveSession session(kTwoGroups);
    auto& [g, dir, scene, loop, console] = session;
    loop.Execute("PRINT " + (dir / "plot.ps").string() + "/CPS");
    // Close entries logged while PRINT set up the output are not to be counted.
    g.log.clear();
    for (const std::string& line : c.lines) loop.Execute(line);
    const std::string screen = console.Screen();
    int messages = 0;
    for (std::size_t at = screen.find(" Closing output to "); at != std::string::npos;
         at = screen.find(" Closing output to ", at + 1))
        ++messages;
    EXPECT_EQ(messages, c.closingMessages) << screen;
    EXPECT_EQ(static_cast<int>(std::count(g.log.begin(), g.log.end(), "Close")), c.closes);
    EXPECT_EQ(scene.newPage, c.newPageAfter);
}

// MULTIPLE 2 keeps the output open for two plots: after one RPLOT nothing is closed and no new
// page is due, and the second brings the single close with its message. RFIT also closes the
// device, but without announcing it, so its two counts differ.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CurveHardcopy,
    testing::Values(HardcopyCase{"PlotClosesWithItsMessage", {"RPLOT"}, 1, 1, true},
                    HardcopyCase{"SecondOfTwoCloses", {"MULTIPLE 2", "RPLOT"}, 0, 0, false},
                    HardcopyCase{"SeriesOfTwo", {"MULTIPLE 2", "RPLOT", "RPLOT"}, 1, 1, true},
                    HardcopyCase{"FitClosesWithoutTheMessage", {"RFIT"}, 0, 1, true}),
    [](const testing::TestParamInfo<HardcopyCase>& info) { return info.param.name; });

}  // namespace
