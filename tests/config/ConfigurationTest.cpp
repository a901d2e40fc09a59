// The configuration record and the Version 3 file: the exact layout of a small
// written file, round trips through the three forms, the header rules, every stop of the
// readers with its message, and the sizing rules of the record form.
#include "config/Configuration.h"

#include "tests/support/TestSupport.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- helpers: files on units, and the readers' stops ----

// What `write` writes on a unit, as text.
std::string Written(const std::function<void(int)>& write)
{
    // Each call has a folder of its own, so one test can write several files without a clash. The
    // text is returned by value and outlives the folder.
    TempDirectory directory;
    const std::string path = (directory / "out.cfg").string();
    const int unit = FreeUnit();
    EXPECT_EQ(OpenWrite(unit, path, ".cfg"), 0);
    write(unit);
    // The unit is closed before the file is read back, so that text still held by the unit reaches
    // the file first.
    CloseUnit(unit);
    return ReadWholeFile(path);
}

// Runs `read` on a unit opened on a file holding `text` (its folder into `folder`, if given).
void ReadText(const std::string& text, const std::function<void(int)>& read, std::string* folder = nullptr)
{
    TempDirectory directory;
    directory.Write("in.cfg", text);
    // The folder is handed out before the read, because a read that ends the program leaves by an
    // exception and the caller still needs the path to clean its output. Joining with "" gives the
    // path a trailing separator.
    if (folder != nullptr) *folder = (directory / "").string();
    const int unit = FreeUnit();
    // ASSERT_EQ needs a void function, which is why a record read from text comes out through the
    // callback and not as a return value.
    ASSERT_EQ(OpenRead(unit, (directory / "in.cfg").string(), ".cfg"), 0);
    try {
        read(unit);
    } catch (...) {
        // The unit is closed on this path too, so a stop does not leave it open for later tests;
        // the exception then goes on to ReadExpectingStop.
        CloseUnit(unit);
        throw;
    }
    CloseUnit(unit);
}

struct Stop {
    int status = -1;  // -1: the program did not end
    std::string output;
};

// Reads `text` with `read`, catching the end of the program and what went to the screen. The
// file is named in.cfg in the output (its temporary folder taken out).
Stop ReadExpectingStop(const std::string& text, const std::function<void(int)>& read)
{
    Stop stop;
    std::string folder;
    // Capturing starts before the read, so that messages printed just before the program ends are
    // included.
    testing::internal::CaptureStdout();
    try {
        ReadText(text, read, &folder);
    } catch (const ProgramEnd& end) {
        stop.status = end.status;
    }
    // The screen unit may still hold text of its own. It is flushed before the capture ends, or
    // the message would be missing from the output.
    FlushUnit(kScreenUnit);
    stop.output = testing::internal::GetCapturedStdout();
    // The folder is removed wherever it occurs, with its separator, so a full path ending in
    // /in.cfg becomes in.cfg. The test for an empty folder keeps the loop finite: an empty string
    // is found at every position, and replacing it by nothing would never move on.
    for (std::size_t at = stop.output.find(folder); !folder.empty() && at != std::string::npos;
         at = stop.output.find(folder, at))
        stop.output.replace(at, folder.size(), "");
    return stop;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    // The last line gets a line end as well, so comparing a written file with the joined text also
    // checks how the file ends.
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

Matrix3 Box(std::array<float, 3> b1, std::array<float, 3> b2, std::array<float, 3> b3)
{
    return BoxFromVectors(b1, b2, b3);
}

// The small record of the layout test: two types, three molecules, three Euler angles.
Configuration SmallRecord()
{
    Configuration c;
    c.title = FixedText("Test configuration", kConfigurationTitleLength);
    c.movesGenerated = 1234;
    c.movesTried = 1200;
    c.movesAccepted = 600;
    c.configurationsSaved = 7;
    c.moleculeCount = 3;
    c.typeCount = 2;
    c.maxSites = 2;
    c.eulerCount = 3;
    c.truncated = true;
    c.box = Box({10.5f, 0, 0}, {0, 11.25f, 0}, {-1.5f, 0.125f, 12.0f});
    // The counts, maxSites and eulerCount must be set before this call, because the arrays get
    // their sizes from them. The arrays are filled only afterwards.
    AllocateConfiguration(c);
    c.moleculesOfType = {2, 1};
    c.sitesOfType = {2, 1};
    // Cumulative starts with one entry more than there are types: type 1 owns rows 0 and 1, type 2
    // owns row 2, and the last entry is the total of 3.
    c.typeStart = {0, 2, 3};
    const float sites1[6] = {0, 0, 0, 0.5f, -0.25f, 1.0f};
    // The sites of one type lie one after another, three values each, so k = 3 to 5 is the second
    // site (0.5, -0.25, 1.0).
    for (int k = 0; k < 6; ++k) c.siteCoordinates.Type(0)[k] = sites1[k];
    c.siteCoordinates(0, 0, 1) = 1.234567f;
    const float rows[3][6] = {{0.1f, 0.2f, -0.3f, 1.5f, -2.25f, 3.125f},
                              {-0.9999999f, 0.5f, 0.0f, 0, 0, 0},
                              {0.25f, -0.125f, 0.75f, 0.1f, -0.2f, 0.3f}};
    // The record's index takes the component first and the molecule second, the reverse of the
    // local table. Components 0 to 2 come before the three Euler angles 3 to 5.
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 6; ++k) c.moleculeRows(k, m) = rows[m][k];
    return c;
}

// The exact text of SmallRecord's file, worked out by hand from the file's layouts
// (the angle -2.25 does not fit F10.8 and is written in a wider field; -0.2 drops its
// leading zero to fit; 0.3 as a 32-bit real is 0.30000001 to eight decimals).
const std::vector<std::string> kSmallFile = {
    " (Version 3 format configuration file)",
    " Test configuration                                                                                  ",
    "",
    "       1234      1200       600 moves generated, tried, accepted",
    "          7                     configurations saved",
    "",
    "          3 molecules (of all types)",
    "          2 types of molecule",
    "          2 is the largest number of atoms in a molecule",
    "          3 Euler angles are provided",
    "",
    "          T (Box is truncated octahedral)",
    "            Defining vectors are:",
    "             10.500000   0.000000   0.000000",
    "              0.000000  11.250000   0.000000",
    "             -1.500000   0.125000  12.000000",
    "",
    "          2 molecules of type  1",
    "          2 atomic sites",
    "              0.000000   0.000000   0.000000",
    "              0.500000  -0.250000   1.000000",
    "",
    "          1 molecules of type  2",
    "          1 atomic sites",
    "              1.234567   0.000000   0.000000",
    "",
    "  0.1000000  0.2000000 -0.3000000 1.50000000 -2.25000000 3.12500000",
    " -0.9999999  0.5000000  0.0000000 0.00000000 0.00000000 0.00000000",
    "  0.2500000 -0.1250000  0.7500000 0.10000000 -.20000000 0.30000001",
};

// An atomic file: 2 types, 4 atoms, a cubic box.
std::vector<std::string> AtomicFileLines()
{
    // Many tests replace these lines by index from 0: 6 holds the molecules, 7 the types, 8 the
    // largest number of atoms, 9 the Euler angles, 13 to 15 the box, 17 and 21 the counts of the
    // two types, and 25 to 28 the rows. A line added or removed here shifts them all, and also the
    // line numbers and the room for rows that the expected messages name.
    return {
        " (Version 3 format configuration file)",
        " Atomic",
        "",
        "         10         9         8 moves generated, tried, accepted",
        "          1                     configurations saved",
        "",
        "          4 molecules (of all types)",
        "          2 types of molecule",
        "          1 is the largest number of atoms in a molecule",
        "          0 Euler angles are provided",
        "",
        "          F (Box is not truncated octahedral)",
        "            Defining vectors are:",
        "              5.000000   0.000000   0.000000",
        "              0.000000   5.000000   0.000000",
        "              0.000000   0.000000   5.000000",
        "",
        "          3 molecules of type  1",
        "          1 atomic sites",
        "              0.000000   0.000000   0.000000",
        "",
        "          1 molecules of type  2",
        "          1 atomic sites",
        "              0.000000   0.000000   0.000000",
        "",
        "  0.1000000  0.2000000  0.3000000",
        " -0.1000000 -0.2000000 -0.3000000",
        "  0.5000000  0.5000000 -0.5000000",
        " -0.9000000  0.0000000  0.9000000",
    };
}

// Reads an atomic file with the capacities of the programs (or those given).
struct AtomicRead {
    std::string title;
    int generated = 0, tried = 0, accepted = 0, saved = 0, molecules = 0, types = 0;
    bool truncated = false;
    Matrix3 box;
    std::vector<int> ofType;
    std::vector<float> rows;

    void operator()(int unit, int moleculeCapacity = 30000, int typeCapacity = 100)
    {
        // This form fills arrays that the caller owns, so they are given their full capacity
        // before the read, whatever the file holds: one count per type and three values per atom.
        // Only the first `types` counts and the first `molecules` rows mean anything afterwards.
        ofType.assign(static_cast<std::size_t>(typeCapacity), 0);
        rows.assign(3 * static_cast<std::size_t>(moleculeCapacity), 0.0f);
        ReadAtomicConfiguration({title, kArrayTitleLength}, generated, tried, accepted, saved, moleculeCapacity,
                                typeCapacity, truncated, box, molecules, types, ofType, rows, unit);
    }
};

