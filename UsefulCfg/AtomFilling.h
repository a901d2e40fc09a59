#pragma once
// Adding and displacing atoms of an atomic configuration: the insertion of new atoms into
// their type's block, the coordination scan of CoordinationFill, the random places of
// RandomFill, the vectors of VectorAdd and the Gaussian displacements of ThermalJitter.
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/UniformGenerator.h"

#include <array>
#include <span>
#include <string>
#include <vector>

// A reduced coordinate brought back into the box the way the adding programs do it: only a
// value above 1 or below -1 becomes 2 frac((x + 3) / 2) - 1 (fraction by truncation).
float FoldAddedCoordinate(float x);

// The inverse of the configuration's box; a box whose vectors span no volume ends the program
// with a message naming `which` configuration ("input configuration", "configuration").
Matrix3 InverseBoxOrStop(const AtomicConfiguration& configuration, const std::string& which);

// Appends an empty type after all others (the caller checks the type capacity).
void AppendEmptyType(AtomicConfiguration& configuration);

// Inserts the atoms of `added` (3 reduced coordinates each, in order) into type `type`
// (from 1), as if each in turn became the last atom of that type while the first atom of
// every later type moved to the end of its own block. The blocks of the later types thus end
// rotated: types 1 and 2, two atoms added to type 1: A1 A2 N1 N2 B3 B1 B2. One pass over the
// array, whatever the number added.
void InsertAtoms(AtomicConfiguration& configuration, int type, std::span<const float> added);

// What CoordinationFill asks for one cycle.
struct CoordinationRule {
    int target = 1;          // type a of the atoms that may receive a new atom
    int coordination = 1;    // type b whose neighbours are counted
    float radius = 0;        // R: neighbours closer than R (minimum image)
    float count = 0;         // n: the number of type-b neighbours a target must have
    float distance = 0;      // D: the new atom's distance from its target
    float maximum = 0;       // M: at most this many atoms are added
};

// Per atom (from 0) of type `target`: the number of atoms of type `coordination` closer than
// `radius` (minimum image, the atom itself excluded); 0 for every other atom. No limit on
// the count.
std::vector<int> CoordinationCounts(const AtomicConfiguration& configuration, int target, int coordination,
                                    float radius);

// One cycle's scan: for each atom of the target type in index order whose number of
// coordination-type neighbours within R is exactly n, while fewer than M were added, one new
// position at distance D in a random direction (two draws: theta = u1 pi, phi = u2 2 pi),
// folded into the box. The new positions in target order, 3 reduced coordinates each; the
// configuration is not changed. `inverseBox` is B^-1.
std::vector<float> CoordinationScan(const AtomicConfiguration& configuration, const Matrix3& inverseBox,
                                    const CoordinationRule& rule, UniformGenerator& generator);

// `count` random places in the box: three draws per atom, x = 2u - 1 for x, y and z in turn.
std::vector<float> RandomPlaces(int count, UniformGenerator& generator);

// The rotation by angle alpha about the unit axis n, built as Q A Q^T (A about z, Q turning
// z to n); Q is the identity when n lies on z.
Matrix3 RotationAboutAxis(const std::array<float, 3>& axis, float alpha);

// Three draws: alpha = u1 2 pi, phi = u2 2 pi, theta = arccos(2 u3 - 1); the rotation by alpha
// about (sin theta cos phi, sin theta sin phi, cos theta).
Matrix3 RandomRotation(UniformGenerator& generator);

// For each atom of type `target` in index order, one new atom per Cartesian vector (3 values
// each, in order) at x_i + B^-1 R v, folded into the box; R is a fresh random rotation per
// target when `generator` is given, else the identity. The new positions, target by target,
// vector by vector.
std::vector<float> AddVectors(const AtomicConfiguration& configuration, const Matrix3& inverseBox, int target,
                              std::span<const float> vectors, UniformGenerator* generator);

// The displacement values of a type of n atoms with mean-square displacement msd > 0: a
// walk along the positive half of the Gaussian makes values d1..dj whose last one is chosen
// so that the list d1..dj, -d1..-dj (and 0 when n is odd) has the mean square msd exactly.
// Empty when the walk cannot give exactly n values (a type of one atom, for one).
std::vector<double> GaussianValues(int n, double msd);

// Deals `values` (as many as atoms) to the atoms first..last (from 1) of `coordinates`
// along each Cartesian axis a in turn, each value once per axis, chosen by redrawing until an
// unused one comes up; the displacement value x (column a of B^-1) is added to the reduced
// position, which is then folded back into the box.
void DealDisplacements(std::span<float> coordinates, int first, int last, std::span<const double> values,
                       const Matrix3& inverseBox, UniformGenerator& generator);
