/*
 * Collects the midpoints of the bonds in a configuration. The neighbour grid is built once over
 * the coordinates, then the neighbours of each atom are looked up with a distance chosen by its
 * type, and half the way to each accepted neighbour becomes a centre. The search stops early once
 * the limit is passed.
 */
#include "UsefulCfg/BondCentres.h"

#include "config/ConfigurationSeries.h"
#include "config/NeighbourGrid.h"

BondCentreResult FindBondCentres(std::span<const float> coordinates, std::span<const int> ends, const Matrix3& box,
                                 bool truncated, std::span<const float> distances, int coordination, int limit)
{
    BondCentreResult result;
    const int atoms = ends.empty() ? 0 : ends.back();
    if (atoms == 0) return result;
    Matrix3 metric;
    MetricTensor(box, metric);
    BuildGrid(coordinates, 3, atoms, box, truncated);
    NeighbourList found;
    for (int i = 0; i < atoms; ++i) {
        const int type = TypeOfAtom(i, ends);
        FindNeighbours(coordinates, 3, i + 1, truncated, metric, distances[type], 1, atoms, found);
        // A coordination of 0 accepts any number of neighbours above none.
        if (found.count() == 0 || (coordination != 0 && found.count() != coordination)) continue;
        const float* x = &coordinates[3 * static_cast<std::size_t>(i)];
        for (int n = 0; n < found.count(); ++n) {
            // Particle numbers count from 1 and i from 0. Taking only higher-numbered neighbours
            // records a pair once, from its lower atom.
            if (found.particles[n] <= i + 1) continue;
            // Tested before a centre is added, so exactly limit centres is still a full result;
            // one more sets the flag and keeps the first limit centres.
            if (static_cast<int>(result.centres.size() / 3) == limit) {
                result.exceeded = true;
                return result;
            }
            std::array<float, 3> centre;
            // Half the difference is used, not the average of two coordinates, so that bonds
            // through a face work: 0.9 and -0.7 differ by 0.4, the centre is 1.1, and folding
            // gives -0.9.
            for (int k = 0; k < 3; ++k) centre[k] = x[k] + found.differences[n][k] / 2.0f;
            FoldDifference(centre, truncated);
            result.centres.insert(result.centres.end(), centre.begin(), centre.end());
        }
    }
    return result;
}
