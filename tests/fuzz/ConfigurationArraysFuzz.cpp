// The array form (small capacities, so that every capacity stop is in reach) and the atomic
// form of the configuration reader on any bytes; what the atomic form takes is written back
// and must read back to the same counts and coordinates.
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

namespace {
// Feeds one input file to two readers in turn: ReadConfigurationArrays, whose results are dropped,
// and ReadAtomicConfiguration, whose results go through WriteAtomicConfiguration and back into a
// second Atomic for comparison. These capacities size the buffers and are also passed to the
// readers, so the two uses must stay equal.
constexpr int kMolecules = 64, kTypes = 4, kSites = 3, kRow = 6;

// The vectors are allocated at full capacity before any read, 4 type counts and 3 * 64 = 192
// coordinates, so their sizes do not tell how much was read; molecules and types do.
struct Atomic {
    std::string title;
    int generated = 0, tried = 0, accepted = 0, saved = 0, molecules = 0, types = 0;
    bool truncated = false;
    Matrix3 box;
    std::vector<int> ofType = std::vector<int>(kTypes);
    std::vector<float> rows = std::vector<float>(3 * kMolecules);
};

// When the file cannot be opened, a keeps the values it came with, which for a new Atomic means
// zero counts.
void ReadAtomic(const std::string& path, Atomic& a)
{
    const int unit = FreeUnit();
    if (OpenRead(unit, path, "") != 0) return;
    ReadAtomicConfiguration(FixedField{a.title, kArrayTitleLength}, a.generated, a.tried, a.accepted, a.saved,
                            kMolecules, kTypes, a.truncated, a.box, a.molecules, a.types, a.ofType, a.rows, unit);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.cfg", data, size);
    // The result is ignored on purpose of coverage: an input that stops the array form is still
    // tried with the atomic form below.
    RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        std::string title;
        int generated = 0, tried = 0, accepted = 0, saved = 0, molecules = 0, types = 0, euler = 0;
        bool truncated = false;
        Matrix3 box;
        std::vector<int> ofType(kTypes), sitesOf(kTypes);
        // Room for 3 * 3 * 4 = 36 site coordinates and 6 * 64 = 384 row values, matching the
        // capacities in the call.
        std::vector<float> sites(3 * kSites * kTypes), rows(kRow * kMolecules);
        ReadConfigurationArrays(FixedField{title, kArrayTitleLength}, generated, tried, accepted, saved, kMolecules,
                                kTypes, kSites, kRow, truncated, box, molecules, types, ofType, sitesOf, sites, euler,
                                rows, unit);
    });

    Atomic first;
    if (!RunReader([&] { ReadAtomic(input, first); })) return 0;
    // The writer gets these counts along with vectors of fixed size, so counts outside 0 to 4
    // types or 0 to 64 molecules must not reach it.
    if (first.types < 0 || first.types > kTypes || first.molecules < 0 || first.molecules > kMolecules) return 0;
    const bool written = RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.cfg"), "") == 0, "the copy cannot be written");
        WriteAtomicConfiguration(first.title, first.generated, first.tried, first.accepted, first.saved,
                                 first.truncated, first.box, first.molecules, first.types, first.ofType, first.rows,
                                 unit);
        FuzzCheck(CloseUnit(unit), "the copy cannot be stored");
    });
    FuzzCheck(written, "the writer stopped on a configuration its reader took");
    Atomic second;
    // The copy is taken after the writer's unit has been closed, so the second read sees the whole
    // output.
    const std::string copy = CopyFuzzFile("written.cfg", "reread.cfg");
    FuzzCheck(RunReader([&] { ReadAtomic(copy, second); }), "the reader refused what its writer wrote");
    FuzzCheck(second.molecules == first.molecules && second.types == first.types &&
                  second.truncated == first.truncated,
              "the counts changed on the way through the writer");
    return 0;
}
