// The sum file reader (.gsv) as a library routine: counts and rows read from small files
// written by hand, and every file it refuses stopped with a message naming the file.
#include "UsefulData/SumFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outcome of one reading. When the reader stops, file keeps its default contents, because it
// is assigned only after ReadSumFile returns.
struct Read {
    StopResult stop;
    SumFile file;
};

// Runs the reader on a real file inside CaptureStop, so that a stop comes back as a result the
// test can examine instead of ending the test program.
Read ReadText(const std::string& text)
{
    TempDirectory directory;
    directory.Write("s.gsv", text);
    const std::string path = (directory / "s.gsv").string();
    Read read;
    read.stop = CaptureStop(directory, [&] {
        const int unit = FreeUnit();
        // A failed ASSERT leaves only this lambda, not ReadText, which then returns a Read whose
        // file was never filled.
        ASSERT_EQ(OpenRead(unit, path, ""), 0);
        TextRecordReader reader(unit, "s.gsv");
        read.file = ReadSumFile(reader);
        CloseUnit(unit);
    });
    // A stop inside ReadSumFile skips the CloseUnit above, so the unit is closed here, before the
    // temporary directory goes out of scope.
    CloseAllUnits();
    return read;
}

struct GoodCase {
    std::string name;
    std::string text;
    int quantities, samples;
    std::vector<std::vector<float>> rows;
};
class SumFileRead : public testing::TestWithParam<GoodCase> {};
TEST_P(SumFileRead, GivesTheCountsAndRows)
{
    const GoodCase& c = GetParam();
    const Read read = ReadText(c.text);
    // An ASSERT, since after a stop the counts and rows below would be mere defaults; the captured
    // output says why the reader stopped.
    ASSERT_FALSE(read.stop.stopped) << read.stop.output;
    EXPECT_EQ(read.file.quantities, c.quantities);
    EXPECT_EQ(read.file.samples, c.samples);
    // Rows are compared exactly, values and lengths. A row has 1 + 2 * quantities values: five for
    // two quantities, one for none.
    EXPECT_EQ(read.file.rows, c.rows);
}
// A row takes further lines until it is complete, but the next row starts on a new line: after 1 2
// 3 the values 99 98 are dropped and the second row begins with 4. With no rows the two counts are
// still returned.
INSTANTIATE_TEST_SUITE_P(
    Files, SumFileRead,
    testing::Values(
        GoodCase{"TwoQuantities", "2 2\n4 0\n0.5 8 0 20 0\n1.5 8 0 16 4\n", 2, 4,
                 {{0.5f, 8, 0, 20, 0}, {1.5f, 8, 0, 16, 4}}},
        GoodCase{"RowOverSeveralLines", "1,1\n2 7\n3\n4\n10\n", 1, 2, {{3, 4, 10}}},
        GoodCase{"ValuesAfterTheRowAreDropped", "2 1\n5 0\n1 2 3 99 98\n4 5 6\n", 1, 5, {{1, 2, 3}, {4, 5, 6}}},
        GoodCase{"NoQuantities", "3 0\n1 0\n1\n2\n3\n", 0, 1, {{1}, {2}, {3}}},
        GoodCase{"NoRows", "0 2\n9 0\n", 2, 9, {}}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

struct RefusedCase {
    std::string name;
    std::string text;
    std::string message;  // a part of what goes to the screen
};
class SumFileRefused : public testing::TestWithParam<RefusedCase> {};
// The message is searched for as a part of the output, while the status must be exactly 1.
TEST_P(SumFileRefused, StopsNamingTheFile)
{
    const Read read = ReadText(GetParam().text);
    EXPECT_TRUE(read.stop.stopped);
    EXPECT_EQ(read.stop.status, 1);
    EXPECT_NE(read.stop.output.find(GetParam().message), std::string::npos) << read.stop.output;
}
// 30001 and -1 lie just outside the two ends of the permitted row counts. In ShortLastRow the last
// row has 4 and 5 but needs a third value; the search for it on further lines meets the end of the
// file, which is reported as a reading error.
INSTANTIATE_TEST_SUITE_P(
    Files, SumFileRefused,
    testing::Values(
        RefusedCase{"Empty", "", "Error reading file s.gsv"},
        RefusedCase{"RowCountNotANumber", "many 2\n", "Error reading file s.gsv"},
        RefusedCase{"TooManyRows", "30001 1\n1 0\n", "File s.gsv holds 30001 rows: 0 to 30000 can be taken"},
        RefusedCase{"NegativeRows", "-1 1\n1 0\n", "File s.gsv holds -1 rows: 0 to 30000 can be taken"},
        RefusedCase{"ThreeQuantities", "1 3\n2 0\n1 1 1 1 1 1 1\n",
                    "File s.gsv holds 3 quantities: 0 to 2 can be taken"},
        RefusedCase{"NoSamples", "1 1\n0 0\n1 2 3\n", "File s.gsv: the number of samples must be positive, not 0"},
        RefusedCase{"ShortLastRow", "2 1\n3 0\n1 2 3\n4 5\n", "Error reading file s.gsv"},
        RefusedCase{"ValueNotANumber", "1 1\n3 0\n1 x 3\n", "Error reading file s.gsv"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
