// Whole configuration files as the writer puts them out, against the same layout built line
// by line through the general formatted-output routine (a value with asterisks in its field
// written again in the F0.d form): random rows, rows of awkward values (ties, negative zero,
// values that round up to the next power of ten, values too wide for their field), sites
// beyond a hundred per type, and every arrangement of the Euler angles over the lines.
#include "config/Configuration.h"

#include "tests/support/TestSupport.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs one writer on a fresh unit and returns the text it leaves on disk, which the test compares
// with ExpectedFile. The unit is closed before the file is read back, so the comparison sees the
// finished file. A failed open is reported but does not stop the function, since a fatal assertion
// cannot be used where a value is returned.
std::string Written(const std::function<void(int)>& write)
{
    TempDirectory directory;
    const std::string path = (directory / "out.cfg").string();
    const int unit = FreeUnit();
    EXPECT_EQ(OpenWrite(unit, path, ".cfg"), 0);
    write(unit);
    CloseUnit(unit);
    return ReadWholeFile(path);
}

// " " and the value in Fw.d by the general routine, in F0.d when it does not fit.
std::string Field(float value, int decimals)
{
    // The decimals decide whether a value fits: 123.456f gives " 123.456001" with 6, which fills
    // the ten columns, but with 7 it needs eleven, so the F0.7 form " 123.4560013" is used and the
    // rest of the line moves right.
    const std::string d = std::to_string(decimals);
    std::string field = FormatToString("(F10." + d + ")", value);
    if (field.find('*') != std::string::npos) field = FormatToString("(F0." + d + ")", value);
    return " " + field;
}

