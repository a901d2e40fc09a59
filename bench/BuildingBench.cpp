// Times the building programs as a user runs them (parameter file, files written and read):
// Supercell enlarging 30,000 atoms 3 x 3 x 3 (810,000 molecules written), BondCentres on
// 30,000 random atoms at 0.1 atoms per cubic unit with a bond distance of 1.4 (about 17,000
// bonds, inside the limit of 20,000), MoleculeSplit on 4000 two-site molecules, and
// WeightedMerge of two 3,750-atom inputs into 2 x 2 x 2 cells.
// Usage: BuildingBench (the programs are taken from the build's bin/).
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/BoxFixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void WriteAtoms(const fs::path& path, int atoms, float half, unsigned seed)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) std::exit(1);
    WriteAtomicConfiguration("benchmark atoms", 0, 0, 0, 0, false, box, atoms, 1, std::vector<int>{atoms},
                             RandomReduced(atoms, seed), unit);
    CloseUnit(unit);
}

void WriteMolecules(const fs::path& path, int molecules, float half)
{
    Configuration c;
    c.title = "benchmark molecules";
    c.typeCount = 1;
    c.moleculeCount = molecules;
    c.maxSites = 2;
    c.eulerCount = 3;
    c.moleculesOfType = {molecules};
    c.sitesOfType = {2};
    c.box(0, 0) = c.box(1, 1) = c.box(2, 2) = half;
    AllocateConfiguration(c);
    c.siteCoordinates(0, 0, 0) = 0.5f;
    c.siteCoordinates(0, 1, 0) = -0.5f;
    const std::vector<float> centres = RandomReduced(molecules, 7);
    std::mt19937 random(8);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (int m = 0; m < molecules; ++m) {
        for (int k = 0; k < 3; ++k) c.moleculeRows(k, m) = centres[3 * m + k];
        for (int k = 3; k < 6; ++k) c.moleculeRows(k, m) = angle(random);
    }
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) std::exit(1);
    WriteConfiguration(c, unit);
    CloseUnit(unit);
}

void Time(const fs::path& dir, const std::string& program, const std::string& answers, const std::string& what)
{
    std::ofstream(dir / "answers.par") << answers;
    const std::string command = "cd '" + dir.string() + "' && HVZP_SEED=1 '" + std::string(HVZP_BIN_DIR) + "/" +
                                program + "' answers > run.log 2>&1";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-14s %-52s %7.3f s%s\n", program.c_str(), what.c_str(), seconds, status == 0 ? "" : "  (failed)");
}

}  // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("hvzp-building-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // 0.1 atoms per cubic unit: half edge (30000 / 0.1)^(1/3) / 2.
    const float half = static_cast<float>(std::cbrt(300000.0) / 2.0);
    WriteAtoms(dir / "atoms.cfg", 30000, half, 1);
    WriteAtoms(dir / "a.cfg", 3750, half / 2, 2);
    WriteAtoms(dir / "b.cfg", 3750, half / 2, 3);
    WriteMolecules(dir / "mol.cfg", 4000, 20.0f);

    Time(dir, "Supercell", "atoms\n3 3 3\nbig\n", "30,000 atoms x 27 cells");
    Time(dir, "BondCentres", "atoms\n1.4\n0\ncentres\n", "30,000 atoms, bond distance 1.4");
    Time(dir, "MoleculeSplit", "mol\nsplit\n", "4000 molecules of 2 sites");
    Time(dir, "WeightedMerge", "2\na\n0.5\nb\n0.5\n2 2 2\nmerged\n", "2 inputs of 3,750 atoms, 2 x 2 x 2 cells");
    fs::remove_all(dir);
}
