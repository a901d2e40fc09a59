#pragma once
// Formatted and free-format text I/O in the layouts of the suite's files and screens.
//
// Formatted output takes a format text such as "(1X,I5,F10.4)" with the edit descriptors
// nX, Tn, TLn, TRn, Iw[.m], Fw.d, Ew.d[Ee], ESw.d, Dw.d, Gw.d[Ee], Lw, A[w], quoted literals,
// /, : and $ (a trailing $ leaves the line open), repeat counts and nested groups. When the
// values outnumber the descriptors, writing goes on on a new line from the last top-level
// group (or the start). Numbers are rounded half away from zero from their exact binary
// value; a value that does not fit its field gives w asterisks; a value that rounds to zero
// is written without a minus sign. Gw.d of zero uses the exponent form.
//
// Free-format (list-directed) input takes values separated by blanks, commas or line ends
// from as many lines as needed and drops the rest of the last line; "r*v" repeats a value
// (quoted text too: 2*'a b'), quoted text may go on over line ends (which are not part of it),
// an empty value between commas leaves its variable unchanged, "/" ends the read, a logical
// is read from its letter T or F (".TRUE." works too), a real may carry an exponent with
// E, D or a bare sign.
//
// Free-format output writes one line: a blank, then the values separated by one blank
// (adjacent texts are joined). Integers plainly, reals in the shortest form that reads back
// to the same value (with ".0" when it would otherwise look like an integer, "E" exponents),
// logicals as T or F.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct FormatValue {
    enum class Kind : unsigned char { Integer, Real32, Real64, Logical, Text };
    Kind kind = Kind::Integer;
    long long integer = 0;
    double real = 0;
    std::string_view text;
};

using FormatValues = std::vector<FormatValue>;

namespace format_detail {
inline void Add(FormatValues& v, bool x) { v.push_back({FormatValue::Kind::Logical, x ? 1 : 0, 0, {}}); }
inline void Add(FormatValues& v, char x) = delete;
inline void Add(FormatValues& v, short x) { v.push_back({FormatValue::Kind::Integer, x, 0, {}}); }
inline void Add(FormatValues& v, int x) { v.push_back({FormatValue::Kind::Integer, x, 0, {}}); }
inline void Add(FormatValues& v, long x) { v.push_back({FormatValue::Kind::Integer, x, 0, {}}); }
inline void Add(FormatValues& v, long long x) { v.push_back({FormatValue::Kind::Integer, x, 0, {}}); }
inline void Add(FormatValues& v, unsigned x) { v.push_back({FormatValue::Kind::Integer, x, 0, {}}); }
inline void Add(FormatValues& v, unsigned long x)
{
    v.push_back({FormatValue::Kind::Integer, static_cast<long long>(x), 0, {}});
}
inline void Add(FormatValues& v, float x) { v.push_back({FormatValue::Kind::Real32, 0, x, {}}); }
inline void Add(FormatValues& v, double x) { v.push_back({FormatValue::Kind::Real64, 0, x, {}}); }
inline void Add(FormatValues& v, std::string_view x) { v.push_back({FormatValue::Kind::Text, 0, 0, x}); }
inline void Add(FormatValues& v, const std::string& x) { Add(v, std::string_view(x)); }
inline void Add(FormatValues& v, const char* x) { Add(v, std::string_view(x)); }
template <class T>
void Add(FormatValues& v, std::span<const T> xs)
{
    for (const T& x : xs) Add(v, x);
}
template <class T>
void Add(FormatValues& v, std::span<T> xs)
{
    for (const T& x : xs) Add(v, x);
}
template <class T>
void Add(FormatValues& v, const std::vector<T>& xs)
{
    for (const T& x : xs) Add(v, x);
}
inline void Add(FormatValues& v, const std::vector<bool>& xs)
{
    for (bool x : xs) Add(v, x);
}
template <class T, std::size_t N>
void Add(FormatValues& v, const std::array<T, N>& xs)
{
    for (const T& x : xs) Add(v, x);
}
}  // namespace format_detail

template <class... A>
FormatValues MakeFormatValues(const A&... args)
{
    FormatValues values;
    (format_detail::Add(values, args), ...);
    return values;
}

// The records (lines) that the format makes of the values; lineOpen tells whether the
// format ended with $.
std::vector<std::string> FormatRecords(std::string_view format, const FormatValues& values, bool* lineOpen = nullptr);

// The records joined by line ends, without a final line end.
std::string FormatValuesToString(std::string_view format, const FormatValues& values);
template <class... A>
std::string FormatToString(std::string_view format, const A&... args)
{
    return FormatValuesToString(format, MakeFormatValues(args...));
}

// True when the edit descriptor ("F13.6", "I4") writes the value in full: a value too wide for
// the field (asterisks), Infinity and NaN do not fit. For checking a value against its field
// before a fixed layout is written, so that no field is filled with asterisks.
bool FitsFieldValue(std::string_view descriptor, const FormatValue& value);
template <class T>
bool FitsField(std::string_view descriptor, const T& value)
{
    return FitsFieldValue(descriptor, MakeFormatValues(value).front());
}

void WriteFormattedValues(int unit, std::string_view format, const FormatValues& values);
template <class... A>
void WriteFormatted(int unit, std::string_view format, const A&... args)
{
    WriteFormattedValues(unit, format, MakeFormatValues(args...));
}

// Free-format output: the line without its line end.
std::string FreeFormatValuesToString(const FormatValues& values);
template <class... A>
std::string FreeFormatString(const A&... args)
{
    return FreeFormatValuesToString(MakeFormatValues(args...));
}
template <class... A>
void WriteFree(int unit, const A&... args);

