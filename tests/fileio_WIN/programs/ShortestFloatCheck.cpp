// Compares ShortestFloatChars with std::to_chars for every one of the 2^32 float bit patterns,
// split over threads. Prints the number of mismatches and the first few; exits 0 only when
// there are none. Takes about half a minute on six cores (minutes on one), so it is run by
// hand after a change to the formatter.
// Usage: ShortestFloatCheck [threads]   (default: the hardware's thread count)
#include "fileio_WIN/ShortestFloat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kReported = 20;

struct Mismatch {
    std::uint32_t bits;
    std::string expected, written;
};

struct Results {
    std::mutex lock;
    std::uint64_t mismatches = 0;
    std::vector<Mismatch> first;
};

void CheckRange(std::uint64_t begin, std::uint64_t end, Results& results)
{
    std::uint64_t mismatches = 0;
    std::vector<Mismatch> first;
    char expected[64];
    char written[64];
    for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        const float value = std::bit_cast<float>(bits);
        const char* expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
        const char* writtenEnd = ShortestFloatChars(written, value);
        const std::string_view a(expected, static_cast<std::size_t>(expectedEnd - expected));
        const std::string_view b(written, static_cast<std::size_t>(writtenEnd - written));
        if (a != b) {
            ++mismatches;
            if (first.size() < kReported) first.push_back({bits, std::string(a), std::string(b)});
        }
    }
    std::lock_guard<std::mutex> guard(results.lock);
    results.mismatches += mismatches;
    results.first.insert(results.first.end(), first.begin(), first.end());
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (argc > 1) {
        const std::string_view text(argv[1]);
        unsigned given = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), given);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || given == 0 || given > 1024) {
            std::fprintf(stderr, "ShortestFloatCheck: the thread count must be a whole number from 1 to 1024, not \"%s\"\n",
                         argv[1]);
            return 2;
        }
        threads = given;
    }
    // Many more pieces than threads, handed out in turn, so that slow ranges (the
    // subnormals, the NaNs) do not leave one thread working alone at the end.
    constexpr std::uint64_t kPieces = 4096;
    constexpr std::uint64_t kTotal = std::uint64_t{1} << 32;
    Results results;
    std::mutex nextLock;
    std::uint64_t next = 0;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (;;) {
                std::uint64_t piece;
                {
                    std::lock_guard<std::mutex> guard(nextLock);
                    piece = next++;
                }
                if (piece >= kPieces) return;
                CheckRange(piece * kTotal / kPieces, (piece + 1) * kTotal / kPieces, results);
            }
        });
    for (std::thread& worker : workers) worker.join();

    std::sort(results.first.begin(), results.first.end(),
              [](const Mismatch& a, const Mismatch& b) { return a.bits < b.bits; });
    if (results.first.size() > kReported) results.first.resize(kReported);
    std::printf("%llu mismatches in %llu bit patterns\n", static_cast<unsigned long long>(results.mismatches),
                static_cast<unsigned long long>(kTotal));
    for (const Mismatch& m : results.first)
        std::printf("  0x%08X: std::to_chars \"%s\", ShortestFloatChars \"%s\"\n", m.bits, m.expected.c_str(),
                    m.written.c_str());
    return results.mismatches == 0 ? 0 : 1;
}
