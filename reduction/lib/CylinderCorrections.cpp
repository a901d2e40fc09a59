/*
 * Computes absorption factors for a cylindrical sample in an optional can and an optional furnace
 * by Gauss integration over the lit area. CylinderCorrections checks the input, stores geometry
 * and coefficients in the shared state of Corrections(), and then derives the sample, can and
 * furnace factors in that order. The helpers set layerCount, and for the furnace also the angle t,
 * in that state just before the integrals they apply to, so steps cannot be swapped freely and two
 * calls must not overlap.
 */
#include "reduction/CylinderCorrections.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "reduction/CylinderCorrectionState.h"
#include "reduction/CylinderPaths.h"
#include "reduction/GaussIntegrate.h"

#include <cmath>
#include <string_view>

namespace {

[[noreturn]] void Incompatible(float r1, float r2, float r3, float r4, float sw, std::string_view message)
{
    WriteFormatted(kScreenUnit,
                   "(/10X,'The following parameters are not compatible with',' the present programme:'"
                   "/14X,'r1=',E12.5/14X,'r2=',E12.5/14X,'r3=',E12.5/14X,'r4=',E12.5/4X,'sw=',E12.5/)",
                   r1, r2, r3, r4, sw);
    ErrorStop(message);
}

// One 9-point rule in each direction over r in [a, b].
float Plain(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b)
{
    float value = 0.0f;
    GaussIntegrate2D(F, lower, upper, a, b, 1, 1, value);
    return value;
}

// The illuminated part only: the incident strip and the strip about the scattered direction
// over the symmetric half-plane. The arcs change form at r = hw (inside it a circle is
// illuminated whole), so a range across hw is split there and each side gets its own rule.
float Illuminated(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, float angle)
{
    const float hw = Corrections().hw;
    // Neither half has hw strictly inside it, so the recursion goes one level deep: 0 to 1 with hw
    // = 0.4 becomes 0 to 0.4 and 0.4 to 1.
    if (a < hw && hw < b) return Illuminated(F, lower, upper, a, hw, angle) + Illuminated(F, lower, upper, hw, b, angle);
    float in = 0.0f, out = 0.0f;
    GaussIntegrate2DInBeam(F, lower, upper, a, b, 1, 1, angle, in);
    GaussIntegrate2DOutBeam(F, lower, upper, a, b, 1, 1, angle, out);
    return in + out;
}

// Integrates over the can's annulus region by region, with layerCount 1 for aCan and 2 for
// aCanSample. T1 and T2 serve both and are integrated once.
void CanFactors(float tth, float& aCan, float& aCanSample)
{
    CorrectionState& s = Corrections();
    const bool clipped = s.hw < s.r2;
    const auto I = [&](Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b) {
        return clipped ? Illuminated(F, lower, upper, a, b, tth) : Plain(F, lower, upper, a, b);
    };
    const float r1 = s.r1, r2 = s.r2;
    const float T1 = I(PathC0, HalfPlaneStart, ScatteredShadowEnter, r1, r2);
    float R[3] = {0.0f, 0.0f, 0.0f};
    const float c = std::cos(tth / 2.0f);
    // The radius b = r1 / cos(tth / 2) splits the annulus only if it lies inside r2. For r1 = 1,
    // r2 = 2 and tth = pi / 2, 0.5 < 0.707 holds and b = 1.41; near tth = pi the cosine goes to 0
    // and the other branch avoids the division.
    if (r1 / r2 < c) {
        const float b = r1 / c;
        const float T2 = I(PathC0, ScatteredShadowLeave, HalfPlaneEnd, b, r2);
        for (int layers = 1; layers <= 2; ++layers) {
            s.layerCount = layers;
            float T3 = 0.0f, T5 = 0.0f;
            // At tth = 0, b equals r1 and the range r1 to b is empty.
            if (tth > 0.0f) {
                T3 = I(PathC1, ScatteredShadowEnter, IncidentShadowEnter, r1, b);
                T5 = I(PathC2, IncidentShadowEnter, HalfPlaneEnd, r1, b);
            }
            const float T4 = I(PathC1, ScatteredShadowEnter, ScatteredShadowLeave, b, r2);
            R[layers] = T1 + T2 + T3 + T4 + T5;
        }
    } else {
        for (int layers = 1; layers <= 2; ++layers) {
            s.layerCount = layers;
            const float T3 = tth < kCorrectionPi ? I(PathC1, ScatteredShadowEnter, IncidentShadowEnter, r1, r2) : 0.0f;
            const float T5 = I(PathC2, IncidentShadowEnter, HalfPlaneEnd, r1, r2);
            R[layers] = T1 + T3 + T5;
        }
    }
    // Normalises by the area. Unclipped, the integrals cover half the annulus, hence the 2: r1 = 1
    // and r2 = 2 give N = 2 / (3 pi) = 0.212.
    const float N = clipped ? 1.0f / (IlluminatedArea(r2, s.hw) - IlluminatedArea(r1, s.hw))
                            : 2.0f / (kCorrectionPi * (r2 * r2 - r1 * r1));
    aCan = N * R[1];
    aCanSample = N * R[2];
}

// Integrates the furnace wall at the angles 0, pi / 2 and pi only and puts a parabola through the
// results to reach tth. It leaves t at pi / 2 in the shared state, so it runs after the sample and
// can factors.
void FurnaceFactors(float tth, float& aFurnaceAll, float& aFurnaceCan, float& aFurnace)
{
    CorrectionState& s = Corrections();
    const float hw = s.hw, r3 = s.r3, r4 = s.r4;
    // Area of the annulus r3 to r4 within hw of the beam axis. The square roots need r3 >= hw,
    // which the checks in CylinderCorrections ensure.
    const float area = 2.0f * (hw * std::sqrt(r4 * r4 - hw * hw) - hw * std::sqrt(r3 * r3 - hw * hw) +
                               r4 * r4 * AsinAtan(hw / r4) - r3 * r3 * AsinAtan(hw / r3));
    const auto I = [&](Integrand F, AngleLimitFunction lower, AngleLimitFunction upper) {
        return Plain(F, lower, upper, r3, r4);
    };
    float Y0[4] = {}, Ypi[4] = {}, Yh[4] = {};

    // Straight through: the illuminated upstream quarter, four times.
    s.t = 0.0f;
    s.layerCount = 1;
    const float U = I(PathF01, UpstreamBeamUpper, UpstreamCanUpper);
    float V = 0.0f;
    for (int layers = 1; layers <= 3; ++layers) {
        s.layerCount = layers;
        // With layer count 3 the V of count 2 is used again, so V has to live outside the loop;
        // the other two angles do the same.
        if (layers <= 2) V = I(PathF02, UpstreamCanUpper, UpstreamSampleUpper);
        const float W = I(PathF03, UpstreamSampleUpper, Pi);
        Y0[layers] = (U + V + W) * 4.0f / area;
    }

    // Straight back: the lower half, twice.
    s.t = kCorrectionPi;
    s.layerCount = 1;
    const float P = I(PathF00, Pi, UpstreamBeamLower);
    const float Q = I(PathF11, DownstreamBeamLower, DownstreamCanLower);
    for (int layers = 1; layers <= 3; ++layers) {
        s.layerCount = layers;
        if (layers <= 2) V = I(PathF22, DownstreamCanLower, IncidentShadowEnter);
        const float W = I(PathF33, IncidentShadowEnter, TwoPi);
        Ypi[layers] = (W + V + Q + P) * 2.0f / area;
    }

    // At right angles: the whole illuminated annulus.
    s.t = kCorrectionPi / 2.0f;
    s.layerCount = 1;
    const float G1 = I(PathF00, UpstreamBeamUpper, FurnaceInnerLeft) + I(PathF01, FurnaceInnerLeft, UpstreamBeamLower);
    const float G2 = I(PathF10, DownstreamCanUpper, DownstreamBeamUpper);
    const float G3 = I(PathF11, DownstreamBeamLower, DownstreamCanLower);
    float V1 = 0.0f, V2 = 0.0f;
    for (int layers = 1; layers <= 3; ++layers) {
        s.layerCount = layers;
        if (layers <= 2) {
            V1 = I(PathF20, DownstreamSampleUpper, DownstreamCanUpper);
            V2 = I(PathF21, DownstreamCanLower, IncidentShadowEnter);
        }
        const float W1 = I(PathF30, Zero, DownstreamSampleUpper);
        const float W2 = I(PathF30, FurnaceInnerRight, TwoPi);
        const float W3 = I(PathF31, IncidentShadowEnter, FurnaceInnerRight);
        Yh[layers] = (G1 + G2 + G3 + V1 + V2 + W1 + W2 + W3) / area;
    }

    // y(x) = Y0 + b x + a x^2 through the three angles.
    float y[4] = {};
    for (int layers = 1; layers <= 3; ++layers) {
        // With h = pi / 2 the divisors are -h^2 here and -2h for b. Y0 = 0.8, Yh = 0.7 and Ypi =
        // 0.8 give a = 0.0405 and b = -0.127, which returns 0.7 at h.
        const float a = (Yh[layers] - Y0[layers] - (Ypi[layers] - Y0[layers]) / 2.0f) / -2.46740127f;
        const float b = (Ypi[layers] - Y0[layers] - 4.0f * (Yh[layers] - Y0[layers])) / -3.14159274f;
        y[layers] = Y0[layers] + b * tth + a * tth * tth;
    }
    aFurnace = y[1];
    aFurnaceCan = y[2];
    aFurnaceAll = y[3];
}

}  // namespace

