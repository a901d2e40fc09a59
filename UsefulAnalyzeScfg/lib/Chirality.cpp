/*
 * Finds the triangles among the atoms of one type and turns each into a pseudo-atom at its centre,
 * with a pseudo-spin computed from its three spins. FindChiralTriangles drives the work: it builds
 * the neighbour grid, combines pairs of neighbours of each atom, tests the side between them and
 * hands the three spins to PseudoSpin. PseudoSpin uses ChiralVector or ChiralScalar according to
 * the kind. Positions and differences stay in reduced coordinates, with lengths taken through the
 * metric tensor; the spins are used as given.
 */
#include "UsefulAnalyzeScfg/Chirality.h"

#include "config/NeighbourGrid.h"

#include <cmath>

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The Cartesian form of a reduced vector: d1 b1 + d2 b2 + d3 b3.
Vector3 Cartesian(const Matrix3& box, const Vector3& d)
{
    Vector3 c{};
    for (int row = 0; row < 3; ++row) c[row] = box(row, 0) * d[0] + box(row, 1) * d[1] + box(row, 2) * d[2];
    return c;
}

Vector3 Row(std::span<const float> values, int index)
{
    const std::size_t k = 3 * static_cast<std::size_t>(index);
    return {values[k], values[k + 1], values[k + 2]};
}

}  // namespace

// The sum equals (sj - si) x (sk - si), so three equal spins give zero and exchanging two spins
// reverses the vector. Spins along x, y and z give (1, 1, 1).
Vector3 ChiralVector(const Vector3& si, const Vector3& sj, const Vector3& sk)
{
    const Vector3 a = Cross(si, sj), b = Cross(sj, sk), c = Cross(sk, si);
    return {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
}

// The triple product si . (sj x sk): 1 for unit spins along x, y and z, and 0 when the three lie
// in one plane.
float ChiralScalar(const Vector3& si, const Vector3& sj, const Vector3& sk)
{
    const Vector3 c = Cross(sj, sk);
    return si[0] * c[0] + si[1] * c[1] + si[2] * c[2];
}

float OrientationSign(const Vector3& d, const Vector3& e, const Vector3& r)
{
    const float w = (d[1] - e[2]) * r[0] + (d[2] - e[0]) * r[1] + (d[0] - e[1]) * r[2];
    return w < 0.0f ? -1.0f : 1.0f;
}

// A scalar chirality is stored in the z component, so both kinds give a three-component row.
// Renormalising reduces the scalar to -1, 0 or 1 and the vector to unit length. Without it the
// vector is multiplied by kChiralScale, while the scalar is kept as it is.
Vector3 PseudoSpin(ChiralityKind kind, bool renormalise, float sign, const Vector3& si, const Vector3& sj,
                   const Vector3& sk)
{
    if (kind == ChiralityKind::Scalar) {
        float chi = ChiralScalar(si, sj, sk);
        if (renormalise) chi = chi < 0.0f ? -1.0f : chi > 0.0f ? 1.0f : 0.0f;
        return {0.0f, 0.0f, sign * chi};
    }
    const Vector3 v = ChiralVector(si, sj, sk);
    float f = kChiralScale;
    if (renormalise) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Three collinear spins have no chirality to scale: it stays the zero vector.
        f = length > 0.0f ? 1.0f / length : 0.0f;
    }
    f *= sign;
    return {f * v[0], f * v[1], f * v[2]};
}

// own and spins must run in parallel: row m of spins belongs to atom m, and spins needs at least
// as many rows as own. Fewer than three atoms give an empty result.
PseudoAtoms FindChiralTriangles(std::span<const float> own, const Matrix3& box, bool truncated,
                                std::span<const float> spins, const ChiralityOptions& o)
{
    const int count = static_cast<int>(own.size() / 3);
    PseudoAtoms out;
    if (count < 3) return out;
    Matrix3 metric;
    MetricTensor(box, metric);
    const bool oriented = o.reference[0] * o.reference[0] + o.reference[1] * o.reference[1] +
                              o.reference[2] * o.reference[2] > 0.0f;
    const Vector3 reference = Cartesian(box, o.reference);
    // The grid has to be built from the same coordinates before the neighbour searches in the
    // loop.
    BuildGrid(own, 3, count, box, truncated);
    const float rmax2 = o.rmax * o.rmax;
    NeighbourList found;
    for (int i = 0; i < count; ++i) {
        FindNeighbours(own, 3, i + 1, truncated, metric, o.rmax, 1, count, found);
        const int n = found.count();
        for (int a = 0; a < n; ++a) {
            const int j = found.particles[a] - 1;
            // Particle numbers count from 1 in the neighbour list and from 0 here. Requiring i < j
            // < k keeps each triplet once: atoms 0, 3 and 5 are taken only from atom 0, whatever
            // the order of the list.
            if (j <= i) continue;
            const Vector3& dij = found.differences[a];
            for (int b = 0; b < n; ++b) {
                const int k = found.particles[b] - 1;
                if (k <= j) continue;
                const Vector3& dik = found.differences[b];
                // The third side by the full minimum-image rule, so that a triangle across a
                // hexagonal face of a truncated octahedron is not lost.
                std::array<float, 3> e{dij[0] - dik[0], dij[1] - dik[1], dij[2] - dik[2]};
                FoldDifference(e, truncated);
                const float rjk2 = MetricSquare(metric, e);
                const float rjk = std::sqrt(rjk2);
                // The limits themselves are excluded, and the negated comparisons also reject a
                // side that is not a number.
                if (!(rjk > o.rmin) || !(rjk2 < rmax2) || !(rjk < o.rmax)) continue;

                // The centre, brought back into the box (inside the truncated octahedron too).
                const Vector3 xi = Row(own, i);
                // The differences from atom i are used instead of the three stored positions, so a
                // triangle across a box face keeps its true centre. With x = 0.95 and differences
                // 0.2 and 0.1 the centre is 1.05 before it is folded back.
                std::array<float, 3> p{xi[0] + (dij[0] + dik[0]) / 3.0f, xi[1] + (dij[1] + dik[1]) / 3.0f,
                                       xi[2] + (dij[2] + dik[2]) / 3.0f};
                FoldDifference(p, truncated);
                out.xyz.insert(out.xyz.end(), p.begin(), p.end());

                float sign = 1.0f;
                if (oriented) {
                    const Vector3 side{dik[0] - dij[0], dik[1] - dij[1], dik[2] - dij[2]};
                    sign = OrientationSign(Cartesian(box, dij), Cartesian(box, side), reference);
                }
                const Vector3 s = PseudoSpin(o.kind, o.renormalise, sign, Row(spins, i), Row(spins, j), Row(spins, k));
                out.spins.insert(out.spins.end(), s.begin(), s.end());
            }
        }
    }
    return out;
}
