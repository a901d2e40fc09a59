#pragma once
// Coordination numbers of the atoms of a configuration, found through the neighbour grid:
// the per-pair bond counts of BondCounts and the coordination and Warren-Cowley
// distributions of ShortOrder.
//
// Atoms are given as the configuration files hold them: reduced coordinates (three per atom)
// ordered by type, with the atom count of each type. Types count from 1 in the tables.
#include "config/Box.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Per-atom type (from 1) of atoms ordered by type.
std::vector<int> TypeOfEachAtom(std::span<const int> atomsOfType);

// ---- bond counts ----

// H(c, t, k): the atoms of central type c with exactly k neighbours of type t within the bond
// lengths of the pair (c, t).
struct BondCountTable {
    static constexpr int kMaxCoordination = 200;
    int typeCount = 0;
    std::vector<std::int32_t> counts;  // k fastest, then t, then c

    std::int32_t operator()(int c, int t, int k) const { return counts[Index(c, t, k)]; }
    std::int32_t& operator()(int c, int t, int k) { return counts[Index(c, t, k)]; }
    std::size_t Index(int c, int t, int k) const
    {
        return (static_cast<std::size_t>(c - 1) * typeCount + (t - 1)) * (kMaxCoordination + 1) + k;
    }
};

// Counts, for every atom, its neighbours of each type at a distance r with
// minimum(a, b) <= r <= maximum(a, b), both bounds included, the bounds given per unordered
// pair of types in the order (1,1), (1,2) .. (T,T). A coordination number beyond the table
// ends the program with a message naming the atom. Runs on `threads` threads (0: all cores);
// the result does not depend on their number.
BondCountTable CountBonds(std::span<const float> coordinates, std::span<const int> atomsOfType, const Matrix3& box,
                          bool truncated, std::span<const float> minimum, std::span<const float> maximum,
                          int threads = 0);

// ---- short-range order ----

struct ShortOrderTables {
    static constexpr int kMaxCoordination = 100;
    static constexpr int kWarrenCowleyBins = 21;  // bin b holds b/10 - 1, from -1.0 to 1.0
    int typeCount = 0;
    std::vector<std::int32_t> coordination;    // H(k, c, t): k fastest, then t, then c
    std::vector<std::int32_t> warrenCowley;    // W(b, c, t): b fastest, then t, then c
    std::vector<std::int32_t> belowLowestBin;  // per (c, t): parameters below -1.05, counted in bin 0

    std::int32_t Coordination(int k, int c, int t) const { return coordination[Pair(c, t) * (kMaxCoordination + 1) + k]; }
    std::int32_t WarrenCowley(int b, int c, int t) const { return warrenCowley[Pair(c, t) * kWarrenCowleyBins + b]; }
    std::size_t Pair(int c, int t) const { return static_cast<std::size_t>(c - 1) * typeCount + (t - 1); }
};

// The per-atom Warren-Cowley parameter 1 - (N m_t) / (n_t m) of an atom with m neighbours, m_t
// of them of type t, in a configuration of N atoms of which n_t are of type t (single
// precision; the caller makes sure that n_t and m are positive).
float WarrenCowleyParameter(int atoms, int neighboursOfType, int atomsOfType, int neighbours);
// The bin of a parameter: (a + 1) x 10 rounded, halves away from zero (below 0 for a value
// below -1.05).
int WarrenCowleyBin(float parameter);

// For every atom (of central type c) its neighbours closer than distances[c - 1] (none when
// that distance is not positive), counted by type into H, and, for an atom with at least one
// neighbour, its Warren-Cowley parameter for each type holding atoms into W. A parameter
// below the lowest bin is counted in bin 0 (and in belowLowestBin). More neighbours than the
// coordination table holds end the program with a message naming the atom.
ShortOrderTables CountShortOrder(std::span<const float> coordinates, std::span<const int> atomsOfType,
                                 const Matrix3& box, bool truncated, std::span<const float> distances,
                                 int threads = 0);

// What the output of one central type shows.
struct ShortOrderMeans {
    std::vector<float> coordination;  // C_t = sum over k of k H(k, c, t) / n_c (0 when n_c is 0)
    std::vector<float> alpha;         // 1 - N C_t / (n_t C) per t (0 for t = c and where undefined)
    std::vector<std::string> notes;   // the undefined values set to 0, one line each
    int largestCoordination = 0;      // K: the largest k with H(k, c, t) > 0 for some t
};
ShortOrderMeans ShortOrderMeansOf(const ShortOrderTables& tables, std::span<const int> atomsOfType, int centralType);
