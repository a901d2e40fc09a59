// The windowed build: start-up, end, window helpers, the data-file argument and the
// dialogue set-up, seen through a run time that records what it is asked to do, and whole
// runs of a small windowed program.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/ErrorStopHook.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/WindowRunTime.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

class RecordingRunTime : public WindowRunTime {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    ScreenSize screen;
    std::vector<WindowPlacement> placements;
    std::vector<std::string> frameTitles;
    int minimised = 0;
    TextWindowSettings textWindow{"Before", 7};
    std::vector<TextWindowSettings> configured;
    int refusals = 0;  // configurations still to be refused
    int maximised = 0;
    std::vector<std::pair<Colour, Colour>> colours;  // background, text
    int cleared = 0;
    std::vector<int> focused;
    std::vector<Box> boxes;
    int closedWithoutAsking = 0;
    std::vector<FileDialogRequest> dialogs;
    FileDialogResult dialogAnswer;

    ScreenSize Screen() const override { return screen; }
    void PlaceFrame(const WindowPlacement& p) override { placements.push_back(p); }
    void TitleFrame(std::string_view title) override { frameTitles.emplace_back(title); }
    void MinimiseFrame() override { ++minimised; }
    TextWindowSettings TextWindow() const override { return textWindow; }
    bool ConfigureTextWindow(const TextWindowSettings& s) override
    {
        configured.push_back(s);
        if (refusals > 0) {
            --refusals;
            return false;
        }
        textWindow = s;
        return true;
    }
    void MaximiseTextWindow() override { ++maximised; }
    void SetTextColours(Colour background, Colour text) override { colours.emplace_back(background, text); }
    void ClearTextWindow() override { ++cleared; }
    void ShowTextCursor(bool) override {}
    int FocusUnit(int unit) override
    {
        focused.push_back(unit);
        return unit == 6 ? 0 : -1;
    }
    int InquireFocusUnit(int& unit) const override
    {
        unit = focused.empty() ? 6 : focused.back();
        return 0;
    }
    void ShowMessageBox(std::string_view text, std::string_view caption) override
    {
        boxes.push_back({std::string(text), std::string(caption)});
    }
    void CloseWithoutAsking() override { ++closedWithoutAsking; }
    FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) override
    {
        dialogs.push_back(request);
        return dialogAnswer;
    }
};

