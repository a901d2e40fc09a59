#pragma once
// Crystals and a plain reference for the tests of the programs that add atoms.
#include "BuildingFixtures.h"
#include "tests/support/Crystals.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace filling_fixtures {

// An n x n x n simple cubic lattice of spacing 1 in a box of half edge n / 2, rock-salt
// order: sites with even a + b + c first (type 1), then odd ones (type 2).
inline std::vector<float> RockSalt(int n) { return crystals::RockSaltSites(n); }

// An n x n x n simple cubic lattice of spacing 1 in a box of half edge n / 2, one type.
inline std::vector<float> SimpleCubic(int n) { return crystals::SimpleCubicSites(n); }

// Cartesian minimum-image distance between two reduced points of a cube of half edge `half`,
// folded by whole box lengths in double precision.
inline double CubeDistance(const float* a, const float* b, double half)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        double d = static_cast<double>(b[k]) - a[k];
        d -= 2.0 * std::round(d / 2.0);
        sum += d * d * half * half;
    }
    return std::sqrt(sum);
}

// The insertion done literally, one atom at a time: the new atom becomes the last of type p;
// from the last type down to p + 1 the first atom of each type moves to the new last place of
// that type (the array shifting as it must).
inline void InsertOneByOne(std::vector<std::array<float, 3>>& rows, std::vector<int>& counts, int p,
                           const std::array<float, 3>& atom)
{
    std::vector<int> bound(counts.size() + 1, 0);
    for (std::size_t t = 0; t < counts.size(); ++t) bound[t + 1] = bound[t] + counts[t];
    rows.push_back({});
    for (int t = static_cast<int>(counts.size()); t > p; --t) {
        // Old first atom of type t at bound[t-1]; its new last place is bound[t] (old bound + 1 - 1).
        if (counts[t - 1] > 0) rows[bound[t]] = rows[bound[t - 1]];
    }
    rows[bound[p]] = atom;
    ++counts[p - 1];
}

// The numbers that follow each appearance of `label` in a program's output, in order.
inline std::vector<long> ReportedNumbers(const std::string& output, const std::string& label)
{
    std::vector<long> numbers;
    for (std::size_t at = output.find(label); at != std::string::npos; at = output.find(label, at + 1))
        numbers.push_back(std::strtol(output.c_str() + at + label.size(), nullptr, 10));
    return numbers;
}

}  // namespace filling_fixtures
