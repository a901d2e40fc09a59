// SpinAngles: the polar and azimuth bins of single spins about the frame's axes and others,
// and end to end the histograms and plot file of four spins whose bin centres, means and
// empty-bin values are worked out by hand, the output names, and bad answers.
#include "UsefulAnalyzeScfg/SpinAngles.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks spin directions at two levels. The rows below send one spin through SpinAngleOf and
// AngleBin and compare its two bin numbers. The program tests then write spin files to a temporary
// folder, run SpinAngles on typed or filed answers, and read its histograms and plot file back by
// line position. Bins count from 1, so an expected bin n appears in the output checks at index n -
// 1, and averages are made from bin centres, not from the spins themselves.
struct AngleRow {
    const char* name;
    std::array<float, 3> spin, axis;
    bool zAxis;
    float offsetDegrees;
    int polar, azimuth;  // bins of 50 each
};

class SpinAngleRows : public ::testing::TestWithParam<AngleRow> {};

TEST_P(SpinAngleRows, BinsOfASpin)
{
    const AngleRow& row = GetParam();
    AngleOptions o;
    o.axis = row.axis;
    o.zAxis = row.zAxis;
    // Offsets are held in radians, one per type. With a single entry, the index 0 passed to
    // SpinAngleOf is the only one that fits.
    o.offsets = {row.offsetDegrees * 3.1415927f / 180.0f};
    const SpinAngle a = SpinAngleOf(row.spin.data(), o, 0);
    // AngleBin takes a value from -1 to 1, which the cosine already is. For 50 bins, u = 0 gives
    // (0 + 1) x 25 = 25, bin 26, and the upper end u = 1 must stay in bin 50.
    EXPECT_EQ(AngleBin(a.u, 50), row.polar) << a.u;
    // Dividing by pi brings the azimuth to the same -1 to 1 range: pi/2 becomes 0.5, (0.5 + 1) x
    // 25 = 37.5, bin 38.
    EXPECT_EQ(AngleBin(a.phi / 3.1415927f, 50), row.azimuth) << a.phi;
}

// Spins of length 2 must land in the end bins like unit spins. The 45 degree rows show that a
// general axis ignores the offset: AxisXSpinZ stays at 90 degrees, bin 38, where subtracting 45
// would give bin 32.
INSTANTIATE_TEST_SUITE_P(
    Spins, SpinAngleRows,
    ::testing::Values(
        // Polar axis z: u = Sz, phi = atan2(Sy, Sx) - offset.
        AngleRow{"AlongX", {1, 0, 0}, {0, 0, 1}, true, 0, 26, 26},
        AngleRow{"AlongZ", {0, 0, 1}, {0, 0, 1}, true, 0, 50, 26},
        AngleRow{"AgainstZ", {0, 0, -1}, {0, 0, 1}, true, 0, 1, 26},
        AngleRow{"AlongY", {0, 1, 0}, {0, 0, 1}, true, 0, 26, 38},
        AngleRow{"AlongXOffset90", {1, 0, 0}, {0, 0, 1}, true, 90, 26, 13},
        // phi = pi + pi/2 is brought back to -pi/2.
        AngleRow{"AgainstXOffsetMinus90", {-1, 0, 0}, {0, 0, 1}, true, -90, 26, 13},
        AngleRow{"AgainstXTopBin", {-1, 0, 0}, {0, 0, 1}, true, 0, 26, 50},
        AngleRow{"LongerThanOneAgainstZ", {0, 0, -2}, {0, 0, 1}, true, 0, 1, 26},
        AngleRow{"LongerThanOneAlongZ", {0, 0, 2}, {0, 0, 1}, true, 0, 50, 26},
        AngleRow{"AxisMinusZ", {0, 1, 0}, {0, 0, -1}, true, 0, 26, 13},
        // A general axis x: u = Sx, phi = atan2(Sz, -Sy... ) without offset.
        AngleRow{"AxisXSpinZ", {0, 0, 1}, {1, 0, 0}, true, 45, 26, 38},
        AngleRow{"AxisXSpinY", {0, 1, 0}, {1, 0, 0}, true, 45, 26, 26},
        AngleRow{"AxisXSpinX", {1, 0, 0}, {1, 0, 0}, true, 0, 50, 26},
        // The frame's x axis as the polar direction.
        AngleRow{"XFlagAxisZSpinX", {1, 0, 0}, {0, 0, 1}, false, 0, 50, 26},
        AngleRow{"XFlagAxisZSpinY", {0, 1, 0}, {0, 0, 1}, false, 0, 26, 38},
        AngleRow{"XFlagAxisXSpinY", {0, 1, 0}, {1, 0, 0}, false, 0, 1, 26},
        AngleRow{"XFlagAxisXSpinZ", {0, 0, 1}, {1, 0, 0}, false, 0, 26, 38},
        AngleRow{"XFlagAxisXSpinX", {1, 0, 0}, {1, 0, 0}, false, 0, 26, 26}),
    [](const auto& info) { return std::string(info.param.name); });

