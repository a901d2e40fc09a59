// RenderProbe, the door to the renderer's entries, end to end: a batch and a dump, and one table
// of rows (tests/support/ProbeRows.h) for the entries whose whole output is worked out by hand
// and for the scripts the probe refuses.
#include "tests/support/ProbeRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(RenderProbe, BatchAndDump)
{
    TempDirectory dir;
    const std::string script =
        "# a sphere on the axis and one outside the window\n"
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 -1 1 -1 1\n"
        "SBFINT 0 0 0 0 1 1\n"
        "BATCH\n"
        "DrawSphere 0 0 5 0 0 -3 0.5 1 1 1 -1 -1 T\n"
        "DrawSphere 0 0 5 9 0 -3 0.5 1 1 1 -1 -1 T\n"
        "END\n"
        "DUMP picture.txt\n"
        "CLOSE\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "SBFINT 403");  // 81 x 61 pixels: 2000000 div 4941 - 1
    std::istringstream sphere(lines[1]);
    std::string name;
    double cx, cy, cr;
    sphere >> name >> cx >> cy >> cr;
    EXPECT_EQ(name, "DrawSphere");
    EXPECT_NEAR(cr, 2.5 / std::sqrt(63.75), 1e-6);  // the tangent cone's circle
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(lines[2], "DrawSphere -999 -999 -999");
    EXPECT_EQ(lines[3].rfind("BATCH ", 0), 0u);
    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    ASSERT_EQ(dump.size(), 1u + 81 * 61);
    EXPECT_EQ(dump[0], "81 61");
    EXPECT_EQ(dump[1], "-1.00000002e+20 0");
    std::istringstream middle(dump[1 + 30 * 81 + 40]);
    double depth, colour;
    middle >> depth >> colour;
    EXPECT_FLOAT_EQ(depth, -2.5f);  // the sphere's nearest point
    EXPECT_EQ(colour, 1);
    EXPECT_TRUE(dir.Exists("probe.png"));
}

// ---- one table: entries whose out-arguments are worked out by hand, and bad input

// A script of the probe: a device of 81 x 61 pixels with the window `window`, then `entries`.
std::string OnTheDevice(const std::string& window, const std::string& entries)
{
    return "OPEN probe.png/png 8.5 0.75\nVIEW 0.1 0.2 0.1 0.2 " + window + "\nSBFINT 0 0 0 0 1 1\n" + entries + "CLOSE\n";
}

// The entries' lines, after the frame buffer's "SBFINT 403" (81 x 61 pixels: 2000000 div 4941 - 1).
ProbeRow Entries(const std::string& name, const std::string& window, const std::string& entries,
                 std::vector<std::string> lines)
{
    lines.insert(lines.begin(), "SBFINT 403");
    return ProbeRow{name, "RenderProbe", {}, OnTheDevice(window, entries), 0, lines};
}

// A script the probe refuses: status 1 and the message.
ProbeRow Refused(const std::string& name, const std::string& script, const std::string& message)
{
    return ProbeRow{name, "RenderProbe", {}, script, 1, {message}, ProbeMatch::Contains, 0, 0, {},
                    {{"bad.txt", "1 2 x 4\n"}}};
}

const std::string kUnitWindow = "-1 1 -1 1", kPixelWindow = "0 80 0 60";

