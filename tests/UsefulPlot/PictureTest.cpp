// Pictures drawn for real: the drawing step on the PNG and PostScript devices, a reference
// picture, and CurveViewer on a private X server with its hardcopy pass to PNG. Device units
// are pixels (800 x 600); a view-surface fraction f lies at column 800 f and row 600 (1 - f).
#include "Picture.h"
#include "PlotTestSupport.h"

#include "UsefulPlot/CurveViewer.h"
#include "tests/support/XServer.h"

#include <cmath>
#include <cstdlib>

namespace {

// Graph k (from 1) is the horizontal line y = k from x = 0 to 1.
PlotGroup Lines(int r)
{
    PlotGroup group;
    for (int k = 1; k <= r; ++k) group.graphs.push_back(PlotGraph{{0.0f, 1.0f}, {{float(k), float(k)}}});
    return group;
}

struct Grid {
    int rows, columns;
};
// Worked out by hand for the counts drawn here.
Grid GridOf(int r) { return r == 1 ? Grid{1, 1} : r == 2 ? Grid{2, 1} : Grid{2, 3}; }

int Column(double f) { return static_cast<int>(std::lround(800 * f)); }
int Row(double f) { return static_cast<int>(std::lround(600 * (1 - f))); }

// The frames lie where the panels' viewports put them; each panel shows its own line and no
// other panel's.
void CheckPanels(const Picture& picture, int r, const WindowLimits& window)
{
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const Grid grid = GridOf(r);
    const double w = 0.8 / grid.columns, h = 0.8 / grid.rows;
    for (int q = 1; q <= r; ++q) {
        const int row = (q - 1) / grid.columns, column = (q - 1) % grid.columns;
        const double x1 = 0.1 + column * w, x2 = x1 + w, y2 = 0.9 - row * h, y1 = y2 - h;
        int frame = 0, frameChecked = 0;
        for (int y = Row(y2) + 3; y <= Row(y1) - 3; ++y, ++frameChecked)
            frame += picture.DarkNear(Column(x1), y, 1) && picture.DarkNear(Column(x2), y, 1);
        for (int x = Column(x1) + 3; x <= Column(x2) - 3; ++x, ++frameChecked)
            frame += picture.DarkNear(x, Row(y1), 1) && picture.DarkNear(x, Row(y2), 1);
        EXPECT_GE(frame, frameChecked * 99 / 100) << "frame of panel " << q;
        auto lineRow = [&](int k) {
            return Row(y1 + (k - window.y1) / (window.y2 - window.y1) * (y2 - y1));
        };
        int own = 0, others = 0, columns = 0;
        for (int x = Column(x1) + 25; x <= Column(x2) - 25; ++x, ++columns) {
            own += picture.DarkNear(x, lineRow(q), 1);
            for (int k = 1; k <= r; ++k)
                if (k != q && std::abs(lineRow(k) - lineRow(q)) > 3) others += picture.DarkNear(x, lineRow(k), 0);
        }
        EXPECT_EQ(own, columns) << "line of panel " << q;
        EXPECT_EQ(others, 0) << "lines of other panels in panel " << q;
    }
}

// The share of dark pixels of `a` with a dark pixel of `b` within one pixel.
double Matched(const Picture& a, const Picture& b)
{
    long dark = 0, matched = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.Dark(x, y)) {
                ++dark;
                matched += b.DarkNear(x, y, 1);
            }
    return dark == 0 ? 0.0 : double(matched) / double(dark);
}

class DrawnPicture : public PlotProgramTest, public testing::WithParamInterface<int> {
protected:
    // Draws the lines of r graphs in the window on the named device, as the hardcopy pass does.
    void Draw(const std::string& device, int r, const WindowLimits& window)
    {
        SetGraphics(MakeGizaGraphics());
        Graphics& graphics = CurrentGraphics();
        ASSERT_GT(graphics.Open(device), 0);
        DrawGroup(Lines(r), r, window, "Panels");
        graphics.Close();
        graphics.End();
    }
    const WindowLimits window_{0.0f, 1.0f, 0.0f, 6.0f};
};

TEST_P(DrawnPicture, OnPngFramesAndLinesLieWhereTheViewportsPutThem)
{
    Draw("pic.png/png", GetParam(), window_);
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir_ / "pic.png").string(), picture));
    CheckPanels(picture, GetParam(), window_);
}

TEST_P(DrawnPicture, OnPostScriptRenderedAtOnePixelPerDeviceUnitTheyLieAlike)
{
    Draw("pic.ps/CPS", GetParam(), window_);
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r94.1176 -sOutputFile=" +
                                (dir_ / "ps.png").string() + " " + (dir_ / "pic.ps").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir_ / "ps.png").string(), picture));
    CheckPanels(picture, GetParam(), window_);
}

INSTANTIATE_TEST_SUITE_P(CurveViewer, DrawnPicture, testing::Values(1, 2, 5),
                         [](const testing::TestParamInfo<int>& info) { return "Graphs" + std::to_string(info.param); });

// The reference was drawn once by this code, looked at and kept.
TEST_F(DrawnPicture, FivePanelsMatchTheReferencePicture)
{
    Draw("pic.png/png", 5, window_);
    Picture drawn, reference;
    ASSERT_TRUE(ReadPicture((dir_ / "pic.png").string(), drawn));
    ASSERT_TRUE(ReadPicture(std::string(HVZP_FIXTURES) + "/UsefulPlot/five-panels.png", reference));
    EXPECT_GE(Matched(drawn, reference), 0.995);
    EXPECT_GE(Matched(reference, drawn), 0.995);
}

// The whole program on the screen device of a private X server: the group drawn on the window,
// then the hardcopy pass to a PNG file, which is complete when the program asks again.
TEST_F(DrawnPicture, CurveViewerOnAnXServerWritesItsHardcopyToPng)
{
    dir_.Write("lines.grs", " TITLE\n Lines\n x, y\n PLOTS\n 2 5\n 0 1 2 3 4 5\n 1 1 2 3 4 5\n");
    dir_.Write("answers", "lines.grs\nF\nT\ncopy.png/png\nF\nF\n\n");
    const int status = RunOnXServer("cd '" + dir_.path().string() + "' && HVZPBATCH=TRUE PGPLOT_DEV=/xw '" +
                                    HVZP_BIN_DIR + "/CurveViewer' < answers > screen 2>&1");
    const std::string screen = dir_.Read("screen");
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    EXPECT_NE(screen.find("  Output to copy.png\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Program finished"), std::string::npos) << screen;
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir_ / "copy.png").string(), picture));
    // The data run from 1 to 5 in y: the window is 0.8 .. 5.2.
    CheckPanels(picture, 5, WindowLimits{-0.05f, 1.05f, 0.8f, 5.2f});
}

}  // namespace
