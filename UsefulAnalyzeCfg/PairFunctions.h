#pragma once
// Pair functions: from summed pair counts to partial g(r), the neutron-weighted totals and
// the sine transforms to reciprocal space.
#include <cstdint>
#include <vector>

// g(b, p) for bins b = 1..binCount and partials p (stored [p - 1][b - 1]).
using PartialTable = std::vector<std::vector<float>>;

// g(r) of each partial from pair counts summed over `configurations` configurations of
// volume `volume`, with the type counts typeCounts (atoms per type). Partials of a type
// without atoms are 0.
PartialTable NormalisePairCounts(const std::vector<std::int64_t>& sums, int binCount, float dr, float volume,
                                 int configurations, const std::vector<int>& typeCounts);

struct TotalFunctions {
    std::vector<float> G, rho, T;  // per bin
    float meanScatteringLength = 0;
};

// Neutron weights W(p): (c_a b_a)^2 for a = b, 2 c_a b_a c_b b_b otherwise.
std::vector<float> NeutronWeights(const std::vector<int>& typeCounts, const std::vector<float>& scatteringLengths);

// G(r) = sum W (g - 1); rho(r) = rho0 G / <b>^2 + rho0; T(r) = 4 pi rho0 r (G + <b>^2).
// The caller makes sure that <b> is not zero.
TotalFunctions TotalsFromPartials(const PartialTable& g, float dr, float volume, const std::vector<int>& typeCounts,
                                  const std::vector<float>& scatteringLengths);

// The Q values Qmin + i dQ, i = 0 .. count - 1 (count is int((Qmax - Qmin)/dQ), which the
// caller checks against its limit).
std::vector<float> QValues(float qMin, float dQ, int count);

// A(Q) - 1 of each partial: (4 pi N dr / V) / Q * sum r sin(Qr) (g - 1), with the limit
// (4 pi N dr / V) * sum r^2 (g - 1) at Q = 0. Stored [p - 1][i].
PartialTable SineTransforms(const PartialTable& g, float dr, const std::vector<float>& q, int atomCount, float volume);

struct StructureFactors {
    std::vector<float> f;           // F(Q) = sum W(p) (A_p(Q) - 1)
    std::vector<float> normalised;  // S(Q) = 1 + F(Q) / <b>^2
};

// The neutron-weighted total of the partial transforms and its normalised form, point by
// point in the order of the partials. The caller makes sure that <b> is not zero.
StructureFactors TotalStructureFactor(const PartialTable& transforms, const std::vector<float>& weights,
                                      float meanScatteringLength);
