/*
 * Derives a mean and deviation from sums over a positive number of samples, taking a variance that
 * rounding made negative as 0.
 */
#include "UsefulData/SampleStatistics.h"

#include <cmath>

MeanAndDeviation MeanFromSums(float sum, float sumOfSquares, int samples)
{
    const float k = static_cast<float>(samples);
    MeanAndDeviation result;
    result.mean = sum / k;
    const float variance = sumOfSquares / k - result.mean * result.mean;
    result.deviation = variance > 0 ? std::sqrt(variance) : 0.0f;
    return result;
}
