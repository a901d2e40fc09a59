// CellScope's scene commands run in-process on a scene of three atom types: the value each
// stores, the message each gives, and what a refused command leaves.
#include "tests/support/ConsoleCapture.h"
#include "viewer/CellScope.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the first table. The row's name becomes the last part of the test's name, so
// GoogleTest needs it to be unique and made of letters, digits or underscores.
struct CommandCase {
    std::string name;
    std::vector<std::string> before;  // lines run first (their output is not checked)
    std::string line;
    // Compared as a whole string, so the leading space and the closing newline of a message count.
    // An empty string means that the line must be silent.
    std::string screen;  // what the line writes
    // Called for every row, even when the text comparison has failed. An empty std::function would
    // throw here, so a row with nothing to check passes Nothing.
    std::function<void(const Scene&)> check;
};

// The fixture holds no state of its own: the test body builds a fresh scene for each row, so rows
// can't affect one another and may run in any order.
class CellScopeCommands : public testing::TestWithParam<CommandCase> {};

// Builds the starting scene and hands ownership to the caller. Members not set here keep the
// values that Scene starts with, and many rows rely on these, such as an arrow radius of 0.1 or a
// grid of 20.
std::unique_ptr<Scene> ThreeTypes()
{
    auto scene = std::make_unique<Scene>();
    // Sets the highest atom type that a command may name: with three types, BOND 1 4 0 3 is
    // refused for type 4 and NOATOM stops at 99.
    scene->atomConfig.typeCount = 3;
    scene->atomConfig.atomCount = 3;
    // With unit edges along x, y and z, the entries after a turn are plain sines and cosines.
    // ROTATE z 90 takes edge a from (1, 0, 0) to (0, 1, 0), which is why that row expects 1 in
    // viewCell[0][1].
    scene->viewCell = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return scene;
}

// Runs the preparing lines, then the line under test, on the same loop and scene, and compares
// first the text and then the stored values. The EXPECT forms let a row with wrong text still
// report its stored values.
TEST_P(CellScopeCommands, StoreOrRefuse)
{
    const CommandCase& c = GetParam();
    auto scene = ThreeTypes();
    // The loop works on this very scene, not on a copy, so the checks below can read a command's
    // effect straight from it.
    CommandLoop loop(*scene);
    {
        // The block ends this capture before the next one starts. Without it, messages of the
        // preparing lines, such as " Cursor is ON" in the CursorOff row, would mix with the text
        // being compared.
        ConsoleCapture quiet;
        // The results are dropped, so a mistyped preparing line shows up only if the row's later
        // checks depend on it.
        for (const std::string& line : c.before) loop.Execute(line);
    }
    ConsoleCapture console;
    // True means that the loop goes on, not that the command succeeded: refused and unknown
    // commands return true as well. ExitAndQuitEndTheLoop covers the lines that return false.
    EXPECT_TRUE(loop.Execute(c.line));
    EXPECT_EQ(console.Screen(), c.screen);
    c.check(*scene);
}

// Shared by both tables. The text has to match the console output to the character, so a change of
// wording in the program needs the same change here.
const std::string kWrongCount = " Error: Wrong number of arguments\n";
const std::string kFormat = " Error: Format\n";
// For rows where the message is the whole expectation. It gives the check member something
// callable.
void Nothing(const Scene&) {}

