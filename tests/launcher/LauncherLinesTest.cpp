// The launcher's line rules: logical-name lists, PATH, prompt lines, command-file lines
// and names, the standard names, and the search for the editor and the PDF reader.
#include "launcher/CommandFiles.h"
#include "launcher/LogicalNames.h"
#include "launcher/Prompt.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace launcher;

namespace {

// Pins down the launcher's text rules through tables of cases, each giving an input and the exact
// result expected. Most suites pass one line or name to one function and need no outside state.
// The search and program-value tests also create files in a temporary directory, because their
// results depend on what exists on disk. The editor search in addition swaps in a recording window
// to answer the dialog, and puts the previous one back before checking.
struct ListCase {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected;
};
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListReading : public testing::TestWithParam<ListCase> {};

TEST_P(ListReading, GivesTheNameLinesInOrder)
{
    std::istringstream in(GetParam().text);
    std::vector<std::pair<std::string, std::string>> got;
    // Collected as an ordered list of pairs and not as a map, so repeated names and their order
    // are part of what is compared.
    for (const ListLine& line : ParseLogicalList(in)) got.emplace_back(line.name, line.value);
    EXPECT_EQ(got, GetParam().expected);
}

// A "!" opens a comment only as the first non-blank character. "A = x=y ! not a comment" is split
// at the first "=", and everything after it, the "!" included, is the value. EOF ends the list
// even with leading blanks or further text, but only in capitals: "eof=3" is an ordinary
// definition.
INSTANTIATE_TEST_SUITE_P(
    Lines, ListReading,
    testing::Values(
        ListCase{"BlanksAroundNameAndValue", "   MY_NAME   =   some value   \n", {{"MY_NAME", "some value"}}},
        ListCase{"CommentAfterLeadingBlanks", "   ! A = B\nC=D\n", {{"C", "D"}}},
        ListCase{"LineWithoutEqualsIgnored", "just words\nE=F\n", {{"E", "F"}}},
        ListCase{"EofWithMoreTextEnds", "A=1\n EOF and more\nB=2\n", {{"A", "1"}}},
        ListCase{"LowerCaseEofIsNoEnd", "eof=3\nB=2\n", {{"eof", "3"}, {"B", "2"}}},
        ListCase{"SplitAtTheFirstEquals", "A = x=y ! not a comment\n", {{"A", "x=y ! not a comment"}}},
        ListCase{"SameNameTwice", "A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}},
        ListCase{"CarriageReturnsDropped", "A=1\r\nB = 2 \r\n", {{"A", "1"}, {"B", "2"}}},
        ListCase{"EndOfFileEnds", "A=1", {{"A", "1"}}},
        ListCase{"EmptyValue", "A=\n", {{"A", ""}}}));

TEST(ListWriting, MainAndModellingListsByteForByte)
{
    // The three lines cover a plain value, an empty one, which still gets "= " with its final
    // blank, and one whose trailing blanks are dropped, so "x  " is written as "x".
    const std::vector<ListLine> lines{{"HVZP_FORMAT", "TEXT"}, {"EMPTY", ""}, {"B", "x  "}};
    EXPECT_EQ(LogicalListText(kMainHeader, lines, kMainTerminator),
              " ! Logical names to be defined for HVZ Programs\n HVZP_FORMAT = TEXT\n EMPTY = \n B = x\n EOF\n");
    EXPECT_EQ(LogicalListText(kModellingHeader, {{"PGPLOT_DEV", "/W9"}}, kModellingTerminator),
              " ! Logical names to be defined for KZQ Programs\n PGPLOT_DEV = /W9\n"
              " EOF\t\t! End of logical names list\n");
}

// The header begins with "!" and is skipped as a comment, and the terminator stops the reading, so
// only the definitions come back. The values here have no trailing blanks, since those would be
// lost in writing. The name A occurs twice to show that a later definition does not replace the
// earlier one.
TEST(ListWriting, WrittenListReadsBackTheSameLines)
{
    const std::vector<ListLine> lines{{"A", "1"}, {"B", "two words"}, {"A", "3"}};
    std::istringstream in(LogicalListText(kMainHeader, lines, kMainTerminator));
    const std::vector<ListLine> back = ParseLogicalList(in);
    // Fatal on purpose, because the loop below indexes `back` up to 2.
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].name, lines[i].name);
        EXPECT_EQ(back[i].value, lines[i].value);
    }
}

