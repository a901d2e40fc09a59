// Relief surfaces of a planar field against the plane they must form, with colour bands by
// height and the plane's lighting; sections of a cube against the cut polygon worked out
// from its edges, with their outline.
#include "PrimitiveOracles.h"

#include "viewer/render/Relief.h"
#include "viewer/render/Section.h"

namespace {

// value(i, j) = 0.2 + 0.05 i + 0.03 j on 8 x 6 squares over the base (-1, -0.8, -3.5) + 2 x,
// 2 y; values 0..1 in a box 2 tall: z = -3.5 + 2 value.
constexpr int kNx = 8, kNy = 6;
// Takes fractional grid positions, so one function both fills the grid nodes and gives the exact
// height expected between them.
double PlanarValue(double u, double v) { return 0.2 + 0.05 * u + 0.03 * v; }

// Colours first..last are shared out over the bands; shine picks the mirrored-light formula
// instead of the plain cosine.
struct ReliefCase {
    const char* name;
    int first, last, bands;
    bool shine;
};

// RendererTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class ReliefPlane : public RendererTest, public testing::WithParamInterface<ReliefCase> {};

// Sends a ray from the eye through each pixel, meets it with the known plane, and compares depth
// and colour there with the drawn pixel. Since the field is linear, interpolation between nodes
// adds no error of its own.
TEST_P(ReliefPlane, APlaneAtItsHeightsInBandsOfColour)
{
    const ReliefCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    std::vector<float> values;
    // Values lie at the nodes, not the squares: 9 x 7 = 63 of them, with i running fastest.
    for (int j = 0; j <= kNy; ++j)
        for (int i = 0; i <= kNx; ++i) values.push_back(static_cast<float>(PlanarValue(i, j)));
    const Point3 eyePoint{0.5f, -0.5f, 5}, lightPoint{0.3f, -0.2f, -1};
    DrawReliefSurface(eyePoint, {{{-1, -0.8f, -3.5f}, {1, -0.8f, -3.5f}, {-1, 1.2f, -3.5f}}}, values, kNx, kNy, 0, 1, 2,
                      s.first, s.last, s.bands, lightPoint, s.shine);

    const Vec eye = V(eyePoint), light = V(lightPoint) * (1 / V(lightPoint).Norm());
    // The plane z = -3.1 + 0.1 u + 0.06 v with u = 4 (x + 1), v = 3 (y + 0.8), and its normal.
    const Vec normal = Cross(Vec{0.25, 0, 0.1}, Vec{0, 1.0 / 3, 0.06}) * 24;  // (-0.8, -0.36, 2)
    // The light vector points from the light towards the surface, hence the minus sign. Here the
    // cosine is about 0.934, the same over the whole plane.
    const double cosine = std::max(0.0, -normal.Dot(light) / normal.Norm());
    const int colours = s.last - s.first + 1;
    // k is the number of colours per band, nb the number of bands that result. Colours 10..49 in 4
    // bands give k = 10, nb = 4; one colour in 3 bands would give k = 0, so the outer max holds it
    // at 1. The inner max keeps a band count of 0 from dividing.
    const int k = std::max(colours / std::max(s.bands, 1), 1), nb = colours / k;
    long checked = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const Vec d = Vec{PixelX(c), PixelY(r), 0} - eye;
            // eye.z + t d.z = -2.556 + 0.4 (eye.x + t d.x) + 0.18 (eye.y + t d.y)
            const double t = (-2.556 + 0.4 * eye.x + 0.18 * eye.y - eye.z) / (d.z - 0.4 * d.x - 0.18 * d.y);
            const Vec p = eye + d * t;
            const double u = 4 * (p.x + 1), v = 3 * (p.y + 0.8);
            // Distance to the nearest rim of the grid, in squares, negative outside. Pixels within
            // 0.05 of the rim are not judged, because rounding decides whether they are drawn.
            const double margin = std::min({u, kNx - u, v, kNy - v});
            const bool drawn = Depth(c, r) != kFarDepth;
            if (margin < -0.05) {
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
                continue;
            }
            if (margin < 0.05) continue;
            ASSERT_TRUE(drawn) << "pixel " << c << "," << r;
            EXPECT_NEAR(Depth(c, r), p.z, 1e-4) << "pixel " << c << "," << r;
            // With a single colour there is no ramp, so neither bands nor lighting can show.
            if (s.first == s.last) {
                ++checked;
                EXPECT_EQ(Colour(c, r), s.first);
                continue;
            }
            const double height = PlanarValue(u, v);
            // A height of 0.55 in four bands gives 2.2, so band 2, whose colours start at 10 + 2 *
            // 10 = 30. Heights stay between 0.2 and 0.78, so the index never reaches nb. Pixels
            // within 0.01 of a band edge are skipped, as rounding may put them in either band.
            const double bandPosition = height * nb;
            if (s.bands > 1 && std::fabs(bandPosition - std::round(bandPosition)) < 0.01) continue;
            const int base = s.first + (s.bands > 1 ? k * static_cast<int>(bandPosition) : 0);
            if (margin < 0.5) {  // the slopes near the grid's rim come from the far end
                EXPECT_GE(Colour(c, r), base - 1e-3);
                EXPECT_LE(Colour(c, r), base + k - 1 + 1e-3);
                continue;
            }
            double b = cosine;
            // Shine reflects the light direction about the unit normal and squares its cosine with
            // the direction to the eye. Unlike the diffuse value, it therefore changes from pixel
            // to pixel.
            if (s.shine) {
                const Vec n = normal * (1 / normal.Norm());
                const Vec mirrored = light - n * (2 * n.Dot(light));
                const Vec view = (eye - p) * (1 / (eye - p).Norm());
                b = std::max(0.0, mirrored.Dot(view));
                b *= b;
            }
            ++checked;
            // Brightness 0..1 spans the k colours from base to base + k - 1. The tolerance grows
            // with k: 0.02 for a band of 10, 0.08 for the ramp of 40.
            EXPECT_NEAR(Colour(c, r), base + b * (k - 1), 0.002 * std::max(k, 1)) << "pixel " << c << "," << r;
        }
    // Without this, a run in which every pixel was skipped would pass.
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderer, ReliefPlane,
                         testing::Values(ReliefCase{"FourBandsDiffuse", 10, 49, 4, false},
                                         ReliefCase{"OneRampShining", 10, 49, 1, true},
                                         ReliefCase{"OneColour", 7, 7, 3, false}),
                         [](const testing::TestParamInfo<ReliefCase>& info) { return std::string(info.param.name); });

