// Times SpinPairs as a user runs it (reading the .cfg/.scfg pairs, the pair loop, writing) on
// random spins of two magnetic types at 0.05 atoms per cubic Angstrom, rmax 10 Angstrom, dr
// 0.05, for one and for ten configurations, against a tight cell-list loop written for this
// job alone (cubic box, 27 neighbour cells, per-thread sums, no fixed order, no reading) and
// the plain loop of the library over all pairs (timed once, on one configuration); then the
// library's pair sums alone against the tight loop on one thread and on all cores, and the
// peak memory of a run of one configuration (as /usr/bin/time reports it) per spin.
// Usage: SpinPairsBench [spins ...]   (default 8000 27000); SPINPAIRS_BIN names another
// SpinPairs to run (an earlier build, for a before-and-after figure).
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeScfg/SpinPairLoop.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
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

// For each size, writes ten random configurations to a temporary directory, runs SpinPairs on them
// through the shell, and then times TightLoop and the library's SumSpinPairs on the same arrays in
// memory. The files and both loops share the half edge, the split into two types at firstType and
// the constants here, and the ratios mean something only while these agree. The first
// configuration serves alone as the one-configuration case and for the loop timings. Program times
// include process start, reading and writing; loop times do not.
constexpr float kDensity = 0.05f, kRmax = 10.0f, kDr = 0.05f;

// Fills n triples, used both for reduced positions and for spins; the same seed gives the same
// values on each run.
std::vector<float> Uniform(int n, unsigned seed, float lo, float hi)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(lo, hi);
    std::vector<float> v(3 * static_cast<std::size_t>(n));
    for (float& x : v) x = uniform(random);
    return v;
}

// The tight loop: a cubic box of half edge `half`, order-1 sums per type pair and bin.
std::vector<double> TightLoop(const std::vector<float>& xyz, const std::vector<float>& spins, int firstType, float half,
                              int threads = 0)
{
    const int n = static_cast<int>(xyz.size() / 3);
    const float edge = 2 * half;
    // Cells are at least kRmax + kDr wide, so the 27 cells around a spin hold its partners in
    // range: for 8000 spins the edge is 54.3, giving 5 cells of 10.9. In a smaller box the minimum
    // of 3 makes cells narrower, but 27 cells are then the whole box; with fewer than 3, wrapping
    // would visit a cell twice and count its pairs twice.
    const int cells = std::max(3, static_cast<int>(edge / (kRmax + kDr)));
    const float cellSize = edge / cells;
    std::vector<float> x(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) x[3 * i + c] = (xyz[3 * i + c] + 1.0f) * half;  // [0, edge)
    std::vector<int> head(static_cast<std::size_t>(cells) * cells * cells, -1), next(n);
    // The clamp keeps a coordinate that rounds up to the box edge in the last cell instead of
    // indexing past it.
    auto cellOf = [&](int i, int c) { return std::min(cells - 1, static_cast<int>(x[3 * i + c] / cellSize)); };
    for (int i = 0; i < n; ++i) {
        const int cell = (cellOf(i, 0) * cells + cellOf(i, 1)) * cells + cellOf(i, 2);
        // Each cell is a linked list: head holds its latest spin, next the one put in before it,
        // and -1 ends the chain.
        next[i] = head[cell];
        head[cell] = i;
    }
    const int bins = static_cast<int>(kRmax / kDr);
    std::vector<double> total(3 * static_cast<std::size_t>(bins), 0.0);
#pragma omp parallel num_threads(threads > 0 ? threads : omp_get_max_threads())
    {
        std::vector<double> local(total.size(), 0.0);
#pragma omp for schedule(dynamic, 64)
        for (int i = 0; i < n; ++i) {
            const int ci[3] = {cellOf(i, 0), cellOf(i, 1), cellOf(i, 2)};
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b)
                    for (int c = -1; c <= 1; ++c) {
                        // Adding cells before the remainder keeps it from going negative: cell 0
                        // with offset -1 wraps to 4 when there are 5.
                        const int cell = (((ci[0] + a + cells) % cells) * cells + (ci[1] + b + cells) % cells) * cells +
                                         (ci[2] + c + cells) % cells;
                        for (int j = head[cell]; j >= 0; j = next[j]) {
                            // Each pair is met from both of its spins; taking it only at the lower
                            // index counts it once and also leaves out the spin itself.
                            if (j <= i) continue;
                            float d[3];
                            for (int k = 0; k < 3; ++k) {
                                d[k] = x[3 * i + k] - x[3 * j + k];
                                // Takes the nearest periodic image, which brings each component to
                                // within half an edge.
                                d[k] -= edge * std::nearbyint(d[k] / edge);
                            }
                            const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                            // Bins are centred on multiples of kDr: r = 0.12 gives 2.4 + 0.5, so
                            // bin 2, which runs from 0.075 to 0.125. Bin 0 is dropped, and the
                            // last bin reaches half a kDr beyond kRmax, which the cell width
                            // allows for.
                            const int bin = static_cast<int>(r / kDr + 0.5f);
                            if (bin < 1 || bin > bins) continue;
                            const double s = static_cast<double>(spins[3 * i]) * spins[3 * j] +
                                             static_cast<double>(spins[3 * i + 1]) * spins[3 * j + 1] +
                                             static_cast<double>(spins[3 * i + 2]) * spins[3 * j + 2];
                            // Gives 0 for two spins of the first type, 1 for a mixed pair and 2
                            // for two of the second. As j > i, a mixed pair always has its
                            // first-type spin at i, so no fourth case arises.
                            const int p = (i < firstType ? 0 : 2) - (i < firstType && j >= firstType ? -1 : 0);
                            local[static_cast<std::size_t>(p) * bins + bin - 1] += s;
                        }
                    }
        }
#pragma omp critical
        // One thread at a time adds its sums. The order of threads varies, so the last digits may
        // differ between runs.
        for (std::size_t k = 0; k < total.size(); ++k) total[k] += local[k];
    }
    return total;
}

