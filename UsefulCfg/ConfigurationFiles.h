#pragma once
// The file steps every building program shares: a configuration named by an answer is read
// (a name that cannot be opened ends the program naming the file), and the result goes to
// an output named by an answer (one that cannot be created, or that would replace an input
// of the run, ends the program naming the file; nothing is left half-written).
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"

#include <array>
#include <string>
#include <string_view>

// Asks the question, opens the answer read-only with the default extension (".cfg") and
// returns the unit; the caller reads and closes it.
int AskAndOpenInput(const DialogueChannels& dialogue, std::string_view question, std::string_view extension);
// Asks the question and creates the answer with the default extension; returns the unit
// and the file's name (for the caller's CloseOutput).
int AskAndOpenOutput(const DialogueChannels& dialogue, std::string_view question, std::string_view extension,
                     std::string& path);
// Closes an output opened by AskAndOpenOutput, ending the program when it cannot be stored.
void CloseBuiltOutput(int unit, const std::string& path);

// A configuration in the record form (any size).
void AskAndReadRecord(const DialogueChannels& dialogue, std::string_view question, std::string_view extension,
                      Configuration& configuration);
// An atomic configuration with the given capacities (the reader stops beyond them).
void AskAndReadAtomic(const DialogueChannels& dialogue, std::string_view question, int atomCapacity,
                      int typeCapacity, AtomicConfiguration& configuration);
// Writes an atomic configuration with moves generated, tried, accepted and configurations
// saved all 0 to an output opened by AskAndOpenOutput, and closes it (CloseBuiltOutput).
void WriteBuiltAtomic(int unit, const std::string& path, const AtomicConfiguration& configuration);
// The same to an output named by the answer.
void AskAndWriteAtomic(const DialogueChannels& dialogue, std::string_view question,
                       const AtomicConfiguration& configuration);

// Asks three cell counts; a count below 1 ends the program with a message giving them.
std::array<int, 3> AskCellCounts(const DialogueChannels& dialogue, std::string_view question);
