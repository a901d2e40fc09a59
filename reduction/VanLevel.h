#pragma once
// VanLevel: smooths the empty-instrument sum, removes the vanadium Bragg peaks from the
// vanadium sum and smooths it, and smooths the container sum (optionally removing vanadium
// peaks from it too). Summed spectra are read block by block (four detectors of 500 summed
// channels per block) and each result is written as a smoothed-sums file with the same blocks.
#include "reduction/ReductionFiles.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int kSegments = 4;
constexpr int kBlockPoints = kSegments * kSummedChannels;

// The scattering angles 2 theta (degrees) of the valid summed channels of a detector at a position.
std::vector<float> ChannelAngles(const ScatteringGeometry& geometry, int position, int detector, ChannelRange range);

// The names of a smoothed file: the input is the answer with ".SUM" added when it has no
// extension; the output the answer with its extension replaced by (or ".SUMS" added as) "SUMS".
std::string SumInputName(std::string_view answer);
std::string SumsOutputName(std::string_view answer);

void RunVanLevel();
