// CellScope's symmetry operations from the suite's space-group table: records of the
// installed table, and malformed or oversized records, which are refused with the file,
// the record and the line named while the previous symmetry stays.
#include "tests/support/ConsoleCapture.h"
#include "viewer/CellScope.h"
#include "viewer/SymmetryOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Reads space-group records by number and setting into a SymmetryData and checks what was stored.
// Some tests use the table in the source tree; others write a temporary table, made of that
// table's leading sections and a record of their own, to try the limits. A failed read returns 1
// and must leave the earlier data alone, which the tests see from an operation count set
// beforehand. The last test goes through CommandLoop instead, which puts the symmetry into the
// scene and reports failure on the console.
const std::string kTable = std::string(HVZP_SOURCE_DIR) + "/Tables/spacegroups.dat";

// W(row, column) of operation i (from 1).
float W(const SymmetryData& s, int i, int row, int column)
{
    // The matrices are stored by column and the operations counted from 0, so both indices are
    // turned round here: W(s, 2, 0, 1) reads symOps[1].rotation[1][0].
    return s.symOps[static_cast<std::size_t>(i - 1)].rotation[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

TEST(CellScopeSymmetry, FaceCentredCubic225)
{
    SymmetryData s;
    std::string problem;
    ConsoleCapture console;
    // Fatal on failure, because the checks below index into what the read has filled in.
    ASSERT_EQ(ReadSymmetryOps(kTable, 225, 1, s, problem), 0) << problem;
    EXPECT_EQ(console.Screen(), " Reading symmetry data from " + kTable + "\n");
    EXPECT_EQ(s.centringCount, 4);
    EXPECT_EQ(s.centringVectors[1], (Vector3{0, 0.5f, 0.5f}));
    EXPECT_EQ(s.centringVectors[3], (Vector3{0.5f, 0.5f, 0}));
    EXPECT_EQ(s.symOpCount, 48);
    // Operation 2 is rotation 2, -x, -y, z.
    EXPECT_EQ(W(s, 2, 0, 0), -1.0f);
    EXPECT_EQ(W(s, 2, 1, 1), -1.0f);
    EXPECT_EQ(W(s, 2, 2, 2), 1.0f);
    EXPECT_EQ(W(s, 2, 0, 1), 0.0f);
    EXPECT_EQ(s.symOps[1].translation, (Vector3{0, 0, 0}));
    ASSERT_EQ(s.wyckoffSites.size(), 12u);
    // 192l: 192 / 4 centring vectors = 48 codes 1..48; 96j takes form 4, (0, y, z).
    EXPECT_EQ(s.wyckoffSites[0].multiplicity, 192);
    ASSERT_EQ(s.wyckoffSites[0].codes.size(), 48u);
    EXPECT_EQ(s.wyckoffSites[0].codes[47], 48);
    EXPECT_EQ(s.wyckoffSites[2].form, 4);
    EXPECT_EQ(s.wyckoffSites[2].formMatrix[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(s.wyckoffSites[2].formMatrix[1], (Vector3{0, 1, 0}));
}

TEST(CellScopeSymmetry, HexagonalRotationsComeFromTheirOwnSection)
{
    SymmetryData s;
    std::string problem;
    ConsoleCapture console;
    ASSERT_EQ(ReadSymmetryOps(kTable, 168, 1, s, problem), 0) << problem;
    EXPECT_EQ(s.symOpCount, 6);
    EXPECT_EQ(s.centringCount, 1);
    // Operation 2 is rotation 50: -y, x - y, z.
    EXPECT_EQ(W(s, 2, 0, 0), 0.0f);
    // This matrix is not symmetric, so it shows up rows and columns that have been swapped; the
    // diagonal operation checked for group 225 would look the same either way.
    EXPECT_EQ(W(s, 2, 0, 1), -1.0f);
    EXPECT_EQ(W(s, 2, 1, 0), 1.0f);
    EXPECT_EQ(W(s, 2, 1, 1), -1.0f);
}

TEST(CellScopeSymmetry, AnotherSettingOfTheSameGroupIsPassedOver)
{
    SymmetryData s;
    std::string problem;
    ConsoleCapture console;
    // Number and setting both have to match: the translation (1/4, 1/4, 0) expected below belongs
    // to setting 2.
    ASSERT_EQ(ReadSymmetryOps(kTable, 227, 2, s, problem), 0) << problem;
    EXPECT_EQ(s.symOps[1].translation, (Vector3{0.25f, 0.25f, 0}));
}

TEST(CellScopeSymmetry, MissingRecordOrFileKeepsThePrevious)
{
    SymmetryData s;
    // A marker for data from an earlier read; it must still be 5 after both failures.
    s.symOpCount = 5;
    std::string problem;
    ConsoleCapture console;
    // There are 230 space groups, so no record has this number. A record that is merely absent
    // leaves the problem text empty, unlike one that is malformed.
    EXPECT_EQ(ReadSymmetryOps(kTable, 231, 1, s, problem), 1);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(ReadSymmetryOps(kTable + ".none", 225, 1, s, problem), 1);
    EXPECT_EQ(s.symOpCount, 5);
}

// The installed table's sections before its first record, then the record under test.
std::string TableWith(const std::string& records, const std::string& sections = "")
{
    // Copying stops at the first line that starts with "spg", so the installed records are left
    // out, while the numbers a test record uses still refer to the real centring types, rotations
    // and forms.
    std::ifstream in(kTable);
    std::string text, line;
    while (std::getline(in, line) && line.rfind("spg", 0) != 0) text += line + "\n";
    if (!sections.empty()) {
        // In place of the primitive type's count and vector.
        const auto from = text.find("\n 1 ! P"), to = text.find("\n 2 ! A");
        // The replaced span starts at the line break before type 1 and stops just short of the one
        // before type 2. The new text therefore needs a leading line break and no final one.
        text.replace(from, to - from, "\n" + sections);
    }
    return text + records;
}

struct RecordCase {
    std::string name;
    std::string record;
    int status;
    std::string problem;        // a fragment of the problem line
    std::string sections = "";  // the table's sections changed
};

class CellScopeSymmetryRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(CellScopeSymmetryRecords, AreCheckedBeforeTheyAreStored)
{
    const RecordCase& c = GetParam();
    TempDirectory dir;
    dir.Write("spacegroups.dat", TableWith(c.record, c.sections));
    const std::string path = (dir / "spacegroups.dat").string();
    SymmetryData s;
    // Stands for the previous symmetry, which a refused record must not overwrite, not even in
    // part.
    s.symOpCount = 5;
    std::string problem;
    ConsoleCapture console;
    EXPECT_EQ(ReadSymmetryOps(path, 999, 1, s, problem), c.status);
    // The accepted cases end here: they check only that the record is read without complaint.
    if (c.status == 0) return;
    EXPECT_EQ(s.symOpCount, 5);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind(path + ", ", 0), 0u) << problem;
    // When a section has been changed, the fault lies ahead of the records, so there is no space
    // group to name, only the file.
    if (c.sections.empty()) {
        EXPECT_NE(problem.find("space group 999 setting 1, line "), std::string::npos) << problem;
    }
}

// After this line a record gives the centring type, the number of operations and the number of
// sites. Each operation is a rotation number and three translations. A site starts with its
// multiplicity and has its form third; its codes follow, as many as the multiplicity divided by
// the number of centring vectors.
const std::string kHead = "spg 999 1 X\n";

// The counts are tried one past their limits, such as 193 operations or 49 sites. In the valid
// case a record of setting 2 comes first and has to be skipped whole. A site of multiplicity 2
// under centring type 7 gets 0 codes by whole-number division, so the next line must not be taken
// for codes.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSymmetryRecords,
    testing::Values(
        RecordCase{"Valid", "spg 999 2 X\n 1 1 0\n 2 0 0 0\n" + kHead + " 1 1 0\n 1 0 0 0\n", 0, ""},
        RecordCase{"RotationBeyond72", kHead + " 1 1 0\n 73 0 0 0\n", 1, "the rotation 73 is outside 1..72"},
        RecordCase{"RotationZero", kHead + " 1 1 0\n 0 0 0 0\n", 1, "the rotation 0 is outside 1..72"},
        RecordCase{"TooManyOperations", kHead + " 1 193 0\n", 1, "operations 193 is outside 1..192"},
        RecordCase{"TooManySites", kHead + " 1 1 49\n 1 0 0 0\n", 1, "sites 49 is outside 0..48"},
        RecordCase{"CentringTypeEight", kHead + " 8 1 0\n 1 0 0 0\n", 1, "centring type 8 is outside 1..7"},
        RecordCase{"FormBeyond26", kHead + " 1 1 1\n 1 0 0 0\n 1 19 27 0 0 0\n 1\n", 1, "the form 27 is outside 0..26"},
        RecordCase{"TooManyCodes", kHead + " 1 1 1\n 1 0 0 0\n 193 19 1 0 0 0\n 1\n", 1,
                   "codes 193 is outside 0..192"},
        RecordCase{"TableEndsInTheOperations", kHead + " 1 2 0\n 1 0 0 0\n", 1, "the table ends before an operation"},
        RecordCase{"WordForANumber", kHead + " 1 1 0\n x 0 0 0\n", 1, "cannot read an operation"},
        RecordCase{"NotFiniteTranslation", kHead + " 1 1 0\n 1 nan 0 0\n", 1, "an operation"},
        RecordCase{"SiteBelowTheCentringReadsNoCodes",
                   kHead + " 7 1 1\n 1 0 0 0\n 2 19 1 0 0 0\nspg 999 3 X\n", 0, ""},
        RecordCase{"CodesOverTwoLines", kHead + " 1 1 1\n 1 0 0 0\n 4 19 1 0 0 0\n 1 2\n 3 4\n", 0, ""},
        RecordCase{"CentringCountFiveInTheHeader", kHead + " 1 1 0\n 1 0 0 0\n", 1,
                   "the centring count 5 is outside 1..4", " 5 ! P\n 0 0 0\n 0 0 0\n 0 0 0\n 0 0 0\n 0 0 0"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST(CellScopeSymmetry, CodesOverTwoLinesAreAllRead)
{
    TempDirectory dir;
    dir.Write("spacegroups.dat", TableWith(kHead + " 1 1 1\n 1 0 0 0\n 4 19 1 0 0 0\n 1 2\n 3 4\n"));
    SymmetryData s;
    std::string problem;
    ConsoleCapture console;
    ASSERT_EQ(ReadSymmetryOps((dir / "spacegroups.dat").string(), 999, 1, s, problem), 0) << problem;
    ASSERT_EQ(s.wyckoffSites.size(), 1u);
    // The case table checks only the status for this record; here the codes themselves show that
    // reading went on past the line break.
    EXPECT_EQ(s.wyckoffSites[0].codes, (std::vector<int>{1, 2, 3, 4}));
}

// SYMMETRIZE through the command loop, with the table's folder named by HVZP_TABLES.
TEST(CellScopeSymmetrize, StoresTransposesOrRefuses)
{
    ::setenv("HVZP_TABLES", (std::string(HVZP_SOURCE_DIR) + "/Tables").c_str(), 1);
    Scene scene;
    // The loop works on this scene, so the effect of each command can be read from it directly.
    CommandLoop loop(scene);
    {
        ConsoleCapture console;
        ASSERT_TRUE(loop.Execute("SYMMETRIZE 168 1 x"));
        EXPECT_EQ(console.Screen(), " Reading symmetry data from " + kTable + "\n");
    }
    EXPECT_TRUE(scene.symmetrizeOn);
    EXPECT_EQ(scene.symmetry.spgNumber, 168);
    // Read directly, this operation has -1 at row 0, column 1 and 1 at row 1, column 0; in the
    // scene the two have changed places.
    EXPECT_EQ(W(scene.symmetry, 2, 0, 1), 1.0f);  // rotation 50 transposed
    EXPECT_EQ(W(scene.symmetry, 2, 1, 0), -1.0f);
    {
        ConsoleCapture console;
        // Symmetry is switched off first, so that the flag checked below shows a refused command
        // does not switch it on.
        ASSERT_TRUE(loop.Execute("NOSYMMETRIZE"));
        // Execute returns true even though the record is missing; the failure appears only as the
        // error line on the console.
        ASSERT_TRUE(loop.Execute("SYMMETRIZE 231 1"));
        EXPECT_EQ(console.Screen(),
                  " Reading symmetry data from " + kTable + "\n Error: Can't read symmetry operations\n");
    }
    EXPECT_FALSE(scene.symmetrizeOn);
    // The data of group 168 outlives both the switching off and the failed read.
    EXPECT_EQ(scene.symmetry.spgNumber, 168);
    EXPECT_EQ(scene.symmetry.symOpCount, 6);
    ::unsetenv("HVZP_TABLES");
}

}  // namespace
