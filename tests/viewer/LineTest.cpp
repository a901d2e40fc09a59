// Lines: the depth per column where the pixel's ray meets the 3-D line, the dash pattern,
// clipping and the depth rule.
#include "RenderTestSupport.h"

#include <set>

namespace {

struct LineCase {
    const char* name;
    Point3 eye, a, b;
};

class LineDepth : public RendererTest, public testing::WithParamInterface<LineCase> {};

// Stepping along columns: one pixel per column, at the depth of the line point that the
// column's ray meets, in the row nearest its projection.
TEST_P(LineDepth, EachColumnAtTheDepthWhereItsRayMeetsTheLine)
{
    const LineCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const int w = Renderer().width, h = Renderer().height;
    DrawLine(s.eye, s.a, s.b, 7, 0);
    const Vec eye = V(s.eye), a = V(s.a), b = V(s.b);
    auto project = [&](const Vec& p) { const double t = eye.z / (eye.z - p.z); return Vec{eye.x + (p.x - eye.x) * t, eye.y + (p.y - eye.y) * t, 0}; };
    const Vec pa = project(a), pb = project(b);
    int columns = 0;
    for (int c = 1; c <= w; ++c) {
        const double x = PixelX(c);
        // The line point a + t (b - a) whose projection lies at x.
        const Vec d = b - a;
        const double t = ((x - eye.x) * (eye.z - a.z) - (a.x - eye.x) * eye.z) / (d.x * eye.z + (x - eye.x) * d.z);
        std::vector<int> rows;
        for (int r = 1; r <= h; ++r)
            if (Depth(c, r) > -1e19f) rows.push_back(r);
        const double tx = (x - pa.x) / (pb.x - pa.x);
        if (t < -1e-3 || t > 1 + 1e-3 || tx < -1e-3 || tx > 1 + 1e-3) continue;
        const Vec point = a + d * t;
        const double y = project(point).y;
        if (y < -0.75 || y > 0.75) continue;
        ++columns;
        ASSERT_EQ(rows.size(), 1u) << "column " << c;
        const double row = (y + 0.75) / 1.5 * (h - 1) + 1;
        EXPECT_LE(std::fabs(rows[0] - row), 0.5 + 1e-3) << "column " << c;
        EXPECT_NEAR(Depth(c, rows[0]), point.z, 1e-5 * std::fabs(point.z)) << "column " << c;
        EXPECT_EQ(Colour(c, rows[0]), 7);
    }
    EXPECT_GT(columns, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, LineDepth,
    testing::Values(LineCase{"Receding", {0, 0, 5}, {-0.8f, -0.3f, -1}, {0.9f, 0.4f, -6}},
                    LineCase{"Approaching", {0.2f, 0.1f, 3}, {1.5f, 0.2f, -9}, {-0.6f, -0.5f, -0.5f}},
                    LineCase{"CrossingTheWindow", {0, 0, 4}, {-5, -1, -4}, {5, 1.2f, -2}},
                    LineCase{"Level", {0, 0, 5}, {-0.5f, 0.3f, -2}, {0.7f, 0.3f, -2}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, DashedLineDrawsRunsOfFourEverySevenColumns)
{
    // Window units are pixel positions: column c at x = c - 1.
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {0, 80, 0, 60});
    const Point3 eye{0, 0, 1};
    // On the plane z = -1 a point projects to half its x: columns 1..15 need x 0..28.
    DrawLine(eye, {0, 20, -1}, {28, 20, -1}, 5, 1);
    std::set<int> drawn;
    for (int c = 1; c <= Renderer().width; ++c)
        for (int r = 1; r <= Renderer().height; ++r)
            if (Colour(c, r) == 5) {
                drawn.insert(c);
                EXPECT_EQ(r, 11);  // y = 20 projects to 10
            }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 8, 9, 10, 11, 15}));
}

struct NothingCase {
    const char* name;
    Point3 a, b;
};

class LineNotDrawn : public RendererTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(LineNotDrawn, LeavesTheBuffer)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    DrawLine({0, 0, 5}, GetParam().a, GetParam().b, 9, 0);
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    for (long i = 0; i < e; ++i) ASSERT_EQ(Renderer().DepthPlane()[i], kFarDepth);
}

INSTANTIATE_TEST_SUITE_P(Renderer, LineNotDrawn,
                         testing::Values(NothingCase{"EndOnThePlane", {0, 0, 0}, {0.5f, 0.5f, -3}},
                                         NothingCase{"EndInFront", {0, 0, -2}, {0.5f, 0.5f, 1}},
                                         NothingCase{"ProjectsToAPoint", {0.1f, 0.1f, -1}, {0.2f, 0.2f, -7}},
                                         NothingCase{"LeftOfTheWindow", {-3, -1, -1}, {-1.2f, 1, -1}},
                                         NothingCase{"AboveTheWindow", {-1, 1.4f, -1}, {1, 1.3f, -1}}),
                         [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, LineDrawnTwiceOrAtTheSameDepthKeepsTheFirst)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    const Point3 eye{0, 0, 5};
    DrawLine(eye, {-0.5f, 0, -2}, {0.5f, 0.2f, -3}, 3, 0);
    std::vector<float> before(Renderer().ColourPlane(), Renderer().ColourPlane() + 81 * 61);
    DrawLine(eye, {-0.5f, 0, -2}, {0.5f, 0.2f, -3}, 4, 0);
    EXPECT_EQ(std::vector<float>(Renderer().ColourPlane(), Renderer().ColourPlane() + 81 * 61), before);
}

// Window units are pixel positions less one. From pixel position (20.5, 1) to (80.5, 61) at
// slope 1 the rows run 1.5, 2.5 .. 61.5 at columns 21..81, and 61.5 rounds to row 62, one
// past the top: nothing may be written there (it would land in the picture's first row).
TEST_F(RendererTest, RoundingPastTheTopRowWritesNothing)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {0, 80, 0, 60});
    DrawLine({0, 0, 1}, {39, 0, -1}, {159, 120, -1}, 6, 0);
    const long e = 81L * 61;
    for (long i = 0; i < e; ++i) {
        const float colour = Renderer().ColourPlane()[i];
        ASSERT_TRUE(colour == 0 || colour == 6) << "element " << i;
    }
    for (int c = 21; c <= 80; ++c) EXPECT_EQ(Colour(c, c - 19), 6) << "column " << c;
}

}  // namespace
