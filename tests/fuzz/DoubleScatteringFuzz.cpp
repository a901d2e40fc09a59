// The double-scattering table: any bytes are read or refused with a message naming the line.
#include "FuzzSupport.h"
#include "reduction/DoubleScattering.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("table.dat", data, size);
    RunReader([&] {
        DoubleScatteringTable table;
        FuzzCheck(ReadDoubleScatteringTable(input, table), "the file written was not found");
        double delta = 0;
        InterpolateDoubleScattering(table, table.X[1], table.Y[1], delta);
    });
    return 0;
}
