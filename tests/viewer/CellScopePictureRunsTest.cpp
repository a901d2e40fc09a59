// CellScope's loading and PLOT as a user runs them: the lines of OPEN, SPIN and HOPEN (spin
// types asked at the keyboard even inside a command file, refused files leaving the scene as
// it was), and pictures written to PNG files with a flat light, so that every pixel of a
// sphere or rod has its colour's exact RGB, checked against the perspective worked out here.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Returns the lines that follow the first one starting with the plot size text, so the expected
// lists leave out whatever CellScope prints while it starts. The text must stand at the very
// beginning of the line, with one leading space; the size lines printed later by PLOT begin with
// two spaces and so do not match. If the start line never appears the result is empty, which then
// fails against every expected list here.
std::vector<std::string> LinesAfterStart(const std::string& output)
{
    const std::vector<std::string> all = SplitLines(output);
    // Keeps counting past the end of the output when nothing matches, so start == all.size()
    // stands for "not found" in the return below.
    std::size_t start = 0;
    while (start < all.size() && all[start].rfind(" Current plot size is (cm) : ", 0) != 0) ++start;
    return start < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(start) + 1, all.end())
                              : std::vector<std::string>{};
}

// Runs the built program with the keyboard text as its input and the temporary directory as its
// working directory, so names such as two.cfg or pic.png are found and written there. The /png
// device is set through the environment, which keeps the runs independent of the user's own plot
// settings.
ProgramRun RunCellScope(const TempDirectory& dir, const std::string& keyboard)
{
    return RunBuiltProgram("CellScope", {}, keyboard, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
}

// Two atoms of two types, 2 A apart along x in a cube of half edge 5.
const std::string kTwo = MakeConfig({{1, 1}, {{0, 0, 0}, {0.4, 0, 0}}});
// The positions of kTwo with both atoms in one type. Read as spins for kTwo, the totals agree (2
// and 2) but spin type 1 has two members where atom type 1 has one, which is what the count check
// has to notice.
const std::string kOneType = MakeConfig({{2}, {{0, 0, 0}, {0.4, 0, 0}}});
// 1.5 is in units of the half edge, where the box ends at 1, so the second atom lies outside and
// the whole file has to be refused.
const std::string kOutside = MakeConfig({{1, 1}, {{0, 0, 0}, {1.5, 0, 0}}});
// The third type has no members, yet it counts as a type: two spins of three types. Against
// kOneType the number of spins fits, so only the number of types can cause the refusal.
const std::string kThreeSpinTypes = MakeConfig({{1, 1, 0}, {{0, 0, 1}, {0, 1, 0}}});
// Cutting 20 characters from the end leaves the row of atom 2 incomplete, so the reader fails
// after the header and the first atom have already been read.
const std::string kTruncated = kTwo.substr(0, kTwo.size() - 20);
// A centre with 31 ligands 2 A away (a spiral over the sphere).
std::string Crowded()
{
    // Starts with the centre only; the loop adds the ligand rows, which must come after it because
    // the rows are stored type by type (1, then 31).
    ConfigText c{{1, 31}, {{0, 0, 0}}};
    for (int k = 0; k < 31; ++k) {
        // The heights z run from 30/31 down to -30/31 in equal steps and never reach a pole, so
        // rho stays above zero. Since rho^2 + z^2 = 1, each ligand is exactly 0.4 half edges, or 2
        // A, from the centre. The turn of 2.399963 radians is the golden angle, which spreads the
        // points without lining them up.
        const double z = 1 - (2 * k + 1) / 31.0, rho = std::sqrt(1 - z * z), phi = 2.399963 * k;
        c.rows.push_back({0.4 * rho * std::cos(phi), 0.4 * rho * std::sin(phi), 0.4 * z});
    }
    return MakeConfig(c);
}
// Gives 1, 2, ..., n as bin contents. The caller passes the product of the grid sizes: 27 for 3 3
// 3 and 8 for 2 2 2.
std::vector<double> Values(int n)
{
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(k);
    return v;
}

// One session at the keyboard. The files are written first, then the keyboard text is fed in, and
// the output after the start must equal the lines one for one, prompts included. The name also
// becomes the name of the test, so it may hold letters, digits and underscores only.
struct LinesCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string keyboard;
    std::vector<std::string> lines;  // "%D" stands for the run's directory
};

class CellScopeLoads : public testing::TestWithParam<LinesCase> {};