// The buffer is checked once after three calls, so a pixel drawn by one of them fails the test. In
// turn they have an empty value range (0.5 to 0.5), a first colour above the last, and 3 values
// where a 1 x 1 grid has 4 nodes.
TEST_F(RendererTest, ReliefWithoutRangeOrColoursDrawsNothing)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    const std::vector<float> values(4, 0.5f);
    const ReliefBase base{{{-1, -1, -3}, {1, -1, -3}, {-1, 1, -3}}};
    DrawReliefSurface({0, 0, 5}, base, values, 1, 1, 0.5f, 0.5f, 1, 3, 9, 1, {0, 0, -1}, false);
    DrawReliefSurface({0, 0, 5}, base, values, 1, 1, 0, 1, 1, 9, 3, 1, {0, 0, -1}, false);
    DrawReliefSurface({0, 0, 5}, base, std::vector<float>(3, 0.5f), 1, 1, 0, 1, 1, 3, 9, 1, {0, 0, -1}, false);
    EXPECT_EQ(DrawnPixels(), 0);
}

// The position is i0 + f on a grid with nodes 0..n. The expected results are the middle node i1,
// its neighbours im and ip, and the fraction g counted from half a step before i1.
struct NeighbourCase {
    const char* name;
    int i0;
    float f;
    int n, im, i1, ip;
    float g;
};

class ReliefNeighbours : public testing::TestWithParam<NeighbourCase> {};

