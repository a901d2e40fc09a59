// Iso-surfaces of analytic fields in the viewer's frame of 641 x 481 pixels, looked at pixel
// by pixel: no row, column or pixel stands out from its neighbours by more than the shading
// itself changes there (a row through an eye that stands on a grid plane once came out 4.7
// shades of 64 brighter), and a plane cut by the grid has no pixel left out between its
// triangles (a tilted one once showed single-pixel holes where two cells computed their
// shared crossing point apart).
#include "PrimitiveOracles.h"

#include "viewer/render/IsoSurface.h"

#include <functional>

namespace {

Point3 F(const Vec& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

// The cell [-1, 1] x [-1, 1] x [-4, -2] and the window [-1, 1] x [-0.75, 0.75] on 641 x 481
// pixels: 320 pixels per unit, pixel (321, 241) at the window's origin.
const Vec kOrigin{-1, -1, -4};
constexpr double kSide = 2;
constexpr int kFirst = 20, kLast = 84;  // 64 shades
constexpr int kColumns = 641, kRows = 481;

SliceCell CubeCell()
{
    return {F(kOrigin), F(kOrigin + Vec{kSide, 0, 0}), F(kOrigin + Vec{0, kSide, 0}), F(kOrigin + Vec{0, 0, kSide})};
}

std::vector<float> Sample(int n, const std::function<double(const Vec&)>& field)
{
    std::vector<float> values;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                values.push_back(static_cast<float>(field(kOrigin + Vec{kSide * i / n, kSide * j / n, kSide * k / n})));
    return values;
}

class IsoPicture : public RendererTest {
protected:
    void Frame()
    {
        device_->script().viewSurfaceInches = {0, (kColumns - 1) / device_->script().deviceUnitsPerInch, 0,
                                               (kRows - 1) / device_->script().deviceUnitsPerInch};
        Start("/png", {0, 1, 0, 1}, {-1, 1, -0.75f, 0.75f});
        ASSERT_EQ(Renderer().width, kColumns);
        ASSERT_EQ(Renderer().height, kRows);
    }
    bool Drawn(int c, int r) const { return Depth(c, r) != kFarDepth; }
};

// A sphere of radius 0.8 about (0, 0, -3), the 1 - d^2 field on a grid of `n` per axis.
struct SeamCase {
    const char* name;
    Point3 eye, light;
    int n;
    bool shine;
};

class IsoSeams : public IsoPicture, public testing::WithParamInterface<SeamCase> {};

TEST_P(IsoSeams, NoRowOrColumnStandsOutOfTheShading)
{
    const SeamCase& s = GetParam();
    Frame();
    const Vec centre{0, 0, -3};
    const std::vector<float> values = Sample(s.n, [&](const Vec& p) { return 1 - (p - centre).Dot(p - centre); });
    DrawIsoSurface(s.eye, CubeCell(), values, s.n, s.n, s.n, 0.36f, kFirst, kLast, s.light, s.shine);

    // Pixels well inside the sphere's outline and away from the terminator, whose three
    // neighbours along a line are as well: their second difference is the shading's curvature
    // plus any step that one row or column takes on its own.
    const Vec eye = V(s.eye), light = V(s.light) * (1 / V(s.light).Norm());
    const auto front = [&](int c, int r, double& z) {
        const Vec direction = Vec{PixelX(c), PixelY(r), 0} - eye;
        const Vec unit = direction * (1 / direction.Norm());
        const double along = (centre - eye).Dot(unit);
        const double miss = ((centre - eye) - unit * along).Norm();
        if (miss > 0.7) return false;
        const Vec hit = eye + unit * (along - std::sqrt(0.64 - miss * miss));
        z = hit.z;
        return std::fabs((hit - centre).Dot(light)) > 0.1 * 0.8;
    };
    const auto smooth = [&](int c, int r) {
        double z = 0;
        return front(c, r, z);
    };
    // The near side of the sphere is drawn at every one of them (not the far side through a crack).
    long missed = 0;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            double z = 0;
            if (front(c, r, z) && !(std::fabs(Depth(c, r) - z) < 0.015)) ++missed;
        }
    EXPECT_EQ(missed, 0);
    double worst = 0;
    std::string where;
    long checked = 0;
    for (int r = 2; r < kRows; ++r)
        for (int c = 2; c < kColumns; ++c) {
            if (!smooth(c, r)) continue;
            for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
                if (!smooth(c - dc, r - dr) || !smooth(c + dc, r + dr)) continue;
                ++checked;
                const double step = Colour(c, r) - 0.5 * (Colour(c - dc, r - dr) + Colour(c + dc, r + dr));
                if (std::fabs(step) > worst) {
                    worst = std::fabs(step);
                    where = std::to_string(c) + "," + std::to_string(r) + (dc ? " along the row" : " along the column");
                }
            }
        }
    EXPECT_GT(checked, 100000);
    EXPECT_LT(worst, 1.0) << "pixel " << where;