// Rows appear as CellScope/CellScopeCommands.StoreOrRefuse/ArrowSet and so on. The GRID rows
// surround a limit on points, one more than the steps on each edge: 255 255 255 gives 256 * 256 *
// 256 = 16777216 and passes, while 255 255 256 is refused. 16777215 1 1 gives 16777216 * 2 * 2,
// also too many. Adding 1 to 2147483647 overflows a 32-bit int, and three such edges give 2 to the
// power 93, beyond 64 bits, so those rows guard the arithmetic of the check itself.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeCommands,
    testing::Values(
        // atoms, colours, light
        CommandCase{"ArrowSet", {}, "ARROW 0.2 3", "", [](const Scene& s) {
                        // The first word is the radius and the second the length. EXPECT_FLOAT_EQ
                        // allows a few units in the last place, as 0.2 has no exact binary form.
                        EXPECT_FLOAT_EQ(s.arad, 0.2f);
                        EXPECT_FLOAT_EQ(s.alen, 3.0f);
                    }},
        CommandCase{"ArrowNegativeRadius", {}, "ARROW -0.1 3", " Error: Arrow radius < 0\n",
                    [](const Scene& s) { EXPECT_FLOAT_EQ(s.arad, 0.1f); }},
        CommandCase{"ArrowDefaults", {"ARROW 0.2 3"}, "arrow", "", [](const Scene& s) {
                        // The command alone puts both values back to 0.1 and 1.5 after the
                        // preparing line changed them. Typing it in lower case also shows that
                        // command words match in either case.
                        EXPECT_FLOAT_EQ(s.arad, 0.1f);
                        EXPECT_FLOAT_EQ(s.alen, 1.5f);
                    }},
        CommandCase{"ArrowTwoWords", {}, "ARROW 0.2", kWrongCount, Nothing},
        CommandCase{"AtomColour", {"NOATOM 2"}, "ATOM 2 9", "", [](const Scene& s) {
                        // Types are numbered from 1 in commands but from 0 in the arrays, so type
                        // 2 is entry 1.
                        EXPECT_EQ(s.atomColour[1], 9);
                        // Giving a type a colour also shows it again after NOATOM. The next row
                        // needs this effect to come after the colour check: with colour 16
                        // refused, the type stays hidden.
                        EXPECT_TRUE(s.typeShown[1]);
                    }},
        CommandCase{"AtomBadColourLeavesTypeHidden", {"NOATOM 2"}, "ATOM 2 16", " Error: Colour index not valid\n",
                    [](const Scene& s) { EXPECT_FALSE(s.typeShown[1]); }},
        CommandCase{"NoAtomStopsAtTheBadType", {}, "NOATOM 1 99 2", " Error: Atom type not valid\n",
                    [](const Scene& s) {
                        // The words are handled one by one from the left with no undoing: type 1
                        // is already hidden when 99 is refused, and type 2 after it is never
                        // reached.
                        EXPECT_FALSE(s.typeShown[0]);
                        EXPECT_TRUE(s.typeShown[1]);
                    }},
        CommandCase{"RadiusDefault", {"RADIUS 3 1.5"}, "RADIUS 3", "",
                    [](const Scene& s) { EXPECT_FLOAT_EQ(s.atomRadius[2], 0.4f); }},
        CommandCase{"RadiusNegative", {}, "RADIUS 3 -1", " Error: Atom radius < 0\n",
                    [](const Scene& s) { EXPECT_FLOAT_EQ(s.atomRadius[2], 0.4f); }},
        CommandCase{"SetColourBoundsAllowed", {}, "SETCLR 2 0 0.5 1", "", [](const Scene& s) {
                        // Colour numbers, unlike atom types, index their table directly: colour 2
                        // is entry 2. The exact comparison works because 0, 0.5 and 1 have exact
                        // float forms, and it shows that both ends of the range are allowed.
                        EXPECT_EQ(s.colourTable[2], (Vector3{0, 0.5f, 1}));
                        // Changing a table entry also marks the background as out of date, beside
                        // storing the colour.
                        EXPECT_TRUE(s.backgroundStale);
                    }},
        CommandCase{"SetColourAboveOne", {}, "SETCLR 2 0 0.5 1.1", " Error: Allowed 0 < RGB < 1\n",
                    [](const Scene& s) { EXPECT_EQ(s.colourTable[2], (Vector3{1, 0, 0})); }},
        CommandCase{"SetColourWordForANumber", {}, "SETCLR 2 0 x 1", kFormat,
                    [](const Scene& s) { EXPECT_EQ(s.colourTable[2], (Vector3{1, 0, 0})); }},
        CommandCase{"SetColourNotFinite", {}, "SETCLR 2 0 nan 1", kFormat, Nothing},
        CommandCase{"Background", {}, "BACKGROUND 0", "", [](const Scene& s) { EXPECT_EQ(s.backgroundColour, 0); }},
        CommandCase{"BoxColourThenBadLabel", {"NOBOX"}, "BOX 3 2", " Error: Allowed values 0 and 1\n",
                    [](const Scene& s) {
                        // The colour is stored and the box switched on before the second word is
                        // looked at. The bad label value 2 therefore stops the command half way:
                        // colour 3 and the box stay, and the labels keep their old state.
                        EXPECT_EQ(s.boxColour, 3);
                        EXPECT_TRUE(s.boxOn);
                        EXPECT_FALSE(s.boxLabels);
                    }},
        CommandCase{"BoxLabels", {}, "BOX 3 1", "", [](const Scene& s) { EXPECT_TRUE(s.boxLabels); }},
        CommandCase{"NoBoxTakesAnyWords", {}, "NOBOX 1 2 3", "", [](const Scene& s) { EXPECT_FALSE(s.boxOn); }},
        CommandCase{"SBondDefaults", {"SBOND 5 0.3"}, "SBOND", "", [](const Scene& s) {
                        // With no words, both values return to their defaults, colour 4 and radius
                        // 0.1, in place of the 5 and 0.3 set before.
                        EXPECT_EQ(s.bondColour, 4);
                        EXPECT_FLOAT_EQ(s.bondRadius, 0.1f);
                    }},
        CommandCase{"SBondNegative", {}, "SBOND 5 -0.3", " Error: bond radius < 0\n", [](const Scene& s) {
                        // The colour is taken before the radius is checked, so 5 stays although
                        // the command reports an error, and the radius keeps its 0.1.
                        EXPECT_EQ(s.bondColour, 5);
                        EXPECT_FLOAT_EQ(s.bondRadius, 0.1f);
                    }},
        CommandCase{"SPolyhedron", {}, "SPOL 6", "", [](const Scene& s) { EXPECT_EQ(s.polyhedronColour, 6); }},
        CommandCase{"LightDirectionRestoresShading", {"LIGHT 0 0 1 0.5 0.5 2"}, "LIGHT 1 0 0", "",
                    [](const Scene& s) {
                        // Three words set the direction alone, but the shading values don't keep
                        // the 0.5, 0.5 and 2 given earlier: they go back to 0.3, 0.8 and 1.5. A
                        // user who wants other shading has to repeat it with each new direction.
                        EXPECT_EQ(s.light, (Vector3{1, 0, 0}));
                        EXPECT_FLOAT_EQ(s.diffuse, 0.3f);
                        EXPECT_FLOAT_EQ(s.shine, 0.8f);
                        EXPECT_FLOAT_EQ(s.polish, 1.5f);
                    }},
        CommandCase{"LightAloneRestoresAll", {"LIGHT 0 0 1 0.5 0.5 2"}, "LIGHT", "", [](const Scene& s) {
                        // The default direction is held as (-1, -1, -0.5), not scaled to unit
                        // length, so code that reads the light can't assume a unit vector.
                        EXPECT_EQ(s.light, (Vector3{-1, -1, -0.5f}));
                        EXPECT_FLOAT_EQ(s.diffuse, 0.3f);
                    }},
        // pair lists
        CommandCase{"BondAdded", {}, "BOND 1 2 0 3", "", [](const Scene& s) {
                        // ASSERT is used because the next line reads entry 0. It returns from this
                        // lambda, not from the test, which is why the lambda must return void.
                        ASSERT_EQ(s.bondList.count, 1);
                        // The two type words are not part of values: in BOND 1 2 0 3 the range
                        // starts at values[0], so its upper end 3 is values[1].
                        EXPECT_FLOAT_EQ(s.bondList.entries[0].values[1], 3.0f);
                    }},
        CommandCase{"BondBadRange", {}, "BOND 1 2 3 1", " Error: Bad r-values\n",
                    [](const Scene& s) { EXPECT_EQ(s.bondList.count, 0); }},
        CommandCase{"BondBadType", {}, "BOND 1 4 0 3", " Error: Atom type not valid\n",
                    [](const Scene& s) { EXPECT_EQ(s.bondList.count, 0); }},
        CommandCase{"DotBondEdgesWiden", {}, "DOTBOND 1 2 0 3 -1 1", "", [](const Scene& s) {
                        // Stops the check if no entry was made, as the next two lines read the
                        // first one.
                        ASSERT_EQ(s.dotBondList.count, 1);
                        // The typed limits -1 and 1 are moved outwards by 0.01, so that parallel
                        // bonds whose computed product rounds to slightly beyond 1 still count.
                        // The check on the typed value comes before the widening: -1.2 in the next
                        // row is refused.
                        EXPECT_FLOAT_EQ(s.dotBondList.entries[0].values[2], -1.01f);
                        EXPECT_FLOAT_EQ(s.dotBondList.entries[0].values[3], 1.01f);
                    }},
        CommandCase{"DotBondOutside", {}, "DOTBOND 1 2 0 3 -1.2 1", " Error: Dot product outside limits -1 --> +1\n",
                    [](const Scene& s) { EXPECT_EQ(s.dotBondList.count, 0); }},
        CommandCase{"PolyhedronAdded", {}, "POLYHEDRON 1 2 0 3 1 2", "",
                    [](const Scene& s) { EXPECT_EQ(s.polyhedronList.count, 1); }},
        CommandCase{"NoBondAll", {"BOND 1 2 0 3", "BOND 1 1 0 3"}, "NOBOND", "",
                    [](const Scene& s) { EXPECT_EQ(s.bondList.count, 0); }},
        CommandCase{"NoBondAbsentPair", {"BOND 1 2 0 3"}, "NOBOND 3 3", " Warning: Atom pair not in use\n",
                    [](const Scene& s) { EXPECT_EQ(s.bondList.count, 1); }},
        CommandCase{"NoPolyhedronOne", {"POLY 1 2 0 3 1 2"}, "NOPOLY 2 1", "",
                    [](const Scene& s) { EXPECT_EQ(s.polyhedronList.count, 0); }},
        CommandCase{"DotProductNormalised", {}, "DOTPRODUCT 0 0 2", "", [](const Scene& s) {
                        // The direction is stored at unit length: (0, 0, 2) becomes (0, 0, 1). A
                        // zero vector has no such form, hence the separate error in
                        // DotProductZero.
                        EXPECT_EQ(s.dotDirection, (Vector3{0, 0, 1}));
                        // Without a window the full range applies, already widened from -1 to
                        // -1.01.
                        EXPECT_FLOAT_EQ(s.dotMin, -1.01f);
                    }},
        CommandCase{"DotProductRefusedWindowKeepsDirection", {"DOTPRODUCT 1 0 0 -0.5 0.5"}, "DOTPRODUCT 0 0 2 -2 1",
                    " Error: Dot product outside limits -1 --> +1\n", [](const Scene& s) {
                        // The new direction is stored before the window is checked, so it replaces
                        // (1, 0, 0) even though the command is refused.
                        EXPECT_EQ(s.dotDirection, (Vector3{0, 0, 1}));
                        // The refused window doesn't bring back the earlier -0.5 to 0.5 either:
                        // the limits are left at the full range, as if no window had been typed.
                        EXPECT_FLOAT_EQ(s.dotMin, -1.01f);
                        EXPECT_FLOAT_EQ(s.dotMax, 1.01f);
                    }},
        CommandCase{"DotProductZero", {}, "DOTPRODUCT 0 0 0", " Error: All components can't be zero\n", Nothing},
        // density settings
        CommandCase{"ColourScaleStopsAtTheBadIndex", {}, "CCOLOUR 2 3 99", " Error: Colour index not valid\n",
                    [](const Scene& s) {
                        // The scale starts as 4, 5, 3, 7, 2. The words 2 and 3 overwrite the first
                        // two places before 99 is refused, and the last three places stay as they
                        // were.
                        EXPECT_EQ(s.densityColours, (std::array<int, 5>{2, 3, 3, 7, 2}));
                        // The count is still 5, not 2, since a refused list doesn't change it. An
                        // accepted list does: CCOLOUR 4 in a later row leaves a count of 1.
                        EXPECT_EQ(s.densityColourCount, 5);
                    }},
        CommandCase{"ColourScaleAloneRestores", {"CCOLOUR 9", "CGREY"}, "CCOLOUR", "", [](const Scene& s) {
                        // Alone, the command undoes two earlier ones: it restores the five colours
                        // and their count after CCOLOUR 9, and switches back to colour after
                        // CGREY.
                        EXPECT_EQ(s.densityColours, (std::array<int, 5>{4, 5, 3, 7, 2}));
                        EXPECT_EQ(s.densityColourCount, 5);
                        EXPECT_TRUE(s.densityInColour);
                    }},
        CommandCase{"ColourScaleOne", {}, "CCOLOUR 4", "", [](const Scene& s) { EXPECT_EQ(s.densityColourCount, 1); }},
        CommandCase{"ColourScaleTooMany", {}, "CCOLOUR 1 2 3 4 5 6", kWrongCount, Nothing},
        CommandCase{"Grey", {}, "CGREY", "", [](const Scene& s) { EXPECT_FALSE(s.densityInColour); }},
        CommandCase{"DensityLimits", {}, "CDENSITY 0.5 2", "", [](const Scene& s) {
                        EXPECT_FLOAT_EQ(s.dlow, 0.5f);
                        EXPECT_FLOAT_EQ(s.dhigh, 2.0f);
                    }},
        CommandCase{"HistogramDensityOneLevel", {"HDENSITY 1 2"}, "HDENSITY 3", "", [](const Scene& s) {
                        // One word sets the first level and clears the second: the 2 given before
                        // becomes 0 and is not kept.
                        EXPECT_FLOAT_EQ(s.hdens, 3.0f);
                        EXPECT_FLOAT_EQ(s.hdens2, 0.0f);
                    }},
        CommandCase{"TypeDensity", {}, "DENSITY 2 0.7", "", [](const Scene& s) { EXPECT_FLOAT_EQ(s.dens[1], 0.7f); }},
        CommandCase{"GridBelowOne", {}, "GRID 10 0 10", " Error: Value < 1\n", [](const Scene& s) { EXPECT_EQ(s.ma, 20); }},
        CommandCase{"GridReal", {}, "GRID 10 1.5 10", kFormat, [](const Scene& s) { EXPECT_EQ(s.ma, 20); }},
        CommandCase{"GridAtTheLargest", {}, "GRID 255 255 255", "", [](const Scene& s) { EXPECT_EQ(s.mc, 255); }},
        CommandCase{"GridJustPastTheLargest", {}, "GRID 255 255 256",
                    " Error: Grid too large: (ma+1)(mb+1)(mc+1) at most 16777216 points\n",
                    [](const Scene& s) { EXPECT_EQ(s.mc, 20); }},
        CommandCase{"GridOfOnePointsPerEdgeButLong", {}, "GRID 16777215 1 1",
                    " Error: Grid too large: (ma+1)(mb+1)(mc+1) at most 16777216 points\n",
                    [](const Scene& s) { EXPECT_EQ(s.ma, 20); }},
        CommandCase{"GridPastTheLargestInt", {}, "GRID 2147483647 1 1",
                    " Error: Grid too large: (ma+1)(mb+1)(mc+1) at most 16777216 points\n",
                    [](const Scene& s) { EXPECT_EQ(s.ma, 20); }},
        CommandCase{"GridAllAtTheLargestInt", {}, "GRID 2147483647 2147483647 2147483647",
                    " Error: Grid too large: (ma+1)(mb+1)(mc+1) at most 16777216 points\n",
                    [](const Scene& s) { EXPECT_EQ(s.mb, 20); }},
        CommandCase{"GridOfOnePointFourGigabytes", {}, "GRID 700 700 700",
                    " Error: Grid too large: (ma+1)(mb+1)(mc+1) at most 16777216 points\n",
                    [](const Scene& s) { EXPECT_EQ(s.ma, 20); }},
        // view
        CommandCase{"RotateUnknownAxis", {}, "ROTATE w 10", " Error: Unknown axis\n", Nothing},
        CommandCase{"RotateLowerCaseAxis", {}, "ROTATE z 90", "",
                    [](const Scene& s) { EXPECT_NEAR(s.viewCell[0][1], 1.0f, 1e-6f); }},
        CommandCase{"DirectionZero", {}, "DIRECTION 0 0 0", " Error: Normal zero\n", Nothing},
        CommandCase{"DirectionAlongA", {}, "DIRECTION 1 0 0", "", [](const Scene& s) {
                        // The view is turned until the chosen direction points along z, so edge a,
                        // first (1, 0, 0), ends with 1 in its third component. The tolerance is
                        // for rounding in the float rotation.
                        EXPECT_NEAR(s.viewCell[0][2], 1.0f, 1e-6f);
                        // The normal is kept as typed, so it can be compared exactly, unlike the
                        // rotated cell.
                        EXPECT_EQ(s.viewNormal, (Vector3{1, 0, 0}));
                    }},
        CommandCase{"CutPointZeroThenBadNormal", {}, "CUT 0.5 0.5 0 0 0 0", " Error: Normal to plane zero\n",
                    [](const Scene& s) {
                        // A zero coordinate of the point is replaced by 0.001, here the third one.
                        // The point is stored before the normal is checked, so it changes although
                        // the command fails.
                        EXPECT_EQ(s.cutPoint, (Vector3{0.5f, 0.5f, 0.001f}));
                        // A zero normal gives no plane, so the earlier one, along the third axis,
                        // stays in force.
                        EXPECT_EQ(s.cutNormal, (Vector3{0, 0, 1}));
                    }},
        CommandCase{"CutOutside", {}, "CUT 0.5 1.5 0 0 0 1", " Error: Point outside cell\n",
                    [](const Scene& s) { EXPECT_EQ(s.cutPoint, (Vector3{0.5f, 0.5f, 0.5f})); }},
        CommandCase{"SliceNegative", {}, "SLICE -1", " Error: Slice width < 0\n",
                    [](const Scene& s) { EXPECT_FALSE(s.sliceOn); }},
        CommandCase{"ShiftBeyondOne", {}, "SHIFT 0 1.5 0", " Error: Limits are -1 to +1\n",
                    [](const Scene& s) { EXPECT_EQ(s.sfb, 0.0f); }},
        CommandCase{"ShiftSet", {}, "SHIFT 0.5 -1 1", "", [](const Scene& s) {
                        // The limits themselves are allowed: -1 and 1 are accepted here, while 1.5
                        // in the row before is refused and leaves the shift at 0.
                        EXPECT_FLOAT_EQ(s.sfa, 0.5f);
                        EXPECT_FLOAT_EQ(s.sfb, -1.0f);
                    }},
        CommandCase{"UnitCells", {}, "UNITCELL 2 3 4", "", [](const Scene& s) { EXPECT_EQ(s.n3, 4); }},
        CommandCase{"ViewNegativePerspective", {}, "VIEW 0.1 0.1 0 -1", " Error: Perspective vp < 0\n",
                    [](const Scene& s) {
                        // The words are stored in turn, so the first two are in place when the
                        // negative fourth is refused, and vp keeps its 0.
                        EXPECT_FLOAT_EQ(s.vx, 0.1f);
                        EXPECT_FLOAT_EQ(s.vy, 0.1f);
                        EXPECT_FLOAT_EQ(s.vp, 0.0f);
                    }},
        CommandCase{"FrameWhole", {}, "FRAME 0 1 0 1", "", [](const Scene& s) { EXPECT_FLOAT_EQ(s.fxmax, 1.0f); }},
        CommandCase{"FrameEmpty", {}, "FRAME 0.5 0.5 0.1 0.9", " Error: Allowed values 0 < xmin < xmax < 1\n",
                    [](const Scene& s) { EXPECT_FLOAT_EQ(s.fxmin, 0.1f); }},
        CommandCase{"FrameDefaults", {"FRAME 0 1 0 1"}, "FRAME", "", [](const Scene& s) {
                        // The default frame leaves a margin of 0.1 on each side, running from 0.1
                        // to 0.9, in place of the full 0 to 1 set before.
                        EXPECT_FLOAT_EQ(s.fxmin, 0.1f);
                        EXPECT_FLOAT_EQ(s.fymax, 0.9f);
                    }},
        // toggles, devices, page
        CommandCase{"LegendOn", {}, "LEGEND", " Legend is ON\n", Nothing},
        CommandCase{"CursorOff", {"CURSOR"}, "CURSOR x", " Cursor is OFF\n", Nothing},
        CommandCase{"MultipleZero", {}, "MULTIPLE 0", " Error: nr < 1\n",
                    [](const Scene& s) { EXPECT_EQ(s.multipleLeft, 1); }},
        CommandCase{"PrintKeepsTheCaseTyped", {}, "PRINT Out.ps/cps", "", [](const Scene& s) {
                        // Command words match in either case, but this argument must reach the
                        // scene as typed, since file names can depend on case.
                        EXPECT_EQ(s.hardcopyDevice, "Out.ps/cps");
                        EXPECT_FALSE(s.useScreen);
                        // Changing the output device also marks the box colour as out of date.
                        EXPECT_TRUE(s.boxColourStale);
                    }},
        CommandCase{"ScreenBack", {"PRINT"}, "SCREEN", "", [](const Scene& s) {
                        // SCREEN changes the target but not the stored device: "/CPS", which is in
                        // place after a bare PRINT, is still there.
                        EXPECT_TRUE(s.useScreen);
                        EXPECT_EQ(s.hardcopyDevice, "/CPS");
                    }},
        CommandCase{"PageInInches", {}, "PAGE 25.4 12.7", "", [](const Scene& s) {
                        // The page is typed in centimetres and stored in inches: 25.4 / 2.54 = 10
                        // and 12.7 / 2.54 = 5.
                        EXPECT_FLOAT_EQ(s.pageWidth, 10.0f);
                        EXPECT_FLOAT_EQ(s.pageHeight, 5.0f);
                    }},
        CommandCase{"PageNegativeHeight", {}, "PAGE 10 -1", " Error: Height < 0\n",
                    [](const Scene& s) { EXPECT_EQ(s.pageWidth, 0.0f); }},
        // curve settings
        CommandCase{"GroupThirty", {}, "RGSELECT 30", "", [](const Scene& s) { EXPECT_EQ(s.currentGroup, 30); }},
        CommandCase{"GroupThirtyOne", {}, "RGSELECT 31", " Error: group no. out of limits\n",
                    [](const Scene& s) { EXPECT_EQ(s.currentGroup, 1); }},
        CommandCase{"CurveColoursAloneSwitchesBack", {"RLINES 2"}, "RCOLOURS", "", [](const Scene& s) {
                        // RLINES 2 had switched the curves to line styles. RCOLOURS with no words
                        // is enough to return to colours.
                        EXPECT_TRUE(s.curvesInColour);
                        EXPECT_EQ(s.curveColours[0], 0);
                    }},
        CommandCase{"LineStyleSix", {}, "RLINES 2 6", " Error: Only line styles 1 to 5 selectable\n",
                    [](const Scene& s) {
                        // Style 2 is stored before 6 is refused, but the switch from colours to
                        // line styles comes after the whole list is accepted, so the curves stay
                        // in colour.
                        EXPECT_EQ(s.lineStyles[0], 2);
                        EXPECT_TRUE(s.curvesInColour);
                    }},
        CommandCase{"CurveSelectElevenKeepsTheCount", {"RCSELECT 4 5"}, "RCSELECT 2 11",
                    " Error: Curve no. outside limits\n", [](const Scene& s) {
                        // The old selection was 4, 5. The new 2 overwrites the first place before
                        // 11 is refused, and the count is left alone, so the selection in force is
                        // now 2, 5: a mix of both lists.
                        EXPECT_EQ(s.curveSelectionCount, 2);
                        EXPECT_EQ(s.curveSelection[0], 2);
                        EXPECT_EQ(s.curveSelection[1], 5);
                    }},
        CommandCase{"CurveSelectAll", {"RCSELECT 4 5"}, "RCSELECT", "",
                    [](const Scene& s) { EXPECT_EQ(s.curveSelectionCount, 0); }},
        CommandCase{"CurveSelectTen", {}, "RCSELECT 1 2 3 4 5 6 7 8 9 10", "",
                    [](const Scene& s) { EXPECT_EQ(s.curveSelectionCount, 10); }},
        CommandCase{"CurveSelectElevenNumbers", {}, "RCSELECT 1 2 3 4 5 6 7 8 9 10 1", kWrongCount,
                    [](const Scene& s) { EXPECT_EQ(s.curveSelectionCount, 0); }},
        CommandCase{"PlotSelectWithoutPlots", {}, "RPSELECT 1", " Error: Plot no. outside limits\n",
                    [](const Scene& s) { EXPECT_EQ(s.plotSelectionCount, 0); }},
        CommandCase{"TitleQuotedKeepsCase", {}, "RTITLE \"My title\"", "", [](const Scene& s) {
                        // The quotes keep the two words together as one argument and are not
                        // stored. The case is kept too.
                        EXPECT_TRUE(s.titleOn);
                        EXPECT_EQ(s.titleText, "My title");
                    }},
        CommandCase{"NoTitleKeepsText", {"RTITLE Abc"}, "NORTITLE", "", [](const Scene& s) {
                        // Switching the title off clears the flag but not the text, so the text
                        // outlives NORTITLE.
                        EXPECT_FALSE(s.titleOn);
                        EXPECT_EQ(s.titleText, "Abc");
                    }},
        // data checks of the loading and plot commands
        CommandCase{"PlotWithoutConfiguration", {}, "PLOT", " Error: No Configuration to PLOT\n", Nothing},
        CommandCase{"DensityPlotWithoutConfiguration", {}, "DPLOT 2", " Error: No Configuration to DPLOT\n", Nothing},
        CommandCase{"HistogramCutWithoutHistogram", {}, "HCPLOT", " Error: No histogram to HCPLOT\n", Nothing},
        CommandCase{"SpinWithoutConfiguration", {}, "SPIN x", " Error: No atom configuration opened\n", Nothing},
        CommandCase{"CurvePlotWithoutCurves", {}, "RPLOT", " Error: No KZQ data to PLOT\n", Nothing},
        CommandCase{"FitWithoutCurves", {}, "RFIT 2 5 1", " Error: No KZQ output to FIT\n", Nothing},
        // the loop's own rules
        CommandCase{"NotUnique", {}, "bo", " Command not unique\n", Nothing},
        CommandCase{"Unknown", {}, "!comment", " Error: Unknown command\n", Nothing},
        CommandCase{"TwentyOneWords", {}, "NOATOM 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
                    " Error: Too many parameters\n", [](const Scene& s) { EXPECT_TRUE(s.typeShown[0]); }},
        CommandCase{"EmptyLine", {}, "   ", "", Nothing},
        CommandCase{"EndAtTheKeyboard", {}, "END", "", Nothing},
        CommandCase{"CommasSeparate", {}, "BOND 1,2,0,3", "", [](const Scene& s) { EXPECT_EQ(s.bondList.count, 1); }},
        CommandCase{"EmptyWordIsAFormatError", {}, "BOND 1,,0,3", kFormat,
                    [](const Scene& s) { EXPECT_EQ(s.bondList.count, 0); }}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Every command word that needs neither a file nor the keyboard, alone, with nine arguments
// and in lower case with one word "x", on a scene with nothing loaded: what each of its
// handlers says (several accept any count; a few read a word before they count).
struct EveryCommandCase {
    // Must be capital letters A to Z: the test derives the lower-case form by arithmetic on them,
    // and the word also serves as the test's name.
    std::string command;
    // The output of the three runs joined in order. A silent run adds nothing: for ARROW, the bare
    // command restores defaults silently, and the two messages come from the nine arguments and
    // from "x".
    std::string screen;
};

// For handlers that look for loaded data before they look at their words, so all three forms of
// the line get the same answer.
std::string Thrice(const std::string& message) { return message + message + message; }

class CellScopeEveryCommand : public testing::TestWithParam<EveryCommandCase> {};

// Sends three lines to one loop and compares their joined output once. Because the scene is
// shared, a toggle carries over from line to line: CURSOR reports ON, OFF, ON.
TEST_P(CellScopeEveryCommand, AloneWithNineArgumentsAndInLowerCase)
{
    const std::string& command = GetParam().command;
    std::string lower = command;
    // Moves a capital to the same place among the small letters: 'B' - 'A' is 1, and 1 + 'a' is
    // 'b'. Any other character would turn into a wrong one.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    // A scene as it is first built, without the three types of ThreeTypes. Even type 1 is
    // therefore unknown, which is why NOATOM with nine numbers reports a bad atom type.
    Scene scene;
    CommandLoop loop(scene);
    ConsoleCapture console;
    EXPECT_TRUE(loop.Execute(command));
    // Nine words are too many for many commands, but not for all. RCSELECT takes up to ten and
    // stays silent, while RLINES accepts styles 1 to 5 and then stops at 6, so it reports a bad
    // style and not a wrong count.
    EXPECT_TRUE(loop.Execute(command + " 1 2 3 4 5 6 7 8 9"));
    // Where one word is a valid count, "x" shows that a number was expected and gives a format
    // error. Where it is too few, as for ROTATE, the count is reported instead. PRINT and RTITLE
    // take it as text and say nothing.
    EXPECT_TRUE(loop.Execute(lower + " x"));
    EXPECT_EQ(console.Screen(), GetParam().screen);
}

// A new command belongs here if it can run without a file or keyboard input. To work out its text,
// take the bare form, the nine numbers and "x" in that order and leave out the silent ones.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeEveryCommand,
    testing::Values(
        EveryCommandCase{"ARROW", kWrongCount + kWrongCount},
        EveryCommandCase{"ATOM", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"BACKGROUND", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"BOND", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"BOX", kWrongCount + kFormat},
        EveryCommandCase{"CGREY", ""},
        EveryCommandCase{"CCOLOUR", kWrongCount + kFormat},
        EveryCommandCase{"CDENSITY", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"CPLOT", Thrice(" Error: No Configuration to CPLOT\n")},
        EveryCommandCase{"CURSOR", " Cursor is ON\n Cursor is OFF\n Cursor is ON\n"},
        EveryCommandCase{"CUT", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"DENSITY", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"DIRECTION", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"DOTBOND", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"DOTPRODUCT", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"DPLOT", Thrice(" Error: No Configuration to DPLOT\n")},
        EveryCommandCase{"END", ""},
        EveryCommandCase{"FRAME", kWrongCount + kWrongCount},
        EveryCommandCase{"GRID", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"HCDENSITY", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"HCPLOT", Thrice(" Error: No histogram to HCPLOT\n")},
        EveryCommandCase{"HDENSITY", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"HDPLOT", Thrice(" Error: No histogram to HDPLOT\n")},
        EveryCommandCase{"LEGEND", " Legend is ON\n Legend is OFF\n Legend is ON\n"},
        EveryCommandCase{"LIGHT", kWrongCount + kWrongCount},
        EveryCommandCase{"MULTIPLE", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"NOATOM", kWrongCount + " Error: Atom type not valid\n" + kFormat},
        EveryCommandCase{"NOBOND", kWrongCount + kWrongCount},
        EveryCommandCase{"NOBOX", ""},
        EveryCommandCase{"NODOTBOND", kWrongCount + kWrongCount},
        EveryCommandCase{"NOPOLYHEDRON", kWrongCount + kWrongCount},
        EveryCommandCase{"NORTITLE", ""},
        EveryCommandCase{"NORXCAPTION", ""},
        EveryCommandCase{"NORYCAPTION", ""},
        EveryCommandCase{"NOSLICE", ""},
        EveryCommandCase{"NOSYMMETRIZE", ""},
        EveryCommandCase{"PAGE", kWrongCount + kWrongCount},
        EveryCommandCase{"PLOT", Thrice(" Error: No Configuration to PLOT\n")},
        EveryCommandCase{"POLYHEDRON", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"PRINT", kWrongCount},
        EveryCommandCase{"RADIUS", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"RCOLOURS", kFormat},
        EveryCommandCase{"RCSELECT", kFormat},
        EveryCommandCase{"RFIT", Thrice(" Error: No KZQ output to FIT\n")},
        EveryCommandCase{"RGSELECT", kWrongCount + kFormat},
        EveryCommandCase{"RLINES", " Error: Only line styles 1 to 5 selectable\n" + kFormat},
        EveryCommandCase{"ROTATE", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"RPLOT", Thrice(" Error: No KZQ data to PLOT\n")},
        EveryCommandCase{"RPSELECT", " Error: Plot no. outside limits\n" + kFormat},
        EveryCommandCase{"RTITLE", kWrongCount},
        EveryCommandCase{"RXCAPTION", kWrongCount},
        EveryCommandCase{"RYCAPTION", kWrongCount},
        EveryCommandCase{"SBOND", kWrongCount + kFormat},
        EveryCommandCase{"SCREEN", kWrongCount},
        EveryCommandCase{"SETCLR", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"SHIFT", kWrongCount + kWrongCount},
        EveryCommandCase{"SLICE", kWrongCount + kWrongCount + kFormat},
        EveryCommandCase{"SPIN", Thrice(" Error: No atom configuration opened\n")},
        EveryCommandCase{"SPLOT", Thrice(" Error: No Configuration to PLOT\n")},
        EveryCommandCase{"SPOLYHEDRON", kWrongCount + kFormat},
        EveryCommandCase{"SYMMETRIZE", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"TEXT", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"UNITCELL", kWrongCount + kWrongCount + kWrongCount},
        EveryCommandCase{"VIEW", kWrongCount + kWrongCount}),
    [](const testing::TestParamInfo<EveryCommandCase>& info) { return info.param.command; });

