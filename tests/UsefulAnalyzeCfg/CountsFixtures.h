#pragma once
// Small configurations for the neighbour-count tests: lattices on a simple cubic grid of
// spacing 1 in a cubic box of 2^k cells per edge (so every reduced difference and every
// lattice distance is exact), random arrangements, hand-placed atoms, and a writer of the
// configuration file.
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/Crystals.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

struct TestAtoms {
    Matrix3 box;  // half-edge vectors as columns
    bool truncated = false;
    std::vector<int> atomsOfType;
    std::vector<float> xyz;  // reduced, ordered by type

    int atoms() const { return static_cast<int>(xyz.size() / 3); }
    Matrix3 Metric() const
    {
        Matrix3 g;
        MetricTensor(box, g);
        return g;
    }
};

inline Matrix3 CubicBox(float half)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    return box;
}

// The grid points (a, b, c), 0 <= a, b, c < n, of spacing 1 in a box of edge n, in reduced
// coordinates 2 (a + 1/4)/n - 1.
inline std::array<float, 3> GridPoint(int a, int b, int c, int n)
{
    return {crystals::GridCoordinate(a, n), crystals::GridCoordinate(b, n), crystals::GridCoordinate(c, n)};
}

// The n^3 grid points in a box of edge n, a slowest, c fastest, with the given atoms per type
// (their sum n^3).
inline TestAtoms SimpleCubic(int n, const std::vector<int>& atomsOfType)
{
    TestAtoms t;
    t.box = CubicBox(0.5f * static_cast<float>(n));
    t.xyz = crystals::SimpleCubicSites(n);
    t.atomsOfType = atomsOfType;
    return t;
}

// The spins of an antiferromagnet on SimpleCubic(n): unit spins +z on the points with
// a + b + c even, -z on the odd ones, one type.
inline TestAtoms AntiferromagnetSpins(int n)
{
    TestAtoms t;
    t.box = CubicBox(0.5f * static_cast<float>(n));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c) t.xyz.insert(t.xyz.end(), {0.0f, 0.0f, (a + b + c) % 2 == 0 ? 1.0f : -1.0f});
    t.atomsOfType = {n * n * n};
    return t;
}

// Rock salt: type 1 on the points with a + b + c even, type 2 on the odd ones. Unlike
// neighbours at 1 (6), like at sqrt 2 (12), unlike at sqrt 3 (8), like at 2 (6).
inline TestAtoms RockSalt(int n)
{
    TestAtoms t;
    t.box = CubicBox(0.5f * static_cast<float>(n));
    t.xyz = crystals::RockSaltSites(n);
    t.atomsOfType = crystals::RockSaltCounts(n);
    return t;
}

// Face-centred cubic (the even points of the grid: cube edge 2, nearest neighbours at
// sqrt 2 (12), then 2 (6), sqrt 6 (24), sqrt 8 (12)), all of one type.
inline TestAtoms Fcc(int n)
{
    TestAtoms t = RockSalt(n);
    t.xyz.resize(3 * static_cast<std::size_t>(t.atomsOfType[0]));
    t.atomsOfType.resize(1);
    return t;
}

// The fcc sites shared at random among types with the given counts (a random solid solution).
inline TestAtoms RandomAlloy(int n, const std::vector<int>& counts, unsigned seed)
{
    TestAtoms t = Fcc(n);
    std::vector<int> order(static_cast<std::size_t>(t.atoms()));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<float> shuffled;
    for (int site : order) shuffled.insert(shuffled.end(), t.xyz.begin() + 3 * site, t.xyz.begin() + 3 * site + 3);
    t.xyz = shuffled;
    t.atomsOfType = counts;
    return t;
}

// Atoms uniformly at random in a cube of the given half edge (an ideal gas).
inline TestAtoms RandomGas(int atoms, float half, const std::vector<int>& counts, unsigned seed, bool truncated = false)
{
    TestAtoms t;
    t.box = CubicBox(half);
    t.truncated = truncated;
    t.atomsOfType = counts;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    while (t.atoms() < atoms) {
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        if (truncated && std::abs(x) + std::abs(y) + std::abs(z) > 1.5f) continue;
        t.xyz.insert(t.xyz.end(), {x, y, z});
    }
    return t;
}

// Atoms placed by hand at Cartesian positions in a cube of edge 10 (half 5).
inline TestAtoms Placed(const std::vector<int>& counts, const std::vector<std::array<float, 3>>& cartesian)
{
    TestAtoms t;
    t.box = CubicBox(5.0f);
    t.atomsOfType = counts;
    for (const auto& p : cartesian)
        for (float x : p) t.xyz.push_back(x / 5.0f);
    return t;
}

inline void WriteTestAtoms(const TempDirectory& dir, const std::string& name, const TestAtoms& t,
                           const std::string& title = "test atoms")
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration(title, 0, 0, 0, 0, t.truncated, t.box, t.atoms(), static_cast<int>(t.atomsOfType.size()),
                             t.atomsOfType, t.xyz, unit);
    CloseUnit(unit);
}

// The plain loop: the squared minimum-image distance from atom i to atom j (from 0).
inline float PlainSquare(const TestAtoms& t, const Matrix3& metric, int i, int j, std::array<float, 3>& difference)
{
    return MinimumImageSquare(metric, t.truncated, &t.xyz[3 * static_cast<std::size_t>(i)],
                              &t.xyz[3 * static_cast<std::size_t>(j)], difference);
}

inline std::vector<int> TypesOf(const TestAtoms& t)
{
    std::vector<int> type;
    for (std::size_t k = 0; k < t.atomsOfType.size(); ++k)
        type.insert(type.end(), static_cast<std::size_t>(t.atomsOfType[k]), static_cast<int>(k) + 1);
    return type;
}

// A record configuration of one-atom molecules with these counts per type and reduced rows
// (three values a molecule); the box is left to the caller.
inline Configuration RecordOfRows(const std::vector<int>& moleculesOfType, const std::vector<float>& rows)
{
    Configuration c;
    c.typeCount = static_cast<int>(moleculesOfType.size());
    c.moleculesOfType = moleculesOfType;
    c.typeStart = {0};
    for (int n : moleculesOfType) c.typeStart.push_back(c.typeStart.back() + n);
    c.moleculeCount = c.typeStart.back();
    c.moleculeRows.rowLength = 3;
    c.moleculeRows.rowCapacity = c.moleculeCount;
    c.moleculeRows.values = rows;
    return c;
}
