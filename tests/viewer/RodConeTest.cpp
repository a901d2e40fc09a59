// Rods and cones: silhouettes between the solid of the ring's inscribed circle and the true
// round solid (each the convex hull of its end circles, projected), the rod seen end-on, the
// plain-line form, the ring limit and the angle tables.
#include "PrimitiveOracles.h"

#include <numbers>

namespace {

// Points of the circle of radius r about c perpendicular to d, projected to pixel positions.
void AddCircle(std::vector<Flat>& points, const Vec& eye, const Vec& c, const Vec& d, double r)
{
    // The helper axis must not run nearly parallel to d, or the cross product would shrink towards
    // zero and u could not be scaled to unit length. A d along x has |d.x| = |d|, above the 0.9
    // limit, so the y axis is taken instead.
    Vec any = std::fabs(d.x) < 0.9 * d.Norm() ? Vec{1, 0, 0} : Vec{0, 1, 0};
    Vec u = Cross(d, any);
    u = u * (1 / u.Norm());
    Vec v = Cross(d, u);
    v = v * (1 / v.Norm());
    // With one point per degree the figure falls short of the circle by r(1 - cos 0.5°), about
    // 0.00004 r, far below the 0.05 pixel that the outer check allows.
    for (int k = 0; k < 360; ++k) {
        const double angle = 2 * std::numbers::pi * k / 360;
        points.push_back(PixelSteps(Projected(eye, c + u * (r * std::cos(angle)) + v * (r * std::sin(angle)))));
    }
}

struct SolidCase {
    const char* name;
    bool cone;
    Point3 eye, a, b;  // rod ends, or cone base and apex
    float radius;
    int sides;
};

class SolidSilhouette : public RendererTest, public testing::WithParamInterface<SolidCase> {};

// Inside the smaller outline a pixel must be drawn and outside the larger one it must not be.
// Between them either is accepted, since the turn of the ring about its axis decides what the flat
// sides cover there.
TEST_P(SolidSilhouette, BetweenTheInscribedAndTheTrueSolid)
{
    const SolidCase& s = GetParam();
    // A quarter of each side of the 800 x 600 surface is 200 x 150 steps, so a pixel step is 0.01
    // of this window in both directions.
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const int w = Renderer().width, h = Renderer().height;
    if (s.cone)
        DrawCone(s.eye, s.a, s.b, s.radius, 10, 30, {0.3f, -0.2f, -1}, s.sides);
    else
        DrawRod(s.eye, s.a, s.b, s.radius, 10, 30, {0.3f, -0.2f, -1}, s.sides, true);

    const Vec eye = V(s.eye), a = V(s.a), b = V(s.b), d = b - a;
    std::vector<Flat> outer, inner;
    // A regular polygon holds the circle of radius r cos(pi / sides) however it is turned. For six
    // sides and radius 0.2 that is 0.2 x 0.866 = 0.173; for 20 sides the factor is 0.988.
    const double inscribed = s.radius * std::cos(std::numbers::pi / s.sides);
    AddCircle(outer, eye, a, d, s.radius);
    AddCircle(inner, eye, a, d, inscribed);
    if (s.cone) {
        // The apex is a point that does not depend on the number of sides, so it enters both
        // outlines unchanged.
        outer.push_back(PixelSteps(Projected(eye, b)));
        inner.push_back(PixelSteps(Projected(eye, b)));
    } else {
        AddCircle(outer, eye, b, d, s.radius);
        AddCircle(inner, eye, b, d, inscribed);
    }
    // Until here the points of both ends lie in one unordered list; the hull adds the straight
    // flanks between the ends.
    outer = ConvexHull(outer);
    inner = ConvexHull(inner);
    long drawn = 0, required = 0;
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) {
            const Flat p{c - 1.0, r - 1.0};
            const bool isDrawn = Depth(c, r) != kFarDepth;
            drawn += isDrawn;
            // Half a pixel of margin keeps pixels on the edge itself, where rounding decides, out
            // of those that must be drawn.
            if (DepthInside(inner, p) > 0.5) {
                ++required;
                ASSERT_TRUE(isDrawn) << "column " << c << " row " << r;
            }
            if (isDrawn) {
                ASSERT_GT(DepthInside(outer, p), -0.05) << "column " << c << " row " << r;
                ASSERT_GE(Colour(c, r), 10);
                ASSERT_LE(Colour(c, r), 30);
            }
        }
    // Without this floor a solid projected outside the window would pass with no pixel required.
    EXPECT_GT(required, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, SolidSilhouette,
    testing::Values(SolidCase{"RodAcross", false, {0, 0, 5}, {-0.7f, -0.3f, -2}, {0.6f, 0.2f, -3}, 0.15f, 20},
                    SolidCase{"RodReceding", false, {0.1f, 0, 4}, {0.2f, -0.2f, -1}, {-0.4f, 0.3f, -6}, 0.2f, 20},
                    SolidCase{"RodOfSixSides", false, {0, 0, 5}, {-0.6f, 0.4f, -2.5f}, {0.5f, -0.3f, -2}, 0.2f, 6},
                    SolidCase{"ConeAcross", true, {0, 0, 5}, {-0.6f, -0.2f, -2}, {0.5f, 0.3f, -2.5f}, 0.3f, 20},
                    SolidCase{"ConeTowardsTheEye", true, {0, 0, 5}, {0.1f, 0, -4}, {-0.2f, 0.1f, -1.5f}, 0.4f, 20},
                    SolidCase{"ConeAway", true, {0, 0, 5}, {0.1f, 0, -1.5f}, {-0.3f, 0.2f, -4}, 0.3f, 20}),
    [](const testing::TestParamInfo<SolidCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, RodPointingAtTheEyeDrawsOnlyItsCap)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eye{0, 0, 5}, light{0.3f, -0.2f, -1};
    // The axis passes through the eye, so the far end projects to a radius of 0.3 x 5/11 = 0.136,
    // inside the near cap's 0.3 x 5/7 = 0.214, and the cap hides everything behind it.
    DrawRod(eye, {0, 0, -2}, {0, 0, -6}, 0.3f, 10, 30, light, 20, true);
    // The cap faces the eye along +z: the cosine to the reversed light is 1/|light|.
    const double colour = 10 + 20 / std::sqrt(0.09 + 0.04 + 1);
    // The eye is 5 from the picture plane and 7 from the cap, hence 5/7. The edge of the 20-sided
    // cap lies between 0.2143 and 0.2143 x cos 9° = 0.2117.
    const double projected = 0.3 * 5 / 7, inscribed = projected * std::cos(std::numbers::pi / 20);
    long drawn = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const double distance = std::hypot(PixelX(c), PixelY(r));
            if (distance < inscribed - 0.01) EXPECT_NE(Depth(c, r), kFarDepth);
            if (Depth(c, r) == kFarDepth) continue;
            ++drawn;
            EXPECT_LT(distance, projected + 0.001);
            // A pixel of the sides or of the far end would lie deeper than -2 and fail here.
            EXPECT_NEAR(Depth(c, r), -2, 1e-5);
            EXPECT_NEAR(Colour(c, r), colour, 1e-4);
        }
    EXPECT_GT(drawn, 500);
}

