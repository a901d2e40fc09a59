// Density slices of an oblique cell: a density linear in space (which trilinear interpolation
// reproduces exactly) must colour every pixel as the density where the pixel's ray meets the
// plane; sections of four, five and six corners; the outline; the cuts, the ordering and the
// interpolation one by one; and the slices that draw nothing.
#include "PrimitiveOracles.h"

#include "viewer/render/Slice.h"

namespace {

// The cell used throughout, behind the picture plane, with edges that are not perpendicular.
const Vec kOrigin{-0.6, -0.5, -2.2};
const Vec kEdges[3] = {{1.2, 0.05, -0.1}, {0.15, 1.0, -0.2}, {0.1, 0.15, -1.2}};
constexpr int kCounts[3] = {4, 3, 5};

double Density(const Vec& p) { return 2 + 0.5 * p.x - 0.8 * p.y + 0.3 * p.z; }

Point3 F(const Vec& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

SliceCell Cell()
{
    return {F(kOrigin), F(kOrigin + kEdges[0]), F(kOrigin + kEdges[1]), F(kOrigin + kEdges[2])};
}

std::vector<float> Grid()
{
    std::vector<float> values;
    for (int k = 0; k <= kCounts[2]; ++k)
        for (int j = 0; j <= kCounts[1]; ++j)
            for (int i = 0; i <= kCounts[0]; ++i)
                values.push_back(static_cast<float>(Density(kOrigin + kEdges[0] * (double(i) / kCounts[0]) +
                                                           kEdges[1] * (double(j) / kCounts[1]) +
                                                           kEdges[2] * (double(k) / kCounts[2]))));
    return values;
}

// Rows of the inverse edge matrix: reciprocal vectors from cross products.
struct Reciprocal {
    Vec row[3];
    Reciprocal()
    {
        const double volume = kEdges[0].Dot(Cross(kEdges[1], kEdges[2]));
        row[0] = Cross(kEdges[1], kEdges[2]) * (1 / volume);
        row[1] = Cross(kEdges[2], kEdges[0]) * (1 / volume);
        row[2] = Cross(kEdges[0], kEdges[1]) * (1 / volume);
    }
    Vec Fractions(const Vec& p) const
    {
        const Vec q = p - kOrigin;
        return {row[0].Dot(q), row[1].Dot(q), row[2].Dot(q)};
    }
};

struct SliceCase {
    const char* name;
    Vec coefficients;  // the plane: coefficients . fractional coordinates = level
    double level;
    int corners;       // of the section, counted from the cell's edges
};

class SlicePixels : public RendererTest, public testing::WithParamInterface<SliceCase> {
protected:
    static constexpr int kFirst = 16, kLast = 64, kOutline = 99;
    const Point3 eye_{0.1f, 0.05f, 4};
    Reciprocal reciprocal_;
    Vec normal_{}, point_{};

    void Draw(int outline)
    {
        const SliceCase& s = GetParam();
        normal_ = reciprocal_.row[0] * s.coefficients.x + reciprocal_.row[1] * s.coefficients.y +
                  reciprocal_.row[2] * s.coefficients.z;
        // The point of the plane on the cell's long diagonal.
        const double along = s.level / (s.coefficients.x + s.coefficients.y + s.coefficients.z);
        point_ = kOrigin + (kEdges[0] + kEdges[1] + kEdges[2]) * along;
        Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
        DrawDensitySlice(eye_, Cell(), Grid(), kCounts[0], kCounts[1], kCounts[2], Low(), High(), kFirst, kLast,
                         F(normal_ * 3.7), F(point_), outline);
    }
    // The colour range covers the middle of the cell's densities, so both ends are held.
    static double Corner(int i, int j, int k) { return Density(kOrigin + kEdges[0] * i + kEdges[1] * j + kEdges[2] * k); }
    static double Least() { double v = 1e9; for (int c = 0; c < 8; ++c) v = std::min(v, Corner(c & 1, (c >> 1) & 1, c >> 2)); return v; }
    static double Most() { double v = -1e9; for (int c = 0; c < 8; ++c) v = std::max(v, Corner(c & 1, (c >> 1) & 1, c >> 2)); return v; }
    static float Low() { return static_cast<float>(Least() + 0.15 * (Most() - Least())); }
    static float High() { return static_cast<float>(Most() - 0.15 * (Most() - Least())); }

    // Where the ray through pixel (c, r) meets the plane.
    Vec Seen(int c, int r) const
    {
        const Vec eye = V(eye_), through{PixelX(c), PixelY(r), 0};
        const double t = normal_.Dot(point_ - eye) / normal_.Dot(through - eye);
        return eye + (through - eye) * t;
    }
};

TEST_P(SlicePixels, EveryPixelColouredByTheDensityWhereItsRayMeetsThePlane)
{
    Draw(-1);
    long inside = 0, clampedLow = 0, clampedHigh = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const Vec p = Seen(c, r);
            const Vec f = reciprocal_.Fractions(p);
            const double least = std::min({f.x, f.y, f.z}), most = std::max({f.x, f.y, f.z});
            const bool drawn = Depth(c, r) != kFarDepth;
            if (least > 0.02 && most < 0.98) {
                ++inside;
                ASSERT_TRUE(drawn) << "column " << c << " row " << r;
            } else if (least < -0.02 || most > 1.02) {
                ASSERT_FALSE(drawn) << "column " << c << " row " << r;
            }
            if (!drawn) continue;
            ASSERT_NEAR(Depth(c, r), p.z, 1e-4) << "column " << c << " row " << r;
            const double t = std::clamp((Density(p) - Low()) / (double(High()) - Low()), 1e-5, 0.99999);
            clampedLow += t == 1e-5;
            clampedHigh += t == 0.99999;
            ASSERT_NEAR(Colour(c, r), kFirst + (kLast - kFirst) * t, 2e-4 * (kLast - kFirst))
                << "column " << c << " row " << r;
        }
    EXPECT_GT(inside, 200);
    EXPECT_GT(clampedLow + clampedHigh, 0);  // the range is narrower than the densities seen
}

TEST_P(SlicePixels, OutlineKeepsItsColourAlongTheEdge)
{
    Draw(kOutline);
    const SliceCase& s = GetParam();
    // The section's corners: where the plane cuts the cell's edges.
    std::vector<Vec> corners;
    for (int axis = 0; axis < 3; ++axis)
        for (int a = 0; a <= 1; ++a)
            for (int b = 0; b <= 1; ++b) {
                Vec start{0, 0, 0};
                const int others[2] = {(axis + 1) % 3, (axis + 2) % 3};
                double fixed = 0;
                const double c[3] = {s.coefficients.x, s.coefficients.y, s.coefficients.z};
                Vec fr{0, 0, 0};
                double* frs[3] = {&fr.x, &fr.y, &fr.z};
                *frs[others[0]] = a;
                *frs[others[1]] = b;
                fixed = c[others[0]] * a + c[others[1]] * b;
                const double along = (s.level - fixed) / c[axis];
                if (along < 0 || along > 1) continue;
                *frs[axis] = along;
                corners.push_back(kOrigin + kEdges[0] * fr.x + kEdges[1] * fr.y + kEdges[2] * fr.z);
            }
    ASSERT_EQ(static_cast<int>(corners.size()), s.corners);

    // The outline's pixels: one per step along the longer direction of each side.
    std::vector<Flat> projected;
    for (const Vec& corner : corners) projected.push_back(PixelSteps(Projected(V(eye_), corner)));
    const std::vector<Flat> hull = ConvexHull(projected);
    ASSERT_EQ(static_cast<int>(hull.size()), s.corners);
    double steps = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Flat &a = hull[i], &b = hull[(i + 1) % hull.size()];
        steps += std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    long outline = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            if (Colour(c, r) != kOutline) continue;
            ++outline;
            EXPECT_LT(std::fabs(DepthInside(hull, {c - 1.0, r - 1.0})), 1.0) << "column " << c << " row " << r;
        }
    EXPECT_GE(outline, 0.97 * steps);
}

