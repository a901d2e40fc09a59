// CellScope's devices and colours on a recording device: the window's name, keeping or
// re-opening the screen, the division of the colour indices, the density scale, ramps,
// the plot start inside a MULTIPLE series and the end of a hardcopy.
#include "platform/DeviceName.h"
#include "platform/Graphics.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/Devices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

// Installs a recording device as the process-wide graphics and hands back a reference for reading
// its log. SetGraphics takes ownership, so the reference serves only while this device stays
// installed; a later UseRecording call puts another in its place.
RecordingGraphics& UseRecording(RecordingGraphics::Script script = {})
{
    auto owned = std::make_unique<RecordingGraphics>(std::move(script));
    // The reference has to be taken before the move on the next line, which leaves the pointer
    // empty.
    RecordingGraphics& graphics = *owned;
    SetGraphics(std::move(owned));
    return graphics;
}

// Only the number of atom types is set. The other fields keep the defaults of Scene, and the
// expected colours and frames below depend on them.
std::unique_ptr<Scene> SceneOfTypes(int types)
{
    auto scene = std::make_unique<Scene>();
    scene->atomConfig.typeCount = types;
    return scene;
}

// Counts the log lines that begin with the prefix; rfind with position 0 tests the start of a line
// and nowhere else. A short prefix therefore gathers calls with different arguments, as "Open "
// does for every device name.
int Count(const std::vector<std::string>& log, const std::string& prefix)
{
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0;
    }));
}

// Reads the colour back from the device, so it checks what was really set there. The tolerance of
// 0.002 just covers a value rounded to the nearest 1/255, which is off by at most 0.00196.
void ExpectColour(RecordingGraphics& g, int index, float r, float gr, float b)
{
    const ColourRepresentation c = g.QueryColour(index);
    EXPECT_NEAR(c.red, r, 2e-3f) << "index " << index;
    EXPECT_NEAR(c.green, gr, 2e-3f) << "index " << index;
    EXPECT_NEAR(c.blue, b, 2e-3f) << "index " << index;
}

// ---- names

struct NameCase {
    std::string name;
    std::string device;
    std::string opened;
};

class CellScopeScreenNames : public testing::TestWithParam<NameCase> {};

TEST_P(CellScopeScreenNames, WindowsCarryTheProgramAndProcess)
{
    // The process number is an argument, so a fixed 4242 gives a predictable name here.
    EXPECT_EQ(ScreenOpenName(GetParam().device, 4242), GetParam().opened);
}

// Window types get the program and process before the slash, with the blanks of " /xw " dropped
// and the case of the letters kept. Picture devices and the question mark pass through unchanged.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeScreenNames,
                         testing::Values(NameCase{"SuiteWindow", "/W9", "CellScope 4242/W9"},
                                         NameCase{"LibraryWindow", " /xw ", "CellScope 4242/xw"},
                                         NameCase{"UpperCaseWindow", "/XW", "CellScope 4242/XW"},
                                         NameCase{"PictureFile", "pic.png/png", "pic.png/png"},
                                         NameCase{"PictureDefault", "/png", "/png"},
                                         NameCase{"Question", "?", "?"}),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Names match when they lead to the same kind of device, not when they are spelled alike: "/png"
// equals "/GIF", and the file name before the slash in "a.ps/ps" plays no part.
TEST(CellScopeDeviceTypes, ComparedThroughTheMappingInAnyCase)
{
    EXPECT_TRUE(SameDeviceType("/W9", "/xw"));
    EXPECT_TRUE(SameDeviceType("/png", "/GIF"));
    EXPECT_TRUE(SameDeviceType("/CPS", "a.ps/ps"));
    EXPECT_FALSE(SameDeviceType("/xw", "/png"));
}

// ---- opening

