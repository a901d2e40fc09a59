/*
 * Checks ReadCalibration on handwritten files of versions 0 to 3, comparing the filled
 * CalibrationParameters with values worked out from the text. ReadText writes a text, opens it on
 * a free unit and calls the reader, which fills the caller's record and closes the unit. Some
 * tests set fields beforehand to tell what the reader overwrites from what it leaves alone. Later
 * cases are made by editing or cutting the same base texts, so a change to a base text can shift
 * the expected values, the searched strings and the line numbers in the messages. The last test
 * runs a built program on a good and a cut file.
 */
#include "fileio_WIN/Calibration.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// Angles are converted with a 32-bit constant: compare with the exact value to float precision.
#define EXPECT_CLOSE(value, expected) EXPECT_NEAR((value), (expected), 4e-7 * std::fabs(expected) + 1e-12)

// Reads `text` as a calibration file into `p` and checks that the unit was closed.
void ReadText(const TempDirectory& dir, const std::string& text, CalibrationParameters& p)
{
    dir.Write("cal.prm", text);
    const int unit = FreeUnit();
    // A failure here leaves ReadText but not the calling test, which would then compare a record
    // that was not filled.
    ASSERT_EQ(OpenRead(unit, (dir / "cal.prm").string(), ""), 0);
    ReadCalibration(unit, p);
    EXPECT_FALSE(IsUnitOpen(unit)) << "the reader closes the unit";
}

// Version 3, first instrument, two angles, two detectors, two groups, mode 2. Values after
// those of a record on its last line are ignored, so lines carry notes.
const std::string kVexaV3 = R"(VEXA   CALIBRATION PARAMETERS V3   hand-made test file
1 2 3            I1, mode, I3
2 2 2            nA, nD, nG
1.5 90 180 45
1 11 12 13       record 4 over two lines
4 5 6 90 180 360 21 22 23 24 25 26
2.5 3.5 90 31 32 33
7 8 9 30 60 90 41 42 43 44 45 46
0.9 1.1 51 52
1 2 3 4 180 61 62 63 64 65
0.1 0.2 0.3 71 72 73
90 0.5 0.6 81 82 83
1000 4.096 0.001 2000 2.048 0.002 91 92 93 94 95 96
5 6 7
30 1.1 1.2 1 0 -1
60 2.1 2.2 0 1 0
10 170
10 20 30 40
11 21 31 41
3 1
0.1 0.2 0.3 2048
5 6
1 2 3 1024
7 8
2
2 1.5 3 2.5 4
1 9.5 10
)";

