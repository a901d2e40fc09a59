// Times the triangle search of the chirality programs and the two spin correlation maps on
// a simple cubic lattice of 30 x 30 x 30 magnetic atoms (lattice constant 3, positions
// jittered by up to 0.1) with random unit spins and one coordinating atom in the middle of
// every pair of neighbours along x (27,000 more atoms). Reading and writing files are not
// timed.
// Usage: SpinChiralityBench
#include "UsefulAnalyzeScfg/Chirality.h"
#include "UsefulAnalyzeScfg/SpinMaps.h"
#include "bench/BenchSupport.h"
#include "config/Box.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    constexpr int n = 30;
    constexpr float a = 3.0f, half = 0.5f * n * a;
    std::mt19937 random(11);
    std::vector<float> xyz, spins;
    AppendJitteredSpinLattice(n, a, random, xyz, spins);  // the magnetic atoms
    // The coordinating atoms, half a lattice constant along x from them.
    std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                xyz.push_back((i * a + 0.5f * a + jitter(random)) / half - 1.0f);
                xyz.push_back((j * a + jitter(random)) / half - 1.0f);
                xyz.push_back((k * a + jitter(random)) / half - 1.0f);
            }
    const int magnetic = n * n * n, atoms = 2 * magnetic;
    const Matrix3 box = BoxFromVectors({half, 0, 0}, {0, half, 0}, {0, 0, half});

    ChiralityOptions c;
    c.rmin = 3.5f;
    c.rmax = 4.5f;  // triangles of one nearest and two next-nearest sides, or three next-nearest
    c.reference = {0, 0, 1};
    for (ChiralityKind kind : {ChiralityKind::Vector, ChiralityKind::Scalar}) {
        c.kind = kind;
        const auto t0 = Clock::now();
        const PseudoAtoms p = FindChiralTriangles({xyz.data(), 3 * static_cast<std::size_t>(magnetic)}, box, false, spins, c);
        const auto t1 = Clock::now();
        std::printf("%s chirality: %d magnetic atoms, %d triangles, %.3f s\n",
                    kind == ChiralityKind::Vector ? "Vector" : "Scalar", magnetic, p.count(), Seconds(t0, t1));
    }

    SpinMapAtoms m;
    m.positions = xyz;
    m.atomCount = atoms;
    m.box = box;
    m.firstM = 0;
    m.countM = magnetic;
    m.firstC = magnetic;
    m.countC = magnetic;
    m.spins = spins;
    SpinMapOptions o;
    o.rM = 3.3f;
    o.rC = 2.0f;
    o.nM = 50;
    o.nC = 100;
    o.rmin = 1.0f;
    o.rmax = 2.0f;
    for (SpinMapKind kind : {SpinMapKind::Bond, SpinMapKind::Bridge}) {
        o.kind = kind;
        const auto t0 = Clock::now();
        const std::vector<int> h = CountSpinMap(m, o);
        const auto t1 = Clock::now();
        long total = 0;
        for (int v : h) total += v;
        std::printf("%s map: %d atoms, %ld counts, %.3f s\n", kind == SpinMapKind::Bond ? "Bond" : "Bridge", atoms,
                    total, Seconds(t0, t1));
    }
    return 0;
}
