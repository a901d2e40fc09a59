#include "fileio_WIN/ShortestFloat.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// A float v = c 2^q has the rounding interval [v - d, v + u] of the decimals that read back
// as it: u is half the gap to the next float, d half the gap to the previous one (a quarter
// of the gap above at a power of two, where the spacing halves below), both ends included
// when c is even. Scaled by 10^-k, with k chosen so that the interval is between 1 and 10
// long, the decimals of the interval with the fewest digits are the integers in it: the one
// multiple of ten when there is one, else the scaled value rounded to the nearest integer, or
// the integer on its other side when that one is outside. The scaled values are computed to
// two binary places and rounded to odd, which keeps every comparison with those integers and
// with the midpoints between them exact; 64 bits of 10^-k suffice for that over all floats.
//
// The digits then come from a table of three-digit groups and are put in place by whole-word
// stores. The usual floats (normal ones) go straight through; zeros, subnormals,
// infinities and NaNs are taken aside.

namespace {

constexpr int kSmallestPower = -45;

// For k = -45 ... 31: floor(10^-k 2^(63 - floor(log2(10^-k)))) + 1, that is 10^-k scaled into
// [2^63, 2^64) and rounded up (so the scaled values err on the high side, by less than what
// could carry them across an integer).
constexpr std::uint64_t kInversePowersOfTen[] = {
    0xB35DBF821AE4F38C, 0x8F7E32CE7BEA5C70, 0xE596B7B0C643C71A,
    0xB7ABC627050305AE, 0x92EFD1B8D0CF37BF, 0xEB194F8E1AE525FE,
    0xBC143FA4E250EB32, 0x96769950B50D88F5, 0xF0BDC21ABB48DB21,
    0xC097CE7BC90715B4, 0x9A130B963A6C115D, 0xF684DF56C3E01BC7,
    0xC5371912364CE306, 0x9DC5ADA82B70B59E, 0xFC6F7C4045812297,
    0xC9F2C9CD04674EDF, 0xA18F07D736B90BE6, 0x813F3978F8940985,
    0xCECB8F27F4200F3B, 0xA56FA5B99019A5C9, 0x84595161401484A1,
    0xD3C21BCECCEDA101, 0xA968163F0A57B401, 0x878678326EAC9001,
    0xD8D726B7177A8001, 0xAD78EBC5AC620001, 0x8AC7230489E80001,
    0xDE0B6B3A76400001, 0xB1A2BC2EC5000001, 0x8E1BC9BF04000001,
    0xE35FA931A0000001, 0xB5E620F480000001, 0x9184E72A00000001,
    0xE8D4A51000000001, 0xBA43B74000000001, 0x9502F90000000001,
    0xEE6B280000000001, 0xBEBC200000000001, 0x9896800000000001,
    0xF424000000000001, 0xC350000000000001, 0x9C40000000000001,
    0xFA00000000000001, 0xC800000000000001, 0xA000000000000001,
    0x8000000000000001, 0xCCCCCCCCCCCCCCCD, 0xA3D70A3D70A3D70B,
    0x83126E978D4FDF3C, 0xD1B71758E219652C, 0xA7C5AC471B478424,
    0x8637BD05AF6C69B6, 0xD6BF94D5E57A42BD, 0xABCC77118461CEFD,
    0x89705F4136B4A598, 0xDBE6FECEBDEDD5BF, 0xAFEBFF0BCB24AAFF,
    0x8CBCCC096F5088CC, 0xE12E13424BB40E14, 0xB424DC35095CD810,
    0x901D7CF73AB0ACDA, 0xE69594BEC44DE15C, 0xB877AA3236A4B44A,
    0x9392EE8E921D5D08, 0xEC1E4A7DB69561A6, 0xBCE5086492111AEB,
    0x971DA05074DA7BEF, 0xF1C90080BAF72CB2, 0xC16D9A0095928A28,
    0x9ABE14CD44753B53, 0xF79687AED3EEC552, 0xC612062576589DDB,
    0x9E74D1B791E07E49, 0xFD87B5F28300CA0E, 0xCAD2F7F5359A3B3F,
    0xA2425FF75E14FC32, 0x81CEB32C4B43FCF5,
};

// floor(q log10 2), floor(log10(3/4 2^q)) and floor(e log2 10), exact over the exponents of
// floats (and well beyond).
constexpr int FloorLog10OfPowerOfTwo(int q) { return (q * 1262611) >> 22; }
constexpr int FloorLog10OfThreeQuartersPowerOfTwo(int q) { return (q * 1262611 - 524031) >> 22; }
constexpr int FloorLog2OfPowerOfTen(int e) { return (e * 1741647) >> 19; }

// g cp / 2^95 as an integer, rounded to odd: the floor, with the last bit set when anything
// was cut off. Only the upper half of the product is looked at: the lower half is the error
// of g, which is less than one unit of it.
std::uint64_t RoundToOdd(std::uint64_t g, std::uint64_t cp)
{
    const auto high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(g) * cp) >> 64);
    return (high >> 31) | static_cast<std::uint64_t>((high & 0x7FFFFFFFu) != 0);
}

