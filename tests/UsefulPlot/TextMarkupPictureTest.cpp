// Texts drawn for real on the PNG device: characters that giza reads as markup are drawn as
// typed, while the programs' own backslash escapes still raise and lower; every character
// outside ASCII leaves ink and spares what is drawn after it; the first text on a device that
// has just been opened is drawn where it belongs.
#include "Picture.h"
#include "PlotTestSupport.h"

#include <algorithm>
#include <cmath>

namespace {

struct TextRow {
    const char* label;
    const char* text;
};

// A fresh PNG page on the library's device whose world coordinates are its pixels (y from the
// bottom), drawing in the foreground colour.
Graphics& OpenPixelPage(const std::string& device)
{
    SetGraphics(MakeGizaGraphics());
    Graphics& graphics = CurrentGraphics();
    EXPECT_GT(graphics.Open(device), 0) << device;
    graphics.AskBeforePage(false);
    graphics.Page();
    graphics.SetViewport(0, 1, 0, 1);
    graphics.SetWindow(0, 800, 0, 600);
    graphics.SetColourIndex(1);
    return graphics;
}

class DrawnTexts : public PlotProgramTest {
protected:
    // Each text on its own band of 70 rows, with its base line at the band's row 50.
    Picture Draw(const std::vector<std::string>& texts)
    {
        Graphics& graphics = OpenPixelPage("texts.png/png");
        for (std::size_t k = 0; k < texts.size(); ++k)
            graphics.Text(100, 600 - 70 * static_cast<float>(k) - 50, 0, 0, texts[k]);
        EXPECT_TRUE(graphics.Close());
        Picture picture;
        EXPECT_TRUE(ReadPicture((dir_ / "texts.png").string(), picture));
        return picture;
    }
};

TEST_F(DrawnTexts, MarkupCharactersAreDrawnAsTyped)
{
    // Read as marks, "a_b^c" shrinks to about 60 % of "a-b-c" and "x{y}z" loses its braces.
    const Picture picture = Draw({"a-b-c", "a_b^c", "run_12.pre", "run-12.pre", "4^3", "4-3", "x{y}z", "xyz"});
    ASSERT_EQ(picture.width, 800);
    auto width = [&](int k) { return InkIn(picture, 70 * k, 70 * k + 69).Width(); };
    ASSERT_GT(width(0), 10);
    EXPECT_GE(width(1), width(0)) << "a_b^c against a-b-c";
    EXPECT_GE(width(2), width(3)) << "run_12.pre against run-12.pre";
    EXPECT_GE(width(4), width(5)) << "4^3 against 4-3";
    EXPECT_GT(width(6), width(7) * 5 / 4) << "x{y}z against xyz";
}

// Columns of a band with ink whose lowest inked pixel lies at least 3 rows above the band's
// lowest ink (the base line of texts without descenders): a raised character.
int RaisedColumns(const Picture& picture, int rowFrom, int rowTo)
{
    const Ink ink = InkIn(picture, rowFrom, rowTo - 1);
    int raised = 0;
    for (int x = ink.left; x <= ink.right; ++x) {
        int lowest = -1;
        for (int y = rowFrom; y < rowTo; ++y)
            if (picture.Dark(x, y)) lowest = y;
        raised += lowest >= 0 && lowest <= ink.bottom - 3;
    }
    return raised;
}

TEST_F(DrawnTexts, BackslashEscapesKeepTheirMeaning)
{
    const Picture picture = Draw({"E\\u2\\d E", "E2 E", "a\\\\b", "ab"});
    ASSERT_GT(InkIn(picture, 70, 139).Width(), 10);
    EXPECT_GE(RaisedColumns(picture, 0, 70), 3) << "the 2 of E\\u2\\d E is not raised";
    EXPECT_EQ(RaisedColumns(picture, 70, 140), 0) << RaisedColumns(picture, 0, 70);
    EXPECT_GT(InkIn(picture, 140, 209).Width(), InkIn(picture, 210, 279).Width()) << "\\\\ draws a backslash";
}

// ---- characters outside ASCII

// A character in UTF-8.
std::string Utf8(char32_t code)
{
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

struct CharacterRange {
    const char* label;
    char32_t first, last;
    bool latin1;  // each character a single byte, else UTF-8
};

class DrawnCharacters : public DrawnTexts, public testing::WithParamInterface<CharacterRange> {};

// Each character of the range is a text of its own in a cell of 40 x 30 pixels (20 cells a
// row, the base line 10 pixels above the cell's foot); "END" follows them all. Every cell has
// ink, and so has the end: no character blanks what giza draws after it.
TEST_P(DrawnCharacters, EachLeavesInkAndSparesTheTextsAfterIt)
{
    const CharacterRange& range = GetParam();
    // Characters that are control codes where they stand, or the no-break space.
    auto blank = [&](char32_t code) {
        return code == 0xA0 || (range.latin1 && (code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 ||
                                                   code == 0x9D));
    };
    std::vector<char32_t> codes;
    for (char32_t code = range.first; code <= range.last; ++code)
        if (!blank(code)) codes.push_back(code);
    ASSERT_LE(codes.size(), 360u);
    Graphics& graphics = OpenPixelPage("characters.png/png");
    auto cellLeft = [](std::size_t k) { return static_cast<int>(k % 20) * 40; };
    auto cellTop = [](std::size_t k) { return static_cast<int>(k / 20) * 30; };
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string text = range.latin1 ? std::string(1, static_cast<char>(codes[k])) : Utf8(codes[k]);
        graphics.Text(static_cast<float>(cellLeft(k) + 8), static_cast<float>(600 - cellTop(k) - 20), 0, 0, text);
    }
    graphics.Text(8, 20, 0, 0, "END");
    ASSERT_TRUE(graphics.Close());
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir_ / "characters.png").string(), picture));
    for (std::size_t k = 0; k < codes.size(); ++k) {
        bool ink = false;
        for (int y = cellTop(k); y < cellTop(k) + 30 && !ink; ++y)
            for (int x = cellLeft(k); x < cellLeft(k) + 40 && !ink; ++x) ink = picture.Dark(x, y);
        EXPECT_TRUE(ink) << "U+" << std::hex << static_cast<unsigned>(codes[k]) << " left no ink";
    }
    EXPECT_GT(InkIn(picture, 565, 599).Width(), 10) << "END is not drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, DrawnCharacters,
    testing::Values(CharacterRange{"Latin1Bytes", 0x80, 0xFF, true},
                    CharacterRange{"Latin1Supplement", 0xA0, 0xFF, false},
                    CharacterRange{"LatinExtendedA", 0x100, 0x17F, false},
                    CharacterRange{"Greek", 0x391, 0x3C9, false}, CharacterRange{"Cyrillic", 0x400, 0x45F, false},
                    CharacterRange{"Punctuation", 0x2010, 0x205E, false},
                    CharacterRange{"SuperscriptsAndSubscripts", 0x2070, 0x209C, false},
                    CharacterRange{"LetterlikeAndArrows", 0x2100, 0x21FF, false},
                    CharacterRange{"MathematicalOperators", 0x2200, 0x22FF, false},
                    CharacterRange{"FarFromLatin", 0x4E2D, 0x4E2D, false},
                    CharacterRange{"BeyondTheFirstPlane", 0x1F642, 0x1F642, false}),
    [](const testing::TestParamInfo<CharacterRange>& info) { return std::string(info.param.label); });