// Writes positions and spins alike, as n rows in a cubic box with the first firstType rows as type
// one. Ends the program if the file cannot be opened.
void WriteFile(const std::filesystem::path& path, float half, int n, int firstType, const std::vector<float>& rows)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    WriteAtomicConfiguration("benchmark", 0, 0, 0, 0, false, box, n, 2, std::vector<int>{firstType, n - firstType}, rows,
                             unit);
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {8000, 27000};
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    std::printf("SpinPairs, two magnetic types, %.2f atoms/A^3, rmax %.0f A, dr %.2f A, %d cores\n", kDensity, kRmax,
                kDr, cores);
    for (int n : sizes) {
        const float half = 0.5f * std::cbrt(n / kDensity);
        const int firstType = n / 2;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hvzp-spinpairs-bench-" + std::to_string(n));
        std::filesystem::create_directories(dir);
        std::vector<std::vector<float>> xyz, spins;
        for (int k = 1; k <= 10; ++k) {
            xyz.push_back(Uniform(n, 100 + k, -1.0f, 1.0f));
            // Components stay below 1 / sqrt(3), so no spin is longer than 1; lengths vary.
            spins.push_back(Uniform(n, 200 + k, -0.577f, 0.577f));
            WriteFile(dir / ("ten.cfg" + std::to_string(k)), half, n, firstType, xyz.back());
            WriteFile(dir / ("ten.scfg" + std::to_string(k)), half, n, firstType, spins.back());
        }
        // Without overwrite_existing, copy_file would throw on files left by an earlier run.
        std::filesystem::copy_file(dir / "ten.cfg1", dir / "one.cfg", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(dir / "ten.scfg1", dir / "one.scfg", std::filesystem::copy_options::overwrite_existing);
        // The first line repeats kDr and kRmax and must change with them, or the program and the
        // loops do different work.
        const std::string front = "0.05 10\nF\n2\n1 1\n2 2\n0\n1\nS\nF\n1\n";
        for (const char* name : {"one", "ten"}) {
            FILE* par = std::fopen((dir / (std::string(name) + ".par")).c_str(), "w");
            std::fprintf(par, "%s%d\n%s\n%s\n%s_out\n", front.c_str(), name[0] == 'o' ? 1 : 10, name, name, name);
            std::fclose(par);
        }
        const char* other = std::getenv("SPINPAIRS_BIN");
        const std::string program = other ? other : HVZP_BIN_DIR "/SpinPairs";
        long peakKilobytes = 0;
        // Returns the wall time and leaves the peak memory in peakKilobytes. If the first thing in
        // peak.txt is not a number, as when time reports a failed command, the peak becomes 0; a
        // failed run still returns its time.
        auto run = [&](const char* name) {
            const std::string command = "cd " + dir.string() + " && /usr/bin/time -f %M -o peak.txt " + program + " " +
                                        name + " > /dev/null";
            const auto t0 = Clock::now();
            const int status = std::system(command.c_str());
            const auto t1 = Clock::now();
            if (status != 0) std::printf("  SpinPairs %s FAILED\n", name);
            if (FILE* peak = std::fopen((dir / "peak.txt").c_str(), "r")) {
                if (std::fscanf(peak, "%ld", &peakKilobytes) != 1) peakKilobytes = 0;
                std::fclose(peak);
            }
            return Seconds(t0, t1);
        };
        const double programOne = run("one");
        // Saved now because the next run overwrites peakKilobytes.
        const long peakOne = peakKilobytes;
        const double programTen = run("ten");

        auto t0 = Clock::now();
        double guard = 0;
        // Adding up and later printing something from each result keeps the compiler from dropping
        // the calls.
        for (int k = 0; k < 10; ++k) guard += TightLoop(xyz[k], spins[k], firstType, half)[0];
        auto t1 = Clock::now();
        const double tightTen = Seconds(t0, t1);

        SpinSites sites;
        sites.xyz = xyz[0];
        sites.spins = spins[0];
        sites.entryCount = 2;
        for (int i = 0; i < n; ++i) sites.entry.push_back(i < firstType ? 0 : 1);
        SpinGeometry g;
        // Half-edge vectors along the axes give a diagonal metric of half squared, so a reduced
        // separation of 1 is half an edge.
        g.metric.values = {half * half, 0, 0, 0, half * half, 0, 0, 0, half * half};
        g.dr = kDr;
        g.binCount = static_cast<int>(kRmax / kDr);
        t0 = Clock::now();
        const SpinPairSums fast = SumSpinPairs(sites, g, 1);
        t1 = Clock::now();
        const double loopOne = Seconds(t0, t1);
        t0 = Clock::now();
        const SpinPairSums plain = SumSpinPairs(sites, g, 1, nullptr, PairLoop::Plain);
        t1 = Clock::now();
        const double plainOne = Seconds(t0, t1);

        std::printf(" %d spins (%g)\n", n, guard == 0 ? 0.0 : 1.0);
        std::printf("  SpinPairs run, 1 configuration:   %8.3f s\n", programOne);
        std::printf("  SpinPairs run, 10 configurations: %8.3f s\n", programTen);
        std::printf("  tight cell-list loop, 10 configurations (no reading): %8.3f s; run / tight %.2f\n", tightTen,
                    programTen / tightTen);
        std::printf("  library pair loop, 1 configuration: %8.3f s; plain loop %8.3f s (sums %s)\n", loopOne, plainOne,
                    fast.legendre == plain.legendre && fast.count == plain.count ? "identical" : "DIFFER");
        for (int threads : {1, cores}) {
            const double mine = BestSeconds([&] { SumSpinPairs(sites, g, 1, nullptr, PairLoop::Fast, threads); }, 5);
            const double tight = BestSeconds([&] { TightLoop(xyz[0], spins[0], firstType, half, threads); }, 5);
            std::printf("  pair sums alone on %d thread(s): library %8.4f s, tight %8.4f s, library / tight %.2f\n",
                        threads, mine, tight, mine / tight);
        }
        // The peak covers the whole process: 20000 kB for 8000 spins would print as 2560 bytes per
        // spin.
        std::printf("  peak memory of a run of 1 configuration: %ld kB, %.0f bytes per spin\n", peakOne,
                    peakOne * 1024.0 / n);
        std::fflush(stdout);
    }
    return 0;
}
