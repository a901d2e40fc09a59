#pragma once
// The mean moment of each sublattice (spin type) of a spin configuration, and of all spins
// together, optionally with the sign of a propagation vector at every spin; summed over the
// configurations of a set, then averaged into moments, directions and fluctuations.
#include "config/ConfigurationSeries.h"

#include <array>
#include <string>
#include <vector>

constexpr int kMaxSublattices = 99;

// What a set sums for one sublattice (or "Overall") over the configurations whose mean moment
// is not zero.
struct MomentSums {
    double length = 0, square = 0, fourth = 0;  // sums of |M|, |M|^2, |M|^4
    std::array<double, 3> moment{};             // sum of M
    std::array<double, 3> unit{};               // sum of M / |M|
};

struct SublatticeOptions {
    bool propagation = false;
    std::array<double, 3> phase{};  // k'_i = pi n_i k_i
    std::vector<int> atomTypes;     // the atom type of each spin type, from 1
    bool list = false;              // list the spins further than the angle from their mean
    double cosLimit = 1;
    int offset = 0;
};

// A phase factor of neither sign (|f| < 0.5), the first of a sublattice in a configuration.
struct PhaseWarning {
    double factor = 0;
    int type = 0;  // from 1
};

// Empty when the spins can be placed on the atoms; otherwise why not (a spin type without an
// atom type, an atom type the atom file lacks, fewer atoms than spins).
std::string CheckSublatticeAtoms(const AtomicConfiguration& spins, const AtomicConfiguration& atoms,
                                 const std::vector<int>& atomTypes);

// Adds one configuration: sums gets an entry per spin type, and an "Overall" one after them
// with two or more types. `atoms` is used with a propagation vector only. list receives the
// listed spins (offset + row number from 1), cleared first.
void AddSublatticeMoments(const AtomicConfiguration& spins, const AtomicConfiguration& atoms,
                          const SublatticeOptions& options, std::vector<MomentSums>& sums, std::vector<int>& list,
                          std::vector<PhaseWarning>& warnings);

// A set's averages of one entry over its `count` configurations.
struct SublatticeAverage {
    double length = 0, square = 0, fourth = 0;  // <|M|>, <|M|^2>, <|M|^4>
    std::array<double, 3> moment{}, unit{};     // <M>, <u>
    double momentLength = 0;                    // |<M>|
    double theta = 0, phi = 0;                  // direction of <u>, degrees; 0 when undefined
    bool undefined = false;                     // <u> is 0
};
SublatticeAverage AverageSublattice(const MomentSums& sums, int count);

// The cosine below which a spin is listed, from the maximum angle in degrees.
double ListCosine(double degrees);

// The angle in degrees between two directions (0 when either is 0).
double AngleBetween(const std::array<double, 3>& a, const std::array<double, 3>& b);
