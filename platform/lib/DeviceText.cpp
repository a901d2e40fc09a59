// Texts as giza can draw them. giza draws a text one byte at a time through cairo, so a byte
// outside ASCII (even within a valid UTF-8 sequence) is an invalid character to cairo, which then
// draws nothing more on the page. Every other character therefore goes out as one of giza's own
// escapes (Greek letters, Hershey character numbers, raised and lowered digits), each seen drawn
// in a picture, or as ASCII that stands for it.
#include "platform/Graphics.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Glyph {
    char32_t code;
    std::string_view sent;
};

// By character code. giza's own Angstrom escape, \A, is the Angstrom sign U+212B, which its
// font lacks (it draws a gap): the Angstrom is an A, as the accented letters are their letters.
constexpr Glyph kGlyphs[] = {
    {0x00A0, " "},          {0x00A7, "\\(2276)"},   {0x00AD, "-"},          {0x00B0, "\\(0718)"},
    {0x00B1, "\\(2233)"},   {0x00B2, "\\u2\\d"},    {0x00B3, "\\u3\\d"},    {0x00B5, "\\gm"},
    {0x00B7, "\\(0729)"},   {0x00B9, "\\u1\\d"},    {0x00C6, "AE"},         {0x00D7, "\\(0727)"},
    {0x00DE, "Th"},         {0x00DF, "ss"},         {0x00E6, "ae"},         {0x00F7, "\\(2237)"},
    {0x00FE, "th"},         {0x0132, "IJ"},         {0x0133, "ij"},         {0x0149, "'n"},
    {0x0152, "OE"},         {0x0153, "oe"},         {0x03C2, "\\gs"},       {0x03D5, "\\(2186)"},
    {0x2013, "-"},          {0x2014, "-"},          {0x2018, "\\(0730)"},   {0x2019, "\\(0731)"},
    {0x201C, "\""},         {0x201D, "\""},         {0x2020, "\\(2277)"},   {0x2021, "\\(2278)"},
    {0x2022, "\\(0729)"},   {0x2026, "..."},        {0x2032, "\\(0716)"},   {0x2033, "\\(0717)"},
    {0x2070, "\\u0\\d"},    {0x2074, "\\u4\\d"},    {0x2075, "\\u5\\d"},    {0x2076, "\\u6\\d"},
    {0x2077, "\\u7\\d"},    {0x2078, "\\u8\\d"},    {0x2079, "\\u9\\d"},    {0x207A, "\\u+\\d"},
    {0x207B, "\\u-\\d"},    {0x2080, "\\d0\\u"},    {0x2081, "\\d1\\u"},    {0x2082, "\\d2\\u"},
    {0x2083, "\\d3\\u"},    {0x2084, "\\d4\\u"},    {0x2085, "\\d5\\u"},    {0x2086, "\\d6\\u"},
    {0x2087, "\\d7\\u"},    {0x2088, "\\d8\\u"},    {0x2089, "\\d9\\u"},    {0x2126, "\\gW"},
    {0x212B, "A"},          {0x2190, "\\(2263)"},   {0x2191, "\\(2262)"},   {0x2192, "\\(2261)"},
    {0x2193, "\\(2264)"},   {0x2203, "\\(2279)"},   {0x2207, "\\(2266)"},   {0x2208, "\\(2260)"},
    {0x2212, "\\(2231)"},   {0x2213, "\\(2234)"},   {0x221A, "\\(2267)"},   {0x221D, "\\(2245)"},
    {0x221E, "\\(2270)"},   {0x2229, "\\(2259)"},   {0x222A, "\\(2257)"},   {0x222B, "\\(2268)"},
    {0x222E, "\\(2269)"},   {0x2260, "\\(2239)"},   {0x2261, "\\(2240)"},   {0x2282, "\\(2256)"},
    {0x2283, "\\(2258)"},
};

// The letters U+00C0 to U+017F without their marks; '*' for the characters of kGlyphs.
constexpr std::string_view kLatinLetters =
    "AAAAAA*CEEEEIIIIDNOOOOO*OUUUUY**aaaaaa*ceeeeiiiidnooooo*ouuuuy*y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlL"
    "lLlNnNnNn*NnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// giza's Greek escapes, \g and the Latin letter, from Alpha (U+0391) on; U+03A2 is no letter.
