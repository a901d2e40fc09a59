// The conversion of a loose space-group table on any bytes: it stops with a message, fails
// with the part that failed and a reason, or converts; a converted table's records are
// counted from zero up and a conversion that stopped at a line names a line of the input.
#include "UsefulData/SymmetryTable.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("loose.dat", data, size);
    const std::size_t lines = static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1;
    SymmetryConversion conversion;
    bool converted = false;
    RunReader([&] {
        const int in = FreeUnit();
        if (OpenRead(in, input, "") != 0) return;
        const int out = FreeUnit();
        if (OpenWrite(out, FuzzPath("fixed.dat"), "") != 0) return;
        conversion = ConvertSymmetryTable(in, out);
        converted = true;
    });
    if (!converted) return 0;
    FuzzCheck(conversion.records >= 0, "a negative record count");
    FuzzCheck((conversion.error == kTableConverted) == conversion.problem.empty(),
              "a failure without a reason, or a reason without a failure");
    FuzzCheck(conversion.stopLineNumber >= 0 && static_cast<std::size_t>(conversion.stopLineNumber) <= lines,
              "the stop line is not a line of the input");
    FuzzCheck(conversion.linesNotConverted >= 0 && static_cast<std::size_t>(conversion.linesNotConverted) <= lines,
              "more lines left over than the input holds");
    return 0;
}
