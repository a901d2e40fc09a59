// The word parser: a table of single calls, and a line taken apart word by word.
#include "config/WordParser.h"

#include "fileio_WIN/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// No row of the table expects -777, so a row whose integer is empty fails as soon as ReadToken
// writes to the variable at all.
constexpr int kIntegerBefore = -777;
constexpr float kRealBefore = -7.5f;
const std::string kWordBefore = "OLD";

// One call of ReadToken: the line and the width of the word variable going in, and the expected
// state of each output afterwards. An empty optional is not the same as an expected 0: it demands
// that the variable was left alone.
struct TokenCase {
    std::string name;
    std::string line;        // padded to lineLength
    std::size_t lineLength;
    // The width cuts only the stored word, not the number: with width 2 the line "12345 x" gives
    // the word 12 and the integer 12345.
    std::size_t wordLength;
    int kind;
    std::string word;        // expected, before padding; ignored for kind -1
    std::optional<int> integer;  // empty: left as it was
    std::optional<float> real;   // empty: left as it was
    std::string rest;        // the line afterwards, before padding; ignored for kind -1
};

class ReadTokenCases : public testing::TestWithParam<TokenCase> {};

TEST_P(ReadTokenCases, GivesTheWordItsKindAndTheRest)
{
    const TokenCase& c = GetParam();
    const std::string lineBefore = FixedText(c.line, c.lineLength);
    std::string line = lineBefore;
    std::string word = FixedText(kWordBefore, c.wordLength);
    int integer = kIntegerBefore;
    float real = kRealBefore;
    // Starts from a value of its own, so that the comparison with c.kind depends on ReadToken
    // having set it.
    int kind = 99;
    ReadToken(line, integer, real, {word, c.wordLength}, kind);
    EXPECT_EQ(kind, c.kind);
    // For a line without a word both texts are compared with their state before the call, padding
    // included.
    if (c.kind == kTokenNone) {
        EXPECT_EQ(line, lineBefore);
        EXPECT_EQ(word, FixedText(kWordBefore, c.wordLength));
    } else {
        EXPECT_EQ(word, FixedText(c.word, c.wordLength));
        EXPECT_EQ(line, FixedText(c.rest, c.lineLength));
    }
    // value_or falls back to the start value, so one comparison covers a written and an untouched
    // variable.
    EXPECT_EQ(integer, c.integer.value_or(kIntegerBefore));
    // NaN equals nothing, itself included, so EXPECT_FLOAT_EQ could not confirm it and it needs a
    // test of its own.
    if (c.real && std::isnan(*c.real)) {
        EXPECT_TRUE(std::isnan(real));
    } else {
        EXPECT_FLOAT_EQ(real, c.real.value_or(kRealBefore));
    }
}

// Longer than the 127 characters that count in a line: the word keeps 127 of these 130, and the
// other 3 are missing from the rest as well.
const std::string kLong(130, 'a');

// One blank and then n copies of c.
std::string BlankThen(std::size_t n, char c)
{
    // For LongLineLosesTheEnd, 127 characters of "ab", a blank and 200 x count. The word takes 2,
    // which leaves 1 blank and 124 x.
    std::string s(n + 1, c);
    s[0] = ' ';
    return s;
}

