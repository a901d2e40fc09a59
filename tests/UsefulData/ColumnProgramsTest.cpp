// The column programs run as a user runs them: ConstantFill, ErrorColumn, ColumnMultiply,
// ColumnDivide and ColumnSpread, with their questions, their files, their row limits and
// their refusals. Expected files are worked out by hand from the inputs.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Count, title, then x and y on each row. With y ten times x, a replaced y stands out, and the x
// values 1 to 5 are what the ConstantFill ranges are compared with.
const std::string kFiveRows = "5\nfive rows\n1 10\n2 20\n3 30\n4 40\n5 50\n";

// One run that must succeed. The files are written, the answers fed in, and then the screen and
// the listed files are compared.
struct ColumnRun {
    const char* name;
    // Passed to RunBuiltProgram. It is kept apart from the test name because several cases run the
    // same program.
    const char* program;
    Files inputs;
    // One line for each question, in the order the program asks them. An added or reordered
    // question shifts every later answer, so these strings must change with the dialogue.
    std::string keyboard;
    Files expected;  // files after the run, compared token by token
    // Answers typed on the keyboard are not part of this text, so the prompts follow one another
    // without line breaks.
    std::string screen;  // what the screen shows, exactly
};

class ColumnRuns : public ::testing::TestWithParam<ColumnRun> {};

TEST_P(ColumnRuns, WriteTheExpectedFiles)
{
    const ColumnRun& c = GetParam();
    // A fresh directory for each case lets the cases reuse names such as in, out and a without
    // seeing each other's files.
    TempDirectory dir;
    for (const auto& [name, text] : c.inputs) dir.Write(name, text);
    const ProgramRun run = RunBuiltProgram(c.program, {}, c.keyboard, dir.path());
    // A failed run leaves no results worth comparing, so the test ends here and shows what the
    // program said.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, c.screen);
    // An input may be listed here too: the first ConstantFill case lists in.dat to show that the
    // source file keeps its contents.
    for (const auto& [name, text] : c.expected) {
        ASSERT_TRUE(dir.Exists(name)) << name;
        // Comparing by token leaves out spacing and padding, which the ColumnLayout tests check as
        // exact text. The tolerance absorbs the rounding of printed values.
        ExpectSameTokens(dir.Read(name), text, 1e-6);
    }
}

// ConstantFill picks rows by x, not by row number: 0.5 to 2.5 takes x = 1 and 2, while 4 to 2
// takes none. Numbers beyond the needed columns are dropped (99 98), and a row may run over two
// lines. Multiply stores x * y in the second column, so 3 4 gives 12. Divide stores y / x, so 2 3
// gives 1.5, and x = 0 gives Infinity with the sign of y. Spread writes x, y, x and three zeros.
INSTANTIATE_TEST_SUITE_P(
    Programs, ColumnRuns,
    ::testing::Values(
        ColumnRun{"ConstantFillRangeIncludesBothEnds", "ConstantFill", {{"in.dat", kFiveRows}}, "in.dat\n7\n2 4\nout.dat\n",
                  {{"out.dat", "5\nfive rows\n1 10\n2 7\n3 7\n4 7\n5 50\n"}, {"in.dat", kFiveRows}},
                  "\n REPLACE DATA WITH CONSTANTS\n\n Input file     :  Constant value :  From, To       :  "
                  "Output file    : "},
        ColumnRun{"ConstantFillReversedRangeChangesNothing", "ConstantFill", {{"in", kFiveRows}}, "in\n7\n4 2\nout\n",
                  {{"out", kFiveRows}},
                  "\n REPLACE DATA WITH CONSTANTS\n\n Input file     :  Constant value :  From, To       :  "
                  "Output file    : "},
        ColumnRun{"ConstantFillContinuedRowsAndNumbersBeyond", "ConstantFill",
                  {{"in", "3\nsplit\n1\n10\n2 20 99 98\n3,30\n"}}, "in\n-1.5\n0.5,2.5\nout\n",
                  {{"out", "3\nsplit\n1 -1.5\n2 -1.5\n3 30\n"}},
                  "\n REPLACE DATA WITH CONSTANTS\n\n Input file     :  Constant value :  From, To       :  "
                  "Output file    : "},
        ColumnRun{"ErrorColumnOnTwoColumns", "ErrorColumn", {{"in", "3\nxy\n1 2\n3 4\n5 6\n"}}, "in\n2\nout\n",
                  {{"out", "3\nxy\n1 2 0.0001\n3 4 0.0001\n5 6 0.0001\n"}},
                  " Input file :  Present no. of columns :  Output file : "},
        ColumnRun{"ErrorColumnOnFiveColumnsOverTwoLines", "ErrorColumn", {{"in", "2\nwide\n1 2 3\n4 5\n6 7 8 9 10 11\n"}},
                  "in\n5\nout\n", {{"out", "2\nwide\n1 2 3 4 5 0.0001\n6 7 8 9 10 0.0001\n"}},
                  " Input file :  Present no. of columns :  Output file : "},
        ColumnRun{"ColumnMultiplyRewritesEachFile", "ColumnMultiply",
                  {{"a", "2\nfirst\n1 2\n3 4\n"}, {"b.dat", "2\nsecond\n2 0.5\n-1 3\n"}}, "2\na\nb.dat\n",
                  {{"a", "2\nfirst\n1 2\n3 12\n"}, {"b.dat", "2\nsecond\n2 1\n-1 -3\n"}},
                  " No. of files :  File  1      :  File  2      : "},
        ColumnRun{"ColumnDivideWithAZeroX", "ColumnDivide", {{"a", "3\nratio\n2 3\n0 3\n4 2\n"}}, "1\na\n",
                  {{"a", "3\nratio\n2 1.5\n0 Infinity\n4 0.5\n"}}, " No. of files :  File  1      : "},
        ColumnRun{"ColumnDivideOfANegativeByZero", "ColumnDivide", {{"a", "1\nneg\n0 -2\n"}}, "1\na\n",
                  {{"a", "1\nneg\n0 -Infinity\n"}}, " No. of files :  File  1      : "},
        ColumnRun{"ColumnSpreadSixColumns", "ColumnSpread", {{"in", "2\nspread\n1.5 -2.25\n1000 0.000004\n"}},
                  "in\nout\n", {{"out", "spread\n2\n1.5 -2.25 1.5 0 0 0\n1000 0 1000 0 0 0\n"}},
                  "\n TWO COLUMNS TO MULTIPLE COLUMNS\n\n Input file 1 :  Output file 1 : "}),
    [](const ::testing::TestParamInfo<ColumnRun>& info) { return std::string(info.param.name); });

