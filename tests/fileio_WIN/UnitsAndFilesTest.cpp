// Units, the default-extension rule, the library's questions and the command line.
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the test body in a fresh directory, so relative names land there.
class InDirectory : public testing::Test {
protected:
    // The old working directory is noted before the change, because TearDown has to return there.
    void SetUp() override
    {
        char buffer[4096];
        previous_ = ::getcwd(buffer, sizeof buffer);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override
    {
        // Units are closed while the test directory is still the current one, so that names given
        // relative to it still lead to the right place.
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
    // A dot counts as an extension only after the last separator, and both kinds of slash
    // separate. Thus "data.old/run12" still gets ".dat", while "run12.txt" keeps what was typed.
    // Trailing blanks are dropped from the name and from the extension.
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
    // With 11, 12 and 14 taken, the gap at 13 is found before 15; once 11 is closed it is the
    // lowest again.
    EXPECT_EQ(FreeUnit(), 13);
    CloseUnit(11);
    EXPECT_EQ(FreeUnit(), 11);
}

TEST_F(InDirectory, ReadingGoesBackOneLineAndAcceptsWindowsLineEnds)
{
    // The three lines end in three ways: carriage return and line feed, line feed alone, and the
    // end of the file.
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
    // Stepping back must also work from the last line, which has no line end to search for.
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
    // A failed open leaves its unit closed, so the number can be used again.
    EXPECT_FALSE(IsUnitOpen(12));
}

TEST_F(InDirectory, AnInputIsNotReplacedByAnOutput)
{
    dir_.Write("model.cfg", "keep me\n");
    ASSERT_EQ(OpenRead(11, "model", ".cfg"), 0);
    // Closing the unit does not end the protection: the file stays an input of the run and the
    // open below is still refused.
    CloseUnit(11);
    // Messages go to unit 6, so opening it on a file lets the test read what the user would have
    // seen.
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
    // Reading starts where the last write ended unless the unit is first rewound.
    RewindUnit(20);
    int n = 0;
    ASSERT_EQ(ReadFree(20, n), 0);
    EXPECT_EQ(n, 7);
    CloseUnit(20);
    // Checked after the close, when no trace of the scratch file may be left.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(InDirectory, DirectAccessRecords)
{
    ASSERT_EQ(OpenDirectNew(30, "genie.raw"), 0);
    std::vector<char> a(512, 'a'), b(512, 'b');
    // Records are numbered from 1 and may be written in any order. Record 2 comes first here, and
    // the finished file holds 2 * 512 = 1024 bytes.
    ASSERT_EQ(WriteDirect(30, 2, b.data(), b.size()), 0);
    ASSERT_EQ(WriteDirect(30, 1, a.data(), a.size()), 0);
    CloseUnit(30);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "genie.raw"), 1024u);
    ASSERT_EQ(OpenDirectOld(30, "genie.raw"), 0);
    std::vector<char> back(512);
    ASSERT_EQ(ReadDirect(30, 2, back.data(), back.size()), 0);
    EXPECT_EQ(back, b);
    // Record 3 would start at byte 1024, exactly the end of the file, which is reported as end of
    // file and not as a read error.
    EXPECT_EQ(ReadDirect(30, 3, back.data(), back.size()), kEndOfFile);
    CloseUnit(30);
    // A file read in this run is not replaced; any other one is replaced whole.
    EXPECT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    EXPECT_EQ(OpenDirectNew(30, "genie.raw"), kReplacesInput);
    CloseUnit(6);
    // A refused open must not have emptied the file on its way to the refusal.
    EXPECT_EQ(std::filesystem::file_size(dir_ / "genie.raw"), 1024u);
    ASSERT_EQ(OpenDirectNew(31, "other.raw"), 0);
    ASSERT_EQ(WriteDirect(31, 1, a.data(), a.size()), 0);
    CloseUnit(31);
    // Opened and closed without a write, so the size of 0 shows that the old record is gone.
    ASSERT_EQ(OpenDirectNew(31, "other.raw"), 0);
    CloseUnit(31);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "other.raw"), 0u);
}

