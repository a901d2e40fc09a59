/*
 * Relaxes a value on each atom of a bond network held at 0 beyond the lower third-axis face of the
 * box and at 1 beyond the upper. FindBonds lists the neighbours and the face each bond crosses,
 * StartValues gives a linear profile, and Relax repeats Sweep until nothing changes or the sweeps
 * run out.
 */
#include "UsefulAnalyzeCfg/BondRelax.h"

#include "config/NeighbourGrid.h"

#include <cmath>

std::vector<std::vector<Bond>> FindBonds(std::span<const float> reduced, int atoms, const Matrix3& box, bool truncated,
                                         float maximumLength)
{
    Matrix3 metric;
    MetricTensor(box, metric);
    BuildGrid(reduced, 3, atoms, box, truncated);
    std::vector<std::vector<Bond>> bonds(static_cast<std::size_t>(atoms));
    NeighbourList found;
    for (int i = 0; i < atoms; ++i) {
        // The search numbers atoms from 1, while a Bond stores them from 0.
        FindNeighbours(reduced, 3, i + 1, truncated, metric, maximumLength, 1, atoms, found);
        const float z = reduced[3 * static_cast<std::size_t>(i) + 2];
        for (int n = 0; n < found.count(); ++n) {
            // The neighbour's third coordinate seen from atom i.
            const float seen = z + found.differences[n][2];
            // An atom at 0.9 with a neighbour 0.3 further on sees it at 1.2, so the bond crosses
            // the upper face.
            const int face = seen < -1.0f ? -1 : seen > 1.0f ? 1 : 0;
            bonds[i].push_back({found.particles[n] - 1, face});
        }
    }
    return bonds;
}

std::vector<float> StartValues(std::span<const float> reduced, int atoms)
{
    std::vector<float> values(static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i) values[i] = (reduced[3 * static_cast<std::size_t>(i) + 2] + 1.0f) / 2.0f;
    return values;
}

SweepResult Sweep(const std::vector<std::vector<Bond>>& bonds, std::vector<float>& values)
{
    SweepResult result;
    float squares = 0.0f;
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        // An atom without bonds keeps its start value.
        if (bonds[i].empty()) continue;
        float sum = 0.0f;
        int lower = 0, upper = 0;
        for (const Bond& bond : bonds[i]) {
            if (bond.face < 0)
                ++lower;  // adds 0
            else if (bond.face > 0) {
                sum += 1.0f;
                ++upper;
            } else {
                sum += values[bond.atom];
            }
        }
        const float mean = sum / static_cast<float>(bonds[i].size());
        // Each crossing bond carries the difference between the atom's value and its face, 0 or 1.
        result.lowerFlow += static_cast<float>(lower) * mean;
        result.upperFlow += static_cast<float>(upper) * (1.0f - mean);
        squares += (mean - values[i]) * (mean - values[i]);
        // Replaced in place, so later atoms in the same sweep already use the new value; the
        // result of a sweep depends on atom order.
        values[i] = mean;
    }
    result.rms = bonds.empty() ? 0.0f : std::sqrt(squares / static_cast<float>(bonds.size()));
    return result;
}

bool Relax(const std::vector<std::vector<Bond>>& bonds, std::vector<float>& values, int maxSweeps,
           const std::function<void(const SweepResult&)>& report)
{
    for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
        const SweepResult result = Sweep(bonds, values);
        report(result);
        // Convergence means that no value changed at float precision, not that a tolerance was
        // met.
        if (!(result.rms > 0.0f)) return true;
    }
    return false;
}

float FaceFactor(const Matrix3& box) { return 2.0f * box(0, 0) * box(1, 1) / box(2, 2); }
