// The density-grid reader on any bytes; a grid it read is written back with the writer and
// must read back the same.
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

// Takes a grid from file to memory, back to file and to memory again, then compares the two grids
// field by field. The first read may fail freely, but after it a refusal or a difference aborts
// the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.g3d", data, size);
    DensityGrid first;
    std::string message;
    bool read = false;
    // A refusal comes in two forms, a ProgramEnd or a false result, and both end the run here.
    if (!RunReader([&] { read = ReadDensityGrid(input, first, message); }) || !read) return 0;
    // The cast comes first so that the whole product is taken in std::size_t: 2000 * 2000 * 2000
    // is 8,000,000,000, too much for 32 bits.
    FuzzCheck(first.values.size() == static_cast<std::size_t>(first.counts[0]) * first.counts[1] * first.counts[2],
              "the values do not match the counts");
    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.g3d"), "") == 0, "the copy cannot be written");
        WriteDensityGrid(unit, first);
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    const std::string copy = CopyFuzzFile("written.g3d", "reread.g3d");
    DensityGrid second;
    // read is still true from the first grid; && consults it only if the body returned and so set
    // it anew.
    FuzzCheck(RunReader([&] { read = ReadDensityGrid(copy, second, message); }) && read, "the copy cannot be read");
    // Equal sizes are settled first, since the loop over the values indexes second by the size of
    // first.
    bool same = first.counts == second.counts && first.flag == second.flag && first.values.size() == second.values.size();
    for (int k = 0; k < 3 && same; ++k)
        for (int c = 0; c < 3; ++c) same = same && SameReal(first.edges[k][c], second.edges[k][c]);
    for (std::size_t k = 0; k < first.values.size() && same; ++k) same = SameReal(first.values[k], second.values[k]);
    FuzzCheck(same, "the grid changed on the way through the writer");
    return 0;
}
