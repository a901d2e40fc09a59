/*
 * Tests how a space group record is read from the table file, how a Wyckoff label is turned into a
 * position index and coordinates, and how cell transformations are computed. The reading tests
 * point HVZP_TABLES at the fixture folder or at a temporary, sometimes damaged, copy, then compare
 * the filled SpaceGroup and the captured console text. Failures that end the program run inside
 * ProgramEndStatus, which hands the status back as a value to check. The label tests use groups
 * built in memory, and the transformation tests compare with matrix identities, values worked out
 * by hand and a reference in double precision.
 */
#include "config/SpaceGroup.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

const std::string kFixtureTable = std::string(HVZP_FIXTURES) + "/config/spacegroups.dat";

// Points HVZP_TABLES at a directory for one test and puts the old value back afterwards.
class TablesDirectory {
public:
    // A null pointer means the variable is to be undefined for the test, which differs from
    // defining it as an empty string.
    explicit TablesDirectory(const std::string* value)
    {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv("HVZP_TABLES")) old_ = old, hadOld_ = true;
        if (value) setenv("HVZP_TABLES", value->c_str(), 1);
        else unsetenv("HVZP_TABLES");
    }
    ~TablesDirectory()
    {
        // An undefined variable is removed again instead of being set to an empty string, so later
        // tests see the environment as it was before.
        if (hadOld_) setenv("HVZP_TABLES", old_.c_str(), 1);
        else unsetenv("HVZP_TABLES");
    }

private:
    std::string old_;
    // Tells a variable that was defined but empty from one that was not defined; old_ is empty in
    // both cases.
    bool hadOld_ = false;
};

// A directory holding a copy of the fixture table, with extra text appended.
struct TableCopy {
    TempDirectory directory;
    std::string prefix;
    explicit TableCopy(const std::string& appended = "")
    {
        // The extra text goes behind the complete fixture, so the header tables and the existing
        // records stay readable and a test can add a record of its own.
        directory.Write("spacegroups.dat", ReadWholeFile(kFixtureTable) + appended);
        // Ends in a slash, so tests can use it as the variable's value and also put the file name
        // straight behind it when they build an expected message.
        prefix = directory.path().string() + "/";
    }
};

Matrix3 Rows(std::array<float, 9> rows)
{
    // The nine numbers are given row by row, as a matrix is written on paper: rows[5] goes to m(1,
    // 2).
    Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = rows[3 * r + c];
    return m;
}

int ReadFromFixture(int number, int setting, SpaceGroup& group, std::string* screen = nullptr)
{
    // The variable and the console capture last for this call alone. The text is copied out before
    // the capture ends, and a caller that does not need it passes no screen pointer.
    const std::string directory = std::string(HVZP_FIXTURES) + "/config/";
    TablesDirectory tables(&directory);
    ConsoleCapture console;
    const int status = ReadSpaceGroup(number, setting, group);
    if (screen) *screen = console.Screen();
    return status;
}

