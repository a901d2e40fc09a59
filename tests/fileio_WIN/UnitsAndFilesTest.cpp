// Units, the default-extension rule, the library's questions and the command line.
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs the test body in a fresh directory, so relative names land there.
class InDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        char buffer[4096];
        previous_ = ::getcwd(buffer, sizeof buffer);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override
    {
        CloseAllUnits();
        ASSERT_EQ(::chdir(previous_.c_str()), 0);
    }
    TempDirectory dir_;
    std::string previous_;
};

struct ExtensionCase {
    const char* name;
    const char* extension;
    const char* expected;
};

TEST(DefaultExtension, OnlyTheLastPartOfTheNameCounts)
{
    const ExtensionCase cases[] = {
        {"run12", ".dat", "run12.dat"},
        {"run12.txt", ".dat", "run12.txt"},
        {"C:\\data.old\\run12", ".dat", "C:\\data.old\\run12.dat"},
        {"data.old/run12", ".dat", "data.old/run12.dat"},  // '/' separates directories here
        {"run12   ", ".dat  ", "run12.dat"},
        {"./run", ".cfg1", "./run.cfg1"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameWithExtension(c.name, c.extension), c.expected) << c.name;
    EXPECT_EQ(AddExtension("sample", "cfg"), "sample.cfg");
    EXPECT_EQ(AddExtension("sample.cfg", "cfg"), "sample.cfg");
    EXPECT_EQ(SystemPath("..\\data\\run.cfg"), "../data/run.cfg");
}

TEST_F(InDirectory, FreeUnitIsTheLowestClosedUnitAboveTen)
{
    ASSERT_EQ(OpenWrite(11, "a", ".txt"), 0);
    ASSERT_EQ(OpenWrite(12, "b", ".txt"), 0);
    ASSERT_EQ(OpenWrite(14, "c", ".txt"), 0);
    EXPECT_EQ(FreeUnit(), 13);
    CloseUnit(11);
    EXPECT_EQ(FreeUnit(), 11);
}

TEST_F(InDirectory, ReadingGoesBackOneLineAndAcceptsWindowsLineEnds)
{
    dir_.Write("lines.txt", "first\r\nsecond\nthird");
    const int unit = FreeUnit();
    ASSERT_EQ(OpenRead(unit, "lines", ".txt"), 0);
    std::string line;
    ASSERT_EQ(ReadLine(unit, line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(ReadLine(unit, line), 0);
    BackspaceUnit(unit);
    ASSERT_EQ(ReadLine(unit, line), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(ReadLine(unit, line), 0);
    EXPECT_EQ(line, "third");
    BackspaceUnit(unit);
    ASSERT_EQ(ReadLine(unit, line), 0);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(ReadLine(unit, line), kEndOfFile);
}

TEST_F(InDirectory, OpeningForReadingAcceptsAnotherLetterCase)
{
    dir_.Write("RUN1.PRE", "x\n");
    EXPECT_EQ(OpenRead(11, "run1.pre", ".dat"), 0);
    EXPECT_NE(OpenRead(12, "missing", ".dat"), 0);
    EXPECT_FALSE(IsUnitOpen(12));
}

TEST_F(InDirectory, AnInputIsNotReplacedByAnOutput)
{
    dir_.Write("model.cfg", "keep me\n");
    ASSERT_EQ(OpenRead(11, "model", ".cfg"), 0);
    CloseUnit(11);
    EXPECT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    EXPECT_EQ(OpenWrite(12, "model.cfg", ".grs"), kReplacesInput);
    CloseUnit(6);
    EXPECT_EQ(dir_.Read("model.cfg"), "keep me\n");
    EXPECT_NE(dir_.Read("screen.txt").find("is an input of this run"), std::string::npos);
}

TEST_F(InDirectory, ScratchFilesCanBeReadBackAndLeaveNothing)
{
    ASSERT_EQ(OpenUnit(20, "", OpenMode::Scratch), 0);
    WriteFormatted(20, "(I3)", 7);
    WriteFormatted(20, "(A)", "text");
    RewindUnit(20);
    int n = 0;
    ASSERT_EQ(ReadFree(20, n), 0);
    EXPECT_EQ(n, 7);
    CloseUnit(20);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(InDirectory, DirectAccessRecords)
{
    ASSERT_EQ(OpenDirectNew(30, "genie.raw"), 0);
    std::vector<char> a(512, 'a'), b(512, 'b');
    ASSERT_EQ(WriteDirect(30, 2, b.data(), b.size()), 0);
    ASSERT_EQ(WriteDirect(30, 1, a.data(), a.size()), 0);
    CloseUnit(30);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "genie.raw"), 1024u);
    ASSERT_EQ(OpenDirectOld(30, "genie.raw"), 0);
    std::vector<char> back(512);
    ASSERT_EQ(ReadDirect(30, 2, back.data(), back.size()), 0);
    EXPECT_EQ(back, b);
    EXPECT_EQ(ReadDirect(30, 3, back.data(), back.size()), kEndOfFile);
    CloseUnit(30);
    // A file read in this run is not replaced; any other one is replaced whole.
    EXPECT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    EXPECT_EQ(OpenDirectNew(30, "genie.raw"), kReplacesInput);
    CloseUnit(6);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "genie.raw"), 1024u);
    ASSERT_EQ(OpenDirectNew(31, "other.raw"), 0);
    ASSERT_EQ(WriteDirect(31, 1, a.data(), a.size()), 0);
    CloseUnit(31);
    ASSERT_EQ(OpenDirectNew(31, "other.raw"), 0);
    CloseUnit(31);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "other.raw"), 0u);
}

