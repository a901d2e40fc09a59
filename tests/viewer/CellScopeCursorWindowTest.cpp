// The measuring cursor on a private X server: after RPLOT with CURSOR on, left clicks in the
// window print the clicked point in plot units and the distance from the previous click,
// other buttons print nothing, and the prompt still takes the next command.
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"
#include "tests/viewer/CellScopeWindowDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A line from y = 1 at x = 0 to y = 2 at x = 10: plot limits -0.5..10.5 and 0.95..2.05.
std::string StraightLine()
{
    std::string text = "CURVES\n11 1\n";
    for (int i = 0; i <= 10; ++i) text += std::to_string(i) + " " + std::to_string(1 + 0.1 * i) + "\n";
    return text;
}

struct Record {
    double x = 0, y = 0, d = 0;
};

std::vector<Record> Records(const std::string& screen)
{
    std::vector<Record> records;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        Record r;
        if (std::sscanf(line.c_str(), " x = %lf y = %lf d = %lf", &r.x, &r.y, &r.d) == 3) records.push_back(r);
    }
    return records;
}

// The window pixels of the plot limits -0.5..10.5 and 0.95..2.05.
int PixelX(double x) { return WindowPixelX(x, -0.5, 10.5); }
int PixelY(double y) { return WindowPixelY(y, 0.95, 2.05); }

std::string DriveScript(const std::string& program)
{
    std::ostringstream s;
    s << DriveStart(program)
      << "printf 'CURSOR\\nROPEN line.out\\nRPLOT\\n' >&3\n"
         "for _ in $(seq 100); do grep -q 'plotting limits' screen && break; sleep 0.1; done\n"
         "sleep 0.5\n"
         // giza drops a press that comes with a pointer motion: wait after the move.
         "click() { xdotool mousemove --window \"$window\" \"$1\" \"$2\"; sleep 0.2; xdotool click \"$3\"; sleep 0.3; }\n"
      << "click " << PixelX(3) << " " << PixelY(1.3) << " 1\n"
      << "click " << PixelX(5) << " " << PixelY(1.5) << " 3\n"
      << "click " << PixelX(7) << " " << PixelY(1.3) << " 1\n"
      << "echo LEGEND >&3\n"
         "sleep 0.5\n"
      << DriveEnd();
    return s.str();
}

TEST(CursorOnAnXServer, LeftClicksAfterACurvePlot)
{
    TempDirectory dir;
    dir.Write("line.out", StraightLine());
    dir.Write("drive.sh", DriveScript(std::string(HVZP_BIN_DIR) + "/CellScope"));
    ASSERT_EQ(RunDriveScript(dir), 0);
    const std::string screen = dir.Read("screen");
    ASSERT_FALSE(dir.Exists("drive.log")) << screen;
    EXPECT_EQ(dir.Read("status"), "0\n") << screen;
    const std::vector<Record> records = Records(screen);
    ASSERT_EQ(records.size(), 2u) << screen;
    // One pixel is 11/640 in x and 1.1/480 in y.
    EXPECT_NEAR(records[0].x, 3, 0.02);
    EXPECT_NEAR(records[0].y, 1.3, 0.005);
    EXPECT_NEAR(records[0].d, std::hypot(3, 1.3), 0.03);
    EXPECT_NEAR(records[1].x, 7, 0.02);
    EXPECT_NEAR(records[1].y, 1.3, 0.005);
    EXPECT_NEAR(records[1].d, 4, 0.03);
    // Each record closes the prompt line and writes the prompt again; the prompt still works.
    EXPECT_NE(screen.find(" > \n x = "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Legend is ON\n"), std::string::npos) << screen;
}

// After a 3-D plot the readings are lengths in the plane of the scene's centre. The plot's
// viewport is the square of 480 pixels centred on the 800 x 600 surface (fractions 0.2..0.8
// across, 0.1..0.9 up); a point X of that plane lies at X / 2 in the window, whose half width
// for a cube of half edge 5 is 1.05 r e / sqrt((2e)^2 - r^2) with r = 5 sqrt(3), e = 1.1 r.
TEST(CursorOnAnXServer, LeftClicksAfterA3DPlotReadLengthsInTheCentrePlane)
{
    TempDirectory dir;
    dir.Write("a.cfg", MakeConfig({{1}, {{0, 0, 0}}}));
    const double r = 5 * std::sqrt(3.0), e = 1.1 * r, half = 1.05 * r * e / std::sqrt(4 * e * e - r * r);
    auto pixelX = [&](double x) { return std::lround(20 + 800 * (0.5 + 0.3 * (x / 2) / half)); };
    auto pixelY = [&](double y) { return std::lround(620 - 600 * (0.5 + 0.4 * (y / 2) / half)); };
    std::ostringstream s;
    s << DriveStart(std::string(HVZP_BIN_DIR) + "/CellScope")
      << "printf 'OPEN a.cfg\\nCURSOR\\nPLOT\\n' >&3\n"
         "for _ in $(seq 100); do grep -q 'Type:' screen && break; sleep 0.1; done\n"
         "sleep 0.5\n"
         "click() { xdotool mousemove --window \"$window\" \"$1\" \"$2\"; sleep 0.2; xdotool click \"$3\"; sleep 0.3; }\n"
      << "click " << pixelX(-3) << " " << pixelY(2) << " 1\n"
      << "click " << pixelX(3) << " " << pixelY(-2) << " 1\n"
      << DriveEnd();
    dir.Write("drive.sh", s.str());
    ASSERT_EQ(RunDriveScript(dir), 0);
    const std::string screen = dir.Read("screen");
    ASSERT_FALSE(dir.Exists("drive.log")) << screen;
    const std::vector<Record> records = Records(screen);
    ASSERT_EQ(records.size(), 2u) << screen;
    // One pixel is 2 half / 480 in the window, twice that in the centre plane: 0.043 A.
    EXPECT_NEAR(records[0].x, -3, 0.05);
    EXPECT_NEAR(records[0].y, 2, 0.05);
    EXPECT_NEAR(records[1].x, 3, 0.05);
    EXPECT_NEAR(records[1].y, -2, 0.05);
    EXPECT_NEAR(records[1].d, std::hypot(6, 4), 0.08);
}

}  // namespace
