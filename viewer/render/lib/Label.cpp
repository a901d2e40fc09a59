/*
 * Reads a Hershey stroke font from .jhf text and draws labels with it as line segments lying in a
 * plane of the 3-D scene. The font is loaded at the first label that needs it and then shared by
 * later calls. Text is decoded into symbols, where negative values stand for level changes and
 * backspaces, and WalkLabel turns these into pen positions. DrawLabel goes through that walk
 * twice, first for the width that justification needs and then to send the strokes to DrawLine, so
 * both passes must be given the same symbols.
 */
#include "viewer/render/Label.h"

#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The record's place in the file decides its character, not the number in its first columns:
// record 0 is the blank (32) and 'A' (65) is record 33.
constexpr int kFirstCharacter = 32;
constexpr std::size_t kLongestText = 256;
constexpr int kMostPairs = 146;  // pairs read after the pen's first point
constexpr std::uintmax_t kLargestFontFile = 4'000'000;

// A record as the file gives it. Its y values can be turned over only after "A" has been read,
// because the baseline comes from that glyph.
struct RawGlyph {
    bool defined = false;
    int left = 0, right = 0;
    std::vector<std::array<int, 2>> points;  // file coordinates, y downwards; pen lifts as kPenUp
};

// The records of a .jhf text: a number in 5 columns, a pair count in 3, then the pairs,
// which may run on over further lines.
bool ParseRecords(const std::string& text, std::vector<RawGlyph>& glyphs, std::string& problem)
{
    std::size_t at = 0;
    auto skipLineEnds = [&] {
        while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
    };
    for (int record = 1;; ++record) {
        skipLineEnds();
        if (at >= text.size()) return true;
        // The header must stand unbroken in its eight columns. Only the pairs after it may run
        // over line ends.
        if (text.size() - at < 8) {
            problem = "record " + std::to_string(record) + " is cut short";
            return false;
        }
        int count = 0;
        bool digits = false;
        // The first five columns are skipped unread. Blanks may come before the digits of the
        // count but not after them, so "  9" is 9 and "9  " is refused.
        for (std::size_t i = at + 5; i < at + 8; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                count = count * 10 + (c - '0');
                digits = true;
            } else if (c != ' ' || digits) {
                problem = "record " + std::to_string(record) + " has no pair count";
                return false;
            }
        }
        // The count includes the pair that holds the left and right edges, so 1 is valid and gives
        // a glyph without strokes, such as a blank.
        if (!digits || count < 1) {
            problem = "record " + std::to_string(record) + " has no pair count";
            return false;
        }
        at += 8;
        std::string pairs;
        // Line ends are dropped between any two characters, even inside a pair, but blanks are
        // kept because they are data. With three columns the count is at most 999, which bounds
        // this loop to 1998 characters.
        while (pairs.size() < 2u * count) {
            skipLineEnds();
            if (at >= text.size()) {
                problem = "record " + std::to_string(record) + " is cut short";
                return false;
            }
            const char c = text[at++];
            if (c < ' ' || c > '~') {
                problem = "record " + std::to_string(record) + " holds a character that is not a coordinate";
                return false;
            }
            pairs.push_back(c);
        }
        RawGlyph glyph;
        glyph.defined = true;
        // Coordinates are stored as characters counted from 'R' (82): 'M' (77) gives -5 and 'W'
        // (87) gives 5.
        glyph.left = pairs[0] - 'R';
        glyph.right = pairs[1] - 'R';
        for (int i = 1; i < count; ++i) {
            const char x = pairs[2 * i], y = pairs[2 * i + 1];
            // Decoded as a point this pair would be x = -50, y = 0, and a stray stroke would run
            // to it, so it becomes a marker instead.
            if (x == ' ' && y == 'R')
                glyph.points.push_back({kPenUp, 0});
            else
                glyph.points.push_back({x - 'R', y - 'R'});
        }
        glyphs.push_back(std::move(glyph));
    }
}

void Message(const std::string& text) { WriteLine(kScreenUnit, text); }

}  // namespace

// Returns null both for codes outside the table and for places the font file did not fill, so
// callers need only one test.
const HersheyGlyph* HersheyFont::Glyph(int character) const
{
    if (character < kFirstCharacter || character >= kFirstCharacter + static_cast<int>(glyphs.size())) return nullptr;
    const HersheyGlyph& glyph = glyphs[character - kFirstCharacter];
    return glyph.defined ? &glyph : nullptr;
}

