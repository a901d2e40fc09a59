#pragma once
// Molecules turned into atoms: every site of every molecule becomes an atom at the centre
// plus the site vector turned by the molecule's Euler angles; site s of molecule type t is
// an atom type of its own, the sites of type 1 first.
#include "config/Box.h"
#include "config/ConfigurationSeries.h"

#include <array>
#include <span>
#include <vector>

// The rotation of the Euler angles a1, a2, a3 (radians): about z by a3, then about x by
// a1, then about z by a2, that is Rz(a2) Rx(a1) Rz(a3).
Matrix3 EulerRotation(float a1, float a2, float a3);

// A molecular configuration as the older array reader gives it.
struct MolecularConfiguration {
    Matrix3 box;
    bool truncated = false;
    std::vector<int> moleculesOfType;
    std::vector<int> sitesOfType;
    // Per type, 3 Cartesian values per site relative to the centre.
    std::vector<std::vector<float>> sites;
    // Per molecule (type by type): the reduced centre and the three Euler angles (missing angles 0).
    std::vector<std::array<float, 6>> rows;
};

// The atoms, type (t, s) by type, molecules in order within each; reduced coordinates folded
// into the box by the minimum-image rule (the truncated rule when the box is one).
AtomicConfiguration SplitMolecules(const MolecularConfiguration& input);
