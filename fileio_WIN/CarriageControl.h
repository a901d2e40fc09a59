#pragma once
// Carriage control of the data reduction programs' records: the first character of a record
// says where it goes. A record beginning with "+" is written over the current line: its text
// (the "+" shown as a blank, so it lines up with the records that begin with a blank) ends
// with a carriage return and no line feed, so whatever is written next starts at the
// beginning of that line. Any other record is written as it is, as a whole line. This holds
// on every unit, files included.
#include <string_view>

// Writes one record under carriage control.
void WriteRecord(int unit, std::string_view record);

// True for a record that is written over the current line.
bool OverwritesLine(std::string_view record);

// Formats the values and writes the resulting records under carriage control.
template <class... A>
void WriteControlled(int unit, std::string_view format, const A&... args);

#include "fileio_WIN/Format.h"
template <class... A>
void WriteControlled(int unit, std::string_view format, const A&... args)
{
    for (const std::string& record : FormatRecords(format, MakeFormatValues(args...))) WriteRecord(unit, record);
}
