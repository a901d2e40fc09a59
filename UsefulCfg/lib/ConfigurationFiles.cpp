/*
 * Joins the questions of a dialogue to the opening, reading, writing and closing of configuration
 * files. The reading helpers own their unit from opening to closing. The writing ones are split,
 * so that a caller can open the output, write in its own format and close it with the file name
 * for the error message.
 */
#include "UsefulCfg/ConfigurationFiles.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

// The unit returned is open, and closing it is left to the caller.
int AskAndOpenInput(const DialogueChannels& dialogue, std::string_view question, std::string_view extension)
{
    const std::string name = AskFile(dialogue, question);
    const int unit = FreeUnit();
    if (OpenRead(unit, name, extension) != 0)
        ErrorStop("Cannot open input file " + NameWithExtension(name, extension));
    return unit;
}

// Keep path until the unit is closed: CloseBuiltOutput needs it for its message. It is set before
// the opening, with the extension already applied.
int AskAndOpenOutput(const DialogueChannels& dialogue, std::string_view question, std::string_view extension,
                     std::string& path)
{
    const std::string name = AskFile(dialogue, question);
    path = NameWithExtension(name, extension);
    return OpenOutput(name, extension);
}

void CloseBuiltOutput(int unit, const std::string& path) { CloseOutput(unit, "Error writing file " + path); }

void AskAndReadRecord(const DialogueChannels& dialogue, std::string_view question, std::string_view extension,
                      Configuration& configuration)
{
    const int unit = AskAndOpenInput(dialogue, question, extension);
    ReadConfiguration(configuration, unit);
    CloseUnit(unit);
}

// The two capacities go to the reader unchanged; nothing is checked against them here.
void AskAndReadAtomic(const DialogueChannels& dialogue, std::string_view question, int atomCapacity,
                      int typeCapacity, AtomicConfiguration& configuration)
{
    const int unit = AskAndOpenInput(dialogue, question, ".cfg");
    ReadAtomicMember(unit, configuration, atomCapacity, typeCapacity);
    CloseUnit(unit);
}

// Takes over the unit, which is closed on return, so the caller must neither write to it nor close
// it again.
void WriteBuiltAtomic(int unit, const std::string& path, const AtomicConfiguration& c)
{
    WriteAtomicConfiguration(c.title, 0, 0, 0, 0, c.truncated, c.box, c.atomCount, c.typeCount, c.atomsOfType,
                             c.coordinates, unit);
    CloseBuiltOutput(unit, path);
}

void AskAndWriteAtomic(const DialogueChannels& dialogue, std::string_view question,
                       const AtomicConfiguration& configuration)
{
    std::string path;
    const int unit = AskAndOpenOutput(dialogue, question, ".cfg", path);
    WriteBuiltAtomic(unit, path, configuration);
}

// Each count returned is at least 1, so callers may divide by it. The product is not bounded here:
// a caller that multiplies the counts in int has to check that itself.
std::array<int, 3> AskCellCounts(const DialogueChannels& dialogue, std::string_view question)
{
    std::array<int, 3> cells{};
    Ask(dialogue, question, cells[0], cells[1], cells[2]);
    if (cells[0] < 1 || cells[1] < 1 || cells[2] < 1)
        ErrorStop("The numbers of cells must be at least 1 (given " + std::to_string(cells[0]) + " " +
                  std::to_string(cells[1]) + " " + std::to_string(cells[2]) + ")");
    return cells;
}
