/*
 * Computes what share of a beam survives in a cylindrical sample and in the annulus around it when
 * it leaves at angle t. AnnulusAttenuation puts radii, coefficients and angle into the shared
 * CorrectionState, because the integrands and angle limits receive only r and phi and read the
 * rest there. It integrates exp(-path) over parts of the cross-section in polar coordinates and
 * divides by the area, so a factor of 1 means no loss. The state must be filled before an
 * integrand or limit runs, and it keeps the last call's values.
 */
#include "reduction/AbsorptionAnnulus.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "reduction/CylinderCorrectionState.h"
#include "reduction/GaussIntegrate.h"

#include <cmath>

namespace {

const CorrectionState& S() { return Corrections(); }

// sqrt|R^2 - z|: the absolute value, not a clamp at 0.
inline float G(float R, float z) { return std::sqrt(std::fabs(R * R - z)); }

// The beam runs along +x and leaves at angle t, so e and u are the squared distances of the two
// lines from the axis.
struct Lines {
    float e, u, cosIn, cosOut;  // r cos phi, r cos(phi - t)
    Lines(float r, float phi, float t)
    {
        float sinPhi, cosPhi, sinScattered, cosScattered;
        ::sincosf(phi, &sinPhi, &cosPhi);
        ::sincosf(phi - t, &sinScattered, &cosScattered);
        const float y = r * sinPhi, v = r * sinScattered;
        e = y * y;
        u = v * v;
        cosIn = r * cosPhi;
        cosOut = r * cosScattered;
    }
};

// An annulus point; the incident (scattered) line crosses the sample when crossesIn (Out).
template <bool crossesIn, bool crossesOut>
float AnnulusPoint(float r, float phi)
{
    const CorrectionState& s = S();
    const Lines p(r, phi, s.annulusAngle);
    const float R1 = s.annulusR1, R2 = s.annulusR2;
    // The full chord through the sample is taken only for a line that crosses it. For one that
    // misses, G would still return a length: R1 = 1 and y = 1.5 give sqrt|1 - 2.25| = 1.12.
    const float g1e = crossesIn ? 2.0f * G(R1, p.e) : 0.0f;
    const float g1u = crossesOut ? 2.0f * G(R1, p.u) : 0.0f;
    // With R1 = 1, R2 = 2, r = 1.5 and phi = 0 the incident path in the annulus is 2 + 1.5 - 2 =
    // 1.5; the second pass adds 2 in the sample.
    float sum = s.annulusIn * (G(R2, p.e) + p.cosIn - g1e) + s.annulusOut * (G(R2, p.u) - p.cosOut - g1u);
    if (s.layerCount >= 2) {
        if (crossesIn) sum = sum + s.sampleIn * g1e;
        if (crossesOut) sum = sum + s.sampleOut * g1u;
    }
    return std::exp(-sum) * r;
}

float Integral(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b)
{
    float value = 0.0f;
    GaussIntegrate2D8(F, lower, upper, a, b, 2, 2, value);
    return value;
}

}  // namespace

float AnnulusPathAS(float r, float phi)
{
    const CorrectionState& s = S();
    const Lines p(r, phi, s.annulusAngle);
    const float R1 = s.annulusR1, R2 = s.annulusR2;
    const float g1e = G(R1, p.e), g1u = G(R1, p.u);
    const float sum = s.sampleIn * (g1e + p.cosIn) + s.annulusIn * (G(R2, p.e) - g1e) +
                      s.sampleOut * (g1u - p.cosOut) + s.annulusOut * (G(R2, p.u) - g1u);
    return std::exp(-sum) * r;
}

float AnnulusPathA0(float r, float phi) { return AnnulusPoint<false, false>(r, phi); }
float AnnulusPathAO(float r, float phi) { return AnnulusPoint<false, true>(r, phi); }
float AnnulusPathAI(float r, float phi) { return AnnulusPoint<true, false>(r, phi); }
float AnnulusPathAB(float r, float phi) { return AnnulusPoint<true, true>(r, phi); }

float AnnulusAcos(float x)
{
    // At x = 1, reached when r = R1, the quotient would divide by zero, so the angle 0 is returned
    // directly.
    const float root = std::sqrt(1.0f - x * x);
    return root == 0.0f ? 0.0f : S().annulusPi / 2.0f - std::atan(x / root);
}

float AnnulusZero(float) { return 0.0f; }
float AnnulusTwoPi(float) { return 2.0f * S().annulusPi; }
// The limits bound the strips shadowed by the sample. With R1/r = 0.5 the acos is 60 degrees: the
// unshadowed part starts at 30 and the incident shadow runs from 330 to 390. At t = 90 the
// scattered shadow runs from 240 to 300.
float AnnulusCircleStart(float r) { return S().annulusPi / 2.0f - AnnulusAcos(S().annulusR1 / r); }
float AnnulusScatteredShadowEnter(float r)
{
    return S().annulusAngle + S().annulusPi / 2.0f + AnnulusAcos(S().annulusR1 / r);
}
float AnnulusScatteredShadowLeave(float r)
{
    return S().annulusAngle + 3.0f * S().annulusPi / 2.0f - AnnulusAcos(S().annulusR1 / r);
}
float AnnulusIncidentShadowEnter(float r) { return 3.0f * S().annulusPi / 2.0f + AnnulusAcos(S().annulusR1 / r); }
float AnnulusIncidentShadowLeave(float r) { return 5.0f * S().annulusPi / 2.0f - AnnulusAcos(S().annulusR1 / r); }

