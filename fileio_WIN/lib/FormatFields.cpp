/*
 * Formats numbers into text fields of a given width, rounding reals exactly with integer
 * arithmetic instead of floating point. A real is split into mantissa and exponent and scaled by a
 * power of ten into a 128-bit integer, whose digits are written from right to left into a stack
 * buffer. Reals that do not suit this path go to FormatToString with an equivalent F descriptor.
 * Integers share the digit writer and the last step, which pads on the left or fills the field
 * with asterisks when the text is too long.
 */
#include "fileio_WIN/FormatFields.h"

#include "fileio_WIN/Format.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using U128 = unsigned __int128;

constexpr int kMostDecimals = 18;  // 10^18 < 2^60, so a 53-bit mantissa times it fits in 113 bits

// Entry d is 10^d, so the number of decimals indexes the table directly and must lie in
// 0..kMostDecimals.
constexpr std::uint64_t kPowersOfTen[kMostDecimals + 1] = {1ULL,
                                                           10ULL,
                                                           100ULL,
                                                           1000ULL,
                                                           10000ULL,
                                                           100000ULL,
                                                           1000000ULL,
                                                           10000000ULL,
                                                           100000000ULL,
                                                           1000000000ULL,
                                                           10000000000ULL,
                                                           100000000000ULL,
                                                           1000000000000ULL,
                                                           10000000000000ULL,
                                                           100000000000000ULL,
                                                           1000000000000000ULL,
                                                           10000000000000000ULL,
                                                           100000000000000000ULL,
                                                           1000000000000000000ULL};

// Writes the decimal digits of v backwards ending at `end`; returns the first digit.
char* DigitsBackwards(char* end, U128 v)
{
    // The body runs before the test, so 0 still gives the one digit "0".
    do {
        *--end = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return end;
}

void AppendJustified(std::string& out, const char* text, std::size_t length, int width)
{
    // Width 0 means no fixed width: the text goes out as it is. Otherwise five characters in a
    // field of 3 give "***".
    if (width > 0 && length > static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width), '*');
        return;
    }
    if (width > 0) out.append(static_cast<std::size_t>(width) - length, ' ');
    out.append(text, length);
}

// |value| x 10^decimals rounded half away from zero, exactly; false when it may not fit.
bool ScaledMagnitude(double value, int decimals, U128& scaled)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((1ULL << 52) - 1);
    int exponent;  // |value| = mantissa x 2^exponent
    // Zero and subnormal values have no implied leading bit and share the exponent -1074.
    if (biased == 0) {
        exponent = -1074;
    } else {
        // Restores the implied leading bit: 1.0 has biased exponent 1023, so it becomes 2^52 x
        // 2^-52.
        mantissa |= 1ULL << 52;
        exponent = biased - 1075;
    }
    const U128 product = static_cast<U128>(mantissa) * kPowersOfTen[decimals];  // below 2^113
    if (exponent >= 0) {
        if (exponent > 14) return false;  // keeps the product below 2^127
        scaled = product << exponent;
        return true;
    }
    const int shift = -exponent;
    // This exit also keeps the shifts below within the 128 bits of the type.
    if (shift >= 114) {  // below half a unit of the last decimal
        scaled = 0;
        return true;
    }
    scaled = product >> shift;
    const U128 remainder = product & ((static_cast<U128>(1) << shift) - 1);
    // The remainder is compared with half a unit. For 0.125 with 2 decimals the product is 100 x
    // 2^52 and the shift 55, which leaves 12 and exactly one half, so the result is 13 ("0.13").
    if (remainder >= (static_cast<U128>(1) << (shift - 1))) ++scaled;
    return true;
}

}  // namespace

void AppendFixedField(std::string& out, double value, int width, int decimals)
{
    U128 scaled = 0;
    // The order of the tests matters: decimals must be known to be in range before ScaledMagnitude
    // indexes the table with it.
    if (width < 0 || decimals < 0 || decimals > kMostDecimals || !std::isfinite(value) ||
        !ScaledMagnitude(value, decimals, scaled)) {
        // Rare cases (huge values, non-finite values, many decimals) take the general routine.
        out += FormatToString("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
        return;
    }
    // Sign, integer part (at most 39 digits), point and decimals.
    char buffer[64];
    // Sign, 39 digits, point and 18 decimals come to 59 characters, so writing backwards from here
    // stays inside the buffer.
    char* const end = buffer + sizeof buffer;
    const std::uint64_t unit = kPowersOfTen[decimals];
    const U128 integerPart = scaled / unit;
    std::uint64_t fraction = static_cast<std::uint64_t>(scaled % unit);
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--p = '.';
    const bool belowOne = integerPart == 0;
    p = DigitsBackwards(p, integerPart);  // "0" below one
    // The sign depends on the rounded value: -0.04 with 1 decimal is written "0.0", not "-0.0".
    const bool negative = std::signbit(value) && scaled != 0;
    if (negative) *--p = '-';
    std::size_t length = static_cast<std::size_t>(end - p);
    if (width > 0 && length > static_cast<std::size_t>(width) && belowOne) {
        // Drop the leading zero: "-.5" rather than asterisks in F3.1.
        if (negative) p[1] = '-';
        ++p;
        --length;
    }
    AppendJustified(out, p, length, width);
}

void AppendIntegerField(std::string& out, long long value, int width)
{
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude 2^63
    // has no positive long long.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char* p = DigitsBackwards(end, magnitude);
    if (value < 0) *--p = '-';
    // A negative width counts as 0, so there is neither padding nor asterisks.
    AppendJustified(out, p, static_cast<std::size_t>(end - p), width < 0 ? 0 : width);
}
