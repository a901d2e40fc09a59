// Spheres checked pixel by pixel against a ray-sphere intersection in double precision and
// the lighting worked out with unit vectors; the outline against a bisected silhouette.
#include "RenderTestSupport.h"

#include <numbers>

namespace {

// Checks DrawSphere against geometry worked out separately in double precision. A case supplies
// the eye, sphere, light and window; the test calls Start, draws, then reads back depth, colour or
// the reported outline. Intersect serves two tests: it gives the expected depth and lit point at a
// pixel, and its ray distance tells the bisection whether a plane point is inside the silhouette.
// The last tests cover spheres that must leave no trace and spheres that hide one another.
struct SphereCase {
    const char* name;
    Point3 eye, centre;
    float radius;
    int first, last;
    Point3 light;
    bool shine;
    WindowLimits window;
};

// Where the pixel's ray first meets the sphere (depth z), or nothing; also how far the ray
// passes from the centre.
struct RayHit {
    bool hit = false;
    // The distance is filled in for a miss too, since the outline search and the grazing check
    // need it there; z and point mean something only when hit is true.
    double z = 0, distance = 0;
    Vec point{};
};

RayHit Intersect(const Vec& eye, const Vec& centre, double r, double x, double y)
{
    const Vec direction = Vec{x, y, 0} - eye;
    const Vec unit = direction * (1 / direction.Norm());
    const Vec toCentre = centre - eye;
    // The distance along the ray to the point closest to the centre; what remains of toCentre is
    // square to the ray, and its length is the miss distance.
    const double along = toCentre.Dot(unit);
    RayHit result;
    result.distance = (toCentre - unit * along).Norm();
    if (result.distance > r) return result;
    // Steps back by half the chord to reach the entry point. Eye (0, 0, 5), centre (0, 0, -3),
    // radius 0.5 and the ray through (0, 0) give 8 - 0.5 = 7.5, so z = -2.5.
    const double t = along - std::sqrt(r * r - result.distance * result.distance);
    result.hit = true;
    result.point = eye + unit * t;
    result.z = result.point.z;
    return result;
}

// Brightness of a lit point: the cosine to the reversed light, or with shine the squared
// cosine between the mirrored light and the way to the eye.
double Lighting(const Vec& eye, const Vec& centre, const Vec& light, const Vec& point, double r, bool shine)
{
    const Vec normal = (point - centre) * (1 / r);
    const Vec l = light * (1 / light.Norm());
    // The light vector points the way the light travels, so a lit point has a negative value here.
    const double facing = normal.Dot(l);
    if (facing >= 0) return 0;
    if (!shine) return std::min(1.0, -facing);
    const Vec mirrored = l - normal * (2 * facing);
    const Vec view = eye - point;
    // Mirroring a unit vector keeps its length, so only the view needs dividing. A negative cosine
    // must become 0 before squaring, or light mirrored away from the eye would show as shine.
    const double c = mirrored.Dot(view) / view.Norm();
    return c < 0 ? 0 : c * c;
}

class SpherePixels : public RendererTest, public testing::WithParamInterface<SphereCase> {};

TEST_P(SpherePixels, EveryPixelAsTheRayMeetsTheSphere)
{
    const SphereCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, s.window);
    const int w = Renderer().width, h = Renderer().height;
    // The sizes are fixed so that the rays go through a known grid; the window spans 200 steps by
    // 150.
    ASSERT_EQ(w, 201);
    ASSERT_EQ(h, 151);
    float cx = -999, cy = -999, cr = -999;
    DrawSphere(s.eye, s.centre, s.radius, s.first, s.last, s.light, s.shine, cx, cy, cr);
    const Vec eye = V(s.eye), centre = V(s.centre), light = V(s.light);
    int hits = 0, checked = 0;
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) {
            const RayHit ray = Intersect(eye, centre, s.radius, PixelX(c), PixelY(r));
            hits += ray.hit;
            const bool drawn = Depth(c, r) > -1e19f;
            // Rays that graze the outline are left to rounding.
            if (std::fabs(ray.distance - s.radius) < 1e-4 * s.radius) continue;
            ASSERT_EQ(drawn, ray.hit) << "pixel " << c << "," << r;
            if (!ray.hit) {
                EXPECT_EQ(Colour(c, r), 0.0f);
                continue;
            }
            // Near the rim depth follows a square root, so a tiny shift of the ray changes it a
            // lot: at 0.99 of the radius the half chord is still 0.14 of the radius, and it falls
            // to 0 over the last hundredth.
            if (s.radius - ray.distance < 0.01 * s.radius) continue;  // steep rim
            ++checked;
            EXPECT_NEAR(Depth(c, r), ray.z, 2e-5 * std::fabs(ray.z)) << "pixel " << c << "," << r;
            const Vec normal = (ray.point - centre) * (1.0 / s.radius);
            // With shine the brightness can jump straight to 0 where the surface turns away from
            // the light, so rounding alone could pick the other side.
            if (std::fabs(normal.Dot(light * (1 / light.Norm()))) < 1e-3) continue;  // the terminator
            const double expected = s.first + (s.last - s.first) * Lighting(eye, centre, light, ray.point, s.radius, s.shine);
            // The tolerance grows with the ramp: 0.2 for a span of 100. The floor of 1 keeps it
            // above zero when first equals last.
            EXPECT_NEAR(Colour(c, r), expected, 2e-3 * std::max(1, s.last - s.first)) << "pixel " << c << "," << r;
        }
    EXPECT_GT(hits, 100);
    // Limits how much the skips above may leave out, so the test cannot pass by checking only a
    // few pixels.
    EXPECT_GT(checked, hits * 9 / 10);
}