// Single-value helpers used by free-format output.
std::string FreeFormatReal(double value, bool single);
// The same appended to `out`.
void AppendFreeFormatReal(std::string& out, double value, bool single);
// The free-format form of a single real written at `out`, which must have room for
// kFreeFormatFloatRoom characters (the routine may store beyond the end it returns, within
// that room); returns the end. For writers that fill a buffer of many values.
inline constexpr int kFreeFormatFloatRoom = 32;
// The longest form it writes ("-1.00371435E-36"; a form without a point gains ".0").
inline constexpr int kFreeFormatFloatMaxChars = 17;
char* FreeFormatFloatChars(char* out, float value);

// ---- input ----

// A text variable of fixed length: A without a width reads `length` characters.
struct FixedField {
    std::string& text;
    std::size_t length;
};

struct ReadTarget {
    enum class Kind : unsigned char { Int16, Int32, Int64, Real32, Real64, Logical, Text, Fixed };
    Kind kind;
    void* address;
    std::size_t length = 0;
};

using ReadTargets = std::vector<ReadTarget>;

namespace format_detail {
inline void AddTarget(ReadTargets& t, short& x) { t.push_back({ReadTarget::Kind::Int16, &x}); }
inline void AddTarget(ReadTargets& t, int& x) { t.push_back({ReadTarget::Kind::Int32, &x}); }
inline void AddTarget(ReadTargets& t, long& x)
{
    static_assert(sizeof(long) == sizeof(long long));
    t.push_back({ReadTarget::Kind::Int64, &x});
}
inline void AddTarget(ReadTargets& t, long long& x) { t.push_back({ReadTarget::Kind::Int64, &x}); }
inline void AddTarget(ReadTargets& t, float& x) { t.push_back({ReadTarget::Kind::Real32, &x}); }
inline void AddTarget(ReadTargets& t, double& x) { t.push_back({ReadTarget::Kind::Real64, &x}); }
inline void AddTarget(ReadTargets& t, bool& x) { t.push_back({ReadTarget::Kind::Logical, &x}); }
inline void AddTarget(ReadTargets& t, std::string& x) { t.push_back({ReadTarget::Kind::Text, &x}); }
inline void AddTarget(ReadTargets& t, const FixedField& x)
{
    t.push_back({ReadTarget::Kind::Fixed, &x.text, x.length});
}
template <class T>
void AddTarget(ReadTargets& t, std::span<T> xs)
{
    for (T& x : xs) AddTarget(t, x);
}
template <class T>
void AddTarget(ReadTargets& t, std::vector<T>& xs)
{
    for (T& x : xs) AddTarget(t, x);
}
template <class T, std::size_t N>
void AddTarget(ReadTargets& t, std::array<T, N>& xs)
{
    for (T& x : xs) AddTarget(t, x);
}
}  // namespace format_detail

template <class... A>
ReadTargets MakeReadTargets(A&&... args)
{
    ReadTargets targets;
    (format_detail::AddTarget(targets, args), ...);
    return targets;
}

// Free-format reads: 0, kEndOfFile, or a positive error (see LastReadError()).
int ReadFreeTargets(int unit, const ReadTargets& targets);
int ReadFreeTargetsFromString(std::string_view text, const ReadTargets& targets);
// A free-format read from lines supplied one at a time: `next` gives 0 with the next line (the
// view may lapse at the following call), kEndOfFile or an error. `extend`, when given, is called
// once the first value is stored and gives the targets after it, for a record whose first
// value is a count that decides what follows.
using LineSupplier = std::function<int(std::string_view&)>;
int ReadFreeTargetsFromLines(const LineSupplier& next, const ReadTargets& targets,
                             const std::function<ReadTargets()>& extend = {});
template <class... A>
int ReadFree(int unit, A&&... args)
{
    return ReadFreeTargets(unit, MakeReadTargets(args...));
}
// An internal read: the text may hold several lines separated by line ends.
template <class... A>
int ReadFreeFromString(std::string_view text, A&&... args)
{
    return ReadFreeTargetsFromString(text, MakeReadTargets(args...));
}

// Fixed-column reads with a format: nX, Tn, TLn, TRn, Iw, Fw.d/Ew.d/Dw.d/Gw.d (implied
// decimals when the field has no point, blanks ignored), Lw, Aw, A and /. Short lines are
// padded with blanks. A without a width fills a FixedField to its length, a std::string with
// the rest of the line.
int ReadFormattedTargets(int unit, std::string_view format, const ReadTargets& targets);
int ReadFormattedTargetsFromString(std::string_view text, std::string_view format, const ReadTargets& targets);
template <class... A>
int ReadFormatted(int unit, std::string_view format, A&&... args)
{
    return ReadFormattedTargets(unit, format, MakeReadTargets(args...));
}
template <class... A>
int ReadFormattedFromString(std::string_view text, std::string_view format, A&&... args)
{
    return ReadFormattedTargetsFromString(text, format, MakeReadTargets(args...));
}

// What went wrong in the last failed read of this thread ("cannot read 'x1' as a number").
const std::string& LastReadError();
// A text from a file as a message shows it: at most 40 characters (then "..."), control
// bytes as '?', so a binary or huge token cannot flood or garble the screen.
std::string TextForMessage(std::string_view text);

// Parses one free-format number token; false when the text is not a number.
bool ParseReal(std::string_view token, double& value);
bool ParseReal(std::string_view token, float& value);
bool ParseInteger(std::string_view token, long long& value);

#include "fileio_WIN/Units.h"
template <class... A>
void WriteFree(int unit, const A&... args)
{
    WriteLine(unit, FreeFormatString(args...));
}