TEST(ReadSpaceGroup, ReadsTheFaceCentredCubicRecord)
{
    SpaceGroup group;
    std::string screen;
    // ASSERT is used for the status and the counts because the lines below index into the vectors;
    // a short read must stop the test before an element out of range is touched.
    ASSERT_EQ(ReadFromFixture(225, 1, group, &screen), 0);
    EXPECT_EQ(screen, " Reading symmetry data from " + std::string(HVZP_FIXTURES) + "/config/spacegroups.dat\n");
    EXPECT_EQ(group.number, 225);
    EXPECT_EQ(group.setting, 1);

    // Exact comparison of floats works here because 0 and 0.5 have exact binary representations.
    const std::vector<std::array<float, 3>> centring{{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
    EXPECT_EQ(group.centringVectors, centring);

    ASSERT_EQ(group.operationCount(), 48);
    EXPECT_EQ(group.operationMatrices[0], Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // The second operation maps x, y, z to -x, -y, z, a twofold rotation about z.
    EXPECT_EQ(group.operationMatrices[1], Rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    // Operation 9 is the first permutation in the table: x, z, y.
    EXPECT_EQ(group.operationMatrices[8], Rows({1, 0, 0, 0, 0, 1, 0, 1, 0}));
    for (const auto& translation : group.operationTranslations) EXPECT_EQ(translation, (std::array<float, 3>{}));

    ASSERT_EQ(group.wyckoffCount(), 11);
    const WyckoffPosition& general = group.wyckoffPositions[0];
    EXPECT_EQ(general.multiplicity, 192);
    EXPECT_EQ(general.constraintRow, 1);
    EXPECT_EQ(general.positionMatrix, Rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // 192 / 4 centring vectors = 48 codes over two lines.
    std::vector<int> all(48);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(general.operationCodes, all);

    const WyckoffPosition& i48 = group.wyckoffPositions[3];
    EXPECT_EQ(i48.multiplicity, 48);
    EXPECT_EQ(i48.constraintRow, 9);
    // Both the second and the third row pick y, so with the constant part the site is (1/2, y, y).
    // Its code count is again multiplicity over centring vectors: 48 / 4 = 12.
    EXPECT_EQ(i48.positionMatrix, Rows({0, 0, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(i48.constantPart, (std::array<float, 3>{0.5f, 0, 0}));
    EXPECT_EQ(i48.operationCodes, (std::vector<int>{1, 2, 3, 4, 17, 18, 19, 20, 25, 26, 27, 28}));

    const WyckoffPosition& a = group.wyckoffPositions[10];
    EXPECT_EQ(a.multiplicity, 4);
    // A zero matrix makes the site a fixed point that ignores the coordinates. Its multiplicity 4
    // over 4 centring vectors leaves a single code.
    EXPECT_EQ(a.positionMatrix, Matrix3{});
    EXPECT_EQ(a.operationCodes, (std::vector<int>{1}));
}

TEST(ReadSpaceGroup, ReadsTheConstraintTablesInFileOrder)
{
    SpaceGroup group;
    ASSERT_EQ(ReadFromFixture(1, 1, group), 0);
    // The first and last of the 19 rows are checked in all four tables. Their values differ
    // between the tables, so tables read in the wrong order or a reader that is one row off would
    // show up.
    EXPECT_EQ(group.reciprocalConstraintCodes[0], (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(group.reciprocalConstraintCodes[18], (std::array<int, 6>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(group.directConstraintCodes[0], (std::array<int, 6>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(group.directConstraintCodes[18], (std::array<int, 6>{3, 3, 3, 0, 0, 0}));
    EXPECT_EQ(group.reciprocalConstraintRelations[0], (std::array<float, 6>{1.0f, 0.5f, 0.0f, -0.5f, 2.0f, 1.5f}));
    EXPECT_EQ(group.reciprocalConstraintRelations[18], (std::array<float, 6>{1, 1, 1, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(group.directConstraintRelations[0], (std::array<float, 6>{2, 2, 1, 0, -1, 0.5f}));
    EXPECT_EQ(group.directConstraintRelations[18], (std::array<float, 6>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(group.reciprocalConstraintCodes[7], (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
}

TEST(ReadSpaceGroup, TakesCodeCountsFromTheCentringOfTheRecord)
{
    SpaceGroup c2m;
    // This record has 2 centring vectors, so the same multiplicity gives twice as many codes as in
    // group 225: 8 / 2 = 4 for the first site and 2 / 2 = 1 for the last.
    ASSERT_EQ(ReadFromFixture(12, 1, c2m), 0);
    EXPECT_EQ(c2m.centringCount(), 2);
    EXPECT_EQ(c2m.centringVectors[1], (std::array<float, 3>{0.5f, 0.5f, 0}));
    ASSERT_EQ(c2m.operationCount(), 4);
    EXPECT_EQ(c2m.operationMatrices[1], Rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}));
    ASSERT_EQ(c2m.wyckoffCount(), 10);
    EXPECT_EQ(c2m.wyckoffPositions[0].operationCodes, (std::vector<int>{1, 2, 3, 4}));  // 8j
    EXPECT_EQ(c2m.wyckoffPositions[2].constantPart, (std::array<float, 3>{0, 0, 0.5f}));  // 4h
    EXPECT_EQ(c2m.wyckoffPositions[9].operationCodes, (std::vector<int>{1}));             // 2a

    // Setting 2 of 225: a site of multiplicity 1 under 4 centring vectors has no codes (its
    // code line is empty) and the site after it is read whole.
    SpaceGroup small;
    ASSERT_EQ(ReadFromFixture(225, 2, small), 0);
    ASSERT_EQ(small.wyckoffCount(), 2);
    // The integer division 1 / 4 gives 0 codes. If the empty line were not consumed, the next site
    // would be read from the wrong line, which the checks on position 1 would reveal.
    EXPECT_TRUE(small.wyckoffPositions[0].operationCodes.empty());
    EXPECT_EQ(small.wyckoffPositions[1].multiplicity, 4);
    EXPECT_EQ(small.wyckoffPositions[1].constraintRow, 18);
    EXPECT_EQ(small.wyckoffPositions[1].constantPart, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(small.wyckoffPositions[1].operationCodes, (std::vector<int>{1}));
}

TEST(ReadSpaceGroup, ReportsARecordThatIsNotThere)
{
    // 225/3 exists only as an upper-case "SPG" line, which is not a record line.
    for (const auto& [number, setting] : {std::pair{225, 3}, std::pair{999, 1}, std::pair{12, 2}}) {
        SpaceGroup group;
        // A value no record has, to show that a search without a match leaves the number alone.
        // The constraint tables are filled all the same, because they stand ahead of the records
        // and are read before the search.
        group.number = -5;
        EXPECT_EQ(ReadFromFixture(number, setting, group), 1) << number << "/" << setting;
        EXPECT_EQ(group.number, -5);
        EXPECT_EQ(group.reciprocalConstraintCodes[0], (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(ReadSpaceGroup, FindsTheTableByTheLogicalName)
{
    SpaceGroup group;
    {
        // Undefined: the working directory.
        TableCopy copy;
        // The working directory belongs to the whole process. It is put back right after the call,
        // before the checks and before the temporary folder goes out of scope.
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(copy.directory.path());
        TablesDirectory tables(nullptr);
        ConsoleCapture console;
        const int status = ReadSpaceGroup(2, 1, group);
        std::filesystem::current_path(old);
        EXPECT_EQ(status, 0);
        // With no folder defined, the announced name is the bare file name, without a leading
        // separator.
        EXPECT_EQ(console.Screen(), " Reading symmetry data from spacegroups.dat\n");
        EXPECT_EQ(group.wyckoffCount(), 9);
    }
}

// One spelling of the folder in HVZP_TABLES together with the file name that must be announced for
// it.
struct TablesValueCase {
    const char* name;
    std::string suffix;    // after the folder's path
    std::string expected;  // the name announced, after the folder's path
};
class TablesValue : public testing::TestWithParam<TablesValueCase> {};
TEST_P(TablesValue, NamesTheFolderWithOrWithoutItsFinalSeparator)
{
    TableCopy copy;
    const std::string folder = copy.directory.path().string();
    // The folder's path differs from run to run, so the rows hold just the endings and the full
    // value is put together here.
    const std::string value = folder + GetParam().suffix;
    TablesDirectory tables(&value);
    ConsoleCapture console;
    SpaceGroup group;
    EXPECT_EQ(ReadSpaceGroup(2, 1, group), 0);
    EXPECT_EQ(console.Screen(), " Reading symmetry data from " + folder + GetParam().expected + "\n");
    EXPECT_EQ(group.wyckoffCount(), 9);
}
// A missing separator is added, an existing one is not doubled, and trailing blanks are dropped
// before the separator is added. A final backslash counts as a separator and stays in the
// announced name, yet the read must still succeed.
INSTANTIATE_TEST_SUITE_P(
    Values, TablesValue,
    testing::Values(TablesValueCase{"WithoutSeparator", "", "/spacegroups.dat"},
                    TablesValueCase{"WithSeparator", "/", "/spacegroups.dat"},
                    TablesValueCase{"TrailingBlanks", "   ", "/spacegroups.dat"},
                    TablesValueCase{"WithBackslash", "\\", "\\spacegroups.dat"}),
    [](const testing::TestParamInfo<TablesValueCase>& info) { return std::string(info.param.name); });

struct BadTableCase {
    const char* name;
    std::string appended;  // after the fixture's records; group 950 setting 1 is read
    // A part of the expected text. The leading "Error reading" with the file's path is checked
    // separately, since the path is not known when the rows are built.
    std::string message;
};

class BadTable : public testing::TestWithParam<BadTableCase> {};

TEST_P(BadTable, StopsWithAClearMessage)
{
    const BadTableCase& c = GetParam();
    TableCopy copy(c.appended);
    TablesDirectory tables(&copy.prefix);
    ConsoleCapture console;
    SpaceGroup group;
    // The fixture has a malformed record of its own, number 901. Expecting the message of group
    // 950 here also shows that a record that was not asked for is passed over without its contents
    // being checked.
    EXPECT_EQ(ProgramEndStatus([&] { ReadSpaceGroup(950, 1, group); }), 1);
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find("Error reading " + copy.prefix + "spacegroups.dat: "), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
}

// The record line that the search for 950/1 must find. The rows add a count line (centring type,
// operations, Wyckoff positions), the operation lines, which begin with the rotation index, and
// for each position a line of multiplicity, constraint code and matrix index, followed by its
// operation codes.
const std::string kHeader = "spg 950 1 BROKEN\n";

// Most limits are tried one step outside the range, such as 73 for 72 rotations or 193 for 192
// operations. Operation code 3 is wrong only because that record has 2 operations. With centring
// type 1, multiplicity 193 asks for 193 codes, one too many. In the last row a valid 950 record
// follows, but the unreadable record line ahead of it must already stop the search.
INSTANTIATE_TEST_SUITE_P(
    ReadSpaceGroup, BadTable,
    testing::Values(
        BadTableCase{"RotationIndexAboveTable", kHeader + "1 1 1\n 73 0 0 0\n 1 19 26 0 0 0\n 1\n",
                     "operation 1: rotation 73 (allowed: 1 to 72)"},
        BadTableCase{"RotationIndexZero", kHeader + "1 1 1\n 0 0 0 0\n 1 19 26 0 0 0\n 1\n",
                     "operation 1: rotation 0 (allowed: 1 to 72)"},
        BadTableCase{"TooManyOperations", kHeader + "1 193 1\n", "operation count 193 (allowed: 0 to 192)"},
        BadTableCase{"TooManyWyckoffPositions", kHeader + "1 1 49\n",
                     "Wyckoff position count 49 (allowed: 0 to 48)"},
        BadTableCase{"CentringTypeZero", kHeader + "0 1 1\n", "centring type 0 (allowed: 1 to 7)"},
        BadTableCase{"CentringTypeEight", kHeader + "8 1 1\n", "centring type 8 (allowed: 1 to 7)"},
        BadTableCase{"PositionMatrixAboveTable", kHeader + "1 1 1\n 1 0 0 0\n 1 19 27 0 0 0\n 1\n",
                     "Wyckoff position 1: position matrix 27 (allowed: 0 to 26)"},
        BadTableCase{"ConstraintCodeAboveTable", kHeader + "1 1 1\n 1 0 0 0\n 1 20 26 0 0 0\n 1\n",
                     "Wyckoff position 1: constraint code 20 (allowed: 1 to 19)"},
        BadTableCase{"OperationCodeBeyondTheRecord", kHeader + "1 2 1\n 1 0 0 0\n 5 0 0 0\n 2 19 26 0 0 0\n 1 3\n",
                     "Wyckoff position 1: operation code 3 (allowed: 1 to 2)"},
        BadTableCase{"TooManyCodes", kHeader + "1 1 1\n 1 0 0 0\n 193 19 26 0 0 0\n",
                     "Wyckoff position 1: 193 operation codes (at most 192)"},
        BadTableCase{"TextInTheCountLine", kHeader + "1 x 1\n", "count line: "},
        BadTableCase{"RecordEndsEarly", kHeader + "1 2 1\n 1 0 0 0\n", "the file ends in space group 950 setting 1"},
        BadTableCase{"RecordLineWithoutNumbers", "spgabcd 1\n" + kHeader, "record line \"spgabcd 1\""}),
    [](const testing::TestParamInfo<BadTableCase>& info) { return std::string(info.param.name); });

TEST(ReadSpaceGroup, StopsOnTheMalformedRecordOfTheFixture)
{
    ConsoleCapture console;
    const std::string directory = std::string(HVZP_FIXTURES) + "/config/";
    TablesDirectory tables(&directory);
    SpaceGroup group;
    // Same rotation error as in the appended records, but met in the unmodified fixture file.
    EXPECT_EQ(ProgramEndStatus([&] { ReadSpaceGroup(901, 1, group); }), 1);
    EXPECT_NE(console.Screen().find("rotation 73 (allowed: 1 to 72)"), std::string::npos);
}

TEST(ReadSpaceGroup, StopsOnABadHeaderPart)
{
    // A centring type with five vectors, and a table that ends inside the rotations.
    std::string table = ReadWholeFile(kFixtureTable);
    // The replacement has the same six characters' length, so nothing else in the table moves. If
    // the searched text were ever missing from the fixture, replace would throw std::out_of_range
    // and the test would fail.
    const std::string fiveVectors = std::string(table).replace(table.find(" 4 ! F"), 6, " 5 ! F");
    // The numbers of matrix 30 come before this text, so that matrix is still complete and 31 is
    // the first one the reader misses.
    const std::string cut = table.substr(0, table.find("rotation 30"));
    const std::pair<std::string, std::string> cases[] = {
        {fiveVectors, "centring type 7 has 5 (allowed: 1 to 4) vectors"},
        {cut, "rotation matrix 31"},
    };
    for (const auto& [text, message] : cases) {
        TempDirectory directory;
        directory.Write("spacegroups.dat", text);
        const std::string prefix = directory.path().string() + "/";
        TablesDirectory tables(&prefix);
        ConsoleCapture console;
        SpaceGroup group;
        // Record 1/1 is sound in the full fixture, so the stop must come from the header part,
        // which is read before any record.
        EXPECT_EQ(ProgramEndStatus([&] { ReadSpaceGroup(1, 1, group); }), 1);
        EXPECT_NE(console.Screen().find(message), std::string::npos) << console.Screen();
    }
}

// ---- Wyckoff labels ----

// A group of n positions whose position k has the constant part (k, 0, 0), so the position
// found tells the index; the last position has the matrix of (x, x, z).
SpaceGroup GroupWithPositions(int n)
{
    // The count must be at least 1, because the last position is changed through back() after the
    // loop. The other positions keep the zero matrix they start with, so coordinates have no
    // effect on them.
    SpaceGroup group;
    group.number = 77;
    for (int k = 1; k <= n; ++k) {
        WyckoffPosition position;
        position.constantPart = {static_cast<float>(k), 0, 0};
        group.wyckoffPositions.push_back(position);
    }
    group.wyckoffPositions.back().positionMatrix = Rows({1, 0, 0, 1, 0, 0, 0, 0, 1});
    group.wyckoffPositions.back().constantPart = {0.5f, 0, 0.25f};
    return group;
}

// The index counts from 1, like the k of the group built for the case.
struct LabelCase {
    int positions;
    std::string label;
    int index;
};

TEST(ParseWyckoffSite, CountsLettersBackFromTheLastPosition)
{
    // The letter a stands for the last position, so index = positions + 1 - rank of the letter: l
    // is the 12th, giving 13 - 12 = 1, and z of 27 gives 28 - 26 = 2. The double letter aa is the
    // 27th and gives 1 in a group of 27, but with 12 positions it counts as a plain a. The
    // multiplicity in front is not compared with the group: 2a and 4a both find 12. Commas
    // separate coordinates as blanks do.
    const LabelCase cases[] = {
        {12, "4a 0 0 0", 12},   {12, "   a 0 0 0", 12}, {12, "2a 1 2 3", 12},   {12, "4b 0 0 0", 11},
        {12, "1l 0 0 0", 1},    {27, "8aa 0 0 0", 1},   {27, "4z 0 0 0", 2},    {27, "1a 0 0 0", 27},
        {27, "1b 0 0 0", 26},   {12, "8aa 0 0 0", 12},  {1, " a 0.1,0.2,0.3", 1},
    };
    for (const auto& c : cases) {
        const SpaceGroup group = GroupWithPositions(c.positions);
        int index = 0;
        std::array<float, 3> position{};
        ParseWyckoffSite(c.label, group, index, position);
        EXPECT_EQ(index, c.index) << c.label << " with " << c.positions;
    }
}

TEST(ParseWyckoffSite, AppliesThePositionMatrixToTheCoordinates)
{
    const SpaceGroup group = GroupWithPositions(12);
    int index = 0;
    std::array<float, 3> position{};
    ParseWyckoffSite("8a 0.1 0.2 0.3", group, index, position);
    EXPECT_EQ(index, 12);
    // The last position gives (x + 0.5, x, z + 0.25): 0.1 + 0.5 = 0.6, then 0.1, then 0.3 + 0.25 =
    // 0.55. The 0.2 given for y is not used.
    EXPECT_FLOAT_EQ(position[0], 0.6f);
    EXPECT_FLOAT_EQ(position[1], 0.1f);
    EXPECT_FLOAT_EQ(position[2], 0.55f);
    ParseWyckoffSite("4b 0.1 0.2 0.3", group, index, position);
    // Position 11 has a zero matrix, so its constant part alone remains, whatever coordinates the
    // label carries.
    EXPECT_EQ(position, (std::array<float, 3>{11, 0, 0}));
}

TEST(ParseWyckoffSite, RejectsLabelsTheGroupCannotHave)
{
    const std::pair<int, std::string> cases[] = {
        {12, "4m 0 0 0"},     // one letter past the first position
        {27, "1ab 0 0 0"},    // aa is the first of 27, ab would be the 0th
        {12, "4A 0 0 0"},     // upper case is not a Wyckoff letter
        {12, "44 0 0 0"},     // no letter at all
        {12, "        "},     // no word
        {12, "4a 0.1 0.2"},   // two coordinates
        {12, "4a"},           // none
    };
    for (const auto& [positions, text] : cases) {
        const SpaceGroup group = GroupWithPositions(positions);
        const std::string& label = text;  // named apart: Clang before 16 cannot capture a structured binding
        ConsoleCapture console;
        // A value no label can give, so the check after the stop shows that the index was not
        // written before the label was rejected.
        int index = -3;
        std::array<float, 3> position{9, 9, 9};
        EXPECT_EQ(ProgramEndStatus([&] { ParseWyckoffSite(label, group, index, position); }), 1) << label;
        EXPECT_EQ(index, -3);
        EXPECT_FALSE(console.Screen().empty());
    }
}

// ---- cell transformations ----

IntegerMatrix3 IntegerRowsOf(std::array<int, 9> rows)
{
    IntegerMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = rows[3 * r + c];
    return m;
}

IntegerMatrix3 Multiply(const IntegerMatrix3& a, const IntegerMatrix3& b)
{
    // The products are added up in place, which relies on a new IntegerMatrix3 starting with
    // zeros.
    IntegerMatrix3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

TEST(SymmetryCode, GivesTheTabledTransformationAndItsScaledInverse)
{
    // Determinants of the tabled matrices worked out by hand.
    const std::pair<int, int> determinants[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 4}, {7, 3}, {8, 1}};
    // Not symmetric, so a product taken in the wrong order or a transposed matrix does not go
    // unnoticed.
    const IntegerMatrix3 m = IntegerRowsOf({2, 0, 0, 0, 1, 0, 1, 0, 3});  // det 6
    for (const auto& [code, det] : determinants)
        for (int sign : {1, -1}) {
            IntegerMatrix3 s, a;
            int scaleOut = 0, determinant = 0;
            // The counts of 5 must not enter the result for a nonzero code: the determinant stays
            // det * 6 for either sign of the code.
            SymmetryCode(sign * code, {5, 5, 5}, m, 3, s, scaleOut, a, determinant);
            EXPECT_EQ(scaleOut, 3);
            EXPECT_EQ(determinant, det * 6) << code;
            const IntegerMatrix3 t = Multiply(s, m);
            IntegerMatrix3 expected;
            // With T = S M, the last matrix must be the scale times the adjugate of T, so T times
            // it is scale * det(T) on the diagonal. For code 2 that is 3 * 2 * 6 = 36.
            for (int i = 0; i < 3; ++i) expected(i, i) = 3 * det * 6;
            EXPECT_EQ(Multiply(t, a), expected) << code;
        }

    IntegerMatrix3 s, a;
    int scaleOut = 0, determinant = 0;
    SymmetryCode(2, {1, 1, 1}, IntegerRowsOf({1, 0, 0, 0, 1, 0, 0, 0, 1}), 3, s, scaleOut, a, determinant);
    EXPECT_EQ(s, IntegerRowsOf({1, 0, 0, 0, 1, 1, 0, -1, 1}));
    // With the unit matrix, T equals S and has determinant 2. Its adjugate ((2, 0, 0), (0, 1, -1),
    // (0, 1, 1)) times the scale 3 gives these numbers.
    EXPECT_EQ(a, IntegerRowsOf({6, 0, 0, 0, 3, -3, 0, 3, 3}));
}

TEST(SymmetryCode, CodeZeroScalesTheGivenMatrixByTheCounts)
{
    // For code 0 the matrix and the scale are inputs: the 2 set here is kept, and the 7 and the
    // zero matrix passed in the call have no effect. T is this matrix with its columns multiplied
    // by 2, 3 and 4.
    IntegerMatrix3 s = IntegerRowsOf({1, 1, 0, 0, 1, 0, 0, 0, 1}), a;
    int scaleOut = 2, determinant = 0;
    SymmetryCode(0, {2, 3, 4}, IntegerMatrix3{}, 7, s, scaleOut, a, determinant);
    EXPECT_EQ(scaleOut, 2);
    EXPECT_EQ(determinant, 24);
    // T = ((2, 3, 0), (0, 3, 0), (0, 0, 4)); its adjugate by hand.
    EXPECT_EQ(a, IntegerRowsOf({24, -24, 0, 0, 16, 0, 0, 0, 12}));

    ConsoleCapture console;
    EXPECT_EQ(ProgramEndStatus([&] { SymmetryCode(9, {1, 1, 1}, IntegerMatrix3{}, 1, s, scaleOut, a, determinant); }),
              1);
    EXPECT_NE(console.Screen().find("Symmetry code not defined"), std::string::npos);
}

// Cartesian cell vectors of a, b, c, alpha, beta, gamma in double, for the reference.
std::array<std::array<double, 3>, 3> CellVectors(const std::array<double, 3>& l, const std::array<double, 3>& deg)
{
    const double r = std::acos(-1.0) / 180;
    const double ca = std::cos(deg[0] * r), cb = std::cos(deg[1] * r), cg = std::cos(deg[2] * r),
                 sg = std::sin(deg[2] * r);
    // The y part of a unit vector along c, solved from its angle alpha with b; the z part then
    // follows from unit length. The angle gamma must not be 0 or 180 degrees, as its sine is the
    // divisor.
    const double u = (ca - cb * cg) / sg;
    return {{{l[0], 0, 0}, {l[1] * cg, l[1] * sg, 0}, {l[2] * cb, l[2] * u, l[2] * std::sqrt(1 - cb * cb - u * u)}}};
}

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(CartesianCode, GivesTheTransformedCellForEveryAxisChoice)
{
    // An oblique cell with three different lengths and angles, so mixed-up axes change the result.
    const std::array<float, 3> lengths{3, 4, 5}, angles{80, 95, 110};
    const auto old = CellVectors({3, 4, 5}, {80, 95, 110});
    const IntegerMatrix3 given = IntegerRowsOf({1, 1, 0, -1, 1, 0, 0, 0, 1});
    const std::array<int, 3> counts{2, 1, 3};
    constexpr int denominator = 2;
    // New vectors: column k of T = given diag(counts), over the denominator.
    std::array<std::array<double, 3>, 3> expected{};
    // Column 0 of the matrix is (1, -1, 0), so the first new vector is 2 (a - b) / 2 = a - b; the
    // second is (a + b) / 2 and the third 3c / 2.
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 3; ++m)
            for (int x = 0; x < 3; ++x) expected[k][x] += given(m, k) * counts[k] * old[m][x] / denominator;
    const double r = std::acos(-1.0) / 180;
    const std::array<double, 3> expectedLengths{std::sqrt(Dot(expected[0], expected[0])),
                                                std::sqrt(Dot(expected[1], expected[1])),
                                                std::sqrt(Dot(expected[2], expected[2]))};
    auto angle = [&](int i, int j) {
        return std::acos(Dot(expected[i], expected[j]) / (expectedLengths[i] * expectedLengths[j])) / r;
    };
    // The usual order: alpha lies between vectors 2 and 3, beta between 3 and 1, gamma between 1
    // and 2.
    const std::array<double, 3> expectedAngles{angle(1, 2), angle(2, 0), angle(0, 1)};
    // Which vector lies along x, and which one has no z (codes 1-3) or no y (4-6).
    const int alongX[] = {0, 1, 2, 0, 1, 2};
    // Both tables are indexed by code - 1. Code 5 reads entry 4: b lies along x and a has no y
    // part.
    const int inPlane[] = {1, 2, 0, 2, 0, 1};

    for (int cartesian = 1; cartesian <= 6; ++cartesian) {
        // The matrix, the denominator and the code are passed as variables the call can change, so
        // each round starts from fresh copies.
        IntegerMatrix3 s = given, t;
        int den = denominator, code = cartesian;
        std::array<float, 3> newLengths{}, newAngles{};
        Matrix3 box;
        CartesianCode(0, counts, lengths, angles, s, den, code, t, newLengths, newAngles, box);
        EXPECT_EQ(code, cartesian);
        EXPECT_EQ(t, Multiply(given, IntegerRowsOf({2, 0, 0, 0, 1, 0, 0, 0, 3})));
        std::array<std::array<double, 3>, 3> v{};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(newLengths[k], expectedLengths[k], 1e-4 * expectedLengths[k]);
            EXPECT_NEAR(newAngles[k], expectedAngles[k], 2e-3);
            // The columns of box hold half the cell vectors, hence the factor 2.
            for (int x = 0; x < 3; ++x) v[k][x] = 2.0 * box(x, k);
        }
        // The six codes give the same cell in different orientations, so components cannot be
        // compared with the reference. Dot products do not change under rotation and fix all
        // lengths and angles.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(Dot(v[i], v[j]), Dot(expected[i], expected[j]), 2e-3) << cartesian;
        const int x = alongX[cartesian - 1], p = inPlane[cartesian - 1];
        EXPECT_NEAR(v[x][1], 0.0, 1e-5);
        EXPECT_NEAR(v[x][2], 0.0, 1e-5);
        // Excludes a vector that lies on the x axis but points the other way.
        EXPECT_GT(v[x][0], 0.0);
        EXPECT_NEAR(v[p][cartesian <= 3 ? 2 : 1], 0.0, 1e-5) << cartesian;
    }
}

TEST(CartesianCode, PositiveCodesTakeTheCountsAsTheCell)
{
    // A hexagonal cell a = 3, c = 5 doubled along a: code 1 keeps a along x, b in the xy plane.
    IntegerMatrix3 s = IntegerRowsOf({0, 1, 0, 1, 0, 0, 0, 0, 1}), t;
    // The matrix, denominator 7 and Cartesian code 3 are deliberately not what code 1 uses; the
    // checks below show that it replaces them with the unit matrix, 1 and 1.
    int den = 7, cartesian = 3;
    std::array<float, 3> newLengths{}, newAngles{};
    Matrix3 box;
    CartesianCode(1, {2, 1, 1}, {3, 3, 5}, {90, 90, 120}, s, den, cartesian, t, newLengths, newAngles, box);
    EXPECT_EQ(s, IntegerRowsOf({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(t, IntegerRowsOf({2, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(den, 1);
    EXPECT_EQ(cartesian, 1);
    EXPECT_NEAR(newLengths[0], 6.0f, 1e-5f);
    EXPECT_NEAR(newAngles[2], 120.0f, 1e-3f);
    // Half vectors again: 6 / 2 = 3 for a, 3 cos 120 / 2 = -0.75 and 3 sin 120 / 2 = 1.299 for b,
    // 5 / 2 = 2.5 for c.
    EXPECT_NEAR(box(0, 0), 3.0f, 1e-5f);
    EXPECT_NEAR(box(0, 1), -0.75f, 1e-5f);
    EXPECT_NEAR(box(1, 1), 1.2990381f, 1e-5f);
    EXPECT_NEAR(box(2, 2), 2.5f, 1e-5f);

    // Code 7 chooses the Cartesian code 4; an unknown code keeps the one passed.
    cartesian = 2;
    CartesianCode(7, {1, 1, 1}, {3, 3, 5}, {90, 90, 120}, s, den, cartesian, t, newLengths, newAngles, box);
    EXPECT_EQ(cartesian, 4);
    cartesian = 0;
    ConsoleCapture console;
    // Code 9 leaves the Cartesian code at the 0 passed in, which is none of the codes 1 to 6, so
    // the call must end the program.
    EXPECT_EQ(ProgramEndStatus([&] {
                  CartesianCode(9, {1, 1, 1}, {3, 3, 5}, {90, 90, 120}, s, den, cartesian, t, newLengths, newAngles,
                                box);
              }),
              1);
    EXPECT_NE(console.Screen().find("Cartesian code not defined"), std::string::npos);
}

}  // namespace
