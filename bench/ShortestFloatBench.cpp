// Times the shortest form of floats: std::to_chars(first, last, float) against
// ShortestFloatChars, on (a) the values of a text spectrum (y with 1 to 4 significant digits
// between 0.05 and 5, errors with 8 to 9 between 0.005 and 0.05, as RawGather writes them) and
// (b) random finite floats of all magnitudes. Prints ns per value and the ratio; the outputs
// are compared first, so a faster wrong answer is never timed.
// Usage: ShortestFloatBench   (plain timing, best of 7 runs, as the other benchmarks here)
#include "bench/BenchSupport.h"
#include "fileio_WIN/ShortestFloat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace {

constexpr int kPoints = 27000;

std::vector<float> SpectrumValues(std::mt19937& random)
{
    std::uniform_real_distribution<double> y(0.05, 5.0);
    std::uniform_real_distribution<double> error(0.005, 0.05);
    std::uniform_int_distribution<int> significant(1, 4);
    std::vector<float> values;
    for (int i = 0; i < kPoints; ++i) {
        // y rounded to 1 to 4 significant digits.
        const double v = y(random);
        const double unit = std::pow(10.0, std::floor(std::log10(v)) + 1 - significant(random));
        values.push_back(static_cast<float>(std::round(v / unit) * unit));
        values.push_back(static_cast<float>(error(random)));
    }
    return values;
}

std::vector<float> RandomFiniteValues(std::mt19937& random)
{
    std::vector<float> values;
    while (values.size() < 2 * kPoints) {
        const auto bits = static_cast<std::uint32_t>(random());
        if (((bits >> 23) & 0xFFu) != 0xFFu) values.push_back(std::bit_cast<float>(bits));
    }
    return values;
}

char* LibraryChars(char* first, float value) { return std::to_chars(first, first + 64, value).ptr; }

// The characters `write` gives for all values, summed, so that no call can be left out.
template <class Write>
std::uint64_t WriteAll(const std::vector<float>& values, Write write)
{
    std::uint64_t total = 0;
    char buffer[64];
    for (float v : values) {
        const char* end = write(buffer, v);
        total += static_cast<std::uint64_t>(end - buffer) + static_cast<unsigned char>(end[-1]);
    }
    return total;
}

void CheckSame(const std::vector<float>& values)
{
    char a[64], b[64];
    for (float v : values) {
        const std::string_view expected(a, static_cast<std::size_t>(LibraryChars(a, v) - a));
        const std::string_view written(b, static_cast<std::size_t>(ShortestFloatChars(b, v) - b));
        if (expected != written) {
            std::fprintf(stderr, "ShortestFloatChars differs from std::to_chars for %a\n", static_cast<double>(v));
            std::exit(1);
        }
    }
}

void Compare(const char* name, const std::vector<float>& values)
{
    CheckSame(values);
    volatile std::uint64_t sink = 0;
    // Many passes per timed run, so that one run takes tens of milliseconds.
    constexpr int kPasses = 50;
    const double library = BestSeconds([&] {
        for (int i = 0; i < kPasses; ++i) sink = sink + WriteAll(values, LibraryChars);
    });
    const double shortest = BestSeconds([&] {
        for (int i = 0; i < kPasses; ++i) sink = sink + WriteAll(values, ShortestFloatChars);
    });
    const double perValue = 1e9 / (static_cast<double>(kPasses) * static_cast<double>(values.size()));
    std::printf("%-28s std::to_chars %6.2f ns/value   ShortestFloatChars %6.2f ns/value   ratio %.3f\n", name,
                library * perValue, shortest * perValue, shortest / library);
}

}  // namespace

int main()
{
    std::mt19937 random(2026);
    Compare("(a) spectrum y and errors", SpectrumValues(random));
    Compare("(b) random finite floats", RandomFiniteValues(random));
    return 0;
}
