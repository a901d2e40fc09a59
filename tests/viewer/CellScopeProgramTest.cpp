// CellScope run as a user runs it, on the /png device: the program's words as the first
// command, command files with parameters and nesting, END, EXIT, the keyboard's end, HELP's
// pages and the settings file that remembers the last directory. Every line written after
// the start-up lines is compared exactly.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// A case is one scripted session: files to lay down, arguments, keyboard text and the lines
// expected back. The parameterised test turns it into a run of the built program in a fresh
// temporary directory, cuts the output at the plot-size line and compares the rest as a whole, so
// one extra or missing line fails. HELP's long pages come from a shared builder. The single tests
// after the table search the output for fragments instead, for runs where the whole text is not
// the point: changed colours, the file question, a terminal, input without a final newline.
struct RunCase {
    std::string name;
    // File name relative to the run's directory, then its text. A name may begin with "sub/", the
    // one directory the test makes beforehand.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> arguments;
    // All the input there is. A case that neither types EXIT nor meets it in a command file runs
    // into the end of this text and finishes with kPrompt and kEndOfInput.
    std::string keyboard;
    std::vector<std::string> lines;  // after " Current plot size is (cm) : ..."
    // The default leaves the file unchecked, so a case that is not about settings need not mention
    // it. Other values are compared literally: "\n" expects a file holding one empty line.
    std::string settings = "*";      // CellScope.ini afterwards; "*" not checked, "-" absent
};

class CellScopeRuns : public testing::TestWithParam<RunCase> {};

