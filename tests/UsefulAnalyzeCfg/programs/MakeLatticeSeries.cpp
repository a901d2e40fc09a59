// Writes a series of atomic configurations of a rock-salt crystal (two types on the two fcc
// sublattices) with every atom displaced at random: the shipped example and test input.
//   MakeLatticeSeries base cells latticeConstant displacement count [seed]
// writes base.cfg (count 1) or base.cfg1 .. base.cfgN.
#include "tests/support/LatticeSeries.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

static void RunMakeLatticeSeries()
{
    const LatticeArguments arguments =
        ReadLatticeArguments("Usage: MakeLatticeSeries base cells latticeConstant displacement count [seed]");
    const std::string& base = arguments.base;
    const int cells = arguments.cells, count = arguments.count;
    const float a = arguments.latticeConstant, displacement = arguments.spread;
    if (cells < 1 || !(a > 0) || count < 1) ErrorStop("cells, lattice constant and count must be positive");
    // 8 atoms per cell must stay a count the configuration file can hold.
    if (8 * static_cast<std::int64_t>(cells) * cells * cells > std::numeric_limits<int>::max())
        ErrorStop("Too many cells: 8 cells^3 atoms must stay below " + std::to_string(std::numeric_limits<int>::max()));
    if (count > 99) ErrorStop("At most 99 configurations in a series");
    std::mt19937 random(static_cast<unsigned>(arguments.seed));
    std::normal_distribution<float> gauss(0.0f, displacement);
    const float half = 0.5f * cells * a;
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    const int perType = 4 * cells * cells * cells;
    const float fcc[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    for (int member = 1; member <= count; ++member) {
        std::vector<float> rows;
        for (int type = 0; type < 2; ++type)
            for (int i = 0; i < cells; ++i)
                for (int j = 0; j < cells; ++j)
                    for (int k = 0; k < cells; ++k)
                        for (const auto& site : fcc) {
                            const float cell[3] = {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
                            for (int c = 0; c < 3; ++c) {
                                // The second type sits half a lattice constant along x.
                                float x = (cell[c] + site[c] + (type == 1 && c == 0 ? 0.5f : 0.0f)) * a;
                                x += gauss(random);
                                float reduced = x / half - 1.0f;
                                reduced -= 2.0f * std::floor((reduced + 1.0f) / 2.0f);
                                rows.push_back(reduced);
                            }
                        }
        const std::string extension = count == 1 ? ".cfg" : ".cfg" + std::to_string(member);
        WriteLatticeMember(base, extension,
                           "Rock-salt crystal, " + std::to_string(cells) + "^3 cells, configuration " +
                               std::to_string(member),
                           box, {perType, perType}, rows, member);
    }
}

int main(int argc, char** argv) { return RunProgram(argc, argv, RunMakeLatticeSeries); }
