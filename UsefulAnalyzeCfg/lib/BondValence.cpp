#include "UsefulAnalyzeCfg/BondValence.h"

#include "config/NeighbourGrid.h"

int ValenceBin(float v, const ValenceBins& bins)
{
    const float position = (v - bins.lowest) / bins.width;
    // Checked before it becomes an integer: a huge or undefined sum has no bin.
    if (!(std::fabs(position) < static_cast<float>(bins.count) + 1.0f)) return 0;
    const int b = static_cast<int>(std::lround(position)) + 1;
    return b >= 1 && b <= bins.count ? b : 0;
}

ValenceSumResult SumBondValences(std::span<const float> positions, int leadingDimension, bool truncated,
                                 const Matrix3& metric, std::span<const int> ends, int targetType, float radius,
                                 std::span<const BondLaw> bonds, const ValenceBins& bins, const ValenceTrace& trace)
{
    ValenceSumResult result;
    result.histogram.assign(static_cast<std::size_t>(bins.count), 0);
    auto first = [&](int type) { return type > 1 ? ends[type - 2] + 1 : 1; };
    double sum = 0, squares = 0;
    NeighbourList found;
    for (int atom = first(targetType); atom <= ends[targetType - 1]; ++atom) {
        float v = 0;
        int bondCount = 0;
        for (const BondLaw& bond : bonds) {
            FindNeighbours(positions, leadingDimension, atom, truncated, metric, radius, first(bond.type),
                           ends[bond.type - 1], found);
            for (int n = 0; n < found.count(); ++n) {
                if (bond.law == kExponentialLaw && trace) trace(atom, n + 1);
                v += BondValence(bond, found.distances[n]);
            }
            bondCount += found.count();
        }
        const int b = ValenceBin(v, bins);
        if (b == 0) continue;
        ++result.histogram[b - 1];
        ++result.atoms;
        result.bonds += bondCount;
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    if (result.atoms > 0) {
        result.mean = sum / result.atoms;
        const double s = squares / result.atoms - result.mean * result.mean;
        result.rms = s > 0 ? std::sqrt(s) : s;
    }
    return result;
}

std::string BondLawProblem(const BondLaw& bond)
{
    if (bond.law != kPowerLaw && bond.law != kExponentialLaw) return {};
    if (!std::isfinite(bond.r0) || !std::isfinite(bond.parameter))
        return "R0 and " + std::string(bond.law == kPowerLaw ? "N" : "B") + " must be finite numbers";
    if (!(bond.r0 > 0)) return "R0 must be positive";
    if (bond.law == kExponentialLaw && bond.parameter == 0.0f) return "B must not be 0";
    return {};
}