// The files must be in place before the program starts, because it runs inside the temporary
// directory and looks them up there.
TEST_P(CellScopeRuns, LinesAsWritten)
{
    const RunCase& c = GetParam();
    TempDirectory dir;
    std::filesystem::create_directory(dir / "sub");
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    const ProgramRun run =
        RunBuiltProgram("CellScope", c.arguments, c.keyboard, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> all = SplitLines(run.output);
    // Becomes the index of the plot-size line. The search tests for the prefix at position 0 and
    // ignores what follows the colon, so the size itself is not fixed here.
    std::size_t start = 0;
    while (start < all.size() && all[start].rfind(" Current plot size is (cm) : ", 0) != 0) ++start;
    // Has to stop the test when the line is missing: with start equal to all.size(), the range
    // built below from start + 1 would begin beyond the end.
    ASSERT_LT(start, all.size()) << run.output;
    // The heading must stand among the start-up lines. The search ends at start, so getting that
    // position back means it was not found.
    EXPECT_NE(std::find(all.begin(), all.begin() + static_cast<long>(start), "   CellScope 2.4"),
              all.begin() + static_cast<long>(start));
    // The + 1 leaves out the plot-size line, so the first expected line is the first prompt or the
    // echo of the first command.
    const std::vector<std::string> lines(all.begin() + static_cast<long>(start) + 1, all.end());
    EXPECT_EQ(lines, c.lines) << run.output;
    if (c.settings == "-") {
        EXPECT_FALSE(dir.Exists("CellScope.ini"));
    } else if (c.settings != "*") {
        EXPECT_EQ(dir.Read("CellScope.ini"), c.settings);
    }
}

// The prompt does not end its line and piped input is not echoed, so the answer to EXIT lands
// directly behind it: " > " followed by " EXIT CellScope" gives the two blanks.
const std::string kEnd = " >  EXIT CellScope";  // EXIT typed at the prompt
const std::string kPrompt = " > ";                // the prompt at the end of the input
// Stands on a line of its own when the input runs out, after the open prompt, and also when QUIT
// comes from a command file, whose echo has already ended the line.
const std::string kEndOfInput = " EXIT CellScope";

// HELP's pages as written, each line after one blank: the three command pages with their
// prompts (as many as `pages`, at most 3), then with `pages` 4 the colour page at its defaults.
std::vector<std::string> HelpPages(int pages)
{
    const std::string frame = "*********************************************************";
    const std::string prompt = "Press Q to quit help or any other key to continue";
    // Each page starts with an empty string, which becomes a line of one blank. The first three
    // end with the prompt; the colour page ends with its frame, since nothing is asked after it.
    const std::vector<std::vector<std::string>> text{
        {"", "General commands", frame, "@comfile [p1 [p2..]] (commands from comfile.com)", "BACKGROUND icolour",
         "BOX [icolour [lab]]", "CGREY", "CCOLOUR [ic1 [ic2..]]", "CURSOR", "CUT aa bb cc na nb nc",
         "DIRECTION nva nvb nvc", "EXIT/QUIT", "FRAME [fxmin fxmax fymin fymax]", "HELP", "LEGEND",
         "LIGHT [x y z [diffuse shine polish]]", "MULTIPLE nr", "NOBOX", "NOSYMMETRIZE", "PAGE [width height]", "PAUSE",
         "PRINT [/device]", "ROTATE axis angle", "SCREEN [/device]", "SETCLR icolour r g b", "SHIFT [sfa sfb sfc]",
         "SYMMETRIZE ispg isett [irec]", "TEXT text or \"text\" x y", "VIEW vx vy vz vp", frame, prompt},
        {"", "Configuration commands", frame, "ARROW [arad alen]", "ATOM itype [icolour]", "BOND itype1 itype2 rmin rmax",
         "CDENSITY dlow dhigh", "CPLOT [mgn]", "DENSITY itype dens", "DOTBOND itype1 itype2 rmin rmax [dmin dmax]",
         "DOTPRODUCT a b c [dmin dmax]", "DPLOT [mgn]", "GRID ma mb mc", "NOATOM itype1 [itype2 [..]]",
         "NOBOND [itype1 itype2]", "NODOTBOND [itype1 itype2]", "NOPOLYHEDRON [itype1 itype2]", "NOSLICE",
         "OPEN [filename]", "POLYHEDRON itype1 itype2 rmin1 rmax1 rmin2 rmax2", "PLOT [mgn]", "RADIUS itype [radius]",
         "SBOND [icolour [brad]]", "SPOLYHEDRON [icolour]", "SLICE width", "SPIN [filename]", "SPLOT [mgn [stype]]",
         "UNITCELL n1 n2 n3", frame, prompt},
        {"", "Histogram commands", frame, "HCDENSITY hdlow hdhigh", "HCPLOT [mgn]", "HDENSITY hdens", "HDPLOT [mgn]",
         "HOPEN [filename]", "", "KZQ commands", frame, "NORTITLE", "NORXCAPTION", "NORYCAPTION",
         "RCOLOURS [ic1 [ic2..]]", "RCSELECT [rc1 [rc2..]]", "RFIT [igroup [icurve [rxmin rxmax rymin rymax]]]",
         "RGSELECT [igroup]", "RLINES [is1 [is2..]]", "ROPEN [filename]", "RPLOT [rxmin rxmax rymin rymax]",
         "RPSELECT [ip1 [ip2..]]", "RTITLE [title] or [\"title\"]", "RXCAPTION [xcaption] or [\"xcaption\"]",
         "RYCAPTION [ycaption] or [\"ycaption\"]", frame, prompt},
        {"", "Pre-defined colours", frame, "Index       Red     Green      Blue", "  0    0.0000    0.0000    0.0000",
         "  1    1.0000    1.0000    1.0000", "  2    1.0000    0.0000    0.0000", "  3    0.0000    1.0000    0.0000",
         "  4    0.0000    0.0000    1.0000", "  5    0.0000    1.0000    1.0000", "  6    1.0000    0.0000    1.0000",
         "  7    1.0000    1.0000    0.0000", "  8    1.0000    0.5000    0.0000", "  9    0.5000    1.0000    0.0000",
         " 10    0.0000    1.0000    0.5000", " 11    0.0000    0.5000    1.0000", " 12    0.5000    0.0000    1.0000",
         " 13    1.0000    0.0000    0.5000", " 14    0.3300    0.3300    0.3300", " 15    0.6600    0.6600    0.6600",
         frame}};
    std::vector<std::string> lines;
    // `pages` is used as an index bound without a check, so it must not exceed the four pages in
    // the table.
    for (int page = 0; page < pages; ++page)
        for (const std::string& line : text[static_cast<std::size_t>(page)]) lines.push_back(" " + line);
    return lines;
}

// Commands from a file are echoed with their parameters filled in, typed ones are not; so " >  >
// LEGEND" is the keyboard's prompt followed by the first echo. In the first case '1' is Cfg1 and
// '2' is b, so "@inner '2'" passes b on as inner's own '1'. The 'x' there is no parameter number:
// inner.com ends with an error and setup.com goes on at CURSOR. END then leaves setup.com before
// its last LEGEND, and '1' typed at the keyboard is refused.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeRuns,
    testing::Values(
        RunCase{"ParametersEndAndABadReference",
                {{"setup.com", "LEGEND\nRTITLE '1'\n@inner '2'\nCURSOR\nEND\nLEGEND\n"},
                 {"inner.com", "RXCAPTION '1'\nrtitle 'x'\nLEGEND\n"}},
                {"@setup", "Cfg1", "b"},
                "BOX '1'\nEXIT\n",
                {" > @setup Cfg1 b", " > LEGEND", " Legend is ON", " > RTITLE Cfg1", " > @inner b", " > RXCAPTION b",
                 " Error reading command file", " > CURSOR", " Cursor is ON", " > END",
                 " >  Parameters not defined at keyboard level", kEnd},
                "\n"},
        RunCase{"ZeroIsTheCallAndBeyondTheWordsEndsTheFile",
                {{"p.com", "RTITLE '0'\nRTITLE \"'1' '2'\"\nBOX '3'\nLEGEND\n"}},
                {},
                "@p One two\nEXIT\n",
                {" >  > RTITLE @p", " > RTITLE \"One two\"", " Error reading command file", kEnd}},
        RunCase{"FiveDeepAndNoSixth",
                {{"f1.com", "@f2\nLEGEND\n"}, {"f2.com", "@f3\n"}, {"f3.com", "@f4\n"}, {"f4.com", "@f5\n"},
                 {"f5.com", "@f6\nCURSOR\n"}, {"f6.com", "LEGEND\n"}},
                {},
                "@f1\n",
                {" >  > @f2", " > @f3", " > @f4", " > @f5", " > @f6", " Too many nested command files", " > CURSOR",
                 " Cursor is ON", " > LEGEND", " Legend is ON", kPrompt, kEndOfInput}},
        RunCase{"ExitInANestedFileEndsAtOnce",
                {{"a.com", "@b\nLEGEND\n"}, {"b.com", "QUIT\nCURSOR\n"}},
                {"@a"},
                "LEGEND\n",
                {" > @a", " > @b", " > QUIT", kEndOfInput}},
        RunCase{"TextFileWhenNoComFile",
                {{"run.txt", "LEGEND\n"}, {"run", "CURSOR\n"}},
                {},
                "@run\n",
                {" >  > LEGEND", " Legend is ON", kPrompt, kEndOfInput}},
        RunCase{"LastDirectoryRemembered",
                {{"sub/first.com", "LEGEND\n"}, {"sub/second.com", "CURSOR\n"}, {"second.com", "BOX 99\n"}},
                {},
                "@sub/first\n@second\n",
                {" >  > LEGEND", " Legend is ON", " >  > CURSOR", " Cursor is ON", kPrompt, kEndOfInput},
                "sub/\n"},
        RunCase{"CaseOfFileNamesKept",
                {{"Run.com", "LEGEND\n"}, {"RUN.com", "CURSOR\n"}},
                {},
                "@Run\n",
                {" >  > LEGEND", " Legend is ON", kPrompt, kEndOfInput}},
        RunCase{"WordsAndAbbreviations",
                {},
                {},
                "bo\ndotb 1 2 0 1\n\n!x\nTEXT \"A, B\" 1\nNOATOM 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n"
                "END\nexit\n",
                {" >  Command not unique", " >  Error: Atom type not valid", " >  >  Error: Unknown command",
                 " >  Error: Wrong number of arguments", " >  Error: Too many parameters", " >  >  EXIT CellScope"},
                "-"},
        RunCase{"PauseReadsTheKeyboardInsideAFile",
                {{"p.com", "PAUSE\nLEGEND\n"}},
                {},
                "@p\nanything\nCURSOR\n",
                {" >  > PAUSE", " Press ENTER to continue", " > LEGEND", " Legend is ON", " >  Cursor is ON", kPrompt,
                 kEndOfInput}},
        RunCase{"HelpEveryPageThenAbbreviatedWithWordsQuitAtTheSecond",
                {},
                {},
                "HELP\n\nx\n \nhe 1 2 3 4 5 6 7 8 9\nx\nQ\nEXIT\n",
                [] {
                    // The prompt " > " and HELP's first (empty) line share a line.
                    std::vector<std::string> lines = HelpPages(4);
                    // The three prompts are answered by an empty line, x and a blank. None of them
                    // is Q, so all four pages appear.
                    lines.front() = " > " + lines.front();
                    // The second call is answered by x and then Q, so it stops after the page
                    // whose prompt received the Q. The nine words after "he" change nothing in the
                    // output.
                    std::vector<std::string> again = HelpPages(2);
                    again.front() = " > " + again.front();
                    lines.insert(lines.end(), again.begin(), again.end());
                    // Q ends only HELP, not the program: the EXIT that follows is still read as a
                    // command.
                    lines.push_back(kEnd);
                    return lines;
                }()},
        RunCase{"HelpQuitAtTheFirstPrompt",
                {},
                {},
                "HELP\nq\nLEGEND\n",
                [] {
                    // The first page again, written out with the prompt already in front of its
                    // empty first line. A lower-case q must end HELP as Q does.
                    std::vector<std::string> lines{" >  ", " General commands",
                                                   " *********************************************************"};
                    // The leading blank is added in the loop, so these texts are the bare command
                    // forms.
                    for (const char* l :
                         {"@comfile [p1 [p2..]] (commands from comfile.com)", "BACKGROUND icolour", "BOX [icolour [lab]]",
                          "CGREY", "CCOLOUR [ic1 [ic2..]]", "CURSOR", "CUT aa bb cc na nb nc", "DIRECTION nva nvb nvc",
                          "EXIT/QUIT", "FRAME [fxmin fxmax fymin fymax]", "HELP", "LEGEND",
                          "LIGHT [x y z [diffuse shine polish]]", "MULTIPLE nr", "NOBOX", "NOSYMMETRIZE",
                          "PAGE [width height]", "PAUSE", "PRINT [/device]", "ROTATE axis angle", "SCREEN [/device]",
                          "SETCLR icolour r g b", "SHIFT [sfa sfb sfc]", "SYMMETRIZE ispg isett [irec]",
                          "TEXT text or \"text\" x y", "VIEW vx vy vz vp"})
                        lines.push_back(std::string(" ") + l);
                    lines.push_back(" *********************************************************");
                    lines.push_back(" Press Q to quit help or any other key to continue");
                    // The q was used up by HELP, so LEGEND is the next command, and its message
                    // follows the open prompt on the same line.
                    lines.push_back(" >  Legend is ON");
                    lines.push_back(kPrompt);
                    lines.push_back(kEndOfInput);
                    return lines;
                }()}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The page must show the colours now in force: SETCLR 2 0 0.5 1 replaces the default red of index
// 2, while its neighbours keep their defaults.
TEST(CellScopeHelp, ColourPageShowsTheColoursSet)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("CellScope", {}, "SETCLR 2 0 0.5 1\nHELP\n\nx\n \nEXIT\n", dir.path(),
                                           {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = SplitLines(run.output);
    const auto header = std::find(lines.begin(), lines.end(), " Index       Red     Green      Blue");
    ASSERT_NE(header, lines.end()) << run.output;
    // The header, 16 colour rows and the closing frame make 18 lines. This must stop the test,
    // because the checks below read up to header + 17.
    ASSERT_GE(lines.end() - header, 18);
    // The row of colour index i is at header + 1 + i, so index 2 is at + 3 and index 15 at + 16.
    EXPECT_EQ(*(header + 1), "   0    0.0000    0.0000    0.0000");
    EXPECT_EQ(*(header + 3), "   2    0.0000    0.5000    1.0000");
    EXPECT_EQ(*(header + 16), "  15    0.6600    0.6600    0.6600");
    EXPECT_EQ(*(header + 17), " *********************************************************");
    // One prompt for each of the three command pages; a fourth would mean that the colour page
    // asks too.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Press Q to quit help or any other key to continue"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " KZQ commands"), 1);
}

// "@" alone asks for the file (the typed form of the open-file dialog); an empty answer drops
// the line without a message.
TEST(CellScopeRun, AtAloneAsksForTheFile)
{
    TempDirectory dir;
    dir.Write("x.com", "CURSOR\n");
    // The first "@" is answered by x.com, the second by an empty line, and LEGEND shows that
    // commands are still taken afterwards.
    const ProgramRun run = RunBuiltProgram("CellScope", {}, "@\nx.com\n@\n\nLEGEND\n", dir.path(),
                                           {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    EXPECT_EQ(run.status, 0);
    const std::string question = " Select a file (*.com;*.txt;*.*) in ";
    const auto first = run.output.find(question);
    ASSERT_NE(first, std::string::npos) << run.output;
    // Searching from the first question on ties the echo to the file chosen there.
    EXPECT_NE(run.output.find(" > CURSOR\n Cursor is ON\n", first), std::string::npos) << run.output;
    // Starting one character later skips the first question, so this finds the one asked by the
    // second "@".
    const auto second = run.output.find(question, first + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" >  Legend is ON\n", second), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error", first), std::string::npos) << run.output;
    // The directory is kept as a full path with a closing slash, although only "x.com" was typed.
    // The expected path is made canonical because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(dir.Read("CellScope.ini"), std::filesystem::canonical(dir.path()).string() + "/\n");
}

// On a terminal HELP takes single keys without ENTER: x shows the next page, q ends.
TEST(CellScopeHelp, SingleKeysOnATerminal)
{
    TempDirectory dir;
    // No ENTER separates x, q and EXIT. If HELP read whole lines, it would swallow "xqEXIT" as one
    // answer and EXIT would never arrive as a command.
    const ProgramRun run = RunBuiltProgram("CellScope", {}, "HELP\nxqEXIT\n", dir.path(),
                                           {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}}, {.terminal = true});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" General commands"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Configuration commands"), std::string::npos) << run.output;
    // The missing third page shows that q took effect at the second prompt.
    EXPECT_EQ(run.output.find(" Histogram commands"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EXIT CellScope"), std::string::npos) << run.output;
}

// The input stops right after LEGEND, without a newline. The unfinished line must still be carried
// out before the program ends, with status 0.
TEST(CellScopeRun, EndOfKeyboardInputEndsNormally)
{
    TempDirectory dir;
    const ProgramRun run =
        RunBuiltProgram("CellScope", {}, "LEGEND", dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(" Legend is ON\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EXIT CellScope"), std::string::npos) << run.output;
}

}  // namespace