struct PathCase {
    std::string name;
    std::string path;
    std::string directory;
    std::string expected;
};
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class PathAddition : public testing::TestWithParam<PathCase> {};

TEST_P(PathAddition, AddsTheDirectoryWithoutItsFinalSlash)
{
    EXPECT_EQ(AppendToPath(GetParam().path, GetParam().directory), GetParam().expected);
}

// "/c//" loses all its final slashes, but "/" stays as it is, since stripping it would leave
// nothing. A colon separates PATH entries, so a directory containing one cannot be expressed and
// is left out. An empty path gives "/c" without a leading colon, while an empty entry already
// there is kept: "/a:" becomes "/a::/c".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathAddition,
    testing::Values(PathCase{"OneDirectory", "/usr/bin", "/opt/hvz/UsefulData/", "/usr/bin:/opt/hvz/UsefulData"},
                    PathCase{"WithoutFinalSlash", "/a:/b", "/c", "/a:/b:/c"},
                    PathCase{"SeveralFinalSlashes", "/a", "/c//", "/a:/c"},
                    PathCase{"TheRootStays", "/a", "/", "/a:/"},
                    PathCase{"EmptyDirectoryAddsNothing", "/a", "", "/a"},
                    PathCase{"BlankDirectoryAddsNothing", "/a", "   ", "/a"},
                    PathCase{"ColonInDirectoryAddsNothing", "/a", "/x:y/", "/a"},
                    PathCase{"EmptyPath", "", "/c/", "/c"},
                    PathCase{"TrailingEmptyEntryKept", "/a:", "/c/", "/a::/c"}));

struct PromptCase {
    std::string name;
    std::string line;
    PromptLine::Kind kind;
    std::string text;
};
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class PromptLines : public testing::TestWithParam<PromptCase> {};

// Both the kind and the text are checked, as the text is treated differently for each kind.
TEST_P(PromptLines, AreClassified)
{
    const PromptLine got = ClassifyPromptLine(GetParam().line);
    EXPECT_EQ(got.kind, GetParam().kind);
    EXPECT_EQ(got.text, GetParam().text);
}

// Only a line that consists of exit or quit alone, in any case, finishes; "EXIT now" goes on as a
// command. The name after "@" is trimmed at both ends but keeps its inner blanks, so "@  my jobs "
// gives "my jobs". A command keeps even its outer blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, PromptLines,
    testing::Values(PromptCase{"ExitLowerCase", "exit", PromptLine::Finish, ""},
                    PromptCase{"QuitMixedCaseWithBlanks", "   Quit   ", PromptLine::Finish, ""},
                    PromptCase{"ExitUpperCase", "EXIT", PromptLine::Finish, ""},
                    PromptCase{"ExitWithAWordIsACommand", "EXIT now", PromptLine::Command, "EXIT now"},
                    PromptCase{"Exits", "exits", PromptLine::Command, "exits"},
                    PromptCase{"CommandFile", "  @jobs", PromptLine::CommandFile, "jobs"},
                    PromptCase{"CommandFileBlanksAfterAt", "@  my jobs ", PromptLine::CommandFile, "my jobs"},
                    PromptCase{"CommandKeptAsTyped", "  PairStats  run ", PromptLine::Command, "  PairStats  run "},
                    PromptCase{"BlankLine", "    ", PromptLine::Nothing, ""}));

struct FileLineCase {
    std::string name;
    std::string line;
    CommandFileLine::Kind kind;
    std::string command;
};
void PrintTo(const FileLineCase& c, std::ostream* out) { *out << c.name; }