    // The row and the column through the eye against the mean of their neighbours.
    const int eyeColumn = static_cast<int>(std::lround(s.eye[0] * 320)) + 321;
    const int eyeRow = static_cast<int>(std::lround(s.eye[1] * 320)) + 241;
    double rowStep = 0, columnStep = 0;
    long rowCount = 0, columnCount = 0;
    for (int c = 2; c < kColumns; ++c)
        if (smooth(c, eyeRow - 1) && smooth(c, eyeRow) && smooth(c, eyeRow + 1)) {
            rowStep += Colour(c, eyeRow) - 0.5 * (Colour(c, eyeRow - 1) + Colour(c, eyeRow + 1));
            ++rowCount;
        }
    for (int r = 2; r < kRows; ++r)
        if (smooth(eyeColumn - 1, r) && smooth(eyeColumn, r) && smooth(eyeColumn + 1, r)) {
            columnStep += Colour(eyeColumn, r) - 0.5 * (Colour(eyeColumn - 1, r) + Colour(eyeColumn + 1, r));
            ++columnCount;
        }
    ASSERT_GT(rowCount, 100);
    ASSERT_GT(columnCount, 100);
    EXPECT_LT(std::fabs(rowStep / rowCount), 0.1);
    EXPECT_LT(std::fabs(columnStep / columnCount), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, IsoSeams,
    // x = 0 and y = 0 are grid planes of every even grid, y = 0.5 and y = -0.5 of grids of a
    // multiple of 4; x = 0.3 is not one of 16, 24 or 64.
    testing::Values(SeamCase{"EyeOnTwoGridPlanes", {0, 0, 5}, {0.5f, -0.4f, -1}, 24, false},
                    SeamCase{"EyeOnAGridPlaneShining", {0.3f, 0.5f, 5}, {0, -1, -0.3f}, 64, true},
                    SeamCase{"EyeOnAGridPlaneCoarseGrid", {0.3f, -0.5f, 5}, {0.2f, 1, -0.3f}, 16, false},
                    SeamCase{"EyeOnTheOtherPlaneFineGrid", {0, -0.25f, 6}, {0.3f, 0.6f, -1}, 64, false}),
    [](const testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

// A plane of the linear field a . p = level cut by the cell: every pixel whose ray meets it
// well inside the cell is drawn, at the plane's depth.
struct PlaneCase {
    const char* name;
    Vec normal;
    double level;
    int n;
    Point3 eye;
};

class IsoPlanes : public IsoPicture, public testing::WithParamInterface<PlaneCase> {};

TEST_P(IsoPlanes, EveryPixelOfThePlaneIsDrawn)
{
    const PlaneCase& s = GetParam();
    Frame();
    const std::vector<float> values = Sample(s.n, [&](const Vec& p) { return s.normal.Dot(p); });
    DrawIsoSurface(s.eye, CubeCell(), values, s.n, s.n, s.n, static_cast<float>(s.level), kFirst, kLast,
                   {0.2f, -0.3f, -1}, false);
    const Vec eye = V(s.eye);
    const double margin = 0.01;
    long inside = 0, holes = 0;
    std::string first;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const Vec direction = Vec{PixelX(c), PixelY(r), 0} - eye;
            const double t = (s.level - s.normal.Dot(eye)) / s.normal.Dot(direction);
            const Vec hit = eye + direction * t;
            const Vec local = hit - kOrigin;
            if (local.x < margin || local.x > kSide - margin || local.y < margin || local.y > kSide - margin ||
                local.z < margin || local.z > kSide - margin)
                continue;
            ++inside;
            if (!Drawn(c, r)) {
                if (holes++ == 0) first = std::to_string(c) + "," + std::to_string(r);
                continue;
            }
            EXPECT_NEAR(Depth(c, r), hit.z, 1e-3) << "pixel " << c << "," << r;
        }
    EXPECT_GT(inside, 40000);
    EXPECT_EQ(holes, 0) << "of " << inside << " pixels, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, IsoPlanes,
    testing::Values(PlaneCase{"TiltedFineGrid", {0.3, 0.5, 1}, -3.0, 64, {0.1f, 0.05f, 6}},
                    PlaneCase{"TiltedCoarseGrid", {-0.45, 0.2, 1}, -3.1, 24, {0, 0, 5}},
                    PlaneCase{"SteepAcrossTheView", {1, 0.35, 0.25}, -0.9, 48, {0.2f, -0.1f, 5}}),
    [](const testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

}  // namespace