// The layouts themselves: the title as one blank and 80 characters, ColumnSpread's fields.
TEST(ColumnLayout, TitleIsOneBlankAndEightyCharacters)
{
    TempDirectory dir;
    // Ten characters more than the layout has room for, so the cut must show.
    const std::string longTitle(90, 'T');
    dir.Write("short", "1\nab\n1 2\n");
    dir.Write("long", "1\n" + longTitle + "\n1 2\n");
    // The range 5 to 6 misses the only x, which is 1, so this run copies the row and only the
    // layout is under test.
    ASSERT_EQ(RunBuiltProgram("ConstantFill", {}, "short\n0\n5 6\nout1\n", dir.path()).status, 0);
    ASSERT_EQ(RunBuiltProgram("ErrorColumn", {}, "long\n2\nout2\n", dir.path()).status, 0);
    EXPECT_EQ(SplitLines(dir.Read("out1")).at(1), " ab" + std::string(78, ' '));
    // The last ten of the 90 characters are gone, and the leading blank is still there.
    EXPECT_EQ(SplitLines(dir.Read("out2")).at(1), " " + std::string(80, 'T'));
}

TEST(ColumnLayout, SpreadWritesTitleThenCountThenFixedFields)
{
    TempDirectory dir;
    // The values probe rounding: 0.000004 vanishes at 5 decimals, and -1234.567891 comes back as
    // -1234.56787 because single precision cannot hold its last digits.
    dir.Write("in", "2\nspread\n1.5 -2.25\n-1234.567891 0.000004\n");
    ASSERT_EQ(RunBuiltProgram("ColumnSpread", {}, "in\nout\n", dir.path()).status, 0);
    // One blank, 6 letters and 74 blanks again make 81 characters.
    const std::string title = " spread" + std::string(74, ' ');
    // Exact text, since the columns matter here. The count takes 4 characters, and each row is one
    // blank followed by six fields of 13, which is 79 characters.
    EXPECT_EQ(dir.Read("out"), title + "\n" + "   2\n" +
                                   "       1.50000     -2.25000      1.50000      0.00000      0.00000      0.00000\n"
                                   "   -1234.56787      0.00000  -1234.56787      0.00000      0.00000      0.00000\n");
}

