// The plot programs' frame: the screen device and its refusals, the colour swap, the spectrum
// trim, the device report, the plotting range and the axis rule.
#include "PlotTestSupport.h"

#include "fileio_WIN/Format.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the shared plotting helpers against worked numbers and a recording graphics device. The
// numeric rules are plain value tables. The device tests set PGPLOT_DEV, let Prepare install the
// scripted recorder and the keyboard text, and call OpenScreenDevice inside Run, so that a program
// stop comes back as a status. Results are read from the recorder's log of calls, the captured
// screen text and PlotFrame(), a state that the fixture resets around each test.
struct TrimCase {
    const char* label;
    std::vector<float> x;
    std::vector<float> y;
    int n;
    float ymax;
    int expectedN;
    float expectedYmax;
};

// n and ymax go in and come back changed. The maximum is taken over the points that are about to
// be cut as well: with x 0.5, 1, 0, -1 and y 1, 3, 7, 2 the count falls from 4 to 2, yet ymax
// becomes 7. A single point with y = 9 leaves ymax at its entry value 1, as the search starts at
// the second point.
class MaxAndTrimRule : public testing::TestWithParam<TrimCase> {};

TEST_P(MaxAndTrimRule, RaisesTheMaximumFromThePointAfterTheFirstAndCutsAtTheLastPositiveX)
{
    const TrimCase& c = GetParam();
    int n = c.n;
    float ymax = c.ymax;
    MaxAndTrim(c.x, c.y, n, ymax);
    EXPECT_EQ(n, c.expectedN);
    EXPECT_EQ(ymax, c.expectedYmax);
}

INSTANTIATE_TEST_SUITE_P(
    PlotFrame, MaxAndTrimRule,
    testing::Values(
        TrimCase{"OnePositivePoint", {2.0f}, {9.0f}, 1, 1.0f, 1, 1.0f},
        TrimCase{"TrailingZeroAndNegativeX", {0.5f, 1.0f, 0.0f, -1.0f}, {1, 3, 7, 2}, 4, 0.0f, 2, 7.0f},
        TrimCase{"FirstYIsNotLookedAt", {1, 2, 3}, {50, 4, 5}, 3, 0.0f, 3, 5.0f},
        TrimCase{"EntryValueKeptWhenLarger", {1, 2, 3}, {1, 2, 3}, 3, 10.0f, 3, 10.0f},
        TrimCase{"NoPositiveXGivesNoPoints", {0.0f, -1.0f, -2.0f}, {1, 2, 3}, 3, 0.0f, 0, 3.0f},
        TrimCase{"InnerZeroXIsKept", {1, 0, 2}, {1, 2, 3}, 3, 0.0f, 3, 3.0f},
        TrimCase{"OnlyTheFirstNPointsCount", {1, 2, 3, 4}, {0, 1, 2, 99}, 3, 0.0f, 3, 2.0f},
        TrimCase{"NoPoints", {}, {}, 0, -1.0f, 0, -1.0f}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.label); });

struct RangeCase {
    const char* label;
    float lo, hi;
    float from, to;
};

// The limits are put in order before the margin is added: 4 and -6 become -6..4, whose width 10
// gives 0.5 on each side, hence -6.5..4.5. A range of zero width has no five percent to add, so
// 3..3 becomes 2..4.
class PlottingRangeRule : public testing::TestWithParam<RangeCase> {};

TEST_P(PlottingRangeRule, AddsFivePercentOnEachSideAndWidensAnEmptyRange)
{
    const RangeCase& c = GetParam();
    float from = 0, to = 0;
    PlottingRange(c.lo, c.hi, from, to);
    EXPECT_FLOAT_EQ(from, c.from);
    EXPECT_FLOAT_EQ(to, c.to);
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, PlottingRangeRule,
                         testing::Values(RangeCase{"Ordered", 0.0f, 10.0f, -0.5f, 10.5f},
                                         RangeCase{"Reversed", 4.0f, -6.0f, -6.5f, 4.5f},
                                         RangeCase{"Empty", 3.0f, 3.0f, 2.0f, 4.0f},
                                         RangeCase{"EmptyAtZero", 0.0f, 0.0f, -1.0f, 1.0f}),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.label); });

// Reversed limits can still be drawn, while equal ones would leave an axis of zero length. The
// label at exactly 12 is still the Q one, so the comparison is strict and 12.01 already counts as
// an angle.
TEST(PlotFrame, OnlyEqualLimitsCannotBeDrawnAndTheAxisRuleSwitchesAboveTwelve)
{
    EXPECT_TRUE(LimitsCanBeDrawn(0, 1, 0, 1));
    EXPECT_TRUE(LimitsCanBeDrawn(1, 0, 1, 0));
    EXPECT_FALSE(LimitsCanBeDrawn(2, 2, 0, 1));
    EXPECT_FALSE(LimitsCanBeDrawn(0, 1, 5, 5));
    EXPECT_EQ(DiffractionAxisLabel(12.0f), "Q / \\A\\u-1\\d");
    EXPECT_EQ(DiffractionAxisLabel(12.01f), "2\\gh / degrees");
}

