#pragma once
// RawGather: sums the raw runs of the first diffractometer, position by position, lets the
// user leave out runs and detectors judged by their statistics, normalises to the monitor and
// writes channel spectra (.sum) or angle spectra (.pre) with their angle table, plus a run
// log. It also turns a .sum file into a .pre file.
#include "reduction/RunStatistics.h"

#include <string>
#include <string_view>
#include <vector>

// The monitor corrected for its dead time: with the rate r = c M / T (T > 0),
// M / (1 - r tau) for tau > 0, M exp(-r tau) for tau < 0, M otherwise. `usable` is false
// when the monitor or the result is not positive and finite (1 - r tau <= 0 included).
float CorrectedMonitor(float monitor, float countTime, float rateFactor, float deadTime, bool& usable);

// The normalised spectrum of one detector (from 1) over the runs in use:
// y = S / sum(Mc), e = sqrt((y + y^2 F) / sum(Mc)) with F = sum(Mc^2 / M) / sum(Mc) / c
// for c > 0, else 0. y and e get 500 values each.
void NormaliseSums(const std::vector<GatherRun>& runs, int detector, float rateFactor, std::vector<float>& y,
                   std::vector<float>& e);

// Type and base of an input name: no extension gives "RAW" and the whole name; ".sum" gives
// "sum", ".raw" "RAW" (it wins when both occur), anything else a blank type. With
// dropRunDigits a ".raw" base also loses the two run digits before the dot.
struct InputName {
    std::string type;
    std::string base;
};
InputName ParseInputName(std::string_view name, bool dropRunDigits);

// Type and base of an output name: no extension gives "pre", ".sum" "sum", ".pre" "pre",
// anything else a blank type.
struct OutputBaseAndType {
    std::string type;
    std::string base;
};
OutputBaseAndType ParseOutputName(std::string_view name);

// Argument mode: argument 1 names the input, argument 2 the output (blank: the input's
// base). A sum file made from a sum file stops the program with "Illegal combination".
struct GatherArguments {
    InputName input;
    std::string output;
};
GatherArguments ReadGatherArguments();

// The program.
void RunRawGather();
