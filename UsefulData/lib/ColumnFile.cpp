#include "UsefulData/ColumnFile.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

ColumnFile ReadColumnFile(std::string_view name, std::string_view extension, int columns, int maxRows,
                          std::string_view tooManyMessage)
{
    const std::string path = SystemPath(NameWithExtension(name, extension));
    const int unit = FreeUnit();
    if (OpenRead(unit, name, extension) != 0) ErrorStop("Cannot open input file " + path);
    int line = 0;
    const LineSupplier next = [&](std::string_view& text) {
        const int status = ReadLineView(unit, text);
        if (status == 0) ++line;
        return status;
    };
    // The line named is the last one the failed read took (where the wrong text or the end was).
    const auto fail = [&](std::string_view what) {
        ErrorStop("Input file " + path + ", line " + std::to_string(std::max(line, 1)) + ": " + std::string(what));
    };
    int count = 0;
    if (ReadFreeTargetsFromLines(next, MakeReadTargets(count)) != 0) fail("the number of rows was expected");
    if (count < 0) fail("the number of rows is negative");
    if (count > maxRows) ErrorStop(tooManyMessage);
    ColumnFile file;
    std::string_view title;
    if (ReadLineView(unit, title) != 0) {
        line = 2;
        fail("the title line is missing");
    }
    ++line;
    file.title = std::string(title.substr(0, 80));
    file.title.resize(80, ' ');
    file.rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<float> row(static_cast<std::size_t>(columns));
        if (ReadFreeTargetsFromLines(next, MakeReadTargets(row)) != 0)
            fail("row " + std::to_string(i + 1) + " of " + std::to_string(count) + " does not hold " +
                 std::to_string(columns) + " numbers");
        for (float v : row)
            if (!std::isfinite(v)) fail("row " + std::to_string(i + 1) + " holds a number that is not finite");
        file.rows.push_back(std::move(row));
    }
    CloseUnit(unit);
    return file;
}

int StartColumnFile(std::string_view name, std::string_view extension, int count, std::string_view title)
{
    const int unit = FreeUnit();
    const int status = OpenWrite(unit, name, extension);
    if (status == kReplacesInput) ErrorStop("The output may not replace an input file");
    if (status != 0) ErrorStop("Cannot open output file " + SystemPath(NameWithExtension(name, extension)));
    WriteFree(unit, count);
    WriteLine(unit, title);
    return unit;
}
