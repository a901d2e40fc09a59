/*
 * Shifts atoms at random until none of the listed ones has a neighbour nearer than the smallest
 * approach set for the two types. PrepareCrowd ties the state to a configuration, CountCrowded
 * builds the grid and lists the crowded atoms by type, and MoveRun works those lists down.
 * CountCrowded leaves total at 0 and every type immovable, so the caller has to set movable and
 * total between it and MoveRun.
 */
#include "UsefulCfg/CrowdRelief.h"

#include <algorithm>
#include <span>

// Types count from 1, and the order of the pair does not matter. The upper triangle is packed row
// by row: with 3 types, (2,3) and (3,2) both give 1 * 4 / 2 + 3 - 1 = 4, after 11, 12, 13 and 22
// at 0 to 3.
int ApproachIndex(int t, int u, int types)
{
    if (t > u) std::swap(t, u);
    return (t - 1) * (2 * types - t) / 2 + u - 1;
}

// bound[t] is the last atom number of type t. With bounds 0, 10, 15, atom 10 is of type 1 and atom
// 11 of type 2; a type without atoms is passed over.
int CrowdState::TypeOf(int atom) const
{
    return static_cast<int>(std::lower_bound(bound.begin() + 1, bound.end(), atom) - bound.begin());
}

// The state keeps a pointer to c, which must therefore outlive it.
void PrepareCrowd(CrowdState& state, AtomicConfiguration& c)
{
    state.configuration = &c;
    state.bound.assign(static_cast<std::size_t>(c.typeCount) + 1, 0);
    for (int t = 1; t <= c.typeCount; ++t) state.bound[t] = state.bound[t - 1] + c.atomsOfType[t - 1];
    MetricTensor(c.box, state.metric);
    float determinant = 0;
    InvertMatrix3(c.box, state.inverseBox, determinant);
    state.close.assign(c.typeCount, {});
    state.movable.assign(c.typeCount, false);
    state.total = 0;
}

// Needs the grid and the cutoff from CountCrowded. Distances in the list are squares, hence the
// squared approach in the comparison.
bool TooClose(CrowdState& state, int atom)
{
    AtomicConfiguration& c = *state.configuration;
    const int types = c.typeCount;
    const int t = state.TypeOf(atom);
    FindNeighboursUnsorted(c.coordinates, 3, atom, c.truncated, state.metric, state.cutoff * state.cutoff, 1,
                           c.atomCount, state.found);
    for (int n = 0; n < state.found.count(); ++n) {
        const float approach = state.approaches[ApproachIndex(t, state.TypeOf(state.found.particles[n]), types)];
        if (state.found.distances[n] < approach * approach) return true;
    }
    return false;
}

void CountCrowded(CrowdState& state)
{
    AtomicConfiguration& c = *state.configuration;
    // The largest approach of any pair, so one search reaches every neighbour that could be too
    // close.
    state.cutoff = state.approaches.empty() ? 0.0f : *std::max_element(state.approaches.begin(), state.approaches.end());
    BuildGrid(c.coordinates, 3, c.atomCount, c.box, c.truncated);
    state.close.assign(c.typeCount, {});
    state.movable.assign(c.typeCount, false);
    state.total = 0;
    for (int i = 1; i <= c.atomCount; ++i)
        if (TooClose(state, i)) state.close[state.TypeOf(i) - 1].push_back(i);
}

MoveRunResult MoveRun(CrowdState& state, UniformGenerator& generator, float maxMove, int maxit,
                      const std::function<void(int type, int rejected)>& stood)
{
    AtomicConfiguration& c = *state.configuration;
    const int types = c.typeCount;
    MoveRunResult result;
    while (state.total > 0) {
        int t = 0;
        // Draws again until a movable type with crowded atoms comes up. The loop ends only if
        // total counts no more than the atoms listed for movable types.
        do t = static_cast<int>(generator.Next() * types) + 1;
        while (t > types || !state.movable[t - 1] || state.close[t - 1].empty());
        std::vector<int>& list = state.close[t - 1];
        const int k = std::min(static_cast<int>(generator.Next() * static_cast<double>(list.size())),
                               static_cast<int>(list.size()) - 1);
        const int a = list[k];
        // A Cartesian step of up to maxMove along each axis, turned into reduced coordinates.
        float x[3];
        for (float& v : x) v = static_cast<float>((generator.Next() - 0.5) * 2.0 * maxMove);
        float* position = &c.coordinates[3 * static_cast<std::size_t>(a - 1)];
        const std::array<float, 3> old{position[0], position[1], position[2]};
        std::array<float, 3> moved{};
        for (int i = 0; i < 3; ++i)
            moved[i] = old[i] + state.inverseBox(i, 0) * x[0] + state.inverseBox(i, 1) * x[1] +
                       state.inverseBox(i, 2) * x[2];
        FoldDifference(moved, c.truncated);
        std::copy(moved.begin(), moved.end(), position);
        // The grid has to follow the coordinates before TooClose searches it; the undo below
        // restores both as well.
        MoveInGrid(a, moved[0], moved[1], moved[2]);
        if (TooClose(state, a)) {
            std::copy(old.begin(), old.end(), position);
            MoveInGrid(a, old[0], old[1], old[2]);
            // Ends at or past maxit, so a maxit below 1 cannot make the run endless.
            if (++result.rejected >= maxit) break;
            continue;
        }
        // Only the moved atom leaves its list. A neighbour freed by the same move stays listed
        // until it is moved itself.
        list.erase(list.begin() + k);
        state.total -= 1;
        ++result.accepted;
        // The callback gets the rejections of the whole run, not those since the last accepted
        // move.
        stood(t, result.rejected);
    }
    return result;
}
