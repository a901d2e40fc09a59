// CellScope's scene record: pair lists, argument checks, the set-ups at each load, the view
// rotation, the scene extent, folding into the displayed cell and the viewing angles.
#include "tests/support/ConsoleCapture.h"
#include "viewer/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Checks the scene functions with a fresh Scene wherever one is needed, so nothing carries over
// between cases. A test fills in the fields it needs, calls the functions under test and reads the
// result back from the scene, from output arguments or from the captured console. The tables of
// cases hold expected numbers that follow from the formulas in the comments beside them. Order
// matters where corners are used: viewCell and n1 come first, then RotateView turns the view and
// fills the corners, and only then do SceneExtent and DirectionAngles run.
Columns3 Cell(const Vector3& a, const Vector3& b, const Vector3& c) { return {a, b, c}; }

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what)
{
    // These checks are not fatal, so one bad vector reports each of its wrong components. The
    // tolerance leaves room for float rounding after a turn or a projection.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " component " << k;
}

// ---- pair lists

TEST(CellScopePairs, AddingTheReversedPairReplacesTheValuesAndKeepsTheOrder)
{
    Scene scene;
    AddBond(scene, 1, 2, 1.0f, 2.0f);
    AddBond(scene, 3, 3, 0.5f, 0.6f);
    // The pair 2, 1 is the same bond as 1, 2, so the entry at index 0 takes the values 3 and 4 and
    // the count stays at 2. That entry keeps its place and still reads 1, 2.
    AddBond(scene, 2, 1, 3.0f, 4.0f);
    ASSERT_EQ(scene.bondList.count, 2);
    const PairEntry& first = scene.bondList.entries[0];
    EXPECT_EQ(first.itype1, 1);
    EXPECT_EQ(first.itype2, 2);
    EXPECT_FLOAT_EQ(first.values[0], 3.0f);
    EXPECT_FLOAT_EQ(first.values[1], 4.0f);
    EXPECT_EQ(scene.bondList.entries[1].itype1, 3);
}

TEST(CellScopePairs, RemovingTheMiddleEntryMovesTheLastUpWithAllItsValues)
{
    Scene scene;
    AddPolyhedron(scene, 1, 1, 1, 2, 3, 4);
    AddPolyhedron(scene, 1, 2, 5, 6, 7, 8);
    AddPolyhedron(scene, 2, 2, 9, 10, 11, 12);
    ConsoleCapture console;
    // The pair was added as 1, 2 and is named here as 2, 1, so removal has to match either order.
    // The entry at index 1 goes and the one from index 2 takes its place.
    RemovePolyhedron(scene, 2, 1);
    ASSERT_EQ(scene.polyhedronList.count, 2);
    const PairEntry& moved = scene.polyhedronList.entries[1];
    EXPECT_EQ(moved.itype1, 2);
    EXPECT_EQ(moved.itype2, 2);
    // All four values are compared, because a move that took only the types and the first two
    // values would leave 7 and 8 of the removed pair behind.
    EXPECT_EQ(moved.values, (std::array<float, 4>{9, 10, 11, 12}));
    EXPECT_EQ(console.Screen(), "");
}

TEST(CellScopePairs, RemovingAnAbsentPairWarnsAndChangesNothing)
{
    Scene scene;
    AddDotBond(scene, 1, 2, 1, 2, -1.01f, 1.01f);
    ConsoleCapture console;
    // Type 1 is in the list, but only together with 2; a match on one type of the two must not
    // remove the entry.
    RemoveDotBond(scene, 1, 3);
    EXPECT_EQ(scene.dotBondList.count, 1);
    EXPECT_EQ(console.Screen(), " Warning: Atom pair not in use\n");
}

TEST(CellScopePairs, EveryPairOfTwentyTypesFitsAndRepeatsReplace)
{
    Scene scene;
    // Twenty types give 20 * 21 / 2 = 210 unordered pairs, equal types included. The second round
    // adds them again with the value 1, which has to replace the 0 of the first round instead of
    // taking room for 420 entries.
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= kMaxTypes; ++i)
            for (int j = i; j <= kMaxTypes; ++j) AddBond(scene, j, i, 0, static_cast<float>(round));
    EXPECT_EQ(scene.bondList.count, 210);
    // Index 209 holds the last pair of a round, 20 with 20, and its value must come from the
    // second round.
    EXPECT_FLOAT_EQ(scene.bondList.entries[209].values[1], 1.0f);
}

