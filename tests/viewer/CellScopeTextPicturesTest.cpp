// CellScope's texts as drawn: the first TEXT on a screen nothing has been drawn on, on the
// PNG device and in the window on a private X server, and curve titles outside ASCII.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopeWindowDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

ProgramRun RunOnPng(const TempDirectory& dir, const std::string& keyboard)
{
    return RunBuiltProgram("CellScope", {}, keyboard, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
}

// "TEXT first 0.3 0.5" then "TEXT second 0.3 0.3" on a view surface of 800 x 600 pixels whose
// corner is (x0, y0) in the picture: with no plot yet, the window is 0..1 in the viewport the
// device opened with, 0.08 to 0.92 of the surface. Each word lies at its place.
void CheckBothTexts(const Picture& picture, int x0, int y0)
{
    const int left = x0 + static_cast<int>(800 * (0.08 + 0.84 * 0.3));
    for (const double y : {0.5, 0.3}) {
        const int base = y0 + static_cast<int>(600 * (1 - (0.08 + 0.84 * y)));
        const Ink ink = InkIn(picture, base - 20, base + 2, left - 3, left + 120);
        EXPECT_GT(ink.Width(), 25) << "no text at y = " << y;
        EXPECT_NEAR(ink.left, left, 3) << "the text at y = " << y;
        EXPECT_NEAR(ink.bottom, base, 3) << "the text at y = " << y;
    }
}

TEST(CellScopeFirstText, IsDrawnOnAFreshPngScreen)
{
    TempDirectory dir;
    const ProgramRun run = RunOnPng(dir, "TEXT first 0.3 0.5\nTEXT second 0.3 0.3\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir / "giza.png").string(), picture)) << run.output;
    ASSERT_EQ(picture.width, 800);
    CheckBothTexts(picture, 0, 0);
}

// The window is read once LEGEND has answered, so both texts have been drawn by then.
TEST(CellScopeFirstText, IsDrawnInAFreshWindow)
{
    TempDirectory dir;
    dir.Write("drive.sh", DriveStart(std::string(HVZP_BIN_DIR) + "/CellScope") +
                              "echo 'TEXT first 0.3 0.5' >&3\n"
                              "echo 'TEXT second 0.3 0.3' >&3\n"
                              "echo LEGEND >&3\n"
                              "for _ in $(seq 100); do grep -q 'Legend is' screen && break; sleep 0.1; done\n"
                              "[ -z \"$window\" ] || '" + BuiltProgramPath("XWindowPicture").string() +
                              "' \"$window\" window.png\n" + DriveEnd());
    ASSERT_EQ(RunDriveScript(dir), 0);
    ASSERT_FALSE(dir.Exists("drive.log")) << dir.Read("drive.log") << dir.Read("screen");
    EXPECT_EQ(dir.Read("status"), "0\n") << dir.Read("screen");
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir / "window.png").string(), picture)) << dir.Read("screen");
    ASSERT_EQ(picture.width, 840);
    CheckBothTexts(picture, 20, 20);
}

// ---- titles outside ASCII

struct TitleCase {
    std::string name;
    std::string title;  // as typed, in UTF-8 or Latin-1
    std::string ascii;  // the same letters' ASCII stand-ins
};

class CellScopeCurveTitle : public testing::TestWithParam<TitleCase> {};

// The title above the frame (which spans rows 60 to 540) is as wide as its ASCII stand-in's.
TEST_P(CellScopeCurveTitle, IsDrawnWhole)
{
    const TitleCase& c = GetParam();
    auto titleWidth = [&](const std::string& title) {
        TempDirectory dir;
        dir.Write("curve.dat", "TITLE\nA line\nCURVES\n 3 1\n 0 1\n 1 2\n 2 3\n");
        const ProgramRun run = RunOnPng(dir, "ROPEN curve.dat\nRTITLE \"" + title + "\"\nRPLOT\nEXIT\n");
        EXPECT_EQ(run.status, 0) << run.output;
        Picture picture;
        EXPECT_TRUE(ReadPicture((dir / "giza.png").string(), picture)) << run.output;
        return InkIn(picture, 0, 55, 0, picture.width - 1).Width();
    };
    const int ascii = titleWidth(c.ascii);
    ASSERT_GT(ascii, 30);
    EXPECT_NEAR(titleWidth(c.title), ascii, ascii / 4);
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeCurveTitle,
                         testing::Values(TitleCase{"Utf8", "\xC3\x85 \xC2\xB5 \xC2\xB0 \xCE\xA9", "A u o W"},
                                         TitleCase{"Latin1", "\xC5 \xB5 \xB0 \xE9", "A u o e"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
