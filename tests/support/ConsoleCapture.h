#pragma once
// In-process observation of the console: ConsoleCapture binds the keyboard and the screen
// units to files for one test, so that a pause or an error stop reads the given keyboard
// lines and its messages can be checked; CaptureStop runs a body that may end the program
// (with the log unit set apart, so the error stop does not wait) and returns what it wrote.
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>

class ConsoleCapture {
public:
    explicit ConsoleCapture(const std::string& keyboard = "")
    {
        directory_.Write("keyboard.txt", keyboard);
        OpenUnit(kKeyboardUnit, (directory_ / "keyboard.txt").string(), OpenMode::ReadOld);
        OpenUnit(kScreenUnit, (directory_ / "screen.txt").string(), OpenMode::WriteReplace);
    }
    ~ConsoleCapture()
    {
        CloseUnit(kKeyboardUnit);
        CloseUnit(kScreenUnit);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Screen() const
    {
        FlushUnit(kScreenUnit);
        return directory_.Read("screen.txt");
    }

private:
    TempDirectory directory_;
};

// Runs the call and returns the exit status of the program end it causes (-1 when none).
template <class F>
int ProgramEndStatus(F&& call)
{
    try {
        call();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}
struct StopResult {
    bool stopped = false;
    int status = 0;
    std::string output;  // what was written on the screen
};

template <class F>
StopResult CaptureStop(const TempDirectory& directory, F&& body)
{
    LibrarySettings& settings = Settings();
    const int savedLog = settings.logUnit;
    settings.logUnit = 99;
    const std::string path = (directory / ".screen").string();
    OpenUnit(kScreenUnit, path, OpenMode::WriteReplace);
    StopResult result;
    try {
        body();
    } catch (const ProgramEnd& end) {
        result.stopped = true;
        result.status = end.status;
    }
    CloseUnit(kScreenUnit);
    settings.logUnit = savedLog;
    result.output = ReadWholeFile(path);
    return result;
}

// Sets (or, with no value, removes) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) ::setenv(name_.c_str(), value->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnvironment()
    {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
