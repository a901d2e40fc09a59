#pragma once
// Attenuation factors of a sample disc (radius R1) inside a container wall (the annulus R1
// to R2) in a beam that covers both, at the scattering angle t (radians), with separate
// coefficients for the incident and the scattered path in each body:
//   sampleFactor        sample scattering through sample and annulus
//   annulusFactor       annulus scattering through the annulus alone
//   annulusWithSample   annulus scattering through annulus and sample
// R2 < R1 writes a message and returns with the outputs unchanged; R2 = R1 gives 1 for both
// annulus factors.
void AnnulusAttenuation(float t, float R1, float R2, float annulusIn, float annulusOut, float sampleIn,
                        float sampleOut, float& sampleFactor, float& annulusFactor, float& annulusWithSample);

// The integrands (value exp(-sum mu L) r at the point (r, phi)): AS a sample point; A0, AO,
// AI, AB an annulus point whose lines cross the sample: neither, the scattered one, the
// incident one, both.
float AnnulusPathAS(float r, float phi);
float AnnulusPathA0(float r, float phi);
float AnnulusPathAO(float r, float phi);
float AnnulusPathAI(float r, float phi);
float AnnulusPathAB(float r, float phi);

// acos(x) as pi/2 - atan(x / sqrt(1 - x^2)), 0 when the root is 0.
float AnnulusAcos(float x);
// Limits at radius r (acos standing for AnnulusAcos(R1/r)).
float AnnulusZero(float r);                  // 0
float AnnulusTwoPi(float r);                 // 2 pi
float AnnulusCircleStart(float r);           // pi/2 - acos
float AnnulusScatteredShadowEnter(float r);  // t + pi/2 + acos
float AnnulusScatteredShadowLeave(float r);  // t + 3 pi/2 - acos
float AnnulusIncidentShadowEnter(float r);   // 3 pi/2 + acos
float AnnulusIncidentShadowLeave(float r);   // 5 pi/2 - acos

// Helpers: sqrt|R^2 - r^2 sin^2 phi|, the same for phi - t, r cos(phi - t), r cos phi.
float AnnulusHalfChord(float R, float r, float phi);
float AnnulusHalfChordScattered(float R, float r, float phi, float t);
float AnnulusProjectionScattered(float r, float phi, float t);
float AnnulusProjection(float r, float phi);
