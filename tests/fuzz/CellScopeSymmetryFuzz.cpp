// CellScope's symmetry operations reader on any bytes as spacegroups.dat. The first two
// bytes choose the group number and setting. A record read must stay within the storage and
// hold only finite numbers; a refused one must leave the previous symmetry as it was.
#include "tests/fuzz/FuzzSupport.h"
#include "viewer/SymmetryOps.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int number = 1 + data[0] % 230;
    const int setting = 1 + data[1] % 2;
    const std::string path = WriteFuzzFile("spacegroups.dat", data + 2, size - 2);
    SymmetryData symmetry;
    symmetry.symOpCount = 7;
    std::string problem;
    int status = 1;
    if (!RunReader([&] { status = ReadSymmetryOps(path, number, setting, symmetry, problem); })) return 0;
    if (status != 0) {
        FuzzCheck(symmetry.symOpCount == 7, "a refused record changed the symmetry");
        return 0;
    }
    FuzzCheck(symmetry.symOpCount >= 1 && symmetry.symOpCount <= kMaxSymmetryOperations, "operations beyond the storage");
    FuzzCheck(symmetry.centringCount >= 1 && symmetry.centringCount <= kMaxCentring, "centring beyond the storage");
    FuzzCheck(symmetry.wyckoffSites.size() <= static_cast<std::size_t>(kMaxSymmetrySites), "sites beyond the storage");
    for (const SymmetrySite& site : symmetry.wyckoffSites)
        FuzzCheck(site.codes.size() <= static_cast<std::size_t>(kMaxSiteCodes), "codes beyond the storage");
    for (int i = 0; i < symmetry.symOpCount; ++i) {
        const SymmetryOperation& op = symmetry.symOps[static_cast<std::size_t>(i)];
        for (const Vector3& column : op.rotation)
            for (float v : column) FuzzCheck(std::isfinite(v), "a rotation that is not finite");
        for (float v : op.translation) FuzzCheck(std::isfinite(v), "a translation that is not finite");
    }
    return 0;
}