INSTANTIATE_TEST_SUITE_P(Renderer, SlicePixels,
                         testing::Values(SliceCase{"QuadrilateralAcrossTheFirstEdges", {1, 0, 0}, 0.4, 4},
                                         SliceCase{"Pentagon", {1, 1, 2}, 1.5, 5},
                                         SliceCase{"Hexagon", {1, 1, 1}, 1.5, 6},
                                         SliceCase{"TriangleAtACorner", {1, 1, 1}, 0.6, 3}),
                         [](const testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

struct SliceNothingCase {
    const char* name;
    Point3 eye, normal, point;
    float low, high;
    int n1;
    std::size_t valuesDropped;
};

class SliceNotDrawn : public RendererTest, public testing::WithParamInterface<SliceNothingCase> {};

TEST_P(SliceNotDrawn, LeavesTheBuffer)
{
    const SliceNothingCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    std::vector<float> values = Grid();
    values.resize(values.size() - s.valuesDropped);
    DrawDensitySlice(s.eye, Cell(), values, s.n1, kCounts[1], kCounts[2], s.low, s.high, 16, 64, s.normal, s.point, 99);
    EXPECT_EQ(DrawnPixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, SliceNotDrawn,
    testing::Values(SliceNothingCase{"PlaneMissesTheCell", {0.1f, 0.05f, 4}, {0, 0, 1}, {0, 0, -5}, 1, 3, 4, 0},
                    SliceNothingCase{"PlaneThroughTheEye", {0.1f, 0.05f, 4}, {1, 0, 0}, {0.1f, 0, -3}, 1, 3, 4, 0},
                    SliceNothingCase{"NoRangeOfValues", {0.1f, 0.05f, 4}, {0, 0, 1}, {0, 0, -2.8f}, 1, 1, 4, 0},
                    SliceNothingCase{"EyeOnThePictureplane", {0.1f, 0.05f, 0}, {0, 0, 1}, {0, 0, -2.8f}, 1, 3, 4, 0},
                    SliceNothingCase{"NoGridSteps", {0.1f, 0.05f, 4}, {0, 0, 1}, {0, 0, -2.8f}, 1, 3, 0, 0},
                    SliceNothingCase{"TooFewValues", {0.1f, 0.05f, 4}, {0, 0, 1}, {0, 0, -2.8f}, 1, 3, 4, 1}),
    [](const testing::TestParamInfo<SliceNothingCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, SliceOfACellReachingThePictureplaneDrawsNothing)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    // The cell runs from z = -1 to z = +0.5; the plane x = 0 cuts edges on both sides of z = 0.
    const SliceCell cell{Point3{-0.5f, -0.5f, -1}, Point3{0.5f, -0.5f, -1}, Point3{-0.5f, 0.5f, -1}, Point3{-0.5f, -0.5f, 0.5f}};
    const std::vector<float> values(8, 1.0f);
    DrawDensitySlice({0.3f, 0.1f, 4}, cell, values, 1, 1, 1, 0, 2, 16, 64, {1, 0, 0}, {0, 0, 0}, 99);
    EXPECT_EQ(DrawnPixels(), 0);
}

struct CutCase {
    const char* name;
    Point3 a, b, normal, p;
    bool cut;
    Point3 x;
    int count;  // after a count of 2
};

class EdgeCuts : public testing::TestWithParam<CutCase> {};

TEST_P(EdgeCuts, WhereAndWhetherTheEdgeIsCut)
{
    const CutCase& s = GetParam();
    bool cut = !s.cut;
    Point3 x{-7, -7, -7};
    int count = 2;
    CutEdgeByPlane(s.a, s.b, s.normal[0], s.normal[1], s.normal[2], s.p, cut, x, count);
    EXPECT_EQ(cut, s.cut);
    EXPECT_EQ(count, s.count);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(x[axis], s.x[axis], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, EdgeCuts,
    testing::Values(CutCase{"AQuarterAlong", {0, 0, -2}, {2, 0, -2}, {1, 0, 0}, {0.5f, 7, 3}, true, {0.5f, 0, -2}, 3},
                    CutCase{"AtTheFarEnd", {0, 0, -2}, {2, 0, -2}, {1, 0, 0}, {2, 0, 0}, true, {2, 0, -2}, 3},
                    CutCase{"BeyondTheFarEnd", {0, 0, -2}, {2, 0, -2}, {1, 0, 0}, {2.01f, 0, 0}, false, {-7, -7, -7}, 2},
                    CutCase{"BeforeTheStart", {0, 0, -2}, {2, 0, -2}, {1, 0, 0}, {-0.01f, 0, 0}, false, {-7, -7, -7}, 2},
                    // Cosine 0.0005 between the edge and the plane: parallel.
                    CutCase{"NearlyParallel", {0, 0, -2}, {2, 0, -2}, {0.0005f, 0.99999988f, 0}, {0, 0, 0}, false, {-7, -7, -7}, 2},
                    CutCase{"SlantedAcross", {0, 0, -2}, {0, 0, -4}, {0, 0.6f, 0.8f}, {0, 0, -3}, true, {0, 0, -3}, 3},
                    CutCase{"OnThePictureplane", {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, true, {0, 0, 0}, -1000}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, CutPointsOrderedByAngleAroundTheirCentroid)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    CutFlags cuts{};
    CutPoints points{};
    // Four points round (0, 0, -2) in slots 0, 3, 5 and 9, the last a little deeper.
    cuts[0] = cuts[3] = cuts[5] = cuts[9] = true;
    points[0] = {1, 0, -2};     // A: angle 0
    points[3] = {-1, 0.1f, -2}; // B: almost a half turn the negative way
    points[5] = {0, 1, -2};     // C: a quarter turn the negative way (s = r x n points down)
    points[9] = {0, -1, -2.5f}; // D: a quarter turn the positive way
    std::array<float, kCellEdges> xs{}, ys{};
    float tolerance = -1;
    OrderSlicePoints({0, 0, 2}, cuts, points, 4, 0, 0, 1, xs, ys, -1, tolerance);
    EXPECT_NEAR(tolerance, 0.5 / 5000, 1e-9);
    // Projected from the eye at (0, 0, 2): z = -2 halves, z = -2.5 scales by 2/4.5.
    const float expectedX[4] = {-0.5f, 0, 0.5f, 0}, expectedY[4] = {0.05f, 0.5f, 0, -1 * 2 / 4.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs[i], expectedX[i], 1e-6) << i;
        EXPECT_NEAR(ys[i], expectedY[i], 1e-6) << i;
    }
    EXPECT_EQ(DrawnPixels(), 0);
    OrderSlicePoints({0, 0, 2}, cuts, points, 4, 0, 0, 1, xs, ys, 7, tolerance);
    EXPECT_GT(DrawnPixels(), 100);
}

struct ValueCase {
    const char* name;
    Point3 p;
    float low, invRange;
    double t;
};

class SliceValues : public testing::TestWithParam<ValueCase> {};

// The unit cube with corner values 0..6 and 10 at the far corner (not linear), and a grid of
// two steps along the first edge whose last layer alone holds 7.
TEST_P(SliceValues, TrilinearAndHeld)
{
    const ValueCase& s = GetParam();
    const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float t = -7;
    if (std::string(s.name).rfind("LastLayer", 0) == 0) {
        const std::vector<float> values{0, 0, 7, 0, 0, 7, 0, 0, 7, 0, 0, 7};
        SliceValue(s.p, values, 2, 1, 1, identity, s.low, s.invRange, t);
    } else {
        const std::vector<float> values{0, 1, 2, 3, 4, 5, 6, 10};
        SliceValue(s.p, values, 1, 1, 1, identity, s.low, s.invRange, t);
    }
    EXPECT_NEAR(t, s.t, 2e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, SliceValues,
    testing::Values(ValueCase{"Centre", {0.5f, 0.5f, 0.5f}, 0, 0.1f, 31.0 / 80},  // the mean of the corners
                    ValueCase{"AlongTheFirstEdge", {0.25f, 0, 0}, 0, 0.1f, 0.025 + 0.1 * 1e-5 * (2 + 4) - 0.1 * 1e-5 * 0.25 * 0},
                    ValueCase{"FarCorner", {1, 1, 1}, 0, 0.1f, 0.1 * (10 - 1e-5 * (4 + 5 + 7))},
                    ValueCase{"BelowTheRange", {0.5f, 0.5f, 0.5f}, 20, 0.1f, 1e-5},
                    ValueCase{"AboveTheRange", {0.5f, 0.5f, 0.5f}, -100, 1, 0.99999},
                    ValueCase{"LastLayerAtTheFarFace", {1, 0.3f, 0.6f}, 0, 0.1f, 0.1 * 7 * (2 * 0.99999 - 1)},
                    ValueCase{"LastLayerHalfway", {0.5f, 0.3f, 0.6f}, 0, 0.1f, 1e-5}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

}  // namespace