TEST_P(ReliefNeighbours, HalfStepsAroundThePosition)
{
    const NeighbourCase& s = GetParam();
    // No case expects -9, so an output left unset shows up as a failure.
    int im = -9, i1 = -9, ip = -9;
    float g = -9;
    HalfStepNeighbours(s.i0, s.f, s.n, im, i1, ip, g);
    EXPECT_EQ(im, s.im);
    EXPECT_EQ(i1, s.i1);
    EXPECT_EQ(ip, s.ip);
    EXPECT_FLOAT_EQ(g, s.g);
}

// Below f = 0.5 the middle node is i0 and g = f + 0.5 (0.2 gives 0.7); from 0.5 on it is i0 + 1
// and g = f - 0.5. Neighbours wrap round: before node 0 comes node 8, after node 8 comes node 0.
INSTANTIATE_TEST_SUITE_P(Renderer, ReliefNeighbours,
                         testing::Values(NeighbourCase{"LowerHalf", 3, 0.2f, 8, 2, 3, 4, 0.7f},
                                         NeighbourCase{"UpperHalf", 3, 0.75f, 8, 3, 4, 5, 0.25f},
                                         NeighbourCase{"FirstColumnFromTheFarEnd", 0, 0.1f, 8, 8, 0, 1, 0.6f},
                                         NeighbourCase{"LastColumnFromTheStart", 7, 0.5f, 8, 7, 8, 0, 0}),
                         [](const testing::TestParamInfo<NeighbourCase>& info) { return std::string(info.param.name); });

// Sections of the cube [-1, 1]^2 x [-4, -2].
const SliceCell kCube{{{-1, -1, -4}, {1, -1, -4}, {-1, 1, -4}, {-1, -1, -2}}};

// corners is the number of cube edges the plane cuts, and it checks the test's own geometry before
// any pixel is judged.
struct SectionCase {
    const char* name;
    Point3 normal, point;
    int screen, corners;
};

class SectionPixels : public RendererTest, public testing::WithParamInterface<SectionCase> {};

TEST_P(SectionPixels, TheCutPolygonLitWithItsOutline)
{
    const SectionCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eyePoint{0.2f, 0.1f, 5}, lightPoint{0.3f, -0.2f, -1};
    // The outline colour lies outside the fill range 16..64, so colour alone tells outline pixels
    // from filled ones.
    constexpr int kFirst = 16, kLast = 64, kOutline = 99;
    DrawSection(eyePoint, kCube, kFirst, kLast, lightPoint, s.normal, s.point, kOutline, s.screen);

    // The cut points of the cube's edges, from the corner signs.
    const Vec eye = V(eyePoint), n = V(s.normal), p0 = V(s.point);
    std::vector<Vec> cuts;
    for (int a = 0; a < 8; ++a)
        for (int axis = 0; axis < 3; ++axis) {
            // Bits 0, 1 and 2 of a corner number choose the upper x, y and z. Starting only from
            // corners whose bit is clear visits each of the 12 edges once.
            if (a & (1 << axis)) continue;
            const int b = a | (1 << axis);
            auto corner = [](int m) { return Vec{m & 1 ? 1.0 : -1.0, m & 2 ? 1.0 : -1.0, m & 4 ? -2.0 : -4.0}; };
            const double da = n.Dot(corner(a) - p0), db = n.Dot(corner(b) - p0);
            // Signed distances of opposite sign mean a cut, placed by linear interpolation. For
            // the slanted plane, the edge at x = y = -1 has -1.3 and 0.7, so the cut lies 0.65 of
            // the way up, at z = -2.7.
            if ((da < 0) != (db < 0)) cuts.push_back(corner(a) + (corner(b) - corner(a)) * (da / (da - db)));
        }
    ASSERT_EQ(static_cast<int>(cuts.size()), s.corners);
    std::vector<Flat> outline;
    for (const Vec& q : cuts) outline.push_back(PixelSteps(Projected(eye, q)));
    // The cuts come in edge order, not round the polygon; the hull puts them in turning order, as
    // DepthInside needs.
    const std::vector<Flat> hull = ConvexHull(outline);
    Vec facing = n;
    // Turned towards the eye, so the expected brightness does not depend on the sign of the given
    // normal.
    if (facing.Dot(eye - p0) < 0) facing = facing * -1;
    const Vec light = V(lightPoint) * (1 / V(lightPoint).Norm());
    // One colour serves the whole section, as the plane has one normal and the light is a
    // direction. The centred hexagon has a cosine of about 0.489, so 16 + 48 * 0.489 = 39.5.
    const double lit = kFirst + (kLast - kFirst) * std::max(0.0, -facing.Dot(light) / facing.Norm());
    long filled = 0, lines = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const double inside = DepthInside(hull, {c - 1.0, r - 1.0});
            const bool drawn = Depth(c, r) != kFarDepth;
            const bool onLine = drawn && Colour(c, r) == kOutline;
            // Outline pixels are sorted out first, since they may fall on either side of the edge
            // and on positions that the screen leaves empty.
            if (onLine) {
                ++lines;
                EXPECT_LT(std::fabs(inside), 1.5) << "outline pixel " << c << "," << r;
                continue;
            }
            if (inside < -1.5) {
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
                continue;
            }
            // Within 1.5 pixels of the edge, a pixel that is not outline may be drawn or not.
            if (inside < 1.5) continue;
            // Screen 2 leaves a chequerboard: only pixels whose column and row are both even or
            // both odd are filled.
            const bool screened = s.screen == 2 && (c % 2 == 0) != (r % 2 == 0);
            if (screened) {
                ASSERT_FALSE(drawn) << "screened pixel " << c << "," << r;
                continue;
            }
            ASSERT_TRUE(drawn) << "pixel " << c << "," << r;
            ++filled;
            const Vec through{PixelX(c), PixelY(r), 0};
            const double t = n.Dot(p0 - eye) / n.Dot(through - eye);
            EXPECT_NEAR(Depth(c, r), eye.z + t * (through.z - eye.z), 1e-4) << "pixel " << c << "," << r;
            EXPECT_NEAR(Colour(c, r), lit, 1e-3) << "pixel " << c << "," << r;
        }
    EXPECT_GT(filled, 300);
    EXPECT_GT(lines, 100);
}

