/*
 * Carries out Fortran-style formatted and free-format output and input. A format string becomes a
 * tree of Nodes through FormatParser, kept by ParsedFor; Writer walks the tree over the values to
 * make records, and FixedReader walks it over the lines of a LineSource to fill targets.
 * Free-format output builds on shortest number forms, and ReadFree splits lines into tokens that
 * Store converts. Bad formats, and values of the wrong kind on output, throw
 * std::invalid_argument, while failed reads return a nonzero status and leave a per-thread text
 * for LastReadError.
 */
#include "fileio_WIN/Format.h"

#include "fileio_WIN/ShortestFloat.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------- format parsing

struct Node {
    enum class Type { Data, Literal, Position, Slash, Colon, Dollar, Group };
    Type type = Type::Data;
    // Acted on for Data and Group only; the count before X is kept in width, and "2/" is stored as
    // two Slash nodes.
    int repeat = 1;
    // Data: descriptor letter ('I','F','E','S' for ES,'D','G','L','A'); Position: 'X','T','L','R'
    char letter = 0;
    // For Position nodes this is the count of X, the column of T or the distance of TL and TR.
    int width = -1;     // -1: none given
    int digits = -1;    // d (or m for I)
    int exponent = -1;  // e of Ew.dEe
    std::string literal;
    std::vector<Node> children;
};

struct ParsedFormat {
    std::vector<Node> nodes;
    // True when a data descriptor stands at any depth. Writer and FixedReader test it before going
    // through the format again, since a format without one could never use up the remaining
    // values.
    bool hasData = false;
};

// A recursive-descent parser that makes one pass over the text. It holds only a view, so the text
// must outlive it, and anything after the closing parenthesis is not looked at.
class FormatParser {
public:
    explicit FormatParser(std::string_view text) : text_(text) {}

    ParsedFormat Parse()
    {
        SkipBlanks();
        if (!Accept('(')) Fail("a format begins with '('");
        ParsedFormat result;
        result.nodes = ParseList(result.hasData);
        SkipBlanks();
        if (!Accept(')')) Fail("missing ')'");
        return result;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;

    [[noreturn]] void Fail(const std::string& why) const
    {
        throw std::invalid_argument("bad format \"" + std::string(text_) + "\": " + why);
    }
    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    bool Accept(char c)
    {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Gives '\0' at the end of the text and otherwise leaves pos_ on the character returned, so a
    // caller consumes it with ++pos_.
    char Peek()
    {
        SkipBlanks();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    // Gives -1 when no digit is there, which callers keep apart from a written 0: "X" moves one
    // column and "0X" none.
    int Number()
    {
        SkipBlanks();
        int n = -1;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            n = (n < 0 ? 0 : n * 10) + (text_[pos_] - '0');
            ++pos_;
        }
        return n;
    }
    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    // Stops at ')' or at the end of the text without consuming it, so the caller's Accept decides
    // whether the parenthesis is missing. hasData is shared by the nested calls, which lets a
    // descriptor deep in a group mark the whole format.
    std::vector<Node> ParseList(bool& hasData)
    {
        std::vector<Node> list;
        while (true) {
            const char c = Peek();
            if (c == ')' || c == '\0') return list;
            // Commas are skipped wherever they stand, so they are optional between descriptors and
            // doubled ones count as one.
            if (c == ',') {
                ++pos_;
                continue;
            }
            // Backslash is taken as another spelling of '$'.
            if (c == '/' || c == ':' || c == '$' || c == '\\') {
                ++pos_;
                Node n;
                n.type = c == '/' ? Node::Type::Slash : c == ':' ? Node::Type::Colon : Node::Type::Dollar;
                list.push_back(n);
                continue;
            }
            if (c == '\'' || c == '"') {
                list.push_back(Literal(c));
                continue;
            }
            int repeat = Number();
            const char d = Upper(Peek());
            if (d == '(') {
                ++pos_;
                Node g;
                g.type = Node::Type::Group;
                g.repeat = repeat < 0 ? 1 : repeat;
                g.children = ParseList(hasData);
                if (!Accept(')')) Fail("missing ')'");
                list.push_back(std::move(g));
                continue;
            }
            if (d == 'X') {
                ++pos_;
                Node n;
                n.type = Node::Type::Position;
                n.letter = 'X';
                n.width = repeat < 0 ? 1 : repeat;
                list.push_back(n);
                continue;
            }
            if (d == '/') {  // "2/" means two line ends
                ++pos_;
                for (int i = 0; i < (repeat < 0 ? 1 : repeat); ++i) {
                    Node n;
                    n.type = Node::Type::Slash;
                    list.push_back(n);
                }
                continue;
            }
            if (d == 'P') Fail("scale factors are not supported");
            ++pos_;
            Node n;
            n.repeat = repeat < 0 ? 1 : repeat;
            switch (d) {
            case 'T': {
                n.type = Node::Type::Position;
                // T is followed by a column, TL and TR by a distance. A count in front of T is
                // dropped.
                const char next = Upper(Peek());
                if (next == 'L' || next == 'R') {
                    ++pos_;
                    n.letter = next;
                } else {
                    n.letter = 'T';
                }
                n.width = Number();
                if (n.width < 0) Fail("T needs a column");
                n.repeat = 1;
                break;
            }
            case 'I':
            case 'F':
            case 'E':
            case 'D':
            case 'G':
            case 'L':
            case 'A': {
                n.type = Node::Type::Data;
                n.letter = d;
                // The S has to be taken before the width is read, and it is stored as its own
                // letter because ES keeps one digit before the point.
                if (d == 'E' && Upper(Peek()) == 'S') {
                    ++pos_;
                    n.letter = 'S';
                }
                n.width = Number();
                if (Peek() == '.') {
                    ++pos_;
                    n.digits = Number();
                    if (n.digits < 0) Fail("missing digits after '.'");
                    // An E right after the decimals is read as the exponent width, even across a
                    // blank. E12.4E3 is one descriptor, and a following E descriptor needs a
                    // comma: E12.4E10.2 would take 10 as the exponent width and then fail at the
                    // point.
                    if ((n.letter == 'E' || n.letter == 'G' || n.letter == 'S') && Upper(Peek()) == 'E') {
                        ++pos_;
                        n.exponent = Number();
                        if (n.exponent < 1) Fail("bad exponent width");
                    }
                }
                // A alone may leave out its width. G may leave out its decimals, for which Edit
                // uses 6 on reals.
                if (d != 'A' && n.width < 0) Fail(std::string("descriptor ") + d + " needs a width");
                if ((d == 'F' || d == 'E' || d == 'D') && n.digits < 0) Fail("missing decimals");
                hasData = true;
                break;
            }
            default:
                Fail(std::string("unknown descriptor '") + d + "'");
            }
            list.push_back(std::move(n));
        }
    }

    Node Literal(char quote)
    {
        // Steps over the opening quote. From here the text is read without SkipBlanks, since
        // blanks inside a literal count, and a doubled quote stands for one: 'it''s' gives it's.
        ++pos_;
        Node n;
        n.type = Node::Type::Literal;
        while (true) {
            if (pos_ >= text_.size()) Fail("unterminated literal");
            if (text_[pos_] == quote) {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                    n.literal.push_back(quote);
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return n;
            }
            n.literal.push_back(text_[pos_++]);
        }
    }
};

// Parses each format once and keeps it for the life of the process. Entries are never removed or
// replaced, so the returned reference stays valid after the lock is released. std::less<> allows
// the lookup by string_view without building a string.
const ParsedFormat& ParsedFor(std::string_view format)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ParsedFormat>, std::less<>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(format);
    if (it != cache.end()) return *it->second;
    // Parsing comes before the insertion, so a format that throws leaves nothing in the cache.
    auto parsed = std::make_unique<ParsedFormat>(FormatParser(format).Parse());
    const ParsedFormat& ref = *parsed;
    cache.emplace(std::string(format), std::move(parsed));
    return ref;
}

// ---------------------------------------------------------------- decimal conversion

// value = 0.d1 d2 d3 ... x 10^exponent, digits without a leading zero; empty digits mean zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// The scientific form has one digit before the point and Decimal has none, hence the added 1 in
// the exponent: 123.5 is written 1.235...e+02 and becomes digits 1235... with exponent 3. Zero
// gives empty digits but keeps its sign.
Decimal ExactDecimal(double x)
{
    Decimal d;
    d.negative = std::signbit(x);
    x = std::fabs(x);
    if (x == 0) return d;
    char buffer[128];
    // Enough digits that a tie at any digit the layouts ask for is seen as a tie.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 80);
    const char* p = buffer;
    d.digits.push_back(*p++);
    if (*p == '.') ++p;
    while (p < result.ptr && *p != 'e') d.digits.push_back(*p++);
    int exp10 = 0;
    // p stands on the 'e'. from_chars takes a minus but not a plus, so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exp10);
    d.exponent = exp10 + 1;
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero. keep may be 0 or negative.
void RoundDigits(Decimal& d, int keep)
{
    if (d.digits.empty()) return;
    // With keep below zero the whole value is under a tenth of the last place, so it rounds to
    // zero: 0.004 to one decimal has exponent -2 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (keep >= static_cast<int>(d.digits.size())) return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        // Carries through trailing nines. If all kept digits were nines the number gains a place:
        // 0.996 at two digits goes from 99 to 10 with the exponent raised by one, that is 1.0.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            // With no digit kept, a value that rounds up becomes one unit of the next place: 0.6
            // to no decimals turns into digits "1" with exponent 1.
            if (keep == 0) d.digits = "1";
            ++d.exponent;
        }
    }
    const auto nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) d.digits.clear();
}