// Type 1: (1, 0, 0), (0, 0, 1), (0, 0, -1), (0, 1, 0); type 2: (1, 0, 0).
void WriteFourSpins(const TempDirectory& dir, const std::string& name)
{
    TestAtoms t;
    t.box = CubicBox(5.0f);
    t.atomsOfType = {4, 1};
    // Spins take the place of coordinates, three numbers per atom, type by type: four triples for
    // type 1, then one for type 2.
    t.xyz = {1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, 0, 1, 0, 0};
    WriteTestAtoms(dir, name, t, "four spins");
}

// The index of the line that equals `text`, from `from` on.
std::size_t LineOf(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0)
{
    for (std::size_t k = from; k < lines.size(); ++k)
        if (lines[k] == text) return k;
    ADD_FAILURE() << "no line " << text;
    return lines.size();
}

TEST(SpinAnglesProgram, FourSpinsWithTheDefaults)
{
    TempDirectory dir;
    WriteFourSpins(dir, "four.scfg");
    // Blank answers take 50 x 50 bins, the z axis and offset 0; type 2 is offset by 90.
    const ProgramRun run = RunBuiltProgram("SpinAngles", {}, "four\n\n\n\n\n90\nres.txt\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // The answer res.txt loses its extension before the new ones are added, and the full listing
    // also rules out stray files.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"four.scfg", "res.sp1", "res.sp2", "res.spo"}));

    // Polar bins 26, 50, 1, 26 and azimuth bins 26, 26, 26, 38 (outer polar, inner azimuth).
    const std::vector<std::string> h1 = SplitLines(dir.Read("res.sp1"));
    ASSERT_EQ(h1.size(), 2500u);
    // One line is compared as text to fix the column layout; the loop below compares numbers only.
    EXPECT_EQ(h1[0], "  -0.17640E+03  -0.98000E+00   0.00000E+00");
    std::vector<double> expected(2500, 0);
    // The index is (polar - 1) x 50 + azimuth - 1, so the spin along x, in bins 26 and 26, is
    // entry 1275.
    expected[25 * 50 + 25] = 1;
    expected[49 * 50 + 25] = 1;
    expected[0 * 50 + 25] = 1;
    expected[25 * 50 + 37] = 1;
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 50; ++j)
            ExpectLineNumbers(h1[(i - 1) * 50 + j - 1], {(j - 0.5) * 7.2 - 180, (i - 0.5) / 25 - 1, expected[(i - 1) * 50 + j - 1]},
                      1e-4);
    const std::vector<std::string> h2 = SplitLines(dir.Read("res.sp2"));
    ASSERT_EQ(h2.size(), 2500u);
    // The offset of 90 moves type 2's spin along x to -90 degrees, azimuth bin 13, whose centre is
    // 12.5 x 7.2 - 180 = -90.
    ExpectLineNumbers(h2[25 * 50 + 12], {-90, 0.02, 1}, 1e-5);

    const std::vector<std::string> p = SplitLines(dir.Read("res.spo"));
    EXPECT_EQ(p[0], " TITLE");
    EXPECT_EQ(p[1].substr(0, 11), " four spins");
    EXPECT_EQ(p[2], " Spin distribution results");
    EXPECT_EQ(p[3], " z axis is   0.000000  0.000000  1.000000");
    EXPECT_EQ(p[4], " Spin cos(theta) distribution");
    EXPECT_EQ(p[5], " Type  1");
    // (0.02 + 0.98 - 0.98 + 0.02) / 4 and (2 x 0.0004 + 2 x 0.9604) / 4.
    const std::vector<double> m1 = LineNumbers(p[6].substr(p[6].find('=') + 1));
    EXPECT_NEAR(m1[0], 0.01, 1e-6);
    // The mean square follows the last equals sign of the line. Bin centres give 0.4804 where the
    // exact cosines would give 0.5.
    EXPECT_NEAR(LineNumbers(p[6].substr(p[6].rfind('=') + 1))[0], 0.4804, 1e-6);
    std::size_t k = LineOf(p, " CURVES");
    // Fifty points and two curves, one per type. The points start at k + 2, so bin n is on line k
    // + 1 + n.
    ExpectLineNumbers(p[k + 1], {50, 2}, 0);
    ExpectLineNumbers(p[k + 2], {-0.98, 1, 0}, 1e-5);
    ExpectLineNumbers(p[k + 2 + 25], {0.02, 2, 1}, 1e-5);
    // LineOf also tests the line it starts from, so the search has to begin one past the heading
    // just read.
    k = LineOf(p, " CURVES", k + 1);
    // Mean azimuth: bin 26 holds 3.6 and 90 (46.8); bin 50 3.6; empty bins -180; type 2 at -90.
    ExpectLineNumbers(p[k + 2 + 25], {0.02, 46.8, -90}, 1e-4);
    ExpectLineNumbers(p[k + 2 + 49], {0.98, 3.6, -180}, 1e-4);
    ExpectLineNumbers(p[k + 2 + 1], {-0.94, -180, -180}, 1e-4);
    k = LineOf(p, " CURVES", k + 1);
    // The third block holds mean squares, (12.96 + 8100) / 2 = 4056.48 for type 1, hence the wider
    // tolerance.
    ExpectLineNumbers(p[k + 2 + 25], {0.02, (3.6 * 3.6 + 8100) / 2, 8100}, 2e-3);
    // An empty bin has mean square 0, although its mean is written as -180.
    ExpectLineNumbers(p[k + 2 + 1], {-0.94, 0, 0}, 0);
    k = LineOf(p, " ENDGROUP", k);
    EXPECT_EQ(p[k + 1], " Spin phi distribution");
    // Offsets in radians: 0 and 1.5707964.
    ASSERT_NE(p[k + 4].find("phi offset is"), std::string::npos) << p[k + 4];
    // Each type has an offset line followed by a line of means, so type 1 is at k + 2 and k + 3,
    // and type 2 starts at k + 4.
    EXPECT_EQ(LineNumbers(p[k + 2].substr(p[k + 2].find(" is ") + 4))[0], 0.0);
    EXPECT_NEAR(LineNumbers(p[k + 4].substr(p[k + 4].find(" is ") + 4))[0], 1.5707964, 1e-6);
    // (3 x 3.6 + 90) / 4 = 25.2 and (3 x 12.96 + 8100) / 4.
    EXPECT_NEAR(LineNumbers(p[k + 3].substr(p[k + 3].find('=') + 1))[0], 25.2, 1e-4);
    EXPECT_NEAR(LineNumbers(p[k + 3].substr(p[k + 3].rfind('=') + 1))[0], 2034.72, 2e-3);
    // k is at the ENDGROUP of the cosine plots, so this finds the first block of the azimuth
    // group.
    k = LineOf(p, " CURVES", k);
    ExpectLineNumbers(p[k + 1], {50, 2}, 0);
    // The centres are worked out in single precision: 3.60001.
    ExpectLineNumbers(p[k + 2 + 25], {3.6, 3, 0}, 2e-5);
    ExpectLineNumbers(p[k + 2 + 37], {90, 1, 0}, 1e-5);
    ExpectLineNumbers(p[k + 2 + 12], {-90, 0, 1}, 1e-5);
    k = LineOf(p, " CURVES", k + 1);
    // Mean cosine of azimuth bin 26: (0.02 + 0.98 - 0.98) / 3; empty bins -1.
    ExpectLineNumbers(p[k + 2 + 25], {3.6, 0.02 / 3, -1}, 2e-5);
    ExpectLineNumbers(p[k + 2 + 37], {90, 0.02, -1}, 1e-5);
    k = LineOf(p, " CURVES", k + 1);
    ExpectLineNumbers(p[k + 2 + 25], {3.6, (0.0004 + 2 * 0.9604) / 3, 0}, 2e-5);
    EXPECT_EQ(p.back(), " ENDGROUP");
    // The last block is its heading, the size line, 50 points and the closing line, with nothing
    // after them.
    EXPECT_EQ(p.size(), k + 2 + 50 + 1);
}