class CommandFileLines : public testing::TestWithParam<FileLineCase> {};

TEST_P(CommandFileLines, AreClassified)
{
    const CommandFileLine got = ClassifyCommandFileLine(GetParam().line);
    EXPECT_EQ(got.kind, GetParam().kind);
    EXPECT_EQ(got.command, GetParam().command);
}

// These rules differ from the prompt's. Here exit needs only to begin the line, so "EXITING now"
// ends the file, and "@other" is run like any other command. The text from "!" on is cut and then
// the trailing blanks, turning "prog a b ! the rest" into "prog a b"; leading blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandFileLines,
    testing::Values(FileLineCase{"Exit", "  exit", CommandFileLine::End, ""},
                    FileLineCase{"ExitAsAPrefix", "EXITING now", CommandFileLine::End, ""},
                    FileLineCase{"Blank", "   ", CommandFileLine::Skip, ""},
                    FileLineCase{"Empty", "", CommandFileLine::Skip, ""},
                    FileLineCase{"Comment", "  ! a note", CommandFileLine::Skip, ""},
                    FileLineCase{"CommentAfterCommand", "prog a b ! the rest", CommandFileLine::Run, "prog a b"},
                    FileLineCase{"AtIsAnOrdinaryCommand", "@other", CommandFileLine::Run, "@other"},
                    FileLineCase{"TrailingBlanksGo", "  prog x   ", CommandFileLine::Run, "  prog x"}));

struct NameCase {
    std::string name;
    std::string given;
    std::string first;
    std::string second;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class CommandFileNames : public testing::TestWithParam<NameCase> {};

// The last argument is the number of the attempt: 0 gives the first name to try and 1 the second.
TEST_P(CommandFileNames, TryBatThenCom)
{
    EXPECT_EQ(CommandFileCandidate(GetParam().given, "/work/dir/", 0), GetParam().first);
    EXPECT_EQ(CommandFileCandidate(GetParam().given, "/work/dir/", 1), GetParam().second);
}

// A name with an extension gives the same candidate both times. Only a dot in the last path
// component counts, so "/a.b/jobs" still gets .bat and .com. The working directory is put in front
// of relative names, including "sub/jobs", but not of absolute ones.
INSTANTIATE_TEST_SUITE_P(
    Names, CommandFileNames,
    testing::Values(NameCase{"NoExtension", "jobs", "/work/dir/jobs.bat", "/work/dir/jobs.com"},
                    NameCase{"WithExtension", "jobs.txt", "/work/dir/jobs.txt", "/work/dir/jobs.txt"},
                    NameCase{"DotInDirectoryOnly", "/a.b/jobs", "/a.b/jobs.bat", "/a.b/jobs.com"},
                    NameCase{"Absolute", "/x/jobs.com", "/x/jobs.com", "/x/jobs.com"},
                    NameCase{"Subdirectory", "sub/jobs", "/work/dir/sub/jobs.bat", "/work/dir/sub/jobs.com"}));

TEST(StandardNames, SeventeenInOrderWithTheirDefaults)
{
    // Ends in a slash because the defaults are formed by appending to it: "/opt/hvz/" gives
    // "/opt/hvz/Tables/". The names of folders keep their final slash as well.
    const std::string h = "/opt/hvz/";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"HVZP_FORMAT", "TEXT"},
        {"VEXA_CAL_CUR", "/opt/hvz/Calibration/VEXA/jan04.prm"},
        {"VEXA_RAW", "/opt/hvz/RawData/VEXA/"},
        {"T3X5_CAL_CUR", "/opt/hvz/Calibration/T3X5/mar04.prm"},
        {"T3X5_RAW", "/opt/hvz/RawData/T3X5/"},
        {"NXSECTION", "/opt/hvz/Tables/nxsection.dat"},
        {"MXSECTION", "/opt/hvz/Tables/mxsection.dat"},
        {"XXSECTION", "/opt/hvz/Tables/xxsection.dat"},
        {"DOUBLESCATTERING", "/opt/hvz/Tables/doublescattering.dat"},
        {"HVZP_TABLES", "/opt/hvz/Tables/"},
        {"HVZP_TEMPLATES", "/opt/hvz/Templates/"},
        {"HVZP_DOCUMENTATION", "/opt/hvz/Documentation/"},
        {"USER_PROGRAMS", "/opt/hvz/UserPrograms/"},
        {"PGPLOT_FONT", "/opt/hvz/Tables/grfont.dat"},
        {"PGPLOT_DEV", "/W9"},
        {"EDIT", ""},
        {"ACROBAT", ""}};
    // Compared as a whole list, so a name that is added, dropped or moved fails the test, as does
    // a changed default.
    std::vector<std::pair<std::string, std::string>> got;
    for (const ListLine& line : StandardDefaults(h)) got.emplace_back(line.name, line.value);
    EXPECT_EQ(got, expected);
}

