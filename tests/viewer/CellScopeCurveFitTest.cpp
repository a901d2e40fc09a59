// CellScope's peak fit: start values from the marks, the fit of exact peaks, the result
// lines, and the marking dialogue on a recording device with a scripted cursor.
#include "platform/Graphics.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/PeakFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

// Tests the peak fit in the order in which a fit runs: PeakStartValues turns two marks into a
// point range and five start parameters, FitMarkedPeak refines them, and PeakResultLines formats
// the outcome. RunFit then drives the whole dialogue through FitPeak with scripted keys and typed
// answers. The graphics device is shared through SetGraphics, so a test installs its own before it
// draws. UseRecording takes its reference before the pointer is moved away; it stays usable while
// that device is installed.
RecordingGraphics& UseRecording(RecordingGraphics::Script script = {})
{
    auto owned = std::make_unique<RecordingGraphics>(std::move(script));
    RecordingGraphics& graphics = *owned;
    SetGraphics(std::move(owned));
    return graphics;
}

// ---- start values

struct StartCase {
    std::string name;
    std::vector<float> y;  // at x = 1, 2, ...
    float xl, yl, xr, yr;
    bool linear;
    // Taken as A when linear is false; the linear cases pass 0.
    float constant;
    // When false, the test asks just for a non-empty problem text, and the fields below are not
    // compared.
    bool ok;
    // Positions counted from 1: i1 is the first point at or after the left mark, i2 the first at
    // or after the right one. Marks 1.5 and 7.5 give 2 and 8.
    int i1, i2;
    std::array<float, 5> a;  // A, B, C, k, x0
};

class PeakStarts : public testing::TestWithParam<StartCase> {};

TEST_P(PeakStarts, FromTheMarks)
{
    const StartCase& c = GetParam();
    std::vector<float> x;
    // x equals the position counted from 1, so i1 and i2 in the cases can be read as x values.
    for (std::size_t i = 1; i <= c.y.size(); ++i) x.push_back(static_cast<float>(i));
    const PeakStart s = PeakStartValues(x, c.y, c.xl, c.yl, c.xr, c.yr, c.linear, c.constant);
    ASSERT_EQ(s.ok, c.ok) << s.problem;
    if (!c.ok) {
        EXPECT_FALSE(s.problem.empty());
        return;
    }
    EXPECT_EQ(s.i1, c.i1);
    EXPECT_EQ(s.i2, c.i2);
    for (std::size_t j = 0; j < 5; ++j) EXPECT_NEAR(s.a[j], c.a[j], 1e-6f) << j;
}

// The maximum 5 stands at x = 5. The width constant below is 4 ln 2 / fwhm^2, which makes exp(-k
// (x - x0)^2) fall to one half at a distance of fwhm / 2.
const std::vector<float> kPeak{0, 0, 1, 3, 5, 3, 1, 0, 0};
// Half height 2.5 is passed between x = 3 and 4 and between 6 and 7: fwhm 7 - 3 = 4.
constexpr float kFour = 2.7725887f / 16;

