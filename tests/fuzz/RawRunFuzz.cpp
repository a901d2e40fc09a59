// Raw runs of the first diffractometer: any bytes are read or refused with a reason; a run that
// was read holds 500 summed channels per detector, each the sum of two raw counts.
#include "FuzzSupport.h"
#include "reduction/ReductionFiles.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int detectors = data[0] % 20 + 1;
    const std::string input = WriteFuzzFile("input.raw", data + 1, size - 1);
    RunReader([&] {
        RawRun run;
        std::string problem;
        const RawRunStatus status = ReadRawRun(input, detectors, 100.0f, run, problem);
        if (status == RawRunStatus::Malformed) {
            FuzzCheck(!problem.empty(), "a malformed run without a reason");
            return;
        }
        FuzzCheck(status == RawRunStatus::Read, "the file written could not be opened");
        FuzzCheck(run.summed.size() == static_cast<std::size_t>(detectors) * 500, "a run of the wrong size");
    });
    return 0;
}
