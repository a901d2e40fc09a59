// Filled polygons: the pixels drawn against an inside test of each pixel's position, the
// depth against the pixel's ray meeting the polygon's plane, the colour against the cosine
// between the eye-facing normal and the reversed light; and the polygons that draw nothing.
#include "PrimitiveOracles.h"

#include <numbers>

namespace {

struct PolygonCase {
    const char* name;
    Point3 eye;
    std::vector<Point3> vertices;
    int first, last;
    Point3 light;
};

class PolygonPixels : public RendererTest, public testing::WithParamInterface<PolygonCase> {};

TEST_P(PolygonPixels, InsidePixelsAtTheirRayDepthInTheLitColour)
{
    const PolygonCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const int w = Renderer().width, h = Renderer().height;
    DrawPolygon(s.eye, static_cast<int>(s.vertices.size()), s.vertices, s.first, s.last, s.light);

    const Vec eye = V(s.eye);
    std::vector<Flat> outline;
    for (const Point3& p : s.vertices) outline.push_back(PixelSteps(Projected(eye, V(p))));
    // The plane from three vertices that are not on one line, its normal turned to the eye.
    const Vec a = V(s.vertices[0]);
    Vec normal = Cross(V(s.vertices[1]) - a, V(s.vertices[2]) - a);
    if (normal.Dot(eye - a) < 0) normal = normal * -1;
    const Vec light = V(s.light);
    const double cosine = std::max(0.0, -normal.Dot(light) / (normal.Norm() * light.Norm()));
    const double colour = s.last > s.first ? s.first + (s.last - s.first) * cosine : s.first;

    long inside = 0;
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) {
            const double depthInside = DepthInside(outline, {c - 1.0, r - 1.0});
            const bool drawn = Depth(c, r) != kFarDepth;
            if (depthInside > 2e-3) {
                ++inside;
                ASSERT_TRUE(drawn) << "column " << c << " row " << r;
            } else if (depthInside < -2e-3) {
                ASSERT_FALSE(drawn) << "column " << c << " row " << r;
            }
            if (!drawn) continue;
            const Vec through{PixelX(c), PixelY(r), 0};
            const double t = normal.Dot(a - eye) / normal.Dot(through - eye);
            const double z = eye.z + t * (through.z - eye.z);
            ASSERT_NEAR(Depth(c, r), z, 1e-5 * std::fabs(z) + 1e-6) << "column " << c << " row " << r;
            ASSERT_NEAR(Colour(c, r), colour, 1e-4) << "column " << c << " row " << r;
        }
    EXPECT_GT(inside, 100);
}