class ScreenDevice : public PlotProgramTest {};

// PGPLOT_DEV names a file device and the first answer is /null; both are turned down by name,
// which is why the log holds the opening of /W9 alone. The status -1 goes with a body that
// returned, against 1 where OpenScreenDevice ends the program.
TEST_F(ScreenDevice, AHardcopyDeviceIsRefusedBeforeItIsOpenedAndTheUserIsAskedAgain)
{
    dir_.Write("plot.ps", "an earlier picture");
    ScopedEnvironment device("PGPLOT_DEV", "plot.ps/CPS");
    RecordingGraphics& graphics = Prepare("/null\n?\n/W9\n");
    int identifier = 0;
    EXPECT_EQ(Run([&] { identifier = OpenScreenDevice(); }), -1);
    EXPECT_EQ(identifier, 1);
    EXPECT_EQ(graphics.log, std::vector<std::string>{"Open /W9"});
    EXPECT_EQ(PlotFrame().screenDevice, 1);
    EXPECT_EQ(dir_.Read("plot.ps"), "an earlier picture");
    const std::string refusal = "  This is a hardcopy device, please select other \n";
    const std::string question = " " + std::string(kDeviceQuestion);
    const std::string screen = Screen();
    // Refused twice (the PostScript file and /null), the list shown once for "?".
    EXPECT_EQ(screen.find(refusal), 0u);
    EXPECT_NE(screen.find(refusal, 1), std::string::npos);
    EXPECT_NE(screen.find("/png"), std::string::npos);
}

// The name /xw passes the check made before opening, so the device's own HARDCOPY answer decides.
// The one scripted YES meets the first opening; the blank answer then takes /xw again and
// identifier 2 is accepted. Close must come before the second Open, or the refused device would
// stay open.
TEST_F(ScreenDevice, ADeviceThatReportsHardcopyAfterOpeningIsClosedAndAskedAgain)
{
    ScopedEnvironment device("PGPLOT_DEV", "/xw");
    RecordingGraphics::Script script;
    script.info["HARDCOPY"] = {"YES"};
    RecordingGraphics& graphics = Prepare("\n", script);
    int identifier = 0;
    Run([&] { identifier = OpenScreenDevice(); });
    EXPECT_EQ(identifier, 2);
    EXPECT_EQ(graphics.log, (std::vector<std::string>{"Open /xw", "Close", "Open /xw"}));
}

struct FailedOpen {
    const char* label;
    int identifier;
};
// Success is an identifier above zero, so both 0 and a negative value must end the program rather
// than lead to another question.
class ScreenDeviceFailure : public PlotProgramTest, public testing::WithParamInterface<FailedOpen> {};

