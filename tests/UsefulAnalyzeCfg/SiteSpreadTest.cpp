// SiteSpread: the science called directly (folding, equivalent positions, assignment, ties,
// the Gaussian model, eigen-analysis, cube cells) and the program run end to end on crystals
// written here (rock salt, rutile, a primitive cell) with Gaussian displacements whose mean
// squares are worked out by plain loops.
#include "UsefulAnalyzeCfg/SiteSpreadSites.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

namespace {

// ---- eigen-analysis ----

struct EigenCase {
    const char* name;
    Matrix3 matrix;
    // Listed from the largest down, the order SortEigen leaves, so that entry j here and column j
    // of vectors describe the same eigenpair.
    Vector3 values;
    Matrix3 vectors;  // columns, up to sign
};

// Takes the nine numbers in reading order, row by row: element (i, j) comes from r[3 * i + j], so
// r[5] lands in (1, 2). Expected eigenvectors are columns, so in the literals below they are read
// downwards, not along a line.
Matrix3 Rows(std::array<float, 9> r)
{
    Matrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = r[3 * i + j];
    return m;
}

class JacobiCases : public testing::TestWithParam<EigenCase> {};

TEST_P(JacobiCases, GivesTheEigenvaluesAndVectorsWorkedOutByHand)
{
    const EigenCase& c = GetParam();
    // The case is const and shared with the parameter list, so Jacobi gets a copy of the matrix to
    // work on.
    Matrix3 a = c.matrix, v;
    Vector3 d{};
    int rotations = 0;
    ASSERT_TRUE(Jacobi(a, d, v, rotations));
    // Jacobi is not relied on for any order, so the pairs are sorted before they are compared
    // index by index. The columns of v must move together with the values in d.
    SortEigen(d, v);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(d[j], c.values[j], 1e-5) << j;
        float dot = 0;
        for (int i = 0; i < 3; ++i) dot += v(i, j) * c.vectors(i, j);
        // The sign of an eigenvector is free, so vectors are compared through the absolute dot
        // product. For two unit vectors it is 1 only when they are parallel or opposite; a wrong
        // column would give a value near 0, the eigenvectors here being orthogonal.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5) << "vector " << j;
    }
}

const float kR = 0.70710678f;
// In Diagonal the values 1, 3, 2 sit on x, y, z; sorted they are 3, 2, 1, so the expected columns
// are y, z, x. This case needs no rotation to be right and tests the sorting, while the other two
// need off-diagonal elements removed.
INSTANTIATE_TEST_SUITE_P(
    SiteSpread, JacobiCases,
    testing::Values(
        EigenCase{"Diagonal", Rows({1, 0, 0, 0, 3, 0, 0, 0, 2}), {3, 2, 1}, Rows({0, 0, 1, 1, 0, 0, 0, 1, 0})},
        // (1,1,0)/sqrt2 -> 3, (1,-1,0)/sqrt2 -> 1, z -> 5.
        EigenCase{"CoupledXY", Rows({2, 1, 0, 1, 2, 0, 0, 0, 5}), {5, 3, 1},
                  Rows({0, kR, kR, 0, kR, -kR, 1, 0, 0})},
        // All three coupled: eigenvalues of [[2,-1,0],[-1,2,-1],[0,-1,2]] are 2+sqrt2, 2, 2-sqrt2.
        EigenCase{"Chain", Rows({2, -1, 0, -1, 2, -1, 0, -1, 2}), {3.41421356f, 2, 0.58578644f},
                  Rows({0.5f, kR, 0.5f, -kR, 0, kR, 0.5f, -kR, 0.5f})}),
    [](const testing::TestParamInfo<EigenCase>& info) { return info.param.name; });

TEST(SiteSpread, SortEigenPutsTheLaterOfEqualValuesFirst)
{
    Vector3 d{2, 5, 5};
    // All rows are 1 2 3, so the number found in a column after sorting tells which column it was
    // before: a 3 at the front means that the third column moved there.
    Matrix3 v = Rows({1, 2, 3, 1, 2, 3, 1, 2, 3});
    SortEigen(d, v);
    EXPECT_EQ(d, (Vector3{5, 5, 2}));
    EXPECT_EQ(v(0, 0), 3);  // the column of the last 5
    EXPECT_EQ(v(0, 1), 2);
    EXPECT_EQ(v(0, 2), 1);
}

// ---- folding ----

