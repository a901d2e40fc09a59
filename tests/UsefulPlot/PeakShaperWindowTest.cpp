// PeakShaper as a user runs it on a private X server: the typed answers on standard input, the
// marks and keys given at the window with xdotool (XTEST), the fit shown and saved in the
// report.
#include "ViewerDataFiles.h"

#include "UsefulPlot/PeakShaper.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The window pixel of the world point (x, y): the view-surface fraction from the viewport
// 0.1..0.9 and the window, then 20 + 800 fx across and 620 - 600 fy down.
struct Pixel {
    long x, y;
};
Pixel PixelOf(double x, double y, const WindowLimits& w)
{
    const double fx = 0.1 + 0.8 * (x - w.x1) / (w.x2 - w.x1);
    const double fy = 0.1 + 0.8 * (y - w.y1) / (w.y2 - w.y1);
    return {std::lround(20 + 800 * fx), std::lround(620 - 600 * fy)};
}

// Repeats each step until its effect shows on the program's screen (giza drops keys that come
// while the program is not at the cursor), at most 50 times, 0.2 s apart.
std::string DriveScript(const std::string& program, Pixel left, Pixel right)
{
    const std::string l = std::to_string(left.x) + " " + std::to_string(left.y);
    const std::string r = std::to_string(right.x) + " " + std::to_string(right.y);
    return "set -u\n"
           "'" + program + "' < answers > screen 2>&1 &\n"
           "program=$!\n"
           "window=$(timeout 10 xdotool search --sync --name '^giza$' | head -n 1)\n"
           "if [ -n \"$window\" ]; then\n"
           "  tries=0\n"
           "  until grep -q 'sigma =' screen || [ $tries -ge 50 ]; do\n"
           "    xdotool mousemove --window \"$window\" " + l + "; sleep 0.2; xdotool key 1; sleep 0.2\n"
           "    xdotool mousemove --window \"$window\" " + r + "; sleep 0.2; xdotool key 2; sleep 0.2\n"
           "    tries=$((tries + 1))\n"
           "  done\n"
           "  tries=0\n"
           "  until [ $(grep -o 'Input file (0 to quit)' screen | wc -l) -ge 2 ] || [ $tries -ge 50 ]; do\n"
           "    xdotool key y; sleep 0.2; xdotool key E; sleep 0.2\n"
           "    tries=$((tries + 1))\n"
           "  done\n"
           "else\n"
           "  echo 'no giza window' > drive.log\n"
           "fi\n"
           "for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.2; done\n"
           "kill $program 2>/dev/null\n"
           "wait $program\n"
           "echo $? > status\n";
}

TEST(PeakShaperOnAnXServer, MarksGivenAtTheWindowFitThePeakAndTheSavedFitIsInTheReport)
{
    TempDirectory dir;
    // y = 2 + 0.3 x + 10 exp(-0.5 ((x - 5) / 0.5)^2) at x = 0.1 .. 10.
    std::vector<float> x, y;
    for (int i = 1; i <= 100; ++i) {
        const double v = 0.1 * i;
        x.push_back(static_cast<float>(v));
        y.push_back(static_cast<float>(2 + 0.3 * v + 10 * std::exp(-0.5 * std::pow((v - 5) / 0.5, 2))));
    }
    WriteSpectra((dir / "peak.txt").string(), {PointSpectrum(x, y)});
    dir.Write("answers", "peak.txt\nrep\nF\nT\n0\n");
    // The window: x 0.1..10 and y y(0.1)..13.5, each with 5 % margins. The marks lie halfway
    // between points, so a pixel's rounding leaves them between the same two points.
    const double ymin = y.front(), ymax = 13.5;
    const WindowLimits window{static_cast<float>(0.1 - 0.495), static_cast<float>(10 + 0.495),
                              static_cast<float>(ymin - 0.05 * (ymax - ymin)),
                              static_cast<float>(ymax + 0.05 * (ymax - ymin))};
    dir.Write("drive.sh", DriveScript(std::string(HVZP_BIN_DIR) + "/PeakShaper", PixelOf(2.05, 2.6, window),
                                      PixelOf(7.95, 4.4, window)));
    ASSERT_EQ(RunOnXServer("cd '" + dir.path().string() + "' && HVZPBATCH=TRUE PGPLOT_DEV=/xw bash drive.sh"), 0);
    const std::string screen = dir.Read("screen");
    ASSERT_FALSE(dir.Exists("drive.log")) << dir.Read("drive.log");
    EXPECT_EQ(dir.Read("status"), "0\n") << screen;

    const std::string report = dir.Read("rep.dat");
    std::istringstream in(report);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u) << report << "\n" << screen;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(kFittingLine));
    EXPECT_EQ(lines[2].substr(0, 13), " Iterations: ");
    const std::vector<std::pair<std::string, double>> expected{
        {" A     = ", 2.0}, {" B     = ", 0.3}, {" C     = ", 10.0}, {" x0    = ", 5.0}, {" sigma = ", 0.5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(lines[3 + i].substr(0, 9), expected[i].first);
        EXPECT_NEAR(std::stod(lines[3 + i].substr(9)), expected[i].second, 1e-4 * expected[i].second) << lines[3 + i];
    }
    // The same lines were shown on the screen, the fitting line once for each fit begun.
    EXPECT_NE(screen.find(lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n"), std::string::npos) << screen;
    auto count = [&screen](const std::string& text) {
        std::size_t n = 0;
        for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(lines[1]), count(" Iterations: ") + count(": no fit") + count("Can not find a solution"))
        << screen;
}

}  // namespace
