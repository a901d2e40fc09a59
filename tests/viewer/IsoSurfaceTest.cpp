// Iso-surfaces against closed forms: the surface of a spherical density drawn where the
// rays meet the sphere and lit as its normal gives; levels that cut nothing; corner normals
// with neighbours from the far end; caps of a linear field on the faces the eye sees, the
// choice of those faces, and the screen patterns.
#include "PrimitiveOracles.h"

#include "viewer/render/IsoSurface.h"

namespace {

// Narrows a double vector to the renderer's float point. The cube's corners are small whole
// numbers, so they lose nothing on the way.
Point3 F(const Vec& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

// The cube [-1, 1] x [-1, 1] x [-4, -2] with its grid of n per axis.
const Vec kOrigin{-1, -1, -4};
constexpr double kSide = 2;
const Vec kCentre{0, 0, -3};

// A cell is given as four points, not as an origin with three edge vectors: the first corner, then
// the far ends of E1, E2 and E3 measured from it.
SliceCell CubeCell() { return {F(kOrigin), F(kOrigin + Vec{kSide, 0, 0}), F(kOrigin + Vec{0, kSide, 0}), F(kOrigin + Vec{0, 0, kSide})}; }

// Samples the field at the grid points, n + 1 per axis and both ends included, so {4, 5, 6} gives
// 5 x 6 x 7 = 210 values. The first index runs fastest; the order of the loops is the storage
// layout and must not be changed.
template <class Field>
std::vector<float> Sample(const std::array<int, 3>& n, Field&& field)
{
    std::vector<float> values;
    for (int k = 0; k <= n[2]; ++k)
        for (int j = 0; j <= n[1]; ++j)
            for (int i = 0; i <= n[0]; ++i)
                values.push_back(static_cast<float>(field(kOrigin + Vec{kSide * i / n[0], kSide * j / n[1], kSide * k / n[2]})));
    return values;
}

// Is 1 at the centre and falls with the squared distance, so level L is a sphere of radius sqrt(1
// - L): level 0.36 gives 0.8. At the cube's corners the squared distance is 3 and the field is -2,
// its lowest value there.
double SphereField(const Vec& p) { return 1 - (p - kCentre).Dot(p - kCentre); }

// The light is the direction in which it travels, so a surface is lit where its outward normal has
// a negative product with it.
struct SphereSurfaceCase {
    const char* name;
    Point3 eye, light;
    bool shine;
};

class IsoSphere : public RendererTest, public testing::WithParamInterface<SphereSurfaceCase> {};

TEST_P(IsoSphere, DrawnWhereTheRaysMeetTheSphereAndLitByItsNormal)
{
    const SphereSurfaceCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    constexpr int kFirst = 20, kLast = 120;
    const std::vector<float> values = Sample({24, 24, 24}, SphereField);
    DrawIsoSurface(s.eye, CubeCell(), values, 24, 24, 24, 0.36f, kFirst, kLast, s.light, s.shine);

    // The light is scaled to unit length so that its product with a unit normal is a cosine and
    // can be used as brightness directly.
    const Vec eye = V(s.eye), light = V(s.light) * (1 / V(s.light).Norm());
    long inside = 0, lit = 0, litClose = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            // The picture plane is z = 0, so a pixel's ray runs from the eye through the pixel's
            // position on that plane.
            const Vec direction = Vec{PixelX(c), PixelY(r), 0} - eye;
            const Vec unit = direction * (1 / direction.Norm());
            // The distance along the ray to its point nearest the centre; `miss` is then how far
            // the ray passes from the centre there. Comparing it with the radius 0.8 tells whether
            // the ray meets the sphere.
            const double along = (kCentre - eye).Dot(unit);
            const double miss = ((kCentre - eye) - unit * along).Norm();
            const bool drawn = Depth(c, r) != kFarDepth;
            // Rays that miss by 0.78 to 0.82 are left undecided: the drawn surface is made of flat
            // polygons, so its outline need not follow the circle exactly.
            if (miss > 0.82) {
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
            }
            if (miss < 0.78) {
                ASSERT_TRUE(drawn) << "pixel " << c << "," << r;
            }
            // Depth and shade are compared only well inside the outline, because towards it the
            // surface turns edge-on and a small shift across the ray becomes a large change in
            // depth.
            if (miss >= 0.7) continue;
            ++inside;
            // Half the chord is sqrt(0.8^2 - miss^2), and subtracting it picks the near
            // intersection. From the eye (0, 0, 5) straight at the centre, along = 8 and miss = 0,
            // so the hit is 7.2 away at z = -2.2.
            const Vec hit = eye + unit * (along - std::sqrt(0.64 - miss * miss));
            EXPECT_NEAR(Depth(c, r), hit.z, 0.015) << "pixel " << c << "," << r;
            const Vec normal = (hit - kCentre) * (1 / 0.8);
            const double facing = normal.Dot(light);
            // Around the terminator the brightness starts from zero with a kink, so a slightly
            // different interpolated normal may fall on the other side of it.
            if (std::fabs(facing) < 0.02) continue;  // the terminator
            double b = 0;
            if (facing < 0) {
                if (!s.shine) {
                    b = -facing;
                } else {
                    // Reflects the light's direction about the normal. The brightness is the
                    // squared cosine between that and the direction back to the eye, and a
                    // reflection pointing away must be cut to 0 before squaring, or it would come
                    // out bright.
                    const Vec mirrored = light - normal * (2 * facing);
                    const Vec view = eye - hit;
                    const double cosine = mirrored.Dot(view) / view.Norm();
                    b = cosine < 0 ? 0 : cosine * cosine;
                }
            }
            // Counts the pixels whose shade is compared, including those turned away from the
            // light, which must have the shade kFirst.
            ++lit;
            // The tolerance is 3 shades of the 100 between kFirst and kLast. For diffuse light
            // with facing = -0.5 the expected shade is 20 + 0.5 x 100 = 70.
            litClose += std::fabs(Colour(c, r) - (kFirst + b * (kLast - kFirst))) <= 0.03 * (kLast - kFirst);
        }
    // Keeps the test from passing on a picture in which hardly a pixel was compared.
    EXPECT_GT(inside, 1000);
    EXPECT_GE(litClose, 0.95 * lit) << litClose << " of " << lit;
}

// In LitFromBehind the light travels towards the eye, so the middle of the visible side faces away
// from it and is expected in the darkest shade.
INSTANTIATE_TEST_SUITE_P(
    Renderer, IsoSphere,
    // On the axis many pixel centres lie exactly on the diagonals of the fans.
    testing::Values(SphereSurfaceCase{"DiffuseOnTheAxis", {0, 0, 5}, {0.5f, -0.4f, -1}, false},
                    SphereSurfaceCase{"ShiningFromAside", {0.3f, -0.2f, 4}, {1, -1, -1}, true},
                    SphereSurfaceCase{"LitFromBehind", {0, 0, 5}, {0.2f, 0.1f, 1}, false}),
    [](const testing::TestParamInfo<SphereSurfaceCase>& info) { return std::string(info.param.name); });

// One input for which nothing may be drawn. `dropValues` shortens the sampled field by that many
// values, and `capped` says whether the capped drawing must leave the buffer empty as well.
struct NothingCase {
    const char* name;
    float level;
    Point3 eye, light;
    SliceCell cell;
    std::size_t dropValues;
    bool capped = true;  // a level below every value caps the whole cell
};

class IsoNothing : public RendererTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(IsoNothing, LeavesTheBuffer)
{
    const NothingCase& s = GetParam();
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    std::vector<float> values = Sample({6, 6, 6}, SphereField);
    const float highest = *std::max_element(values.begin(), values.end());
    // Level 99 is a marker for the highest sampled value. With 6 intervals per axis the sphere's
    // centre is itself a grid point, so that value is 1 and a single point reaches it.
    const float level = s.level == 99 ? highest : s.level;
    // Shortened after the highest value has been taken, so dropping values cannot change the
    // level. With one dropped, 342 remain of the 7 x 7 x 7 = 343 that the grid needs.
    values.resize(values.size() - s.dropValues);
    DrawIsoSurface(s.eye, s.cell, values, 6, 6, 6, level, 3, 9, s.light, true);
    // Draws into the same buffer as the call before, so the single count below covers both.
    if (s.capped) DrawCappedIsoSurface(s.eye, s.cell, values, 6, 6, 6, level, 3, 9, s.light, true, 2);
    EXPECT_EQ(DrawnPixels(), 0);
}

// E3 runs from z = -2 up to z = 0, so the far end of the cell lies on the picture plane itself.
const SliceCell kTouching{{{-1, -1, -2}, {1, -1, -2}, {-1, 1, -2}, {-1, -1, 0}}};
// The fourth point makes E3 = (2, 2, 0), the sum of E1 and E2. The three edges lie in one plane
// and the cell has no volume.
const SliceCell kFlat{{{-1, -1, -3}, {1, -1, -3}, {-1, 1, -3}, {1, 1, -3}}};

INSTANTIATE_TEST_SUITE_P(
    Renderer, IsoNothing,
    testing::Values(NothingCase{"LevelAtTheHighestValue", 99, {0, 0, 5}, {0, 0, -1}, CubeCell(), 0},
                    NothingCase{"LevelAboveEveryValue", 1.5f, {0, 0, 5}, {0, 0, -1}, CubeCell(), 0},
                    NothingCase{"LevelBelowEveryValue", -5, {0, 0, 5}, {0, 0, -1}, CubeCell(), 0, false},
                    NothingCase{"EyeOnThePicturePlane", 0.36f, {0, 0, 0}, {0, 0, -1}, CubeCell(), 0},
                    NothingCase{"NoLight", 0.36f, {0, 0, 5}, {0, 0, 0}, CubeCell(), 0},
                    NothingCase{"CellReachingThePicturePlane", 0.36f, {0, 0, 5}, {0, 0, -1}, kTouching, 0},
                    NothingCase{"CoplanarEdges", 0.36f, {0, 0, 5}, {0, 0, -1}, kFlat, 0},
                    NothingCase{"TooFewValues", 0.36f, {0, 0, 5}, {0, 0, -1}, CubeCell(), 1}),
    [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

// Corner normals: central differences scaled by -0.5 / (N level) along the whole edges, the
// neighbour at index -1 read from index N and at N + 1 from index 0.
struct NormalCase {
    const char* name;
    std::array<int, 3> n, cell;
    float level;
};

class IsoCornerNormals : public testing::TestWithParam<NormalCase> {};

TEST_P(IsoCornerNormals, CentralDifferencesWithNeighboursFromTheFarEnd)
{
    const NormalCase& s = GetParam();
    const auto [n1, n2, n3] = s.n;
    std::vector<float> values;
    // The field grows differently along each axis and has a mixed term i * j, so that swapped axes
    // or a wrong neighbour change the expected normals.
    for (int k = 0; k <= n3; ++k)
        for (int j = 0; j <= n2; ++j)
            for (int i = 0; i <= n1; ++i) values.push_back(static_cast<float>(i * i + 3 * j + 0.5 * k * k * k + i * j));
    // Reads the field with the far-end rule: index -1 gives n and n + 1 gives 0. Only one step
    // beyond the grid is handled, which is as far as the central differences below go.
    auto value = [&](int i, int j, int k) {
        auto wrap = [](int x, int n) { return x == -1 ? n : x == n + 1 ? 0 : x; };
        i = wrap(i, n1), j = wrap(j, n2), k = wrap(k, n3);
        return double(values[i + (n1 + 1) * (j + (n2 + 1) * k)]);
    };
    // The edges are skewed, so the components of a normal mix contributions from several edges,
    // and a formula that holds only for an upright box would fail.
    const Point3 e1{1, 0.2f, 0}, e2{0, 2, 0.1f}, e3{0.3f, 0, 1.5f};
    const std::array<float, 3> scales{-0.5f / (n1 * s.level), -0.5f / (n2 * s.level), -0.5f / (n3 * s.level)};
    std::array<Point3, 8> normals{};
    CornerNormals(values, n1, n2, n3, s.cell[0], s.cell[1], s.cell[2], scales, e1, e2, e3, normals);
    // Corners 1 to 4 go round the face at the lower third index, and 5 to 8 repeat that round one
    // step along E3. The expected normals depend on this order.
    const int offsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c) {
        const int a = s.cell[0] + offsets[c][0], b = s.cell[1] + offsets[c][1], d = s.cell[2] + offsets[c][2];
        // In LastCell, corner 2 is at (3, 1, 3) on a grid of 3 intervals, so index 4 is read as 0:
        // 16.5 - 22.5 = -6, times the scale -0.5 / (3 x -1.5) = 1/9, gives g1 = -2/3.
        const double g1 = (value(a + 1, b, d) - value(a - 1, b, d)) * scales[0];
        const double g2 = (value(a, b + 1, d) - value(a, b - 1, d)) * scales[1];
        const double g3 = (value(a, b, d + 1) - value(a, b, d - 1)) * scales[2];
        for (int x = 0; x < 3; ++x)
            EXPECT_NEAR(normals[c][x], g1 * e1[x] + g2 * e2[x] + g3 * e3[x], 1e-4) << "corner " << c + 1 << " axis " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, IsoCornerNormals,
                         testing::Values(NormalCase{"OneCellPerAxis", {1, 1, 1}, {0, 0, 0}, 0.5f},
                                         NormalCase{"FirstCellOfALargerGrid", {3, 2, 4}, {0, 0, 0}, 2},
                                         NormalCase{"LastCell", {3, 2, 4}, {2, 1, 3}, -1.5f},
                                         NormalCase{"InnerCell", {4, 4, 4}, {1, 2, 1}, 3}),
                         [](const testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.name); });

// With one cell per axis the far-end neighbours make every difference vanish.
TEST(IsoCornerNormals, OneCellPerAxisGivesNoSlope)
{
    const std::vector<float> values{0, 1, 2, 3, 4, 5, 6, 7};
    std::array<Point3, 8> normals;
    // Filled with nonzero values beforehand, so the zeros found afterwards must have been written
    // by the call.
    for (Point3& n : normals) n = {9, 9, 9};
    // With N = 1, index -1 is read as 1 and index 2 as 0. Both neighbours of a corner are then the
    // same grid point, and their difference is zero whatever the values.
    CornerNormals(values, 1, 1, 1, 0, 0, 0, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, normals);
    for (const Point3& n : normals) EXPECT_EQ(n, (Point3{0, 0, 0}));
}

// Which face of each opposite pair is capped, from the eye's side of the faces' planes.
struct FaceCase {
    const char* name;
    Point3 eye;
    bool leftHanded;
    // In the order across E3, across E1, across E2, which is not the order of the grid sizes
    // passed to the call.
    std::array<int, 3> expected;
};

class IsoCappedFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(IsoCappedFaces, TheFacesTurnedToTheEye)
{
    const FaceCase& s = GetParam();
    SliceCell cell = CubeCell();
    // Exchanging the ends of E1 and E2 turns the cell left-handed while it fills the same cube.
    // The grid sizes stay with the edges: 4 now counts along y and 5 along x.
    if (s.leftHanded) std::swap(cell[1], cell[2]);
    EXPECT_EQ(CappedFaces(s.eye, cell, {4, 5, 6}), s.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, IsoCappedFaces,
    testing::Values(
        // Pairs: faces across E3 (index along E3), across E1, across E2; -1: neither is seen.
        FaceCase{"StraightOn", {0, 0, 5}, false, {6, -1, -1}},
        FaceCase{"BetweenTheSidePlanes", {0.2f, 0, 5}, false, {6, -1, -1}},
        FaceCase{"FromUpperRight", {2.5f, 2, 5}, false, {6, 4, 5}},
        FaceCase{"FromLowerLeft", {-2.5f, -2, 5}, false, {6, 0, 0}},
        // E1 along y and E2 along x: the faces across E1 are y = -1 and 1, across E2 x = -1 and 1.
        FaceCase{"LeftHandedCell", {2.5f, -2, 5}, true, {6, 0, 5}}),
    [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

// Where a ray from the eye enters the cube, and the outward normal of that face.
struct Entry {
    bool hit = false;
    Vec point{}, normal{};
};

// Cuts the ray with the three pairs of parallel planes. It is inside the cube from the latest of
// the three entries to the earliest of the three exits, and the axis of that latest entry tells
// which face it comes through.
Entry EnterCube(const Vec& eye, const Vec& through)
{
    const Vec d = through - eye;
    const double lo[3] = {kOrigin.x, kOrigin.y, kOrigin.z}, e[3] = {eye.x, eye.y, eye.z}, dd[3] = {d.x, d.y, d.z};
    double tIn = -1e300, tOut = 1e300;
    int axis = -1;
    double sign = 0;
    for (int a = 0; a < 3; ++a) {
        double t1 = (lo[a] - e[a]) / dd[a], t2 = (lo[a] + kSide - e[a]) / dd[a];
        double s = -1;
        // A ray running to higher coordinates enters by the low plane, whose outward normal is
        // negative. If the far plane comes first, the ray runs downwards, so the two swap and the
        // normal is positive.
        if (t1 > t2) std::swap(t1, t2), s = 1;
        if (t1 > tIn) tIn = t1, axis = a, sign = s;
        tOut = std::min(tOut, t2);
    }
    Entry entry;
    // Entering one pair of planes after leaving another means that the ray passes the cube by.
    if (tIn > tOut) return entry;
    entry.hit = true;
    entry.point = eye + d * tIn;
    entry.normal = {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
    return entry;
}

// Mode 1 leaves out the pixels with even column and row, mode 2 keeps those whose column and row
// have the same parity, and mode 3 keeps just the ones that mode 1 leaves out.
bool PatternDraws(int mode, int c, int r)
{
    const bool ce = c % 2 == 0, re = r % 2 == 0;
    if (mode == 1) return !(ce && re);
    if (mode == 2) return ce == re;
    return ce && re;
}

struct CapCase {
    const char* name;
    int screen, mode;  // as given, as it works
};

class IsoCaps : public RendererTest, public testing::WithParamInterface<CapCase> {};

TEST_P(IsoCaps, FacesSeenFilledOnTheirUpperHalvesThroughTheScreen)
{
    const CapCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    constexpr int kFirst = 20, kLast = 120;
    const Point3 eyePoint{2.5f, 2, 5}, lightPoint{-0.3f, -0.5f, -1};
    // The field is x itself and the level is 0, so the region to be capped is the half of the cube
    // with x >= 0, and its border on the faces is a straight line.
    const std::vector<float> values = Sample({4, 5, 6}, [](const Vec& p) { return p.x; });
    DrawCappedIsoSurface(eyePoint, CubeCell(), values, 4, 5, 6, 0, kFirst, kLast, lightPoint, false, s.screen);

    const Vec eye = V(eyePoint), light = V(lightPoint) * (1 / V(lightPoint).Norm());
    long capped = 0, open = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            const bool drawn = Depth(c, r) != kFarDepth;
            // The screen is tested before the geometry: a pixel that it leaves out must stay empty
            // even where a cap covers it.
            if (!PatternDraws(s.mode, c, r)) {
                ASSERT_FALSE(drawn) << "screened pixel " << c << "," << r;
                continue;
            }
            const Entry entry = EnterCube(eye, {PixelX(c), PixelY(r), 0});
            if (!entry.hit) {
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
                continue;
            }
            // A strip of 0.03 on either side of the border x = 0 is not judged, as rounding may
            // decide those pixels either way.
            if (entry.point.x > 0.03) {
                ++capped;
                ASSERT_TRUE(drawn) << "pixel " << c << "," << r;
                EXPECT_NEAR(Depth(c, r), entry.point.z, 1e-3) << "pixel " << c << "," << r;
                // Each face is flat and has one shade. The light has length sqrt(1.34) = 1.158, so
                // the face z = -2 gets b = 1 / 1.158 = 0.864 and shade 106.4.
                const double b = std::max(0.0, -entry.normal.Dot(light));
                EXPECT_NEAR(Colour(c, r), kFirst + b * (kLast - kFirst), 0.01) << "pixel " << c << "," << r;
            } else if (entry.point.x < -0.03) {
                ++open;
                // Rays run to lower x: through the open half they never reach the region x >= 0.
                ASSERT_FALSE(drawn) << "pixel " << c << "," << r;
            }
        }
    EXPECT_GT(capped, 500);
    EXPECT_GT(open, 500);
}

INSTANTIATE_TEST_SUITE_P(Renderer, IsoCaps,
                         testing::Values(CapCase{"ThreeOfFour", 1, 1}, CapCase{"Chequered", 2, 2},
                                         CapCase{"OneOfFour", 3, 3}, CapCase{"ZeroCountsAsOne", 0, 1},
                                         CapCase{"FiveCountsAsThree", 5, 3}),
                         [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// Codes 5 and 10 give two corner triangles, never a band across the square.
TEST_F(RendererTest, CapSquareOfOppositeCornersFillsTwoTriangles)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {0, 80, 0, 60});
    // FillCapSquare takes no shades as arguments, so the shared shading state is set here before
    // the call. A span of 0 leaves the single shade 5.
    CurrentSurfaceShading().first = 5;
    CurrentSurfaceShading().span = 0;
    CurrentSurfaceShading().light2 = 1;
    // From the eye at (0, 0, 1) the square at z = -1 spans pixel positions 20..60 by 10..50.
    int code = -1;
    std::array<float, 4> fractions{};
    // Corners 1 and 3 are above and 2 and 4 below, which sets bits 1 and 4 of the code: 5. The
    // other diagonal would give 2 + 8 = 10.
    ClassifySquare({1, -1, 1, -1}, code, fractions);
    ASSERT_EQ(code, 5);
    FillCapSquare({40, 20, -1}, {80, 0, 0}, {0, 80, 0}, code, fractions, {0, 0, 1}, {0, 0, -1}, false);
    // Pixel numbers are one more than positions, so this is (23, 13), 3 from both sides that meet
    // in corner 1 at (20, 10). The cut joins the middles of those sides, 20 from the corner, so
    // the pixel is inside the triangle.
    EXPECT_NE(Depth(24, 14), kFarDepth);  // near corner 1
    EXPECT_NE(Depth(56, 46), kFarDepth);  // near corner 3
    // Position (40, 30) is the centre of the square, which a band joining the two corners would
    // cover.
    EXPECT_EQ(Depth(41, 31), kFarDepth);  // the middle
    EXPECT_EQ(Depth(56, 14), kFarDepth);  // near corner 2
}

}  // namespace
