// Set-up sizes and messages, the output cells on pixel and PostScript devices, the dither
// table, the saved picture, and the colour ramps against their formulas.
#include "RenderTestSupport.h"

#include <algorithm>

namespace {

// Pixel devices count both end units: 0.8 x 800 + 1 = 641. PostScript takes 100 cells per inch:
// 0.8 x 8.5 inches gives 680. In the mode 1 rows with a picture, available equals 2000000 / (width
// x height), rounded down, less 1: for 641 x 481 that is 6 - 1 = 5.
struct SizeCase {
    const char* name;
    const char* device;
    WindowLimits viewport;
    int mode, planesWanted;
    int width, height, available;  // by hand from the device's 800 x 600 units, 8.5 x 6.375 inches
    const char* message;
};

class SetUpSizes : public RendererTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SetUpSizes, PictureSizePlanesAndMessage)
{
    const SizeCase& s = GetParam();
    const int widthBefore = Renderer().width, heightBefore = Renderer().height;
    // The names with a size are labels of this table. They change the scripted view surface before
    // Start, which then opens plain /CPS.
    if (std::string(s.device) == "/CPS10x8") {
        // A 10 x 8 inch viewport at 80 units per inch.
        device_->script().viewSurfaceInches = {0, 10, 0, 8};
        device_->script().deviceUnitsPerInch = 80;
        EXPECT_EQ(Start("/CPS", s.viewport, {-1, 1, -1, 1}, s.planesWanted, s.mode, 16), s.available);
    } else if (std::string(s.device) == "/CPS12x9") {
        device_->script().viewSurfaceInches = {0, 12, 0, 9};
        device_->script().deviceUnitsPerInch = 80;
        EXPECT_EQ(Start("/CPS", s.viewport, {-1, 1, -1, 1}, s.planesWanted, s.mode, 16), s.available);
    } else {
        EXPECT_EQ(Start(s.device, s.viewport, {-1, 1, -1, 1}, s.planesWanted, s.mode, 16), s.available);
    }
    // An unsupported device leaves the picture size as it was (width -1 here).
    EXPECT_EQ(Renderer().width, s.width < 0 ? widthBefore : s.width);
    EXPECT_EQ(Renderer().height, s.height < 0 ? heightBefore : s.height);
    EXPECT_EQ(Screen(), std::string(s.message));
    // A set-up that printed a message must leave the renderer not ready, and one without a message
    // ready.
    EXPECT_EQ(Renderer().ready, std::string(s.message).empty());
}

// The two-by-two cases sit on the smallest accepted size, 0.00125 x 800 + 1 = 2. UnderTwoByTwo is
// one column wide and refused with the same message although plenty of planes would fit;
// TwelveByNineInches is refused because none is left.
INSTANTIATE_TEST_SUITE_P(
    Renderer, SetUpSizes,
    testing::Values(
        SizeCase{"ViewerFrame", "/png", {0.1f, 0.9f, 0.1f, 0.9f}, 1, 1, 641, 481, 5, ""},
        SizeCase{"GreyPostScript", "/PS", {0.1f, 0.9f, 0.1f, 0.9f}, 1, 1, 680, 510, 4, ""},
        SizeCase{"TenByEightInches", "/CPS10x8", {0, 1, 0, 1}, 1, 1, 1000, 800, 1, ""},
        SizeCase{"TwelveByNineInches", "/CPS12x9", {0, 1, 0, 1}, 1, 1, 1200, 900, 0,
                 " Sorry, the software buffer is too small !\n"},
        SizeCase{"TwoByTwoMode1", "/png", {0.1f, 0.10125f, 0.1f, 0.10167f}, 1, 0, 2, 2, 499999, ""},
        SizeCase{"TwoByTwoMode2", "/png", {0.1f, 0.10125f, 0.1f, 0.10167f}, 2, 0, 2, 2, 499997, ""},
        SizeCase{"UnderTwoByTwo", "/png", {0.1f, 0.1f, 0.1f, 0.2f}, 1, 1, 1, 61, 32785,
                 " Sorry, the software buffer is too small !\n"},
        SizeCase{"NullDevice", "/null", {0.1f, 0.9f, 0.1f, 0.9f}, 1, 1, -1, -1, -999,
                 " Sorry, SFBINT does not support this device !\n"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The first set-up succeeds, so the second has to withdraw the ready state. Otherwise the drawing
// calls would go on with a picture one column wide.
TEST_F(RendererTest, AfterAFailedSetUpNothingIsDrawnOrWritten)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1});
    Start("/png", {0.1f, 0.1f, 0.1f, 0.2f}, {-1, 1, -1, 1});  // too small
    ASSERT_FALSE(Renderer().ready);
    float cx = -999, cy = -999, cr = -999;
    DrawSphere({0, 0, 5}, {0, 0, -3}, 0.5f, 1, 2, {1, -1, -1}, true, cx, cy, cr);
    DrawLine({0, 0, 5}, {-1, 0, -1}, {1, 0, -1}, 1, 0);
    WriteFrameBuffer(1);
    EXPECT_EQ(cx, -999);
    EXPECT_TRUE(device_->pixelCalls.empty());
}