TEST_F(InDirectory, WritePromptLayout)
{
    ASSERT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    WritePrompt(0, "Output file", "[.grs]");
    // A prompt leaves its line open for the answer; the empty line written here ends it, so that
    // each prompt can be checked as a line of its own.
    WriteLine(6, "");
    WritePrompt(0, "Output file", "");
    WriteLine(6, "");
    // The first argument adds one blank of indentation, and the tab comes out as a blank.
    WritePrompt(1, "Question\t", "");
    WriteLine(6, "");
    // The text is cut at 80 characters after the leading blank, and no " > " follows it.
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
    // The lengths count characters: "C:\work\" has 8 and "set1" has 4. Only the last extension is
    // left out of the base, so "run.v2.cfg" gives 6. A name that is nothing but ".cfg" counts as a
    // base of 4. Without a folder the caller's directory stays as it was, and an empty answer
    // leaves the name as well.
    const FileAnswerCase cases[] = {
        {"C:\\work\\set1.cfg", 8, 4, "C:\\work\\", "C:\\work\\set1.cfg"},
        {"set1", 0, 4, "unchanged", "set1"},
        {".cfg", 0, 4, "unchanged", ".cfg"},
        {"data/run.v2.cfg", 5, 6, "data/", "data/run.v2.cfg"},
        {"", 0, 0, "unchanged", "unchanged"},
    };
    std::string input;
    // All answers stand in one file, so every question must take exactly one line, the empty one
    // included, or the later cases would get the wrong answer.
    for (const auto& c : cases) input += std::string(c.answer) + "\n";
    dir_.Write("answers.txt", input);
    ASSERT_EQ(OpenUnit(5, (dir_ / "answers.txt").string(), OpenMode::ReadOld), 0);
    ASSERT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    for (const auto& c : cases) {
        // Start values that no answer produces show whether the call wrote to its arguments.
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
    // The first prompt takes 22 characters. The two blanks after it already belong to the second
    // prompt, since neither the prompt nor the answer puts a line end on the screen.
    EXPECT_EQ(dir_.Read("screen.txt").substr(0, 24), "  Input file [.cfg] >   ");
}

TEST(CommandLine, Arguments)
{
    SetCommandLine({"prog", "one", "two"});
    // The program's own name is argument 0 and is not counted.
    EXPECT_EQ(ArgumentCount(), 2);
    std::string text = "old";
    EXPECT_EQ(GetArgument(0, text), 4);
    EXPECT_EQ(text, "prog");
    EXPECT_EQ(GetArgument(2, text), 3);
    EXPECT_EQ(text, "two");
    // Past the last argument the length is -1, which tells a missing argument from an empty one,
    // and the old text is cleared.
    EXPECT_EQ(GetArgument(3, text), -1);
    EXPECT_EQ(text, "");
    // The command line is kept between calls, so it is emptied for the tests that follow.
    SetCommandLine({});
}

TEST(HexReals, RoundTrip)
{
    const std::string hex = RealToHex(6.0f);  // 6/4 = 1.5 = 0x3FC00000
    EXPECT_EQ(hex, "3FC00000");
    // Starts at a value that is neither success nor failure, so the 0 below must come from the
    // call.
    int status = 1;
    EXPECT_EQ(HexToReal(hex, status), 6.0f);
    EXPECT_EQ(status, 0);
    HexToReal("3FC0Z000", status);
    EXPECT_EQ(status, -1);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// ---- inputs must be regular files ----

struct InputCase {
    const char* name;
    const char* path;   // relative to the test directory, or absolute
    int status;         // 0, ENOENT, EISDIR or kNotRegularFile
};

// Prepares one entry of each kind that a name can lead to: a file, links to a file and to a
// device, a folder and a pipe. Each case then opens one of them by name.
class InputKind : public InDirectory, public testing::WithParamInterface<InputCase> {
protected:
    void SetUp() override
    {
        InDirectory::SetUp();
        dir_.Write("data.txt", "1 2 3\n");
        fs::create_symlink("data.txt", dir_ / "link.txt");
        fs::create_symlink("/dev/zero", dir_ / "zero.txt");
        fs::create_directory(dir_ / "folder.txt");
        // The owner may read and write the pipe, so its refusal comes from its kind and not from
        // its permissions.
        ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
    }
};

TEST_P(InputKind, OnlyRegularFilesAreOpenedForReading)
{
    const InputCase& c = GetParam();
    // A FIFO with no writer would hold an open for ever; /dev/zero would fill the memory.
    EXPECT_EQ(OpenRead(11, c.path, ""), c.status);
    // Only a successful open may leave the unit in use.
    EXPECT_EQ(IsUnitOpen(11), c.status == 0);
    EXPECT_EQ(OpenDirectOld(12, c.path), c.status);
    EXPECT_EQ(IsNoSuchFile(OpenRead(13, c.path, "")), c.status == ENOENT);
    // The same status is expected from all three ways of reading: by line, by direct record and as
    // a whole file.
    WholeFile whole;
    EXPECT_EQ(whole.Load(c.path), c.status);
    if (c.status == 0) {
        EXPECT_EQ(whole.Text(), "1 2 3\n");
    }
    CloseUnit(11);
    CloseUnit(12);
    CloseUnit(13);
}

// Links are judged by what they lead to, so the link to data.txt opens and the one to /dev/zero
// does not. A path that goes through a file as if it were a folder is reported as ENOENT, like any
// other missing file.
INSTANTIATE_TEST_SUITE_P(Cases, InputKind,
                         testing::Values(InputCase{"RegularFile", "data.txt", 0},
                                         InputCase{"LinkToARegularFile", "link.txt", 0},
                                         InputCase{"OtherLetterCase", "DATA.TXT", 0},
                                         InputCase{"Missing", "missing.txt", ENOENT},
                                         InputCase{"MissingFolder", "nowhere/data.txt", ENOENT},
                                         InputCase{"UnderAFile", "data.txt/data.txt", ENOENT},
                                         InputCase{"Folder", "folder.txt", EISDIR},
                                         InputCase{"Fifo", "pipe.txt", kNotRegularFile},
                                         InputCase{"DeviceThroughALink", "zero.txt", kNotRegularFile},
                                         InputCase{"Device", "/dev/zero", kNotRegularFile}),
                         [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// A whole file read into storage kept from a longer one shows only its own text, is found
// under another letter case as a unit finds it, and counts as an input of the program.
TEST_F(InDirectory, AWholeFileInKeptStorageIsOnlyItsOwnText)
{
    const std::string longer(100000, 'x');
    dir_.Write("long.txt", longer);
    dir_.Write("Short.txt", "ab\r\n");
    dir_.Write("empty.txt", "");
    WholeFile whole;
    ASSERT_EQ(whole.Load("long.txt"), 0);
    EXPECT_EQ(whole.Text(), longer);
    // Loads 4 bytes after 100000, so text left over from the longer file would show. The line end
    // is kept as it is in the file, unlike in reading by line.
    ASSERT_EQ(whole.Load("short.txt"), 0);
    EXPECT_EQ(whole.Text(), "ab\r\n");
    // The path is the name found on disk, not the one asked for.
    EXPECT_EQ(whole.Path(), "Short.txt");
    EXPECT_TRUE(IsProgramInput("Short.txt"));
    ASSERT_EQ(whole.Load("empty.txt"), 0);
    EXPECT_EQ(whole.Text(), "");
    EXPECT_EQ(whole.Load("none.txt"), ENOENT);
    // A failed load leaves no text, so a caller cannot mistake the previous file for this one.
    EXPECT_EQ(whole.Text(), "");
    ASSERT_EQ(whole.Load("long.txt"), 0);
    EXPECT_EQ(whole.Text(), longer);
    EXPECT_EQ(OpenWrite(11, "long.txt", ""), kReplacesInput);
}

// ---- outputs are put in place at a successful close ----

TEST_F(InDirectory, AnOutputTakesItsNameOnlyWhenClosed)
{
    dir_.Write("out.txt", "previous\n");
    ASSERT_EQ(OpenWrite(11, "out", ".txt"), 0);
    WriteLine(11, "new");
    ASSERT_TRUE(FlushUnit(11));
    // Even flushed text is not visible under the final name, so whoever reads the file meanwhile
    // sees the complete old version.
    EXPECT_EQ(dir_.Read("out.txt"), "previous\n");
    // The unfinished output does not show up in the directory under another name either.
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"out.txt"});
    EXPECT_TRUE(CloseUnit(11));
    EXPECT_EQ(dir_.Read("out.txt"), "new\n");
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"out.txt"});
}

