// Exact text of each edit descriptor. Expected strings are worked out by hand from the
// decimal expansion of the binary value (so 0.125 is a true tie, 2.675 is not).
#include "fileio_WIN/Format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// One row of the table for real edit descriptors. The format carries its own parentheses, and the
// expected text includes every leading and trailing blank.
struct RealCase {
    const char* name;
    const char* format;
    double value;
    const char* expected;
};

// GoogleTest finds this overload by argument type and uses it to show a row. Without it a failing
// case would be listed as raw bytes.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.format; }

class RealEdit : public testing::TestWithParam<RealCase> {};

TEST_P(RealEdit, WritesExactText)
{
    const RealCase& c = GetParam();
    // The comparison is on whole strings, so a wrong column count fails just as a wrong digit
    // does.
    EXPECT_EQ(FormatToString(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

// G14.6 rounds to six significant digits before it picks a form. 0.09999996 becomes 0.100000 and
// stays in fixed form with four blanks in place of the exponent, while 999999.5 becomes 1000000
// and moves to 0.100000E+07. In the E forms a three-digit exponent takes the letter's column:
// 1e100 is 0.1 times 10 to the 101, written 0.100+101 in nine columns. A number that still does
// not fit fills its field with asterisks.
const RealCase kRealCases[] = {
    {"F_rounds", "(F10.4)", 3.14159265, "    3.1416"},
    {"F_tie_rounds_away", "(F6.2)", 0.125, "  0.13"},
    {"F_negative_tie_rounds_away", "(F6.2)", -0.125, " -0.13"},
    {"F_below_tie_in_binary", "(F6.2)", 2.675, "  2.67"},
    {"F_just_below_half_unit", "(F10.6)", 5e-7, "  0.000000"},
    {"F_negative_rounding_to_zero_has_no_sign", "(F6.2)", -0.004, "  0.00"},
    {"F_negative_zero", "(F8.3)", -0.0, "   0.000"},
    {"F_leading_zero_dropped_when_tight", "(F4.3)", 0.5, ".500"},
    {"F_leading_zero_kept_when_room", "(F5.3)", 0.5, "0.500"},
    {"F_no_decimals", "(F3.0)", 2.5, " 3."},
    {"F_overflow", "(F5.1)", 99999.0, "*****"},
    {"F_negative_overflow", "(F4.1)", -10.0, "****"},
    {"F_carry_into_new_digit", "(F6.2)", 9.999, " 10.00"},
    {"E_mantissa_form", "(E12.4)", 12345.678, "  0.1235E+05"},
    {"E_negative_small", "(E12.4)", -0.000123456, " -0.1235E-03"},
    {"E_zero", "(E10.3)", 0.0, " 0.000E+00"},
    {"E_carry_raises_exponent", "(E10.3)", 9.9996, " 0.100E+02"},
    {"E_three_digit_exponent_drops_letter", "(E9.3)", 1e100, "0.100+101"},
    {"E_tight_drops_leading_zero", "(E8.3)", 1e100, ".100+101"},
    {"E_exponent_width", "(E11.3E3)", 1.5e-5, " 0.150E-004"},
    {"E_overflow", "(E6.3)", 1.0, "******"},
    {"ES_scientific", "(ES12.4)", 12345.678, "  1.2346E+04"},
    {"D_letter", "(D10.3)", 2.0, " 0.200D+01"},
    {"G_zero_uses_exponent_form", "(G14.6)", 0.0, "  0.000000E+00"},
    {"G_one", "(G14.6)", 1.0, "   1.00000    "},
    {"G_lower_switch_point", "(G14.6)", 0.1, "  0.100000    "},
    {"G_rounds_up_into_fixed_range", "(G14.6)", 0.09999996, "  0.100000    "},
    {"G_below_fixed_range", "(G14.6)", 0.0999, "  0.999000E-01"},
    {"G_largest_fixed", "(G14.6)", 999999.4, "   999999.    "},
    {"G_rounds_up_out_of_fixed_range", "(G14.6)", 999999.5, "  0.100000E+07"},
    {"G_large", "(G14.6)", 1234567.0, "  0.123457E+07"},
    {"G_negative", "(G14.6)", -1.5, "  -1.50000    "},
    {"G_small_width_overflow", "(G6.2)", 123.0, "******"},
};

// The row's name becomes the end of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Format, RealEdit, testing::ValuesIn(kRealCases),
                         [](const testing::TestParamInfo<RealCase>& info) { return std::string(info.param.name); });

// Whether a value fits its field: just inside and just outside each bound, the rounding that
// carries into a new digit, the sign's column, and the values written as words.
struct FitCase {
    const char* name;
    // Written without parentheses, as FitsField takes it; the test adds them for FormatToString.
    const char* descriptor;
    double value;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.descriptor << " of " << c.value; }

class FieldFit : public testing::TestWithParam<FitCase> {};

// Checks the yes-or-no answer against the text really written, so the two routines cannot drift
// apart unnoticed.
TEST_P(FieldFit, AgreesWithWhatTheFieldWrites)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitsField(c.descriptor, c.value), c.fits);
    // The answer is what the layout itself writes: asterisks, Infinity or NaN where it does not fit.
    const std::string written = FormatToString("(" + std::string(c.descriptor) + ")", c.value);
    EXPECT_EQ(written.find_first_of("*IN") == std::string::npos, c.fits) << written;
}