// False is the signal to stop. The loop object itself can still be used afterwards, as the second
// line shows, and neither word prints anything.
TEST(CellScopeLoop, ExitAndQuitEndTheLoop)
{
    auto scene = ThreeTypes();
    CommandLoop loop(*scene);
    ConsoleCapture console;
    EXPECT_FALSE(loop.Execute("exit"));
    // Two letters are enough when they fit one command. In the first table "bo" is refused because
    // it fits both BOND and BOX.
    EXPECT_FALSE(loop.Execute("QU"));
    EXPECT_EQ(console.Screen(), "");
}

// Atoms at z = -0.5, -0.2, 0.1, 0.3, 0.6 in a cube of half-edge 1, cut normal along c.
TEST(CellScopeSlice, NarrowsAndNoSliceRestores)
{
    auto scene = ThreeTypes();
    // Raised from the 3 of ThreeTypes, so that the slice covers all five atoms placed below.
    scene->atomConfig.atomCount = 5;
    // The values lie at least 0.05 from the edges of both slabs used below, so float rounding
    // can't decide whether an atom is in or out.
    const float z[] = {-0.5f, -0.2f, 0.1f, 0.3f, 0.6f};
    // x and y are the same for all atoms, as a cut along c must sort them by z alone.
    for (std::size_t i = 0; i < 5; ++i) scene->positions[i] = {0.1f, -0.1f, z[i]};
    CommandLoop loop(*scene);
    ConsoleCapture console;
    // A cut coordinate runs from 0 to 1 over a cell that runs from -1 to 1, so 0.5 becomes 2 * 0.5
    // - 1 = 0. The width is split evenly to both sides: 0.25 each way.
    ASSERT_TRUE(loop.Execute("SLICE 0.5"));  // cut point 0.5: z0 = 0, slab -0.25..0.25
    // Just the entries of the five atoms are copied out for the comparison. Of the z values, -0.2
    // and 0.1 lie within -0.25 to 0.25.
    EXPECT_EQ((std::vector<bool>(scene->inSlice.begin(), scene->inSlice.begin() + 5)),
              (std::vector<bool>{false, true, true, false, false}));
    EXPECT_TRUE(scene->sliceOn);
    // The view is turned back.
    EXPECT_NEAR(scene->viewCell[2][2], 1.0f, 1e-6f);
    // The same conversion gives 2 * 0.65 - 1 = 0.3 for the new plane. CUT alone doesn't select
    // anything; the SLICE after it does.
    ASSERT_TRUE(loop.Execute("CUT 0.5 0.5 0.65 0 0 1"));  // z0 = 0.3: slab 0.05..0.55
    ASSERT_TRUE(loop.Execute("SLICE 0.5"));
    // The atom at 0.3 lies inside the new slab and yet stays out, because the first slice had
    // already removed it. A further SLICE works on the atoms still selected, so 0.1 is the one
    // atom in both slabs.
    EXPECT_EQ((std::vector<bool>(scene->inSlice.begin(), scene->inSlice.begin() + 5)),
              (std::vector<bool>{false, false, true, false, false}));
    // Selects all the atoms again, including those removed by the earlier of the two slices.
    ASSERT_TRUE(loop.Execute("NOSLICE"));
    EXPECT_FALSE(scene->sliceOn);
    EXPECT_EQ((std::vector<bool>(scene->inSlice.begin(), scene->inSlice.begin() + 5)),
              (std::vector<bool>(5, true)));
    EXPECT_EQ(console.Screen(), "");
}

