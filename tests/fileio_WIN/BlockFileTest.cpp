/*
 * Checks ReadBlockFile against small block files that are written to a temporary directory and
 * opened on a free unit. Row and Block make the text, the fixture's Open writes and opens it, and
 * its Read makes one reader call and gathers the outputs in a BlockRead. The position in the file
 * and the column layout found at a BLOCK line carry over between calls, so the order of the Read
 * calls in a test matters. Input that must stop the reader runs under CaptureStop, and the last
 * test runs a built program over a whole file.
 */
#include "fileio_WIN/BlockFile.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A data row whose column j (from 1) holds 100 r + j, so every value tells where it came from.
std::string Row(int r, int columns)
{
    std::string line;
    for (int j = 1; j <= columns; ++j) line += (j > 1 ? "  " : " ") + std::to_string(100 * r + j);
    return line + "\n";
}

// firstRow is both the number on the BLOCK line and the r of the first row. A second block begun
// at 3 therefore starts with 301, and its values can't be mistaken for those of rows 1 and 2.
std::string Block(const std::string& keywords, const std::string& values, int rows, int columns, int firstRow = 1)
{
    std::string text = "BLOCK " + std::to_string(firstRow) + "\n" + keywords + "\n" + values + "\n";
    for (int r = firstRow; r < firstRow + rows; ++r) text += Row(r, columns);
    return text;
}

// The negative start values differ from what the tests expect the reader to store, so an output it
// leaves alone can be told from one it sets.
struct BlockRead {
    float monitor = -1, denc = -1;
    int rows = -5, status = -5;
    std::vector<float> encr, ctime, detectors;
};

class BlockFileTest : public testing::Test {
protected:
    // A failed ASSERT_EQ here returns from Open alone, not from the test that called it.
    void Open(const std::string& text)
    {
        dir_.Write("run.blk", text);
        unit_ = FreeUnit();
        ASSERT_EQ(OpenRead(unit_, (dir_ / "run.blk").string(), ""), 0);
    }
    void TearDown() override { CloseUnit(unit_); }

    BlockRead Read(int first, int count, int leading)
    {
        // A new record for each call keeps values of an earlier block from passing as results of
        // this one.
        BlockRead b;
        ReadBlockFile(unit_, b.monitor, b.denc, first, count, leading, b.rows, b.encr, b.ctime, b.detectors, b.status);
        return b;
    }

    TempDirectory dir_;
    int unit_ = 0;
};

TEST_F(BlockFileTest, TwentyThreeColumnsPutTheDetectorsFromColumnFour)
{
    Open(Block("MONITOR DENC", "1000 2.5", 2, 23));
    // With 23 columns detector d is in column d + 3, so detectors 2 to 4 are columns 5 to 7. The
    // leading size 5 exceeds the count 3, and the two spare places of each row are 0.
    const BlockRead b = Read(2, 3, 5);
    EXPECT_EQ(b.status, kBlockLast);
    ASSERT_EQ(b.rows, 2);
    EXPECT_EQ(b.monitor, 1000.0f);
    EXPECT_EQ(b.denc, 2.5f);
    EXPECT_EQ(b.encr, (std::vector<float>{101, 201}));
    EXPECT_EQ(b.ctime, (std::vector<float>{102, 202}));
    // Detector 2 is column 5; rows are 5 values apart.
    EXPECT_EQ(b.detectors, (std::vector<float>{105, 106, 107, 0, 0, 205, 206, 207, 0, 0}));
}

TEST_F(BlockFileTest, OtherCountsPutTheDetectorsFromColumnFive)
{
    // With 25 columns everything sits one column further right: encr in column 2, ctime in column
    // 3 and detector d in column d + 4. The keywords are swapped to show that values are matched
    // by position.
    Open(Block("DENC MONITOR", "-4 3e3", 3, 25));
    const BlockRead b = Read(1, 2, 2);
    EXPECT_EQ(b.status, kBlockLast);
    ASSERT_EQ(b.rows, 3);
    EXPECT_EQ(b.monitor, 3000.0f);
    EXPECT_EQ(b.denc, -4.0f);
    EXPECT_EQ(b.encr, (std::vector<float>{102, 202, 302}));
    EXPECT_EQ(b.ctime, (std::vector<float>{103, 203, 303}));
    EXPECT_EQ(b.detectors, (std::vector<float>{105, 106, 205, 206, 305, 306}));
}

