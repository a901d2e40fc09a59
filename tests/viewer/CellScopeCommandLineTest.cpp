// CellScope's command language: words, abbreviations, command-file parameters and the file
// opener with its settings file.
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "viewer/CellScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace {

// ---- words

struct SplitCase {
    // Ends up in the test's name, so it holds letters and digits only and differs from case to
    // case.
    std::string name;
    std::string line;
    std::vector<std::string> words;
    bool overflow;
};

class CellScopeSplitWords : public testing::TestWithParam<SplitCase> {};

TEST_P(CellScopeSplitWords, WordsAsTheLoopSeesThem)
{
    const SplitCase& c = GetParam();
    const SplitResult result = SplitWords(c.line, ",", kMaxWords);
    std::vector<std::string> words;
    // The result holds positions, not text, so each word is cut out of the line it came from.
    for (const WordSpan& w : result.words) words.push_back(WordText(c.line, w));
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(result.overflow, c.overflow);
}

// A line of exactly n words: NOATOM and the numbers 1 to n - 1, so Numbers(3) is "NOATOM 1 2".
std::string Numbers(int n)
{
    std::string line = "NOATOM";
    for (int k = 1; k < n; ++k) line += " " + std::to_string(k);
    return line;
}

// A comma with blanks round it is one separator, while a comma with no word before it gives an
// empty word: "A,,B" has three words and ",A" two. A trailing comma adds none. Quotes keep commas
// and blanks together, and an empty pair still makes a word. A quote left open runs to the end of
// the line, without the trailing blanks.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSplitWords,
    testing::Values(SplitCase{"Blanks", "  BOND 1  2 0.5 3  ", {"BOND", "1", "2", "0.5", "3"}, false},
                    SplitCase{"Commas", "BOND 1,2,0.5,3", {"BOND", "1", "2", "0.5", "3"}, false},
                    SplitCase{"CommaAfterBlanks", "BOND 1 , 2", {"BOND", "1", "2"}, false},
                    SplitCase{"TwoCommas", "A,,B", {"A", "", "B"}, false},
                    SplitCase{"LeadingComma", ",A", {"", "A"}, false},
                    SplitCase{"TrailingComma", "A,", {"A"}, false},
                    SplitCase{"Quoted", "TEXT \"A, B\" 0.5 0.5", {"TEXT", "A, B", "0.5", "0.5"}, false},
                    SplitCase{"QuotedEmpty", "RTITLE \"\"", {"RTITLE", ""}, false},
                    SplitCase{"QuoteNotClosed", "RTITLE \"My title  ", {"RTITLE", "My title"}, false},
                    SplitCase{"Empty", "     ", {}, false}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(CellScopeSplitWordsCount, TwentyFitAndTheTwentyFirstOverflows)
{
    EXPECT_EQ(SplitWords(Numbers(20), ",", kMaxWords).words.size(), 20u);
    EXPECT_FALSE(SplitWords(Numbers(20), ",", kMaxWords).overflow);
    // The surplus word is not stored: 21 words in the line still give a list of 20.
    EXPECT_EQ(SplitWords(Numbers(21), ",", kMaxWords).words.size(), 20u);
}

TEST(CellScopeSplitWordsPositions, AreOneBasedAndInclusive)
{
    // Counted from 1: blank 1, AB 2 to 3, blank 4, quote 5, C D 6 to 8, quote 9. The quotes lie
    // outside the span.
    const SplitResult r = SplitWords(" AB \"C D\"", ",", kMaxWords);
    ASSERT_EQ(r.words.size(), 2u);
    EXPECT_EQ(r.words[0].first, 2);
    EXPECT_EQ(r.words[0].last, 3);
    EXPECT_EQ(r.words[1].first, 6);
    EXPECT_EQ(r.words[1].last, 8);
}

// ---- case

TEST(CellScopeCase, UpperAndLowerTouchOnlyLetters)
{
    // Both work in place and keep the length, trailing blanks included. Lowering does not bring
    // the first spelling back: Cfg1 comes out as cfg1.
    std::string line = "open Cfg1.cfg @x 'q'  ";
    ToUpper(line);
    EXPECT_EQ(line, "OPEN CFG1.CFG @X 'Q'  ");
    ToLower(line);
    EXPECT_EQ(line, "open cfg1.cfg @x 'q'  ");
}

// ---- abbreviations

struct MatchCase {
    std::string typed;
    // How many commands the typed text can stand for; 0 for an unknown word.
    int count;
    std::string word;  // after the call
};

class CellScopeMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(CellScopeMatch, UniqueAbbreviations)
{
    // A copy, because MatchCommand writes the full command word into its argument when the match
    // is unique.
    std::string word = GetParam().typed;
    EXPECT_EQ(MatchCommand(word, CommandLoop::Commands()).count, GetParam().count);
    EXPECT_EQ(word, GetParam().word);
}

// BO begins BOND and BOX, DOT begins DOTBOND and DOTPRODUCT, NOS begins NOSLICE and NOSYMMETRIZE:
// such words, like unknown ones, stay as typed. A word longer than the command (PLOTS) is no
// match. A leading tab is skipped, and a call such as @RUN is cut to @, the table's name for it. R
// counts 13, from RADIUS to RYCAPTION, so a new command in R changes that row.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeMatch,
                         testing::Values(MatchCase{"BO", 2, "BO"}, MatchCase{"BOX", 1, "BOX"},
                                         MatchCase{"DOTB", 1, "DOTBOND"}, MatchCase{"DOT", 2, "DOT"},
                                         MatchCase{"CG", 1, "CGREY"}, MatchCase{"NOS", 2, "NOS"},
                                         MatchCase{"NOSL", 1, "NOSLICE"}, MatchCase{"EX", 1, "EXIT"},
                                         MatchCase{"\tHELP", 1, "HELP"}, MatchCase{"@RUN", 1, "@"},
                                         MatchCase{"@", 1, "@"}, MatchCase{"XYZ", 0, "XYZ"},
                                         MatchCase{"!REMARK", 0, "!REMARK"}, MatchCase{"PLOTS", 0, "PLOTS"},
                                         MatchCase{"PLOT", 1, "PLOT"}, MatchCase{"R", 13, "R"}),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                             std::string name;
                             // Test names take letters, digits and underscores, so the rest is
                             // dropped; "@" alone leaves nothing and becomes At.
                             for (char c : info.param.typed)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             // The typed length counts the dropped characters too: a tab and HELP
                             // give HELP_5.
                             return (name.empty() ? std::string("At") : name) + "_" +
                                    std::to_string(info.param.typed.size());
                         });