// Zeros are supplied on both sides of the stored digits. 0.05 has exponent -1, so its first
// decimal asks for index -1 and gets '0', and the second gets '5'.
char DigitAt(const Decimal& d, int index)
{
    return (index >= 0 && index < static_cast<int>(d.digits.size())) ? d.digits[index] : '0';
}

std::string Stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// A width of 0 or less means as long as needed. Text too long for its field is replaced by stars,
// never cut.
std::string RightJustify(const std::string& s, int width)
{
    if (width <= 0) return s;
    if (static_cast<int>(s.size()) > width) return Stars(width);
    return std::string(width - s.size(), ' ') + s;
}

std::string NonFinite(double x, int width)
{
    std::string s;
    if (std::isnan(x)) {
        s = "NaN";
    } else {
        s = x < 0 ? "-Infinity" : "Infinity";
        // The long word is shortened before stars are used: infinity in five columns is "Inf", and
        // minus infinity in three still ends as stars.
        if (width > 0 && static_cast<int>(s.size()) > width) s = x < 0 ? "-Inf" : "Inf";
    }
    return RightJustify(s, width);
}

std::string FormatFixed(double x, int width, int decimals)
{
    if (!std::isfinite(x)) return NonFinite(x, width);
    Decimal d = ExactDecimal(x);
    // The places before the point plus the decimals give the digits to keep. 123.456 with two
    // decimals has exponent 3, keeps five digits as 12346 and is written 123.46. Rounding may
    // raise the exponent, so the loops below must read it afterwards.
    RoundDigits(d, d.exponent + decimals);
    // A value rounded to zero loses its minus sign: -0.004 with two decimals is 0.00.
    const bool negative = d.negative && !d.digits.empty();
    std::string integerPart;
    for (int i = 0; i < d.exponent; ++i) integerPart.push_back(DigitAt(d, i));
    std::string fraction;
    for (int i = 0; i < decimals; ++i) fraction.push_back(DigitAt(d, d.exponent + i));
    std::string sign = negative ? "-" : "";
    std::string s = sign + (integerPart.empty() ? "0" : integerPart) + "." + fraction;
    // The zero before the point is optional and is given up when the field is too narrow: 0.25 in
    // F3.2 is written .25.
    if (width > 0 && static_cast<int>(s.size()) > width && integerPart.empty()) s = sign + "." + fraction;
    return RightJustify(s, width);
}

