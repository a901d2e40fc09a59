// Spheres drawn over a crowded frame give the same depth and colour planes, bit for bit, and
// the same outline, as the straightforward form of the sphere scan kept here: every row of the
// outline worked out and every pixel tested. Random scenes: many small spheres behind one
// another (the hidden ones skipped early), large and off-window ones, spheres touching the
// picture plane, every screen mode, shine and plain lighting, one colour and a ramp.
#include "RenderTestSupport.h"
#include "viewer/render/Screen.h"

#include <cstring>
#include <vector>

namespace {

// Draws the same random spheres twice, once with a plain scan written here and once with
// DrawSphereWithScreen, and compares the results bit for bit. The reference projects a sphere to
// an ellipse on the plane z = 0, walks its rows and columns and solves the ray equation at pixels
// where the sphere could be nearer. Both runs write into the shared buffer of Renderer(), so each
// calls Start first and copies the planes out before the other begins. The order of the spheres
// matters, because equal depths keep the earlier colour.
inline int FirstPixelAfter(double steps) { return static_cast<int>(std::floor(steps)) + 2; }
// Pixels count from 1, and pixel i lies i - 1 steps from the window edge. An outline from 3.4 to
// 7.8 steps covers pixels 5 to 8: floor(3.4) + 2 = 5 and floor(7.8) + 1 = 8.
inline int LastPixelBefore(double steps) { return static_cast<int>(std::floor(steps)) + 1; }

// The normal n keeps the length of the radius, and the two factors passed in make up for that.
// Without shine the result is the cosine between n and the reversed light; with shine it is the
// squared cosine between the mirrored light and the way to the eye, which needs no square root.
float ReferenceBrightness(const Point3& eye, const Point3& centre, const Point3& light, float px, float py, float pz,
                        float diffuseFactor, float mirrorFactor, float guard, bool shine)
{
    const float nx = px - centre[0], ny = py - centre[1], nz = pz - centre[2];
    const float g = nx * light[0] + ny * light[1] + nz * light[2];
    if (g >= 0) return 0;
    if (!shine) return std::min(1.0f, -g * diffuseFactor);
    const float reflect = 2 * g * mirrorFactor;
    const float rx = light[0] - reflect * nx, ry = light[1] - reflect * ny, rz = light[2] - reflect * nz;
    const float vx = eye[0] - px, vy = eye[1] - py, vz = eye[2] - pz;
    const float s = rx * vx + ry * vy + rz * vz;
    if (s < 0) return 0;
    // The guard keeps the divisor above zero, and the cap at 1 stops rounding from pushing the
    // colour past the end of the ramp.
    return std::min(1.0f, s * s / ((rx * rx + ry * ry + rz * rz) * (vx * vx + vy * vy + vz * vz) + guard));
}

void ReferenceSphere(const Point3& eye, const Point3& centre, float radius, int first, int last,
                          const Point3& light, bool shine, float& cx, float& cy, float& cr, int screen)
{
    RendererState& state = Renderer();
    if (!state.ready) return;
    const float ex = eye[0], ey = eye[1], ez = eye[2];
    // The eye must be in front of the picture plane and the sphere wholly behind it or just
    // touching it. Written as a negated test, this also turns away NaN, and cx, cy and cr stay as
    // the caller set them.
    if (!(ez > 0 && radius > 0 && centre[2] <= -radius)) return;
    const int w = state.width, h = state.height;
    const ViewportState& view = state.viewport;

    // The outline on the picture plane: A X^2 + 2B X Y + C Y^2 = F about its centre (xc, yc),
    // measured from the eye's foot.
    const double dx = double(ex) - centre[0], dy = double(ey) - centre[1], dz = double(ez) - centre[2];
    const double r = radius;
    // Negative here, because the eye is farther from the centre than the radius. That makes A, C
    // and A C - B^2 positive, so the outline is an ellipse. Eye (0, 0, 5), centre (0, 0, -3) and
    // radius 0.5 give q = 0.25 - 64 = -63.75.
    const double q = r * r - (dx * dx + dy * dy + dz * dz);
    const double A = (dx * dx + q) * q, B = q * dx * dy, C = (dy * dy + q) * q;
    const double D = std::fabs(A * C - B * B) + 1e-20;
    const double G = dz * q * ez;
    const double xc = (dx * C - dy * B) * G / D, yc = (dy * A - dx * B) * G / D;
    const double F = A * xc * xc + 2 * B * xc * yc + C * yc * yc - (dz * dz + q) * q * double(ez) * ez;

    const float du = (view.X2 - view.X1) / static_cast<float>(w - 1);
    const float dv = (view.Y2 - view.Y1) / static_cast<float>(h - 1);

    const double hx = std::sqrt(std::fabs(C * F / D) + 1e-20);
    // The columns only decide whether the sphere misses the window, so they are not clamped as the
    // rows are. A small outline between two pixels gives first > last; it is still reported, while
    // the loops draw nothing.
    const int firstColumn = FirstPixelAfter((ex + xc - hx - view.X1) / du);
    const int lastColumn = LastPixelBefore((ex + xc + hx - view.X1) / du);
    if (lastColumn <= 0 || firstColumn > w) return;
    const double hy = std::sqrt(std::fabs(A * F / D) + 1e-20);
    const int firstRow = std::max(FirstPixelAfter((ey + yc - hy - view.Y1) / dv), 1);
    const int lastRow = std::min(LastPixelBefore((ey + yc + hy - view.Y1) / dv), h);
    if (lastRow <= 0 || firstRow > h) return;

    cx = static_cast<float>(ex + xc);
    cy = static_cast<float>(ey + yc);
    double ca = 0, sa = 1;
    // Only a tilted ellipse needs its axes worked out; otherwise they lie along X and Y, as the
    // starting values say. For a circle B and l - A are both 0, so this branch would leave a zero
    // direction and a division by zero below.
    if (std::sqrt(std::fabs(B * B / (A * C)) + 1e-20) > 1e-4) {
        const double half = (A + C) / 2;
        const double l = half - std::sqrt(std::fabs(half * half - D) + 1e-20);
        const double m = std::sqrt(B * B + (l - A) * (l - A) + 1e-20);
        ca = (l - A) / m;
        sa = B / m;
    }
    // One axis points along (sa, ca), the other along (ca, -sa). F divided by the quadratic form
    // in each direction is the squared half-axis.
    const double a1 = std::sqrt(F / ((C * ca + 2 * B * sa) * ca + A * sa * sa));
    const double a2 = std::sqrt(F / ((C * sa - 2 * B * ca) * sa + A * ca * ca));
    cr = static_cast<float>((a1 + a2) / 2);

    const float zNear = centre[2] + radius;
    const int span = last - first;
    const float colourSpan = static_cast<float>(span);
    const float light2 = light[0] * light[0] + light[1] * light[1] + light[2] * light[2];
    // The normal is as long as the radius, so this divides out both lengths. Radius 0.5 and light
    // (0, 0, -1) give 2; at the point facing the light g = -0.5, so the brightness is 1.
    const float diffuseFactor = 1 / std::sqrt(radius * radius * light2 + 1e-20f);
    const float mirrorFactor = 1 / (radius * radius + 1e-20f);
    float* depth = state.DepthPlane();
    const long colourOffset = state.colourOffset;
    const double ez2 = double(ez) * ez;

    for (int j = firstRow; j <= lastRow; ++j) {
        const float v = static_cast<float>(j - 1) * dv + view.Y1 - ey;
        const double t = v - yc;
        // Solves the ellipse for X at this row: the root is half the chord, and the next line
        // gives its middle. The fabs keeps the root real when rounding takes the value below zero
        // at the outermost rows.
        const double halfWidth = std::sqrt(std::fabs(A * F - t * t * D) + 1e-20) / A;
        const double middle = ex + xc - (B / A) * t;
        const int rowFirst = std::max(FirstPixelAfter((middle - halfWidth - view.X1) / du), 1);
        const int rowLast = std::min(LastPixelBefore((middle + halfWidth - view.X1) / du), w);
        if (rowLast <= 0 || rowFirst > w) continue;
        const double dyv = dy * v;
        const double v2 = double(v) * v + ez2;
        // The extra -1 lets the column, counted from 1, be added directly: row 1, column 1 is
        // index 0.
        const long rowStart = static_cast<long>(j - 1) * w - 1;
        // Mode 3 draws even rows only.
        if (screen == 3 && (j & 1) != 0) continue;
        for (int i = rowFirst; i <= rowLast; ++i) {
            if (screen != 0 && !ScreenDraws(screen, i, j)) continue;
            float& stored = depth[rowStart + i];
            // Larger z is nearer, and the sphere reaches no nearer than zNear, so a pixel already
            // at that depth needs no square root.
            if (zNear <= stored) continue;
            const float u = static_cast<float>(i - 1) * du + view.X1 - ex;
            const double P = dx * u + dyv - dz * ez;
            const double Q = double(u) * u + v2;
            // The smaller root of Q s^2 + 2 P s - q = 0, where the ray eye + s (u, v, -ez) enters
            // the sphere. With the numbers given at q and u = v = 0: P = -40, Q = 25, s = 1.5 and
            // z = (1 - 1.5) * 5 = -2.5.
            const double s = -(std::sqrt(std::fabs(q * Q + P * P) + 1e-20) + P) / Q;
            const float z = static_cast<float>((1 - s) * ez);
            if (z <= stored) continue;
            stored = z;
            float colour = static_cast<float>(first);
            if (span != 0) {
                const float b = ReferenceBrightness(eye, centre, light, static_cast<float>(ex + u * s),
                                           static_cast<float>(ey + v * s), z, diffuseFactor, mirrorFactor, 1e-20f,
                                           shine);
                colour = static_cast<float>(first) + b * colourSpan;
            }
            depth[rowStart + i + colourOffset] = colour;
        }
    }
}

struct Scene {
    const char* name;
    int spheres;
    float smallest, largest;  // radii
    float nearest, farthest;  // centre depths below -radius
    float spread;             // centres within +-spread in x and y
    WindowLimits window;
};

class SphereScan : public RendererTest, public testing::WithParamInterface<Scene> {};

struct Drawn {
    // The depth plane followed by the colour plane, so an index in the first half is a depth.
    std::vector<float> planes;
    std::vector<std::array<float, 3>> outlines;
};

TEST_P(SphereScan, SameFrameAsTheRowByRowScan)
{
    const Scene& scene = GetParam();
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Item {
        Point3 eye, centre, light;
        float radius;
        int first, last, screen;
        bool shine;
    };
    std::vector<Item> items;
    for (int s = 0; s < scene.spheres; ++s) {
        Item item;
        item.radius = scene.smallest + (scene.largest - scene.smallest) * unit(random);
        const float depth = scene.nearest + (scene.farthest - scene.nearest) * unit(random);
        // The depth is not negative, so the centre is at or below -radius and the reference does
        // not turn the sphere away at its first check. Braced lists are evaluated left to right,
        // which fixes which random number goes where.
        item.centre = {scene.spread * (2 * unit(random) - 1), scene.spread * (2 * unit(random) - 1),
                       -item.radius - depth};
        item.eye = {0.3f * (unit(random) - 0.5f), 0.3f * (unit(random) - 0.5f), 6 + 4 * unit(random)};
        item.light = {unit(random) - 0.5f, unit(random) - 0.5f, -1};
        item.first = 20 + static_cast<int>(10 * unit(random));
        item.last = s % 7 == 0 ? item.first : item.first + 90;
        // Every fifth sphere uses a screen, going through the modes 1, 3, 2 for s = 0, 5, 10; the
        // rest use 0, which draws all pixels.
        item.screen = s % 5 == 0 ? 1 + s % 3 : 0;
        item.shine = s % 2 == 0;
        items.push_back(item);
    }
    auto draw = [&](bool reference) {
        Start("/png", {0, 1, 0, 1}, scene.window);
        Drawn drawn;
        for (const Item& item : items) {
            // A sphere that is turned away leaves -7 in place, so comparing the outlines also
            // checks that both forms turn away the same spheres.
            float cx = -7, cy = -7, cr = -7;
            if (reference)
                ReferenceSphere(item.eye, item.centre, item.radius, item.first, item.last, item.light, item.shine, cx,
                                cy, cr, item.screen);
            else
                DrawSphereWithScreen(item.eye, item.centre, item.radius, item.first, item.last, item.light,
                                     item.shine, cx, cy, cr, item.screen);
            drawn.outlines.push_back({cx, cy, cr});
        }
        const RendererState& state = Renderer();
        const std::size_t pixels = static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.height);
        drawn.planes.assign(state.buffer, state.buffer + pixels);
        drawn.planes.insert(drawn.planes.end(), state.buffer + state.colourOffset,
                            state.buffer + state.colourOffset + static_cast<long>(pixels));
        return drawn;
    };
    const Drawn expected = draw(true);
    const Drawn actual = draw(false);
    ASSERT_EQ(actual.planes.size(), expected.planes.size());
    std::size_t differing = 0, drawnPixels = 0;
    for (std::size_t i = 0; i < expected.planes.size(); ++i) {
        // Comparing bytes is stricter than ==: 0 and -0 count as different, and a NaN matches only
        // the same bits.
        if (std::memcmp(&actual.planes[i], &expected.planes[i], sizeof(float)) != 0) ++differing;
        if (i < expected.planes.size() / 2 && expected.planes[i] != kFarDepth) ++drawnPixels;
    }
    EXPECT_EQ(differing, 0u);
    // Two empty frames would agree as well, so the scene must really cover pixels.
    EXPECT_GT(drawnPixels, 1000u);
    ASSERT_EQ(actual.outlines.size(), expected.outlines.size());
    for (std::size_t s = 0; s < expected.outlines.size(); ++s)
        ASSERT_EQ(std::memcmp(actual.outlines[s].data(), expected.outlines[s].data(), sizeof(float) * 3), 0)
            << "sphere " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SphereScan,
    testing::Values(Scene{"ManySmallBehindOneAnother", 6000, 0.01f, 0.05f, 1.0f, 3.0f, 1.0f, {-1, 1, -1, 1}},
                    Scene{"LargeAndOffWindow", 300, 0.2f, 1.5f, 0.0f, 4.0f, 2.5f, {-1, 1, -1, 1}},
                    Scene{"TouchingThePicturePlane", 500, 0.05f, 0.6f, 0.0f, 0.02f, 1.2f, {-1, 1, -1, 1}},
                    Scene{"TinyInAWideWindow", 4000, 0.001f, 0.01f, 0.5f, 2.0f, 3.0f, {-4, 4, -3, 3}},
                    Scene{"StretchedWindow", 2000, 0.02f, 0.1f, 0.5f, 2.0f, 0.8f, {-1, 1, -0.2f, 0.2f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
