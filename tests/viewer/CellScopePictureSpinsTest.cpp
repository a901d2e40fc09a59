// CellScope's spin arrows as SPLOT draws them to a PNG file: centred on the atom, alen long
// (style 0: every spin; style 1: alen times the spin's length), hidden outside the DOTPRODUCT
// window; and the colour of a value on the spin scale.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"
#include "viewer/Spins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ColourCase {
    std::string name;
    float value;
    int index;  // on a scale of 20 indices from 10, worked by hand
};

class CellScopeSpinColour : public testing::TestWithParam<ColourCase> {};

TEST_P(CellScopeSpinColour, IndexOnTheScale) { EXPECT_EQ(SpinColourIndex(10, 20, GetParam().value), GetParam().index); }

INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeSpinColour,
                         testing::Values(ColourCase{"Opposite", -1, 10}, ColourCase{"BelowTheScale", -1.01f, 10},
                                         ColourCase{"Perpendicular", 0, 20}, ColourCase{"Along", 1, 29},
                                         ColourCase{"JustBelowOne", 0.999f, 29}, ColourCase{"Quarter", -0.5f, 15},
                                         ColourCase{"AboveTheScale", 1.01f, 29}),
                         [](const auto& info) { return info.param.name; });

struct ArrowCase {
    std::string name;
    std::array<double, 3> spin;
    std::string commands;  // before SPLOT
    std::string splot;
    double halfLength;  // of the arrow along x, in A; 0: nothing drawn
};

class CellScopeSpinArrows : public testing::TestWithParam<ArrowCase> {};

TEST_P(CellScopeSpinArrows, ExtentOfTheArrow)
{
    const ArrowCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", MakeConfig({{1}, {{0, 0, 0}}}));
    dir.Write("a.scfg", MakeConfig({{1}, {c.spin}}));
    const ProgramRun run =
        RunBuiltProgram("CellScope", {},
                        "OPEN a.cfg\nSPIN a.scfg\nPAGE 8 8\nLIGHT 1 1 1 0 0 0\nNOBOX\n" + c.commands +
                            "PRINT pic.png/png\n" + c.splot + "\nEXIT\n",
                        dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    ASSERT_EQ(run.status, 0) << run.output;
    Picture p;
    ASSERT_TRUE(ReadPicture((dir / "pic.png").string(), p)) << run.output;
    // The background is the colour of the picture's corner.
    const unsigned char* background = &p.rgb[0];
    int left = p.width, right = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* q = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            if (q[0] != background[0] || q[1] != background[1] || q[2] != background[2])
                left = std::min(left, x), right = std::max(right, x);
        }
    if (c.halfLength == 0) {
        EXPECT_EQ(right, -1) << "something drawn";
        return;
    }
    // Cube of half edge 5: half diagonal r, eye at 1.1 r, the atom at depth -1.1 r, so a point
    // of it at x is seen at x / 2.2 on the picture plane; the window's half width w.
    const double r = 5 * std::sqrt(3.0), eye = 1.1 * r;
    const double w = 1.05 * r * eye / std::sqrt(4.84 * r * r - r * r);
    const auto pixel = [&](double x) { return (0.1 + 0.8 * (x / 2.2 + w) / (2 * w)) * p.width; };
    EXPECT_NEAR(left, pixel(-c.halfLength), 2.0);
    EXPECT_NEAR(right + 1, pixel(c.halfLength), 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSpinArrows,
    testing::Values(ArrowCase{"UnitSpinAlenLong", {1, 0, 0}, "", "SPLOT", 0.75},
                    ArrowCase{"LongSpinNormalisedInStyleZero", {2, 0, 0}, "", "SPLOT", 0.75},
                    ArrowCase{"LongSpinTwiceAsLongInStyleOne", {2, 0, 0}, "", "SPLOT 1 1", 1.5},
                    ArrowCase{"ArrowLengthFromArrow", {1, 0, 0}, "ARROW 0.1 3\n", "SPLOT", 1.5},
                    ArrowCase{"OutsideTheDotWindow", {1, 0, 0}, "DOTPRODUCT 0 0 1 0.5 1.01\n", "SPLOT", 0},
                    ArrowCase{"HiddenType", {1, 0, 0}, "NOATOM 1\n", "SPLOT", 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
