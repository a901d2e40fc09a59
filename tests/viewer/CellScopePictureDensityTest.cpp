// CellScope's density cuts: binning into the periodic grid (nearest point, far face onto plane
// 0, symmetry images), its closing, the automatic colour limits, the histogram averaging, and
// the tables CPLOT and HCPLOT write, all against counts worked by hand.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"
#include "viewer/DensityCuts.h"

#include <gtest/gtest.h>

namespace {

// Checks the density code at two levels: direct calls on a Scene filled by hand, then runs of the
// built CellScope program on small files. The direct tests set counts, positions, symmetry or
// histogram values in the Scene before the call, and BinTypeDensity has to run before
// ClosePeriodicGrid, which fills the far planes from plane 0. The program tests write their input
// into a temporary directory, run a command script there and search the printed output for the
// expected tables. The surface test also compares two pixels of the picture it made.
struct BinCase {
    std::string name;
    std::vector<Vector3> atoms;  // box units, one type
    int ma;
    std::vector<std::array<int, 4>> counts;  // (i, j, k, count) after closing
    float gmax;
};

class CellScopeBinning : public testing::TestWithParam<BinCase> {};

// The index along an axis is (x + 1) * ma / 2, rounded to the nearest point. With ma = 4, x =
// -0.75 gives 0.5 and goes to 1, while x = 1 gives 4, wraps to 0 and shows up again in plane 4
// after closing. With ma = 20, an offset of 0.01 is a tenth of a step, so the four atoms near the
// origin share index 10.
TEST_P(CellScopeBinning, CountsAfterClosing)
{
    const BinCase& c = GetParam();
    auto s = std::make_unique<Scene>();
    s->atomConfig.typeCount = 1;
    s->atomConfig.atomCount = s->atomConfig.atomsOfType[0] = static_cast<int>(c.atoms.size());
    std::copy(c.atoms.begin(), c.atoms.end(), s->positions.begin());
    BinningGrid g;
    g.Allocate(c.ma, c.ma, c.ma);
    // No case lists a count at (1, 1, 1), so a leftover 99 would upset the total below.
    g.at(1, 1, 1) = 99;  // cleared first
    BinTypeDensity(*s, g, s->positions, 1, true);
    // Closing returns the largest count. It has to come before the reads below, since the cases
    // list points in plane ma too.
    EXPECT_FLOAT_EQ(ClosePeriodicGrid(g), c.gmax);
    float total = 0;
    for (float v : g.values) total += v;
    float expected = 0;
    for (const auto& p : c.counts) {
        EXPECT_FLOAT_EQ(g.at(p[0], p[1], p[2]), static_cast<float>(p[3])) << p[0] << " " << p[1] << " " << p[2];
        expected += static_cast<float>(p[3]);
    }
    // The listed points hold their expected counts already, so an equal sum means that no atom
    // landed at a point the case does not list.
    EXPECT_FLOAT_EQ(total, expected) << "counts elsewhere";
}

// Box -1..1 is one cell; grid point i of ma sits at x = -1 + 2 i / ma.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeBinning,
    testing::Values(
        BinCase{"OriginOfTheCellAndItsSevenImages", {{-1, -1, -1}}, 20,
                {{0, 0, 0, 1}, {20, 0, 0, 1}, {0, 20, 0, 1}, {0, 0, 20, 1}, {20, 20, 0, 1}, {20, 0, 20, 1},
                 {0, 20, 20, 1}, {20, 20, 20, 1}},
                1},
        BinCase{"FarFaceLandsInPlaneZero", {{1, 0, 0}}, 4, {{0, 2, 2, 1}, {4, 2, 2, 1}}, 1},
        BinCase{"FourAtomsInOnePoint", {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {-0.01f, 0, 0}}, 20, {{10, 10, 10, 4}},
                4},
        BinCase{"HalvesGoAwayFromZero", {{-0.75f, 0, 0}}, 4, {{1, 2, 2, 1}}, 1}),
    [](const auto& info) { return info.param.name; });