// ColumnDivide is ColumnMultiply's source built again: it is built as every program is, so it
// needs the same shared libraries (the system's loader lists them without running the program).
TEST(ColumnDivide, LinksAsColumnMultiplyDoes)
{
    TempDirectory dir;
    // Returns the names of the libraries a program loads, in the loader's order. A shared helper
    // makes sure both programs are listed in the same way.
    const auto libraries = [&](const char* program) {
        // The variable is read by the dynamic loader, which prints the libraries and exits before
        // main. No question is asked, so the keyboard is empty.
        const ProgramRun run = RunBuiltProgram(program, {}, "", dir.path(), {{"LD_TRACE_LOADED_OBJECTS", "1"}});
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> names;
        for (const std::string& line : SplitLines(run.output)) {
            std::istringstream words(line);
            std::string name;
            // Only the first word is kept, because the load address later on the line can differ
            // from run to run. Blank lines yield no word and are skipped.
            if (words >> name) names.push_back(name);
        }
        return names;
    };
    const std::vector<std::string> multiply = libraries("ColumnMultiply");
    // Two empty lists would compare equal, so the comparison below means something only if this
    // one holds names.
    EXPECT_FALSE(multiply.empty());
    // Vectors compare element by element, so the order of the libraries must match as well as
    // their names.
    EXPECT_EQ(libraries("ColumnDivide"), multiply);
}

// ---- the row limits ----

struct RowLimit {
    const char* name;
    const char* program;
    // The largest row count the program accepts; one more must be refused.
    int limit;
    std::string keyboard;  // answers for a file "big" whose count is within the limit
    std::string output;    // the file written ("big" itself when rewritten in place)
};

// Builds a file whose count agrees with its rows, so that a refusal can come only from the limit
// and not from a file that ends early. The x values run from 1 to count and y is 1 throughout.
std::string RowsFile(int count)
{
    std::ostringstream text;
    text << count << "\nmany\n";
    for (int i = 1; i <= count; ++i) text << i << " 1\n";
    return text.str();
}

class RowLimits : public ::testing::TestWithParam<RowLimit> {};

TEST_P(RowLimits, TheLimitIsTakenAndOneMoreIsRefused)
{
    const RowLimit& c = GetParam();
    {
        // Each half has its own directory. Otherwise the output of the accepted run would still be
        // there when the refused run is checked for having written nothing.
        TempDirectory dir;
        dir.Write("big", RowsFile(c.limit));
        const ProgramRun run = RunBuiltProgram(c.program, {}, c.keyboard, dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = SplitLines(dir.Read(c.output));
        // Count and title, or ColumnSpread's title and count, then the rows.
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.limit) + 2);
    }
    {
        TempDirectory dir;
        // Kept in a variable so that the file can be compared with its exact text after the
        // refusal.
        const std::string tooMany = RowsFile(c.limit + 1);
        dir.Write("big", tooMany);
        const ProgramRun run = RunBuiltProgram(c.program, {}, c.keyboard, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(" Too many data points\n"), std::string::npos) << run.output;
        // This matters most for ColumnMultiply and ColumnDivide, which rewrite their input: the
        // refusal must come before the file is touched.
        EXPECT_EQ(dir.Read("big"), tooMany);
        // A program that rewrites big has no separate output, and big of course still exists.
        if (c.output != "big") {
            EXPECT_FALSE(dir.Exists(c.output));
        }
    }
}

// ConstantFill and ColumnSpread stop at 1000 rows, the other three at 2000. ConstantFill's range 0
// to 0 matches no row, since x starts at 1.
INSTANTIATE_TEST_SUITE_P(Programs, RowLimits,
                         ::testing::Values(RowLimit{"ConstantFill", "ConstantFill", 1000, "big\n0\n0 0\nout\n", "out"},
                                           RowLimit{"ErrorColumn", "ErrorColumn", 2000, "big\n2\nout\n", "out"},
                                           RowLimit{"ColumnMultiply", "ColumnMultiply", 2000, "1\nbig\n", "big"},
                                           RowLimit{"ColumnDivide", "ColumnDivide", 2000, "1\nbig\n", "big"},
                                           RowLimit{"ColumnSpread", "ColumnSpread", 1000, "big\nout\n", "out"}),
                         [](const ::testing::TestParamInfo<RowLimit>& info) { return std::string(info.param.name); });

// ---- refusals: a message, status 1, every file as it was ----

struct ColumnRefusal {
    const char* name;
    const char* program;
    Files inputs;
    std::string keyboard;
    // Only a part of the output: the prompts shown before the refusal are not compared.
    std::string message;
    Files after;  // files as they must be after the run (inputs unchanged unless listed)
    // Names that must not exist afterwards, such as an output that was never begun or an input
    // that was never there.
    std::vector<std::string> absent;
};

class ColumnRefusals : public ::testing::TestWithParam<ColumnRefusal> {};

