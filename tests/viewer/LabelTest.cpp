// Labels: strokes drawn within a pixel of the glyphs as this test reads them from the font
// file and lays them out itself; justification, levels and backspace; hiding; the texts that
// draw nothing; the escapes; and fonts that cannot be read.
#include "PrimitiveOracles.h"

#include "tests/support/TestSupport.h"
#include "viewer/render/Label.h"

#include <fstream>
#include <map>

namespace {

// The strokes of one glyph in the file's own units (y downwards), read line by line: the
// installed font holds one record per line.
struct FileGlyph {
    // The sides of the glyph as offsets from the letter R, in the same units as its strokes. The
    // distance from left to right is what the pen moves on after the glyph, so "JZ" (-8 and 8)
    // advances 16.
    int left = 0, right = 0;
    std::vector<std::pair<Flat, Flat>> strokes;
};

// Builds the oracle's own copy of the font, apart from ReadHersheyFont, so that a mistake in that
// reader cannot cancel itself out in the stroke tests. The records carry no character code that is
// used here: the first line becomes the blank, the next "!", and so on in character order, so a
// missing or extra line would shift every later glyph.
std::map<char, FileGlyph> ReadFontFile()
{
    std::ifstream in(kDefaultLabelFont);
    std::map<char, FileGlyph> glyphs;
    std::string line;
    char character = ' ';
    while (std::getline(in, line)) {
        // Columns 5 to 7 hold the number of coordinate pairs, and that number includes the pair of
        // sides at columns 8 and 9. The loop below therefore starts at 1, and the blank, with a
        // count of 1, gets no strokes.
        const int count = std::stoi(line.substr(5, 3));
        FileGlyph glyph;
        glyph.left = line[8] - 'R';
        glyph.right = line[9] - 'R';
        bool penDown = false;
        Flat last{};
        for (int i = 1; i < count; ++i) {
            // A pair whose first character is a blank lifts the pen. The next point then only sets
            // where a stroke starts, so no line joins the two parts of the glyph.
            const char x = line[8 + 2 * i], y = line[9 + 2 * i];
            if (x == ' ') {
                penDown = false;
                continue;
            }
            const Flat point{double(x - 'R'), double(y - 'R')};
            if (penDown) glyph.strokes.push_back({last, point});
            last = point;
            penDown = true;
        }
        glyphs[character++] = glyph;
    }
    return glyphs;
}

const std::map<char, FileGlyph>& Font()
{
    // Read on the first call, whichever caller that is: the table of cases needs Advance while it
    // is being built, before a test body has run.
    static const std::map<char, FileGlyph> font = ReadFontFile();
    return font;
}

// The foot of "A" is at y = 9 in the file and its top at y = -12: a capital is 21 units.
constexpr double kFoot = 9, kCap = 21;

// One expected glyph. The offset and the lift are in full-size units and are not multiplied by the
// glyph's own scale, so a raised letter after "A" still starts at 18.
struct Placement {
    char character;
    double offset, scale, lift;  // font units along and up from the label's start
};

// The layout in glyphs and width is worked out by hand from the text, not by calling the label
// code. The first three numbers of orientation run along the text and the last three up the
// letters; neither has to be of unit length.
struct LabelCase {
    const char* name;
    std::string text;
    float justification;
    std::array<float, 6> orientation;
    std::vector<Placement> glyphs;
    double width;  // font units
};

// The width a character takes at full size: 18 for "A", whose sides are -9 and 9. A character that
// the file lacks throws from at().
double Advance(char c) { return Font().at(c).right - Font().at(c).left; }

class LabelStrokes : public RendererTest, public testing::WithParamInterface<LabelCase> {};

// Checks both directions: each drawn pixel must lie near an expected stroke, and each visible
// piece of stroke must have a drawn pixel near it. The first alone would accept a label with
// strokes missing, the second alone one with stray pixels.
TEST_P(LabelStrokes, PixelsWithinAPixelOfTheGlyphStrokes)
{
    const LabelCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eye{0, 0, 4}, anchor{0.1f, -0.2f, -2};
    const float height = 0.6f;
    DrawLabel(eye, s.text, 5, anchor, s.justification, s.orientation, height);

    // Only the directions count, not their lengths: "UpTheScreen" passes lengths of 2 and 3 and
    // still expects the letters at the given height.
    const Vec along = Vec{s.orientation[0], s.orientation[1], s.orientation[2]} *
                      (1 / Vec{s.orientation[0], s.orientation[1], s.orientation[2]}.Norm());
    const Vec up = Vec{s.orientation[3], s.orientation[4], s.orientation[5]} *
                   (1 / Vec{s.orientation[3], s.orientation[4], s.orientation[5]}.Norm());
    const double unit = height / kCap;
    // Justification moves the start back by that share of the whole width. For a centred "A" this
    // is 0.5 * 18 = 9 units, and at 0.6 / 21 per unit about 0.257 before the anchor.
    const Vec start = V(anchor) - along * (s.justification * s.width * unit);
    std::vector<std::pair<Flat, Flat>> strokes;
    for (const Placement& g : s.glyphs) {
        const FileGlyph& glyph = Font().at(g.character);
        // Takes a font point to pixel steps: the glyph's left side goes to its offset, and y is
        // turned upright about the foot. The top of a raised "B", at y = -12, thus lies 21 * 0.75
        // + 16 = 31.75 units up. Projecting just the ends of a stroke is enough, since a straight
        // line behind the picture plane projects to a straight line.
        auto place = [&](const Flat& p) {
            const Vec point = start + along * ((g.offset + (p.x - glyph.left) * g.scale) * unit) +
                              up * (((kFoot - p.y) * g.scale + g.lift) * unit);
            return PixelSteps(Projected(V(eye), point));
        };
        for (const auto& [a, b] : glyph.strokes) strokes.push_back({place(a), place(b)});
    }
    // Distance to the nearest stroke, in pixels. The clamp keeps the nearest point between the
    // stroke's ends, and a stroke of no length is measured as a point instead of dividing by zero.
    auto distance = [&](const Flat& p) {
        double least = 1e300;
        for (const auto& [a, b] : strokes) {
            const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
            least = std::min(least, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        return least;
    };
    std::vector<Flat> drawn;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c)
            if (Depth(c, r) != kFarDepth) {
                ASSERT_EQ(Colour(c, r), 5);
                // Columns and rows count from 1 but pixel steps from 0, hence the one taken off.
                drawn.push_back({c - 1.0, r - 1.0});
                EXPECT_LE(distance(drawn.back()), 1.0) << "column " << c << " row " << r;
            }
    ASSERT_FALSE(drawn.empty());
    // Every stroke is drawn: each point along it in the window has a drawn pixel within one pixel.
    for (const auto& [a, b] : strokes) {
        // About four samples per pixel of length, so a gap cannot slip between them: a stroke of
        // 10 pixels gets 41. The added one keeps the divisor below above zero for a stroke of no
        // length.
        const int samples = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) * 4) + 1;
        for (int k = 0; k <= samples; ++k) {
            const Flat p{a.x + (b.x - a.x) * k / samples, a.y + (b.y - a.y) * k / samples};
            // Near the edge the closest pixel may fall outside the window, where nothing can be
            // drawn, so a border one pixel wide is left out.
            if (p.x < 1 || p.y < 1 || p.x > Renderer().width - 2 || p.y > Renderer().height - 2) continue;
            double nearest = 1e300;
            for (const Flat& q : drawn) nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
            EXPECT_LE(nearest, 1.0) << "stroke point " << p.x << " " << p.y;
        }
    }
}