TEST_P(CellScopeLoads, LinesAsWritten)
{
    const LinesCase& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    // The settings file makes every opened name a full one.
    dir.Write("CellScope.ini", dir.path().string() + "/\n");
    // Must come after the files and the settings file are written, since the program reads them
    // during this call.
    const ProgramRun run = RunCellScope(dir, c.keyboard);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> expected;
    // Takes each line by value because the directory is filled into the copy; the parameter itself
    // is const and stays as written.
    for (std::string line : c.lines) {
        // Searches again after each replacement, so a line may hold the marker more than once.
        for (std::size_t at = line.find("%D"); at != std::string::npos; at = line.find("%D"))
            line.replace(at, 2, dir.path().string());
        expected.push_back(line);
    }
    EXPECT_EQ(LinesAfterStart(run.output), expected) << run.output;
}

// The input is not echoed, so what a command prints follows the prompt on the same line: " > " and
// " Reading file" join to " >  Reading file". Several silent commands leave a row of prompts, as
// after PAGE, PRINT and MULTIPLE. Inside a command file the commands are echoed instead, each
// after its own prompt. With MULTIPLE 2 the first two plots share a file, closed after the second;
// the third opens a new one, which EXIT closes, and the size line is printed only when a file is
// opened.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeLoads,
    testing::Values(
        LinesCase{"OpenSummaryAndPlotChecks",
                  {{"two.cfg", kTwo}},
                  "OPEN two.cfg\nPLOT 0\nPLOT 1 2\nSPLOT\nEXIT\n",
                  {" >  Reading file: %D/two.cfg", " Configuration contains     2 atoms of  2 types.",
                   " >  Error: mgn<=0", " >  Error: Wrong number of arguments",
                   " >  Error: No Spin configuration to PLOT", " >  EXIT CellScope"}},
        LinesCase{"RowsOutsideTheBoxLoadNothing",
                  {{"out.cfg", kOutside}},
                  "OPEN out.cfg\nPLOT\nEXIT\n",
                  {" >  Reading file: %D/out.cfg", " >  Error: No Configuration to PLOT", " >  EXIT CellScope"}},
        LinesCase{"ATruncatedFileIsDroppedAndTheOldOneStays",
                  {{"two.cfg", kTwo}, {"bad.cfg", kTruncated}},
                  "OPEN two.cfg\nOPEN bad.cfg\nSPIN two.cfg\n1\n2\nSPLOT 0\nEXIT\n",
                  {" >  Reading file: %D/two.cfg", " Configuration contains     2 atoms of  2 types.",
                   " >  Reading file: %D/bad.cfg",
                   " Error reading file %D/bad.cfg, line 27: expected three coordinates of atom 2",
                   " >  Reading file: %D/two.cfg", " Configuration contains     2 spins of  2 types.",
                   " Atom type for spin type  1 >  Atom type for spin type  2 >  >  Error: mgn<=0",
                   " >  EXIT CellScope"}},
        LinesCase{"SpinTypesAreAskedAtTheKeyboardInsideACommandFile",
                  {{"two.cfg", kTwo}, {"s.com", "SPIN two.cfg\nOPEN two.cfg\nSPIN two.cfg\nSPLOT 0\n"}},
                  "@s\n2\n1\nEXIT\n",
                  {" >  > SPIN two.cfg", " Error: No atom configuration opened", " > OPEN two.cfg",
                   " Reading file: %D/two.cfg", " Configuration contains     2 atoms of  2 types.", " > SPIN two.cfg",
                   " Reading file: %D/two.cfg", " Configuration contains     2 spins of  2 types.",
                   " Atom type for spin type  1 >  Atom type for spin type  2 >  > SPLOT 0", " Error: mgn<=0",
                   " >  EXIT CellScope"}},
        LinesCase{"AnInvalidSpinTypeLeavesTheSpinsOut",
                  {{"two.cfg", kTwo}},
                  "OPEN two.cfg\nSPIN two.cfg\n1\n9\nSPLOT\nEXIT\n",
                  {" >  Reading file: %D/two.cfg", " Configuration contains     2 atoms of  2 types.",
                   " >  Reading file: %D/two.cfg", " Configuration contains     2 spins of  2 types.",
                   " Atom type for spin type  1 >  Atom type for spin type  2 >  Error: Atom type not valid",
                   " >  Error: No Spin configuration to PLOT", " >  EXIT CellScope"}},
        LinesCase{"CountsMustMatchAndMoreSpinTypesAreRefused",
                  {{"two.cfg", kTwo}, {"one.cfg", kOneType}, {"three.scfg", kThreeSpinTypes}},
                  "OPEN one.cfg\nSPIN three.scfg\nOPEN two.cfg\nSPIN one.cfg\n1\nSPLOT\nEXIT\n",
                  {" >  Reading file: %D/one.cfg", " Configuration contains     2 atoms of  1 types.",
                   " >  Reading file: %D/three.scfg", " Configuration contains     2 spins of  3 types.",
                   " Error: More spin types than atom types", " >  Reading file: %D/two.cfg",
                   " Configuration contains     2 atoms of  2 types.", " >  Reading file: %D/one.cfg",
                   " Configuration contains     2 spins of  1 types.",
                   " Atom type for spin type  1 >  Error: No. of atoms <> no. of spins",
                   " >  Error: No Spin configuration to PLOT", " >  EXIT CellScope"}},
        LinesCase{"MultipleSeriesWritesOneFileAfterTheLastPlot",
                  {{"two.cfg", kTwo}},
                  "OPEN two.cfg\nPAGE 5 5\nPRINT m.png/png\nMULTIPLE 2\nPLOT\nPLOT\nPLOT\nEXIT\n",
                  {" >  Reading file: %D/two.cfg", " Configuration contains     2 atoms of  2 types.",
                   " >  >  >  >  Plotting configuration: %D/two.cfg", " PLEASE WAIT...",
                   "  Current plot size is (cm) :  4.9927135 4.9927135", " Type:   1   2 ",
                   " >  Plotting configuration: %D/two.cfg", " PLEASE WAIT...", " Type:   1   2 ",
                   " Closing output to m.png", " >  Plotting configuration: %D/two.cfg", " PLEASE WAIT...",
                   "  Current plot size is (cm) :  4.9927135 4.9927135", " Type:   1   2 ",
                   " Closing output to m.png", " >  EXIT CellScope"}},
        LinesCase{"ThirtyLigandsAtMostWithOneWarning",
                  {{"c.cfg", Crowded()}},
                  "OPEN c.cfg\nPAGE 5 5\nPRINT p.png/png\nPOLYHEDRON 1 2 0 2.5 0 10\nPLOT\nEXIT\n",
                  {" >  Reading file: %D/c.cfg", " Configuration contains    32 atoms of  2 types.",
                   " >  >  >  >  Plotting configuration: %D/c.cfg", " PLEASE WAIT...",
                   "  Current plot size is (cm) :  4.9927135 4.9927135",
                   " Warning: more than 30 ligands at a centre; the first 30 are used", " Type:   1   2 ",
                   " Closing output to p.png", " >  EXIT CellScope"}},
        LinesCase{"HistogramSizesAndARefusedFlag",
                  {{"h.g3d", MakeHistogram(" 3 3 3", Values(27))}, {"f.g3d", MakeHistogram(" 2 2 2 5", Values(8))}},
                  "HOPEN f.g3d\nHCPLOT\nHOPEN h.g3d\nEXIT\n",
                  {" >  Reading file: %D/f.g3d", " 2 2 2 5",
                   " Error reading file %D/f.g3d: the grid flag is 5, not 0 or 1", " >  Error: No histogram to HCPLOT",
                   " >  Reading file: %D/h.g3d", " 3 3 3 1", " Histogram contains     2    2    4 bins",
                   " >  EXIT CellScope"}}),
    [](const auto& info) { return info.param.name; });

