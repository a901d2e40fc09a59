#pragma once
// The orientation of spins about an axis, type by type: a two-dimensional histogram over the
// polar cosine and the azimuth, and the one-dimensional distributions with the mean azimuth
// of each polar bin and the mean polar cosine of each azimuth bin.
#include "config/ConfigurationSeries.h"

#include <array>
#include <vector>

constexpr int kMaxAngleBins = 100;

struct AngleOptions {
    int polarBins = 50, azimuthBins = 50;
    std::array<float, 3> axis{0, 0, 1};  // unit length
    bool zAxis = true;                   // the axis is the polar direction (else the x axis of the frame)
    std::vector<float> offsets;          // azimuth offset of each type, radians
};

// The polar value u and the azimuth phi (radians, in [-pi, pi]) of a spin of a type (from 0).
struct SpinAngle {
    float u = 0, phi = 0;
};
SpinAngle SpinAngleOf(const float* spin, const AngleOptions& options, int type);

// The bin (from 1) of a value in [-1, 1] over `bins` bins: int((value + 1) bins / 2) + 1,
// within 1..bins (a value below -1 goes to bin 1, one of 1 or above to the last).
int AngleBin(float value, int bins);

// H(t, i, j) at [(t * polarBins + i - 1) * azimuthBins + j - 1].
std::vector<int> CountSpinAngles(const AtomicConfiguration& spins, const AngleOptions& options);

// Bin centres: the polar cosine of bin i and the azimuth (degrees) of bin j, from 1.
float PolarCentre(int i, int bins);
float AzimuthCentre(int j, int bins);

// The distributions of one type.
struct AngleStatistics {
    std::vector<double> polarCount, meanAzimuth, meanSquareAzimuth;  // per polar bin
    double meanCos = 0, meanSquareCos = 0;
    std::vector<double> azimuthCount, meanCosine, meanSquareCosine;  // per azimuth bin
    double meanPhi = 0, meanSquarePhi = 0;                           // degrees
};
// Empty bins show a mean azimuth of -180 and a mean cosine of -1 (mean squares 0); a type
// without atoms has type means of 0.
AngleStatistics SpinAngleStatistics(const std::vector<int>& counts, int type, const AngleOptions& options);
