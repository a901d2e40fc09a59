/*
 * Adds up spins, or products of spins, over the atoms closer than a given radius, and holds the
 * file and slab checks that go with it. The two summing functions each offer a plain double loop
 * and a threaded route over rows from FindPartners; both apply the same strict test on the squared
 * distance, and the rows are sorted so that each atom's terms are added in the plain loop's order.
 * IntegrateSpins leaves raw sums and counts, which FinishIntegratedSpins then turns in place into
 * unit vectors or averages. The configuration checks compare atom and type counts only, not
 * positions.
 */
#include "UsefulAnalyzeScfg/SpinIntegration.h"

#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Atoms count from 0. The index is widened before the multiplication, so 3 * i is not formed as an
// int.
const float* At(std::span<const float> v, int i) { return v.data() + 3 * static_cast<std::size_t>(i); }

// The squared distance of atoms i < j as the plain loop takes it.
float Square(const SpinGroup& g, const Matrix3& metric, bool truncated, int i, int j)
{
    return MinimumImageSquare(metric, truncated, At(g.xyz, i), At(g.xyz, j));
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The partners within the distance of each atom (the atom itself not included), each row in
// ascending order.
struct Partners {
    // Row k runs from partner[start[k]] up to, but not including, partner[start[k + 1]], so start
    // has one entry more than there are atoms. Each pair is stored twice, once in the row of
    // either atom.
    std::vector<std::size_t> start;
    std::vector<int> partner;
};

Partners FindPartners(const SpinGroup& g, const Matrix3& metric, bool truncated, float limit, float radius,
                      int threads)
{
    const int n = g.size();
    Partners p;
    p.start.assign(static_cast<std::size_t>(n) + 1, 0);
    // With fewer than two atoms, or a radius that is zero, negative or NaN, all the starts stay 0.
    // Every row is then empty and the callers' loops still work.
    if (n < 2 || !(radius > 0)) return p;
    // A little beyond the distance, so that no pair the exact test takes is left out.
    const PairSearch search(g.xyz, n, metric, truncated, radius * (1.0f + 1e-4f));
    // Candidates are gathered in separate lists and merged afterwards, so the visitor never writes
    // to the shared rows.
    const auto found = search.VisitCandidates(
        std::vector<std::pair<int, int>>{},
        [&](std::vector<std::pair<int, int>>& local, const PairCandidate& pair) {
            // The lower index goes first, as in the plain loop, so that Square gets its arguments
            // in the same order and rounds alike near the limit.
            const int lo = pair.j(), hi = pair.i();
            if (Square(g, metric, truncated, lo, hi) < limit) local.emplace_back(lo, hi);
        },
        threads);
    for (const auto& list : found)
        for (const auto& [lo, hi] : list) {
            // Row lengths are counted one slot late, so that the running sum below turns them into
            // starts. For three atoms with pairs (0,1) and (0,2) the counts 0, 2, 1, 1 become 0,
            // 2, 3, 4.
            ++p.start[lo + 1];
            ++p.start[hi + 1];
        }
    for (int k = 0; k < n; ++k) p.start[k + 1] += p.start[k];
    p.partner.resize(p.start[n]);
    // The next free place in each row; a copy, because start itself must stay unchanged for the
    // readers.
    std::vector<std::size_t> next(p.start.begin(), p.start.end() - 1);
    for (const auto& list : found)
        for (const auto& [lo, hi] : list) {
            p.partner[next[lo]++] = hi;
            p.partner[next[hi]++] = lo;
        }
    // The rows are filled in the order of the candidate lists, so each must be sorted before use.
    // Rows do not overlap, so threads can sort them independently.
    const int threadCount = PairSearch::Threads(threads);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threadCount)
    for (int k = 0; k < n; ++k) std::sort(p.partner.begin() + p.start[k], p.partner.begin() + p.start[k + 1]);
    return p;
}

}  // namespace