std::string FormatExponent(double x, int width, int decimals, int exponentDigits, char letter, bool scientific)
{
    if (!std::isfinite(x)) return NonFinite(x, width);
    Decimal d = ExactDecimal(x);
    // ES has one digit before the point and so one more in all. For 1234.5 and four decimals, E
    // gives 0.1235E+04 and ES gives 1.2345E+03.
    const int significant = scientific ? decimals + 1 : decimals;
    RoundDigits(d, significant);
    const bool zero = d.digits.empty();
    const bool negative = d.negative && !zero;
    int exponent = zero ? 0 : (scientific ? d.exponent - 1 : d.exponent);
    std::string mantissa;
    if (scientific) {
        mantissa.push_back(zero ? '0' : DigitAt(d, 0));
        mantissa.push_back('.');
        for (int i = 1; i <= decimals; ++i) mantissa.push_back(zero ? '0' : DigitAt(d, i));
    } else {
        mantissa = "0.";
        for (int i = 0; i < decimals; ++i) mantissa.push_back(zero ? '0' : DigitAt(d, i));
    }
    const int magnitude = exponent < 0 ? -exponent : exponent;
    std::string exponentText;
    const char expSign = exponent < 0 ? '-' : '+';
    if (exponentDigits > 0) {
        std::string digits = std::to_string(magnitude);
        // An exponent width asked for is binding: an exponent that needs more digits fills the
        // field with stars, and a shorter one gets leading zeros.
        if (static_cast<int>(digits.size()) > exponentDigits) return Stars(width);
        exponentText = std::string(1, letter) + expSign + std::string(exponentDigits - digits.size(), '0') + digits;
    } else if (magnitude <= 99) {
        exponentText = std::string(1, letter) + expSign + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    } else if (magnitude <= 999) {
        // A third digit takes the place of the letter, so the exponent keeps its four characters:
        // 1e-120 with four decimals is 0.1000-119.
        exponentText = std::string(1, expSign) + std::to_string(magnitude);
    } else {
        return Stars(width);
    }
    std::string sign = negative ? "-" : "";
    std::string s = sign + mantissa + exponentText;
    if (width > 0 && static_cast<int>(s.size()) > width && !scientific) s = sign + mantissa.substr(1) + exponentText;
    return RightJustify(s, width);
}

std::string FormatGeneralReal(double x, int width, int decimals, int exponentDigits)
{
    if (!std::isfinite(x)) return NonFinite(x, width);
    if (x != 0) {
        Decimal d = ExactDecimal(x);
        // The layout is chosen by the value after rounding to the significant digits, not before.
        // 99.996 at four digits becomes 0.1000 x 10^3, so e is 3 and it is written as 100.0 with
        // one decimal.
        RoundDigits(d, decimals);
        const int e = d.exponent;
        if (e >= 0 && e <= decimals) {
            // The blanks stand where an exponent would be, so fixed and exponent forms line up in
            // a column: 12.34 in G12.4 is 12.34 in eight columns and then four blanks.
            const int trailing = exponentDigits > 0 ? exponentDigits + 2 : 4;
            std::string fixed = FormatFixed(x, width - trailing, decimals - e);
            return fixed + std::string(static_cast<std::size_t>(trailing), ' ');
        }
    }
    return FormatExponent(x, width, decimals, exponentDigits, 'E', false);
}

std::string FormatInteger(long long v, int width, int minimumDigits)
{
    std::string digits;
    // Negating as unsigned gives the right size even for the smallest long long, whose negative
    // does not fit the signed type.
    unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // Zero with a minimum of 0 digits prints no digit at all. Other minimums pad with zeros behind
    // the sign: -7 in I5.3 is -007.
    if (!(magnitude == 0 && minimumDigits == 0)) digits = std::to_string(magnitude);
    if (minimumDigits > 0 && static_cast<int>(digits.size()) < minimumDigits)
        digits = std::string(minimumDigits - digits.size(), '0') + digits;
    std::string s = (v < 0 ? "-" : "") + digits;
    if (width == 0) return s;
    return RightJustify(s, width);
}

// ---------------------------------------------------------------- output engine

class Writer {
public:
    // Both arguments are held by reference and must outlive the Writer; finished records are
    // appended to the caller's list.
    Writer(const FormatValues& values, std::vector<std::string>& records) : values_(values), records_(records) {}

    void Run(const ParsedFormat& format)
    {
        // False means the values ran out at a descriptor or a colon. The record in hand is still
        // written, so even a call without values makes one record.
        if (!RunList(format.nodes)) return Finish();
        while (next_ < values_.size()) {
            if (!format.hasData) throw std::invalid_argument("format has no data descriptor for the values");
            EndRecord();
            std::size_t start = 0;
            // When values are left the format starts again on a new record, from its last
            // outermost group with that group's count, or from the beginning if it has none. With
            // (A,3(I5)) the text is written once and later records hold up to three integers each.
            for (std::size_t i = 0; i < format.nodes.size(); ++i)
                if (format.nodes[i].type == Node::Type::Group) start = i;
            bool groupFound = false;
            for (const auto& n : format.nodes) groupFound |= n.type == Node::Type::Group;
            std::vector<Node> tail(format.nodes.begin() + (groupFound ? start : 0), format.nodes.end());
            if (!RunList(tail)) break;
        }
        Finish();
    }

    // Set when the walk reaches a '$', so it stays false if the values run out before it.
    bool dollar = false;

private:
    const FormatValues& values_;
    std::vector<std::string>& records_;
    std::size_t next_ = 0;
    std::string record_;
    std::size_t column_ = 0;  // where the next character goes

    void Put(const std::string& s)
    {
        // Blanks are filled in only when something is written behind them, so a trailing X adds
        // nothing to the record. After a T or TL has moved back, the new text replaces what stood
        // there and may run past the old end.
        if (record_.size() < column_) record_.resize(column_, ' ');
        if (column_ == record_.size()) {
            record_ += s;
        } else {
            record_.replace(column_, std::min(s.size(), record_.size() - column_), s);
        }
        column_ += s.size();
    }
    void EndRecord()
    {
        records_.push_back(record_);
        record_.clear();
        column_ = 0;
    }
    void Finish()
    {
        records_.push_back(record_);
        record_.clear();
    }

