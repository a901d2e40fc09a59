// Times RawGather in argument mode at full capacity (3 positions x 50 runs x 20 detectors,
// channel output) against a tight reader written only for this measurement: the same files
// read whole into memory, parsed, summed per position and normalised to the monitor.
// Prints both times, the ratio and the runs per second, as wall time and as CPU time (the
// program's processes against the reader's own), best of five rounds in which every measure
// takes its turn; then each further run: the program's time for 99 runs less its time for the
// first three, per run, against the tight reader's time per run (the target: a ratio of at most
// 2); then where a whole run's time goes (the fixed part of each program run and, within it,
// the start and end of the process).
// The program is started directly, as a shell that is already running starts it, so no
// shell's own start is timed with it.
// Usage: RawGatherBench
#include "bench/BenchSupport.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kPositions = 3, kRuns = 150, kDetectors = 20;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses the runs, sums them per position and normalises; returns a checksum.
double TightReader(const std::string& directory)
{
    std::vector<float> sums(static_cast<std::size_t>(kPositions) * kDetectors * 500, 0.0f);
    std::vector<float> monitors(kPositions, 0.0f);
    for (int run = 1; run <= kRuns; ++run) {
        char name[16];
        std::snprintf(name, sizeof name, "/b%02d.raw", run > 99 ? run - 99 : run);
        const std::string text = ReadFile(directory + (run > 99 ? "/c" + std::string(name + 2) : std::string(name)));
        const int p = (run - 1) % kPositions;
        std::size_t at = 0;
        for (int line = 0; line < 11; ++line) {
            const std::size_t end = text.find('\n', at);
            if (line == 2) monitors[static_cast<std::size_t>(p)] += std::strtof(text.c_str() + at, nullptr);
            at = end + 1;
        }
        const char* c = text.data() + at;
        const char* end = text.data() + text.size();
        float* out = sums.data() + static_cast<std::size_t>(p) * kDetectors * 500;
        for (int i = 0; i < kDetectors * 1000; ++i) {
            while (c < end && (*c == ' ' || *c == '\n')) ++c;
            long long v = 0;
            c = std::from_chars(c, end, v).ptr;
            out[i / 2] += static_cast<float>(v);
        }
    }
    double check = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const float m = monitors[i / (kDetectors * 500)];
        const float y = sums[i] / m;
        check += y + std::sqrt((y + y * y) / m);
    }
    return check;
}

// CPU seconds (user and system) of the children that ended, and of this process.
double ChildrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double OwnSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Times {
    double wall = 1e300, cpu = 1e300;
};

// A piece of work to time: what runs it (false when it failed), the clock of its CPU time, and
// its best times.
struct Measure {
    std::function<bool()> run;
    std::function<double()> cpuClock;
    Times best;
};

// The best wall and CPU times of `repeats` runs of each measure. The measures take turns,
// round after round, so that all of them meet the machine in the same states: its speed
// drifts over seconds, and timed one after the other a program and its reference could each
// be timed in a different state. False when a run failed.
bool TimeInTurn(const std::vector<Measure*>& measures, int repeats = 5)
{
    for (int i = 0; i < repeats; ++i) {
        for (Measure* m : measures) {
            const double cpu0 = m->cpuClock();
            const auto wall0 = Clock::now();
            if (!m->run()) return false;
            m->best.wall = std::min(m->best.wall, Seconds(wall0, Clock::now()));
            m->best.cpu = std::min(m->best.cpu, m->cpuClock() - cpu0);
        }
    }
    return true;
}

int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return status;
}

