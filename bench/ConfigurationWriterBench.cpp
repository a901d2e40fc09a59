// Rows per second of the configuration file's row layout (3(1X,F10.7)) written four ways:
// through the general formatted-output routine one row at a time (as the writer did before
// it had its own field editing), through WriteAtomicConfiguration, with plain fprintf (the
// speed a tight program gets), and read back with ReadAtomicConfiguration.
// CPU time is that of every thread (the reader parses rows on all cores).
// Usage: ConfigurationWriterBench [atoms]   (default 810,000, a 30,000-atom box 3 x 3 x 3)
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Measures four jobs on the same random rows, three that write a file and one that reads a file
// back. Time runs a job and returns its CPU and wall seconds in this struct, and Report prints
// them as a row rate and as a speed relative to the general routine. The order matters: the
// reading job opens the file left by the WriteAtomicConfiguration job. The values read back are
// then compared with the originals, and that comparison alone decides the final exit status.
struct Seconds {
    double cpu = 0;  // of every thread
    double wall = 0;
};

template <class F>
Seconds Time(F run)
{
    const std::clock_t cpu = std::clock();
    const auto wall = std::chrono::steady_clock::now();
    run();
    return {static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

// Rate and factor both use CPU time. The factor is the reference's CPU time over this job's, so
// 2.0 s against 0.5 s prints 4.00 x, and the general routine compared with itself prints 1.00 x.
void Report(const char* what, int rows, Seconds s, Seconds reference)
{
    std::printf("%-44s %7.3f s CPU %7.3f s wall %11.0f rows/s (CPU) %6.2f x\n", what, s.cpu, s.wall, rows / s.cpu,
                reference.cpu / s.cpu);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which the check below turns away together with
    // zero and negative counts.
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 810000;
    if (atoms < 1) {
        std::fprintf(stderr, "the number of atoms must be positive\n");
        return 1;
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> rows(3 * static_cast<std::size_t>(atoms));
    // Values between -1 and 1 fit the ten-character field exactly at their widest, as in
    // -0.1234567.
    for (float& x : rows) x = uniform(random);
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 30.0f;

    const fs::path dir = fs::temp_directory_path() / ("writer-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string general = (dir / "general.cfg").string();
    const std::string writer = (dir / "writer.cfg").string();
    const std::string plain = (dir / "plain.cfg").string();

    const Seconds generalSeconds = Time([&] {
        const int unit = FreeUnit();
        if (OpenWrite(unit, general, "") != 0) std::exit(1);
        for (int m = 0; m < atoms; ++m) {
            const std::span<const float> row(rows.data() + 3 * static_cast<std::size_t>(m), 3);
            // The format describes six fields, but each call hands over just the three values of
            // one row.
            WriteFormatted(unit, "(3(1X,F10.7),3(1X,F10.8))", row);
        }
        CloseUnit(unit);
    });
    const Seconds writerSeconds = Time([&] {
        const int unit = FreeUnit();
        if (OpenWrite(unit, writer, "") != 0) std::exit(1);
        WriteAtomicConfiguration("benchmark", 0, 0, 0, 0, false, box, atoms, 1, std::vector<int>{atoms}, rows, unit);
        CloseUnit(unit);
    });
    const Seconds plainSeconds = Time([&] {
        std::FILE* out = std::fopen(plain.c_str(), "w");
        if (!out) std::exit(1);
        for (int m = 0; m < atoms; ++m)
            std::fprintf(out, " %10.7f %10.7f %10.7f\n", rows[3 * m], rows[3 * m + 1], rows[3 * m + 2]);
        // Closing inside the timed job makes the flush of the last buffered rows count.
        std::fclose(out);
    });
    // Sized before the clock starts, so allocating the result is not part of the reading time.
    std::vector<float> back(rows.size());
    const Seconds readSeconds = Time([&] {
        std::string title(80, ' ');
        int generated, tried, accepted, saved, count, types;
        bool truncated;
        Matrix3 readBox;
        std::vector<int> ofType(1);
        const int unit = FreeUnit();
        // Reads the file made by the WriteAtomicConfiguration job above.
        if (OpenRead(unit, writer, "") != 0) std::exit(1);
        ReadAtomicConfiguration(FixedField{title, 80}, generated, tried, accepted, saved, atoms, 1, truncated, readBox,
                                count, types, ofType, back, unit);
        CloseUnit(unit);
    });

    std::printf("%d rows of three reals (CPU time)\n", atoms);
    Report("general routine, a formatted write per row", atoms, generalSeconds, generalSeconds);
    Report("WriteAtomicConfiguration", atoms, writerSeconds, generalSeconds);
    Report("fprintf", atoms, plainSeconds, generalSeconds);
    Report("ReadAtomicConfiguration", atoms, readSeconds, generalSeconds);
    std::size_t differ = 0;
    // Rounding to seven decimals moves a value by up to 5e-8, and returning to float adds up to
    // about 3e-8 near 1, so a correct round trip stays below 1e-7.
    for (std::size_t i = 0; i < rows.size(); ++i) differ += std::fabs(back[i] - rows[i]) > 1e-7f;
    std::printf("rows read back beyond the written precision: %zu\n", differ);
    fs::remove_all(dir);
    return differ == 0 ? 0 : 1;
}
