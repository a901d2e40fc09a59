/*
 * Counts how neighbours are placed around central atoms, by distance and by the angle to the
 * nearest atom of a direction type, and turns the counts into g(r, cos theta). PairAngleGrid fixes
 * the steps in r and cosine; the caller must still set the three atom ranges, which
 * AtomsOfTypeRange can supply, and the metric. AddPairAngles then adds one configuration at a time
 * to the same counts, and NormalisePairAngles divides them by what a uniform density would give.
 * Both use the same histogram layout, one row per r shell with the cosine index running fastest.
 */
#include "config/Threads.h"
#include "UsefulAnalyzeCfg/AngularPairs.h"

#include "config/NeighbourGrid.h"
#include "config/PairVisitor.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <climits>
#include <cmath>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {


// The lowest-numbered atom whose list was too long; INT_MAX means none. Threads only note it, and
// the error is raised after the parallel part, so the message is the same on any number of
// threads.
struct Overflow {
    int atom = INT_MAX;
    int count = 0;
    bool directionList = true;
};

}  // namespace

// First and last atom of a type, counted from 1 and both included: counts 4, 6 give 5 to 10 for
// type 2. A type without atoms gives a last one below the first, which loops treat as empty. A
// number that matches no type gives the range of all atoms.
AtomRange AtomsOfTypeRange(std::span<const int> atomsOfType, int type)
{
    int end = 0;
    for (std::size_t t = 0; t < atomsOfType.size(); ++t) {
        const int first = end + 1;
        end += atomsOfType[t];
        if (static_cast<int>(t) + 1 == type) return {first, end};
    }
    return {1, end};  // type 0: every atom
}

PairAngleSetup PairAngleGrid(float rMax, float dr, int cosinePoints)
{
    PairAngleSetup setup;
    setup.rMax = rMax;
    setup.dr = dr;
    const float bins = std::round(rMax / dr);
    // Compared as a float first, so that a huge quotient is capped and never converted to int.
    setup.rBins = bins < static_cast<float>(PairAngleSetup::kMaxRBins) ? static_cast<int>(bins) : PairAngleSetup::kMaxRBins;
    setup.cosinePoints = std::min(cosinePoints, PairAngleSetup::kMaxCosinePoints);
    // The points include both -1 and 1, hence the minus one: 5 points lie 0.5 apart. At least 2
    // points are needed, or this divides by 0.
    setup.cosineSpacing = 2.0f / static_cast<float>(setup.cosinePoints - 1);
    return setup;
}