// The titles a user writes, as drawn: each character leaves as much ink as an ASCII stand-in
// of its own kind, in UTF-8 and in Latin-1 alike.
TEST_F(DrawnTexts, TitlesOutsideAsciiAreDrawnWhole)
{
    const std::string utf8Title = "\xC3\x85-\xC2\xB5-\xC2\xB0-\xC3\xA9-\xC3\xBC-\xCE\xA9";
    const std::string latin1Title = "\xC5-\xB5-\xB0-\xE9-\xFC-\\gW";
    const Picture picture = Draw({utf8Title, latin1Title, "A-u-o-e-u-W", "2\xCE\xB8 / \xC2\xB0", "2x / o"});
    const int ascii = InkIn(picture, 140, 209).Width();
    ASSERT_GT(ascii, 40);
    EXPECT_NEAR(InkIn(picture, 0, 69).Width(), ascii, ascii / 4) << "the title in UTF-8";
    EXPECT_NEAR(InkIn(picture, 70, 139).Width(), ascii, ascii / 4) << "the title in Latin-1";
    EXPECT_NEAR(InkIn(picture, 210, 279).Width(), InkIn(picture, 280, 349).Width(), 8) << "2 theta / degrees";
}

// ---- the first text on a new device

struct FreshCase {
    const char* label;
    float paperWidth;  // inches; 0: the device's own size
};

class FirstText : public PlotProgramTest, public testing::WithParamInterface<FreshCase> {};

// Nothing set on the device yet: the text is drawn at its place in the viewport and window
// the device opened with, and measured as long as it is drawn.
TEST_P(FirstText, OnANewDeviceIsDrawnAndMeasured)
{
    SetGraphics(MakeGizaGraphics());
    Graphics& graphics = CurrentGraphics();
    ASSERT_GT(graphics.Open("first.png/png"), 0);
    if (GetParam().paperWidth > 0) graphics.SetPaper(GetParam().paperWidth, 0.75f);
    const WindowLimits measured = graphics.TextBox(0.3f, 0.5f, 0, 0, "FIRST");
    graphics.Text(0.3f, 0.5f, 0, 0, "FIRST");
    const WindowLimits drawn = graphics.TextBox(0.3f, 0.5f, 0, 0, "FIRST");
    const WindowLimits viewport = graphics.QueryViewport(3), window = graphics.QueryWindow();
    const WindowLimits surface = graphics.QueryViewSurface(3);
    ASSERT_TRUE(graphics.Close());
    EXPECT_FLOAT_EQ(measured.x2, drawn.x2);
    EXPECT_FLOAT_EQ(measured.y2, drawn.y2);
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir_ / "first.png").string(), picture));
    ASSERT_NEAR(picture.width, surface.x2 - surface.x1, 1);
    const Ink ink = InkIn(picture, 0, picture.height - 1);
    ASSERT_GT(ink.Width(), 10) << "the first text left no ink";
    // Device units are pixels, counted from the foot of the picture.
    const double scaleX = (viewport.x2 - viewport.x1) / (window.x2 - window.x1);
    const double scaleY = (viewport.y2 - viewport.y1) / (window.y2 - window.y1);
    EXPECT_NEAR(ink.left, viewport.x1 + (0.3 - window.x1) * scaleX, 3);
    EXPECT_NEAR(ink.bottom, picture.height - (viewport.y1 + (0.5 - window.y1) * scaleY), 3);
    const double box = (drawn.x2 - drawn.x1) * scaleX;
    EXPECT_NEAR(ink.Width(), box, box / 5);
}

INSTANTIATE_TEST_SUITE_P(Graphics, FirstText,
                         testing::Values(FreshCase{"AsOpened", 0}, FreshCase{"AfterPaperSize", 6}),
                         [](const testing::TestParamInfo<FreshCase>& info) { return std::string(info.param.label); });

}  // namespace
