// CellScope's pictures as files on the page: equal scales on any page, the picture file's
// name as given, one page of the size PAGE asks for, TEXT leaving finished pictures alone, and
// a viewer stopped by a signal leaving no private picture file behind.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

namespace {

ProgramRun RunCellScope(const TempDirectory& dir, const std::string& keyboard)
{
    return RunBuiltProgram("CellScope", {}, keyboard, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
}

const std::string kOne = MakeConfig({{1}, {{0, 0, 0}}});

bool Same(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
const unsigned char* At(const Picture& p, int x, int y)
{
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3];
}

// The bounding box of the pixels that are (or, with `other`, are not) of the colour `rgb`.
struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    double CentreX() const { return 0.5 * (left + right + 1); }
    double CentreY() const { return 0.5 * (top + bottom + 1); }
};
Extent ExtentOf(const Picture& p, const unsigned char* rgb, bool other)
{
    const unsigned char colour[3] = {rgb[0], rgb[1], rgb[2]};
    Extent e;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Same(At(p, x, y), colour) != other) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// ---- equal scales

struct PageCase {
    std::string name;
    std::string page;  // the PAGE command, or nothing for the device's own page
    int width, height; // of the picture
};

class CellScopeEqualScales : public testing::TestWithParam<PageCase> {};

// A sphere is drawn round and a cube seen along an axis square, centred on the page, on
// pages of any shape.
TEST_P(CellScopeEqualScales, ASphereIsRoundAndACubeSquare)
{
    const PageCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    const ProgramRun run = RunCellScope(dir, "OPEN a.cfg\n" + c.page + "LIGHT 1 1 1 0 0 0\nRADIUS 1 1\n" +
                                                 "NOBOX\nPRINT s.png/png\nPLOT\nBOX\nNOATOM 1\nPRINT c.png/png\n"
                                                 "PLOT\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    Picture sphere, cube;
    ASSERT_TRUE(ReadPicture((dir / "s.png").string(), sphere)) << run.output;
    ASSERT_TRUE(ReadPicture((dir / "c.png").string(), cube)) << run.output;
    ASSERT_NEAR(sphere.width, c.width, 1);
    ASSERT_NEAR(sphere.height, c.height, 1);

    const Extent s = ExtentOf(sphere, At(sphere, sphere.width / 2, sphere.height / 2), false);
    EXPECT_NEAR(s.Width(), s.Height(), 1) << "sphere " << s.Width() << " x " << s.Height();
    EXPECT_NEAR(s.CentreX(), sphere.width / 2.0, 1.0);
    EXPECT_NEAR(s.CentreY(), sphere.height / 2.0, 1.0);
    // The square viewport is 0.8 of the page's shorter side: the sphere of radius 1 A at the
    // centre of a cell of half edge 5 (the perspective worked out by hand, as in the other
    // picture tests) spans its share of it.
    const double r = 5 * std::sqrt(3.0), zs = -1.1 * r, eye = -zs;
    const double half = 1.05 * r * eye / std::sqrt((eye - zs) * (eye - zs) - r * r);
    const double d = eye - zs;
    const double radius = eye * 1 / std::sqrt(d * d - 1) * 0.8 * std::min(sphere.width, sphere.height) / (2 * half);
    EXPECT_NEAR(s.Width(), 2 * radius, 2.0);

    const Extent k = ExtentOf(cube, At(cube, 0, 0), true);
    EXPECT_NEAR(k.Width(), k.Height(), 1) << "cube " << k.Width() << " x " << k.Height();
    EXPECT_NEAR(k.CentreX(), cube.width / 2.0, 1.0);
    EXPECT_NEAR(k.CentreY(), cube.height / 2.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeEqualScales,
                         testing::Values(PageCase{"DefaultPage", "", 800, 600},
                                         PageCase{"SquarePage", "PAGE 10 10\n", 371, 371},
                                         PageCase{"WidePage", "PAGE 16 8\n", 594, 297},
                                         PageCase{"TallPage", "PAGE 8 12\n", 297, 445}),
                         [](const auto& info) { return info.param.name; });

// ---- picture file names

struct NameCase {
    std::string name;
    std::string device;
    std::string file;  // written, and named by the closing line
    bool gif = false;  // the run says once that GIF pictures are PNG files
};

class CellScopePictureNames : public testing::TestWithParam<NameCase> {};

TEST_P(CellScopePictureNames, TheFileHasTheNameGivenAndTheClosingLineSaysSo)
{
    const NameCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    // Two plots: two pictures one after the other under the same name.
    const ProgramRun run = RunCellScope(dir, "OPEN a.cfg\nPRINT " + c.device + "\nPLOT\nPLOT\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Closing output to " + c.file + "\n"), std::string::npos) << run.output;
    // Beside the viewer's own files (its settings, and the /png "screen" giza.png).
    std::set<std::string> written = DirectoryEntries(dir.path());
    for (const char* own : {"a.cfg", "CellScope.ini", "giza.png"}) written.erase(own);
    EXPECT_EQ(written, std::set<std::string>{c.file}) << run.output;
    EXPECT_EQ(dir.Read("a.cfg"), kOne);
    const std::string gif = " GIF pictures are written as PNG\n";
    const auto said = run.output.find(gif);
    EXPECT_EQ(said != std::string::npos, c.gif) << run.output;
    if (c.gif) {
        EXPECT_EQ(run.output.find(gif, said + 1), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopePictureNames,
                         testing::Values(NameCase{"UpperCasePng", "SPHERE.PNG/PNG", "SPHERE.PNG"},
                                         NameCase{"GifName", "sphere.gif/GIF", "sphere.gif.png", true},
                                         NameCase{"NoExtension", "sphere/png", "sphere.png"},
                                         NameCase{"MixedCaseType", "Mixed/Png", "Mixed.png"},
                                         NameCase{"MixedCasePostScript", "Sphere.Ps/CPS", "Sphere.Ps"},
                                         NameCase{"EncapsulatedName", "sphere.eps/VCPS", "sphere.eps.ps"},
                                         NameCase{"PostScriptNameOnPng", "pic.ps/png", "pic.ps.png"},
                                         NameCase{"NameOfTheConfigurationRead", "a.cfg/png", "a.cfg.png"},
                                         NameCase{"UpperCasePdf", "SPHERE.PDF/PDF", "SPHERE.PDF"},
                                         NameCase{"MixedCasePdf", "doc.Pdf/PDF", "doc.Pdf"},
                                         NameCase{"UpperCaseSvg", "SPHERE.SVG/SVG", "SPHERE.SVG"}),
                         [](const auto& info) { return info.param.name; });

// A picture that would replace a file the run has read is refused; the session goes on.
TEST(CellScopePictureNames, AFileTheRunHasReadIsRefusedAndTheNextPictureIsWritten)
{
    TempDirectory dir;
    dir.Write("a.png", kOne);  // a configuration under a picture's name
    const ProgramRun run = RunCellScope(dir, "OPEN a.png\nPRINT a.png/png\nPLOT\nPRINT b/png\nPLOT\nEXIT\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Output file a.png is an input of this run: it is not replaced\n"
                              " Could not open hardcopy device\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(dir.Read("a.png"), kOne);
    EXPECT_NE(run.output.find(" Closing output to b.png\n"), std::string::npos) << run.output;
    EXPECT_TRUE(dir.Exists("b.png"));
}

// ---- a page too large for the frame buffer

struct UndrawnCase {
    std::string name;
    std::string load;     // the command that reads the data
    std::string device;   // PRINT's
    std::string file;     // the picture not written
    std::string plot;
    std::string largest;  // the largest page that fits, as the message gives it
    bool oldFile;         // a file of the picture's name was there before
};

class CellScopeUndrawn : public testing::TestWithParam<UndrawnCase> {};

// The picture is given up with its name and the largest page that fits; a picture at that
// page is written whole; the run ends with status 1.
TEST_P(CellScopeUndrawn, LeavesNoFileAndSaysWhichPageFits)
{
    const UndrawnCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    dir.Write("h.g3d", MakeHistogram(" 3 3 3", std::vector<double>(27, 1.0)));
    if (c.oldFile) dir.Write(c.file, "old picture");
    std::string width = c.largest.substr(0, c.largest.find(' ')),
                height = c.largest.substr(c.largest.find(" x ") + 3);
    height = height.substr(0, height.find(' '));
    const ProgramRun run = RunCellScope(dir, c.load + "\nPAGE 35 35\nPRINT " + c.device + "\n" + c.plot + "\nPAGE " +
                                                 width + " " + height + "\nPRINT fits" +
                                                 c.device.substr(c.device.find('/')) + "\n" + c.plot + "\nEXIT\n");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string sorry = " Sorry, the software buffer is too small !\n";
    const auto first = run.output.find(sorry);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(sorry, first + 1), std::string::npos) << "the page that fits did not" << run.output;
    EXPECT_NE(run.output.find(" Closing output to " + c.file + "\n The picture " + c.file +
                                  " is not written: its page is too large for the frame buffer; the largest page "
                                  "that fits is " +
                                  c.largest + "\n"),
              std::string::npos)
        << run.output;
    if (c.oldFile) {
        EXPECT_EQ(dir.Read(c.file), "old picture");
    }
    std::set<std::string> written = DirectoryEntries(dir.path());
    for (const char* own : {"a.cfg", "h.g3d", "CellScope.ini", "giza.png"}) written.erase(own);
    std::set<std::string> expected{"fits" + c.file.substr(c.file.find('.'))};
    if (c.oldFile) expected.insert(c.file);
    EXPECT_EQ(written, expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeUndrawn,
    testing::Values(UndrawnCase{"PlotOnPng", "OPEN a.cfg", "big.png/png", "big.png", "PLOT", "33.7 x 33.7 cm", false},
                    UndrawnCase{"HistogramSurfaceOnPng", "HOPEN h.g3d", "big/png", "big.png", "HDPLOT", "33.7 x 33.7 cm",
                                false},
                    UndrawnCase{"PlotOnPostScriptOverAnOldFile", "OPEN a.cfg", "big.ps/CPS", "big.ps", "PLOT",
                                "31.7 x 31.7 cm", true}),
    [](const auto& info) { return info.param.name; });

// ---- one page of the size PAGE asks for

// Renders every page of a PostScript or PDF file at 72 dots per inch (one pixel a point).
std::vector<Picture> RenderPages(const TempDirectory& dir, const std::string& file)
{
    const std::string command = "cd '" + dir.path().string() +
                                "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -sOutputFile=page%d.png '" +
                                file + "' > gs.log 2>&1";
    std::vector<Picture> pages;
    if (std::system(command.c_str()) != 0) return pages;
    for (int k = 1; dir.Exists("page" + std::to_string(k) + ".png"); ++k) {
        Picture page;
        if (!ReadPicture((dir / ("page" + std::to_string(k) + ".png")).string(), page)) break;
        pages.push_back(std::move(page));
    }
    return pages;
}

struct PaperCase {
    std::string name;
    std::string device;
    std::string file;
    std::string plot;  // the plot command and what it needs
};

class CellScopePaper : public testing::TestWithParam<PaperCase> {};

TEST_P(CellScopePaper, OnePageOfThePageSizeWithThePictureOnIt)
{
    const PaperCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    dir.Write("curve.dat", "TITLE\nA line\nCURVES\n 3 1\n 0 1\n 1 2\n 2 3\n");
    const ProgramRun run = RunCellScope(dir, "OPEN a.cfg\nPAGE 10 7\nPRINT " + c.device + "\n" + c.plot + "EXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // 10 x 7 cm is 283 x 198 points.
    if (c.file.ends_with(".svg") || c.file.ends_with(".SVG")) {
        std::set<std::string> written = DirectoryEntries(dir.path());
        for (const char* own : {"a.cfg", "curve.dat", "CellScope.ini", "giza.png"}) written.erase(own);
        EXPECT_EQ(written, std::set<std::string>{c.file});
        const std::string svg = dir.Read(c.file);
        EXPECT_NE(svg.find("width=\"283pt\" height=\"198pt\""), std::string::npos) << svg.substr(0, 300);
        EXPECT_TRUE(svg.find("<image") != std::string::npos || svg.find("<path") != std::string::npos);
        return;
    }
    const std::vector<Picture> pages = RenderPages(dir, c.file);
    ASSERT_EQ(pages.size(), 1u) << dir.Read("gs.log") << run.output;
    EXPECT_NEAR(pages[0].width, 283, 1);
    EXPECT_NEAR(pages[0].height, 198, 1);
    long dark = 0;
    for (int y = 0; y < pages[0].height; ++y)
        for (int x = 0; x < pages[0].width; ++x) dark += pages[0].Dark(x, y);
    EXPECT_GT(dark, 100) << "the page is blank";
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopePaper,
    testing::Values(PaperCase{"PlotOnPostScript", "p.ps/CPS", "p.ps", "PLOT\n"},
                    PaperCase{"PlotOnPdf", "p.pdf/PDF", "p.pdf", "PLOT\n"},
                    PaperCase{"PlotOnSvg", "p.svg/SVG", "p.svg", "PLOT\n"},
                    PaperCase{"CurveOnPostScript", "p.ps/CPS", "p.ps", "ROPEN curve.dat\nRPLOT\n"},
                    PaperCase{"CurveOnPdf", "p.pdf/PDF", "p.pdf", "ROPEN curve.dat\nRPLOT\n"},
                    PaperCase{"CurveOnSvg", "p.svg/SVG", "p.svg", "ROPEN curve.dat\nRPLOT\n"}),
    [](const auto& info) { return info.param.name; });

// ---- TEXT

// A label written while hardcopies are in force goes to the screen: the finished picture
// stays as it was and the next plot's picture, in colour, takes its own file.
TEST(CellScopeText, TextLeavesTheFinishedPictureAndTheNextOneGoesToItsFile)
{
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    const ProgramRun run = RunCellScope(dir, "OPEN a.cfg\nLIGHT 1 1 1 0 0 0\nRADIUS 1 2\nPRINT a.png/png\nPLOT\n"
                                             "TEXT label 0 0\nPRINT b.png/png\nROTATE X 30\nPLOT\nEXIT\n");
    ASSERT_EQ(run.status, 0) << run.output;
    Picture a, b;
    ASSERT_TRUE(ReadPicture((dir / "a.png").string(), a)) << run.output;
    ASSERT_TRUE(ReadPicture((dir / "b.png").string(), b)) << run.output;
    // The first picture is the one the first plot drew: seen along z, the box is a square
    // frame around the sphere; turned about x, its top and bottom faces show.
    const unsigned char* centreA = At(a, a.width / 2, a.height / 2);
    const unsigned char* centreB = At(b, b.width / 2, b.height / 2);
    EXPECT_TRUE(centreA[0] != centreA[1] || centreA[1] != centreA[2]) << "the sphere of a.png is grey";
    EXPECT_TRUE(centreB[0] != centreB[1] || centreB[1] != centreB[2]) << "the sphere of b.png is grey";
    long differ = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) differ += a.rgb[i] != b.rgb[i];
    EXPECT_GT(differ, 100) << "a.png and b.png hold the same picture";
    EXPECT_NE(run.output.find(" Closing output to a.png\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Closing output to b.png\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" Closing output to a.png\n"), run.output.rfind(" Closing output to a.png\n"));
}

// ---- stopped by a signal

struct SignalCase {
    std::string name;
    std::string signal;
    int status;  // the shell's status of a program ended by the signal
};

class CellScopeStopped : public testing::TestWithParam<SignalCase> {};

// A MULTIPLE series waiting at PAUSE keeps its hardcopy open: the private picture file exists
// until the signal ends the viewer, and nothing is left after it.
TEST_P(CellScopeStopped, DuringAPlotLeavesNoPictureFile)
{
    const SignalCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", kOne);
    dir.Write("commands", "OPEN a.cfg\nPRINT p.png/png\nMULTIPLE 2\nPLOT\nPAUSE\n");
    dir.Write("run.sh", "set -m\n"
                        "mkfifo keyboard\n"
                        "env -i PATH=\"$PATH\" HOME=\"$HOME\" PGPLOT_DEV=/png HVZPBATCH=TRUE '" +
                            BuiltProgramPath("CellScope").string() +
                            "' < keyboard > screen 2>&1 &\n"
                            "program=$!\n"
                            "exec 3> keyboard\n"
                            "cat commands >&3\n"
                            "for _ in $(seq 100); do\n"
                            "  grep -q 'Press ENTER' screen && ls | grep -q '^hvzp-picture-' && break\n"
                            "  sleep 0.1\n"
                            "done\n"
                            "ls > during\n"
                            "kill -" + c.signal + " $program\n"
                            "wait $program\n"
                            "echo $? > status\n"
                            "exec 3>&-\n"
                            "rm keyboard\n");
    const std::string command = "cd '" + dir.path().string() + "' && timeout 60 bash run.sh";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.Read("status"), std::to_string(c.status) + "\n") << dir.Read("screen");
    EXPECT_TRUE(std::regex_search(dir.Read("during"), std::regex("(^|\n)hvzp-picture-[^\n]*\\.png\n")))
        << dir.Read("during") << dir.Read("screen");
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"a.cfg", "CellScope.ini", "commands", "during", "run.sh", "screen", "status"}))
        << dir.Read("screen");
}

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeStopped,
                         testing::Values(SignalCase{"Terminated", "TERM", 128 + 15},
                                         SignalCase{"Interrupted", "INT", 128 + 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