TEST(CalibrationV3, ReadsEveryRecordWithItsConversions)
{
    TempDirectory dir;
    CalibrationParameters p;
    ReadText(dir, kVexaV3, p);
    EXPECT_EQ(p.version, 3);
    EXPECT_EQ(p.instrument, "VEXA");
    EXPECT_EQ(p.i1, 1);
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.i3, 3);
    EXPECT_EQ(p.nA, 2);
    EXPECT_EQ(p.nD, 2);
    EXPECT_EQ(p.nG, 2);
    // Record 4 holds P0, the nA angles and P1, followed by one flag for each of these values. With
    // nA = 2 that is 1.5, 90, 180, 45 and the flags 1, 11, 12, 13, so the record runs on to a
    // second line.
    EXPECT_EQ(p.p0[0], 1.5f);
    EXPECT_CLOSE(p.a[0], kPi / 2);
    EXPECT_CLOSE(p.a[1], kPi);
    EXPECT_EQ(p.p1, 45.0f) << "P1 is converted for the second instrument only";
    // Group 1 has no Q and R in the file and gets 0. Group 2 has its own record of P0, Q and R,
    // here 2.5, 3.5 and 90, and R is the one converted to radians.
    EXPECT_EQ(p.q[0], 0.0f);
    EXPECT_EQ(p.r[0], 0.0f);
    EXPECT_EQ(p.p0[1], 2.5f);
    EXPECT_EQ(p.q[1], 3.5f);
    EXPECT_CLOSE(p.r[1], kPi / 2);
    EXPECT_EQ(p.g4[0], 4.0f);
    EXPECT_EQ(p.g5[0], 5.0f);
    EXPECT_EQ(p.g6[0], 6.0f);
    // Mode 2 converts G7, G8 and G9 alike: 90, 180 and 360 degrees become pi / 2, pi and 2 pi.
    EXPECT_CLOSE(p.g7[0], kPi / 2);
    EXPECT_CLOSE(p.g8[0], kPi);
    EXPECT_CLOSE(p.g9[0], 2 * kPi);
    EXPECT_EQ(p.g4[1], 7.0f);
    EXPECT_CLOSE(p.g7[1], kPi / 6);
    EXPECT_CLOSE(p.g8[1], kPi / 3);
    EXPECT_CLOSE(p.g9[1], kPi / 2);
    EXPECT_EQ(p.s1, 0.9f);
    EXPECT_EQ(p.s2, 1.1f);
    EXPECT_EQ(p.t[0], 1.0f);
    EXPECT_EQ(p.t[3], 4.0f);
    // T5 is the angle among the T values: 180 becomes pi, while T1 and T4 stay as written.
    EXPECT_CLOSE(p.t[4], kPi);
    EXPECT_EQ(p.u[2], 0.3f);
    EXPECT_CLOSE(p.v[0], kPi / 2);
    EXPECT_EQ(p.v[1], 0.5f);
    // W1, W4: thousandths of a degree; W3, W6: thousands of degrees; W2, W5: 2 pi / (w * 1000).
    EXPECT_CLOSE(p.w[0], kDegree);
    EXPECT_CLOSE(p.w[3], 2 * kDegree);
    EXPECT_CLOSE(p.w[2], kDegree);
    EXPECT_CLOSE(p.w[5], 2 * kDegree);
    EXPECT_CLOSE(p.w[1], 2 * kPi / 4096);
    EXPECT_CLOSE(p.w[4], 2 * kPi / 2048);
    EXPECT_EQ(p.w[1], 0.0015339808f) << "a W2 of 4.096 equals the older files' default";
    // X1 and X3 are scaled by 1e-6 and X2 is kept, so the record 5 6 7 gives 5e-6, 6 and 7e-6.
    EXPECT_CLOSE(p.x[0], 5e-6);
    EXPECT_EQ(p.x[1], 6.0f);
    EXPECT_CLOSE(p.x[2], 7e-6);
    EXPECT_CLOSE(p.d1[0], kPi / 6);
    EXPECT_CLOSE(p.d1[1], kPi / 3);
    EXPECT_EQ(p.d2[1], 2.1f);
    EXPECT_EQ(p.d3[0], 1.2f);
    // A detector's record holds D1, D2, D3, two flags and Z. In 30 1.1 1.2 1 0 -1 the last number
    // is therefore Z, and the 1 and 0 before it go to the flag table.
    EXPECT_EQ(p.z[0], -1);
    EXPECT_EQ(p.z[1], 0);
    EXPECT_EQ(p.y1, 10.0f);
    EXPECT_EQ(p.y2, 170.0f);
    // A detector's line holds one E1, E2 pair per angle: 10 20 30 40 is the pair 10, 20 for the
    // first angle and 30, 40 for the second.
    EXPECT_EQ(p.e1[0][0], 10);
    EXPECT_EQ(p.e2[0][0], 20);
    EXPECT_EQ(p.e1[0][1], 30);
    EXPECT_EQ(p.e2[0][1], 40);
    EXPECT_EQ(p.e2[1][1], 41);
    // An order m means m + 1 coefficients. Orders 3 and 1 give four C1 values and two C2 values
    // per detector, and the fourth C1 value is divided by 1024: 2048 becomes 2.
    EXPECT_EQ(p.m1, 3);
    EXPECT_EQ(p.m2, 1);
    EXPECT_EQ(p.c1[0][2], 0.3f);
    EXPECT_EQ(p.c1[0][3], 2.0f) << "C1(i,3) in units of 1/1024";
    EXPECT_EQ(p.c1[1][3], 1.0f);
    EXPECT_EQ(p.c2[0][1], 6.0f);
    EXPECT_EQ(p.c2[1][0], 7.0f);
    // A list starts with its length, followed by pairs of a value and a number: 2 1.5 3 2.5 4
    // holds the pairs 1.5, 3 and 2.5, 4.
    ASSERT_EQ(p.listCount, 2);
    ASSERT_EQ(p.lists.size(), 2u);
    ASSERT_EQ(p.lists[0].size(), 2u);
    EXPECT_EQ(p.lists[0][1].value, 2.5f);
    EXPECT_EQ(p.lists[0][1].number, 4);
    ASSERT_EQ(p.lists[1].size(), 1u);
    EXPECT_EQ(p.lists[1][0].value, 9.5f);
    EXPECT_EQ(p.lists[1][0].number, 10);
    // B1 and B2 are not in the file; they are set from the instrument, and B1 is different for the
    // second one.
    EXPECT_EQ(p.b1, 1.2763277f);
    EXPECT_EQ(p.b2, -200.0f);

    // U = 2 nD + nA + 1 = 7: detectors at 1 to 4, record 4 at 5 to 8, groups from 8 (P0 of
    // group 1 shares F(U+1) with record 4), then S, T, U, V, W from U + 9 nG = 25.
    const std::array<int, 81> flags = {1,  0,  0,  1,  11, 12, 13, 1,  0,  0,  21, 22, 23, 24, 25, 26, 31,
                                       32, 33, 41, 42, 43, 44, 45, 46, 51, 52, 61, 62, 63, 64, 65, 71, 72,
                                       73, 81, 82, 83, 91, 92, 93, 94, 95, 96};
    // The initializer gives the first 44 flags and the language sets the other 37 to 0, so this
    // comparison also catches a flag written beyond the last W.
    EXPECT_EQ(p.flags, flags);
}