TEST(CellScopeScreen, KeptWhileTheTypeStaysAndReopenedWhenItChanges)
{
    RecordingGraphics& g = UseRecording();
    auto scene = SceneOfTypes(1);
    scene->screenDevice = "/W9";
    ConsoleCapture console;
    // Starts as true so that the check below proves OpenScreen wrote the flag.
    bool failed = true;
    OpenScreen(*scene, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(scene->screenId, 1);
    // The scene keeps the plain type, while the device was opened under the longer window name
    // checked below.
    EXPECT_EQ(scene->screenDevice, "/W9");
    ASSERT_EQ(Count(g.log, "Open "), 1);
    EXPECT_NE(std::find(g.log.begin(), g.log.end(), "Open CellScope " + std::to_string(::getpid()) + "/W9"),
              g.log.end());
    scene->screenDevice = "/xw";  // the same device in the library's words
    OpenScreen(*scene, failed);
    EXPECT_EQ(Count(g.log, "Open "), 1);
    scene->screenDevice = "pic.png/png";
    // A different type closes the old device and opens the new one. The scene is then left with
    // the bare type in capitals, without the file name.
    OpenScreen(*scene, failed);
    EXPECT_EQ(Count(g.log, "Open "), 2);
    EXPECT_EQ(Count(g.log, "Close"), 1);
    EXPECT_EQ(scene->screenDevice, "/PNG");
    // No page probe: the screen keeps its size unless PAGE gave one.
    EXPECT_EQ(Count(g.log, "Paper"), 0);
    const std::vector<std::string> lines = SplitLines(console.Screen());
    // One size line for each of the three OpenScreen calls, including the one that kept the device
    // already open.
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind(" Current plot size is (cm) : ", 0), 0u) << line;
}

