#pragma once
// In-process runs of the plot programs: a fresh directory, the keyboard from a text, the
// screen in a file, a recording graphics device and a quiet window run time.
#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/ErrorStopHook.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/Graphics.h"
#include "platform/WindowRunTime.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

class QuietRunTime : public ConsoleWindowRunTime {
public:
    explicit QuietRunTime(std::FILE* sink) : ConsoleWindowRunTime(stdin, sink, false) {}
    int tiles = 0;
    std::vector<Colour> backgrounds;
    void TileWindows() override { ++tiles; }
    void SetActiveWindowBackground(Colour c) override { backgrounds.push_back(c); }
};

class PlotProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        char buffer[4096];
        previous_ = ::getcwd(buffer, sizeof buffer);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        sink_ = std::tmpfile();
        auto runTime = std::make_unique<QuietRunTime>(sink_);
        runTime_ = runTime.get();
        SetWindowRunTime(std::move(runTime));
        windowed::SelectBuild(windowed::Build::Standard);
        Identity() = ProgramIdentity{};
        SetCommandLine({"CurveViewer"});
        PlotFrame() = PlotFrameState{};
    }
    void TearDown() override
    {
        console_.reset();
        CloseAllUnits();
        SetGraphics(nullptr);
        SetGraphicsConsole(nullptr);
        SetWindowRunTime(nullptr);
        SetErrorStopHandler(nullptr);
        Settings() = LibrarySettings{};
        Identity() = ProgramIdentity{};
        SetCommandLine({});
        PlotFrame() = PlotFrameState{};
        std::fclose(sink_);
        ASSERT_EQ(::chdir(previous_.c_str()), 0);
    }

    // Puts a recording device in place and the keyboard text on unit 5.
    RecordingGraphics& Prepare(const std::string& keyboard, RecordingGraphics::Script script = {})
    {
        auto graphics = std::make_unique<RecordingGraphics>(std::move(script));
        graphics_ = graphics.get();
        SetGraphics(std::move(graphics));
        console_ = std::make_unique<ConsoleCapture>(keyboard);
        UseUnitsForGraphicsConsole();
        return *graphics_;
    }

    // Runs the body to its end and returns the exit status.
    template <class F>
    int Run(F body)
    {
        ScopedEnvironment batch("HVZPBATCH", "TRUE");
        return ProgramEndStatus(body);
    }

    std::string Screen() const { return console_->Screen(); }

    // Index of the first log line at or after `from` that starts with `prefix`; npos if none.
    std::size_t Find(const std::string& prefix, std::size_t from = 0) const
    {
        const auto& log = graphics_->log;
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        return std::string::npos;
    }
    std::size_t Count(const std::string& prefix) const
    {
        return static_cast<std::size_t>(std::count_if(graphics_->log.begin(), graphics_->log.end(),
                                                      [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    TempDirectory dir_;
    QuietRunTime* runTime_ = nullptr;
    RecordingGraphics* graphics_ = nullptr;
    std::unique_ptr<ConsoleCapture> console_;

private:
    std::string previous_;
    std::FILE* sink_ = nullptr;
};
