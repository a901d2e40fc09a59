#pragma once
// Density grids (.g3d): a three-dimensional grid of values that the analysis programs hand
// to the configuration viewer. Every line begins with one blank and holds free-format
// numbers: the title; the edge vectors e1, e2, e3 (three reals each); the counts n1 n2 n3
// and a flag; then n1 n2 n3 values, one per line, the third index fastest.
//
// Flag 0 is a plain grid: n_k points along edge k, the edge vectors spanning the gridded
// region. Flag 1 is a grid centred on the origin that holds the half of an inversion-
// symmetric function on the positive side of the third axis: n1 = 2 m1 + 1 and n2 = 2 m2 + 1
// points stand for the offsets -m..m, n3 = m3 + 1 for the offsets 0..m3, and
// value(-u, -v, -w) = value(u, v, w) gives the rest. Each edge vector is the number of
// stored points along it times the width of one cell.
#include <array>
#include <string>
#include <vector>

constexpr int kPlainGrid = 0;
constexpr int kCentredGrid = 1;

struct DensityGrid {
    std::string title;                             // without trailing blanks
    std::array<std::array<float, 3>, 3> edges{};   // e1, e2, e3 (Cartesian)
    std::array<int, 3> counts{};                   // n1, n2, n3
    int flag = kPlainGrid;
    std::vector<float> values;                     // n1 n2 n3, the third index fastest

    std::size_t Index(int i1, int i2, int i3) const
    {
        return (static_cast<std::size_t>(i1) * counts[1] + i2) * counts[2] + i3;
    }
};

// Writes the grid on a unit opened by the caller (the values must number n1 n2 n3).
void WriteDensityGrid(int unit, const DensityGrid& grid);

// Reads a grid file. False, with `message` saying what and where, when the file cannot be
// opened or read. The title is the first line without the one leading blank that the writers
// put and without trailing blanks. A counts line holding only the three counts is a centred
// grid (flag 1); only flags 0 and 1 are understood; a centred grid needs odd n1 and n2. Each
// value is the first number of its own line (the rest of the line is ignored); values that
// are not finite numbers are refused.
bool ReadDensityGrid(const std::string& name, DensityGrid& grid, std::string& message);

// For a centred grid: the half-extents, centre to the outermost point, along each edge:
// e1 / 2, e2 / 2 and e3 (2 n3 - 1) / (2 n3).
std::array<std::array<float, 3>, 3> CentredHalfExtents(const DensityGrid& grid);

// For a centred grid: the full (2 m1 + 1) x (2 m2 + 1) x (2 m3 + 1) grid rebuilt by inversion
// through the centre, the third index fastest; `counts` receives its three sizes.
std::vector<float> UnfoldCentredGrid(const DensityGrid& grid, std::array<int, 3>& counts);
