#pragma once
// The integrands and angular limits of the cylinder corrections. An integrand gives, at the
// point (r, phi) of one body, exp(-(muS Ls + muC Lc + muF Lf)) r BeamWeight, where L are the
// lengths of the incident path (along +x up to the point) and the scattered path (from the
// point along the angle t in use) inside the sample, the can and the furnace wall; which of
// the terms count depends on the kind and on layerCount. A limit gives, at radius r, the
// polar angle where that circle meets a line of the geometry. Everything is read from the
// shared CorrectionState.
//
// Kinds: S (sample point); C0, C1, C2 (can point whose lines cross the sample: neither, the
// scattered one, both); Fxy (furnace point; x for the incident line and y for the scattered
// one tell what it crosses inside the furnace: 0 nothing, 1 the empty gap, 2 the gap and the
// can, 3 also the sample).

float PathS(float r, float phi);
float PathC0(float r, float phi);
float PathC1(float r, float phi);
float PathC2(float r, float phi);
float PathF00(float r, float phi);
float PathF01(float r, float phi);
float PathF02(float r, float phi);
float PathF03(float r, float phi);
float PathF10(float r, float phi);
float PathF11(float r, float phi);
float PathF20(float r, float phi);
float PathF21(float r, float phi);
float PathF22(float r, float phi);
float PathF30(float r, float phi);
float PathF31(float r, float phi);
float PathF33(float r, float phi);

// asin(x) as atan(x / sqrt(1 - x^2)), pi/2 when the root is 0, not a number above 1;
// and pi/2 less that.
float AsinAtan(float x);
float AcosAtan(float x);

// Limits. t is the angle in use, hw the beam half-width, r1..r4 the radii.
float HalfPlaneStart(float r);         // pi/2 + t/2
float HalfPlaneEnd(float r);           // 3 pi/2 + t/2
float ScatteredShadowEnter(float r);   // t + pi - asin(r1/r)
float ScatteredShadowLeave(float r);   // t + pi + asin(r1/r)
float IncidentShadowEnter(float r);    // 2 pi - asin(r1/r): the line y = -r1, x > 0
float UpstreamBeamUpper(float r);      // pi - asin(hw/r)
float UpstreamBeamLower(float r);      // pi + asin(hw/r)
float DownstreamBeamUpper(float r);    // asin(hw/r)
float DownstreamBeamLower(float r);    // 2 pi - asin(hw/r)
float UpstreamCanUpper(float r);       // pi - asin(r2/r)
float UpstreamSampleUpper(float r);    // pi - asin(r1/r)
float DownstreamCanUpper(float r);     // asin(r2/r)
float DownstreamSampleUpper(float r);  // asin(r1/r)
float DownstreamCanLower(float r);     // 2 pi - asin(r2/r)
float FurnaceInnerLeft(float r);       // 3 pi/2 - asin(r3/r): the line x = -r3
float FurnaceInnerRight(float r);      // 3 pi/2 + asin(r3/r): the line x = r3
float Zero(float r);
float Pi(float r);
float TwoPi(float r);
// Limits that the corrections do not use.
float HalfPlaneOppositeStart(float r);  // t/2 - pi/2
float DownstreamSampleLower(float r);   // -asin(r1/r)
float ScatteredShadowBehind(float r);   // t - pi + asin(r1/r)

// Geometry helpers: the half-chord sqrt(max(R^2 - r^2 sin^2 phi, 0)) of the circle R cut by
// the incident line through (r, phi), the same for the scattered line, r (cos(phi - t) -
// cos phi), and 1 when the point lies in the incident strip, else 0.
float HalfChord(float R, float r, float phi);
float HalfChordScattered(float R, float r, float phi, float t);
float ProjectionDifference(float r, float phi, float t);
int InBeamFlag(float phi, float r);

// The optional weight of a point (1 while the weight switch is off) and the overlap of the
// two collimator windows seen from the offset x.
float BeamWeight(float r, float phi, float t);
float WindowOverlap(float x);
