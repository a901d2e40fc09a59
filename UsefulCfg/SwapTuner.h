#pragma once
// Swap tuning: for every ordered type pair (centre t, neighbour u) a coordination radius and
// the least and most neighbours of type u an atom of type t may have. Atoms outside these
// limits are counted, and atoms of chosen type pairs exchange places at random; a swap stands
// only when every atom it touches keeps its limits. Each attempt searches the grid
// neighbourhood of the two atoms it moves.
#include "config/ConfigurationSeries.h"
#include "config/NeighbourGrid.h"
#include "config/UniformGenerator.h"

#include <functional>
#include <vector>

struct SwapState {
    AtomicConfiguration* configuration = nullptr;  // swapped in place
    std::vector<int> bound;                        // bound[t] = atoms of types 1..t; bound[0] = 0
    // Per pair (t - 1) T + (u - 1): radius, least and most neighbours.
    std::vector<float> radius;
    std::vector<int> least, most;
    float cutoff = 0;  // the largest radius
    Matrix3 metric;
    std::vector<bool> outside;  // per atom (from 0)
    std::vector<int> nout;      // per type (from 0)
    double total = 0;
    std::vector<int> partner;  // per type (from 0): partner type from 1, 0 for none
    // Scratch lists.
    NeighbourList found, aroundA, aroundB;
    std::vector<int> perType;

    int TypeOf(int atom) const;  // atom from 1; type from 1
};

// Sets up the bounds and the metric; the limits and partners are the caller's.
void PrepareSwaps(SwapState& state, AtomicConfiguration& configuration);

// Whether atom i (from 1) has, for every type u, a count of type-u neighbours within
// radius(t, u) inside [least, most]. `around` receives its neighbours within the cut-off.
bool WithinLimits(SwapState& state, int atom, NeighbourList& around);

// Builds the grid and flags every atom outside its limits (cut-off from the radii).
void CountOutside(SwapState& state);

struct SwapRunResult {
    int rejected = 0;
    int accepted = 0;
    bool stalled = false;  // maxit accepted swaps in a row cleared no flag
};

// Whether type t (from 1) has a partner and both have atoms to draw.
bool Swappable(const SwapState& state, int t);
// Whether some type is swappable: a run without one has no valid draw.
bool AnyPartner(const SwapState& state);

// One swap run (call only when AnyPartner): attempts until total reaches 0, the rejected
// attempts reach maxit, or maxit accepted swaps in a row clear no flag. `accepted` is called
// after every swap that stood, with the attempt counter.
SwapRunResult SwapRun(SwapState& state, UniformGenerator& generator, int maxit,
                      const std::function<void(int rejected)>& accepted);