TEST_F(BlockFileTest, TwoBlocksAreReadOneCallEach)
{
    // A match that ignored case would take 1 for the second block's monitor, and a prefix match
    // would take 2.
    Open(Block("RUN MONITOR TEMP DENC", "7 11 300 12", 2, 23) + Block("monitor MONITORS DENC X", "1 2 22 3", 1, 25, 3));
    const BlockRead first = Read(1, 1, 1);
    EXPECT_EQ(first.status, kBlockFollows);
    EXPECT_EQ(first.rows, 2);
    EXPECT_EQ(first.monitor, 11.0f);
    EXPECT_EQ(first.denc, 12.0f);
    EXPECT_EQ(first.detectors, (std::vector<float>{104, 204}));
    // Keywords match only as whole words in upper case.
    const BlockRead second = Read(1, 1, 1);
    EXPECT_EQ(second.status, kBlockLast);
    EXPECT_EQ(second.rows, 1);
    EXPECT_EQ(second.monitor, -1.0f) << "no MONITOR keyword: the value is left alone";
    EXPECT_EQ(second.denc, 22.0f);
    EXPECT_EQ(second.encr, (std::vector<float>{302}));
    EXPECT_EQ(second.detectors, (std::vector<float>{305}));
    EXPECT_EQ(Read(1, 1, 1).status, kBlockNone) << "end of file at the first line";
}

TEST_F(BlockFileTest, RowsEndingAtAnotherLineAndACallStartingInsideABlock)
{
    // The first call ends at the text line after two rows. The second then uses up row 3 as its
    // opening line, which leaves row 4 as its one row.
    Open(Block("MONITOR DENC", "1 2", 2, 23) + "end of counts\n" + Row(3, 23) + Row(4, 23));
    const BlockRead first = Read(1, 1, 1);
    EXPECT_EQ(first.status, kBlockNone);
    EXPECT_EQ(first.rows, 2);
    // The next call does not start at a BLOCK line: that line is skipped and the rows are
    // read with the columns found before.
    const BlockRead rest = Read(1, 1, 1);
    EXPECT_EQ(rest.status, kBlockLast);
    ASSERT_EQ(rest.rows, 1);
    EXPECT_EQ(rest.encr, (std::vector<float>{401}));
    EXPECT_EQ(rest.detectors, (std::vector<float>{404}));
}

TEST_F(BlockFileTest, TheLastDetectorBeforeTheWorkRowIsFull)
{
    // 25 columns: detector 17 is column 21, the last that leaves 20 columns before it.
    Open(Block("MONITOR DENC", "1 2", 1, 25));
    // Detector 17 is in column 17 + 4 = 21, with exactly 20 columns before it; detector 18 would
    // have 21.
    const BlockRead b = Read(17, 2, 2);
    EXPECT_EQ(b.detectors, (std::vector<float>{121, 122}));
}

TEST_F(BlockFileTest, ADetectorBeyondTheWorkRowStops)
{
    Open(Block("MONITOR DENC", "1 2", 1, 25));
    const StopResult stop = CaptureStop(dir_, [&] { Read(18, 1, 1); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " Block file " + (dir_ / "run.blk").string() +
                               ": detector 18 is in column 22, beyond the 20 columns read before the detectors\n");
}

struct KeywordCase {
    std::string name, keywords, values, message;
};

void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class BlockKeywords : public testing::TestWithParam<KeywordCase> {};

TEST_P(BlockKeywords, AMissingOrBadValueStops)
{
    TempDirectory dir;
    dir.Write("run.blk", Block(GetParam().keywords, GetParam().values, 1, 23));
    const int unit = FreeUnit();
    ASSERT_EQ(OpenRead(unit, (dir / "run.blk").string(), ""), 0);
    BlockRead b;
    const StopResult stop = CaptureStop(dir, [&] {
        ReadBlockFile(unit, b.monitor, b.denc, 1, 1, 1, b.rows, b.encr, b.ctime, b.detectors, b.status);
    });
    CloseUnit(unit);
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " Block file " + (dir / "run.blk").string() + ", line 3: " + GetParam().message + "\n");
}

// The long value is quoted as 40 characters, two '?' and 38 'z', followed by three dots. In the
// Missing case one value stands for two keywords, so the second keyword is the one reported.
INSTANTIATE_TEST_SUITE_P(Cases, BlockKeywords,
                         testing::Values(KeywordCase{"NotANumber", "DENC MONITOR", "1 lots",
                                                     "the value 'lots' of MONITOR is not a number"},
                                         KeywordCase{"Missing", "MONITOR DENC", "5", "the value of DENC is missing"},
                                         // A binary or huge value word is quoted cut, control bytes as '?'.
                                         KeywordCase{"LongBinaryValue", "MONITOR", std::string("\x01\x02") + std::string(3000, 'z'),
                                                     "the value '??" + std::string(38, 'z') + "...' of MONITOR is not a number"}),
                         [](const testing::TestParamInfo<KeywordCase>& info) { return info.param.name; });

TEST(BlockFileProgram, ReadsEveryBlockOfAFile)
{
    TempDirectory dir;
    // The blocks differ in column count, so the layout has to be found anew at the second BLOCK
    // line.
    dir.Write("run.blk", Block("MONITOR DENC", "10 20", 2, 23) + Block("MONITOR DENC", "30 40", 1, 25, 3));
    const ProgramRun run = RunBuiltProgram("DataFormatProbe", {"blocks", "run.blk", "1", "2"}, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, " status 1 rows 2 monitor 10.0 denc 20.0\n status 2 rows 1 monitor 30.0 denc 40.0\n");
}

}  // namespace
