// Times RawGather in argument mode at full capacity (3 positions x 50 runs x 20 detectors,
// channel output) against a tight reader written only for this measurement: the same files
// read whole into memory, parsed, summed per position and normalised to the monitor.
// Prints both times, the ratio and the runs per second. Usage: RawGatherBench
#include "bench/BenchSupport.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return status;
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

    const std::string environment = "cd " + dir + " && VEXA_CAL_CUR=cal HVZP_FORMAT=TEXT HVZPBATCH=TRUE ";
    const auto a = Clock::now();
    if (Run(environment + bin + "/RawGather b out1.sum >/dev/null") != 0) return 1;
    if (Run(environment + bin + "/RawGather c out2.sum >/dev/null") != 0) return 1;
    const auto b = Clock::now();
    const double check = TightReader(dir);
    const auto c = Clock::now();

    const double program = Seconds(a, b), tight = Seconds(b, c);
    std::printf("RawGather (argument mode, %d runs of %d detectors, channel output): %.3f s\n", kRuns, kDetectors, program);
    std::printf("tight reader (parse, sum, normalise from memory):                   %.3f s  (checksum %.6g)\n", tight, check);
    std::printf("ratio %.2f, %.0f runs per second\n", program / tight, kRuns / program);
    std::filesystem::remove_all(directory);
    return 0;
}
