#pragma once
// Shell scripts that drive CellScope on a private X server: the program reads its keyboard
// from a FIFO (descriptor 3 of the script) and writes its screen to the file "screen"; its
// window is found by its title; EXIT ends it and its exit status goes to the file "status".
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

#include <cmath>
#include <cstdlib>
#include <string>

// The start: CellScope running on the FIFO; "drive.log" says so when no window appeared.
inline std::string DriveStart(const std::string& program)
{
    return "set -u\n"
           "mkfifo keys\n"
           "'" + program + "' < keys > screen 2>&1 &\n"
           "program=$!\n"
           "exec 3> keys\n"
           "window=$(timeout 10 xdotool search --sync --name \"^CellScope $program\" | head -n 1)\n"
           "[ -n \"$window\" ] || echo 'no CellScope window' > drive.log\n";
}

// The end: EXIT, then the program's status once it has ended (killed after ten seconds).
inline std::string DriveEnd()
{
    return "echo EXIT >&3\n"
           "exec 3>&-\n"
           "for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.2; done\n"
           "kill $program 2>/dev/null\n"
           "wait $program\n"
           "echo $? > status\n";
}

// Runs the directory's drive.sh with CellScope's window device on a private X server; the
// status of the shell.
inline int RunDriveScript(const TempDirectory& dir)
{
    return RunOnXServer("cd '" + dir.path().string() + "' && HVZPBATCH=TRUE PGPLOT_DEV=/W9 bash drive.sh");
}

// The window pixel of plot x or y for plot limits low..high: the window is the 800 x 600 view
// surface with a margin of 20 pixels, (20 + 800 fx, 620 - 600 fy) for view-surface fractions
// fx, fy, and the frame covers 0.1..0.9 of the surface.
inline int WindowPixelX(double x, double low, double high)
{
    return static_cast<int>(std::lround(20 + 800 * (0.1 + 0.8 * (x - low) / (high - low))));
}
inline int WindowPixelY(double y, double low, double high)
{
    return static_cast<int>(std::lround(620 - 600 * (0.1 + 0.8 * (y - low) / (high - low))));
}
