// Free-format reads of numbers and logicals from any text, a record at a time. The first
// two bytes choose the kinds of the values; the rest is the file. What was read is written
// back in free format, and must read back to the same values.
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <array>
#include <vector>

namespace {
// Reads up to 16 records whose value kinds come from the input itself, writes them one per line
// and reads them back in the same order. Targets and Written decode the same kinds word, one into
// addresses to read into and the other into values to write, so their switches must stay in step.
// Value k of a record uses slot k of the array of its kind.
struct Values {
    std::array<int, 4> i{};
    std::array<long long, 4> l{};
    std::array<double, 4> d{};
    std::array<float, 4> f{};
    std::array<bool, 4> b{};
};

// Each value takes three bits of kinds, the lowest for value 0. With bytes 0x0A 0x10, kinds is
// 0x100A and count is 2: the low bits 010 put value 0 in d[0], and the next bits 001 put value 1
// in l[1]. The targets point into v, which must outlive the read.
ReadTargets Targets(Values& v, unsigned kinds, int count)
{
    ReadTargets targets;
    for (int k = 0; k < count; ++k) {
        switch ((kinds >> (3 * k)) & 7u) {
        case 0: case 5: targets.push_back({ReadTarget::Kind::Int32, &v.i[k]}); break;
        case 1: targets.push_back({ReadTarget::Kind::Int64, &v.l[k]}); break;
        case 2: case 6: targets.push_back({ReadTarget::Kind::Real64, &v.d[k]}); break;
        case 3: case 7: targets.push_back({ReadTarget::Kind::Real32, &v.f[k]}); break;
        // Only code 4 gets here, as the mask leaves 0 to 7 and the other seven have cases.
        default: targets.push_back({ReadTarget::Kind::Logical, &v.b[k]}); break;
        }
    }
    return targets;
}

FormatValues Written(const Values& v, unsigned kinds, int count)
{
    FormatValues values;
    for (int k = 0; k < count; ++k) {
        switch ((kinds >> (3 * k)) & 7u) {
        case 0: case 5: format_detail::Add(values, v.i[k]); break;
        case 1: format_detail::Add(values, v.l[k]); break;
        case 2: case 6: format_detail::Add(values, v.d[k]); break;
        case 3: case 7: format_detail::Add(values, v.f[k]); break;
        default: format_detail::Add(values, v.b[k]); break;
        }
    }
    return values;
}

// All four slots of every array can be compared whatever the kinds, because slots that were not
// read keep the zero they were initialised with on both sides.
bool Same(const Values& a, const Values& b)
{
    for (int k = 0; k < 4; ++k)
        if (a.i[k] != b.i[k] || a.l[k] != b.l[k] || !SameReal(a.d[k], b.d[k]) || !SameReal(a.f[k], b.f[k]) ||
            a.b[k] != b.b[k])
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const unsigned kinds = data[0] | (data[1] << 8u);
    // Bits 12 and 13 give 1 to 4 values, clear of the twelve bits that four kinds can use.
    const int count = 1 + static_cast<int>((kinds >> 12) & 3u);
    const std::string input = WriteFuzzFile("input.txt", data + 2, size - 2);
    // Kept outside the body, so records taken before a ProgramEnd are still written and checked.
    std::vector<Values> records;
    RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        for (int r = 0; r < 16; ++r) {
            // A fresh object for each record, so nothing carries over from the one before.
            Values v;
            if (ReadFreeTargets(unit, Targets(v, kinds, count)) != 0) break;
            records.push_back(v);
        }
    });
    if (records.empty()) return 0;

    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.txt"), "") == 0, "the copy cannot be written");
        for (const Values& v : records) WriteLine(unit, FreeFormatValuesToString(Written(v, kinds, count)));
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    const std::string copy = CopyFuzzFile("written.txt", "reread.txt");
    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenRead(unit, copy, "") == 0, "the copy cannot be opened");
        for (const Values& first : records) {
            Values v;
            FuzzCheck(ReadFreeTargets(unit, Targets(v, kinds, count)) == 0, "a value written cannot be read back");
            FuzzCheck(Same(first, v), "a value changed on the way through free-format output");
        }
    });
    return 0;
}