// The environment setting counts only if it ends in ".jhf", in lower case and with something
// before it. A setting that names another kind of file falls back to the default font.
std::string LabelFontPath()
{
    const char* named = std::getenv("PGPLOT_FONT");
    if (named) {
        const std::string path = named;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jhf") == 0) return path;
    }
    return kDefaultLabelFont;
}

// Each failure returns nothing and leaves the reason in `problem`. The records are parsed
// completely before any glyph is converted, since the baseline depends on a record in the middle
// of the file.
std::optional<HersheyFont> ReadHersheyFont(const std::string& path, std::string& problem)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = "there is no such file";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kLargestFontFile) {
        problem = "it is not a font file of a sensible size";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives an empty text, which parses without complaint. Without
    // this test it would be reported as a font lacking its "A".
    if (!in.good() && !in.eof()) {
        problem = "it cannot be read";
        return std::nullopt;
    }
    std::vector<RawGlyph> raw;
    if (!ParseRecords(text, raw, problem)) return std::nullopt;

    HersheyFont font;
    const std::size_t aIndex = 'A' - kFirstCharacter;
    if (raw.size() <= aIndex || raw[aIndex].points.empty()) {
        problem = "it has no \"A\"";
        return std::nullopt;
    }
    // The foot of "A" is the baseline and its top the height of a capital.
    int foot = -1000, top = 1000;
    // In file coordinates y grows downwards, so the foot is the largest y and the top the
    // smallest: strokes from y = -12 to 9 give a capital height of 21. A glyph of pen lifts alone
    // leaves the starting values, whose negative difference is refused below.
    for (const auto& [x, y] : raw[aIndex].points)
        if (x != kPenUp) foot = std::max(foot, y), top = std::min(top, y);
    font.cap = foot - top;
    if (font.cap <= 0) {
        problem = "its \"A\" has no height";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < raw.size() && i < font.glyphs.size(); ++i) {
        HersheyGlyph& glyph = font.glyphs[i];
        glyph.defined = true;
        glyph.left = raw[i].left;
        glyph.right = raw[i].right;
        // Turns y over and puts the baseline at 0. With the foot at 9, y = -12 becomes 21 and y =
        // 9 becomes 0.
        for (const auto& [x, y] : raw[i].points)
            glyph.points.push_back(x == kPenUp ? std::array<int, 2>{kPenUp, 0} : std::array<int, 2>{x, foot - y});
    }
    const HersheyGlyph* blank = font.Glyph(' ');
    font.blankAdvance = blank ? blank->right - blank->left : (font.cap * 16 + 10) / 21;
    return font;
}

// The static is set once, and a failure is kept as well, so the message appears at most once and
// later changes to the environment have no effect. The pointer stays valid while the program runs.
const HersheyFont* LabelFont()
{
    static const std::optional<HersheyFont> font = [] {
        const std::string path = LabelFontPath();
        std::string problem;
        std::optional<HersheyFont> read = ReadHersheyFont(path, problem);
        if (!read) Message(" Cannot read the label font " + path + ": " + problem);
        return read;
    }();
    return font ? &*font : nullptr;
}

std::vector<int> DecodeLabelText(std::string_view text)
{
    std::vector<int> symbols;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, bytes above 127 could come out negative and be taken for the
        // level and backspace markers.
        const int c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const int escape = next == 'u' || next == 'U'   ? -1
                               : next == 'd' || next == 'D' ? -2
                               : next == 'b' || next == 'B' ? -3
                               : next == '\\'               ? '\\'
                                                            : 0;
            if (escape != 0) {
                symbols.push_back(escape);
                ++i;
                continue;
            }
        }
        symbols.push_back(c);
    }
    return symbols;
}

namespace {

// Follows the symbols' levels and advances; `glyph` is told each drawable symbol with its
// scale and lift (font units) and the pen's place along the baseline before it.
template <class Visit>
float WalkLabel(const HersheyFont& font, const std::vector<int>& symbols, Visit&& visit)
{
    int level = 0;
    float ratio = 1, dy = 0, pen = 0, lastAdvance = 0;
    for (int symbol : symbols) {
        if (symbol == -1) {
            ++level;
            // Going up shifts by the old ratio and going down by the new one, so that the two
            // cancel exactly. From level 0, two ups shift by 16 and 12, and two downs take back 12
            // and then 16.
            dy += 16 * ratio;
            ratio = std::pow(0.75f, std::abs(level));
        } else if (symbol == -2) {
            --level;
            ratio = std::pow(0.75f, std::abs(level));
            dy -= 16 * ratio;
        } else if (symbol == -3) {
            // Only the latest advance is remembered, so a second backspace in a row moves back by
            // the same amount again, and one before any character does nothing.
            pen -= lastAdvance;
        } else if (symbol >= 0) {
            const HersheyGlyph* glyph = font.Glyph(symbol);
            visit(glyph, pen, ratio, dy);
            // A character the font lacks takes the room of a blank.
            lastAdvance = static_cast<float>(glyph ? glyph->right - glyph->left : font.blankAdvance) * ratio;
            pen += lastAdvance;
        }
    }
    return pen;
}

}  // namespace