// C is the maximum less the lower mark: 5 - 0.5 = 4.5. A given constant replaces A but leaves C at
// 5. A line needs five points and a constant background three, so marks 4 and 6 fail with the
// first and pass with the second, and there the width walk still reaches 3 and 7, outside the
// marks. Of two equal maxima the first gives x0 = 8.
INSTANTIATE_TEST_SUITE_P(
    CellScope, PeakStarts,
    testing::Values(
        StartCase{"Linear", kPeak, 2, 0, 8, 0, true, 0, true, 2, 8, {0, 0, 5, kFour, 5}},
        StartCase{"MarksBetweenPoints", kPeak, 1.5f, 0, 7.5f, 0, true, 0, true, 2, 8, {0, 0, 5, kFour, 5}},
        StartCase{"BaseIsTheLowerMark", kPeak, 2, 1, 8, 0.5f, true, 0, true, 2, 8, {0.5f, 0, 4.5f, 2.7725887f / 16, 5}},
        StartCase{"HighFirstPointOutsideTheRange", {9, 0, 1, 3, 5, 3, 1, 0, 0}, 2, 0, 8, 0, true, 0, true, 2, 8,
                  {0, 0, 5, kFour, 5}},
        StartCase{"ConstantBackground", kPeak, 2, 0, 8, 0, false, 0.5f, true, 2, 8, {0.5f, 0, 5, kFour, 5}},
        // The walk to the right stops at the last point: fwhm 9 - 6 = 3.
        StartCase{"PeakRunsToTheEnd", {0, 0, 0, 0, 0, 1, 3, 5, 5}, 5, 0, 9, 0, true, 0, true, 5, 9,
                  {0, 0, 5, 2.7725887f / 9, 8}},
        StartCase{"RightMarkBeyondTheData", kPeak, 2, 0, 9.5f, 0, true, 0, false, 0, 0, {}},
        StartCase{"FewerPointsThanParameters", kPeak, 4, 0, 6, 0, true, 0, false, 0, 0, {}},
        StartCase{"ThreePointsForThreeParameters", kPeak, 4, 0, 6, 0, false, 0, true, 4, 6,
                  {0, 0, 5, 2.7725887f / 16, 5}}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// ---- fits of exact peaks

struct CurveData {
    std::vector<float> x, y;
};

// A + B x + C exp(-0.5 ((x - x0) / sigma)^2) at x = 0, 0.1, ..., 10.
CurveData Gaussian(float a, float b, float c, float x0, float sigma)
{
    CurveData d;
    for (int i = 0; i <= 100; ++i) {
        // Computed from i rather than summed up, so rounding errors do not accumulate and At can
        // find the point again.
        const double x = i * 0.1;
        d.x.push_back(static_cast<float>(x));
        d.y.push_back(static_cast<float>(a + b * x + c * std::exp(-0.5 * std::pow((x - x0) / sigma, 2))));
    }
    return d;
}

// Valid just for curves from Gaussian with x from 0 to 10: the index is x / 0.1, so x = 3 is point
// 30. Rounding absorbs the float error of the product.
float At(const CurveData& d, float x)
{
    const auto i = static_cast<std::size_t>(std::lround(x * 10));
    return d.y[i];
}

struct FitCase {
    std::string name;
    float a, b, c, x0, sigma;
    bool linear;
    float constant;
};

class ExactPeaks : public testing::TestWithParam<FitCase> {};

TEST_P(ExactPeaks, ParametersComeBack)
{
    const FitCase& f = GetParam();
    const CurveData d = Gaussian(f.a, f.b, f.c, f.x0, f.sigma);
    // The marks lie on the curve at least four sigma from the centre, so they practically show the
    // background: for OnALine the peak adds 5 exp(-8), about 0.002, to the 1.3 at x = 3.
    const PeakStart start = PeakStartValues(d.x, d.y, 3, At(d, 3), 7, At(d, 7), f.linear, f.constant);
    ASSERT_TRUE(start.ok) << start.problem;
    ConsoleCapture console;
    const PeakResult r = FitMarkedPeak(d.x, d.y, start, f.linear);
    ASSERT_TRUE(r.fitted) << console.Screen();
    EXPECT_NEAR(r.a[0], f.a, 2e-3f);
    EXPECT_NEAR(r.a[1], f.b, 2e-4f);
    EXPECT_NEAR(r.a[2], f.c, 2e-3f);
    EXPECT_NEAR(r.a[4], f.x0, 1e-4f);
    EXPECT_NEAR(r.sigma, f.sigma, 1e-4f);
    EXPECT_LE(r.iterations, 200);
}

// ConstantKnown passes the true background 1 as its constant; otherwise the other parameters could
// not come back within the tolerances.
INSTANTIATE_TEST_SUITE_P(CellScope, ExactPeaks,
                         testing::Values(FitCase{"OnALine", 1, 0.1f, 5, 5, 0.5f, true, 0},
                                         FitCase{"NarrowOnAFlatBackground", 2, 0, 3, 4.8f, 0.3f, true, 0},
                                         FitCase{"ConstantKnown", 1, 0, 5, 5, 0.5f, false, 1}),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// The constant 0.75 differs from the true background 1 on purpose. A fit that moved A or B would
// drift towards the data, so both are compared exactly.
TEST(ExactPeaks, ConstantBackgroundKeepsAAndB)
{
    const CurveData d = Gaussian(1, 0, 5, 5, 0.5f);
    const PeakStart start = PeakStartValues(d.x, d.y, 3, At(d, 3), 7, At(d, 7), false, 0.75f);
    ConsoleCapture console;
    const PeakResult r = FitMarkedPeak(d.x, d.y, start, false);
    ASSERT_TRUE(r.fitted);
    EXPECT_EQ(r.a[0], 0.75f);
    EXPECT_EQ(r.a[1], 0.0f);
}

TEST(PeakResultLines, Layout)
{
    PeakResult r;
    r.iterations = 7;
    r.chisq = 0.5f;
    // The fourth value, k = 2 = 1 / (2 * 0.5^2), gets no line of its own; the last line shows
    // sigma instead.
    r.a = {1, -2, 300, 2, 5.25f};
    r.sigma = 0.5f;
    const std::vector<std::string> lines = PeakResultLines(r);
    ASSERT_EQ(lines.size(), 6u);
    // G14.5: F10.d with 5 significant digits and four blanks for values from 0.1 to 1e5.
    EXPECT_EQ(lines[0], std::string(" Iterations: ") + "   7" + " chi^2: " + "   0.50000" + "    ");
    EXPECT_EQ(lines[1], std::string(" A     = ") + "    1.0000" + "    ");
    EXPECT_EQ(lines[2], std::string(" B     = ") + "   -2.0000" + "    ");
    EXPECT_EQ(lines[3], std::string(" C     = ") + "    300.00" + "    ");
    EXPECT_EQ(lines[4], std::string(" x0    = ") + "    5.2500" + "    ");
    EXPECT_EQ(lines[5], std::string(" sigma = ") + "   0.50000" + "    ");
}

// ---- the marking dialogue

struct Dialogue {
    std::string screen, output;
    // Tells an empty output file from one that was not created.
    bool outputExists = false;
    std::vector<std::string> log;
};

// Runs one complete dialogue on the peak 1 + 0.1 x + 5 exp(...) centred at 5. DIR in the answers
// stands for the temporary directory, whose path is not known before the run. Screen, file and log
// are copied into the result because the directory and the console are local to this function.
Dialogue RunFit(const std::deque<CursorRead>& reads, const std::string& answers, bool cursor = true,
                const std::string& curveName = "")
{
    RecordingGraphics::Script script;
    script.cursor = reads;
    // Without this answer the device counts as one that has no cursor.
    if (cursor) script.info["CURSOR"] = {"YES"};
    RecordingGraphics& g = UseRecording(script);
    Scene scene;
    scene.screenId = g.Open("/xw");
    TempDirectory dir;
    scene.curveName = curveName.empty() ? std::string() : (dir / curveName).string();
    // The known content lets a test see whether the dialogue has overwritten the curve file.
    if (!curveName.empty()) dir.Write(curveName, "x\n");
    const CurveData d = Gaussian(1, 0.1f, 5, 5, 0.5f);
    Dialogue result;
    {
        std::string keyboard = answers;
        for (std::size_t at; (at = keyboard.find("DIR")) != std::string::npos;) keyboard.replace(at, 3, dir.path().string());
        // The inner block ends the capture before the output file is examined.
        ConsoleCapture console(keyboard);
        FitPeak(scene, d.x, d.y);
        result.screen = console.Screen();
    }
    result.outputExists = std::filesystem::exists(dir / "fit.dat");
    if (result.outputExists) result.output = dir.Read("fit.dat");
    result.log = g.log;
    return result;
}

CursorRead Key(float x, char key, float y = 1) { return CursorRead{true, x, y, key}; }

// The search resumes one character after a hit, so overlapping hits count too: "aa" occurs twice
// in "aaa".
int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PeakFitDialogue, MarksFitSaveAndEnd)
{
    // The first '2' has no left mark yet, the '2' at 2 lies left of the mark at 3, and 'q' is no
    // command here. At the save question 'x' is passed over, 'y' saves the first fit and 'N' drops
    // the second. The typed name gets the ending .dat, and T chooses the linear background.
    const Dialogue r = RunFit({Key(6, '2'), Key(3, '1', 1.3f), Key(2, '2'), Key(3.5f, 'q'), Key(7, '2', 1.7f),
                               Key(0, 'x'), Key(0, 'y'), Key(3, '1', 1.3f), Key(7, '2', 1.7f), Key(0, 'N'),
                               Key(0, 'E')},
                              "DIR/fit\nT\n");
    // "2" before "1" and a right mark left of the left one do nothing: two fits.
    EXPECT_EQ(Occurrences(r.screen, " Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)\n"), 2) << r.screen;
    EXPECT_EQ(Occurrences(r.screen, " Iterations: "), 2);
    ASSERT_TRUE(r.outputExists);
    // One block saved: an empty line, the fit line and six result lines.
    std::istringstream lines(r.output);
    std::vector<std::string> saved;
    for (std::string line; std::getline(lines, line);) saved.push_back(line);
    ASSERT_EQ(saved.size(), 8u) << r.output;
    EXPECT_EQ(saved[0], "");
    EXPECT_EQ(saved[1], " Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)");
    // The labels, such as " A     = ", are nine characters long, so the number starts at index 9.
    // Entries 3 to 7 are A, B, C, x0 and sigma.
    const auto value = [&](std::size_t i) { return std::stof(saved[i].substr(9)); };
    EXPECT_NEAR(value(3), 1.0f, 2e-3f);
    EXPECT_NEAR(value(4), 0.1f, 2e-4f);
    EXPECT_NEAR(value(5), 5.0f, 2e-3f);
    EXPECT_NEAR(value(6), 5.0f, 1e-4f);
    EXPECT_NEAR(value(7), 0.5f, 1e-4f);
    // The fitted function from the left to the right mark and the prompts below the frame.
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "Function 200 3 7"), r.log.end());
    const auto prompt = std::find_if(r.log.begin(), r.log.end(),
                                     [](const std::string& l) { return l.find("[Save this fit: [y/n]") != std::string::npos; });
    EXPECT_NE(prompt, r.log.end());
}

