// Atom index lists: any bytes are read or refused with a message; a list that was read is
// written and read back unchanged.
#include "FuzzSupport.h"
#include "config/AtomIndexList.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.lst", data, size);
    std::vector<int> first;
    if (!RunReader([&] { first = ReadAtomIndexList(input); })) return 0;
    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.lst"), "") == 0, "the copy cannot be written");
        WriteAtomIndexList(unit, first);
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    const std::string copy = CopyFuzzFile("written.lst", "reread.lst");
    std::vector<int> second;
    FuzzCheck(RunReader([&] { second = ReadAtomIndexList(copy); }), "the copy cannot be read");
    FuzzCheck(first == second, "the indices changed on the way through the writer");
    return 0;
}