// In the touching case the centre is at z = -0.5 with radius 0.5, so the front point lies exactly
// on the plane, the nearest position that is still drawn.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SpherePixels,
    testing::Values(
        SphereCase{"OnTheAxisShining", {0, 0, 5}, {0, 0, -3}, 0.5f, 20, 120, {1, -1, -1}, true, {-0.6f, 0.6f, -0.45f, 0.45f}},
        SphereCase{"OffAxisDiffuse", {0.2f, -0.1f, 4}, {0.7f, 0.4f, -2}, 0.6f, 30, 230, {0.3f, 0.2f, -1}, false, {-1, 2, -0.5f, 1.75f}},
        SphereCase{"LitFromBehind", {0, 0, 6}, {-0.3f, 0.2f, -4}, 1.0f, 16, 100, {0, 0, 1}, true, {-1.5f, 1.5f, -1.125f, 1.125f}},
        SphereCase{"OneColour", {0, 0, 6}, {0.1f, 0.1f, -4}, 1.0f, 40, 40, {1, 1, -1}, true, {-1.5f, 1.5f, -1.125f, 1.125f}},
        // The outline (radius 2.5/sqrt(63.75) about the eye's foot) starts half a pixel left
        // of the window and runs past its top.
        SphereCase{"ClippedAtTheEdges", {-0.6919f, 0.5f, 5}, {-0.6919f, 0.5f, -3}, 0.5f, 20, 120, {1, -1, -1}, true, {-1, 1, -0.75f, 0.75f}},
        SphereCase{"TouchingThePicturePlane", {0, 0, 5}, {0, 0, -0.5f}, 0.5f, 20, 120, {1, -1, -1}, true, {-2, 2, -1.5f, 1.5f}}),
    [](const testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

// The outline found by bisection: the plane points whose ray from the eye just touches the sphere.
struct Outline {
    double cx, cy, cr;
};

// Works in two passes. The first measures the silhouette from the projected centre of the sphere
// to find its bounding box; the second measures it again from the middle of that box, where the
// shortest and longest distances are the half-axes.
Outline BisectedOutline(const Vec& eye, const Vec& centre, double r)
{
    auto inside = [&](double x, double y) { return Intersect(eye, centre, r, x, y).distance < r; };
    // Where the line from the eye to the sphere's centre crosses z = 0, for example 5 / 8 of the
    // way for eye z 5 and centre z -3. That ray passes through the centre, so the point is inside
    // the outline, as the bisection needs.
    const double t = eye.z / (eye.z - centre.z);
    const double px = eye.x + (centre.x - eye.x) * t, py = eye.y + (centre.y - eye.y) * t;
    auto boundary = [&](double ox, double oy, double angle) {
        // lo stays inside and hi outside, so the silhouette must lie within 100 units of the
        // start. 200 halvings are more than a double can resolve.
        double lo = 0, hi = 100;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            (inside(ox + mid * std::cos(angle), oy + mid * std::sin(angle)) ? lo : hi) = mid;
        }
        return lo;
    };
    constexpr int directions = 7200;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int k = 0; k < directions; ++k) {
        const double angle = 2 * std::numbers::pi * k / directions;
        const double d = boundary(px, py, angle);
        minX = std::min(minX, px + d * std::cos(angle));
        maxX = std::max(maxX, px + d * std::cos(angle));
        minY = std::min(minY, py + d * std::sin(angle));
        maxY = std::max(maxY, py + d * std::sin(angle));
    }
    // An ellipse is symmetric about its centre, so the middle of its box is that centre. In
    // perspective this is generally not the projected centre of the sphere.
    Outline o{(minX + maxX) / 2, (minY + maxY) / 2, 0};
    double shortest = 1e300, longest = 0;
    for (int k = 0; k < directions; ++k) {
        const double d = boundary(o.cx, o.cy, 2 * std::numbers::pi * k / directions);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    o.cr = (shortest + longest) / 2;
    return o;
}

class SphereOutline : public RendererTest, public testing::WithParamInterface<SphereCase> {};

TEST_P(SphereOutline, CentreAndMeanRadiusOfTheBisectedSilhouette)
{
    const SphereCase& s = GetParam();
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, s.window);
    float cx = -999, cy = -999, cr = -999;
    DrawSphere(s.eye, s.centre, s.radius, s.first, s.last, s.light, s.shine, cx, cy, cr);
    const Outline o = BisectedOutline(V(s.eye), V(s.centre), s.radius);
    // Adding 1 keeps the tolerance above zero for an outline centred at 0.
    EXPECT_NEAR(cx, o.cx, 2e-5 * (1 + std::fabs(o.cx)));
    EXPECT_NEAR(cy, o.cy, 2e-5 * (1 + std::fabs(o.cy)));
    EXPECT_NEAR(cr, o.cr, 2e-5 * o.cr);
}