    // Returns false as soon as a descriptor or colon finds no value, which ends the enclosing
    // groups too. Literals after the last value are still written up to that point: one value in
    // (I3,' x ',I3) prints the x.
    bool RunList(const std::vector<Node>& nodes)
    {
        for (const Node& n : nodes) {
            switch (n.type) {
            case Node::Type::Data:
                for (int r = 0; r < n.repeat; ++r) {
                    if (next_ >= values_.size()) return false;
                    Put(Edit(n, values_[next_++]));
                }
                break;
            case Node::Type::Group:
                for (int r = 0; r < n.repeat; ++r)
                    if (!RunList(n.children)) return false;
                break;
            case Node::Type::Literal:
                Put(n.literal);
                break;
            case Node::Type::Position:
                // X and TR move right, TL moves left but not before the start, and T counts
                // columns from 1 while column_ counts from 0.
                if (n.letter == 'X' || n.letter == 'R') column_ += static_cast<std::size_t>(n.width);
                else if (n.letter == 'L') column_ = column_ > static_cast<std::size_t>(n.width) ? column_ - n.width : 0;
                else column_ = n.width > 0 ? static_cast<std::size_t>(n.width - 1) : 0;
                break;
            case Node::Type::Slash:
                EndRecord();
                break;
            case Node::Type::Colon:
                if (next_ >= values_.size()) return false;
                break;
            case Node::Type::Dollar:
                dollar = true;
                break;
            }
        }
        return true;
    }

    // The descriptor has to suit the kind of the value, or this throws; G alone takes every kind
    // and picks the layout from it.
    static std::string Edit(const Node& n, const FormatValue& v)
    {
        using K = FormatValue::Kind;
        const bool real = v.kind == K::Real32 || v.kind == K::Real64;
        switch (n.letter) {
        case 'I':
            if (v.kind != K::Integer) throw std::invalid_argument("I edit of a value that is not an integer");
            return FormatInteger(v.integer, n.width, n.digits);
        case 'F':
            if (!real) throw std::invalid_argument("F edit of a value that is not real");
            return FormatFixed(v.real, n.width, n.digits);
        case 'E':
        case 'D':
            if (!real) throw std::invalid_argument("E edit of a value that is not real");
            return FormatExponent(v.real, n.width, n.digits, n.exponent, n.letter, false);
        case 'S':
            if (!real) throw std::invalid_argument("ES edit of a value that is not real");
            return FormatExponent(v.real, n.width, n.digits, n.exponent, 'E', true);
        case 'L':
            if (v.kind != K::Logical) throw std::invalid_argument("L edit of a value that is not logical");
            return RightJustify(v.integer ? "T" : "F", n.width);
        case 'A': {
            if (v.kind != K::Text) throw std::invalid_argument("A edit of a value that is not text");
            if (n.width < 0) return std::string(v.text);
            // Text too long keeps its left part and shorter text is right-justified, so no stars
            // are put here.
            if (static_cast<int>(v.text.size()) >= n.width) return std::string(v.text.substr(0, n.width));
            return std::string(n.width - v.text.size(), ' ') + std::string(v.text);
        }
        case 'G':
            switch (v.kind) {
            case K::Integer:
                return FormatInteger(v.integer, n.width, -1);
            case K::Logical:
                return RightJustify(v.integer ? "T" : "F", n.width);
            case K::Text:
                return Edit(Node{Node::Type::Data, 1, 'A', n.width, -1, -1, {}, {}}, v);
            default:
                return FormatGeneralReal(v.real, n.width, n.digits < 0 ? 6 : n.digits, n.exponent);
            }
        }
        throw std::invalid_argument("unknown edit descriptor");
    }
};

}  // namespace

// May throw std::invalid_argument from the parser or the writer. lineOpen may be null; otherwise
// it tells whether a '$' was reached, which leaves the last record without a line end.
std::vector<std::string> FormatRecords(std::string_view format, const FormatValues& values, bool* lineOpen)
{
    std::vector<std::string> records;
    Writer writer(values, records);
    writer.Run(ParsedFor(format));
    if (lineOpen) *lineOpen = writer.dollar;
    return records;
}

std::string FormatValuesToString(std::string_view format, const FormatValues& values)
{
    std::string out;
    const auto records = FormatRecords(format, values);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) out.push_back('\n');
        out += records[i];
    }
    return out;
}

bool FitsFieldValue(std::string_view descriptor, const FormatValue& value)
{
    const bool real = value.kind == FormatValue::Kind::Real32 || value.kind == FormatValue::Kind::Real64;
    // NaN and infinities are refused first, because they can be written without stars and would
    // pass the test below.
    if (real && !std::isfinite(value.real)) return false;
    const std::string written = FormatValuesToString("(" + std::string(descriptor) + ")", FormatValues{value});
    return written.find('*') == std::string::npos;
}

void WriteFormattedValues(int unit, std::string_view format, const FormatValues& values)
{
    bool open = false;
    const auto records = FormatRecords(format, values, &open);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + 1 == records.size() && open) {
            WriteText(unit, records[i]);
            // Flushed so that a prompt shows before the program waits for its answer.
            if (unit == kScreenUnit) FlushUnit(unit);
        } else {
            WriteLine(unit, records[i]);
        }
    }
}

// ---------------------------------------------------------------- free-format output

namespace {

// The free-format form of a value that has no digits of its own, or nullptr.
const char* SpecialFreeFormat(double value)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // The comparison also holds for negative zero, which is therefore written without a sign.
    if (value == 0) return "0.0";
    return nullptr;
}

// Rewrites the shortest form in [first, end) as free format: an exponent is written 'E', and
// a number without a point gets ".0" before its exponent. Returns the new end.
char* FreeFormatFromShortest(char* first, char* end)
{
    // Stays at end when there is no exponent; the move below then shifts nothing and ".0" is
    // simply added. 12 becomes 12.0, and 1e+20 becomes 1.0E+20. The buffer must have room for two
    // characters past end.
    char* exponent = end;
    bool point = false;
    for (char* c = first; c < end; ++c) {
        if (*c == '.') point = true;
        if (*c == 'e') {
            exponent = c;
            break;
        }
    }
    if (!point) {
        std::memmove(exponent + 2, exponent, static_cast<std::size_t>(end - exponent));
        exponent[0] = '.';
        exponent[1] = '0';
        exponent += 2;
        end += 2;
    }
    if (exponent != end) *exponent = 'E';
    return end;
}

