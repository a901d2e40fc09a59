// BankViewer as a user runs it, on a private X server, with its hardcopy pass to PNG and to
// PostScript: the panels' frames and every constant spectrum's line and range mark where the
// viewports and the window put them, one picture per position, the file rewritten for each.
#include "ViewerPictures.h"
#include "ViewerDataFiles.h"

namespace {

constexpr WindowLimits kBankPanels[] = {{0.1f, 0.9f, 0.633f, 0.9f}, {0.1f, 0.9f, 0.366f, 0.633f},
                                        {0.1f, 0.9f, 0.1f, 0.366f}};

// Block b (from 1): y = b + 4 from x = 1 to lastX.
void WriteBank(const TempDirectory& dir, int blocks, float lastX)
{
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= blocks; ++b) spectra.push_back(FlatSpectrum(1.0f, lastX, static_cast<float>(b + 4)));
    WriteSpectra((dir / "bank.pre").string(), spectra);
}

// The page of position k (from 1) in the window 0..x2, 0..y2: every spectrum of the position
// and its mark at a tenth of the height, and none of another position's spectra.
void CheckPosition(const Picture& picture, int k, int positions, float lastX, float x2, float y2,
                   const std::string& what)
{
    ASSERT_EQ(picture.width, 800) << what;
    ASSERT_EQ(picture.height, 600) << what;
    for (int p = 0; p < 3; ++p) {
        const PanelPlace panel{kBankPanels[p], {0.0f, x2, 0.0f, y2}};
        const std::string name = what + " panel " + std::to_string(p + 1);
        ExpectFrame(picture, panel, name);
        ExpectHorizontalLine(picture, panel, 0.1f * y2, 1.0f, lastX, name + " mark");
        for (int other = 1; other <= positions; ++other)
            for (int i = 1; i <= 4; ++i) {
                const float level = static_cast<float>(12 * (other - 1) + 4 * p + i + 4);
                const std::string line = name + " block level " + std::to_string(static_cast<int>(level));
                if (other == k) ExpectHorizontalLine(picture, panel, level, 1.0f, lastX, line);
                else ExpectNoLine(picture, panel, level, 4.0f, lastX, line);
            }
    }
}

class BankViewerPicture : public testing::TestWithParam<HardcopyDevice> {
protected:
    TempDirectory dir_;
};

// Two positions: the screen pages to B, the hardcopy file holds A until ENTER, then B.
TEST_P(BankViewerPicture, TwoPositionsRewriteTheFileForEachPosition)
{
    const HardcopyDevice& device = GetParam();
    WriteBank(dir_, 24, 11.4f);
    const ViewerRun run = RunViewerOnXServer(dir_, "BankViewer", std::string("bank\n\nF\nT\n") + device.device + "\n",
                                             "print position B", device.file, "\nF\nF\n");
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find(" Type ENTER to print position B >   Output to " + std::string(device.file) + "\n"),
              std::string::npos)
        << run.screen;
    // Largest y 28, last x 11.4: window 0..12 (11.97 is Q data), 0..29.4.
    Picture first, last;
    ASSERT_TRUE(ReadHardcopy(dir_, std::string("first.") + device.file, first));
    CheckPosition(first, 1, 2, 11.4f, 12.0f, 29.4f, "position A");
    ASSERT_TRUE(ReadHardcopy(dir_, device.file, last));
    CheckPosition(last, 2, 2, 11.4f, 12.0f, 29.4f, "position B");
}

// One position, last x 11.5: 12.075 is angle data and the window runs to it; no ENTER.
TEST_P(BankViewerPicture, OnePositionOfAngleDataJustAboveTwelve)
{
    const HardcopyDevice& device = GetParam();
    WriteBank(dir_, 12, 11.5f);
    const ViewerRun run = RunViewerOnXServer(dir_, "BankViewer", std::string("bank\nF\nT\n") + device.device + "\nF\nF\n");
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.screen.find("Type ENTER"), std::string::npos) << run.screen;
    Picture picture;
    ASSERT_TRUE(ReadHardcopy(dir_, device.file, picture));
    // Largest y 16: 0..16.8.
    CheckPosition(picture, 1, 1, 11.5f, 12.075f, 16.8f, "position A");
}

INSTANTIATE_TEST_SUITE_P(BankViewer, BankViewerPicture, testing::Values(kPngCopy, kPostScriptCopy),
                         [](const testing::TestParamInfo<HardcopyDevice>& info) {
                             return std::string(info.param.label);
                         });

TEST(BankViewerOnXServer, ThirtyBlocksStopTheScanBeforeAnyWindowOpens)
{
    TempDirectory dir;
    WriteBank(dir, 30, 11.4f);
    const ViewerRun run = RunViewerOnXServer(dir, "BankViewer", "bank\n");
    EXPECT_EQ(run.status, 1) << run.screen;
    EXPECT_NE(run.screen.find("Can't find data block"), std::string::npos) << run.screen;
}

}  // namespace