// The file, line by line, from the record (an atomic file is a record with one site at the
// origin per type and no angles).
std::string ExpectedFile(const Configuration& c, std::string_view title)
{
    std::vector<std::string> lines{" (Version 3 format configuration file)", " " + std::string(title), ""};
    lines.push_back(FormatToString("(1X,3I10,A)", c.movesGenerated, c.movesTried, c.movesAccepted,
                                   " moves generated, tried, accepted"));
    lines.push_back(FormatToString("(1X,I10,20X,A)", c.configurationsSaved, " configurations saved"));
    lines.push_back("");
    // The count starts at 1, so a record whose types all have no sites would still show 1 here.
    // Build uses the same floor for maxSites.
    int largest = 1;
    for (int t = 0; t < c.typeCount; ++t) largest = std::max(largest, c.sitesOfType[t]);
    lines.push_back(FormatToString("(1X,I10,A)", c.moleculeCount, " molecules (of all types)"));
    lines.push_back(FormatToString("(1X,I10,A)", c.typeCount, " types of molecule"));
    lines.push_back(FormatToString("(1X,I10,A)", largest, " is the largest number of atoms in a molecule"));
    lines.push_back(FormatToString("(1X,I10,A)", c.eulerCount, " Euler angles are provided"));
    lines.push_back("");
    lines.push_back(FormatToString("(1X,L10,A)", c.truncated,
                                   c.truncated ? " (Box is truncated octahedral)" : " (Box is not truncated octahedral)"));
    lines.push_back("            Defining vectors are:");
    for (int j = 0; j < 3; ++j) {
        // Eleven blanks match the 1X,I10 in front of the labels above, so the numbers start in the
        // label column.
        std::string line(11, ' ');
        for (int k = 0; k < 3; ++k) line += Field(c.box(k, j), 6);
        lines.push_back(line);
    }
    lines.push_back("");
    for (int t = 0; t < c.typeCount; ++t) {
        lines.push_back(FormatToString("(1X,I10,A,I2)", c.moleculesOfType[t], " molecules of type ", t + 1));
        lines.push_back(FormatToString("(1X,I10,A)", c.sitesOfType[t], " atomic sites"));
        for (int s = 0; s < c.sitesOfType[t]; ++s) {
            std::string line(11, ' ');
            for (int k = 0; k < 3; ++k) line += Field(c.siteCoordinates(k, s, t), 6);
            lines.push_back(line);
            // A blank line follows each hundredth site and the last one. The two conditions are
            // joined, so 100 sites give one blank line and not two, while 250 sites give three:
            // after 100, 200 and 250.
            if ((s + 1) % 100 == 0 || s + 1 == c.sitesOfType[t]) lines.push_back("");
        }
        // The site loop does not run for a type without sites, so its closing blank line is added
        // here.
        if (c.sitesOfType[t] == 0) lines.push_back("");
    }
    for (int m = 0; m < c.moleculeCount; ++m) {
        std::string line;
        for (int k = 0; k < 3; ++k) line += Field(c.moleculeRows(k, m), 7);
        for (int a = 0; a < c.eulerCount; ++a) {
            // The first three angles share the line of the position, and a new line starts before
            // the fourth, the seventh and so on. Seven angles give lines of 3 + 3, 3 and 1 values.
            // Breaking before a value, not after it, keeps three or six angles from leaving an
            // empty line at the end.
            if (a >= 3 && a % 3 == 0) {
                lines.push_back(line);
                line.clear();
            }
            line += Field(c.moleculeRows(3 + a, m), 8);
        }
        lines.push_back(line);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Values the rounding and the field widths find hard, in the float the file holds.
std::vector<float> AwkwardValues()
{
    // Some literals change when they become floats: 9.9999999f is 10 and 99.999999f is 100. With 7
    // decimals 10 just fits ten columns, while -10 and 100 do not. 0.99999994f stays below one,
    // and gives 1.000000 with 6 decimals but 0.9999999 with 7.
    std::vector<float> values{0.0f, -0.0f, 0.5f, -0.5f, 0.99999996f, -0.99999996f, 0.99999994f, 9.9999999f,
                              -9.9999999f, 99.999999f, 123.456f, -1.0e6f, 1.0e-30f,
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(), 0.00000005f, -0.00000005f, 0.000000005f};
    // 1/256 is 0.00390625, a tie when cut to the 7 decimals of a position. 1/512 is 0.001953125, a
    // tie when cut to the 8 decimals of an angle.
    for (int m = 1; m < 512; m += 2) {  // odd multiples of 1/256 and 1/512: ties at 8 and 9 decimals
        values.push_back(std::ldexp(static_cast<float>(m), -8));
        values.push_back(-std::ldexp(static_cast<float>(m), -9));
    }
    return values;
}

// One row of the test table. Build turns it into a record, and the test picks the writer from it.
// The members are filled by position in the table, so their order matters.
struct WriterCase {
    const char* name;
    bool atomic;
    int types;
    int moleculesPerType;
    // Needs one entry per type, because Build and ExpectedFile index it by type number.
    std::vector<int> sitesOfType;  // record form only
    int eulerCount;                // record form only
    bool awkward;                  // rows from AwkwardValues, else random in (-range, range)
    // Zero in the awkward cases, where the distribution is still set up but no value is drawn from
    // it.
    float range;
};

// Makes the record that is both handed to the writer and laid out by ExpectedFile, so the two
// texts come from the same numbers.
Configuration Build(const WriterCase& w)
{
    Configuration c;
    c.title = FixedText("Writer check " + std::string(w.name), kConfigurationTitleLength);
    c.movesGenerated = 123456;
    // Ten digits fill the I10 field completely, and the next count is negative.
    c.movesTried = 2000000000;
    c.movesAccepted = -5;
    c.configurationsSaved = 42;
    c.typeCount = w.types;
    c.moleculeCount = w.types * w.moleculesPerType;
    c.eulerCount = w.atomic ? 0 : w.eulerCount;
    c.truncated = !w.atomic;
    // With six decimals 0.0000004f rounds to 0.000000, and 99.999999f, which is 100 as a float,
    // fills its field exactly as 100.000000.
    c.box = BoxFromVectors({12.345678f, 0, 0}, {0.0000004f, 99.999999f, 0}, {-3.0f, 0.125f, 7.5f});
    c.moleculesOfType.assign(static_cast<std::size_t>(w.types), w.moleculesPerType);
    c.sitesOfType = w.atomic ? std::vector<int>(static_cast<std::size_t>(w.types), 1) : w.sitesOfType;
    int largest = 1;
    for (int s : c.sitesOfType) largest = std::max(largest, s);
    c.maxSites = largest;
    // The counts and maxSites are set before this call, and the coordinates and rows are written
    // only after it.
    AllocateConfiguration(c);
    // The fixed seed gives a case the same rows on every run, so a difference can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-w.range, w.range);
    const std::vector<float> awkward = AwkwardValues();
    std::size_t next = 0;
    // The awkward list is walked in order and started again at its end. Sites take their values
    // first and the rows go on from there. The atomic awkward case needs 4200 values, so all 531
    // entries are used.
    auto value = [&] { return w.awkward ? awkward[next++ % awkward.size()] : uniform(random); };
    if (!w.atomic)
        for (int t = 0; t < c.typeCount; ++t)
            for (int s = 0; s < c.sitesOfType[t]; ++s)
                for (int k = 0; k < 3; ++k) c.siteCoordinates(k, s, t) = value();
    for (int m = 0; m < c.moleculeCount; ++m)
        for (int k = 0; k < 3 + c.eulerCount; ++k) c.moleculeRows(k, m) = value();
    return c;
}

// GoogleTest finds this by argument lookup and shows the case name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const WriterCase& w, std::ostream* os) { *os << w.name; }

class WholeFile : public testing::TestWithParam<WriterCase> {};

// Writes the record through one of the two writers and compares the whole text at once, so a wrong
// blank, line break or digit anywhere in the file fails the case.
TEST_P(WholeFile, IsTheLayoutOfTheGeneralRoutine)
{
    const WriterCase& w = GetParam();
    Configuration c = Build(w);
    if (w.atomic) {
        const std::string title = "atomic " + std::string(w.name);
        const std::string text = Written([&](int unit) {
            // The span takes the first three floats per molecule straight from the row storage.
            // That relies on Build setting eulerCount to 0 for atomic cases, so that a row holds a
            // position and nothing else.
            WriteAtomicConfiguration(title, c.movesGenerated, c.movesTried, c.movesAccepted, c.configurationsSaved,
                                     c.truncated, c.box, c.moleculeCount, c.typeCount, c.moleculesOfType,
                                     std::span<const float>(c.moleculeRows.values.data(),
                                                            3 * static_cast<std::size_t>(c.moleculeCount)),
                                     unit);
        });
        // The atomic writer gets no site coordinates, but ExpectedFile prints one site per type
        // from the record, so these are put at the origin before the comparison.
        c.siteCoordinates.values.assign(c.siteCoordinates.values.size(), 0.0f);
        EXPECT_EQ(text, ExpectedFile(c, title));
    } else {
        const std::string text = Written([&](int unit) { WriteConfiguration(c, unit); });
        EXPECT_EQ(text, ExpectedFile(c, c.title));
    }
}

// With 7 decimals a position fits only if it rounds to less than 100, or to above -10 when
// negative, so a range of 2000 sends most values to the F0.7 form. The site counts 0, 99, 100, 201
// and 250 lie around the break after each hundred. The names become part of the test names and
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Writer, WholeFile,
    testing::Values(WriterCase{"AtomicRandomRows", true, 3, 4000, {}, 0, false, 1.0f},
                    WriterCase{"AtomicRowsBeyondTheField", true, 1, 3000, {}, 0, false, 2000.0f},
                    WriterCase{"AtomicAwkwardRows", true, 2, 700, {}, 0, true, 0},
                    WriterCase{"NoAngles", false, 2, 300, {1, 3}, 0, false, 5.0f},
                    WriterCase{"OneAngle", false, 1, 300, {2}, 1, false, 20.0f},
                    WriterCase{"ThreeAngles", false, 2, 300, {4, 1}, 3, true, 0},
                    WriterCase{"FourAnglesOnTwoLines", false, 1, 300, {2}, 4, false, 3.0f},
                    WriterCase{"SevenAnglesOnThreeLines", false, 2, 200, {3, 2}, 7, true, 0},
                    WriterCase{"ManySitesAndTypesWithout", false, 3, 50, {0, 250, 100}, 3, true, 0},
                    WriterCase{"HundredsOfSitesRandom", false, 2, 10, {201, 99}, 2, false, 150.0f}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
