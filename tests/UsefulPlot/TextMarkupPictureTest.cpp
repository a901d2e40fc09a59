// Texts drawn for real on the PNG device: characters that giza reads as markup are drawn as
// typed, while the programs' own backslash escapes still raise and lower.
#include "Picture.h"
#include "PlotTestSupport.h"

#include <algorithm>

namespace {

// The dark pixels' bounding box within a band of rows.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int Width() const { return right < left ? 0 : right - left + 1; }
};

Ink InkIn(const Picture& picture, int rowFrom, int rowTo)
{
    Ink ink;
    for (int y = std::max(rowFrom, 0); y < std::min(rowTo, picture.height); ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.Dark(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

struct TextRow {
    const char* label;
    const char* text;
};

class DrawnTexts : public PlotProgramTest {
protected:
    // Each text on its own band of 70 rows, with its base line at the band's row 50.
    Picture Draw(const std::vector<std::string>& texts)
    {
        SetGraphics(MakeGizaGraphics());
        Graphics& graphics = CurrentGraphics();
        EXPECT_GT(graphics.Open("texts.png/png"), 0);
        graphics.AskBeforePage(false);
        graphics.Page();
        graphics.SetViewport(0, 1, 0, 1);
        graphics.SetWindow(0, 800, 0, 600);
        graphics.SetColourIndex(1);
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
    auto width = [&](int k) { return InkIn(picture, 70 * k, 70 * k + 70).Width(); };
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
    const Ink ink = InkIn(picture, rowFrom, rowTo);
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
    ASSERT_GT(InkIn(picture, 70, 140).Width(), 10);
    EXPECT_GE(RaisedColumns(picture, 0, 70), 3) << "the 2 of E\\u2\\d E is not raised";
    EXPECT_EQ(RaisedColumns(picture, 70, 140), 0) << RaisedColumns(picture, 0, 70);
    EXPECT_GT(InkIn(picture, 140, 210).Width(), InkIn(picture, 210, 280).Width()) << "\\\\ draws a backslash";
}

}  // namespace