struct Scale {
    std::uint64_t g;  // the multiplier for 10^-k
    int k;
    int shift;        // of the significand before the product
};

// The scale of a float with the given biased exponent (0 for subnormals), for the interval
// at a power of two when quarterBelow holds.
constexpr Scale ScaleOf(int biasedExponent, bool quarterBelow)
{
    const int q = biasedExponent == 0 ? -149 : biasedExponent - 150;
    const int k = quarterBelow ? FloorLog10OfThreeQuartersPowerOfTwo(q) : FloorLog10OfPowerOfTwo(q);
    return {kInversePowersOfTen[k - kSmallestPower], k, q + FloorLog2OfPowerOfTen(-k) + 32};
}

// The usual scale of every finite exponent, looked up at once.
constexpr auto kScales = [] {
    std::array<Scale, 255> scales{};
    for (int e = 0; e < 255; ++e) scales[static_cast<std::size_t>(e)] = ScaleOf(e, false);
    return scales;
}();

constexpr std::uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of 0 < value < 10^9.
int DigitCount(std::uint32_t value)
{
    const int estimate = ((32 - std::countl_zero(value)) * 1233) >> 12;  // floor or ceiling of log10
    return estimate + (value >= kPowersOfTen[estimate]);
}

// Three digits as characters, the first in the low byte.
constexpr auto kDigitTriples = [] {
    std::array<std::uint32_t, 1001> triples{};
    for (std::uint32_t i = 0; i < 1000; ++i)
        triples[i] = ('0' + i / 100) | (('0' + i / 10 % 10) << 8) | (('0' + i % 10) << 16);
    // 10^9 (the nine digits of a power of ten just above s) comes out as a thousand millions:
    // written "100", it gives "100000000", the digits of any power of ten.
    triples[1000] = '1' | ('0' << 8) | ('0' << 16);
    return triples;
}();

// The value, hidden from the optimiser, so that a selection made with it as a mask stays a
// mask instead of becoming a branch (which the data would mispredict half the time).
template <class T>
T Opaque(T value)
{
    __asm__("" : "+r"(value));
    return value;
}

constexpr std::uint64_t kZeroCharacters = 0x3030303030303030u;

// Writes the decimal digits of value so that they end at `end`.
void WriteDigitsBefore(char* end, std::uint64_t value)
{
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
}