// Reads with the array form and the given capacities.
struct ArrayRead {
    ArrayRead(int molecules, int types, int sites, int rowLength)
        : moleculeCapacity(molecules), typeCapacity(types), siteCapacity(sites), rowCapacity(rowLength)
    {
    }
    // rowCapacity is the number of values in a row, the three coordinates included: 6 leaves room
    // for three Euler angles.
    int moleculeCapacity, typeCapacity, siteCapacity, rowCapacity;
    std::string title;
    int generated = 0, tried = 0, accepted = 0, saved = 0, molecules = 0, types = 0, euler = 0;
    bool truncated = false;
    Matrix3 box;
    std::vector<int> ofType, sites;
    std::vector<float> coordinates, rows;

    void operator()(int unit)
    {
        ofType.assign(static_cast<std::size_t>(typeCapacity), 0);
        sites.assign(static_cast<std::size_t>(typeCapacity), 0);
        // The cast makes the product a std::size_t before it is multiplied by the types.
        // Capacities of 10 molecules, 5 types, 5 sites and 6 values per row give 3 * 5 * 5 = 75
        // coordinates and 60 row values.
        coordinates.assign(3 * static_cast<std::size_t>(siteCapacity) * typeCapacity, 0.0f);
        rows.assign(static_cast<std::size_t>(rowCapacity) * moleculeCapacity, 0.0f);
        ReadConfigurationArrays({title, kArrayTitleLength}, generated, tried, accepted, saved, moleculeCapacity,
                                typeCapacity, siteCapacity, rowCapacity, truncated, box, molecules, types, ofType,
                                sites, coordinates, euler, rows, unit);
    }
};

Configuration ReadRecordFrom(const std::string& text)
{
    Configuration c;
    // A stop is not caught here: ProgramEnd passes through and fails the test, so this is for
    // files that are expected to read.
    ReadText(text, [&](int unit) { ReadConfiguration(c, unit); });
    return c;
}

// ---- the written layout ----

TEST(WriteConfiguration, WritesTheExactLayoutOfTheVersion3File)
{
    Configuration c = SmallRecord();
    const std::string text = Written([&](int unit) { WriteConfiguration(c, unit); });
    // The comparison by lines shows which line differs; the one of the whole text that follows
    // also covers the line ends.
    EXPECT_EQ(SplitLines(text), kSmallFile);
    EXPECT_EQ(text, JoinLines(kSmallFile));
}

TEST(WriteConfiguration, ArrayFormWritesTheSameFileWithTheCallersTitleLength)
{
    const Configuration c = SmallRecord();
    const std::string title = FixedText("Test configuration", 100);
    const std::string text = Written([&](int unit) {
        // The array form gets the strides along with the arrays (siteCapacity for the sites,
        // rowLength for the rows), because flat arrays do not show where a type or a molecule
        // begins.
        WriteConfigurationArrays(title, c.movesGenerated, c.movesTried, c.movesAccepted, c.configurationsSaved,
                                 c.siteCoordinates.siteCapacity, c.moleculeRows.rowLength, c.truncated, c.box,
                                 c.moleculeCount, c.typeCount, c.moleculesOfType, c.sitesOfType,
                                 c.siteCoordinates.values, c.eulerCount, c.moleculeRows.values, unit);
    });
    EXPECT_EQ(text, JoinLines(kSmallFile));
    // With no molecules and no types only the header matters here: the title line must be one
    // blank and the 80 characters given, not filled up to 100.
    const std::string shortTitle = Written([&](int unit) {
        WriteConfigurationArrays(FixedText("Short", 80), 0, 0, 0, 0, c.siteCoordinates.siteCapacity, 6, false, c.box, 0,
                                 0, c.moleculesOfType, c.sitesOfType, c.siteCoordinates.values, 3, c.moleculeRows.values,
                                 unit);
    });
    EXPECT_EQ(SplitLines(shortTitle)[1], " " + FixedText("Short", 80));
}

TEST(WriteAtomicConfiguration, WritesOneSiteAtTheOriginPerType)
{
    const std::vector<int> ofType = {3, 1};
    const std::vector<float> rows = {0.1f, 0.2f, 0.3f, -0.1f, -0.2f, -0.3f, 0.5f, 0.5f, -0.5f, -0.9f, 0.0f, 0.9f};
    const std::string text = Written([&](int unit) {
        // No sites and no angles are passed: the form itself writes a largest number of atoms of
        // 1, zero angles and a single site at the origin for each type. The title goes out at the
        // length it was given.
        WriteAtomicConfiguration("Atomic", 10, 9, 8, 1, false, Box({5, 0, 0}, {0, 5, 0}, {0, 0, 5}), 4, 2, ofType,
                                 rows, unit);
    });
    EXPECT_EQ(SplitLines(text), AtomicFileLines());
}

TEST(WriteConfiguration, TypesWithoutSitesGiveLineNineOfOneAndAnEmptyLine)
{
    Configuration c;
    c.typeCount = 2;
    c.moleculeCount = 2;
    c.box = Box({4, 0, 0}, {0, 4, 0}, {0, 0, 4});  // a box that spans a volume, so the file reads back
    AllocateConfiguration(c);
    c.moleculesOfType = {1, 1};
    c.sitesOfType = {0, 0};
    const std::string text = Written([&](int unit) { WriteConfiguration(c, unit); });
    const auto lines = SplitLines(text);
    EXPECT_EQ(c.maxSites, 1);
    EXPECT_EQ(lines[8], "          1 is the largest number of atoms in a molecule");
    // Without sites a type still takes three lines: its count, "0 atomic sites" and an empty line.
    // The second type therefore starts at index 20.
    EXPECT_EQ(lines[17], "          1 molecules of type  1");
    EXPECT_EQ(lines[18], "          0 atomic sites");
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], "          1 molecules of type  2");
    // Read back: one line consumed for the sites of each type.
    const Configuration back = ReadRecordFrom(text);
    EXPECT_EQ(back.sitesOfType, (std::vector<int>{0, 0}));
    EXPECT_EQ(back.maxSites, 1);
    EXPECT_EQ(back.moleculeCount, 2);
}

struct SiteBlockCase {
    std::string name;
    int sites;
    std::vector<int> emptyAfter;  // site lines followed by an empty line
};
class SiteBlock : public testing::TestWithParam<SiteBlockCase> {};
TEST_P(SiteBlock, AnEmptyLineFollowsEveryHundredthSiteAndTheLast)
{
    const int n = GetParam().sites;
    Configuration c;
    c.typeCount = 1;
    c.moleculeCount = 1;
    c.maxSites = n;
    c.box = Box({4, 0, 0}, {0, 4, 0}, {0, 0, 4});
    AllocateConfiguration(c);
    c.moleculesOfType = {1};
    c.sitesOfType = {n};
    // x = s / 1000 is different for each site and fits the six decimals of the file, so a lost or
    // doubled site would show up when the values are read back.
    for (int s = 0; s < n; ++s) c.siteCoordinates(0, s, 0) = static_cast<float>(s) / 1000.0f;
    const std::string text = Written([&](int unit) { WriteConfiguration(c, unit); });
    const auto lines = SplitLines(text);
    // Lines 1-17, then the two count lines of the type from line 18.
    std::size_t at = 19;
    // `s` counts sites from 1, as the emptyAfter list does, while `at` is an index from 0 into the
    // lines. With 250 sites the loop passes 250 site lines and 3 empty ones and ends at index 272
    // of 273 lines.
    for (int s = 1; s <= n; ++s) {
        ASSERT_LT(at, lines.size());
        EXPECT_NE(lines[at], "") << "site " << s;
        ++at;
        const bool empty = std::find(GetParam().emptyAfter.begin(), GetParam().emptyAfter.end(), s) !=
                           GetParam().emptyAfter.end();
        if (empty) {
            EXPECT_EQ(lines[at++], "") << "after site " << s;
        }
    }
    // With no sites the loop never runs, but the block still ends with one empty line.
    if (n == 0) {
        EXPECT_EQ(lines[at++], "");
    }
    EXPECT_EQ(at, lines.size() - 1);  // the one row follows
    const Configuration back = ReadRecordFrom(text);
    ASSERT_EQ(back.sitesOfType[0], n);
    for (int s = 0; s < n; ++s) EXPECT_FLOAT_EQ(back.siteCoordinates(0, s, 0), static_cast<float>(s) / 1000.0f);
    // What was read back is written once more and must give the same bytes. The copy lets `back`
    // stay const.
    EXPECT_EQ(Written([&](int unit) {
                  Configuration again = back;
                  WriteConfiguration(again, unit);
              }),
              text);
}
// The counts sit on both sides of the block length. With 100 sites the hundredth is also the last
// and gets a single empty line, not two; with 101 there is one after site 100 and another after
// site 101.
INSTANTIATE_TEST_SUITE_P(Sites, SiteBlock,
                         testing::Values(SiteBlockCase{"None", 0, {}}, SiteBlockCase{"One", 1, {1}},
                                         SiteBlockCase{"NinetyNine", 99, {99}}, SiteBlockCase{"Hundred", 100, {100}},
                                         SiteBlockCase{"HundredAndOne", 101, {100, 101}},
                                         SiteBlockCase{"TwoHundred", 200, {100, 200}},
                                         SiteBlockCase{"TwoHundredAndFifty", 250, {100, 200, 250}}),
                         [](const testing::TestParamInfo<SiteBlockCase>& info) { return info.param.name; });