// The order of the candidates matters, because the search takes the first one that exists. The
// editor search also names the variables VISUAL and EDITOR, while the reader search names none.
TEST(ProgramSearches, CandidatesAsInstalledOnLinux)
{
    const ProgramSearch editor = EditorSearch();
    EXPECT_EQ(editor.candidates, (std::vector<std::string>{"xdg-open", "gedit", "mousepad", "kate"}));
    EXPECT_EQ(editor.dialogStart, "/usr/bin/kate");
    EXPECT_EQ(editor.variables, (std::vector<std::string>{"VISUAL", "EDITOR"}));
    const ProgramSearch reader = ReaderSearch();
    EXPECT_EQ(reader.candidates,
              (std::vector<std::string>{"xdg-open", "evince", "okular", "atril", "qpdfview", "mupdf"}));
    EXPECT_EQ(reader.dialogStart, "/usr/bin/xpdf");
    EXPECT_TRUE(reader.variables.empty());
    EXPECT_EQ(reader.installed.front(), "xdg-open");
}

struct SearchCase {
    std::string name;
    std::string current;                   // "@name": that file of the test directory
    std::vector<std::string> present;      // candidates that exist (by index name)
    std::string dialogAnswer;              // empty: cancelled
    std::string expected;                  // "@name" as above
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class EditorSearching : public testing::TestWithParam<SearchCase> {};

// Covers the three stages of the search in order: the current value, the candidates, then the
// dialog. A later stage counts only when the earlier ones found nothing.
TEST_P(EditorSearching, KeepsAnExistingValueElseTakesACandidateElseAsks)
{
    const SearchCase& c = GetParam();
    TempDirectory dir;
    // Turns "@first" into the path of that file in the temporary directory, whose name is known
    // only at run time. Text without "@", such as "sh -x", passes through unchanged.
    auto resolve = [&](const std::string& text) {
        return text.starts_with("@") ? (dir / text.substr(1)).string() : text;
    };
    for (const std::string& name : c.present) dir.Write(name, "x");
    dir.Write("mine", "x");
    std::filesystem::permissions(dir / "mine", std::filesystem::perms::owner_all);  // a program
    // The candidates are two files of the test directory, so the programs installed on the machine
    // do not affect the outcome. The dialog's starting name is never created, which lets the
    // cancelled case show that it is returned without existing.
    ProgramSearch search{{(dir / "first").string(), (dir / "second").string()}, (dir / "no-default-editor").string(), "Pick",
                         "EDIT", "editor", {}, {}};
    auto window = std::make_unique<RecordingLauncherWindow>();
    // Ownership moves into SetWindowRunTime below, so a plain pointer is kept for reading the
    // requests afterwards.
    RecordingLauncherWindow* recorded = window.get();
    // With no answer queued, the dialog counts as cancelled.
    if (!c.dialogAnswer.empty()) recorded->AnswerDialog(resolve(c.dialogAnswer));
    auto previous = SetWindowRunTime(std::move(window));
    const std::string got = FindProgram(resolve(c.current), search);
    // The requests are read before the previous window is restored, because `recorded` may not
    // outlive that call. The first request is looked at only if there is one.
    const bool asked = !recorded->Requests().empty();
    const std::string start = asked ? recorded->Requests()[0].initialName : "";
    SetWindowRunTime(std::move(previous));
    EXPECT_EQ(got, resolve(c.expected));
    if (asked) {
        EXPECT_EQ(start, (dir / "no-default-editor").string());
    }
}

// In the last two cases the value has arguments, and its first word decides: "sh -x" is kept whole
// because sh is found on PATH, while "gone-editor -x" is dropped along with its argument and the
// first candidate is taken. With no candidate and a cancelled dialog, the result is the dialog's
// starting name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSearching,
    testing::Values(SearchCase{"ExistingValueStays", "@mine", {"first"}, "", "@mine"},
                    SearchCase{"MissingValueTakesFirstCandidate", "@gone", {"first", "second"}, "", "@first"},
                    SearchCase{"UndefinedTakesSecondWhenFirstMissing", "", {"second"}, "", "@second"},
                    SearchCase{"NoneThenDialogChoice", "", {}, "@mine", "@mine"},
                    SearchCase{"NoneThenCancelTakesLast", "@gone", {}, "", "@no-default-editor"},
                    SearchCase{"BareNameOnPath", "sh", {"first"}, "", "sh"},
                    SearchCase{"ValueWithArgumentsStays", "sh -x", {"first"}, "", "sh -x"},
                    SearchCase{"MissingProgramWithArgumentsIsSearched", "gone-editor -x", {"first"}, "", "@first"}));

