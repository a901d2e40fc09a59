/*
 * Averages the spins of each magnetic type into a mean moment per configuration and gathers its
 * powers and direction over many configurations. CheckSublatticeAtoms tests the mapping from
 * magnetic to atom types that AddSublatticeMoments indexes with when a propagation vector is used.
 * AddSublatticeMoments is then called once per configuration on the same sums, and
 * AverageSublattice divides them by the number of configurations. With two or more types, one
 * extra entry after the types holds the moment of all spins together.
 */
#include "UsefulAnalyzeScfg/SublatticeMoments.h"

#include "config/Box.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = 57.2957779;
constexpr double kListDegrees = 57.29577791868205;

double Length(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Adds one configuration's mean moment. A zero or NaN mean is left out, as it has no direction to
// divide by; AverageSublattice still divides by the full count, so such a configuration lowers the
// averages.
void Accumulate(MomentSums& s, const std::array<double, 3>& mean)
{
    const double square = mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2];
    if (!(square > 0)) return;
    const double length = std::sqrt(square);
    s.length += length;
    s.square += square;
    s.fourth += square * square;
    for (int k = 0; k < 3; ++k) {
        s.moment[k] += mean[k];
        s.unit[k] += mean[k] / length;
    }
}

}  // namespace

// Returns an empty text when every magnetic type has a valid atom type, counted from 1, with at
// least as many atoms as the type has spins. Spin j of a type is paired with atom j of its atom
// type, so fewer atoms would mean reading past that type.
std::string CheckSublatticeAtoms(const AtomicConfiguration& spins, const AtomicConfiguration& atoms,
                                 const std::vector<int>& atomTypes)
{
    if (static_cast<int>(atomTypes.size()) < spins.typeCount)
        return "The spins have " + std::to_string(spins.typeCount) + " types but " +
               std::to_string(atomTypes.size()) + " atom types were given for them";
    for (int t = 0; t < spins.typeCount; ++t) {
        const int a = atomTypes[t];
        if (a < 1 || a > atoms.typeCount)
            return "Atom type " + std::to_string(a) + " (for magnetic type " + std::to_string(t + 1) +
                   ") is not a type of the atom configuration (it has " + std::to_string(atoms.typeCount) + ")";
        if (atoms.atomsOfType[a - 1] < spins.atomsOfType[t])
            return "Atom type " + std::to_string(a) + " has " + std::to_string(atoms.atomsOfType[a - 1]) +
                   " atoms, fewer than the " + std::to_string(spins.atomsOfType[t]) + " spins of magnetic type " +
                   std::to_string(t + 1);
    }
    return "";
}