// The free-format form of a float other than a NaN, an infinity or zero.
char* FreeFormatOrdinaryFloat(char* out, float value)
{
    // An odd multiple of 0.5 below 2^22 in size (the abscissae of channel spectra) is written
    // "k.5" at once: the floats beside it lie at most 0.25 away, so no shorter decimal reads
    // back as it, and an exponent form is always longer. This is what the shortest form below
    // gives, at less than half its cost.
    const float twice = 2.0f * value;
    // The range test comes before the cast, which is defined only for values a long long can hold.
    if (value > -4194304.0f && value < 4194304.0f) {
        const auto halves = static_cast<long long>(twice);
        if (static_cast<float>(halves) == twice && halves % 2 != 0) {
            // The sign is written apart, since the integer part alone would lose it: -0.5 gives
            // halves = -1, then 1 / 2 = 0, and is written -0.5.
            if (halves < 0) *out++ = '-';
            out = std::to_chars(out, out + 16, std::llabs(halves) / 2).ptr;
            out[0] = '.';
            out[1] = '5';
            return out + 2;
        }
    }
    return FreeFormatFromShortest(out, ShortestFloatChars(out, value));
}

}  // namespace

// Writes at out without a closing zero byte and returns the end. The caller provides the room; the
// assertion ties it to the shortest form plus the two characters of an added ".0".
char* FreeFormatFloatChars(char* out, float value)
{
    static_assert(kFreeFormatFloatRoom >= kShortestFloatRoom && kFreeFormatFloatMaxChars >= kShortestFloatMaxChars + 2 &&
                  kFreeFormatFloatRoom >= kFreeFormatFloatMaxChars);
    if (const char* special = SpecialFreeFormat(value)) {
        const std::size_t length = std::strlen(special);
        std::memcpy(out, special, length);
        return out + length;
    }
    return FreeFormatOrdinaryFloat(out, value);
}

void AppendFreeFormatReal(std::string& out, double value, bool single)
{
    // The value is looked at before it is made single: a double beyond the range of floats
    // keeps the form it has always had.
    if (const char* special = SpecialFreeFormat(value)) {
        out += special;
        return;
    }
    char buffer[64];
    static_assert(sizeof buffer >= kFreeFormatFloatRoom);
    // Two places of the buffer are held back from to_chars for the ".0" that may be added.
    char* const end = single ? FreeFormatOrdinaryFloat(buffer, static_cast<float>(value))
                             : FreeFormatFromShortest(buffer, std::to_chars(buffer, buffer + sizeof buffer - 2, value).ptr);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

std::string FreeFormatReal(double value, bool single)
{
    std::string out;
    AppendFreeFormatReal(out, value, single);
    return out;
}

std::string FreeFormatValuesToString(const FormatValues& values)
{
    if (values.empty()) return std::string();
    std::string line = " ";
    bool previousText = true;  // the leading blank stands for the first separator
    bool first = true;
    for (const FormatValue& v : values) {
        using K = FormatValue::Kind;
        const bool text = v.kind == K::Text;
        // One blank goes between neighbours except between two texts, which are joined: "a", "b"
        // and 3 give " ab 3".
        if (!first && !(text && previousText)) line.push_back(' ');
        first = false;
        switch (v.kind) {
        case K::Integer:
            line += std::to_string(v.integer);
            break;
        case K::Real32:
            AppendFreeFormatReal(line, v.real, true);
            break;
        case K::Real64:
            AppendFreeFormatReal(line, v.real, false);
            break;
        case K::Logical:
            line += v.integer ? "T" : "F";
            break;
        case K::Text:
            line += v.text;
            break;
        }
        previousText = text;
    }
    return line;
}

// ---------------------------------------------------------------- number parsing

namespace {
// One text per thread, so readers in different threads do not overwrite each other's message. The
// reading functions clear it when they begin, so it describes the latest read only.
thread_local std::string lastReadError;

// Brings a Fortran number into the form from_chars takes: D/Q exponents and bare-sign
// exponents ("1.5-3") become E, a leading '+' is dropped. False when it is not a number.
bool NormaliseReal(std::string_view token, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        if (token[i] == '-') out.push_back('-');
        ++i;
    }
    bool digits = false;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        out.push_back(token[i++]);
        digits = true;
    }
    if (i < token.size() && token[i] == '.') {
        out.push_back(token[i++]);
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            out.push_back(token[i++]);
            digits = true;
        }
    }
    // A digit is needed on at least one side of the point: ".5" and "5." are numbers, "." and "-"
    // are not.
    if (!digits) return false;
    if (i == token.size()) return true;
    char c = token[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
        ++i;
    } else if (c != '+' && c != '-') {
        return false;
    }
    // The 'e' is written whether or not the token had a letter. In "1.5-3" the sign is left unread
    // above and copied by the next line, giving "1.5e-3".
    out.push_back('e');
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) out.push_back(token[i++]);
    bool expDigits = false;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        out.push_back(token[i++]);
        expDigits = true;
    }
    return expDigits && i == token.size();
}
}  // namespace

const std::string& LastReadError() { return lastReadError; }

std::string TextForMessage(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string shown;
    // Control characters are shown as '?', so they cannot break up the message line; bytes from
    // 128 up pass unchanged.
    for (const char c : text.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back(byte < 32 || byte == 127 ? '?' : c);
    }
    if (text.size() > kShown) shown += "...";
    return shown;
}

namespace {
// Only finite values are numbers: "nan", "inf" and values beyond the type's range (1e39 for a
// 32-bit real) are refused, so they never reach geometry, an index or a count. A value too
// small for the type reads as the nearest representable one (0 or a subnormal).
template <class Real>
bool ParseRealAs(std::string_view token, Real& value)
{
    // The common plain form needs no rewriting.
    if (!token.empty()) {
        Real v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc() && r.ptr == token.data() + token.size()) {
            // from_chars reads "inf" and "nan" as valid, so they have to be caught here.
            if (!std::isfinite(v)) return false;
            value = v;
            return true;
        }
    }
    std::string s;
    if (!NormaliseReal(token, s)) return false;
    Real v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike. Reading as a double tells them apart:
        // for a float, 1e39 is above the limit and refused, and 1e-50 is cast to 0.
        const double wide = std::strtod(s.c_str(), nullptr);
        if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<Real>::max()))) return false;
        v = static_cast<Real>(wide);
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}
}  // namespace