// A slab across a: the cut normal (1, 0, 0) turns the view by -90 degrees about y first.
TEST(CellScopeSlice, AcrossTheFirstAxis)
{
    auto scene = ThreeTypes();
    scene->atomConfig.atomCount = 3;
    scene->positions[0] = {-0.6f, 0, 0};
    // This atom is near the plane in x but far out in y and z. If the slab still lay across c, its
    // z of -0.9 would drop it and the other two, with z = 0, would stay: the exact opposite of the
    // expected result.
    scene->positions[1] = {0.05f, 0.9f, -0.9f};
    scene->positions[2] = {0.6f, 0, 0};
    CommandLoop loop(*scene);
    ConsoleCapture console;
    // The point is the middle of the cell, so the plane passes through the origin, and the normal
    // along a makes x the distance that counts.
    ASSERT_TRUE(loop.Execute("CUT 0.5 0.5 0.5 1 0 0"));
    // A width of 0.2 keeps x from -0.1 to 0.1: 0.05 is inside, and -0.6 and 0.6 are outside.
    ASSERT_TRUE(loop.Execute("SLICE 0.2"));
    EXPECT_EQ((std::vector<bool>(scene->inSlice.begin(), scene->inSlice.begin() + 3)),
              (std::vector<bool>{false, true, false}));
}

}  // namespace
