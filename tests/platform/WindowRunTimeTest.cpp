// The console form of the window run time, the frame placement and the device names.
#include "platform/DeviceName.h"
#include "platform/FileDialog.h"
#include "platform/WindowRunTime.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// A stream with the given text in it, read from its start.
std::FILE* StreamWith(const std::string& text)
{
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // A stream open for both writing and reading needs a reposition between the two, and this one
    // also puts the first read on the first character of the text. The streams come from tmpfile,
    // so the caller's fclose also removes the file.
    std::rewind(f);
    return f;
}

// Reads the whole stream from its start, wherever the code under test left the position. It suits
// output streams; on an input stream the rewind would hide how much had been read.
std::string Contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // An int, since EOF has to stay distinct from every character value; a char could not hold
    // both.
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    return text;
}

// Reads on from the current position without a rewind, so the result is just what the code under
// test left unread. It has to run before anything else moves the stream.
std::string Rest(std::FILE* f)
{
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    return text;
}

// Sets HVZPBATCH, or removes it for a null value, and puts the former state back at the end of the
// scope. The environment belongs to the whole process, so without the restore one row would change
// the outcome of the next.
class BatchVariable {
public:
    explicit BatchVariable(const char* value)
    {
        // The text is copied into saved_ before the variable is changed, because the pointer from
        // getenv may no longer hold after setenv or unsetenv.
        if (const char* old = std::getenv("HVZPBATCH")) saved_ = old;
        if (value) ::setenv("HVZPBATCH", value, 1);
        else ::unsetenv("HVZPBATCH");
    }
    ~BatchVariable()
    {
        if (saved_) ::setenv("HVZPBATCH", saved_->c_str(), 1);
        else ::unsetenv("HVZPBATCH");
    }

private:
    // Empty when the variable was undefined, which is a different state from a variable set to an
    // empty text; the destructor unsets it in the first case and sets it in the second.
    std::optional<std::string> saved_;
};

TEST(FramePlacement, TwoPercentInAndNinetyPercentOfTheScreenOrTheFixedPlace)
{
    struct Case {
        ScreenSize screen;
        WindowPlacement expected;
    };
    // One dimension of zero or less is enough for the fixed place: 1280 x 0 gives 10, 10, 600, 450
    // just as 0 x 0 does. On a usable screen each of the four numbers is rounded by itself.
    const Case cases[] = {
        {{1280, 1024}, {26, 20, 1152, 922}},  // 25.6, 20.48, 1152, 921.6
        {{1024, 768}, {20, 15, 922, 691}},    // 20.48, 15.36, 921.6, 691.2
        {{1925, 1075}, {39, 22, 1733, 968}},  // halves round away from zero: 38.5, 21.5, 1732.5, 967.5
        {{0, 0}, {10, 10, 600, 450}},         // no display
        {{1280, 0}, {10, 10, 600, 450}},
        {{-1024, 768}, {10, 10, 600, 450}},
    };
    for (const auto& c : cases) {
        const WindowPlacement p = FramePlacement(c.screen);
        EXPECT_EQ(p.x, c.expected.x) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.y, c.expected.y) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.width, c.expected.width) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.height, c.expected.height) << c.screen.width << " x " << c.screen.height;
    }
    // The console form reports a width of 0, which by the table above leads to the fixed place.
    EXPECT_EQ(ConsoleWindowRunTime().Screen().width, 0);
}

TEST(DeviceNames, TheWindowsDevicesBecomeThoseOfTheLibrary)
{
    // Case and surrounding blanks do not matter for a mapped name, and the text before the slash
    // is kept, so "plot.gif/GIF" changes after the slash alone. The name must match as a whole and
    // needs its slash: "/W99" and "W9" come back as given. "/PS" keeps its capitals because it is
    // not in the mapping.
    const std::pair<const char*, const char*> cases[] = {
        {"/W9", "/xw"},          {"/w9", "/xw"},     {"  /W9  ", "/xw"},
        {"/GIF", "/png"},        {"plot.gif/GIF", "plot.gif/png"},
        {"/CPS", "/ps"},         {"/VCPS", "/vps"},  {"out/vcps", "out/vps"},
        {"/PS", "/PS"},          {"/xw", "/xw"},     {"/W99", "/W99"},
        {"W9", "W9"},            {"", ""},           {"?", "?"},
    };
    // The quotes in the failure text make an empty name or one with blanks readable.
    for (const auto& [given, expected] : cases) EXPECT_EQ(MapDeviceName(given), expected) << '"' << given << '"';
    EXPECT_EQ(MapDeviceName(kDefaultWindowDevice), "/xw");
}

