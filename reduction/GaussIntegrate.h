#pragma once
// Double integrals over regions of a disc or annulus in polar coordinates by product
// Gauss-Legendre rules: an outer integral over the radius between fixed limits and an inner
// one over the polar angle between limits that depend on the radius. The clipped forms keep
// only the part of each circle that lies in the incident or the scattered beam strip (the
// half-width hw is read from the shared CorrectionState, as are the nodes and weights).
//
// An inner or outer range whose upper limit lies below the lower one counts with a negative
// width in the plain forms; the clipped forms leave out an empty range.

// The integrand F(r, phi) and an inner limit L(r).
using Integrand = float (*)(float r, float phi);
using AngleLimitFunction = float (*)(float r);

// 9-point rule, n equal sub-intervals of [a, b] and m of each inner range.
void GaussIntegrate2D(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, int n,
                      int m, float& result);
// The same with the 8-point rule.
void GaussIntegrate2D8(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, int n,
                       int m, float& result);
// 9-point rule with each inner range clipped to the arcs in the incident strip |y| <= hw
// (InBeam) or in the strip about the scattered direction `angle` (OutBeam), within the
// half-plane of polar angles from angle/2 + pi/2 to angle/2 + 3 pi/2.
void GaussIntegrate2DInBeam(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b,
                            int n, int m, float angle, float& result);
void GaussIntegrate2DOutBeam(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b,
                             int n, int m, float angle, float& result);

// The arcs of the circle of radius r in the strip (within the half-plane above): clip is
// false (and A..D 0, `second` untouched) when the whole circle lies in the strip; otherwise
// [A, B] and, when `second`, [C, D].
void IncidentBeamArcs(float r, float angle, float& A, float& B, float& C, float& D, bool& clip, bool& second);
void ScatteredBeamArcs(float r, float angle, float& A, float& B, float& C, float& D, bool& clip, bool& second);

// The area of the disc of radius r within the strip |y| <= w.
float IlluminatedArea(float r, float w);
