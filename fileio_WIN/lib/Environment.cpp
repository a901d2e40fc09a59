/*
 * Reads and sets environment variables as named values without regard to case, and supplies the
 * clock readings and the random seed of a run. GetLogical does the lookup for LogicalValue and
 * LogicalIsTrue, while SetLogical writes names in upper case, the spelling the lookup tries first.
 * The elapsed-time functions share one start point, fixed by the first reading in the process, so
 * SeedFromClock is to run before ElapsedMinutes, which subtracts the start it gave.
 */
#include "fileio_WIN/Environment.h"

#include "fileio_WIN/Text.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

extern char** environ;

namespace {
// The environment entry whose name matches without regard to case.
const char* FindVariable(std::string_view name)
{
    if (name.empty()) return nullptr;
    const std::string upper = UpperCased(name);
    // The upper-case spelling wins when several entries differ only in case; otherwise the scan
    // takes the first match in the environment's own order.
    if (const char* exact = std::getenv(upper.c_str())) return exact;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        if (EqualIgnoringCase(std::string_view(*e, eq - *e), name)) return eq + 1;
    }
    return nullptr;
}
}  // namespace

// An unknown name leaves value as the caller had it. A name set to nothing overwrites value and
// still reports defined as false.
void GetLogical(std::string_view name, std::string& value, bool& defined, std::size_t fieldLength)
{
    const std::string_view key = Stripped(name);
    const char* found = FindVariable(key);
    if (!found) {
        defined = false;
        return;
    }
    value = found;
    defined = !value.empty();
    if (fieldLength > 0) value = FixedText(value, fieldLength);
}

std::string LogicalValue(std::string_view name, std::string_view fallback)
{
    std::string value(fallback);
    bool defined = false;
    GetLogical(name, value, defined);
    if (!defined) return std::string(fallback);
    return std::string(Trimmed(value));
}

bool LogicalIsTrue(std::string_view name)
{
    std::string value;
    bool defined = false;
    GetLogical(name, value, defined);
    return defined && Trimmed(value) == "TRUE";
}

void SetLogical(std::string_view name, std::string_view value, bool& done)
{
    const std::string key = UpperCased(Stripped(name));
    const std::string text(Stripped(value));
    // No environment entry can have an empty name or one holding '=', so both are refused before
    // the system call.
    if (key.empty() || key.find('=') != std::string::npos) {
        done = false;
        return;
    }
    // A value with nothing left after stripping removes the variable.
    if (text.empty()) {
        done = ::unsetenv(key.c_str()) == 0;
        return;
    }
    done = ::setenv(key.c_str(), text.c_str(), 1) == 0;
}

std::string UnitFileName(std::string_view name)
{
    if (!name.empty() && name[0] == '#') {
        std::string label = "Logical channel ";  // two words and a blank: 16 characters before the number
        label += std::string(name.substr(1, 2));
        return label;
    }
    std::string path(Trimmed(name));
    if (!path.empty() && path[0] != '/') {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) path = std::string(buffer) + "/" + path;
    }
    return path;
}

namespace {
double ElapsedSeconds()
{
    using Clock = std::chrono::steady_clock;
    static bool started = false;
    static Clock::time_point start;
    if (!started) {
        started = true;
        start = Clock::now();
        return 0;  // the first reading in the process
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SecondsSinceMidnight()
{
    timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm local {};
    const std::time_t now = tv.tv_sec;
    ::localtime_r(&now, &local);
    // Microseconds are cut, not rounded, to whole milliseconds: 01:02:03.4567 gives 3723.456.
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + (tv.tv_usec / 1000) * 0.001;
}
}  // namespace

// The fraction is dropped and the result is odd for any time of day: 3723.456 gives 2 * 3723 + 1 =
// 7447.
int SeedForTimeOfDay(double seconds) { return 2 * static_cast<int>(seconds) + 1; }

void SeedFromClock(int& seed, float& start)
{
    seed = SeedForTimeOfDay(SecondsSinceMidnight());
    // Tests fix the sequence of random numbers through HVZP_SEED.
    if (const char* fixed = std::getenv("HVZP_SEED")) {
        char* end = nullptr;
        const long value = std::strtol(fixed, &end, 10);
        // Text that is empty or has anything after the number is ignored, and the clock seed
        // stays.
        if (end != fixed && *end == '\0') seed = static_cast<int>(value);
    }
    start = static_cast<float>(ElapsedSeconds() / 60.0);
}

void ElapsedMinutes(float start, float& elapsed)
{
    elapsed = static_cast<float>(ElapsedSeconds() / 60.0) - start;
}
