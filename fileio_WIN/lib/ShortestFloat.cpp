#include "fileio_WIN/ShortestFloat.h"

#include <bit>
#include <cstdint>
#include <cstring>

// A float v = c 2^q has the rounding interval [v - d, v + u] of the decimals that read back
// as it: u is half the gap to the next float, d half the gap to the previous one (a quarter
// of the gap above at a power of two, where the spacing halves below), both ends included
// when c is even. Scaled by 10^-k, with k chosen so that the interval is between 1 and 10
// long, the decimals of the interval with the fewest digits are the integers in it: the one
// multiple of ten when there is one, else the floor or the ceiling of the scaled value,
// whichever is in it and closer (the even one on a tie). The scaled values are computed to
// two binary places and rounded to odd, which keeps every comparison with those integers and
// with the midpoints between them exact; 64 bits of 10^-k suffice for that over all floats.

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

// floor(q log10 2) and floor(log10(3/4 2^q)) for |q| <= 1500, floor(e log2 10) for |e| <= 400.
int FloorLog10OfPowerOfTwo(int q) { return (q * 1262611) >> 22; }
int FloorLog10OfThreeQuartersPowerOfTwo(int q) { return (q * 1262611 - 524031) >> 22; }
int FloorLog2OfPowerOfTen(int e) { return (e * 1741647) >> 19; }

// g cp / 2^95 as an integer, rounded to odd: the floor, with the last bit set when anything
// was cut off. Only the upper half of the product is looked at: the lower half is the error
// of g, which is less than one unit of it.
std::uint64_t RoundToOdd(std::uint64_t g, std::uint64_t cp)
{
    const auto high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(g) * cp) >> 64);
    return (high >> 31) | static_cast<std::uint64_t>((high & 0x7FFFFFFFu) != 0);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int DigitCount(std::uint64_t value)
{
    int count = 1;
    while (value >= 100) {
        value /= 100;
        count += 2;
    }
    return count + (value >= 10);
}

// Writes the decimal digits of value so that they end at `end`.
void WriteDigitsBefore(char* end, std::uint64_t value)
{
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(end - 2, kDigitPairs + 2 * value, 2);
    } else {
        end[-1] = static_cast<char>('0' + value);
    }
}

}  // namespace

char* ShortestFloatChars(char* out, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const int biasedExponent = static_cast<int>((bits >> 23) & 0xFFu);
    if (bits >> 31) *out++ = '-';
    if (biasedExponent == 0xFF) {
        std::memcpy(out, fraction != 0 ? "nan" : "inf", 3);
        return out + 3;
    }
    std::uint32_t c;
    int q;
    if (biasedExponent == 0) {
        if (fraction == 0) {
            *out = '0';
            return out + 1;
        }
        c = fraction;
        q = -149;
    } else {
        c = fraction | 0x800000u;
        q = biasedExponent - 150;
    }

    // The value and the ends of its interval, times 4 (in units of 2^(q-2)).
    const std::uint64_t odd = c & 1u;
    const std::uint64_t cb = static_cast<std::uint64_t>(c) << 2;
    const std::uint64_t cbr = cb + 2;
    std::uint64_t cbl;
    int k;
    if (fraction != 0 || biasedExponent <= 1) {
        cbl = cb - 2;
        k = FloorLog10OfPowerOfTwo(q);
    } else {
        cbl = cb - 1;
        k = FloorLog10OfThreeQuartersPowerOfTwo(q);
    }
    const int shift = q + FloorLog2OfPowerOfTen(-k) + 32;
    const std::uint64_t g = kInversePowersOfTen[k - kSmallestPower];
    const std::uint64_t vb = RoundToOdd(g, cb << shift);
    const std::uint64_t vbl = RoundToOdd(g, cbl << shift);
    const std::uint64_t vbr = RoundToOdd(g, cbr << shift);

    // The scaled value lies in [s, s + 1); the interval is shorter than 10, so it holds at most
    // one multiple of ten.
    const auto s = static_cast<std::uint32_t>(vb >> 2);
    std::uint32_t digits;
    const std::uint32_t lowerTen = s / 10 * 10;
    const std::uint32_t upperTen = lowerTen + 10;
    const bool lowerTenIn = vbl + odd <= static_cast<std::uint64_t>(lowerTen) << 2;
    const bool upperTenIn = (static_cast<std::uint64_t>(upperTen) << 2) + odd <= vbr;
    if (lowerTenIn || upperTenIn) {
        digits = lowerTenIn ? lowerTen : upperTen;
    } else {
        const std::uint32_t t = s + 1;
        const bool sIn = vbl + odd <= static_cast<std::uint64_t>(s) << 2;
        const bool tIn = (static_cast<std::uint64_t>(t) << 2) + odd <= vbr;
        if (sIn != tIn) {
            digits = sIn ? s : t;
        } else {
            const std::uint64_t middle = (static_cast<std::uint64_t>(s) << 2) + 2;
            digits = vb < middle || (vb == middle && (s & 1u) == 0) ? s : t;
        }
    }
    int exponent = k;  // of the last digit
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }

    const int count = DigitCount(digits);
    const int leading = exponent + count - 1;  // the exponent of the scientific form
    const int fixedLength = leading >= 0 ? (exponent >= 0 ? leading + 1 : count + 1) : count + 1 - leading;
    const int scientificLength = count + (count > 1) + 4;
    if (fixedLength <= scientificLength) {
        if (exponent == 0) {
            WriteDigitsBefore(out + count, digits);
            return out + count;
        }
        if (exponent > 0) {
            // A whole number written out in full, with its exact digits, not padded with zeros.
            const std::uint64_t whole = q >= 0 ? static_cast<std::uint64_t>(c) << q : c >> -q;
            const int length = DigitCount(whole);
            WriteDigitsBefore(out + length, whole);
            return out + length;
        }
        if (leading >= 0) {
            WriteDigitsBefore(out + count + 1, digits);
            std::memmove(out, out + 1, static_cast<std::size_t>(leading + 1));
            out[leading + 1] = '.';
            return out + count + 1;
        }
        const int zeros = -leading - 1;
        out[0] = '0';
        out[1] = '.';
        std::memset(out + 2, '0', static_cast<std::size_t>(zeros));
        char* const end = out + 2 + zeros + count;
        WriteDigitsBefore(end, digits);
        return end;
    }
    WriteDigitsBefore(out + 1 + count, digits);
    out[0] = out[1];
    char* p = out + 1;
    if (count > 1) {
        *p = '.';
        p += count;
    }
    p[0] = 'e';
    p[1] = leading < 0 ? '-' : '+';
    const int magnitude = leading < 0 ? -leading : leading;
    std::memcpy(p + 2, kDigitPairs + 2 * magnitude, 2);
    return p + 4;
}
