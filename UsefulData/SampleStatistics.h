#pragma once
// Means and standard deviations from accumulated sums: per x value the sum S and the sum of
// squares Q of a quantity over k samples, in single precision as the sum files hold them.

struct MeanAndDeviation {
    float mean = 0;
    float deviation = 0;
};

// mean = S / k, v = Q / k - mean**2, deviation = sqrt(v) when v > 0, else 0 (all samples
// equal can leave a tiny negative v from rounding). k must be positive.
MeanAndDeviation MeanFromSums(float sum, float sumOfSquares, int samples);