// ---- pictures

// The perspective of a cubic cell of half edge h seen along z with magnification 1: the eye,
// the screen depth and the window's half width, from the cell's half diagonal r.
struct Perspective {
    // The eye is on the z axis at +eye and the cell centre at zScreen. Lengths are measured in the
    // plane z = 0, halfway between them, and halfWindow is half the width of the window in that
    // plane.
    double eye, zScreen, halfWindow;
    explicit Perspective(double h)
    {
        // Half the space diagonal, the radius of the sphere around the cell. For h = 5 it is 8.66,
        // giving zScreen = -9.53 and eye = 9.53.
        const double r = h * std::sqrt(3.0);
        zScreen = -1.1 * r;
        eye = -zScreen;
        // The cone from the eye that touches the sphere of radius r cuts the plane z = 0 in a
        // circle of radius r * eye / sqrt(d^2 - r^2), with d = eye - zScreen = 2.2 r. The factor
        // 1.05 leaves a margin of 5 percent. For h = 5 the result is about 5.10, so the whole cell
        // fits whichever way it is turned.
        halfWindow = 1.05 * r * eye / std::sqrt((eye - zScreen) * (eye - zScreen) - r * r);
    }
    // A point of the view (x, y, z) in pixels of a picture whose viewport is 0.1..0.9 of it.
    void Pixel(const Picture& p, double x, double y, double z, double& px, double& py) const
    {
        // The scale is 1 at z = 0, 1/2 at the depth of the cell centre, and grows towards the eye.
        // The point must lie in front of the eye, z < eye. An atom 2 A right of the centre thus
        // appears 1 A right in the window, at (0.5 + 0.8 * 1 / 10.21) = 0.578 of the width.
        const double f = eye / (eye - z);
        px = (0.1 + 0.8 * (x * f + halfWindow) / (2 * halfWindow)) * p.width;
        // Picture rows count downwards while y in the view points up, hence 0.9 minus the share
        // instead of 0.1 plus it.
        py = (0.9 - 0.8 * (y * f + halfWindow) / (2 * halfWindow)) * p.height;
    }
    // The outline radius in pixels of a sphere of radius rho centred on the axis at depth z.
    double SphereRadius(const Picture& p, double rho, double z) const
    {
        // The outline comes from the tangent cone, not from the sphere's equator, so it is a
        // little larger than rho times the scale. With h = 5, rho = 2 and z = zScreen it is 9.53 *
        // 2 / sqrt(19.05^2 - 4) = 1.006 in the window, against 1 for the equator. It needs rho <
        // d, the eye being outside the sphere.
        const double d = eye - z;
        return eye * rho / std::sqrt(d * d - rho * rho) * 0.8 * p.width / (2 * halfWindow);
    }
};