// The table must equal the independently computed one bit for bit. Two literal values pin that
// reference too, so that both cannot drift together.
TEST_F(RendererTest, DitherTableIsTheMinimalStandardGenerator)
{
    const std::vector<float> expected = IndependentDither();
    EXPECT_NEAR(expected[0], -0.00083156, 5e-9);
    EXPECT_NEAR(expected[1], 0.17986931, 5e-9);
    const auto& table = DitherTable();
    int lowest = 1 << 30, highest = 0;
    for (int i = 0; i < kDitherSize; ++i) {
        ASSERT_EQ(table[i], expected[i]) << "entry " << i;
        // The place in the table where a row's dither begins, from 1 to 900. The first entry gives
        // 0.49916844 x 900 = 449.25, hence 450.
        const int start = static_cast<int>((expected[i] + 0.5f) * 900) + 1;
        lowest = std::min(lowest, start);
        highest = std::max(highest, start);
    }
    // These bounds also limit the entries: a start of 19 means at least 18 / 900 - 0.5 = -0.48,
    // and 882 means less than 882 / 900 - 0.5 = 0.48.
    EXPECT_EQ(lowest, 19);
    EXPECT_EQ(highest, 882);
}

// Fills the colour plane with values that stress the rounding: whole indices, halves and
// values near the ends of the range.
void FillPattern(int first, int last)
{
    RendererState& r = Renderer();
    const long e = static_cast<long>(r.width) * r.height;
    // Values run from first - 0.3 to just under last + 0.69, so some round past last. The step of
    // 0.37 keeps changing the fraction from one element to the next.
    for (long i = 0; i < e; ++i) r.ColourPlane()[i] = first + std::fmod(i * 0.37f, float(last - first + 1) - 0.01f) - 0.3f;
}

// Recomputes each cell from the colour plane, the dither and the device's range, and expects the
// one pixel call to match exactly.
TEST_F(RendererTest, PixelDeviceCellsAreTheRoundedValuesWithTheRowDither)
{
    // The range has to be set before Start opens the device. Ending it at 40 while the pattern
    // goes up to 45 makes the clamp take effect.
    device_->script().colourFirst = 0;
    device_->script().colourLast = 40;
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -1, 1});
    FillPattern(16, 45);
    WriteFrameBuffer(1);
    ASSERT_EQ(device_->pixelCalls.size(), 1u);
    const auto& call = device_->pixelCalls[0];
    const int w = Renderer().width, h = Renderer().height;
    ASSERT_EQ(call.columns, w);
    ASSERT_EQ(call.rows, h);
    // One cell per device unit from the viewport's rounded corner: 80 + 201, 60 + 151.
    EXPECT_EQ(call.x1, 80);
    EXPECT_EQ(call.x2, 281);
    EXPECT_EQ(call.y1, 60);
    EXPECT_EQ(call.y2, 211);
    const std::vector<float> dither = IndependentDither();
    for (int r = 1; r <= h; ++r) {
        // Row r picks its start with entry r of the table, so entry 0 is not used here, and then
        // walks along the table by column. Neighbouring rows thus get different stretches of it.
        const int start = static_cast<int>((dither[r] + 0.5f) * 900) + 1;
        for (int c = 1; c <= w; ++c) {
            const float value = Colour(c, r);
            // The dither is added before rounding and the clamp comes last, so an index pushed
            // over the end still lands on 40.
            const int expected = std::clamp(static_cast<int>(std::round(value + dither[(start + c - 1) % 3000])), 0, 40);
            ASSERT_EQ(call.cells[Pixel(c, r)], expected) << c << "," << r;
        }
    }
    // The window and viewport are the caller's again.
    const WindowLimits window = device_->QueryWindow();
    EXPECT_EQ(window.x1, -1);
    EXPECT_EQ(window.y2, 1);
}

