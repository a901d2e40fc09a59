#include "config/ScatteringTables.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <span>
#include <string>

namespace {

// Opens the table on a free unit: the logical name's file, else the plain name in the
// working directory, else the error stop.
int OpenTable(std::string_view logicalName, std::string_view plainName)
{
    const int unit = FreeUnit();
    std::string value;
    bool defined = false;
    GetLogical(logicalName, value, defined);
    if (defined && OpenRead(unit, Stripped(value), ".dat") == 0) return unit;
    if (OpenRead(unit, plainName, ".dat") == 0) return unit;
    ErrorStop(std::string(logicalName) + " file not found");
}

// Passes the leading "!" lines and steps back to the first other line; false at the end.
bool SkipComments(int unit)
{
    std::string_view line;
    while (ReadLineView(unit, line) == 0) {
        if (line.empty() || line.front() != '!') {
            BackspaceUnit(unit);
            return true;
        }
    }
    return false;
}

// The symbol left-adjusted, cut or padded to `length`, letters in the table's case.
std::string Key(std::string_view symbol, std::size_t length, bool upper)
{
    std::string key = FixedText(LeftAdjusted(symbol), length);
    if (upper) UpperCase(key);
    else LowerCase(key);
    return key;
}

// Columns first .. first + width - 1 (from 1) of a line, padded with blanks.
std::string Columns(std::string_view line, std::size_t first, std::size_t width)
{
    const std::size_t from = first - 1;
    return FixedText(from < line.size() ? line.substr(from) : std::string_view(), width);
}

// A coefficient line that cannot be read: the table is damaged, which is no "not found".
[[noreturn]] void DamagedTable(int unit)
{
    const std::string message = "Error reading " + UnitPath(unit) + ": " + LastReadError();
    CloseUnit(unit);
    ErrorStop(message);
}

// The search's result: the end of the file (kTableNotFound), or a read that failed.
int Outcome(int unit, int readStatus)
{
    if (readStatus == kEndOfFile) return kTableNotFound;
    DamagedTable(unit);
}

}  // namespace

void LookupNeutronTable(int& z, std::string_view symbol, float& firstValue, float& scatteringLength,
                        float& thirdValue, float& fourthValue, int& status)
{
    const std::string key = Key(symbol, 5, false);
    const int unit = OpenTable("NXSECTION", "nxsection.dat");
    status = kTableNotFound;
    if (SkipComments(unit)) {
        std::string field;
        while (true) {
            const int read = ReadFormatted(unit, "(1X,I3,2X,F10.6,2X,A5,F10.5,2X,F9.5,2X,F11.5)", z, firstValue,
                                           FixedField{field, 5}, scatteringLength, thirdValue, fourthValue);
            if (read == kEndOfFile) break;
            if (read != 0) continue;  // a line whose numbers cannot be read is passed over
            if (field == key) {
                status = kTableFound;
                break;
            }
        }
    }
    CloseUnit(unit);
}

void LookupMagneticTable(std::string_view symbol, std::array<float, 14>& coefficients, int& status)
{
    const std::string key = Key(symbol, 4, true);
    const int unit = OpenTable("MXSECTION", "mxsection.dat");
    status = kTableNotFound;
    if (SkipComments(unit)) {
        std::string_view line;
        // The second lines of the ions are compared too: their columns 2-5 are blank.
        while (ReadLineView(unit, line) == 0) {
            if (Columns(line, 2, 4) != key) continue;
            BackspaceUnit(unit);
            std::string name;
            int read = ReadFormatted(unit, "(1X,A4,7F9.4)", FixedField{name, 4},
                                     std::span<float>(coefficients.data(), 7));
            if (read == 0)
                read = ReadFormatted(unit, "(5X,7F9.4)", std::span<float>(coefficients.data() + 7, 7));
            status = read == 0 ? kTableFound : Outcome(unit, read);
            break;
        }
    }
    CloseUnit(unit);
}

void LookupXrayTable(std::string_view symbol, std::array<float, 11>& coefficients, int& status)
{
    const std::string key = Key(symbol, 4, true);
    const int unit = OpenTable("XXSECTION", "xxsection.dat");
    status = kTableNotFound;
    if (SkipComments(unit)) {
        std::string_view line;
        while (ReadLineView(unit, line) == 0) {
            if (Columns(line, 1, 4) == key) {
                // Nine values in free format over the lines after the name line.
                const int read = ReadFree(unit, std::span<float>(coefficients.data(), 9));
                if (read == 0) {
                    coefficients[9] = 0.0f;
                    coefficients[10] = 0.0f;
                    status = kTableFound;
                } else {
                    status = Outcome(unit, read);
                }
                break;
            }
            // Not this element: its two coefficient lines are passed over.
            if (ReadLineView(unit, line) != 0 || ReadLineView(unit, line) != 0) break;
        }
    }
    CloseUnit(unit);
}