// Runs RawGather in `directory` with the environment of this process and `settings` added,
// its output to /dev/null; returns its exit status (-1 when it could not be started).
int RunProgram(const std::string& program, const std::string& directory, const std::vector<std::string>& settings,
               const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment(settings);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp, argv;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies(arguments);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int main()
{
    const std::string bin = HVZP_BIN_DIR;
    const std::string generator = std::string(HVZP_TEST_BIN_DIR) + "/MakeRawRuns";
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "hvzp-rawgather-bench";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string dir = directory.string();
    // Run numbers have two digits: 150 runs are two series of one set in a real run; here the
    // program reads series "b" (runs 1 to 99) with a first series's positions, so the bench
    // uses 99 + 51 runs across two bases and times each run of the program on its own base.
    if (Run(generator + " cal " + dir + "/cal.prm positions=3 detectors=20") != 0) return 1;
    if (Run(generator + " runs " + dir + "/b 1 99 detectors=20 counts=peaks:50,300,400,4,700,200,6") != 0) return 1;
    if (Run(generator + " runs " + dir + "/c 1 51 detectors=20 counts=peaks:50,300,400,4,700,200,6") != 0) return 1;

    const std::string rawGather = bin + "/RawGather";
    const std::vector<std::string> settings = {"VEXA_CAL_CUR=cal", "HVZP_FORMAT=TEXT", "HVZPBATCH=TRUE"};
    auto gather = [&](std::vector<std::string> arguments, int expected = 0) {
        const int status = RunProgram(rawGather, dir, settings, arguments);
        if (status != expected) std::fprintf(stderr, "RawGather ended with status %d\n", status);
        return status == expected;
    };
    double check = 0;
    Measure program{[&] { return gather({"b", "out1.sum"}) && gather({"c", "out2.sum"}); }, ChildrenSeconds, {}};
    Measure tight{[&] {
                      check = TightReader(dir);
                      return true;
                  },
                  OwnSeconds, {}};
    Measure three{[&] { return gather({"b", "out3.sum", "1", "3"}); }, ChildrenSeconds, {}};
    Measure ninetyNine{[&] { return gather({"b", "out1.sum"}); }, ChildrenSeconds, {}};
    // A start that ends at once (no calibration file, status 1): the process, nothing read or
    // written.
    Measure start{[&] {
                      return RunProgram(rawGather, dir, {"VEXA_CAL_CUR=none", "HVZP_FORMAT=TEXT", "HVZPBATCH=TRUE"},
                                        {"b", "x.sum"}) == 1;
                  },
                  ChildrenSeconds, {}};
    if (!TimeInTurn({&program, &tight, &three, &ninetyNine, &start})) return 1;

    std::printf("RawGather (argument mode, %d runs of %d detectors, channel output): %.3f s wall, %.3f s CPU\n", kRuns,
                kDetectors, program.best.wall, program.best.cpu);
    std::printf("tight reader (parse, sum, normalise from memory):                   %.3f s wall, %.3f s CPU  (checksum %.6g)\n",
                tight.best.wall, tight.best.cpu, check);
    std::printf("ratio %.2f wall, %.2f CPU; %.0f runs per second\n", program.best.wall / tight.best.wall, program.best.cpu / tight.best.cpu,
                kRuns / program.best.wall);
    const double furtherWall = (ninetyNine.best.wall - three.best.wall) / 96, furtherCpu = (ninetyNine.best.cpu - three.best.cpu) / 96;
    std::printf("each further run: %.3f ms wall, %.3f ms CPU; tight reader %.3f ms wall, %.3f ms CPU per run; "
                "ratio %.2f wall, %.2f CPU\n",
                furtherWall * 1e3, furtherCpu * 1e3, tight.best.wall / kRuns * 1e3, tight.best.cpu / kRuns * 1e3,
                furtherWall / (tight.best.wall / kRuns), furtherCpu / (tight.best.cpu / kRuns));
    // Where a whole run's time goes: each program run pays a fixed part (its start, the
    // calibration, the statistics, the log and the spectra, which are as large for 3 runs as for
    // 99) besides its runs; the fixed part is the time for runs 1 to 3 less three further runs.
    const double fixedWall = three.best.wall - 3 * furtherWall, fixedCpu = three.best.cpu - 3 * furtherCpu;
    std::printf("fixed part of one program run: %.2f ms wall, %.2f ms CPU, of which the start and end of the process "
                "%.2f ms wall, %.2f ms CPU\n",
                fixedWall * 1e3, fixedCpu * 1e3, start.best.wall * 1e3, start.best.cpu * 1e3);
    std::printf("whole run = 2 fixed parts + %d further runs: %.3f s wall, %.3f s CPU (measured %.3f, %.3f)\n", kRuns,
                2 * fixedWall + kRuns * furtherWall, 2 * fixedCpu + kRuns * furtherCpu, program.best.wall, program.best.cpu);
    std::ifstream load("/proc/loadavg");
    std::string loadAverage;
    std::getline(load, loadAverage);
    std::printf("machine load (/proc/loadavg): %s\n", loadAverage.c_str());
    std::filesystem::remove_all(directory);
    return 0;
}
