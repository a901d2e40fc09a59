/*
 * Computes the integrands and angular limits for attenuation in concentric cylinders, at a point
 * given by polar coordinates (r, phi). The beam runs along phi = 0 and the scattered line leaves
 * at angle t. An integrand turns the point into line distances, adds up coefficient times path
 * length over sample, can and furnace, and hands the sum to Value. Most limits are angles at which
 * one of the two lines touches a circle or the beam edge. Radii, coefficients and t come from the
 * shared state behind Corrections(), which must be filled before a call.
 */
#include "reduction/CylinderPaths.h"

#include "reduction/CylinderCorrectionState.h"

#include <algorithm>
#include <cmath>

namespace {

// The squared distances of the incident and scattered lines from the axis and the
// projection difference at one point.
struct Lines {
    // The way in to the point is a half chord plus r cos(phi), the way out a half chord minus r
    // cos(phi - t). d joins the two projections, so both ways together are two half chords plus d.
    float e, u, d;
    Lines(float r, float phi, float t)
    {
        float sinPhi, cosPhi, sinScattered, cosScattered;
        ::sincosf(phi, &sinPhi, &cosPhi);
        ::sincosf(phi - t, &sinScattered, &cosScattered);
        const float y = r * sinPhi, v = r * sinScattered;
        e = y * y;
        u = v * v;
        d = r * (cosPhi - cosScattered);
    }
};

// Half the chord of the circle of radius R cut by a line at squared distance z from the axis.
inline float Half(float R, float z) { return std::sqrt(std::max(R * R - z, 0.0f)); }

// A term whose coefficient is 0 is left out: its path lengths are not needed, and leaving
// out a zero changes no sum.
inline float Value(const CorrectionState& s, float sum, float r, float phi)
{
    const float weight = s.weight.on ? BeamWeight(r, phi, s.t) : 1.0f;
    // The factor r is the area element of polar coordinates.
    return std::exp(-sum) * r * weight;
}

// The furnace wall on both lines of a sample or can point (each crosses it once).
inline float FurnaceOnce(const CorrectionState& s, const Lines& p)
{
    return Half(s.r4, p.e) - Half(s.r3, p.e) + Half(s.r4, p.u) - Half(s.r3, p.u);
}

// A can point lies outside r1, so a line that meets the sample crosses it fully, and that length
// is taken off the can path. Example for kind 1 with r1 = 3, r2 = 5, t = 90 degrees, r = 4, phi =
// 270 degrees: e = 16, u = 0, d = 4, Ls = 6, and the can path is 3 + 5 + 4 - 6 = 6.
template <int kind>  // 0: neither line crosses the sample, 1: the scattered one, 2: both
float CanPoint(float r, float phi)
{
    const CorrectionState& s = Corrections();
    const Lines p(r, phi, s.t);
    const float h1e = kind == 2 ? 2.0f * Half(s.r1, p.e) : 0.0f;
    const float h1u = kind >= 1 ? 2.0f * Half(s.r1, p.u) : 0.0f;
    const float Ls = h1e + h1u;
    float sum = 0.0f;
    // Leaving out this term does not change the can path below: the hole of radius r1 is
    // subtracted either way.
    if (kind >= 1 && s.layerCount >= 2 && s.muS != 0.0f) sum = sum + s.muS * Ls;
    if (s.muC != 0.0f) sum = sum + s.muC * (Half(s.r2, p.e) + Half(s.r2, p.u) + p.d - Ls);
    if (s.muF != 0.0f) sum = sum + s.muF * FurnaceOnce(s, p);
    return Value(s, sum, r, phi);
}

// x tells how deep the incident line goes, y the same for the scattered line: 0 misses the bore
// r3, 1 crosses it, 2 also crosses the can, 3 also the sample. The pair must fit the region of the
// point, as nothing here tests it. Example for <0, 1> with r3 = 10, r4 = 13, t = 90 degrees, r =
// 12, phi = 270 degrees: the wall path is 5 + 13 + 12 - 20 = 10.
template <int x, int y>
float FurnacePoint(float r, float phi)
{
    const CorrectionState& s = Corrections();
    const Lines p(r, phi, s.t);
    float sum = 0.0f;
    if (x == 3 || y == 3) {
        if (s.layerCount >= 3 && s.muS != 0.0f) {
            float Ls = 0.0f;
            if (x == 3) Ls = Ls + 2.0f * Half(s.r1, p.e);
            if (y == 3) Ls = Ls + 2.0f * Half(s.r1, p.u);
            sum = sum + s.muS * Ls;
        }
    }
    if (x >= 2 || y >= 2) {
        if (s.layerCount >= 2 && s.muC != 0.0f) {
            float Lc = 0.0f;
            if (x >= 2) Lc = Lc + 2.0f * Half(s.r2, p.e);
            if (y >= 2) Lc = Lc + 2.0f * Half(s.r2, p.u);
            if (x == 3) Lc = Lc - 2.0f * Half(s.r1, p.e);
            if (y == 3) Lc = Lc - 2.0f * Half(s.r1, p.u);
            sum = sum + s.muC * Lc;
        }
    }
    if (s.muF != 0.0f) {
        float Lf = Half(s.r4, p.e) + Half(s.r4, p.u) + p.d;
        if (x >= 1) Lf = Lf - 2.0f * Half(s.r3, p.e);
        if (y >= 1) Lf = Lf - 2.0f * Half(s.r3, p.u);
        sum = sum + s.muF * Lf;
    }
    return Value(s, sum, r, phi);
}

const CorrectionState& S() { return Corrections(); }

}  // namespace