// No dither entry reaches 0.5 in size, so a whole number plus dither rounds back to itself. Flat
// colours therefore come out without speckles.
TEST_F(RendererTest, WholeIndicesSurviveTheDither)
{
    Start("/png", {0.1f, 0.35f, 0.1f, 0.35f}, {-1, 1, -1, 1});
    RendererState& r = Renderer();
    for (long i = 0; i < 201L * 151; ++i) r.ColourPlane()[i] = static_cast<float>(i % 200);
    WriteFrameBuffer(1);
    for (long i = 0; i < 201L * 151; ++i) ASSERT_EQ(device_->pixelCalls.at(0).cells[i], i % 200);
}

// Here the dither runs on through the picture by element instead of restarting for each row, and
// the ramp's colours, rounded to 255 levels, are seen in the pixel call itself.
TEST_F(RendererTest, PostScriptCellsUseTheElementDitherAndTheLevelsForTheCallOnly)
{
    Start("/CPS", {0.1f, 0.3f, 0.1f, 0.3f}, {-1, 1, -1, 1}, 1, 1, 16);
    // With diffuse 1 and shine 0 the ambient part vanishes and the ramp is colour x k / 10.
    SetSolidShades({1, 0.5f, 0}, 20, 30, 1, 0, 1);  // a linear ramp from black
    FillPattern(20, 30);
    WriteFrameBuffer(1);
    ASSERT_EQ(device_->pixelCalls.size(), 1u);
    const auto& call = device_->pixelCalls[0];
    // The height is 120 units at 600 / 6.375 per inch, which is 1.275 inches or 127.5 cells,
    // rounded up to 128.
    const int w = Renderer().width, h = Renderer().height;
    EXPECT_EQ(w, 170);  // 160 units at 800/8.5 per inch, 100 cells per inch
    EXPECT_EQ(h, 128);
    EXPECT_FLOAT_EQ(call.x1, 80);
    EXPECT_FLOAT_EQ(call.x2, 240);
    const std::vector<float> dither = IndependentDither();
    const long offset = Renderer().colourOffset;
    for (long i = 0; i < static_cast<long>(w) * h; ++i) {
        // The position counts from the start of the store, so the colour plane's offset takes part
        // and the result depends on where the plane lies.
        const long k = offset + i + 1;
        ASSERT_EQ(call.cells[i], std::lround(Renderer().ColourPlane()[i] + dither[k % 3000])) << i;
    }
    // Index 20 + k has red k/10 and green k/20: levels anint(25.5 k) and anint(12.75 k).
    for (int k = 0; k <= 10; ++k) {
        // The call may carry just the colours it needs, so an index missing from it is passed
        // over.
        if (!call.colours.count(20 + k)) continue;
        EXPECT_FLOAT_EQ(call.colours.at(20 + k).red, std::lround(25.5 * k) / 255.0f) << k;
        EXPECT_FLOAT_EQ(call.colours.at(20 + k).green, std::lround(12.75 * k) / 255.0f) << k;
    }
    EXPECT_EQ(device_->QueryColour(25).red, 0);  // the device's own colours are back
}

// Index 0 is white and index 1 black, as suits paper. Index 8 is checked in both forms: grey 128
// and colour (255, 128, 0).
TEST_F(RendererTest, GreyPostScriptStandardLevels)
{
    const int expected[16] = {255, 0, 85, 85, 85, 170, 170, 170, 128, 128, 128, 128, 128, 128, 84, 171};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PostScriptLevels(i, false)[0], expected[i]) << "index " << i;
    EXPECT_EQ(PostScriptLevels(8, true), (std::array<int, 3>{255, 128, 0}));
}

