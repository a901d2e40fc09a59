#pragma once
// Pair distribution functions of small-molecule configurations: every site of a molecule
// type is an atom type of its own, the atoms are placed from the molecule centres and Euler
// angles, and the pairs within one molecule are left out.
#include "UsefulAnalyzeCfg/PairFunctions.h"
#include "config/Box.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A molecular configuration as the array form of the reader fills it.
struct MolecularConfiguration {
    static constexpr int kMoleculeCapacity = 2000;
    static constexpr int kTypeCapacity = 2;
    static constexpr int kSiteCapacity = 2;
    static constexpr int kRowCapacity = 6;  // the centre and up to three Euler angles

    std::string title;  // 80 characters
    int movesGenerated = 0, movesTried = 0, movesAccepted = 0, configurationsSaved = 0;
    bool truncated = false;
    Matrix3 box;
    int moleculeCount = 0, typeCount = 0, eulerCount = 0;
    std::vector<int> moleculesOfType = std::vector<int>(kTypeCapacity, 0);
    std::vector<int> sitesOfType = std::vector<int>(kTypeCapacity, 0);
    // x, y, z of site s of type t at 3 * (s + kSiteCapacity * t); Angstrom, in the molecule's frame.
    std::vector<float> siteCoordinates = std::vector<float>(3 * kSiteCapacity * kTypeCapacity, 0.0f);
    // Row of molecule m at kRowCapacity * m: reduced centre, then the Euler angles.
    std::vector<float> moleculeRows = std::vector<float>(static_cast<std::size_t>(kRowCapacity) * kMoleculeCapacity, 0.0f);

    const float* Site(int type, int site) const { return &siteCoordinates[3 * (site + kSiteCapacity * type)]; }
    const float* Row(int molecule) const { return &moleculeRows[static_cast<std::size_t>(kRowCapacity) * molecule]; }
};

// Reads a configuration from an open unit (the reader stops the program beyond the capacities).
void ReadMolecularMember(int unit, MolecularConfiguration& configuration);

// The rotation of the sites of a molecule with Euler angles e1, e2, e3 (radians):
// Rz(e2) Rx(e1) Rz(e3), Rz and Rx turning counter-clockwise about z and x.
Matrix3 EulerRotation(float e1, float e2, float e3);

// The atom types: the sites of type 1, then those of type 2.
int AtomTypeCount(const MolecularConfiguration& configuration);
// Atoms of each atom type: the molecules of the type its site belongs to.
std::vector<int> AtomsOfAtomType(const MolecularConfiguration& configuration);

// One atom per site of every molecule, molecule by molecule: reduced positions folded into
// the box (three per atom), atom types (from 0) and molecule numbers (from 0).
struct MoleculeAtoms {
    std::vector<float> reduced;
    std::vector<int> type;
    std::vector<int> molecule;
    int count() const { return static_cast<int>(type.size()); }
};

// Places the atoms: x = B c + R u for centre c (reduced), site vector u and rotation R from
// the molecule's row, then back to reduced coordinates through `inverse` (of B) and folded
// into the box, truncated octahedra included.
MoleculeAtoms PlaceMoleculeAtoms(const MolecularConfiguration& configuration, const Matrix3& box,
                                 const Matrix3& inverse, bool truncated);

// g(b, p) from the pair counts summed over `configurations` configurations:
// sums / (configurations h_b W(p)), with h_b = 2 pi (3 b^2 + 1/4) dr^3 / (3 V) half the shell
// volume over V and W(p) = n_a^2 for a like pair, 2 n_a n_c for an unlike one. A partial
// of an atom type without atoms is 0.
PartialTable NormaliseMoleculePairs(const std::vector<std::int64_t>& sums, int binCount, float dr, float volume,
                                    int configurations, const std::vector<int>& atomsOfType);
