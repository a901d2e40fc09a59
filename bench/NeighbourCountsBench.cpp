// Times BondCounts, ShortOrder and PairAngle as a user runs them (reading included) on one
// configuration of 30000 atoms (the reader's capacity) of two types at random at 0.085 atoms
// per cubic Angstrom (a metal's density), at the usual bond lengths: bonds 2.2 to 3.0 A,
// neighbours within 3.0 A, g(r, cos theta) out to 5 A. Prints reading alone, each program,
// and the plain loop over all pairs (the bond count as first specified, one thread) with the
// ratio. Usage: NeighbourCountsBench [atoms]   (default 30000)
#include "bench/BenchSupport.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

double RunProgram(const std::filesystem::path& dir, const char* program, const char* answers)
{
    FILE* par = std::fopen((dir / "bench.par").c_str(), "w");
    std::fputs(answers, par);
    std::fclose(par);
    const std::string command = "cd " + dir.string() + " && " HVZP_BIN_DIR "/" + program + " bench > /dev/null";
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) std::printf("%s failed\n", program);
    return Seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 30000;
    const float half = 0.5f * std::cbrt(static_cast<float>(atoms) / 0.085f);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz(3 * static_cast<std::size_t>(atoms));
    for (float& x : xyz) x = uniform(random);
    const std::vector<int> types{atoms / 2, atoms - atoms / 2};
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hvzp-neighbour-counts-bench";
    std::filesystem::create_directories(dir);
    const int unit = FreeUnit();
    if (OpenWrite(unit, (dir / "big.cfg").string(), "") != 0) return 1;
    WriteAtomicConfiguration("benchmark", 0, 0, 0, 0, false, box, atoms, 2, types, xyz, unit);
    CloseUnit(unit);

    auto t0 = Clock::now();
    AtomicConfiguration configuration;
    const int in = FreeUnit();
    OpenRead(in, (dir / "big.cfg").string(), "");
    ReadAtomicMember(in, configuration, 30000, 10);
    CloseUnit(in);
    const double reading = Seconds(t0, Clock::now());

    const double bonds = RunProgram(dir, "BondCounts", "2\n2.2 2.2 2.2\n3.0 3.0 3.0\n1\nbig\nbig\n");
    const double order = RunProgram(dir, "ShortOrder", "1\nbig\n3.0 3.0\nbig\n");
    const double angle = RunProgram(dir, "PairAngle", "1\n2\n0\n5.0\n0.05\n37\n1\nbig\nbig\n");

    // The plain loop: every pair measured, bonded neighbours counted per atom.
    Matrix3 metric;
    MetricTensor(box, metric);
    std::vector<int> bonded(static_cast<std::size_t>(atoms), 0);
    t0 = Clock::now();
    for (int i = 0; i < atoms; ++i)
        for (int j = 0; j < i; ++j) {
            const float r = std::sqrt(MinimumImageSquare(metric, false, &xyz[3 * i], &xyz[3 * j]));
            if (r >= 2.2f && r <= 3.0f) ++bonded[i], ++bonded[j];
        }
    const double plain = Seconds(t0, Clock::now());
    long total = 0;
    for (int n : bonded) total += n;

    std::printf("%d atoms at 0.085 per A^3 (box edge %.1f A), %.2f bonded neighbours per atom\n", atoms, 2 * half,
                static_cast<double>(total) / atoms);
    std::printf("  reading the configuration alone     %8.3f s\n", reading);
    std::printf("  BondCounts (2.2 - 3.0 A)            %8.3f s\n", bonds);
    std::printf("  ShortOrder (3.0 A)                  %8.3f s\n", order);
    std::printf("  PairAngle (5 A, 100 x 37 bins)      %8.3f s\n", angle);
    std::printf("  plain loop over all pairs (bonds)   %8.3f s   (%.0f x BondCounts)\n", plain, plain / bonds);
    return 0;
}