void AddPairAngles(std::span<const float> coordinates, int atoms, const Matrix3& box, bool truncated,
                   const PairAngleSetup& setup, PairAngleCounts& counts, int threads)
{
    const int nr = setup.rBins, nt = setup.cosinePoints;
    // Sizes the histogram on the first call; later calls with the same setup keep the counts
    // already there.
    counts.histogram.resize(static_cast<std::size_t>(nr) * nt, 0);
    if (atoms == 0 || setup.central.count() == 0) return;
    BuildGrid(coordinates, 3, atoms, box, truncated);
    const float squaredCutoff = setup.rMax * setup.rMax;
    // One span covering both ranges. With neighbours 5 to 10 and directions 21 to 30 the search
    // takes in 5 to 30, and `within` drops 11 to 20 afterwards.
    const int searchFirst = std::min(setup.neighbour.first, setup.direction.first);
    const int searchLast = std::max(setup.neighbour.last, setup.direction.last);
    const Matrix3& g = setup.metric;

    // Each thread counts into its own copy, so the loop needs no locks; whole numbers add up to
    // the same total in any order.
    struct Local {
        std::vector<std::int64_t> histogram;
        std::int64_t central = 0, without = 0;
        Overflow overflow;
    };
    const int threadCount = PairSearch::Threads(threads);
    std::vector<Local> perThread(static_cast<std::size_t>(threadCount),
                                 Local{std::vector<std::int64_t>(counts.histogram.size(), 0), 0, 0, {}});
#pragma omp parallel num_threads(threadCount)
    {
        Local& local = perThread[ThreadNumber()];
        NeighbourList found;
        std::vector<int> directions, neighbours;  // positions in `found`
        auto tooMany = [&](int i, int count, bool directionList) {
            if (count <= PairAngleSetup::kMaxNeighbours) return false;
            if (i < local.overflow.atom) local.overflow = {i, count, directionList};
            return true;
        };
        auto within = [](const AtomRange& range, int j) { return j >= range.first && j <= range.last; };
#pragma omp for schedule(dynamic, 64)
        for (int i = setup.central.first; i <= setup.central.last; ++i) {
            // One search serves both lists: the atoms of each range keep the order found.
            FindNeighboursUnsorted(coordinates, 3, i, truncated, g, squaredCutoff, searchFirst, searchLast, found);
            directions.clear();
            neighbours.clear();
            // An atom in both ranges goes into both lists. If the two types are the same, the
            // nearest direction atom is therefore also counted as a neighbour, at cosine 1.
            for (int n = 0; n < found.count(); ++n) {
                if (within(setup.direction, found.particles[n])) directions.push_back(n);
                if (within(setup.neighbour, found.particles[n])) neighbours.push_back(n);
            }
            if (tooMany(i, static_cast<int>(directions.size()), true)) continue;
            // Without a direction there is no angle: the atom is counted apart and its neighbours
            // are neither tested for number nor counted.
            if (directions.empty()) {
                ++local.without;
                continue;
            }
            // The nearest direction atom; of equally near ones the first found.
            int nearest = directions[0];
            // The list holds squared distances, hence the root.
            float nearestDistance = std::sqrt(found.distances[nearest]);
            for (int n : directions) {
                const float r = std::sqrt(found.distances[n]);
                if (r < nearestDistance) nearest = n, nearestDistance = r;
            }
            std::array<float, 3> u = found.differences[nearest];
            for (float& x : u) x /= nearestDistance;
            // u.G, so that each neighbour's cosine is one short dot product.
            std::array<float, 3> uG{};
            for (int l = 0; l < 3; ++l) uG[l] = u[0] * g(0, l) + u[1] * g(1, l) + u[2] * g(2, l);
            if (tooMany(i, static_cast<int>(neighbours.size()), false)) continue;
            // Counted only when both lists fit and a direction exists; the normalisation relies on
            // this number.
            ++local.central;
            for (int n : neighbours) {
                const float r = std::sqrt(found.distances[n]);
                // Shells are centred on multiples of dr: with dr = 0.1, r = 0.26 goes to shell 3,
                // which covers 0.25 to 0.35.
                const int ir = static_cast<int>(std::lround(r / setup.dr));
                // Drops shell 0 as well, and with it r = 0, so the division by r below never meets
                // a zero. Keep this test ahead of it.
                if (ir < 1 || ir > nr) continue;
                const auto& v = found.differences[n];
                // Rounding can carry the quotient slightly beyond 1 in size.
                const float cosine = std::clamp((uG[0] * v[0] + uG[1] * v[1] + uG[2] * v[2]) / r, -1.0f, 1.0f);
                // Nearest cosine point: with a spacing of 0.5, cosine 0.3 gives 1.3/0.5 = 2.6 and
                // point 3, which stands for 0.5. The two end points collect from half an interval
                // only.
                const int k = std::clamp(static_cast<int>(std::lround((cosine + 1.0f) / setup.cosineSpacing)), 0,
                                         nt - 1);
                ++local.histogram[static_cast<std::size_t>(ir - 1) * nt + k];
            }
        }
    }
    Overflow first;
    for (const Local& local : perThread)
        if (local.overflow.atom < first.atom) first = local.overflow;
    if (first.atom != INT_MAX) {
        WriteFree(kScreenUnit, first.count, "is too many neighbours for arrays");
        ErrorStop("Too many neighbours: atom " + std::to_string(first.atom) + " has " + std::to_string(first.count) +
                  (first.directionList ? " atoms of the direction type" : " atoms of the neighbour type") +
                  " within the maximum r (at most " + std::to_string(PairAngleSetup::kMaxNeighbours) + ")");
    }
    for (const Local& local : perThread) {
        for (std::size_t k = 0; k < local.histogram.size(); ++k) counts.histogram[k] += local.histogram[k];
        counts.centralAtoms += local.central;
        counts.withoutDirection += local.without;
    }
}

std::vector<float> NormalisePairAngles(const PairAngleCounts& counts, const PairAngleSetup& setup, int configurations,
                                       int neighbourAtoms, float volume, std::vector<std::string>& notes)
{
    const int nr = setup.rBins, nt = setup.cosinePoints;
    std::vector<float> g(static_cast<std::size_t>(nr) * nt, 0.0f);
    const int central = setup.central.count();
    // Each of these would make the divisor 0 or meaningless; the result is then all zeros, with a
    // note giving the reason.
    if (counts.centralAtoms == 0 || neighbourAtoms == 0 || !(volume > 0)) {
        notes.push_back(counts.centralAtoms == 0 ? "No central atom had a direction atom: g(r, cos theta) is written as 0"
                        : neighbourAtoms == 0   ? "The neighbour type has no atoms: g(r, cos theta) is written as 0"
                                                : "The box has no volume: g(r, cos theta) is written as 0");
        return g;
    }
    // M Nc when every central atom had a direction; otherwise the central atoms counted.
    const bool everyCentral = counts.centralAtoms == static_cast<std::int64_t>(configurations) * central;
    // Atoms without a direction are left out of the average: 150 counted over 2 configurations
    // give 75.
    const float centralPerConfiguration =
        everyCentral ? static_cast<float>(central)
                     : static_cast<float>(static_cast<double>(counts.centralAtoms) / configurations);
    const float dr = setup.dr;
    // A shell from (ir - 1/2) dr to (ir + 1/2) dr has the volume 4 pi (ir^2 + 1/12) dr^3, and one
    // cosine interval takes spacing/2 of it. That leaves 2 pi x spacing x dr^3 here and the factor
    // in ir for the loop.
    const float c = centralPerConfiguration * static_cast<float>(neighbourAtoms) * 6.283185f * setup.cosineSpacing *
                    (dr * dr * dr);
    for (int ir = 1; ir <= nr; ++ir) {
        const float d = static_cast<float>(configurations) * (static_cast<float>(ir * ir) + 0.083333336f) * c / volume;
        for (int k = 0; k < nt; ++k) {
            const float h = static_cast<float>(counts(ir, k, nt));
            // The end points cover half an interval, so their counts are doubled to compare with
            // the rest.
            g[static_cast<std::size_t>(ir - 1) * nt + k] = (k == 0 || k == nt - 1) ? 2.0f * h / d : h / d;
        }
    }
    return g;
}