// Each command's shortest unique abbreviation and every longer beginning of its word run the
// command; one letter less is not unique.
struct Shortest {
    std::string command;
    std::string abbreviation;
};

class CellScopeShortest : public testing::TestWithParam<Shortest> {};

TEST_P(CellScopeShortest, AbbreviationRunsTheCommandAndOneLetterLessIsNotUnique)
{
    const Shortest& c = GetParam();
    // For DOTBOND this tries DOTB, DOTBO, DOTBON and DOTBOND.
    for (std::size_t length = c.abbreviation.size(); length <= c.command.size(); ++length) {
        std::string word = c.command.substr(0, length);
        EXPECT_EQ(MatchCommand(word, CommandLoop::Commands()).count, 1) << word;
        EXPECT_EQ(word, c.command);
    }
    const auto table = CommandLoop::Commands();
    // The abbreviation stated in the table's row is compared as well, so it cannot drift from what
    // the matching accepts.
    const auto row = std::find_if(table.begin(), table.end(), [&](const Command& r) { return r.name == c.command; });
    // The row is read through below, so a command that is not in the table must end the test here.
    ASSERT_NE(row, table.end());
    EXPECT_EQ(row->abbreviation, c.abbreviation);
    // A one-letter abbreviation such as F has no shorter beginning but the empty text.
    if (c.abbreviation.size() > 1) {
        std::string shorter = c.abbreviation.substr(0, c.abbreviation.size() - 1);
        // The shorter text still begins this command, so a count above 1 shows that another shares
        // it: BON less a letter is BO, which also begins BOX.
        EXPECT_GT(MatchCommand(shorter, CommandLoop::Commands()).count, 1) << shorter;
    }
}

