// The graphics adapter's rules that do not need a device: names, files, texts, the device
// question, and the recording device's answers.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Checks naming and text rules from two tables, then the device question and the recording device
// with scripted answers. Each table row becomes one test named by its label, so a label must be
// unique in its table and hold no blanks or punctuation. A name row sends one string through three
// functions that must agree about it. The later tests share no state: each builds its own console
// or recorder, lets the code under test use it, and compares what it collected.
struct NameCase {
    const char* label;
    const char* device;
    const char* type;    // as the program named it
    bool screen;
    const char* file;    // what the library writes
};

class DeviceNameRules : public testing::TestWithParam<NameCase> {};

TEST_P(DeviceNameRules, TypeScreenAndFileComeFromTheNameAsGiven)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(DeviceTypeWord(c.device), c.type);
    EXPECT_EQ(IsScreenDeviceName(c.device), c.screen);
    EXPECT_EQ(DeviceFileName(c.device), c.file);
}

// The type is what follows the last slash, in capitals and without outer blanks, so d.x/pic/png is
// the PNG device with the file d.x/pic.png. A name already ending in the device's extension, in
// whatever case, is kept: doc.Pdf stays. Otherwise the extension goes behind the whole name and
// replaces nothing: plot.eps on CPS gives plot.eps.ps, and pic.gif on GIF, which writes PNG, gives
// pic.gif.png.
INSTANTIATE_TEST_SUITE_P(
    Graphics, DeviceNameRules,
    testing::Values(NameCase{"Window", "/W9", "W9", true, ""}, NameCase{"LibraryWindow", "/xw", "XW", true, ""},
                    NameCase{"UpperWindow", " /XW ", "XW", true, ""},
                    NameCase{"PostScriptNamed", "plot.ps/CPS", "CPS", false, "plot.ps"},
                    NameCase{"PostScriptWithoutExtension", "plot/CPS", "CPS", false, "plot.ps"},
                    NameCase{"PortraitPostScript", "a.ps/VCPS", "VCPS", false, "a.ps"},
                    NameCase{"GifBecomesPng", "pic/GIF", "GIF", false, "pic.png"},
                    NameCase{"UpperCaseNameAsGiven", "SPHERE.PNG/PNG", "PNG", false, "SPHERE.PNG"},
                    NameCase{"MixedCaseTypeAppendsLowerCase", "Mixed/Png", "PNG", false, "Mixed.png"},
                    NameCase{"ExtensionOfOtherCaseKept", "doc.Pdf/PDF", "PDF", false, "doc.Pdf"},
                    NameCase{"PortraitPostScriptUpperCase", "A.PS/VCPS", "VCPS", false, "A.PS"},
                    NameCase{"GifNameGetsPng", "pic.gif/GIF", "GIF", false, "pic.gif.png"},
                    NameCase{"ConfigurationNameGetsPng", "one.cfg/png", "PNG", false, "one.cfg.png"},
                    NameCase{"PostScriptNameOnPng", "pic.ps/png", "PNG", false, "pic.ps.png"},
                    NameCase{"PlotFileNameOnPostScript", "r_a.fq/ps", "PS", false, "r_a.fq.ps"},
                    NameCase{"OtherExtensionGetsTheDevices", "plot.eps/CPS", "CPS", false, "plot.eps.ps"},
                    NameCase{"ExtensionWithoutItsDot", "plotps/CPS", "CPS", false, "plotps.ps"},
                    NameCase{"DotInTheFolderOnly", "d.x/pic/png", "PNG", false, "d.x/pic.png"},
                    NameCase{"PngOfNoName", "/png", "PNG", false, "giza.png"},
                    NameCase{"NameWithBlanks", "a b.png/png", "PNG", false, "a b.png"},
                    NameCase{"DirectoryInName", "out/x.png/png", "PNG", false, "out/x.png"},
                    NameCase{"NullHasNoFile", "/null", "NULL", false, ""},
                    NameCase{"Unknown", "/foo", "FOO", false, ""}, NameCase{"NoType", "plot", "", false, ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// The strings are std::string because some rows are put together from single bytes above 127. The
// sent text is compared byte for byte, backslash escapes of the plotting library included.
struct TextCase {
    const char* label;
    std::string given;
    std::string sent;
};

class DeviceTexts : public testing::TestWithParam<TextCase> {};

// Whether a text is UTF-8 is settled for the text as a whole. One bad sequence makes every byte
// count singly, so C3 85 becomes "A..." instead of one letter, while a sequence merely cut off at
// the end costs one question mark. A backslash that starts no known escape is doubled, or it would
// join the escape written after it.
TEST_P(DeviceTexts, GoToTheLibraryAsAscii)
{
    EXPECT_EQ(DeviceText(GetParam().given), GetParam().sent);
}

// Texts in UTF-8 are written with \x escapes, one per byte; a Latin-1 byte with char(n).
INSTANTIATE_TEST_SUITE_P(
    Graphics, DeviceTexts,
    testing::Values(TextCase{"Plain", "r, g(r)", "r, g(r)"},
                    TextCase{"AngstromByte", std::string("d / ") + char(197), "d / A"},
                    TextCase{"AngstromEscape", "Q / \\A\\u-1\\d", "Q / A\\u-1\\d"},
                    TextCase{"OtherEscapesStay", "2\\gh / degrees", "2\\gh / degrees"},
                    TextCase{"Latin1Accented", std::string("x") + char(0xE9) + "y", "xey"},
                    TextCase{"Latin1Degree", std::string("2\\gh / ") + char(0xB0), "2\\gh / \\(0718)"},
                    TextCase{"Latin1Micro", std::string(1, char(0xB5)) + "m", "\\gmm"},
                    TextCase{"WindowsDash", std::string("a") + char(0x96) + "b", "a-b"},
                    TextCase{"Utf8Title", "\xC3\x85-\xC2\xB5-\xC2\xB0-\xC3\xA9-\xC3\xBC-\xCE\xA9",
                             "A-\\gm-\\(0718)-e-u-\\gW"},
                    TextCase{"Utf8Caption", "2\xCE\xB8 / \xC2\xB0", "2\\gh / \\(0718)"},
                    TextCase{"Utf8InverseAngstrom", "Q / \xE2\x84\xAB\xE2\x81\xBB\xC2\xB9", "Q / A\\u-\\d\\u1\\d"},
                    TextCase{"Utf8Cyrillic", "\xD0\x90\xD1\x8F", "\\(2801)\\(2932)"},
                    TextCase{"Utf8WithoutEscape", "\xE2\x82\xAC" "5 \xE4\xB8\xAD \xF0\x9F\x99\x82", "?5 ? ?"},
                    TextCase{"Utf8CutAtTheEnd", "\xCE\xB8\xCE", "\\gh?"},
                    TextCase{"InvalidSequenceMakesLatin1", "\xC3\x85 " + std::string(1, char(197)) + " \xC0\xAF",
                             "A... A A?"},
                    TextCase{"BackslashBeforeACharacter", "\\\xC2\xB0", "\\\\\\(0718)"},
                    TextCase{"Tab", "a\tb", "a b"},
                    TextCase{"MarkupIsEscaped", "run_12^3{x}", "run\\_12\\^3\\{x\\}"},
                    TextCase{"EscapedMarkupStays", "a\\_b", "a\\_b"},
                    TextCase{"BackslashBeforeMarkup", "a\\\\_b", "a\\\\\\_b"},
                    TextCase{"RaiseAndLowerStay", "m\\u2\\d s", "m\\u2\\d s"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

// Plays the user: answers are handed out in order, and questions and lines gather in one string,
// so a test can check what was shown and in which order.
class ScriptedConsole : public GraphicsConsole {
public:
    explicit ScriptedConsole(std::deque<std::string> answers) : answers_(std::move(answers)) {}
    std::string screen;
    void Flush() override {}
    void WriteLine(std::string_view line) override { screen += std::string(line) + "\n"; }
    bool Ask(std::string_view question, std::string& answer) override
    {
        // The question is added without a line end, unlike WriteLine, and before the check for an
        // answer, so it is on the screen even when the input has ended.
        screen += question;
        if (answers_.empty()) return false;
        answer = answers_.front();
        answers_.pop_front();
        return true;
    }

private:
    std::deque<std::string> answers_;
};

// Three blanks count as no answer and give the default window; a false return from Ask is passed
// on as false.
TEST(DeviceQuestion, ABlankAnswerTakesTheWindowAndTheEndOfInputGivesNoName)
{
    ScriptedConsole blank({"   "});
    std::string name = "unchanged";
    ASSERT_TRUE(AskDeviceName(blank, name));
    EXPECT_EQ(name, "/xw");
    // Equality, not a search: a blank answer must cause neither a second question nor a further
    // line.
    EXPECT_EQ(blank.screen, kDeviceQuestion);

    ScriptedConsole ended({});
    EXPECT_FALSE(AskDeviceName(ended, name));
}

TEST(DeviceQuestion, AQuestionMarkListsTheDevicesAndAsksAgain)
{
    // The blanks around the second answer must be gone from the name that comes back.
    ScriptedConsole console({"?", " out.png/png "});
    std::string name;
    ASSERT_TRUE(AskDeviceName(console, name));
    EXPECT_EQ(name, "out.png/png");
    EXPECT_NE(console.screen.find("/png"), std::string::npos);
    EXPECT_NE(console.screen.find("/W9"), std::string::npos);
    // Asked twice: once before the list, once after it.
    const auto first = console.screen.find(kDeviceQuestion);
    // Searching from one past the first hit finds only a further copy of the question.
    EXPECT_NE(console.screen.find(kDeviceQuestion, first + 1), std::string::npos);
}

// Scripted answers are used up first; after that the recorder answers from the name of the device
// that is open.
TEST(RecordingGraphics, AnswersFromTheNameUnlessScripted)
{
    RecordingGraphics::Script script;
    // Two scripted results for three opens: the third finds the script used up and gets the
    // recorder's own number, 2.
    script.opens = {1, -3};
    script.info["FILE"] = {"scripted.ps"};
    RecordingGraphics graphics(script);
    EXPECT_EQ(graphics.Open("/xw"), 1);
    EXPECT_EQ(graphics.QueryInfo("hardcopy"), "NO");
    EXPECT_EQ(graphics.QueryInfo("TYPE"), "XW");
    EXPECT_EQ(graphics.Open("x.ps/CPS"), -3);  // a failed open leaves the screen selected
    EXPECT_EQ(graphics.QueryInfo("HARDCOPY"), "NO");
    EXPECT_EQ(graphics.Open("x.ps/CPS"), 2);
    EXPECT_EQ(graphics.QueryInfo("HARDCOPY"), "YES");
    // The one scripted FILE answer serves once; the next query falls back to the name, x.ps.
    EXPECT_EQ(graphics.QueryInfo("FILE"), "scripted.ps");
    EXPECT_EQ(graphics.QueryInfo("FILE"), "x.ps");
    // Both x limits are 1, a range of no width, so the window is refused.
    EXPECT_FALSE(graphics.SetWindow(1, 1, 0, 2));
    // Refused calls are logged too, the failed open and the window among them, while queries leave
    // no entry.
    const std::vector<std::string> expected{"Open /xw", "Open x.ps/CPS", "Open x.ps/CPS", "Window 1 1 0 2"};
    EXPECT_EQ(graphics.log, expected);
}

}  // namespace
