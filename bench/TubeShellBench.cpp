// Times the tube count of TubeShell on a random configuration of 30,000 atoms at 0.1 atoms
// per cubic Angstrom, rmax 10 Angstrom, a tube of diameter 3 Angstrom along [100] with the 48
// rotations of m-3m: the cell-list count on all cores against the plain loop over all pairs
// and operations (timed on a configuration of a tenth of the atoms at the same density and
// scaled by the square of the atom count), and the program as a user runs it.
// Usage: TubeShellBench [atoms]   (default 30000)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeCfg/CutPairs.h"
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
#include <random>
#include <string>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

CutPairSetup TubeSetup(int atoms, float half)
{
    CutPairSetup s;
    s.ends = {atoms / 2, atoms};
    s.used = {1, 2};
    s.dr = 0.05f;
    s.binCount = 200;
    s.metric.values = {half * half, 0, 0, 0, half * half, 0, 0, 0, half * half};
    s.shape = CutShape::Tube;
    s.bound = 1.5f * 1.5f;
    s.direction = {1.0f / half, 0, 0};
    s.operations = CubicRotations();
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 30000;
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    const float half = 0.5f * std::cbrt(atoms / 0.1f);
    std::printf("TubeShell tube count, %d atoms, 0.1 atoms/A^3, rmax 10 A, dr 0.05 A, 48 operations, %d cores\n",
                atoms, cores);
    const std::vector<float> xyz = RandomReduced(atoms, 7);
    const CutPairSetup setup = TubeSetup(atoms, half);
    std::vector<std::int64_t> fast;
    auto t0 = Clock::now();
    CountCutPairs(xyz, setup, fast);
    auto t1 = Clock::now();
    const double cellList = Seconds(t0, t1);

    // The plain loop on a tenth of the atoms (same density), scaled by the pair count.
    const int small = atoms / 10;
    const float smallHalf = 0.5f * std::cbrt(small / 0.1f);
    const std::vector<float> smallXyz = RandomReduced(small, 8);
    const CutPairSetup smallSetup = TubeSetup(small, smallHalf);
    std::vector<std::int64_t> plain, check;
    t0 = Clock::now();
    CountCutPairsPlain(smallXyz, smallSetup, plain);
    t1 = Clock::now();
    const double plainSmall = Seconds(t0, t1);
    const double plainScaled = plainSmall * (static_cast<double>(atoms) / small) * (static_cast<double>(atoms) / small);
    CountCutPairs(smallXyz, smallSetup, check);
    std::printf("  counts of the cell list and the plain loop (%d atoms) %s\n", small,
                check == plain ? "agree" : "DIFFER");

    // The program as a user runs it: reading, counting, writing.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hvzp-tubeshell-bench";
    std::filesystem::create_directories(dir);
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    const int unit = FreeUnit();
    if (OpenWrite(unit, (dir / "model.cfg").string(), "") != 0) {
        std::fprintf(stderr, "cannot write %s\n", (dir / "model.cfg").c_str());
        return 1;
    }
    WriteAtomicConfiguration("benchmark", 0, 0, 0, 0, false, box, atoms, 2,
                             std::vector<int>{atoms / 2, atoms - atoms / 2}, xyz, unit);
    CloseUnit(unit);
    FILE* par = std::fopen((dir / "bench.par").c_str(), "w");
    std::fprintf(par, "0.05 10\n0 0 0\nF\nF\n\nT\nT\n221 1\n1 1 1\n1 0 0\n3\n1\n1\nmodel\nbench_out\n");
    std::fclose(par);
    const std::string command = "cd " + dir.string() + " && HVZP_TABLES=" HVZP_SOURCE_DIR "/Tables/ " HVZP_BIN_DIR
                                "/TubeShell bench > /dev/null";
    t0 = Clock::now();
    const int status = std::system(command.c_str());
    t1 = Clock::now();
    const double program = Seconds(t0, t1);

    std::printf("  cell list, all cores:        %10.2f s\n", cellList);
    std::printf("  plain loop (%d atoms):     %10.2f s, scaled to %d atoms: %10.0f s\n", small, plainSmall, atoms,
                plainScaled);
    std::printf("  plain / cell list:           %10.0f\n", plainScaled / cellList);
    std::printf("  TubeShell run (read, count, write): %6.2f s%s\n", program, status == 0 ? "" : " (FAILED)");
    return 0;
}
