// Times CoordinationFill as a user runs it (parameter file, the 27,000-atom input read and
// the 30,000-atom result written) against a tight program written for this one job (a cell
// list, in-process) on the same input, and prints the ratios: once with the tight program's
// own plain text reading and printf writing, once with it reading and writing through the
// configuration library as the program does (the difference is the library's text I/O).
// The input: a 30 x 30 x 30 rock-salt crystal (spacing 1) with every atom shifted at random
// by up to 0.2 along each axis; a type-1 atom with exactly four type-2 neighbours within
// 1.1 gets a new atom 0.5 away, at most 3000 of them, so the result holds 30,000 atoms.
// Usage: FillBench (the program is taken from the build's bin/).
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Makes one jittered crystal, then has three contenders fill it: the built CoordinationFill
// program, and TightFill with either its own text reading and writing or the library's. The
// constants here feed both the answer file and TightFill, so the contenders get the same rule.
// Tight carries a configuration from a read function through TightFill to the matching write
// function. Best keeps the shortest of the repeated runs, and main reads two of the results back
// to report how many atoms were added.
constexpr int kEdge = 30;
constexpr float kRadius = 1.1f;
constexpr int kCoordination = 4;
constexpr float kDistance = 0.5f;
constexpr int kMaximum = 3000;

// The outer loop over parity puts the 13,500 type-1 atoms ahead of the 13,500 type-2 atoms, the
// order that the counts in the file and the index tests in TightFill depend on.
void WriteInput(const fs::path& path)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> shift(-0.2f, 0.2f);
    std::vector<float> xyz;
    for (int parity : {0, 1})
        for (int a = 0; a < kEdge; ++a)
            for (int b = 0; b < kEdge; ++b)
                for (int c = 0; c < kEdge; ++c)
                    if ((a + b + c) % 2 == parity)
                        for (int k : {a, b, c}) {
                            // Maps site k to -1 to 1. With shifts up to 0.2 the extremes are about
                            // -0.98 and 0.98, so the wrap in the next line is not needed at this
                            // jitter but would hold the range for a larger one.
                            float x = 2.0f * (static_cast<float>(k) + 0.5f + shift(random)) / kEdge - 1.0f;
                            xyz.push_back(x >= 1.0f ? x - 2.0f : x);
                        }
    Matrix3 box;
    // Half the box edge, 15, which makes the spacing between sites 1.
    box(0, 0) = box(1, 1) = box(2, 2) = kEdge / 2.0f;
    const int atoms = kEdge * kEdge * kEdge;
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) std::exit(1);
    WriteAtomicConfiguration("benchmark rock salt", 0, 0, 0, 0, false, box, atoms, 2,
                             std::vector<int>{atoms / 2, atoms / 2}, xyz, unit);
    CloseUnit(unit);
}

// ---- the tight program: one cubic box, two types, the rule above

struct Tight {
    std::string title;
    // Half the box edge; a reduced coordinate times this is a length.
    float half = 0;
    // Atoms of each type, in the order their rows stand in xyz. The counts must add up to the
    // number of rows.
    std::vector<int> counts;
    // Reduced coordinates, three per atom, with type 1 first.
    std::vector<float> xyz;
};

// Loads the whole file, cuts it into lines and picks numbers by line position, so it accepts just
// the layout that the configuration writers here produce.
Tight TightRead(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The views in lines point into this string, so it has to outlive them.
    const std::string text = buffer.str();
    std::vector<std::string_view> lines;
    // A last line without a newline is taken up to the end of the text, and setting at to the size
    // then ends the loop.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    Tight t;
    t.title = std::string(lines[1]);
    const int atoms = std::atoi(std::string(lines[6]).c_str());
    const int types = std::atoi(std::string(lines[7]).c_str());
    // The box is a cube, so the first number of the first vector is enough.
    t.half = std::strtof(std::string(lines[13]).c_str(), nullptr);
    std::size_t line = 17;
    for (int k = 0; k < types; ++k) {
        t.counts.push_back(std::atoi(std::string(lines[line]).c_str()));
        line += 4;
    }
    t.xyz.resize(3 * static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i) {
        // The view has no terminator of its own, but strtof stops after each number and the string
        // behind it ends with a null character.
        const char* p = lines[line + i].data();
        char* end = nullptr;
        for (int k = 0; k < 3; ++k) {
            t.xyz[3 * i + k] = std::strtof(p, &end);
            p = end;
        }
    }
    return t;
}

