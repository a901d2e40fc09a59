#pragma once
// Spins summed over the atoms of a type within a distance of each atom: the integrated spins
// of SpinIntegrate and of the slice map of SpinSlice, and the neighbour products of the slice
// map. Distances follow the minimum-image rule of config/Box.h, truncated octahedra included.
//
// The pairs within the distance are found through a cell list on all cores; each atom then
// adds its partners' contributions in ascending partner order (its own spin in its place),
// which is the order in which the plain loop over all pairs i <= j adds them. So the sums are
// the same bit for bit as those of the plain loop, on any number of threads.
#include "config/Box.h"

#include <array>
#include <span>
#include <string>
#include <vector>

enum class IntegrationLoop { Fast, Plain };

// The atoms of one type: reduced coordinates and spins, three per atom.
struct SpinGroup {
    std::span<const float> xyz;
    std::span<const float> spins;
    int size() const { return static_cast<int>(xyz.size() / 3); }
};

// For each atom i of the group: D_i, the sum of the spins S_j of the atoms j of the group
// (i itself included) with r_ij^2 < radius^2, and c_i, their number.
struct IntegratedSpins {
    std::vector<float> sum;    // 3 per atom
    std::vector<int> count;
};
IntegratedSpins IntegrateSpins(const SpinGroup& group, const Matrix3& metric, bool truncated, float radius,
                               IntegrationLoop loop = IntegrationLoop::Fast, int threads = 0);

// For each atom i of the group: the sum over the other atoms j with r_ij^2 < radius^2 of
// S_i . S_j, and their number.
struct NeighbourProducts {
    std::vector<float> sum;
    std::vector<int> count;
};
NeighbourProducts SumNeighbourProducts(const SpinGroup& group, const Matrix3& metric, bool truncated, float radius,
                                       IntegrationLoop loop = IntegrationLoop::Fast, int threads = 0);

// The integrated spins brought to their final form in place: divided by the count (the mean
// of the spins within the distance), or scaled to unit length. A sum of length 0, or one
// without atoms, stays the zero vector.
void FinishIntegratedSpins(IntegratedSpins& spins, bool normalise);

// The slab of the slice map: positions shifted by the origin and folded by the minimum-image
// rule; an atom is inside when each folded coordinate is within the fraction of the half edge
// and its Cartesian position within thickness/2 of the plane through the origin normal to
// `normal` (a Cartesian direction; (0, 0, 0) takes every atom of the cube).
struct Slab {
    std::array<float, 3> origin{};
    std::array<float, 3> normal{0, 0, 1};
    float fraction = 1;
    float thickness = 0;
};
// The Cartesian position (relative to the origin) of an atom inside the slab, or false.
bool InSlab(const float* x, const Matrix3& box, bool truncated, const Slab& slab, std::array<float, 3>& position);

// ---- the spin and atom files of SpinSlice and SpinIntegrate ----
struct AtomicConfiguration;

// Opens the named file (the default extension given with its dot), reads it with room for
// kAtomicCapacity atoms and 10 types and closes it; a file that cannot be opened ends the program with
// a message naming it.
void ReadNamedConfiguration(const std::string& name, const std::string& extension, AtomicConfiguration& into);

// Empty when the two files hold the same numbers of atoms of each type; otherwise why not.
std::string SameAtomsProblem(const AtomicConfiguration& spins, const AtomicConfiguration& atoms);

// Ends the program with the reason and both file names (".scfg", ".cfg") when the spin and atom
// files read do not hold the same atoms of each type.
void RequireSameAtoms(const AtomicConfiguration& spins, const AtomicConfiguration& atoms, const std::string& spinName,
                      const std::string& atomName);
