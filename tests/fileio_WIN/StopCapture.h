#pragma once
// In-process observation of the error stop: the screen unit goes to a file and the log unit
// is set apart from it, so ErrorStop writes its message and ends (by throwing ProgramEnd)
// without waiting for an answer.
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>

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
