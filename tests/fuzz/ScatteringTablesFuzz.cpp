// The three table lookups on any bytes as the table. The first byte chooses the table and
// the symbol looked for (some are in the installed tables, one is in none).
#include "config/ScatteringTables.h"
#include "tests/fuzz/FuzzSupport.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {
constexpr const char* kSymbols[] = {"Fe", "Ni", "H", "O", "Fe3", "FE2+", "C", "Zz9"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string symbol = kSymbols[(data[0] >> 2) % std::size(kSymbols)];
    const std::string table = WriteFuzzFile("table.dat", data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        ::setenv("NXSECTION", table.c_str(), 1);
        int z = 0, status = 0;
        float first = 0, length = 0, third = 0, fourth = 0;
        RunReader([&] { LookupNeutronTable(z, symbol, first, length, third, fourth, status); });
        break;
    }
    case 1: {
        ::setenv("MXSECTION", table.c_str(), 1);
        std::array<float, 14> coefficients{};
        int status = 0;
        RunReader([&] { LookupMagneticTable(symbol, coefficients, status); });
        break;
    }
    default: {
        ::setenv("XXSECTION", table.c_str(), 1);
        std::array<float, 11> coefficients{};
        int status = 0;
        RunReader([&] { LookupXrayTable(symbol, coefficients, status); });
        break;
    }
    }
    return 0;
}