TEST_F(RendererTest, RodOfTwoSidesIsAPlainLineInTheLastColour)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eye{0, 0, 5}, a{-0.7f, -0.3f, -2}, b{0.6f, 0.2f, -3};
    DrawLine(eye, a, b, 30, 0);
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    // Twice e values from the start of the depth plane take in the colours too, provided that
    // plane follows directly. The copy has to be made before the next Start sets the buffer up
    // again.
    const std::vector<float> line(Renderer().DepthPlane(), Renderer().DepthPlane() + 2 * e);
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    DrawRod(eye, a, b, 0.2f, 10, 30, {0, 0, -1}, 2, true);
    EXPECT_EQ(std::vector<float>(Renderer().DepthPlane(), Renderer().DepthPlane() + 2 * e), line);
    // Two empty pictures would also be equal, so the line must have left pixels.
    EXPECT_GT(DrawnPixels(), 50);
}

TEST_F(RendererTest, RingIsLimitedTo360Sides)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eye{0, 0, 5}, a{-0.7f, -0.3f, -2}, b{0.3f, 0.2f, -3};
    DrawRod(eye, a, b, 0.3f, 10, 30, {0.3f, -0.2f, -1}, 360, true);
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    const std::vector<float> limit(Renderer().DepthPlane(), Renderer().DepthPlane() + 2 * e);
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    // A count far above the limit has to give the same picture value for value: it is held at 360,
    // not refused.
    DrawRod(eye, a, b, 0.3f, 10, 30, {0.3f, -0.2f, -1}, 5000, true);
    EXPECT_EQ(std::vector<float>(Renderer().DepthPlane(), Renderer().DepthPlane() + 2 * e), limit);
}

struct SolidNothingCase {
    const char* name;
    bool cone;
    Point3 a, b;
    float radius;
    int sides;
};

class SolidNotDrawn : public RendererTest, public testing::WithParamInterface<SolidNothingCase> {};

