// Free-format (list-directed) and fixed-column input.
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One call fills four variables of different types from one line; the type of each variable
// decides how its token is read.
TEST(FreeFormatInput, ValuesOfEachKind)
{
    int n = 0;
    float x = 0;
    bool flag = false;
    std::string word;
    ASSERT_EQ(ReadFreeFromString("1 2.5 T abc", n, x, flag, word), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(x, 2.5f);
    EXPECT_TRUE(flag);
    EXPECT_EQ(word, "abc");
}

TEST(FreeFormatInput, SpreadsOverLinesAndDropsTheRestOfTheLastLine)
{
    const std::string text = "1, 2\n\n3 ignored words\nnext";
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(ReadFreeFromString(text, a, b, c), 0);
    // Each variable gets its own decimal place, so a swapped or missing value shows up in the sum:
    // 1 + 20 + 300.
    EXPECT_EQ(a + b * 10 + c * 100, 321);
}

TEST(FreeFormatInput, NullValuesRepeatsAndSlash)
{
    int a = 0, b = 7, c = 0;
    // Two commas in a row make a null value: it uses up the variable b but leaves its 7 in place.
    ASSERT_EQ(ReadFreeFromString("1,,3", a, b, c), 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 3);
    float v[3] = {0, 0, 0};
    // The count before the asterisk spreads one value over successive elements of the span.
    ASSERT_EQ(ReadFreeFromString("3*1.5", std::span<float>(v)), 0);
    EXPECT_EQ(v[0] + v[1] + v[2], 4.5f);
    a = 0;
    b = 9;
    // A slash ends the read successfully. The 2 behind it is never assigned, and b keeps its 9.
    ASSERT_EQ(ReadFreeFromString("1 / 2", a, b), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 9);
}

struct NumberCase {
    const char* text;
    double value;
};

TEST(FreeFormatInput, FortranNumberForms)
{
    // D works as an exponent letter in either case, and a sign inside the number starts an
    // exponent even without a letter: 1.5-3 is 1.5 times 10 to the minus 3.
    const NumberCase cases[] = {{"1.5D2", 150.0}, {"1.5d-2", 0.015}, {"1.5-3", 0.0015}, {"2.0+1", 20.0},
                                {".5", 0.5},      {"5.", 5.0},       {"-4", -4.0},      {"+3E1", 30.0}};
    for (const auto& c : cases) {
        double v = 0;
        ASSERT_EQ(ReadFreeFromString(c.text, v), 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    float f = 0;
    ASSERT_EQ(ReadFreeFromString("0.1", f), 0);
    EXPECT_EQ(f, 0.1f);  // rounded once, straight to single precision
}

TEST(FreeFormatInput, Logicals)
{
    // Each variable starts with the opposite of what it should receive, so a read that assigns
    // nothing would fail.
    bool a = false, b = true, c = false;
    ASSERT_EQ(ReadFreeFromString(".TRUE. f t", a, b, c), 0);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

TEST(FreeFormatInput, ErrorsAndEndOfFile)
{
    int a = 0, b = 0;
    // Running out of text before every variable has a value is reported as end of file, even
    // though the first value was read.
    EXPECT_EQ(ReadFreeFromString("1", a, b), kEndOfFile);
    EXPECT_EQ(ReadFreeFromString("", a), kEndOfFile);
    EXPECT_GT(ReadFreeFromString("abc", a), 0);
    // The message must name the token that failed, so it is checked before another read can
    // replace it.
    EXPECT_NE(LastReadError().find("abc"), std::string::npos);
    // A real is refused for an integer variable rather than rounded or cut.
    EXPECT_GT(ReadFreeFromString("4.5", a), 0);
    bool flag;
    EXPECT_GT(ReadFreeFromString("yes", flag), 0);
    short s;
    // 40000 is a valid whole number but lies above 32767, the largest short; it must fail instead
    // of wrapping round.
    EXPECT_GT(ReadFreeFromString("40000", s), 0);
}

TEST(FixedColumnInput, ImpliedDecimalsAndBlanks)
{
    // The 9 in z differs from the zero expected below, which proves that a blank field stores 0
    // rather than leaving the variable alone.
    float x = 0, y = 0, z = 9;
    // Without a point in the field, the last six digits are decimals: 1234567 in F10.6 is
    // 1.234567. A point in the text overrides the descriptor, so 1.5 in F5.2 stays 1.5.
    ASSERT_EQ(ReadFormattedFromString("   1234567  1.5", "(F10.6,F5.2)", x, y), 0);
    EXPECT_FLOAT_EQ(x, 1.234567f);
    EXPECT_FLOAT_EQ(y, 1.5f);
    ASSERT_EQ(ReadFormattedFromString("   -38240", "(F9.5)", x), 0);
    EXPECT_FLOAT_EQ(x, -0.3824f);
    ASSERT_EQ(ReadFormattedFromString("", "(F9.5)", z), 0);  // a short line is padded with blanks
    EXPECT_EQ(z, 0.0f);
    ASSERT_EQ(ReadFormattedFromString(" 1.234E+02", "(E10.3)", x), 0);
    EXPECT_FLOAT_EQ(x, 123.4f);
    int g = 0, s = 0;
    // 3X passes over "spg", the next four columns give 225 and the next two give 1. The rest of
    // the line is ignored.
    ASSERT_EQ(ReadFormattedFromString("spg 225 1 trailing", "(3X,I4,I2)", g, s), 0);
    EXPECT_EQ(g, 225);
    EXPECT_EQ(s, 1);
    EXPECT_GT(ReadFormattedFromString("abc", "(I3)", g), 0);
}

TEST(FixedColumnInput, TextsLogicalsAndLineEnds)
{
    bool histogram = false;
    int points = 0;
    // The slash moves on to the second line, and 13X skips the label on each.
    ASSERT_EQ(ReadFormattedFromString("Histogram :            T\nPoints    :           42", "(13X,L12,/,13X,I12)",
                                      histogram, points),
              0);
    EXPECT_TRUE(histogram);
    EXPECT_EQ(points, 42);
    std::string fixed, rest, cut;
    // An A without a width takes the length of the variable, here 5, and the short text is padded
    // with blanks.
    ASSERT_EQ(ReadFormattedFromString("ab", "(A)", FixedField{fixed, 5}), 0);
    EXPECT_EQ(fixed, "ab   ");
    // A plain string takes everything up to the line end, trailing blanks included.
    ASSERT_EQ(ReadFormattedFromString("Title     : my run  ", "(12X,A)", rest), 0);
    EXPECT_EQ(rest, "my run  ");
    // When the field is wider than the variable, the rightmost characters are kept: six columns
    // into a length of four drop "ab".
    ASSERT_EQ(ReadFormattedFromString("abcdef", "(A6)", FixedField{cut, 4}), 0);
    EXPECT_EQ(cut, "cdef");
    EXPECT_EQ(ReadFormattedFromString("1", "(I1,/,I1)", points, points), kEndOfFile);
}

// ---------------------------------------------------------------- reals that are no numbers

enum class ReadStyle { Free, Fixed };

struct RealReadCase {
    const char* name;
    ReadStyle style;
    const char* format;  // fixed-column reads only
    const char* text;
    bool single;         // a 32-bit real, else a 64-bit one
    bool accepted;
    double expected;     // when accepted
};

void PrintTo(const RealReadCase& c, std::ostream* os) { *os << c.name; }

class RealRead : public testing::TestWithParam<RealReadCase> {};

// Chooses one of four reads by style and precision. Both variables are passed in so that the
// caller can check the one that should not have been touched.
int ReadOneReal(const RealReadCase& c, float& f, double& d)
{
    if (c.style == ReadStyle::Free) return c.single ? ReadFreeFromString(c.text, f) : ReadFreeFromString(c.text, d);
    return c.single ? ReadFormattedFromString(c.text, c.format, f) : ReadFormattedFromString(c.text, c.format, d);
}

// A refused value must give the read error, a message that quotes the text, and unchanged
// variables.
TEST_P(RealRead, OnlyFiniteValuesOfTheTypeAreNumbers)
{
    const RealReadCase& c = GetParam();
    // No row expects -7, so finding it afterwards means that nothing was stored.
    float f = -7.0f;
    double d = -7.0;
    const int status = ReadOneReal(c, f, d);
    if (c.accepted) {
        ASSERT_EQ(status, 0) << LastReadError();
        // The expected value is narrowed to single before comparing, since 3.4e38 has no exact
        // counterpart in either precision.
        if (c.single) EXPECT_EQ(f, static_cast<float>(c.expected));
        else EXPECT_EQ(d, c.expected);
        return;
    }
    EXPECT_EQ(status, kReadError);
    EXPECT_NE(LastReadError().find("as a number"), std::string::npos) << LastReadError();
    // Some fixed-column rows begin with blanks. For those the three characters are blanks, so the
    // message has to quote the field with its padding.
    EXPECT_NE(LastReadError().find(std::string(c.text).substr(0, 3)), std::string::npos) << LastReadError();
    // The variable keeps what it held.
    EXPECT_EQ(f, -7.0f);
    EXPECT_EQ(d, -7.0);
}

// The limits: the largest 32-bit real is 3.4028235e38, the largest 64-bit one 1.7976931e308.
const RealReadCase kRealReadCases[] = {
    {"Free_nan", ReadStyle::Free, "", "nan", true, false, 0},
    {"Free_NaN", ReadStyle::Free, "", "NaN", true, false, 0},
    {"Free_inf", ReadStyle::Free, "", "inf", true, false, 0},
    {"Free_minus_Infinity", ReadStyle::Free, "", "-Infinity", false, false, 0},
    {"Free_1e39_single", ReadStyle::Free, "", "1e39", true, false, 0},
    {"Free_3_5e38_single", ReadStyle::Free, "", "3.5e38", true, false, 0},
    {"Free_3_4e38_single_fits", ReadStyle::Free, "", "3.4e38", true, true, 3.4e38},
    {"Free_1e39_double_fits", ReadStyle::Free, "", "1e39", false, true, 1e39},
    {"Free_1e309_double", ReadStyle::Free, "", "1e309", false, false, 0},
    {"Free_1D309_double", ReadStyle::Free, "", "1D309", false, false, 0},
    {"Free_1e308_double_fits", ReadStyle::Free, "", "1e308", false, true, 1e308},
    {"Free_tiny_single_reads_zero", ReadStyle::Free, "", "1e-50", true, true, 0.0},
    {"Fixed_nan", ReadStyle::Fixed, "(F10.0)", "nan", true, false, 0},
    {"Fixed_NaN", ReadStyle::Fixed, "(F10.2)", "       NaN", true, false, 0},
    {"Fixed_inf", ReadStyle::Fixed, "(F10.0)", "inf", true, false, 0},
    {"Fixed_minus_Infinity", ReadStyle::Fixed, "(F10.0)", "-Infinity", false, false, 0},
    {"Fixed_1e39_single", ReadStyle::Fixed, "(F10.0)", "1e39", true, false, 0},
    {"Fixed_1_0e39_single_with_point", ReadStyle::Fixed, "(F10.3)", "    1.0e39", true, false, 0},
    {"Fixed_3_5e38_single", ReadStyle::Fixed, "(F10.2)", "    3.5e38", true, false, 0},
    {"Fixed_1e309_double", ReadStyle::Fixed, "(F10.0)", "1e309", false, false, 0},
    // Without a point the last d digits are decimals: 1e39 in F10.2 is 1 x 10^(39-2).
    {"Fixed_implied_point_brings_1e39_into_range", ReadStyle::Fixed, "(F10.2)", "      1e39", true, true, 1e37},
    // An exponent beyond every integer type is still only a very large or very small value.
    {"Fixed_huge_exponent", ReadStyle::Fixed, "(F30.2)", "1e99999999999999999999", true, false, 0},
    {"Fixed_huge_negative_exponent_reads_zero", ReadStyle::Fixed, "(F30.2)", "1e-99999999999999999999", false, true,
     0.0},
    {"Fixed_exponent_with_plus_sign", ReadStyle::Fixed, "(F10.2)", "    125E+2", false, true, 125.0},
};

// The implied decimals combine with a written exponent: 125E+2 in F10.2 is 125 times 10 to the
// 2-2, which is 125.
INSTANTIATE_TEST_SUITE_P(Cases, RealRead, testing::ValuesIn(kRealReadCases),
                         [](const testing::TestParamInfo<RealReadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- file text in error messages

struct MessageCase {
    // Texts and formats are std::string from here on because some inputs are built at run time or
    // contain a null byte.
    const char* name;
    ReadStyle style;
    std::string format;
    std::string text;
    std::string shown;  // what the message quotes
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ReadErrorMessage : public testing::TestWithParam<MessageCase> {};

// Up to 40 characters are quoted whole; from the 41st on the quote is cut to 40 and three dots are
// added. Control bytes appear as question marks, so file content cannot upset the terminal or fill
// the log.
TEST_P(ReadErrorMessage, QuotesAShortCleanPartOfTheToken)
{
    const MessageCase& c = GetParam();
    float x = 0;
    const int status = c.style == ReadStyle::Free ? ReadFreeFromString(c.text, x)
                                                  : ReadFormattedFromString(c.text, c.format, x);
    ASSERT_EQ(status, kReadError);
    EXPECT_EQ(LastReadError(), "cannot read '" + c.shown + "' as a number");
}

// Must stand before the table that uses it, because objects in one source file are initialised in
// the order they are defined.
const std::string kLong(100000, '7');
// Some literals are split after a hex escape, since the escape would otherwise swallow a following
// a, b or 2 as further hex digits. The row with a null byte gives its length, 5, as a plain
// literal would end there.
const MessageCase kMessageCases[] = {
    {"Free_short_token_whole", ReadStyle::Free, "", "x1", "x1"},
    {"Free_forty_characters_whole", ReadStyle::Free, "", std::string(39, '1') + "x", std::string(39, '1') + "x"},
    {"Free_forty_one_characters_cut", ReadStyle::Free, "", std::string(40, '1') + "x", std::string(40, '1') + "..."},
    {"Free_hundred_kilobytes_cut", ReadStyle::Free, "", kLong + "x", std::string(40, '7') + "..."},
    {"Free_control_bytes_replaced", ReadStyle::Free, "", std::string("\x01\x02" "ab\x7f\x1b[2J"),
     "??ab??[2J"},
    {"Fixed_control_bytes_replaced", ReadStyle::Fixed, "(F6.2)", std::string("1\x00\x03" "2\x7f", 5), "1??2?"},
    {"Fixed_wide_field_cut", ReadStyle::Fixed, "(F99999.2)", kLong + "x", std::string(40, '7') + "..."},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadErrorMessage, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(ReadErrorMessage, IntegerFieldsAreCutToo)
{
    int n = 0;
    ASSERT_EQ(ReadFormattedFromString(std::string(500, '9'), "(I500)", n), kReadError);
    EXPECT_EQ(LastReadError(), "cannot read '" + std::string(40, '9') + "...' as a whole number");  // beyond every integer type
    // The tab only separates values and is not quoted; the control byte after it belongs to the
    // token and shows as a question mark.
    ASSERT_EQ(ReadFreeFromString(std::string("\t\x02x"), n), kReadError);
    EXPECT_EQ(LastReadError(), "cannot read '?x' as a whole number");
}

// ---------------------------------------------------------------- quoted texts

struct QuotedCase {
    const char* name;
    std::string input;
    int status;
    std::vector<std::string> expected;  // the three texts after the read
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.name; }

class QuotedText : public testing::TestWithParam<QuotedCase> {};

// Reads three texts in one call and compares them together, so a repeat that fills too many or too
// few variables is seen.
TEST_P(QuotedText, RepeatsAndLineEnds)
{
    const QuotedCase& c = GetParam();
    // The dash marks a variable that was never assigned, as with null values and failed reads.
    std::string a = "-", b = "-", d = "-";
    EXPECT_EQ(ReadFreeFromString(c.input, a, b, d), c.status);
    EXPECT_EQ((std::vector<std::string>{a, b, d}), c.expected);
}

// Inside quotes a line end adds nothing to the text, but blanks before it stay: "first " and
// "second" join as "first second". A repeat count applies to the whole quoted text, even one that
// runs over lines, and a count with nothing behind it skips that many variables.
const QuotedCase kQuotedCases[] = {
    {"RepeatedTextWithABlank", "2*'a b' c", 0, {"a b", "a b", "c"}},
    {"RepeatedTextInDoubleQuotes", "3*\"x, y\"", 0, {"x, y", "x, y", "x, y"}},
    {"RepeatedTextWithADoubledApostrophe", "2*'it''s' end", 0, {"it's", "it's", "end"}},
    {"RepeatedTextAfterAValue", "one 2*'two  words'", 0, {"one", "two  words", "two  words"}},
    {"RepeatedNullKeepsTheVariables", "2* 'z'", 0, {"-", "-", "z"}},
    {"TextGoesOnOverALineEnd", "'first \nsecond' b c", 0, {"first second", "b", "c"}},
    {"TextOverSeveralLines", "'a\n\nb\nc' d\ne", 0, {"abc", "d", "e"}},
    {"RepeatedTextOverALineEnd", "2*'a\nb' c", 0, {"ab", "ab", "c"}},
    {"LineEndRightAfterTheOpeningQuote", "'\nx' y z", 0, {"x", "y", "z"}},
    {"UnclosedTextEndsTheFile", "'never closed\nat all", kEndOfFile, {"-", "-", "-"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuotedText, testing::ValuesIn(kQuotedCases),
                         [](const testing::TestParamInfo<QuotedCase>& info) { return std::string(info.param.name); });

TEST(QuotedText, ARepeatedTextIsNoNumber)
{
    float x = 1, y = 2;
    // The quotes make it a text, even though its characters would form a valid number.
    EXPECT_EQ(ReadFreeFromString("2*'1.5'", x, y), kReadError);
    EXPECT_EQ(x, 1.0f);
    std::string fixed;
    // Both fields write to the same string, so the second one, of length 3, decides the result.
    // List-directed reading keeps the left part: "ab c" becomes "ab ".
    ASSERT_EQ(ReadFreeFromString("2*'ab c'", FixedField{fixed, 6}, FixedField{fixed, 3}), 0);
    EXPECT_EQ(fixed, "ab ");
}

}  // namespace