// The 71 command words; "@" is left out, and could not serve as a test name, which here is the
// command itself. Some words need their full length: CUT because CU also begins CURSOR, NOBOX
// because NOBO also begins NOBOND. A new command can lengthen the abbreviations of others: a
// second word in F would make FRAME's F ambiguous.
INSTANTIATE_TEST_SUITE_P(CellScope, CellScopeShortest,
                         testing::Values(
        Shortest{"ARROW", "AR"}, Shortest{"ATOM", "AT"}, Shortest{"BACKGROUND", "BA"}, Shortest{"BOND", "BON"},
        Shortest{"BOX", "BOX"}, Shortest{"CGREY", "CG"}, Shortest{"CCOLOUR", "CC"}, Shortest{"CDENSITY", "CD"},
        Shortest{"CPLOT", "CP"}, Shortest{"CURSOR", "CUR"}, Shortest{"CUT", "CUT"}, Shortest{"DENSITY", "DE"},
        Shortest{"DIRECTION", "DI"}, Shortest{"DOTBOND", "DOTB"}, Shortest{"DOTPRODUCT", "DOTP"},
        Shortest{"DPLOT", "DP"}, Shortest{"END", "EN"}, Shortest{"EXIT", "EX"}, Shortest{"FRAME", "F"},
        Shortest{"GRID", "G"}, Shortest{"HCDENSITY", "HCD"}, Shortest{"HCPLOT", "HCP"}, Shortest{"HDENSITY", "HDE"},
        Shortest{"HDPLOT", "HDP"}, Shortest{"HELP", "HE"}, Shortest{"HOPEN", "HO"}, Shortest{"LEGEND", "LE"},
        Shortest{"LIGHT", "LI"}, Shortest{"MULTIPLE", "M"}, Shortest{"NOATOM", "NOA"}, Shortest{"NOBOND", "NOBON"},
        Shortest{"NOBOX", "NOBOX"}, Shortest{"NODOTBOND", "NOD"}, Shortest{"NOPOLYHEDRON", "NOP"},
        Shortest{"NORTITLE", "NORT"}, Shortest{"NORXCAPTION", "NORX"}, Shortest{"NORYCAPTION", "NORY"},
        Shortest{"NOSLICE", "NOSL"}, Shortest{"NOSYMMETRIZE", "NOSY"}, Shortest{"OPEN", "O"}, Shortest{"PAGE", "PAG"},
        Shortest{"PAUSE", "PAU"}, Shortest{"PLOT", "PL"}, Shortest{"POLYHEDRON", "PO"}, Shortest{"PRINT", "PR"},
        Shortest{"QUIT", "Q"}, Shortest{"RADIUS", "RA"}, Shortest{"RCOLOURS", "RCO"}, Shortest{"RCSELECT", "RCS"},
        Shortest{"RFIT", "RF"}, Shortest{"RGSELECT", "RG"}, Shortest{"RLINES", "RL"}, Shortest{"ROPEN", "ROP"},
        Shortest{"ROTATE", "ROT"}, Shortest{"RPLOT", "RPL"}, Shortest{"RPSELECT", "RPS"}, Shortest{"RTITLE", "RT"},
        Shortest{"RXCAPTION", "RX"}, Shortest{"RYCAPTION", "RY"}, Shortest{"SBOND", "SB"}, Shortest{"SCREEN", "SC"},
        Shortest{"SETCLR", "SE"}, Shortest{"SHIFT", "SH"}, Shortest{"SLICE", "SL"}, Shortest{"SPIN", "SPI"},
        Shortest{"SPLOT", "SPL"}, Shortest{"SPOLYHEDRON", "SPO"}, Shortest{"SYMMETRIZE", "SY"}, Shortest{"TEXT", "T"},
        Shortest{"UNITCELL", "U"}, Shortest{"VIEW", "V"}),
                         [](const testing::TestParamInfo<Shortest>& info) { return info.param.command; });

