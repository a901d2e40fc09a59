// The single-field editing used by the configuration writer: hand-worked fields (ties,
// rounding to the next power of ten, asterisks, the dropped leading zero, negative zero),
// then the same bytes as the general formatted-output routine over many values of every
// magnitude, for every field shape the writers use and a few more.
#include "fileio_WIN/FormatFields.h"

#include "fileio_WIN/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns just the field that AppendFixedField adds. The string starts with a marker that must
// still be there afterwards, so a routine that overwrote its output instead of appending would
// fail; the marker is then cut off. A float argument is widened to double on the way in, which
// changes no value.
std::string Fixed(double value, int width, int decimals)
{
    std::string out = "<";  // appending keeps what is there
    AppendFixedField(out, value, width, decimals);
    EXPECT_EQ(out.substr(0, 1), "<");
    return out.substr(1);
}

// Works like Fixed for whole numbers, but cuts the marker off without a check of its own, leaving
// it to the comparison of the digits to show any damage.
std::string Integer(long long value, int width)
{
    std::string out = "<";
    AppendIntegerField(out, value, width);
    return out.substr(1);
}

// Builds the format text at run time, so one helper serves all shapes: width 10 and 7 decimals
// become (F10.7), and width 0 becomes (F0.7).
std::string GeneralFixed(double value, int width, int decimals)
{
    return FormatToString("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
}

// A float argument selects this overload instead of being widened, so the general routine receives
// single precision, as it does for the rows of a configuration. The agreement tests thus compare
// it with Fixed working on the same value as a double.
std::string GeneralFixed(float value, int width, int decimals)
{
    return FormatToString("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
}

std::string GeneralInteger(long long value, int width)
{
    return FormatToString("(I" + std::to_string(width) + ")", value);
}

// ---- fields worked out by hand ----

struct FixedCase {
    const char* name;
    double value;
    int width;
    int decimals;
    // The complete field with its leading blanks. It is as long as the width, except for width 0,
    // where it is as long as the number needs.
    const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class HandWorkedFixed : public testing::TestWithParam<FixedCase> {};

// The expected text is written out in the table, so these cases do not depend on the general
// routine being right.
TEST_P(HandWorkedFixed, GivesTheField)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(Fixed(c.value, c.width, c.decimals), c.expected);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// In F10.7 the point and the decimals take eight columns, leaving two for the sign and the whole
// part: 10.0000000 fits, but -10.0000000 needs eleven and becomes ten asterisks. The zero before
// the point is dropped only when the field is one column short: -0.5 gives -0.5 in F4.1 and -.5 in
// F3.1. The sign is decided after rounding, so -0.00000004 prints as 0.0000000 without a minus.
INSTANTIATE_TEST_SUITE_P(
    Fields, HandWorkedFixed,
    testing::Values(FixedCase{"Half", 0.5, 10, 7, " 0.5000000"},
                    FixedCase{"NegativeHalf", -0.5, 10, 7, "-0.5000000"},
                    FixedCase{"Zero", 0.0, 10, 7, " 0.0000000"},
                    FixedCase{"NegativeZeroHasNoSign", -0.0, 10, 7, " 0.0000000"},
                    FixedCase{"NegativeRoundingToZeroHasNoSign", -0.00000004, 10, 7, " 0.0000000"},
                    FixedCase{"SmallestStepUp", 0.00000006, 10, 7, " 0.0000001"},
                    // 1/256 = 0.00390625 exactly: a tie at the eighth decimal goes away from zero.
                    FixedCase{"TieGoesUp", 1.0 / 256, 10, 7, " 0.0039063"},
                    FixedCase{"NegativeTieGoesDown", -1.0 / 256, 10, 7, "-0.0039063"},
                    FixedCase{"TieAtSecondDecimal", 0.125, 4, 2, "0.13"},
                    FixedCase{"TieAtNoDecimals", 2.5, 3, 0, " 3."},
                    FixedCase{"NegativeTieAtNoDecimals", -2.5, 3, 0, "-3."},
                    FixedCase{"HalfToOneWithoutDecimals", 0.5, 2, 0, "1."},
                    FixedCase{"BelowHalfToZeroWithoutDecimals", 0.4, 2, 0, "0."},
                    FixedCase{"OnlyThePointFits", 0.4, 1, 0, "."},
                    FixedCase{"RoundsUpToOne", 0.99999996, 10, 7, " 1.0000000"},
                    FixedCase{"RoundsUpToTenAndFits", 9.99999996, 10, 7, "10.0000000"},
                    FixedCase{"NegativeRoundsUpToTenAndDoesNotFit", -9.99999996, 10, 7, "**********"},
                    FixedCase{"RoundsUpToAThousandAndFits", 999.5, 5, 0, "1000."},
                    FixedCase{"RoundsUpToTenAndDoesNotFit", 9.5, 2, 0, "**"},
                    FixedCase{"TooWide", 123.456, 10, 7, "**********"},
                    FixedCase{"JustFits", 99.25, 10, 7, "99.2500000"},
                    FixedCase{"NegativeJustTooWide", -99.25, 10, 7, "**********"},
                    FixedCase{"LeadingZeroDropped", -0.5, 3, 1, "-.5"},
                    FixedCase{"LeadingZeroKeptWhenItFits", -0.5, 4, 1, "-0.5"},
                    FixedCase{"PositiveLeadingZeroDropped", 0.5, 2, 1, ".5"},
                    FixedCase{"NothingFits", 0.5, 1, 1, "*"},
                    FixedCase{"WidthZeroIsNotPadded", 123.456, 0, 7, "123.4560000"},
                    FixedCase{"WidthZeroLarge", 1e20, 0, 1, "100000000000000000000.0"},
                    FixedCase{"HugeGivesAsterisks", 1e300, 10, 7, "**********"},
                    FixedCase{"Denormal", 5e-324, 10, 7, " 0.0000000"},
                    // 0.1 is 0.1000000000000000055511151231257827... exactly.
                    FixedCase{"EighteenDecimalsOfOneTenth", 0.1, 21, 18, " 0.100000000000000006"},
                    FixedCase{"NineteenDecimalsOfOneTenth", 0.1, 22, 19, " 0.1000000000000000056"},
                    FixedCase{"NotANumber", std::nan(""), 10, 7, "       NaN"},
                    FixedCase{"Infinity", kInfinity, 10, 7, "  Infinity"},
                    FixedCase{"ShortNegativeInfinity", -kInfinity, 4, 1, "-Inf"}),
    [](const testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* name;
    long long value;
    int width;
    const char* expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class HandWorkedInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(HandWorkedInteger, GivesTheField)
{
    const IntegerCase& c = GetParam();
    EXPECT_EQ(Integer(c.value, c.width), c.expected);
}

// The lowest value is written as a subtraction because its digits without the sign do not fit a
// long long. For the same reason it cannot be negated in that type, which makes it an edge case
// for code that prints sign and digits separately. The sign counts towards the width: -1 fits two
// columns but not one.
INSTANTIATE_TEST_SUITE_P(
    Fields, HandWorkedInteger,
    testing::Values(IntegerCase{"Zero", 0, 10, "         0"}, IntegerCase{"Negative", -1, 2, "-1"},
                    IntegerCase{"NegativeTooWide", -1, 1, "*"}, IntegerCase{"Full", 12345, 5, "12345"},
                    IntegerCase{"OneDigitTooMany", 123456, 5, "*****"},
                    IntegerCase{"WidthZero", -9223372036854775807LL - 1, 0, "-9223372036854775808"},
                    IntegerCase{"LowestTooWide", -9223372036854775807LL - 1, 10, "**********"},
                    IntegerCase{"Highest", 9223372036854775807LL, 19, "9223372036854775807"}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

// ---- the same bytes as the general routine ----

struct Shape {
    int width;
    int decimals;
};

// The writer's shapes first, then narrow, wide and many-decimal ones.
const std::vector<Shape>& Shapes()
{
    // The list is built once and returned by reference, so the loops that ask for it on every
    // round do not copy it. Width 0 stands with 6, 7 and 8 decimals because the writer falls back
    // to those forms when a value is too wide.
    static const std::vector<Shape> shapes{{10, 6}, {10, 7}, {10, 8}, {0, 6},  {0, 7},  {0, 8},  {12, 3},
                                           {5, 2},  {3, 1},  {2, 0},  {1, 0},  {8, 0},  {20, 15}, {25, 18},
                                           {24, 19}};
    return shapes;
}

// Values that stress the rounding: ties, values beside the next power of ten, zeros,
// the extremes of both widths, and non-finite values.
std::vector<double> AwkwardValues()
{
    // The non-finite values and the zeros appear once here; the loops below add finite values with
    // both signs.
    std::vector<double> values{0.0,
                               -0.0,
                               5e-324,
                               -5e-324,
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               kInfinity,
                               -kInfinity,
                               std::nan("")};
    // Ties at every decimal the shapes use: odd multiples of 2^-(d+1), and halves of 10^-d
    // with their neighbours.
    for (int d = 0; d <= 19; ++d) {
        // An odd multiple of 2^-(d+1) has exactly d+1 decimals and ends in 5, so it lies halfway
        // between two results with d decimals. For d = 1 and m = 3 the value is 0.75, between 0.7
        // and 0.8. The doubles hold these values exactly, so they are true ties.
        for (int m : {1, 3, 5, 7, 255, 1023, 4097})
            for (double sign : {1.0, -1.0}) values.push_back(sign * std::ldexp(m, -(d + 1)));
        // Unlike the powers of two above, half a unit of the last decimal is mostly not exact in
        // binary. The value and its neighbours on both sides therefore test that rounding goes by
        // the exact stored value and not by its short decimal form. For large d the half is lost
        // in the sum, leaving plain 1, 9 or 99.
        const double half = 0.5 * std::pow(10.0, -d);
        for (double v : {half, 1 + half, 9 + half, 99 + half})
            for (double sign : {1.0, -1.0}) {
                values.push_back(sign * v);
                values.push_back(sign * std::nextafter(v, 0.0));
                // The sign is applied after the step, so this neighbour is always the one further
                // from zero, and the one before it the nearer.
                values.push_back(sign * std::nextafter(v, 10.0 * v));
            }
    }
    // Beside every power of ten: rounding may add a digit and overflow the field.
    for (int k = -12; k <= 40; ++k) {
        const double p = std::pow(10.0, k);
        for (int d = 0; d <= 19; ++d) {
            // This is about where rounding to d decimals reaches the power of ten: for p = 10 and
            // d = 0 it is 9.5, which becomes 10 and gains a digit. When p is smaller than the half
            // unit the result is negative, and when p is very large it is p itself; both stay in
            // the list as further values.
            const double below = p - 0.5 * std::pow(10.0, -d);
            for (double v : {p, below, std::nextafter(below, 0.0), std::nextafter(below, 2 * p),
                             std::nextafter(p, 0.0)})
                for (double sign : {1.0, -1.0}) values.push_back(sign * v);
        }
    }
    return values;
}

// Runs each value through each shape, about 170000 comparisons. An assertion that fails ends the
// test at the first difference and names the value and the shape.
TEST(FixedFieldAgreement, AwkwardValuesInEveryShape)
{
    int compared = 0;
    for (double v : AwkwardValues())
        for (const Shape& s : Shapes()) {
            ASSERT_EQ(Fixed(v, s.width, s.decimals), GeneralFixed(v, s.width, s.decimals))
                << "value " << FreeFormatReal(v, false) << " in F" << s.width << "." << s.decimals;
            ++compared;
        }
    // Guards against a pass without work: if either list came out empty, the loops would compare
    // nothing and report no failure.
    EXPECT_GT(compared, 10000);
}

// Random single-precision values (the configuration rows) with exponents from 2^-40 to
// 2^40, so every magnitude from far below the last decimal to far beyond the field occurs.
TEST(FixedFieldAgreement, RandomSinglePrecisionValuesOfEveryMagnitude)
{
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 20000; ++i) {
        // The random whole number has at most 23 bits, so the division and the sum are exact and
        // the result is a float from 1 up to but not including 2. Scaling it by a power of two
        // then keeps all its bits and makes each exponent equally likely, which a plain uniform
        // range would not.
        const float unit = 1.0f + static_cast<float>(mantissa(random)) / static_cast<float>(1u << 23);
        // The sign changes with each round while the shapes repeat every 15 rounds. As 15 is odd,
        // each shape meets both signs.
        const float v = std::ldexp(unit, exponent(random)) * ((i & 1) ? -1.0f : 1.0f);
        const Shape& s = Shapes()[static_cast<std::size_t>(i) % Shapes().size()];
        // The same float takes two routes here: widened to double in Fixed, and as single
        // precision in GeneralFixed.
        ASSERT_EQ(Fixed(v, s.width, s.decimals), GeneralFixed(v, s.width, s.decimals))
            << "value " << FreeFormatReal(v, true) << " in F" << s.width << "." << s.decimals;
    }
}

// Random double-precision values over a wider range, and values of the writers' range
// (-1 to 1) in their shapes.
TEST(FixedFieldAgreement, RandomDoublePrecisionValues)
{
    std::mt19937_64 random(17122026);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (1ULL << 52) - 1);
    std::uniform_int_distribution<int> exponent(-80, 80);
    std::uniform_real_distribution<double> unitRange(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        // Uses all 52 fraction bits of a double, built in the same exact way as the
        // single-precision values.
        const double unit = 1.0 + std::ldexp(static_cast<double>(mantissa(random)), -52);
        const double wide = std::ldexp(unit, exponent(random)) * ((i & 1) ? -1.0 : 1.0);
        // The wide values are often far too large for their field or round to zero, so each round
        // adds one between -1 and 1, where digits and rounding count. Both go through the same
        // shape.
        const double near = unitRange(random);
        const Shape& s = Shapes()[static_cast<std::size_t>(i) % Shapes().size()];
        ASSERT_EQ(Fixed(wide, s.width, s.decimals), GeneralFixed(wide, s.width, s.decimals))
            << "value " << FreeFormatReal(wide, false) << " in F" << s.width << "." << s.decimals;
        ASSERT_EQ(Fixed(near, s.width, s.decimals), GeneralFixed(near, s.width, s.decimals))
            << "value " << FreeFormatReal(near, false) << " in F" << s.width << "." << s.decimals;
    }
}

// Compares both routines at the lengths where the number of characters changes, and in every width
// from 0 to 21. The longest value, the lowest long long, takes 20 characters with its sign, so the
// widest field always has padding.
TEST(IntegerFieldAgreement, EveryWidthAndEveryNumberOfDigits)
{
    std::vector<long long> values{0, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()};
    long long p = 1;  // 10^k, up to 10^18
    for (int k = 0; k <= 18; ++k) {
        // 10^k - 1 and 10^k differ by one digit: 999 fits I3 and 1000 does not. The negative
        // values need one column more for the sign.
        for (long long v : {p - 1, p, p + 1, -(p - 1), -p, -(p + 1)}) values.push_back(v);
        // The last step is skipped because 10^19 does not fit a long long.
        if (k < 18) p *= 10;
    }
    std::mt19937_64 random(5);
    // Shifting right by 0 to 62 bits keeps the sign and shortens the number, so the random values
    // range from 19 digits down to a single one.
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<long long>(random()) >> (i % 63));
    for (long long v : values)
        for (int width = 0; width <= 21; ++width)
            ASSERT_EQ(Integer(v, width), GeneralInteger(v, width)) << "value " << v << " in I" << width;
}

}  // namespace
