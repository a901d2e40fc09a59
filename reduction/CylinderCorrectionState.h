#pragma once
// The record shared by the cylinder correction routines: the geometry and coefficients of
// the call in progress, the Gauss-Legendre rules, the beam arcs of the clipped integrators
// and the optional point weight. One per process; each entry routine (CylinderCorrections,
// AnnulusAttenuation) fills its part afresh on every call, and the integrands and limits,
// which the integrators take as plain function pointers, read it from there.
#include <array>

// Single-precision pi and 2 pi as the routines use them.
constexpr float kCorrectionPi = 3.14159274f;
constexpr float kCorrectionTwoPi = 6.2831855f;

// The parts of one circle that lie in a beam strip (IncidentBeamArcs, ScatteredBeamArcs):
// [A, B] and, when `second`, [C, D]; no clipping at all unless `clip`.
struct BeamArcs {
    float A = 0, B = 0, C = 0, D = 0;
    bool clip = false;
    bool second = false;
};

// The point weight of BeamWeight: off unless a caller turns it on.
struct BeamWeightSettings {
    bool on = false;
    float offset = 0;             // d, the shift of the point
    float offsetAngle = 0;        // alpha, its direction
    float referenceDistance = 0;  // Rd
    float radius1 = 0, radius2 = 0;
    float halfWidth1 = 0, halfWidth2 = 0;
    float period = 0;  // P
};

struct CorrectionState {
    // CylinderCorrections: effective radii, the angle in use, beam half-width, coefficients.
    float r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    float t = 0;
    float hw = 0;
    float muS = 0, muC = 0, muF = 0;
    // Which bodies' attenuation the layered kinds include (1, 2 or 3).
    int layerCount = 1;
    // The rules on [-1, 1], nodes in descending order, weights in the same order.
    std::array<float, 9> nodes9{}, weights9{};
    std::array<float, 8> nodes8{}, weights8{};
    // AnnulusAttenuation: angle, radii, coefficients (incident and scattered path), pi.
    float annulusAngle = 0, annulusR1 = 0, annulusR2 = 0;
    float annulusIn = 0, annulusOut = 0, sampleIn = 0, sampleOut = 0;
    float annulusPi = 0;
    BeamArcs incident, scattered;
    BeamWeightSettings weight;
    // Integrand evaluations made by the integrators since the count was last cleared; read
    // by the benchmark.
    long long integrandEvaluations = 0;
};

CorrectionState& Corrections();

// The published single-precision 9- and 8-point rules, stored in descending order.
void StoreGaussRule9(CorrectionState& state);
void StoreGaussRule8(CorrectionState& state);