bool ParseReal(std::string_view token, double& value) { return ParseRealAs(token, value); }

bool ParseReal(std::string_view token, float& value) { return ParseRealAs(token, value); }

// The whole token must be one integer within 64 bits, so "12.0" is refused, and value is left
// alone on failure. The plus is skipped because from_chars does not take one.
bool ParseInteger(std::string_view token, long long& value)
{
    std::size_t i = 0;
    if (!token.empty() && token[0] == '+') i = 1;
    if (i >= token.size()) return false;
    long long v = 0;
    auto r = std::from_chars(token.data() + i, token.data() + token.size(), v);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return false;
    value = v;
    return true;
}

namespace {

// Stores one token in a target; false (with the error text set) when it does not fit.
bool Store(const ReadTarget& t, std::string_view token, bool quoted)
{
    using K = ReadTarget::Kind;
    auto fail = [&](const char* what) {
        lastReadError = "cannot read '" + TextForMessage(token) + "' as " + what;
        return false;
    };
    switch (t.kind) {
    case K::Int16:
    case K::Int32:
    case K::Int64: {
        long long v;
        // Quoted text is refused for numbers even when it holds digits.
        if (quoted || !ParseInteger(token, v)) return fail("a whole number");
        if (t.kind == K::Int16) {
            if (v < -32768 || v > 32767) return fail("a 16-bit whole number");
            *static_cast<short*>(t.address) = static_cast<short>(v);
        } else if (t.kind == K::Int32) {
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return fail("a 32-bit whole number");
            *static_cast<int*>(t.address) = static_cast<int>(v);
        } else {
            *static_cast<long long*>(t.address) = v;
        }
        return true;
    }
    case K::Real32:
        if (quoted || !ParseReal(token, *static_cast<float*>(t.address))) return fail("a number");
        return true;
    case K::Real64:
        if (quoted || !ParseReal(token, *static_cast<double*>(t.address))) return fail("a number");
        return true;
    case K::Logical: {
        std::size_t i = 0;
        // Only the first letter after an optional point is looked at, so T, true and .TRUE. all
        // count as true.
        if (i < token.size() && token[i] == '.') ++i;
        const char c = i < token.size() ? token[i] : ' ';
        if (c == 'T' || c == 't') *static_cast<bool*>(t.address) = true;
        else if (c == 'F' || c == 'f') *static_cast<bool*>(t.address) = false;
        else return fail("T or F");
        return true;
    }
    case K::Text:
        *static_cast<std::string*>(t.address) = std::string(token);
        return true;
    case K::Fixed: {
        std::string& s = *static_cast<std::string*>(t.address);
        s = std::string(token.substr(0, t.length));
        s.resize(t.length, ' ');
        return true;
    }
    }
    return false;
}

// Supplies lines to the free-format reader, from a unit or from a string.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Returns 0 with a line, or a nonzero status. The view is to be used only until the next call,
    // which may replace the text behind it.
    virtual int Next(std::string_view& line) = 0;
};

class UnitLines : public LineSource {
public:
    explicit UnitLines(int unit) : unit_(unit) {}
    int Next(std::string_view& line) override { return ReadLineView(unit_, line); }

private:
    int unit_;
};