// While the pixels are being counted cx and cy hold sums; only at the end do they become the mean
// position.
struct Blob {
    long count = 0;
    double cx = 0, cy = 0;
};

// The pixels of exactly this colour, their number and centre (pixel centres at +0.5).
Blob PixelsOf(const Picture& p, const unsigned char* rgb)
{
    // Relies on the flat light, which gives an object one single colour. The whole picture is
    // searched, so two objects of the same colour merge into one blob with its centre between
    // them.
    Blob b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* q = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
            if (q[0] == rgb[0] && q[1] == rgb[1] && q[2] == rgb[2]) ++b.count, b.cx += x + 0.5, b.cy += y + 0.5;
        }
    // Without a match the division would be 0/0; the centre then stays at 0, 0 and the count of 0
    // tells the caller.
    if (b.count > 0) b.cx /= b.count, b.cy /= b.count;
    return b;
}

const unsigned char* At(const Picture& p, double x, double y)
{
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3];
}

// One picture and what to look for in it. The commands are pasted between other input lines, so
// each one must end with a newline; the check gets the picture together with the perspective of a
// cell of half edge 5, which is the cell used in the configurations here.
struct PictureCase {
    std::string name;
    std::string config;
    std::string commands;  // between OPEN and the PLOT
    std::function<void(const Picture&, const Perspective&)> check;
};

class CellScopePictures : public testing::TestWithParam<PictureCase> {};

TEST_P(CellScopePictures, PixelsWhereThePerspectivePutsThem)
{
    const PictureCase& c = GetParam();
    TempDirectory dir;
    dir.Write("a.cfg", c.config);
    // PAGE makes the page square, as the square window needs, and LIGHT makes the shading flat.
    // The case's own commands come after them, and PRINT has to precede PLOT to send the picture
    // to the file.
    const ProgramRun run = RunCellScope(dir, "OPEN a.cfg\nPAGE 8 8\nLIGHT 1 1 1 0 0 0\n" + c.commands +
                                                 "PRINT pic.png/png\nPLOT\nEXIT\n");
    // Stops here on failure, as does the reading below: the checks index straight into the pixels
    // and would run outside an empty picture.
    ASSERT_EQ(run.status, 0) << run.output;
    Picture picture;
    ASSERT_TRUE(ReadPicture((dir / "pic.png").string(), picture)) << run.output;
    c.check(picture, Perspective(5));
}

const std::string kOne = MakeConfig({{1}, {{0, 0, 0}}});
// Atoms 1 and 2 near opposite faces: 0.5 A apart across the face, 9.5 A inside the cell.
const std::string kAcross = MakeConfig({{1, 1}, {{-0.95, 0, 0}, {0.95, 0, 0}}});