// Text running to the right, parallel to the screen, with upright letters.
constexpr std::array<float, 6> kFlat{1, 0, 0, 0, 1, 0};

// A raised or lowered glyph is drawn at 0.75 size, 16 units up or 12 down, and adds 0.75 of its
// advance; the opposite escape brings back full size at the base line. In "Backspace" the C lands
// on the B at 18, so the B adds nothing to the width.
INSTANTIATE_TEST_SUITE_P(
    Renderer, LabelStrokes,
    testing::Values(
        LabelCase{"CentredA", "A", 0.5f, kFlat, {{'A', 0, 1, 0}}, 18},
        LabelCase{"StartingAtTheAnchor", "A", 0, kFlat, {{'A', 0, 1, 0}}, 18},
        LabelCase{"EndingAtTheAnchor", "A", 1, kFlat, {{'A', 0, 1, 0}}, 18},
        LabelCase{"TwoLettersEndingAtTheAnchor", "AV", 1, kFlat, {{'A', 0, 1, 0}, {'V', 18, 1, 0}}, 18 + Advance('V')},
        LabelCase{"BlanksTrimmed", "   A  ", 0.5f, kFlat, {{'A', 0, 1, 0}}, 18},
        LabelCase{"Superscript", "A\\uB", 0, kFlat, {{'A', 0, 1, 0}, {'B', 18, 0.75, 16}}, 18 + 0.75 * Advance('B')},
        LabelCase{"Subscript", "A\\dB", 0, kFlat, {{'A', 0, 1, 0}, {'B', 18, 0.75, -12}}, 18 + 0.75 * Advance('B')},
        LabelCase{"UpAndBackDown", "A\\uB\\dC", 0, kFlat,
                  {{'A', 0, 1, 0}, {'B', 18, 0.75, 16}, {'C', 18 + 0.75 * Advance('B'), 1, 0}},
                  18 + 0.75 * Advance('B') + Advance('C')},
        LabelCase{"Backspace", "AB\\bC", 0, kFlat, {{'A', 0, 1, 0}, {'B', 18, 1, 0}, {'C', 18, 1, 0}}, 18 + Advance('C')},
        LabelCase{"Backslash", "A\\\\", 0, kFlat, {{'A', 0, 1, 0}, {'\\', 18, 1, 0}}, 18 + Advance('\\')},
        LabelCase{"UpTheScreen", "A1", 0.5f, {0, 2, 0, -3, 0, 0}, {{'A', 0, 1, 0}, {'1', 18, 1, 0}}, 18 + Advance('1')},
        LabelCase{"Receding", "AV", 0.5f, {1, 0, -1, 0, 1, 0}, {{'A', 0, 1, 0}, {'V', 18, 1, 0}}, 18 + Advance('V')}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, CapitalIsExactlyTheHeightTall)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    // From (0, 0, 4) the plane z = -2 is drawn at 2/3 scale: a capital 0.9 tall is 0.6 on the
    // window, 60 pixels, from y = -0.2 to 0.4 (rows 56 to 116).
    DrawLabel({0, 0, 4}, "H", 5, {0, -0.3f, -2}, 0.5f, kFlat, 0.9f);
    // Both start values lie outside what the picture can give, so a label that draws nothing fails
    // the two checks.
    int lowest = 1000, highest = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c)
            if (Colour(c, r) == 5) lowest = std::min(lowest, r), highest = std::max(highest, r);
    EXPECT_EQ(lowest, 56);
    EXPECT_EQ(highest, 116);
}