// The result is the pen's final place in font units, not the extent of the strokes, so a backspace
// makes it smaller.
float LabelWidth(const HersheyFont& font, const std::vector<int>& symbols)
{
    return WalkLabel(font, symbols, [](const HersheyGlyph*, float, float, float) {});
}

// The first three numbers of `orientation` give the direction of the text and the last three its
// upward direction; only their directions matter. Justification 0 starts the label at `position`,
// 0.5 centres it and 1 ends it there.
void DrawLabel(const Point3& eye, std::string_view text, int colour, const Point3& position, float justification,
               const std::array<float, 6>& orientation, float height)
{
    // The tests are written as negations so that a NaN, which fails every comparison, is turned
    // away too.
    if (!(eye[2] > 1e-10f) || !(justification >= 0 && justification <= 1) || !(height >= 1e-10f)) return;
    for (float v : eye)
        if (!std::isfinite(v)) return;
    for (float v : position)
        if (!std::isfinite(v)) return;
    const float* along = orientation.data();
    const float* up = orientation.data() + 3;
    const float alongLength = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    const float upLength = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    if (!(alongLength >= 1e-10f && upLength >= 1e-10f) || !std::isfinite(alongLength) || !std::isfinite(upLength))
        return;
    const float cosine = (along[0] * up[0] + along[1] * up[1] + along[2] * up[2]) / (alongLength * upLength);
    if (!(std::fabs(cosine) <= 0.001f)) return;

    const HersheyFont* font = LabelFont();
    if (!font) return;

    // The cut comes before the trimming, so leading blanks use up part of the limit. Blanks at
    // either end go because they would shift a justified label.
    text = text.substr(0, std::min(text.size(), kLongestText));
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return;
    text = text.substr(0, end + 1);
    text = text.substr(text.find_first_not_of(' '));

    const std::vector<int> symbols = DecodeLabelText(text);
    const float width = LabelWidth(*font, symbols);
    const float unit = height / static_cast<float>(font->cap);
    Point3 e1, e2;
    for (int axis = 0; axis < 3; ++axis) {
        // e1 and e2 are the scene steps for one font unit, which lets the glyph coordinates be
        // used directly whatever the lengths of the given directions.
        e1[axis] = unit / alongLength * along[axis];
        e2[axis] = unit / upLength * up[axis];
    }
    Point3 start;
    for (int axis = 0; axis < 3; ++axis) start[axis] = position[axis] - width * justification * e1[axis];
    // The whole label must lie behind the picture plane.
    if (start[2] > -1e-10f || position[2] + (1 - justification) * width * e1[2] > -1e-10f) return;

    WalkLabel(*font, symbols, [&](const HersheyGlyph* glyph, float pen, float ratio, float dy) {
        if (!glyph || glyph->points.empty()) return;
        auto place = [&](const std::array<int, 2>& p) {
            // Subtracting the left edge, which is usually negative, puts that edge at the pen:
            // with left = -5, a point at x = -5 falls on the pen itself.
            const float x = pen + static_cast<float>(p[0] - glyph->left) * ratio;
            const float y = static_cast<float>(p[1]) * ratio + dy;
            return Point3{start[0] + x * e1[0] + y * e2[0], start[1] + x * e1[1] + y * e2[1],
                          start[2] + x * e1[2] + y * e2[2]};
        };
        const auto& points = glyph->points;
        std::size_t i = 0;
        if (points[0][0] == kPenUp) ++i;  // a glyph that starts by lifting the pen
        if (i >= points.size()) return;
        Point3 penAt = place(points[i]);
        const std::size_t lastPair = std::min(points.size(), i + 1 + kMostPairs);
        // A lift makes the following point the new start without drawing to it, so separate
        // strokes of a glyph stay unconnected.
        for (++i; i < lastPair; ++i) {
            if (points[i][0] == kPenUp) {
                if (++i >= lastPair) break;
                penAt = place(points[i]);
                continue;
            }
            const Point3 next = place(points[i]);
            DrawLine(eye, penAt, next, colour, 0);
            penAt = next;
        }
    });
}
