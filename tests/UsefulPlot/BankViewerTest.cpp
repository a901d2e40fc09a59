// BankViewer with a recording device: the scan for the limits and the axis rule, the pages of
// UP, MIDDLE and DOWN panels, paging through positions, the hardcopy file closed and opened
// again for each position, the limits dialogue and the failures of the scan.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "UsefulPlot/BankViewer.h"

#include <functional>

namespace {

// Block b (from 1) of a bank file: y = b at x = 1, 6.2 and `lastX`, so the largest y is the
// number of blocks.
std::vector<Spectrum> Banks(int blocks, float lastX = 11.4f)
{
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= blocks; ++b) spectra.push_back(FlatSpectrum(1.0f, lastX, static_cast<float>(b)));
    return spectra;
}

// ---- the device name built again ----

struct AgainCase {
    const char* label;
    const char* file;
    const char* type;
    const char* expected;
};
class HardcopyNameAgain : public testing::TestWithParam<AgainCase> {};

// The name is cut at the semicolon, blanks around both parts are dropped, and a slash is added
// only when the type brings none: copy.ps;3 with CPS gives copy.ps/CPS, and copy.ps with /ps gives
// copy.ps/ps. With nothing before the semicolon, /PNG alone is left.
TEST_P(HardcopyNameAgain, JoinsTheFileBeforeAnySemicolonAndTheTypeWithOneSlash)
{
    EXPECT_EQ(HardcopyDeviceAgain(GetParam().file, GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BankViewer, HardcopyNameAgain,
    testing::Values(AgainCase{"FileAndWord", "copy.png", "PNG", "copy.png/PNG"},
                    AgainCase{"VersionCut", "copy.ps;3", "CPS", "copy.ps/CPS"},
                    AgainCase{"TypeWithItsOwnSlash", "copy.ps", "/ps", "copy.ps/ps"},
                    AgainCase{"BlanksAroundBoth", "pic.png  ", " png ", "pic.png/png"},
                    AgainCase{"SemicolonFirst", ";old", "PNG", "/PNG"}),
    [](const testing::TestParamInfo<AgainCase>& info) { return std::string(info.param.label); });

// ---- the scan ----

struct ScanCase {
    const char* label;
    int blocks;
    float lastX;
    // A position takes 12 blocks, three panels of four, and no more than 4 positions are counted.
    int positions;
    // The label follows from x2. 1.05 x 11.4 = 11.97 is raised to 12 and labelled Q; 1.05 x 11.5 =
    // 12.075 is above 12, stays as it is and is labelled in degrees.
    const char* xLabel;
    float x2, y2;  // worked out by hand: 1.05 x the largest last x and the largest y(2..n)
};
// WithParamInterface adds the parameter alone. TestWithParam would bring a second testing::Test
// base beside the one in PlotProgramTest.
class BankScan : public PlotProgramTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(BankScan, FindsThePositionsTheLimitsAndTheAxis)
{
    const ScanCase& c = GetParam();
    // Set before the file is written and held until the test returns, so that the writing and the
    // scan both run under the same format.
    ScopedEnvironment format("HVZP_FORMAT", "TEXT");
    Prepare("");
    WriteSpectra((dir_ / "bank.pre").string(), Banks(c.blocks, c.lastX));
    const BankLimits limits = ScanBankFile("bank.pre");
    EXPECT_EQ(limits.positions, c.positions);
    EXPECT_EQ(limits.xLabel, c.xLabel);
    EXPECT_FLOAT_EQ(limits.window.x1, 0.0f);
    EXPECT_FLOAT_EQ(limits.window.x2, c.x2);
    EXPECT_FLOAT_EQ(limits.window.y1, 0.0f);
    EXPECT_FLOAT_EQ(limits.window.y2, c.y2);
}

// The first two cases differ only in the blocks, which moves y2 and not x2. With 60 blocks, 48
// fill the four positions and blocks 49 to 60 leave no trace: y2 is 1.05 x 48 = 50.4, not 63. The
// last x of 11.4 and 11.5 lie on either side of 12 / 1.05 = 11.43, where the axis changes.
INSTANTIATE_TEST_SUITE_P(
    BankViewer, BankScan,
    testing::Values(ScanCase{"OnePosition", 12, 11.4f, 1, "Q / \\A\\u-1\\d", 12.0f, 12.6f},
                    ScanCase{"TwoPositions", 24, 11.4f, 2, "Q / \\A\\u-1\\d", 12.0f, 25.2f},
                    ScanCase{"AFifthPositionIsIgnored", 60, 11.4f, 4, "Q / \\A\\u-1\\d", 12.0f, 50.4f},
                    ScanCase{"LastXJustAboveTwelveOverOnePointOhFive", 12, 11.5f, 1, "2\\gh / degrees", 12.075f, 12.6f},
                    ScanCase{"AngleData", 12, 90.0f, 1, "2\\gh / degrees", 94.5f, 12.6f}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.label); });

class BankScanRule : public PlotProgramTest {
protected:
    BankLimits Scan(std::vector<Spectrum> spectra)
    {
        ScopedEnvironment format("HVZP_FORMAT", "TEXT");
        Prepare("");
        WriteSpectra((dir_ / "bank.pre").string(), spectra);
        // The result is made before the environment setting goes out of scope, so the scan still
        // runs as text.
        return ScanBankFile("bank.pre");
    }
};

TEST_F(BankScanRule, TheFirstYOfASpectrumNeverRaisesTheMaximum)
{
    std::vector<Spectrum> spectra = Banks(12);
    // Block 5. If its first y counted, y2 would be 1.05 x 500 = 525; its other values, 4 and 8,
    // stay below the 12 of the last block.
    spectra[4] = PointSpectrum({1, 2, 3}, {500, 4, 8});
    // y(2..n) of all blocks: at most 12.
    EXPECT_FLOAT_EQ(Scan(spectra).window.y2, 12.6f);
}

TEST_F(BankScanRule, ASpectrumWithoutPositiveXAddsNothing)
{
    std::vector<Spectrum> spectra = Banks(12, 11.0f);
    // Block 12 has no x above 0, so neither its 900 nor its own x reaches the limits. The
    // untouched blocks end at y = 10 and x = 11, so the 21 and 42 expected below can come only
    // from block 11.
    spectra[11] = PointSpectrum({-3, -2, 0}, {7, 900, 900});
    spectra[10] = PointSpectrum({1, 40, 0}, {7, 20, 15});  // cut before x = 0: y 20, last x 40
    const BankLimits limits = Scan(spectra);
    EXPECT_FLOAT_EQ(limits.window.y2, 21.0f);
    EXPECT_FLOAT_EQ(limits.window.x2, 42.0f);
}

TEST_F(BankScanRule, AllYZeroGivesAWindowWidenedByOne)
{
    std::vector<Spectrum> spectra;
    for (int b = 0; b < 12; ++b) spectra.push_back(FlatSpectrum(1.0f, 5.0f, 0.0f));
    // The largest y is 0, and 1.05 x 0 would leave both y limits at 0, a window without height.
    // One is taken off below and added above, which is the one case here where y1 is not 0.
    const BankLimits limits = Scan(spectra);
    EXPECT_FLOAT_EQ(limits.window.y1, -1.0f);
    EXPECT_FLOAT_EQ(limits.window.y2, 1.0f);
}

// ---- whole runs ----

// Records, at every open and close, how much the screen held: the order of the device calls
// and the questions can then be checked.
class ScreenMarkedGraphics : public RecordingGraphics {
public:
    explicit ScreenMarkedGraphics(Script script) : RecordingGraphics(std::move(script)) {}
    // Must be set before the first Open or Close, since calling an empty std::function throws.
    std::function<std::size_t()> screenSize;
    std::vector<std::size_t> marks;  // screen size at each open or close, in order
    int Open(std::string_view device) override
    {
        // The mark is taken before the call is passed on, so it counts the text already on the
        // screen when the viewer asked for the device, even if the scripted open then fails.
        marks.push_back(screenSize());
        return RecordingGraphics::Open(device);
    }
    bool Close() override
    {
        marks.push_back(screenSize());
        return RecordingGraphics::Close();
    }
};

class BankViewerRun : public PlotProgramTest {
protected:
    int RunViewer() { return Run([] { RunBankViewer(); }); }
    ScreenMarkedGraphics& PrepareMarked(const std::string& keyboard, RecordingGraphics::Script script)
    {
        // Prepare sets up the keyboard and installs a plain recorder, which is then replaced by
        // the marking one. The order matters below: the reference and graphics_ are taken while
        // the unique_ptr still owns the object, because after the move get() gives null.
        RecordingGraphics& plain = Prepare(keyboard);
        (void)plain;
        auto marked = std::make_unique<ScreenMarkedGraphics>(std::move(script));
        ScreenMarkedGraphics& reference = *marked;
        reference.screenSize = [this] { return Screen().size(); };
        // Between reads the log through graphics_; left alone it would still point at the recorder
        // that Prepare made.
        graphics_ = marked.get();
        SetGraphics(std::move(marked));
        return reference;
    }
    std::vector<std::string> Between(std::size_t from, std::size_t to) const
    {
        // Takes from and leaves out to; neither may lie beyond the end of the log.
        return std::vector<std::string>(graphics_->log.begin() + static_cast<long>(from),
                                        graphics_->log.begin() + static_cast<long>(to));
    }
    // As members these hold from before the test body until after it, so files written by a test
    // and the viewer's run see the same settings.
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
    ScopedEnvironment format_{"HVZP_FORMAT", "TEXT"};
};

// The calls of one page, worked out from the layout: three panels of four spectra, each
// spectrum y = b from x = 1 to 11.4 with its mark at a tenth of the window's height.
std::vector<std::string> ExpectedPage(char letter, int firstBlock, const std::string& window, const std::string& mark)
{
    const std::string l(1, letter);
    std::vector<std::string> page{"Page"};
    const char* names[] = {"UP", "MIDDLE", "DOWN"};
    const char* viewports[] = {"Viewport 0.1 0.9 0.633 0.9", "Viewport 0.1 0.9 0.366 0.633",
                               "Viewport 0.1 0.9 0.1 0.366"};
    for (int p = 0; p < 3; ++p) {
        page.push_back(viewports[p]);
        page.push_back("Window " + window);
        // The panels touch, so only the lowest has N in its x options and writes numbers under its
        // axis. All three number their y axis.
        page.push_back(p == 2 ? "Box BCNST 0 0 BCNST 0 0" : "Box BCST 0 0 BCNST 0 0");
        page.push_back("MarginText T -1 0.02 0 [" + std::string(names[p]) + " " + l + "]");
        if (p == 0) page.push_back("Label [] [] [bank.pre]");
        // Page B starts at block 13: UP takes 13 to 16, MIDDLE 17 to 20 and DOWN 21 to 24. Each
        // spectrum is followed at once by its own mark, and the four marks of a panel fall on the
        // same height.
        for (int b = firstBlock + 4 * p; b < firstBlock + 4 * p + 4; ++b) {
            const std::string y = std::to_string(b);
            page.push_back("Line 3 1 6.2 11.4 | " + y + " " + y + " " + y);
            page.push_back("Line 2 1 11.4 | " + mark + " " + mark);
        }
        if (p == 2) page.push_back("Label [Q / \\A\\u-1\\d] [] []");
    }
    return page;
}

TEST_F(BankViewerRun, TwelveBlocksMakeOnePageWithoutAnEnterQuestion)
{
    WriteSpectra((dir_ / "bank.pre").string(), Banks(12));
    RecordingGraphics& graphics = Prepare("bank\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // Colour 0, the background, becomes white and colour 1 black. Ask F turns off PGPLOT's own
    // page prompt, which leaves the viewer's ENTER question as the only pause between pages.
    const std::vector<std::string> start{"Open /xw", "Select 1", "Colour 0 1 1 1", "Colour 1 0 0 0", "Ask F",
                                         "Select 1"};
    // Keeps the Between calls below inside the log.
    ASSERT_GT(graphics.log.size(), start.size());
    EXPECT_EQ(Between(0, start.size()), start);
    EXPECT_EQ(runTime_->tiles, 1);
    // 12 x 1.05 = 12.6; its tenth 1.26.
    std::vector<std::string> page = ExpectedPage('A', 1, "0 12 0 12.6", "1.26");
    // Two answers of F lead to no further drawing, so End comes straight after the page.
    page.push_back("End");
    EXPECT_EQ(Between(start.size(), graphics.log.size()), page);
    const std::string screen = Screen();
    // The typed answers are not part of the captured screen, so the questions run on in one line;
    // bank.pre is the viewer's own print of the completed name.
    EXPECT_NE(screen.find(" Give filename [.pre] >  bank.pre\n Change limits? (T/F) >  Hardcopy output? (T/F) > "),
              std::string::npos);
    EXPECT_EQ(screen.find("Type ENTER"), std::string::npos);
}

TEST_F(BankViewerRun, TwentyFourBlocksArePagedWithEnterOnTheScreen)
{
    WriteSpectra((dir_ / "bank.pre").string(), Banks(24));
    // The name is given with its extension this time, and the line at the ENTER question may hold
    // text, which is ignored.
    RecordingGraphics& graphics = Prepare("bank.pre\nanything\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    // The search starts one past the first Page. Without a first Page, npos + 1 wraps to 0 and the
    // result is still npos.
    const auto second = Find("Page", Find("Page") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(graphics.log[second - 1], "Select 1");
    // 24 x 1.05 = 25.2; its tenth 2.52.
    const std::vector<std::string> expected = ExpectedPage('B', 13, "0 12 0 25.2", "2.52");
    EXPECT_EQ(Between(second, second + expected.size()), expected);
    EXPECT_NE(Screen().find(" Type ENTER to show position B >  Change limits? (T/F) > "), std::string::npos);
    EXPECT_EQ(Count("Page"), 2u);
}

TEST_F(BankViewerRun, OnPaperEachPositionIsClosedAndTheFileOpenedAgainAfterEnter)
{
    WriteSpectra((dir_ / "bank.pre").string(), Banks(24));
    RecordingGraphics::Script script;
    // One FILE answer has a semicolon suffix and TYPE brings its own slash, yet the device opened
    // again must read copy.png/png.
    script.info["FILE"] = {"copy.png", "copy.png;1", "copy.png"};
    script.info["TYPE"] = {"/png"};
    // In order: the file, ENTER for B on the screen, no new limits, hardcopy, ENTER for B on
    // paper, then F to both questions, which come again after the hardcopy.
    ScreenMarkedGraphics& graphics = PrepareMarked("bank\n\nF\nT\n\nF\nF\n", script);
    EXPECT_EQ(RunViewer(), 0);
    const std::string screen = Screen();

    std::vector<std::string> devices;  // the device calls in order
    for (const std::string& line : graphics.log)
        if (line.rfind("Open", 0) == 0 || line.rfind("Close", 0) == 0 || line.rfind("Select", 0) == 0 ||
            line == "Page" || line == "End")
            devices.push_back(line);
    // The file opened again is a new device with number 3, although 2 is closed by then. The last
    // Select 1 makes the screen current again before the questions return.
    const std::vector<std::string> expected{
        "Open /xw",          "Select 1", "Select 1", "Page", "Select 1", "Page",  // the screen: A, ENTER, B
        "Open ?",            "Select 2", "Page",                                   // paper: A
        "Close",                                                                   // A complete
        "Open copy.png/png", "Select 3", "Page",                                   // paper again: B
        "Close",             "Select 1", "End"};
    EXPECT_EQ(devices, expected);

    // Marks: screen open, hardcopy open, close of A, reopen for B, close of B.
    ASSERT_EQ(graphics.marks.size(), 5u);
    // The text up to a mark is what the user had seen at that call. A is closed before the ENTER
    // question appears, so its file is complete while the viewer waits.
    const std::string beforeHardcopy = screen.substr(0, graphics.marks[1]);
    EXPECT_TRUE(beforeHardcopy.ends_with(" Hardcopy output? (T/F) > ")) << beforeHardcopy;
    const std::string atCloseOfA = screen.substr(0, graphics.marks[2]);
    EXPECT_TRUE(atCloseOfA.ends_with(" Hardcopy output? (T/F) >   Output to copy.png\n")) << atCloseOfA;
    const std::string atReopen = screen.substr(0, graphics.marks[3]);
    EXPECT_TRUE(atReopen.ends_with("  Output to copy.png\n Type ENTER to print position B > ")) << atReopen;
    const std::string rest = screen.substr(graphics.marks[3]);
    EXPECT_TRUE(rest.starts_with("  Output to copy.png\n Change limits? (T/F) > ")) << rest;
    // Nothing but the file name is printed between opening B and closing it, so no question holds
    // its file open.
    EXPECT_EQ(graphics.marks[4], graphics.marks[3] + std::string("  Output to copy.png\n").size());
}

TEST_F(BankViewerRun, OldLimitsAreShownInTheirColumnsAndEqualLimitsAskedAgain)
{
    WriteSpectra((dir_ / "bank.pre").string(), Banks(12));
    // Equal x limits, then equal y limits, are refused; 10 0 0 5 has reversed x and is accepted.
    RecordingGraphics& graphics = Prepare("bank\nT\n1 1 0 5\n0 10 3 3\n10 0 0 5\nF\nF\n");
    EXPECT_EQ(RunViewer(), 0);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(" Change limits? (T/F) >  Old limits    0.00  12.00   0.00  12.60\n"
                          " New limits >  Limits invalid\n New limits >  Limits invalid\n New limits > "),
              std::string::npos)
        << screen;
    // Reversed limits are taken as typed; the marks follow the window.
    EXPECT_EQ(Count("Page"), 2u);
    EXPECT_NE(Find("Window 10 0 0 5"), std::string::npos);
    EXPECT_NE(Find("Line 2 1 11.4 | 0.5 0.5"), std::string::npos);
    (void)graphics;
}

struct BankFailure {
    const char* label;
    int blocks;
    bool brokenAfter;  // a damaged block after the whole ones
    // Results of the successive Open calls, with 0 for a failure. An empty list scripts none.
    std::vector<int> opens;
    const char* keyboard;
    const char* message;
};
class BankViewerFailure : public BankViewerRun, public testing::WithParamInterface<BankFailure> {};

TEST_P(BankViewerFailure, EndsWithItsMessageAndStatusOne)
{
    const BankFailure& c = GetParam();
    WriteSpectra((dir_ / "bank.pre").string(), Banks(c.blocks));
    // The added block announces 5 points and the file ends after 3 numbers. Adding it as
    // characters works because the fixture makes the files text.
    if (c.brokenAfter) {
        std::string text = dir_.Read("bank.pre");
        text += "\n Block 13\n ========\n\n Instrument: \n User      : \n Run number:            0\n"
                " Spectrum  :            1\n Title     : \n Run date  : \n X caption : \n Y caption : \n"
                " Histogram :            F\n Points    :            5\n 1 2 3\n";
        dir_.Write("bank.pre", text);
    }
    RecordingGraphics::Script script;
    script.opens = std::deque<int>(c.opens.begin(), c.opens.end());
    Prepare(c.keyboard, script);
    // The status is 1 in every case, so the message alone tells the failures apart.
    EXPECT_EQ(RunViewer(), 1);
    EXPECT_NE(Screen().find(c.message), std::string::npos) << Screen();
}

// Thirty blocks are two positions and half of a third. DamagedBlock fails although its first 12
// blocks are whole, so the scan reads on past a full position. NoBlocks has the file but nothing
// in it, MissingFile asks for a name never written. The device cases fail at the first, second and
// third Open, and each keyboard ends where its failure is due.
INSTANTIATE_TEST_SUITE_P(
    BankViewer, BankViewerFailure,
    testing::Values(BankFailure{"ThirtyBlocks", 30, false, {}, "bank\n", "Can't find data block"},
                    BankFailure{"DamagedBlock", 12, true, {}, "bank\n", "File reading error"},
                    BankFailure{"MissingFile", 0, false, {}, "other\n", "File reading error"},
                    BankFailure{"NoBlocks", 0, false, {}, "bank\n", "No data block in file bank.pre"},
                    BankFailure{"ScreenDevice", 12, false, {0}, "bank\n", "PGPLOT device error"},
                    BankFailure{"HardcopyDevice", 12, false, {1, 0}, "bank\nF\nT\n", "PGPLOT device error"},
                    BankFailure{"ReopenedDevice", 24, false, {1, 2, 0}, "bank\n\nF\nT\n\n", "PGPLOT device error"}),
    [](const testing::TestParamInfo<BankFailure>& info) { return std::string(info.param.label); });

}  // namespace