TEST(SpinAnglesProgram, TenthTypeAndEmptyType)
{
    TempDirectory dir;
    TestAtoms t;
    t.box = CubicBox(5.0f);
    t.atomsOfType = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    // Nine spins for ten types, because the ninth type has none.
    for (int k = 0; k < 9; ++k) t.xyz.insert(t.xyz.end(), {0, 0, 1});
    WriteTestAtoms(dir, "ten.scfg", t, "ten types");
    // The answers come from a file, named on the command line without its extension. The axis has
    // length 3, and the ten blank lines answer the offsets, one for each type including the empty
    // one.
    dir.Write("answers.par", "ten\n2 2\n0 0 3\nT\n" + std::string(10, '\n') + "out\n");
    const ProgramRun second = RunBuiltProgram("SpinAngles", {"answers"}, "", dir.path());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(dir.Exists("out.sp10"));
    EXPECT_EQ(SplitLines(dir.Read("out.sp10")).size(), 4u);
    const std::vector<std::string> p = SplitLines(dir.Read("out.spo"));
    const std::size_t type9 = LineOf(p, " Type  9");
    // A type without spins reports a mean and mean square of 0, where dividing by its count would
    // give no number.
    EXPECT_EQ(LineNumbers(p[type9 + 1].substr(p[type9 + 1].find('=') + 1))[0], 0.0);
    EXPECT_EQ(LineNumbers(p[type9 + 1].substr(p[type9 + 1].rfind('=') + 1))[0], 0.0);
}

