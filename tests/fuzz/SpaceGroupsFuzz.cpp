// The space-group table reader on any bytes as spacegroups.dat. The first two bytes choose
// the group number and setting; a group read is asked for the positions of a few site
// labels.
#include "config/SpaceGroup.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int number = 1 + data[0] % 230;
    const int setting = 1 + data[1] % 2;
    WriteFuzzFile("spacegroups.dat", data + 2, size - 2);
    ::setenv("HVZP_TABLES", FuzzFolder().c_str(), 1);
    SpaceGroup group;
    int status = 1;
    if (!RunReader([&] { status = ReadSpaceGroup(number, setting, group); }) || status != 0) return 0;
    FuzzCheck(group.centringCount() <= kMaxCentringVectors && group.operationCount() <= kMaxOperations &&
                  group.wyckoffCount() <= kMaxWyckoffPositions &&
                  group.operationTranslations.size() == group.operationMatrices.size(),
              "a group read exceeds the capacities");
    for (const WyckoffPosition& position : group.wyckoffPositions)
        for (int code : position.operationCodes)
            FuzzCheck(code >= 1 && code <= group.operationCount(), "a position names an operation the group lacks");
    for (const char* label : {"1a 0.1 0.2 0.3", "4b 0 0 0", "8aa 0.5 0.5 0.5"}) {
        int index = 0;
        std::array<float, 3> position{};
        if (RunReader([&] { ParseWyckoffSite(label, group, index, position); }))
            FuzzCheck(index >= 1 && index <= group.wyckoffCount(), "a site label gave a position the group lacks");
    }
    return 0;
}