bool IsWhiteOnBlack(const std::pair<Colour, Colour>& c)
{
    return c.first.red == 0 && c.first.green == 0 && c.first.blue == 0 && c.second.red == 255 &&
           c.second.green == 255 && c.second.blue == 255;
}
bool IsBlackOnWhite(const std::pair<Colour, Colour>& c)
{
    return c.first.red == 255 && c.first.green == 255 && c.first.blue == 255 && c.second.red == 0 &&
           c.second.green == 0 && c.second.blue == 0;
}

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Each test runs in a fresh directory with the suite's variables cleared, a recording run
// time in place and a program called Demo, version 2.4, in /opt/hvzp/bin.
class WindowedBuild : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            saved_[name] = Variable(name);
            if (std::string_view(name) != "PATH") ::unsetenv(name);
        }
        char buffer[4096];
        previousDirectory_ = ::getcwd(buffer, sizeof buffer);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        auto recorder = std::make_unique<RecordingRunTime>();
        runTime_ = recorder.get();
        SetWindowRunTime(std::move(recorder));
        windowed::SelectBuild(windowed::Build::Standard);
        Identity() = ProgramIdentity{};
        Identity().programTitle = "Demo";
        Identity().programVersion = "2.4";
        SetCommandLine({"/opt/hvzp/bin/Demo"});
        screen_ = (dir_ / ".screen").string();
        ASSERT_EQ(OpenUnit(kScreenUnit, screen_, OpenMode::WriteReplace), 0);
    }

    void TearDown() override
    {
        // A test may have chosen the older build, which the calibration and spectrum readers
        // of later tests would follow.
        windowed::SelectBuild(windowed::Build::Standard);
        CloseAllUnits();
        SetWindowRunTime(nullptr);
        SetErrorStopHandler(nullptr);
        Settings() = LibrarySettings{};
        Identity() = ProgramIdentity{};
        SetCommandLine({});
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        ASSERT_EQ(::chdir(previousDirectory_.c_str()), 0);
    }

    // What the program wrote on the screen since the last call.
    std::string Output()
    {
        FlushUnit(kScreenUnit);
        const std::string text = ReadWholeFile(screen_);
        const std::string fresh = text.substr(std::min(seen_, text.size()));
        seen_ = text.size();
        return fresh;
    }

    // The exit status of the end that `run` must reach.
    template <class F>
    int EndStatus(F run)
    {
        try {
            run();
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    std::string CurrentDirectory()
    {
        char buffer[4096];
        return ::getcwd(buffer, sizeof buffer) ? buffer : "";
    }

    static constexpr const char* kVariables[] = {
        "LOCDIR",    "locdir",     "PGPLOT_DEV", "PGPLOT_FONT",     "OPENBROWSE", "HVZPBATCH",
        "PROMPTPRM", "FOO",        "AFTER",      "HVZP_TABLES",     "PATH",       "LD_PRELOAD",
        "LD_LIBRARY_PATH", "PYTHONPATH",
    };
    TempDirectory dir_;
    RecordingRunTime* runTime_ = nullptr;

private:
    std::string screen_;
    std::size_t seen_ = 0;
    std::string previousDirectory_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// ---- start-up ----

TEST_F(WindowedBuild, TheFrameIsPlacedFromTheScreenSize)
{
    runTime_->screen = {1024, 768};
    windowed::StartProgram();
    ASSERT_EQ(runTime_->placements.size(), 1u);
    const WindowPlacement& p = runTime_->placements[0];
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 15);
    EXPECT_EQ(p.width, 922);
    EXPECT_EQ(p.height, 691);
}

struct StartCase {
    const char* name;
    const char* locdir;      // null: undefined
    const char* device;      // PGPLOT_DEV before the start, null: undefined
    const char* settings;    // the settings file; "@" stands for the current directory
    const char* deviceAfter; // null: undefined
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartProgramSettings : public WindowedBuild, public testing::WithParamInterface<StartCase> {};

TEST_P(StartProgramSettings, NameTheSettingsFileAndGiveAProgramStartedAloneAWindow)
{
    const StartCase& c = GetParam();
    if (c.locdir) ::setenv("LOCDIR", c.locdir, 1);
    if (c.device) ::setenv("PGPLOT_DEV", c.device, 1);
    windowed::StartProgram();
    std::string expected = c.settings;
    if (expected.starts_with("@")) expected = CurrentDirectory() + expected.substr(1);
    EXPECT_EQ(Identity().settingsFile, expected);
    EXPECT_EQ(Variable("PGPLOT_DEV"), c.deviceAfter ? std::optional<std::string>(c.deviceAfter) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartProgramSettings,
    testing::Values(
        StartCase{"LaunchedWithTrailingSeparator", "/home/u/hvzp/", nullptr, "/home/u/hvzp/Demo.ini", nullptr},
        StartCase{"LaunchedDirectoryIsCutAtItsLastSeparator", "/home/u/hvzp", nullptr, "/home/u/Demo.ini", nullptr},
        StartCase{"LaunchedWithBackslashes", "C:\\hvzp\\work\\", nullptr, "C:/hvzp/work/Demo.ini", nullptr},
        StartCase{"LaunchedWithoutSeparatorStaysInTheCurrentDirectory", "hvzp", nullptr, "Demo.ini", nullptr},
        StartCase{"LaunchedFromTheRoot", "/hvzp", nullptr, "/Demo.ini", nullptr},
        StartCase{"LaunchedKeepsTheDevice", "/home/u/", "/CPS", "/home/u/Demo.ini", "/CPS"},
        StartCase{"AloneGetsTheWindowDevice", nullptr, nullptr, "@/Demo.ini", "/xw"},
        StartCase{"AloneKeepsItsDevice", nullptr, "/PS", "@/Demo.ini", "/PS"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(WindowedBuild, TheSettingsFileIsNotCutInALongDirectory)
{
    const fs::path deep = dir_.path() / std::string(100, 'd') / std::string(100, 'e');
    fs::create_directories(deep);
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    windowed::StartProgram();
    const std::string expected = CurrentDirectory() + "/Demo.ini";
    EXPECT_GT(expected.size(), 200u);
    EXPECT_EQ(Identity().settingsFile, expected);
}

TEST_F(WindowedBuild, OnlyOpenBrowseExactlyTrueSetsTheBrowseFlag)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"TRUE", true}, {"TRUE   ", true}, {"true", false}, {" TRUE", false}, {"YES", false},
    };
    for (const auto& [value, expected] : cases) {
        if (value) ::setenv("OPENBROWSE", value, 1);
        else ::unsetenv("OPENBROWSE");
        Settings().browseFlag = !expected;
        windowed::StartProgram();
        EXPECT_EQ(Settings().browseFlag, expected) << (value ? value : "(undefined)");
    }
    windowed::SelectBuild(windowed::Build::Older);
    ::setenv("OPENBROWSE", "TRUE", 1);
    windowed::StartProgram();
    EXPECT_FALSE(Settings().browseFlag);
}

TEST_F(WindowedBuild, TheWindowsAreTitledAndColouredAsTheProgramAsks)
{
    const std::string longTitle = "A" + std::string(58, 'b') + "Z" + std::string(40, 'c');  // 100 characters
    Identity().programTitle = longTitle + "   ";
    runTime_->refusals = 1;
    windowed::StartProgram();
    ASSERT_EQ(runTime_->frameTitles.size(), 1u);
    EXPECT_EQ(runTime_->frameTitles[0], longTitle.substr(0, 49));
    ASSERT_EQ(runTime_->configured.size(), 2u);  // refused once, applied again
    EXPECT_EQ(runTime_->configured[1].title, longTitle.substr(0, 79));
    EXPECT_EQ(runTime_->configured[1].mode, 128);
    EXPECT_EQ(runTime_->maximised, 1);
    ASSERT_EQ(runTime_->colours.size(), 1u);
    EXPECT_TRUE(IsBlackOnWhite(runTime_->colours[0]));
    EXPECT_EQ(runTime_->cleared, 1);

    // CellScope's choice: white on black, the text window as it is.
    Settings().whiteBackground = false;
    Settings().maximiseText = false;
    Identity().programTitle = "CellScope";
    windowed::StartProgram();
    EXPECT_EQ(runTime_->maximised, 1);
    EXPECT_TRUE(IsWhiteOnBlack(runTime_->colours.back()));

    // The older build sets only the title and leaves the run time's mode alone.
    windowed::SelectBuild(windowed::Build::Older);
    runTime_->textWindow.mode = 7;
    Identity().programTitle = "ReducedViewer";
    windowed::StartProgram();
    EXPECT_EQ(runTime_->configured.back().title, "ReducedViewer");
    EXPECT_EQ(runTime_->configured.back().mode, 7);
}

TEST_F(WindowedBuild, TheBuildStartsWithTheWindowedSettings)
{
    Settings().browseFlag = true;
    Settings().batchRun = true;
    windowed::SelectBuild(windowed::Build::Standard);
    const LibrarySettings& s = Settings();
    EXPECT_TRUE(s.whiteBackground);
    EXPECT_TRUE(s.maximiseText);
    EXPECT_FALSE(s.browseFlag);
    EXPECT_FALSE(s.batchRun);
    EXPECT_EQ(s.logUnit, 6);
    EXPECT_EQ(s.screenUnit, 6);
    EXPECT_NE(CurrentErrorStopHandler(), nullptr);
}

// ---- the end ----

struct EndCase {
    const char* name;
    const char* batch;  // HVZPBATCH, null: undefined
    const char* message;
    bool box;
    int status;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WindowedEnd : public WindowedBuild, public testing::WithParamInterface<EndCase> {};

TEST_P(WindowedEnd, ShowsTheMessageOutsideABatchRunAndExitsByTheKindOfEnd)
{
    const EndCase& c = GetParam();
    if (c.batch) ::setenv("HVZPBATCH", c.batch, 1);
    EXPECT_EQ(EndStatus([&] { windowed::ErrorStop(c.message); }), c.status);
    EXPECT_EQ(Output(), " " + std::string(c.message) + "\n");
    if (c.box) {
        ASSERT_EQ(runTime_->boxes.size(), 1u);
        EXPECT_EQ(runTime_->boxes[0].text, std::string(c.message) == " " ? "" : c.message);
        EXPECT_EQ(runTime_->boxes[0].caption, "Demo");
    } else {
        EXPECT_TRUE(runTime_->boxes.empty());
    }
    EXPECT_EQ(Settings().batchRun, c.batch != nullptr && *c.batch != '\0');
    EXPECT_EQ(runTime_->closedWithoutAsking, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowedEnd,
    testing::Values(EndCase{"Interactive", nullptr, "Program finished", true, 0},
                    EndCase{"CommandFile", "TRUE", "Normal end", false, 0},
                    EndCase{"BatchFalse", "FALSE", " ", true, 0},
                    EndCase{"BatchFalseWithTrailingBlanks", "FALSE  ", "", true, 0},
                    EndCase{"BatchLowerCaseFalse", "false", "Program finished", false, 0},
                    EndCase{"BatchLeadingBlankFalse", " FALSE", "Program finished", false, 0},
                    EndCase{"BatchOtherWord", "yes", "Normal end", false, 0},
                    EndCase{"NormalEndMessage", nullptr, "Demo normal end", true, 0},
                    EndCase{"ViewerExit", nullptr, "EXIT Demo", true, 0},
                    EndCase{"FatalInteractive", nullptr, "Cannot open run12.raw", true, 1},
                    EndCase{"FatalInBatch", "TRUE", "Error reading initialisation file", false, 1},
                    EndCase{"FinishedIsNotAPrefix", nullptr, "Program finished early: no data", true, 1},
                    EndCase{"LetterCaseCounts", nullptr, "program finished", true, 1}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(WindowedBuild, ALongMessageIsWholeInTheTextWindowAndCutInTheBox)
{
    std::string message;
    for (int i = 0; i < 15; ++i) message += "message" + std::to_string(i % 10) + "..";  // 10 characters each
    ASSERT_EQ(message.size(), 150u);
    Identity().programTitle = std::string(120, 't');
    EXPECT_EQ(EndStatus([&] { windowed::ErrorStop(message); }), 1);
    EXPECT_EQ(Output(), " " + message + "\n");
    ASSERT_EQ(runTime_->boxes.size(), 1u);
    EXPECT_EQ(runTime_->boxes[0].text, message.substr(0, 99));
    EXPECT_EQ(runTime_->boxes[0].caption, std::string(99, 't'));
}

TEST_F(WindowedBuild, AnExplicitStatusAndTheLibrarysFatalErrorsTakeTheWindowedEnd)
{
    EXPECT_EQ(EndStatus([] { windowed::ErrorStop("Program finished", 3); }), 3);
    ErrorStopHandler handler = CurrentErrorStopHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(EndStatus([&] { handler("Error reading parameter file", 1); }), 1);
    ASSERT_EQ(runTime_->boxes.size(), 2u);
    EXPECT_EQ(runTime_->boxes[1].text, "Error reading parameter file");
    EXPECT_EQ(Output(), " Program finished\n Error reading parameter file\n");
}

TEST_F(WindowedBuild, NormalEndNamesTheProgram)
{
    Identity().programTitle = "RawGather   ";
    EXPECT_EQ(EndStatus([] { windowed::NormalEnd(); }), 0);
    ASSERT_EQ(runTime_->boxes.size(), 1u);
    EXPECT_EQ(runTime_->boxes[0].text, "RawGather normal end");
}

TEST_F(WindowedBuild, NothingIsWrittenOnAClosedLogUnit)
{
    Settings().logUnit = 40;
    EXPECT_EQ(EndStatus([] { windowed::ErrorStop("Cannot read"); }), 1);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(runTime_->boxes.size(), 1u);
}

// ---- helpers ----

TEST(WindowedHelpers, TrimmedLengthCountsATrailingTab)
{
    const std::pair<std::string, int> cases[] = {
        {"", 0}, {"    ", 0}, {"ab  ", 2}, {"a\t", 2}, {"a\t  ", 2}, {"a\tb", 3}, {"\t", 1}, {"  x", 3},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(windowed::TrimmedLength(text), expected) << '"' << text << '"';
}

TEST(WindowedHelpers, LargestRealIsTheLargestFiniteFloat)
{
    const float largest = windowed::LargestReal();
    EXPECT_EQ(largest, 3.4028235e38f);
    EXPECT_TRUE(std::isinf(std::nextafter(largest, std::numeric_limits<float>::infinity())));
}

TEST_F(WindowedBuild, ClearScreenRetitlesAndRecoloursWithoutClearing)
{
    runTime_->textWindow = {"Old", 128};
    windowed::ClearScreen("New title   ");
    EXPECT_EQ(runTime_->textWindow.title, "New title");
    EXPECT_EQ(runTime_->textWindow.mode, 128);
    ASSERT_EQ(runTime_->colours.size(), 1u);
    EXPECT_TRUE(IsBlackOnWhite(runTime_->colours[0]));
    EXPECT_EQ(runTime_->cleared, 0);
}

TEST_F(WindowedBuild, FocusGoesThroughTheRunTime)
{
    EXPECT_EQ(windowed::FocusUnit(6), 0);
    EXPECT_EQ(windowed::FocusUnit(9), -1);
    int unit = 0;
    EXPECT_EQ(windowed::InquireFocusUnit(unit), 0);
    EXPECT_EQ(unit, 9);
}

TEST_F(WindowedBuild, QueryFileTimeFindsTheFirstMatchingFile)
{
    auto touch = [&](const std::string& name, std::time_t time) {
        dir_.Write(name, "x");
        utimbuf times{time, time};
        ASSERT_EQ(::utime((dir_ / name).c_str(), &times), 0);
    };
    touch("run2.raw", 1'700'000'000);
    touch("run1.raw", 1'500'000'000);
    touch("a[1].raw", 1'234'567'890);
    fs::create_directory(dir_ / "dir.raw");
    const std::pair<const char*, long long> cases[] = {
        {"run1.raw", 1'500'000'000}, {"run2.raw", 1'700'000'000}, {"run*.raw", 1'500'000'000},
        {"run?.raw", 1'500'000'000}, {"RUN2.RAW", 1'700'000'000}, {"a[1].raw", 1'234'567'890},
        {"run3.raw", 0},             {"dir.raw", 0},              {"", 0},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(windowed::QueryFileTime(name), expected) << name;
    EXPECT_EQ(windowed::QueryFileTime((dir_ / "run2.raw").string()), 1'700'000'000);
}

TEST_F(WindowedBuild, OpenWriteFixedReplacesTheFileUnderTheDefaultExtension)
{
    dir_.Write("table.out", "old contents\n");
    EXPECT_EQ(windowed::OpenWriteFixed(20, "table", ".out", 80), 0);
    WriteLine(20, "new");
    CloseUnit(20);
    EXPECT_EQ(dir_.Read("table.out"), "new\n");
    EXPECT_NE(windowed::OpenWriteFixed(20, "other", ".out", 0), 0);
    EXPECT_FALSE(dir_.Exists("other.out"));
}

TEST(WindowedHelpers, ProcessorClockCountsSecondsOfProcessorTime)
{
    auto processorSeconds = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
    auto burn = [&](double until) {
        volatile double x = 0;
        while (processorSeconds() < until) x = x + 1;
    };
    burn(0.05);
    int seed = 0;
    float start = -1;
    const double before = processorSeconds();
    windowed::processor_clock::SeedFromClock(seed, start);
    const double after = processorSeconds();
    EXPECT_EQ(seed % 2, 1);
    EXPECT_GT(seed, 0);
    EXPECT_GE(start, before - 0.01);  // seconds, not minutes: at least 0.05 here
    EXPECT_LE(start, after + 0.01);
    burn(after + 0.05);
    float elapsed = 0;
    const double now = processorSeconds();
    windowed::processor_clock::ElapsedMinutes(start, elapsed);
    EXPECT_NEAR(elapsed, now - before, 0.02);
}

// ---- the data-file argument ----

TEST_F(WindowedBuild, TheLogicalNameListSetsTheEnvironmentButNotTheLoader)
{
    const std::string path = Variable("PATH").value_or("");
    dir_.Write("KZQ_logicals.ini", "! settings of the suite\n"
                                   "  foo = bar baz  \n"
                                   "a line without the sign\n"
                                   "HVZP_TABLES=/opt/tables/\n"
                                   "path=/tmp/evil\n"
                                   "LD_PRELOAD=/tmp/evil.so\n"
                                   "ld_library_path=/tmp/lib\n"
                                   "PYTHONPATH=/tmp/py\n"
                                   "  EOF\n"
                                   "AFTER=1\n");
    SetCommandLine({"/opt/hvzp/bin/Demo", "run12"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(name, "run12");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Identity().dataFile, "run12");
    EXPECT_EQ(Variable("FOO"), "bar baz");
    EXPECT_EQ(Variable("HVZP_TABLES"), "/opt/tables/");
    EXPECT_EQ(Variable("AFTER"), std::nullopt);  // after EOF
    EXPECT_EQ(Variable("PATH"), path);
    EXPECT_EQ(Variable("LD_PRELOAD"), std::nullopt);
    EXPECT_EQ(Variable("LD_LIBRARY_PATH"), std::nullopt);
    EXPECT_EQ(Variable("PYTHONPATH"), std::nullopt);
    EXPECT_EQ(Variable("PGPLOT_DEV"), std::nullopt);  // the list takes the place of the defaults
    const std::string warnings = Output();
    for (const char* skipped : {"PATH", "LD_PRELOAD", "LD_LIBRARY_PATH", "PYTHONPATH"})
        EXPECT_NE(warnings.find(" KZQ_logicals.ini: " + std::string(skipped) +
                                " is not set, since it would change how programs are found or loaded\n"),
                  std::string::npos)
            << skipped;
    EXPECT_TRUE(Settings().browseFlag);
    ASSERT_FALSE(runTime_->configured.empty());
    EXPECT_EQ(runTime_->configured.back().title, "Demo Info");
    EXPECT_EQ(runTime_->configured.back().mode, 128);
    EXPECT_EQ(runTime_->focused.front(), 0);
}

TEST(LoaderVariables, ThoseThatChangeHowProgramsAreFoundOrLoaded)
{
    for (const char* name : {"PATH", "path", " LD_PRELOAD ", "LD_AUDIT", "LD_LIBRARY_PATH", "DYLD_INSERT_LIBRARIES",
                             "PYTHONPATH", "PERL5LIB", "BASH_ENV", "IFS", "GCONV_PATH", "NODE_OPTIONS"})
        EXPECT_TRUE(windowed::ChangesHowProgramsAreLoaded(name)) << name;
    for (const char* name : {"PGPLOT_DEV", "PGPLOT_FONT", "HVZP_TABLES", "HVZPBATCH", "LOCDIR", "WORKDIR", "PATHS",
                             "MYPATH", "HOME"})
        EXPECT_FALSE(windowed::ChangesHowProgramsAreLoaded(name)) << name;
}

TEST_F(WindowedBuild, TheListIsLookedForBesideTheProgramAndNotAtAllWhenLaunched)
{
    fs::create_directories(dir_ / "bin");
    dir_.Write("bin/KZQ_logicals.ini", "FOO=beside the program\n");
    SetCommandLine({(dir_ / "bin" / "Demo").string(), "run12"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(Variable("FOO"), "beside the program");

    ::unsetenv("FOO");
    ::setenv("LOCDIR", (dir_.path() / "").c_str(), 1);
    windowed::ReadArgument(name, length);
    EXPECT_EQ(Variable("FOO"), std::nullopt);
    EXPECT_EQ(Variable("PGPLOT_DEV"), std::nullopt);
}

TEST_F(WindowedBuild, ALineThatCannotBeSetEndsTheProgram)
{
    dir_.Write("KZQ_logicals.ini", "FOO=1\n=no name\n");
    SetCommandLine({"/opt/hvzp/bin/Demo", "run12"});
    std::string name;
    int length = 0;
    EXPECT_EQ(EndStatus([&] { windowed::ReadArgument(name, length); }), 1);
    ASSERT_EQ(runTime_->boxes.size(), 1u);
    EXPECT_EQ(runTime_->boxes[0].text, "Sorry, can't evaluate =no name");
}

TEST_F(WindowedBuild, WithoutAListTheFontAndTheWindowDeviceAreSet)
{
    ::setenv("PGPLOT_DEV", "/CPS", 1);
    fs::create_directories(dir_ / "bin");
    SetCommandLine({(dir_ / "bin" / "Demo").string(), "run12"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(Variable("PGPLOT_DEV"), "/xw");
    EXPECT_EQ(Variable("PGPLOT_FONT"), (dir_ / "bin" / "grfont.dat").string());

    dir_.Write("grfont.dat", "font");
    windowed::ReadArgument(name, length);
    EXPECT_EQ(Variable("PGPLOT_FONT"), CurrentDirectory() + "/grfont.dat");

    ::unsetenv("PGPLOT_FONT");
    ::unsetenv("PGPLOT_DEV");
    windowed::SelectBuild(windowed::Build::Older);
    windowed::ReadArgument(name, length);
    EXPECT_EQ(Variable("PGPLOT_FONT"), std::nullopt);
    EXPECT_EQ(Variable("PGPLOT_DEV"), "/xw");
}

TEST_F(WindowedBuild, ATemplateArgumentIsExpandedExceptInTheOlderBuild)
{
    ::setenv("LOCDIR", (dir_.path() / "").c_str(), 1);
    dir_.Write("template.dat", "rmax '1' ! cutoff\n");
    SetCommandLine({"/opt/hvzp/bin/Demo", "template", "expanded", "4.5"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(name, "expanded");
    EXPECT_EQ(length, 8);
    EXPECT_EQ(dir_.Read("expanded.dat"), "rmax 4.5 ! cutoff\n");

    windowed::SelectBuild(windowed::Build::Older);
    windowed::ReadArgument(name, length);
    EXPECT_EQ(name, "template");
}

TEST_F(WindowedBuild, TheChosenFileIsRememberedAndItsDirectoryBecomesCurrent)
{
    const std::string top = dir_.path().string();
    ::setenv("LOCDIR", (top + "/").c_str(), 1);
    fs::create_directories(dir_ / "runs");
    runTime_->dialogAnswer.chosen = true;
    runTime_->dialogAnswer.path = top + "/runs/run12.dat";
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(name, "run12");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Identity().dataFile, "run12");
    EXPECT_EQ(Identity().settingsFile, top + "/Demo.ini");
    EXPECT_EQ(dir_.Read("Demo.ini"), top + "/runs/run12.dat\n");
    EXPECT_TRUE(fs::equivalent(CurrentDirectory(), dir_ / "runs"));
    ASSERT_EQ(runTime_->dialogs.size(), 1u);
    const FileDialogRequest& first = runTime_->dialogs[0];
    EXPECT_EQ(first.title, "Select a file");
    EXPECT_EQ(first.initialDirectory, top + "/");
    EXPECT_EQ(first.initialName, "");
    EXPECT_EQ(first.defaultExtension, "dat");
    EXPECT_FALSE(first.mustExist);
    const std::vector<std::pair<std::string, std::string>> filters{{"Data Files(*.dat)", "*.dat"},
                                                                   {"All Files(*.*)", "*.*"}};
    EXPECT_EQ(first.filters, filters);

    // The next run starts where this one ended; the older build's dialog wants an existing file.
    windowed::SelectBuild(windowed::Build::Older);
    runTime_->dialogAnswer.path = top + "/runs/run13.dat";
    windowed::ReadArgument(name, length);
    ASSERT_EQ(runTime_->dialogs.size(), 2u);
    EXPECT_EQ(runTime_->dialogs[1].initialDirectory, top + "/runs/");
    EXPECT_EQ(runTime_->dialogs[1].initialName, "run12.dat");
    EXPECT_TRUE(runTime_->dialogs[1].mustExist);
    EXPECT_EQ(runTime_->dialogs[1].filters, filters);
    EXPECT_EQ(name, "run13");
    EXPECT_EQ(dir_.Read("Demo.ini"), top + "/runs/run13.dat\n");
}

TEST_F(WindowedBuild, NothingChosenIsANormalEndThatKeepsTheSettingsFile)
{
    const std::string top = dir_.path().string();
    ::setenv("LOCDIR", (top + "/").c_str(), 1);
    dir_.Write("Demo.ini", top + "/old.dat\n");
    runTime_->dialogAnswer.chosen = false;
    std::string name;
    int length = 0;
    EXPECT_EQ(EndStatus([&] { windowed::ReadArgument(name, length); }), 0);
    ASSERT_EQ(runTime_->boxes.size(), 1u);
    EXPECT_EQ(runTime_->boxes[0].text, "Program finished");
    EXPECT_EQ(dir_.Read("Demo.ini"), top + "/old.dat\n");
    EXPECT_TRUE(fs::equivalent(CurrentDirectory(), dir_.path()));
}

TEST_F(WindowedBuild, ACommandFileRunMinimisesTheFrameExceptInTheOlderBuild)
{
    ::setenv("HVZPBATCH", "TRUE", 1);
    SetCommandLine({"/opt/hvzp/bin/Demo", "run12"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(runTime_->minimised, 1);
    windowed::SelectBuild(windowed::Build::Older);
    runTime_->textWindow.mode = 7;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(runTime_->minimised, 1);
    EXPECT_FALSE(Settings().browseFlag);
    EXPECT_EQ(runTime_->configured.back().title, "Demo Info");
    EXPECT_EQ(runTime_->configured.back().mode, 7);
}

TEST_F(WindowedBuild, TheGatherBuildLowersThePriorityFirst)
{
    windowed::SelectBuild(windowed::Build::Gather);
    SetCommandLine({"/opt/hvzp/bin/Demo", "run12"});
    std::string name;
    int length = 0;
    windowed::ReadArgument(name, length);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), 19);
}

// ---- the dialogue set-up ----

TEST_F(WindowedBuild, TheDialogueReadsTheParameterFileNamedByTheArgument)
{
    dir_.Write("params.par", "3\n");
    SetCommandLine({"/opt/hvzp/bin/Demo", "params"});
    DialogueChannels channels;
    EXPECT_EQ(windowed::SetupDialogue(channels), 0);
    EXPECT_FALSE(channels.manual);
    EXPECT_EQ(channels.answerUnit, 11);
    EXPECT_EQ(channels.questionUnit, 12);
    int value = 0;
    EXPECT_EQ(ReadFree(channels.answerUnit, value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_NE(Output().find(" Reading parameters from \n params\n"), std::string::npos);
}

TEST_F(WindowedBuild, TheOlderDialogueAsksOnTheScreenWithTheExtensionGiven)
{
    windowed::SelectBuild(windowed::Build::Older);
    dir_.Write("input.dat", "7\n");
    SetCommandLine({"/opt/hvzp/bin/Demo", "input"});
    DialogueChannels channels;
    EXPECT_EQ(windowed::SetupDialogue(channels, "Input file", ".dat"), 0);
    EXPECT_FALSE(channels.manual);
    EXPECT_EQ(channels.answerUnit, 11);
    EXPECT_EQ(channels.questionUnit, 6);
    SetCommandLine({"/opt/hvzp/bin/Demo", "missing"});
    EXPECT_EQ(EndStatus([&] { windowed::SetupDialogue(channels); }), 1);
    EXPECT_EQ(runTime_->boxes.back().text, "Cannot open parameter file missing.par");
}

// ---- whole runs ----

struct RunCase {
    const char* name;
    const char* batch;  // "" leaves HVZPBATCH undefined
    const char* message;
    const char* box;  // the box as the console shows it, null: no box
    int status;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class WindowedRun : public testing::TestWithParam<RunCase> {};

const std::string kBanner = "\n"
                            "  *****************************************\n"
                            "   WindowedDemo 1.0\n"
                            "  *****************************************\n"
                            "\n";

TEST_P(WindowedRun, ShowsTheBannerAndEndsWithTheMessageAndTheStatus)
{
    const RunCase& c = GetParam();
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("WindowedDemo", {c.message}, "\n", dir.path(), {{"HVZPBATCH", c.batch}});
    std::string expected = kBanner + " " + c.message + "\n";
    if (c.box) expected += std::string(c.box) + "\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowedRun,
    testing::Values(RunCase{"FinishedInteractive", "", "Program finished", " [WindowedDemo] Program finished", 0},
                    RunCase{"NormalEndFromACommandFile", "TRUE", "Normal end", nullptr, 0},
                    RunCase{"BlankWithBatchFalse", "FALSE", " ", " [WindowedDemo]", 0},
                    RunCase{"FatalInteractive", "", "Cannot open run12.raw",
                            " [WindowedDemo] Cannot open run12.raw", 1},
                    RunCase{"FatalFromACommandFile", "TRUE", "Cannot open run12.raw", nullptr, 1}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(WindowedRun, ABlankVersionEndsTheTitleLineAfterTheNameAndOneBlank)
{
    TempDirectory dir;
    const ProgramRun run =
        RunBuiltProgram("WindowedDemo", {"Normal end", " "}, "", dir.path(), {{"HVZPBATCH", "TRUE"}});
    const auto lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "   WindowedDemo ");
    EXPECT_EQ(run.status, 0);
}

TEST(WindowedRun, OnATerminalTheBoxWaitsForEnterOutsideABatchRun)
{
    TempDirectory dir;
    const std::pair<const char*, bool> cases[] = {{nullptr, true}, {"FALSE", true}, {"TRUE", false}};
    for (const auto& [batch, waits] : cases) {
        std::map<std::string, std::string> environment;
        if (batch) environment["HVZPBATCH"] = batch;
        // ENTER typed on a terminal as standard input.
        const ProgramRun run =
            RunBuiltProgram("WindowedDemo", {"Program finished"}, "\n", dir.path(), environment, {.terminal = true});
        std::string expected = kBanner + " Program finished\n";
        if (waits) expected += " [WindowedDemo] Program finished\n Press ENTER to close > ";
        EXPECT_EQ(run.output, expected) << (batch ? batch : "(undefined)");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
