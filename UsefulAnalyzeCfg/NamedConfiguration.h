#pragma once
// One atomic configuration named in full by its answer (the programs that take a single file
// per set, or ask for each file of a series by name).
#include "config/ConfigurationSeries.h"

#include <string>
#include <string_view>

// Opens the file (the default extension appended under the usual rule), reads it with the
// given capacities and closes it. A file that cannot be opened ends the program with
// `failure` followed by the file's name and the reason.
AtomicConfiguration ReadNamedConfiguration(std::string_view name, std::string_view extension, int atomCapacity,
                                           int typeCapacity, std::string_view failure);

// The box of a configuration that the neighbour searches can use: finite, with a volume.
// Otherwise the program ends with a message naming the file.
void RequireUsableBox(const AtomicConfiguration& configuration, std::string_view name);