TEST(PeakFitDialogue, WithoutACursorNothingIsAsked)
{
    const Dialogue r = RunFit({}, "DIR/fit\nT\n", false);
    EXPECT_NE(r.screen.find(" RFIT needs the graphics window's cursor\n"), std::string::npos);
    EXPECT_EQ(r.screen.find("Parameter output filename"), std::string::npos);
    EXPECT_FALSE(r.outputExists);
}

TEST(PeakFitDialogue, OutputMayNotReplaceTheCurveFile)
{
    // The answer DIR/fit becomes DIR/fit.dat, the very file that holds the curve, and its content
    // must survive.
    const Dialogue r = RunFit({Key(0, 'e')}, "DIR/fit\nT\n", true, "fit.dat");
    EXPECT_NE(r.screen.find("would replace the curve file"), std::string::npos) << r.screen;
    EXPECT_EQ(r.output, "x\n");
}

TEST(PeakFitDialogue, OutputThatCannotBeCreated)
{
    const Dialogue r = RunFit({Key(0, 'e')}, "DIR/no/such/fit\nT\n");
    EXPECT_NE(r.screen.find("Cannot create the fit output file"), std::string::npos) << r.screen;
    // The dialogue stops before it asks for marks.
    EXPECT_EQ(r.screen.find("Mark"), std::string::npos);
}

