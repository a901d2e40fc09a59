/*
 * Exchanges atoms of partner types at random to bring the numbers of neighbours within given
 * limits. PrepareSwaps ties the state to a configuration, CountOutside builds the grid and flags
 * the atoms outside their limits, and SwapRun tries swaps until no flag is left or it gives up.
 * The flags, their number per type and their total describe the same atoms and must change
 * together. The caller has to fill in limits and partners after PrepareSwaps.
 */
#include "UsefulCfg/SwapTuner.h"

#include <algorithm>

// Finds the first type whose last atom number is not below atom, so a type without atoms is never
// returned.
int SwapState::TypeOf(int atom) const
{
    return static_cast<int>(std::lower_bound(bound.begin() + 1, bound.end(), atom) - bound.begin());
}

// Clears the partners too, so they must be set after this call. The configuration is held by
// pointer and must outlive the state.
void PrepareSwaps(SwapState& state, AtomicConfiguration& c)
{
    state.configuration = &c;
    state.bound.assign(static_cast<std::size_t>(c.typeCount) + 1, 0);
    for (int t = 1; t <= c.typeCount; ++t) state.bound[t] = state.bound[t - 1] + c.atomsOfType[t - 1];
    MetricTensor(c.box, state.metric);
    state.outside.assign(c.atomCount, false);
    state.nout.assign(c.typeCount, 0);
    state.partner.assign(c.typeCount, 0);
    state.total = 0;
}

// Leaves in around every atom found within the overall cutoff, even those beyond the radius of
// their own pair; SwapRun goes on to use that list.
bool WithinLimits(SwapState& state, int atom, NeighbourList& around)
{
    AtomicConfiguration& c = *state.configuration;
    const int types = c.typeCount;
    const int t = state.TypeOf(atom);
    FindNeighboursUnsorted(c.coordinates, 3, atom, c.truncated, state.metric, state.cutoff * state.cutoff, 1,
                           c.atomCount, around);
    state.perType.assign(types, 0);
    // The tables are full squares with a row per central type, so (2,3) and (3,2) may differ: with
    // 3 types they are entries 5 and 7.
    const int row = (t - 1) * types;
    for (int n = 0; n < around.count(); ++n) {
        const int u = state.TypeOf(around.particles[n]);
        const float r = state.radius[row + u - 1];
        if (around.distances[n] < r * r) ++state.perType[u - 1];
    }
    // Types without a neighbour are tested as well, so a least of 1 fails on a count of 0.
    for (int u = 0; u < types; ++u)
        if (state.perType[u] < state.least[row + u] || state.perType[u] > state.most[row + u]) return false;
    return true;
}

// Whether the neighbour n (from 1) has between least(v, u) and most(v, u) atoms of type u
// within radius(v, u), v its type.
static bool NeighbourKeepsLimit(SwapState& state, int n, int u)
{
    AtomicConfiguration& c = *state.configuration;
    const int types = c.typeCount;
    const int pair = (state.TypeOf(n) - 1) * types + u - 1;
    const float r = state.radius[pair];
    // Searching only the atom numbers of type u makes the count need no type test. The result goes
    // to state.found, because the caller is still walking through aroundA or aroundB.
    FindNeighboursUnsorted(c.coordinates, 3, n, c.truncated, state.metric, r * r, state.bound[u - 1] + 1,
                           state.bound[u], state.found);
    return state.found.count() >= state.least[pair] && state.found.count() <= state.most[pair];
}

// A swap changes the surroundings of a neighbour only in the two types exchanged, so only these
// are counted again.
static bool NeighboursKeepLimits(SwapState& state, const NeighbourList& around, int first, int second)
{
    for (int k = 0; k < around.count(); ++k)
        if (!NeighbourKeepsLimit(state, around.particles[k], first)) return false;
    for (int k = 0; k < around.count(); ++k)
        if (!NeighbourKeepsLimit(state, around.particles[k], second)) return false;
    return true;
}

void CountOutside(SwapState& state)
{
    AtomicConfiguration& c = *state.configuration;
    // The largest radius of any pair, so one search serves all pairs.
    state.cutoff = state.radius.empty() ? 0.0f : *std::max_element(state.radius.begin(), state.radius.end());
    BuildGrid(c.coordinates, 3, c.atomCount, c.box, c.truncated);
    state.outside.assign(c.atomCount, false);
    state.nout.assign(c.typeCount, 0);
    state.total = 0;
    for (int i = 1; i <= c.atomCount; ++i)
        if (!WithinLimits(state, i, state.aroundA)) {
            state.outside[i - 1] = true;
            ++state.nout[state.TypeOf(i) - 1];
            state.total += 1;
        }
}