// Writes the shortest form of the float c 2^q (c > 0) with the given biased exponent (0 for
// subnormals), whose interval reaches half as far below as above when quarterBelow holds.
template <bool kNormal>
char* WriteFinite(char* const out, std::uint32_t c, int biasedExponent, int q, bool quarterBelow)
{
    // The value and the ends of its interval, times 4 (in units of 2^(q-2)).
    const std::uint64_t odd = c & 1u;
    const std::uint64_t cb = static_cast<std::uint64_t>(c) << 2;
    const std::uint64_t cbr = cb + 2;
    std::uint64_t cbl = cb - 2;
    Scale scale = kScales[static_cast<std::size_t>(biasedExponent)];
    if (quarterBelow) [[unlikely]] {
        cbl = cb - 1;
        scale = ScaleOf(biasedExponent, true);
    }
    const int k = scale.k;
    const auto v4 = static_cast<std::uint32_t>(RoundToOdd(scale.g, cb << scale.shift));
    // x is in the interval when low <= 4x <= high (an odd c leaves the ends out). All three
    // are below 2^31.
    const auto low = static_cast<std::uint32_t>(RoundToOdd(scale.g, cbl << scale.shift) + odd);
    const auto high = static_cast<std::uint32_t>(RoundToOdd(scale.g, cbr << scale.shift) - odd);

    // The number of digits is that of s = floor(v4 / 4): the digits chosen below lie within
    // ten of it and have as many, but for a power of ten just above s. A normal float has
    // seven to nine.
    const std::uint32_t s = v4 >> 2;
    const int digitCount = kNormal ? 7 + (s >= 10000000) + (s >= 100000000) : DigitCount(s);

    // The interval is shorter than 10, so it holds at most one multiple of ten, which then
    // has the fewest digits. Otherwise v4 / 4 rounded to the nearest integer (the even one on
    // a tie; v4 has two binary places and a sticky bit), or its neighbour on the other side
    // when the rounding left the interval.
    const std::uint32_t ten = high / 40 * 10;  // the largest multiple of ten at or below the top
    const std::uint32_t rounded = (v4 + 1 + (s & 1u)) >> 2;
    const std::uint32_t nearer =
        rounded + static_cast<std::uint32_t>(rounded * 4 < low) - static_cast<std::uint32_t>(rounded * 4 > high);
    const std::uint32_t tenIn = Opaque(0u - static_cast<std::uint32_t>(ten * 4 >= low));
    const std::uint32_t digits = nearer ^ ((ten ^ nearer) & tenIn);
    // The power of ten is written as 1 and zeros all the same (see kDigitTriples); only its
    // exponent is one more. Checked aside, so that the digits need not wait for it.
    const int leading = k + digitCount - 1 + (digits >= kPowersOfTen[digitCount]);  // of the scientific form

    // The digits as nine, padded with zeros, in three groups of three (split side by side):
    // the first digit and the eight after it.
    const std::uint32_t padded = digits * kPowersOfTen[9 - digitCount];
    const std::uint32_t millions = padded / 1000000;
    const std::uint32_t thousands = padded / 1000;
    const std::uint64_t leadingTriple = kDigitTriples[millions];
    const std::uint64_t middleTriple = kDigitTriples[thousands - millions * 1000];
    const std::uint64_t lastTriple = kDigitTriples[padded - thousands * 1000];
    const auto firstCharacter = static_cast<char>(leadingTriple);
    const std::uint64_t restCharacters = (leadingTriple >> 8) | (middleTriple << 16) | (lastTriple << 40);
    // Significant digits: the first and the rest up to the last that is not zero.
    const int count = (std::bit_width(((restCharacters ^ kZeroCharacters) << 1) | 1u) + 6) / 8 + 1;
    const int scientificLength = count + (count > 1) + 4;

    if (leading < 0) {
        // 0.000ddd, when no longer than the scientific form (at most three zeros).
        if (-leading <= 3 + (count > 1)) {
            std::memcpy(out, "0.000000", 8);
            char* const digitsStart = out + 1 - leading;
            digitsStart[0] = firstCharacter;
            std::memcpy(digitsStart + 1, &restCharacters, 8);
            return digitsStart + count;
        }
    } else if (leading + 1 < count) {
        // ddd.ddd: the digits after the point move up by one.
        out[0] = firstCharacter;
        std::memcpy(out + 1, &restCharacters, 8);
        const std::uint64_t after = restCharacters >> (8 * leading);
        std::memcpy(out + leading + 2, &after, 8);
        out[leading + 1] = '.';
        return out + count + 1;
    } else if (leading + 1 <= scientificLength) {
        if (q <= 0) {
            // A whole number below 2^24: its digits and zeros.
            out[0] = firstCharacter;
            std::memcpy(out + 1, &restCharacters, 8);
            return out + leading + 1;
        }
        // From 2^24 on a whole number is written with its exact digits, not the shortest
        // ones padded with zeros.
        WriteDigitsBefore(out + leading + 1, static_cast<std::uint64_t>(c) << q);
        return out + leading + 1;
    }
    out[0] = firstCharacter;
    out[1] = '.';
    std::memcpy(out + 2, &restCharacters, 8);
    char* const exponent = out + count + (count > 1);
    const int magnitude = leading < 0 ? -leading : leading;
    exponent[0] = 'e';
    exponent[1] = leading < 0 ? '-' : '+';
    exponent[2] = static_cast<char>('0' + magnitude / 10);
    exponent[3] = static_cast<char>('0' + magnitude % 10);
    return exponent + 4;
}

// Infinities, NaNs, zeros and subnormals, out of the way of the usual case.
[[gnu::noinline]] char* WriteUnusual(char* const out, std::uint32_t fraction, int biasedExponent)
{
    if (biasedExponent == 0xFF) {
        std::memcpy(out, fraction != 0 ? "nan" : "inf", 3);
        return out + 3;
    }
    if (fraction == 0) {
        *out = '0';
        return out + 1;
    }
    return WriteFinite<false>(out, fraction, 0, -149, false);
}

}  // namespace

char* ShortestFloatChars(char* const first, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const auto biasedExponent = static_cast<int>((bits >> 23) & 0xFFu);
    // The sign is written whatever it is and passed over only when negative.
    first[0] = '-';
    char* const out = first + (bits >> 31);
    if (static_cast<unsigned>(biasedExponent - 1) < 254u) [[likely]]
        return WriteFinite<true>(out, fraction | 0x800000u, biasedExponent, biasedExponent - 150,
                                 fraction == 0 && biasedExponent > 1);
    return WriteUnusual(out, fraction, biasedExponent);
}
