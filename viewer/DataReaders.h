#pragma once
// CellScope's readers of the 3-D data it shows: a configuration or spin configuration (one
// site per type, at most kAtomicCapacity rows and kMaxTypes types) and a 3-D histogram or density
// grid, periodic or a centred half grid. The readers fill the records they are given; the
// load commands read into spare records and take them over only when the file was accepted.
#include "viewer/Scene.h"

#include <string>
#include <vector>

struct ReadOutcome {
    enum Code { Read, Malformed, Capacity };
    Code code = Read;
    // Malformed: "Error reading file NAME, line N: expected ..."; Capacity: the limit message.
    std::string message;
    bool ok() const { return code == Read; }
};

// Opens the named file on the unit when the unit is not open (and then closes it). status is 1
// when a component of a row lies outside -1..1, else 0. rows must hold kAtomicCapacity entries.
ReadOutcome ReadConfig(int unit, const std::string& name, std::vector<Vector3>& rows, ConfigRecord& record,
                       int& status);

// The sizes line is written to the text window as read (the flag 1 when it was missing).
ReadOutcome ReadHistogram(int unit, const std::string& name, HistogramRecord& histogram);
