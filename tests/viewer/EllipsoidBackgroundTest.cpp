// Ellipsoids against a ray-quadric intersection in double precision, with their principal
// sections in the line colour; background gradients at chosen pixels against their formulas;
// the extent of the frame buffer.
#include "PrimitiveOracles.h"

#include "viewer/render/Background.h"
#include "viewer/render/Ellipsoid.h"

#include <numbers>

namespace {

// Symmetric matrix of an ellipsoid: a point p lies on the surface about centre c when (p - c) .
// Q(p - c) = 1. Less than 1 is inside, more than 1 is outside.
struct Quad {
    double q[3][3]{};
    // The plain product Qv. Combined with Dot it gives the quadratic form and, since Q is
    // symmetric, the mixed form d . Qw that the ray equation needs, in either order.
    Vec Apply(const Vec& v) const
    {
        return {q[0][0] * v.x + q[0][1] * v.y + q[0][2] * v.z, q[1][0] * v.x + q[1][1] * v.y + q[1][2] * v.z,
                q[2][0] * v.x + q[2][1] * v.y + q[2][2] * v.z};
    }
};

// Sums a a^T / |a|^4 over the three axes. This is the ellipsoid's matrix only while the axes are
// mutually orthogonal and none is zero: the tip of an axis then gives |a|^4 / |a|^4 = 1, so it
// lies on the surface.
Quad QuadricOf(const EllipsoidAxes& axes)
{
    Quad Q;
    for (const Point3& a : axes) {
        const Vec v = V(a);
        const double l2 = v.Dot(v);
        const double u[3] = {v.x, v.y, v.z};
        // The axis (0, 0, 0.4) has l2 = 0.16 and adds 0.16 / 0.0256 = 6.25 to q[2][2], which is 1
        // / 0.4^2. Its other products are zero.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Q.q[i][j] += u[i] * u[j] / (l2 * l2);
    }
    return Q;
}

// The axes a1 (length 0.6) and a2 (0.45) turned by `turn` about z, a3 = 0.4 z; then the
// whole set tilted by `tilt` about x.
EllipsoidAxes Axes(double turn, double tilt)
{
    // A rotation about x keeps lengths and right angles, so the set stays valid input for
    // QuadricOf. The work is done in double and narrowed to float once, at the return.
    auto rotate = [tilt](Vec v) { return Vec{v.x, v.y * std::cos(tilt) - v.z * std::sin(tilt), v.y * std::sin(tilt) + v.z * std::cos(tilt)}; };
    const Vec a1 = rotate(Vec{std::cos(turn), std::sin(turn), 0} * 0.6);
    const Vec a2 = rotate(Vec{-std::sin(turn), std::cos(turn), 0} * 0.45);
    const Vec a3 = rotate(Vec{0, 0, 0.4});
    auto f = [](const Vec& v) { return Point3{float(v.x), float(v.y), float(v.z)}; };
    return {f(a1), f(a2), f(a3)};
}

// The ellipsoid is shaded over the indices first..last. A line index below 0 asks for no principal
// sections; width is their half-width as an angle in degrees seen from the centre.
struct EllipsoidCase {
    const char* name;
    int first, last, line;
    float width;
};

class EllipsoidPixels : public RendererTest, public testing::WithParamInterface<EllipsoidCase> {};

// Casts a ray from the eye through each pixel of the picture plane z = 0, solves for the nearest
// meeting with the quadric, and compares depth, section lines and shading there with what
// DrawEllipsoid stored.
TEST_P(EllipsoidPixels, AsTheRaysMeetTheQuadric)
{
    const EllipsoidCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eyePoint{0.1f, 0.05f, 5}, centrePoint{0.2f, -0.1f, -3}, lightPoint{0.3f, -0.4f, -1};
    const EllipsoidAxes axes = Axes(std::numbers::pi / 6, 0);
    // Sentinels: a changed cx afterwards shows that the call drew the ellipsoid and reported its
    // outline.
    float cx = -999, cy = -999, cr = -999;
    DrawEllipsoid(eyePoint, centrePoint, axes, s.first, s.last, lightPoint, false, s.line, s.width, cx, cy, cr);
    EXPECT_NE(cx, -999);

    const Quad Q = QuadricOf(axes);
    const Vec eye = V(eyePoint), centre = V(centrePoint), light = V(lightPoint) * (1 / V(lightPoint).Norm());
    // The half-width of 3 degrees becomes a sine of about 0.0523. The floor of 1e-4 keeps the band
    // from vanishing at width 0.
    const double lineSine = std::max(1e-4, std::sin(std::fabs(s.width) * std::numbers::pi / 180));
    long hits = 0, sections = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const Vec w = Vec{PixelX(c), PixelY(r), 0} - eye, d = eye - centre;
            // Points on the ray are eye + w t, with t = 1 on the picture plane. Putting them into
            // the quadric gives a t^2 + 2 b t + k = 0; b is half the usual linear coefficient, so
            // the discriminant is b^2 - a k without a factor of 4.
            const double a = w.Dot(Q.Apply(w)), b = d.Dot(Q.Apply(w)), k = d.Dot(Q.Apply(d)) - 1;
            const double disc = b * b - a * k;
            const bool drawn = Depth(c, r) != kFarDepth;
            // A ray that clearly misses must leave the pixel untouched. The threshold scales with
            // b^2 because disc is a difference of terms of that size.
            if (disc < -1e-3 * b * b) {
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
                continue;
            }
            // Rays that graze the outline are left out: there rounding alone decides between hit
            // and miss, and the root changes steeply.
            if (disc < 1e-3 * b * b) continue;
            ASSERT_TRUE(drawn) << "pixel " << c << "," << r;
            ++hits;
            // With a positive, the smaller root is the side facing the eye, the one that hides the
            // other.
            const double t = (-b - std::sqrt(disc)) / a;
            const Vec p = eye + w * t;
            EXPECT_NEAR(Depth(c, r), p.z, 1e-4 * std::fabs(p.z)) << "pixel " << c << "," << r;
            // With a single index there is no shading to check, and the colour must be exact even
            // where a section would run, although the case asks for line colour 99.
            if (s.first == s.last) {
                EXPECT_EQ(Colour(c, r), s.first);
                continue;
            }
            const Vec rel = p - centre;
            double least = 1;
            // |rel . axis| over both lengths is the sine of the angle between the point's
            // direction and the plane through the centre perpendicular to that axis. The least of
            // the three belongs to the nearest principal section.
            for (const Point3& axis : axes) least = std::min(least, std::fabs(rel.Dot(V(axis))) / (V(axis).Norm() * rel.Norm()));
            // Pixels within 0.003 of the edge of the line may round to either side, so neither
            // colour is demanded of them.
            if (s.line >= 0 && std::fabs(least - lineSine) < 0.003) continue;
            if (s.line >= 0 && least < lineSine) {
                ++sections;
                EXPECT_EQ(Colour(c, r), s.line) << "pixel " << c << "," << r;
                continue;
            }
            // Q(p - c) is half the gradient of the quadric, hence an outward normal. The light
            // vector points away from the light, so a lit surface has a negative product and the
            // sign is turned; surfaces facing away stay at 0.
            const Vec normal = Q.Apply(rel);
            const double lit = std::max(0.0, -normal.Dot(light) / normal.Norm());
            EXPECT_NEAR(Colour(c, r), s.first + lit * (s.last - s.first), 2e-3 * (s.last - s.first)) << "pixel " << c << "," << r;
        }
    // Guards against an empty test: without these counts a picture of misses or skipped pixels
    // would pass.
    EXPECT_GT(hits, 1000);
    if (s.line >= 0 && s.first != s.last) EXPECT_GT(sections, 50);
}

