#pragma once
// Small configuration and histogram files written for CellScope's picture tests.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

struct ConfigText {
    std::vector<int> counts;                   // atoms of each type
    std::vector<std::array<double, 3>> rows;   // positions in box units, type by type
    std::array<double, 3> halfEdges{5, 5, 5};  // a cubic box's half edges
    int sites = 1;                             // sites line of every type
    int atomLine = -1;                         // the atom count written (-1: the rows' number)
};

inline std::string MakeConfig(const ConfigText& c)
{
    std::string t = " (Version 3 format configuration file)\nA test\n\n";
    t += "         0         0         0 moves generated, tried, accepted\n";
    t += "         0                     configurations saved\n\n";
    t += "  " + std::to_string(c.atomLine != -1 ? c.atomLine : static_cast<int>(c.rows.size())) + " molecules\n";
    t += "  " + std::to_string(c.counts.size()) + " types of molecule\n";
    t += "         1 is the largest number of atoms in a molecule\n";
    t += "         0 Euler angles are provided\n\n";
    t += "          F (Box is not truncated octahedral)\n            Defining vectors are:\n";
    char line[160];
    for (int j = 0; j < 3; ++j) {
        std::array<double, 3> v{0, 0, 0};
        v[static_cast<std::size_t>(j)] = c.halfEdges[static_cast<std::size_t>(j)];
        std::snprintf(line, sizeof line, "  %.6f %.6f %.6f\n", v[0], v[1], v[2]);
        t += line;
    }
    t += "\n";
    for (std::size_t k = 0; k < c.counts.size(); ++k) {
        t += "  " + std::to_string(c.counts[k]) + " molecules of type " + std::to_string(k + 1) + "\n";
        t += "  " + std::to_string(c.sites) + " atomic sites\n";
        for (int s = 0; s < c.sites; ++s) t += "   0.0 0.0 0.0\n";
        t += "\n";
    }
    for (const auto& r : c.rows) {
        std::snprintf(line, sizeof line, "  %.7f %.7f %.7f\n", r[0], r[1], r[2]);
        t += line;
    }
    return t;
}

// Title, the nine cell reals (cubic, edge `edge`), the sizes line as given, values one a line.
inline std::string MakeHistogram(const std::string& sizes, const std::vector<double>& values, double edge = 4)
{
    std::string t = "A grid\n";
    char line[64];
    std::snprintf(line, sizeof line, " %g 0 0\n 0 %g 0\n 0 0 %g\n", edge, edge, edge);
    t += line;
    t += sizes + "\n";
    for (double v : values) {
        std::snprintf(line, sizeof line, " %g\n", v);
        t += line;
    }
    return t;
}
