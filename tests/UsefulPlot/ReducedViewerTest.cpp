// ReducedViewer with a recording device, on the older build of the library: the format
// question, limits and labels from the file, the page, the limits dialogue, the hardcopy pass
// and the failures.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "UsefulPlot/ReducedViewer.h"

namespace {

// Drives the viewer's dialogue from a prepared keyboard text and compares the recorder's log and
// the screen with results worked out by hand. A run reads the file name, the format letter, then T
// or F for new limits and T or F for a hardcopy; the last two questions return after a hardcopy. A
// viewer test therefore writes its spectrum, calls Prepare with the answers in that order, and
// then RunViewer. An answer too few ends the run with status 1.
struct LetterCase {
    char letter;
    const char* format;
};
// An unknown letter gives an empty format, on which the viewer asks again. E is among these, so
// DATAE cannot be chosen by letter.
class FormatLetters : public testing::TestWithParam<LetterCase> {};

TEST_P(FormatLetters, GiveTheirFormatInEitherCase)
{
    EXPECT_EQ(ReducedFormat(GetParam().letter), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(ReducedViewer, FormatLetters,
                         testing::Values(LetterCase{'G', "GENIE"}, LetterCase{'g', "GENIE"}, LetterCase{'T', "TEXT"},
                                         LetterCase{'t', "TEXT"}, LetterCase{'D', "DATA"}, LetterCase{'d', "DATA"},
                                         LetterCase{'E', ""}, LetterCase{' ', ""}, LetterCase{'x', ""}),
                         [](const testing::TestParamInfo<LetterCase>& info) {
                             const char c = info.param.letter;
                             return c == ' ' ? std::string("Blank") : std::string(1, c) + (c >= 'a' ? "Lower" : "Upper");
                         });

class ReducedViewerRun : public PlotProgramTest {
protected:
    // The base SetUp selects the standard build, so the older one must be chosen after it.
    void SetUp() override
    {
        PlotProgramTest::SetUp();
        windowed::SelectBuild(windowed::Build::Older);
    }
    int RunViewer() { return Run([] { RunReducedViewer(); }); }
    // Set when the fixture is built, so the viewer finds its screen without a device question and
    // the keyboard text can begin with the file name.
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
};

// x = 0.5, 1, 1.5 .. 20 (40 points), y = 1, 2 .. 40.
Spectrum Rising()
{
    std::vector<float> x, y;
    for (int i = 1; i <= 40; ++i) {
        x.push_back(0.5f * static_cast<float>(i));
        y.push_back(static_cast<float>(i));
    }
    return PointSpectrum(x, y, "", "", "rising");
}

// The answer x repeats the format question without a message. The last x, 20, is above 12, hence
// the angle label. The window comes before the line in the log because PGPLOT places a line by the
// window in force when it is drawn.
TEST_F(ReducedViewerRun, ADataFileHasNoCaptionsSoTheAngleLabelAndTheCrossSectionAreShown)
{
    WriteSpectra((dir_ / "run.fq").string(), {Rising()}, "DATA");
    RecordingGraphics& graphics = Prepare("run\nx\nD\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(" Filename [.fq] >   run.fq\n Format? G(ENIE)/T(EXT)/D(ATA) >  "
                          "Format? G(ENIE)/T(EXT)/D(ATA) >  Change limits? [T/F] >  Hardcopy output? [T/F] > "),
              std::string::npos)
        << screen;
    // x 0.5..20: x1 = 0, x2 = 20 + 0.05 x 19.5 = 20.975. y: ymax = 40 (y(2..40)), ymin = 1,
    // dy = 1.95: -0.95..41.95.
    ASSERT_GE(graphics.log.size(), 12u);
    const std::vector<std::string> page(graphics.log.begin() + 4, graphics.log.begin() + 9);
    EXPECT_EQ(page, (std::vector<std::string>{"Ask F", "Page", "Viewport 0.1 0.9 0.1 0.9",
                                              "Window 0 20.975 -0.95 41.95", "Box BCNST 0 0 BCNST 0 0"}));
    EXPECT_EQ(graphics.log[9].substr(0, 13), "Line 40 0.5 1");
    EXPECT_EQ(graphics.log[10], "Label [2\\gh / degrees] [X-section] [rising]");
    EXPECT_EQ(graphics.log[11], "End");
}

// The first y, 5, does not count for the maximum, so the first point lies above the window
// although the line call passes all three points. The negative first x becomes the left limit in
// place of 0. Thirty characters of the caption end exactly after the word "inverse".
TEST_F(ReducedViewerRun, ATextFileShowsItsOwnCaptionsCutToThirtyCharacters)
{
    const std::string longCaption = "Momentum transfer Q in inverse Angstrom";
    WriteSpectra((dir_ / "s.dat").string(),
                 {PointSpectrum({-1, 2, 10}, {5, 1, 2}, longCaption, "S(Q)", "text title")});
    RecordingGraphics& graphics = Prepare("s.dat\ntext\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // x1 = -1, x2 = 10 + 0.05 x 11 = 10.55; ymax = 2, ymin = 1, dy = 0.05.
    EXPECT_NE(Find("Window -1 10.55 0.95 2.05"), std::string::npos);
    EXPECT_NE(Find("Label [" + longCaption.substr(0, 30) + "] [S(Q)] [text title]"), std::string::npos);
    EXPECT_NE(Find("Line 3 -1 2 10 | 5 1 2"), std::string::npos);
    (void)graphics;
}

TEST_F(ReducedViewerRun, TheFirstLetterOfGenieChoosesTheGenieFormat)
{
    Spectrum s = PointSpectrum({1, 2, 3, 4}, {1, 2, 3, 4}, "Q", "S", "genie");
    WriteSpectra((dir_ / "g.fq").string(), {s}, "GENIE");
    Prepare("g.fq\ngenie\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Find("Line 4 1 2 3 4 | 1 2 3 4"), std::string::npos);
}

// The maximum starts from 0 and a negative y cannot raise it. The upper x limit is 3 + 0.05 x 2 =
// 3.1.
TEST_F(ReducedViewerRun, AllYNegativeKeepsZeroAsTheTopOfTheData)
{
    WriteSpectra((dir_ / "n.fq").string(), {PointSpectrum({1, 2, 3}, {-4, -2, -1})}, "DATA");
    Prepare("n\nD\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // ymax 0, ymin -4, dy 0.2: -4.2..0.2; x 0..3.1 (Q label).
    EXPECT_NE(Find("Window 0 3.1 -4.2 0.2"), std::string::npos);
    EXPECT_NE(Find("Label [Q / \\A\\u-1\\d] [X-section]"), std::string::npos);
}

// With ymin and ymax both 0 the margin is 0 as well, and the window would have no height without
// the extra 1 on either side.
TEST_F(ReducedViewerRun, AllYEqualGivesAWindowWidenedByOne)
{
    WriteSpectra((dir_ / "z.fq").string(), {PointSpectrum({1, 2, 3}, {0, 0, 0})}, "DATA");
    Prepare("z\nD\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Find("Window 0 3.1 -1 1"), std::string::npos);
}

// The first answer has equal x limits and brings the question back without a new page. The second
// is used as typed, with no margin added, and draws the second page.
TEST_F(ReducedViewerRun, TheLimitsDialogueShowsEightColumnValuesAndRefusesEqualLimits)
{
    WriteSpectra((dir_ / "run.fq").string(), {Rising()}, "DATA");
    Prepare("run\nD\nT\n3 3 0 1\n2 18 0 4\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string expected = " Change limits? [T/F] > "
                                 " Data limits are             :    0.500  20.000   1.000  40.000\n"
                                 " Current plotting limits are :    0.000  20.975  -0.950  41.950\n"
                                 " New limits >  Limits invalid\n New limits >  Change limits? [T/F] > ";
    EXPECT_NE(Screen().find(expected), std::string::npos) << Screen();
    EXPECT_NE(Find("Window 2 18 0 4"), std::string::npos);
    EXPECT_EQ(Count("Page"), 2u);
}

// The script supplies the file name that the device reports. Close must follow the last drawing
// call so that the picture is complete, and Select 1 then makes the screen current again for the
// questions that return.
TEST_F(ReducedViewerRun, TheHardcopyPassWritesTheFileNameAfterTwoBlanksAndClosesTheDevice)
{
    WriteSpectra((dir_ / "run.fq").string(), {Rising()}, "DATA");
    RecordingGraphics::Script script;
    script.info["FILE"] = {"run.png"};
    RecordingGraphics& graphics = Prepare("run\nD\nF\nT\nF\nF\n", script);
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_NE(Screen().find(" Hardcopy output? [T/F] >   Output to run.png\n"), std::string::npos);
    const auto open = Find("Open ?");
    ASSERT_NE(open, std::string::npos);
    const auto close = Find("Close", open);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(graphics.log[close - 1].substr(0, 6), "Label ");
    EXPECT_EQ(graphics.log[close + 1], "Select 1");
}

struct ReducedFailure {
    const char* label;
    const char* keyboard;
    const char* message;
};
// The empty log shows that the file is read and checked before a device is opened. In neg.fq x
// runs -3, -2, 0, so the cut at the last positive x leaves no points. The answer q repeats the
// format question, which then meets the end of the input.
class ReducedViewerFailure : public ReducedViewerRun, public testing::WithParamInterface<ReducedFailure> {};

TEST_P(ReducedViewerFailure, EndsWithAMessageAndStatusOne)
{
    WriteSpectra((dir_ / "run.fq").string(), {Rising()}, "DATA");
    WriteSpectra((dir_ / "neg.fq").string(), {PointSpectrum({-3, -2, 0}, {1, 2, 3})}, "DATA");
    RecordingGraphics& graphics = Prepare(GetParam().keyboard);
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find(GetParam().message), std::string::npos) << Screen();
    EXPECT_TRUE(graphics.log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ReducedViewer, ReducedViewerFailure,
    testing::Values(ReducedFailure{"MissingFile", "none\nD\n", "No such file none.fq"},
                    ReducedFailure{"WrongFormat", "run\nG\n", "Error reading file run.fq"},
                    ReducedFailure{"NoPositiveX", "neg\nD\n", "No point of neg.fq has a positive x"},
                    ReducedFailure{"EndOfInputAtTheFormat", "run\nq\n", "End of input"}),
    [](const testing::TestParamInfo<ReducedFailure>& info) { return std::string(info.param.label); });

}  // namespace