// Bad geometry must leave every pixel at the background, with no partial drawing.
TEST_P(SolidNotDrawn, LeavesTheBuffer)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    const SolidNothingCase& s = GetParam();
    if (s.cone)
        DrawCone({0, 0, 5}, s.a, s.b, s.radius, 3, 7, {0, 0, -1}, s.sides);
    else
        DrawRod({0, 0, 5}, s.a, s.b, s.radius, 3, 7, {0, 0, -1}, s.sides, true);
    EXPECT_EQ(DrawnPixels(), 0);
}

// An end at z = -0.19 with radius 0.2 could reach past the picture plane at z = 0. Equal ends give
// the rod no direction. Two sides turn a rod into a line, but a cone of two sides draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SolidNotDrawn,
    testing::Values(SolidNothingCase{"RodEndCloserThanItsRadius", false, {0, 0, -0.19f}, {0.5f, 0, -3}, 0.2f, 20},
                    SolidNothingCase{"RodOfNoLength", false, {0.1f, 0, -3}, {0.1f, 0, -3}, 0.2f, 20},
                    SolidNothingCase{"RodOfNoRadius", false, {0, 0, -2}, {0.5f, 0, -3}, 0, 20},
                    SolidNothingCase{"ConeBaseCloserThanItsRadius", true, {0, 0, -0.19f}, {0.5f, 0, -3}, 0.2f, 20},
                    SolidNothingCase{"ConeApexOnThePictureplane", true, {0, 0, -2}, {0.5f, 0, 0}, 0.2f, 20},
                    SolidNothingCase{"ConeOfTwoSides", true, {0, 0, -2}, {0.5f, 0, -3}, 0.2f, 2}),
    [](const testing::TestParamInfo<SolidNothingCase>& info) { return std::string(info.param.name); });

struct RingCase {
    const char* name;
    // Table entries, one more than the sides, because the last angle closes the circle on the
    // first: 5 entries make a square.
    int m;
};

class RingTables : public testing::TestWithParam<RingCase> {};

TEST_P(RingTables, EqualStepsRoundTheCircleAndTheMidpointFactor)
{
    const int m = GetParam().m;
    // The flag and the count belong to the caller and tell RingAngles whether its tables still
    // fit. Starting from false and 0 forces the first call to fill them.
    bool valid = false;
    int count = 0;
    float factor = -1;
    // No sine or cosine can be -9, so an entry left unwritten shows up.
    std::vector<float> sines(m, -9), cosines(m, -9);
    RingAngles(valid, count, m, sines, cosines, std::numbers::pi_v<float>, factor);
    EXPECT_TRUE(valid);
    EXPECT_EQ(count, m);
    // For m = 5 the step is a quarter turn, and entry 4 comes back to the angle of entry 0.
    const double step = 2 * std::numbers::pi / (m - 1);
    for (int k = 0; k < m; ++k) {
        EXPECT_NEAR(sines[k], std::sin(k * step), 2e-6) << k;
        EXPECT_NEAR(cosines[k], std::cos(k * step), 2e-6) << k;
    }
    // A side's middle lies at r cos(step / 2) from the axis; factor scales the sum of its two
    // end radii to length r.
    EXPECT_NEAR(factor * 2 * std::cos(step / 2), 1, 1e-6);

    // The same count again: the tables are not touched.
    std::vector<float> untouched(m, -9);
    // The factor must also stay as it was when the count is unchanged, so a caller has to keep it
    // together with the tables.
    float unchanged = -1;
    RingAngles(valid, count, m, untouched, untouched, std::numbers::pi_v<float>, unchanged);
    EXPECT_EQ(untouched, std::vector<float>(m, -9));
    EXPECT_EQ(unchanged, -1);
    // Another count: made again.
    RingAngles(valid, count, 5, sines, cosines, std::numbers::pi_v<float>, factor);
    // In the case Square the count is 5 already, so this call keeps the first tables; the checks
    // below hold either way.
    EXPECT_EQ(count, 5);
    EXPECT_NEAR(sines[1], 1, 1e-6);
    EXPECT_NEAR(cosines[2], -1, 1e-6);
    // Four sides have a half step of 45°, so the factor is 0.5 / 0.7071 = 0.7071.
    EXPECT_NEAR(factor, 0.5 / std::cos(std::numbers::pi / 4), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Renderer, RingTables,
                         testing::Values(RingCase{"Square", 5}, RingCase{"TwentySides", 21}, RingCase{"Limit", 361}),
                         [](const testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

}  // namespace