float PathS(float r, float phi)
{
    const CorrectionState& s = Corrections();
    const Lines p(r, phi, s.t);
    const float h1e = Half(s.r1, p.e), h1u = Half(s.r1, p.u);
    float sum = 0.0f;
    if (s.muS != 0.0f) sum = sum + s.muS * (h1e + h1u + p.d);
    if (s.muC != 0.0f) sum = sum + s.muC * (Half(s.r2, p.e) - h1e + Half(s.r2, p.u) - h1u);
    if (s.muF != 0.0f) sum = sum + s.muF * FurnaceOnce(s, p);
    return Value(s, sum, r, phi);
}

float PathC0(float r, float phi) { return CanPoint<0>(r, phi); }
float PathC1(float r, float phi) { return CanPoint<1>(r, phi); }
float PathC2(float r, float phi) { return CanPoint<2>(r, phi); }
float PathF00(float r, float phi) { return FurnacePoint<0, 0>(r, phi); }
float PathF01(float r, float phi) { return FurnacePoint<0, 1>(r, phi); }
float PathF02(float r, float phi) { return FurnacePoint<0, 2>(r, phi); }
float PathF03(float r, float phi) { return FurnacePoint<0, 3>(r, phi); }
float PathF10(float r, float phi) { return FurnacePoint<1, 0>(r, phi); }
float PathF11(float r, float phi) { return FurnacePoint<1, 1>(r, phi); }
float PathF20(float r, float phi) { return FurnacePoint<2, 0>(r, phi); }
float PathF21(float r, float phi) { return FurnacePoint<2, 1>(r, phi); }
float PathF22(float r, float phi) { return FurnacePoint<2, 2>(r, phi); }
float PathF30(float r, float phi) { return FurnacePoint<3, 0>(r, phi); }
float PathF31(float r, float phi) { return FurnacePoint<3, 1>(r, phi); }
float PathF33(float r, float phi) { return FurnacePoint<3, 3>(r, phi); }

// For x = 0.5 the root is 0.866 and atan(0.577) gives 0.5236. The limits below pass a length
// divided by r, so r must not be smaller than that length: above 1 the root has no real value.
float AsinAtan(float x)
{
    const float root = std::sqrt(1.0f - x * x);
    return root == 0.0f ? kCorrectionPi / 2.0f : std::atan(x / root);
}

float AcosAtan(float x) { return kCorrectionPi / 2.0f - AsinAtan(x); }