float AnnulusHalfChord(float R, float r, float phi)
{
    const float y = r * std::sin(phi);
    return G(R, y * y);
}
float AnnulusHalfChordScattered(float R, float r, float phi, float t)
{
    const float v = r * std::sin(phi - t);
    return G(R, v * v);
}
float AnnulusProjectionScattered(float r, float phi, float t) { return r * std::cos(phi - t); }
float AnnulusProjection(float r, float phi) { return r * std::cos(phi); }

void AnnulusAttenuation(float t, float R1, float R2, float annulusIn, float annulusOut, float sampleIn,
                        float sampleOut, float& sampleFactor, float& annulusFactor, float& annulusWithSample)
{
    // This return leaves the three factors as the caller had them, whereas equal radii give 1 for
    // both annulus factors.
    if (R2 < R1) {
        WriteLine(kScreenUnit, "");
        WriteFree(kScreenUnit, "R2 must be equal to, or larger than, R1");
        return;
    }
    CorrectionState& s = Corrections();
    s.annulusAngle = t;
    s.annulusR1 = R1;
    s.annulusR2 = R2;
    s.annulusIn = annulusIn;
    s.annulusOut = annulusOut;
    s.sampleIn = sampleIn;
    s.sampleOut = sampleOut;
    s.annulusPi = kCorrectionPi;
    StoreGaussRule8(s);
    s.layerCount = 1;
    sampleFactor = annulusFactor = annulusWithSample = 1.0f;

    // A sample that attenuates on either path is integrated, and the annulus then gets its
    // second pass through it. A sample of radius 0 has no factor of its own.
    int passes = 1;
    if (R1 > 0.0f && (sampleIn > 0.0f || sampleOut > 0.0f)) {
        sampleFactor = Integral(AnnulusPathAS, AnnulusZero, AnnulusTwoPi, 0.0f, R1) / (kCorrectionPi * R1 * R1);
        passes = 2;
    }
    if (!(R2 > R1)) return;

    float R[3] = {};
    // T1 and T2 cover points whose two lines both miss the sample, so they do not depend on
    // layerCount and serve both passes.
    const float T1 = Integral(AnnulusPathA0, AnnulusCircleStart, AnnulusScatteredShadowEnter, R1, R2);
    const float c = std::cos(t / 2.0f);
    // The two shadows overlap at radii below b = R1 / cos(t/2). With t = 90 degrees and R1 = 1, b
    // is 1.41: R2 = 2 needs a split there, while for R2 = 1.2 they overlap out to the rim.
    if (c - R1 / R2 > 0.0f) {
        const float b = R1 / c;
        const float T2 = Integral(AnnulusPathA0, AnnulusScatteredShadowLeave, AnnulusIncidentShadowEnter, b, R2);
        // Pass 1 treats the sample as empty space; pass 2 adds its attenuation along the same
        // chords.
        for (int layers = 1; layers <= passes; ++layers) {
            s.layerCount = layers;
            const float T3 = Integral(AnnulusPathAO, AnnulusScatteredShadowEnter, AnnulusIncidentShadowEnter, R1, b);
            const float T4 = Integral(AnnulusPathAO, AnnulusScatteredShadowEnter, AnnulusScatteredShadowLeave, b, R2);
            const float T5 = Integral(AnnulusPathAB, AnnulusIncidentShadowEnter, AnnulusScatteredShadowLeave, R1, b);
            const float T6 = Integral(AnnulusPathAI, AnnulusScatteredShadowLeave, AnnulusIncidentShadowLeave, R1, b);
            const float T7 = Integral(AnnulusPathAI, AnnulusIncidentShadowEnter, AnnulusIncidentShadowLeave, b, R2);
            R[layers] = T1 + T2 + T3 + T4 + T5 + T6 + T7;
        }
    } else {
        for (int layers = 1; layers <= passes; ++layers) {
            s.layerCount = layers;
            const float T3 = Integral(AnnulusPathAO, AnnulusScatteredShadowEnter, AnnulusIncidentShadowEnter, R1, R2);
            const float T5 = Integral(AnnulusPathAB, AnnulusIncidentShadowEnter, AnnulusScatteredShadowLeave, R1, R2);
            const float T6 = Integral(AnnulusPathAI, AnnulusScatteredShadowLeave, AnnulusIncidentShadowLeave, R1, R2);
            R[layers] = T1 + T3 + T5 + T6;
        }
    }
    const float area = (R2 * R2 - R1 * R1) * kCorrectionPi;
    annulusFactor = R[1] / area;
    annulusWithSample = passes == 2 ? R[2] / area : annulusFactor;
}