// tth is in radians. A can is present if r2 > r1, a furnace if r4 > r3; for an absent one the
// caller's muC or muF is set to 0.
void CylinderCorrections(float tth, float r1, float r2, float r3, float r4, float sw, float muS, float& muC,
                         float& muF, float& aSample, float& aCan, float& aCanSample, float& aFurnaceAll,
                         float& aFurnaceCan, float& aFurnace)
{
    for (const float value : {tth, r1, r2, r3, r4, sw, muS, muC, muF})
        if (!std::isfinite(value)) Incompatible(r1, r2, r3, r4, sw, "The parameters must be finite numbers");
    if (!(r1 > 0.0f)) Incompatible(r1, r2, r3, r4, sw, "The sample radius r1 must be greater than 0");
    if (!(sw > 0.0f)) Incompatible(r1, r2, r3, r4, sw, "The beam width sw must be greater than 0");

    // The geometry uses the magnitude of the angle throughout, so that -tth gives the
    // factors of tth.
    tth = std::fabs(tth);
    CorrectionState& s = Corrections();
    s.r1 = r1;
    s.r2 = r2;
    s.r3 = r3;
    s.r4 = r4;
    s.t = tth;
    s.muS = muS;
    s.hw = sw * 0.5f;
    s.layerCount = 1;
    const bool can = r2 > r1;
    const bool furnace = r4 > r3;
    if (!can) {
        muC = 0.0f;
        // An absent can becomes a layer a millionth of r1 thick without absorption, which keeps r2
        // above r1.
        s.r2 = r1 * 1.000001f;
    }
    if (!furnace) {
        muF = 0.0f;
        // An absent furnace is put just beyond the radius at which the r3 check below would stop:
        // hw = 0.3 and r2 = 0.4 give 0.5, raised to 0.500005.
        s.r3 = std::sqrt(s.hw * s.hw + s.r2 * s.r2) * 1.00001f;
        s.r4 = s.r3 * 1.000001f;
    }
    s.muC = muC;
    s.muF = muF;

    const float hw = s.hw;
    if (r1 < hw && s.r2 < hw) {
        if (s.r3 <= hw) Incompatible(r1, r2, r3, r4, sw, "The beam is wider than the furnace i.d.");
        if (r1 * r1 < s.r4 * s.r4 - s.r3 * s.r3) Incompatible(r1, r2, r3, r4, sw, "r4**2-r3**2 > r1**2");
        if (s.r2 * s.r2 > s.r3 * s.r3 - hw * hw) Incompatible(r1, r2, r3, r4, sw, "r3**2-r2**2 < (sw/2)**2");
    }
    if (furnace) {
        if (r3 < s.r2)
            Incompatible(r1, r2, r3, r4, sw, "The furnace i.d. r3 is smaller than the outer radius of the can");
        // The furnace regions assume a beam at least as wide as the can (the sample when
        // there is no can).
        if (hw < (can ? r2 : r1))
            Incompatible(r1, r2, r3, r4, sw, "The beam is narrower than the can o.d.: with a furnace sw/2 >= r2");
    }

    // The rule must be stored before the first integral.
    StoreGaussRule9(s);

    // With hw >= r1 the whole sample is lit, so half the circle is integrated and doubled;
    // otherwise only the lit strip counts, over its own area.
    if (hw >= r1) {
        aSample = 2.0f * Plain(PathS, HalfPlaneStart, HalfPlaneEnd, 0.0f, r1) / (kCorrectionPi * r1 * r1);
    } else {
        aSample = Illuminated(PathS, HalfPlaneStart, HalfPlaneEnd, 0.0f, r1, tth) / IlluminatedArea(r1, hw);
    }

    if (can) {
        CanFactors(tth, aCan, aCanSample);
    } else {
        aCan = aCanSample = 1.0f;
    }

    if (furnace) {
        FurnaceFactors(tth, aFurnaceAll, aFurnaceCan, aFurnace);
    } else {
        aFurnaceAll = aFurnaceCan = aFurnace = 1.0f;
    }
}
