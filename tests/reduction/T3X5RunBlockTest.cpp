// The block reader of the second diffractometer's raw files, on files written by the
// generator or by hand, in both forms.
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "reduction/RunBlock.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One call's result, as the test expects it.
struct BlockSeen {
    int status = 0;
    int rows = 0;
    std::vector<float> encoder, countTime;
    float monitor = 0, denc = 0;
};

// Every reading test goes through this fixture. Open puts a text on disk and attaches it to a
// unit, ReadAll or a direct ReadRunBlock call reads from the returned file, and TearDown releases
// the unit. Open keeps a single unit number, so a test can open one file only; a second call would
// lose track of the first unit.
class RunBlockReading : public ::testing::Test {
protected:
    TempDirectory dir;
    int unit = 0;

    void TearDown() override
    {
        // Zero means that Open was never called. The second test covers a unit that is already
        // closed by the time the test ends.
        if (unit != 0 && IsUnitOpen(unit)) CloseUnit(unit);
    }

    RunBlockFile Open(const std::string& text)
    {
        dir.Write("scan.raw", text);
        unit = FreeUnit();
        // EXPECT rather than ASSERT, because the fatal form returns without a value and so does
        // not compile in a function that returns an object.
        EXPECT_EQ(OpenRead(unit, (dir / "scan.raw").string(), ""), 0);
        return RunBlockFile(unit, (dir / "scan.raw").string());
    }

    // Every block up to the first status other than "another follows", at most 10.
    std::vector<RunBlock> ReadAll(RunBlockFile& file, int detectors, std::vector<int>& statuses)
    {
        // Blocks and statuses grow together, one entry per call, and the call that ends the loop
        // is stored too. A test can therefore see the rows gathered before a file stopped being
        // readable. Detectors start at 1 and each row takes 20 places in counts.
        std::vector<RunBlock> blocks;
        for (int call = 0; call < 10; ++call) {
            // A fresh block for each call, so values of the previous block cannot pass for newly
            // read ones.
            RunBlock block;
            int status = 0;
            ReadRunBlock(file, 1, detectors, 20, block, status);
            statuses.push_back(status);
            blocks.push_back(block);
            if (status != kRunBlockFollows) break;
        }
        return blocks;
    }
};

// Detector d at step r counts 1000 d + r, so a wrong column shows at once.
rawruns::T3X5Block CountingBlock(double first, int steps, double time = 2)
{
    // The encoder climbs by 5 from first: 100 with 4 steps gives 100, 105, 110, 115. Steps count
    // from 0 and detectors from 1, so detector 3 at step 2 counts 3002.
    rawruns::T3X5Block block = rawruns::T3X5Block::Steps(first, 5, steps, time);
    block.counts = [](int d, int r) { return 1000.0 * d + r; };
    return block;
}

struct FormCase {
    // Also the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits or underscores.
    const char* name;
    rawruns::T3X5Form form;
    int detectors;
    bool detectorsFirst = false;
};
// GoogleTest finds this by argument type and shows the name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BothForms : public RunBlockReading, public ::testing::WithParamInterface<FormCase> {};

// A file of one block, then a second keyword block after it: each form's columns are found.
TEST_P(BothForms, ReadTheColumnsOfEachLayout)
{
    rawruns::T3X5RawSpec plan;
    plan.form = GetParam().form;
    plan.detectors = GetParam().detectors;
    plan.blocks.push_back(CountingBlock(100, 4));
    plan.blocks.back().detectorsFirst = GetParam().detectorsFirst;
    // Start, length and time all differ from the first block, so anything carried over from it
    // would show. Column order stays at its default here, even when the first block has its
    // detectors in front.
    plan.blocks.push_back(CountingBlock(300, 2, 3));
    plan.blocks.back().monitor = "2500.5";
    plan.blocks.back().denc = "-4";
    RunBlockFile file = Open(rawruns::T3X5RawText(plan));
    std::vector<int> statuses;
    const std::vector<RunBlock> blocks = ReadAll(file, GetParam().detectors, statuses);
    // Fatal on a mismatch, since blocks[1] exists only if there were two calls.
    ASSERT_EQ(statuses, (std::vector<int>{kRunBlockFollows, kRunBlockLast}));
    EXPECT_EQ(blocks[0].rows, 4);
    EXPECT_EQ(blocks[0].encoder, (std::vector<float>{100, 105, 110, 115}));
    EXPECT_EQ(blocks[0].countTime, (std::vector<float>{2, 2, 2, 2}));
    ASSERT_EQ(blocks[0].counts.size(), 4u * 20u);
    // Rows lie 20 apart however many detectors are read: row 2 of detector 3 is at 2 * 20 + 3 - 1
    // = 42 and holds 3002.
    for (int r = 0; r < 4; ++r)
        for (int d = 1; d <= GetParam().detectors; ++d)
            EXPECT_EQ(blocks[0].counts[static_cast<std::size_t>(r * 20 + d - 1)], 1000.0f * d + r)
                << "row " << r << " detector " << d;
    EXPECT_EQ(blocks[1].rows, 2);
    EXPECT_EQ(blocks[1].encoder, (std::vector<float>{300, 305}));
    EXPECT_EQ(blocks[1].countTime, (std::vector<float>{3, 3}));
    // The last detector of the last row: with 3 detectors, index 22 holds 3001.
    EXPECT_EQ(blocks[1].counts[20 + GetParam().detectors - 1], 1000.0f * GetParam().detectors + 1);
    EXPECT_EQ(blocks[1].monitor, 2500.5f);
    EXPECT_EQ(blocks[1].denc, -4.0f);
}