// Finds the sphere by its own colour, taken at the projected centre, so no colour has to be known
// beforehand. If nothing were drawn there, the background would be sampled and its far larger area
// would fail the count. The radius formula holds on the axis, so x and y should be 0.
void ExpectSphere(const Picture& p, const Perspective& v, double rho, double x, double y)
{
    double px = 0, py = 0;
    v.Pixel(p, x, y, v.zScreen, px, py);
    const Blob b = PixelsOf(p, At(p, px, py));
    const double radius = v.SphereRadius(p, rho, v.zScreen);
    // The tolerance is the circumference in pixels, meaning the edge may be off by about one pixel
    // all round.
    EXPECT_NEAR(static_cast<double>(b.count), M_PI * radius * radius, 2 * M_PI * radius);
    // The device places the viewport to a pixel or so.
    EXPECT_NEAR(b.cx, px, 1.5);
    EXPECT_NEAR(b.cy, py, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopePictures,
    testing::Values(
        PictureCase{"ASphereAtTheCentre", kOne, "NOBOX\nRADIUS 1 2\n",
                    [](const Picture& p, const Perspective& v) { ExpectSphere(p, v, 2, 0, 0); }},
        PictureCase{"ASphereOffAxisIsShiftedByThePerspective", MakeConfig({{1}, {{0.5, 0, 0}}}), "NOBOX\nRADIUS 1 1\n",
                    [](const Picture& p, const Perspective& v) {
                        // Off the axis the outline is not a circle; its centre of area lies
                        // near the projected centre, 2.5 A right of the axis.
                        double px = 0, py = 0;
                        // 0.5 of the half edge is 2.5 A, halved by the perspective to 1.25 in the
                        // window, so the centre is expected at 0.598 of the width.
                        v.Pixel(p, 2.5, 0, v.zScreen, px, py);
                        const Blob b = PixelsOf(p, At(p, px, py));
                        // Wider than in y because the outline is stretched along x, away from the
                        // axis, which moves its centre of area slightly outwards.
                        EXPECT_NEAR(b.cx, px, 2.0);
                        EXPECT_NEAR(b.cy, py, 1.5);
                    }},
        PictureCase{"NoAtomDrawsNoSphere", kOne, "NOBOX\nNOATOM 1\n",
                    [](const Picture& p, const Perspective& v) {
                        double px = 0, py = 0;
                        v.Pixel(p, 0, 0, v.zScreen, px, py);
                        // The background everywhere: the centre equals a corner of the viewport.
                        const Blob b = PixelsOf(p, At(p, px, py));
                        // The viewport covers 0.8 * 0.8 = 0.64 of the picture and 95 percent of
                        // that must have the colour found at the centre. Had a sphere been drawn,
                        // the sample would be its colour instead: even with radius 2 A that covers
                        // only about 2 percent.
                        EXPECT_GE(b.count, static_cast<long>(0.64 * p.width * p.height * 0.95));
                    }},
        PictureCase{"ABondBetweenTwoHiddenAtoms", kTwo, "NOBOX\nNOATOM 1 2\nBOND 1 2 0 3\n",
                    [](const Picture& p, const Perspective& v) {
                        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                        v.Pixel(p, 0, 0, v.zScreen, x1, y1);
                        v.Pixel(p, 2, 0, v.zScreen, x2, y2);
                        // Halfway between the hidden atoms, where only the rod can be. NOATOM
                        // takes away the spheres but must leave the atoms available as ends of
                        // bonds.
                        const unsigned char* rod = At(p, (x1 + x2) / 2, y1);
                        const Blob b = PixelsOf(p, rod);
                        // A rod of radius 0.1 and length 2: about 2 x 0.2 A in projection.
                        const double scale = v.SphereRadius(p, 1, v.zScreen);
                        // scale is the number of pixels per A at the depth of the cell centre, so
                        // 2 * 0.2 = 0.4 square A become 0.4 * scale^2 pixels. The 30 percent allow
                        // for the shape of the ends and for the near side of the rod looking
                        // larger.
                        EXPECT_NEAR(static_cast<double>(b.count), 0.4 * scale * scale, 0.4 * scale * scale * 0.3);
                        EXPECT_NEAR(b.cx, (x1 + x2) / 2, 1.5);
                        EXPECT_NEAR(b.cy, y1, 1.5);
                    }},
        PictureCase{"NoBondAcrossACellFace", kAcross, "NOBOX\nNOATOM 1 2\nBOND 1 2 0 3\n",
                    [](const Picture& p, const Perspective& v) {
                        double px = 0, py = 0;
                        v.Pixel(p, 0, 0, v.zScreen, px, py);
                        // The bond window 0 to 3 would accept the 0.5 A across the face but not
                        // the 9.5 A inside the cell. A rod drawn between the two atoms would run
                        // straight through this point and give its own small area instead of the
                        // background's.
                        const Blob b = PixelsOf(p, At(p, px, py));
                        EXPECT_GE(b.count, static_cast<long>(0.64 * p.width * p.height * 0.95));
                    }},
        PictureCase{"SliceHidesTheAtomOutsideIt", MakeConfig({{1, 1}, {{0, 0, 0}, {0.4, 0, 0.6}}}),
                    "NOBOX\nRADIUS 1 1\nRADIUS 2 1\nSLICE 1\n",
                    [](const Picture& p, const Perspective& v) {
                        // The slice keeps depths within 0.5 A of the cell centre: atom 1 only.
                        ExpectSphere(p, v, 1, 0, 0);
                        double px = 0, py = 0;
                        // Atom 2 is 0.6 * 5 = 3 A nearer to the eye than the cell centre, so its
                        // depth is zScreen + 3 and its scale 0.59, not 0.5. That puts it at 0.593
                        // of the width, clear of atom 1, whose outline ends near 0.54.
                        v.Pixel(p, 2, 0, v.zScreen + 3, px, py);
                        // The first pixel is in the margin outside the viewport, so it has the
                        // background colour.
                        const unsigned char* corner = &p.rgb[0];
                        const unsigned char* at = At(p, px, py);
                        EXPECT_TRUE(at[0] == corner[0] && at[1] == corner[1] && at[2] == corner[2]);
                    }},
        PictureCase{"UnitCellFoldsIntoTheLargerCell", kOne, "NOBOX\nRADIUS 1 1\nUNITCELL 2 1 1\n",
                    [](const Picture& p, const Perspective&) {
                        // Two cells along a: the atom at the origin appears twice, at the
                        // centres of the two halves; both spheres have the same colour.
                        const Perspective w(5);  // the window follows the larger cell
                        // Doubled along a, the cell has half edges 10, 5 and 5, so its half
                        // diagonal is sqrt(150) = 12.25. Perspective takes only a cubic cell,
                        // which is why its formulas are repeated here.
                        const double r = std::sqrt(100.0 + 25 + 25);
                        const double zs = -1.1 * r, eye = -zs;
                        // The distance from the eye to the cell centre is again 2.2 r, whose
                        // square is the 4.84 r^2 here.
                        const double half = 1.05 * r * eye / std::sqrt(4.84 * r * r - r * r);
                        const double scale = 0.8 * p.width / (2 * half);
                        const double left = (0.1 * p.width) + (-5 + half) * scale;
                        const double right = (0.1 * p.width) + (5 + half) * scale;
                        const double mid = p.height / 2.0;
                        const Blob b = PixelsOf(p, At(p, left, mid));
                        const unsigned char* other = At(p, right, mid);
                        const unsigned char* one = At(p, left, mid);
                        EXPECT_TRUE(other[0] == one[0] && other[1] == one[1] && other[2] == one[2]);
                        EXPECT_NEAR(b.cx, p.width / 2.0, 1.0);
                        (void)w;
                    }}),
    [](const auto& info) { return info.param.name; });

TEST(CellScopeLimitsStop, MoreAtomsThanTheViewerHoldsEndTheProgram)
{
    TempDirectory dir;
    // All atoms sit at the origin because only their number matters; the reading has to stop on
    // the count.
    dir.Write("big.cfg", MakeConfig({{30001}, std::vector<std::array<double, 3>>(30001, {0, 0, 0})}));
    const ProgramRun run = RunCellScope(dir, "OPEN big.cfg\nEXIT\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(" Error: MAXATOMS to small in ReadConfig"), std::string::npos) << run.output;
    // The closing line must be missing: the program has to end at OPEN itself, with status 1, and
    // not go on to read the EXIT that follows.
    EXPECT_EQ(run.output.find("EXIT CellScope"), std::string::npos) << run.output;
}

}  // namespace
