/*
 * Counts the neighbours of each atom by type, either within bond length limits for each pair of
 * types or within one distance for each central type, and derives short-range order parameters.
 * Both counting functions build the neighbour grid first, then share the atoms among threads that
 * fill private tables, which are added up afterwards. An atom with too many neighbours is only
 * noted inside the parallel loop; the program stops after it, with the lowest such atom named.
 * ShortOrderMeansOf turns the finished tables into means for one central type.
 */
#include "config/Threads.h"
#include "UsefulAnalyzeCfg/Coordination.h"

#include "config/ConfigurationSeries.h"
#include "config/NeighbourGrid.h"
#include "config/PairVisitor.h"
#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {


// The first atom (lowest number) whose neighbours overflow a table, as the threads report it:
// the same atom is named on any number of threads.
struct Overflow {
    int atom = INT_MAX;
    int type = 0;   // neighbour type, 0 for all types
    int count = 0;

    void Note(int i, int t, int n)
    {
        // The strict comparison keeps the first type noted for an atom when several of its types
        // overflow.
        if (i < atom) *this = {i, t, n};
    }
    bool Found() const { return atom != INT_MAX; }
};

Overflow FirstOverflow(const std::vector<Overflow>& perThread)
{
    Overflow first;
    for (const Overflow& o : perThread)
        if (o.atom < first.atom) first = o;
    return first;
}