// OlderColumns rows have four numbers before the counts, so 18 detectors make 22 words, just one
// short of the other older layout's 23. That pair checks that the two widths are not confused.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BothForms,
    ::testing::Values(FormCase{"Keyword", rawruns::T3X5Form::Keyword, 3},
                      FormCase{"KeywordDetectorsBeforeTheEncoder", rawruns::T3X5Form::Keyword, 3, true},
                      FormCase{"OlderOf23Words", rawruns::T3X5Form::Older23, 3},
                      FormCase{"OlderOf23WordsAllDetectors", rawruns::T3X5Form::Older23, 20},
                      FormCase{"OlderOtherWidth", rawruns::T3X5Form::OlderColumns, 3},
                      FormCase{"OlderOf22Words", rawruns::T3X5Form::OlderColumns, 18}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    const char* name;
    std::string text;
    // One entry for each call of ReadAll, as in rows, so both lists have the same length.
    std::vector<int> statuses;
    std::vector<int> rows;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class Statuses : public RunBlockReading, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, FollowWhereTheRowsEnd)
{
    RunBlockFile file = Open(GetParam().text);
    std::vector<int> statuses;
    const std::vector<RunBlock> blocks = ReadAll(file, 2, statuses);
    EXPECT_EQ(statuses, GetParam().statuses);
    std::vector<int> rows;
    for (const RunBlock& b : blocks) rows.push_back(b.rows);
    EXPECT_EQ(rows, GetParam().rows);
}

const std::string kHead = "BLOCK\nMONITOR\n10\nENCR CTIME D1 D2\n";