struct BadAnglesRow {
    const char* name;
    std::string answers;
    std::string message;
};

class BadAnglesRuns : public ::testing::TestWithParam<BadAnglesRow> {};

TEST_P(BadAnglesRuns, MessageAndNothingWritten)
{
    TempDirectory dir;
    WriteFourSpins(dir, "four.scfg");
    const ProgramRun run = RunBuiltProgram("SpinAngles", {}, GetParam().answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    // The input must be the only file left, so a failed run may not leave partial histograms
    // behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"four.scfg"});
}

// Each row stops at its bad answer, so the expected message has to come from that answer. The last
// row leaves bins, axis, flag and both offsets blank to reach the output name.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadAnglesRuns,
    ::testing::Values(
        BadAnglesRow{"MissingSpins", "missing\n", "Cannot open configuration file missing.scfg"},
        BadAnglesRow{"NoPolarBins", "four\n0 50\n", "The numbers of angle values must be 1 to 100"},
        BadAnglesRow{"TooManyAzimuthBins", "four\n50 101\n", "The numbers of angle values must be 1 to 100"},
        BadAnglesRow{"ZeroAxis", "four\n\n0 0 0\n", "The axis must be a finite vector other than 0"},
        BadAnglesRow{"WordForBins", "four\nfifty\n", "Cannot read the answer to \"No. of angle values"},
        BadAnglesRow{"OutputInNoFolder", "four\n\n\n\n\n\nnofolder/res\n", "Cannot open output file nofolder/res.sp1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
