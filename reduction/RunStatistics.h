#pragma once
// Run statistics of one detector-bank position: the run table and the histograms of how far
// each run's detector sums and each detector's run sums lie from the average of the others.
#include "reduction/ReductionFiles.h"

#include <array>
#include <vector>

// One raw run as the data set keeps it.
struct GatherRun {
    int runNumber = 0;
    float monitor = 0;           // M
    float correctedMonitor = 0;  // Mc
    int encoder = 0;
    std::array<float, 3> temperatures{};
    float countTime = 0;
    bool skipped = false;
    RunCounts summed;  // [(d-1)*500 + k-1]
};

// What the statistics of a position look at.
struct PositionStatistics {
    int position = 1;
    const std::vector<GatherRun>* runs = nullptr;
    const std::vector<bool>* detectorSkipped = nullptr;  // n flags
    std::vector<ChannelRange> valid;                     // per detector at this position
};

using DeviationHistogram = std::array<int, 7>;

// Adds 1 to the class of the percentage deviation x: below -2.5, then classes of width 1
// centred on -2, -1, 0, 1, 2, and 2.5 or more (with anything that compares with no limit).
void CountDeviation(float x, DeviationHistogram& counts);

// Writes the report of the position on the unit and returns the number of runs in use.
// With `pause` it waits for Enter after the run table, after the run histograms and at
// the end.
int SumStatistics(int unit, const PositionStatistics& statistics, bool pause);

// The pause of the reduction programs: "Press Enter to continue", then one line.
void PauseForEnter();
