// Screened polygons and spheres: exactly the pixels of the mode's pattern change, each as the
// opaque primitive changes it; the rest keep what was drawn before, whatever lay behind.
#include "PrimitiveOracles.h"

#include "viewer/render/Screen.h"

namespace {

// Columns and rows count from 1. Pixel (2, 2) is left out by mode 1 and drawn by modes 2 and 3;
// (1, 1) is drawn by modes 1 and 2; (2, 1) by mode 1 alone. Modes 1 and 3 are exact complements.
bool PatternDraws(int mode, int c, int r)
{
    const bool ce = c % 2 == 0, re = r % 2 == 0;
    if (mode == 1) return !(ce && re);
    if (mode == 2) return ce == re;
    return ce && re;
}

struct ScreenCase {
    const char* name;
    bool sphere;
    // The value handed to the renderer and the pattern expected from it. They differ where the
    // value is out of range: -2 acts as 1 and 9 as 3.
    int screen, mode;
};

class ScreenedPrimitives : public RendererTest, public testing::WithParamInterface<ScreenCase> {
protected:
    // A wide opaque polygon far behind, then the primitive, opaque or screened.
    std::vector<float> Picture(int screen)
    {
        Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
        const Point3 eye{0.1f, -0.05f, 5};
        // Seen from the eye, this square at z = -8 reaches beyond the window on all sides, for
        // example to x = 0.1 + 2.9 x 5/13 = 1.22 on the right. Every pixel therefore has a drawn
        // background to keep.
        const std::vector<Point3> back{{-3, -3, -8}, {3, -3, -8}, {3, 3, -8}, {-3, 3, -8}};
        DrawPolygon(eye, 4, back, 3, 3, {0, 0, -1});
        const std::vector<Point3> front{{-0.9f, -0.3f, -2}, {0.8f, -0.5f, -3}, {0.1f, 0.6f, -2.5f}};
        float cx = 0, cy = 0, cr = 0;
        if (GetParam().sphere) {
            // Here 0 selects the opaque call; it is not passed on as a screen.
            if (screen == 0)
                DrawSphere(eye, {0.2f, 0.1f, -3}, 0.9f, 20, 120, {1, -1, -1}, true, cx, cy, cr);
            else
                DrawScreenedSphere(eye, {0.2f, 0.1f, -3}, 0.9f, 20, 120, {1, -1, -1}, true, cx, cy, cr, screen);
            outline_ = {cx, cy, cr};
        } else if (screen == 0) {
            DrawPolygon(eye, 3, front, 16, 31, {0.3f, -0.2f, -1});
        } else {
            DrawScreenedPolygon(eye, 3, front, 16, 31, {0.3f, -0.2f, -1}, screen);
        }
        const long e = static_cast<long>(Renderer().width) * Renderer().height;
        std::vector<float> planes(Renderer().DepthPlane(), Renderer().DepthPlane() + e);
        // Colours follow the depths, so pixel i has its colour at i + e.
        planes.insert(planes.end(), Renderer().ColourPlane(), Renderer().ColourPlane() + e);
        return planes;
    }
    std::array<float, 3> outline_{};
};

TEST_P(ScreenedPrimitives, ThePatternsPixelsAsOpaqueTheOthersAsBefore)
{
    const ScreenCase& s = GetParam();
    const std::vector<float> opaque = Picture(0);
    // Saved now because the later call of Picture overwrites outline_.
    const std::array<float, 3> opaqueOutline = outline_;
    // The background alone: a screen that passes over every pixel cannot exist, so it is
    // drawn without the primitive.
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    // Eye, corners and colours must match the background in Picture, or the pixels that the screen
    // skips would differ.
    DrawPolygon({0.1f, -0.05f, 5}, 4, std::vector<Point3>{{-3, -3, -8}, {3, -3, -8}, {3, 3, -8}, {-3, 3, -8}}, 3, 3, {0, 0, -1});
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    std::vector<float> before(Renderer().DepthPlane(), Renderer().DepthPlane() + e);
    before.insert(before.end(), Renderer().ColourPlane(), Renderer().ColourPlane() + e);
    const std::vector<float> screened = Picture(s.screen);
    const int w = Renderer().width;
    long changed = 0;
    for (long i = 0; i < e; ++i) {
        // The reverse of Pixel(c, r). Counting from 1 matters, since counting from 0 would swap
        // odd and even in the pattern.
        const int c = static_cast<int>(i % w) + 1, r = static_cast<int>(i / w) + 1;
        const std::vector<float>& expected = PatternDraws(s.mode, c, r) ? opaque : before;
        // Exact equality is meant: a screen chooses pixels but must not alter the values written
        // to them.
        ASSERT_EQ(screened[i], expected[i]) << "depth at " << c << "," << r;
        ASSERT_EQ(screened[i + e], expected[i + e]) << "colour at " << c << "," << r;
        // The primitive lies between z = -2 and about -4, well before the background at -8, so a
        // pixel it draws changes in depth.
        changed += screened[i] != before[i];
    }
    EXPECT_GT(changed, 200);
    // The reported circle describes the whole sphere, whatever share of its pixels is drawn.
    if (s.sphere) EXPECT_EQ(outline_, opaqueOutline);
}

INSTANTIATE_TEST_SUITE_P(Renderer, ScreenedPrimitives,
                         testing::Values(ScreenCase{"PolygonThreeOfFour", false, 1, 1},
                                         ScreenCase{"PolygonChequered", false, 2, 2},
                                         ScreenCase{"PolygonOneOfFour", false, 3, 3},
                                         ScreenCase{"PolygonBelowOne", false, -2, 1},
                                         ScreenCase{"SphereThreeOfFour", true, 1, 1},
                                         ScreenCase{"SphereChequered", true, 2, 2},
                                         ScreenCase{"SphereOneOfFour", true, 3, 3},
                                         ScreenCase{"SphereAboveThree", true, 9, 3}),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// Mode 3 leaves a polygon that covers only odd columns untouched.
TEST_F(RendererTest, OneOfFourScreenMissesAPolygonOnOddColumns)
{
    // This window gives 81 x 61 pixels, one unit per step, so position 20 is column 21.
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {0, 80, 0, 60});
    // From (0, 0, 1) the triangle at z = -1 covers only pixel column 21 (position 20).
    DrawScreenedPolygon({0, 0, 1}, 3, std::vector<Point3>{{39.8f, 10, -1}, {40.2f, 10, -1}, {40, 90, -1}}, 3, 7, {0, 0, -1}, 3);
    EXPECT_EQ(DrawnPixels(), 0);
    // The same triangle drawn opaque does leave pixels, so the zero above comes from the pattern
    // and not from a triangle too thin to hit a column. Halved by the projection, it spans x from
    // 19.9 to 20.1 and y from 5 to 45.
    DrawPolygon({0, 0, 1}, 3, std::vector<Point3>{{39.8f, 10, -1}, {40.2f, 10, -1}, {40, 90, -1}}, 3, 7, {0, 0, -1});
    EXPECT_GT(DrawnPixels(), 10);
}

}  // namespace