// The sums grow when too short and are added to, and warnings are appended, but the list is
// emptied on each call and holds this configuration only.
void AddSublatticeMoments(const AtomicConfiguration& spins, const AtomicConfiguration& atoms,
                          const SublatticeOptions& o, std::vector<MomentSums>& sums, std::vector<int>& list,
                          std::vector<PhaseWarning>& warnings)
{
    const int types = spins.typeCount;
    const int entries = types >= 2 ? types + 1 : types;
    if (static_cast<int>(sums.size()) < entries) sums.resize(static_cast<std::size_t>(entries));
    list.clear();
    std::vector<int> atomFirst;
    if (o.propagation) {
        atomFirst.assign(static_cast<std::size_t>(atoms.typeCount) + 1, 0);
        // Running starts of the atom types: with 10 and 20 atoms they are 0, 10 and 30.
        for (int a = 0; a < atoms.typeCount; ++a) atomFirst[a + 1] = atomFirst[a] + atoms.atomsOfType[a];
    }
    std::array<double, 3> overall{};
    int first = 0;
    for (int t = 0; t < types; ++t) {
        const int m = spins.atomsOfType[t];
        std::array<double, 3> total{};
        bool warned = false;
        const float* reference = nullptr;
        // Phases are measured from the first atom of the type, so the sign of a sublattice's
        // moment is relative to that atom.
        if (o.propagation) reference = &atoms.coordinates[3 * static_cast<std::size_t>(atomFirst[o.atomTypes[t] - 1])];
        for (int j = 0; j < m; ++j) {
            const float* s = &spins.coordinates[3 * static_cast<std::size_t>(first + j)];
            double f = 1;
            if (o.propagation) {
                const float* x = &atoms.coordinates[3 * static_cast<std::size_t>(atomFirst[o.atomTypes[t] - 1] + j)];
                std::array<float, 3> d = {x[0] - reference[0], x[1] - reference[1], x[2] - reference[2]};
                FoldDifference(d, atoms.truncated);
                f = std::cos(o.phase[0] * d[0] + o.phase[1] * d[1] + o.phase[2] * d[2]);
                // The factor snaps to the nearer sign: 0.9 becomes 1 and -0.7 becomes -1. Between
                // -0.5 and 0.5, as with 0.2, it is kept as it is, and only the first such factor
                // of a type is reported.
                if (f < -0.5) {
                    f = -1;
                } else if (f >= 0.5) {
                    f = 1;
                } else if (!warned) {
                    warned = true;
                    warnings.push_back({f, t + 1});
                }
            }
            for (int k = 0; k < 3; ++k) total[k] += f * s[k];
        }
        // Totals rather than means are added, so each spin weighs the same in the overall moment
        // whatever the size of its sublattice.
        if (types >= 2)
            for (int k = 0; k < 3; ++k) overall[k] += total[k];
        std::array<double, 3> mean{};
        // An empty sublattice has no mean moment and adds nothing.
        if (m > 0)
            for (int k = 0; k < 3; ++k) mean[k] = total[k] / m;
        Accumulate(sums[t], mean);
        if (o.list) {
            const double length = Length(mean);
            // Without a mean moment u stays zero and every product below is 0, so the limit alone
            // decides whether the spins are listed.
            std::array<double, 3> u = mean;
            if (length > 0)
                for (double& x : u) x /= length;
            for (int j = 0; j < m; ++j) {
                const float* s = &spins.coordinates[3 * static_cast<std::size_t>(first + j)];
                // A cosine below the limit means a larger angle to the mean moment. Spins are
                // numbered from 1 through all types: offset 100, first 10 and j = 0 give 111.
                if (u[0] * s[0] + u[1] * s[1] + u[2] * s[2] < o.cosLimit) list.push_back(o.offset + first + j + 1);
            }
        }
        first += m;
    }
    if (types >= 2 && spins.atomCount > 0) {
        for (double& x : overall) x /= spins.atomCount;
        Accumulate(sums[types], overall);
    }
}

// The mean length and the length of the mean moment differ when the direction changes: two
// configurations with opposite moments of length 1 give length 1 but momentLength 0. Their unit
// vectors cancel too, so the angles are marked undefined while the other averages remain filled
// in.
SublatticeAverage AverageSublattice(const MomentSums& s, int count)
{
    SublatticeAverage a;
    if (count < 1) {
        a.undefined = true;
        return a;
    }
    a.length = s.length / count;
    a.square = s.square / count;
    a.fourth = s.fourth / count;
    for (int k = 0; k < 3; ++k) {
        a.moment[k] = s.moment[k] / count;
        a.unit[k] = s.unit[k] / count;
    }
    a.momentLength = Length(a.moment);
    const double u = Length(a.unit);
    if (!(u > 0)) {
        a.undefined = true;
        return a;
    }
    // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. Theta is
    // measured from the z axis, phi from x towards y.
    a.theta = std::acos(std::clamp(a.unit[2] / u, -1.0, 1.0)) * kDegrees;
    a.phi = std::atan2(a.unit[1], a.unit[0]) * kDegrees;
    return a;
}

// The angle in degrees, from 0 to 180; a vector of zero length gives 0, the same as parallel
// vectors.
double AngleBetween(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const double la = Length(a), lb = Length(b);
    if (!(la > 0) || !(lb > 0)) return 0;
    const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    return std::acos(std::clamp(c, -1.0, 1.0)) * kDegrees;
}

// The list's cosine limit from the angle in degrees.
double ListCosine(double degrees) { return std::cos(degrees / kListDegrees); }
