// The record form of the configuration reader on any bytes; a configuration it takes is
// written back and must read back to the same counts.
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

// Drives the configuration reader and writer through one round trip, each stage in its own
// RunReader call so that its units are closed before the next begins. An input that makes the
// reader end the program is dropped quietly. Once the first read has returned, a program end in
// the writer or in the second read is a failed check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.cfg", data, size);
    Configuration first;
    const bool read = RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        ReadConfiguration(first, unit);
    });
    if (!read) return 0;

    bool written = RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.cfg"), "") == 0, "the copy cannot be written");
        WriteConfiguration(first, unit);
        // Closed and checked inside the body, because the CloseAllUnits that follows in RunReader
        // reports nothing back.
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    FuzzCheck(written, "the writer stopped on a configuration its reader took");
    const std::string copy = CopyFuzzFile("written.cfg", "reread.cfg");
    Configuration second;
    const bool reread = RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenRead(unit, copy, "") == 0, "the copy cannot be opened");
        ReadConfiguration(second, unit);
    });
    FuzzCheck(reread, "the reader refused what its writer wrote");
    // Only the three counts and the truncated flag are compared; a change in other contents
    // passes.
    FuzzCheck(second.moleculeCount == first.moleculeCount && second.typeCount == first.typeCount &&
                  second.eulerCount == first.eulerCount && second.truncated == first.truncated,
              "the counts changed on the way through the writer");
    return 0;
}
