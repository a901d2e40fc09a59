/*
 * Prepares the process for end-to-end tests, runs built programs as children and compares what
 * they print. A static initializer clears the suite's logical names before main and appends a
 * listener that holds a ProcessStateGuard from a test's start to its end, so the snapshots are
 * taken after the caller's names are gone. A program run forks, wires streams, limits and
 * environment in the child alone, and hands back status and text. That text can then go through
 * SplitLines and the token comparison. The shared state is the process's environment and working
 * folder, which the guard puts back.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {
// Copies the environment, so callers can set and unset entries while they walk the copy. The split
// is at the first '=': "A=b=c" gives the name A and the value "b=c".
std::map<std::string, std::string> EnvironmentEntries()
{
    std::map<std::string, std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto equals = entry.find('=');
        if (equals != std::string::npos) entries.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return entries;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

const std::vector<std::string>& SuiteLogicalNames()
{
    // Built at the first call, so the static initializer that runs before main can use it whatever
    // the order of the other statics.
    static const std::vector<std::string> names{
        // scattering and space-group tables
        "NXSECTION", "XXSECTION", "MXSECTION", "DOUBLESCATTERING", "HVZP_TABLES",
        // data format, random seed, batch and prompting switches
        "HVZP_FORMAT", "HVZP_SEED", "HVZPBATCH", "PROMPTPRM", "OPENBROWSE",
        // graphics
        "PGPLOT_DEV", "PGPLOT_FONT", "DISPLAY", "WAYLAND_DISPLAY",
        // calibration and raw data of the instruments
        "VEXA_CAL_CUR", "VEXA_RAW", "T3X5_CAL_CUR", "T3X5_RAW",
        // the launcher's folders, helpers and list
        "locdir", "workdir", "HVZDIR", "HVZP_TEMPLATES", "HVZP_DOCUMENTATION", "USER_PROGRAMS", "EDIT",
        "ACROBAT", "TERMINAL",
        // the user's editor, which the launcher takes when none is chosen
        "VISUAL", "EDITOR"};
    return names;
}

void ClearSuiteLogicalNames()
{
    std::set<std::string> suite;
    for (const std::string& name : SuiteLogicalNames()) suite.insert(Upper(name));
    for (const auto& [name, value] : EnvironmentEntries())
        if (suite.count(Upper(name))) ::unsetenv(name.c_str());
}

ProcessStateGuard::ProcessStateGuard() : environment_(EnvironmentEntries())
{
    std::error_code error;
    // The overload with an error code does not throw; on failure the path is empty and the
    // destructor leaves the folder alone.
    directory_ = fs::current_path(error);
}

ProcessStateGuard::~ProcessStateGuard()
{
    const auto now = EnvironmentEntries();
    // First the names added since the snapshot go, then the second loop sets again those that were
    // removed or changed.
    for (const auto& [name, value] : now)
        if (!environment_.count(name)) ::unsetenv(name.c_str());
    for (const auto& [name, value] : environment_) {
        const auto found = now.find(name);
        if (found == now.end() || found->second != value) ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!directory_.empty() && ::chdir(directory_.c_str()) != 0)
        std::fprintf(stderr, "cannot return to %s\n", directory_.c_str());
}

namespace {
// Every test runs inside a ProcessStateGuard.
class RestoreProcessState : public testing::EmptyTestEventListener {
    // Runs before the test's fixture is built, and OnTestEnd after it is destroyed, so changes
    // made in SetUp and TearDown are undone too.
    void OnTestStart(const testing::TestInfo&) override { guard_.emplace(); }
    void OnTestEnd(const testing::TestInfo&) override { guard_.reset(); }
    std::optional<ProcessStateGuard> guard_;
};

// Before main: the caller's logical names go, and the guard is put round every test.
[[maybe_unused]] const bool kCleanStart = [] {
    ClearSuiteLogicalNames();
    testing::UnitTest::GetInstance()->listeners().Append(new RestoreProcessState);
    return true;
}();
}  // namespace

TempDirectory::TempDirectory()
{
    // mkdtemp writes the unique name over the six X in place, so it gets a writable,
    // null-terminated copy.
    std::string pattern = (fs::temp_directory_path() / "hvzp-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = buffer.data();
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDirectory::Write(const std::string& name, const std::string& text) const
{
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
}

std::string TempDirectory::Read(const std::string& name) const { return ReadWholeFile(path_ / name); }

bool TempDirectory::Exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::string> TempDirectory::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::set<std::string> DirectoryEntries(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds nothing, so a missing file reads like an empty one.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    // A final newline starts no further line: "a\n\nb\n" gives "a", "" and "b", the same as
    // without the last newline.
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search goes on behind the match: "aa" in "aaaa" is found at 0 and 2, giving 2. An empty
    // part would match at the same place for ever, so it counts 0.
    for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // it's becomes 'it'\''s': the quoting closes, an escaped quote follows and the quoting opens
    // again.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool LimitAddressSpace(unsigned long long bytes)
{
    // Soft and hard limit are both lowered, so an unprivileged process cannot raise them again;
    // this belongs in a forked child.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

fs::path BuiltProgramPath(const std::string& program)
{
    const fs::path installed = fs::path(HVZP_BIN_DIR) / program;
    if (fs::exists(installed)) return installed;
    // Not checked for existence: a program found in neither folder shows up as status 127 from the
    // failed execv.
    return fs::path(HVZP_TEST_BIN_DIR) / program;
}

ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input, const fs::path& directory,
                           const std::map<std::string, std::string>& environment, const RunOptions& options)
{
    const fs::path executable = BuiltProgramPath(program);
    // `directory` must be absolute, as the child opens these paths after changing into it. Both
    // files are removed at the end, so they do not show among the files a test finds there.
    const fs::path inputFile = directory / ".stdin";
    const fs::path outputFile = directory / ".stdout";
    int master = -1, terminal = -1;
    if (options.terminal) {
        if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "cannot open a pseudo-terminal";
            return {};
        }
    } else {
        std::ofstream in(inputFile, std::ios::binary);
        in << input;
    }
    ProgramRun run;
    // Stays -1 without a file size limit, and the later tests of `screen` go by that. The limit
    // would also cut a .stdout file short, hence the pipe.
    int screen[2] = {-1, -1};
    if (options.fileSizeBytes > 0 && ::pipe(screen) != 0) {
        ADD_FAILURE() << "cannot open a pipe";
        return {};
    }
    // The child leaves by execv or _exit, so the parent's exit handlers and stream buffers are not
    // run twice: 127 for a failed chdir or execv, 126 for a limit that could not be set.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        if (options.addressSpaceBytes > 0 && !LimitAddressSpace(options.addressSpaceBytes)) ::_exit(126);
        if (options.fileSizeBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeBytes), static_cast<rlim_t>(options.fileSizeBytes)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            // An ignored signal stays ignored in the program.
            if (options.writePastFileSizeFails) ::signal(SIGXFSZ, SIG_IGN);
            ::close(screen[0]);
        }
        const int in = options.terminal ? terminal : ::open(inputFile.c_str(), O_RDONLY);
        // Only standard input is ever the terminal. Output and errors share one open file, hence
        // one offset, so neither overwrites the other.
        const int out = screen[1] >= 0 ? screen[1] : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (options.terminal) ::close(master);
        // Removed before the caller's entries are applied, so a value given for one of them
        // stands.
        for (const char* name : {"HVZPBATCH", "PROMPTPRM", "OPENBROWSE"}) ::unsetenv(name);
        for (const auto& [name, value] : environment) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<std::string> argv{executable.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        // The pointers lead into `argv`, which must not grow any more from here.
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(executable.c_str(), raw.data());
        ::_exit(127);
    }
    int status = 0;
    // The pipe is drained before the wait, since a program blocked on a full pipe would never end.
    // The parent's write end has to close first, or the read would never report the end.
    if (screen[0] >= 0) {
        ::close(screen[1]);
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(screen[0], buffer, sizeof buffer)) != 0) {
            if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(screen[0]);
    }
    if (options.terminal) {
        ::close(terminal);
        if (!input.empty() && ::write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            ADD_FAILURE() << "cannot type on the terminal";
        // A program that waited for more than it was given would hold the test: it is stopped.
        const int polls = options.timeoutSeconds * 100;
        // 100 polls of 10 ms make about a second, so the default of 10 s is 1000 polls. The loop's
        // waitpid reaps a program that has ended; the next call then returns -1, not 0, and
        // nothing is killed.
        for (int i = 0; i < polls && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10'000);
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << program << " did not end";
        }
        ::close(master);
    } else {
        ::waitpid(pid, &status, 0);
    }
    // A signal shows as 128 plus its number, as in a shell: SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (screen[0] < 0) run.output = ReadWholeFile(outputFile);
    // A missing file is no error for remove: a terminal run has no .stdin and a piped one no
    // .stdout.
    fs::remove(inputFile);
    fs::remove(outputFile);
    return run;
}

namespace {
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

bool AsNumber(const std::string& token, double& value)
{
    if (token.empty()) return false;
    const char first = token[0];
    // Keeps "nan" and "inf", which strtod would read, as words; "-inf" passes here and falls at
    // isfinite below. "12abc" fails because strtod stops before its end.
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.')) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::isfinite(value);
}
}  // namespace

std::string TokenDifference(const std::string& actual, const std::string& expected, double relativeTolerance,
                            double absoluteTolerance)
{
    const auto actualLines = SplitLines(actual);
    const auto expectedLines = SplitLines(expected);
    for (std::size_t n = 0; n < std::max(actualLines.size(), expectedLines.size()); ++n) {
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        if (n >= actualLines.size()) return where + "missing (expected \"" + expectedLines[n] + "\")";
        if (n >= expectedLines.size()) return where + "not expected (\"" + actualLines[n] + "\")";
        const auto a = Tokens(actualLines[n]);
        const auto e = Tokens(expectedLines[n]);
        if (a.size() != e.size())
            return where + std::to_string(a.size()) + " tokens instead of " + std::to_string(e.size()) + " (\"" +
                   actualLines[n] + "\" against \"" + expectedLines[n] + "\")";
        for (std::size_t t = 0; t < a.size(); ++t) {
            double x = 0, y = 0;
            const bool numbers = AsNumber(a[t], x) && AsNumber(e[t], y);
            // With a relative tolerance of 0.001, 1000 and 1000.5 agree (0.5 against 1.0005). Next
            // to an expected 0 the relative bound is smaller than the difference itself, so such
            // values need an absolute tolerance.
            const bool same = numbers ? std::fabs(x - y) <= std::max(absoluteTolerance,
                                                                      relativeTolerance * std::max(std::fabs(x), std::fabs(y)))
                                      : a[t] == e[t];
            if (!same)
                return where + "token " + std::to_string(t + 1) + " is \"" + a[t] + "\", expected \"" + e[t] + "\"";
        }
    }
    return {};
}

void ExpectSameTokens(const std::string& actual, const std::string& expected, double relativeTolerance,
                      double absoluteTolerance)
{
    const std::string difference = TokenDifference(actual, expected, relativeTolerance, absoluteTolerance);
    EXPECT_TRUE(difference.empty()) << difference;
}

std::vector<double> LineNumbers(const std::string& line)
{
    std::vector<double> values;
    std::istringstream in(line);
    for (double x; in >> x;) values.push_back(x);
    return values;
}

void ExpectLineNumbers(const std::string& line, const std::vector<double>& expected, double tolerance)
{
    const std::vector<double> values = LineNumbers(line);
    // Ends the function before the loop could index past the shorter list. Words after the numbers
    // are not looked at.
    ASSERT_EQ(values.size(), expected.size()) << line;
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(values[k], expected[k], tolerance) << line << " column " << k;
}