TEST(SiteSpread, FoldingIntoCellsOfTheBox)
{
    CellMapping cells;
    cells.isym = 1;
    cells.cells = {2, 2, 2};
    std::vector<float> x{0.1f, -0.9f, 0.6f};
    Matrix3 box = Rows({4, 0, 0, 0, 6, 0, 0, 0, 8});
    FoldIntoCell(x, box, cells);
    // 2 mod(2.2, 2) - 1 ... per component: (x + 1) 2 mod 2 - 1.
    EXPECT_NEAR(x[0], -0.8f, 1e-6);
    EXPECT_NEAR(x[1], -0.8f, 1e-6);
    EXPECT_NEAR(x[2], 0.2f, 1e-6);
    // Folding also shrinks the box in place to one cell, dividing each half edge by its number of
    // cells: 4 / 2, 6 / 2 and 8 / 2. A caller that needs the whole box must keep its own copy.
    EXPECT_EQ(box, Rows({2, 0, 0, 0, 3, 0, 0, 0, 4}));

    // With isym 0 the mapping comes from the matrix given to SetMapping instead of from cell
    // counts. The unit matrix maps the box onto itself, so neither coordinates nor box may change.
    CellMapping identity;
    identity.isym = 0;
    ASSERT_TRUE(SetMapping(identity, Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1.0f));
    std::vector<float> y{0.25f, -0.5f, 0.75f};
    Matrix3 same = Rows({4, 0, 0, 0, 6, 0, 0, 0, 8});
    FoldIntoCell(y, same, identity);
    EXPECT_NEAR(y[0], 0.25f, 1e-6);
    EXPECT_NEAR(y[1], -0.5f, 1e-6);
    EXPECT_NEAR(y[2], 0.75f, 1e-6);
    EXPECT_EQ(same, Rows({4, 0, 0, 0, 6, 0, 0, 0, 8}));
}

// ---- the installed table: equivalent positions ----

SpaceGroup Group(int number)
{
    // The path must be in the environment before the table is read. The last argument 1 replaces a
    // value already set, so the tests use the tables of the source tree whatever the caller's
    // environment says.
    setenv("HVZP_TABLES", (std::string(HVZP_SOURCE_DIR) + "/Tables/").c_str(), 1);
    SpaceGroup g;
    // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function
    // returning void. A failed read is therefore reported here, and the test still goes on with
    // the group as it stands.
    EXPECT_EQ(ReadSpaceGroup(number, 1, g), 0);
    return g;
}

struct EquivalentCase {
    const char* name;
    int group;
    const char* label;
    std::vector<Vector3> fractions;  // by hand, in table order as a set
};

class EquivalentCases : public testing::TestWithParam<EquivalentCase> {};

