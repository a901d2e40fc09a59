// Writes a series of magnetic configurations: a simple cubic lattice of one magnetic type
// (cells^3 atoms, lattice constant a) with antiferromagnetic unit spins along z (+z on the
// sites with an even coordinate sum) tilted at random by up to `tilt` degrees: the shipped
// spin example and benchmark input.
//   MakeSpinLattice base cells latticeConstant tilt count [seed]
// writes base.cfg and base.scfg (count 1) or base.cfg1 .. base.cfgN and base.scfg1 .. base.scfgN.
#include "tests/support/Crystals.h"
#include "tests/support/LatticeSeries.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

static void RunMakeSpinLattice()
{
    const LatticeArguments arguments =
        ReadLatticeArguments("Usage: MakeSpinLattice base cells latticeConstant tilt count [seed]");
    const std::string& base = arguments.base;
    const int cells = arguments.cells, count = arguments.count;
    const float a = arguments.latticeConstant, tilt = arguments.spread;
    if (cells < 2 || cells > 31 || !(a > 0) || !(tilt >= 0) || count < 1 || count > 99)
        ErrorStop("cells 2 to 31, a positive lattice constant, a tilt not negative and a count of 1 to 99 are needed");
    std::mt19937 random(static_cast<unsigned>(arguments.seed));
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    const float half = 0.5f * cells * a;
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    const int atoms = cells * cells * cells;
    const float maxTilt = tilt / 57.29578f;
    const std::vector<float> xyz = crystals::SimpleCubicSites(cells);
    for (int member = 1; member <= count; ++member) {
        std::vector<float> spins;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k) {
                    // Uniform over the spherical cap of the tilt.
                    const float cosine = 1.0f - uniform(random) * (1.0f - std::cos(maxTilt));
                    const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
                    const float phi = 6.2831853f * uniform(random);
                    const float sign = (i + j + k) % 2 == 0 ? 1.0f : -1.0f;
                    spins.insert(spins.end(), {sine * std::cos(phi), sine * std::sin(phi), sign * cosine});
                }
        const std::string suffix = count == 1 ? "" : std::to_string(member);
        const std::string title = "Simple cubic antiferromagnet, " + std::to_string(cells) + "^3 cells, configuration " +
                                  std::to_string(member);
        WriteLatticeMember(base, ".cfg" + suffix, title, box, {atoms}, xyz, member);
        WriteLatticeMember(base, ".scfg" + suffix, title + " (spins)", box, {atoms}, spins, member);
    }
}

int main(int argc, char** argv) { return RunProgram(argc, argv, RunMakeSpinLattice); }