TEST(WriteConfiguration, ValuesTooWideForTheirFieldsAreWrittenWiderAndReadBack)
{
    Configuration c = SmallRecord();
    c.moleculeRows(3, 0) = 123.456f;     // an Euler angle in degrees
    c.moleculeRows(4, 0) = -1000.5f;
    c.moleculeRows(0, 2) = 123.25f;      // a long spin component
    c.box(0, 0) = 12345.5f;
    c.siteCoordinates(1, 1, 0) = -2000.25f;
    const std::string text = Written([&](int unit) { WriteConfiguration(c, unit); });
    // A Fortran fixed-width field fills with asterisks when its value does not fit, and the number
    // would be lost; none may appear.
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    const auto lines = SplitLines(text);
    EXPECT_EQ(lines[13], "            12345.500000   0.000000   0.000000");
    EXPECT_EQ(lines[20], "              0.500000 -2000.250000   1.000000");
    // The first angle is 123.45600128 because that is the 32-bit real nearest to 123.456, shown to
    // eight decimals. A field that grows shifts the rest of the line, but the blank between the
    // values remains, and that is what the reader goes by.
    EXPECT_EQ(lines[26], "  0.1000000  0.2000000 -0.3000000 123.45600128 -1000.50000000 3.12500000");
    EXPECT_EQ(lines[28], " 123.2500000 -0.1250000  0.7500000 0.10000000 -.20000000 0.30000001");
    const Configuration back = ReadRecordFrom(text);
    EXPECT_FLOAT_EQ(back.moleculeRows(3, 0), 123.456f);
    EXPECT_FLOAT_EQ(back.moleculeRows(4, 0), -1000.5f);
    EXPECT_FLOAT_EQ(back.moleculeRows(0, 2), 123.25f);
    EXPECT_FLOAT_EQ(back.box(0, 0), 12345.5f);
    EXPECT_FLOAT_EQ(back.siteCoordinates(1, 1, 0), -2000.25f);
}

TEST(WriteConfiguration, TypeNumbersBeyondTwoDigitsAreWrittenWider)
{
    // No box is given because the file is only looked at, not read back; a reader would refuse a
    // box without volume.
    Configuration c;
    c.typeCount = 100;
    c.moleculeCount = 100;
    c.maxSites = 1;
    AllocateConfiguration(c);
    for (int t = 0; t < 100; ++t) {
        c.moleculesOfType[t] = 1;
        c.sitesOfType[t] = 1;
    }
    const auto lines = SplitLines(Written([&](int unit) { WriteConfiguration(c, unit); }));
    EXPECT_EQ(lines[17], "          1 molecules of type  1");
    // Each type takes four lines here: its count, its site count, one site and an empty line. Type
    // 99 therefore starts at 17 + 4 * 98 = 409 and type 100 at 413. The type number has two
    // places, and 100 widens the line by one.
    EXPECT_EQ(lines[17 + 4 * 98], "          1 molecules of type 99");
    EXPECT_EQ(lines[17 + 4 * 99], "          1 molecules of type 100");
}

// ---- round trips ----

void ExpectSameRecord(const Configuration& a, const Configuration& b)
{
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.movesGenerated, b.movesGenerated);
    EXPECT_EQ(a.movesTried, b.movesTried);
    EXPECT_EQ(a.movesAccepted, b.movesAccepted);
    EXPECT_EQ(a.configurationsSaved, b.configurationsSaved);
    EXPECT_EQ(a.moleculeCount, b.moleculeCount);
    EXPECT_EQ(a.typeCount, b.typeCount);
    EXPECT_EQ(a.maxSites, b.maxSites);
    EXPECT_EQ(a.eulerCount, b.eulerCount);
    EXPECT_EQ(a.truncated, b.truncated);
    // To the written decimals, plus the rounding of a 32-bit real.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.box.values[k], b.box.values[k], 1e-6f);
    // The loops run to the counts of `a` instead of comparing whole arrays, since a record that
    // was used before may hold larger arrays than its counts need.
    for (int t = 0; t < a.typeCount; ++t) {
        EXPECT_EQ(a.moleculesOfType[t], b.moleculesOfType[t]);
        EXPECT_EQ(a.sitesOfType[t], b.sitesOfType[t]);
        // typeStart is compared from its second entry on; the tests that care about the leading 0
        // compare the whole array themselves.
        EXPECT_EQ(a.typeStart[t + 1], b.typeStart[t + 1]);
        for (int s = 0; s < a.sitesOfType[t]; ++s)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.siteCoordinates(k, s, t), b.siteCoordinates(k, s, t), 1e-6f);
    }
    for (int m = 0; m < a.moleculeCount; ++m) {
        // Coordinates in -1 to 1 with seven decimals are off by at most 5e-8 from the decimals and
        // about 3e-8 from the 32-bit real, so 1.5e-7 leaves a margin.
        for (int k = 0; k < 3 + a.eulerCount; ++k) EXPECT_NEAR(a.moleculeRows(k, m), b.moleculeRows(k, m), 1.5e-7f);
    }
}

Configuration RandomRecord(int types, int eulerCount, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // A type may come out with no molecules at all, a case the files must carry as well.
    std::uniform_int_distribution<int> count(0, 40);
    Configuration c;
    // The text is filled with blanks to 99 characters, so the Z is the hundredth and shows whether
    // the last one survives.
    c.title = FixedText("Random record, every character of the title kept: the last one is Z", 99) + "Z";
    c.movesGenerated = 987654321;
    c.movesTried = 123456789;
    c.movesAccepted = 42;
    c.configurationsSaved = 3;
    c.typeCount = types;
    c.eulerCount = eulerCount;
    // The parity of the seed sets the flag, so the four round trips, with seeds 100, 103, 104 and
    // 107, cover both values.
    c.truncated = seed % 2 == 0;
    c.box = Box({12.5f, 0.25f, -0.5f}, {1.0f, 11.75f, 0.0f}, {0.5f, -0.75f, 13.0f});
    std::vector<int> molecules(types), sites(types);
    // `largest` starts at 1, not 0, to agree with the smallest value the file gives for the
    // largest number of atoms.
    int total = 0, largest = 1;
    for (int t = 0; t < types; ++t) {
        molecules[t] = count(generator);
        // The site counts run 0, 1, 2, 0, 1 and so on, so five types include two without any
        // sites.
        sites[t] = t % 3;
        total += molecules[t];
        largest = std::max(largest, sites[t]);
    }
    c.moleculeCount = total;
    c.maxSites = largest;
    AllocateConfiguration(c);
    c.moleculesOfType = molecules;
    c.sitesOfType = sites;
    c.typeStart[0] = 0;
    // The starts are built by adding up the counts, as a reader has to: counts of 4, 0 and 3 would
    // give 0, 4, 4, 7.
    for (int t = 0; t < types; ++t) c.typeStart[t + 1] = c.typeStart[t] + molecules[t];
    // Slots beyond a type's own sites get values too. They are not written, so ExpectSameRecord
    // compares only up to sitesOfType.
    for (float& v : c.siteCoordinates.values) v = 3.0f * unit(generator);
    for (float& v : c.moleculeRows.values) v = unit(generator);
    return c;
}

class RoundTrip : public testing::TestWithParam<int> {};
TEST_P(RoundTrip, WrittenReadAndWrittenAgainIsByteIdentical)
{
    Configuration original = RandomRecord(5, GetParam(), 100u + GetParam());
    const std::string first = Written([&](int unit) { WriteConfiguration(original, unit); });
    Configuration back = ReadRecordFrom(first);
    const std::string second = Written([&](int unit) { WriteConfiguration(back, unit); });
    // The first write rounds the random values to the decimals of the file. Reading those decimals
    // and writing them again must change nothing more.
    EXPECT_EQ(first, second);
    ExpectSameRecord(original, back);
    EXPECT_EQ(back.title.back(), 'Z');
    // Read once more into the same record: nothing changes.
    ReadText(second, [&](int unit) { ReadConfiguration(back, unit); });
    EXPECT_EQ(Written([&](int unit) { WriteConfiguration(back, unit); }), first);
}
// The rows have 3, 6, 7 and 10 values. Six fit on a line, so 4 and 7 angles give rows that go on
// on a second line.
INSTANTIATE_TEST_SUITE_P(EulerAngles, RoundTrip, testing::Values(0, 3, 4, 7),
                         [](const testing::TestParamInfo<int>& info) { return "Euler" + std::to_string(info.param); });

TEST(RoundTrip, SmallFileReadsBackToTheSameRecord)
{
    const Configuration back = ReadRecordFrom(JoinLines(kSmallFile));
    ExpectSameRecord(SmallRecord(), back);
    // ExpectSameRecord leaves out the first start, so the whole array is checked here; it is not
    // in the file and has to be worked out from the two counts.
    EXPECT_EQ(back.typeStart, (std::vector<int>{0, 2, 3}));
}

TEST(RoundTrip, FourEulerAnglesPutTheFourthOnASecondLine)
{
    Configuration c = RandomRecord(2, 4, 7u);
    const auto lines = SplitLines(Written([&](int unit) { WriteConfiguration(c, unit); }));
    // Seven values per molecule take two lines, and the rows are the last thing in the file, so
    // counting back two lines per molecule finds the first row.
    const std::size_t rowsStart = lines.size() - 2 * static_cast<std::size_t>(c.moleculeCount);
    // Each value takes 11 characters: six on the first line make 66 and the seventh stands alone
    // on the next. The random values lie between -1 and 1, so no field grows.
    EXPECT_EQ(lines[rowsStart].size(), 6u * 11u);
    EXPECT_EQ(lines[rowsStart + 1].size(), 11u);
}

