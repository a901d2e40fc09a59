#pragma once
// Whole runs of the viewers on a private X server with their hardcopy pass, and checks of the
// pictures they leave: frames where the viewports put them and the horizontal lines of
// constant spectra on the rows and columns the windows give. Device units are pixels
// (800 x 600); a view-surface fraction f lies at column 800 f and row 600 (1 - f).
#include "Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

struct HardcopyDevice {
    const char* label;
    const char* device;  // as typed at the device question
    const char* file;    // the file it writes
};
inline const HardcopyDevice kPngCopy{"Png", "copy.png/png", "copy.png"};
inline const HardcopyDevice kPostScriptCopy{"PostScript", "copy.ps/CPS", "copy.ps"};

inline int PictureColumn(double f) { return static_cast<int>(std::lround(800 * f)); }
inline int PictureRow(double f) { return static_cast<int>(std::lround(600 * (1 - f))); }

struct PanelPlace {
    WindowLimits viewport;  // fractions of the view surface
    WindowLimits window;    // world coordinates
    int Column(float x) const
    {
        return PictureColumn(viewport.x1 + (x - window.x1) / (window.x2 - window.x1) * (viewport.x2 - viewport.x1));
    }
    int Row(float y) const
    {
        return PictureRow(viewport.y1 + (y - window.y1) / (window.y2 - window.y1) * (viewport.y2 - viewport.y1));
    }
};

// The run's screen and status; `beforeCopyText`, when given, is waited for on the screen and
// the picture file is then copied to first.<file> before the rest of the answers are typed.
struct ViewerRun {
    int status = -1;
    std::string screen;
};
inline ViewerRun RunViewerOnXServer(const TempDirectory& dir, const std::string& program, const std::string& answers,
                                    const std::string& beforeCopyText = "", const std::string& file = "",
                                    const std::string& rest = "")
{
    dir.Write("answers", answers);
    dir.Write("rest", rest);
    std::string feed = "cat answers";
    if (!beforeCopyText.empty())
        feed = "( cat answers; i=0; while ! grep -q '" + beforeCopyText +
               "' screen 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; cp '" + file + "' 'first." +
               file + "'; cat rest )";
    const std::string command = "cd '" + dir.path().string() + "' && " + feed +
                                " | HVZPBATCH=TRUE PGPLOT_DEV=/xw HVZP_FORMAT=TEXT '" + HVZP_BIN_DIR + "/" + program +
                                "' > screen 2>&1";
    ViewerRun run;
    const int status = RunOnXServer(command);
    run.screen = dir.Read("screen");
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// A PNG file read as it is, a PostScript file rendered by ghostscript at one pixel per device
// unit.
inline bool ReadHardcopy(const TempDirectory& dir, const std::string& file, Picture& picture)
{
    std::string png = (dir / file).string();
    if (file.ends_with(".ps")) {
        png = (dir / (file + ".png")).string();
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r94.1176 -sOutputFile='" + png +
                                    "' '" + (dir / file).string() + "'";
        if (std::system(command.c_str()) != 0) return false;
    }
    return ReadPicture(png, picture);
}

// The frame of the viewport: dark along nearly all of its four edges.
inline void ExpectFrame(const Picture& picture, const PanelPlace& panel, const std::string& what)
{
    const WindowLimits& v = panel.viewport;
    int dark = 0, checked = 0;
    for (int y = PictureRow(v.y2) + 3; y <= PictureRow(v.y1) - 3; ++y, ++checked)
        dark += picture.DarkNear(PictureColumn(v.x1), y, 1) && picture.DarkNear(PictureColumn(v.x2), y, 1);
    for (int x = PictureColumn(v.x1) + 3; x <= PictureColumn(v.x2) - 3; ++x, ++checked)
        dark += picture.DarkNear(x, PictureRow(v.y1), 1) && picture.DarkNear(x, PictureRow(v.y2), 1);
    EXPECT_GE(dark, checked * 99 / 100) << "frame of " << what;
}

// The horizontal line y from x1 to x2: dark on its row over the whole range and, unless it
// runs into the frame, its right end within 2 pixels of the column the window gives.
inline void ExpectHorizontalLine(const Picture& picture, const PanelPlace& panel, float y, float x1, float x2,
                                 const std::string& what, bool checkEnd = true)
{
    const int row = panel.Row(y);
    const int from = panel.Column(x1), to = panel.Column(x2);
    int dark = 0;
    for (int x = from + 3; x <= to - 3; ++x) dark += picture.DarkNear(x, row, 1);
    EXPECT_EQ(dark, to - from - 5) << what << " at row " << row;
    if (!checkEnd) return;
    int end = to + 8;
    auto darkInColumn = [&](int x) {
        return picture.Dark(x, row - 1) || picture.Dark(x, row) || picture.Dark(x, row + 1);
    };
    while (end > to - 8 && !darkInColumn(end)) --end;
    EXPECT_LE(std::abs(end - to), 2) << what << ": right end at column " << end << ", expected " << to;
}

// Nothing drawn on the row of y between x1 and x2 (away from the frame and the panel's name).
inline void ExpectNoLine(const Picture& picture, const PanelPlace& panel, float y, float x1, float x2,
                         const std::string& what)
{
    const int row = panel.Row(y);
    int dark = 0;
    for (int x = panel.Column(x1) + 3; x <= panel.Column(x2) - 3; ++x) dark += picture.Dark(x, row);
    EXPECT_EQ(dark, 0) << what << " at row " << row;
}
