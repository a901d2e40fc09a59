#include "config/UniformGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The published SplitMix64 sequence from state 0.
TEST(UniformGenerator, AdvancesTheSplitMixSequence)
{
    std::uint64_t state = 0;
    EXPECT_EQ(UniformGenerator::Advance(state), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(UniformGenerator::Advance(state), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(UniformGenerator::Advance(state), 0x06C45D188009454Full);
}

TEST(UniformGenerator, FirstValueOfASeedIsTheTopBitsOfItsFirstOutput)
{
    // From seed 0: the top 52 bits of 0xE220A8397B1DCDAF, plus a half step, over 2^52.
    UniformGenerator generator(0);
    EXPECT_DOUBLE_EQ(generator.Next(), (static_cast<double>(0xE220A8397B1DCull) + 0.5) / 4503599627370496.0);
    // Seed 12345: first output 0x22118258A9D111A0 (the same rule written out by hand).
    UniformGenerator other(12345);
    EXPECT_DOUBLE_EQ(other.Next(), (static_cast<double>(0x22118258A9D11ull) + 0.5) / 4503599627370496.0);
}

struct EndCase {
    const char* name;
    std::uint64_t bits;
    double value;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class UniformEnds : public testing::TestWithParam<EndCase> {};

// Neither end of (0, 1) is ever reached, and the extreme values are exact.
TEST_P(UniformEnds, StayInsideTheOpenInterval)
{
    const EndCase& c = GetParam();
    const double u = UniformGenerator::FromBits(c.bits);
    EXPECT_EQ(u, c.value);
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
}

const EndCase kEnds[] = {
    {"all_bits_clear", 0, std::ldexp(1.0, -53)},
    {"only_low_bits_set", 0xFFFull, std::ldexp(1.0, -53)},
    {"lowest_kept_bit", 0x1000ull, 3 * std::ldexp(1.0, -53)},
    {"middle", 0x8000000000000000ull, 0.5 + std::ldexp(1.0, -53)},
    {"all_bits_set", ~0ull, 1.0 - std::ldexp(1.0, -53)},
};

INSTANTIATE_TEST_SUITE_P(Bits, UniformEnds, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

class IndexRange : public testing::TestWithParam<int> {};

// int(u n) + 1 lies in 1..n for the smallest and the largest value the generator gives.
TEST_P(IndexRange, NeverLeavesOneToN)
{
    const int n = GetParam();
    const double lowest = UniformGenerator::FromBits(0), highest = UniformGenerator::FromBits(~0ull);
    EXPECT_EQ(static_cast<int>(lowest * n) + 1, 1);
    EXPECT_EQ(static_cast<int>(highest * n) + 1, n);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IndexRange, testing::Values(1, 2, 3, 5, 7, 8, 1000, 30000, 1 << 30, 2147483647));

TEST(UniformGenerator, IndicesAreEvenlySpread)
{
    // 100,000 draws over 10 values: each count within 5 standard deviations (sqrt(9000) = 95).
    UniformGenerator generator(7);
    std::vector<int> counts(11, 0);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        const int k = generator.Index(10);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 10);
        ++counts[k];
    }
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(counts[k], 10000, 475) << k;
    for (int i = 0; i < 100000; ++i) sum += generator.Next();
    EXPECT_NEAR(sum / 100000, 0.5, 0.005);  // 5 standard deviations of the mean
}

TEST(UniformGenerator, FixedSeedGivesAFixedSequence)
{
    UniformGenerator a(99), b(99), c(101);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double u = a.Next();
        EXPECT_EQ(u, b.Next());
        differs = differs || u != c.Next();
    }
    EXPECT_TRUE(differs);
}

TEST(UniformGenerator, ClockSeedIsFixedByTheTestSetting)
{
    ::setenv("HVZP_SEED", "4321", 1);
    UniformGenerator fromClock = GeneratorFromClock();
    ::unsetenv("HVZP_SEED");
    UniformGenerator fixed(4321);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fromClock.Next(), fixed.Next());
}

}  // namespace
