#pragma once
// File opening shared by the export and digest programs: an output that is refused or cannot
// be created ends the program with a message naming it, and so does an input of a fixed
// layout whose read fails.
#include <string>
#include <string_view>

class TextRecordReader;

// Creates or replaces NAME (the default extension applied) on a free unit and returns the
// unit. An input of this run is never replaced: message and status 1, as for a name that
// cannot be created.
int CreateOutput(std::string_view name, std::string_view extension);

// Ends the program with "Error reading file NAME" and the reader's account of where.
[[noreturn]] void StopReading(const TextRecordReader& reader);
