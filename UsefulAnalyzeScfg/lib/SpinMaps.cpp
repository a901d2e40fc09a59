/*
 * Counts neighbouring spins into a two-dimensional map, with the cosine between spins along one
 * axis and either a mean M-C distance or an M-C-M angle along the other. CountSpinMap builds the
 * neighbour grid once, then searches it around each M atom and turns the values into bin numbers
 * from 1. A bond map adds at most one count per M atom, a bridge map at most one per M neighbour
 * of it. MapX and CosineCentre give the axis value of a bin and must stay in step with the
 * binning.
 */
#include "UsefulAnalyzeScfg/SpinMaps.h"

#include "UsefulAnalyzeScfg/SpinNeighbours.h"
#include "config/NeighbourGrid.h"

#include <cmath>

namespace {

float Dot(std::span<const float> spins, int a, int b)
{
    const float* s = &spins[3 * static_cast<std::size_t>(a)];
    const float* t = &spins[3 * static_cast<std::size_t>(b)];
    return s[0] * t[0] + s[1] * t[1] + s[2] * t[2];
}

// d^T G v of two reduced vectors.
float MetricDot(const Matrix3& g, const std::array<float, 3>& d, const std::array<float, 3>& v)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += d[i] * g(i, j) * v[j];
    return sum;
}

}  // namespace

// Picks the nearest grid point, so bins are centred on the points. With rmin 2, dr 0.5 and d 2.6,
// x is 1.2 and the bin 2, which MapX places at 2.5. The result is 0 below the grid, but the upper
// end is left to the caller.
int DistanceBin(float d, float rmin, float dr)
{
    const float x = (d - rmin) / dr;
    // Catches NaN, infinity and values too large for the later cast to int.
    if (!(std::fabs(x) < 1.0e9f)) return 0;
    const long b = std::lround(x) + 1;  // halves away from zero
    return b < 1 ? 0 : static_cast<int>(b);
}

// The nC points include both ends, which leaves nC - 1 steps; nC must be at least 2.
float DistanceStep(const SpinMapOptions& o)
{
    return (o.rmax - o.rmin) / static_cast<float>(o.nC - 1);
}

// The middle of bin j, counted from 1, of n equal bins over -1 to 1: for n = 4 the first lies at
// -0.75.
float CosineCentre(int j, int n)
{
    return (static_cast<float>(j) - 0.5f) * 2.0f / static_cast<float>(n) - 1.0f;
}

float MapX(const SpinMapOptions& o, int b)
{
    if (o.kind == SpinMapKind::Bridge) return CosineCentre(b, o.nC);
    return o.rmin + static_cast<float>(b - 1) * DistanceStep(o);
}

std::vector<int> CountSpinMap(const SpinMapAtoms& a, const SpinMapOptions& o)
{
    std::vector<int> h(static_cast<std::size_t>(o.nC) * o.nM, 0);
    auto add = [&](int b, int j) { ++h[static_cast<std::size_t>(b - 1) * o.nM + (j - 1)]; };
    Matrix3 g;
    MetricTensor(a.box, g);
    // FindNeighbours takes no grid argument, so the grid must be built from these same positions
    // before the first search.
    BuildGrid(a.positions, 3, a.atomCount, a.box, a.truncated);
    const float dr = o.kind == SpinMapKind::Bond ? DistanceStep(o) : 0.0f;
    NeighbourList magnetic, coordinating;
    for (int k = 0; k < a.countM; ++k) {
        const int i = a.firstM + k;
        // The search counts atoms from 1 and its ranges include both ends, hence the + 1 here and
        // the - 1 on the particles it returns.
        FindNeighbours(a.positions, 3, i + 1, a.truncated, g, o.rM, a.firstM + 1, a.firstM + a.countM, magnetic);
        FindNeighbours(a.positions, 3, i + 1, a.truncated, g, o.rC, a.firstC + 1, a.firstC + a.countC, coordinating);
        // An atom lacking either kind of neighbour adds nothing, which also keeps the averages
        // below from dividing by 0.
        if (magnetic.count() == 0 || coordinating.count() == 0) continue;
        if (o.kind == SpinMapKind::Bond) {
            float c = 0.0f, d = 0.0f;
            // The spin array covers only the M atoms, so the first M index is taken off: with
            // firstM 10, particle 13 has spin 2.
            for (int n = 0; n < magnetic.count(); ++n) c += Dot(a.spins, k, magnetic.particles[n] - 1 - a.firstM);
            c /= static_cast<float>(magnetic.count());
            for (float r : coordinating.distances) d += r;
            d /= static_cast<float>(coordinating.count());
            const int b = DistanceBin(d, o.rmin, dr);
            // A mean distance off the grid is dropped, while a cosine beyond its range goes into
            // an end bin.
            if (b >= 1 && b <= o.nC) add(b, CosineBin(c, o.nM));
            continue;
        }
        for (int n = 0; n < magnetic.count(); ++n) {
            const int jc = CosineBin(Dot(a.spins, k, magnetic.particles[n] - 1 - a.firstM), o.nM);
            const std::array<float, 3>& dij = magnetic.differences[n];
            const float rij2 = MetricSquare(g, dij);
            // The C atom nearest the middle of the bond; one exactly at the middle is kept.
            bool chosen = false;
            float best = 0.0f, cosine = 0.0f;
            for (int m = 0; m < coordinating.count(); ++m) {
                // When M and C are one type, the partner itself does not bridge its own bond.
                if (coordinating.particles[m] == magnetic.particles[n]) continue;
                const std::array<float, 3>& v = coordinating.differences[m];
                const float ric2 = MetricSquare(g, v);
                const float p = MetricDot(g, dij, v);
                // Squared distance of C from the middle of the bond, |v - dij/2|^2 written out.
                // With dij = (2, 0) and v = (1, 1) in a unit metric it is 1 + 2 - 2 = 1.
                const float q = rij2 / 4.0f + ric2 - p;
                if (chosen && !(q < best)) continue;
                // Product of the two distances from C to the M atoms, the divisor for the cosine
                // of the angle at C.
                const float far = std::sqrt(ric2) * std::sqrt(rij2 + ric2 - 2.0f * p);
                chosen = true;
                best = q;
                // A C atom on top of an M atom makes no angle.
                cosine = far > 0.0f ? (ric2 - p) / far : NAN;
            }
            if (!std::isnan(cosine)) add(CosineBin(cosine, o.nC), jc);
        }
    }
    return h;
}