INSTANTIATE_TEST_SUITE_P(Renderer, SectionPixels,
                         testing::Values(SectionCase{"HexagonThroughTheCentre", {1, 1, 1}, {0, 0, -3}, 0, 6},
                                         SectionCase{"TriangleNearACorner", {1, 1, 1}, {0.5f, 0.5f, -2.4f}, 0, 3},
                                         SectionCase{"SlantedQuadrilateral", {0.3f, 0, 1}, {0, 0, -3}, 0, 4},
                                         SectionCase{"ScreenedHexagon", {1, 1, 1}, {0, 0, -3}, 2, 6}),
                         [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

struct NoSectionCase {
    const char* name;
    SliceCell cell;
    Point3 eye, normal, point;
};

class SectionNotDrawn : public RendererTest, public testing::WithParamInterface<NoSectionCase> {};

TEST_P(SectionNotDrawn, LeavesTheBuffer)
{
    const NoSectionCase& s = GetParam();
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    DrawSection(s.eye, s.cell, 3, 9, {0, 0, -1}, s.normal, s.point, 5, 0);
    EXPECT_EQ(DrawnPixels(), 0);
}

// The first plane, z = -6, lies below the cell's floor at -4. The second, x = 0, contains the eye
// and is seen edge-on. In the third the cell reaches z = 1, and the plane meets that top at x =
// -0.4, so the cut passes through z = 0.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SectionNotDrawn,
    testing::Values(NoSectionCase{"PlaneMissesTheCell", kCube, {0, 0, 5}, {0, 0, 1}, {0, 0, -6}},
                    NoSectionCase{"EyeInThePlane", kCube, {0, 0, 5}, {1, 0, 0}, {0, 0, -3}},
                    NoSectionCase{"CutReachesThePicturePlane", {{{-1, -1, -2}, {1, -1, -2}, {-1, 1, -2}, {-1, -1, 1}}},
                                  {0, 0, 5}, {1, 0, 0.2f}, {0, 0, -1}}),
    [](const testing::TestParamInfo<NoSectionCase>& info) { return std::string(info.param.name); });

}  // namespace
