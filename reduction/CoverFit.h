#pragma once
// CoverFit: fits, detector by detector, the mask slit model to the mask profiles of CoverScale,
// from the starting values, flags and ranges of the mask parameter file; the fitted values
// replace them in that file and the fitted profiles are written beside it (.FIT).
#include "config/LeastSquares.h"
#include "fileio_WIN/DataFormats.h"
#include "reduction/MaskFiles.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

// Profile blocks hold at most this many points.
constexpr int kMaxMaskProfilePoints = 4400;

// The points of a detector's fitting range within its block (from 1; empty when last < first).
struct DetectorRange {
    int points = 0;  // m: the points of each detector's part
    int step = 0;    // the x step of the block, rounded to an integer
    int offset = 0;  // q step m: subtracted from x to make it local to the detector
    int first = 1, last = 0;
};
// Detector place q (0 .. ninrow-1) of a block with x(1..n): the range x1..x2 in local x,
// limited to the block's points. A part of fewer than two points or a zero step stops the
// program naming the block.
DetectorRange FindDetectorRange(std::span<const float> x, int n, int ninrow, int q, int x1, int x2, int block);

// The parameter list of the fit: the free parameter numbers (from 1) ascending, then the fixed
// ones from the last down; the count of free ones.
std::vector<int> FitList(std::span<const int> flags, int& free);

// What the fit shows while it runs: the start and, in check mode, every fifth iteration
// (`progress`), and in check mode whether to go on (`askContinue`; unset: automatic mode).
struct MaskFitHooks {
    std::function<void(int iteration, float chisq, std::span<const float> a)> progress;
    std::function<bool()> askContinue;
};

struct MaskFitOutcome {
    bool ended = false;                // the fit ran to its covariance
    FitStatus status = FitStatus::Done;  // the singular matrix that ended it otherwise
    int iterations = 0;
    float chisq = 0;
    std::vector<float> values, errors;  // the last accepted parameters and their errors (0 when not ended)
};

// The fit of one detector from `start`. Automatic mode: at least 5 and at most 21 steps after
// the start, ending from the fifth on when chi-square no longer falls by a relative 1e-7.
MaskFitOutcome FitMaskDetector(const FitData& data, const MaskCounts& counts, std::span<const float> start,
                               std::span<const int> flags, const MaskFitHooks& hooks = {});

// What of a fit that ran to its covariance is not finite ("chi-square", "values", "errors",
// listed with commas and "and"); empty when all of it is finite.
std::string NonFiniteFitParts(const MaskFitOutcome& outcome);

void RunCoverFit();
