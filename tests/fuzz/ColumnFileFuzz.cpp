// Column files of the data utilities: any bytes are read or refused with a message; a file
// that was read is written and read back to the same title and numbers.
#include "FuzzSupport.h"
#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int columns = data[0] % 6 + 1;
    const std::string input = WriteFuzzFile("input.dat", data + 1, size - 1);
    ColumnFile first;
    if (!RunReader([&] { first = ReadColumnFile(input, "", columns, 2000, "Too many data points"); })) return 0;
    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.dat"), "") == 0, "the copy cannot be written");
        WriteColumnFile(unit, first);
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    const std::string copy = CopyFuzzFile("written.dat", "reread.dat");
    ColumnFile second;
    FuzzCheck(RunReader([&] { second = ReadColumnFile(copy, "", columns, 2000, "Too many data points"); }),
              "the copy cannot be read");
    // The writer puts one blank before the title: the copy's title is the first one shifted.
    FuzzCheck(second.title == (" " + first.title).substr(0, 80), "the title changed on the way through the writer");
    FuzzCheck(second.rows.size() == first.rows.size(), "the number of rows changed");
    for (std::size_t r = 0; r < first.rows.size(); ++r)
        for (std::size_t c = 0; c < first.rows[r].size(); ++c)
            FuzzCheck(SameReal(first.rows[r][c], second.rows[r][c]), "a number changed on the way through the writer");
    return 0;
}
