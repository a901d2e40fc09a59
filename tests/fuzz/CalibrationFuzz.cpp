// The calibration-file reader on any bytes. The format has no writer: what is checked is
// that the record read keeps within its own capacities.
#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.prm", data, size);
    CalibrationParameters parameters;
    if (!RunReader([&] {
            const int unit = FreeUnit();
            if (OpenRead(unit, input, "") != 0) EndProgram(1);
            ReadCalibration(unit, parameters);
        }))
        return 0;
    using C = CalibrationParameters;
    FuzzCheck(parameters.nA <= C::kMaxAngles && parameters.nD <= C::kMaxDetectors && parameters.nG <= C::kMaxGroups &&
                  parameters.listCount <= C::kMaxLists && parameters.lists.size() <= C::kMaxLists,
              "a count read exceeds the record's capacity");
    for (const auto& list : parameters.lists)
        FuzzCheck(list.size() <= C::kMaxListLength, "a list read exceeds the record's capacity");
    return 0;
}
