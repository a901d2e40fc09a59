// Free-format (list-directed) and fixed-column input.
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(a + b * 10 + c * 100, 321);
}

TEST(FreeFormatInput, NullValuesRepeatsAndSlash)
{
    int a = 0, b = 7, c = 0;
    ASSERT_EQ(ReadFreeFromString("1,,3", a, b, c), 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 3);
    float v[3] = {0, 0, 0};
    ASSERT_EQ(ReadFreeFromString("3*1.5", std::span<float>(v)), 0);
    EXPECT_EQ(v[0] + v[1] + v[2], 4.5f);
    a = 0;
    b = 9;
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
    bool a = false, b = true, c = false;
    ASSERT_EQ(ReadFreeFromString(".TRUE. f t", a, b, c), 0);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

TEST(FreeFormatInput, ErrorsAndEndOfFile)
{
    int a = 0, b = 0;
    EXPECT_EQ(ReadFreeFromString("1", a, b), kEndOfFile);
    EXPECT_EQ(ReadFreeFromString("", a), kEndOfFile);
    EXPECT_GT(ReadFreeFromString("abc", a), 0);
    EXPECT_NE(LastReadError().find("abc"), std::string::npos);
    EXPECT_GT(ReadFreeFromString("4.5", a), 0);
    bool flag;
    EXPECT_GT(ReadFreeFromString("yes", flag), 0);
    short s;
    EXPECT_GT(ReadFreeFromString("40000", s), 0);
}

TEST(FixedColumnInput, ImpliedDecimalsAndBlanks)
{
    float x = 0, y = 0, z = 9;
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
    ASSERT_EQ(ReadFormattedFromString("spg 225 1 trailing", "(3X,I4,I2)", g, s), 0);
    EXPECT_EQ(g, 225);
    EXPECT_EQ(s, 1);
    EXPECT_GT(ReadFormattedFromString("abc", "(I3)", g), 0);
}

TEST(FixedColumnInput, TextsLogicalsAndLineEnds)
{
    bool histogram = false;
    int points = 0;
    ASSERT_EQ(ReadFormattedFromString("Histogram :            T\nPoints    :           42", "(13X,L12,/,13X,I12)",
                                      histogram, points),
              0);
    EXPECT_TRUE(histogram);
    EXPECT_EQ(points, 42);
    std::string fixed, rest, cut;
    ASSERT_EQ(ReadFormattedFromString("ab", "(A)", FixedField{fixed, 5}), 0);
    EXPECT_EQ(fixed, "ab   ");
    ASSERT_EQ(ReadFormattedFromString("Title     : my run  ", "(12X,A)", rest), 0);
    EXPECT_EQ(rest, "my run  ");
    ASSERT_EQ(ReadFormattedFromString("abcdef", "(A6)", FixedField{cut, 4}), 0);
    EXPECT_EQ(cut, "cdef");
    EXPECT_EQ(ReadFormattedFromString("1", "(I1,/,I1)", points, points), kEndOfFile);
}

}  // namespace