struct MessageBoxCase {
    const char* name;
    bool terminal;
    const char* batch;  // HVZPBATCH, or null for undefined
    const char* input;
    bool waits;        // the box asked for ENTER
    const char* rest;  // the input left after the box
};
// The test library finds this overload by argument type and prints the row's name in place of its
// raw bytes; the other PrintTo functions here serve the same end.
void PrintTo(const MessageBoxCase& c, std::ostream* os) { *os << c.name; }

class ConsoleMessageBox : public testing::TestWithParam<MessageBoxCase> {};

TEST_P(ConsoleMessageBox, WaitsForEnterOnlyOnATerminalOutsideABatchRun)
{
    const MessageBoxCase& c = GetParam();
    // Set before the run time is built and held to the end of the test, so it makes no difference
    // whether the constructor or the message box reads the variable.
    BatchVariable batch(c.batch);
    std::FILE* in = StreamWith(c.input);
    std::FILE* out = std::tmpfile();
    // Whether the input is a terminal is passed in and not asked of the stream, which lets a
    // temporary file play the terminal.
    ConsoleWindowRunTime runTime(in, out, c.terminal);
    runTime.ShowMessageBox("Program finished", "CurveViewer");
    const std::string shown = Contents(out);
    const std::string rest = Rest(in);
    // The prompt ends without a line end, since the user's own ENTER would supply it; a box that
    // does not wait ends right after its message.
    EXPECT_EQ(shown, c.waits ? " [CurveViewer] Program finished\n Press ENTER to close > "
                             : " [CurveViewer] Program finished\n");
    // A waiting box takes exactly one line: "ok\nnext\n" leaves "next\n", so text typed before
    // ENTER is dropped with it. A box that does not wait must leave the input whole for the
    // program's next read.
    EXPECT_EQ(rest, c.rest);
    std::fclose(in);
    std::fclose(out);
}

// The value FALSE counts as no batch run only in capitals; "false" suppresses the wait just as
// "TRUE" does. With the input at its end the prompt is still written, but the box returns instead
// of hanging.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleMessageBox,
    testing::Values(MessageBoxCase{"NotATerminal", false, nullptr, "next\n", false, "next\n"},
                    MessageBoxCase{"Terminal", true, nullptr, "\nnext\n", true, "next\n"},
                    MessageBoxCase{"TerminalInBatch", true, "TRUE", "next\n", false, "next\n"},
                    MessageBoxCase{"TerminalBatchFalse", true, "FALSE", "ok\nnext\n", true, "next\n"},
                    MessageBoxCase{"TerminalBatchLowerCaseFalse", true, "false", "next\n", false, "next\n"},
                    MessageBoxCase{"TerminalAtEndOfInput", true, nullptr, "", true, ""}),
    [](const testing::TestParamInfo<MessageBoxCase>& info) { return std::string(info.param.name); });

// This plain test can share the fixture's name because the rows above run under the suite name
// Cases/ConsoleMessageBox, so the test library sees two separate suites.
TEST(ConsoleMessageBox, AnEmptyMessageShowsTheCaptionAlone)
{
    std::FILE* in = StreamWith("");
    std::FILE* out = std::tmpfile();
    ConsoleWindowRunTime(in, out, false).ShowMessageBox("", "PeakShaper");
    // With no message the blank after the bracket goes too, so the line ends directly behind the
    // caption.
    EXPECT_EQ(Contents(out), " [PeakShaper]\n");
    std::fclose(in);
    std::fclose(out);
}

TEST(ConsoleFocus, OnlyTheTextWindowUnitsHaveAWindow)
{
    ConsoleWindowRunTime runTime(stdin, stdout, false);
    // A value that is no expected unit, so the check for 6 proves that the call writes its
    // argument. Unit 6 has the focus before any other is chosen.
    int unit = -99;
    EXPECT_EQ(runTime.InquireFocusUnit(unit), 0);
    EXPECT_EQ(unit, 6);
    // Units 5 and 6 are the text window here. A return of 0 means the focus moved, while -1 is a
    // refusal that leaves the former unit in place, as the last check shows.
    EXPECT_EQ(runTime.FocusUnit(5), 0);
    EXPECT_EQ(runTime.FocusUnit(1), -1);
    EXPECT_EQ(runTime.FocusUnit(11), -1);
    runTime.InquireFocusUnit(unit);
    EXPECT_EQ(unit, 5);  // a unit without a window does not take the focus
}

