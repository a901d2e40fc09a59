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
    EXPECT_TRUE(ReadPlotFile((dir / "p.grs").string(), contents));
    return contents;
}

TEST(PlotFile, KeywordLines)
{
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
    ASSERT_EQ(c.groups.size(), 2u);
    EXPECT_FALSE(c.groups[0].barChart);
    EXPECT_TRUE(c.groups[1].barChart);
    EXPECT_TRUE(ReadText(" TITLE\n only a title\n").groups.empty());
}

TEST(PlotFile, RowsOverSeveralLinesAndShortBlocks)
{
    PlotFileContents c = ReadText(" PLOTS\n 2 3\n 1 2\n 3 4 ignored\n 5 6 7 8\n CURVES\n 5 1\n 1 1\n");
    ASSERT_EQ(c.groups.size(), 1u);  // the short second block is dropped
    ASSERT_EQ(c.groups[0].graphs.size(), 3u);
    EXPECT_EQ(c.groups[0].graphs[2].curves[0], (std::vector<float>{4, 8}));
    EXPECT_EQ(c.title, "");
}

TEST(PlotFile, WriterOutputReadsBack)
{
    TempDirectory dir;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / "out").string(), ".grs"), 0);
    PlotFileWriter writer(unit);
    writer.Title("Nickel oxide, 300 K");
    std::vector<float> x{0.05f, 0.1f, 0.15f};
    std::vector<std::vector<float>> columns(41, std::vector<float>{1.5f, 0.25f, -2.0f});
    writer.Block("r, g(r)", "PLOTS", x, columns, "(1X,40G14.6)");
    writer.EndGroup();
    writer.Block("Q, Skzq(Q), Sfz(Q)", "PLOTS", x, {{1, 2, 3}, {4, 5, 6}}, "");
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
    EXPECT_EQ(c.groups[0].graphs[40].curves[0], (std::vector<float>{1.5f, 0.25f, -2.0f}));
    EXPECT_EQ(c.groups[1].graphs[1].curves[0], (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(c.groups[1].graphs[1].x, x);
}

}  // namespace
