// Times free-format records read through TextRecordReader: one value after many blank lines
// against as many data lines of three values each. Each line is taken once, so the two cost
// about the same per line; the ratio printed at the end says how close they are.
// Usage: TextRecordReaderBench   (plain timing, best of 7 runs, as the other benchmarks here)
#include "bench/BenchSupport.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int kLines = 100000;

struct BenchFiles {
    std::filesystem::path directory;
    std::string blanks, data;

    BenchFiles()
    {
        directory = std::filesystem::temp_directory_path() / ("hvzp-reader-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        blanks = (directory / "blanks.txt").string();
        data = (directory / "data.txt").string();
        std::ofstream(blanks) << std::string(kLines, '\n') << "1.5 2.5 3.5\n";
        std::ofstream out(data);
        for (int i = 0; i < kLines; ++i) out << " 1.5 2.5 3.5\n";
    }
    ~BenchFiles() { std::filesystem::remove_all(directory); }
};

const BenchFiles& Files()
{
    static BenchFiles files;
    return files;
}

// One record after kLines blank lines.
void ReadAfterBlankLines()
{
    constexpr int unit = 40;
    OpenRead(unit, Files().blanks, "");
    TextRecordReader reader(unit, "blanks.txt");
    float x = 0, y = 0, e = 0;
    if (reader.Read(x, y, e) != 0 || reader.line() != kLines + 1) std::abort();
    CloseUnit(unit);
}

// kLines records of one line each.
void ReadDataLines()
{
    constexpr int unit = 40;
    OpenRead(unit, Files().data, "");
    TextRecordReader reader(unit, "data.txt");
    float x = 0, y = 0, e = 0;
    for (int i = 0; i < kLines; ++i)
        if (reader.Read(x, y, e) != 0) std::abort();
    CloseUnit(unit);
}

}  // namespace

int main()
{
    const double blank = BestSeconds(ReadAfterBlankLines);
    const double lines = BestSeconds(ReadDataLines);
    std::printf("%d blank lines before one record: %.4f s; %d data lines: %.4f s; ratio %.2f\n", kLines, blank, kLines,
                lines, blank / lines);
    return 0;
}
