#pragma once
// Crowd relief: atoms with a neighbour closer than the closest approach of their type pair
// are listed per type, and listed atoms are moved by random steps; a step stands only when
// the moved atom then has no neighbour closer than its closest approaches. Each attempt
// searches the grid neighbourhood of the one atom it moves.
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/NeighbourGrid.h"
#include "config/UniformGenerator.h"

#include <functional>
#include <vector>

// The index (from 0) of the unordered type pair (t, u), types from 1, in the order
// (1,1), (1,2), ..., (1,T), (2,2), ..., (T,T).
int ApproachIndex(int t, int u, int types);

struct CrowdState {
    AtomicConfiguration* configuration = nullptr;  // moved in place
    std::vector<int> bound;                        // bound[t] = atoms of types 1..t; bound[0] = 0
    std::vector<float> approaches;                 // T(T+1)/2 closest approaches
    float cutoff = 0;                              // the largest approach
    Matrix3 metric;
    Matrix3 inverseBox;
    std::vector<std::vector<int>> close;  // per type (from 0): its atoms with a too-close neighbour
    std::vector<bool> movable;            // per type
    double total = 0;                     // listed atoms of the movable types
    NeighbourList found;                  // scratch

    int TypeOf(int atom) const;  // atom from 1; type from 1
};

// Sets up the bounds, metric and inverse box of the configuration (the approaches and the
// flags are the caller's).
void PrepareCrowd(CrowdState& state, AtomicConfiguration& configuration);

// Builds the grid and lists, per type, the atoms that have a neighbour closer than the
// closest approach of their pair, in index order. Clears the movable flags and total.
void CountCrowded(CrowdState& state);

// Whether atom a (from 1) has a neighbour closer than its closest approach.
bool TooClose(CrowdState& state, int atom);

struct MoveRunResult {
    int rejected = 0;  // the attempt counter at the end
    int accepted = 0;
};

// One move run: attempts until the rejected attempts reach maxit or no listed atom of a
// movable type is left. `stood` is told the type (from 1) of every step that stood, after
// its list has shrunk, with the attempt counter.
MoveRunResult MoveRun(CrowdState& state, UniformGenerator& generator, float maxMove, int maxit,
                      const std::function<void(int type, int rejected)>& stood);