constexpr std::string_view kGreekLetters = "ABGDEZYHIKLMNCOPR?STUFXQW";

// The Windows code page's characters at bytes 128 to 159 (0: none).
constexpr char16_t kWindowsCharacters[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A character the library cannot draw: a visible mark, never nothing.
constexpr std::string_view kNoGlyph = "?";

void AppendCharacter(char32_t code, std::string& sent)
{
    if (code < 32 || (code >= 127 && code < 160)) {
        sent += ' ';
    } else if (code < 127) {
        sent += static_cast<char>(code);
    } else if (code >= 0x0391 && code <= 0x03A9 && kGreekLetters[code - 0x0391] != '?') {
        sent += "\\g";
        sent += kGreekLetters[code - 0x0391];
    } else if (code >= 0x03B1 && code <= 0x03C9 && code != 0x03C2) {
        sent += "\\g";
        sent += static_cast<char>(kGreekLetters[code - 0x03B1] - 'A' + 'a');
    } else if (code >= 0x0410 && code <= 0x044F) {
        // Cyrillic: the Hershey numbers 2801 to 2832 (capitals) and 2901 to 2932.
        const int number = code < 0x0430 ? 2801 + static_cast<int>(code - 0x0410) : 2901 + static_cast<int>(code - 0x0430);
        sent += "\\(" + std::to_string(number) + ")";
    } else if (code >= 0x00C0 && code < 0x00C0 + kLatinLetters.size() && kLatinLetters[code - 0x00C0] != '*') {
        sent += kLatinLetters[code - 0x00C0];
    } else {
        const auto found = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), code,
                                            [](const Glyph& glyph, char32_t c) { return glyph.code < c; });
        sent += found != std::end(kGlyphs) && found->code == code ? found->sent : kNoGlyph;
    }
}

// The length of the valid UTF-8 sequence at the start of `bytes` (2 to 4, with its character),
// 0 when there is none; `cut` when the bytes end within a sequence that is valid so far.
std::size_t Utf8Sequence(std::string_view bytes, char32_t& code, bool& cut)
{
    cut = false;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == bytes.size()) {
            cut = true;
            return 0;
        }
        const auto next = static_cast<unsigned char>(bytes[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// A text is UTF-8 when it holds a multi-byte sequence and every byte outside ASCII belongs to
// one (the last may be cut short by a field's width); any other is Windows Latin-1.
bool IsUtf8(std::string_view text)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        bool cut = false;
        const std::size_t length = Utf8Sequence(text.substr(i), code, cut);
        if (cut) return multiByte;
        if (length == 0) return false;
        multiByte = true;
        i += length;
    }
    return multiByte;
}

}  // namespace

std::string DeviceText(std::string_view text)
{
    const bool utf8 = IsUtf8(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'A') {
            result.push_back('A');
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] >= 32 && text[i + 1] <= 126) {
            // The programs' own escapes (\u, \d, \fr, \gh, \\) reach the library as written.
            result.push_back('\\');
            result.push_back(text[++i]);
        } else if (c == '\\') {
            // Not an escape: drawn, and the escape that may follow it kept whole.
            result += "\\\\";
        } else if (c == '_' || c == '^' || c == '{' || c == '}') {
            // giza reads these as sub- and superscript marks and groups; the text means them.
            result.push_back('\\');
            result.push_back(static_cast<char>(c));
        } else if (c < 0x80 || !utf8) {
            AppendCharacter(c >= 0x80 && c < 0xA0 ? kWindowsCharacters[c - 0x80] : c, result);
        } else {
            char32_t code = 0;
            bool cut = false;
            const std::size_t length = Utf8Sequence(text.substr(i), code, cut);
            if (length == 0) {
                // The end of a character cut off with the text.
                result += kNoGlyph;
                break;
            }
            AppendCharacter(code, result);
            i += length - 1;
        }
    }
    return result;
}
