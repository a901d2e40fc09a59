#pragma once
// The atom editor's science: selections (all atoms of a type, a random fraction of a type,
// target atoms by coordination) and the edits that rename, copy, insert, delete or split the
// selected atoms, after which the atoms are gathered type by type and empty types removed.
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/UniformGenerator.h"

#include <vector>

constexpr int kEditorMaxTypes = 50;

// bound[t] = atoms of types 1..t, bound[0] = 0.
std::vector<int> TypeBounds(const AtomicConfiguration& configuration);

// The selection sorted, each index once (entries outside 1..N are the caller's to refuse).
std::vector<int> SortedSelection(std::vector<int> indices);

// round(fraction x count(t)) distinct atoms of type t (from 1) drawn at random, ascending.
std::vector<int> RandomFraction(const AtomicConfiguration& configuration, int type, float fraction,
                                UniformGenerator& generator);

struct CoordinationChoice {
    int target = 1, neighbour = 1;    // types from 1
    float rmin = 0, rmax = 0;         // bond lengths
    float cmin = 0, cmax = 0;         // coordination of the targets
    int most = 0;                     // at most this many (0: all)
};

// The atoms of the target type, in index order, whose neighbours of the other type within
// [rmin, rmax) number between cmin and cmax, at most `most` of them. Builds the grid.
std::vector<int> CoordinationSelection(const AtomicConfiguration& configuration, const CoordinationChoice& choice);

enum class EditKind { Rename, Copy, Insert, Delete, Split };

struct EditOutcome {
    AtomicConfiguration configuration;
    int edited = 0;                 // selected atoms met
    std::vector<int> emptyTypes;    // types (numbered before the removal) that held no atom
};

// Applies an edit to the ascending selection. `newType` is the type k of r, c and i (already
// limited to T + 1); `splitTypes` the m of s. The types after the edit are numbered up to
// `typeCount` (T grown by the edit), empty ones then removed.
EditOutcome ApplyEdit(const AtomicConfiguration& configuration, const std::vector<int>& selection, EditKind kind,
                      int newType, int splitTypes, int typeCount);

// The second configuration appended: its types after the first's, its atoms after the
// first's; title and truncated flag from the second, the box from the first.
AtomicConfiguration MergeConfigurations(const AtomicConfiguration& first, const AtomicConfiguration& second);
