// The time-of-flight count readers on any bytes, each instrument type in turn (type 12 with
// both divisions): a file read gives one x, y and e per row and no more rows than the limit.
#include "UsefulData/FlightCounts.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("input.dat", data, size);
    const std::pair<int, FlightDivision> kinds[] = {{0, FlightDivision::FlightTime},
                                                    {3, FlightDivision::FlightTime},
                                                    {5, FlightDivision::FlightTime},
                                                    {12, FlightDivision::FlightTime},
                                                    {12, FlightDivision::ChannelWidth}};
    for (const auto& kind : kinds) {
        FlightSpectrum spectrum;
        std::string why;
        RunReader([&] {
            const int unit = FreeUnit();
            if (OpenRead(unit, input, "") != 0) return;
            TextRecordReader reader(unit, input);
            why = ReadFlightFile(reader, kind.first, kind.second, spectrum);
        });
        if (!why.empty()) continue;
        FuzzCheck(spectrum.y.size() == spectrum.x.size() && spectrum.e.size() == spectrum.x.size(),
                  "the rows do not hold x, y and e each");
        FuzzCheck(spectrum.x.size() <= static_cast<std::size_t>(kMaxFlightPoints), "more rows than the limit");
    }
    return 0;
}
