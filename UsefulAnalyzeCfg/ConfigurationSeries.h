#pragma once
// The numbered configuration files of one set (base.cfg, or base.cfg1 .. base.cfg99) and
// the atomic configuration as the analysis programs hold it.
#include "config/Box.h"
#include "fileio_WIN/Dialogue.h"

#include <string>
#include <string_view>
#include <vector>

// ".cfg" when the series has one member, else ".cfg" followed by the member number.
std::string SeriesExtension(int count, int index);

struct ConfigurationSeries {
    std::string base;       // as answered, without its comment
    int count = 0;          // configurations asked for
    std::string extension;  // of the member being opened
    int index = 0;          // the member being read, from 1
    int read = 0;           // members read so far
};

// Asks "No. of configurations > " and the base-name question. A count below 1 ends the
// program with a message (nothing could be normalised).
ConfigurationSeries AskSeries(const DialogueChannels& dialogue, std::string_view baseQuestion);

// Opens member `index` on a free unit and returns the unit, or -1 when a later member cannot
// be opened (the series ends there). A first member that cannot be opened ends the program
// with "Error reading configurations".
int OpenSeriesMember(ConfigurationSeries& series, int index);

// An atomic configuration: one site per type, three reduced coordinates per atom, atoms
// ordered by type.
struct AtomicConfiguration {
    std::string title;  // 80 characters
    int movesGenerated = 0, movesTried = 0, movesAccepted = 0, configurationsSaved = 0;
    bool truncated = false;
    Matrix3 box;
    int atomCount = 0;
    int typeCount = 0;
    std::vector<int> atomsOfType;
    std::vector<float> coordinates;  // 3 per atom
};

// Reads an atomic configuration from an open unit with the capacities of the analysis
// programs (the reader stops the program beyond them).
void ReadAtomicMember(int unit, AtomicConfiguration& configuration, int atomCapacity = 30000,
                      int typeCapacity = 20);
