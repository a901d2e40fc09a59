/*
 * Turns cursor picks into screen lines giving scaled coordinates and the distance from the
 * previous pick. CursorLoop reads picks itself until told to quit, while CursorClick reports one
 * pick handed to it. Both format through CursorRecord, but CursorClick uses the shared state that
 * EnableCursorClicks sets up.
 */
#include "viewer/Cursor.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"

#include <cmath>

CursorState& TheCursor()
{
    static CursorState state;
    return state;
}

float CursorScale(const Scene& scene, float scale)
{
    // Exactly 2 selects a perspective factor instead of a plain multiplier: eye z 10 and zScreen 2
    // give 0.8. The zero test avoids a division by zero.
    if (scale == 2.0f && scene.eye[2] != 0) return (scene.eye[2] - scene.zScreen) / scene.eye[2];
    return scale;
}

void EnableCursorClicks(const Scene& scene, float scale)
{
    CursorState& state = TheCursor();
    state.scale = CursorScale(scene, scale);
    state.previousX = state.previousY = 0;
    state.armed = true;
}

std::string CursorRecord(CursorState& state, float x, float y)
{
    // Measured in unscaled units, so it must come before the previous point is overwritten; the
    // first pick after a reset measures from the origin.
    const float d = std::sqrt((x - state.previousX) * (x - state.previousX) + (y - state.previousY) * (y - state.previousY));
    state.previousX = x;
    state.previousY = y;
    return FormatToString("(1X,A,F10.5,A,F10.5,A,F10.5)", "x = ", x * state.scale, " y = ", y * state.scale, " d = ",
                          d * state.scale);
}

void CursorClick(const Scene& scene, float x, float y)
{
    (void)scene;
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, CursorRecord(TheCursor(), x, y));
    WriteText(kScreenUnit, " > ");
    FlushUnit(kScreenUnit);
}

void CursorLoop(const Scene& scene, float scale)
{
    // A local state keeps these picks from moving the shared previous point.
    CursorState state;
    state.scale = CursorScale(scene, scale);
    SceneMessage("Left-click to get co-ordinates and distance between points");
    SceneMessage("Right-click to quit");
    Graphics& graphics = CurrentGraphics();
    float x = 0, y = 0;
    while (true) {
        graphics.SetColourIndex(scene.foregroundIndex);
        const CursorRead read = graphics.Cursor(x, y);
        // A device without a cursor ends the loop (it would answer for ever).
        if (!read.ok) return;
        // Kept for ignored keys too, as the next read starts here.
        x = read.x;
        y = read.y;
        const char key = read.key;
        if (key == 'L' || key == 'A') WriteLine(kScreenUnit, CursorRecord(state, x, y));
        else if (key == 'X' || key == 'R') return;
    }
}
