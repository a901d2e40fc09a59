// The sum file reader (.gsv) on any bytes: a file read holds at most the rows and quantities
// it may, a positive sample count and 1 + 2m values a row; written back in free format it
// reads again to the same counts and values.
#include "FuzzSupport.h"
#include "UsefulData/SumFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

#include <cstdint>
#include <span>
#include <string>

namespace {

bool Read(const std::string& path, SumFile& file)
{
    return RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, path, "") != 0) return;
        TextRecordReader reader(unit, path);
        file = ReadSumFile(reader);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.gsv", data, size);
    SumFile first;
    if (!Read(input, first)) return 0;
    const int m = first.quantities;
    FuzzCheck(first.rows.size() <= static_cast<std::size_t>(kMaxSumRows), "more rows than the limit");
    FuzzCheck(m >= 0 && m <= kMaxSumQuantities, "a quantity count beyond its limit");
    FuzzCheck(first.samples > 0, "a sample count that is not positive");
    for (const auto& row : first.rows)
        FuzzCheck(row.size() == static_cast<std::size_t>(1 + 2 * m), "a row without x, m sums and m squares");

    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.gsv"), "") == 0, "the copy cannot be written");
        WriteFree(unit, static_cast<int>(first.rows.size()), m);
        WriteFree(unit, first.samples, 0);
        for (const auto& row : first.rows) WriteFree(unit, std::span<const float>(row));
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    const std::string copy = CopyFuzzFile("written.gsv", "reread.gsv");
    SumFile second;
    FuzzCheck(Read(copy, second), "the copy cannot be read");
    FuzzCheck(second.quantities == m && second.samples == first.samples && second.rows.size() == first.rows.size(),
              "the counts changed on the way through the writer");
    for (std::size_t r = 0; r < first.rows.size() && r < second.rows.size(); ++r)
        for (std::size_t v = 0; v < first.rows[r].size() && v < second.rows[r].size(); ++v)
            FuzzCheck(SameReal(first.rows[r][v], second.rows[r][v]), "a value changed on the way through the writer");
    return 0;
}
