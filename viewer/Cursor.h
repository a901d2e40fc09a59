#pragma once
// CellScope's measuring cursor: with CURSOR on, a finished plot arms it, and each left click
// in the graphics window prints the clicked position and its distance from the previous
// click, while the prompt stays usable.
#include "viewer/Scene.h"

#include <string>

struct CursorState {
    bool armed = false;
    float scale = 1;                // applied to printed coordinates and distances
    float previousX = 0, previousY = 0;
};
CursorState& TheCursor();

// The factor of a plot: 1 for the curve plots; for scale 2 (the 3-D plots) the factor that
// takes lengths on the projection plane back to the plane of the scene centre,
// (eye z - zScreen) / eye z.
float CursorScale(const Scene& scene, float scale);

// Arms the cursor after a finished plot; the previous click becomes (0, 0).
void EnableCursorClicks(const Scene& scene, float scale);

// The record of a click at (x, y) in plot coordinates: "x = ... y = ... d = ..." (each
// number in 10 columns with 5 decimals, scaled), from column 2. The click becomes the
// previous one.
std::string CursorRecord(CursorState& state, float x, float y);

// A left click read from the screen: the record is written after a line end, followed by the
// prompt " > " so that typing continues on the prompt line.
void CursorClick(const Scene& scene, float x, float y);

// The modal loop: left clicks (keys A or L) print records, right clicks (X or R) end it.
void CursorLoop(const Scene& scene, float scale);

// The prompt's wait with the cursor armed on an interactive screen: the cursor is read on
// this thread (each left click prints its record and the prompt again) until a line of
// input is ready, when a watcher thread wakes the read with a Ctrl+A key sent to the
// window titled "CellScope <pid>". Returns at once when input is already buffered, the
// cursor is not armed or the screen has no cursor.
void WaitForCursorClicks(const Scene& scene);