// The outline is that of the whole ellipse, not of the part in the window: in the last case its
// centre is near x = 0.8, while the window ends at 0.6.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SphereOutline,
    testing::Values(
        SphereCase{"Circle", {0, 0, 5}, {0, 0, -3}, 0.5f, 1, 2, {1, -1, -1}, true, {-1, 1, -1, 1}},
        SphereCase{"FootOffTheAxis", {0.5f, 0.25f, 5}, {0.5f, 0.25f, -3}, 0.5f, 1, 2, {1, -1, -1}, true, {-1, 1, -1, 1}},
        SphereCase{"StretchedAlongX", {0, 0, 3}, {2.5f, 0, -1}, 0.7f, 1, 2, {1, -1, -1}, true, {0, 5, -2, 2}},
        SphereCase{"StretchedObliquely", {0, 0, 2}, {1.5f, -1.2f, -1.5f}, 0.9f, 1, 2, {1, -1, -1}, true, {-1, 4, -4, 1}},
        SphereCase{"MostlyOutsideTheWindow", {0, 0, 4}, {1.2f, 0, -2}, 0.5f, 1, 2, {1, -1, -1}, true, {-1, 0.6f, -1, 1}}),
    [](const testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

// Spheres that are not drawn leave the buffer and the outline results alone.
struct HiddenCase {
    const char* name;
    Point3 eye, centre;
    float radius;
};

class SphereNotDrawn : public RendererTest, public testing::WithParamInterface<HiddenCase> {};

TEST_P(SphereNotDrawn, LeavesBufferAndResults)
{
    const HiddenCase& s = GetParam();
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    // Three different values, so a result that is overwritten or swapped shows up.
    float cx = 7, cy = 8, cr = 9;
    DrawSphere(s.eye, s.centre, s.radius, 10, 20, {1, -1, -1}, true, cx, cy, cr);
    EXPECT_EQ(cx, 7);
    EXPECT_EQ(cy, 8);
    EXPECT_EQ(cr, 9);
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    for (long i = 0; i < e; ++i) ASSERT_EQ(Renderer().DepthPlane()[i], kFarDepth);
}

// In the first case the front of the sphere is at z = -0.49 + 0.5 = 0.01, just past the plane. In
// the last the outline has radius 0.3131, so its right edge is at -1.01, beyond the window edge at
// -1.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SphereNotDrawn,
    testing::Values(HiddenCase{"InFrontOfThePlane", {0, 0, 5}, {0, 0, -0.49f}, 0.5f},
                    HiddenCase{"EyeOnThePlane", {0, 0, 0}, {0, 0, -3}, 0.5f},
                    HiddenCase{"NoRadius", {0, 0, 5}, {0, 0, -3}, 0.0f},
                    HiddenCase{"LeftOfTheWindow", {0, 0, 5}, {-3, 0, -3}, 0.5f},
                    HiddenCase{"AboveTheWindow", {0, 0, 5}, {0, 3, -3}, 0.5f},
                    // The outline ends 0.4 pixel left of the window.
                    HiddenCase{"JustLeftOfTheWindow", {-1.323112f, 0, 5}, {-1.323112f, 0, -3}, 0.5f}),
    [](const testing::TestParamInfo<HiddenCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, NearerSphereHidesFartherWhateverTheOrderAndTiesKeepTheFirst)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    float cx, cy, cr;
    const Point3 eye{0, 0, 5};
    // The front points are at z = -3 for the large sphere and -1.5 for the small one. The third
    // and fourth calls repeat the first two in new colours, so 50 or 60 showing up would mean that
    // a tie replaced the stored pixel.
    DrawSphere(eye, {0, 0, -4}, 1, 30, 30, {0, 0, -1}, false, cx, cy, cr);
    DrawSphere(eye, {0, 0, -2}, 0.5f, 40, 40, {0, 0, -1}, false, cx, cy, cr);
    DrawSphere(eye, {0, 0, -4}, 1, 50, 50, {0, 0, -1}, false, cx, cy, cr);
    DrawSphere(eye, {0, 0, -2}, 0.5f, 60, 60, {0, 0, -1}, false, cx, cy, cr);
    // An odd size has a pixel exactly in the middle: 81 columns give column 41, with 40 steps on
    // either side.
    const int mc = (Renderer().width + 1) / 2, mr = (Renderer().height + 1) / 2;
    EXPECT_EQ(Colour(mc, mr), 40);
    EXPECT_FLOAT_EQ(Depth(mc, mr), -1.5f);
    // 0.4 window units from the middle: outside the small sphere's outline (radius 0.358),
    // inside the large one's (0.559).
    EXPECT_EQ(Colour(mc + 16, mr), 30);
}

}  // namespace