std::vector<ProbeRow> RenderProbeRows()
{
    ProbeRow grid = Entries("GridValues", kPixelWindow,
                            // A 2 x 2 x 2 grid of the unit cell: the values 0..7, the first index fastest.
                            "AnyValueAbove @grid.txt 7\nAnyValueAbove @grid.txt 6.5\n"
                            "SliceValue 0.5 0.5 0.5 @grid.txt 1 1 1 1 0 0 0 1 0 0 0 1 0 0.1\n",
                            // the mean of 0..7, over 10, in single precision
                            {"AnyValueAbove 1", "AnyValueAbove 0", "SliceValue 0.349999994"});
    grid.files = {{"grid.txt", "0 1 2 3\n4 5 6 7\n"}};
    return {
        // From the eye at (0, 0, 5) the point (1, 2, -5) is seen halfway: at (0.5, 1).
        Entries("ProjectPoint", kUnitWindow, "ProjectPoint 0 0 5 1 2 -5\n", {"ProjectPoint 0.5 1"}),
        Entries("QuantiseRow", kUnitWindow, "QuantiseRow 2 1.4 2.5 0.2 0\n", {"QuantiseRow 2 3"}),
        Entries("FrameBufferExtent", kPixelWindow, "FrameBufferExtent\n",
                {"FrameBufferExtent 0 80 0 60 -1.00000002e+20 -1.00000002e+20"}),
        grid,
        // Corner 1 on the level, the others below: its three edges cross at corner 1.
        Entries("ClassifyCube", kPixelWindow, "ClassifyCube 0 -1 -1 -1 -1 -2 -1 -1\n",
                {"ClassifyCube 1 3 1 0 -999 -999 1 0 -999 -999 -999 -999 -999 -999 -999"}),
        // Corners 1 and 4 at or above: code 9; sides 1 (1 -> 2) at 1/4 and 3 (3 -> 4) at 1/2.
        Entries("ClassifySquare", kPixelWindow, "ClassifySquare 1 -3 -1 1\n", {"ClassifySquare 9 0.25 -999 0.5 -999"}),
        Entries("HalfStepNeighbours", kPixelWindow, "HalfStepNeighbours 0 0.25 4\n", {"HalfStepNeighbours 4 0 1 0.75"}),
        // Normal (0, 0, 1) against light (0, 0, -2): the cosine 1; with shine, the mirrored
        // light (0, 0, 2) points at the eye straight above; light from behind gives 0.
        Entries("NormalBrightness", kPixelWindow,
                "NormalBrightness 0 0 5 0 0 -2 0 0 1 0 0 -2 4 F\nNormalBrightness 0 0 5 0 0 -2 0 0 1 0 0 -2 4 T\n"
                "NormalBrightness 0 0 5 0 0 -2 0 0 1 0 0 2 4 F\n",
                {"NormalBrightness 1", "NormalBrightness 1", "NormalBrightness 0"}),
        // The edge from (0, 0, -2) to (2, 0, -2) meets the plane x = 1 halfway.
        Entries("CutEdgeByPlane", kPixelWindow, "CutEdgeByPlane 0 0 -2 2 0 -2 1 0 0 0.5 0 0 0\n",
                {"CutEdgeByPlane 1 0.5 0 -2 1"}),
        Refused("UnknownEntry", "DrawTeapot 1 2 3\n", "unknown entry or command \"DrawTeapot\""),
        Refused("NotANumber", "ProjectPoint 0 0 5 1 x -5\n", "\"x\" is not a number"),
        Refused("TooFewArguments", "ProjectPoint 0 0 5 1\n", "too few arguments"),
        Refused("BatchWithoutEnd", "BATCH\nProjectPoint 0 0 5 1 2 -5\n", "BATCH without END"),
        Refused("NotALogical", "DrawSphere 0 0 5 0 0 -3 0.5 1 1 1 -1 -1 maybe\n", "is not a logical"),
        Refused("MissingGridFile", "SliceValue 0 0 0 @none.txt 1 1 1 1 0 0 0 1 0 0 0 1 0 1\n", "cannot read none.txt"),
        Refused("GridNotNumbers", "SliceValue 0 0 0 @bad.txt 1 1 1 1 0 0 0 1 0 0 0 1 0 1\n",
                "\"x\" in bad.txt is not a number"),
        Refused("GridNotAFile", "SliceValue 0 0 0 grid 1 1 1 1 0 0 0 1 0 0 0 1 0 1\n", "grid values are given as @file"),
        Refused("PolygonShortOfVertices", "DrawPolygon 0 0 5 3 0 0 -1 1 0 -1 2 3 0 0 -1\n", "too few arguments"),
        Refused("NegativeVertexCount", "DrawPolygon 0 0 5 -3 1 2 0 0 -1\n", "a polygon of -3 vertices"),
    };
}

class RenderProbeRuns : public testing::TestWithParam<ProbeRow> {};

TEST_P(RenderProbeRuns, WritesTheResults) { ExpectProbeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, RenderProbeRuns, testing::ValuesIn(RenderProbeRows()), ProbeRowName);

}  // namespace