struct WordsCase {
    std::string name;
    std::string value;  // "@": the test folder
    std::vector<std::string> words;
    bool exists;  // the program is there
};
void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.name; }

class ProgramValues : public testing::TestWithParam<WordsCase> {};

// EDIT and ACROBAT are started without a shell: a path with blanks is one program, anything
// else is split at blanks, and the program's own arguments go before the file.
TEST_P(ProgramValues, AreSplitIntoTheProgramAndItsArguments)
{
    const WordsCase& c = GetParam();
    TempDirectory dir;
    // The blank in the folder name is the point: the path to the script has to be recognised as
    // one program although it could be split.
    std::filesystem::create_directory(dir / "my editor");
    WriteScript(dir / "my editor/edit", "exit 0\n");
    const std::string folder = dir.path().string();
    auto resolve = [&](std::string text) {
        // Replaces every "@", and goes on searching behind the inserted folder. An "@" in the
        // folder's own path would otherwise be replaced again and again without end.
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
            text.replace(at, 1, folder);
        return text;
    };
    std::vector<std::string> expected;
    for (const std::string& word : c.words) expected.push_back(resolve(word));
    EXPECT_EQ(CommandWords(resolve(c.value)), expected);
    // Checked on the same text as the words, since whether the program exists depends on how the
    // value was split.
    EXPECT_EQ(NamesExistingCommand(resolve(c.value)), c.exists);
}

// " @/my editor/edit " is trimmed and, naming an existing file, stays one word. With " -f" added
// the whole text names no file, so it is split into "@/my", "editor/edit" and "-f", and the first
// word is no program. Runs of blanks and tabs count as one separator: "sh  -x\t-e" gives three
// words. A value of blanks alone gives no words and no program.
INSTANTIATE_TEST_SUITE_P(
    Values, ProgramValues,
    testing::Values(WordsCase{"Empty", "  ", {}, false},
                    WordsCase{"PathWithBlanks", " @/my editor/edit ", {"@/my editor/edit"}, true},
                    WordsCase{"ProgramWithArguments", "sh  -x\t-e", {"sh", "-x", "-e"}, true},
                    WordsCase{"PathWithBlanksAndArgumentsIsNoProgram", "@/my editor/edit -f",
                              {"@/my", "editor/edit", "-f"}, false},
                    WordsCase{"MissingProgram", "gone -f", {"gone", "-f"}, false}),
    [](const testing::TestParamInfo<WordsCase>& info) { return info.param.name; });

}  // namespace