INSTANTIATE_TEST_SUITE_P(Renderer, EllipsoidPixels,
                         testing::Values(EllipsoidCase{"LitWithSections", 20, 120, 99, 3},
                                         EllipsoidCase{"LitWithoutSections", 20, 120, -1, 3},
                                         EllipsoidCase{"OneColourHasNoSections", 40, 40, 99, 3}),
                         [](const testing::TestParamInfo<EllipsoidCase>& info) { return std::string(info.param.name); });

// A tilted ellipsoid in front of a plane that lies just below its top: every pixel where the
// ellipsoid comes nearer than the plane shows the ellipsoid.
TEST_F(RendererTest, EllipsoidRisingAboveAPlaneIsDrawnThere)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eyePoint{0, 0, 5}, centrePoint{0, 0, -3};
    const EllipsoidAxes axes = Axes(0.3, 0.7);
    const Quad Q = QuadricOf(axes);
    // The top: where the gradient is vertical, z = c + sqrt((Q^-1)zz).
    const double (&q)[3][3] = Q.q;
    const double det = q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                       q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    // (Q^-1)zz is the x-y minor over the determinant. Untilted axes would give 0.4^2 = 0.16 and a
    // top at -3 + 0.4 = -2.6; the tilt mixes the 0.45 axis in.
    const double top = -3 + std::sqrt((q[0][0] * q[1][1] - q[0][1] * q[1][0]) / det);
    const float plane = static_cast<float>(top - 0.02);
    // Large enough to fill the view: the ray through x = 1 on the picture plane has only reached
    // about x = 1.5 at a depth near -2.6.
    const std::vector<Point3> square{{-3, -3, plane}, {3, -3, plane}, {3, 3, plane}, {-3, 3, plane}};
    // The plane goes first, so the cap of the ellipsoid has to replace pixels that are already
    // taken. Its index 3 lies outside 20..120, which tells the two apart.
    DrawPolygon(eyePoint, 4, square, 3, 3, {0, 0, -1});
    float cx, cy, cr;
    DrawEllipsoid(eyePoint, centrePoint, axes, 20, 120, {0, 0, -1}, false, -1, 0, cx, cy, cr);
    const Vec eye = V(eyePoint), centre = V(centrePoint);
    long above = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const Vec w = Vec{PixelX(c), PixelY(r), 0} - eye, d = eye - centre;
            const double a = w.Dot(Q.Apply(w)), b = d.Dot(Q.Apply(w)), k = d.Dot(Q.Apply(d)) - 1;
            const double disc = b * b - a * k;
            if (disc <= 0) continue;
            const double z = (eye + w * ((-b - std::sqrt(disc)) / a)).z;
            // Larger z is nearer the eye at z = 5. The margin of 1e-3 leaves out pixels where the
            // two surfaces almost coincide.
            if (z < plane + 1e-3) continue;
            ++above;
            EXPECT_NEAR(Depth(c, r), z, 1e-4) << "pixel " << c << "," << r;
            EXPECT_NE(Colour(c, r), 3) << "pixel " << c << "," << r;
        }
    // The cap is only 0.02 high, so few pixels qualify; this makes sure that there were some.
    EXPECT_GT(above, 20);
}