struct DialogCase {
    const char* name;
    const char* answer;
    bool chosen;
    const char* path;
    // The directory part counts its closing slash: "/data/runs/" is 11 characters and "/tmp/" is
    // 5.
    int directoryLength;
    // The length of the file name without its extension, 5 for "run12.dat". A leading dot starts
    // no extension, so ".cfg" counts in full as 4.
    int baseLength;
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class ConsoleFileDialog : public testing::TestWithParam<DialogCase> {};

TEST_P(ConsoleFileDialog, ReturnsTheFullPathAndItsLengthsOrACancel)
{
    const DialogCase& c = GetParam();
    FileDialogRequest request;
    request.title = "Select a file";
    request.filters = {{"Data Files(*.dat)", "*.dat"}, {"All Files(*.*)", "*.*"}};
    // The closing slash is there on purpose: the prompt shows the directory without it, and the
    // joined path must still have a single slash before the name.
    request.initialDirectory = "/data/runs/";
    // The default extension is not added to a typed name: the answer "sub/run12" comes back
    // without ".dat".
    request.defaultExtension = "dat";
    std::FILE* in = StreamWith(c.answer);
    std::FILE* out = std::tmpfile();
    const FileDialogResult result = AskFileInConsole(request, in, out);
    EXPECT_EQ(result.chosen, c.chosen);
    EXPECT_EQ(result.path, c.path);
    EXPECT_EQ(result.directoryLength, c.directoryLength);
    EXPECT_EQ(result.baseLength, c.baseLength);
    // The prompt lists only the patterns, joined by a semicolon, without the filter descriptions.
    // It is written once for each row, cancelled ones included.
    EXPECT_EQ(Contents(out), " Select a file (*.dat;*.*) in /data/runs > ");
    std::fclose(in);
    std::fclose(out);
}

// A relative answer is joined to the initial directory, an absolute one replaces it, and blanks
// around the name are cut. An empty line cancels even when a usable name follows it, so
// "run12.dat" on the second line is not taken as the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFileDialog,
    testing::Values(DialogCase{"RelativeName", "run12.dat\n", true, "/data/runs/run12.dat", 11, 5},
                    DialogCase{"AbsoluteName", "  /tmp/set1.cfg  \n", true, "/tmp/set1.cfg", 5, 4},
                    DialogCase{"NoExtension", "sub/run12\n", true, "/data/runs/sub/run12", 15, 5},
                    DialogCase{"OnlyADotName", ".cfg\n", true, "/data/runs/.cfg", 11, 4},
                    DialogCase{"EmptyAnswerCancels", "\nrun12.dat\n", false, "", 0, 0},
                    DialogCase{"EndOfInputCancels", "", false, "", 0, 0}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST(ConsoleFileDialog, AFileThatMustExistIsAskedForAgainAndTheLastChoiceIsShown)
{
    TempDirectory dir;
    // Only run7.raw is written, so the first answer, run5.raw, fails the existence check and the
    // second passes.
    dir.Write("run7.raw", "x");
    FileDialogRequest request;
    request.title = "Raw run";
    request.initialDirectory = dir.path().string();
    // Shown in brackets in the prompt as the last choice. No such file is written here, which does
    // not matter because the name is only displayed.
    request.initialName = "run6.raw";
    request.mustExist = true;
    std::FILE* in = StreamWith("run5.raw\nrun7.raw\n");
    std::FILE* out = std::tmpfile();
    const FileDialogResult result = AskFileInConsole(request, in, out);
    EXPECT_TRUE(result.chosen);
    EXPECT_EQ(result.path, (dir / "run7.raw").string());
    const std::string prompt = " Raw run in " + dir.path().string() + " [run6.raw] > ";
    // A missing file gives its full path in a message and then the same prompt again. Without
    // filters the prompt has no parentheses.
    EXPECT_EQ(Contents(out), prompt + " File not found: " + (dir / "run5.raw").string() + "\n" + prompt);
    std::fclose(in);
    std::fclose(out);
}

// Records what the library asks of the run time, so the dialog's route can be seen.
class DialogOnly : public ConsoleWindowRunTime {
public:
    // Answers at once with a fixed path and reads no input, so a result of "/x/y.dat" can only
    // have come through this override.
    FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) override
    {
        title = request.title;
        FileDialogResult result;
        result.chosen = true;
        result.path = "/x/y.dat";
        return result;
    }
    std::string title;
};

TEST(WindowRunTime, TheOpenFileDialogIsShownByTheRunTimeInPlace)
{
    auto recorder = std::make_unique<DialogOnly>();
    // The plain pointer is taken before the move, because the run time's ownership passes to
    // SetWindowRunTime. It may be read only while the recorder is in place, which is why the title
    // is checked before the reset below.
    DialogOnly* seen = recorder.get();
    auto previous = SetWindowRunTime(std::move(recorder));
    FileDialogRequest request;
    request.title = "Pick";
    const FileDialogResult result = ShowOpenFileDialog(request);
    EXPECT_EQ(seen->title, "Pick");
    EXPECT_EQ(result.path, "/x/y.dat");
    // A null run time does not leave the program without one: the console form is current again,
    // as the next two checks prove.
    SetWindowRunTime(nullptr);
    EXPECT_NE(dynamic_cast<ConsoleWindowRunTime*>(&CurrentWindowRunTime()), nullptr);
    // DialogOnly derives from the console form, so the cast above would succeed for it too; this
    // second check shows that the recorder is really gone.
    EXPECT_EQ(dynamic_cast<DialogOnly*>(&CurrentWindowRunTime()), nullptr);
}

}  // namespace