// The command words and the command-file call, each once. No word begins another, so the
// rows' order (HELP's) decides no match.
TEST(CellScopeCommandTable, HoldsTheSeventyOneWordsAndTheCallNoneBeginningAnother)
{
    // Written out apart from the table, so that a command dropped or renamed there shows up; a
    // wanted change of the table has to be made here too.
    const std::set<std::string> words{
        "ARROW",      "ATOM",        "BACKGROUND", "BOND",        "BOX",          "CGREY",       "CCOLOUR",
        "CDENSITY",   "CPLOT",       "CURSOR",     "CUT",         "DENSITY",      "DIRECTION",   "DOTBOND",
        "DOTPRODUCT", "DPLOT",       "END",        "EXIT",        "FRAME",        "GRID",        "HCDENSITY",
        "HCPLOT",     "HDENSITY",    "HDPLOT",     "HELP",        "HOPEN",        "LEGEND",      "LIGHT",
        "MULTIPLE",   "NOATOM",      "NOBOND",     "NOBOX",       "NODOTBOND",    "NOPOLYHEDRON", "NORTITLE",
        "NORXCAPTION", "NORYCAPTION", "NOSLICE",   "NOSYMMETRIZE", "OPEN",        "PAGE",        "PAUSE",
        "PLOT",       "POLYHEDRON",  "PRINT",      "QUIT",        "RADIUS",       "RCOLOURS",    "RCSELECT",
        "RFIT",       "RGSELECT",    "RLINES",     "ROPEN",       "ROTATE",       "RPLOT",       "RPSELECT",
        "RTITLE",     "RXCAPTION",   "RYCAPTION",  "SBOND",       "SCREEN",       "SETCLR",      "SHIFT",
        "SLICE",      "SPIN",        "SPLOT",      "SPOLYHEDRON", "SYMMETRIZE",   "TEXT",        "UNITCELL",
        "VIEW",       "@"};
    ASSERT_EQ(words.size(), 72u);
    const auto table = CommandLoop::Commands();
    std::set<std::string> names;
    for (const Command& row : table) names.emplace(row.name);
    EXPECT_EQ(names, words);
    // The set folds rows of the same name together, so the number of rows is checked on its own.
    EXPECT_EQ(table.size(), 72u);
    // Rows are told apart by address, so two rows with the same name fail here as well. If one
    // word began another, typing the shorter in full would match both.
    for (const Command& a : table)
        for (const Command& b : table)
            if (&a != &b) EXPECT_FALSE(b.name.starts_with(a.name)) << a.name << " begins " << b.name;
}

// HELP lists every row but END and QUIT (EXIT's line names it), each line starting with the
// row's command word.
TEST(CellScopeCommandTable, EachHelpLineStartsWithItsWord)
{
    for (const Command& row : CommandLoop::Commands()) {
        if (row.name == "END" || row.name == "QUIT") {
            EXPECT_EQ(row.section, HelpSection::None) << row.name;
            EXPECT_EQ(row.help, "") << row.name;
            continue;
        }
        EXPECT_NE(row.section, HelpSection::None) << row.name;
        // The first word ends at a blank or a slash. If neither is there, find_first_of gives npos
        // and substr keeps the whole text.
        const std::string_view word = row.help.substr(0, row.help.find_first_of(" /"));
        // The help shows the call with its argument, @comfile, where the table's name is the bare
        // @.
        EXPECT_EQ(word, row.name == "@" ? "@comfile" : row.name) << row.help;
    }
}

// ---- parameters

struct ParameterCase {
    std::string name;
    std::string line;
    // False when the line cannot be substituted; `result` is then not compared.
    bool ok;
    std::string result;
};

class CellScopeParameters : public testing::TestWithParam<ParameterCase> {};

TEST_P(CellScopeParameters, FromTheCallingLine)
{
    // Word 0 is the call itself and the parameters count from 1: '1' is Cfg1, '2' is b, and '3' is
    // already beyond the words.
    const std::vector<std::string> calling{"@RUN", "Cfg1", "b"};
    std::string result;
    EXPECT_EQ(SubstituteParameters(GetParam().line, calling, result), GetParam().ok);
    if (GetParam().ok) EXPECT_EQ(result, GetParam().result);
}

// Quotes pair off from the left, so in '1''1' the middle two close one parameter and open the
// next, while a pair with nothing in it vanishes (BO''X is BOX). Blanks round the number are
// allowed. A text that is no number, a negative number, one beyond the words and a missing closing
// quote fail.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeParameters,
    testing::Values(ParameterCase{"None", "BOX 3", true, "BOX 3"},
                    ParameterCase{"First", "OPEN '1'", true, "OPEN Cfg1"},
                    ParameterCase{"SecondAndZero", "TEXT '2' '0'x", true, "TEXT b @RUNx"},
                    ParameterCase{"EmptyPair", "BO''X 1", true, "BOX 1"},
                    ParameterCase{"BlanksAroundNumber", "A ' 2 ' B", true, "A b B"},
                    ParameterCase{"NotANumber", "OPEN 'x'", false, ""},
                    ParameterCase{"BeyondTheWords", "OPEN '3'", false, ""},
                    ParameterCase{"Negative", "OPEN '-1'", false, ""},
                    ParameterCase{"Unclosed", "OPEN '1", false, ""},
                    ParameterCase{"LongResultKeptWhole", "'1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1''1'",
                                  true, [] {
                                      // 30 times the four characters of Cfg1 make 120, so the
                                      // result is longer than the line it comes from.
                                      std::string s;
                                      for (int i = 0; i < 30; ++i) s += "Cfg1";
                                      return s;
                                  }()}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return info.param.name; });

