/*
 * Checks the bytes a unit opened with OpenWrite receives for records whose first character steers
 * the carriage. Each case writes its records with WriteRecord, closes the unit and compares the
 * whole file; the second test sends formatted output through WriteControlled. A leading + comes
 * out as a blank and ends the record with a carriage return in place of the line feed.
 */
#include "fileio_WIN/CarriageControl.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct CarriageCase {
    const char* name;
    std::vector<std::string> records;
    std::string bytes;
};

class CarriageControl : public ::testing::TestWithParam<CarriageCase> {};

TEST_P(CarriageControl, APlusRecordEndsWithACarriageReturnAndNoLineFeed)
{
    TempDirectory dir;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / "out.txt").string(), ""), 0);
    for (const std::string& record : GetParam().records) WriteRecord(unit, record);
    ASSERT_TRUE(CloseUnit(unit));
    EXPECT_EQ(dir.Read("out.txt"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CarriageControl,
    ::testing::Values(CarriageCase{"Blank", {" a", " b"}, " a\n b\n"},
                      CarriageCase{"Empty", {"", " b"}, "\n b\n"},
                      CarriageCase{"PlusOverwrites", {"", "+Reading a", "+Reading b", ""}, "\n Reading a\r Reading b\r\n"},
                      CarriageCase{"LonePlus", {"+"}, " \r"},
                      CarriageCase{"PlusInsideIsText", {" 1+1"}, " 1+1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The slash in the second format starts a new record, so "+" becomes that record's first character
// and, with 7, gives a blank, 7 and a carriage return.
TEST(CarriageControlFormatted, FormattedRecordsFollowTheirFirstCharacter)
{
    TempDirectory dir;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / "out.txt").string(), ""), 0);
    WriteControlled(unit, "(A,I2,2A)", "+Writing block ", 3, " to ", "x.sum");
    WriteControlled(unit, "(1X,A/A,I1)", "two", "+", 7);
    ASSERT_TRUE(CloseUnit(unit));
    EXPECT_EQ(dir.Read("out.txt"), " Writing block  3 to x.sum\r two\n 7\r");
}

}  // namespace
