/*
 * Turns a configuration of rigid molecules into one of single atoms. Each site of each molecule
 * type becomes an atom type of its own. A molecule's row gives its centre and three Euler angles;
 * the rotated sites are added to the centre in Cartesian space and the sums are converted back to
 * reduced coordinates.
 */
#include "UsefulCfg/MoleculeSplit.h"

#include <cmath>
#include <numeric>

// Angles are in radians. The matrix turns a vector by a3 about z, then by a1 about x, then by a2
// about z.
Matrix3 EulerRotation(float a1, float a2, float a3)
{
    const float c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const float c3 = std::cos(a3), s3 = std::sin(a3);
    Matrix3 r;
    r(0, 0) = c3 * c2 - c1 * s2 * s3;
    r(0, 1) = -(c1 * s2 * c3 + s3 * c2);
    r(0, 2) = s1 * s2;
    r(1, 0) = c1 * c2 * s3 + c3 * s2;
    r(1, 1) = c1 * c2 * c3 - s3 * s2;
    r(1, 2) = -s1 * c2;
    r(2, 0) = s1 * s3;
    r(2, 1) = s1 * c3;
    r(2, 2) = c1;
    return r;
}

AtomicConfiguration SplitMolecules(const MolecularConfiguration& input)
{
    const int types = static_cast<int>(input.moleculesOfType.size());
    // First atom type of each molecule type, and first atom of each atom type.
    std::vector<int> firstAtomType(static_cast<std::size_t>(types) + 1, 0);
    for (int t = 0; t < types; ++t) firstAtomType[t + 1] = firstAtomType[t] + input.sitesOfType[t];
    AtomicConfiguration out;
    out.box = input.box;
    out.truncated = input.truncated;
    out.typeCount = firstAtomType[types];
    // Ten molecules of 3 sites and five of 1 site give 10, 10, 10, 5 atoms, and so type starts of
    // 0, 10, 20, 30 and 35.
    for (int t = 0; t < types; ++t)
        for (int s = 0; s < input.sitesOfType[t]; ++s) out.atomsOfType.push_back(input.moleculesOfType[t]);
    std::vector<int> atomTypeStart(out.atomsOfType.size() + 1, 0);
    std::partial_sum(out.atomsOfType.begin(), out.atomsOfType.end(), atomTypeStart.begin() + 1);
    out.atomCount = atomTypeStart.back();
    out.coordinates.assign(3 * static_cast<std::size_t>(out.atomCount), 0.0f);

    Matrix3 toReduced;
    FactorMatrix3(input.box, toReduced);
    // Runs on across the types, so the rows must be stored type by type.
    std::size_t m = 0;
    for (int t = 0; t < types; ++t)
        for (int n = 0; n < input.moleculesOfType[t]; ++n, ++m) {
            const std::array<float, 6>& row = input.rows[m];
            float centre[3];
            for (int i = 0; i < 3; ++i)
                centre[i] = input.box(i, 0) * row[0] + input.box(i, 1) * row[1] + input.box(i, 2) * row[2];
            const Matrix3 r = EulerRotation(row[3], row[4], row[5]);
            for (int s = 0; s < input.sitesOfType[t]; ++s) {
                // Sites are Cartesian offsets from the centre and are not scaled by the box.
                const float* v = &input.sites[t][3 * static_cast<std::size_t>(s)];
                float position[3];
                for (int i = 0; i < 3; ++i) position[i] = centre[i] + r(i, 0) * v[0] + r(i, 1) * v[1] + r(i, 2) * v[2];
                std::array<float, 3> u{};
                for (int i = 0; i < 3; ++i)
                    u[i] = toReduced(i, 0) * position[0] + toReduced(i, 1) * position[1] + toReduced(i, 2) * position[2];
                // A site may reach through a face even when its centre lies inside.
                FoldDifference(u, input.truncated);
                // Sites of one molecule end up in different type blocks at the same offset n: in
                // the example above, the second site of molecule n = 4 is atom 10 + 4 = 14.
                const int atom = atomTypeStart[firstAtomType[t] + s] + n;
                for (int i = 0; i < 3; ++i) out.coordinates[3 * static_cast<std::size_t>(atom) + i] = u[i];
            }
        }
    return out;
}