// The end of the file gives Last, a BLOCK line gives Follows, and another line that is not all
// numbers gives None; rows read before it still count. In OlderFormEndsAtBlock the first call
// takes two rows of six numbers and stops at BLOCK, then the second call reads that head and its
// single row.
INSTANTIATE_TEST_SUITE_P(
    Files, Statuses,
    ::testing::Values(
        StatusCase{"EmptyFile", "", {kRunBlockNone}, {0}},
        StatusCase{"OnlyTheInstrumentLine", "INSTRUMENT T3X5\n", {kRunBlockNone}, {0}},
        StatusCase{"BlockToTheEnd", "INSTRUMENT T3X5\n" + kHead + "1 1 5 6\n2 1 5 6\n", {kRunBlockLast}, {2}},
        StatusCase{"LeftAdjustedBlockLines", "   " + kHead + "1 1 5 6\n   BLOCK\nMONITOR\n1\nENCR CTIME D1 D2\n3 1 5 6\n",
                   {kRunBlockFollows, kRunBlockLast}, {1, 1}},
        StatusCase{"EndsAtAWordLine", kHead + "1 1 5 6\n2 1 5 6\nEND OF SCAN\n", {kRunBlockNone}, {2}},
        StatusCase{"EndsAtAHalfNumericLine", kHead + "1 1 5 6\n2 1 x 6\n", {kRunBlockNone}, {1}},
        StatusCase{"NotANumberEndsTheRows", kHead + "1 1 5 6\n2 1 nan 6\n", {kRunBlockNone}, {1}},
        StatusCase{"BlankLinesArePassedOver", kHead + "1 1 5 6\n\n   \n2 1 5 6\n\n", {kRunBlockLast}, {2}},
        StatusCase{"ABlockWithoutRows", kHead + kHead + "1 1 5 6\n", {kRunBlockFollows, kRunBlockLast}, {0, 1}},
        StatusCase{"CommasSeparateToo", kHead + "1,1,5,6\n", {kRunBlockLast}, {1}},
        StatusCase{"ExtraNumbersAreDropped", kHead + "1 1 5 6 7 8\n", {kRunBlockLast}, {1}},
        StatusCase{"OlderFormEndsAtBlock", "1 2 1 7 5 6\n2 3 1 7 5 6\n" + kHead + "4 1 5 6\n",
                   {kRunBlockFollows, kRunBlockLast}, {2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProblemCase {
    const char* name;
    std::string text;
    std::string problem;  // after "Raw file NAME, "
};
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class Problems : public RunBlockReading, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(Problems, NameTheFileAndTheLine)
{
    RunBlockFile file = Open(GetParam().text);
    RunBlock block;
    int status = 0;
    ReadRunBlock(file, 1, 2, 20, block, status);
    EXPECT_EQ(status, kRunBlockMalformed);
    // The whole message is compared, so the path must appear exactly as Open passed it.
    EXPECT_EQ(file.Problem(), "Raw file " + (dir / "scan.raw").string() + ", " + GetParam().problem);
}

// Values pair with names by position: under "TITLE MONITOR" the line "scan many" gives MONITOR the
// word "many", and under "MONITOR DENC" a lone 10 leaves DENC without one. ColumnsMissing asks for
// detectors 1 and 2, so ENCR and D1 are reported while D2 is found.
INSTANTIATE_TEST_SUITE_P(
    Files, Problems,
    ::testing::Values(
        ProblemCase{"ShortRow", kHead + "1 1 5 6\n2 1 5\n", "line 6: the row ends before its 4 numbers"},
        ProblemCase{"ShortOlderRow", "1 2 1 7 5 6\n2 3 1 7 5\n", "line 2: the row ends before its 6 numbers"},
        ProblemCase{"MonitorNotANumber", "INSTRUMENT\nBLOCK\nTITLE MONITOR\nscan many\nENCR CTIME D1 D2\n",
                    "line 4: the value 'many' of MONITOR is not a number"},
        ProblemCase{"DencMissing", "BLOCK\nMONITOR DENC\n10\nENCR CTIME D1 D2\n",
                    "line 3: the value of DENC is missing"},
        ProblemCase{"HeadEndsEarly", "BLOCK\nMONITOR DENC\n", "line 2: the file ends inside the head of a block"},
        ProblemCase{"ColumnsMissing", "BLOCK\nMONITOR\n10\nCTIME D2 D3\n1 1 1\n",
                    "line 4: the column line names no ENCR, D1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunBlockReading, TheLineAfterTheInstrumentLineIsNotLeftAdjusted)
{
    // " BLOCK" straight after "INSTRUMENT" starts no block there: the file is read as rows,
    // which end at once at that line; its block then follows as usual.
    RunBlockFile file = Open("INSTRUMENT\n " + kHead + "1 1 5 6\n");
    std::vector<int> statuses;
    const std::vector<RunBlock> blocks = ReadAll(file, 2, statuses);
    EXPECT_EQ(statuses, (std::vector<int>{kRunBlockFollows, kRunBlockLast}));
    EXPECT_EQ(blocks[0].rows, 0);
    EXPECT_EQ(blocks[1].rows, 1);
}

TEST_F(RunBlockReading, TheFirstDetectorAndTheStrideChooseTheValuesKept)
{
    RunBlockFile file = Open(kHead + "1 2 5 6\n3 4 7 8\n");
    RunBlock block;
    int status = 0;
    // One detector starting at the second, with three places per row. From "1 2 5 6" only the 6 is
    // kept, at index 0, and from "3 4 7 8" the 8, at index 3; the unused places are zero.
    ReadRunBlock(file, 2, 1, 3, block, status);
    EXPECT_EQ(status, kRunBlockLast);
    EXPECT_EQ(block.counts, (std::vector<float>{6, 0, 0, 8, 0, 0}));
    // Line numbers count from 1 in the file, and the head fills the first four.
    EXPECT_EQ(block.line, (std::vector<int>{5, 6}));
    EXPECT_EQ(block.monitor, 10.0f);
}

}  // namespace