TEST_F(InDirectory, AGivenUpOutputLeavesThePreviousFile)
{
    dir_.Write("kept.txt", "previous\n");
    ASSERT_EQ(OpenWrite(11, "kept", ".txt"), 0);
    ASSERT_EQ(OpenWrite(12, "new", ".txt"), 0);
    WriteLine(11, "lost");
    WriteLine(12, "lost");
    // The second argument gives the output up; the call after it does the same for the outputs
    // still open, here unit 12.
    CloseUnit(11, true);
    DiscardOpenOutputs();
    EXPECT_EQ(dir_.Read("kept.txt"), "previous\n");
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"kept.txt"});
}

TEST_F(InDirectory, ANewOutputHasThePermissionsOfAPlainCreate)
{
    // A plain create asks for 0666, and the mask 027 takes away group write and everything for
    // others, which leaves 0640. The mask belongs to the whole process, so it is put back before
    // the checks.
    const mode_t mask = ::umask(027);
    ASSERT_EQ(OpenWrite(11, "new", ".txt"), 0);
    CloseUnit(11);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir_ / "new.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(InDirectory, AnOutputReadBackBeforeItIsClosedIsStillPutInPlace)
{
    ASSERT_EQ(OpenWrite(11, "table", ".txt"), 0);
    WriteFormatted(11, "(I3)", 42);
    // Reading from a unit opened for output must not turn it into an input whose text is dropped
    // at the close.
    RewindUnit(11);
    int n = 0;
    ASSERT_EQ(ReadFree(11, n), 0);
    EXPECT_EQ(n, 42);
    CloseUnit(11);
    EXPECT_EQ(dir_.Read("table.txt"), " 42\n");
}

TEST_F(InDirectory, OutputsToADeviceAreWrittenInPlace)
{
    fs::create_symlink("/dev/null", dir_ / "null.txt");
    ASSERT_EQ(OpenWrite(11, "null", ".txt"), 0);
    WriteLine(11, "gone");
    EXPECT_TRUE(CloseUnit(11));
    // Putting a finished file in place under this name would have replaced the link by a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(dir_ / "null.txt"));
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"null.txt"});
}