TEST_P(ColumnRefusals, StopWithAMessageAndKeepTheFiles)
{
    const ColumnRefusal& c = GetParam();
    TempDirectory dir;
    for (const auto& [name, text] : c.inputs) dir.Write(name, text);
    const ProgramRun run = RunBuiltProgram(c.program, {}, c.keyboard, dir.path());
    // Checks from here on are EXPECT, so a wrong status still lets the message and the state of
    // the files be reported.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << run.output;
    // Starting from the inputs means a case lists only the files that change. An entry of c.after
    // whose name is not among the inputs has no effect.
    Files after = c.inputs;
    for (const auto& entry : c.after)
        for (auto& [name, text] : after)
            if (name == entry.first) text = entry.second;
    // Exact text, unlike the successful runs, so a file that was rewritten with equal numbers but
    // new spacing would be noticed.
    for (const auto& [name, text] : after) EXPECT_EQ(dir.Read(name), text) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(dir.Exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ColumnRefusals,
    ::testing::Values(
        ColumnRefusal{"ErrorColumnSixColumns", "ErrorColumn", {{"in", "1\nt\n1 2 3 4 5 6\n"}}, "in\n6\nout\n",
                      "Too many columns", {}, {"out"}},
        ColumnRefusal{"ErrorColumnOutputExists", "ErrorColumn", {{"in", "1\nt\n1 2\n"}, {"out", "keep me\n"}},
                      "in\n2\nout\n", "Output file out exists already", {}, {}},
        ColumnRefusal{"ColumnSpreadOutputExists", "ColumnSpread", {{"in", "1\nt\n1 2\n"}, {"out", "keep me\n"}},
                      "in\nout\n", "Output file out exists already", {}, {}},
        ColumnRefusal{"ConstantFillMissingInput", "ConstantFill", {}, "nothere\n1\n0 1\nout\n",
                      "Cannot open input file nothere", {}, {"out", "nothere"}},
        ColumnRefusal{"ConstantFillWordInARow", "ConstantFill", {{"in", "3\nt\n1 2\n3 4\n5 x\n"}}, "in\n1\n0 9\nout\n",
                      "Input file in, line 5: row 3 of 3 does not hold 2 numbers (cannot read 'x' as a number)", {}, {"out"}},
        ColumnRefusal{"ErrorColumnFileEndsEarly", "ErrorColumn", {{"in", "3\nt\n1 2\n3 4\n"}}, "in\n2\nout\n",
                      "Input file in, line 4: row 3 of 3 does not hold 2 numbers (the file ends)", {}, {"out"}},
        ColumnRefusal{"ColumnSpreadWordForTheCount", "ColumnSpread", {{"in", "many\nt\n1 2\n"}}, "in\nout\n",
                      "Input file in, line 1: the number of rows was expected (cannot read 'many' as a whole number)", {}, {"out"}},
        // Six fields of 13 columns with 5 decimals: 9999999.99999 is the widest value they hold.
        ColumnRefusal{"ColumnSpreadValueBeyondItsField", "ColumnSpread", {{"in", "2\nt\n1 2\n3 -1e30\n"}}, "in\nout\n",
                      "Input file in, line 4: row 2 holds -1e+30, more than the output's field F13.5 can hold", {},
                      {"out"}},
        ColumnRefusal{"ColumnSpreadNegativeJustBeyondItsField", "ColumnSpread", {{"in", "1\nt\n-1000000 2\n"}},
                      "in\nout\n", "Input file in, line 3: row 1 holds -1e+06", {}, {"out"}},
        ColumnRefusal{"ColumnMultiplyNegativeCount", "ColumnMultiply", {{"a", "-1\nt\n"}}, "1\na\n",
                      "the number of rows is negative", {}, {}},
        // The first file is done when the second fails: it keeps its new contents, the
        // second its old ones.
        ColumnRefusal{"ColumnMultiplySecondFileBad", "ColumnMultiply",
                      {{"a", "1\nt\n2 3\n"}, {"b", "2\nt\n1 2\n3 y\n"}}, "2\na\nb\n", "Input file b, line 4: row 2 of 2 does not hold 2 numbers (cannot read 'y' as a number)",
                      {{"a", " 1\n t" + std::string(79, ' ') + "\n 2.0 6.0\n"}}, {}},
        ColumnRefusal{"ColumnDivideMissingSecondFile", "ColumnDivide", {{"a", "1\nt\n2 3\n"}}, "2\na\nnothere\n",
                      "Cannot open input file nothere", {{"a", " 1\n t" + std::string(79, ' ') + "\n 2.0 1.5\n"}},
                      {"nothere"}},
        ColumnRefusal{"ConstantFillNoRange", "ConstantFill", {{"in", "1\nt\n1 2\n"}}, "in\n1\n", "No answer to \"From, To",
                      {}, {}}),
    [](const ::testing::TestParamInfo<ColumnRefusal>& info) { return std::string(info.param.name); });

}  // namespace
