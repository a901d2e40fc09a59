#pragma once
// The Bragg reflections of vanadium (body-centred cubic) and their removal from a spectrum
// whose abscissae are scattering angles 2 theta in degrees: by a fit of a cubic background
// under a fixed Gaussian peak factor, or by bridging each reflection with a parabola. Both
// finish by smoothing the whole spectrum with errors.
#include <span>
#include <vector>

// A reflection h^2 + k^2 + l^2 = N with its multiplicity, its position 2 theta and its full
// width at half maximum (degrees).
struct VanadiumReflection {
    int N = 0;
    int multiplicity = 0;
    float position = 0;
    float width = 0;
};

// The lattice constant at 293 K and at the sample temperature of the peak removal (300 K,
// expansion 8.4e-6 per K).
constexpr float kVanadiumLattice = 3.024f;
float ExpandedVanadiumLattice();

// The reflections N = 2, 4, .. 2*count (count at most 13) that the wavelength reaches
// (sqrt(N) lambda / 2a < 1), in order of N: 2 theta = 2 asin(sqrt(N) lambda / 2a) and
// FWHM = sqrt(U tan^2 theta + V tan theta + W) with U, V, W in degrees^2.
std::vector<VanadiumReflection> VanadiumReflections(float lattice, int count, float wavelength, float u, float v,
                                                    float w);

// The points i1..i2 (from 1) of the fit window lo..hi over ascending abscissae x(1..n); i1 > i2
// when the window does not meet the data. A window starting before the data takes i1 = 1 and
// the last point below hi; one inside the data the last point below lo and the last point
// below hi; one ending after the data the first point above lo and n. A window whose lower end
// is x(1) itself counts as starting at the data.
struct PointRange {
    int first = 1;
    int last = 0;
};
PointRange FitWindowPoints(std::span<const float> x, float lo, float hi);

// The model of the peak fit: a cubic background B(X) = p1 + p2 X + p3 X^2 + p4 X^3 times the
// peak factor 1 + |A| exp(-c (X - x0)^2), with A = p5, x0 = p6, c = p7; the value and the seven
// derivatives. The point index is passed back unchanged.
void VanadiumPeakModel(int& point, float x, std::span<const float> p, float& value, std::span<float> derivatives);

// Removes the vanadium reflections from y(1..n) at angles x(1..n) (ascending): around each
// reflection that the data reach, the points within one FWHM of it (at least 7) are fitted with
// the model above, only the background varied, and replaced by the fitted background; then
// values and errors are smoothed with half-width |m|. A failed fit ends the program.
void RemoveVanadiumPeaks(int n, std::span<const float> x, std::span<float> y, std::span<float> e, int m,
                         float wavelength, float u, float v, float w);

// The alternative: each reflection lying inside the data is bridged with BridgePeak over
// +-1.5 FWHM (a line P, P - H/2, P + H/2 is written for it); then values and errors are smoothed.
void BridgeVanadiumPeaks(int n, std::span<const float> x, std::span<float> y, std::span<float> e, int m,
                         float wavelength, float u, float v, float w);

// The bridging of prepared spectra: each reflection whose half-width interval lies within the
// data and whose +-1.5 FWHM window lies strictly inside it is bridged from the first point at
// or above P - 1.5 H to the last point below P + 1.5 H. A window of one point is skipped.
void BridgeReflections(std::span<const float> x, std::span<float> y, const std::vector<VanadiumReflection>& reflections);