// Mirroring a point about this direction swaps e and u and keeps d, so the summed path lengths are
// the same on both sides. The range from here to HalfPlaneEnd is one such half.
float HalfPlaneStart(float) { return kCorrectionPi / 2.0f + S().t / 2.0f; }
float HalfPlaneEnd(float) { return 3.0f * kCorrectionPi / 2.0f + S().t / 2.0f; }
// Around phi = t + pi the scattered line runs back through the axis. It meets the sample within
// asin(r1 / r) of that angle, which is 30 degrees at r = 2 r1.
float ScatteredShadowEnter(float r) { return S().t + kCorrectionPi - AsinAtan(S().r1 / r); }
float ScatteredShadowLeave(float r) { return S().t + kCorrectionPi + AsinAtan(S().r1 / r); }
float IncidentShadowEnter(float r) { return kCorrectionTwoPi - AsinAtan(S().r1 / r); }
float UpstreamBeamUpper(float r) { return kCorrectionPi - AsinAtan(S().hw / r); }
float UpstreamBeamLower(float r) { return kCorrectionPi + AsinAtan(S().hw / r); }
float DownstreamBeamUpper(float r) { return AsinAtan(S().hw / r); }
float DownstreamBeamLower(float r) { return kCorrectionTwoPi - AsinAtan(S().hw / r); }
float UpstreamCanUpper(float r) { return kCorrectionPi - AsinAtan(S().r2 / r); }
float UpstreamSampleUpper(float r) { return kCorrectionPi - AsinAtan(S().r1 / r); }
float DownstreamCanUpper(float r) { return AsinAtan(S().r2 / r); }
float DownstreamSampleUpper(float r) { return AsinAtan(S().r1 / r); }
float DownstreamCanLower(float r) { return kCorrectionTwoPi - AsinAtan(S().r2 / r); }
// Here the point lies at r cos(phi) = -r3, below the axis; FurnaceInnerRight is the mirrored place
// at +r3.
float FurnaceInnerLeft(float r) { return 3.0f * kCorrectionPi / 2.0f - AsinAtan(S().r3 / r); }
float FurnaceInnerRight(float r) { return 3.0f * kCorrectionPi / 2.0f + AsinAtan(S().r3 / r); }
float Zero(float) { return 0.0f; }
float Pi(float) { return kCorrectionPi; }
float TwoPi(float) { return kCorrectionTwoPi; }
// HalfPlaneEnd less one full turn, for ranges that run through phi = 0. DownstreamSampleLower and
// ScatteredShadowBehind are likewise IncidentShadowEnter and ScatteredShadowLeave one turn lower.
float HalfPlaneOppositeStart(float) { return S().t / 2.0f - kCorrectionPi / 2.0f; }
float DownstreamSampleLower(float r) { return -AsinAtan(S().r1 / r); }
float ScatteredShadowBehind(float r) { return S().t - kCorrectionPi + AsinAtan(S().r1 / r); }

float HalfChord(float R, float r, float phi)
{
    const float y = r * std::sin(phi);
    return Half(R, y * y);
}

float HalfChordScattered(float R, float r, float phi, float t)
{
    const float v = r * std::sin(phi - t);
    return Half(R, v * v);
}

// The sign is opposite to that of Lines::d.
float ProjectionDifference(float r, float phi, float t) { return r * (std::cos(phi - t) - std::cos(phi)); }

// The angle comes first here, unlike in the path functions.
int InBeamFlag(float phi, float r) { return std::fabs(r * std::sin(phi)) <= S().hw ? 1 : 0; }

float BeamWeight(float r, float phi, float t)
{
    const BeamWeightSettings& w = S().weight;
    if (!w.on) return 1.0f;
    float rho = r, psi = phi;
    const float d = w.offset;
    if (d != 0.0f) {
        // Adds the offset vector to the point: rho and psi are the polar coordinates of the sum,
        // and the beam test and the window below use them in place of r and phi.
        rho = std::sqrt(d * d + r * r + 2.0f * r * d * std::cos(w.offsetAngle - phi));
        if (rho < d) rho = d;
        psi = rho != 0.0f ? phi + std::asin(d * std::sin(w.offsetAngle - phi) / rho) : 0.0f;
    }
    // Distance from the axis of the line that joins the point to a target at referenceDistance in
    // direction t. The target must lie farther out than the point.
    const float x = w.referenceDistance *
                    std::sin(std::atan(rho * std::sin(psi - t) / (w.referenceDistance - rho * std::cos(psi - t))));
    const float in = std::fabs(rho * std::sin(psi)) <= S().hw ? 1.0f : 0.0f;
    return in * WindowOverlap(x);
}

float WindowOverlap(float x)
{
    const BeamWeightSettings& w = S().weight;
    const float a1 = std::asin(x / w.radius1) - w.halfWidth1;
    const float a2 = std::asin(x / w.radius2) - w.halfWidth2;
    const float lo = std::max(a1, a2);
    const float hi = std::min(a1 + 2.0f * w.halfWidth1, a2 + 2.0f * w.halfWidth2);
    return std::max(hi - lo, 0.0f) / w.period;
}