TEST(RoundTrip, AtomicFormReadsWhatItWrote)
{
    AtomicRead r;
    ReadText(JoinLines(AtomicFileLines()), [&](int unit) { r(unit); });
    EXPECT_EQ(r.title, FixedText("Atomic", 80));
    EXPECT_EQ(r.generated, 10);
    EXPECT_EQ(r.tried, 9);
    EXPECT_EQ(r.accepted, 8);
    EXPECT_EQ(r.saved, 1);
    EXPECT_EQ(r.molecules, 4);
    EXPECT_EQ(r.types, 2);
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.box, Box({5, 0, 0}, {0, 5, 0}, {0, 0, 5}));
    EXPECT_EQ(r.ofType[0], 3);
    EXPECT_EQ(r.ofType[1], 1);
    const std::vector<float> expected = {0.1f, 0.2f, 0.3f, -0.1f, -0.2f, -0.3f, 0.5f, 0.5f, -0.5f, -0.9f, 0.0f, 0.9f};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(r.rows[k], expected[k]);
    const std::string again = Written([&](int unit) {
        // The arrays are passed at full capacity, 100 types and 90000 values; the writer must go
        // by the counts r.types and r.molecules, not by the sizes of the arrays.
        WriteAtomicConfiguration(r.title, r.generated, r.tried, r.accepted, r.saved, r.truncated, r.box, r.molecules,
                                 r.types, r.ofType, r.rows, unit);
    });
    // The 80-character title carries trailing blanks; otherwise the same lines.
    auto lines = AtomicFileLines();
    lines[1] = " " + FixedText("Atomic", 80);
    EXPECT_EQ(again, JoinLines(lines));
}

TEST(RoundTrip, RecordFormReadsAnAtomicFile)
{
    const Configuration c = ReadRecordFrom(JoinLines(AtomicFileLines()));
    // The record form takes its sizes from the file: one site and no angles give rows of three
    // values. It also fills the title to 100 characters where the atomic form gives 80.
    EXPECT_EQ(c.maxSites, 1);
    EXPECT_EQ(c.eulerCount, 0);
    EXPECT_EQ(c.typeStart, (std::vector<int>{0, 3, 4}));
    EXPECT_FLOAT_EQ(c.moleculeRows(2, 3), 0.9f);
    EXPECT_EQ(c.title, FixedText("Atomic", 100));
}

TEST(RoundTrip, ThirtyThousandAtomsAtTheCapacityOfTheAtomicForm)
{
    const int atoms = 30000;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> rows(3 * atoms);
    for (float& v : rows) v = unit(generator);
    // The counts must add up to the 30000 atoms (10000 + 15000 + 5000), or the reader would stop
    // on the sum.
    const std::vector<int> ofType = {10000, 15000, 5000};
    const Matrix3 box = Box({20, 0, 0}, {0, 20, 0}, {0, 0, 20});
    const std::string text = Written([&](int u) {
        WriteAtomicConfiguration(FixedText("Big", 80), 1, 1, 1, 1, false, box, atoms, 3, ofType, rows, u);
    });
    AtomicRead r;
    ReadText(text, [&](int u) { r(u); });
    ASSERT_EQ(r.molecules, atoms);
    // ASSERT ends the test at the first difference; EXPECT could report up to 90000 of them.
    for (int k = 0; k < 3 * atoms; ++k) ASSERT_NEAR(r.rows[k], rows[k], 1.5e-7f) << k;
    // One more atom than the capacity stops.
    const Stop stop = ReadExpectingStop(text, [&](int u) { r(u, atoms - 1); });
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, " Configuration contains  30000  particles: in.cfg\n Arrays are only large enough for  29999\n");
}

// ---- the header ----

std::string SmallFileWith(std::size_t index, const std::string& line)
{
    // The index counts from 0, so index 8 is what the test names and messages call line nine.
    auto lines = kSmallFile;
    lines[index] = line;
    return JoinLines(lines);
}

TEST(ReadConfiguration, TitleKeepsItsLastCharacter)
{
    Configuration c = SmallRecord();
    // The title fills all 100 characters, so a reader that took one too few, for instance by
    // counting the leading blank, would lose the "!".
    c.title = std::string(99, 'x') + "!";
    const Configuration back = ReadRecordFrom(Written([&](int unit) { WriteConfiguration(c, unit); }));
    EXPECT_EQ(back.title, c.title);
}

TEST(ReadConfiguration, FirstLineWithoutTheLeadingBlankTakesTheTitleWhole)
{
    auto lines = kSmallFile;
    // The first line tells the reader whether lines carry a leading blank. Without one there, the
    // title too is taken from its first character.
    lines[0] = "(Version 3 format configuration file)";
    lines[1] = "Whole title";
    const Configuration c = ReadRecordFrom(JoinLines(lines));
    EXPECT_EQ(c.title, FixedText("Whole title", 100));
}

TEST(ReadConfiguration, TitleLosesItsFirstCharacterWhenOnlyLineOneHasTheBlank)
{
    // Here line one does have the blank, so the first character of the title line is dropped
    // unseen, whatever it is: "Title" becomes "itle".
    const Configuration c = ReadRecordFrom(SmallFileWith(1, "Title without blank"));
    EXPECT_EQ(c.title, FixedText("itle without blank", 100));
}

TEST(ReadConfiguration, LongTitleLineIsCut)
{
    // The leading blank goes first and the cut comes after it, so exactly 100 letters remain in
    // the record form and 80 in the array form.
    const Configuration c = ReadRecordFrom(SmallFileWith(1, " " + std::string(100, 'a') + "bcdef"));
    EXPECT_EQ(c.title, std::string(100, 'a'));
    ArrayRead array{10, 5, 5, 6};
    ReadText(SmallFileWith(1, " " + std::string(80, 'a') + "bcdef"), [&](int unit) { array(unit); });
    EXPECT_EQ(array.title, std::string(80, 'a'));
}

TEST(ReadConfiguration, FirstLineGoingOnAfterVersion3IsAccepted)
{
    const Configuration c = ReadRecordFrom(SmallFileWith(0, " (Version 3 anything at all"));
    EXPECT_EQ(c.moleculeCount, 3);
}

struct WrongFirstLine {
    std::string name;
    std::string line;
};
class WrongFormat : public testing::TestWithParam<WrongFirstLine> {};
TEST_P(WrongFormat, StopsWithTheMessage)
{
    // Both forms are given the same broken file, since they must agree on the format and on the
    // message.
    const Stop stop = ReadExpectingStop(SmallFileWith(0, GetParam().line), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, " Configuration file has wrong format: in.cfg\n");
    const Stop atomic = ReadExpectingStop(SmallFileWith(0, GetParam().line), [](int unit) { AtomicRead{}(unit); });
    EXPECT_EQ(atomic.status, 1);
    EXPECT_EQ(atomic.output, " Configuration file has wrong format: in.cfg\n");
}
// At most one leading blank is allowed, the case of the letters counts, and the line must reach
// the 3. The text after it is free, as the test before this one shows.
INSTANTIATE_TEST_SUITE_P(FirstLines, WrongFormat,
                         testing::Values(WrongFirstLine{"TwoLeadingBlanks", "  (Version 3 format configuration file)"},
                                         WrongFirstLine{"SmallV", " (version 3 format configuration file)"},
                                         WrongFirstLine{"Version2", " (Version 2 format configuration file)"},
                                         WrongFirstLine{"Empty", ""}, WrongFirstLine{"Cut", " (Version"}),
                         [](const testing::TestParamInfo<WrongFirstLine>& info) { return info.param.name; });

TEST(ReadConfiguration, CountsAreTheFirstValueOfTheirLinesAfterAnyEmptyLines)
{
    auto lines = kSmallFile;
    // A count needs no words behind it, and a comma ends the value just as a blank does.
    lines[6] = "3";                         // no text after the count
    lines[7] = "   2, and more words";      // a comma ends the value
    lines.insert(lines.begin() + 8, "");   // an extra empty line before line 9
    // Both inserted lines land before line nine, the blank-only one first. A reader looking for a
    // count passes over empty lines until it meets a value.
    lines.insert(lines.begin() + 8, "   ");
    const Configuration c = ReadRecordFrom(JoinLines(lines));
    EXPECT_EQ(c.moleculeCount, 3);
    EXPECT_EQ(c.typeCount, 2);
    EXPECT_EQ(c.maxSites, 2);
    ExpectSameRecord(SmallRecord(), c);
}

TEST(ReadConfiguration, LinesElevenAndThirteenAreSkippedUnseen)
{
    auto lines = kSmallFile;
    lines[10] = "anything at all";
    lines[12] = "12345";
    ExpectSameRecord(SmallRecord(), ReadRecordFrom(JoinLines(lines)));
}

TEST(ReadConfiguration, MissingLineElevenStopsWithAReadError)
{
    auto lines = kSmallFile;
    lines.erase(lines.begin() + 10);
    const Stop stop = ReadExpectingStop(JoinLines(lines), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("Error reading the configuration on unit"), std::string::npos) << stop.output;
    EXPECT_NE(stop.output.find("the truncation flag: cannot read 'Defining' as T or F"), std::string::npos)
        << stop.output;
}

TEST(ReadConfiguration, RowsNeedNotBeOneLineOfPlainNumbers)
{
    auto lines = kSmallFile;
    // This line gives four of the six values, so the reader takes the other two from the next line
    // and ignores the words that follow them.
    lines[26] = "0.1,0.2, -0.3 1.5";        // commas, and the row goes on on the next line
    lines.insert(lines.begin() + 27, "-2.25 3.125 these words are ignored");
    // The line inserted above moved the second row from index 27 to 28. In list-directed input 3*0
    // stands for three zeros, here the three angles.
    lines[28] = " -0.9999999 0.5 0.0 3*0";   // a repeat count
    // Each row starts on a new line, so the three values left over here are dropped and are not
    // taken for another row.
    lines[29] = "\t0.25 -0.125 0.75 0.1 -0.2 0.3 9 9 9";  // a TAB, and values beyond the row
    ExpectSameRecord(SmallRecord(), ReadRecordFrom(JoinLines(lines)));
}

