// The dialogue as a user meets it: the test-only program DialogueDemo asks one question of
// each kind through the library and prints what it got.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/ErrorStopHook.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One line for each answer, in the order the questions come: count, pair, logical, title, output
// file, letter. The text after "!" is dropped from the number and file name lines but stays in the
// title. The "x" is none of A, B or C, so that question is put twice and takes the "b" after it.
// Tests feed this text both as typed input and as the content of a parameter file, so a changed
// line affects both kinds.
const char* kAnswers =
    "3 ! count\n"
    "0.05, 10\n"
    "T\n"
    "A title ! not a comment for texts\n"
    "result ! output file\n"
    "x\n"
    "b\n";

// The last question stands twice because of the "x" in kAnswers. No line ends separate the
// questions: each prompt leaves its line open, and the typed answers are not part of the captured
// output.
const char* kQuestions =
    " No. of configurations >  r spacing, rmax >  Smooth (T/F) >  Title >  Output file [.grs] > "
    " Choose A, B or C >  Choose A, B or C > ";

// What kAnswers must turn into: 0.05 and 10 are written with four decimals, "result" gains the
// extension .grs, and the letter keeps the case it was typed in.
const char* kResults =
    " Configurations:    3\n"
    " r spacing, rmax:    0.0500   10.0000\n"
    " Smooth: T\n"
    " Title: A title ! not a comment for texts\n"
    " Output file: result.grs\n"
    " Choice: b\n";

TEST(Dialogue, KeyboardModeShowsTheQuestions)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("DialogueDemo", {}, kAnswers, dir.path());
    EXPECT_EQ(run.status, 0);
    // The whole output is compared, so one question too many or too few fails. The "\n" ends the
    // line that the last prompt left open.
    EXPECT_EQ(run.output, std::string(kQuestions) + "\n" + kResults);
}

TEST(Dialogue, ParameterFileModeReadsTheAnswersSilently)
{
    TempDirectory dir;
    dir.Write("answers.par", kAnswers);
    // The keyboard input is empty, so a question that went there instead of to the file would find
    // the end of input. The argument "answers" has no extension; the program finds answers.par and
    // shows the name as it was given.
    const ProgramRun run = RunBuiltProgram("DialogueDemo", {"answers"}, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string(" Reading parameters from \n answers\n\n") + kResults);
}