// Shortest form for messages: 3.5 prints as "3.5", where std::to_string would give "3.500000".
std::string Text(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<int> TypeOfEachAtom(std::span<const int> atomsOfType)
{
    std::vector<int> type;
    // Counts {2, 3} give 1, 1, 2, 2, 2. A negative count is taken as 0, so the length of the
    // result is the number of atoms the callers work with.
    for (std::size_t t = 0; t < atomsOfType.size(); ++t)
        type.insert(type.end(), static_cast<std::size_t>(std::max(0, atomsOfType[t])), static_cast<int>(t) + 1);
    return type;
}

BondCountTable CountBonds(std::span<const float> coordinates, std::span<const int> atomsOfType, const Matrix3& box,
                          bool truncated, std::span<const float> minimum, std::span<const float> maximum, int threads)
{
    constexpr int kMax = BondCountTable::kMaxCoordination;
    const int typeCount = static_cast<int>(atomsOfType.size());
    const std::vector<int> type = TypeOfEachAtom(atomsOfType);
    const int atoms = static_cast<int>(type.size());
    BondCountTable table;
    table.typeCount = typeCount;
    // One row of kMax + 1 entries for each ordered pair (central type, neighbour type), for 0 to
    // kMax neighbours. Each atom adds one entry per neighbour type, so a row sums to the number of
    // atoms of its central type.
    table.counts.assign(static_cast<std::size_t>(typeCount) * typeCount * (kMax + 1), 0);
    if (atoms == 0) return table;

    float largest = 0;
    for (float r : maximum) largest = std::max(largest, r);
    Matrix3 metric;
    MetricTensor(box, metric);
    // The grid has to be built before the parallel region, since the threads search it at the same
    // time.
    BuildGrid(coordinates, 3, atoms, box, truncated);
    // The grid leaves out a neighbour at exactly its cut-off; searching a little further lets
    // the bounds alone decide, so a neighbour at exactly the largest bond length counts.
    const float reach = largest * 1.0001f;
    const float squaredReach = reach * reach;

    const int threadCount = PairSearch::Threads(threads);
    std::vector<std::vector<std::int32_t>> perThread(static_cast<std::size_t>(threadCount),
                                                     std::vector<std::int32_t>(table.counts.size(), 0));
    std::vector<Overflow> overflows(static_cast<std::size_t>(threadCount));
#pragma omp parallel num_threads(threadCount)
    {
        std::vector<std::int32_t>& local = perThread[ThreadNumber()];
        Overflow& overflow = overflows[ThreadNumber()];
        NeighbourList found;
        std::vector<int> bonded(static_cast<std::size_t>(typeCount));
#pragma omp for schedule(dynamic, 256)
        for (int i = 1; i <= atoms; ++i) {
            const int c = type[i - 1];
            std::fill(bonded.begin(), bonded.end(), 0);
            // Without a positive bond length there is no search, and the atoms are counted with 0
            // neighbours of each type.
            if (largest > 0) {
                FindNeighboursUnsorted(coordinates, 3, i, truncated, metric, squaredReach, 1, atoms, found);
                for (int n = 0; n < found.count(); ++n) {
                    const int t = type[found.particles[n] - 1];
                    const float r = std::sqrt(found.distances[n]);
                    // The bounds are stored once per unordered pair of types, hence the smaller
                    // type first; the search gives squared distances, hence the root above.
                    const int pair = PartialIndex(std::min(c, t), std::max(c, t), typeCount) - 1;
                    if (r >= minimum[pair] && r <= maximum[pair]) ++bonded[t - 1];
                }
            }
            for (int t = 1; t <= typeCount; ++t) {
                const int k = bonded[t - 1];
                // A count above kMax has no entry in the row and would be written into the next
                // one.
                if (k > kMax)
                    overflow.Note(i, t, k);
                else
                    ++local[table.Index(c, t, k)];
            }
        }
    }
    // Each atom is handled by one thread, and the threads go on after an overflow, so the lowest
    // atom over the threads is the lowest of the whole configuration.
    const Overflow first = FirstOverflow(overflows);
    if (first.Found())
        ErrorStop("Too many neighbours: atom " + std::to_string(first.atom) + " has " + std::to_string(first.count) +
                  " neighbours of type " + std::to_string(first.type) + " within the bond lengths (at most " +
                  std::to_string(kMax) + ")");
    for (const auto& local : perThread)
        for (std::size_t k = 0; k < local.size(); ++k) table.counts[k] += local[k];
    return table;
}

float WarrenCowleyParameter(int atoms, int neighboursOfType, int atomsOfType, int neighbours)
{
    // With 1000 atoms, 500 of them of the type, 6 of 12 neighbours give 1 - 6000/6000 = 0, a
    // random mixture; 0 of 12 give 1 and 12 of 12 give -1. The products are formed in float so
    // that large counts cannot overflow an int. Neither divisor may be 0, which the caller checks.
    return 1.0f - (static_cast<float>(atoms) * static_cast<float>(neighboursOfType)) /
                      (static_cast<float>(atomsOfType) * static_cast<float>(neighbours));
}

int WarrenCowleyBin(float parameter)
{
    // Bins are 0.1 wide and centred on tenths: -1 falls in bin 0, 0 in bin 10 and 1 in bin 20.
    // Rarer types can give values below -1 and so negative bins: -1.5 gives -5.
    const float scaled = (parameter + 1.0f) * 10.0f;
    // The parameter lies in [1 - N, 1]; a value of no bin must still be an integer.
    if (!(scaled > -1.0e6f)) return INT_MIN;
    return static_cast<int>(std::lround(scaled));
}

ShortOrderTables CountShortOrder(std::span<const float> coordinates, std::span<const int> atomsOfType,
                                 const Matrix3& box, bool truncated, std::span<const float> distances, int threads)
{
    constexpr int kMax = ShortOrderTables::kMaxCoordination;
    constexpr int kBins = ShortOrderTables::kWarrenCowleyBins;
    const int typeCount = static_cast<int>(atomsOfType.size());
    const std::vector<int> type = TypeOfEachAtom(atomsOfType);
    const int atoms = static_cast<int>(type.size());
    ShortOrderTables tables;
    tables.typeCount = typeCount;
    const std::size_t pairs = static_cast<std::size_t>(typeCount) * typeCount;
    tables.coordination.assign(pairs * (kMax + 1), 0);
    tables.warrenCowley.assign(pairs * kBins, 0);
    tables.belowLowestBin.assign(pairs, 0);
    if (atoms == 0) return tables;

    Matrix3 metric;
    MetricTensor(box, metric);
    BuildGrid(coordinates, 3, atoms, box, truncated);

    struct Local {
        std::vector<std::int32_t> coordination, warrenCowley, below;
    };
    const int threadCount = PairSearch::Threads(threads);
    // The tables are still all zero here, so their copies serve as empty tables of the right size.
    std::vector<Local> perThread(static_cast<std::size_t>(threadCount),
                                 Local{tables.coordination, tables.warrenCowley, tables.belowLowestBin});
    std::vector<Overflow> overflows(static_cast<std::size_t>(threadCount));
#pragma omp parallel num_threads(threadCount)
    {
        Local& local = perThread[ThreadNumber()];
        Overflow& overflow = overflows[ThreadNumber()];
        NeighbourList found;
        std::vector<int> ofType(static_cast<std::size_t>(typeCount));
#pragma omp for schedule(dynamic, 256)
        for (int i = 1; i <= atoms; ++i) {
            const int c = type[i - 1];
            // The cut-off belongs to the central type, so with different distances atom i may
            // count j as a neighbour while j does not count i.
            const float cutoff = distances[c - 1];
            std::fill(ofType.begin(), ofType.end(), 0);
            int total = 0;
            if (cutoff > 0) {
                FindNeighboursUnsorted(coordinates, 3, i, truncated, metric, cutoff * cutoff, 1, atoms, found);
                total = found.count();
                for (int n = 0; n < total; ++n) ++ofType[type[found.particles[n] - 1] - 1];
            }
            // Checking the total is enough, because no single type can have more neighbours than
            // that; type 0 in the note stands for all types together.
            if (total > kMax) {
                overflow.Note(i, 0, total);
                continue;
            }
            for (int t = 1; t <= typeCount; ++t)
                ++local.coordination[tables.Pair(c, t) * (kMax + 1) + ofType[t - 1]];
            // An atom without neighbours enters the coordination table with zeros but has no order
            // parameter, whose divisor would be 0.
            if (total == 0) continue;
            for (int t = 1; t <= typeCount; ++t) {
                // A type without atoms has no parameter.
                if (atomsOfType[t - 1] <= 0) continue;
                const int bin = WarrenCowleyBin(WarrenCowleyParameter(atoms, ofType[t - 1], atomsOfType[t - 1], total));
                // A value below the lowest bin is counted here and also in bin 0 by the clamp, so
                // belowLowestBin tells how much of bin 0 really lies lower.
                if (bin < 0) ++local.below[tables.Pair(c, t)];
                ++local.warrenCowley[tables.Pair(c, t) * kBins + std::clamp(bin, 0, kBins - 1)];
            }
        }
    }
    const Overflow first = FirstOverflow(overflows);
    if (first.Found())
        ErrorStop("Too many neighbours: atom " + std::to_string(first.atom) + " has " + std::to_string(first.count) +
                  " neighbours within " + Text(distances[type[first.atom - 1] - 1]) + " (at most " +
                  std::to_string(kMax) + ")");
    for (const Local& local : perThread) {
        for (std::size_t k = 0; k < local.coordination.size(); ++k) tables.coordination[k] += local.coordination[k];
        for (std::size_t k = 0; k < local.warrenCowley.size(); ++k) tables.warrenCowley[k] += local.warrenCowley[k];
        for (std::size_t k = 0; k < local.below.size(); ++k) tables.belowLowestBin[k] += local.below[k];
    }
    return tables;
}

ShortOrderMeans ShortOrderMeansOf(const ShortOrderTables& tables, std::span<const int> atomsOfType, int c)
{
    constexpr int kMax = ShortOrderTables::kMaxCoordination;
    const int typeCount = tables.typeCount;
    int atoms = 0;
    for (int n : atomsOfType) atoms += n;
    ShortOrderMeans means;
    means.coordination.assign(static_cast<std::size_t>(typeCount), 0.0f);
    means.alpha.assign(static_cast<std::size_t>(typeCount), 0.0f);
    const int central = atomsOfType[c - 1];
    if (central <= 0)
        means.notes.push_back("Type " + std::to_string(c) +
                              " has no atoms: its coordination numbers and order parameters are written as 0");
    float sum = 0;
    for (int t = 1; t <= typeCount; ++t) {
        std::int64_t weighted = 0;
        for (int k = 0; k <= kMax; ++k) {
            // Mean number of neighbours from the histogram: 4 atoms with 5 and 6 atoms with 6 give
            // 56 / 10 = 5.6. The 64-bit sum avoids overflow for many atoms.
            weighted += static_cast<std::int64_t>(k) * tables.Coordination(k, c, t);
            if (tables.Coordination(k, c, t) > 0) means.largestCoordination = std::max(means.largestCoordination, k);
        }
        if (central > 0) means.coordination[t - 1] = static_cast<float>(weighted) / static_cast<float>(central);
        sum += means.coordination[t - 1];
    }
    // The remaining parameters compare different types, so one type alone has none; they stay at
    // the 0 assigned above.
    if (central <= 0 || typeCount < 2) return means;
    if (!(sum > 0)) {
        means.notes.push_back("The atoms of type " + std::to_string(c) +
                              " have no neighbours: their order parameters are written as 0");
        return means;
    }
    for (int t = 1; t <= typeCount; ++t) {
        if (t == c) continue;
        if (atomsOfType[t - 1] <= 0) {
            means.notes.push_back("Type " + std::to_string(t) + " has no atoms: its order parameter around type " +
                                  std::to_string(c) + " is written as 0");
            continue;
        }
        // Formed from the mean coordination numbers, not as the mean of the parameters of single
        // atoms. With 500 atoms in each of two types and means of 4 like and 8 unlike neighbours,
        // it is 1 - 8000/6000 = -0.33.
        means.alpha[t - 1] = 1.0f - (static_cast<float>(atoms) * means.coordination[t - 1]) /
                                        (static_cast<float>(atomsOfType[t - 1]) * sum);
    }
    return means;
}
