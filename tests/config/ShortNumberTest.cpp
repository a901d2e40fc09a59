/*
 * Checks the text that ShortNumber gives for a double against a table of exact strings. Each row
 * carries the name its test runs under, so a new case needs a new row and no new test body.
 */
#include "config/ShortNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct ShortNumberRow {
    const char* name;
    double value;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Failures then show the row's name.
void PrintTo(const ShortNumberRow& row, std::ostream* out) { *out << row.name; }

class ShortNumberRows : public ::testing::TestWithParam<ShortNumberRow> {};

// Six significant digits, trailing zeros dropped, an exponent beyond that range.
TEST_P(ShortNumberRows, ShowsSixSignificantDigits)
{
    EXPECT_EQ(ShortNumber(GetParam().value), GetParam().expected);
}

// 1234567 needs seven digits and is rounded into exponent form, while 123456 just fits.
INSTANTIATE_TEST_SUITE_P(
    Values, ShortNumberRows,
    ::testing::Values(ShortNumberRow{"Integer", 42.0, "42"}, ShortNumberRow{"Half", 2.5, "2.5"},
                      ShortNumberRow{"NegativeTenth", -0.1, "-0.1"},
                      ShortNumberRow{"RoundsSeventhDigit", 1234567.0, "1.23457e+06"},
                      ShortNumberRow{"SixDigitsKept", 123456.0, "123456"},
                      ShortNumberRow{"SmallUsesExponent", 0.00001, "1e-05"}, ShortNumberRow{"Zero", 0.0, "0"},
                      ShortNumberRow{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "nan"},
                      ShortNumberRow{"Infinite", -std::numeric_limits<double>::infinity(), "-inf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
