// Records read line by line with the line count and the bytes left kept.
#include "fileio_WIN/TextRecordReader.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TextRecordReaderTest : public testing::Test {
protected:
    // Writes the text to a file, opens it on a free unit and hands that unit to a reader. The unit
    // number is kept for TearDown, which closes just the last one, so a test calls this once.
    TextRecordReader Open(const std::string& text)
    {
        dir_.Write("in.txt", text);
        unit_ = FreeUnit();
        EXPECT_EQ(OpenRead(unit_, (dir_ / "in.txt").string(), ""), 0);
        return TextRecordReader(unit_, "in.txt");
    }
    // Runs even when an ASSERT ends the test early, so the unit does not stay taken for the next
    // test.
    void TearDown() override { CloseUnit(unit_); }

    TempDirectory dir_;
    int unit_ = 0;
};

struct RecordCase {
    const char* name;
    std::string text;
    int status;
    int line;             // the line read last
    std::string message;  // Describe() after a failure
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordPlace : public TextRecordReaderTest, public testing::WithParamInterface<RecordCase> {};

// Two values, then a third record's worth of line that must not be taken.
TEST_P(RecordPlace, TheLineCountSaysWhereTheRecordEnded)
{
    const RecordCase& c = GetParam();
    TextRecordReader reader = Open(c.text);
    int a = 0, b = 0;
    EXPECT_EQ(reader.Read(a, b), c.status);
    EXPECT_EQ(reader.line(), c.line);
    if (c.status == 0) {
        // One number checks both values and their order: 1 and 2 give 12, swapped they would give
        // 21.
        EXPECT_EQ(a * 10 + b, 12);
        return;
    }
    EXPECT_EQ(reader.Describe(), c.message);
}

const RecordCase kRecordCases[] = {
    {"OneLine", "1 2 3\n4\n", 0, 1, ""},
    {"SpreadOverLines", "1\n\n  \n2 rest\n", 0, 4, ""},
    {"AfterAThousandBlankLines", std::string(1000, '\n') + "1,2\n", 0, 1001, ""},
    {"BadValueAfterBlankLines", std::string(1000, '\n') + "1\n\nx\n", kReadError, 1003,
     "line 1003 of in.txt: cannot read 'x' as a whole number"},
    {"EndOfFileInsideTheRecord", "1\n\n", kEndOfFile, 2, "in.txt ends after line 2"},
    {"QuotedTextIsNoNumber", "1 '2\n'\n", kReadError, 2, "line 2 of in.txt: cannot read '2' as a whole number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordPlace, testing::ValuesIn(kRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST_F(TextRecordReaderTest, ACountedRecordTakesTheValuesItsCountAsksFor)
{
    TextRecordReader reader = Open("3 1.5 1\n 2.5 2\n\n3.5 3 ignored\n2 9 9 9 9\n");
    std::vector<float> values;
    std::vector<int> numbers;
    // Called once the count is known. The vectors get their final size before targets are made
    // from their elements, since a later resize could move the elements away from under the
    // targets.
    auto rest = [&](int count) {
        values.assign(static_cast<std::size_t>(count), 0.0f);
        numbers.assign(static_cast<std::size_t>(count), 0);
        ReadTargets targets;
        for (int i = 0; i < count; ++i) {
            const ReadTargets pair = MakeReadTargets(values[static_cast<std::size_t>(i)], numbers[static_cast<std::size_t>(i)]);
            // Keeps the order of the file: a real, then its whole number, pair after pair.
            targets.insert(targets.end(), pair.begin(), pair.end());
        }
        return targets;
    };
    int count = 0;
    ASSERT_EQ(reader.ReadCountedRecord(count, rest), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values, (std::vector<float>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reader.line(), 4);
    ASSERT_EQ(reader.ReadCountedRecord(count, rest), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values, (std::vector<float>{9.0f, 9.0f}));
    EXPECT_EQ(reader.ReadCountedRecord(count, rest), kEndOfFile);
}

TEST_F(TextRecordReaderTest, ACountThatIsNoNumberFailsOnItsLine)
{
    TextRecordReader reader = Open("\nmany 1 2\n");
    int count = 0;
    bool called = false;
    EXPECT_EQ(reader.ReadCountedRecord(count, [&](int) {
        called = true;
        return ReadTargets{};
    }),
              kReadError);
    // Without a valid count there is no size to give the callback, so it must not run.
    EXPECT_FALSE(called);
    EXPECT_EQ(reader.Describe(), "line 2 of in.txt: cannot read 'many' as a whole number");
}

// The file "ab\n\ncdef\r\ngh" is 2+1 + 1 + 4+2 + 2 = 12 bytes; a carriage return dropped by the
// unit is not counted as taken, so the bound may be one byte high per such line, never low.
TEST_F(TextRecordReaderTest, TheBytesLeftFollowTheLinesReadAndSteppedBack)
{
    TextRecordReader reader = Open("ab\n\ncdef\r\ngh");
    std::string line;
    EXPECT_EQ(reader.BytesLeftAtMost(), 12);
    ASSERT_EQ(reader.ReadLine(line), 0);
    EXPECT_EQ(reader.BytesLeftAtMost(), 9);
    ASSERT_EQ(reader.ReadLine(line), 0);
    EXPECT_EQ(reader.BytesLeftAtMost(), 8);
    ASSERT_EQ(reader.ReadLine(line), 0);
    EXPECT_EQ(line, "cdef");
    // The 8 bytes left lose the 4 letters and one line end, which gives 3.
    EXPECT_EQ(reader.BytesLeftAtMost(), 3);  // truly 2
    reader.Backspace();
    EXPECT_EQ(reader.BytesLeftAtMost(), 8);
    EXPECT_EQ(reader.line(), 2);
    reader.Backspace();  // a second step back: only the whole size is sure
    EXPECT_EQ(reader.BytesLeftAtMost(), 12);
    int a = 0;
    ASSERT_EQ(reader.Read(a), kReadError);  // the blank line 2, then "cdef"
}

}  // namespace
