/*
 * Checks that plot files are read into groups, graphs and curves, and that the writer's output
 * reads back. Most tests pass a short text through ReadText, which stores it in a temporary file
 * and calls ReadPlotFile. A count line gives rows and columns; PLOTS turns the columns into
 * separate graphs, CURVES puts them into one graph, and ENDGROUP closes the group. Blocks that end
 * early or claim too much are dropped while earlier ones stay. The last test writes through a
 * unit, which must be closed before the file is read.
 */
#include "config/PlotFile.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

PlotFileContents ReadText(const std::string& text)
{
    TempDirectory dir;
    dir.Write("p.grs", text);
    PlotFileContents contents;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(ReadPlotFile((dir / "p.grs").string(), contents));
    return contents;
}

TEST(PlotFile, KeywordLines)
{
    // One leading blank or none is accepted and trailing blanks are dropped. A second leading
    // blank, a tab, further text or lower case makes it an ordinary line, reported as an empty
    // string.
    EXPECT_EQ(PlotKeyword(" TITLE   "), "TITLE");
    EXPECT_EQ(PlotKeyword("PLOTS"), "PLOTS");
    EXPECT_EQ(PlotKeyword("  PLOTS"), "");
    EXPECT_EQ(PlotKeyword(" TITLE x"), "");
    EXPECT_EQ(PlotKeyword(" TITLE\t"), "");
    EXPECT_EQ(PlotKeyword(" plots"), "");
    EXPECT_EQ(PlotKeyword(""), "");
}

