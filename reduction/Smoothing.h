#pragma once
// Smoothing of spectra by the quadratic Savitzky-Golay filter, with or without propagated
// errors, and the bridging of a short stretch (a Bragg peak) by a parabola fitted to the
// values on both sides of it. Indices count from 1 where the caller passes them.
#include <cstdint>
#include <span>

// The filter of half-width m (a window of 2m+1 points): the weight of the point at offset s
// from the centre, for the value at offset t from the centre, is
// Normaliser(m) * OffCentreWeight(m, s, t); for t = 0 this is the central weight K(s).
struct SmoothingWeights {
    int halfWidth = 0;
    double normaliser = 1.0;  // 3 / ((2m-1)(2m+1)(2m+3) m (m+1)); 1 for m = 0
    // K(s) = (3m(m+1) - 5s^2 - 1) m(m+1) for s = -m..m; 1 for m = 0.
    std::int64_t Central(int s) const;
    // W(s, t) = 5t^2 (3s^2 - m(m+1)) + t s (2m+3)(2m-1) + K(s): the least-squares parabola of
    // the window evaluated at offset t.
    std::int64_t OffCentre(int s, int t) const;
};
SmoothingWeights SavitzkyGolayWeights(int halfWidth);

// The half-width a fitting range i1..i2 allows: |m|, cut to (i2 - i1) / 2 when the range holds
// fewer than 2|m| + 1 points.
int UsableHalfWidth(int i1, int i2, int m);

// Replaces y(1..n) by smoothed values: central points i1+m..i2-m by the window around them,
// points before and after by the parabola of the first and the last full window. Every value
// comes from the values as they were on entry. A negative m smooths with |m|; a range shorter
// than the window uses the widest window it holds. Nothing changes when n, i1, i2 do not lie
// within the array.
void SmoothSpectrum(int n, std::span<float> y, int i1, int i2, int m);

// The same for values and errors: e(j) = normaliser * sqrt(sum of squared weights times
// squared errors).
void SmoothWithErrors(int n, std::span<float> y, std::span<float> e, int i1, int i2, int m);

// Replaces y(c-a+1 .. c+a-1) by the parabola p0 + p1 (j-c) + p2 (j-c)^2 fitted without weights
// to the f points on each side: c-a-f+1 .. c-a and c+a .. c+a+f-1, cut at the array ends.
// Values stay as they are when the bridged stretch leaves 1..n, a < 1, or fewer than three fit
// points remain.
void BridgePeak(int n, std::span<float> y, int c, int a, int f);