// F13.6 spends seven columns on the point and decimals, which leaves six for the sign and whole
// digits. 999999.9999996 rounds to 1000000.000000, which is 14 characters, and -100000.000000 is
// 14 as well. Infinity counts as not fitting even though 13 columns could hold the word.
const FitCase kFitCases[] = {
    {"F13_6_largest", "F13.6", 999999.9999994, true},
    {"F13_6_rounds_to_a_seventh_digit", "F13.6", 999999.9999996, false},
    {"F13_6_negative_largest", "F13.6", -99999.9999994, true},
    {"F13_6_negative_one_digit_more", "F13.6", -100000.0, false},
    {"F8_1_negative_bound", "F8.1", -99999.4, true},
    {"F8_1_negative_beyond", "F8.1", -999999.0, false},
    {"F13_6_large_finite", "F13.6", 3e38, false},
    {"F13_6_infinity", "F13.6", std::numeric_limits<double>::infinity(), false},
    {"F13_6_minus_infinity", "F13.6", -std::numeric_limits<double>::infinity(), false},
    {"F13_6_nan", "F13.6", std::numeric_limits<double>::quiet_NaN(), false},
    {"E12_4_huge", "E12.4", 1e300, true},
    {"E12_4_infinity", "E12.4", std::numeric_limits<double>::infinity(), false},
};

