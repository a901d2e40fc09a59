/*
 * Picks atoms of a configuration and rebuilds it with the picked atoms retyped, copied or removed,
 * or joins two configurations. Atoms are numbered from 1 and stored type after type, three floats
 * each, so the cumulative bounds of TypeBounds are enough to find an atom's type. The selecting
 * functions return ascending indices without repeats, and ApplyEdit depends on that order because
 * it walks the atoms and the selection side by side.
 */
#include "UsefulCfg/AtomEditing.h"

#include "config/NeighbourGrid.h"

#include <algorithm>
#include <cmath>

// Type t holds atoms bound[t-1] + 1 to bound[t]. Counts 3, 0, 2 give 0, 3, 3, 5, so the empty type
// 2 has an empty range.
std::vector<int> TypeBounds(const AtomicConfiguration& c)
{
    std::vector<int> bound(static_cast<std::size_t>(c.typeCount) + 1, 0);
    for (int t = 1; t <= c.typeCount; ++t) bound[t] = bound[t - 1] + c.atomsOfType[t - 1];
    return bound;
}

// A repeated index would stall ApplyEdit: with 2, 2, 5 its cursor would wait at the second 2 and
// never reach 5. Sorting comes first because unique removes only adjacent repeats.
std::vector<int> SortedSelection(std::vector<int> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// Draws without replacement by drawing again whenever an atom is already taken. The fraction must
// not exceed 1, or the redraw would not end once all atoms are taken. Halves round up: 0.5 of 5
// atoms picks 3.
std::vector<int> RandomFraction(const AtomicConfiguration& c, int type, float fraction, UniformGenerator& generator)
{
    const std::vector<int> bound = TypeBounds(c);
    const int count = c.atomsOfType[type - 1];
    const int picks = static_cast<int>(std::lround(static_cast<double>(fraction) * count));
    std::vector<int> selection;
    std::vector<bool> taken(count, false);
    for (int p = 0; p < picks; ++p) {
        int k = 0;
        // The min keeps k inside the type should the product reach count.
        do k = std::min(static_cast<int>(generator.Next() * count), count - 1);
        while (taken[k]);
        taken[k] = true;
        const int index = bound[type - 1] + 1 + k;
        // The picks come in random order; inserting each at its place keeps the list ascending.
        selection.insert(std::upper_bound(selection.begin(), selection.end(), index), index);
    }
    return selection;
}

std::vector<int> CoordinationSelection(const AtomicConfiguration& c, const CoordinationChoice& choice)
{
    const std::vector<int> bound = TypeBounds(c);
    Matrix3 metric;
    MetricTensor(c.box, metric);
    // Must precede the loop, as FindNeighbours is handed no grid of its own.
    BuildGrid(c.coordinates, 3, c.atomCount, c.box, c.truncated);
    // A limit of 0 means no limit.
    const int most = choice.most == 0 ? c.atomCount : choice.most;
    std::vector<int> selection;
    NeighbourList found;
    for (int i = bound[choice.target - 1] + 1; i <= bound[choice.target]; ++i) {
        FindNeighbours(c.coordinates, 3, i, c.truncated, metric, choice.rmax, bound[choice.neighbour - 1] + 1,
                       bound[choice.neighbour], found);
        // The search is given only the outer radius, so the inner one is applied here,
        // inclusively: with rmin 2, distances 1.5, 2.0 and 2.4 count as 2 neighbours.
        int n = 0;
        for (int k = 0; k < found.count(); ++k)
            if (found.distances[k] >= choice.rmin) ++n;
        if (static_cast<int>(selection.size()) < most && choice.cmin <= n && n <= choice.cmax) selection.push_back(i);
    }
    return selection;
}

// Gives every atom its new type first, then gathers the coordinates type by type. Atoms whose new
// type lies outside 1 to typeCount are left out.
EditOutcome ApplyEdit(const AtomicConfiguration& c, const std::vector<int>& selection, EditKind kind, int newType,
                      int splitTypes, int typeCount)
{
    const std::vector<int> bound = TypeBounds(c);
    const int oldTypes = c.typeCount;
    // The new type of each atom (0: dropped), then the copies' types in selection order.
    std::vector<int> type(c.atomCount, 0);
    std::vector<int> copyType, copyOf;
    EditOutcome outcome;
    // At least 1, since it is used as a divisor: 2 atoms split over 5 types would give 0, and
    // instead fill the first two new types with one atom each.
    const int perSplit =
        kind == EditKind::Split && splitTypes > 0 ? std::max(1, static_cast<int>(selection.size()) / splitTypes) : 1;
    std::size_t next = 0;
    // The old type of atom i. It only moves forward, passing empty types because their bound
    // equals the one before.
    int t = 1;
    for (int i = 1; i <= c.atomCount; ++i) {
        while (t < oldTypes && i > bound[t]) ++t;
        const bool selected = next < selection.size() && selection[next] == i;
        if (!selected) {
            // An insertion makes room: with newType 2, unselected atoms of types 1, 2, 3 become 1,
            // 3, 4.
            type[i - 1] = kind == EditKind::Insert && t >= newType ? t + 1 : t;
            continue;
        }
        ++next;
        ++outcome.edited;
        switch (kind) {
            case EditKind::Rename:
            case EditKind::Insert: type[i - 1] = newType; break;
            case EditKind::Copy:
                type[i - 1] = t;
                copyType.push_back(newType);
                copyOf.push_back(i);
                break;
            case EditKind::Delete: type[i - 1] = 0; break;
            // With 2 old types and 3 atoms per new type, the fourth selected atom gets 2 + 1 + 3 /
            // 3 = 4.
            case EditKind::Split: type[i - 1] = oldTypes + 1 + (outcome.edited - 1) / perSplit; break;
        }
    }

    AtomicConfiguration& out = outcome.configuration;
    out.title = c.title;
    out.truncated = c.truncated;
    out.box = c.box;
    out.movesGenerated = c.movesGenerated;
    out.movesTried = c.movesTried;
    out.movesAccepted = c.movesAccepted;
    out.configurationsSaved = c.configurationsSaved;
    for (int k = 1; k <= typeCount; ++k) {
        int count = 0;
        auto take = [&](int atom) {
            const float* x = &c.coordinates[3 * static_cast<std::size_t>(atom - 1)];
            out.coordinates.insert(out.coordinates.end(), x, x + 3);
            ++count;
        };
        for (int i = 1; i <= c.atomCount; ++i)
            if (type[i - 1] == k) take(i);
        // Copies follow the atoms already in the type, in selection order.
        for (std::size_t n = 0; n < copyType.size(); ++n)
            if (copyType[n] == k) take(copyOf[n]);
        // Empty types are dropped and later ones close up, while emptyTypes keeps the number from
        // before: counts 4, 0, 2 become 4, 2 with type 2 reported.
        if (count == 0) {
            outcome.emptyTypes.push_back(k);
            continue;
        }
        out.atomsOfType.push_back(count);
        out.atomCount += count;
    }
    out.typeCount = static_cast<int>(out.atomsOfType.size());
    return outcome;
}

// Type t of the second becomes type first.typeCount + t. The box and the move counters stay those
// of the first, and the second's reduced coordinates are taken over unchanged.
AtomicConfiguration MergeConfigurations(const AtomicConfiguration& first, const AtomicConfiguration& second)
{
    AtomicConfiguration out = first;
    // Cuts off entries beyond the counts in use, so that the second's data follows directly.
    out.atomsOfType.resize(first.typeCount);
    out.coordinates.resize(3 * static_cast<std::size_t>(first.atomCount));
    out.atomsOfType.insert(out.atomsOfType.end(), second.atomsOfType.begin(),
                           second.atomsOfType.begin() + second.typeCount);
    out.coordinates.insert(out.coordinates.end(), second.coordinates.begin(),
                           second.coordinates.begin() + 3 * static_cast<std::size_t>(second.atomCount));
    out.typeCount = first.typeCount + second.typeCount;
    out.atomCount = first.atomCount + second.atomCount;
    out.title = second.title;
    out.truncated = second.truncated;
    return out;
}