// Draws in mode 2, saves, starts again in mode 2 and then in mode 3, which must bring back both
// planes unchanged. The vectors are copies because the later set-ups write to the same planes.
TEST_F(RendererTest, SavedPictureComesBackInMode3)
{
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1}, 1, 2);
    float cx, cy, cr;
    DrawSphere({0, 0, 5}, {0, 0, -3}, 0.5f, 20, 30, {1, -1, -1}, true, cx, cy, cr);
    const long e = 81L * 61;
    const std::vector<float> depth(Renderer().DepthPlane(), Renderer().DepthPlane() + e);
    const std::vector<float> colour(Renderer().ColourPlane(), Renderer().ColourPlane() + e);
    SaveFrameBuffer(1);
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1}, 1, 2);
    // Element 2470 of the 81 x 61 picture is its centre pixel, which the sphere covered. Finding
    // it far proves that the picture was really cleared before mode 3 restored it.
    EXPECT_EQ(Renderer().DepthPlane()[e / 2], kFarDepth);
    Start("/png", {0.1f, 0.2f, 0.1f, 0.2f}, {-1, 1, -1, 1}, 1, 3);
    EXPECT_EQ(std::vector<float>(Renderer().DepthPlane(), Renderer().DepthPlane() + e), depth);
    EXPECT_EQ(std::vector<float>(Renderer().ColourPlane(), Renderer().ColourPlane() + e), colour);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The offset is added first, so 1.2 +
// 0.3 becomes 2 and 7 - 0.49 stays 7.
TEST_F(RendererTest, QuantiseFillAndCopy)
{
    const float values[] = {1.2f, 2.5f, -2.5f, 3.49f, 7};
    const float offsets[] = {0.3f, 0, 0, 0.01f, -0.49f};
    float out[5];
    QuantiseRow(out, values, offsets);
    EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{2, 3, -3, 4, 7}));
    int words[4] = {1, 2, 3, 4};
    // A count of 0 writes nothing, which the 1 in front still shows after the next call.
    FillArray(words, 9, 0);
    FillArray(words + 1, 9, 2);
    EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{1, 9, 9, 4}));
    // Source and target overlap by two elements. The old values 1, 9, 9 must arrive; a simple
    // forward copy would spread the first 1 over the whole array.
    CopyArray(words, words + 1, 3);
    EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{1, 1, 9, 9}));
}

// Ramps: the device's colours against the formulas in double precision.
struct ShadeCase {
    const char* name;
    Colour3 colour;
    int first, last;
    float diffuse, shine, polish;
};

class SolidShades : public RendererTest, public testing::WithParamInterface<ShadeCase> {};

