// CellScope's readers of configurations and histograms on any bytes. The first byte chooses
// the reader. A file is read, refused with a message naming it, or stops at a capacity limit;
// what was read stays within the records' storage and holds only finite numbers.
#include "tests/fuzz/FuzzSupport.h"
#include "fileio_WIN/Files.h"
#include "viewer/DataReaders.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const bool histogram = data[0] % 2 == 1;
    const std::string path = WriteFuzzFile(histogram ? "input.hist" : "input.cfg", data + 1, size - 1);
    RunReader([&] {
        const int unit = FreeUnit();
        ReadOutcome outcome;
        if (histogram) {
            HistogramRecord record;
            outcome = ReadHistogram(unit, path, record);
            if (!outcome.ok()) {
                FuzzCheck(!outcome.message.empty(), "a refused histogram without a message");
                return;
            }
            // Indices run 0..nx, 0..ny, 0..nz (a periodic grid closed by copies of its first planes).
            FuzzCheck(record.nx >= 0 && record.ny >= 0 && record.nz >= 0, "a histogram with negative upper indices");
            FuzzCheck(record.values.size() >= static_cast<std::size_t>(record.nx + 1) * static_cast<std::size_t>(record.ny + 1) *
                                                  static_cast<std::size_t>(record.nz + 1),
                      "fewer values than the grid holds");
            for (float v : record.values) FuzzCheck(std::isfinite(v), "a histogram value that is not finite");
        } else {
            std::vector<Vector3> rows(kAtomicCapacity);
            ConfigRecord record;
            int status = 0;
            outcome = ReadConfig(unit, path, rows, record, status);
            if (!outcome.ok()) {
                FuzzCheck(!outcome.message.empty(), "a refused configuration without a message");
                return;
            }
            FuzzCheck(record.atomCount >= 0 && record.atomCount <= kAtomicCapacity, "atoms beyond the storage");
            FuzzCheck(record.typeCount >= 0 && record.typeCount <= kMaxTypes, "types beyond the storage");
            for (int i = 0; i < record.atomCount; ++i)
                for (float v : rows[static_cast<std::size_t>(i)])
                    FuzzCheck(std::isfinite(v), "a coordinate that is not finite");
        }
    });
    return 0;
}
