#include "fileio_WIN/CarriageControl.h"

#include "fileio_WIN/Units.h"

#include <string>

bool OverwritesLine(std::string_view record) { return !record.empty() && record.front() == '+'; }

void WriteRecord(int unit, std::string_view record)
{
    if (!OverwritesLine(record)) {
        WriteLine(unit, record);
        return;
    }
    std::string text(record);
    text.front() = ' ';
    text += '\r';
    WriteText(unit, text);
    // A progress line is meant to be seen while the work goes on.
    if (unit == kScreenUnit) FlushUnit(unit);
}
