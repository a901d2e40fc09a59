/*
 * Turns a failed opening of an output file, or a failed read, into a program stop whose message
 * names the file, so a caller of CreateOutput goes on only with a unit opened for writing.
 */
#include "UsefulData/ExportFiles.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/TextRecordReader.h"

int CreateOutput(std::string_view name, std::string_view extension)
{
    const int unit = FreeUnit();
    const std::string path = SystemPath(NameWithExtension(name, extension));
    const int status = OpenWrite(unit, name, extension);
    if (status == kReplacesInput) ErrorStop("The output may not replace an input file: " + path);
    if (status == kNoOutputName) ErrorStop("No name was given for the output file");
    if (status != 0) ErrorStop("Cannot create output file " + path);
    return unit;
}

void StopReading(const TextRecordReader& reader)
{
    ErrorStop("Error reading file " + reader.name() + ": " + reader.Describe());
}