TEST(PlotFile, PlotsMakeOneGraphPerColumnAndCurvesOneGraph)
{
    // Three rows of x and two columns. As PLOTS this gives two graphs that repeat the x values; as
    // CURVES it gives one graph with two curves.
    const std::string block = " 3 2\n 1 10 100\n 2 20 200\n 3 30 300\n";
    PlotFileContents c = ReadText(" TITLE\n PLOTS\n r, g(r)\n PLOTS\n" + block + " ENDGROUP\n CURVES\n" + block);
    EXPECT_EQ(c.title, " PLOTS");  // the line after TITLE is the title, whatever it says
    ASSERT_EQ(c.groups.size(), 2u);
    ASSERT_EQ(c.groups[0].graphs.size(), 2u);
    EXPECT_EQ(c.groups[0].graphs[1].x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(c.groups[0].graphs[1].curves.at(0), (std::vector<float>{100, 200, 300}));
    ASSERT_EQ(c.groups[1].graphs.size(), 1u);
    EXPECT_EQ(c.groups[1].graphs[0].curves.size(), 2u);
}

TEST(PlotFile, GroupsAndBarCharts)
{
    const std::string block = " PLOTS\n 1 1\n 1 2\n";
    // ENDGROUP before any graph opens no group; BARCHART then ENDGROUP leaves no flag.
    PlotFileContents c = ReadText(" TITLE\n t\n ENDGROUP\n BARCHART\n ENDGROUP\n" + block + " ENDGROUP\n BARCHART\n" +
                                  block + " ENDGROUP\n");
    // BARCHART applies to the group that follows it, and the ENDGROUP in between cancels the first
    // one, so only the second group is marked.
    ASSERT_EQ(c.groups.size(), 2u);
    EXPECT_FALSE(c.groups[0].barChart);
    EXPECT_TRUE(c.groups[1].barChart);
    EXPECT_TRUE(ReadText(" TITLE\n only a title\n").groups.empty());
}

TEST(PlotFile, RowsOverSeveralLinesAndShortBlocks)
{
    // A row needs x and three values and may run over several lines: "1 2" and "3 4" make the
    // first. Each row starts on a new line, so the rest of the line, "ignored", is skipped. The
    // third graph thus gets 4 and 8. The CURVES block promises five rows and has one.
    PlotFileContents c = ReadText(" PLOTS\n 2 3\n 1 2\n 3 4 ignored\n 5 6 7 8\n CURVES\n 5 1\n 1 1\n");
    ASSERT_EQ(c.groups.size(), 1u);  // the short second block is dropped
    ASSERT_EQ(c.groups[0].graphs.size(), 3u);
    EXPECT_EQ(c.groups[0].graphs[2].curves[0], (std::vector<float>{4, 8}));
    EXPECT_EQ(c.title, "");
    EXPECT_FALSE(c.hasTitle);
}

TEST(PlotFile, TitleIsReportedEvenWhenBlank)
{
    EXPECT_TRUE(ReadText(" TITLE\n\n PLOTS\n 1 1\n 1 2\n").hasTitle);
    EXPECT_FALSE(ReadText(" PLOTS\n 1 1\n 1 2\n").hasTitle);
    EXPECT_FALSE(ReadText(" TITLE\n").hasTitle);  // the title line itself is missing
}

// Count lines that claim more than the file holds end the reading as a short block does,
// without sizing anything from the claim; what came before is kept.
struct ClaimCase {
    // graphsKept is the total, including the one graph of the intact block that the test puts in
    // front.
    const char* name;
    const char* block;
    std::size_t graphsKept;
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class PlotFileClaims : public testing::TestWithParam<ClaimCase> {};

TEST_P(PlotFileClaims, EndTheReadingAndKeepEarlierBlocks)
{
    const ClaimCase& c = GetParam();
    const PlotFileContents contents = ReadText(std::string(" TITLE\n t\n PLOTS\n 2 1\n 1 5\n 2 6\n ENDGROUP\n") + c.block);
    std::size_t graphs = 0;
    for (const auto& g : contents.groups) graphs += g.graphs.size();
    EXPECT_EQ(graphs, c.graphsKept);
    EXPECT_EQ(contents.groups.at(0).graphs.at(0).curves.at(0), (std::vector<float>{5, 6}));
}

// 2000000000 still fits an int while 9000000000 does not, so both the size and the conversion of a
// claim are covered. In the last row "3*7" repeats the value 7 three times; the claim is met, and
// three graphs join the first, making 4.
const ClaimCase kClaims[] = {
    {"two_billion_rows", " PLOTS\n 2000000000 1\n 1 2\n", 1},
    {"two_billion_columns", " CURVES\n 1 2000000000\n 1 2\n", 1},
    {"columns_beyond_the_file", " PLOTS\n 1 500\n 1 2\n", 1},
    {"rows_beyond_int", " PLOTS\n 9000000000 1\n 1 2\n", 1},
    {"negative_count", " PLOTS\n -3 1\n 1 2\n", 1},
    {"no_rows_add_no_graph", " PLOTS\n 0 3\n", 1},
    {"claim_met_with_repeats", " PLOTS\n 2 3\n 1 3*7\n 2 3*8\n", 4},
};

INSTANTIATE_TEST_SUITE_P(Claims, PlotFileClaims, testing::ValuesIn(kClaims),
                         [](const testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

TEST(PlotFile, ManyGraphsAndPointsAreAllKept)
{
    // 300 graphs in one group and 5000 points: beyond any display limit, all kept.
    std::string text = " PLOTS\n 5000 300\n";
    for (int r = 0; r < 5000; ++r) {
        text += ' ';
        text += std::to_string(r);
        // Only the last column holds 9, so a column lost or shifted shows up in the final graph.
        for (int c = 0; c < 300; ++c) text += c == 299 ? " 9" : " 1";
        text += "\n";
    }
    const PlotFileContents contents = ReadText(text);
    ASSERT_EQ(contents.groups.size(), 1u);
    ASSERT_EQ(contents.groups[0].graphs.size(), 300u);
    EXPECT_EQ(contents.groups[0].graphs[299].x.size(), 5000u);
    EXPECT_EQ(contents.groups[0].graphs[299].x[4999], 4999.0f);
    EXPECT_EQ(contents.groups[0].graphs[299].curves[0][4999], 9.0f);
}

TEST(PlotFile, WriterOutputReadsBack)
{
    TempDirectory dir;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / "out").string(), ".grs"), 0);
    PlotFileWriter writer(unit);
    writer.Title("Nickel oxide, 300 K");
    std::vector<float> x{0.05f, 0.1f, 0.15f};
    // With x there are 42 values to a row, while the format holds 40 to a line, so a row takes two
    // lines.
    std::vector<std::vector<float>> columns(41, std::vector<float>{1.5f, 0.25f, -2.0f});
    writer.Block("r, g(r)", "PLOTS", x, columns, "(1X,40G14.6)");
    writer.EndGroup();
    writer.Block("Q, Skzq(Q), Sfz(Q)", "PLOTS", x, {{1, 2, 3}, {4, 5, 6}}, "");
    // Closing the unit completes the file before it is read below.
    CloseUnit(unit);
    const auto lines = SplitLines(dir.Read("out.grs"));
    EXPECT_EQ(lines[0], " TITLE");
    EXPECT_EQ(lines[1], " Nickel oxide, 300 K");
    EXPECT_EQ(lines[2], " r, g(r)");
    EXPECT_EQ(lines[3], " PLOTS");
    EXPECT_EQ(lines[4], " 3 41");
    EXPECT_EQ(lines[5].substr(0, 29), "   0.500000E-01   1.50000    ");
    EXPECT_EQ(lines[5].size(), 1u + 40 * 14);
    EXPECT_EQ(lines[6], "    1.50000       1.50000    ");  // values 41 and 42 continue the row
    PlotFileContents c;
    ASSERT_TRUE(ReadPlotFile((dir / "out.grs").string(), c));
    EXPECT_EQ(c.title, " Nickel oxide, 300 K");
    ASSERT_EQ(c.groups.size(), 2u);
    ASSERT_EQ(c.groups[0].graphs.size(), 41u);
    // These values are exact in six digits, so they can be compared without a margin.
    EXPECT_EQ(c.groups[0].graphs[40].curves[0], (std::vector<float>{1.5f, 0.25f, -2.0f}));
    EXPECT_EQ(c.groups[1].graphs[1].curves[0], (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(c.groups[1].graphs[1].x, x);
}

}  // namespace
