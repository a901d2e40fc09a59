#pragma once
// VanRatio: normalises a sample's summed spectra to vanadium. The empty instrument and the can
// are subtracted in the valid channels, the sample is divided by the vanadium channel by channel
// and multiplied by a factor made of the two cylinders' radii and densities and the vanadium
// cross-section; every other channel gets the block's smallest ratio and smallest error.
#include "reduction/ReductionFiles.h"

#include <array>
#include <span>

// Rv^2 nv sigma_v / (Rs^2 ns 4 pi), in 4-byte reals.
float NormalisationFactor(float sampleRadius, float sampleDensity, float vanadiumRadius, float vanadiumDensity,
                          float vanadiumCrossSection);

struct RatioScales {
    float sample = 1, can = 1, vanadium = 1, empty = 1;
};

// One block of 2000 channels (four detectors of 500). The empty-instrument and can arrays are
// empty when no such file was named. On return sample and sampleError hold the normalised
// values and errors; the other arrays are used as work space.
struct RatioBlock {
    std::span<float> sample, sampleError;
    std::span<float> empty, emptyError;
    std::span<float> can, canError;
    std::span<float> vanadium, vanadiumError;
};
void NormaliseBlock(const RatioBlock& block, const std::array<ChannelRange, 4>& valid, const RatioScales& scales,
                    float factor);

void RunVanRatio();