// A partner of 0 means none. Both types need atoms, since SwapRun draws one from each.
bool Swappable(const SwapState& state, int t)
{
    const int p = state.partner[t - 1];
    const std::vector<int>& counts = state.configuration->atomsOfType;
    return p != 0 && counts[t - 1] > 0 && counts[p - 1] > 0;
}

// SwapRun draws until it meets a swappable type, so this must hold before a run with flagged
// atoms, or the draw never ends.
bool AnyPartner(const SwapState& state)
{
    for (int t = 1; t <= static_cast<int>(state.partner.size()); ++t)
        if (Swappable(state, t)) return true;
    return false;
}

// Only the positions change places; numbers and types stay with the atoms. The grid has to follow,
// and a second call with the same atoms undoes the first.
static void Exchange(AtomicConfiguration& c, int a, int b)
{
    float* x = &c.coordinates[3 * static_cast<std::size_t>(a - 1)];
    float* y = &c.coordinates[3 * static_cast<std::size_t>(b - 1)];
    std::swap_ranges(x, x + 3, y);
    SwapInGrid(a, b);
}

// Clears the flag of atom i; whether one was cleared.
static bool Clear(SwapState& state, int i)
{
    if (!state.outside[i - 1]) return false;
    state.outside[i - 1] = false;
    --state.nout[state.TypeOf(i) - 1];
    state.total -= 1;
    return true;
}

SwapRunResult SwapRun(SwapState& state, UniformGenerator& generator, int maxit,
                      const std::function<void(int rejected)>& accepted)
{
    AtomicConfiguration& c = *state.configuration;
    const int types = c.typeCount;
    SwapRunResult result;
    int idle = 0;  // accepted swaps in a row that cleared no flag
    while (state.total > 0) {
        int t1 = 0;
        do t1 = std::min(static_cast<int>(generator.Next() * types) + 1, types);
        while (!Swappable(state, t1));
        const int t2 = state.partner[t1 - 1];
        // With bound 10 and 5 atoms, a draw of 0.99 gives 4 and so atom 15, the last of the type.
        // The minimum keeps a product rounded up to 5 from reaching the next type.
        const int a = state.bound[t1 - 1] + std::min(static_cast<int>(generator.Next() * c.atomsOfType[t1 - 1]),
                                                     c.atomsOfType[t1 - 1] - 1) + 1;
        const int b = state.bound[t2 - 1] + std::min(static_cast<int>(generator.Next() * c.atomsOfType[t2 - 1]),
                                                     c.atomsOfType[t2 - 1] - 1) + 1;
        // The tests that follow need the swapped state. Their order counts too: WithinLimits fills
        // the neighbour list that NeighboursKeepLimits then reads.
        Exchange(c, a, b);
        // a now stands where b stood and keeps its type t1; likewise b with t2.
        const bool kept = WithinLimits(state, a, state.aroundA) &&
                          NeighboursKeepLimits(state, state.aroundA, t1, t2) &&
                          WithinLimits(state, b, state.aroundB) && NeighboursKeepLimits(state, state.aroundB, t2, t1);
        if (!kept) {
            Exchange(c, a, b);
            // Rejections add up over the whole run; an accepted swap does not reset them.
            if (++result.rejected >= maxit) break;
            continue;
        }
        bool cleared = Clear(state, a);
        // Clear stands to the left of ||, so it runs for every neighbour even after a flag has
        // been cleared.
        for (int k = 0; k < state.aroundA.count(); ++k) cleared = Clear(state, state.aroundA.particles[k]) || cleared;
        cleared = Clear(state, b) || cleared;
        for (int k = 0; k < state.aroundB.count(); ++k) cleared = Clear(state, state.aroundB.particles[k]) || cleared;
        ++result.accepted;
        accepted(result.rejected);
        idle = cleared ? 0 : idle + 1;
        // Accepted swaps do not count towards maxit, so without this test swaps that clear nothing
        // could go on forever. The floor of 1 keeps a maxit of 0 from ending the run right after a
        // swap that did clear a flag.
        if (idle >= std::max(maxit, 1) && state.total > 0) {
            result.stalled = true;
            break;
        }
    }
    return result;
}
