// A spectrum reader (the format word is SPECTRUM_FORMAT, given by the build) on any bytes,
// block 1 and block 2; a spectrum it read is written back in the same format and must read
// back with the same points.
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>

namespace {
int Read(const std::string& path, int block, Spectrum& spectrum)
{
    int status = 0;  // quiet: the result code comes back
    std::string format = SPECTRUM_FORMAT;
    RunReader([&] { ReadSpectrum(spectrum, path, block, format, status); });
    return status;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.dat", data, size);
    Spectrum second;
    Read(input, 2, second);
    Spectrum first;
    if (Read(input, 1, first) != kSpectrumDone) return 0;
    FuzzCheck(first.n >= 0 && first.y.size() >= static_cast<std::size_t>(first.n) &&
                  first.e.size() >= static_cast<std::size_t>(first.n) &&
                  first.x.size() >= static_cast<std::size_t>(first.n) + 1,
              "a spectrum read holds fewer values than its count");

    std::remove(FuzzPath("written.dat").c_str());
    int status = 0;
    // A spectrum the writer refuses (a value that is no finite number) ends the run unwritten.
    if (!RunReader([&] { WriteSpectrumFile(first, FuzzPath("written.dat"), SPECTRUM_FORMAT, status); }) ||
        status != kSpectrumDone)
        return 0;
    Spectrum again;
    FuzzCheck(Read(CopyFuzzFile("written.dat", "reread.dat"), 1, again) == kSpectrumDone,
              "the reader refused what its writer wrote");
    FuzzCheck(again.n == first.n, "the point count changed on the way through the writer");
    return 0;
}