// The sphere at z = -1 is nearer the eye than the label at z = -2, so the depth rule must keep the
// label out of the sphere's circle. The sphere uses colours 2 to 3 and the label 5, which tells
// their pixels apart.
TEST_F(RendererTest, LabelHiddenBehindASphereDrawnFirst)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    const Point3 eye{0, 0, 4};
    float cx = 0, cy = 0, cr = 0;
    DrawSphere(eye, {0.1f, 0, -1}, 0.1f, 2, 3, {0, 0, -1}, false, cx, cy, cr);
    DrawLabel(eye, "A", 5, {0.1f, -0.2f, -2}, 0.5f, kFlat, 0.6f);
    long visible = 0;
    for (int r = 1; r <= Renderer().height; ++r)
        for (int c = 1; c <= Renderer().width; ++c) {
            if (Colour(c, r) != 5) continue;
            ++visible;
            // DrawSphere gave the circle's centre and radius in window units. A pixel is 0.01 wide
            // here, so 0.015 lets a label pixel reach one and a half pixels inside the rim.
            EXPECT_GT(std::hypot(PixelX(c) - cx, PixelY(r) - cy), cr - 0.015) << "column " << c << " row " << r;
        }
    // Without these two checks the test would also pass with no label pixel in sight, or with a
    // circle too small to hide anything.
    EXPECT_GT(visible, 30);
    EXPECT_GT(cr, 0.05);
}

