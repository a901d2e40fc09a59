// FactorViewer as a user runs it, on a private X server, with its hardcopy pass to PNG and to
// PostScript: the three frames and each file's constant spectrum where the window puts it.
#include "ViewerPictures.h"
#include "ViewerDataFiles.h"

namespace {

constexpr WindowLimits kFactorPanels[] = {{0.1f, 0.9f, 0.633f, 0.9f}, {0.1f, 0.9f, 0.366f, 0.633f},
                                          {0.1f, 0.9f, 0.1f, 0.366f}};

struct FactorPictureCase {
    const char* label;
    float lastX;
    float x2;  // the window's right end, worked out by the axis rule
    HardcopyDevice device;
};
class FactorViewerPicture : public testing::TestWithParam<FactorPictureCase> {
protected:
    TempDirectory dir_;
};

// File k (1..3) holds y = 2k from x = 1 to the last x; ymax 6 is the top of the window.
TEST_P(FactorViewerPicture, PanelsAndLinesLieWhereTheWindowPutsThem)
{
    const FactorPictureCase& c = GetParam();
    for (int k = 1; k <= 3; ++k)
        WriteSpectra((dir_ / ("set.sq" + std::to_string(k))).string(),
                     {FlatSpectrum(1.0f, c.lastX, 2.0f * static_cast<float>(k), 5)});
    const ViewerRun run =
        RunViewerOnXServer(dir_, "FactorViewer", std::string("set\nF\nT\n") + c.device.device + "\nF\nF\n");
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("  Output to " + std::string(c.device.file) + "\n"), std::string::npos) << run.screen;
    Picture picture;
    ASSERT_TRUE(ReadHardcopy(dir_, c.device.file, picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const bool touchesFrame = c.x2 == c.lastX;
    for (int p = 0; p < 3; ++p) {
        const PanelPlace panel{kFactorPanels[p], {0.0f, c.x2, 0.0f, 6.0f}};
        const std::string name = "panel " + std::to_string(p + 1);
        ExpectFrame(picture, panel, name);
        for (int k = 1; k <= 3; ++k) {
            const float level = 2.0f * static_cast<float>(k);
            if (k == 3) continue;  // y = 6 lies on the top edge of the frame
            if (k == p + 1) ExpectHorizontalLine(picture, panel, level, 1.0f, c.lastX, name, !touchesFrame);
            else ExpectNoLine(picture, panel, level, 4.0f, c.x2 - 1.0f, name + " other file's level");  // clear of the ticks
        }
    }
    // The lowest panel's spectrum runs along its top edge: the frame row is dark there.
    const PanelPlace down{kFactorPanels[2], {0.0f, c.x2, 0.0f, 6.0f}};
    ExpectHorizontalLine(picture, down, 6.0f, 1.0f, c.lastX, "top edge of the lowest panel", false);
}

INSTANTIATE_TEST_SUITE_P(
    FactorViewer, FactorViewerPicture,
    testing::Values(FactorPictureCase{"TwelveIsQDataPng", 12.0f, 12.0f, kPngCopy},
                    FactorPictureCase{"TwelvePointOhOneIsAngleDataPng", 12.01f, 12.01f, kPngCopy},
                    FactorPictureCase{"ShortQDataPng", 9.0f, 12.0f, kPngCopy},
                    FactorPictureCase{"TwelveIsQDataPostScript", 12.0f, 12.0f, kPostScriptCopy},
                    FactorPictureCase{"ShortQDataPostScript", 9.0f, 12.0f, kPostScriptCopy}),
    [](const testing::TestParamInfo<FactorPictureCase>& info) { return std::string(info.param.label); });

}  // namespace