struct EllipsoidNothingCase {
    const char* name;
    Point3 centre;
    EllipsoidAxes axes;
};

class EllipsoidNotDrawn : public RendererTest, public testing::WithParamInterface<EllipsoidNothingCase> {};

TEST_P(EllipsoidNotDrawn, LeavesTheBufferAndTheOutline)
{
    const EllipsoidNothingCase& s = GetParam();
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    float cx = -999, cy = -999, cr = -999;
    DrawEllipsoid({0, 0, 5}, s.centre, s.axes, 3, 9, {0, 0, -1}, true, 5, 2, cx, cy, cr);
    EXPECT_EQ(DrawnPixels(), 0);
    EXPECT_EQ(cx, -999);
    EXPECT_EQ(cr, -999);
}

// In the first case the nearest point is at -0.3 + 0.4 = 0.1, past the picture plane z = 0. In the
// second the first two axes have a cosine of 0.2 / (0.5 x 0.5) = 0.8 instead of 0. In the third an
// axis has no length to divide by.
INSTANTIATE_TEST_SUITE_P(
    Renderer, EllipsoidNotDrawn,
    testing::Values(EllipsoidNothingCase{"ReachingThePicturePlane", {0, 0, -0.3f}, Axes(0, 0)},
                    EllipsoidNothingCase{"AxesFarFromOrthogonal", {0, 0, -3}, {{{0.5f, 0, 0}, {0.4f, 0.3f, 0}, {0.3f, 0.1f, 0.3f}}}},
                    EllipsoidNothingCase{"ZeroAxis", {0, 0, -3}, {{{0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0.3f}}}}),
    [](const testing::TestParamInfo<EllipsoidNothingCase>& info) { return std::string(info.param.name); });

