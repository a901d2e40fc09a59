// The console form of the launcher's text window: typed lines, and message boxes that
// never take a line from the prompt unless they offer a choice.
#include "platform/WindowRunTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A temporary file filled with the text and set back to its start, to stand for the keyboard. The
// caller closes it, which also deletes it.
std::FILE* InputOf(const std::string& text)
{
    std::FILE* in = std::tmpfile();
    std::fputs(text.c_str(), in);
    std::rewind(in);
    return in;
}

// Reads from the start wherever the file stands; the rewind is also what the C library requires
// between writing to a stream and reading from it.
std::string ContentOf(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    // An int, so that EOF stays distinct from the byte 255.
    int c;
    while ((c = std::fgetc(file)) != EOF) text += static_cast<char>(c);
    return text;
}

// One message box: the buttons offered, the input waiting, and the answer, output and remaining
// input expected.
struct BoxCase {
    std::string name;
    MessageButtons buttons;
    std::string typed;
    MessageAnswer answer;
    std::string shown;
    // Shows how much the box consumed: nothing for a plain Ok box, one line for a choice.
    std::string leftOver;  // what the next read gets
};
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class ConsoleBoxes : public testing::TestWithParam<BoxCase> {};

// Reads one more line after the box, so a box that took too much or too little input is noticed.
TEST_P(ConsoleBoxes, AnswerAndLeaveTheRestOfTheInput)
{
    const BoxCase& c = GetParam();
    std::FILE* in = InputOf(c.typed);
    std::FILE* out = std::tmpfile();
    ConsoleWindowRunTime window(in, out, true);
    EXPECT_EQ(window.AskMessageBox("Save as default ?", "HVZ Programs", c.buttons, MessageIcon::Stop), c.answer);
    // Starts empty, which is also the expected value when no input is left.
    std::string rest;
    window.ReadTextLine(rest);
    EXPECT_EQ(rest, c.leftOver);
    EXPECT_EQ(ContentOf(out), c.shown);
    std::fclose(in);
    std::fclose(out);
}

// An Ok box prints its text and takes no input. For a choice, " yes" with a leading blank and the
// single letter "n" are accepted. The refusing answer is the default: end of input gives No, and
// an empty line gives Cancel while the "ok" after it stays for the next read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleBoxes,
    testing::Values(
        BoxCase{"OkNeverReads", MessageButtons::Ok, "next line\n", MessageAnswer::Ok,
                " [HVZ Programs] Save as default ?\n", "next line"},
        BoxCase{"Yes", MessageButtons::YesNo, " yes\nnext\n", MessageAnswer::Yes,
                " [HVZ Programs] Save as default ?\n Yes or No > ", "next"},
        BoxCase{"No", MessageButtons::YesNo, "n\nnext\n", MessageAnswer::No,
                " [HVZ Programs] Save as default ?\n Yes or No > ", "next"},
        BoxCase{"EndOfInputIsNo", MessageButtons::YesNo, "", MessageAnswer::No,
                " [HVZ Programs] Save as default ?\n Yes or No > ", ""},
        BoxCase{"Ok", MessageButtons::OkCancel, "OK\n", MessageAnswer::Ok,
                " [HVZ Programs] Save as default ?\n OK or Cancel > ", ""},
        BoxCase{"Cancel", MessageButtons::OkCancel, "cancel\n", MessageAnswer::Cancel,
                " [HVZ Programs] Save as default ?\n OK or Cancel > ", ""},
        BoxCase{"EmptyLineIsCancel", MessageButtons::OkCancel, "\nok\n", MessageAnswer::Cancel,
                " [HVZ Programs] Save as default ?\n OK or Cancel > ", "ok"}));

struct LineCase {
    std::string name;
    std::string typed;
    // Empty input gives no line at all, but a lone line feed gives one empty line.
    std::vector<std::string> lines;  // the lines read before the end of input
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class ConsoleLines : public testing::TestWithParam<LineCase> {};

// ReadTextLine returns false at the end of input, which ends the loop; an empty line must return
// true, or reading would stop early.
TEST_P(ConsoleLines, AreReadWholeUntilTheEnd)
{
    std::FILE* in = InputOf(GetParam().typed);
    ConsoleWindowRunTime window(in, stdout, false);
    std::vector<std::string> lines;
    std::string line;
    while (window.ReadTextLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, GetParam().lines);
    std::fclose(in);
}

// A carriage return before the line feed is dropped, a last line without a line feed still counts,
// and 5000 characters must arrive as one line, not in pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleLines,
    testing::Values(LineCase{"Empty", "", {}}, LineCase{"OneEmptyLine", "\n", {""}},
                    LineCase{"CarriageReturn", "abc\r\ndef\n", {"abc", "def"}},
                    LineCase{"LastLineWithoutEnd", "abc\nlast", {"abc", "last"}},
                    LineCase{"LongLine", std::string(5000, 'x') + "\n", {std::string(5000, 'x')}}));

// Both calls report false, which tells the caller that no item was added or removed; the callback
// can be empty because there is nothing to click.
TEST(ConsoleMenus, TheConsoleHasNoMenuToChange)
{
    ConsoleWindowRunTime window(stdin, stdout, false);
    EXPECT_FALSE(window.InsertMenuItem(0, 5, "&Cancel command file", [](bool) {}));
    EXPECT_FALSE(window.RemoveMenuItem(0, 5));
}

}  // namespace