TEST(ReadConfiguration, WindowsLineEndsReadTheSame)
{
    std::string text;
    // The carriage return must not count as text: it would end up in the title or make an empty
    // line look filled.
    for (const std::string& l : kSmallFile) text += l + "\r\n";
    ExpectSameRecord(SmallRecord(), ReadRecordFrom(text));
}

// ---- the readers' stops ----

struct ReadErrorCase {
    std::string name;
    std::size_t line;
    std::string text;
    std::string expected;  // the end of the message
};
class ReadError : public testing::TestWithParam<ReadErrorCase> {};
TEST_P(ReadError, StopsWithTheFileAndTheField)
{
    const Stop stop = ReadExpectingStop(SmallFileWith(GetParam().line, GetParam().text), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(stop.status, 1);
    // rfind with position 0 tests only the start of the output. The unit number and the line that
    // follow are not fixed here, so the start, the file name and the end of the message are
    // checked one by one.
    EXPECT_EQ(stop.output.rfind(" Error reading the configuration on unit ", 0), 0u) << stop.output;
    EXPECT_NE(stop.output.find("in.cfg"), std::string::npos) << stop.output;
    EXPECT_NE(stop.output.find(GetParam().expected + "\n"), std::string::npos) << stop.output;
}
// The line numbers are indexes from 0: 27 is the second row, hence "molecule 2". A value such as
// 12x must be refused as a whole and not read as 12.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadError,
    testing::Values(
        ReadErrorCase{"MoveCount", 3, "  12x 5 6", "the move counts: cannot read '12x' as a whole number"},
        ReadErrorCase{"Logical", 11, "  X (Box is truncated octahedral)", "the truncation flag: cannot read 'X' as T or F"},
        ReadErrorCase{"BoxValue", 14, "  1.0 0.0 abc", "the box vectors: cannot read 'abc' as a number"},
        ReadErrorCase{"SiteCount", 18, " two atomic sites",
                      "the number of atomic sites of molecule type 1: cannot read 'two' as a whole number"},
        ReadErrorCase{"RowValue", 27, " -0.9999999 0.5 zero 0 0 0",
                      "the row of molecule 2: cannot read 'zero' as a number"}),
    [](const testing::TestParamInfo<ReadErrorCase>& info) { return info.param.name; });

TEST(ReadConfiguration, EndOfFileBeforeTheLastRowStops)
{
    auto lines = kSmallFile;
    // The counts still claim three molecules, so the reader looks for a third row and meets the
    // end of the file.
    lines.pop_back();
    const Stop stop = ReadExpectingStop(JoinLines(lines), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("the row of molecule 3: end of file\n"), std::string::npos) << stop.output;
    const Stop empty = ReadExpectingStop("", [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("the first line: end of file\n"), std::string::npos) << empty.output;
}

struct CapacityCase {
    std::string name;
    // `rows` is the number of values per row, not the number of rows; the angles that fit are rows
    // - 3.
    int molecules, types, sites, rows;
    std::string message;  // empty: the file is accepted
};
class Capacity : public testing::TestWithParam<CapacityCase> {};
TEST_P(Capacity, ArrayFormChecksInOrder)
{
    const CapacityCase& c = GetParam();
    ArrayRead read{c.molecules, c.types, c.sites, c.rows};
    const Stop stop = ReadExpectingStop(JoinLines(kSmallFile), [&](int unit) { read(unit); });
    if (c.message.empty()) {
        // A status of -1 is what Stop starts with, so it shows that the read came back by itself.
        EXPECT_EQ(stop.status, -1) << stop.output;
        EXPECT_EQ(read.molecules, 3);
        EXPECT_EQ(read.euler, 3);
        // The stride between types is the caller's site capacity and not the number of sites in
        // the file. With room for 8 sites the second type starts at 3 * 8 = 24, and at 6 when the
        // capacity is 2.
        EXPECT_FLOAT_EQ(read.coordinates[3 * c.sites * 0 + 3 * 1 + 1], -0.25f);  // site 2 of type 1, y
        EXPECT_FLOAT_EQ(read.coordinates[3 * c.sites * 1 + 0], 1.234567f);       // site 1 of type 2, x
        // Rows are placed by their capacity in the same way: with 9 values per row this is index 9
        // * 2 + 4 = 22.
        EXPECT_FLOAT_EQ(read.rows[c.rows * 2 + 4], -0.2f);                       // molecule 3, second angle
    } else {
        EXPECT_EQ(stop.status, 1);
        EXPECT_EQ(stop.output, c.message);
    }
}
// A capacity equal to the count is enough. In EulerAngles a row of 5 values leaves 5 - 3 = 2
// angles, which the message names. In the last case every capacity is too small, and only the
// molecules are reported because they are checked first.
INSTANTIATE_TEST_SUITE_P(
    Capacities, Capacity,
    testing::Values(
        CapacityCase{"AllAtTheirLimits", 3, 2, 2, 6, ""},
        CapacityCase{"LargerArrays", 2000, 5, 8, 9, ""},
        CapacityCase{"Molecules", 2, 2, 2, 6,
                     " Configuration contains  3  particles: in.cfg\n Arrays are only large enough for  2\n"},
        CapacityCase{"Types", 3, 1, 2, 6,
                     " Configuration contains  2  types of particle: in.cfg\n Arrays are only large enough for  1\n"},
        CapacityCase{"Sites", 3, 2, 1, 6,
                     " Configuration contains molecules with 2 atomic sites: in.cfg\n Arrays are only large enough for  1\n"},
        CapacityCase{"EulerAngles", 3, 2, 2, 5,
                     " Configuration specifies  3  Euler angles: in.cfg\n Arrays are only large enough for  2\n"},
        CapacityCase{"MoleculesCheckedFirst", 1, 1, 1, 3,
                     " Configuration contains  3  particles: in.cfg\n Arrays are only large enough for  1\n"}),
    [](const testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });

TEST(ReadAtomicConfiguration, MolecularFilesStopWithTheSiteAndEulerMessages)
{
    const Stop molecular = ReadExpectingStop(JoinLines(kSmallFile), [](int unit) { AtomicRead{}(unit); });
    EXPECT_EQ(molecular.status, 1);
    EXPECT_EQ(molecular.output,
              " Configuration contains molecules with 2 atomic sites: in.cfg\n Arrays are only large enough for  1\n");
    auto lines = AtomicFileLines();
    // The atomic form has rows of three values, so its capacity for angles is 0 and any angle
    // stops the read.
    lines[9] = "          3 Euler angles are provided";
    const Stop euler = ReadExpectingStop(JoinLines(lines), [](int unit) { AtomicRead{}(unit); });
    EXPECT_EQ(euler.status, 1);
    EXPECT_EQ(euler.output, " Configuration specifies  3  Euler angles: in.cfg\n Arrays are only large enough for  0\n");
}

TEST(ReadConfigurationArrays, ATypeWithMoreSitesThanTheCapacityStopsInsteadOfOverrunning)
{
    auto lines = AtomicFileLines();
    lines[18] = "          2 atomic sites";  // line 9 still says 1
    // The second site line keeps the rest of the file in step, so that only the count is wrong.
    // The check on line nine passes with 1, and the count of the type itself must be held against
    // the capacity before its sites are stored.
    lines.insert(lines.begin() + 20, "              0.000000   0.000000   0.000000");
    const Stop stop = ReadExpectingStop(JoinLines(lines), [](int unit) { AtomicRead{}(unit); });
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output,
              " Configuration contains molecules with 2 atomic sites: in.cfg\n Arrays are only large enough for  1\n");
}

TEST(ReadConfiguration, ATypeWithMoreSitesThanLineNineStops)
{
    // The record form sizes its site array by line nine. Type 1 has two sites, which would run
    // past the room for one, so the read stops at the type.
    const Stop stop = ReadExpectingStop(SmallFileWith(8, "          1 is the largest number of atoms"), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output,
              " Molecule type 1 has 2 atomic sites, more than the largest number of atoms in a molecule, 1: in.cfg\n");
}

TEST(ReadConfiguration, MoleculeCountsThatDoNotAddUpStop)
{
    // 3 + 1 = 4 molecules against the 3 of the header.
    const Stop more = ReadExpectingStop(SmallFileWith(17, "          3 molecules of type  1"), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(more.status, 1);
    EXPECT_EQ(more.output, " The molecules of the types add up to 4 but the configuration contains 3: in.cfg\n");
    auto lines = kSmallFile;
    lines[17] = "          4 molecules of type  1";
    // 4 and -1 add up to the right total of 3, so the sum cannot catch this file; each count must
    // be checked for its sign.
    lines[22] = "         -1 molecules of type  2";
    const Stop negative = ReadExpectingStop(JoinLines(lines), [](int unit) {
        Configuration c;
        ReadConfiguration(c, unit);
    });
    EXPECT_EQ(negative.status, 1);
    EXPECT_EQ(negative.output, " Molecule type 2 has a negative number of molecules, -1: in.cfg\n");
}

TEST(ReadConfiguration, StopsEndTheProgramWithStatusOne)
{
    TempDirectory directory;
    auto lines = kSmallFile;
    lines[0] = " (version 3)";
    directory.Write("wrong.cfg", JoinLines(lines));
    directory.Write("small.cfg", JoinLines(kSmallFile));
    directory.Write("atoms.cfg", JoinLines(AtomicFileLines()));

    // These runs go through a built program, so the exit status is the real one and not a caught
    // exception. The name is given without .cfg, and the message shows it with the extension
    // added.
    const ProgramRun wrong = RunBuiltProgram("ConfigurationCheck", {"wrong"}, "", directory.path());
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.output, " Configuration file has wrong format: wrong.cfg\n");
    // The same file is fine for the record form, as the run without "atomic" shows below; the
    // second argument selects the form that allows one site only.
    const ProgramRun molecular = RunBuiltProgram("ConfigurationCheck", {"small", "atomic"}, "", directory.path());
    EXPECT_EQ(molecular.status, 1);
    EXPECT_EQ(molecular.output,
              " Configuration contains molecules with 2 atomic sites: small.cfg\n Arrays are only large enough for  1\n");
    const ProgramRun good = RunBuiltProgram("ConfigurationCheck", {"small"}, "", directory.path());
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.output, " Molecules 3 types 2\n");
    const ProgramRun atoms = RunBuiltProgram("ConfigurationCheck", {"atoms", "atomic"}, "", directory.path());
    EXPECT_EQ(atoms.status, 0);
    EXPECT_EQ(atoms.output, " Atoms 4 types 2\n");
}