// A saved fit that cannot be written ends the run (its message names the file); the device
// behind the link stays.
TEST(PeakFitDialogue, SavedFitOnAFullDeviceEndsTheRun)
{
    TempDirectory full;
    // /dev/full can be opened but refuses data with "no space left", so the failure comes at the
    // saving and not at the creation.
    std::filesystem::create_symlink("/dev/full", full / "fit.dat");
    const int status = ProgramEndStatus([&] {
        RunFit({Key(3, '1', 1.3f), Key(7, '2', 1.7f), Key(0, 'y'), Key(0, 'E')}, (full / "fit").string() + "\nT\n");
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(full / "fit.dat"));
    // The link must still lead to the device: a clean-up that removed the output, or put a regular
    // file in its place, would fail here.
    EXPECT_TRUE(std::filesystem::is_character_file(full / "fit.dat"));
}

TEST(PeakFitDialogue, MarksOutsideTheCurveIgnored)
{
    // The curve covers x from 0 to 10, so -1 and 11 are refused. The accepted mark at 3 alone
    // starts no fit. F followed by 1 chooses a constant background of 1.
    const Dialogue r = RunFit({Key(-1, '1'), Key(3, '1'), Key(11, '2'), Key(0, 'e')}, "DIR/fit\nF\n1\n");
    EXPECT_EQ(Occurrences(r.screen, "Mark outside the curve's x range ignored"), 2) << r.screen;
    EXPECT_EQ(r.screen.find("Fitting f="), std::string::npos);
    ASSERT_TRUE(r.outputExists);
    // The file is created when it is named, before a fit is saved, so it exists and is empty.
    EXPECT_EQ(r.output, "");
}

TEST(PeakFitDialogue, CursorLostEndsTheFit)
{
    // The script runs dry after the left mark; the failed read must end the dialogue with a
    // message.
    const Dialogue r = RunFit({Key(3, '1')}, "DIR/fit\nT\n");
    EXPECT_NE(r.screen.find("The graphics cursor could not be read"), std::string::npos);
}

}  // namespace
