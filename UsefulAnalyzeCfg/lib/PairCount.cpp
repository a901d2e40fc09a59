/*
 * Counts the atom pairs within a cutoff, separately for each pair of types. Each thread fills its
 * own table, and the tables are summed at the end.
 */
#include "UsefulAnalyzeCfg/PairCount.h"

#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"

#include <algorithm>

std::vector<std::int64_t> PairsWithin(std::span<const float> coordinates, std::span<const int> ends,
                                      const Matrix3& metric, bool truncated, float cutoff, int threads)
{
    const int typeCount = static_cast<int>(ends.size());
    // The ends are running totals of atoms by type, so the last one is the number of atoms.
    const int atoms = ends.empty() ? 0 : ends.back();
    std::vector<int> type(static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i) type[i] = TypeOfAtom(i, ends);
    const PairSearch search(coordinates, atoms, metric, truncated, cutoff);
    // Integer counts per thread, added in thread order: the same on any number of threads.
    const auto perThread = search.VisitPairs(
        std::vector<std::int64_t>(static_cast<std::size_t>(PartialCount(typeCount)), 0),
        [&](std::vector<std::int64_t>& counts, int i, int j, float) {
            // Ordering the types sends both orders of a pair to one partial: zero-based types 2
            // and 0 become 1 and 3.
            const int a = std::min(type[i], type[j]) + 1, b = std::max(type[i], type[j]) + 1;
            ++counts[PartialIndex(a, b, typeCount) - 1];
        },
        threads);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(PartialCount(typeCount)), 0);
    for (const auto& local : perThread)
        for (std::size_t p = 0; p < counts.size(); ++p) counts[p] += local[p];
    return counts;
}