TEST(CellScopeScreen, FailureIsReported)
{
    RecordingGraphics::Script script;
    // The script makes the first Open return 0, which OpenScreen must take as a failure: the id
    // stays 0 and no size line is printed.
    script.opens = {0};
    UseRecording(script);
    auto scene = SceneOfTypes(1);
    scene->screenDevice = "/xw";
    ConsoleCapture console;
    bool failed = false;
    OpenScreen(*scene, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(scene->screenId, 0);
    EXPECT_EQ(console.Screen(), "");
}

TEST(CellScopeHardcopy, PageSizeAndReport)
{
    RecordingGraphics& g = UseRecording();
    auto scene = SceneOfTypes(1);
    scene->pageWidth = 10;
    scene->pageHeight = 5;
    ConsoleCapture console;
    bool failed = true;
    OpenHardcopy(*scene, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(scene->hardcopyId, 1);
    EXPECT_NE(std::find(g.log.begin(), g.log.end(), "Open /CPS"), g.log.end());
    // The page goes to the device as its width and the ratio of height to width, here 5 / 10 =
    // 0.5.
    EXPECT_EQ(Count(g.log, "Paper 10 0.5"), 1) << testing::PrintToString(g.log);
    EXPECT_EQ(console.Screen().rfind("  Current plot size is (cm) : ", 0), 0u) << console.Screen();
    // Ending the plot gives up the hardcopy id and marks the atom colours stale, since they were
    // set up for the device just closed.
    FinishPlot(*scene);
    EXPECT_EQ(scene->hardcopyId, 0);
    EXPECT_TRUE(scene->atomColoursStale);
    EXPECT_NE(console.Screen().find(" Closing output to " + DeviceFileName("/CPS") + "\n"), std::string::npos)
        << console.Screen();
}

// ---- colours

TEST(CellScopeColours, TwoHundredFiftySixIndicesAndThreeShownTypes)
{
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    auto scene = SceneOfTypes(3);
    ConsoleCapture console;
    AllocateColours(*scene);
    // n = int(0.2 x 244) = 48, capped to 40; step 8; length 33; avail 211; per 211 div 5 = 42.
    EXPECT_EQ(scene->densityScale.length, 33);
    // The scale takes the top of the range: 255 - 33 + 1 = 223. Its first entry is the grey one,
    // so the coloured part starts at 224 and spans the other 32.
    EXPECT_EQ(scene->densityScale.first, 223);
    EXPECT_EQ(scene->densityScale.last, 255);
    EXPECT_EQ(scene->densityScale.spinFirst, 224);
    EXPECT_EQ(scene->densityScale.span, 32);
    EXPECT_EQ(scene->backgroundIndex, 0);
    EXPECT_EQ(scene->foregroundIndex, 1);
    // The 211 indices from 12 up are shared by five ramps: bonds, polyhedra and three atom types.
    // With 42 each they end at 53, 95, 137, 179 and 221, and index 222 is left over.
    EXPECT_EQ(scene->bondShades.first, 12);
    EXPECT_EQ(scene->bondShades.last, 53);
    EXPECT_EQ(scene->polyhedronShades.first, 54);
    EXPECT_EQ(scene->polyhedronShades.last, 95);
    EXPECT_EQ(scene->atomShadesLast[0], 137);
    EXPECT_EQ(scene->atomShadesLast[1], 179);
    EXPECT_EQ(scene->atomShadesLast[2], 221);
    EXPECT_EQ(console.Screen(), "");
    // Background white (colour 1), box black, curves 1 and 2 black and red.
    ExpectColour(g, 0, 1, 1, 1);
    ExpectColour(g, 1, 0, 0, 0);
    ExpectColour(g, 2, 0, 0, 0);
    ExpectColour(g, 3, 1, 0, 0);
    // The scale: grey 0.9 on the light background, then blue, cyan, green, yellow, red.
    ExpectColour(g, 223, 0.9f, 0.9f, 0.9f);
    // The colour stops are entries 2, 9, 17, 25 and 33 of the scale. The first leg has 7 steps and
    // the others 8, because entry 1 is taken by the grey.
    ExpectColour(g, 224, 0, 0, 1);
    ExpectColour(g, 231, 0, 1, 1);
    ExpectColour(g, 239, 0, 1, 0);
    ExpectColour(g, 247, 1, 1, 0);
    ExpectColour(g, 255, 1, 0, 0);
    // From blue to cyan over entries 2..9: entry 5 (index 227) is 3/7 of the way.
    ExpectColour(g, 227, 0, 3.0f / 7, 1);
    EXPECT_FALSE(scene->atomColoursStale);
    EXPECT_FALSE(scene->densityColoursStale);
}

TEST(CellScopeColours, HiddenTypesGetNoRamp)
{
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    auto scene = SceneOfTypes(3);
    // One ramp fewer leaves four to share the 211 indices, so each grows from 42 to 52.
    scene->typeShown[1] = false;
    ConsoleCapture console;
    AllocateColours(*scene);
    // per = 211 div 4 = 52.
    EXPECT_EQ(scene->bondShades.last, 11 + 52);
    EXPECT_EQ(scene->atomShadesLast[0], 11 + 3 * 52);
    // The fourth ramp's end is found in slot 1 although type 1 is hidden: the slots count the
    // shown types, not the type numbers.
    EXPECT_EQ(scene->atomShadesLast[1], 11 + 4 * 52);
}

TEST(CellScopeColours, OneDensityColourIsTheSingleEntry)
{
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    auto scene = SceneOfTypes(1);
    scene->densityColourCount = 1;
    // The chosen colour does not show in the result: a scale of one entry holds just the grey that
    // depends on the background.
    scene->densityColours[0] = 4;
    ConsoleCapture console;
    AllocateColours(*scene);
    EXPECT_EQ(scene->densityScale.length, 1);
    EXPECT_EQ(scene->densityScale.first, 255);
    ExpectColour(g, 255, 0.9f, 0.9f, 0.9f);
    // On a dark background the entry is grey 0.2.
    scene->backgroundColour = 0;
    // The first allocation leaves this flag cleared, and writing the background field does not
    // raise it, so the test raises it by hand before allocating again.
    scene->densityColoursStale = true;
    AllocateColours(*scene);
    ExpectColour(g, 255, 0.2f, 0.2f, 0.2f);
}

TEST(CellScopeColours, GreyScaleRunsTowardsTheBackgroundsOpposite)
{
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    auto scene = SceneOfTypes(1);
    scene->densityInColour = false;
    ConsoleCapture console;
    AllocateColours(*scene);
    ExpectColour(g, 223, 0.95f, 0.95f, 0.95f);
    ExpectColour(g, 255, 0, 0, 0);
    // Index 239 is 16 of 32 steps along the scale, hence half of 0.95.
    ExpectColour(g, 239, 0.475f, 0.475f, 0.475f);
}

// A scene of three shown types on an open recording device whose colour indices end at `last`.
std::unique_ptr<Scene> ThreeTypesOnDevice(int last)
{
    RecordingGraphics::Script script;
    script.colourLast = last;
    UseRecording(script).Open("/png");
    return SceneOfTypes(3);
}

TEST(CellScopeColours, TooFewColours)
{
    auto scene = ThreeTypesOnDevice(15);
    ConsoleCapture console;
    AllocateColours(*scene);
    // nfree 16: n = 0, step 0, length 1; avail 3, per 3 div 5 = 0.
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find(" Error: Not enough colours for plot.\n You can plot maximum  2 atoms.\n"
                          " Press ENTER to continue\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(scene->bondShades.first, 12);
    // The bounds are set even after the error. The share came to 0, yet bonds and polyhedra still
    // get one index each, 12 and 13.
    EXPECT_EQ(scene->bondShades.last, 12);
    EXPECT_EQ(scene->polyhedronShades.last, 13);
}

TEST(CellScopeColours, FewColoursWarn)
{
    auto scene = ThreeTypesOnDevice(20);
    ConsoleCapture console;
    AllocateColours(*scene);
    // nfree 21: n = 1, step 0, length 1; avail 8, per 1.
    EXPECT_NE(console.Screen().find(" Warning: Very few colours to use, resolution will be low\n"), std::string::npos);
    // A share of 8 div 5 = 1 is enough to go on with a warning, each ramp being a single index.
    EXPECT_EQ(scene->bondShades.last, 12);
}

TEST(CellScopeColours, ColourRangeAbove255IsCapped)
{
    // A device offering indices up to 270 must give the same scale as one ending at 255.
    auto scene = ThreeTypesOnDevice(270);
    ConsoleCapture console;
    AllocateColours(*scene);
    EXPECT_EQ(scene->densityScale.last, 255);
    EXPECT_EQ(scene->densityScale.first, 223);
}

struct RampCase {
    std::string name;
    int first, last;
    // A value of -1 stands for an entry the ramp must leave untouched.
    std::vector<float> reds;  // entries of indices 10..14
};

class CellScopeRamps : public testing::TestWithParam<RampCase> {};

TEST_P(CellScopeRamps, LinearFromTheFirstColourToTheSecond)
{
    std::vector<Vector3> table(5, Vector3{-1, -1, -1});
    // The table's first entry stands for index 10. Red runs from 0 to 1 while green runs from 1 to
    // 0, so green can be checked as 1 - red, and blue stays at 0.5.
    FillColourRamp(table, 10, GetParam().first, GetParam().last, 0, 1, 0.5f, 1, 0, 0.5f);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(table[k][0], GetParam().reds[k]) << k;
        if (table[k][0] >= 0) {
            EXPECT_FLOAT_EQ(table[k][1], 1 - table[k][0]);
            EXPECT_FLOAT_EQ(table[k][2], 0.5f);
        }
    }
}

// Each entry lies (index - first) / (last - first) of the way along. A ramp of one entry would
// divide by zero and takes the second colour instead. The ramp 13..17 keeps its step of 1/4 though
// only 13 and 14 fall in the table.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeRamps,
                         testing::Values(RampCase{"Whole", 10, 14, {0, 0.25f, 0.5f, 0.75f, 1}},
                                         RampCase{"Middle", 11, 13, {-1, 0, 0.5f, 1, -1}},
                                         RampCase{"OneEntryTakesTheSecond", 12, 12, {-1, -1, 1, -1, -1}},
                                         RampCase{"BeyondTheTableSkipped", 13, 17, {-1, -1, -1, 0, 0.25f}}),
                         [](const testing::TestParamInfo<RampCase>& info) { return info.param.name; });

// ---- plot frame

TEST(CellScopeBeginPlot, SeriesKeepsTheBufferWhileTheFrameStays)
{
    RecordingGraphics& g = UseRecording();
    auto scene = SceneOfTypes(1);
    scene->screenId = g.Open("/png");
    scene->viewWindow = {-1, 1, -1, 1};
    ConsoleCapture console;
    float f1 = 0, f2 = 0, f3 = 0, f4 = 0;
    BeginPlot(*scene, f1, f2, f3, f4);
    // The frame edges come back through the four arguments; f2 is the right edge, equal to fxmax.
    EXPECT_FLOAT_EQ(f2, 0.9f);
    EXPECT_EQ(Count(g.log, "Page"), 1);
    // These two flags put the scene in the middle of a series: the next plot must neither start a
    // page nor write out the pixels gathered so far.
    scene->accumulating = true;
    scene->newPage = false;
    // Clearing both records makes the following counts cover the second BeginPlot alone.
    g.log.clear();
    g.pixelCalls.clear();
    BeginPlot(*scene, f1, f2, f3, f4);
    EXPECT_EQ(g.pixelCalls.size(), 0u);
    EXPECT_EQ(Count(g.log, "Page"), 0);
    // The frame 0.1..0.9 of the 8.5 x 6.375 inch surface holds a square of 5.1 inches.
    EXPECT_EQ(Count(g.log, "Viewport 0.2 0.8 0.1 0.9"), 1) << testing::PrintToString(g.log);
    scene->fxmax = 0.5f;
    BeginPlot(*scene, f1, f2, f3, f4);
    EXPECT_EQ(g.pixelCalls.size(), 1u);  // the first frame's buffer written out
    EXPECT_FLOAT_EQ(f2, 0.5f);
}

struct SquareCase {
    const char* name;
    float fxmin, fxmax, fymin, fymax;
    WindowLimits surface;
    SquareViewport square;
};

class CellScopeSquareViewport : public testing::TestWithParam<SquareCase> {};

TEST_P(CellScopeSquareViewport, IsTheLargestSquareOnThePageCentredInTheFrame)
{
    const SquareCase& c = GetParam();
    Scene scene;
    scene.fxmin = c.fxmin;
    scene.fxmax = c.fxmax;
    scene.fymin = c.fymin;
    scene.fymax = c.fymax;
    const SquareViewport v = SquareInFrame(scene, c.surface);
    EXPECT_NEAR(v.x1, c.square.x1, 1e-6f);
    EXPECT_NEAR(v.x2, c.square.x2, 1e-6f);
    EXPECT_NEAR(v.y1, c.square.y1, 1e-6f);
    EXPECT_NEAR(v.y2, c.square.y2, 1e-6f);
}

// The side is the shorter of the frame's two lengths on the surface. On the narrow frame these are
// 0.5 x 8 = 4 and 6, so the square takes 4 / 6 of the height, from 1/6 to 5/6. A surface of zero
// size gives no ratio to work with, and the frame is returned as it is, square or not.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSquareViewport,
    testing::Values(SquareCase{"WidePage", 0.1f, 0.9f, 0.1f, 0.9f, {0, 8, 0, 6}, {0.2f, 0.8f, 0.1f, 0.9f}},
                    SquareCase{"TallPage", 0.1f, 0.9f, 0.1f, 0.9f, {0, 5, 0, 10}, {0.1f, 0.9f, 0.3f, 0.7f}},
                    SquareCase{"SquarePageKeepsTheFrame", 0.1f, 0.9f, 0.1f, 0.9f, {0, 4, 0, 4}, {0.1f, 0.9f, 0.1f, 0.9f}},
                    SquareCase{"NarrowFrameOnAWidePage", 0.0f, 0.5f, 0.0f, 1.0f, {0, 8, 0, 6}, {0.0f, 0.5f, 1.0f / 6, 5.0f / 6}},
                    SquareCase{"NoSurfaceKeepsTheFrame", 0.1f, 0.9f, 0.2f, 0.8f, {0, 0, 0, 0}, {0.1f, 0.9f, 0.2f, 0.8f}}),
    [](const testing::TestParamInfo<SquareCase>& info) { return std::string(info.param.name); });

TEST(CellScopePageFrame, TwoFrameBoxesOverTheWholeSurface)
{
    RecordingGraphics& g = UseRecording();
    g.Open("/png");
    auto scene = SceneOfTypes(1);
    // An index unlike the usual 1 shows that the frame's colour is taken from the scene.
    scene->foregroundIndex = 7;
    DrawPageFrame(*scene);
    EXPECT_EQ(Count(g.log, "Viewport 0.001 0.999 0.001 0.999"), 1) << testing::PrintToString(g.log);
    EXPECT_EQ(Count(g.log, "ColourIndex 7"), 1);
    EXPECT_EQ(Count(g.log, "Box BC"), 2);
}

}  // namespace