// Background styles at chosen pixels, from the formulas with W = 201, H = 151.
struct BackgroundCase {
    const char* name;
    int first, last, style;
};

// The colour value at column c and row r, both counted from 1. Equal ends return before the
// switch, so any style number gives the flat colour.
double Expected(const BackgroundCase& s, int c, int r, int W, int H)
{
    const double f = s.first, l = s.last, d = l - f;
    if (s.first == s.last) return f;
    const int h = H / 2, w = W / 2, cx = W / 2 + 1, cy = H / 2 + 1;
    const double norm = double(W - 1) * (W - 1) + double(H - 1) * (H - 1);
    switch (s.style) {
    // The factor 0.9999 stops the ramp just short of the last index: for 10..50 the final row
    // holds 49.996.
    case 1: return f + (r - 1) * 0.9999 * d / (H - 1);
    case 2: return f + (c - 1) * 0.9999 * d / (W - 1);
    // Projects the pixel onto the picture's diagonal, 0 at pixel (1, 1) and 1 at (W, H). The
    // offset 0.0001 with 0.9998 keeps both ends inside the range: 10.004 to 49.996 for 10..50.
    case 3: return f + 0.0001 * d + ((c - 1.0) * (W - 1) + (r - 1.0) * (H - 1)) * 0.9998 * d / norm;
    case 4: return f + 0.0001 * d + ((c - 1.0) * (W - 1) + double(H - r) * (H - 1)) * 0.9998 * d / norm;
    // Rises over the first h rows and falls over the rest. With H = 151, h is 75: row 75 holds
    // 49.996, row 76 exactly 50, and row 151 is back at 10.004.
    case 5: return r <= h ? f + (r - 1) * 0.9999 * d / (h - 1) : l - (r - h - 1) * 0.9999 * d / (H - h - 1);
    case 6: return c <= w ? f + (c - 1) * 0.9999 * d / (w - 1) : l - (c - w - 1) * 0.9999 * d / (W - w - 1);
    // The larger of the two scaled distances from the centre pixel makes rectangular rings; it is
    // 1 along the picture's edges.
    case 7: return l - 0.9999 * d * std::max(std::fabs(c - cx) / double(w), std::fabs(r - cy) / double(h));
    case 8: {
        const double x = (c - cx) / double(w), y = (r - cy) / double(h);
        // The cap holds the corners, where the sum of squares is 2, at the value of the ellipse's
        // rim.
        return l - 0.9999 * d * std::min(1.0, x * x + y * y);
    }
    }
    return -1;
}

