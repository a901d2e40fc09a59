/*
 * Counts pair distances into one histogram per pair of atom types, stored end to end in a single
 * array. HistogramPairsPlain visits the pairs directly in a double loop, while HistogramPairs
 * takes candidates from a cut-off search spread over threads and adds up the per-thread counts.
 * Both skip pairs inside one molecule when molecule numbers are given, and both share the same bin
 * and partial layout, so a change to the layout has to be made in both.
 */
#include "UsefulAnalyzeCfg/PairHistogram.h"

#include "config/PairVisitor.h"

#include <algorithm>
#include <cmath>

namespace {
inline void Count(std::vector<std::int64_t>& counts, const PairHistogramSetup& s, int ti, int tj, float r)
{
    // Bins are numbered from 1, so a distance landing in bin 0 is dropped along with those beyond
    // the last bin.
    const int bin = DistanceBin(r, s.dr);
    if (bin < 1 || bin > s.binCount) return;
    const int p = PartialIndex(std::min(ti, tj) + 1, std::max(ti, tj) + 1, s.typeCount);
    // With 100 bins, bin 1 of partial 2 lands at index 100, right after the last bin of partial 1.
    ++counts[static_cast<std::size_t>(p - 1) * s.binCount + (bin - 1)];
}

int TypeOf(int atom, const PairHistogramSetup& s)
{
    // An explicit type table takes precedence over the types implied by the ends array.
    return s.atomType.empty() ? TypeOfAtom(atom, s.ends) : s.atomType[atom];
}
}  // namespace

void HistogramPairsPlain(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts)
{
    const int np = PartialCount(s.typeCount);
    counts.assign(static_cast<std::size_t>(np) * s.binCount, 0);
    for (int i = 0; i < s.atomCount; ++i) {
        const int ti = TypeOf(i, s);
        for (int j = 0; j < i; ++j) {
            if (!s.molecule.empty() && s.molecule[i] == s.molecule[j]) continue;
            Count(counts, s, ti, TypeOf(j, s), PairDistance(&xyz[3 * i], &xyz[3 * j], s.metric, s.truncated));
        }
    }
}

void HistogramPairs(std::span<const float> xyz, const PairHistogramSetup& s, std::vector<std::int64_t>& counts,
                    int threads)
{
    const int np = PartialCount(s.typeCount);
    const std::size_t size = static_cast<std::size_t>(np) * s.binCount;
    counts.assign(size, 0);
    // counts is already sized and zeroed here, so too few atoms still leave a valid all-zero
    // result.
    if (s.atomCount < 2 || s.binCount < 1) return;

    // Pairs farther than rc fall in no bin; the margin covers single-precision rounding.
    const double rc = (s.binCount + 0.5) * static_cast<double>(s.dr) * 1.001 + 1e-6;
    const PairSearch search(xyz, s.atomCount, s.metric, s.truncated, static_cast<float>(rc));
    std::vector<int> type(static_cast<std::size_t>(s.atomCount));
    for (int i = 0; i < s.atomCount; ++i) type[i] = TypeOf(i, s);
    // Candidates name atoms by slot, not by atom number, so types and molecules are reordered once
    // to be indexed directly.
    const std::vector<int> slotType = search.BySlot<int>(type);
    const std::vector<int> slotMolecule =
        s.molecule.empty() ? std::vector<int>() : search.BySlot<int>(std::span<const int>(s.molecule));
    const int* moleculeOfSlot = slotMolecule.empty() ? nullptr : slotMolecule.data();
    const float inverseWidth = 1.0f / s.dr;
    const float tolerance = search.tolerance() / s.dr + 1e-5f;  // in bins
    const float relativeTolerance = PairSearch::relativeTolerance();
    const int binCount = s.binCount, typeCount = s.typeCount;
    // Where the bins of the partial of each ordered type pair begin.
    std::vector<std::size_t> partialStart(static_cast<std::size_t>(typeCount) * typeCount);
    for (int a = 0; a < typeCount; ++a)
        for (int b = 0; b < typeCount; ++b)
            partialStart[a * typeCount + b] =
                static_cast<std::size_t>(PartialIndex(std::min(a, b) + 1, std::max(a, b) + 1, typeCount) - 1) * binCount;

    // The bin from the search's distance when that lies safely inside a bin, else from the
    // exact distance of the minimum-image rule.
    const int* typeOfSlot = slotType.data();
    const std::size_t* start = partialStart.data();
    const float dr = s.dr;
    const auto perThread = search.VisitCandidates(
        std::vector<std::int64_t>(size, 0),
        [=](std::vector<std::int64_t>& local, const PairCandidate& pair) {
            if (moleculeOfSlot && moleculeOfSlot[pair.slotA] == moleculeOfSlot[pair.slotB]) return;
            int bin;
            if (pair.exact) {
                bin = DistanceBin(std::sqrt(pair.square), dr);
            } else {
                // Bins are centred on whole multiples of dr, so their edges lie at x = whole +
                // 0.5. With dr = 0.1 and r = 0.37, x is 3.7, which is 0.2 from the edge at 3.5,
                // and the bin is 4.
                const float x = std::sqrt(pair.square) * inverseWidth;
                const float whole = std::floor(x);
                if (std::fabs(x - whole - 0.5f) > tolerance + relativeTolerance * x)
                    bin = static_cast<int>(whole) + (x - whole > 0.5f ? 1 : 0);
                else
                    bin = DistanceBin(pair.Distance(), dr);
            }
            // Still needed after the search, since its cut-off carries a margin and lets some
            // pairs past the last bin.
            if (bin < 1 || bin > binCount) return;
            ++local[start[typeOfSlot[pair.slotA] * typeCount + typeOfSlot[pair.slotB]] + (bin - 1)];
        },
        threads);
    // Integer counts per thread, added in thread order.
    for (const auto& local : perThread)
        for (std::size_t k = 0; k < size; ++k) counts[k] += local[k];
}