TEST(CalibrationV3, ModeZeroKeepsTheGroupAnglesAndModeOneConvertsTwo)
{
    TempDirectory dir;
    for (const int mode : {0, 1}) {
        std::string text = kVexaV3;
        // The search text ends in a blank but five characters are replaced, so the blank stays.
        // The first match is the line with I1, mode and I3; later records also contain 1 2 3, so
        // the edit relies on that line coming first.
        text.replace(text.find("1 2 3 "), 5, "1 " + std::to_string(mode) + " 3");
        CalibrationParameters p;
        ReadText(dir, text, p);
        if (mode == 0) {
            // In mode 0 the group angles stay in degrees as written.
            EXPECT_EQ(p.g7[0], 90.0f);
            EXPECT_EQ(p.g8[0], 180.0f);
        } else {
            EXPECT_CLOSE(p.g7[0], kPi / 2);
            EXPECT_CLOSE(p.g8[0], kPi);
        }
        EXPECT_EQ(p.g9[0], 360.0f) << "mode " << mode;
    }
}

// The second instrument: angles in thousandths of a degree, P1 converted, one coefficient per
// detector (its orders are read but size nothing).
const std::string kT3x5V3 = R"(  T3X5TOF   CALIBRATION PARAMETERS V3
0 1 0
1 1 1
0.5 90000 45 1 2 3
4 5 6 90 180 360 7 8 9 10 11 12
1 1 0 0
0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0
0 0 0 0 0 0
1 1 1 1 1 1 0 0 0 0 0 0
0 1 0
10 1 1 0 0 0
0 180
100 200
7 9
0.75
0
)";