TEST(CellScopeBinningSymmetry, FourOperationsTwoCentringsAddEightCounts)
{
    auto s = std::make_unique<Scene>();
    s->atomConfig.typeCount = 1;
    s->atomConfig.atomCount = s->atomConfig.atomsOfType[0] = 1;
    s->positions[0] = {-0.5f, -0.5f, -0.5f};  // fractions (0.25, 0.25, 0.25)
    s->symmetrizeOn = true;
    SymmetryData& y = s->symmetry;
    y.symOpCount = 4;
    // identity, 2-fold about z, 2-fold about x, 2-fold about y (diagonal matrices)
    const std::array<Vector3, 4> diag{Vector3{1, 1, 1}, Vector3{-1, -1, 1}, Vector3{1, -1, -1}, Vector3{-1, 1, -1}};
    // Just the diagonals are written, so the off-diagonal elements keep the values of a new Scene,
    // and the expected points need those to be zero.
    for (int o = 0; o < 4; ++o)
        for (std::size_t r = 0; r < 3; ++r) y.symOps[static_cast<std::size_t>(o)].rotation[r][r] = diag[static_cast<std::size_t>(o)][r];
    // The zero vector counts as one of the two centrings, so the number of images is 4 * 2 = 8
    // with no extra factor for the uncentred cell.
    y.centringCount = 2;
    y.centringVectors[0] = {0, 0, 0};
    y.centringVectors[1] = {0.5f, 0.5f, 0};
    EXPECT_EQ(SymmetryImages(*s), 8);
    BinningGrid g;
    g.Allocate(4, 4, 4);
    BinTypeDensity(*s, g, s->positions, 1, true);
    float total = 0;
    // The loops stop at index 3 because the grid is not closed here: plane 4 is the periodic copy
    // of plane 0 and does not belong in the sum.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) total += g.at(i, j, k);
    EXPECT_FLOAT_EQ(total, 8);
    // Images of (1/4, 1/4, 1/4) at points of 4 per cell: (1,1,1), (-1,-1,1) -> (3,3,1),
    // (1,-1,-1) -> (1,3,3), (-1,1,-1) -> (3,1,3); centred by (2, 2, 0): (3,3,1), (1,1,1),
    // (3,1,3), (1,3,3). Each point twice.
    for (const auto& p : std::vector<std::array<int, 3>>{{1, 1, 1}, {3, 3, 1}, {1, 3, 3}, {3, 1, 3}})
        EXPECT_FLOAT_EQ(g.at(p[0], p[1], p[2]), 2);
}

