// CellScope's curve reader on any bytes (a spectrum file in any of its formats, else a plot
// file): the store keeps within its limits, and every plot's x and curves lie inside the pool.
#include "FuzzSupport.h"
#include "viewer/Curves.h"

#include <cstdint>
#include <string>

// Puts the input bytes in a file, lets ReadCurves fill a CurveStore under RunReader, and then
// checks the store from the outside in: totals and captions first, then each group, then the index
// ranges of each plot. When RunReader returns false the store is not examined.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("curves.out", data, size);
    CurveStore store;
    if (!RunReader([&] { ReadCurves(input, store); })) return 0;
    FuzzCheck(store.groupCount() <= kMaxCurveGroups, "more groups than the limit");
    FuzzCheck(store.pool.size() <= static_cast<std::size_t>(kMaxCurveValues), "more values than the limit");
    FuzzCheck(store.title.size() <= 80 && store.xCaption.size() <= 80 && store.yCaption.size() <= 80,
              "a title or caption longer than 80 characters");
    // The signs are tested before the casts because a negative start would wrap: -1 with a count
    // of 4 would add up to 3 and pass. With a pool of 10 values, start 6 and count 4 just fit,
    // while start 7 does not.
    const auto inside = [&](int start, int count) {
        return start >= 0 && count >= 0 &&
               static_cast<std::size_t>(start) + static_cast<std::size_t>(count) <= store.pool.size();
    };
    for (const CurveGroup& group : store.groups) {
        FuzzCheck(!group.plots.empty() && group.plots.size() <= static_cast<std::size_t>(kMaxGroupPlots),
                  "a group of no plots or more than the limit");
        for (const CurvePlot& plot : group.plots) {
            FuzzCheck(plot.pointCount <= kMaxPlotPoints, "a plot of more points than the limit");
            FuzzCheck(plot.curveCount >= 0 && plot.curveCount <= kMaxPlotCurves, "a plot of more curves than the limit");
            FuzzCheck(inside(plot.xStart, plot.pointCount), "a plot's x values lie outside the pool");
            // Each curve has as many values as the plot's x. The second bound keeps c below
            // kMaxPlotCurves whatever curveCount holds.
            for (int c = 0; c < plot.curveCount && c < kMaxPlotCurves; ++c)
                FuzzCheck(inside(plot.yStart[static_cast<std::size_t>(c)], plot.pointCount),
                          "a curve lies outside the pool");
        }
    }
    return 0;
}