struct FailingOutputCase {
    const char* name;
    int lines;          // written before the end
    const char* end;    // "close", "flush", "all", "message"
    const char* message;
};

class FailingOutput : public InDirectory, public testing::WithParamInterface<FailingOutputCase> {};

TEST_P(FailingOutput, EndsTheProgramWithItsMessage)
{
    const FailingOutputCase& c = GetParam();
    // Every write to /dev/full fails as on a full disk, but buffered text reaches it late, so the
    // error can appear at different points.
    fs::create_symlink("/dev/full", dir_ / "full.txt");
    const std::string end = c.end;
    const StopResult stop = CaptureStop(dir_, [&] {
        ASSERT_EQ(OpenWrite(21, "full", ".txt"), 0);
        // With its line end each line has 20 bytes, so 100000 lines make 2000000 bytes, far more
        // than one line that can wait in a buffer. That case ends with "none", which matches no
        // branch below, so the stop must come from this loop.
        for (int i = 0; i < c.lines; ++i) WriteLine(21, "line of a full disk");
        if (end == "close") CloseUnit(21);
        else if (end == "flush") FlushUnit(21);
        else if (end == "all") CloseAllUnits();
        else if (end == "message") CloseOutput(21, "The table could not be stored");
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, std::string(" ") + c.message + "\n");
    // The failed unit is given up, so TearDown does not run into the same error again.
    EXPECT_FALSE(IsUnitOpen(21));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingOutput,
    testing::Values(FailingOutputCase{"AtTheClose", 1, "close", "Error writing file full.txt"},
                    FailingOutputCase{"AtAFlush", 1, "flush", "Error writing file full.txt"},
                    FailingOutputCase{"AtTheEndOfTheRun", 1, "all", "Error writing file full.txt"},
                    FailingOutputCase{"WhileWriting", 100000, "none", "Error writing file full.txt"},
                    FailingOutputCase{"WithTheProgramsOwnMessage", 1, "message", "The table could not be stored"}),
    [](const testing::TestParamInfo<FailingOutputCase>& info) { return std::string(info.param.name); });

TEST_F(InDirectory, AFailedDirectWriteEndsTheProgram)
{
    fs::create_symlink("/dev/full", dir_ / "full.raw");
    const StopResult stop = CaptureStop(dir_, [&] {
        ASSERT_EQ(OpenDirectNew(30, "full.raw"), 0);
        std::vector<char> record(512, 'r');
        // No close follows inside the captured code, so the failure has to be noticed by the write
        // itself.
        WriteDirect(30, 1, record.data(), record.size());
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " Error writing file full.raw\n");
}

// ---- opening an output or stopping ----

struct OpenOutputCase {
    const char* name;
    const char* answer;
    const char* extension;
    const char* screen;  // empty: the output opens
};

class OpenOutputStop : public InDirectory, public testing::WithParamInterface<OpenOutputCase> {};

TEST_P(OpenOutputStop, OpensOnAFreeUnitOrStopsNamingTheFile)
{
    const OpenOutputCase& c = GetParam();
    dir_.Write("model.cfg", "keep me\n");
    // Unit 11 stays open on purpose: the output then has to take 12.
    ASSERT_EQ(OpenRead(11, "model", ".cfg"), 0);
    int unit = -1;
    const StopResult stop = CaptureStop(dir_, [&] {
        // OpenOutput does not return when it fails, so the write and the close below are reached
        // only with a valid unit.
        unit = OpenOutput(c.answer, c.extension);
        WriteLine(unit, "new");
        CloseUnit(unit);
    });
    EXPECT_EQ(stop.output, c.screen);
    EXPECT_EQ(dir_.Read("model.cfg"), "keep me\n");
    if (std::string(c.screen).empty()) {
        EXPECT_FALSE(stop.stopped);
        EXPECT_EQ(unit, 12);  // the lowest unit above 10 that was free
        EXPECT_EQ(dir_.Read("result.grs"), "new\n");
    } else {
        EXPECT_TRUE(stop.stopped);
        EXPECT_EQ(stop.status, 1);
        // A stop must not leave an empty result behind.
        EXPECT_FALSE(fs::exists(dir_ / "result.grs"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenOutputStop,
    testing::Values(OpenOutputCase{"Opens", "result", ".grs", ""},
                    OpenOutputCase{"NoSuchFolder", "nowhere/result", ".grs",
                                   " Cannot open output file nowhere/result.grs\n"},
                    OpenOutputCase{"AnInputOfTheRun", "model.cfg", ".grs",
                                   " Output file model.cfg is an input of this run: it is not replaced\n"
                                   " Cannot open output file model.cfg\n"},
                    OpenOutputCase{"NoName", "  ", ".grs",
                                   " No name was given for the output file\n Cannot open output file .grs\n"}),
    [](const testing::TestParamInfo<OpenOutputCase>& info) { return std::string(info.param.name); });

// An output opened before the inputs are read (a set's results, then its configurations) may
// bear the name of one of them: it is refused when it is put in place.
struct LaterInputCase {
    const char* name;
    const char* end;  // "close": the program closes the output; "all": the normal end does
};

class OutputBecomesAnInput : public InDirectory, public testing::WithParamInterface<LaterInputCase> {};

TEST_P(OutputBecomesAnInput, IsRefusedAndTheInputKept)
{
    dir_.Write("model.cfg", "keep me\n");
    const std::string end = GetParam().end;
    const StopResult stop = CaptureStop(dir_, [&] {
        // Opened before the output that will be refused, so it would be the first one put in place
        // if the normal end handled its units one by one.
        const int other = OpenOutput("other", ".txt");
        WriteLine(other, "other output");
        const int unit = OpenOutput("model", ".cfg");
        WriteLine(unit, "results");
        // Makes model.cfg an input while an output of that name is already pending. The earlier
        // open could not know this, so the check is repeated when the output is put in place.
        ASSERT_EQ(OpenRead(30, "model", ".cfg"), 0);
        CloseUnit(30);
        if (end == "close") CloseUnit(unit);
        else CloseAllUnits();
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, " Output file model.cfg is an input of this run: it is not replaced\n");
    EXPECT_EQ(dir_.Read("model.cfg"), "keep me\n");
    // At the normal end no other output is put in place before the refusal.
    if (end == "all") {
        EXPECT_FALSE(fs::exists(dir_ / "other.txt"));
    }
    // Drops what the stop left open; otherwise CloseAllUnits in TearDown could meet the refused
    // output again and stop the test program.
    DiscardOpenOutputs();
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputBecomesAnInput,
                         testing::Values(LaterInputCase{"WhenClosed", "close"}, LaterInputCase{"AtTheNormalEnd", "all"}),
                         [](const testing::TestParamInfo<LaterInputCase>& info) { return std::string(info.param.name); });

TEST_F(InDirectory, AnEditorStillSavesOverTheInputItReadWhole)
{
    dir_.Write("model.cfg", "old\n");
    ASSERT_EQ(OpenRead(11, "model", ".cfg"), 0);
    CloseUnit(11);
    // The last argument names the one input that may be replaced. With OpenWrite the same name
    // would be refused, as model.cfg was read just before.
    ASSERT_EQ(OpenWriteOver(12, "model", ".cfg", "model.cfg"), 0);
    WriteLine(12, "edited");
    EXPECT_TRUE(CloseUnit(12));
    EXPECT_EQ(dir_.Read("model.cfg"), "edited\n");
}

// ---- names of outputs ----

struct NoNameCase {
    const char* name;
    const char* answer;
};

class NoOutputName : public InDirectory, public testing::WithParamInterface<NoNameCase> {};

TEST_P(NoOutputName, IsRefusedWithAMessage)
{
    ASSERT_EQ(OpenUnit(6, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    EXPECT_EQ(OpenWrite(11, GetParam().answer, ".grs"), kNoOutputName);
    CloseUnit(6);
    EXPECT_FALSE(IsUnitOpen(11));
    EXPECT_EQ(dir_.Read("screen.txt"), " No name was given for the output file\n");
    // The screen file is the only entry, so no file was created from a bare extension or in place
    // of the missing name.
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"screen.txt"});
}

// A name needs something besides its folder and its extension. The folder "sub" does not exist,
// yet the answer is reported as having no name and not as a failed open.
INSTANTIATE_TEST_SUITE_P(Cases, NoOutputName,
                         testing::Values(NoNameCase{"Empty", ""}, NoNameCase{"Blanks", "    "},
                                         NoNameCase{"OnlyAnExtension", ".grs"},
                                         NoNameCase{"OnlyAFolder", "sub/"},
                                         NoNameCase{"OnlyAFolderWithABackslash", "sub\\"}),
                         [](const testing::TestParamInfo<NoNameCase>& info) { return std::string(info.param.name); });

struct OutputNameCase {
    const char* name;
    const char* answer;
    const char* extension;
    const char* expected;
};

class SharedBaseName : public testing::TestWithParam<OutputNameCase> {};

// Several outputs can share one typed name, so here a typed extension is replaced.
// NameWithExtension differs: it would keep "out.mm" and give every output the same file.
TEST_P(SharedBaseName, EachOutputGetsItsOwnExtension)
{
    EXPECT_EQ(OutputName(GetParam().answer, GetParam().extension), GetParam().expected);
}

// Comment, tabs and outer blanks go first, then the last extension if its dot comes after the last
// separator. So "run.v2.mm" becomes "run.v2.gg", and "data.old/out" loses nothing. A blank answer
// yields the bare extension, a form that OpenWrite refuses as no name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedBaseName,
    testing::Values(OutputNameCase{"PlainBase", "out", ".gg", "out.gg"},
                    OutputNameCase{"TypedExtensionReplaced", "out.mm", ".gg", "out.gg"},
                    OutputNameCase{"TypedExtensionKeptForItsOwnOutput", "out.mm", ".mm", "out.mm"},
                    OutputNameCase{"OnlyTheLastExtension", "run.v2.mm", ".gg", "run.v2.gg"},
                    OutputNameCase{"DotInAFolderName", "data.old/out", ".gg", "data.old/out.gg"},
                    OutputNameCase{"DotInAFolderNameWithABackslash", "data.old\\out", ".gg", "data.old\\out.gg"},
                    OutputNameCase{"TrailingDot", "out.", ".gg", "out.gg"},
                    OutputNameCase{"Comment", "out.mm   ! the results", ".gg", "out.gg"},
                    OutputNameCase{"BlanksAndTab", "  out \t ", ".gg", "out.gg"},
                    OutputNameCase{"Blank", "   ", ".gg", ".gg"}),
    [](const testing::TestParamInfo<OutputNameCase>& info) { return std::string(info.param.name); });

// ---- the display name of a unit ----

TEST(UnitFileName, AChannelIsNamedByAFixedLabelOfSixteenCharactersAndItsNumber)
{
    const std::string name = UnitFileName("#42");
    // The label takes 16 characters and the two digits after the "#" follow, which makes 18.
    ASSERT_EQ(name.size(), 18u);
    EXPECT_EQ(name.substr(16), "42");
    const std::string label = name.substr(0, 16);
    EXPECT_EQ(label.back(), ' ');
    EXPECT_EQ(std::count(label.begin(), label.end(), ' '), 2) << label;  // two words and a blank
    EXPECT_NE(label.front(), ' ');
}

}  // namespace