class BackgroundStyles : public RendererTest, public testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundStyles, ValuesAtChosenPixels)
{
    const BackgroundCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const int W = Renderer().width, H = Renderer().height;
    // The chosen pixels include the far corner and the joins of the bands, so they mean what they
    // should only at this size.
    ASSERT_EQ(W, 201);
    ASSERT_EQ(H, 151);
    ShadeBackground(s.first, s.last, s.style);
    // The four corners, the centre (101, 76), and (100, 75), the last pixel of both rising halves
    // in styles 5 and 6, then some general positions.
    const int pixels[][2] = {{1, 1}, {201, 151}, {1, 151}, {201, 1}, {101, 76}, {100, 75}, {37, 120}, {150, 20}, {101, 1}, {7, 76}};
    for (auto [c, r] : pixels) {
        EXPECT_NEAR(Colour(c, r), Expected(s, c, r, W, H), 1e-3 * std::max(1, std::abs(s.last - s.first)))
            << "pixel " << c << "," << r;
        // A background leaves the depth at its far value, so objects drawn later still count as
        // nearer.
        EXPECT_EQ(Depth(c, r), kFarDepth);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, BackgroundStyles,
                         testing::Values(BackgroundCase{"Rows", 10, 50, 1}, BackgroundCase{"Columns", 10, 50, 2},
                                         BackgroundCase{"FromBottomLeft", 10, 50, 3},
                                         BackgroundCase{"FromTopLeft", 10, 50, 4},
                                         BackgroundCase{"BandAcrossRows", 10, 50, 5},
                                         BackgroundCase{"BandDownColumns", 10, 50, 6},
                                         BackgroundCase{"SquareRings", 10, 50, 7},
                                         BackgroundCase{"EllipticalRings", 10, 50, 8},
                                         BackgroundCase{"ReversedDiagonal", 50, 10, 3},
                                         BackgroundCase{"OneColourAnyStyle", 12, 12, 42}),
                         [](const testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.name); });

struct UnshadedCase {
    const char* name;
    float viewportHeight;  // view-surface fraction: 0.25 gives 151 rows, 0.0035 gives 3
    int mode, style;
};

class BackgroundUnshaded : public RendererTest, public testing::WithParamInterface<UnshadedCase> {};

// Copies the colour plane, asks for a background, and compares the whole plane, so a single stray
// write would show.
TEST_P(BackgroundUnshaded, WritesNothing)
{
    const UnshadedCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.1f + s.viewportHeight}, {-1, 1, -0.75f, 0.75f}, 1, s.mode);
    const long e = static_cast<long>(Renderer().width) * Renderer().height;
    const std::vector<float> before(Renderer().ColourPlane(), Renderer().ColourPlane() + e);
    ShadeBackground(10, 50, s.style);
    EXPECT_EQ(std::vector<float>(Renderer().ColourPlane(), Renderer().ColourPlane() + e), before);
}

// The first two differ from a shaded case in mode or style alone. On three rows h = 3 / 2 = 1, and
// style 5 would divide by h - 1 = 0.
INSTANTIATE_TEST_SUITE_P(Renderer, BackgroundUnshaded,
                         testing::Values(UnshadedCase{"KeptPicture", 0.25f, 2, 1},
                                         UnshadedCase{"UnknownStyle", 0.25f, 1, 9},
                                         UnshadedCase{"BandOnThreeRows", 0.0035f, 1, 5}),
                         [](const testing::TestParamInfo<UnshadedCase>& info) { return std::string(info.param.name); });

// A fresh buffer has the same far value as lowest and highest depth. After the sphere the lowest
// is still that of the uncovered pixels.
TEST_F(RendererTest, FrameBufferExtentOfAFreshAndADrawnBuffer)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    float x1, x2, y1, y2, low, high;
    FrameBufferExtent(x1, x2, y1, y2, low, high);
    EXPECT_EQ((std::array<float, 4>{x1, x2, y1, y2}), (std::array<float, 4>{-1, 1, -0.75f, 0.75f}));
    EXPECT_EQ(low, -1e20f);
    EXPECT_EQ(high, -1e20f);
    float cx, cy, cr;
    DrawSphere({0, 0, 5}, {0, 0, -3}, 0.5f, 2, 9, {0, 0, -1}, false, cx, cy, cr);
    FrameBufferExtent(x1, x2, y1, y2, low, high);
    EXPECT_EQ(low, -1e20f);
    EXPECT_NEAR(high, -2.5, 1e-3);  // the sphere's nearest point, seen at the centre pixel
}

}  // namespace
