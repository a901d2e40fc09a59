// ShortestFloatChars against std::to_chars, whose output it must match byte for byte: a
// spread sample of all bit patterns, families of boundary values, and a few forms worked out
// by hand. The whole range is compared by test-bin/ShortestFloatCheck (see CONTRIBUTING.md).
#include "fileio_WIN/ShortestFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Library(float value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// What ShortestFloatChars writes, checked to stay within the room it claims.
std::string Shortest(float value)
{
    constexpr char kUntouched = '#';
    char buffer[kShortestFloatRoom + 16];
    std::memset(buffer, kUntouched, sizeof buffer);
    const char* const end = ShortestFloatChars(buffer, value);
    for (std::size_t i = kShortestFloatRoom; i < sizeof buffer; ++i)
        if (buffer[i] != kUntouched) ADD_FAILURE() << "byte " << i << " written for bits " << std::bit_cast<std::uint32_t>(value);
    EXPECT_LE(end - buffer, kShortestFloatMaxChars);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Every 2861st bit pattern (an odd step, so that every low bit pattern and every exponent
// comes round): about 1.5 million values of every kind.
TEST(ShortestFloat, MatchesTheLibraryOnASpreadOfAllBitPatterns)
{
    constexpr std::uint64_t kStep = 2861;
    int mismatches = 0;
    for (std::uint64_t pattern = 12345; pattern < (std::uint64_t{1} << 32) && mismatches < 10; pattern += kStep) {
        const float value = FromBits(static_cast<std::uint32_t>(pattern));
        const std::string expected = Library(value);
        const std::string written = Shortest(value);
        if (written != expected) {
            ++mismatches;
            ADD_FAILURE() << "bits 0x" << std::hex << pattern << ": expected \"" << expected << "\", written \""
                          << written << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A family of values at one kind of boundary, with both signs.
struct BoundaryCase {
    const char* name;
    std::function<std::vector<float>()> values;
};

void PrintTo(const BoundaryCase& boundary, std::ostream* out) { *out << boundary.name; }

class ShortestFloatBoundaries : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ShortestFloatBoundaries, MatchTheLibrary)
{
    const std::vector<float> values = GetParam().values();
    ASSERT_FALSE(values.empty());
    for (float v : values)
        for (float value : {v, -v}) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
            EXPECT_EQ(Shortest(value), Library(value)) << "bits 0x" << std::hex << bits;
        }
}

// v and the floats on either side of it (the float below zero's side stays positive).
void AddWithNeighbours(std::vector<float>& values, float v)
{
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0f));
    values.push_back(std::nextafter(v, std::numeric_limits<float>::infinity()));
}

std::vector<float> PowersOfTen()
{
    std::vector<float> values;
    for (int e = -45; e <= 38; ++e) AddWithNeighbours(values, std::strtof(("1e" + std::to_string(e)).c_str(), nullptr));
    return values;
}

std::vector<float> PowersOfTwo()
{
    std::vector<float> values;
    for (int e = -149; e <= 127; ++e) AddWithNeighbours(values, std::ldexp(1.0f, e));
    return values;
}

std::vector<float> SubnormalEdges()
{
    std::vector<float> values;
    for (std::uint32_t bits = 1; bits < 64; ++bits) values.push_back(FromBits(bits));
    for (std::uint32_t bits = 0x7FFFC0; bits <= 0x800040; ++bits) values.push_back(FromBits(bits));
    return values;
}

std::vector<float> Extremes()
{
    return {std::numeric_limits<float>::max(), std::nextafter(std::numeric_limits<float>::max(), 0.0f),
            std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::epsilon(), 1.0f};
}

// Where fixed and scientific forms are as long as each other or one character apart: the
// fourth and fifth zero after the point, the sixth digit of a whole number, whole numbers
// from 2^24 (written with their exact digits) up to where the exponent form is shorter.
std::vector<float> FixedScientificSwitches()
{
    std::vector<float> values;
    for (float base : {1.0f, 1.5f, 1.25f, 1.2345678f, 9.999999f, 3.0f})
        for (int e = -6; e <= 16; ++e) AddWithNeighbours(values, base * std::pow(10.0f, static_cast<float>(e)));
    for (float v = 16777216.0f; v < 1e15f; v = v * 1.7f + 3.0f) AddWithNeighbours(values, std::floor(v));
    for (float v : {100000.0f, 1000000.0f, 123456.0f, 1234567.0f, 12345678.0f, 123456792.0f, 2147483648.0f,
                    4294967296.0f, 1e13f, 1e14f, 1.5e13f, 99999.5f, 0.0001f, 0.00012f, 0.001f, 0.0012f})
        AddWithNeighbours(values, v);
    return values;
}

// Values halfway between two decimals of the same length, where the even one is taken,
// and odd significands, whose interval ends are left out.
std::vector<float> TiesAndOpenEnds()
{
    std::vector<float> values;
    for (std::uint32_t bits : {0x39800000u, 0x3AC00000u, 0x3B200000u, 0x3B600000u, 0x4B800001u, 0x4C000001u})
        AddWithNeighbours(values, FromBits(bits));
    for (int i = 1; i < 2000; ++i) values.push_back(static_cast<float>(i) / 1024.0f);
    return values;
}

std::vector<float> NonFinitesAndZero()
{
    return {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::signaling_NaN(), FromBits(0x7F800001u), FromBits(0x7FFFFFFFu),
            FromBits(0x7FC12345u)};
}

INSTANTIATE_TEST_SUITE_P(Families, ShortestFloatBoundaries,
                         testing::Values(BoundaryCase{"PowersOfTen", PowersOfTen},
                                         BoundaryCase{"PowersOfTwo", PowersOfTwo},
                                         BoundaryCase{"SubnormalEdges", SubnormalEdges},
                                         BoundaryCase{"Extremes", Extremes},
                                         BoundaryCase{"FixedScientificSwitches", FixedScientificSwitches},
                                         BoundaryCase{"TiesAndOpenEnds", TiesAndOpenEnds},
                                         BoundaryCase{"NonFinitesAndZero", NonFinitesAndZero}),
                         [](const testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; });

// Forms worked out by hand, so that a change of both routines would still show.
struct HandCase {
    const char* name;
    std::uint32_t bits;
    const char* text;
};

class ShortestFloatByHand : public testing::TestWithParam<HandCase> {};

TEST_P(ShortestFloatByHand, IsWrittenAsWorkedOut) { EXPECT_EQ(Shortest(FromBits(GetParam().bits)), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortestFloatByHand,
    testing::Values(HandCase{"OneTenth", 0x3DCCCCCDu, "0.1"},  // 0.100000001490116...
                    HandCase{"OneThird", 0x3EAAAAABu, "0.33333334"},
                    HandCase{"ThousandthIsFixedOnATie", 0x3A83126Fu, "0.001"},  // as long as 1e-03
                    HandCase{"TenThousandthIsShorterAsExponent", 0x38D1B717u, "1e-04"},
                    HandCase{"HundredThousandIsShorterAsExponent", 0x47C35000u, "1e+05"},
                    HandCase{"TwelveThousandIsFixed", 0x463B8000u, "12000"},
                    HandCase{"WholeNumberFrom2To24HasItsExactDigits", 0x4CEB79A3u, "123456792"},  // shortest 1.2345679e8
                    HandCase{"HalfIntegerOfAChannel", 0x46D2F100u, "27000.5"},
                    HandCase{"NegativeZero", 0x80000000u, "-0"},
                    HandCase{"SmallestSubnormal", 0x00000001u, "1e-45"},
                    HandCase{"LargestFloat", 0x7F7FFFFFu, "3.4028235e+38"},
                    HandCase{"LongestForm", 0x83AAC5EDu, "-1.00371435e-36"},
                    HandCase{"LargestSubnormal", 0x807FFFFFu, "-1.1754942e-38"},
                    HandCase{"SmallestNormal", 0x00800000u, "1.1754944e-38"},
                    HandCase{"NegativeInfinity", 0xFF800000u, "-inf"},
                    HandCase{"NegativeNaN", 0xFFC00000u, "-nan"},
                    HandCase{"SignallingNaN", 0x7F800001u, "nan"}),
    [](const testing::TestParamInfo<HandCase>& info) { return info.param.name; });

}  // namespace