INSTANTIATE_TEST_SUITE_P(Format, FieldFit, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(Format, IntegerFieldFit)
{
    EXPECT_TRUE(FitsField("I4", 9999));
    EXPECT_FALSE(FitsField("I4", 10000));
    // The minus sign takes one of the four columns, so negative numbers have room for three digits
    // only.
    EXPECT_TRUE(FitsField("I4", -999));
    EXPECT_FALSE(FitsField("I4", -1000));
    EXPECT_FALSE(FitsField("I4", 2147483647));
    // The LL suffix makes these arguments 64-bit; 2147483648 is one more than a 32-bit int can
    // hold.
    EXPECT_TRUE(FitsField("I8", 99999999LL));
    EXPECT_FALSE(FitsField("I8", 2147483648LL));
    // A single real is judged by its own exact value, as it is written.
    EXPECT_TRUE(FitsField("F13.6", 999999.94f));
    EXPECT_FALSE(FitsField("F8.1", 1e30f));
}

TEST(Format, SinglePrecisionIsWrittenFromItsExactValue)
{
    // The single nearest to 0.1 is about 0.10000000149, so nine decimals show the difference.
    // Shortening the value to 0.1 before formatting would lose that last 1.
    EXPECT_EQ(FormatToString("(F12.9)", 0.1f), " 0.100000001");
    EXPECT_EQ(FormatToString("(F12.9)", 0.1), " 0.100000000");
}

TEST(Format, Integers)
{
    EXPECT_EQ(FormatToString("(I5)", 42), "   42");
    EXPECT_EQ(FormatToString("(I5)", -42), "  -42");
    EXPECT_EQ(FormatToString("(I3)", 12345), "***");
    EXPECT_EQ(FormatToString("(I3)", -99), "-99");
    EXPECT_EQ(FormatToString("(I2)", -99), "**");
    // The number after the point is the least count of digits, filled with zeros. With a least
    // count of 0, as in I3.0, the value zero leaves the field blank.
    EXPECT_EQ(FormatToString("(I5.3)", 7), "  007");
    EXPECT_EQ(FormatToString("(I3.0)", 0), "   ");
    // Width 0 means as many columns as the number needs, with no padding.
    EXPECT_EQ(FormatToString("(I0)", -12), "-12");
    EXPECT_EQ(FormatToString("(G5.2)", 42), "   42");
}

TEST(Format, LogicalsAndTexts)
{
    EXPECT_EQ(FormatToString("(L3,L1)", true, false), "  TF");
    EXPECT_EQ(FormatToString("(A)", "abc"), "abc");
    // A field wider than the text pads on the left, while a narrower one keeps the leftmost
    // characters.
    EXPECT_EQ(FormatToString("(A5)", "abc"), "  abc");
    EXPECT_EQ(FormatToString("(A2)", "abc"), "ab");
    // A doubled quote mark inside a quoted literal stands for one, with either kind of quote.
    EXPECT_EQ(FormatToString("('it''s',I2)", 5), "it's 5");
    EXPECT_EQ(FormatToString("(\"say \"\"hi\"\"\")"), "say \"hi\"");
}

TEST(Format, RevertsToTheStartWithoutGroups)
{
    const std::vector<int> values{1, 2, 3, 4, 5, 6, 7};
    // Each pass takes three values. When the format runs out with values left, a new line begins
    // and 1X applies again; the seventh value ends the third line early.
    EXPECT_EQ(FormatToString("(1X,3I3)", values), "   1  2  3\n   4  5  6\n   7");
}

TEST(Format, RevertsToTheLastTopLevelGroup)
{
    // Only the group 2(I3,F5.1) is used again, not the 1X and I2 before it. The first line takes
    // 1, 2, 2.5, 3 and 3.5, and the second starts directly with the I3 field for 4.
    EXPECT_EQ(FormatToString("(1X,I2,2(I3,F5.1))", 1, 2, 2.5, 3, 3.5, 4, 4.5), "  1  2  2.5  3  3.5\n  4  4.5");
    // Nested groups: reversion goes to the outer group, with its repeat count.
    EXPECT_EQ(FormatToString("(A,2(1X,2(I2)))", "x", 1, 2, 3, 4, 5, 6), "x  1 2  3 4\n  5 6");
}

TEST(Format, StopsAtTheFirstDataDescriptorWithoutAValue)
{
    // Literals after the last value are still written, up to the next descriptor that wants a
    // value.
    EXPECT_EQ(FormatToString("(1X,I5,' end')", 7), "     7 end");
    EXPECT_EQ(FormatToString("(1X,'a',I3,'b')"), " a");
    // A colon ends the output at once when no values are left, so the literal after it is not
    // written.
    EXPECT_EQ(FormatToString("(1X,I3,:,' more')", 1), "   1");
}

TEST(Format, LineEndsAndOpenLines)
{
    // A slash at the start ends a line that is still empty, which gives the leading line break.
    EXPECT_EQ(FormatToString("(/,' Block ',I2,/,' ========')", 3), "\n Block  3\n ========");
    bool open = false;
    // The dollar sign keeps the last line open for an answer on the same line, and the flag
    // reports this to the caller.
    const auto records = FormatRecords("(1X,A,$)", MakeFormatValues("q > "), &open);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], " q > ");
    EXPECT_TRUE(open);
    // Six values fill two rounds of the outer group. The third round skips 11 columns and stops at
    // F4.1 for want of a value, so it leaves an empty last line, seen here as the final line
    // break.
    EXPECT_EQ(FormatToString("(3(11X,3(1X,F4.1),/))", std::vector<float>{1, 2, 3, 4, 5, 6}),
              "             1.0  2.0  3.0\n             4.0  5.0  6.0\n");
}

TEST(Format, Positioning)
{
    // T positions count from 1 and may go backwards, so a later text can land in front of an
    // earlier one.
    EXPECT_EQ(FormatToString("(T5,A,T1,A)", "x", "y"), "y   x");
    // The text "cd" fills columns 5 and 6. TL2 steps back from column 7 to 5, where Z replaces the
    // c and leaves the d alone.
    EXPECT_EQ(FormatToString("(A,TR2,A,TL2,A)", "ab", "cd", "Z"), "ab  Zd");
    EXPECT_EQ(FormatToString("(A,5X)", "ab"), "ab");  // skipped columns at the end write nothing
}

TEST(Format, MismatchedDescriptorIsAProgrammingError)
{
    EXPECT_THROW(FormatToString("(I5)", 1.5), std::invalid_argument);
    EXPECT_THROW(FormatToString("(F5.1)", 1), std::invalid_argument);
    EXPECT_THROW(FormatToString("(I5"), std::invalid_argument);
    // Without any data descriptor, going back to the start would never use up the value, so this
    // has to be an error rather than another line.
    EXPECT_THROW(FormatToString("('x')", 1), std::invalid_argument);
}

TEST(FreeFormatOutput, OneBlankThenValuesSeparatedByBlanks)
{
    // Two texts side by side are joined without a blank; every other pair of neighbours is
    // separated by one.
    EXPECT_EQ(FreeFormatString(1, 2.5f, true, "abc", "def", 0.1), " 1 2.5 T abcdef 0.1");
    EXPECT_EQ(FreeFormatString("Reading symmetry data from ", "sg.dat"), " Reading symmetry data from sg.dat");
    EXPECT_EQ(FreeFormatString("n =", 3), " n = 3");
    // With no values even the leading blank is left out.
    EXPECT_EQ(FreeFormatString(), "");
}

