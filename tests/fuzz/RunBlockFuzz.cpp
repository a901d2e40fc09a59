// Raw files of the second diffractometer, block after block: any bytes end in blocks, the end
// or a malformed block with its reason; every block read holds its rows in full.
#include "FuzzSupport.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "reduction/RunBlock.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int detectors = data[0] % 20 + 1;
    const std::string input = WriteFuzzFile("input.dat", data + 1, size - 1);
    RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        RunBlockFile file(unit, input);
        for (int blocks = 0; blocks < 200; ++blocks) {
            RunBlock block;
            int status = 0;
            ReadRunBlock(file, 1, detectors, 20, block, status);
            if (status == kRunBlockMalformed) {
                FuzzCheck(!file.Problem().empty(), "a malformed block without a reason");
                return;
            }
            if (status == kRunBlockNone) return;
            FuzzCheck(status == kRunBlockFollows || status == kRunBlockLast, "an unknown status");
            const auto rows = static_cast<std::size_t>(block.rows);
            FuzzCheck(block.encoder.size() >= rows && block.countTime.size() >= rows && block.line.size() >= rows,
                      "a block with fewer row values than rows");
            FuzzCheck(rows == 0 || block.counts.size() >= (rows - 1) * 20 + static_cast<std::size_t>(detectors),
                      "a block with fewer counts than its rows hold");
            if (status == kRunBlockLast) return;
        }
    });
    return 0;
}