// Every stop of the readers names the file as the user gave it (its extension added), for
// the spin and atomic files read through the atomic form as for molecular ones.
struct NamedStopCase {
    std::string name;
    bool atomic;  // read through the atomic form
    std::vector<std::pair<std::size_t, std::string>> changes;  // lines of the file, by index
    std::string expected;  // the whole screen output
};
class StopNamesTheFile : public testing::TestWithParam<NamedStopCase> {};
TEST_P(StopNamesTheFile, AsTheUserGaveIt)
{
    const NamedStopCase& c = GetParam();
    auto lines = c.atomic ? AtomicFileLines() : kSmallFile;
    // A change replaces a line in place, so the other indexes stay valid when a case changes more
    // than one.
    for (const auto& [index, line] : c.changes) lines[index] = line;
    TempDirectory directory;
    directory.Write("broken.cfg", JoinLines(lines));
    std::vector<std::string> arguments = {"broken"};
    if (c.atomic) arguments.push_back("atomic");
    const ProgramRun run = RunBuiltProgram("ConfigurationCheck", arguments, "", directory.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.expected);
}
// In NegativeMoleculesOfAType the counts 5 and -1 still give the 4 of the header, so only the sign
// is wrong. In TooManyTypesForTheAtomicForm the capacity of 100 is reported, although 101 types
// would not fit into the rest of the file either.
INSTANTIATE_TEST_SUITE_P(
    Stops, StopNamesTheFile,
    testing::Values(
        NamedStopCase{"WrongFirstLine", false, {{0, " (Version 2 format configuration file)"}},
                      " Configuration file has wrong format: broken.cfg\n"},
        NamedStopCase{"WrongFirstLineOfASpinFile", true, {{0, "garbage"}},
                      " Configuration file has wrong format: broken.cfg\n"},
        NamedStopCase{"NegativeMolecules", false, {{6, "         -3 molecules (of all types)"}},
                      " The configuration contains a negative number of molecules, -3: broken.cfg\n"},
        NamedStopCase{"NegativeTypes", true, {{7, "         -2 types of molecule"}},
                      " The configuration contains a negative number of molecule types, -2: broken.cfg\n"},
        NamedStopCase{"NegativeMoleculesOfAType", true,
                      {{17, "          5 molecules of type  1"}, {21, "         -1 molecules of type  2"}},
                      " Molecule type 2 has a negative number of molecules, -1: broken.cfg\n"},
        NamedStopCase{"TypesDoNotAddUp", false, {{22, "          2 molecules of type  2"}},
                      " The molecules of the types add up to 4 but the configuration contains 3: broken.cfg\n"},
        NamedStopCase{"MoreSitesThanLineNine", false, {{8, "          1 is the largest number of atoms in a molecule"}},
                      " Molecule type 1 has 2 atomic sites, more than the largest number of atoms in a molecule, "
                      "1: broken.cfg\n"},
        NamedStopCase{"TooManyTypesForTheAtomicForm", true, {{7, "        101 types of molecule"}},
                      " Configuration contains  101  types of particle: broken.cfg\n"
                      " Arrays are only large enough for  100\n"},
        NamedStopCase{"EulerAnglesInAnAtomicFile", true, {{9, "          2 Euler angles are provided"}},
                      " Configuration specifies  2  Euler angles: broken.cfg\n Arrays are only large enough for  0\n"}),
    [](const testing::TestParamInfo<NamedStopCase>& info) { return info.param.name; });

// ---- sizing of the record ----

TEST(ReadConfiguration, SmallerConfigurationKeepsTheLargerArrays)
{
    Configuration c = ReadRecordFrom(JoinLines(kSmallFile));
    // The small record has 3 rows of 6 values, 18 in all; after the atomic file there are 4 rows
    // of 3, which makes 12.
    const std::size_t rowValues = c.moleculeRows.values.size();
    ReadText(JoinLines(AtomicFileLines()), [&](int unit) { ReadConfiguration(c, unit); });
    // 4 rows are needed where 3 were allocated: new rows of exactly 3 by 4.
    EXPECT_EQ(c.moleculeRows.rowLength, 3);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 4);
    EXPECT_NE(c.moleculeRows.values.size(), rowValues);
    // Now a smaller one again: everything is kept.
    auto lines = AtomicFileLines();
    lines[6] = "          2 molecules (of all types)";
    lines[17] = "          1 molecules of type  1";
    // Two rows go from the end because the header now claims two molecules, one of each type.
    lines.resize(lines.size() - 2);
    ReadText(JoinLines(lines), [&](int unit) { ReadConfiguration(c, unit); });
    EXPECT_EQ(c.moleculeCount, 2);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 4);
    EXPECT_EQ(c.typeStart, (std::vector<int>{0, 1, 2}));
    // The record of the small file, read after the atomic one: six values per row
    // need new rows; the larger per-type arrays stay.
    ReadText(JoinLines(kSmallFile), [&](int unit) { ReadConfiguration(c, unit); });
    // Rows of three values cannot hold six, so the array is made anew at 6 by 3, although the old
    // one had room for more molecules.
    EXPECT_EQ(c.moleculeRows.rowLength, 6);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 3);
    ExpectSameRecord(SmallRecord(), c);
}

TEST(ReadConfiguration, ARecordWithLargerArraysKeepsThemAndReadsCorrectly)
{
    Configuration c = RandomRecord(6, 4, 11u);
    // The kept sizes checked below need at least as many rows as the small file has; with fewer
    // the rows would be allocated again and their length would change.
    ASSERT_GE(c.moleculeCount, 3);
    const int rowLength = c.moleculeRows.rowLength;
    const int siteCapacity = c.siteCoordinates.siteCapacity;
    ReadText(JoinLines(kSmallFile), [&](int unit) { ReadConfiguration(c, unit); });
    EXPECT_EQ(c.moleculeRows.rowLength, rowLength);  // 7 values per row kept for 6
    EXPECT_EQ(c.siteCoordinates.siteCapacity, siteCapacity);
    EXPECT_EQ(c.siteCoordinates.typeCapacity, 6);
    // The array keeps six entries while typeCount is now 2, so code that uses a record must go by
    // typeCount and not by the size of the array.
    EXPECT_EQ(c.moleculesOfType.size(), 6u);
    ExpectSameRecord(SmallRecord(), c);
    // The writer must take six values from each row of seven and pass over the unused one.
    EXPECT_EQ(Written([&](int unit) { WriteConfiguration(c, unit); }), JoinLines(kSmallFile));
}

TEST(AllocateConfiguration, NoTypesAllocatesNothing)
{
    Configuration c;
    // The five molecules count for nothing as long as there are no types: not even the rows are
    // allocated.
    c.moleculeCount = 5;
    AllocateConfiguration(c);
    EXPECT_TRUE(c.empty);
    EXPECT_TRUE(c.moleculesOfType.empty());
    EXPECT_TRUE(c.moleculeRows.values.empty());
}

TEST(AllocateConfiguration, TypesWithoutMoleculesAllocateThePerTypeArrays)
{
    Configuration c;
    c.typeCount = 3;
    c.maxSites = 2;
    c.eulerCount = 3;
    AllocateConfiguration(c);
    EXPECT_TRUE(c.empty);
    EXPECT_EQ(c.moleculesOfType.size(), 3u);
    EXPECT_EQ(c.sitesOfType.size(), 3u);
    // Four starts for three types: the extra one is the end of the last type.
    EXPECT_EQ(c.typeStart.size(), 4u);
    EXPECT_EQ(c.siteCoordinates.values.size(), 3u * 2u * 3u);
    EXPECT_TRUE(c.moleculeRows.values.empty());
    c.moleculeCount = 4;
    // A second call adds what was missing. The molecules are known now, so rows of 3 + 3 values
    // appear.
    AllocateConfiguration(c);
    EXPECT_EQ(c.moleculeRows.rowLength, 6);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 4);
    EXPECT_TRUE(c.empty);  // never set false again
}