// ---- filters and the file opener

TEST(CellScopeFilters, ExtensionsInOrder)
{
    // A filter is a run of label and pattern pairs. The star before the dot goes and a star after
    // it stays: *.sx* gives .sx*. The order has to be kept, since the opener tries the extensions
    // in it.
    EXPECT_EQ(FilterExtensions("Comfile (*.com),*.com;Text (*.txt),*.txt;All files (*.*),*.*;"),
              (std::vector<std::string>{".com", ".txt", ".*"}));
    EXPECT_EQ(FilterExtensions("Reciprocal (*.sx*),*.sx*;Direct (*.g3d),*.g3d;"),
              (std::vector<std::string>{".sx*", ".g3d"}));
}

// Gives .com, .txt and .*, in this order.
constexpr std::string_view kFilter = "Comfile (*.com),*.com;Text (*.txt),*.txt;All files (*.*),*.*;";

struct OpenCase {
    std::string name;
    std::vector<std::string> files;  // made in the directory (sub/ for a folder)
    // In this and the following texts "$D/" stands for the temporary directory of the run.
    std::string settings;            // the settings file's line; "-" for none
    std::string typed;
    // Empty means that the input is at its end, "\n" is an empty answer.
    std::string keyboard;  // the file question's answer
    // 0 when a file was opened; `opened` is compared only then.
    int status;
    std::string opened;    // relative to the directory
    // The folder of the opened file with its slash, or "-" when no settings file may be there.
    std::string settingsAfter;
};

class CellScopeOpenChosenFile : public testing::TestWithParam<OpenCase> {};

TEST_P(CellScopeOpenChosenFile, FindsAsksAndRemembers)
{
    const OpenCase& c = GetParam();
    TempDirectory dir;
    // Made first, as Write creates no folders and some cases put files in it.
    std::filesystem::create_directory(dir / "sub");
    // The content names the file, so the line read back tells which one was opened.
    for (const std::string& f : c.files) dir.Write(f, "content of " + f + "\n");
    const std::string ini = (dir / "CellScope.ini").string();
    auto expand = [&](std::string text) {
        const std::string marker = "$D/";
        // Searches from the start after each replacement, so the directory's own path must not
        // hold "$D/" or the loop would not end.
        for (std::size_t p; (p = text.find(marker)) != std::string::npos;)
            text.replace(p, marker.size(), dir.path().string() + "/");
        return text;
    };
    if (c.settings != "-") dir.Write("CellScope.ini", expand(c.settings) + "\n");
    ConsoleCapture console(expand(c.keyboard));
    // Set in each opener test, because the guard round a test restores only the folder and the
    // environment.
    Settings().browseFlag = false;
    std::string name = expand(c.typed);
    const int unit = 40;
    // `name` goes in as typed and comes out as the file that was opened.
    EXPECT_EQ(OpenChosenFile(unit, name, ini, kFilter), c.status);
    if (c.status == 0) {
        EXPECT_EQ(name, expand(c.opened));
        std::string line;
        ASSERT_EQ(ReadLine(unit, line), 0);
        // substr(3) takes off the "$D/", which the content line does not have.
        EXPECT_EQ(line, "content of " + c.opened.substr(3));
        // The cases share unit 40, so it is freed for the next one.
        CloseUnit(unit);
    }
    if (c.settingsAfter == "-") EXPECT_FALSE(dir.Exists("CellScope.ini"));
    else EXPECT_EQ(dir.Read("CellScope.ini"), expand(c.settingsAfter) + "\n");
}