// Keeps the line order of the library's format, blank lines included, because main reads the
// result back with ReadAtomicMember.
void TightWrite(const fs::path& path, const Tight& t)
{
    FILE* out = std::fopen(path.c_str(), "w");
    const int atoms = static_cast<int>(t.xyz.size() / 3);
    std::fprintf(out, " (Version 3 format configuration file)\n%s\n\n", t.title.c_str());
    std::fprintf(out, " %10d%10d%10d moves generated, tried, accepted\n %10d configurations saved\n\n", 0, 0, 0, 0);
    std::fprintf(out, " %10d molecules\n %10d types\n %10d sites\n %10d Euler angles\n\n", atoms,
                 static_cast<int>(t.counts.size()), 1, 0);
    std::fprintf(out, "          F (Box is not truncated octahedral)\n            Defining vectors are:\n");
    for (int k = 0; k < 3; ++k)
        std::fprintf(out, "   %11.6f%11.6f%11.6f\n", k == 0 ? t.half : 0.0f, k == 1 ? t.half : 0.0f,
                     k == 2 ? t.half : 0.0f);
    std::fprintf(out, "\n");
    for (std::size_t k = 0; k < t.counts.size(); ++k)
        std::fprintf(out, " %10d molecules of type%3zu\n          1 atomic sites\n   %11.6f%11.6f%11.6f\n\n",
                     t.counts[k], k + 1, 0.0, 0.0, 0.0);
    for (int i = 0; i < atoms; ++i)
        std::fprintf(out, "%11.7f%11.7f%11.7f\n", t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2]);
    std::fclose(out);
}

// The same job reading and writing through the configuration library.
Tight LibraryRead(const fs::path& path)
{
    AtomicConfiguration c;
    const int unit = FreeUnit();
    if (OpenRead(unit, path.string(), "") != 0) std::exit(1);
    ReadAtomicMember(unit, c, 30000, 4);
    CloseUnit(unit);
    Tight t;
    t.title = c.title;
    t.half = c.box(0, 0);
    // Copies typeCount entries, so that counts.size() can serve as the number of types when
    // writing.
    t.counts.assign(c.atomsOfType.begin(), c.atomsOfType.begin() + c.typeCount);
    t.xyz = std::move(c.coordinates);
    return t;
}

void LibraryWrite(const fs::path& path, const Tight& t)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = t.half;
    const int unit = FreeUnit();
    if (OpenWrite(unit, path.string(), "") != 0) std::exit(1);
    WriteAtomicConfiguration(t.title, 0, 0, 0, 0, false, box, static_cast<int>(t.xyz.size() / 3),
                             static_cast<int>(t.counts.size()), t.counts, t.xyz, unit);
    CloseUnit(unit);
}

void TightFill(const fs::path& input, const fs::path& output, bool library)
{
    Tight t = library ? LibraryRead(input) : TightRead(input);
    const int atoms = static_cast<int>(t.xyz.size() / 3);
    // Type-1 atoms have indices below this one, type-2 atoms start at it.
    const int first2 = t.counts[0];
    // Cells at least R wide in reduced units.
    const int cells = std::max(3, static_cast<int>(2.0f * t.half / kRadius));
    // The box is 30 wide, so a radius of 1.1 gives 27 cells per axis. A coordinate of exactly 1
    // would fall in cell 27 and is held at 26. The minimum of three cells keeps the neighbours on
    // either side distinct, so no atom is counted twice.
    auto cellOf = [&](float x) { return std::min(cells - 1, static_cast<int>((x + 1.0f) * 0.5f * cells)); };
    // Linked lists in two arrays: head holds the last atom put in a cell, next the one put there
    // before it, and -1 ends the chain.
    std::vector<int> head(static_cast<std::size_t>(cells) * cells * cells, -1), next(atoms, -1);
    for (int i = 0; i < atoms; ++i) {
        const int c = (cellOf(t.xyz[3 * i]) * cells + cellOf(t.xyz[3 * i + 1])) * cells + cellOf(t.xyz[3 * i + 2]);
        next[i] = head[c];
        head[c] = i;
    }
    // The squared radius in reduced units, (1.1 / 15)^2 or about 0.00538, so distances need no
    // scaling in the inner loop.
    const float r2max = (kRadius / t.half) * (kRadius / t.half);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    // New atoms are kept apart and never enter the cell lists, so the neighbour counts are those
    // of the input crystal.
    std::vector<float> added;
    for (int i = 0; i < first2 && static_cast<int>(added.size() / 3) < kMaximum; ++i) {
        const float* x = &t.xyz[3 * i];
        const int cx = cellOf(x[0]), cy = cellOf(x[1]), cz = cellOf(x[2]);
        int count = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    // Adding cells before the modulo turns index -1 into the last cell, which
                    // carries the search across the periodic boundary.
                    const int c = (((cx + dx + cells) % cells) * cells + (cy + dy + cells) % cells) * cells +
                                  (cz + dz + cells) % cells;
                    for (int j = head[c]; j >= 0; j = next[j]) {
                        if (j < first2) continue;
                        float r2 = 0;
                        for (int k = 0; k < 3; ++k) {
                            float d = t.xyz[3 * j + k] - x[k];
                            // Takes the nearest periodic image: a difference of 1.9 becomes -0.1.
                            d -= 2.0f * std::rint(d * 0.5f);
                            r2 += d * d;
                        }
                        count += r2 < r2max ? 1 : 0;
                    }
                }
        if (count != kCoordination) continue;
        // Random numbers are drawn only for atoms that passed the test, so the sequence depends on
        // which atoms qualify and in what order.
        const float theta = uniform(random) * 3.1415927f, phi = uniform(random) * 6.2831855f;
        const float v[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        for (int k = 0; k < 3; ++k) {
            // The step of 0.5 is 0.033 in reduced units, so one shift by 2 is enough to bring the
            // atom back into the box.
            float y = x[k] + kDistance * v[k] / t.half;
            if (y > 1.0f) y -= 2.0f;
            if (y < -1.0f) y += 2.0f;
            added.push_back(y);
        }
    }
    // Into type 1: the type-2 block turns by the number added.
    const int n = static_cast<int>(added.size() / 3);
    std::vector<float> rows(t.xyz.begin(), t.xyz.begin() + 3 * first2);
    // New atoms follow the old type-1 rows, which keeps each type in one block; the type-1 count
    // grows to match below.
    rows.insert(rows.end(), added.begin(), added.end());
    const int n2 = t.counts[1];
    for (int m = 0; m < n2; ++m) {
        // With 3000 added to 13,500, the type-2 block starts from its own row 3000, and its first
        // 3000 rows come last. The modulo also covers more additions than there are type-2 atoms.
        const int from = first2 + (n + m) % n2;
        rows.insert(rows.end(), t.xyz.begin() + 3 * from, t.xyz.begin() + 3 * from + 3);
    }
    t.xyz = std::move(rows);
    t.counts[0] += n;
    if (library)
        LibraryWrite(output, t);
    else
        TightWrite(output, t);
}

