// The plot-file reader on any bytes; what it read is written back with the plot-file writer
// (a "CURVES" block per graph, in free format, so the values are exact) and must read back
// to the same title, groups, graphs and values.
#include "config/PlotFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// The sizes are compared first because the loop indexes both vectors by the length of a.
bool Same(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameReal(a[i], b[i])) return false;
    return true;
}

// Each count is checked before the elements under it are indexed, from groups down to the single
// curves, so results of different shape give false instead of an access past the end.
bool Same(const PlotFileContents& a, const PlotFileContents& b)
{
    if (a.groups.size() != b.groups.size()) return false;
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        const PlotGroup &x = a.groups[g], &y = b.groups[g];
        if (x.barChart != y.barChart || x.graphs.size() != y.graphs.size()) return false;
        for (std::size_t k = 0; k < x.graphs.size(); ++k) {
            if (!Same(x.graphs[k].x, y.graphs[k].x) || x.graphs[k].curves.size() != y.graphs[k].curves.size())
                return false;
            for (std::size_t c = 0; c < x.graphs[k].curves.size(); ++c)
                if (!Same(x.graphs[k].curves[c], y.graphs[k].curves[c])) return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.grs", data, size);
    PlotFileContents first;
    bool opened = false;
    // Input that the reader stops on or does not open ends the run here, as there is nothing to
    // write back.
    if (!RunReader([&] { opened = ReadPlotFile(input, first); }) || !opened) return 0;

    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.grs"), "") == 0, "the copy cannot be written");
        PlotFileWriter writer(unit);
        writer.Title(first.title);
        for (std::size_t g = 0; g < first.groups.size(); ++g) {
            // EndGroup separates groups, so it comes before each group but the first: three groups
            // need two calls.
            if (g > 0) writer.EndGroup();
            for (const PlotGraph& graph : first.groups[g].graphs) {
                if (first.groups[g].barChart) writer.Text("BARCHART");
                writer.Block("x, y", "CURVES", graph.x, graph.curves, "");
            }
        }
        // The unit must be closed before CopyFuzzFile takes the file, or the copy could lack what
        // is still buffered.
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    PlotFileContents second;
    const std::string copy = CopyFuzzFile("written.grs", "reread.grs");
    // opened is still true from the first read, so a second read that stops before assigning it is
    // caught by the result of RunReader.
    FuzzCheck(RunReader([&] { opened = ReadPlotFile(copy, second); }) && opened, "the copy cannot be read");
    FuzzCheck(Same(first, second), "the graphs changed on the way through the writer");
    return 0;
}
