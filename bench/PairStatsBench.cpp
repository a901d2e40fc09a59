// Times PairStats as a user runs it (reading the files included) on random configurations
// at 0.1 atoms per cubic Angstrom with rmax 10 Angstrom, against
//   - the plain loop over all pairs (the histogram as first specified), and
//   - a tight Cartesian cell-list count of the pairs within 10 Angstrom written only for
//     this measurement (the floor for any pair-counting program),
// and prints the ratios. Usage: PairStatsBench [atoms ...]   (default 8000 30000)
#include "bench/BenchSupport.h"
#include "config/ConfigurationSeries.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/Box.h"
#include "config/Configuration.h"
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
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

struct Model {
    float half = 0;
    std::vector<float> reduced;
};

// Uniform random positions as fractions of the half edge, reproducible from the seed. At 30000
// atoms the volume is 300000 cubic Angstrom and the edge 66.9 A.
Model RandomModel(int atoms, unsigned seed)
{
    Model m;
    m.half = 0.5f * std::cbrt(atoms / 0.1f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    m.reduced.resize(3 * static_cast<std::size_t>(atoms));
    for (float& x : m.reduced) x = uniform(random);
    return m;
}

// Writes the model as a two-type cubic configuration, giving the box by its half edges to match
// the reduced coordinates. The type split, atoms / 2 and the remainder, has to agree with the ends
// used for the plain loop in main.
void WriteModel(const Model& m, const std::string& path)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = m.half;
    const int atoms = static_cast<int>(m.reduced.size() / 3);
    const int unit = FreeUnit();
    if (const int status = OpenWrite(unit, path, ""); status != 0) {
        std::fprintf(stderr, "cannot write %s (%d)\n", path.c_str(), status);
        // Ends the whole benchmark, since the later steps would have no input to read.
        std::exit(1);
    }
    WriteAtomicConfiguration("benchmark", 0, 0, 0, 0, false, box, atoms, 2, std::vector<int>{atoms / 2, atoms - atoms / 2},
                             m.reduced, unit);
    CloseUnit(unit);
}