// Returns the shortest time, the one least disturbed by other work on the machine; with no repeats
// it would return 1e30.
double Best(int repeats, const std::function<void()>& run)
{
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("hvzp-fill-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteInput(dir / "salt.cfg");
    // The program reads these answers by position, so their order matters. The temporary stream
    // closes at the end of the statement, before the first run.
    std::ofstream(dir / "answers.par") << "salt\n1 2\n" << kRadius << " " << kCoordination << "\n" << kDistance
                                       << "\n1\n" << kMaximum << "\nF\nfilled\n";
    const std::string command = "cd '" + dir.string() + "' && HVZP_SEED=1 '" + std::string(HVZP_BIN_DIR) +
                                "/CoordinationFill' answers > run.log 2>&1";
    int status = 0;
    // Combining the statuses with OR makes one failed run out of five enough to mark the result as
    // failed.
    const double program = Best(5, [&] { status |= std::system(command.c_str()); });
    const double tight = Best(5, [&] { TightFill(dir / "salt.cfg", dir / "tight.cfg", false); });
    const double library = Best(5, [&] { TightFill(dir / "salt.cfg", dir / "library.cfg", true); });

    AtomicConfiguration a, b;
    // Reads back the program's result and that of the plain-text run. The library run's printed
    // count is taken from the latter, since library.cfg is not read.
    for (auto [name, c] : {std::pair{"filled.cfg", &a}, std::pair{"tight.cfg", &b}}) {
        const int unit = FreeUnit();
        // A result that cannot be opened ends the benchmark before anything is printed and leaves
        // the directory in place.
        if (OpenRead(unit, (dir / name).string(), "") != 0) return 1;
        ReadAtomicMember(unit, *c, 30000, 4);
        CloseUnit(unit);
    }
    std::printf("CoordinationFill (a run as the user makes it) 27,000 + %d atoms: %7.3f s%s\n", a.atomCount - 27000,
                program, status == 0 ? "" : "  (failed)");
    std::printf("tight program, plain text I/O                 27,000 + %d atoms: %7.3f s\n", b.atomCount - 27000,
                tight);
    std::printf("tight program, configuration library I/O      27,000 + %d atoms: %7.3f s\n", b.atomCount - 27000,
                library);
    // Above 1 means the program took longer than the tight version.
    std::printf("ratio to the tight program: %.2f (plain I/O), %.2f (library I/O)\n", program / tight,
                program / library);
    // Setting the variable to any value, even an empty one, keeps the files.
    if (!std::getenv("FILLBENCH_KEEP")) fs::remove_all(dir);
    else std::printf("kept %s\n", dir.c_str());
    return status == 0 ? 0 : 1;
}