TEST_P(ScreenDeviceFailure, EndsWithTheDeviceErrorAndStatusOne)
{
    ScopedEnvironment device("PGPLOT_DEV", "/xw");
    RecordingGraphics::Script script;
    script.opens = {GetParam().identifier};
    Prepare("", script);
    EXPECT_EQ(Run([] { OpenScreenDevice(); }), 1);
    EXPECT_NE(Screen().find("PGPLOT device error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, ScreenDeviceFailure,
                         testing::Values(FailedOpen{"Zero", 0}, FailedOpen{"Negative", -1}),
                         [](const testing::TestParamInfo<FailedOpen>& info) { return std::string(info.param.label); });

// Without an X display a newcomer's first run fails on the screen device: the line after the
// error says how to draw into a file. With a display the error stands alone.
struct DisplayCase {
    const char* label;
    // nullopt stands for a DISPLAY that is not set, as opposed to one set to an empty text; both
    // expect the hint.
    std::optional<std::string> display;
    bool hint;
};

class ScreenDeviceDisplay : public PlotProgramTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(ScreenDeviceDisplay, TheDeviceErrorIsFollowedByTheFileDeviceOnlyWithoutADisplay)
{
    ScopedEnvironment device("PGPLOT_DEV", "/xw");
    ScopedEnvironment display("DISPLAY", GetParam().display);
    RecordingGraphics::Script script;
    script.opens = {0};
    Prepare("", script);
    EXPECT_EQ(Run([] { OpenScreenDevice(); }), 1);
    const std::string screen = Screen();
    const auto error = screen.find("PGPLOT device error");
    ASSERT_NE(error, std::string::npos) << screen;
    // The hint has to be the very next line, so the text after the error's line end is cut out and
    // must begin with it. Without the ASSERT, npos + 1 would wrap to 0 and the whole screen would
    // be compared.
    const auto next = screen.find('\n', error);
    ASSERT_NE(next, std::string::npos) << screen;
    const std::string after = screen.substr(next + 1);
    if (GetParam().hint) {
        const std::string line = after.substr(0, after.find('\n'));
        EXPECT_EQ(line.rfind(" No X display: run it on a virtual one, xvfb-run -a ", 0), 0u) << screen;
        EXPECT_NE(line.find("hardcopy question with a file device, e.g. name.png/png"), std::string::npos) << screen;
    } else {
        EXPECT_EQ(screen.find("No X display"), std::string::npos) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, ScreenDeviceDisplay,
                         testing::Values(DisplayCase{"NoDisplay", std::nullopt, true},
                                         DisplayCase{"EmptyDisplay", std::string(), true},
                                         DisplayCase{"Display", std::string(":7"), false}),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.label); });

TEST_F(ScreenDevice, AnyPositiveIdentifierIsTakenAsTheScreen)
{
    ScopedEnvironment device("PGPLOT_DEV", "/xw");
    RecordingGraphics::Script script;
    script.opens = {3};
    Prepare("", script);
    int identifier = 0;
    Run([&] { identifier = OpenScreenDevice(); });
    EXPECT_EQ(identifier, 3);
}

// The ? in PGPLOT_DEV brings up the question at once, and the empty keyboard fails the first read;
// asking again there would go on for ever.
TEST_F(ScreenDevice, TheEndOfInputAtTheDeviceQuestionEndsTheRunWithAMessage)
{
    ScopedEnvironment device("PGPLOT_DEV", "?");
    Prepare("");
    EXPECT_EQ(Run([] { OpenScreenDevice(); }), 1);
    EXPECT_NE(Screen().find("End of input at the question \"Graphics device/type\""), std::string::npos);
}

struct SwapCase {
    const char* label;
    ColourRepresentation background;  // index 0 as the device starts
    ColourRepresentation foreground;  // index 1
    const char* device;
    std::vector<std::string> colourLines;
    bool flag;
};

// The flag and the colour calls are separate results: a screen that already starts with white at
// index 0 gets no colour calls but is still marked as swapped. On the hardcopy device the colours,
// the flag and the window background all stay as they were.
class ColourSwap : public PlotProgramTest, public testing::WithParamInterface<SwapCase> {};

TEST_P(ColourSwap, BlackOnWhiteOnceOnTheScreenOnly)
{
    const SwapCase& c = GetParam();
    RecordingGraphics::Script script;
    script.colours = {{0, c.background}, {1, c.foreground}};
    RecordingGraphics& graphics = Prepare("", script);
    const int id = graphics.Open(c.device);
    SwapScreenColours(id);
    // The second call must add nothing: exchanging the colours again would turn the screen back to
    // white on black, and the run time would record two backgrounds instead of one.
    SwapScreenColours(id);
    std::vector<std::string> colours;
    for (const auto& line : graphics.log)
        if (line.rfind("Colour ", 0) == 0) colours.push_back(line);
    EXPECT_EQ(colours, c.colourLines);
    EXPECT_EQ(PlotFrame().swapped, c.flag);
    EXPECT_EQ(runTime_->backgrounds.size(), c.flag ? 1u : 0u);
    const ColourRepresentation paper = graphics.QueryColour(0);
    if (c.flag) {
        EXPECT_EQ(paper.red + paper.green + paper.blue, 3.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlotFrame, ColourSwap,
    testing::Values(SwapCase{"WhiteOnBlackScreen", {0, 0, 0}, {1, 1, 1}, "/xw", {"Colour 0 1 1 1", "Colour 1 0 0 0"}, true},
                    SwapCase{"AlreadyBlackOnWhite", {1, 1, 1}, {0, 0, 0}, "/xw", {}, true},
                    SwapCase{"Hardcopy", {0, 0, 0}, {1, 1, 1}, "x.ps/CPS", {}, false}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.label); });

// State and type follow from opening /xw, the user name from the script, and an attribute without
// a value prints as nothing after its equals sign.
TEST_F(ScreenDevice, TheReportListsEveryAttributeAndTheViewSurface)
{
    RecordingGraphics& graphics = Prepare("");
    graphics.script().info["USER"] = {"tester"};
    graphics.Open("/xw");
    ReportDevice();
    // 8.5 x 6.375 inches is 215.90 x 161.925 mm; in single precision 6.375 x 25.4 is the float
    // just above 161.925 (161.9250031), so it rounds up.
    const std::string expected = " version=\n state=OPEN\n user=tester\n now=\n device=\n file=\n type=XW\n"
                                 " dev/type=/xw\n hardcopy=NO\n terminal=\n cursor=\n"
                                 " Plot dimensions (x,y; inches):      8.50,      6.38\n"
                                 "                          (mm):    215.90,    161.93\n";
    EXPECT_EQ(Screen(), expected);
}

}  // namespace