// Pairs within rc in a cubic box: Cartesian cells of at least rc, each cell against itself
// and 13 of its neighbours, integer histogram per thread.
std::int64_t TightCount(const Model& m, float rc, float dr, int threads)
{
    // Sorts the atoms by cell, then counts pairs inside each cell and between the cell and half of
    // its neighbours. Types are ignored, and the return value is the number of pairs closer than
    // rc.
    const int atoms = static_cast<int>(m.reduced.size() / 3);
    const float edge = 2 * m.half;
    // 8000 atoms give 4 cells a side and 30000 give 6, so at these sizes the cells are wider than
    // 10 A and adjacent cells hold all partners. At least three a side are needed for the wrapped
    // neighbours to be distinct cells.
    const int n = std::max(3, static_cast<int>(edge / rc));
    const float width = edge / n;
    std::vector<int> start(static_cast<std::size_t>(n) * n * n + 1, 0), cellOf(atoms);
    for (int i = 0; i < atoms; ++i) {
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = std::min(n - 1, static_cast<int>((m.reduced[3 * i + k] + 1.0f) * m.half / width));
        cellOf[i] = (c[0] * n + c[1]) * n + c[2];
        // Counts are stored one place late so that the running sum below leaves in start[c] the
        // first slot of cell c and in start[c + 1] its end.
        ++start[cellOf[i] + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<float> x(atoms), y(atoms), z(atoms);
    {
        // Copies the coordinates into cell order, so the atoms of a cell lie next to each other in
        // memory and the pair loops read them in sequence. The original atom numbers are lost,
        // which is fine because only distances are counted.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < atoms; ++i) {
            const int s = fill[cellOf[i]]++;
            x[s] = (m.reduced[3 * i] + 1.0f) * m.half;
            y[s] = (m.reduced[3 * i + 1] + 1.0f) * m.half;
            z[s] = (m.reduced[3 * i + 2] + 1.0f) * m.half;
        }
    }
    // One of each opposite pair among the 26 neighbours: (1, 0, 0) is listed and (-1, 0, 0) is
    // not. The missing one is covered when the neighbouring cell is the home cell, so adding it
    // here would count those pairs twice.
    const int half[13][3] = {{1, 0, 0},  {1, 1, 0},  {0, 1, 0},  {-1, 1, 0}, {1, 0, 1},  {1, 1, 1},  {0, 1, 1},
                             {-1, 1, 1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}, {-1, 1, -1}, {0, 0, 1}};
    const float rc2 = rc * rc, inverse = 1.0f / dr;
    // A distance just under 10 A rounds to bin 200, so rc / dr entries alone would be too few.
    const int bins = static_cast<int>(rc / dr) + 2;
    std::int64_t total = 0;
#pragma omp parallel num_threads(threads) reduction(+ : total)
    {
        // Private to the thread, so increments need no locking. Only its sum leaves the parallel
        // region, through the reduction on total.
        std::vector<std::int64_t> histogram(bins, 0);
#pragma omp for schedule(dynamic, 4)
        for (int cell = 0; cell < n * n * n; ++cell) {
            // Undoes the index (a * n + b) * n + c. With n = 4, cell 27 is a = 1, b = 2, c = 3.
            const int a = cell / (n * n), b = (cell / n) % n, c = cell % n;
            // Atoms of one cell are at most a third of the edge apart along each axis, so the
            // direct difference is already the nearest image. Starting j at the cell's first atom
            // and stopping below i takes each pair once.
            for (int i = start[cell]; i < start[cell + 1]; ++i)
                for (int j = start[cell]; j < i; ++j) {
                    const float dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
                    const float r2 = dx * dx + dy * dy + dz * dz;
                    if (r2 < rc2) ++histogram[static_cast<int>(std::sqrt(r2) * inverse + 0.5f)];
                }
            for (const auto& o : half) {
                int na = a + o[0], nb = b + o[1], nc = c + o[2];
                float sx = 0, sy = 0, sz = 0;
                // When the neighbour lies across a face, its index wraps and the shift moves the
                // home atom instead. With an edge of 43.1 A, an atom at 1 A facing one at 42 A
                // across the lower face gets sx = -43.1, so px = 44.1 and the difference is 2.1 A.
                // One shift serves the whole cell pair, which spares the inner loop any rounding.
                if (na < 0) na += n, sx = -edge; else if (na >= n) na -= n, sx = edge;
                if (nb < 0) nb += n, sy = -edge; else if (nb >= n) nb -= n, sy = edge;
                if (nc < 0) nc += n, sz = -edge; else if (nc >= n) nc -= n, sz = edge;
                const int other = (na * n + nb) * n + nc;
                for (int i = start[cell]; i < start[cell + 1]; ++i) {
                    const float px = x[i] - sx, py = y[i] - sy, pz = z[i] - sz;
                    for (int j = start[other]; j < start[other + 1]; ++j) {
                        const float dx = px - x[j], dy = py - y[j], dz = pz - z[j];
                        const float r2 = dx * dx + dy * dy + dz * dz;
                        if (r2 < rc2) ++histogram[static_cast<int>(std::sqrt(r2) * inverse + 0.5f)];
                    }
                }
            }
        }
        // Summing the bins gives the pair count and makes the result depend on the histogram.
        for (auto h : histogram) total += h;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {8000, 30000};
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
#else
    const int cores = 1;
#endif
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hvzp-pairstats-bench";
    std::filesystem::create_directories(dir);
    std::printf("PairStats on random configurations, 0.1 atoms/A^3, rmax 10 A, dr 0.05 A, %d cores\n", cores);
    for (int atoms : sizes) {
        // Every file is written before any is read: the runtime never replaces an input.
        std::vector<Model> series;
        for (int k = 1; k <= 10; ++k) {
            // Seeds 101 to 110 give ten different configurations, kept in memory as well so that
            // the pair counts below use the same coordinates as the files.
            series.push_back(RandomModel(atoms, 100 + k));
            WriteModel(series.back(), (dir / ("m" + std::to_string(atoms) + ".cfg" + std::to_string(k))).string());
        }
        // A run on one configuration reads the name without a number, and a run on ten reads .cfg1
        // to .cfg10. The copy lets both start from the same first model. Overwriting is allowed
        // because a kept directory may already hold the file.
        std::filesystem::copy_file(dir / ("m" + std::to_string(atoms) + ".cfg1"),
                                   dir / ("m" + std::to_string(atoms) + ".cfg"),
                                   std::filesystem::copy_options::overwrite_existing);
        for (int count : {1, 10}) {
            const std::vector<Model> models(series.begin(), series.begin() + count);
            FILE* par = std::fopen((dir / "bench.par").c_str(), "w");
            std::fprintf(par, "0.05 10\n0 0 0\nF\n%d\nm%d\nbench_out\n", count, atoms);
            // Closing flushes the answers to disk, which has to happen before PairStats is
            // started.
            std::fclose(par);
            std::string command = "cd ";
            command += dir.string();
            command += " && " HVZP_BIN_DIR "/PairStats bench > /dev/null";
            auto t0 = Clock::now();
            if (std::system(command.c_str()) != 0) std::printf("PairStats failed\n");
            auto t1 = Clock::now();
            const double program = Seconds(t0, t1);

            // Reading alone.
            t0 = Clock::now();
            AtomicConfiguration configuration;
            // Reads the same files as the program did, including the name without a number for a
            // single configuration, so the result shows how much of the program's time is input.
            for (int k = 1; k <= count; ++k) {
                const int unit = FreeUnit();
                OpenRead(unit, (dir / ("m" + std::to_string(atoms) + (count == 1 ? ".cfg" : ".cfg" + std::to_string(k)))).string(), "");
                ReadAtomicMember(unit, configuration, 30000, 20);
                CloseUnit(unit);
            }
            t1 = Clock::now();
            const double reading = Seconds(t0, t1);

            double tight = 0;
            std::int64_t pairs = 0;
            for (const Model& m : models) {
                t0 = Clock::now();
                // Each call replaces pairs, so after the loop it holds the last model's count,
                // while tight adds up the time of all models.
                pairs = TightCount(m, 10.0f, 0.05f, cores);
                t1 = Clock::now();
                tight += Seconds(t0, t1);
            }

            // The plain loop on one configuration, scaled to the series.
            PairHistogramSetup setup;
            setup.atomCount = atoms;
            setup.typeCount = 2;
            setup.ends = {atoms / 2, atoms};
            setup.dr = 0.05f;
            // 200 bins of 0.05 A match the 10 A given to PairStats and TightCount, so the three
            // cover the same range.
            setup.binCount = 200;
            const float h2 = models[0].half * models[0].half;
            setup.metric.values = {h2, 0, 0, 0, h2, 0, 0, 0, h2};
            std::vector<std::int64_t> counts;
            t0 = Clock::now();
            HistogramPairsPlain(models[0].reduced, setup, counts);
            t1 = Clock::now();
            // Only the first model is timed, and the time is multiplied by the number of
            // configurations. File reading is not part of it, unlike the program's time.
            const double plain = Seconds(t0, t1) * count;

            // The pair rate takes the last model's count times the number of models, a close
            // estimate because all have the same size and density.
            std::printf("%6d atoms x %2d: PairStats %7.3f s (reading %6.3f s) | tight cell list %7.3f s (%.0f M pairs/s) "
                        "| plain loop %8.2f s | PairStats/tight %5.2f | plain/PairStats %6.1f\n",
                        atoms, count, program, reading, tight, pairs * count / tight / 1e6, plain, program / tight,
                        plain / program);
        }
    }
    // Setting HVZP_BENCH_KEEP to anything, even an empty value, keeps the directory with the
    // configurations and the program's output.
    if (!std::getenv("HVZP_BENCH_KEEP")) std::filesystem::remove_all(dir);
    return 0;
}
