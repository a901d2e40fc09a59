// CellScope's curve commands as a program: RPLOT and RFIT on the /png device (no cursor: the
// fit says so and asks nothing), and RFIT on a private X server with its marks typed in the
// window, fitting an exact Gaussian on a line.
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopeWindowDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// y = 1 + 0.1 x + 5 exp(-0.5 ((x - 5) / 0.5)^2) at x = 0, 0.1, ..., 10 as a plot file.
std::string GaussianOnALine()
{
    std::string text = "TITLE\nGaussian on a line\nCURVES\n101 1\n";
    for (int i = 0; i <= 100; ++i) {
        const double x = i * 0.1;
        char row[64];
        std::snprintf(row, sizeof row, "%g %.8g\n", x, 1 + 0.1 * x + 5 * std::exp(-0.5 * std::pow((x - 5) / 0.5, 2)));
        text += row;
    }
    return text;
}

struct PngCase {
    std::string name;
    std::string keyboard;
    std::vector<std::string> shown;  // lines the screen must hold
    int pictures;                    // PNG files written
};

class CurvesOnPng : public testing::TestWithParam<PngCase> {};

TEST_P(CurvesOnPng, ScreenAndPictures)
{
    const PngCase& c = GetParam();
    TempDirectory dir;
    dir.Write("g.out", GaussianOnALine());
    const ProgramRun run =
        RunBuiltProgram("CellScope", {}, c.keyboard, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line : c.shown) EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << run.output;
    int pictures = 0;
    for (const std::string& name : dir.Names())
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png") ++pictures;
    EXPECT_EQ(pictures, c.pictures);
    EXPECT_FALSE(dir.Exists("fit.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CurvesOnPng,
    testing::Values(PngCase{"OpenAndPlot", "ROPEN g.out\nRPLOT\nEXIT\n",
                            {" Data file contains     1 groups of data", "  Group     1 contains  1 plot(s) of  1 curve(s)",
                             " Plotting KZQ data file: g.out", " 0.0 10.0 1.0 6.5", " -0.5 10.5 0.725 6.775"},
                            1},
                    PngCase{"FitWithoutACursor", "ROPEN g.out\nRFIT\nfit\nT\nEXIT\n",
                            {" Fitting KZQ data file: g.out", " RFIT needs the graphics window's cursor"}, 1},
                    PngCase{"TwoPlotsOnOnePage", "MULTIPLE 2\nROPEN g.out\nRPLOT\nRPLOT 4 6 0 7\nEXIT\n",
                            {" 4.0 6.0 0.0 7.0"}, 1}),
    [](const testing::TestParamInfo<PngCase>& info) { return info.param.name; });

// The marks are typed with the pointer on the curve: window pixel of view-surface fractions
// (fx, fy) is (20 + 800 fx, 620 - 600 fy); the frame covers 0.1..0.9 of the surface and the
// plot limits -0.5..10.5 and 0.725..6.775 (5 % beyond the data). x = 3 and 7 at y = 1.3.
std::string DriveScript(const std::string& program)
{
    const auto px = [](double x) { return WindowPixelX(x, -0.5, 10.5); };
    const int py = WindowPixelY(1.3, 0.725, 6.775);
    std::ostringstream s;
    s << DriveStart(program)
      << "printf 'ROPEN g.out\\nRFIT\\nfit\\nT\\n' >&3\n"
         "for _ in $(seq 100); do grep -q 'linear background' screen && break; sleep 0.1; done\n"
         "sleep 0.5\n"
         // giza drops a key that comes with a pointer motion: wait after the move.
         "press() { xdotool mousemove --window \"$window\" \"$1\" \"$2\"; sleep 0.2; xdotool key \"$3\"; sleep 0.3; }\n"
      << "press " << px(6) << " " << py << " 2\n"  // a right mark before a left one does nothing
      << "press " << px(3) << " " << py << " 1\n"
      << "press " << px(7) << " " << py << " 2\n"
      << "for _ in $(seq 100); do grep -q sigma screen && break; sleep 0.1; done\n"
         "press 400 300 y\n"
         "press 400 300 e\n"
      << DriveEnd();
    return s.str();
}

TEST(CurvesOnAnXServer, PeakMarkedInTheWindowIsFittedAndSaved)
{
    TempDirectory dir;
    dir.Write("g.out", GaussianOnALine());
    dir.Write("drive.sh", DriveScript(std::string(HVZP_BIN_DIR) + "/CellScope"));
    ASSERT_EQ(RunDriveScript(dir), 0);
    ASSERT_FALSE(dir.Exists("drive.log")) << dir.Read("screen");
    EXPECT_EQ(dir.Read("status"), "0\n") << dir.Read("screen");
    ASSERT_TRUE(dir.Exists("fit.dat")) << dir.Read("screen");
    std::istringstream lines(dir.Read("fit.dat"));
    std::vector<std::string> saved;
    for (std::string line; std::getline(lines, line);) saved.push_back(line);
    ASSERT_EQ(saved.size(), 8u) << dir.Read("fit.dat");
    EXPECT_EQ(saved[1], " Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)");
    const double expected[] = {1, 0.1, 5, 5, 0.5};
    const double tolerance[] = {2e-3, 2e-4, 2e-3, 1e-4, 1e-4};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(std::stod(saved[static_cast<std::size_t>(3 + k)].substr(9)), expected[k], tolerance[k]) << saved[3 + k];
    // One fit only: the early right mark did nothing.
    const std::string screen = dir.Read("screen");
    EXPECT_EQ(screen.find("Iterations"), screen.rfind("Iterations"));
}

}  // namespace