// SETUP.com wins over SETUP.txt because .com stands first in the filter, and .* at the end takes
// the bare name SETUP. A name without a folder is looked for in the remembered one ($D/sub/ for
// run). a.b already has a dot, so a.b.com is not tried. With no file found, the answer typed
// decides; an empty answer or an ended input gives status 1 and leaves no settings file.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeOpenChosenFile,
    testing::Values(
        OpenCase{"ComBeforeTxt", {"SETUP.com", "SETUP.txt"}, "-", "$D/SETUP", "", 0, "$D/SETUP.com", "$D/"},
        OpenCase{"TxtWhenNoCom", {"SETUP.txt"}, "-", "$D/SETUP", "", 0, "$D/SETUP.txt", "$D/"},
        OpenCase{"AllFilesEndsTheTrial", {"SETUP"}, "-", "$D/SETUP", "", 0, "$D/SETUP", "$D/"},
        OpenCase{"LastDirectoryBeforeABareName", {"sub/run.com"}, "$D/sub/", "run", "", 0, "$D/sub/run.com",
                 "$D/sub/"},
        OpenCase{"WithADotNoExtensionIsTried", {"a.b.com"}, "-", "$D/a.b", "", 1, "", "-"},
        OpenCase{"MissingAsksAndTakesTheAnswer", {"sub/other.com"}, "-", "$D/nothere", "$D/sub/other.com\n", 0,
                 "$D/sub/other.com", "$D/sub/"},
        OpenCase{"EmptyAnswerOpensNothing", {}, "-", "$D/nothere", "\n", 1, "", "-"},
        OpenCase{"EndOfInputOpensNothing", {}, "-", "*", "", 1, "", "-"},
        OpenCase{"FolderIsNoFile", {}, "-", "$D/sub", "", 1, "", "-"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// A settings file that is no plain file, or cannot be written: the file still exists and is
// found; what the opener says and how it ends.
struct SettingsCase {
    std::string name;
    std::string link;      // the settings file is a link to this ("" for none)
    std::string iniPath;   // relative to the directory
    int status;            // of the opener, or of the program's end when `stops`
    bool stops;
    std::string message;   // on the screen
};

// GoogleTest describes a failing case with this, by its name instead of the struct's raw content.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class CellScopeSettingsFile : public testing::TestWithParam<SettingsCase> {};

TEST_P(CellScopeSettingsFile, ReadsBoundedAndReportsAFailedWrite)
{
    const SettingsCase& c = GetParam();
    TempDirectory dir;
    dir.Write("run.com", "content of run.com\n");
    const std::string ini = (dir / c.iniPath).string();
    // The link stands where the opener expects its settings file, so reading and writing go to the
    // device behind it.
    if (!c.link.empty()) std::filesystem::create_symlink(c.link, ini);
    Settings().browseFlag = false;
    std::string name = (dir / "run").string();
    // Stays -1 when the opener ends the program instead of returning, so the unit is closed only
    // after a real opening.
    int status = -1;
    // The stop's message goes to the standard streams outside a windowed run.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A stop of the program comes back as a result here. Its message may be in that result or on
    // either standard stream, so the three texts are joined before the search.
    const StopResult result = CaptureStop(dir, [&] { status = OpenChosenFile(40, name, ini, kFilter); });
    std::string output = result.output + testing::internal::GetCapturedStderr();
    output += testing::internal::GetCapturedStdout();
    if (status == 0) CloseUnit(40);
    EXPECT_EQ(result.stopped, c.stops);
    // A stop carries its own status; otherwise the opener's return value counts.
    EXPECT_EQ(c.stops ? result.status : status, c.status);
    // The message must be followed directly by the settings file's path.
    if (!c.message.empty()) EXPECT_NE(output.find(c.message + ini), std::string::npos) << output;
    // A device behind the link is written to, never replaced.
    if (!c.link.empty()) EXPECT_TRUE(std::filesystem::is_symlink(ini));
}

// /dev/null reads as empty and swallows the write, so the file opens. /dev/full gives zero bytes
// without end, which is why the read needs a bound, and refuses what is written, which stops the
// program with status 1. Where the folder is missing the settings file cannot even be created: the
// opener reports it and returns 1 without a stop.
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeSettingsFile,
    testing::Values(SettingsCase{"EmptyDeviceOpensTheFile", "/dev/null", "CellScope.ini", 0, false, ""},
                    SettingsCase{"FullDeviceEndsTheRun", "/dev/full", "CellScope.ini", 1, true, "Error writing file "},
                    SettingsCase{"FolderThatDoesNotExist", "", "nofolder/CellScope.ini", 1, false,
                                 " Cannot write the settings file "}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

}  // namespace
