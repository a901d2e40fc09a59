// How a file's size reads in the message of a program that has not enough memory to read it:
// one decimal in the largest unit of 1024 that keeps the number below 1024.
#include "fileio_WIN/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct SizeCase {
    const char* name;
    std::uintmax_t bytes;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes; }

class SizeTexts : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, ShowOneDecimalInTheLargestUnit)
{
    EXPECT_EQ(SizeText(GetParam().bytes), GetParam().text);
}

constexpr std::uintmax_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeTexts,
    testing::Values(SizeCase{"Nothing", 0, "0 bytes"}, SizeCase{"BelowAKilobyte", 1023, "1023 bytes"},
                    SizeCase{"OneKilobyte", kKilo, "1.0 kB"}, SizeCase{"FortyMegabytes", 40 * kMega, "40.0 MB"},
                    SizeCase{"HalfAMegabyteMore", 12 * kMega + kMega / 2, "12.5 MB"},
                    // Rounded to 1024.0 in its unit it is shown in the next one.
                    SizeCase{"JustBelowAGigabyte", kGiga - kKilo, "1.0 GB"},
                    SizeCase{"OneGigabyte", kGiga, "1.0 GB"}, SizeCase{"ADecimalGigabyte", 1000000000, "953.7 MB"},
                    SizeCase{"Largest", UINTMAX_MAX, "16.0 EB"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
