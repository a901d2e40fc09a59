/*
 * Carries pair counts through to neutron scattering functions. NormalisePairCounts gives the
 * partials g(r), from which TotalsFromPartials forms the real-space totals and SineTransforms the
 * partial transforms in Q. TotalStructureFactor then sums those with the weights from
 * NeutronWeights. Tables and weights share the order given by PartialIndex, with the first type
 * not above the second.
 */
#include "UsefulAnalyzeCfg/PairFunctions.h"

#include "UsefulAnalyzeCfg/PairHistogram.h"

#include <cmath>

namespace {
// The constants the analysis programs have always used for pi and 4 pi.
constexpr float kPi = 3.1415925f;
constexpr float kFourPi = 12.56637f;
}  // namespace

PartialTable NormalisePairCounts(const std::vector<std::int64_t>& sums, int binCount, float dr, float volume,
                                 int configurations, const std::vector<int>& typeCounts)
{
    const int nt = static_cast<int>(typeCounts.size());
    PartialTable g(static_cast<std::size_t>(PartialCount(nt)), std::vector<float>(static_cast<std::size_t>(binCount)));
    // A thin shell at r = bin * dr has volume 4 pi bin * bin * dr^3. Only 2 pi appears because
    // each pair is counted once; the factor bin * bin is divided out in the loop.
    const float f = volume / (dr * dr * dr * 2.0f * kPi * static_cast<float>(configurations));
    for (int a = 1; a <= nt; ++a)
        for (int b = a; b <= nt; ++b) {
            const int p = PartialIndex(a, b, nt);
            const float na = static_cast<float>(typeCounts[a - 1]), nb = static_cast<float>(typeCounts[b - 1]);
            if (na == 0 || nb == 0) continue;
            // For 100 atoms of one type and 50 of another, the like weight is 1/10000 and the
            // unlike one 1/(2 * 100 * 50), also 1/10000.
            const float w = a == b ? 1.0f / (na * nb) : 1.0f / (2.0f * na * nb);
            for (int bin = 1; bin <= binCount; ++bin) {
                const float count = static_cast<float>(sums[static_cast<std::size_t>(p - 1) * binCount + (bin - 1)]);
                g[p - 1][bin - 1] = (f / static_cast<float>(bin * bin)) * count * w;
            }
        }
    return g;
}

// The weights add up to the square of the mean scattering length. Counts 1 and 2 with lengths 3
// and 6 give 1, 8 and 16, in all 25, and the mean is 5. At least one atom is needed, as the
// concentrations divide by the total.
std::vector<float> NeutronWeights(const std::vector<int>& typeCounts, const std::vector<float>& b)
{
    const int nt = static_cast<int>(typeCounts.size());
    int atoms = 0;
    for (int n : typeCounts) atoms += n;
    std::vector<float> c(static_cast<std::size_t>(nt));
    for (int t = 0; t < nt; ++t) c[t] = static_cast<float>(typeCounts[t]) / static_cast<float>(atoms);
    std::vector<float> weights(static_cast<std::size_t>(PartialCount(nt)));
    for (int a = 1; a <= nt; ++a)
        for (int bb = a; bb <= nt; ++bb) {
            const float ca = c[a - 1] * b[a - 1], cb = c[bb - 1] * b[bb - 1];
            weights[PartialIndex(a, bb, nt) - 1] = a == bb ? ca * ca : 2.0f * ca * cb;
        }
    return weights;
}

TotalFunctions TotalsFromPartials(const PartialTable& g, float dr, float volume, const std::vector<int>& typeCounts,
                                  const std::vector<float>& b)
{
    TotalFunctions totals;
    int atoms = 0;
    for (int n : typeCounts) atoms += n;
    float mean = 0;
    for (std::size_t t = 0; t < typeCounts.size(); ++t)
        mean += static_cast<float>(typeCounts[t]) / static_cast<float>(atoms) * b[t];
    totals.meanScatteringLength = mean;
    const float meanSquared = mean * mean;
    const float density = static_cast<float>(atoms) / volume;
    const std::vector<float> weights = NeutronWeights(typeCounts, b);
    // The first partial sets the number of bins, so the others must be at least as long.
    const std::size_t bins = g.empty() ? 0 : g[0].size();
    totals.G.resize(bins);
    totals.rho.resize(bins);
    totals.T.resize(bins);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        float sum = 0;
        // Where every partial is zero, the sum is minus the mean squared, which brings rho and T
        // to zero apart from rounding.
        for (std::size_t p = 0; p < g.size(); ++p) sum += weights[p] * (g[p][bin] - 1.0f);
        const float r = static_cast<float>(bin + 1) * dr;
        totals.G[bin] = sum;
        totals.rho[bin] = (density / meanSquared) * sum + density;
        totals.T[bin] = kFourPi * density * r * (sum + meanSquared);
    }
    return totals;
}

std::vector<float> QValues(float qMin, float dQ, int count)
{
    std::vector<float> q;
    // Each value is worked out from qMin, so rounding errors do not build up along the list.
    for (int i = 0; i < count; ++i) q.push_back(qMin + static_cast<float>(i) * dQ);
    return q;
}

// Sums 4 pi (N / V) r * r * (g - 1) * sin(Q r) / (Q r) * dr over the bins. The sum runs in double
// to limit rounding over many terms of changing sign.
PartialTable SineTransforms(const PartialTable& g, float dr, const std::vector<float>& q, int atomCount, float volume)
{
    PartialTable a(g.size(), std::vector<float>(q.size()));
    const float factor = kFourPi * static_cast<float>(atomCount) * dr / volume;
    for (std::size_t p = 0; p < g.size(); ++p)
        for (std::size_t i = 0; i < q.size(); ++i) {
            double sum = 0;
            for (std::size_t bin = 0; bin < g[p].size(); ++bin) {
                const double r = static_cast<double>(static_cast<float>(bin + 1) * dr);
                // At Q = 0 the ratio sin(Q r) / (Q r) has the limit 1, which leaves r * r. The
                // factor below then must not be divided by Q.
                const double kernel = q[i] == 0.0f ? r * r : r * std::sin(q[i] * r);
                sum += kernel * (g[p][bin] - 1.0);
            }
            a[p][i] = q[i] == 0.0f ? factor * static_cast<float>(sum) : factor / q[i] * static_cast<float>(sum);
        }
    return a;
}

// The weights must be in the same partial order as the transforms. An empty table gives empty
// results.
StructureFactors TotalStructureFactor(const PartialTable& transforms, const std::vector<float>& weights,
                                      float meanScatteringLength)
{
    StructureFactors result;
    if (transforms.empty()) return result;
    const std::size_t points = transforms.front().size();
    const float meanSquared = meanScatteringLength * meanScatteringLength;
    result.f.resize(points);
    result.normalised.resize(points);
    for (std::size_t i = 0; i < points; ++i) {
        float sum = 0;
        for (std::size_t p = 0; p < transforms.size(); ++p) sum += weights[p] * transforms[p][i];
        result.f[i] = sum;
        // A sum of -0.25 times the mean squared gives 0.75; where the transforms die away the
        // value tends to 1.
        result.normalised[i] = 1.0f + sum / meanSquared;
    }
    return result;
}
