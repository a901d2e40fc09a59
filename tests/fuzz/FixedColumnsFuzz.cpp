// Fixed-column reads of any text with the layouts of the suite's tables. The first byte
// chooses the layout; the rest is the file. Each record read is written with the same
// layout, read and written again: the second text must equal the first.
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <array>
#include <iterator>
#include <string>

namespace {
struct Values {
    std::array<int, 3> i{};
    std::array<float, 3> f{};
    std::array<double, 2> d{};
    bool b = false;
    std::string a = std::string(6, ' ');
};

// Layouts and the kinds they read: i integer, f 32-bit real, d 64-bit real, l logical, a text.
struct Layout {
    const char* format;
    const char* kinds;
};
constexpr Layout kLayouts[] = {
    {"(A6,1X,F8.4,I5)", "afi"},
    {"(I5,3F10.5)", "ifff"},
    {"(2X,A6,L3,E12.4)", "ald"},
    {"(T8,I3,T1,A6,TR5,F6.2)", "iaf"},
    {"(3(I2,1X),/,F5.1)", "iiif"},
    {"(F10.0,D14.6,G12.4)", "fdf"},
    {"(I1,I10,I3)", "iii"},
    {"(A,/,2F7.3)", "aff"},
};

ReadTargets Targets(Values& v, const char* kinds)
{
    ReadTargets targets;
    int i = 0, f = 0, d = 0;
    for (const char* k = kinds; *k; ++k) {
        switch (*k) {
        case 'i': targets.push_back({ReadTarget::Kind::Int32, &v.i[i++]}); break;
        case 'f': targets.push_back({ReadTarget::Kind::Real32, &v.f[f++]}); break;
        case 'd': targets.push_back({ReadTarget::Kind::Real64, &v.d[d++]}); break;
        case 'l': targets.push_back({ReadTarget::Kind::Logical, &v.b}); break;
        default: targets.push_back({ReadTarget::Kind::Fixed, &v.a, 6}); break;
        }
    }
    return targets;
}

FormatValues Written(const Values& v, const char* kinds)
{
    FormatValues values;
    int i = 0, f = 0, d = 0;
    for (const char* k = kinds; *k; ++k) {
        switch (*k) {
        case 'i': format_detail::Add(values, v.i[i++]); break;
        case 'f': format_detail::Add(values, v.f[f++]); break;
        case 'd': format_detail::Add(values, v.d[d++]); break;
        case 'l': format_detail::Add(values, v.b); break;
        default: format_detail::Add(values, std::string_view(v.a)); break;
        }
    }
    return values;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const Layout& layout = kLayouts[data[0] % std::size(kLayouts)];
    const std::string input = WriteFuzzFile("input.txt", data + 1, size - 1);
    RunReader([&] {
        const int unit = FreeUnit();
        if (OpenRead(unit, input, "") != 0) return;
        for (int r = 0; r < 16; ++r) {
            Values v;
            if (ReadFormattedTargets(unit, layout.format, Targets(v, layout.kinds)) != 0) break;
            const std::string text = FormatValuesToString(layout.format, Written(v, layout.kinds));
            // A value too wide for its field is written as asterisks, which are no number; a
            // carriage return read into a text ends up at a line end, where reading drops it.
            if (text.find_first_of("*\r") != std::string::npos) continue;
            Values again;
            FuzzCheck(ReadFormattedTargetsFromString(text, layout.format, Targets(again, layout.kinds)) == 0,
                      std::string("a record written with ") + layout.format + " cannot be read back: [" + text +
                          "]: " + LastReadError());
            const std::string second = FormatValuesToString(layout.format, Written(again, layout.kinds));
            FuzzCheck(second == text, std::string("a record changed on the way through ") + layout.format + ": [" +
                                          text + "] became [" + second + "]");
        }
    });
    return 0;
}
