// ReducedViewer as a user runs it, on a private X server, with its hardcopy pass to PNG and
// to PostScript: the frame and the constant spectrum where the window puts it.
#include "ViewerPictures.h"
#include "ViewerDataFiles.h"

namespace {

struct ReducedPictureCase {
    const char* label;
    const char* format;  // of the file, and the answer to the format question
    float firstX, lastX, level;
    WindowLimits window;  // worked out by hand
    HardcopyDevice device;
};
class ReducedViewerPicture : public testing::TestWithParam<ReducedPictureCase> {
protected:
    TempDirectory dir_;
};

TEST_P(ReducedViewerPicture, TheSpectrumLiesWhereTheWindowPutsIt)
{
    const ReducedPictureCase& c = GetParam();
    Spectrum s = FlatSpectrum(c.firstX, c.lastX, c.level, 6);
    s.xCaption = "Q (1/A)";
    s.yCaption = "S(Q)";
    WriteSpectra((dir_ / "run.fq").string(), {s}, c.format);
    const ViewerRun run = RunViewerOnXServer(dir_, "ReducedViewer",
                                             std::string("run\n") + c.format[0] + "\nF\nT\n" + c.device.device +
                                                 "\nF\nF\n");
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("  Output to " + std::string(c.device.file) + "\n"), std::string::npos) << run.screen;
    Picture picture;
    ASSERT_TRUE(ReadHardcopy(dir_, c.device.file, picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const PanelPlace panel{{0.1f, 0.9f, 0.1f, 0.9f}, c.window};
    ExpectFrame(picture, panel, "the page");
    ExpectHorizontalLine(picture, panel, c.level, c.firstX, c.lastX, "the spectrum");
    ExpectNoLine(picture, panel, c.level + 0.25f * (c.window.y2 - c.level), c.firstX, c.lastX, "above the spectrum");
}

// DATA: x 0.5..20, window 0..20.975; all y 2: the window widened by 1 to 1..3.
// TEXT: x -1..10, window -1..10.55; all y 5: 4..6.
INSTANTIATE_TEST_SUITE_P(
    ReducedViewer, ReducedViewerPicture,
    testing::Values(
        ReducedPictureCase{"DataPng", "DATA", 0.5f, 20.0f, 2.0f, {0.0f, 20.975f, 1.0f, 3.0f}, kPngCopy},
        ReducedPictureCase{"DataPostScript", "DATA", 0.5f, 20.0f, 2.0f, {0.0f, 20.975f, 1.0f, 3.0f}, kPostScriptCopy},
        ReducedPictureCase{"TextPng", "TEXT", -1.0f, 10.0f, 5.0f, {-1.0f, 10.55f, 4.0f, 6.0f}, kPngCopy},
        ReducedPictureCase{"TextPostScript", "TEXT", -1.0f, 10.0f, 5.0f, {-1.0f, 10.55f, 4.0f, 6.0f},
                           kPostScriptCopy}),
    [](const testing::TestParamInfo<ReducedPictureCase>& info) { return std::string(info.param.label); });

}  // namespace
