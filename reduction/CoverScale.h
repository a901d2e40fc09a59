#pragma once
// CoverScale: turns three mask measurements (the UP, MIDDLE and DOWN summed spectra) into
// relative mask profiles. For each row (1 UP, 2 MIDDLE, 3 DOWN) the row's bank group of every
// mask file is averaged over the detector positions, and the row's own average is divided by
// the smoothed mean of the other two; the three ratios are the three blocks of the output.
#include "reduction/ReductionFiles.h"

#include <array>
#include <span>
#include <vector>

// A block of a mask file: four detectors of 500 channels.
constexpr int kMaskSegments = 4;
constexpr int kMaskBlockPoints = kMaskSegments * kSummedChannels;

// The scaled mean of one mask file over the positions: value and squared error per channel
// (both 0 where no position contributes).
struct MaskAverage {
    std::vector<float> value, variance;
};

// Sums one mask file's blocks over the positions.
class MaskAccumulator {
public:
    MaskAccumulator();
    // Adds the channels of one block that are valid at its position (valid: the summed channel
    // range of each segment; channels beyond `points` are not in the block).
    void Add(std::span<const float> y, std::span<const float> e, const std::array<ChannelRange, 4>& valid,
             int points);
    // The mean over the contributions of each channel, times `scale` (the error likewise).
    MaskAverage Mean(float scale) const;

private:
    std::vector<float> sum_, squares_;
    std::vector<int> count_;
};

// The channels of a segment that some position covers: from the lowest first channel (at most
// 500) to the highest last channel (at least 0); empty when there is no position.
ChannelRange UnionRange(std::span<const ChannelRange> positions);

// The ratio of row `row` (1..3): masks[row-1] over the mean of the other two, that mean
// smoothed over each segment's union range with half-width `halfWidth` (none for 0 or less;
// a range shorter than the window takes the widest window it holds). Channels outside the
// union ranges and ratios not above 0 take the row's smallest ratio and, independently, its
// smallest error (1.0e30 when there is none). y and e receive 2000 values.
void MaskRatioRow(const std::array<MaskAverage, 3>& masks, int row, const std::array<ChannelRange, 4>& unionRanges,
                  int halfWidth, std::span<float> y, std::span<float> e);

void RunCoverScale();