class StringLines : public LineSource {
public:
    explicit StringLines(std::string_view text) : text_(text) {}
    int Next(std::string_view& line) override
    {
        if (done_) return kEndOfFile;
        const auto end = text_.find('\n', pos_);
        // A text that ends in a line feed yields one more, empty line, and an empty text yields a
        // single empty line before the end of file.
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            done_ = true;
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return 0;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

class SuppliedLines : public LineSource {
public:
    // Keeps a reference to the caller's function, which must live as long as this source.
    explicit SuppliedLines(const LineSupplier& next) : next_(next) {}
    int Next(std::string_view& line) override { return next_(line); }

private:
    const LineSupplier& next_;
};

int SourceFailure(int status, const char* atEnd)
{
    lastReadError = status == kEndOfFile ? atEnd : "read error";
    return status;
}

// Quoted text from the opening quote at line[pos]; it may go on over line ends, which are not
// part of it. A doubled quote stands for one. On success pos is just after the closing quote.
int ReadQuoted(LineSource& source, std::string_view& line, std::size_t& pos, std::string& text)
{
    const char quote = line[pos];
    text.clear();
    std::size_t i = pos + 1;
    for (;;) {
        if (i >= line.size()) {
            // The text is copied before the next line replaces the view.
            const int status = source.Next(line);
            if (status != 0) return SourceFailure(status, "end of file inside quoted text");
            i = 0;
            continue;
        }
        if (line[i] == quote) {
            if (i + 1 < line.size() && line[i + 1] == quote) {
                text.push_back(quote);
                i += 2;
                continue;
            }
            pos = i + 1;
            return 0;
        }
        text.push_back(line[i++]);
    }
}

// Lines are fetched only as values are needed, so a record costs the lines it spans once.
int ReadFree(LineSource& source, const ReadTargets& targets, const std::function<ReadTargets()>* extend)
{
    lastReadError.clear();
    ReadTargets more;
    std::size_t total = targets.size();
    std::size_t next = 0;
    auto target = [&](std::size_t i) -> const ReadTarget& {
        return i < targets.size() ? targets[i] : more[i - targets.size()];
    };
    auto advance = [&] {
        ++next;
        // After the first target extend is called once, so the caller can base the rest of the
        // list on what was just read, such as a count.
        if (next == 1 && extend && *extend) {
            more = (*extend)();
            total += more.size();
        }
    };

    std::string_view line;
    int status = source.Next(line);
    if (status != 0) return SourceFailure(status, "end of file");
    std::size_t pos = 0;
    bool afterValue = false;  // a value was read and its separator not yet seen
    long long repeatLeft = 0;
    std::string repeatToken;
    bool repeatNull = false, repeatQuoted = false;
    std::string quotedBuffer;

    while (next < total) {
        if (repeatLeft > 0) {
            // A repeated value is stored once per turn, and repeats beyond the last target are
            // dropped when the loop ends. A null repeat such as 2* passes over two targets.
            if (!repeatNull && !Store(target(next), repeatToken, repeatQuoted)) return kReadError;
            advance();
            --repeatLeft;
            continue;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        // A line end separates values as a blank does but leaves afterValue alone, so a comma at
        // the start of the next line still belongs to the value before it.
        if (pos >= line.size()) {
            status = source.Next(line);
            if (status != 0) return SourceFailure(status, "end of file");
            pos = 0;
            continue;
        }
        const char c = line[pos];
        // In "1,,3" the first comma ends the 1 and the second stands for a null value, so 3 goes
        // to the third target.
        if (c == ',') {
            ++pos;
            if (!afterValue) advance();  // an empty value leaves its variable as it was
            afterValue = false;
            continue;
        }
        // A slash ends the read with success; targets not reached keep what they held.
        if (c == '/') return 0;
        // A token: quoted text, or everything up to the next separator.
        std::string_view token;
        bool quoted = false;
        if (c == '\'' || c == '"') {
            status = ReadQuoted(source, line, pos, quotedBuffer);
            if (status != 0) return status;
            quoted = true;
            token = quotedBuffer;
        } else {
            std::size_t end = pos;
            while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '/' && line[end] != '\t')
                ++end;
            token = line.substr(pos, end - pos);
            // r*value, where the value may be quoted text holding blanks
            const auto star = token.find('*');
            long long r = 0;
            // Only a positive whole number before the star makes a repeat. "0*4" or "x*4" stays
            // one token and is judged by Store as it stands.
            if (star != std::string_view::npos && star > 0 && ParseInteger(token.substr(0, star), r) && r > 0) {
                repeatLeft = r;
                repeatQuoted = false;
                const std::size_t valueStart = pos + star + 1;
                // The quote is read from the line, not from token, because token stops at the
                // first blank, comma or slash inside the text.
                if (valueStart < line.size() && (line[valueStart] == '\'' || line[valueStart] == '"')) {
                    pos = valueStart;
                    status = ReadQuoted(source, line, pos, repeatToken);
                    if (status != 0) return status;
                    repeatQuoted = true;
                    repeatNull = false;
                } else {
                    repeatToken = std::string(token.substr(star + 1));
                    repeatNull = repeatToken.empty();
                    pos = end;
                }
                afterValue = true;
                continue;
            }
            pos = end;
        }
        if (!Store(target(next), token, quoted)) return kReadError;
        advance();
        afterValue = true;
    }
    return 0;
}

}  // namespace

int ReadFreeTargets(int unit, const ReadTargets& targets)
{
    // What is left of the last line is dropped with source, since each read begins by fetching a
    // line.
    UnitLines source(unit);
    return ReadFree(source, targets, nullptr);
}

int ReadFreeTargetsFromString(std::string_view text, const ReadTargets& targets)
{
    StringLines source(text);
    return ReadFree(source, targets, nullptr);
}

int ReadFreeTargetsFromLines(const LineSupplier& next, const ReadTargets& targets,
                             const std::function<ReadTargets()>& extend)
{
    SuppliedLines source(next);
    return ReadFree(source, targets, &extend);
}

// ---------------------------------------------------------------- fixed-column input

namespace {

// The text of a numeric field with blanks removed and an implied decimal point made
// explicit as an exponent; "" for an all-blank field (which reads as zero).
bool FixedFieldText(std::string_view field, int decimals, std::string& text)
{
    // Blanks inside the field vanish too, so "1 2" reads as 12.
    std::string compact;
    for (char ch : field)
        if (ch != ' ' && ch != '\t') compact.push_back(ch);
    text.clear();
    if (compact.empty()) return true;
    std::string normalised;
    if (!NormaliseReal(compact, normalised)) return false;
    if (decimals <= 0 || compact.find('.') != std::string::npos) {
        text = normalised;
        return true;
    }
    // Implied decimal point: the last d digits of the mantissa are decimals.
    std::string mantissa = normalised;
    // "12345" with two decimals becomes 12345e-2, which is 123.45; "123e1" has its exponents added
    // and becomes 123e-1, which is 12.3.
    int exp10 = -decimals;
    const auto e = normalised.find('e');
    if (e != std::string::npos) {
        mantissa = normalised.substr(0, e);
        // A checked parse: an exponent of any length is clamped far beyond every real, where
        // the value still overflows (no number) or underflows (zero) as it would unclamped.
        constexpr long long kFarExponent = 100000;
        std::string_view digits = std::string_view(normalised).substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        long long exponent = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (r.ptr != digits.data() + digits.size()) return false;
        if (r.ec == std::errc::result_out_of_range) exponent = negative ? -kFarExponent : kFarExponent;
        else if (r.ec != std::errc()) return false;
        exp10 += static_cast<int>(std::clamp(exponent, -kFarExponent, kFarExponent));
    }
    text = mantissa + "e" + std::to_string(exp10);
    return true;
}

// Fills targets from the columns of records, as the counterpart of Writer. For numbers the kind of
// the target, more than the descriptor's letter, decides how a field is read. The source and the
// targets are held by reference and must outlive the reader.
class FixedReader {
public:
    FixedReader(LineSource& source, const ReadTargets& targets) : source_(source), targets_(targets) {}

    int Run(const ParsedFormat& format)
    {
        lastReadError.clear();
        int status = NextRecord();
        if (status != 0) return status;
        status = RunList(format.nodes);
        // kStop is let through: it means that the targets are used up, and the loop below then
        // does not run.
        if (status > 0 || status == kEndOfFile) return status;
        // Left-over targets start the format again on a new record, from the last outermost group
        // as in Writer::Run.
        while (next_ < targets_.size()) {
            status = NextRecord();
            if (status != 0) return status;
            std::size_t start = 0;
            bool groupFound = false;
            for (std::size_t i = 0; i < format.nodes.size(); ++i)
                if (format.nodes[i].type == Node::Type::Group) {
                    start = i;
                    groupFound = true;
                }
            if (!format.hasData) return 0;
            std::vector<Node> tail(format.nodes.begin() + (groupFound ? start : 0), format.nodes.end());
            status = RunList(tail);
            if (status > 0 || status == kEndOfFile) return status;
        }
        return 0;
    }

private:
    LineSource& source_;
    const ReadTargets& targets_;
    std::size_t next_ = 0;
    std::string_view record_;
    std::size_t column_ = 0;
    // Must be negative and differ from kEndOfFile, since Run returns positive statuses and
    // kEndOfFile as failures.
    static constexpr int kStop = -2;