// A regular polygon of n vertices about (x, y) at depth z.
std::vector<Point3> Regular(int n, float x, float y, float z, float radius)
{
    std::vector<Point3> v;
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * std::numbers::pi * k / n + 0.1;
        v.push_back({x + radius * static_cast<float>(std::cos(angle)), y + radius * static_cast<float>(std::sin(angle)), z});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, PolygonPixels,
    testing::Values(
        PolygonCase{"WideTriangle", {0, 0, 5}, {{-0.9f, -0.3f, -2}, {0.8f, -0.5f, -3}, {0.1f, 0.4f, -2.5f}}, 16, 31, {0.3f, -0.2f, -1}},
        PolygonCase{"TallTriangleTurnedTheOtherWay", {0, 0, 5}, {{0.1f, -0.9f, -2}, {-0.3f, 0.8f, -4}, {0.4f, 0.6f, -1}}, 16, 31, {0.3f, -0.2f, -1}},
        PolygonCase{"BeyondTheWindowOnThreeSides", {0.2f, -0.1f, 4}, {{-3, -2, -3}, {4, -1.5f, -5}, {-1, 3, -2}}, 40, 80, {-0.5f, 0.1f, -1}},
        PolygonCase{"LitFromBehind", {0, 0, 5}, {{-0.9f, -0.3f, -2}, {0.8f, -0.5f, -3}, {0.1f, 0.4f, -2.5f}}, 16, 31, {0, 0, 1}},
        PolygonCase{"OneColour", {0, 0, 5}, {{-0.9f, -0.3f, -2}, {0.8f, -0.5f, -3}, {0.1f, 0.4f, -2.5f}}, 9, 9, {0.3f, -0.2f, -1}},
        PolygonCase{"EyeOffTheAxis", {0.6f, -0.4f, 3}, {{-0.5f, -0.6f, -1}, {0.7f, -0.2f, -1.5f}, {0.2f, 0.5f, -0.5f}}, 100, 140, {0, 0.5f, -1}},
        PolygonCase{"Hexagon", {0, 0, 5}, Regular(6, 0.1f, 0.05f, -2, 0.6f), 20, 60, {0.2f, 0.3f, -1}},
        PolygonCase{"FirstVertexOnAStraightSide", {0, 0, 5}, {{0, -0.4f, -2}, {0.5f, -0.4f, -2.5f}, {0.5f, 0.4f, -2.5f}, {-0.5f, 0.4f, -1.5f}, {-0.5f, -0.4f, -1.5f}}, 20, 60, {0.2f, 0.3f, -1}}),
    [](const testing::TestParamInfo<PolygonCase>& info) { return std::string(info.param.name); });

struct NothingCase {
    const char* name;
    Point3 eye;
    std::vector<Point3> vertices;
};

class PolygonNotDrawn : public RendererTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(PolygonNotDrawn, LeavesTheBuffer)
{
    // Window units are pixel positions less one, so a pixel row r lies at y = r - 1 on z = -1.
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {0, 80, 0, 60});
    const NothingCase& s = GetParam();
    DrawPolygon(s.eye, static_cast<int>(s.vertices.size()), s.vertices, 3, 7, {0, 0, -1});
    EXPECT_EQ(DrawnPixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, PolygonNotDrawn,
    testing::Values(
        // The eye at (0, 0, 1) projects a point of z = -1 to half its x and y.
        NothingCase{"VertexOnThePictureplane", {0, 0, 1}, {{20, 20, -1}, {60, 20, -1}, {20, 30, 0}}},
        NothingCase{"FourHundredAndOneVertices", {40, 30, 1}, Regular(401, 40, 30, -1, 20)},
        NothingCase{"BetweenTwoPixelRows", {0, 0, 1}, {{20, 20.4f, -1}, {60, 20.4f, -1}, {40, 21.6f, -1}}},
        NothingCase{"RightOfTheWindow", {0, 0, 1}, {{162, 20, -1}, {200, 20, -1}, {180, 60, -1}}},
        NothingCase{"PlaneThroughTheEye", {20, 30, 1}, {{20, 10, -1}, {20, 50, -3}, {20, 40, -0.5f}}},
        NothingCase{"TwoVertices", {0, 0, 1}, {{20, 20, -1}, {60, 20, -1}}}),
    [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, PolygonPlaneThroughTheEyeLeavesASphereBehindItVisible)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    const Point3 eye{0, 0, 5};
    float cx, cy, cr;
    DrawSphere(eye, {0, 0, -3}, 0.8f, 2, 2, {0, 0, -1}, false, cx, cy, cr);
    const std::vector<float> before(Renderer().DepthPlane(), Renderer().DepthPlane() + 81 * 61);
    // The plane x = 0 holds the eye: seen edge-on, it would otherwise take depths at the eye.
    DrawPolygon(eye, 3, std::vector<Point3>{{0, -0.5f, -2}, {0, 0.5f, -3}, {0, 0.2f, -1}}, 5, 5, {0, 0, -1});
    EXPECT_EQ(std::vector<float>(Renderer().DepthPlane(), Renderer().DepthPlane() + 81 * 61), before);
}

}  // namespace
