// The error stop and the run header, observed in-process: the screen and keyboard units
// are pointed at files, and the end of the program is the ProgramEnd it throws.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a keyboard file of two known lines and an empty screen file in its own
// directory, so whatever the library prompts, reads or prints can be compared as text.
class ScreenToFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir_.Write("keys.txt", "first line\nsecond line\n");
        ASSERT_EQ(OpenUnit(kKeyboardUnit, (dir_ / "keys.txt").string(), OpenMode::ReadOld), 0);
        ASSERT_EQ(OpenUnit(kScreenUnit, (dir_ / "screen.txt").string(), OpenMode::WriteReplace), 0);
    }
    void TearDown() override
    {
        // The settings are shared by the whole process. Without this reset the log unit set in one
        // test would carry over into the next.
        Settings() = LibrarySettings{};
        CloseAllUnits();
    }
    std::string Screen()
    {
        // Closing first puts all written text into the file before it is read. The screen unit is
        // then gone, so a test calls this once, at its end.
        CloseUnit(kScreenUnit);
        return dir_.Read("screen.txt");
    }
    TempDirectory dir_;
};

TEST_F(ScreenToFile, ErrorStopWritesTheMessageWaitsForOneLineAndEnds)
{
    int status = -1;
    try {
        // The padding blanks at the end of the message must not reach the screen.
        ErrorStop("Error reading configurations      ");
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Screen(), " Error reading configurations\n Press ENTER to exit\n");
    std::string next;
    ASSERT_EQ(ReadLine(kKeyboardUnit, next), 0);
    EXPECT_EQ(next, "second line");  // exactly one line was taken
}

TEST_F(ScreenToFile, ErrorStopWithASeparateLogWritesThereInstead)
{
    ASSERT_EQ(OpenUnit(40, (dir_ / "run.log").string(), OpenMode::WriteReplace), 0);
    // With a log apart from the screen, the message goes to both and the ENTER prompt is left out.
    Settings().logUnit = 40;
    EXPECT_THROW(ErrorStop("Bad value"), ProgramEnd);
    CloseUnit(40);
    EXPECT_EQ(Screen(), " Bad value\n");
    EXPECT_EQ(dir_.Read("run.log"), " Bad value\n");
}

TEST_F(ScreenToFile, ExitIf)
{
    EXPECT_NO_THROW(ExitIf(false));
    try {
        ExitIf(true);
        FAIL() << "ExitIf(true) returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 10);
    }
}

TEST_F(ScreenToFile, RunHeader)
{
    // The second argument is a length: the first 15 characters are "run.cfg sample.", so the rest
    // is not printed.
    WriteRunHeader("run.cfg sample.par and more", 15);
    EXPECT_EQ(Screen(),
              "\n =========================\n HVZP Programs Unknown\n =========================\n\n"
              " Using files : run.cfg sample.\n");
}

}  // namespace