    int NextRecord()
    {
        const int status = source_.Next(record_);
        column_ = 0;
        if (status != 0) lastReadError = status == kEndOfFile ? "end of file" : "read error";
        return status;
    }

    // Columns past the end of a short line give an empty field, which reads as blanks, and column_
    // still moves by the full width.
    std::string_view Take(std::size_t width)
    {
        std::string_view field;
        if (column_ < record_.size()) field = record_.substr(column_, width);
        column_ += width;
        return field;
    }

    int RunList(const std::vector<Node>& nodes)
    {
        for (const Node& n : nodes) {
            switch (n.type) {
            case Node::Type::Data:
                for (int r = 0; r < n.repeat; ++r) {
                    if (next_ >= targets_.size()) return kStop;
                    if (!Edit(n, targets_[next_++])) return kReadError;
                }
                break;
            case Node::Type::Group:
                for (int r = 0; r < n.repeat; ++r) {
                    const int status = RunList(n.children);
                    if (status != 0) return status;
                }
                break;
            case Node::Type::Position:
                if (n.letter == 'X' || n.letter == 'R') column_ += static_cast<std::size_t>(n.width);
                else if (n.letter == 'L') column_ = column_ > static_cast<std::size_t>(n.width) ? column_ - n.width : 0;
                else column_ = n.width > 0 ? static_cast<std::size_t>(n.width - 1) : 0;
                break;
            case Node::Type::Slash: {
                const int status = NextRecord();
                if (status != 0) return status;
                break;
            }
            case Node::Type::Colon:
                if (next_ >= targets_.size()) return kStop;
                break;
            case Node::Type::Literal:
                // A literal skips as many columns as it has characters; the text there is not
                // compared with it.
                column_ += n.literal.size();
                break;
            case Node::Type::Dollar:
                break;
            }
        }
        return 0;
    }

    bool Edit(const Node& n, const ReadTarget& t)
    {
        using K = ReadTarget::Kind;
        if (n.letter == 'A' || (n.letter == 'G' && (t.kind == K::Text || t.kind == K::Fixed))) {
            std::string& s = *static_cast<std::string*>(t.address);
            // Without a width, a Fixed target takes as many columns as it is long, and a Text
            // target takes the rest of the record.
            if (n.width < 0) {
                if (t.kind == K::Fixed) {
                    std::string_view f = Take(t.length);
                    s = std::string(f);
                    s.resize(t.length, ' ');
                } else {
                    s = column_ < record_.size() ? std::string(record_.substr(column_)) : std::string();
                    column_ = std::max(column_, record_.size());
                }
                return true;
            }
            std::string_view f = Take(static_cast<std::size_t>(n.width));
            std::string field(f);
            // A short line is filled with blanks to the field width first, so the cut below counts
            // from the true right edge: ABCDEF by A6 into four characters keeps CDEF, while AB by
            // A2 becomes AB and two blanks.
            field.resize(static_cast<std::size_t>(n.width), ' ');
            if (t.kind == K::Fixed) {
                // Aw into a shorter variable keeps the rightmost characters.
                if (field.size() > t.length) field = field.substr(field.size() - t.length);
                field.resize(t.length, ' ');
            }
            s = field;
            return true;
        }
        std::string_view field = Take(static_cast<std::size_t>(n.width));
        if (n.letter == 'L' || t.kind == K::Logical) {
            std::string_view v = field;
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            if (!v.empty() && v.front() == '.') v.remove_prefix(1);
            if (t.kind != K::Logical) return Fail(field, "a logical");
            // A blank field reads as false.
            if (v.empty() || v.front() == 'F' || v.front() == 'f') *static_cast<bool*>(t.address) = false;
            else if (v.front() == 'T' || v.front() == 't') *static_cast<bool*>(t.address) = true;
            else return Fail(field, "T or F");
            return true;
        }
        // The target's kind decides here, so a field read by F into an integer must still be a
        // whole number. Blanks are dropped wherever they stand, and an all-blank field gives 0.
        const bool integerTarget = t.kind == K::Int16 || t.kind == K::Int32 || t.kind == K::Int64;
        if (integerTarget) {
            std::string compact;
            for (char ch : field)
                if (ch != ' ' && ch != '\t') compact.push_back(ch);
            long long intValue = 0;
            if (!compact.empty() && !ParseInteger(compact, intValue)) return Fail(field, "a whole number");
            if (t.kind == K::Int16) {
                if (intValue < -32768 || intValue > 32767) return Fail(field, "a 16-bit whole number");
                *static_cast<short*>(t.address) = static_cast<short>(intValue);
            } else if (t.kind == K::Int32) {
                if (intValue < std::numeric_limits<int>::min() || intValue > std::numeric_limits<int>::max())
                    return Fail(field, "a 32-bit whole number");
                *static_cast<int*>(t.address) = static_cast<int>(intValue);
            } else {
                *static_cast<long long*>(t.address) = intValue;
            }
            return true;
        }
        if (t.kind != K::Real32 && t.kind != K::Real64) return Fail(field, "a number");
        std::string text;
        if (!FixedFieldText(field, n.digits < 0 ? 0 : n.digits, text)) return Fail(field, "a number");
        if (text.empty()) text = "0";
        const bool ok = t.kind == K::Real32 ? ParseReal(text, *static_cast<float*>(t.address))
                                            : ParseReal(text, *static_cast<double*>(t.address));
        return ok ? true : Fail(field, "a number");
    }

    static bool Fail(std::string_view field, const char* what)
    {
        lastReadError = "cannot read '" + TextForMessage(field) + "' as " + what;
        return false;
    }
};

}  // namespace

int ReadFormattedTargets(int unit, std::string_view format, const ReadTargets& targets)
{
    UnitLines source(unit);
    // A format that cannot be parsed throws here before a line is read.
    return FixedReader(source, targets).Run(ParsedFor(format));
}

int ReadFormattedTargetsFromString(std::string_view text, std::string_view format, const ReadTargets& targets)
{
    StringLines source(text);
    return FixedReader(source, targets).Run(ParsedFor(format));
}