TEST(AllocateConfiguration, ArraysAlreadyLargeEnoughAreKeptWithTheirValues)
{
    Configuration c;
    c.typeCount = 2;
    c.moleculeCount = 3;
    c.maxSites = 1;
    AllocateConfiguration(c);
    c.moleculeRows(1, 2) = 0.5f;
    c.siteCoordinates(2, 0, 1) = 1.5f;
    c.moleculeCount = 2;
    AllocateConfiguration(c);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 3);
    // Row 2 lies beyond the two molecules now counted, yet its value is still there because
    // nothing was allocated again.
    EXPECT_FLOAT_EQ(c.moleculeRows(1, 2), 0.5f);
    // Counts grown after allocation: the arrays grow instead of being overrun.
    c.moleculeCount = 5;
    c.maxSites = 2;
    // Growing must move values by their indexes and not as one block. With room for two sites
    // instead of one, the second type starts at 6 and not at 3, so the value at (2, 0, 1) goes
    // from offset 5 to offset 8.
    AllocateConfiguration(c);
    EXPECT_EQ(c.moleculeRows.rowCapacity, 5);
    EXPECT_FLOAT_EQ(c.moleculeRows(1, 2), 0.5f);
    EXPECT_EQ(c.siteCoordinates.siteCapacity, 2);
    EXPECT_FLOAT_EQ(c.siteCoordinates(2, 0, 1), 1.5f);
}

// ---- values, counts, claims and boxes that every reader refuses ----

enum class Form { Record, Arrays, Atomic };

std::string FormName(Form form)
{
    switch (form) {
    case Form::Record: return "Record";
    case Form::Arrays: return "Arrays";
    case Form::Atomic: return "Atomic";
    }
    // Reached only for a value outside the enumeration; without it the function could end without
    // a return value.
    return "";
}

// Reads through one form with the capacities of the atomic programs.
void ReadInForm(Form form, int unit)
{
    switch (form) {
    case Form::Record: {
        // The record is thrown away after the read: the callers of this function look only at the
        // stop and the output.
        Configuration c;
        ReadConfiguration(c, unit);
        break;
    }
    case Form::Arrays: {
        // These are the limits that AtomicRead has by default: 30000 molecules, 100 types, one
        // site and rows of three values, so no angles. A file is thus refused for its size in both
        // forms alike.
        ArrayRead read{30000, 100, 1, 3};
        read(unit);
        break;
    }
    case Form::Atomic: {
        AtomicRead read;
        read(unit);
        break;
    }
    }
}

// The atomic file with some of its lines (by index from 0) replaced.
std::string AtomicFileWith(const std::vector<std::pair<std::size_t, std::string>>& changes)
{
    auto lines = AtomicFileLines();
    for (const auto& [index, text] : changes) lines[index] = text;
    return JoinLines(lines);
}

// The bytes of the atomic file after its box (line 17 on), each line with its line end.
std::size_t AtomicBytesAfterTheBox(const std::vector<std::pair<std::size_t, std::string>>& changes)
{
    auto lines = AtomicFileLines();
    for (const auto& [index, text] : changes) lines[index] = text;
    std::size_t bytes = 0;
    // Index 16 is the empty line after the box, and the 1 stands for the line end that JoinLines
    // adds. The changes are applied first because a replaced line may be longer or shorter, and
    // the messages name the exact number of bytes.
    for (std::size_t k = 16; k < lines.size(); ++k) bytes += lines[k].size() + 1;
    return bytes;
}

// Reads `text` from a file named in.cfg through one form and returns the stop, with the
// path and unit of the file.
Stop ReadFileExpectingStop(const std::string& text, Form form, std::string& path, int& unit)
{
    Stop stop;
    TempDirectory directory;
    directory.Write("in.cfg", text);
    // The path is kept whole here, unlike in ReadExpectingStop, because the expected messages
    // contain it and the unit number as well.
    path = (directory / "in.cfg").string();
    unit = FreeUnit();
    EXPECT_EQ(OpenRead(unit, path, ".cfg"), 0);
    testing::internal::CaptureStdout();
    try {
        ReadInForm(form, unit);
    } catch (const ProgramEnd& end) {
        stop.status = end.status;
    }
    // As in ReadExpectingStop, the flush has to come before the capture is fetched.
    FlushUnit(kScreenUnit);
    stop.output = testing::internal::GetCapturedStdout();
    CloseUnit(unit);
    return stop;
}

// The expected text with the file's path, unit and bytes after the box in place of PATH, UNIT
// and BYTES.
std::string Substituted(std::string text, const std::string& path, int unit, std::size_t bytes)
{
    // The first pair is written with its type so that the element type of the list can be deduced;
    // the other two then convert to it. After a replacement the search goes on behind the new
    // text, so a path that itself contains the word PATH is not replaced again without end.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"PATH", path},
                                     {"UNIT", std::to_string(unit)},
                                     {"BYTES", std::to_string(bytes)}})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

struct RefusedCase {
    std::string name;
    std::vector<Form> forms;
    std::vector<std::pair<std::size_t, std::string>> changes;  // lines of the atomic file, by index
    std::string expected;  // the whole screen output, "" when the file is read
};

void ExpectRefused(const RefusedCase& c)
{
    for (Form form : c.forms) {
        std::string path;
        int unit = 0;
        const Stop stop = ReadFileExpectingStop(AtomicFileWith(c.changes), form, path, unit);
        // The path and the unit are known only after the read, since each form gets a new file, so
        // the expected text is put together here and not in the case.
        const std::string expected = Substituted(c.expected, path, unit, AtomicBytesAfterTheBox(c.changes));
        // An empty expectation means that the file must be read: the status then stays at -1 and
        // nothing is printed.
        EXPECT_EQ(stop.status, expected.empty() ? -1 : 1) << FormName(form) << ": " << stop.output;
        EXPECT_EQ(stop.output, expected) << FormName(form);
    }
}