TEST(Dialogue, PromptForTheParameterFileOnlyWhenExactlyTrue)
{
    TempDirectory dir;
    dir.Write("answers.par", kAnswers);
    // The first typed line now goes to the question for the parameter file, not to the count.
    // "answers" then leads to answers.par just as the command line argument does.
    ProgramRun run = RunBuiltProgram("DialogueDemo", {}, "answers\n", dir.path(), {{"PROMPTPRM", "TRUE"}});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 matches only at the start of the output, so the file question has to
    // come before anything else.
    EXPECT_EQ(run.output.rfind("  Input parameter file (or CR for manual input) [.par] >  Reading parameters from \n", 0),
              0u)
        << run.output;
    EXPECT_NE(run.output.find(kResults), std::string::npos);

    // The leading empty line answers the file question; the rest of kAnswers then answers the
    // dialogue's own questions.
    run = RunBuiltProgram("DialogueDemo", {}, std::string("\n") + kAnswers, dir.path(), {{"PROMPTPRM", "TRUE"}});
    EXPECT_EQ(run.status, 0);  // an empty answer is the keyboard
    EXPECT_NE(run.output.find(kQuestions), std::string::npos);

    // Lower case "true" does not switch the file question on. If it did, "3 ! count" would be
    // taken as a file name; the output has to equal that of plain keyboard mode instead.
    run = RunBuiltProgram("DialogueDemo", {}, kAnswers, dir.path(), {{"PROMPTPRM", "true"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string(kQuestions) + "\n" + kResults);
}

TEST(Dialogue, BrowseSwitchUsesTheFileDialog)
{
    TempDirectory dir;
    dir.Write("answers.par", kAnswers);
    // With both settings the question has another wording, with the pattern (*.par) and a place
    // after "in". The answer still comes from the program's input, here with its extension.
    const ProgramRun run = RunBuiltProgram("DialogueDemo", {}, "answers.par\n", dir.path(),
                                           {{"PROMPTPRM", "TRUE"}, {"OPENBROWSE", "TRUE"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind(" Input parameter file (or CR for manual input) (*.par) in ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(kResults), std::string::npos);
}

TEST(Dialogue, TemplateIsExpandedFromTheCommandLine)
{
    TempDirectory dir;
    // The first argument names the template and the second the file to write; the rest are
    // numbered from 1. So '1' becomes 4, '2','3' becomes 0.1,12.5 and '0' becomes the output name
    // run7.
    dir.Write("scan.par",
              "'1' ! count\n"
              "'2','3'\n"
              "T\n"
              "Run of '' '0'   \n"
              "out\n"
              "'-3'C\n");
    const ProgramRun run = RunBuiltProgram("DialogueDemo", {"scan", "run7", "4", "0.1", "12.5"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // The '' leaves nothing, so the blanks on both sides of it remain and "Run of  run7" has two;
    // the blanks at the end of that line are gone. '-3' leaves nothing here either, where three
    // numbered arguments are given, and only the C after it stays.
    EXPECT_EQ(dir.Read("run7.par"), "4 ! count\n0.1,12.5\nT\nRun of  run7\nout\nC\n");
    // After writing the expanded file the program goes on to read its answers from it, so the name
    // shown is run7 and not scan.
    EXPECT_NE(run.output.find(" Reading parameters from \n run7\n"), std::string::npos);
    EXPECT_NE(run.output.find(" Configurations:    4\n r spacing, rmax:    0.1000   12.5000\n"), std::string::npos);
}

// One faulty call: the template's content, or null when no template is to exist, the command line,
// and a part of the message expected.
struct TemplateFault {
    const char* name;
    const char* templateText;
    std::vector<std::string> arguments;
    const char* message;
};

TEST(Dialogue, TemplateFaultsStopWithoutWritingTheParameterFile)
{
    // Each case holds a single fault. In the first, '1' has its value 5, so only the word 'rmax'
    // can cause the stop; in the third, '1' is well formed but no argument follows the two file
    // names.
    const TemplateFault faults[] = {
        {"word_between_apostrophes", "n = '1' 'rmax'\n", {"tmpl", "out", "5"}, " Error reading parameter file\n"},
        {"single_apostrophe", "it's\n", {"tmpl", "out", "5"}, " Error reading parameter file\n"},
        {"argument_missing", "'1'\n", {"tmpl", "out"}, " Error reading parameter file\n"},
        {"output_is_the_template", "1\n", {"tmpl", "tmpl"}, "would replace its template"},
        {"template_missing", nullptr, {"nothere", "out"}, "Cannot open template file"},
    };
    for (const auto& f : faults) {
        // A new directory for each case, so that no file of an earlier case can satisfy or spoil
        // the checks on out.par and tmpl.par.
        TempDirectory dir;
        if (f.templateText) dir.Write("tmpl.par", f.templateText);
        const ProgramRun run = RunBuiltProgram("DialogueDemo", f.arguments, "", dir.path());
        EXPECT_NE(run.status, 0) << f.name;
        EXPECT_NE(run.output.find(f.message), std::string::npos) << f.name << ": " << run.output;
        EXPECT_NE(run.output.find(" Press ENTER to exit\n"), std::string::npos) << f.name;
        // In the case output_is_the_template the target is tmpl.par and not out.par, so there the
        // comparison of the template below is the check that counts.
        EXPECT_FALSE(dir.Exists("out.par")) << f.name;
        // Without a template there is nothing to read back, and a null pointer must not reach the
        // comparison.
        if (f.templateText) {
            EXPECT_EQ(dir.Read("tmpl.par"), f.templateText) << f.name;
        }
    }
}

TEST(Dialogue, TemplateWithoutApostrophesIsCopied)
{
    TempDirectory dir;
    dir.Write("tmpl.par", kAnswers);
    // The copy must match in every character, the "!" comments included: they are dropped when
    // answers are read, not when the template is expanded. Status 0 also shows that the copy
    // serves as a parameter file.
    const ProgramRun run = RunBuiltProgram("DialogueDemo", {"tmpl", "copy"}, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("copy.par"), kAnswers);
}

TEST(Dialogue, MissingOrShortParameterFileEndsTheRun)
{
    TempDirectory dir;
    ProgramRun run = RunBuiltProgram("DialogueDemo", {"nothere"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    // The message gives the name with the extension .par, although the argument came without it.
    EXPECT_EQ(run.output, " Cannot open parameter file nothere.par\n Press ENTER to exit\n");

    // Two lines answer the count and the pair, so the third question is the first without an
    // answer. The pair is separated by a blank here and by a comma in kAnswers; both are read.
    dir.Write("short.par", "3\n0.05 10\n");
    run = RunBuiltProgram("DialogueDemo", {"short"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    // The question is quoted without the blanks that surround it on the screen.
    EXPECT_NE(run.output.find(" The parameter file ends before the question \"Smooth (T/F) >\"\n"), std::string::npos)
        << run.output;
}

TEST(Dialogue, UnreadableAnswerNamesTheQuestion)
{
    TempDirectory dir;
    ProgramRun run = RunBuiltProgram("DialogueDemo", {}, "three\n", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(" Cannot read the answer to \"No. of configurations >\": cannot read 'three' as a "
                              "whole number\n Press ENTER to exit\n"),
              std::string::npos)
        << run.output;
    // A letter asked again until valid ends at the end of input instead of looping.
    run = RunBuiltProgram("DialogueDemo", {}, "1\n1 2\nF\nt\nf\nz\n", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("End of input at the question \"Choose A, B or C >\""), std::string::npos);
}

// ---- questions with a default shown in the hint ----

struct DefaultQuestionCase {
    const char* name;
    std::function<std::string()> ask;  // asks one question and gives what it got as text
    const char* keyboard;
    const char* value;
    const char* screen;
};

class DefaultQuestion : public testing::TestWithParam<DefaultQuestionCase> {};

TEST_P(DefaultQuestion, AnEmptyAnswerTakesTheDefaultShownInTheHint)
{
    const DefaultQuestionCase& c = GetParam();
    // The capture has to exist before the question is asked, since it supplies the typed text and
    // collects the screen that is compared afterwards.
    ConsoleCapture console(c.keyboard);
    EXPECT_EQ(c.ask(), c.value);
    EXPECT_EQ(console.Screen(), c.screen);
}

// These three helpers turn each result into text, so that one table can hold questions of
// different types. The screens in the table show what the first argument does: 1 puts two blanks
// before the question, 2 puts three.
std::string Integer(int defaultValue)
{
    return std::to_string(AskIntegerOrDefault(1, "Enter nr of smooth pts", defaultValue));
}
std::string Real(float defaultValue)
{
    // F10.5 gives ten columns with five decimals, so 1.0 becomes "   1.00000" and the expected
    // values need their leading blanks.
    return FormatToString("(F10.5)", AskRealOrDefault(2, "Enter scale factor", defaultValue));
}
std::string Logical(bool defaultValue)
{
    return AskLogicalOrDefault(1, "Remove V peaks?", defaultValue) ? "T" : "F";
}

// Only an empty or blank line takes the default: a typed 0 stays 0. An unreadable number is
// reported and asked again, but for yes or no a longer word such as "yes" gives the default, here
// no. A blank file name gives an empty text, not the extension in the hint. The cut at forty
// counts the leading blanks: of "  a123...", two blanks and 38 characters are kept, and the blanks
// are then removed. A hint passed as the last argument replaces the usual t/[f].
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultQuestion,
    testing::Values(
        DefaultQuestionCase{"IntegerEmpty", [] { return Integer(9); }, "\n", "9", "  Enter nr of smooth pts [9] > "},
        DefaultQuestionCase{"IntegerBlank", [] { return Integer(5); }, "   \t\n", "5", "  Enter nr of smooth pts [5] > "},
        DefaultQuestionCase{"IntegerGiven", [] { return Integer(9); }, " 3 ! fewer\n", "3",
                            "  Enter nr of smooth pts [9] > "},
        DefaultQuestionCase{"IntegerZeroIsNotTheDefault", [] { return Integer(9); }, "0\n", "0",
                            "  Enter nr of smooth pts [9] > "},
        DefaultQuestionCase{"IntegerAskedAgain", [] { return Integer(9); }, "many\n7\n", "7",
                            "  Enter nr of smooth pts [9] >  Cannot read the answer \"many\": cannot read 'many' as a whole "
                            "number\n  Enter nr of smooth pts [9] > "},
        DefaultQuestionCase{"RealEmpty", [] { return Real(1.0f); }, "\n", "   1.00000", "   Enter scale factor [1.0] > "},
        DefaultQuestionCase{"RealShortestDigits", [] { return Real(0.38354f); }, "\n", "   0.38354",
                            "   Enter scale factor [0.38354] > "},
        DefaultQuestionCase{"RealGiven", [] { return Real(1.0f); }, "2.5\n", "   2.50000",
                            "   Enter scale factor [1.0] > "},
        DefaultQuestionCase{"LogicalEmptyFalse", [] { return Logical(false); }, "\n", "F",
                            "  Remove V peaks? t/[f] > "},
        DefaultQuestionCase{"LogicalEmptyTrue", [] { return Logical(true); }, "\n", "T", "  Remove V peaks? [t]/f > "},
        DefaultQuestionCase{"LogicalLowerCase", [] { return Logical(false); }, "t\n", "T",
                            "  Remove V peaks? t/[f] > "},
        DefaultQuestionCase{"LogicalDotted", [] { return Logical(true); }, ".FALSE.\n", "F",
                            "  Remove V peaks? [t]/f > "},
        DefaultQuestionCase{"LogicalGivenHint",
                            [] { return AskLogicalOrDefault(1, "Check each detector ?", false, "T/[F]") ? "T" : "F"; },
                            "\n", "F", "  Check each detector ? T/[F] > "},
        DefaultQuestionCase{"YesNoOtherLetter", [] { return AskYesNoOrDefault(1, "Skip files ?", false) ? "y" : "n"; },
                            "y\n", "y", "  Skip files ? y/[n] > "},
        DefaultQuestionCase{"YesNoAWordIsTheDefault",
                            [] { return AskYesNoOrDefault(1, "Skip files ?", false) ? "y" : "n"; }, "yes\n", "n",
                            "  Skip files ? y/[n] > "},
        DefaultQuestionCase{"YesNoDefaultYes",
                            [] { return AskYesNoOrDefault(1, "Output this set ?", true) ? "y" : "n"; }, "n\n", "n",
                            "  Output this set ? [y]/n > "},
        DefaultQuestionCase{"TextDefault", [] { return AskTextOrDefault(1, "Enter title", "Vanadium"); }, "\n",
                            "Vanadium", "  Enter title [Vanadium] > "},
        DefaultQuestionCase{"FileNameBlank", [] { return AskFileNameOrBlank(1, "Enter MTB file", "SUM"); }, "  \n", "",
                            "  Enter MTB file [.SUM] > "},
        DefaultQuestionCase{"FileNameCutAtForty",
                            [] { return AskFileNameOrBlank(1, "Enter can file", "SUM"); },
                            "  a123456789b123456789c123456789d123456789e12\n", "a123456789b123456789c123456789d1234567",
                            "  Enter can file [.SUM] > "}),
    [](const testing::TestParamInfo<DefaultQuestionCase>& info) { return std::string(info.param.name); });

// A plain TEST can share the name of the parameterized class because the instantiated suite runs
// as Cases/DefaultQuestion.
TEST(DefaultQuestion, TheEndOfInputEndsTheProgramNamingTheQuestion)
{
    TempDirectory dir;
    ConsoleCapture console("");
    const StopResult stop = CaptureStop(dir, [] { AskIntegerOrDefault(1, "Enter nr of smooth pts", 9); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    // The message starts on a new line because the prompt left its line open. The question is
    // named without the hint [9], unlike the questions asked through DialogueChannels below, whose
    // messages include it.
    EXPECT_EQ(stop.output, "  Enter nr of smooth pts [9] > \n End of input at the question \"Enter nr of smooth pts\"\n");
}

// ---- the same questions answered from a parameter file or the keyboard ----

// The channels of a run whose answers come from a parameter file holding `answers`.
bool AnswerFromParameterFile(const TempDirectory& dir, const std::string& answers, DialogueChannels& channels)
{
    dir.Write("answers.par", answers);
    channels.manual = false;
    channels.answerUnit = FreeUnit();
    if (OpenUnit(channels.answerUnit, (dir / "answers.par").string(), OpenMode::ReadOld) != 0) return false;
    // Asked for only after the answer file is open, when that file's unit is no longer free. The
    // questions go to a scratch file, which keeps them off the captured screen.
    channels.questionUnit = FreeUnit();
    return OpenUnit(channels.questionUnit, "", OpenMode::Scratch) == 0;
}

// An empty value marks a case that must stop, which works because both questions give at least one
// character when they succeed.
struct ChannelDefaultCase {
    std::string name;
    bool parameterFile;  // the answers come from a parameter file, else from the keyboard
    bool logical;        // "Calculate g(r) ? [T]/F > " (default T), else "No. of types to use [CR=all] > " (0)
    std::string answers;
    std::string value;    // what the question gives; empty when the program stops
    std::string message;  // the stop's message
};

class ChannelDefaultQuestion : public testing::TestWithParam<ChannelDefaultCase> {};

TEST_P(ChannelDefaultQuestion, BothPathsTakeTheSameAnswers)
{
    const ChannelDefaultCase& c = GetParam();
    TempDirectory dir;
    // For a parameter file the keyboard stays empty, so a question that read from the wrong place
    // would meet the end of input instead of a usable answer.
    ConsoleCapture console(c.parameterFile ? "" : c.answers);
    // As constructed, the channels serve the keyboard; only the parameter file cases change them.
    DialogueChannels channels;
    if (c.parameterFile) ASSERT_TRUE(AnswerFromParameterFile(dir, c.answers, channels));
    std::string value;
    // The step stores its result through the reference, so value stays empty when the question
    // stops before giving one.
    const StopResult stop = CaptureStop(dir, [&] {
        value = c.logical ? (AskLogicalOrDefault(channels, "Calculate g(r) ?", true, "[T]/F") ? "T" : "F")
                          : std::to_string(AskIntegerOrDefault(channels, "No. of types to use", 0, "[CR=all]"));
    });
    // Closed after CaptureStop and not inside the step, so that both units are released even when
    // the question stops.
    if (c.parameterFile) {
        CloseUnit(channels.answerUnit);
        CloseUnit(channels.questionUnit);
    }
    const std::string question = c.logical ? " Calculate g(r) ? [T]/F > " : " No. of types to use [CR=all] > ";
    // The keyboard sees the question as Ask writes it; a parameter file answers silently.
    const std::string shown = c.parameterFile ? "" : question;
    if (c.value.empty()) {
        EXPECT_TRUE(stop.stopped);
        EXPECT_EQ(stop.status, 1);
        EXPECT_NE(stop.output.find(c.message), std::string::npos) << stop.output;
    } else {
        EXPECT_FALSE(stop.stopped) << stop.output;
        EXPECT_EQ(value, c.value);
        // The complete output is compared: the question alone at the keyboard, nothing at all with
        // a parameter file.
        EXPECT_EQ(stop.output, shown);
    }
    // At the keyboard the question has to come before any stop message. With a parameter file the
    // expected text is empty and this holds for every output.
    EXPECT_EQ(stop.output.rfind(shown, 0), 0u) << stop.output;
}

// Builds the same nine cases for each path, 18 in all. The prefix File or Keyboard keeps the names
// apart, as GoogleTest requires within one instantiation.
std::vector<ChannelDefaultCase> ChannelDefaultCases()
{
    std::vector<ChannelDefaultCase> cases;
    for (const bool file : {true, false}) {
        const std::string path = file ? "File" : "Keyboard";
        // The only expectation that differs between the paths: the message says whether the file
        // or the typed input ran out.
        const std::string end = file ? "The parameter file ends before the question \"Calculate g(r) ? [T]/F >\""
                                     : "End of input at the question \"Calculate g(r) ? [T]/F >\"";
        cases.push_back({path + "LogicalEmpty", file, true, "\n", "T", ""});
        cases.push_back({path + "LogicalBlank", file, true, "   \n", "T", ""});
        cases.push_back({path + "LogicalGiven", file, true, "f ! no pairs\n", "F", ""});
        cases.push_back({path + "LogicalDotted", file, true, ".TRUE.\n", "T", ""});
        // An unreadable answer stops the program on both paths. The keyboard questions in the
        // DefaultQuestion table ask again instead.
        cases.push_back({path + "LogicalUnreadable", file, true, "maybe\n", "",
                         "Cannot read the answer to \"Calculate g(r) ? [T]/F >\" as T or F: maybe"});
        // No line at all is the end of the answers, while the single "\n" of the Empty cases is an
        // answer that takes the default.
        cases.push_back({path + "LogicalEndOfAnswers", file, true, "", "", end});
        cases.push_back({path + "IntegerEmpty", file, false, "\n", "0", ""});
        cases.push_back({path + "IntegerGiven", file, false, " 2\n", "2", ""});
        cases.push_back({path + "IntegerUnreadable", file, false, "all\n", "",
                         "Cannot read the answer to \"No. of types to use [CR=all] >\": all"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelDefaultQuestion, testing::ValuesIn(ChannelDefaultCases()),
                         [](const testing::TestParamInfo<ChannelDefaultCase>& info) {
                             return info.param.name;
                         });

// ---- a session's questions: asked again at the keyboard ----

struct AskAgainCase {
    std::string name;
    bool parameterFile;
    std::string answers;
    int value;            // what the question gives (when the program goes on)
    std::string message;  // the stop's message (empty: no stop)
    int unreadable;       // how often the screen says an answer could not be read
};

// GoogleTest finds this by the argument's type and prints the case name in its reports; without it
// a failing case would be shown as raw bytes. It has to stay in the same namespace as
// AskAgainCase.
void PrintTo(const AskAgainCase& c, std::ostream* os) { *os << c.name; }

class SessionQuestion : public testing::TestWithParam<AskAgainCase> {};

TEST_P(SessionQuestion, AsksAgainOnlyAtTheKeyboard)
{
    const AskAgainCase& c = GetParam();
    TempDirectory dir;
    ConsoleCapture console(c.parameterFile ? "" : c.answers);
    DialogueChannels channels;
    if (c.parameterFile) ASSERT_TRUE(AnswerFromParameterFile(dir, c.answers, channels));
    // No case expects -1, so a question that returned without storing an answer would be noticed.
    int value = -1;
    const StopResult stop = CaptureStop(dir, [&] { AskUntilRead(channels, "Atom type > ", value); });
    if (c.parameterFile) {
        CloseUnit(channels.answerUnit);
        CloseUnit(channels.questionUnit);
    }
    // Counts the report at the keyboard and the stop message of a parameter file alike, as both
    // contain these words; that is why FileWordEndsTheRun expects 1.
    EXPECT_EQ(Occurrences(stop.output, "Cannot read the answer to \"Atom type >\": cannot read"), c.unreadable)
        << stop.output;
    if (c.message.empty()) {
        EXPECT_FALSE(stop.stopped) << stop.output;
        EXPECT_EQ(value, c.value);
        // A parameter file answers silently.
        EXPECT_EQ(Occurrences(stop.output, " Atom type > "), c.parameterFile ? 0 : c.unreadable + 1) << stop.output;
    } else {
        EXPECT_TRUE(stop.stopped);
        EXPECT_EQ(stop.status, 1);
        EXPECT_NE(stop.output.find(c.message), std::string::npos) << stop.output;
    }
}

// "2x" must be refused as a whole and not read as 2. In the file case a readable 3 follows the
// word, yet the run ends at the word and does not try the next line.
INSTANTIATE_TEST_SUITE_P(
    Answers, SessionQuestion,
    testing::Values(AskAgainCase{"KeyboardReadAtOnce", false, "2\n", 2, "", 0},
                    AskAgainCase{"KeyboardWordsAskedAgain", false, "two\n2x\n3\n", 3, "", 2},
                    AskAgainCase{"KeyboardEndsAfterAWord", false, "two\n", 0, "End of input at the question \"Atom type >\"", 1},
                    AskAgainCase{"FileReadAtOnce", true, "2\n", 2, "", 0},
                    AskAgainCase{"FileWordEndsTheRun", true, "two\n3\n", 0, "Cannot read the answer to \"Atom type >\"", 1},
                    AskAgainCase{"FileEnds", true, "", 0, "The parameter file ends before the question \"Atom type >\"", 0}),
    [](const testing::TestParamInfo<AskAgainCase>& info) { return info.param.name; });

// ---- a step whose stop a session answers itself ----

TEST(RunUnlessStopped, AStopIsAnsweredWithItsMessageWithoutWaiting)
{
    // The screen is the log, as in a console session: the usual error stop would wait for ENTER.
    ConsoleCapture console("the next answer\n");
    // The test depends on this: with the log on another unit, a stop without the wait for ENTER
    // would prove nothing.
    ASSERT_EQ(Settings().logUnit, Settings().screenUnit);
    EXPECT_FALSE(RunUnlessStopped([] { ErrorStop("Cannot use this file"); }));
    // No handler may remain set after the step, or a later error stop would still be caught by it.
    EXPECT_EQ(CurrentErrorStopHandler(), nullptr);
    // The message stands alone, without the line " Press ENTER to exit" that an error stop of the
    // program writes.
    EXPECT_EQ(console.Screen(), " Cannot use this file\n");
    std::string line;
    // The typed line is still there to be read, so the stop did not use it up as the awaited
    // ENTER.
    ASSERT_EQ(ReadLine(kKeyboardUnit, line), 0);
    EXPECT_EQ(line, "the next answer");
}

TEST(RunUnlessStopped, AStepThatEndsNormallyOrCompletes)
{
    EXPECT_TRUE(RunUnlessStopped([] {}));
    // A regular end of the program is not a stop to be answered: ProgramEnd has to pass through
    // RunUnlessStopped with its status. The -1 shows that nothing was thrown, which a plain 0
    // could not.
    const int status = [] {
        try {
            RunUnlessStopped([] { EndProgram(0); });
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        return -1;
    }();
    EXPECT_EQ(status, 0);
}

// ---- the line an answer comes on ----

struct AnswerLineCase {
    const char* name;
    bool parameterFile;    // the answers come from answers.par, else from the keyboard
    std::string answers;
    int status;
    std::string expected;  // a part of what the program writes
};

// One character more than a line may hold and no line end, so the bound has to be noticed without
// waiting for one.
std::string Overlong() { return std::string(kLongestLine + 1, '7'); }
// The count padded with blanks to exactly the longest line, then a Windows line end.
std::string AtTheBound() { return "3" + std::string(kLongestLine - 1, ' ') + "\r\n"; }

class AnswerLine : public testing::TestWithParam<AnswerLineCase> {};

TEST_P(AnswerLine, TheLineEndIsNotPartOfTheAnswerAndALineHasABound)
{
    const AnswerLineCase& c = GetParam();
    TempDirectory dir;
    std::vector<std::string> arguments;
    std::string keyboard = c.answers;
    if (c.parameterFile) {
        dir.Write("answers.par", c.answers);
        arguments = {"answers"};
        // The answers go to one place only, so a parameter file case cannot pass by reading them
        // from the keyboard.
        keyboard.clear();
    }
    const ProgramRun run = RunBuiltProgram("DialogueDemo", arguments, keyboard, dir.path());
    // Only the first 400 characters go into a failure report, since the output could hold a line
    // of over a million characters if a check fails.
    EXPECT_EQ(run.status, c.status) << run.output.substr(0, 400);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output.substr(0, 400);
    EXPECT_LT(run.output.size(), 4096u);  // an overlong line is never echoed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerLine,
    testing::Values(
        AnswerLineCase{"FileNameEndingInABlankAndTwoCarriageReturns", true,
                       "3\n0.05 10\nT\nA title \r\r\nresult \r\r\nb\n", 0,
                       " Title: A title\n Output file: result.grs\n"},
        AnswerLineCase{"TypedFileNameEndingInMixedBlanksAndReturns", false,
                       "3\n0.05 10\nT\nA title\r \r\nresult\r\t \r\nb\n", 0,
                       " Title: A title\n Output file: result.grs\n"},
        AnswerLineCase{"TypedLineAtTheBound", false, AtTheBound() + "0.05 10\nT\nt\nresult\nb\n", 0,
                       " Configurations:    3\n"},
        AnswerLineCase{"TypedLineWithoutEndPastTheBound", false, Overlong(), 1,
                       " A line of standard input is longer than 1048576 characters\n"},
        AnswerLineCase{"ParameterFileLinePastTheBound", true, "3\n" + Overlong() + "\n", 1,
                       "Line 2 of answers.par is longer than 1048576 characters\n"}),
    [](const testing::TestParamInfo<AnswerLineCase>& info) { return std::string(info.param.name); });

}  // namespace