// The sum and count of an atom include the atom itself. A radius that is not above 0 gives zero
// sums and counts.
IntegratedSpins IntegrateSpins(const SpinGroup& g, const Matrix3& metric, bool truncated, float radius,
                               IntegrationLoop loop, int threads)
{
    const int n = g.size();
    const float limit = radius * radius;
    IntegratedSpins out;
    out.sum.assign(3 * static_cast<std::size_t>(n), 0.0f);
    out.count.assign(static_cast<std::size_t>(n), 0);
    if (!(radius > 0)) return out;  // not even the atom itself lies closer than 0
    if (loop == IntegrationLoop::Plain) {
        // Starting at j = i takes the atom itself once; every other pair is seen once and credited
        // to both atoms.
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                if (!(Square(g, metric, truncated, i, j) < limit)) continue;
                for (int k = 0; k < 3; ++k) out.sum[3 * i + k] += g.spins[3 * j + k];
                ++out.count[i];
                if (j != i) {
                    for (int k = 0; k < 3; ++k) out.sum[3 * j + k] += g.spins[3 * i + k];
                    ++out.count[j];
                }
            }
        return out;
    }
    const Partners p = FindPartners(g, metric, truncated, limit, radius, threads);
    // False only when the squared radius underflows to 0, as for a radius of 1e-30. The plain
    // loop's strict test then leaves the atom out too.
    const bool self = 0.0f < limit;  // an atom lies at distance 0 from itself
    const int threadCount = PairSearch::Threads(threads);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threadCount)
    for (int i = 0; i < n; ++i) {
        float* d = &out.sum[3 * static_cast<std::size_t>(i)];
        auto add = [&](int j) {
            for (int k = 0; k < 3; ++k) d[k] += g.spins[3 * static_cast<std::size_t>(j) + k];
        };
        // Starting as done when the atom does not count itself switches off both places that would
        // add it.
        bool selfDone = !self;
        for (std::size_t m = p.start[i]; m < p.start[i + 1]; ++m) {
            const int j = p.partner[m];
            // The atom's own spin goes in just before the first higher partner: atom 3 with
            // partners 1 and 5 adds 1, 3, 5. Float sums depend on the order, so adding it first or
            // last could change the last digits.
            if (!selfDone && j > i) {
                add(i);
                selfDone = true;
            }
            add(j);
        }
        // Reached with the atom still to add when it has no partners or only lower ones.
        if (!selfDone) add(i);
        out.count[i] = static_cast<int>(p.start[i + 1] - p.start[i]) + (self ? 1 : 0);
    }
    return out;
}

// Unlike IntegrateSpins, this leaves the atom itself out of both sum and count, so an atom without
// partners gets 0 and 0.
NeighbourProducts SumNeighbourProducts(const SpinGroup& g, const Matrix3& metric, bool truncated, float radius,
                                       IntegrationLoop loop, int threads)
{
    const int n = g.size();
    const float limit = radius * radius;
    NeighbourProducts out;
    out.sum.assign(static_cast<std::size_t>(n), 0.0f);
    out.count.assign(static_cast<std::size_t>(n), 0);
    if (!(radius > 0)) return out;
    if (loop == IntegrationLoop::Plain) {
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (!(Square(g, metric, truncated, i, j) < limit)) continue;
                // One product serves both atoms of the pair.
                const float c = Dot(At(g.spins, i), At(g.spins, j));
                out.sum[i] += c;
                out.sum[j] += c;
                ++out.count[i];
                ++out.count[j];
            }
        return out;
    }
    const Partners p = FindPartners(g, metric, truncated, limit, radius, threads);
    const int threadCount = PairSearch::Threads(threads);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threadCount)
    // Each pair is worked out twice here, once per atom, so that a thread writes only to the
    // entries of its own atom.
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        for (std::size_t m = p.start[i]; m < p.start[i + 1]; ++m) {
            const int j = p.partner[m];
            v += j < i ? Dot(At(g.spins, j), At(g.spins, i)) : Dot(At(g.spins, i), At(g.spins, j));
        }
        out.sum[i] = v;
        out.count[i] = static_cast<int>(p.start[i + 1] - p.start[i]);
    }
    return out;
}

