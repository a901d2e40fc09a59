// Pictures drawn for real through giza: every pixel of a PNG picture is the colour of the
// rounded, dithered value of its cell, and grey PostScript rendered by ghostscript at 100
// dots per inch (one cell per dot) shows the grey level of each cell.
#include "RenderTestSupport.h"
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <set>

namespace {

class DrawnPicture : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        SetGraphics(MakeGizaGraphics());
    }
    void TearDown() override
    {
        CurrentGraphics().End();
        RendererTest::TearDown();
    }
    // A lit sphere and a line in the viewport.
    void Draw(const std::string& device, int background, WindowLimits viewport)
    {
        Graphics& g = CurrentGraphics();
        ASSERT_GT(g.Open(device), 0);
        g.AskBeforePage(false);
        g.Page();
        g.SetViewport(viewport.x1, viewport.x2, viewport.y1, viewport.y2);
        g.SetWindow(-1, 1, -0.75f, 0.75f);
        int available = 0;
        SBFINT({0.1f, 0.1f, 0.3f}, background, 1, 1, available);
        ASSERT_TRUE(Renderer().ready);
        SetSolidShades({1, 0.2f, 0.1f}, 20, 90, 0.3f, 0.8f, 1.5f);
        float cx, cy, cr;
        DrawSphere({0, 0, 5}, {0.2f, -0.1f, -3}, 0.6f, 20, 90, {1, -1, -1}, true, cx, cy, cr);
        DrawLine({0, 0, 5}, {-2, -1, -2}, {2, 1.2f, -4}, 3, 0);
    }
    TempDirectory dir_;
};

TEST_F(DrawnPicture, PngPixelsAreTheDitheredCellColours)
{
    const std::string path = (dir_ / "sphere.png").string();
    Draw(path + "/png", 16, {0.1f, 0.35f, 0.1f, 0.35f});
    std::map<int, ColourRepresentation> colours;
    for (int i = 0; i < 256; ++i) colours[i] = CurrentGraphics().QueryColour(i);
    WriteFrameBuffer(1);
    CurrentGraphics().Close();
    Picture picture;
    ASSERT_TRUE(ReadPicture(path, picture));
    ASSERT_EQ(picture.width, 800);
    const int w = Renderer().width, h = Renderer().height;
    ASSERT_EQ(w, 201);
    const std::vector<float> dither = IndependentDither();
    std::set<int> seen;
    for (int r = 1; r <= h; ++r) {
        const int start = static_cast<int>((dither[r] + 0.5f) * 900) + 1;
        for (int c = 1; c <= w; ++c) {
            const int index = static_cast<int>(std::round(Colour(c, r) + dither[(start + c - 1) % 3000]));
            seen.insert(index);
            // Cell (c, r) is device pixel (80 + c - 1, 60 + r - 1), image row 599 - y.
            const unsigned char* p = &picture.rgb[((599 - (60 + r - 1)) * 800 + 80 + c - 1) * 3];
            const ColourRepresentation& want = colours[index];
            ASSERT_NEAR(p[0], 255 * want.red, 1.01) << c << "," << r << " index " << index;
            ASSERT_NEAR(p[1], 255 * want.green, 1.01) << c << "," << r;
            ASSERT_NEAR(p[2], 255 * want.blue, 1.01) << c << "," << r;
        }
    }
    EXPECT_GT(seen.size(), 40u);  // the ramp is used, not only the background
}

TEST_F(DrawnPicture, GreyPostScriptShowsTheGreyLevelOfEachCell)
{
    const std::string path = (dir_ / "sphere.ps").string();
    // 1.7 x 2.55 inches: whole cells of 1/100 inch, one per dot.
    Draw(path + "/PS", 17, {0.1f, 0.3f, 0.1f, 0.5f});
    WriteFrameBuffer(1);
    CurrentGraphics().Close();
    const std::string png = (dir_ / "sphere-grey.png").string();
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r100 -sOutputFile=" + png + " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0);
    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture));
    ASSERT_EQ(picture.width, 850);  // 8.5 x 6.375 inches
    ASSERT_EQ(picture.height, 638);
    const int w = Renderer().width, h = Renderer().height;
    ASSERT_EQ(w, 170);
    ASSERT_EQ(h, 255);
    const std::vector<float> dither = IndependentDither();
    const long offset = Renderer().colourOffset;
    int mismatched = 0;
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) {
            const long k = offset + Pixel(c, r) + 1;
            const int index = static_cast<int>(std::lround(Colour(c, r) + dither[k % 3000]));
            // The viewport starts 0.85 inch from the left and 0.6375 inch from the bottom.
            const unsigned char grey = picture.rgb[((574 - r) * 850 + 85 + c - 1) * 3];
            mismatched += std::abs(grey - PostScriptLevels(index, false)[0]) > 1;
        }
    EXPECT_EQ(mismatched, 0);
}

}  // namespace