struct NothingCase {
    const char* name;
    std::string text;
    Point3 position;
    float justification;
    std::array<float, 6> orientation;
    float height;
};

class LabelNotDrawn : public RendererTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(LabelNotDrawn, LeavesTheBuffer)
{
    const NothingCase& s = GetParam();
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
    DrawLabel({0, 0, 4}, s.text, 5, s.position, s.justification, s.orientation, s.height);
    EXPECT_EQ(DrawnPixels(), 0);
}

// Each row spoils one condition of a label that would otherwise be drawn. In "RightEndInFront" the
// four letters are 72 units, about 1.71 long, and rise towards the eye to z = 1.16: the label is
// dropped whole, not cut at the picture plane.
INSTANTIATE_TEST_SUITE_P(
    Renderer, LabelNotDrawn,
    testing::Values(NothingCase{"BlanksOnly", "    ", {0, 0, -2}, 0.5f, kFlat, 0.5f},
                    NothingCase{"Empty", "", {0, 0, -2}, 0.5f, kFlat, 0.5f},
                    NothingCase{"JustificationBeyondOne", "A", {0, 0, -2}, 1.2f, kFlat, 0.5f},
                    NothingCase{"NegativeJustification", "A", {0, 0, -2}, -0.1f, kFlat, 0.5f},
                    NothingCase{"NoHeight", "A", {0, 0, -2}, 0.5f, kFlat, 0},
                    NothingCase{"DirectionsNotPerpendicular", "A", {0, 0, -2}, 0.5f, {1, 0, 0, 0.002f, 1, 0}, 0.5f},
                    NothingCase{"NoUpDirection", "A", {0, 0, -2}, 0.5f, {1, 0, 0, 0, 0, 0}, 0.5f},
                    // The left end lies 0.05 behind the picture plane, the right end in front.
                    NothingCase{"RightEndInFront", "AAAA", {0, 0, -0.05f}, 0, {1, 0, 1, 0, 1, 0}, 0.5f}),
    [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

struct SameCase {
    const char* name;
    std::string text, same;
};

class LabelDrawnAs : public RendererTest, public testing::WithParamInterface<SameCase> {};

TEST_P(LabelDrawnAs, SamePicture)
{
    const SameCase& s = GetParam();
    // The number of cells in this viewport, 201 columns by 151 rows. A different viewport in Start
    // needs a different number here.
    const long e = 201L * 151;
    // Each picture begins with its own Start, so that the second label is not drawn over the
    // first.
    auto picture = [&](const std::string& text) {
        Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
        DrawLabel({0, 0, 4}, text, 5, {-0.8f, -0.2f, -2}, 0, kFlat, 0.3f);
        return std::vector<float>(Renderer().DepthPlane(), Renderer().DepthPlane() + 2 * e);
    };
    const std::vector<float> expected = picture(s.same);
    EXPECT_EQ(picture(s.text), expected);
    // Two empty pictures would be equal as well, so the expected one must hold some drawn depths.
    // Only the first e values are depths, which is why the count stops there.
    EXPECT_GT(std::count_if(expected.begin(), expected.begin() + e, [](float z) { return z != kFarDepth; }), 20);
}

// In the first row "B" is character 257 and is dropped, and the blanks left after "A" are trimmed.
// The literal with \xC5 is split in two because a hexadecimal escape would otherwise take the
// following "A" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Renderer, LabelDrawnAs,
    testing::Values(SameCase{"CutAfter256Characters", "A" + std::string(255, ' ') + "B", "A"},
                    SameCase{"CharacterTheFontLacksTakesABlank", "A\xC5" "A", "A A"},
                    SameCase{"ControlCharacterTakesABlank", "A\tA", "A A"},
                    SameCase{"UnknownEscapeIsItsCharacters", "A\\xA", "A\\\\xA"},
                    SameCase{"EscapesInEitherCase", "A\\UB\\DC", "A\\uB\\dC"}),
    [](const testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// The other side of the 256 limit: here "B" is the last character kept. The tiny height brings it
// into view: 254 blanks of 16 units put it about 26 pixels right of the "A", while at the height
// used above it would be far outside the window.
TEST_F(RendererTest, LabelOf256CharactersKeepsItsLast)
{
    auto drawn = [&](const std::string& text) {
        Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -0.75f, 0.75f});
        DrawLabel({0, 0, 4}, text, 5, {-0.8f, -0.2f, -2}, 0, kFlat, 0.002f);
        return DrawnPixels();
    };
    EXPECT_GT(drawn("A" + std::string(254, ' ') + "B"), drawn("A"));
}

// Symbols of zero or more are character codes; -1, -2 and -3 stand for up, down and backspace.
struct DecodeCase {
    const char* name;
    std::string text;
    std::vector<int> symbols;
};

class LabelDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(LabelDecoding, Symbols) { EXPECT_EQ(DecodeLabelText(GetParam().text), GetParam().symbols); }

// A byte above 127 must come out positive: \xC5 is 197, where a signed char would give -59 and mix
// with the negative symbols. A backslash with no known letter after it, or at the end of the text,
// stays an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Renderer, LabelDecoding,
    testing::Values(DecodeCase{"Plain", "Ab 1", {65, 98, 32, 49}}, DecodeCase{"Up", "a\\ub", {97, -1, 98}},
                    DecodeCase{"DownAndBack", "\\d\\b", {-2, -3}}, DecodeCase{"UpperCase", "\\U\\D\\B", {-1, -2, -3}},
                    DecodeCase{"Backslash", "\\\\u", {92, 117}}, DecodeCase{"OtherEscape", "\\x", {92, 120}},
                    DecodeCase{"BackslashAtTheEnd", "a\\", {97, 92}}, DecodeCase{"HighByte", "\xC5", {197}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(LabelFont, InstalledFontAsTheFileGivesIt)
{
    std::string problem;
    const std::optional<HersheyFont> font = ReadHersheyFont(kDefaultLabelFont, problem);
    ASSERT_TRUE(font) << problem;
    EXPECT_EQ(font->cap, 21);
    EXPECT_EQ(font->blankAdvance, 16);  // "JZ": -8 to 8
    const HersheyGlyph* a = font->Glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->left, -9);
    EXPECT_EQ(a->right, 9);
    // "RFJ[ RRFZ[ RMTWT", turned upright about the foot at y = 9.
    const std::vector<std::array<int, 2>> strokes{{0, 21}, {-8, 0}, {kPenUp, 0}, {0, 21}, {8, 0}, {kPenUp, 0}, {-5, 7}, {5, 7}};
    // In "RF", R gives x = 0 and F gives y = -12, which becomes 9 + 12 = 21; in "J[" the y of 9
    // becomes 0. Pen lifts stay in the list as points of their own.
    EXPECT_EQ(a->points, strokes);
    // The codes just outside the printable range of 32 to 126 have no glyph.
    EXPECT_EQ(font->Glyph(31), nullptr);
    EXPECT_EQ(font->Glyph(127), nullptr);
    // The backspace takes off the advance at the size its character was drawn, 13.5 and not 18,
    // and the step down returns to full size: 18 + 13.5 - 13.5 + 18 = 36.
    EXPECT_FLOAT_EQ(LabelWidth(*font, DecodeLabelText("A\\uA\\b\\dA")), 18 + 0.75f * 18 - 0.75f * 18 + 18);
}

struct BadFontCase {
    const char* name;
    std::string text;
    const char* problem;
};

class BadLabelFont : public testing::TestWithParam<BadFontCase> {};

// The reason is compared word for word, so a change to a message in the reader has to be made here
// too.
TEST_P(BadLabelFont, RefusedWithAReason)
{
    TempDirectory dir;
    dir.Write("font.jhf", GetParam().text);
    std::string problem;
    EXPECT_FALSE(ReadHersheyFont((dir / "font.jhf").string(), problem));
    EXPECT_EQ(problem, GetParam().problem);
}

// The records of " " and "!" of the installed font, then "A" in place of the third glyph.
const std::string kTwoGlyphs = "12345  1JZ\n12345  9MWRFRT RRYQZR[SZRY\n";

// Records are numbered from 1. "CutShort" promises 9 pairs but holds 7, counting the sides, and
// "NoA" has two good records that reach only as far as "!".
INSTANTIATE_TEST_SUITE_P(
    Renderer, BadLabelFont,
    testing::Values(BadFontCase{"CutShort", kTwoGlyphs + "  501  9I[RFJ[ RRFZ[ R\n", "record 3 is cut short"},
                    BadFontCase{"NoCount", kTwoGlyphs + "  501 xxI[RF\n", "record 3 has no pair count"},
                    BadFontCase{"NoA", kTwoGlyphs, "it has no \"A\""},
                    BadFontCase{"ControlCharacter", "12345  2JZ\tR\n", "record 1 holds a character that is not a coordinate"}),
    [](const testing::TestParamInfo<BadFontCase>& info) { return std::string(info.param.name); });

TEST(LabelFont, MissingFileRefused)
{
    std::string problem;
    EXPECT_FALSE(ReadHersheyFont("/nonexistent/font.jhf", problem));
    EXPECT_EQ(problem, "there is no such file");
}

TEST(LabelFont, RecordsRunningOverSeveralLinesReadAsOne)
{
    // The installed font with every record broken after 40 characters, as the original
    // Hershey distribution breaks them.
    std::ifstream in(kDefaultLabelFont);
    std::string line, wrapped;
    while (std::getline(in, line)) {
        // The first 8 characters of a record are its number and count, so the first piece holds 16
        // pairs and a later one up to 20. As 40 is even, a break never falls inside a pair.
        for (std::size_t at = 0; at < line.size(); at += 40) wrapped += line.substr(at, 40) + "\n";
    }
    TempDirectory dir;
    dir.Write("wrapped.jhf", wrapped);
    std::string problem;
    const std::optional<HersheyFont> font = ReadHersheyFont((dir / "wrapped.jhf").string(), problem);
    const std::optional<HersheyFont> installed = ReadHersheyFont(kDefaultLabelFont, problem);
    ASSERT_TRUE(font && installed) << problem;
    // All 95 printable characters are compared, so a piece wrongly taken for a new record would
    // show up as shifted glyphs.
    for (int c = 32; c <= 126; ++c) {
        ASSERT_NE(font->Glyph(c), nullptr) << c;
        EXPECT_EQ(font->Glyph(c)->points, installed->Glyph(c)->points) << c;
        EXPECT_EQ(font->Glyph(c)->right - font->Glyph(c)->left, installed->Glyph(c)->right - installed->Glyph(c)->left);
    }
}

// LabelFontPath must look at the environment on each call, since the variable changes between the
// calls here. A name that does not end in .jhf is passed over for the default font.
TEST(LabelFont, PgplotFontNamesAJhfFileOnly)
{
    const char* saved = std::getenv("PGPLOT_FONT");
    // Copied before the first setenv, because the pointer from getenv may no longer be valid once
    // the variable is changed.
    const std::string keep = saved ? saved : "";
    setenv("PGPLOT_FONT", "/somewhere/grfont.dat", 1);
    EXPECT_EQ(LabelFontPath(), kDefaultLabelFont);
    setenv("PGPLOT_FONT", "/somewhere/futural.jhf", 1);
    EXPECT_EQ(LabelFontPath(), "/somewhere/futural.jhf");
    // Puts the environment back for the tests that follow in the same process. A variable that was
    // not set is removed, not left empty.
    if (saved)
        setenv("PGPLOT_FONT", keep.c_str(), 1);
    else
        unsetenv("PGPLOT_FONT");
    EXPECT_EQ(LabelFontPath(), saved ? keep : std::string(kDefaultLabelFont));
}

}  // namespace
