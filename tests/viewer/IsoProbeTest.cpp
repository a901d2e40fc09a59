// RenderProbe with the screen, section and background entries: the pictures that they draw
// (the out-arguments of the surface entries are rows of the table in RenderProbeTest.cpp).
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(RenderProbeSurfaces, ScreenedSphereSectionAndBackground)
{
    TempDirectory dir;
    const std::string script =
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 0 80 0 60\n"
        "SBFINT 0 0 0 0 1 1\n"
        "DrawScreenedSphere 60 45 20 60 45 -20 10 20 30 0 0 -1 F 3\n"
        "ShadeBackground 5 5 1\n"
        "DrawSection 0 0 1  20 10 -1  60 10 -1  20 50 -1  20 10 -3  30 40 0 0 -1  0 0 1  0 0 -2  -1 0\n"
        "DUMP picture.txt\n"
        "CLOSE\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[0], "SBFINT 403");
    // A sphere straight below the eye is seen about the eye's foot, with radius 20 x 10 / sqrt(40^2 - 10^2).
    std::istringstream sphere(lines[1]);
    std::string name;
    double cx, cy, cr;
    sphere >> name >> cx >> cy >> cr;
    EXPECT_EQ(name, "DrawScreenedSphere");
    EXPECT_NEAR(cx, 60, 1e-3);
    EXPECT_NEAR(cy, 45, 1e-3);
    EXPECT_NEAR(cr, 200 / std::sqrt(1500.0), 1e-3);

    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    ASSERT_EQ(dump.size(), 1u + 81 * 61);
    auto pixel = [&](int c, int r) {
        std::istringstream line(dump[1 + (r - 1) * 81 + (c - 1)]);
        double depth, colour;
        line >> depth >> colour;
        return std::pair{depth, colour};
    };
    // Screen mode 3: only even columns and rows of the sphere's disc.
    EXPECT_GT(pixel(62, 46).first, -1e19);
    EXPECT_LT(pixel(63, 46).first, -1e19);
    EXPECT_LT(pixel(62, 45).first, -1e19);
    // The background of colour 5 wherever nothing is drawn; the section (the square z = -2
    // of the cell, at a third of the scale) lit head-on in colour 40.
    EXPECT_EQ(pixel(75, 55).second, 5);
    EXPECT_EQ(pixel(14, 10).second, 40);
    EXPECT_NEAR(pixel(14, 10).first, -2, 1e-5);
}

}  // namespace