// A limit of -1 stands for one not given. With both missing, low is 1% of the maximum and high is
// the maximum over e: for 4, 0.04 and 4 / 2.71828 = 1.47152. With one given, the other follows
// from the same ratio, 100 / e = 36.788, and the maximum plays no part: low 0.5 gives high 18.394,
// and high 2 gives low 0.05437.
struct LimitCase {
    std::string name;
    float low, high, gmax, expectedLow, expectedHigh;
};
class CellScopeLimits : public testing::TestWithParam<LimitCase> {};
TEST_P(CellScopeLimits, Automatic)
{
    // A copy, because AutomaticLimits writes its results into the two limits passed to it.
    LimitCase c = GetParam();
    AutomaticLimits(c.low, c.high, c.gmax);
    EXPECT_NEAR(c.low, c.expectedLow, 1e-5f);
    EXPECT_NEAR(c.high, c.expectedHigh, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeLimits,
                         testing::Values(LimitCase{"BothFromTheMaximum", -1, -1, 4, 0.04f, 1.47152f},
                                         LimitCase{"HighFromLow", 0.5f, -1, 4, 0.5f, 18.393985f},
                                         LimitCase{"LowFromHigh", -1, 2, 4, 0.0543655f, 2},
                                         LimitCase{"BothGiven", 0.1f, 0.2f, 4, 0.1f, 0.2f}),
                         [](const auto& info) { return info.param.name; });

TEST(CellScopeHistogramAverage, MirrorPairsShareTheirMeanAndTheCentreTakesTheMaximum)
{
    auto s = std::make_unique<Scene>();
    HistogramRecord& h = s->histogram;
    // These are the highest indices, so there are 3 points along each axis and 27 values. The
    // centre (1, 1, 1) is at index 1 + 3 * (1 + 3 * 1) = 13.
    h.nx = h.ny = h.nz = 2;
    h.centre = {1, 1, 1};
    h.values.resize(27);
    for (int k = 0; k < 27; ++k) h.values[static_cast<std::size_t>(k)] = static_cast<float>(k);
    s->symmetry.symOpCount = 2;  // identity and inversion
    // Operation 0 is left as a new Scene has it, and the expected means hold only if that is the
    // identity.
    for (std::size_t r = 0; r < 3; ++r) s->symmetry.symOps[1].rotation[r][r] = -1;
    const std::vector<float> S = AverageHistogram(*s);
    // Point n and its inversion 26 - n: (n + 26 - n) / 2 = 13 everywhere but the centre (13),
    // whose value was set to 0 first: (0 + 0) / 2 = 0.
    for (int k = 0; k < 27; ++k) EXPECT_FLOAT_EQ(S[static_cast<std::size_t>(k)], k == 13 ? 0.0f : 13.0f) << k;
    // The call also updates the record's maximum, which now belongs to the averaged values; the
    // largest input value was 26.
    EXPECT_FLOAT_EQ(h.maxValue, 13);
}

TEST(CellScopeDensityRuns, TablesOfCplotAndHcplot)
{
    TempDirectory dir;
    // Type 1 has two atoms at one point and type 2 has four around the origin. On the grid of 20,
    // 0.5 falls on index 15 and the origin on 10, so the two groups never add up: the maximum over
    // both types is 4, not 6.
    dir.Write("four.cfg", MakeConfig({{2, 4}, {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, {-0.01, 0, 0}}}));
    std::string grid = "A grid\n 4 0 0\n 0 4 0\n 0 0 4\n 2 2 2 0\n";
    for (int k = 1; k <= 8; ++k) grid += " " + std::to_string(k) + "\n";
    dir.Write("p.g3d", grid);
    // NOATOM 1 leaves type 2 alone for the first CPLOT. ATOM 1 brings type 1 back, and CDENSITY -1
    // -1 asks for automatic limits before the second.
    const ProgramRun run = RunBuiltProgram(
        "CellScope", {}, "OPEN four.cfg\nPAGE 5 5\nPRINT c.png/png\nNOATOM 1\nCPLOT\nATOM 1\nCDENSITY -1 -1\nCPLOT\nHOPEN p.g3d\nPRINT h.png/png\nHCPLOT\nEXIT\n",
        dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string o = run.output;
    // Type 2 alone: four in one point; then types 1 and 2 with new automatic limits from
    // type 1's maximum (2), the line of type 2 showing both together (still 4).
    const std::string first = " Using grid: ( 20* 20* 20)\n Type    Low density  High density  Max density\n"
                              "  2        0.04000      1.47152       4.00000\n";
    const std::string second = " Type    Low density  High density  Max density\n"
                               "  1        0.02000      0.73576       2.00000\n"
                               "  2        0.02000      0.73576       4.00000\n";
    // The values run from 1 to 8, so the limits are 8 / 100 = 0.08 and 8 / e = 2.94304.
    const std::string histogram = " Using grid: (  2*  2*  2)\n Low density  High density  Max density\n"
                                  "   0.08000      2.94304       8.00000\n";
    EXPECT_NE(o.find(first), std::string::npos) << o;
    EXPECT_NE(o.find(second), std::string::npos) << o;
    EXPECT_NE(o.find(histogram), std::string::npos) << o;
}

// One script and what it should give. The commands go between a common opening, which loads both
// files and sets an 8 * 8 * 8 grid, and the final EXIT.
struct SurfaceCase {
    std::string name;
    std::string commands;
    std::vector<std::string> table;  // lines expected in this order
    bool drawn;                      // something at the picture's centre
};

class CellScopeSurfaces : public testing::TestWithParam<SurfaceCase> {};

TEST_P(CellScopeSurfaces, LevelsAndPicture)
{
    const SurfaceCase& c = GetParam();
    TempDirectory dir;
    // Four atoms of type 2 in grid point (4, 4, 4) of 8; one atom of type 1 at the far corner.
    dir.Write("four.cfg", MakeConfig({{1, 4}, {{-0.9, -0.9, -0.9}, {0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, {-0.01, 0, 0}}}));
    // Three sizes without a flag mean a centred grid. The file holds half of it along c, and
    // mirroring makes the highest index 2 * (3 - 1) = 4, hence 2* 2* 4 in the printed table.
    std::string grid = "A grid\n 4 0 0\n 0 4 0\n 0 0 4\n 3 3 3\n";
    for (int k = 1; k <= 27; ++k) grid += std::string(k == 14 ? " 9" : " 0") + "\n";
    dir.Write("c.sxa", grid);
    const ProgramRun run = RunBuiltProgram("CellScope", {},
                                           "OPEN four.cfg\nHOPEN c.sxa\nPAGE 6 6\nNOBOX\nGRID 8 8 8\nPRINT s.png/png\n" +
                                               c.commands + "\nEXIT\n",
                                           dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t at = 0;
    for (const std::string& line : c.table) {
        // The search resumes where the previous match ended, which enforces the order of the
        // lines. The added newline makes the match reach the end of a printed line.
        const std::size_t found = run.output.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + line.size();
    }
    Picture p;
    ASSERT_TRUE(ReadPicture((dir / "s.png").string(), p));
    const unsigned char* corner = &p.rgb[0];
    // Pixels are three bytes each, row after row. For a picture 100 wide and 80 high the offset is
    // (40 * 100 + 50) * 3 = 12150.
    const unsigned char* centre = &p.rgb[(static_cast<std::size_t>(p.height / 2) * p.width + p.width / 2) * 3];
    const bool differs = centre[0] != corner[0] || centre[1] != corner[1] || centre[2] != corner[2];
    // The corner stands for the background. In AGivenLevelIsKept the level 5 lies above the
    // maximum of 4, so no surface exists and the centre must equal the corner.
    EXPECT_EQ(differs, c.drawn);
}

// Type 2: four counts in one point, level 4 / e = 1.4715; type 1: one count, 1 / e = 0.3679.
// The centred histogram's middle value 9 is its centre (the largest value read, 9).
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSurfaces,
    testing::Values(SurfaceCase{"AutomaticLevelsPerType",
                                "DPLOT",
                                {" Using grid: (  8*  8*  8)", " Type          Used density   Max density",
                                 "  1              0.3679         1.0000", "  2              1.4715         4.0000"},
                                true},
                    SurfaceCase{"AGivenLevelIsKept",
                                "DENSITY 2 5\nNOATOM 1\nDPLOT",
                                {" Type          Used density   Max density", "  2              5.0000         4.0000"},
                                false},
                    SurfaceCase{"HistogramOneLevel",
                                "HDPLOT",
                                {" Using grid: (  2*  2*  4)", " Used density                 Max density",
                                 "   3.3109                       9.0000"},
                                true},
                    SurfaceCase{"HistogramTwoLevels",
                                "HDENSITY 1 2\nHDPLOT",
                                {" Used densities               Max density", "   1.0000  2.0000               9.0000"},
                                true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