TEST(FreeFormatOutput, RealsReadBackExactly)
{
    EXPECT_EQ(FreeFormatReal(100.0, false), "100.0");
    EXPECT_EQ(FreeFormatReal(-0.0, false), "0.0");
    EXPECT_EQ(FreeFormatReal(1e20, true), "1.0E+20");
    // The flag asks for single precision, where eight digits are enough to tell this value from
    // its neighbours.
    EXPECT_EQ(FreeFormatReal(1.0f / 3.0f, true), "0.33333334");
    // Includes the smallest normal and the largest finite single, where a digit too few would read
    // back as another value or fail to read.
    for (float x : {0.1f, 1.0f / 3.0f, 123456.789f, 1.17549435e-38f, 3.4028235e38f, -7.25e-5f}) {
        float back = 0;
        ASSERT_EQ(ReadFreeFromString(FreeFormatString(x), back), 0);
        EXPECT_EQ(back, x);
    }
    for (double x : {0.1, 1.0 / 3.0, 6.02214076e23, -1e-300}) {
        double back = 0;
        ASSERT_EQ(ReadFreeFromString(FreeFormatString(x), back), 0);
        EXPECT_EQ(back, x);
    }
}

// The free-format real as the shortest round-trip form gives it, the rule AppendFreeFormatReal
// keeps whatever short cuts it takes.
std::string ShortestFreeFormat(float value)
{
    // These three kinds are settled first because to_chars would write nan, inf and 0 in its own
    // style. The comparison with zero also catches -0.0, so its sign is dropped.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return "0.0";
    char buffer[64];
    // Called without a format or precision, to_chars gives the fewest digits that still identify
    // this float. It writes no terminating null, so the string is built from the two ends.
    const std::string s(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    const auto e = s.find('e');
    std::string out = s.substr(0, e);
    // The mantissa must show a point: 1e+20 splits into 1 and +20, becomes 1.0 and ends as
    // 1.0E+20.
    if (out.find('.') == std::string::npos) out += ".0";
    if (e != std::string::npos) out += "E" + s.substr(e + 1);
    return out;
}

TEST(FreeFormatOutput, SingleRealsAreWrittenInTheirShortestRoundTripForm)
{
    std::vector<float> values = {0.5f, -0.5f, 1.5f, -1.5f, 999.5f, 1000.5f, 1001.5f, 5999.5f, 4194303.5f, -4194303.5f,
                                 4194304.5f, 4194304.0f, 8388607.5f, 8388608.0f, 1e6f, 1e7f, 1.25f, 0.75f, 0.25f,
                                 2.0f, -0.0f, 1e-45f, 1.17549435e-38f, 3.40282347e38f, -3.40282347e38f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), 1.0f / 3.0f, 0.1f, 123456.5f, 100000.5f};
    // Every odd multiple of 0.5 up to 2^22 in steps that reach every digit count, with their
    // neighbours, and random bit patterns of every kind.
    for (float v = 0.5f; v < 4.2e6f; v = v * 1.37f + 1.0f) {
        const float half = std::floor(v) + 0.5f;
        for (float w : {half, -half, std::nextafter(half, 0.0f), std::nextafter(half, 1e9f), std::floor(v)})
            values.push_back(w);
    }
    // A fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937 random(57);
    for (int i = 0; i < 300000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        // Raw bit patterns also reach subnormals, infinities and NaNs, which the two arithmetic
        // lines below never produce.
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(static_cast<float>(random() % 20000000) / 2.0f);
        values.push_back(static_cast<float>(random() % 100000) / 1000.0f);
    }
    for (float v : values) {
        // Starting from a non-empty string shows that the text is appended and what was there
        // stays.
        std::string written = "x";
        AppendFreeFormatReal(written, v, true);
        ASSERT_EQ(written, "x" + ShortestFreeFormat(v)) << std::bit_cast<std::uint32_t>(v);
        // The buffer writer of the spectrum files gives the same, within its room.
        char buffer[kFreeFormatFloatRoom + 1];
        // The extra byte just past the allowed room is a marker; if it changes, the writer went
        // beyond its room.
        buffer[kFreeFormatFloatRoom] = '#';
        const char* const end = FreeFormatFloatChars(buffer, v);
        ASSERT_EQ(std::string(static_cast<const char*>(buffer), end), ShortestFreeFormat(v)) << std::bit_cast<std::uint32_t>(v);
        ASSERT_EQ(buffer[kFreeFormatFloatRoom], '#');
        ASSERT_LE(end - buffer, kFreeFormatFloatMaxChars);
    }
}

}  // namespace