TEST(CalibrationV3, SecondInstrument)
{
    TempDirectory dir;
    CalibrationParameters p;
    ReadText(dir, kT3x5V3, p);
    EXPECT_EQ(p.version, 3);
    EXPECT_EQ(p.instrument, "T3X5");
    // 90000 thousandths of a degree are 90 degrees. P1 and the group angles are in whole degrees,
    // so 45 becomes pi / 4.
    EXPECT_CLOSE(p.a[0], kPi / 2);
    EXPECT_CLOSE(p.p1, kPi / 4);
    EXPECT_CLOSE(p.g7[0], kPi / 2);
    EXPECT_CLOSE(p.g8[0], kPi);
    EXPECT_EQ(p.g9[0], 360.0f);
    // The W record is six ones: W1 becomes a thousandth of a degree and W2 becomes 2 pi / 1000.
    EXPECT_CLOSE(p.w[0], kDegree / 1000);
    EXPECT_CLOSE(p.w[1], 2 * kPi / 1000);
    EXPECT_CLOSE(p.d1[0], kPi / 18);
    // An order of 7 is accepted here, although 6 stops the reader for the first instrument,
    // because this instrument has a single coefficient per detector whatever its orders.
    EXPECT_EQ(p.m1, 7);
    EXPECT_EQ(p.c1[0][0], 0.75f);
    EXPECT_EQ(p.listCount, 0);
    EXPECT_EQ(p.b1, 1.0892675f);
    EXPECT_EQ(p.b2, -200.0f);
}

TEST(CalibrationV3, AnotherInstrumentReadsOnlyTheCommonPartsAndKeepsItsConstants)
{
    TempDirectory dir;
    std::string text = kT3x5V3;
    text.replace(0, text.find("CALIBRATION"), "HRPD ");
    // The erased text is nine characters long: four for the orders line and five for the
    // coefficient line, newlines included. The reader must then find the list count straight after
    // the E1 and E2 line.
    text.erase(text.find("7 9\n0.75\n"), 9);  // no coefficient records
    CalibrationParameters p;
    // Preset values that differ from both known instruments' constants show that B1 and B2 are not
    // written.
    p.b1 = 3.0f;
    p.b2 = 4.0f;
    ReadText(dir, text, p);
    EXPECT_EQ(p.instrument, "HRPD");
    EXPECT_CLOSE(p.a[0], 90000 * kDegree) << "no thousandths for other instruments";
    EXPECT_EQ(p.b1, 3.0f);
    EXPECT_EQ(p.b2, 4.0f);
}

// Uses the largest counts, 3 angles, 20 detectors and 2 groups, which the reader must still
// accept. U is then 2 * 20 + 3 + 1 = 44, the groups end at F(62), and the 19 flags of S, T, U, V
// and W fill F(63) to F(81), the end of the table. The flag values differ from one another, so a
// misplaced one shows up.
TEST(CalibrationV3, AFullTableUsesEveryFlag)
{
    TempDirectory dir;
    std::ostringstream text;
    text << "VEXA CALIBRATION PARAMETERS V3\n1 0 0\n3 20 2\n";
    text << "0 1 2 3 4 100 101 102 103 104\n";              // F(U+1) = F(45), F(41..44)
    text << "0 0 0 0 0 0 200 201 202 203 204 205\n";        // F(48..53)
    text << "0 0 0 300 301 302\n0 0 0 0 0 0 303 304 305 306 307 308\n";
    text << "0 0 400 401\n0 0 0 0 0 500 501 502 503 504\n0 0 0 600 601 602\n0 0 0 700 701 702\n";
    text << "1 1 1 1 1 1 800 801 802 803 804 805\n0 0 0\n";
    // Detector i gives the flags i and 20 + i. The first goes to F(i) and the second to F(nD + i),
    // so F(1) to F(40) must hold their own index.
    for (int i = 1; i <= 20; ++i) text << i << " 0 0 " << i << " " << 20 + i << " 0\n";
    text << "0 180\n";
    // With three angles a detector's line holds three pairs, which makes the 6 checked below the
    // E2 of the third angle.
    for (int i = 1; i <= 20; ++i) text << "1 2 3 4 5 6\n";
    text << "0 0\n";
    // Orders of 0 still take one coefficient each, so every detector has one line for C1 and one
    // for C2.
    for (int i = 1; i <= 20; ++i) text << "1\n2\n";
    text << "0\n";
    CalibrationParameters p;
    ReadText(dir, text.str(), p);
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(p.Flag(i), i) << i;
    EXPECT_EQ(p.Flag(41), 101);
    EXPECT_EQ(p.Flag(44), 104);
    EXPECT_EQ(p.Flag(45), 100);
    EXPECT_EQ(p.Flag(48), 200);
    EXPECT_EQ(p.Flag(54), 300);
    EXPECT_EQ(p.Flag(62), 308);
    EXPECT_EQ(p.Flag(63), 400);
    EXPECT_EQ(p.Flag(69), 504);
    EXPECT_EQ(p.Flag(70), 600);
    EXPECT_EQ(p.Flag(75), 702);
    EXPECT_EQ(p.Flag(76), 800);
    EXPECT_EQ(p.Flag(81), 805);
    EXPECT_EQ(p.e2[19][2], 6);
}