// ---- checks

struct CheckCase {
    std::string name;
    bool colour;  // else an atom type (the scene has 3 types)
    // Valid colours run from 0 to 15, valid atom types from 1 to the scene's type count, so 0 is
    // good for one and bad for the other.
    int value;
    bool valid;
};

class CellScopeChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(CellScopeChecks, AcceptOrReportAndLeaveTheTarget)
{
    const CheckCase& c = GetParam();
    Scene scene;
    scene.atomConfig.typeCount = 3;
    ConsoleCapture console;
    // Neither start value can be mistaken for a result: 77 is not the value of any case, and 5 is
    // neither 0 nor -1. The status must therefore be written on both paths, the target only on
    // acceptance.
    int target = 77, status = 5;
    if (c.colour) CheckColourIndex(c.value, target, status);
    else CheckAtomType(scene, c.value, target, status);
    if (c.valid) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(target, c.value);
        EXPECT_EQ(console.Screen(), "");
    } else {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(target, 77);
        EXPECT_EQ(console.Screen(), c.colour ? " Error: Colour index not valid\n" : " Error: Atom type not valid\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeChecks,
    testing::Values(CheckCase{"ColourZero", true, 0, true}, CheckCase{"ColourFifteen", true, 15, true},
                    CheckCase{"ColourSixteen", true, 16, false}, CheckCase{"ColourNegative", true, -1, false},
                    CheckCase{"TypeOne", false, 1, true}, CheckCase{"TypeThree", false, 3, true},
                    CheckCase{"TypeFour", false, 4, false}, CheckCase{"TypeZero", false, 0, false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// ---- set-ups

void ChangeEverything(Scene& scene)
{
    // Each value set here differs from the default expected after a reset, so the checks can tell
    // a field that was reset from one that was left alone. A new field needs such a value too.
    scene.boxOn = false;
    scene.boxLabels = true;
    scene.cutPoint = {0.1f, 0.2f, 0.3f};
    scene.cutNormal = {1, 1, 0};
    scene.ma = 7;
    scene.densityGridStale = false;
    scene.sfa = 0.5f;
    scene.symmetrizeOn = true;
    scene.fxmin = 0.2f;
    scene.typeShown[0] = false;
    scene.atomColour[0] = 9;
    scene.atomRadius[0] = 1.0f;
    scene.dens[0] = 3.0f;
    scene.bondRadius = 0.3f;
    scene.arad = 0.5f;
    scene.dlow = 2;
    scene.n1 = 3;
    scene.hdens = 4;
    scene.hdlow = 5;
    scene.rxmin = 6;
    scene.sliceOn = true;
    scene.inSlice[5] = false;
    scene.stype = 1;
    scene.dotDirection = {1, 0, 0};
    AddBond(scene, 1, 1, 0, 1);
    // Only the first vector changes, as a marker: whether it stays (0, 1, 0) or goes back to (1,
    // 0, 0) shows if a load resets the rotation.
    scene.viewRotation[0] = {0, 1, 0};
}

struct SetupCase {
    std::string name;
    std::function<void(Scene&)> load;
    bool firstLoad;
    // Checks what belongs to the kind of data loaded. It runs after the common checks, for first
    // and later loads alike.
    std::function<void(const Scene&)> check;
};

class CellScopeSetups : public testing::TestWithParam<SetupCase> {};

TEST_P(CellScopeSetups, ResetAtTheFirstLoadOnlyAndTheLoadsOwnDefaultsEveryTime)
{
    const SetupCase& c = GetParam();
    Scene scene;
    // The two cells differ in each edge, so viewCell shows which data the load took its cell from.
    scene.atomConfig.cell = Cell({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
    scene.histogram.cell = Cell({5, 0, 0}, {0, 6, 0}, {0, 0, 7});
    // One loaded flag is enough to make this a later load, even of another kind: the configuration
    // and histogram cases count as later because curves came before them.
    if (!c.firstLoad) scene.curvesLoaded = true;
    // This has to precede the load, so that a value still in place afterwards is one the load did
    // not touch.
    ChangeEverything(scene);
    c.load(scene);
    // The settings of the first load of any data.
    if (c.firstLoad) {
        EXPECT_TRUE(scene.boxOn);
        EXPECT_FALSE(scene.boxLabels);
        EXPECT_EQ(scene.cutPoint, (Vector3{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(scene.cutNormal, (Vector3{0, 0, 1}));
        EXPECT_EQ(scene.ma, 20);
        EXPECT_TRUE(scene.densityGridStale);
        EXPECT_EQ(scene.sfa, 0.0f);
        EXPECT_FALSE(scene.symmetrizeOn);
        EXPECT_FLOAT_EQ(scene.fxmin, 0.1f);
    } else {
        // A later load must not put the general settings back, or adding a second kind of data
        // would undo what had been set for the first.
        EXPECT_FALSE(scene.boxOn);
        EXPECT_TRUE(scene.boxLabels);
        EXPECT_EQ(scene.cutPoint, (Vector3{0.1f, 0.2f, 0.3f}));
        EXPECT_EQ(scene.ma, 7);
        EXPECT_FALSE(scene.densityGridStale);
        EXPECT_EQ(scene.sfa, 0.5f);
        EXPECT_TRUE(scene.symmetrizeOn);
        EXPECT_FLOAT_EQ(scene.fxmin, 0.2f);
    }
    c.check(scene);
}

void ConfigDefaults(const Scene& s)
{
    EXPECT_TRUE(s.configLoaded);
    EXPECT_TRUE(s.typeShown[0]);
    EXPECT_EQ(s.atomColour[0], 2);
    // The expected colours fit 2 + index modulo 14, which stays within 2 to 15: index 13 gives 15,
    // index 14 starts again at 2, and index 19 gives 2 + 5 = 7.
    EXPECT_EQ(s.atomColour[13], 15);
    EXPECT_EQ(s.atomColour[14], 2);
    EXPECT_EQ(s.atomColour[19], 7);
    EXPECT_FLOAT_EQ(s.atomRadius[0], 0.4f);
    EXPECT_EQ(s.dens[0], -1.0f);
    EXPECT_FLOAT_EQ(s.bondRadius, 0.1f);
    EXPECT_FLOAT_EQ(s.arad, 0.1f);
    EXPECT_FLOAT_EQ(s.alen, 1.5f);
    EXPECT_EQ(s.dlow, -1.0f);
    EXPECT_EQ(s.n1, 1);
    EXPECT_FALSE(s.sliceOn);
    EXPECT_TRUE(s.inSlice[5]);
    EXPECT_EQ(s.stype, 0);
    EXPECT_EQ(s.dotDirection, (Vector3{0, 0, 1}));
    EXPECT_FLOAT_EQ(s.dotMin, -1.01f);
    EXPECT_EQ(s.bondList.count, 0);
    // This is the b vector of the configuration's cell; the histogram's would be (0, 6, 0).
    EXPECT_EQ(s.viewCell[1], (Vector3{0, 3, 0}));
    EXPECT_EQ(s.viewRotation[0], (Vector3{1, 0, 0}));
    // Settings of the other kinds of data stay.
    EXPECT_EQ(s.hdens, 4.0f);
    EXPECT_EQ(s.rxmin, 6.0f);
}

void HistogramDefaults(const Scene& s)
{
    EXPECT_TRUE(s.histogramLoaded);
    EXPECT_EQ(s.hdens, -1.0f);
    EXPECT_EQ(s.hdlow, -1.0f);
    // A histogram load resets n1, sliceOn and stype just as a configuration load does, while a
    // curve load leaves n1 at 3.
    EXPECT_EQ(s.n1, 1);
    EXPECT_FALSE(s.sliceOn);
    EXPECT_EQ(s.stype, 0);
    EXPECT_EQ(s.viewCell[2], (Vector3{0, 0, 7}));
    // The configuration's settings and the rotation stay.
    EXPECT_EQ(s.viewRotation[0], (Vector3{0, 1, 0}));
    EXPECT_EQ(s.atomColour[0], 9);
    // The bond added by ChangeEverything survives here, whereas a configuration load empties the
    // list.
    EXPECT_EQ(s.bondList.count, 1);
    EXPECT_EQ(s.rxmin, 6.0f);
}

void CurveDefaults(const Scene& s)
{
    EXPECT_TRUE(s.curvesLoaded);
    EXPECT_EQ(s.rxmin, 0.0f);
    EXPECT_EQ(s.hdens, 4.0f);
    EXPECT_EQ(s.n1, 3);
    EXPECT_EQ(s.atomColour[0], 9);
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSetups,
    testing::Values(SetupCase{"FirstConfiguration", SetupConfigScene, true, ConfigDefaults},
                    SetupCase{"LaterConfiguration", SetupConfigScene, false, ConfigDefaults},
                    SetupCase{"FirstHistogram", SetupHistogramScene, true, HistogramDefaults},
                    SetupCase{"LaterHistogram", SetupHistogramScene, false, HistogramDefaults},
                    SetupCase{"FirstCurves", SetupCurveScene, true, CurveDefaults},
                    SetupCase{"LaterCurves", SetupCurveScene, false, [](const Scene& s) {
                                  EXPECT_TRUE(s.curvesLoaded);
                                  EXPECT_EQ(s.rxmin, 0.0f);
                              }}),
    [](const testing::TestParamInfo<SetupCase>& info) { return info.param.name; });

// ---- rotation and corners

struct RotationCase {
    std::string name;
    char axis;
    // In degrees. A positive quarter turn about Z takes (x, y, z) to (-y, x, z), so (2, -3, -4)
    // becomes (3, 2, -4); about Y it takes (x, y, z) to (z, y, -x).
    float angle;
    // The a vector is divided by this number: with 2 cells the half-width 2 along x becomes 1, as
    // in the case with the unknown axis.
    int n1;
    Vector3 corner1;  // A - B - C
    Vector3 corner6;  // A + B + C
};

class CellScopeRotations : public testing::TestWithParam<RotationCase> {};

// Cell a = (2,0,0), b = (0,3,0), c = (0,0,4); the corners worked out by hand.
TEST_P(CellScopeRotations, TurnTheCellAndSetTheCorners)
{
    const RotationCase& c = GetParam();
    Scene scene;
    scene.viewCell = Cell({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
    scene.n1 = c.n1;
    // Needs viewCell and n1 already set, since the corners are worked out from them. An axis such
    // as Q or lower-case x turns nothing, yet the corners are still set.
    RotateView(scene, c.axis, c.angle);
    ExpectNear(scene.corners[0], c.corner1, 1e-5f, "corner 1");
    ExpectNear(scene.corners[5], c.corner6, 1e-5f, "corner 6");
    // Corner 1 - corner 4 = 2A, corner 8 - corner 4 = 2B, corner 3 - corner 4 = 2C.
    for (std::size_t k = 0; k < 3; ++k) {
        // The cell is centred on the origin, so opposite corners cancel under any turn. Unturned,
        // corner 1 is (2, -3, -4) and corner 7 is (-2, 3, 4); corners 2 and 8 are the other pair
        // tested.
        EXPECT_NEAR(scene.corners[0][k] + scene.corners[6][k], 0, 1e-5f);
        EXPECT_NEAR(scene.corners[1][k] + scene.corners[7][k], 0, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeRotations,
    testing::Values(RotationCase{"NoTurn", 'Y', 0, 1, {2, -3, -4}, {2, 3, 4}},
                    RotationCase{"QuarterAboutZ", 'Z', 90, 1, {3, 2, -4}, {-3, 2, 4}},
                    RotationCase{"QuarterAboutX", 'X', 90, 1, {2, 4, -3}, {2, -4, 3}},
                    RotationCase{"QuarterAboutY", 'Y', 90, 1, {-4, -3, -2}, {4, 3, -2}},
                    RotationCase{"HalfAboutZ", 'Z', 180, 1, {-2, 3, -4}, {-2, -3, 4}},
                    RotationCase{"UnknownAxisTwoCells", 'Q', 90, 2, {1, -3, -4}, {1, 3, 4}},
                    RotationCase{"LowerCaseTurnsNothing", 'x', 90, 1, {2, -3, -4}, {2, 3, 4}}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST(CellScopeRotation, AccumulatesInTheRotationRecord)
{
    Scene scene;
    scene.viewCell = Cell({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Each call turns the view further from where the last one left it: 30 and 60 degrees make a
    // quarter turn, which takes x to y and y to -x. A call that replaced the rotation would end at
    // 60 degrees.
    RotateView(scene, 'Z', 30);
    RotateView(scene, 'Z', 60);
    ExpectNear(scene.viewRotation[0], {0, 1, 0}, 1e-6f, "rotated x axis");
    ExpectNear(scene.viewRotation[1], {-1, 0, 0}, 1e-6f, "rotated y axis");
}

// ---- extent

struct ExtentCase {
    std::string name;
    // The pan moves the window by twice its value times S, in the opposite direction: vx 0.1 gives
    // -0.2 S and vy -0.2 gives +0.4 S. In the same way vz 0.5 adds 2 * 0.5 S to the screen depth,
    // but the eye stays where it was.
    float halfEdge, mgn, vx, vy, vz, vp;
    float zScreen, eyeZ;
    // In the order x1, x2, y1, y2.
    std::array<float, 4> window;
};

class CellScopeExtent : public testing::TestWithParam<ExtentCase> {};

// For a cube of half-edge h: R = h sqrt(3) (half the body diagonal 2h sqrt(3)); the eye at
// 1.1 R (vp + 1) above the centre plane, the centre that far below; the sphere of radius R
// seen from distance d = 2.2 R (vp + 1) has half-width eye z R / sqrt(d^2 - R^2) at z = 0.
TEST_P(CellScopeExtent, EyeScreenAndWindow)
{
    const ExtentCase& c = GetParam();
    Scene scene;
    scene.viewCell = Cell({c.halfEdge, 0, 0}, {0, c.halfEdge, 0}, {0, 0, c.halfEdge});
    scene.vx = c.vx;
    scene.vy = c.vy;
    scene.vz = c.vz;
    scene.vp = c.vp;
    // A turn by 0 leaves the view as it is but fills the corners from viewCell, which has to
    // happen before the extent is taken.
    RotateView(scene, 'Y', 0);
    SceneExtent(scene, c.mgn);
    // The expected numbers are rounded to four decimals, so the tolerance has to be wider than
    // that rounding.
    EXPECT_NEAR(scene.zScreen, c.zScreen, 2e-4f);
    ExpectNear(scene.eye, {0, 0, c.eyeZ}, 2e-4f, "eye");
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(scene.viewWindow[k], c.window[k], 2e-4f) << "window " << k;
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeExtent,
    testing::Values(
        // R 8.6603, eye z 9.5263, S 4.8614, window 1.05 S.
        ExtentCase{"HalfEdgeFive", 5, 1, 0, 0, 0, 0, -9.5263f, 9.5263f, {-5.1044f, 5.1044f, -5.1044f, 5.1044f}},
        // Pan and magnification: x1 = -(0.525 + 0.2) S, x2 = (0.525 - 0.2) S, y by -0.2; depth + S.
        ExtentCase{"PannedMagnifiedShifted", 5, 2, 0.1f, -0.2f, 0.5f, 0, -4.6649f, 9.5263f,
                   {-3.5245f, 1.5799f, -0.6077f, 4.4968f}},
        // vp 1: eye and centre twice as far; S = R 2.2 R / sqrt(19.36 R^2 - R^2) = 2.2 R / sqrt(18.36).
        ExtentCase{"WeakerPerspective", 5, 1, 0, 0, 0, 1, -19.0526f, 19.0526f,
                   {-4.6688f, 4.6688f, -4.6688f, 4.6688f}}),
    [](const testing::TestParamInfo<ExtentCase>& info) { return info.param.name; });

// ---- folding and cell points

struct FoldCase {
    std::string name;
    // With 2 cells, x = 0.3 is box fraction 0.65, times 2 is 1.3, modulo 1 is 0.3. The displayed
    // cell runs from -0.5 to 0.5, so the atom lands at -0.5 + 0.3 = -0.2. The atom at -0.7, one
    // cell lower, lands on the same spot.
    int n;
    // Counted in unit cells and added before the modulo: with -0.25, the fraction 0.65 becomes
    // 0.4, which is 2 * 0.4 - 1 = -0.2 across a single cell.
    float shift;
    float x;
    float view;  // view x with half-edge 1 and zScreen 0
};

class CellScopeFolding : public testing::TestWithParam<FoldCase> {};

// The unit cell fraction of x (box fraction (x + 1) / 2 times n, plus the shift, modulo 1)
// placed across the displayed cell of half-width 1 / n.
TEST_P(CellScopeFolding, IntoTheDisplayedCell)
{
    const FoldCase& c = GetParam();
    Scene scene;
    scene.viewCell = Cell({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    scene.n1 = c.n;
    scene.sfa = c.shift;
    scene.zScreen = -3;
    // Only the first direction has a cell count and a shift, so y and z must come through
    // unfolded, with z moved by the screen depth: -0.5 - 3 = -3.5.
    const Vector3 view = AtomToView(scene, {c.x, 0.25f, -0.5f});
    EXPECT_NEAR(view[0], c.view, 1e-5f);
    EXPECT_NEAR(view[1], 0.25f, 1e-6f);
    EXPECT_NEAR(view[2], -3.5f, 1e-6f);
}

// The cell includes its lower face but not its upper one: x = 1 is fraction 1, which becomes 0 and
// lands at -1. Atoms on the two faces thus share one place.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeFolding,
                         testing::Values(FoldCase{"OneCellUnchanged", 1, 0, 0.3f, 0.3f},
                                         FoldCase{"TwoCellsSecondHalf", 2, 0, 0.3f, -0.2f},
                                         FoldCase{"TwoCellsFirstHalf", 2, 0, -0.7f, -0.2f},
                                         FoldCase{"ThreeCells", 3, 0, 0.5f, 0.25f / 3 * 2 - 1.0f / 3},
                                         FoldCase{"HalfCellShift", 1, 0.5f, 0.3f, -0.7f},
                                         FoldCase{"NegativeShift", 1, -0.25f, 0.3f, -0.2f},
                                         FoldCase{"UpperFaceWraps", 1, 0, 1.0f, -1.0f}),
                         [](const testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

TEST(CellScopeCellPoints, FractionsToViewWithTheScreenDepth)
{
    Scene scene;
    scene.viewCell = Cell({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
    scene.zScreen = -10;
    ExpectNear(CellPointToView(scene, {0.5f, 0.5f, 0.5f}), {0, 0, -10}, 1e-6f, "centre");
    // A fraction f lies at 2f - 1 times the cell vector: 1 gives +2 along x, 0 gives -3 along y,
    // and 0.25 gives -0.5 * 4 = -2 along z, plus the depth -10.
    ExpectNear(CellPointToView(scene, {1, 0, 0.25f}), {2, -3, -12}, 1e-6f, "corner side");
    // Dividing b by 3 brings its upper end from 3 down to 1.
    scene.n2 = 3;
    ExpectNear(CellPointToView(scene, {0.5f, 1, 0.5f}), {0, 1, -10}, 1e-6f, "third of b");
}

// ---- viewing angles

struct AngleCase {
    std::string name;
    // Only the direction counts, not the length: (0, 2, 2) gives 45 degrees.
    Vector3 normal;
    // In degrees, angle1 about Y and angle2 about X. A normal along +x needs -90 about Y to come
    // onto +z, while one along +y needs +90 about X.
    float angle1, angle2;
};

class CellScopeAngles : public testing::TestWithParam<AngleCase> {};

TEST_P(CellScopeAngles, OfACubicCell)
{
    const AngleCase& c = GetParam();
    Scene scene;
    scene.viewCell = Cell({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    RotateView(scene, 'Y', 0);
    scene.viewNormal = c.normal;
    float a1 = 0, a2 = 0;
    DirectionAngles(scene, a1, a2);
    EXPECT_NEAR(a1, c.angle1, 1e-3f);
    EXPECT_NEAR(a2, c.angle2, 1e-3f);
}

// For a normal along y or -y, a turn about Y changes nothing, so any angle1 would do; the expected
// choice is 0.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeAngles,
                         testing::Values(AngleCase{"AlongZ", {0, 0, 1}, 0, 0}, AngleCase{"AlongX", {1, 0, 0}, -90, 0},
                                         AngleCase{"AlongMinusX", {-1, 0, 0}, 90, 0},
                                         AngleCase{"AlongY", {0, 1, 0}, 0, 90},
                                         AngleCase{"AlongMinusY", {0, -1, 0}, 0, -90},
                                         AngleCase{"BetweenXAndZ", {1, 0, 1}, -45, 0},
                                         AngleCase{"BetweenYAndZ", {0, 2, 2}, 0, 45}),
                         [](const testing::TestParamInfo<AngleCase>& info) { return info.param.name; });

Vector3 Cross(const Vector3& p, const Vector3& q)
{
    // The order of the operands matters: swapping them flips the sign, and the normal built from
    // these products would point the other way.
    return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}

// A skew cell: the normal with reciprocal components (h, k, l) is h b x c + k c x a + l a x b
// (up to the volume); turning it by angle1 about Y and then angle2 about X must bring it onto +z.
TEST(CellScopeAnglesSkew, TurnTheReciprocalNormalOntoTheViewAxis)
{
    // The volume of this cell is 1, so the products are the reciprocal vectors themselves: b x c =
    // (1, -0.5, 0.15), c x a = (0, 1, -0.3), a x b = (0, 0, 1). For (1, 2, 3) the normal is (1,
    // 1.5, 2.55).
    const Vector3 a{1, 0, 0}, b{0.5f, 1, 0}, c{0, 0.3f, 1};
    // The normals include negative components, a zero in each position and one that points away
    // from the viewer. The test looks at the direction reached, not at the angles, so either of
    // two equivalent pairs of angles passes.
    for (const Vector3& hkl : {Vector3{1, 2, 3}, Vector3{-1, 0, 1}, Vector3{0, 1, -2}, Vector3{2, -1, 0}}) {
        Scene scene;
        scene.viewCell = Cell(a, b, c);
        RotateView(scene, 'Y', 0);
        scene.viewNormal = hkl;
        float a1 = 0, a2 = 0;
        DirectionAngles(scene, a1, a2);
        const Vector3 bc = Cross(b, c), ca = Cross(c, a), ab = Cross(a, b);
        Vector3 n{};
        for (std::size_t k = 0; k < 3; ++k) n[k] = hkl[0] * bc[k] + hkl[1] * ca[k] + hkl[2] * ab[k];
        const double r1 = a1 * M_PI / 180, r2 = a2 * M_PI / 180;
        // The same sense as RotateView about Y, where +90 takes z to x. This turn has to come
        // first, since angle2 is meant for the normal already brought into the y-z plane.
        const double x1 = std::cos(r1) * n[0] + std::sin(r1) * n[2], z1 = std::cos(r1) * n[2] - std::sin(r1) * n[0];
        const double y2 = std::cos(r2) * n[1] - std::sin(r2) * z1, z2 = std::sin(r2) * n[1] + std::cos(r2) * z1;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        EXPECT_NEAR(x1 / length, 0, 1e-5) << hkl[0] << hkl[1] << hkl[2];
        EXPECT_NEAR(y2 / length, 0, 1e-5) << hkl[0] << hkl[1] << hkl[2];
        // Zero x and y would also hold for a normal turned onto -z; only this check tells the two
        // apart. Dividing by the length lets one tolerance serve normals of different lengths.
        EXPECT_NEAR(z2 / length, 1, 1e-5) << hkl[0] << hkl[1] << hkl[2];
    }
}

TEST(CellScopeTripleProduct, IsTheDeterminant)
{
    EXPECT_FLOAT_EQ(TripleProduct({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0f);
    // Swapping two vectors reverses the handedness, and the sign must follow.
    EXPECT_FLOAT_EQ(TripleProduct({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1.0f);
    // By the first row: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_FLOAT_EQ(TripleProduct({1, 2, 3}, {4, 5, 6}, {7, 8, 10}), -3.0f);
}

}  // namespace
