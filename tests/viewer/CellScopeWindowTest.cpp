// CellScope on a private X server: its window carries the program's name and process id,
// so that it can be told from the windows of other programs and found by its title.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The program reads its commands from a pipe held open until the window has been found.
std::string DriveScript(const std::string& program)
{
    return "set -u\n"
           "mkfifo keys\n"
           "'" + program + "' < keys > screen 2>&1 &\n"
           "program=$!\n"
           "exec 3> keys\n"
           "window=$(timeout 10 xdotool search --sync --name \"^CellScope $program\" | head -n 1)\n"
           "if [ -n \"$window\" ]; then\n"
           "  xdotool getwindowname \"$window\" > title\n"
           "else\n"
           "  echo 'no CellScope window' > drive.log\n"
           "fi\n"
           "echo \"$program\" > pid\n"
           "echo LEGEND >&3\n"
           "echo EXIT >&3\n"
           "exec 3>&-\n"
           "for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.2; done\n"
           "kill $program 2>/dev/null\n"
           "wait $program\n"
           "echo $? > status\n";
}

TEST(CellScopeOnAnXServer, TheWindowIsTitledWithTheProgramAndItsProcess)
{
    TempDirectory dir;
    dir.Write("drive.sh", DriveScript(std::string(HVZP_BIN_DIR) + "/CellScope"));
    const std::string command = "cd '" + dir.path().string() + "' && HVZPBATCH=TRUE PGPLOT_DEV=/W9 '" +
                                HVZP_SOURCE_DIR + "/tests/support/with-x-server' bash drive.sh";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_FALSE(dir.Exists("drive.log")) << dir.Read("drive.log") << dir.Read("screen");
    const std::string pid = dir.Read("pid").substr(0, dir.Read("pid").size() - 1);
    EXPECT_EQ(dir.Read("title").rfind("CellScope " + pid, 0), 0u) << dir.Read("title");
    EXPECT_EQ(dir.Read("status"), "0\n") << dir.Read("screen");
    const std::string screen = dir.Read("screen");
    EXPECT_NE(screen.find(" Legend is ON\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EXIT CellScope"), std::string::npos) << screen;
}

}  // namespace
