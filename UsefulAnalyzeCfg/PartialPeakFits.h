#pragma once
// One peak of chosen partial pair distributions: the pair distances of each partial (type
// pair a <= b) inside its window rmin < r <= rmax, their number, mean and variance, and a
// Gaussian (optionally on a linear background) fitted to their histogram.
#include "config/Box.h"

#include <cstdint>
#include <span>
#include <vector>

constexpr int kPeakHistogramCapacity = 1000;  // histogram points of one window

// The histogram points of a window, nint((rmax - rmin)/dr) + 1, or -1 when that is more than
// kPeakHistogramCapacity (worked out before it becomes an integer).
int WindowPoints(float rmin, float rmax, float dr);

struct PartialPeakSetup {
    int typeCount = 0;
    std::vector<int> ends;      // cumulative atom counts of the types
    Matrix3 metric;
    bool truncated = false;
    float dr = 0;
    bool background = false;    // fit a linear background under the peak
    std::vector<float> rmin, rmax;  // per partial (index - 1); a window is used when rmin < rmax
    int callLimit = 101;
};

enum class PeakOutcome {
    Skipped,      // no window
    Fitted,
    NotSettled,   // the call limit was reached; the parameters stand as they are
    NoDistances,  // nothing to fit: these are left out of a set's results
    OneDistance,
    NoSpread,
    Singular,
    NoWidth,      // the fitted width factor is not positive
};

// Whether a partial's results enter the set's sums.
inline bool Counted(PeakOutcome o) { return o == PeakOutcome::Fitted || o == PeakOutcome::NotSettled; }

struct PartialPeak {
    PeakOutcome outcome = PeakOutcome::Skipped;
    int count = 0;  // distances in the window
    double mean = 0, variance = 0;
    double centre = 0, fittedVariance = 0;
    std::vector<float> histogram;  // counts of the F points
    float start[5] = {};           // starting parameters of the fit
    float fitted[5] = {};          // the parameters after the fit
};

// The distances of every partial inside its window and the fits, one entry per partial. The
// coordinates are reduced, three per atom, atoms ordered by type. The pair search runs on
// `threads` threads (0: all cores); the results do not depend on their number.
std::vector<PartialPeak> FitPartialPeaks(std::span<const float> coordinates, int atomCount,
                                         const PartialPeakSetup& setup, int threads = 0);
