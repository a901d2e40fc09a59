/*
 * Counts spin pairs by distance shell, by bin of the spin product and by pair of entries. The
 * plain loop and the threaded search both reduce a pair to one integer code, from which Count
 * finds the cell and the shell total to raise. Reset sizes and clears the histogram, so it comes
 * before the first AddShellPairs; further calls add to the same counts.
 */
#include "UsefulAnalyzeScfg/SpinShells.h"

#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"

#include <algorithm>
#include <cmath>

void ShellHistogram::Reset(int shellCount, int binCount, int entryCount, float innerRadius, float width)
{
    shells = shellCount;
    bins = binCount;
    pairs = PartialCount(entryCount);
    rmin = innerRadius;
    dr = width;
    counts.assign(static_cast<std::size_t>(shells) * bins * pairs, 0);
    totals.assign(static_cast<std::size_t>(shells) * pairs, 0);
}

// Truncation puts x between -1 and 0 into shell 1 as well, so that shell reaches one width below
// rmin. With rmin 2 and dr 0.5, r = 1.6 gives x = -0.8 and shell 1, and r = 3.1 gives x = 2.2 and
// shell 3. Zero means no shell, also for a NaN distance.
int ShellOf(float r, float rmin, float dr, int shells)
{
    const float x = (r - rmin) / dr;
    if (!(x > -1.0f) || !(x < static_cast<float>(shells))) return 0;
    const int s = static_cast<int>(x) + 1;  // toward zero
    return s <= shells ? s : 0;
}

// With 20 bins, v = 0.25 gives x = 12.5 and bin 13. Products at or beyond 1 go to the last bin,
// those below -1 and NaN to bin 1.
int ShellCosineBin(float v, int bins)
{
    const float x = (v + 1.0f) * static_cast<float>(bins) * 0.5f;
    if (!(x >= 0.0f)) return 1;
    if (!(x < static_cast<float>(bins))) return bins;
    return std::clamp(static_cast<int>(x) + 1, 1, bins);
}

namespace {

// Where pair (i, j) of the sites goes: an index into the counts, or -1.
struct ShellCode {
    const SpinSites& sites;
    const ShellHistogram& h;
    int entries;

    long long operator()(int i, int j, float r) const
    {
        const int s = ShellOf(r, h.rmin, h.dr, h.shells);
        if (s == 0) return -1;
        const float* si = &sites.spins[3 * static_cast<std::size_t>(i)];
        const float* sj = &sites.spins[3 * static_cast<std::size_t>(j)];
        const float v = si[0] * sj[0] + si[1] * sj[1] + si[2] * sj[2];
        const int a = std::min(sites.entry[i], sites.entry[j]), b = std::max(sites.entry[i], sites.entry[j]);
        const int p = PartialIndex(a + 1, b + 1, entries);
        const int e = ShellCosineBin(v, h.bins);
        // The entry pair runs fastest, then the bin, then the shell; Count relies on this order to
        // take the code apart. With 10 bins and 3 pairs, s = 2, e = 4, p = 2 gives 13 * 3 + 1 =
        // 40, and back 40 % 3 = 1 and 40 / 30 = 1.
        return (static_cast<long long>(s - 1) * h.bins + (e - 1)) * h.pairs + (p - 1);
    }
};

void Count(ShellHistogram& h, long long code)
{
    ++h.counts[static_cast<std::size_t>(code)];
    const long long p = code % h.pairs;
    const long long s = code / (static_cast<long long>(h.pairs) * h.bins);
    ++h.totals[static_cast<std::size_t>(s * h.pairs + p)];
}

}  // namespace

void AddShellPairs(const SpinSites& sites, const Matrix3& metric, bool truncated, ShellHistogram& h, PairLoop loop,
                   int threads)
{
    const int n = sites.size();
    if (n < 2 || h.shells < 1) return;
    const ShellCode code{sites, h, sites.entryCount};
    if (loop == PairLoop::Plain) {
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) {
                const float r = PairDistance(&sites.xyz[3 * static_cast<std::size_t>(i)],
                                             &sites.xyz[3 * static_cast<std::size_t>(j)], metric, truncated);
                const long long c = code(i, j, r);
                if (c >= 0) Count(h, c);
            }
        return;
    }
    // Beyond the last shell's outer edge no pair counts; a shell's width of margin.
    const float cutoff = h.rmin + static_cast<float>(h.shells + 1) * h.dr;
    const PairSearch search(sites.xyz, n, metric, truncated, cutoff);
    const auto found = search.VisitPairs(
        std::vector<long long>{},
        [&code](std::vector<long long>& local, int i, int j, float r) {
            const long long c = code(i, j, r);
            if (c >= 0) local.push_back(c);
        },
        threads);
    // The threads only collect codes in their own lists; the shared histogram is raised here,
    // after the search, by one thread.
    for (const auto& local : found)
        for (long long c : local) Count(h, c);
}