std::string RefusedName(const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

const std::vector<Form> kAllForms{Form::Record, Form::Arrays, Form::Atomic};

// Values that are not finite 32-bit reals stop the read at the line that holds them.
class NonFiniteValue : public testing::TestWithParam<RefusedCase> {};
TEST_P(NonFiniteValue, StopsWithTheFileLineAndField) { ExpectRefused(GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    Values, NonFiniteValue,
    testing::Values(
        RefusedCase{"RowOfNaN", kAllForms, {{25, " nan nan nan"}},
                    " Error reading the configuration on unit UNIT (PATH), line 26, the row of molecule 1: "
                    "cannot read 'nan' as a number\n"},
        RefusedCase{"RowWithInfinity", kAllForms, {{26, "1e30 -1e30 inf"}},
                    " Error reading the configuration on unit UNIT (PATH), line 27, the row of molecule 2: "
                    "cannot read 'inf' as a number\n"},
        RefusedCase{"RowBeyondTheLargestReal", kAllForms, {{28, "1e39 0 0"}},
                    " Error reading the configuration on unit UNIT (PATH), line 29, the row of molecule 4: "
                    "cannot read '1e39' as a number\n"},
        RefusedCase{"RowOverTwoLines", kAllForms, {{27, "0.5"}, {28, "0.5 NaN"}},
                    " Error reading the configuration on unit UNIT (PATH), line 29, the row of molecule 3: "
                    "cannot read 'NaN' as a number\n"},
        RefusedCase{"BoxWithNaN", kAllForms, {{14, "  0.0 nan 0.0"}},
                    " Error reading the configuration on unit UNIT (PATH), line 15, the box vectors: "
                    "cannot read 'nan' as a number\n"},
        RefusedCase{"BoxWithMinusInfinity", kAllForms, {{15, "  0.0 0.0 -Infinity"}},
                    " Error reading the configuration on unit UNIT (PATH), line 16, the box vectors: "
                    "cannot read '-Infinity' as a number\n"},
        RefusedCase{"SiteWithNaN", kAllForms, {{19, "  nan 0.0 0.0"}},
                    " Error reading the configuration on unit UNIT (PATH), line 20, the sites of molecule type 1: "
                    "cannot read 'nan' as a number\n"},
        RefusedCase{"LargeFiniteRowIsRead", kAllForms, {{26, "1e30 -1e30 3.4e38"}}, ""}),
    RefusedName);

// Counts that cannot describe the rows that follow them.
class CountsThatLie : public testing::TestWithParam<RefusedCase> {};
TEST_P(CountsThatLie, StopWithTheSameMessageInEveryForm) { ExpectRefused(GetParam()); }
// The sums are 4 + 1 = 5 and 3 + 0 = 3 against 4. In NegativeTypeCount -1 + 5 gives the right 4,
// so the sign has to be looked at before the sum. With no types and no molecules the lines after
// the box are left unread and the file is accepted.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountsThatLie,
    testing::Values(
        RefusedCase{"TypesAddUpToMore", kAllForms, {{17, "          4 molecules of type  1"}},
                    " The molecules of the types add up to 5 but the configuration contains 4: PATH\n"},
        RefusedCase{"TypesAddUpToFewer", kAllForms, {{21, "          0 molecules of type  2"}},
                    " The molecules of the types add up to 3 but the configuration contains 4: PATH\n"},
        RefusedCase{"NegativeTypeCount", kAllForms,
                    {{17, "         -1 molecules of type  1"}, {21, "          5 molecules of type  2"}},
                    " Molecule type 1 has a negative number of molecules, -1: PATH\n"},
        RefusedCase{"NegativeTotal", kAllForms, {{6, "         -4 molecules (of all types)"}},
                    " The configuration contains a negative number of molecules, -4: PATH\n"},
        RefusedCase{"NegativeNumberOfTypes", kAllForms, {{7, "         -1 types of molecule"}},
                    " The configuration contains a negative number of molecule types, -1: PATH\n"},
        RefusedCase{"NoTypesAndNoMolecules", kAllForms,
                    {{6, "          0 molecules"}, {7, "          0 types"}}, ""}),
    RefusedName);

// Claims the rest of the file cannot meet: after the box the atomic file has 13 lines; its
// two types take at least 3 each, which leaves room for 7 rows.
class ClaimsBeyondTheFile : public testing::TestWithParam<RefusedCase> {};
TEST_P(ClaimsBeyondTheFile, StopBeforeAnythingIsSizedByThem) { ExpectRefused(GetParam()); }
// The room is 13 - 3 * types lines: 7 for two types and 1 for four, while five would need 15.
// Seven molecules pass this check and stop later on the sum. The huge claims use the record form
// alone because the fixed capacities stop the others earlier. Adding 3 to 2147483647 angles goes
// past a 32-bit int, so such sizes need a wider type.
INSTANTIATE_TEST_SUITE_P(
    Claims, ClaimsBeyondTheFile,
    testing::Values(
        RefusedCase{"BillionMolecules", {Form::Record}, {{6, " 1000000000 molecules (of all types)"}},
                    " Configuration PATH claims 1000000000 molecules but the rest of the file has room for only 7\n"},
        RefusedCase{"MoleculesAtTheRoom", {Form::Record, Form::Arrays}, {{6, "          7 molecules"}},
                    " The molecules of the types add up to 4 but the configuration contains 7: PATH\n"},
        RefusedCase{"MoleculesOneBeyondTheRoom", {Form::Arrays}, {{6, "          8 molecules"}},
                    " Configuration PATH claims 8 molecules but the rest of the file has room for only 7\n"},
        RefusedCase{"AtomsOneBeyondTheRoom", {Form::Atomic}, {{6, "          8 molecules"}},
                    " Configuration PATH claims 8 atoms but the rest of the file has room for only 7\n"},
        RefusedCase{"TypesFillingTheFile", {Form::Record, Form::Arrays}, {{7, "          4 types"}},
                    " Configuration PATH claims 4 molecules but the rest of the file has room for only 1\n"},
        RefusedCase{"TypesBeyondTheFile", kAllForms, {{7, "          5 types"}},
                    " Configuration PATH claims 5 types of molecule but the rest of the file has only 13 lines\n"},
        RefusedCase{"LargestEulerCount", {Form::Record}, {{9, " 2147483647 Euler angles are provided"}},
                    " Configuration PATH claims 4 molecules with 2147483647 Euler angles each, more values than the "
                    "rest of the file (BYTES bytes) can hold\n"},
        RefusedCase{"LargestSiteCount", {Form::Record}, {{8, " 2147483647 is the largest number"}},
                    " Configuration PATH claims 2 types of molecule with up to 2147483647 atomic sites, more values "
                    "than the rest of the file (BYTES bytes) can hold\n"}),
    RefusedName);

// Boxes the geometry cannot work with. The vectors are lines 14 to 16.
class UnusableBox : public testing::TestWithParam<RefusedCase> {};
TEST_P(UnusableBox, StopsNamingTheFile) { ExpectRefused(GetParam()); }
// 5 5 0 is the sum of the first two vectors, so the volume is zero. Edges of 1e30 give a volume of
// 1e90, beyond a 32-bit real. With 1e25, 1e-10 and 1e-10 the volume is only 1e5, but the square of
// the first length, 1e50, overflows. The left-handed box has a determinant of -125 and is read:
// the sign does not matter, and neither does a volume as small as 1e-9.
INSTANTIATE_TEST_SUITE_P(
    Boxes, UnusableBox,
    testing::Values(
        RefusedCase{"AllZero", kAllForms, {{13, "0 0 0"}, {14, "0 0 0"}, {15, "0 0 0"}},
                    " Configuration PATH: the box vectors span no volume\n"},
        RefusedCase{"TwoEqualVectors", kAllForms, {{14, "5 0 0"}},
                    " Configuration PATH: the box vectors span no volume\n"},
        RefusedCase{"ThirdInThePlaneOfTheOthers", kAllForms, {{15, "5 5 0"}},
                    " Configuration PATH: the box vectors span no volume\n"},
        RefusedCase{"VolumeBeyondTheLargestReal", kAllForms, {{13, "1e30 0 0"}, {14, "0 1e30 0"}, {15, "0 0 1e30"}},
                    " Configuration PATH: the box vectors are too large for the geometry (their volume or lengths "
                    "overflow)\n"},
        RefusedCase{"LengthBeyondTheLargestReal", kAllForms, {{13, "1e25 0 0"}, {14, "0 1e-10 0"}, {15, "0 0 1e-10"}},
                    " Configuration PATH: the box vectors are too large for the geometry (their volume or lengths "
                    "overflow)\n"},
        RefusedCase{"LeftHandedIsRead", kAllForms, {{13, "0 5 0"}, {14, "5 0 0"}}, ""},
        RefusedCase{"SmallButRegularIsRead", kAllForms, {{13, "0.001 0 0"}, {14, "0 0.001 0"}, {15, "0 0 0.001"}},
                    ""}),
    RefusedName);

// Runs the built ConfigurationCheck on a file with its address space limited, as a machine
// with little memory would; returns its status and what it wrote.
ProgramRun CheckUnderAddressLimit(const TempDirectory& directory, const std::vector<std::string>& arguments,
                                  rlim_t bytes)
{
    RunOptions options;
    options.addressSpaceBytes = bytes;
    return RunBuiltProgram("ConfigurationCheck", arguments, "", directory.path(), {}, options);
}

TEST(ReadConfiguration, ASmallFileClaimingHugeCountsStopsWithinLittleMemory)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    TempDirectory directory;
    // A billion rows of three 32-bit reals would take 12 GB, so a reader that allocated by the
    // claim could not stay within the limit.
    directory.Write("molecules.cfg", AtomicFileWith({{6, " 1000000000 molecules (of all types)"}}));
    directory.Write("angles.cfg", AtomicFileWith({{9, " 2147483647 Euler angles are provided"}}));
    directory.Write("good.cfg", JoinLines(AtomicFileLines()));
    // 512 * 2^20 = 536870912 bytes for the whole address space of the program, its code and
    // libraries included.
    constexpr rlim_t kLimit = 512u << 20;

    const ProgramRun molecules = CheckUnderAddressLimit(directory, {"molecules"}, kLimit);
    EXPECT_EQ(molecules.status, 1) << molecules.output;
    EXPECT_NE(molecules.output.find("molecules.cfg claims 1000000000 molecules but the rest of the file has room for only 7\n"),
              std::string::npos)
        << molecules.output;
    // Status 1 alone would not tell a checked claim from a failed allocation, so the text of the
    // allocation error must be absent too.
    EXPECT_EQ(molecules.output.find("bad_alloc"), std::string::npos) << molecules.output;

    const ProgramRun angles = CheckUnderAddressLimit(directory, {"angles"}, kLimit);
    EXPECT_EQ(angles.status, 1) << angles.output;
    EXPECT_NE(angles.output.find("angles.cfg claims 4 molecules with 2147483647 Euler angles each"), std::string::npos)
        << angles.output;

    // The same limit leaves room for a file that means what it says.
    const ProgramRun good = CheckUnderAddressLimit(directory, {"good"}, kLimit);
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(good.output, " Molecules 4 types 2\n");
}

// A file the memory cannot hold, or one whose lines the reader cannot index, stops the read
// naming the file and its size rather than with "std::bad_alloc".
struct MemoryShortage {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
};

void PrintTo(const MemoryShortage& c, std::ostream* os) { *os << c.name; }

class ReadUnderLittleMemory : public testing::TestWithParam<MemoryShortage> {};

TEST_P(ReadUnderLittleMemory, NamesTheFileAndItsSize)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    TempDirectory directory;
    // 1 GB of nothing (a sparse file): more than the limit leaves for the text.
    {
        // ftruncate sets the length without writing anything, so the gigabyte takes next to no
        // disk space and yet the reader sees its full size. 2^30 bytes appear as 1.0 GB in the
        // message.
        const int fd = ::open((directory / "big.cfg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    // A head up to the box, then empty lines to 40 MB: the text fits, the index of its 40
    // million lines (16 bytes each) does not.
    std::vector<std::string> head = AtomicFileLines();
    // The first 17 lines run to the empty line after the box, so the header reads well and the
    // trouble begins only with the lines that follow.
    head.resize(17);
    std::string text = JoinLines(head);
    // Each added character is a line of its own: 40 * 2^20 = 41943040 lines at 16 bytes make 640
    // MB of index, above the limit of 512 MB, while the text itself takes 40 MB.
    text.resize(std::size_t{40} << 20, '\n');
    directory.Write("lines.cfg", text);
    text = {};

    const ProgramRun run = CheckUnderAddressLimit(directory, GetParam().arguments, 512u << 20);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().expected), std::string::npos) << run.output;
    // The reader has to turn the failed allocation into its own message; the library's text must
    // not reach the screen.
    EXPECT_EQ(run.output.find("bad_alloc"), std::string::npos) << run.output;
}

// "big" fails on the text itself and "lines" on the index of its lines. The second is run in both
// forms, which must give the same message.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadUnderLittleMemory,
    testing::Values(MemoryShortage{"FileBeyondTheMemory", {"big"}, " Not enough memory to read big.cfg (1.0 GB)\n"},
                    MemoryShortage{"LinesBeyondTheMemoryRecordForm", {"lines"},
                                   " Not enough memory to read lines.cfg (40.0 MB)\n"},
                    MemoryShortage{"LinesBeyondTheMemoryAtomicForm", {"lines", "atomic"},
                                   " Not enough memory to read lines.cfg (40.0 MB)\n"}),
    [](const testing::TestParamInfo<MemoryShortage>& info) { return std::string(info.param.name); });

}  // namespace
