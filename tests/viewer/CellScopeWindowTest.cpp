// CellScope on a private X server: its window carries the program's name and process id,
// so that it can be told from the windows of other programs and found by its title.
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopeWindowDrive.h"

#include <gtest/gtest.h>

namespace {

// The program reads its commands from a pipe held open until the window has been found.
std::string DriveScript(const std::string& program)
{
    return DriveStart(program) +
           "[ -z \"$window\" ] || xdotool getwindowname \"$window\" > title\n"
           "echo \"$program\" > pid\n"
           "echo LEGEND >&3\n" +
           DriveEnd();
}

TEST(CellScopeOnAnXServer, TheWindowIsTitledWithTheProgramAndItsProcess)
{
    TempDirectory dir;
    dir.Write("drive.sh", DriveScript(std::string(HVZP_BIN_DIR) + "/CellScope"));
    ASSERT_EQ(RunDriveScript(dir), 0);
    ASSERT_FALSE(dir.Exists("drive.log")) << dir.Read("drive.log") << dir.Read("screen");
    const std::string pid = dir.Read("pid").substr(0, dir.Read("pid").size() - 1);
    EXPECT_EQ(dir.Read("title").rfind("CellScope " + pid, 0), 0u) << dir.Read("title");
    EXPECT_EQ(dir.Read("status"), "0\n") << dir.Read("screen");
    const std::string screen = dir.Read("screen");
    EXPECT_NE(screen.find(" Legend is ON\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EXIT CellScope"), std::string::npos) << screen;
}

}  // namespace
