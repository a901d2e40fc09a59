/*
 * Collects the products of neighbouring spins for every ordered pair of table entries and averages
 * them over configurations. NeighbourSet::Reset must size the tables first;
 * AddNeighbourConfiguration then runs once per configuration, and AverageNeighbourPair reads the
 * results for one pair. Counts and histograms add up over all neighbours, while the means enter as
 * one value per configuration.
 */
#include "UsefulAnalyzeScfg/SpinNeighbours.h"

#include "config/Box.h"
#include "config/NeighbourGrid.h"

// Pair (a, b) is stored at a * n + b, and its histogram takes nb consecutive places from nb times
// that index. Earlier contents are discarded.
void NeighbourSet::Reset(int n, int nb)
{
    entries = n;
    bins = nb;
    const std::size_t pairs = static_cast<std::size_t>(n) * n;
    cosine.assign(pairs, MeanSpread<double>());
    square = cosine;
    count.assign(pairs, 0);
    histogram.assign(pairs * nb, 0);
}

// Splits -1 to 1 into equal bins numbered from 1: with 20 bins, v = 0.25 gives x = 12.5 and bin
// 13. NaN ends up in the last bin. The result is always a valid bin, so callers index with it
// unchecked.
int CosineBin(float v, int bins)
{
    const float x = (v + 1.0f) * static_cast<float>(bins) * 0.5f;
    if (!(x < static_cast<float>(bins))) return bins;  // the top, and beyond it
    if (!(x >= 0.0f)) return 1;                        // below -1 (spins longer than 1)
    return static_cast<int>(x) + 1;
}

void AddNeighbourConfiguration(const SpinMember& member, const NeighbourOptions& o, NeighbourSet& set,
                               std::vector<int>& list)
{
    const AtomicConfiguration& atoms = member.atoms;
    const AtomicConfiguration& spins = member.spins;
    const int n = set.entries;
    list.clear();
    // Running totals: the atoms of type t, from 0, are atomEnds[t] up to but not including
    // atomEnds[t + 1]. The spin file gets its own totals because its types may be arranged
    // differently.
    std::vector<int> atomEnds(static_cast<std::size_t>(atoms.typeCount) + 1, 0);
    for (int t = 0; t < atoms.typeCount; ++t) atomEnds[t + 1] = atomEnds[t] + atoms.atomsOfType[t];
    std::vector<int> spinEnds(static_cast<std::size_t>(spins.typeCount) + 1, 0);
    for (int t = 0; t < spins.typeCount; ++t) spinEnds[t + 1] = spinEnds[t] + spins.atomsOfType[t];
    // The entry of each atom type: the first of the table with it, or -1.
    std::vector<int> entryOfType(static_cast<std::size_t>(atoms.typeCount), -1);
    // Going backwards lets the earliest entry overwrite later ones of the same type.
    for (int e = n - 1; e >= 0; --e)
        if (o.table[e].atomType <= atoms.typeCount) entryOfType[o.table[e].atomType - 1] = e;

    const BoxMetric box = SetupBox(atoms.box, atoms.truncated);
    const std::span<const float> xyz(atoms.coordinates.data(), 3 * static_cast<std::size_t>(atoms.atomCount));
    BuildGrid(xyz, 3, atoms.atomCount, atoms.box, atoms.truncated);
    std::vector<long long> c(static_cast<std::size_t>(n) * n, 0);
    std::vector<double> s1(c.size(), 0.0), s2(c.size(), 0.0);
    NeighbourList found;
    // Pairs an atom with its spin by position: the m-th atom of the entry's atom type has the m-th
    // spin of its spin type.
    auto spinOf = [&](int entry, int within) {
        return &spins.coordinates[3 * static_cast<std::size_t>(spinEnds[o.table[entry].spinType - 1] + within)];
    };
    for (int a = 0; a < n; ++a) {
        const int type = o.table[a].atomType;
        for (int m = 0; m < atoms.atomsOfType[type - 1]; ++m) {
            const int i = atomEnds[type - 1] + m;  // from 0
            const float* si = spinOf(a, m);
            // Searches among all atoms, so neighbours below rmin or of types outside the table are
            // sorted out in the loop.
            FindNeighbours(xyz, 3, i + 1, atoms.truncated, box.metric, o.rmax, 1, atoms.atomCount, found);
            double own = 0;
            for (int k = 0; k < found.count(); ++k) {
                if (found.distances[k] < o.rmin) continue;
                const int j = found.particles[k] - 1;
                // Finds the type of atom j. Empty types are stepped over: counts 2, 0, 3 give ends
                // 0, 2, 2, 5, and j = 2 moves on to t = 2.
                int t = 0;
                while (atomEnds[t + 1] <= j) ++t;
                const int b = entryOfType[t];
                if (b < 0) continue;
                const float* sj = spinOf(b, j - atomEnds[t]);
                const float v = si[0] * sj[0] + si[1] * sj[1] + si[2] * sj[2];
                const std::size_t p = static_cast<std::size_t>(a) * n + b;
                ++set.histogram[p * set.bins + CosineBin(v, set.bins) - 1];
                ++c[p];
                s1[p] += v;
                s2[p] += static_cast<double>(v) * v;
                own += v;
            }
            // The list names atoms from 1 and covers this configuration only, as it is cleared at
            // the start of the call.
            if (found.count() >= 1 && own / found.count() < o.cosLimit) list.push_back(i + 1);
        }
    }
    // A pair with no neighbours here still adds a 0, so every pair receives one value per
    // configuration.
    for (std::size_t p = 0; p < c.size(); ++p) {
        set.count[p] += c[p];
        set.cosine[p].Add(c[p] == 0 ? 0.0 : s1[p] / c[p]);
        set.square[p].Add(c[p] == 0 ? 0.0 : s2[p] / c[p]);
    }
}

NeighbourAverage AverageNeighbourPair(const NeighbourSet& set, int a, int b)
{
    NeighbourAverage r;
    const std::size_t p = static_cast<std::size_t>(a) * set.entries + b;
    r.fractions.assign(static_cast<std::size_t>(set.bins), 0.0);
    // A pair never met keeps zero fractions, one per bin, and avoids a division by 0. Otherwise
    // the fractions add up to 1, because count and histogram grow together.
    if (set.count[p] == 0) return r;
    r.cos = set.cosine[p].Mean();
    r.square = set.square[p].Mean();
    r.cosSpread = set.cosine[p].Spread();
    r.squareSpread = set.square[p].Spread();
    for (int e = 0; e < set.bins; ++e)
        r.fractions[e] = static_cast<double>(set.histogram[p * set.bins + e]) / static_cast<double>(set.count[p]);
    return r;
}
