// Times VectorChirality as a user runs it (parameter file, files read and written) on the
// lattice of SpinChiralityBench: 30 x 30 x 30 magnetic atoms (lattice constant 3, jittered by
// up to 0.1) with random unit spins (without its other atoms, beyond the reader's 30,000), triangles
// with sides from 3.5 to 4.5 (about 297,000, so 594,000 pseudo-atom and pseudo-spin rows are
// written). Prints the wall time and the CPU time of the run.
// Usage: ChiralityRunBench (the program is taken from the build's bin/).
#include "bench/BenchSupport.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const Matrix3& box, const std::vector<int>& ofType, const std::vector<float>& rows)
{
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) std::exit(1);
    int count = 0;
    for (int n : ofType) count += n;
    WriteAtomicConfiguration("chirality benchmark", 0, 0, 0, 0, false, box, count, static_cast<int>(ofType.size()),
                             ofType, rows, unit);
    CloseUnit(unit);
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

}  // namespace

int main()
{
    constexpr int n = 30;
    constexpr float a = 3.0f, half = 0.5f * n * a;
    std::mt19937 random(11);
    std::vector<float> xyz, spins;
    AppendJitteredSpinLattice(n, a, random, xyz, spins);
    const int magnetic = n * n * n;
    const Matrix3 box = BoxFromVectors({half, 0, 0}, {0, half, 0}, {0, 0, half});

    const fs::path dir = fs::temp_directory_path() / ("hvzp-chirality-run-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Write(dir / "lattice.cfg", box, {magnetic}, xyz);
    Write(dir / "lattice.scfg", box, {magnetic}, spins);
    std::ofstream(dir / "answers.par") << "3.5 4.5\n1 1\nF\n0 0 1\n1\n1\nlattice\nlattice\nout\n";

    const std::string command = "cd '" + dir.string() + "' && '" + std::string(HVZP_BIN_DIR) +
                                "/VectorChirality' answers > run.log 2>&1";
    const double cpu0 = ChildrenCpuSeconds();
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(start, Clock::now());
    const double cpu = ChildrenCpuSeconds() - cpu0;
    std::uintmax_t written = 0;
    for (const char* name : {"out.cfg", "out.scfg"})
        if (fs::exists(dir / name)) written += fs::file_size(dir / name);
    std::printf("VectorChirality, %d magnetic atoms: %.3f s wall, %.3f s CPU, %.1f MB written%s\n", magnetic, seconds,
                cpu, written / 1e6, status == 0 ? "" : "  (failed)");
    if (status != 0) std::printf("kept %s\n", dir.c_str());
    else fs::remove_all(dir);
    return status == 0 ? 0 : 1;
}