namespace {

// The console's lines stop at the runtime's bound: a line end written "\r\n" still fits, one
// character more is an overlong line, which the program's stop receives with its message.
struct BoundCase {
    const char* name;
    std::string input;
    InputLine expected;
    std::size_t length;  // of the line read
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ConsoleLineBound : public testing::TestWithParam<BoundCase> {};

// The stop handler below captures nothing, so it hands its text over through this one static
// string. All rows share it, hence the clear before each use.
std::string& StopMessage()
{
    static std::string message;
    return message;
}

TEST_P(ConsoleLineBound, ReadsUpToTheBoundAndGivesTheLongerLineToTheStop)
{
    const BoundCase& c = GetParam();
    std::FILE* in = StreamWith(c.input);
    // Old text that differs from the expected 7s and from every expected length, so a read that
    // fails to replace it is noticed, also at an overlong line or the end of input, where the line
    // must be empty.
    std::string line = "left over";
    EXPECT_EQ(ReadBoundedLine(in, line), c.expected);
    EXPECT_EQ(line.size(), c.length);
    // Finds a carriage return or old text left in the line. An empty line passes as well, since
    // nothing is found in it.
    EXPECT_EQ(line.find_first_not_of('7'), std::string::npos);

    StopMessage().clear();
    // This handler returns, so the test can see that ReadInputLine then yields false, the same as
    // at the end of input. Only the recorded message tells the two apart.
    SetOverlongInputStop([](std::string_view message) { StopMessage() = message; });
    // The same input is read a second time, now by the function that reports to the stop; the
    // rewind also clears the end-of-file state.
    std::rewind(in);
    EXPECT_EQ(ReadInputLine(in, line), c.expected == InputLine::Read);
    // Removed again, because the handler is shared state and the test after these rows depends on
    // there being none.
    SetOverlongInputStop(nullptr);
    EXPECT_EQ(StopMessage(), c.expected == InputLine::Overlong
                                 ? "A line of standard input is longer than 1048576 characters"
                                 : "");
    std::fclose(in);
}

// The bound counts the characters of the line without its ending: 1048576 digits with "\r\n" are
// read in full, while one more digit is overlong with or without a line end. All carriage returns
// before the line end go, so "777\r\r\n" has length 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleLineBound,
    testing::Values(BoundCase{"AtTheBound", std::string(kLongestLine, '7') + "\n", InputLine::Read, kLongestLine},
                    BoundCase{"AtTheBoundWithCarriageReturn", std::string(kLongestLine, '7') + "\r\n",
                              InputLine::Read, kLongestLine},
                    BoundCase{"AtTheBoundAtTheEnd", std::string(kLongestLine, '7'), InputLine::Read, kLongestLine},
                    BoundCase{"OneMore", std::string(kLongestLine + 1, '7') + "\nnext\n", InputLine::Overlong, 0},
                    BoundCase{"OneMoreAtTheEnd", std::string(kLongestLine + 1, '7'), InputLine::Overlong, 0},
                    BoundCase{"FarLonger", std::string(3 * kLongestLine, '7'), InputLine::Overlong, 0},
                    BoundCase{"CarriageReturnsGo", "777\r\r\n", InputLine::Read, 3},
                    BoundCase{"EndOfInput", "", InputLine::End, 0}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// Without a stop of the program's own, an overlong answer to a typed question is a cancel.
TEST(ConsoleLineBound, AnOverlongAnswerWithoutAStopCancelsTheFileQuestion)
{
    FileDialogRequest request;
    request.title = "Select a file";
    // The second line would be a valid answer, so a cancel here also shows that the question does
    // not go on to it after the overlong one.
    std::FILE* in = StreamWith(std::string(kLongestLine + 1, 'x') + "\nrun.dat\n");
    std::FILE* out = std::tmpfile();
    const FileDialogResult result = AskFileInConsole(request, in, out);
    EXPECT_FALSE(result.chosen);
    EXPECT_EQ(result.path, "");
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