// Version 2: no U, V, W or Y records.
const std::string kV2 = R"(CALIBRATION PARAMETERS V2
1 1 0
2 1 2
1 90 90 10 1 2 3 4
4 5 6 90 90 90 0 0 0 0 0 0
2 3 90 0 0 0
1 2 3 90 90 90 0 0 0 0 0 0
1 1 0 0
0 0 0 0 90 0 0 0 0 0
1 2 3
45 1 1 1 1 7
5 6 7 8
3 0
0 0 0 512
9
1
1 2.5 3
)";

TEST(CalibrationOlder, VersionTwo)
{
    TempDirectory dir;
    CalibrationParameters p;
    ReadText(dir, kV2, p);
    EXPECT_EQ(p.version, 2);
    EXPECT_EQ(p.instrument, "VEXA");
    EXPECT_CLOSE(p.a[1], kPi / 2);
    EXPECT_EQ(p.p1, 10.0f);
    EXPECT_CLOSE(p.r[1], kPi / 2);
    EXPECT_CLOSE(p.g7[1], kPi / 2);
    // The file's mode is 1, which converts G7 and G8 but leaves G9 at 90 degrees.
    EXPECT_EQ(p.g9[1], 90.0f);
    EXPECT_CLOSE(p.t[4], kPi / 2);
    EXPECT_CLOSE(p.x[0], 1e-6);
    EXPECT_CLOSE(p.x[2], 3e-6);
    EXPECT_CLOSE(p.d1[0], kPi / 4);
    EXPECT_EQ(p.z[0], 7);
    // Version 2 scales the fourth C1 value as version 3 does: 512 / 1024 = 0.5.
    EXPECT_EQ(p.c1[0][3], 0.5f);
    EXPECT_EQ(p.c2[0][0], 9.0f);
    ASSERT_EQ(p.lists.size(), 1u);
    EXPECT_EQ(p.lists[0][0].value, 2.5f);
    // Defaults of what version 2 lacks.
    EXPECT_EQ(p.u, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(p.v, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(p.w, (std::array<float, 6>{0, 0.0015339808f, 0, 0, 1.0f, 0}));
    EXPECT_EQ(p.y1, 0.0f);
    EXPECT_EQ(p.y2, 180.0f);
    EXPECT_EQ(p.b1, 1.2763277f);
}

const std::string kV1 = R"(CALIBRATION PARAMETERS
2 2
1 90 45 10 1 2 3 4
4 5 6 11 12 13
2 3
7 8 9 14 15 16
1 2 3
30 1 1 1 0
60 2 2 0 0
1 2 3 4
5 6 7 8
3 1
1 2 3 1024
5 6
1 2 3 4096
7 8
)";

TEST(CalibrationOlder, VersionOne)
{
    TempDirectory dir;
    CalibrationParameters p;
    p.listCount = 5;  // version 1 has no lists and leaves them alone
    // The file has no mode, so a preset 2 shows that the reader itself stores 0.
    p.mode = 2;
    ReadText(dir, kV1, p);
    EXPECT_EQ(p.version, 1);
    EXPECT_EQ(p.instrument, "VEXA");
    // The counts line holds nA and nD alone; the number of groups is fixed at 2 in this version.
    EXPECT_EQ(p.nG, 2);
    EXPECT_EQ(p.i1, 1);
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.i3, 0);
    EXPECT_CLOSE(p.a[0], kPi / 2);
    EXPECT_CLOSE(p.a[1], kPi / 4);
    EXPECT_EQ(p.p1, 10.0f);
    EXPECT_EQ(p.g6[0], 6.0f);
    EXPECT_EQ(p.p0[1], 2.0f);
    EXPECT_EQ(p.q[1], 3.0f);
    // The record of group 2 is 2 3, P0 and Q without R, so R is 0.
    EXPECT_EQ(p.r[1], 0.0f);
    EXPECT_EQ(p.g4[1], 7.0f);
    EXPECT_EQ(p.g7, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(p.s1, 1.0f);
    EXPECT_EQ(p.s2, 1.0f);
    EXPECT_EQ(p.t, (std::array<float, 5>{0, 0, 0, 0, 0}));
    EXPECT_CLOSE(p.x[0], 1e-6);
    EXPECT_EQ(p.x[1], 2.0f);
    EXPECT_CLOSE(p.d1[1], kPi / 3);
    // The detector records have no Z column. Detector 1, with the flags 1 0, gets -1, and detector
    // 2, with 0 0, gets 0.
    EXPECT_EQ(p.z[0], -1);
    EXPECT_EQ(p.z[1], 0);
    EXPECT_EQ(p.c1[0][3], 1024.0f) << "version 1 keeps C1(i,3) as written";
    EXPECT_EQ(p.c1[1][3], 4096.0f);
    EXPECT_EQ(p.c2[1][1], 8.0f);
    EXPECT_EQ(p.listCount, 5);
    EXPECT_EQ(p.y2, 180.0f);
    // U = 7: record 4 at F(8) and F(5..7), the group records at F(11..13) and F(20..22).
    EXPECT_EQ(p.Flag(1), 1);
    EXPECT_EQ(p.Flag(8), 1);
    EXPECT_EQ(p.Flag(5), 2);
    EXPECT_EQ(p.Flag(7), 4);
    EXPECT_EQ(p.Flag(11), 11);
    EXPECT_EQ(p.Flag(13), 13);
    EXPECT_EQ(p.Flag(20), 14);
    EXPECT_EQ(p.Flag(22), 16);
}

std::string VersionZeroFile()
{
    std::ostringstream text;
    // The first record holds P0, one angle, P1 and their three flags, and the second holds G4 to
    // G6 with theirs. The counts are not in the file.
    text << "1.5 60 10 1 2 3\n4 5 6 7 8 9\n";
    // The comparisons print as 1 or 0: detector 1 has its first flag set, detector 2 its second,
    // and the rest have neither.
    for (int i = 1; i <= 12; ++i) text << 5 * i << " " << i << " " << -i << " " << (i == 1) << " " << (i == 2) << "\n";
    for (int i = 1; i <= 12; ++i) text << i << " " << 10 * i << " " << 20 * i << " " << 30 * i << "\n";
    text << "1 0\n";
    // The orders 1 and 0 call for two C1 values and one C2 value, so each detector takes the line
    // with i and 1 and then the line with 0.
    for (int i = 1; i <= 12; ++i) text << i << " 1\n0\n";
    return text.str();
}

TEST(CalibrationOlder, VersionZeroHasNoHeaderLine)
{
    TempDirectory dir;
    CalibrationParameters p;
    ReadText(dir, VersionZeroFile(), p);
    EXPECT_EQ(p.version, 0);
    EXPECT_EQ(p.instrument, "VEXA");
    EXPECT_EQ(p.nA, 2);
    EXPECT_EQ(p.nD, 12);
    EXPECT_EQ(p.nG, 1);
    // P0 comes from the very first line, so the reader must use the line it examined for a header
    // as data too.
    EXPECT_EQ(p.p0[0], 1.5f);
    // The angle in the file is the second one. The first is 0 and its flag F(25) stays 0.
    EXPECT_EQ(p.a[0], 0.0f);
    EXPECT_CLOSE(p.a[1], kPi / 3);
    EXPECT_EQ(p.p1, 10.0f);
    EXPECT_EQ(p.q[0], 1.0f);
    EXPECT_EQ(p.x, (std::array<float, 3>{0, 1, 0}));
    EXPECT_CLOSE(p.d1[11], 60 * kDegree);
    EXPECT_EQ(p.d3[11], -12.0f);
    // Z follows from the flags: detectors 1 and 2 have one flag set each and get -1, detector 3
    // has none and gets 0.
    EXPECT_EQ(p.z[0], -1);
    EXPECT_EQ(p.z[1], -1);
    EXPECT_EQ(p.z[2], 0);
    EXPECT_EQ(p.e2[11][1], 360);
    EXPECT_EQ(p.c1[11][0], 12.0f);
    // U = 27: F(28) from the first record, A's flags at F(26), F(27), the group at F(31..33).
    EXPECT_EQ(p.Flag(28), 1);
    EXPECT_EQ(p.Flag(25), 0);
    EXPECT_EQ(p.Flag(26), 2);
    EXPECT_EQ(p.Flag(27), 3);
    EXPECT_EQ(p.Flag(31), 7);
    EXPECT_EQ(p.Flag(33), 9);
    EXPECT_EQ(p.Flag(1), 1);
    // The second flag of detector 2 is at F(nD + 2) = F(14).
    EXPECT_EQ(p.Flag(14), 1);
    EXPECT_EQ(p.w[4], 1.0f);
}

struct FirstLineCase {
    std::string name;
    std::string firstLine;
    // The pointer refers to a string at namespace scope, which outlives the test cases.
    const std::string* body;  // the file after its first line
    int version;
    std::string instrument;
};

void PrintTo(const FirstLineCase& c, std::ostream* os) { *os << c.name; }

// For a text without a newline, find gives npos, adding 1 wraps to 0 and the whole text is
// returned.
std::string After(const std::string& text) { return text.substr(text.find('\n') + 1); }

// These strings must stay below the texts they are cut from, because namespace-scope objects in
// one source file are initialized in the order of their definitions.
const std::string kV3Body = After(kVexaV3);
const std::string kV2Body = After(kV2);
const std::string kV1Body = After(kV1);

class CalibrationFirstLine : public testing::TestWithParam<FirstLineCase> {};

TEST_P(CalibrationFirstLine, DecidesVersionAndInstrument)
{
    TempDirectory dir;
    CalibrationParameters p;
    ReadText(dir, GetParam().firstLine + "\n" + *GetParam().body, p);
    EXPECT_EQ(p.version, GetParam().version);
    EXPECT_EQ(p.instrument, GetParam().instrument);
}

// The body has to fit the version that the first line leads to, or the reader would stop on its
// records. Versions 1 and 2 give VEXA even where the line starts with T3X5. A line with V3 but
// without the word PARAMETERS is read as version 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationFirstLine,
    testing::Values(FirstLineCase{"Current", "VEXA CALIBRATION PARAMETERS V3", &kV3Body, 3, "VEXA"},
                    FirstLineCase{"LongWordCutToFour", "VEXATOF CALIBRATION PARAMETERS V3", &kV3Body, 3, "VEXA"},
                    FirstLineCase{"LeftAdjusted", "     VEXA   CALIBRATION PARAMETERS V3", &kV3Body, 3, "VEXA"},
                    FirstLineCase{"VersionTwo", "CALIBRATION PARAMETERS V2", &kV2Body, 2, "VEXA"},
                    FirstLineCase{"TitleMentioningV2", "T3X5 run of V2 sample", &kV2Body, 2, "VEXA"},
                    FirstLineCase{"V3WithoutItsWords", "T3X5 CALIBRATION V3", &kV1Body, 1, "VEXA"},
                    FirstLineCase{"VersionOne", "calibration CALIBRATION", &kV1Body, 1, "VEXA"}),
    [](const testing::TestParamInfo<FirstLineCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- malformed files

struct BrokenCase {
    std::string name;
    std::string text;
    std::string message;  // NAME stands for the file's path
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Replaces the first match alone. If the searched text is absent, replace throws
// std::out_of_range, so a case that no longer fits its base text fails loudly.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Keeps the newline of the last line kept. The text must have at least that many lines: past its
// end, find gives npos and the position wraps to 0.
std::string FirstLines(const std::string& text, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

class CalibrationBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(CalibrationBroken, StopsWithAMessageNamingTheFileAndLine)
{
    TempDirectory dir;
    CalibrationParameters p;
    const StopResult stop = CaptureStop(dir, [&] { ReadText(dir, GetParam().text, p); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_NE(stop.status, 0);
    std::string message = GetParam().message;
    // The path is known once the temporary directory exists, so it is put into the message here
    // and not in the table of cases.
    message.replace(message.find("NAME"), 4, (dir / "cal.prm").string());
    EXPECT_EQ(stop.output, " " + message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationBroken,
    testing::Values(
        BrokenCase{"Empty", "", "Error reading calibration file: NAME ends after line 0 (the first line)"},
        BrokenCase{"EndsInsideTheDetectors", FirstLines(kVexaV3, 15),
                   "Error reading calibration file: NAME ends after line 15 (the record of detector 2)"},
        BrokenCase{"EndsInsideARecord", FirstLines(kVexaV3, 4),
                   "Error reading calibration file: NAME ends after line 4 (record 4)"},
        BrokenCase{"GarbageNumber", Replaced(kVexaV3, "0.9 1.1", "0.9 abc"),
                   "Error reading calibration file: line 9 of NAME: cannot read 'abc' as a number (S1, S2)"},
        BrokenCase{"RealForAnInteger", Replaced(kVexaV3, "30 1.1 1.2 1 0 -1", "30 1.1 1.2 1.5 0 -1"),
                   "Error reading calibration file: line 15 of NAME: cannot read '1.5' as a whole number (the "
                   "record of detector 1)"},
        BrokenCase{"GarbageInAList", Replaced(kVexaV3, "1 9.5 10", "1 9.5 ten"),
                   "Error reading calibration file: line 27 of NAME: cannot read 'ten' as a whole number (list 2)"},
        BrokenCase{"TooManyDetectors", Replaced(kVexaV3, "2 2 2 ", "2 21 2"),
                   "Calibration file NAME, line 3: the number of detectors nD 21 exceeds the reader's table of 20"},
        BrokenCase{"TooManyAngles", Replaced(kV1, "2 2", "4 2"),
                   "Calibration file NAME, line 2: the number of angles nA 4 exceeds the reader's table of 3"},
        BrokenCase{"TooManyGroups", Replaced(kVexaV3, "2 2 2 ", "2 2 3"),
                   "Calibration file NAME, line 3: the number of groups nG 3 exceeds the reader's table of 2"},
        BrokenCase{"NegativeCount", Replaced(kVexaV3, "2 2 2 ", "-1 2 2"),
                   "Calibration file NAME, line 3: the number of angles nA -1 is negative"},
        BrokenCase{"OrderTooHigh", Replaced(kVexaV3, "3 1\n", "6 1\n"),
                   "Calibration file NAME, line 20: the order m1 6 exceeds the reader's table of 5"},
        BrokenCase{"TooManyLists", Replaced(kVexaV3, "\n2\n2 1.5", "\n82\n2 1.5"),
                   "Calibration file NAME, line 25: the number of lists L 82 exceeds the reader's table of 81"},
        BrokenCase{"ListTooLong", Replaced(kVexaV3, "1 9.5 10", "82 9.5 10"),
                   "Calibration file NAME, line 27: the length of list 2 82 exceeds the reader's table of 81"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(CalibrationProgram, TheProgramRecordIsFilledAndAStopEndsTheProgram)
{
    TempDirectory dir;
    dir.Write("good.prm", kT3x5V3);
    const ProgramRun good = RunBuiltProgram("DataFormatProbe", {"calibration", "good.prm"}, "", dir.path());
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.output, " version 3 instrument T3X5 detectors 1\n");

    // Six lines end just after the S record, so T1 to T5 is the first record not found.
    dir.Write("bad.prm", FirstLines(kT3x5V3, 6));
    const ProgramRun bad = RunBuiltProgram("DataFormatProbe", {"calibration", "bad.prm"}, "", dir.path());
    EXPECT_EQ(bad.status, 1);
    // The program runs inside the temporary directory and is given a relative name, so the message
    // shows bad.prm without a path. The ENTER prompt after it does not occur in the output that
    // CaptureStop collects.
    EXPECT_EQ(bad.output, " Error reading calibration file: bad.prm ends after line 6 (T1 to T5)\n Press ENTER to exit\n");
}

}  // namespace