// Works in place on raw sums. With a sum of (0, 3, 4) and a count of 10, normalising gives (0,
// 0.6, 0.8) and averaging (0, 0.3, 0.4). Averaging a second time would divide by the count again.
void FinishIntegratedSpins(IntegratedSpins& spins, bool normalise)
{
    for (std::size_t i = 0; i < spins.count.size(); ++i) {
        float* d = &spins.sum[3 * i];
        // A scale left at 0 means there is nothing to divide by, and the vector is set to 0
        // instead of becoming NaN.
        float scale = 0.0f;
        if (normalise) {
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length > 0.0f) scale = length;
        } else if (spins.count[i] > 0) {
            scale = static_cast<float>(spins.count[i]);
        }
        for (int k = 0; k < 3; ++k) d[k] = scale > 0.0f ? d[k] / scale : 0.0f;
    }
}

// Takes reduced coordinates and gives back the position relative to the slab's origin, in the axes
// of the box matrix.
bool InSlab(const float* x, const Matrix3& box, bool truncated, const Slab& slab, std::array<float, 3>& position)
{
    std::array<float, 3> d{x[0] - slab.origin[0], x[1] - slab.origin[1], x[2] - slab.origin[2]};
    FoldDifference(d, truncated);
    // Leaving here keeps the caller's position untouched, whereas a failure of the thickness test
    // below comes after it was written. A NaN difference also fails.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(d[k]) <= slab.fraction)) return false;
    for (int r = 0; r < 3; ++r) position[r] = d[0] * box(r, 0) + d[1] * box(r, 1) + d[2] * box(r, 2);
    const auto& h = slab.normal;
    const float along = position[0] * h[0] + position[1] * h[1] + position[2] * h[2];
    const float norm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    // The normal need not have unit length, because its norm multiplies the limit. For normal (0,
    // 0, 2) and thickness 3 the test 2|z| <= 3 means |z| <= 1.5.
    return std::fabs(along) <= norm * slab.thickness / 2.0f;
}

void ReadNamedConfiguration(const std::string& name, const std::string& extension, AtomicConfiguration& into)
{
    const int unit = FreeUnit();
    const int status = OpenRead(unit, name, extension);
    // The status is used as a system error number for the message text.
    if (status != 0)
        ErrorStop("Cannot open configuration file " + NameWithExtension(name, extension) + " (" +
                  std::strerror(status) + ")");
    ReadAtomicMember(unit, into, kAtomicCapacity, 10);
    CloseUnit(unit);
}

// Gives the first difference as text for the caller to report, or an empty string when the counts
// agree.
std::string SameAtomsProblem(const AtomicConfiguration& spins, const AtomicConfiguration& atoms)
{
    if (spins.atomCount != atoms.atomCount)
        return "The spin file has " + std::to_string(spins.atomCount) + " atoms, the atom file " +
               std::to_string(atoms.atomCount);
    if (spins.typeCount != atoms.typeCount)
        return "The spin file has " + std::to_string(spins.typeCount) + " types, the atom file " +
               std::to_string(atoms.typeCount);
    // The type counts are known to be equal here, so one index serves both tables. Types are
    // numbered from 1 in the message.
    for (int t = 0; t < spins.typeCount; ++t)
        if (spins.atomsOfType[t] != atoms.atomsOfType[t])
            return "The spin file has " + std::to_string(spins.atomsOfType[t]) + " atoms of type " +
                   std::to_string(t + 1) + ", the atom file " + std::to_string(atoms.atomsOfType[t]);
    return {};
}

void RequireSameAtoms(const AtomicConfiguration& spins, const AtomicConfiguration& atoms, const std::string& spinName,
                      const std::string& atomName)
{
    const std::string problem = SameAtomsProblem(spins, atoms);
    if (!problem.empty())
        ErrorStop(problem + " (" + NameWithExtension(spinName, ".scfg") + ", " + NameWithExtension(atomName, ".cfg") +
                  ")");
}