// Each row's name becomes the end of its test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Words, ReadTokenCases,
    testing::Values(
        TokenCase{"BlankLine", "", 80, 20, kTokenNone, "", {}, {}, ""},
        TokenCase{"EmptyLine", "", 0, 20, kTokenNone, "", {}, {}, ""},
        TokenCase{"IntegerThenSymbol", "  12 Fe", 80, 20, kTokenNumber, "12", 12, 12.0f, " Fe"},
        TokenCase{"NegativeInteger", "-7", 80, 20, kTokenNumber, "-7", -7, -7.0f, ""},
        TokenCase{"SignedInteger", "+7 x", 10, 20, kTokenNumber, "+7", 7, 7.0f, " x"},
        TokenCase{"Exponent", "1.5e3", 80, 20, kTokenNumber, "1.5e3", {}, 1500.0f, ""},
        TokenCase{"DoubleExponent", "1d0", 80, 20, kTokenNumber, "1d0", {}, 1.0f, ""},
        TokenCase{"CapitalExponents", "2.5D-1", 80, 20, kTokenNumber, "2.5D-1", {}, 0.25f, ""},
        TokenCase{"SignedExponentWithoutLetter", "1.5-3", 80, 20, kTokenNumber, "1.5-3", {}, 0.0015f, ""},
        TokenCase{"TrailingPoint", "3.", 80, 20, kTokenNumber, "3.", {}, 3.0f, ""},
        TokenCase{"LeadingPoint", "-.5 b", 80, 20, kTokenNumber, "-.5", {}, -0.5f, " b"},
        TokenCase{"ScatteringLength", "-3.739", 80, 20, kTokenNumber, "-3.739", {}, -3.739f, ""},
        TokenCase{"BeyondThirtyTwoBits", "3000000000", 80, 20, kTokenNumber, "3000000000", {}, 3.0e9f, ""},
        TokenCase{"LetterSmallE", "e", 80, 20, kTokenText, "e", {}, {}, ""},
        TokenCase{"LetterCapitalE", "E", 80, 20, kTokenText, "E", {}, {}, ""},
        TokenCase{"LetterSmallD", "d", 80, 20, kTokenText, "d", {}, {}, ""},
        TokenCase{"LetterCapitalD", "D 5", 80, 20, kTokenText, "D", {}, {}, " 5"},
        TokenCase{"BeginsWithCapitalI", "In", 80, 20, kTokenText, "In", {}, {}, ""},
        TokenCase{"CapitalI", "I", 80, 20, kTokenText, "I", {}, {}, ""},
        TokenCase{"InfinitySpelledWithI", "inf", 80, 20, kTokenText, "inf", {}, {}, ""},
        TokenCase{"Symbol", "Fe", 80, 20, kTokenText, "Fe", {}, {}, ""},
        TokenCase{"Ion", "O2- Fe", 80, 20, kTokenText, "O2-", {}, {}, " Fe"},
        TokenCase{"DigitsThenLetters", "12abc", 80, 20, kTokenText, "12abc", {}, {}, ""},
        TokenCase{"ExponentWithoutDigits", "1e", 80, 20, kTokenText, "1e", {}, {}, ""},
        TokenCase{"LetterThenDigits", "E5", 80, 20, kTokenText, "E5", {}, {}, ""},
        TokenCase{"SignAlone", "-", 80, 20, kTokenText, "-", {}, {}, ""},
        TokenCase{"PointAlone", ".", 80, 20, kTokenText, ".", {}, {}, ""},
        TokenCase{"NotANumberIsAText", "NaN", 80, 20, kTokenText, "NaN", {}, {}, ""},
        TokenCase{"OverflowingNumberIsAText", "1e39", 80, 20, kTokenText, "1e39", {}, {}, ""},
        TokenCase{"TabDoesNotSeparate", "1\t2", 80, 20, kTokenText, "1\t2", {}, {}, ""},
        TokenCase{"LeadingTabIsNotSkipped", "\t12", 80, 20, kTokenText, "\t12", {}, {}, ""},
        TokenCase{"WordCutToItsVariable", "Fe2+ x", 80, 2, kTokenText, "Fe", {}, {}, " x"},
        TokenCase{"NumberTestedOnTheWholeWord", "12345 x", 80, 2, kTokenNumber, "12", 12345, 12345.0f, " x"},
        TokenCase{"RestPaddedToTheLineLength", "  1 2 3", 7, 20, kTokenNumber, "1", 1, 1.0f, " 2 3"},
        TokenCase{"LineCutToItsLength", "  1 2 3", 4, 20, kTokenNumber, "1", 1, 1.0f, ""},
        TokenCase{"WordOf130Characters", kLong, 130, 200, kTokenText, std::string(127, 'a'), {}, {}, ""},
        TokenCase{"WordOf127Characters", std::string(126, '0') + "1", 130, 200, kTokenNumber,
                  std::string(126, '0') + "1", 1, 1.0f, ""},
        TokenCase{"LongLineLosesTheEnd", "ab " + std::string(200, 'x'), 203, 20, kTokenText, "ab", {}, {},
                  BlankThen(124, 'x')}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// Follows one line through three calls, each starting from the line the call before it left, until
// only blanks remain.
TEST(ReadToken, TakesALineApartWordByWord)
{
    std::string line = FixedText("  12 Fe", 80);
    std::string word(20, ' ');
    int integer = 0, kind = 0;
    float real = 0;
    ReadToken(line, integer, real, {word, 20}, kind);
    EXPECT_EQ(kind, kTokenNumber);
    EXPECT_EQ(word, FixedText("12", 20));
    EXPECT_EQ(integer, 12);
    EXPECT_EQ(real, 12.0f);
    EXPECT_EQ(line, FixedText(" Fe", 80));
    ReadToken(line, integer, real, {word, 20}, kind);
    EXPECT_EQ(kind, kTokenText);
    EXPECT_EQ(word, FixedText("Fe", 20));
    // A text word leaves the integer of the earlier call in place, so a caller has to look at kind
    // before using the number.
    EXPECT_EQ(integer, 12);
    EXPECT_EQ(line, std::string(80, ' '));
    ReadToken(line, integer, real, {word, 20}, kind);
    EXPECT_EQ(kind, kTokenNone);
    // The third call finds no word, so Fe is still the word of the second call.
    EXPECT_EQ(word, FixedText("Fe", 20));
    EXPECT_EQ(line, std::string(80, ' '));
}

}  // namespace
