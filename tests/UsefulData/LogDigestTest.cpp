// LogDigest: the tables made of small logs (expected rows joined by hand), and runs of the
// program over several logs with the failures it reports.
#include "UsefulData/LogSummaries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Runs DigestLog on lines in memory. The first callback hands out one line per call and returns
// false at the end of the log, the second collects the rows, and the return value goes to whole if
// the caller wants it.
Lines Digest(const Lines& log, bool* whole = nullptr)
{
    std::size_t i = 0;
    Lines table;
    const bool done = DigestLog(
        [&](std::string& line) {
            if (i == log.size()) return false;
            line = log[i++];
            return true;
        },
        [&](const std::string& line) { table.push_back(line); });
    if (whole) *whole = done;
    return table;
}

struct DigestCase {
    const char* name;
    Lines log;
    Lines table;
};

class Digests : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Digests, JoinEachBlockIntoOneLine)
{
    bool whole = false;
    EXPECT_EQ(Digest(GetParam().log, &whole), GetParam().table);
    // A log that ends inside a block still counts as digested; among these tests the false result
    // comes from a row that is too wide.
    EXPECT_TRUE(whole);
}

// The number of lines in a coding block sets how many lines each later summary takes. A row is one
// blank followed by those lines, trailing blanks removed: " Run   Chi2  " and " Moves Time" become
// "  Run   Chi2 Moves Time", and " noise" after the second summary line is passed over. Keywords
// count from column two, so "Coding end" in column one is joined as text. After a second coding
// block of one line, the summary of 3 and 4 yields 3 alone.
INSTANTIATE_TEST_SUITE_P(
    Logs, Digests,
    ::testing::Values(
        DigestCase{"TwoCodingLinesThreeSummaries",
                   {" run started", " Coding of summaries", " Run   Chi2  ", " Moves Time", " Coding end", " Summary",
                    " 1 2.5", " 100 3", " noise", " Summary", " 2 2.1   ", " 200 6", " Summary", " 3 1.9", " 300 9"},
                   {"  Run   Chi2 Moves Time", "  1 2.5 100 3", "  2 2.1 200 6", "  3 1.9 300 9"}},
        DigestCase{"SummaryBeforeAnyCodingIgnored",
                   {" Summary", " 7 7", " Coding of summaries", " A", " Coding end", " Summary", " 1"},
                   {"  A", "  1"}},
        DigestCase{"KeywordsInColumnOneIgnored",
                   {"Coding of summaries", " Coding of summaries", " A", "Coding end", " Coding end", "Summary", " x",
                    " Summary", " 1", " 2"},
                   {"  ACoding end", "  1 2"}},
        DigestCase{"SecondCodingBlockResetsTheCount",
                   {" Coding of summaries", " A", " B", " Coding end", " Summary", " 1", " 2", " Coding of summaries",
                    " C", " Coding end", " Summary", " 3", " 4"},
                   {"  A B", "  1 2", "  C", "  3"}},
        DigestCase{"CodingInsideASummaryDropsIt",
                   {" Coding of summaries", " A", " B", " Coding end", " Summary", " 1", " Coding of summaries", " C",
                    " Coding end", " Summary", " 9"},
                   {"  A B", "  C", "  9"}},
        DigestCase{"NoCodingLinesGiveBlankRows",
                   {" Coding of summaries", " Coding end", " Summary", " Summary"}, {" ", " ", " "}},
        DigestCase{"BlockCutByTheEndDropped",
                   {" Coding of summaries", " A", " B", " Coding end", " Summary", " 1"}, {"  A B"}},
        DigestCase{"CodingNeverEnded", {" Coding of summaries", " A", " B"}, {}},
        DigestCase{"KeywordLinesCountInsideBlocks",
                   {" Coding of summaries", " Coding of summaries x", " Coding end", " Summary", " Summary 2"},
                   {"  Coding of summaries x", "  Summary 2"}},
        DigestCase{"EmptyLinesAddNothing",
                   {" Coding of summaries", "", " A   ", " Coding end", " Summary", " 1", "   "}, {"  A", "  1"}}),
    [](const ::testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

// The limit applies to the joined text without the blank put in front, so the accepted row is 1025
// characters long. The refused one writes no row at all.
TEST(Digests, WidthLimitIsInclusive)
{
    // Two coding lines of 512 characters make exactly 1024; one more character is refused.
    const std::string half(512, 'c');
    bool whole = false;
    const Lines table = Digest({" Coding of summaries", half, half, " Coding end"}, &whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0], " " + half + half);
    EXPECT_TRUE(Digest({" Coding of summaries", half, half + "x", " Coding end"}, &whole).empty());
    EXPECT_FALSE(whole);
}

// ---- the program ----

const std::string kLog =
    " header\n Coding of summaries\n  Cycle  Chi2\n  Accepted\n Coding end\n Summary\n  1  4.0\n  10\n"
    " Summary\n  2  3.5\n  25\n";
const std::string kTable = "   Cycle  Chi2  Accepted\n   1  4.0  10\n   2  3.5  25\n";

// Names without an extension get .log or .rlg, while b.txt and tb.out are kept as typed. The last
// answer is a single blank, which ends the questions just as an empty line does.
TEST(LogDigestRun, DigestsLogsUntilABlankName)
{
    TempDirectory dir;
    dir.Write("a.log", kLog);
    dir.Write("b.txt", " Coding of summaries\n x\n Coding end\n Summary\n 5\n");
    const ProgramRun run = RunBuiltProgram("LogDigest", {}, "a\nta\nb.txt\ntb.out\n \n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              " Enter input file name [.log]:  Enter output file name [.rlg]:  Enter input file name [.log]: "
              " Enter output file name [.rlg]:  Enter input file name [.log]: ");
    EXPECT_EQ(dir.Read("ta.rlg"), kTable);
    EXPECT_EQ(dir.Read("tb.out"), "  x\n  5\n");
}

// After the missing log no output name is asked for, so "a" is taken as the next input name. The
// status stays 1 although the second log is digested.
TEST(LogDigestRun, MissingLogIsReportedAndTheOthersDigested)
{
    TempDirectory dir;
    dir.Write("a.log", kLog);
    const ProgramRun run = RunBuiltProgram("LogDigest", {}, "nothere\na\nta\n\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot open log file nothere.log"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("ta.rlg"), kTable);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.log", "ta.rlg"}));
}

TEST(LogDigestRun, LongLogLinesAreReadWhole)
{
    TempDirectory dir;
    const std::string wide(1100, 'w');
    // The line of 1 + 1100 characters is beyond the limit of 1024 but stands between two blocks,
    // so it must be passed over without a refusal. The summary line of 1 + 1023 characters fits
    // exactly and must arrive uncut.
    dir.Write("a.log", " Coding of summaries\n A\n Coding end\n " + wide + "\n Summary\n" + " " + std::string(1023, 'v') +
                           "\n");
    ASSERT_EQ(RunBuiltProgram("LogDigest", {}, "a\nt\n\n", dir.path()).status, 0);
    EXPECT_EQ(dir.Read("t.rlg"), "  A\n  " + std::string(1023, 'v') + "\n");
}

TEST(LogDigestRun, TooWideStopsWithoutAPartialTable)
{
    TempDirectory dir;
    dir.Write("a.log", kLog);
    dir.Write("wide.log", " Coding of summaries\n A\n Coding end\n Summary\n " + std::string(1024, 'w') + "\n");
    // An older table under the output name shows that a refused digest leaves the existing file
    // alone. The row would be 1 + 1024 = 1025 characters, one too many, while the table finished
    // before it stays.
    dir.Write("tw.rlg", "previous table\n");
    const ProgramRun run = RunBuiltProgram("LogDigest", {}, "a\nta\nwide\ntw\n\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Max output line width exceeded"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("ta.rlg"), kTable);
    EXPECT_EQ(dir.Read("tw.rlg"), "previous table\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.log", "ta.rlg", "tw.rlg", "wide.log"}));
}

TEST(LogDigestRun, OutputMayNotReplaceTheLog)
{
    TempDirectory dir;
    dir.Write("a.log", kLog);
    // The input "a" is completed to a.log, so the two answers differ as typed but name the same
    // file.
    const ProgramRun run = RunBuiltProgram("LogDigest", {}, "a\na.log\n\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("The output may not replace an input file"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("a.log"), kLog);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.log"}));
}

}  // namespace
