#pragma once
// Inputs that the pair tests and benchmarks build the same way: the metric of a box from its
// half-edge vectors (in double precision, apart from the box routines), random reduced
// positions and the cubic rotations.
#include "config/Box.h"

#include <array>
#include <cstddef>
#include <random>
#include <vector>

// Metric tensor of three half-edge vectors given as the columns of h (row by row).
inline Matrix3 MetricOf(const std::array<double, 9>& h)
{
    Matrix3 g;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += h[3 * k + a] * h[3 * k + b];
            g(a, b) = static_cast<float>(s);
        }
    return g;
}

// x, y, z of each atom uniform on [-1, 1), from the seed.
inline std::vector<float> RandomReduced(int atoms, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz(3 * static_cast<std::size_t>(atoms));
    for (float& x : xyz) x = uniform(random);
    return xyz;
}

// The 48 signed permutation matrices: the rotation parts of m-3m.
inline std::vector<Matrix3> CubicRotations()
{
    const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<Matrix3> ops;
    for (const auto& p : permutations)
        for (int signs = 0; signs < 8; ++signs) {
            Matrix3 m;
            for (int i = 0; i < 3; ++i) m(i, p[i]) = (signs >> i) & 1 ? -1.0f : 1.0f;
            ops.push_back(m);
        }
    return ops;
}