TEST_P(EquivalentCases, GiveThePositionsOfTheSite)
{
    const EquivalentCase& c = GetParam();
    const SpaceGroup g = Group(c.group);
    // ParseWyckoffSite fills w with the number of the site counted from 1, hence the w - 1 in the
    // lookups, and p with the coordinates from the label.
    int w = 0;
    Vector3 p{};
    ParseWyckoffSite(c.label, g, w, p);
    const auto e = EquivalentPositions(g, g.wyckoffPositions[w - 1], p, true);
    // The sizes are compared first because the search below only shows that the expected positions
    // are present. With equal sizes and distinct expected positions, finding them all also rules
    // out extra or repeated ones.
    ASSERT_EQ(e.size(), c.fractions.size());
    for (const Vector3& expected : c.fractions) {
        bool found = false;
        for (const Equivalent& q : e)
            found = found || (std::fabs(q.position[0] - expected[0]) < 1e-5 && std::fabs(q.position[1] - expected[1]) < 1e-5 &&
                              std::fabs(q.position[2] - expected[2]) < 1e-5);
        EXPECT_TRUE(found) << expected[0] << " " << expected[1] << " " << expected[2];
    }
    // The flag chooses the units: true gives fractions of the cell edge, false the reduced
    // coordinates from -1 to 1, where 0.3 becomes 2 x 0.3 - 1 = -0.4. The order must be the same
    // in both, as entries are compared by index.
    const auto reduced = EquivalentPositions(g, g.wyckoffPositions[w - 1], p, false);
    for (std::size_t k = 0; k < e.size(); ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(reduced[k].position[i], 2 * e[k].position[i] - 1, 1e-6);
}

// For the rutile 4f site with x = 0.3 the four positions are (x, x, 0), (-x, -x, 0) brought back
// to 0.7, and two at height 0.5 with 0.5 - x = 0.2 and 0.5 + x = 0.8.
INSTANTIATE_TEST_SUITE_P(
    SiteSpread, EquivalentCases,
    testing::Values(EquivalentCase{"RockSalt4a", 225, "4a 0 0 0", {{0, 0, 0}, {0, .5f, .5f}, {.5f, 0, .5f}, {.5f, .5f, 0}}},
                    EquivalentCase{"RockSalt4b", 225, "4b 0.5 0.5 0.5",
                                   {{.5f, .5f, .5f}, {.5f, 0, 0}, {0, .5f, 0}, {0, 0, .5f}}},
                    EquivalentCase{"Rutile2a", 136, "2a 0 0 0", {{0, 0, 0}, {.5f, .5f, .5f}}},
                    EquivalentCase{"Rutile4f", 136, "4f 0.3 0.3 0",
                                   {{.3f, .3f, 0}, {.7f, .7f, 0}, {.2f, .8f, .5f}, {.8f, .2f, .5f}}}),
    [](const testing::TestParamInfo<EquivalentCase>& info) { return info.param.name; });

// ---- assignment ----

TEST(SiteSpread, AnAtomHalfWayBetweenTwoPositionsGoesToTheEarlierOne)
{
    // With the unit metric below, distances are plain coordinate differences. The first atom is
    // 0.5 from both positions, inside the reach of 0.6, so only the tie rule decides. The second
    // is 0.05 from the later position and 0.95 from the earlier one. The third is about 1.33 from
    // the nearer and must be left out.
    std::vector<Equivalent> e(2);
    e[0].position = {-0.5f, 0, 0};
    e[1].position = {0.5f, 0, 0};
    const Matrix3 g = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<float> xyz{0, 0, 0, 0.45f, 0, 0, 0.9f, 0.9f, 0.9f};  // the last is beyond the reach of both
    Vector3 offset{};
    const Assignment a = AssignAtoms(xyz, 0, 3, e, g, 0.6f, offset, false);
    ASSERT_EQ(a.found, 2);
    EXPECT_EQ(a.list[0], (std::pair<int, int>{0, 0}));
    EXPECT_EQ(a.list[1], (std::pair<int, int>{1, 1}));
    EXPECT_TRUE(a.settled);
}

TEST(SiteSpread, NoAtomWithinReachEndsAfterOnePass)
{
    std::vector<Equivalent> e(1);
    const Matrix3 g = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<float> xyz{0.5f, 0.5f, 0.5f};
    Vector3 offset{};
    // With no atom found there is no mean shift to take, so the loop must stop at once and leave
    // the offset at zero instead of dividing by a count of 0.
    const Assignment a = AssignAtoms(xyz, 0, 1, e, g, 0.1f, offset, true);
    EXPECT_EQ(a.found, 0);
    EXPECT_EQ(a.passes, 1);
    EXPECT_EQ(offset, (Vector3{0, 0, 0}));
}

TEST(SiteSpread, TheLatticeOffsetTakesTheMeanShift)
{
    // Two positions, every atom shifted by +0.02 along x: the offset becomes 0.02 and the
    // centres stay on the ideal positions.
    std::vector<Equivalent> e(2);
    e[0].position = {-0.5f, 0, 0};
    e[1].position = {0.5f, 0, 0};
    const Matrix3 g = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    // The extra shifts of 0.01 along y and 0.03 along z come in opposite pairs around each
    // position. They cancel in the means, so (0.02, 0, 0) is all that is left for the offset.
    std::vector<float> xyz{-0.48f, 0.01f, 0, -0.48f, -0.01f, 0, 0.52f, 0, 0.03f, 0.52f, 0, -0.03f};
    Vector3 offset{};
    const Assignment a = AssignAtoms(xyz, 0, 4, e, g, 0.3f, offset, true);
    EXPECT_EQ(a.found, 4);
    // The first pass finds the shift and the second, made with the new offset, finds nothing more
    // to correct.
    EXPECT_EQ(a.passes, 2);
    EXPECT_NEAR(offset[0], 0.02f, 1e-6);
    EXPECT_NEAR(offset[1], 0.0f, 1e-6);
    // The deviation is what remains of a position's mean shift after the offset is taken away:
    // 0.02 - 0.02 = 0 for both positions.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.deviation[k][j], 0.0f, 1e-6);
}

// ---- ties, list and the cube ----

TEST(SiteSpread, CubicConstraintsTieTheDiagonalAndFixTheRest)
{
    SpaceGroup g;
    g.reciprocalConstraintCodes[2] = {1, 1, 1, 0, 0, 0};
    g.reciprocalConstraintRelations[2] = {1, 1, 1, 0, 0, 0};
    WyckoffPosition w;
    // Constraint rows count from 1, so row 3 reads index 2 of the two tables filled above.
    w.constraintRow = 3;
    ParameterTies t;
    SetTies(t, 1, g, w);
    // An entry holds the number, from 1, of the parameter that this one follows; its own number
    // means free and 0 means held fixed. Parameters 5 to 7 are the diagonal elements and all
    // follow 5; the off-diagonal 8 to 10 are fixed.
    EXPECT_EQ(t.tie, (std::array<int, 10>{1, 2, 3, 4, 5, 5, 5, 0, 0, 0}));
    std::array<int, 10> list{};
    EXPECT_EQ(ListParameters(t, list), 5);
    // The free parameters come first in rising order and their number is returned; the followers
    // and fixed ones fill the rest of the list from the back, so 6 to 10 appear reversed.
    EXPECT_EQ(list, (std::array<int, 10>{1, 2, 3, 4, 5, 10, 9, 8, 7, 6}));
    // S = diag(0.04) in half-cell units: M0 = 25 and 4 M0 = 100 on the diagonal.
    std::array<float, 10> a{};
    ASSERT_TRUE(StartingParameters(t, Rows({0.04f, 0, 0, 0, 0.04f, 0, 0, 0, 0.04f}), 1000, 1.0f, 4, 100.0f, a));
    // The factor 0.125 is (2 x 1 / 4)^3, the volume of one cube cell when 4 cells span -1 to 1. It
    // turns a density into an expected count per cell for 1000 images.
    EXPECT_NEAR(a[0], 1000 * 0.125f / 100 / std::pow(2 * 3.1415927f, 1.5f), 1e-6);
    EXPECT_NEAR(a[4], 100, 1e-3);
    EXPECT_NEAR(a[5], 100, 1e-3);
    EXPECT_NEAR(a[6], 100, 1e-3);
    EXPECT_EQ(a[7], 0);
    // A flag of 2 keeps the ties of the previous site.
    SetTies(t, 2, g, w);
    EXPECT_EQ(t.tie, (std::array<int, 10>{1, 2, 3, 4, 5, 5, 5, 0, 0, 0}));
    // A flag of 0 drops the symmetry ties: every parameter follows itself, so all ten are free.
    SetTies(t, 0, g, w);
    EXPECT_EQ(t.tie, (std::array<int, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

struct CubeCase {
    const char* name;
    int bins;
    std::vector<float> centres;
};
class CubeCentres : public testing::TestWithParam<CubeCase> {};
TEST_P(CubeCentres, KeepTheHalfCellOffsetOfOddCounts)
{
    const CubeCase& c = GetParam();
    // The expected values follow (j - bins / 2 + 0.5) times the cell width with bins / 2 in whole
    // numbers. Five cells of width 0.4 start at (0 - 2 + 0.5) x 0.4 = -0.6 and end at 1.0, so the
    // grid is not symmetric about 0. Code that reads the cube must use the same centres.
    for (int j = 0; j < c.bins; ++j) EXPECT_NEAR(CubeCentre(j, c.bins, 1.0f), c.centres[j], 1e-6) << j;
}
INSTANTIATE_TEST_SUITE_P(SiteSpread, CubeCentres,
                         testing::Values(CubeCase{"Four", 4, {-0.75f, -0.25f, 0.25f, 0.75f}},
                                         CubeCase{"Five", 5, {-0.6f, -0.2f, 0.2f, 0.6f, 1.0f}}),
                         [](const testing::TestParamInfo<CubeCase>& info) { return info.param.name; });

TEST(SiteSpread, AnImageAtTheCubeEdgeFallsIntoTheFirstCell)
{
    // One atom in P1 at -0.9 of the maximum displacement along x from the site: b1 = 1.
    const SpaceGroup g = Group(1);
    const Matrix3 box = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<float> xyz{-0.9f, 0, 0};  // d = -0.9 in half-cell units = -0.9 Angstrom
    const std::vector<std::pair<int, int>> list{{0, 0}};
    const Displacements d = GatherImages(xyz, list, Vector3{}, g, Vector3{0.5f, 0.5f, 0.5f}, box, 1.0f, 4, 1, true, true);
    EXPECT_EQ(d.inside, 1);
    EXPECT_EQ(d.inCube, 1);
    // The index runs slowest along x and fastest along z. With 4 cells of width 0.5 from -1, x =
    // -0.9 falls into cell 0, while y = z = 0 lies on the boundary between cells 1 and 2 and
    // counts in the upper one.
    EXPECT_EQ(d.cube[(0 * 4 + 2) * 4 + 2], 1.0f);
    EXPECT_EQ(d.radial[3], 1.0f);  // 0.9 / 0.25 -> bin 4
    EXPECT_NEAR(d.squares[0], 0.81, 1e-6);
    EXPECT_NEAR(d.s(0, 0), 0.81f, 1e-6);
}

// ---- the model and the fit ----

TEST(SiteSpread, TheModelDerivativesMatchDifferenceQuotients)
{
    ParameterTies t;
    // Each parameter follows itself with factor 1, so dyda holds the plain derivatives, with no
    // contributions gathered from tied parameters.
    for (int n = 0; n < 10; ++n) {
        t.tie[n] = n + 1;
        t.factor[n] = 1;
    }
    const std::vector<float> x{0.03f, -0.02f, 0.01f};
    std::array<float, 10> a{2.0f, 0.005f, -0.004f, 0.002f, 400, 300, 500, 40, -30, 20};
    DisplacementModel model;
    model.ties = &t;
    model.positions = &x;
    std::array<float, 10> dyda{};
    float y = 0;
    // The point number counts from 1 and is set again before each later call, so that all
    // evaluations concern the same point whatever a call leaves in the variable.
    int point = 1;
    model(point, 0, a, y, dyda);
    for (int n = 0; n < 10; ++n) {
        // The step is 2% of the parameter with a floor of 1e-4, because the parameters differ
        // greatly in size: it is 8 for the value 400 but 1e-4 for the shift of 0.005. Without the
        // floor a parameter near 0 would get a step lost in float rounding.
        const double h = std::max(2e-2 * std::fabs(a[n]), 1e-4);
        std::array<float, 10> up = a, down = a;
        up[n] += static_cast<float>(h);
        down[n] -= static_cast<float>(h);
        float yu = 0, yd = 0;
        std::array<float, 10> scratch{};
        point = 1;
        model(point, 0, up, yu, scratch);
        point = 1;
        model(point, 0, down, yd, scratch);
        // Divides by the difference of the stored floats and not by 2 h, since rounding changes
        // the step that was really taken.
        const double numeric = (yu - yd) / (up[n] - down[n]);
        // Central differences: truncation O(h^2), float rounding about 1e-7 y / h.
        EXPECT_NEAR(dyda[n], numeric, 2e-3 * std::max(1.0, std::fabs(numeric)) + 2e-7 * std::fabs(y) / h)
            << "parameter " << n + 1;
    }
}

TEST(SiteSpread, TheFitRecoversAGaussianSampledOnTheCube)
{
    // Counts (whole numbers) of a known Gaussian at the cube centres; the fit starts 20% away.
    const Matrix3 half = Rows({0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f});  // a 5 Angstrom cubic cell: H = 0.5 / 2.5
    const int nb = 8;
    const std::vector<float> positions = CubePositions(half, nb, 0.5f);
    const std::array<float, 10> truth{50, 0, 0, 0, 2500, 1600, 900, 200, 0, -100};
    ParameterTies t;
    for (int n = 0; n < 10; ++n) {
        t.tie[n] = n + 1;
        t.factor[n] = 1;
    }
    DisplacementModel model;
    model.ties = &t;
    model.positions = &positions;
    // Positions holds three coordinates per cube cell, so there is one count for every three
    // entries.
    std::vector<float> counts(positions.size() / 3);
    std::array<float, 10> a = truth, dyda{};
    // The model counts points from 1 and the vector from 0, hence counts[i - 1]. The model value
    // is written straight into the counts and then rounded, as real counts are whole.
    for (int i = 1; i <= static_cast<int>(counts.size()); ++i) {
        int point = i;
        model(point, 0, a, counts[i - 1], dyda);
        counts[i - 1] = std::round(counts[i - 1]);
    }
    DisplacementFit fit;
    // The three shifts keep their true value 0 at the start; only the amplitude (50 to 40) and the
    // six matrix elements (2500 to 3000, for example) are moved away.
    fit.a = truth;
    for (int n = 4; n < 10; ++n) fit.a[n] *= 1.2f;
    fit.a[0] *= 0.8f;
    DisplacementFitControl control;
    FitDisplacements(positions, counts, t, control, fit);
    // Whole-number counts leave chi-square at its floor, where steps are rejected: the run of
    // rejections ends the loop.
    EXPECT_TRUE(fit.end == DisplacementFitEnd::Converged || fit.end == DisplacementFitEnd::RejectedLimit);
    // Staying below the limit shows that the fit stopped by its own criterion and was not cut off.
    EXPECT_LT(fit.iterations, control.iterationLimit);
    EXPECT_NEAR(fit.a[0], truth[0], 0.01 * truth[0]);
    for (int n = 1; n < 4; ++n) EXPECT_NEAR(fit.a[n], 0.0f, 1e-3) << n + 1;
    // All six elements share a tolerance of 25, 1% of the largest. A tolerance relative to each
    // one's own value would be zero for the coupling whose true value is 0.
    for (int n = 4; n < 10; ++n) EXPECT_NEAR(fit.a[n], truth[n], 0.01 * truth[4]) << n + 1;
}

// ---- pair distances ----

TEST(SiteSpread, PairDistancesOfRockSaltCountedByHand)
{
    const SpaceGroup g = Group(225);
    const Matrix3 cell = Rows({2.82f, 0, 0, 0, 2.82f, 0, 0, 0, 2.82f});  // a = 5.64
    std::vector<AveragedSite> sites(2);
    int w = 0;
    Vector3 p{};
    ParseWyckoffSite("4a 0 0 0", g, w, p);
    // The sites keep pointers into the tables of g, so g must outlive them and its list of
    // positions must not be changed meanwhile.
    sites[0].site = &g.wyckoffPositions[w - 1];
    sites[0].mean = p;
    ParseWyckoffSite("4b 0.5 0.5 0.5", g, w, p);
    sites[1].site = &g.wyckoffPositions[w - 1];
    sites[1].mean = p;
    PairDistanceListing listing;
    // The limit 4.2 lies between the first and second shells: 3.99 and 5.64 for like atoms, 2.82
    // and 4.88 for unlike ones. So one cluster is expected for each pair of sites.
    ASSERT_TRUE(ListPairDistances(g, sites, cell, {4.2f, 4.2f, 4.2f}, 0.1f, listing));
    // Two cells of 5.64 give an edge of 11.28, more than twice the limit of 4.2, while a single
    // cell does not. The 2 x 2 x 2 block holds 8 x 4 = 32 atoms on each site.
    EXPECT_EQ(listing.enlargement, (std::array<int, 3>{2, 2, 2}));
    ASSERT_EQ(listing.atoms, (std::vector<int>{32, 32}));
    ASSERT_EQ(listing.pairs.size(), 3u);
    // Na-Na: 12 at a / sqrt 2 (counted once per pair: 32 x 12 / 2); Na-Cl: 6 at a / 2.
    const auto& nana = listing.pairs[0].clusters;
    ASSERT_EQ(nana.size(), 1u);
    EXPECT_NEAR(nana[0].distance(), 5.64 / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(nana[0].count, 32 * 12 / 2);
    EXPECT_EQ(nana[0].spread(), 0.0);
    const auto& nacl = listing.pairs[1].clusters;
    ASSERT_EQ(nacl.size(), 1u);
    EXPECT_NEAR(nacl[0].distance(), 2.82, 1e-4);
    // Unlike pairs are not halved: starting from the 32 atoms of the first site, each pair is met
    // once.
    EXPECT_EQ(nacl[0].count, 32 * 6);
    EXPECT_EQ(listing.pairs[2].first, 2);
}

}  // namespace

namespace {

// ---- the site's results as written, against values worked by hand ----

TEST(SiteSpreadResults, BetaIsTwoPiSquaredTimesTheMeanSquareOverTheDivisor)
{
    Matrix3 s;
    s(0, 0) = 4.0f;
    s(1, 1) = 2.0f;
    s(0, 1) = s(1, 0) = -1.0f;
    const double twoPiSquared = 2.0 * std::numbers::pi * std::numbers::pi;
    // The divisor is 4 for mean squares in half-cell units and 1 for whole-cell units. Element (0,
    // 0) shows both: 2 pi^2 x 4 / 4 and 2 pi^2 x 4. The element (2, 2), never set, must stay
    // exactly 0.
    const Matrix3 half = BetaMatrix(s, 4.0f), whole = BetaMatrix(s, 1.0f);
    EXPECT_NEAR(half(0, 0), twoPiSquared, 1e-5);
    EXPECT_NEAR(half(1, 1), twoPiSquared / 2, 1e-5);
    EXPECT_NEAR(half(0, 1), -twoPiSquared / 4, 1e-5);
    EXPECT_EQ(half(2, 2), 0.0f);
    EXPECT_NEAR(whole(0, 0), 4 * twoPiSquared, 1e-4);
}

TEST(SiteSpreadResults, CongruentIsBSBTransposedTimesTheFactor)
{
    Matrix3 b, s;
    b(0, 0) = 1.0f;
    b(1, 1) = 2.0f;
    b(2, 2) = 3.0f;
    // This element makes b unsymmetric, so exchanging b and its transpose would show: b^T b has 1
    // and 5 in the first two diagonal places where b b^T has 2 and 4.
    b(0, 1) = 1.0f;  // row 0 is (1, 1, 0)
    s(0, 0) = s(1, 1) = s(2, 2) = 1.0f;
    const Matrix3 r = Congruent(b, s, 2.0f);
    // b b^T = [[2, 2, 0], [2, 4, 0], [0, 0, 9]]
    const float expected[3][3] = {{4, 4, 0}, {4, 8, 0}, {0, 0, 18}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(r(i, j), expected[i][j]) << i << "," << j;
}

TEST(SiteSpreadResults, RadialDensityDividesByShellVolumeAndTotal)
{
    // Shells of width 1: volumes 4/3 pi and 4/3 pi (8 - 1); two counts in all.
    const RadialDensity d = RadialHistogramDensity({1.0f, 1.0f}, 2.0f);
    const double sphere = 4.0 / 3.0 * std::numbers::pi;
    ASSERT_EQ(d.density.size(), 2u);
    EXPECT_FLOAT_EQ(d.centres[0], 0.5f);
    EXPECT_FLOAT_EQ(d.centres[1], 1.5f);
    EXPECT_NEAR(d.density[0], 1.0 / (sphere * 2.0), 1e-7);
    EXPECT_NEAR(d.density[1], 1.0 / (7.0 * sphere * 2.0), 1e-7);
    // A histogram with a total of 0 must give zeros and not the result of 0 / 0. The centres do
    // not depend on the counts: three shells of width 0.5 put the last at 1.25.
    const RadialDensity empty = RadialHistogramDensity({0.0f, 0.0f, 0.0f}, 1.5f);
    for (float v : empty.density) EXPECT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(empty.centres[2], 1.25f);
}

struct MeanSquareCase {
    const char* name;
    double squares;
    // The images counted are assigned x imagesPerPosition / multiplicity in whole numbers. When
    // that gives 0 the result is 0 and no division by it takes place.
    int assigned, imagesPerPosition, multiplicity;
    float expected;
};

class EquivalentMeanSquares : public testing::TestWithParam<MeanSquareCase> {};

TEST_P(EquivalentMeanSquares, PerComponentOverTheImagesCounted)
{
    const MeanSquareCase& c = GetParam();
    EXPECT_FLOAT_EQ(EquivalentMeanSquare(c.squares, c.assigned, c.imagesPerPosition, c.multiplicity), c.expected);
}

const MeanSquareCase kMeanSquareCases[] = {
    {"OneImage", 12.0, 2, 3, 6, 4.0f},          // 2 x 3 / 6 = 1 image: 12 / 3
    {"FourImages", 24.0, 2, 8, 4, 2.0f},         // 2 x 8 / 4 = 4 images: 24 / 4 / 3
    {"NoAtomAssigned", 6.0, 0, 4, 2, 0.0f},
    {"FewerImagesThanOne", 9.0, 1, 2, 4, 0.0f},  // 1 x 2 / 4 is 0 in integers
};

INSTANTIATE_TEST_SUITE_P(SiteSpread, EquivalentMeanSquares, testing::ValuesIn(kMeanSquareCases),
                         [](const testing::TestParamInfo<MeanSquareCase>& info) { return std::string(info.param.name); });

}  // namespace
