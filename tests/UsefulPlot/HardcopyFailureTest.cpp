// A hardcopy picture that cannot be written ends every viewer at once: the device's line
// naming the file, the device error, status 1, every device closed and nothing drawn or asked
// after the failed close.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "UsefulPlot/BankViewer.h"
#include "UsefulPlot/CurveViewer.h"
#include "UsefulPlot/FactorViewer.h"
#include "UsefulPlot/ReducedViewer.h"

#include <functional>

namespace {

constexpr const char* kFailure = " Error writing file pic.png (No space left on device)";

struct FailureCase {
    const char* name;
    std::function<void(const TempDirectory&)> files;
    std::function<void()> program;
    bool older;                // the older build of the library
    const char* keyboard;      // up to the hardcopy device, which is opened with "?"
    const char* question;      // asked this many times: never again after the failed close
    int asked;
};

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Blocks of y = b at x = 1, 6.2 and 11.4.
std::vector<Spectrum> Banks(int blocks)
{
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= blocks; ++b) spectra.push_back(FlatSpectrum(1.0f, 11.4f, static_cast<float>(b)));
    return spectra;
}

class UnwritablePicture : public PlotProgramTest, public testing::WithParamInterface<FailureCase> {
protected:
    ScopedEnvironment device_{"PGPLOT_DEV", "/xw"};
    ScopedEnvironment format_{"HVZP_FORMAT", "TEXT"};
};

TEST_P(UnwritablePicture, EndsTheProgramWithTheFileNamedAndStatusOne)
{
    const FailureCase& c = GetParam();
    c.files(dir_);
    if (c.older) windowed::SelectBuild(windowed::Build::Older);
    RecordingGraphics::Script script;
    script.info["FILE"] = {"pic.png", "pic.png", "pic.png"};
    script.info["TYPE"] = {"PNG"};
    script.unwritable[2] = kFailure;
    Prepare(c.keyboard, script);
    EXPECT_EQ(Run(c.program), 1);

    const std::string screen = Screen();
    const auto failure = screen.find(std::string(kFailure) + "\n");
    ASSERT_NE(failure, std::string::npos) << screen;
    EXPECT_NE(screen.find("PGPLOT device error", failure), std::string::npos) << screen;
    EXPECT_EQ(Occurrences(screen, c.question), c.asked) << screen;
    // The failed close is the hardcopy's last call; then the end closes the screen.
    const auto close = Find("Close", Find("Open ?"));
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(std::vector<std::string>(graphics_->log.begin() + static_cast<long>(close), graphics_->log.end()),
              (std::vector<std::string>{"Close", "End"}));
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, UnwritablePicture,
    testing::Values(
        FailureCase{"CurveViewer",
                    [](const TempDirectory& dir) { dir.Write("three.grs", " PLOTS\n 3 1\n 1 1\n 2 2\n 3 3\n"); },
                    [] { RunCurveViewer(); }, false, "three.grs\nF\nT\nF\nF\n\n", "Change limits", 1},
        FailureCase{"BankViewerOnePosition",
                    [](const TempDirectory& dir) { WriteSpectra((dir / "bank.pre").string(), Banks(12)); },
                    [] { RunBankViewer(); }, false, "bank\nF\nT\nF\nF\n", "Change limits", 1},
        FailureCase{"BankViewerBetweenPositions",
                    [](const TempDirectory& dir) { WriteSpectra((dir / "bank.pre").string(), Banks(24)); },
                    [] { RunBankViewer(); }, false, "bank\n\nF\nT\n\nF\nF\n", "print position B", 0},
        FailureCase{"FactorViewer",
                    [](const TempDirectory& dir) {
                        for (const char* name : {"s.sq1", "s.sq2", "s.sq3"})
                            WriteSpectra((dir / name).string(), {FlatSpectrum(0.5f, 8.0f, 1.0f)});
                    },
                    [] { RunFactorViewer(); }, false, "s\nF\nT\nF\nF\n", "Change limits", 1},
        FailureCase{"ReducedViewer",
                    [](const TempDirectory& dir) {
                        WriteSpectra((dir / "r.fq").string(), {FlatSpectrum(0.5f, 8.0f, 1.0f)});
                    },
                    [] { RunReducedViewer(); }, true, "r\nT\nF\nT\nF\nF\n", "Change limits", 1}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace

namespace {

class PictureAtTheEnd : public PlotProgramTest, public testing::WithParamInterface<bool> {};

// A picture still open when the program ends is written by the end; when it cannot be, the
// normal end becomes the device error.
TEST_P(PictureAtTheEnd, ThatCannotBeWrittenTurnsTheNormalEndIntoTheDeviceError)
{
    const bool writable = GetParam();
    RecordingGraphics::Script script;
    if (!writable) script.unwritable[2] = kFailure;
    Prepare("", script);
    const int status = Run([] {
        CurrentGraphics().Open("/xw");
        CurrentGraphics().Open("pic.png/png");
        PlotFrame().devicesOpen = true;
        EndPlotProgram(" ");
    });
    EXPECT_EQ(status, writable ? 0 : 1);
    EXPECT_EQ(Screen().find(kFailure) != std::string::npos, !writable) << Screen();
    EXPECT_EQ(Screen().find("PGPLOT device error") != std::string::npos, !writable) << Screen();
    EXPECT_EQ(graphics_->log.back(), "End");
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, PictureAtTheEnd, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Written" : "CannotBeWritten";
                         });

}  // namespace
