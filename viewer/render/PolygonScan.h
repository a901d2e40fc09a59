#pragma once
// The scan shared by the polygon fill and the density slice: a convex polygon, projected onto
// the window, is walked along both sides from its lowest vertex (or its leftmost, when it is
// scanned by columns) and each pixel inside is handed to the caller's pixel routine.
#include "viewer/render/FrameBuffer.h"

#include <algorithm>
#include <cmath>

namespace polygon_scan {

// A pixel position (in steps from the window's first pixel) rounded downwards. Rounding
// towards zero would lose the first row or column of polygons that start left of or below
// the window; far-off positions are held to a range an int can take.
inline int FloorSteps(double steps)
{
    if (!(steps > -1e9)) return -1'000'000'000;
    if (steps > 1e9) return 1'000'000'000;
    return static_cast<int>(std::floor(steps));
}

}  // namespace polygon_scan

// Fills the convex polygon xs, ys (window coordinates, n vertices in order): by rows when it is
// wider than tall, otherwise by columns, at most `bandLimit` bands between vertices. For each
// pixel inside the window, plot(index, x, y) gets its depth-plane index (from 0) and the window
// point of its scan position. Each span covers the pixels beyond the first boundary crossing
// and at or before the second. With rowsOnly every polygon is scanned by rows: polygons that
// share an edge then share each pixel on it exactly once (an edge is always walked from its
// lower end), where a row-scanned and a column-scanned polygon would both leave it out.
template <class Plot>
void ScanConvexPolygon(const float* xs, const float* ys, int n, int bandLimit, Plot&& plot, bool rowsOnly = false)
{
    using polygon_scan::FloorSteps;
    const RendererState& state = Renderer();
    const ViewportState& view = state.viewport;
    const int w = state.width, h = state.height;

    float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    int iX = 0, iY = 0;
    for (int i = 1; i < n; ++i) {
        if (xs[i] < minX) minX = xs[i], iX = i;
        if (ys[i] < minY) minY = ys[i], iY = i;
        maxX = std::max(maxX, xs[i]);
        maxY = std::max(maxY, ys[i]);
    }
    if (minX >= view.X2 || maxX <= view.X1 || minY >= view.Y2 || maxY <= view.Y1) return;

    const double sx = (w - 1) / (double(view.X2) - view.X1);
    const double sy = (h - 1) / (double(view.Y2) - view.Y1);
    // Scan lines cross the polygon's shorter extent; "line" is the coordinate they step in,
    // "span" the one along them.
    const bool byRows = rowsOnly || maxX - minX > maxY - minY;
    const float* line = byRows ? ys : xs;
    const float* span = byRows ? xs : ys;
    const double lineLow = byRows ? view.Y1 : view.X1, lineScale = byRows ? sy : sx;
    const double spanLow = byRows ? view.X1 : view.Y1, spanScale = byRows ? sx : sy;
    const int lineCount = byRows ? h : w, spanCount = byRows ? w : h;
    const int start = byRows ? iY : iX;

    const int firstLine = FloorSteps(((byRows ? minY : minX) - lineLow) * lineScale) + 2;
    const int lastLine = std::min(FloorSteps(((byRows ? maxY : maxX) - lineLow) * lineScale) + 1, lineCount);
    if (firstLine > lastLine) return;
    // The scan line of pixel line k, a little beyond the pixel so that a vertex on a pixel's
    // line is not taken as crossed.
    auto lineAt = [&](int k) { return lineLow + ((k - 1) + 1e-4) / lineScale; };

    struct Walker {
        int step, from, to;
        double slope = 0;
    };
    Walker walkers[2] = {{-1, start, start}, {+1, start, start}};
    int current = firstLine;
    // A walker leaves a vertex once the pixel line itself lies beyond it, the rule by which the
    // first and last lines and the ends of the bands are counted. Stepping by the scan line
    // (a little further on) left a polygon whose vertex lay on or just beyond a pixel line
    // short of that line where a band began there: the line was neither this polygon's nor
    // its neighbour's, a crack along the row through the eye when a grid plane projects onto
    // it. The span of such a line ends at the vertex (below).
    auto beyond = [&](int k, float vertex) { return (vertex - lineLow) * lineScale < k - 1; };
    for (int band = 0; band < bandLimit; ++band) {
        for (Walker& walker : walkers) {
            while (beyond(current, line[walker.to])) {
                walker.from = walker.to;
                walker.to = (walker.to + walker.step + n) % n;
                if (walker.to == start) return;
                double dy = double(line[walker.to]) - line[walker.from];
                if (std::fabs(dy) < 1e-10) dy = 1e-10;
                walker.slope = (double(span[walker.to]) - span[walker.from]) / dy;
            }
        }
        const float lower = std::min(line[walkers[0].to], line[walkers[1].to]);
        const int bandEnd = std::min(FloorSteps((lower - lineLow) * lineScale) + 1, lastLine);
        for (int k = std::max(current, 1); k <= bandEnd; ++k) {
            const double at = lineAt(k);
            // A scan line a little beyond the top of its edge takes the edge's end: a steep
            // edge carried on past its end would throw the span far out.
            const auto edgeAt = [&](const Walker& walker) {
                const double top = std::max(line[walker.to], line[walker.from]);
                return span[walker.from] + (std::min(at, top) - line[walker.from]) * walker.slope;
            };
            const double a = edgeAt(walkers[0]);
            const double b = edgeAt(walkers[1]);
            int ca = std::max(FloorSteps((a - spanLow) * spanScale) + 2, 1);
            int cb = std::min(FloorSteps((b - spanLow) * spanScale) + 1, spanCount);
            int step = 1;
            if (cb < ca) {
                step = -1;
                ca = std::min(ca - 1, spanCount);
                cb = std::max(cb + 1, 1);
            }
            for (int c = ca; step > 0 ? c <= cb : c >= cb; c += step) {
                const double along = spanLow + (c - 1) / spanScale;
                if (byRows)
                    plot(static_cast<long>(k - 1) * w + c - 1, along, at);
                else
                    plot(static_cast<long>(c - 1) * w + k - 1, at, along);
            }
        }
        current = bandEnd + 1;
        if (current > lastLine) return;
    }
}