TEST_P(SolidShades, EveryIndexAsTheFormulaGives)
{
    const ShadeCase& s = GetParam();
    device_->Open("/png");
    SetSolidShades(s.colour, s.first, s.last, s.diffuse, s.shine, s.polish);
    const int m = s.last - s.first;
    // Half the polish, but at least 0.5: the case with 1.5 uses 0.75, while LowPolish with 0.2 is
    // raised from 0.1 to 0.5.
    const double power = std::max(s.polish / 2.0, 0.5);
    for (int k = 0; k <= m; ++k) {
        const ColourRepresentation got = device_->QueryColour(s.first + k);
        const float channels[3] = {got.red, got.green, got.blue};
        for (int c = 0; c < 3; ++c) {
            const double C = s.colour[c];
            // A ramp of one index takes the full colour, not the ambient share, and avoids
            // dividing by m = 0.
            double expected = m == 0 ? C : (1 - s.diffuse) * C;
            // The sum is cut at 1 per channel. At the top of ViewerLight, green reaches 0.42 +
            // 0.18 + 0.8 = 1.4 and is held at 1.
            if (m > 0 && k > 0) expected = std::min(1.0, expected + s.diffuse * C * k / m + s.shine * std::pow(double(k) / m, power));
            EXPECT_NEAR(channels[c], expected, 2e-6) << "index " << s.first + k << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, SolidShades,
    testing::Values(ShadeCase{"ViewerLight", {0.2f, 0.6f, 1}, 20, 69, 0.3f, 0.8f, 1.5f},
                    ShadeCase{"Flat", {0.3f, 0.4f, 0.5f}, 10, 30, 0, 0, 0},
                    ShadeCase{"LinearFromBlack", {1, 0.5f, 0.25f}, 40, 47, 1, 0, 1},
                    ShadeCase{"LowPolish", {0.5f, 0.5f, 0.5f}, 50, 60, 0.5f, 0.5f, 0.2f},
                    ShadeCase{"OneIndex", {0.1f, 0.2f, 0.3f}, 7, 7, 0.5f, 0, 1}),
    [](const testing::TestParamInfo<ShadeCase>& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    Colour3 colour;
    int first, last;
    float diffuse, shine;
    const char* message;
};

class ShadesRejected : public RendererTest, public testing::WithParamInterface<RejectCase> {};

// An unchanged device log shows that the call was refused before it reached the device, not part
// of the way through the ramp.
TEST_P(ShadesRejected, NoColourChanges)
{
    const RejectCase& s = GetParam();
    device_->script().colourLast = 100;
    device_->Open("/png");
    const std::size_t logged = device_->log.size();
    SetSolidShades(s.colour, s.first, s.last, s.diffuse, s.shine, 1);
    EXPECT_EQ(device_->log.size(), logged);
    EXPECT_EQ(Screen(), s.message);
}

// Bad colours, factors or a reversed range are refused silently; a range outside the device's
// indices prints a message. The device ends at 100 here, so 90..101 is too long by one.
INSTANTIATE_TEST_SUITE_P(
    Renderer, ShadesRejected,
    testing::Values(RejectCase{"ColourAboveOne", {1.01f, 0, 0}, 1, 5, 0, 0, ""},
                    RejectCase{"NegativeDiffuse", {1, 0, 0}, 1, 5, -0.1f, 0, ""},
                    RejectCase{"ShineAboveOne", {1, 0, 0}, 1, 5, 0, 1.5f, ""},
                    RejectCase{"Reversed", {1, 0, 0}, 5, 4, 0, 0, ""},
                    RejectCase{"PastTheDevice", {1, 0, 0}, 90, 101, 0, 0, " Invalid colour-indicies for the chosen device !\n"},
                    RejectCase{"BelowTheDevice", {1, 0, 0}, -1, 3, 0, 0, " Invalid colour-indicies for the chosen device !\n"}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST_F(RendererTest, ColourScaleBlendsTheTable)
{
    device_->Open("/png");
    const std::vector<Colour3> table{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    SetColourScale(table, 3, 1, 100, 120);
    for (int k = 0; k <= 20; ++k) {
        // The cap keeps j at 1 or less, so table[j + 1] exists at the last index too. For k = 5, x
        // = 0.5 blends blue and green equally; for k = 10, x = 1 is pure green; k = 20 gives
        // 0.99998 of the way to red.
        const double x = 2 * std::min(k / 20.0, 0.99999);
        const int j = static_cast<int>(x);
        const double f = x - j;
        const ColourRepresentation got = device_->QueryColour(100 + k);
        const float* low = table[j].data();
        const float* high = table[j + 1].data();
        EXPECT_NEAR(got.red, low[0] + (high[0] - low[0]) * f, 2e-6) << k;
        EXPECT_NEAR(got.green, low[1] + (high[1] - low[1]) * f, 2e-6) << k;
        EXPECT_NEAR(got.blue, low[2] + (high[2] - low[2]) * f, 2e-6) << k;
    }
    // A table of one colour has nothing to blend and fills the range with it.
    SetColourScale(std::vector<Colour3>{{0.25f, 0.5f, 0.75f}}, 1, 2, 130, 133);
    for (int i = 130; i <= 133; ++i) EXPECT_EQ(device_->QueryColour(i).green, 0.5f);
    const std::size_t logged = device_->log.size();
    // A range of a single index is left alone: the device log does not grow.
    SetColourScale(table, 3, 1, 140, 140);
    EXPECT_EQ(device_->log.size(), logged);
}

TEST_F(RendererTest, BandedScaleGivesEachBandTheShadesOfItsColour)
{
    device_->Open("/png");
    const std::vector<Colour3> table{{1, 0, 0}, {0, 0, 1}};
    SetBandedColourScale(table, 2, 1, 10, 20, 2, 1, 0, 1);
    // Bands of 5: 10..14 red from black, 15..19 blue (t = 1 gives 0.99999 of the way), 20 untouched.
    EXPECT_NEAR(device_->QueryColour(14).red, 1, 1e-6);
    // Index 12 is 2 of the 4 steps from the black end of its band at 10 to full red at 14.
    EXPECT_NEAR(device_->QueryColour(12).red, 0.5, 1e-6);
    EXPECT_NEAR(device_->QueryColour(19).blue, 0.99999, 1e-5);
    EXPECT_NEAR(device_->QueryColour(19).red, 0.00001, 1e-5);
    EXPECT_EQ(device_->QueryColour(20).blue, 0);
}

}  // namespace