TEST_F(InDirectory, WritePromptLayout)
{
    ASSERT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    WritePrompt(0, "Output file", "[.grs]");
    WriteLine(6, "");
    WritePrompt(0, "Output file", "");
    WriteLine(6, "");
    WritePrompt(1, "Question\t", "");
    WriteLine(6, "");
    WritePrompt(0, std::string(100, 'q'), "");
    CloseUnit(6);
    const auto lines = SplitLines(dir_.Read("screen.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " Output file [.grs] > ");
    EXPECT_EQ(lines[1], " Output file  > ");
    EXPECT_EQ(lines[2], "  Question  > ");
    EXPECT_EQ(lines[3], " " + std::string(80, 'q'));
}

struct FileAnswerCase {
    const char* answer;
    int directoryLength;
    int baseLength;
    const char* directory;
    const char* name;
};

TEST_F(InDirectory, AskFileNameSplitsTheTypedAnswer)
{
    const FileAnswerCase cases[] = {
        {"C:\\work\\set1.cfg", 8, 4, "C:\\work\\", "C:\\work\\set1.cfg"},
        {"set1", 0, 4, "unchanged", "set1"},
        {".cfg", 0, 4, "unchanged", ".cfg"},
        {"data/run.v2.cfg", 5, 6, "data/", "data/run.v2.cfg"},
        {"", 0, 0, "unchanged", "unchanged"},
    };
    std::string input;
    for (const auto& c : cases) input += std::string(c.answer) + "\n";
    dir_.Write("answers.txt", input);
    ASSERT_EQ(OpenUnit(5, (dir_ / "answers.txt").string(), OpenMode::ReadOld), 0);
    ASSERT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    for (const auto& c : cases) {
        std::string directory = "unchanged", name = "unchanged";
        int directoryLength = -1, baseLength = -1;
        AskFileName("Input file", "", directory, name, "cfg", directoryLength, baseLength);
        EXPECT_EQ(directoryLength, c.directoryLength) << c.answer;
        EXPECT_EQ(baseLength, c.baseLength) << c.answer;
        EXPECT_EQ(directory, c.directory) << c.answer;
        EXPECT_EQ(name, c.name) << c.answer;
    }
    CloseUnit(5);
    CloseUnit(6);
    EXPECT_EQ(dir_.Read("screen.txt").substr(0, 24), "  Input file [.cfg] >   ");
}

TEST(CommandLine, Arguments)
{
    SetCommandLine({"prog", "one", "two"});
    EXPECT_EQ(ArgumentCount(), 2);
    std::string text = "old";
    EXPECT_EQ(GetArgument(0, text), 4);
    EXPECT_EQ(text, "prog");
    EXPECT_EQ(GetArgument(2, text), 3);
    EXPECT_EQ(text, "two");
    EXPECT_EQ(GetArgument(3, text), -1);
    EXPECT_EQ(text, "");
    SetCommandLine({});
}

TEST(HexReals, RoundTrip)
{
    const std::string hex = RealToHex(6.0f);  // 6/4 = 1.5 = 0x3FC00000
    EXPECT_EQ(hex, "3FC00000");
    int status = 1;
    EXPECT_EQ(HexToReal(hex, status), 6.0f);
    EXPECT_EQ(status, 0);
    HexToReal("3FC0Z000", status);
    EXPECT_EQ(status, -1);
}

}  // namespace
