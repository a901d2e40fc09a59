// CellScope's measuring cursor: the scale of a plot, the click records with their distances,
// and the modal loop on a scripted cursor.
#include "platform/Graphics.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/Cursor.h"

#include <gtest/gtest.h>

namespace {

// Checks the measuring cursor, from the scale of a plot up to the loop that reads clicks.
// EnableCursorClicks sets the scale from the scene, and the records share the state behind
// TheCursor(), which keeps the last clicked point for the next distance. The loop tests need no
// window: they install a RecordingGraphics that hands out scripted reads.
struct ScaleCase {
    std::string name;
    float scale, eyeZ, zScreen, expected;
};

class CursorScales : public testing::TestWithParam<ScaleCase> {};

TEST_P(CursorScales, OfThePlot)
{
    const ScaleCase& c = GetParam();
    Scene scene;
    scene.eye = {0, 0, c.eyeZ};
    scene.zScreen = c.zScreen;
    EXPECT_FLOAT_EQ(CursorScale(scene, c.scale), c.expected);
}

// With scale 2 the expected factor is (eyeZ - zScreen) / eyeZ: (10 - 5) / 10 = 0.5 and (25 - 20) /
// 25 = 0.2. Scales 1 and 3 come back as given.
INSTANTIATE_TEST_SUITE_P(CellScope, CursorScales,
                         testing::Values(ScaleCase{"CurvePlot", 1, 10, 5, 1},
                                         ScaleCase{"PerspectiveHalf", 2, 10, 5, 0.5f},
                                         ScaleCase{"PerspectiveFifth", 2, 25, 20, 0.2f},
                                         ScaleCase{"OtherScaleKept", 3, 10, 5, 3}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(CursorRecords, DistanceFromThePreviousClick)
{
    Scene scene;
    scene.eye = {0, 0, 10};
    scene.zScreen = 5;
    EnableCursorClicks(scene, 2);
    CursorState& state = TheCursor();
    // The first click is measured from (0, 0); 3-4-5 triangles, halved.
    EXPECT_EQ(CursorRecord(state, 3, 4), " x =    1.50000 y =    2.00000 d =    2.50000");
    // From (3, 4) the step is 6 and 8, length 10, halved to 5.
    EXPECT_EQ(CursorRecord(state, 9, 12), " x =    4.50000 y =    6.00000 d =    5.00000");
    // Enabling again puts the previous point back to (0, 0); measured from (9, 12) the distance
    // would be about 15.5.
    EnableCursorClicks(scene, 1);
    EXPECT_EQ(CursorRecord(state, -6, 8), " x =   -6.00000 y =    8.00000 d =   10.00000");
}

TEST(CursorRecords, ClickClosesThePromptLineAndWritesItAgain)
{
    Scene scene;
    EnableCursorClicks(scene, 1);
    ConsoleCapture console;
    CursorClick(scene, 0.5f, 0);
    EXPECT_EQ(console.Screen(), "\n x =    0.50000 y =    0.00000 d =    0.50000\n > ");
}

TEST(CursorModalLoop, LeftClicksUntilARightClick)
{
    RecordingGraphics::Script script;
    // 'D' prints nothing and does not become the previous point, so (3, 0) is 4 away from (3, 4).
    // 'X' ends the loop before the fifth read.
    script.cursor = {CursorRead{true, 3, 4, 'A'}, CursorRead{true, 1, 1, 'D'}, CursorRead{true, 3, 0, 'L'},
                     CursorRead{true, 0, 0, 'X'}, CursorRead{true, 7, 7, 'A'}};
    auto owned = std::make_unique<RecordingGraphics>(script);
    SetGraphics(std::move(owned));
    Scene scene;
    ConsoleCapture console;
    CursorLoop(scene, 1);
    EXPECT_EQ(console.Screen(),
              " Left-click to get co-ordinates and distance between points\n Right-click to quit\n"
              " x =    3.00000 y =    4.00000 d =    5.00000\n"
              " x =    3.00000 y =    0.00000 d =    4.00000\n");
}

TEST(CursorModalLoop, EndsOnADeviceWithoutCursor)
{
    // Without scripted reads the loop must return after its heading instead of waiting.
    SetGraphics(std::make_unique<RecordingGraphics>());
    Scene scene;
    ConsoleCapture console;
    CursorLoop(scene, 1);
    EXPECT_EQ(console.Screen(),
              " Left-click to get co-ordinates and distance between points\n Right-click to quit\n");
}

}  // namespace
