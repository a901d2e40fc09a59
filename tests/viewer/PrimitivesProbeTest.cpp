// RenderProbe with the polygon, rod, slice and label entries: out-arguments checked in part,
// a dumped picture and a label font that is missing (the entries whose whole output is
// checked, and grid files that cannot be read, are rows of the table in RenderProbeTest.cpp).
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Depth and colour of pixel (c, r) of a dump of W x H pixels.
std::pair<double, double> Pixel(const std::vector<std::string>& dump, int w, int c, int r)
{
    std::istringstream line(dump[1 + (r - 1) * w + (c - 1)]);
    double depth = 0, colour = 0;
    line >> depth >> colour;
    return {depth, colour};
}

TEST(RenderProbePrimitives, EntriesAndDump)
{
    TempDirectory dir;
    // A 2 x 2 x 2 grid of the unit cell: the values 0..7 with the first index fastest.
    dir.Write("grid.txt", "0 1 2 3\n4 5 6 7\n");
    // Window units are pixel positions less one; from the eye at (0, 0, 1) the plane z = -1
    // is drawn at half scale.
    const std::string script =
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 0 80 0 60\n"
        "SBFINT 0 0 0 0 1 1\n"
        "DrawPolygon 0 0 1 4  20 20 -1  60 20 -1  60 40 -1  20 40 -1  10 20 0 0 -1\n"
        "RingAngles F 0 5 3.14159265\n"
        "OrderSlicePoints 0 0 2  T 1 0 -2  F 0 0 0  F 0 0 0  T -1 0.1 -2  F 0 0 0  T 0 1 -2"
        "  F 0 0 0  F 0 0 0  F 0 0 0  T 0 -1 -2.5  F 0 0 0  F 0 0 0  4 0 0 1 -1\n"
        "DrawRod 0 0 1 100 20 -1 120 20 -1 0.5 30 40 0 0 -1 2 T\n"
        "DrawDensitySlice 0 0 1  150 120 -1  210 120 -1  150 170 -1  150 120 -3  @grid.txt 1 1 1 0 7 50 57"
        "  0 0 1  0 0 -2  -1\n"
        "DUMP picture.txt\n"
        "CLOSE\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0], "SBFINT 403");
    std::istringstream ring(lines[1]);
    std::string name;
    double valid, count, factor;
    ring >> name >> valid >> count >> factor;
    EXPECT_EQ(name, "RingAngles");
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(count, 5);
    EXPECT_NEAR(factor, 0.5 / std::cos(M_PI / 4), 1e-6);
    double sine[5];
    for (double& s : sine) ring >> s;
    EXPECT_NEAR(sine[1], 1, 1e-6);
    EXPECT_NEAR(sine[3], -1, 1e-6);
    // In angle order from (1, 0): (-1, 0.1), (0, 1), (1, 0), (0, -1), halved from z = -2.
    std::istringstream order(lines[2]);
    double tolerance;
    order >> name >> tolerance;
    EXPECT_EQ(name, "OrderSlicePoints");
    EXPECT_NEAR(tolerance, 1e-4, 1e-9);
    const double expected[8] = {-0.5, 0.05, 0, 0.5, 0.5, 0, 0, -2 / 4.5};
    for (double e : expected) {
        double v;
        order >> v;
        EXPECT_NEAR(v, e, 1e-6);
    }

    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    ASSERT_EQ(dump.size(), 1u + 81 * 61);
    // The square covers pixel positions 10..30 by 10..20; the first row and column of it
    // are not drawn, the last are. Lit head-on: colour last.
    EXPECT_LT(Pixel(dump, 81, 11, 11).first, -1e19);
    const auto [depth, colour] = Pixel(dump, 81, 12, 12);
    EXPECT_FLOAT_EQ(depth, -1);
    EXPECT_EQ(colour, 20);
    EXPECT_EQ(Pixel(dump, 81, 31, 21).second, 20);
    EXPECT_EQ(Pixel(dump, 81, 32, 21).second, 0);
    // The rod of two sides: a line from position 50 to 60 on row 11, colour 40.
    for (int c = 51; c <= 61; ++c) EXPECT_EQ(Pixel(dump, 81, c, 11).second, 40) << c;
    // The slice z = -2 halves the cell 150..210 by 120..170: drawn at a third, 50..70 by
    // 40..56.7. Half way up the cell the grid's values are 2 + 1 (x - 150)/60 + 2 (y - 120)/50,
    // and 0..7 map onto the colours 50..57.
    long slice = 0;
    for (int r = 1; r <= 61; ++r)
        for (int c = 1; c <= 81; ++c) {
            const auto [z, value] = Pixel(dump, 81, c, r);
            if (z < -1e19 || c < 45 || value == 40) continue;
            ++slice;
            EXPECT_GT(c - 1, 50);
            EXPECT_LE(c - 1, 70);
            EXPECT_NEAR(z, -2, 1e-6);
            const double x = 3.0 * (c - 1), y = 3.0 * (r - 1);
            EXPECT_NEAR(value, 50 + 2 + (x - 150) / 60 + 2 * (y - 120) / 50, 2e-3) << c << " " << r;
        }
    EXPECT_EQ(slice, 20 * 16);
}

TEST(RenderProbePrimitives, MissingLabelFontSaysSoOnceAndDrawsNothing)
{
    TempDirectory dir;
    const std::string font = (dir / "missing.jhf").string();
    const std::string script =
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 -1 1 -1 1\n"
        "SBFINT 0 0 0 0 1 1\n"
        "DrawLabel 0 0 5 'AB' 5 0 0 -2 0.5 1 0 0 0 1 0 0.5\n"
        "DrawLabel 0 0 5 'CD' 5 0 0 -2 0.5 1 0 0 0 1 0 0.5\n"
        "DUMP picture.txt\n"
        "CLOSE\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path(), {{"PGPLOT_FONT", font}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "SBFINT 403\n Cannot read the label font " + font + ": there is no such file\n");
    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    ASSERT_EQ(dump.size(), 1u + 81 * 61);
    for (std::size_t i = 1; i < dump.size(); ++i) ASSERT_EQ(dump[i], "-1.00000002e+20 0") << i;
}

TEST(RenderProbePrimitives, LabelDrawnThroughTheProbe)
{
    TempDirectory dir;
    const std::string script =
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 -1 1 -1 1\n"
        "SBFINT 0 0 0 0 1 1\n"
        "DrawLabel 0 0 5 'A\\uB' 5 0 0 -2 0.5 1 0 0 0 1 0 0.5\n"
        "DUMP picture.txt\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path(), {{"PGPLOT_FONT", ""}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    long drawn = 0;
    for (std::size_t i = 1; i < dump.size(); ++i) drawn += dump[i].ends_with(" 5");
    EXPECT_GT(drawn, 40);
}

}  // namespace
