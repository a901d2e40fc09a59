// The block keyword-file reader on any bytes, block after block. The first byte chooses the
// first detector and the detector count. The format has no writer: what is checked is that
// the containers hold what the row count says.
#include "fileio_WIN/BlockFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int firstDetector = 1 + data[0] % 8;
    const int detectorCount = 1 + (data[0] >> 3) % 24;
    const std::string input = WriteFuzzFile("input.blk", data + 1, size - 1);
    RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        int status = kBlockFollows;
        for (int block = 0; block < 64 && status == kBlockFollows; ++block) {
            float monitor = 0, denc = 0;
            int rows = 0;
            std::vector<float> encr, ctime, detectors;
            ReadBlockFile(unit, monitor, denc, firstDetector, detectorCount, detectorCount, rows, encr, ctime,
                          detectors, status);
            if (status == kBlockNone) break;
            const std::size_t n = static_cast<std::size_t>(rows);
            FuzzCheck(rows >= 0 && encr.size() >= n && ctime.size() >= n &&
                          detectors.size() >= n * static_cast<std::size_t>(detectorCount),
                      "the containers hold fewer values than the rows read");
        }
    });
    return 0;
}
