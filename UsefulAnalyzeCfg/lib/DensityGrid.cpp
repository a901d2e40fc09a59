/*
 * Writes, reads and reshapes a grid of values given as text: a title, three edge vectors, three
 * counts with a flag, then the values. Reading follows that order and checks each part before a
 * later one relies on it, so the first fault ends it with a message and an empty grid. A centred
 * grid stores only the layers from zero upwards on its third axis. CentredHalfExtents and
 * UnfoldCentredGrid recover the full range from that half.
 */
#include "UsefulAnalyzeCfg/DensityGrid.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>

// The order of the records is the one ReadOpenGrid expects, so a change here needs the same change
// there.
void WriteDensityGrid(int unit, const DensityGrid& grid)
{
    WriteFree(unit, std::string(Trimmed(grid.title)));
    for (const auto& edge : grid.edges) WriteFree(unit, edge[0], edge[1], edge[2]);
    WriteFree(unit, grid.counts[0], grid.counts[1], grid.counts[2], grid.flag);
    for (float value : grid.values) WriteFree(unit, value);
}

namespace {

// Runs of separators count as one, so "5, 5  3" gives three words and a blank line gives none. The
// words are views into the caller's text, which must outlive them and stay unchanged.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t p = 0;
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    while (p < line.size()) {
        while (p < line.size() && separator(line[p])) ++p;
        const std::size_t start = p;
        while (p < line.size() && !separator(line[p])) ++p;
        if (p > start) words.push_back(line.substr(start, p - start));
    }
    return words;
}

// Reads the file on its own unit; false with the message on the first fault.
bool ReadOpenGrid(int unit, const std::string& path, DensityGrid& grid, std::string& message)
{
    // Returns false so that a check can set the message and leave in one statement.
    auto fail = [&](const std::string& what) {
        message = path + ": " + what;
        return false;
    };
    std::string line;
    if (ReadLine(unit, line) != 0) return fail("the file is empty");
    std::string_view title = Trimmed(line);
    // At most one leading blank goes; deeper indentation that is still there stays part of the
    // title.
    if (!title.empty() && title[0] == ' ') title.remove_prefix(1);
    grid.title = std::string(title);

    std::array<float, 9> edges{};
    if (const int status = ReadFree(unit, edges); status != 0)
        return fail(status == kEndOfFile ? "the file ends before the nine edge-vector components"
                                         : "cannot read the edge vectors (" + LastReadError() + ")");
    for (float e : edges)
        if (!std::isfinite(e)) return fail("an edge-vector component is not a finite number");
    // The nine numbers run vector by vector: component 2 of vector 1 is edges[5], the sixth number
    // read.
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) grid.edges[k][c] = edges[3 * k + c];

    if (ReadLine(unit, line) != 0) return fail("the file ends before the counts line");
    const std::vector<std::string_view> words = Words(line);
    if (words.size() < 3) return fail("the counts line holds fewer than three counts: '" + TextForMessage(line) + "'");
    // The last entry is the flag's default, kept when the line has only three words. Words after
    // the fourth are ignored.
    long long numbers[4] = {0, 0, 0, kCentredGrid};
    const std::size_t wanted = words.size() >= 4 ? 4 : 3;  // three counts alone: a centred grid
    for (std::size_t k = 0; k < wanted; ++k)
        if (!ParseInteger(words[k], numbers[k]))
            return fail("cannot read '" + TextForMessage(words[k]) + "' on the counts line as a whole number");
    // The range is tested on the long long value, before the cast to int could change it.
    for (int k = 0; k < 3; ++k) {
        if (numbers[k] < 1 || numbers[k] > std::numeric_limits<int>::max())
            return fail("the counts must be positive whole numbers (" + std::to_string(numbers[0]) + " " +
                        std::to_string(numbers[1]) + " " + std::to_string(numbers[2]) + ")");
        grid.counts[k] = static_cast<int>(numbers[k]);
    }
    if (numbers[3] != kPlainGrid && numbers[3] != kCentredGrid)
        return fail("the flag " + std::to_string(numbers[3]) + " is not understood (0 plain grid, 1 centred grid)");
    grid.flag = static_cast<int>(numbers[3]);
    // An odd count 2m + 1 has a middle point at index m, about which UnfoldCentredGrid reflects. A
    // count of 4 has none: halving would give m = 1 and cover only three points. The third count
    // may be even, as its zero layer comes first.
    if (grid.flag == kCentredGrid && (grid.counts[0] % 2 == 0 || grid.counts[1] % 2 == 0))
        return fail("a centred grid needs odd first and second counts (" + std::to_string(grid.counts[0]) + " " +
                    std::to_string(grid.counts[1]) + ")");

    // The product is checked against the file before anything is sized by it: every value
    // takes a line of at least two characters.
    const double product = static_cast<double>(grid.counts[0]) * grid.counts[1] * grid.counts[2];
    // With the error code, a size that cannot be had skips the test below instead of throwing.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Counts of 5 5 3 ask for 75 values, so a file under 150 bytes is refused here. The product is
    // formed in double because three large counts could overflow an integer.
    if (!error && product > static_cast<double>(size) / 2.0)
        return fail("the counts " + std::to_string(grid.counts[0]) + " " + std::to_string(grid.counts[1]) + " " +
                    std::to_string(grid.counts[2]) + " ask for more values than the file can hold");
    const auto total = static_cast<std::size_t>(product);
    grid.values.clear();
    grid.values.reserve(total);
    for (std::size_t k = 0; k < total; ++k) {
        float value = 0;
        // At this point k values are stored: the end-of-file message gives k itself, the others
        // the one-based number of the value at fault.
        const int status = ReadFree(unit, value);
        if (status == kEndOfFile)
            return fail("the file ends after " + std::to_string(k) + " of " + std::to_string(total) + " values");
        if (status != 0) return fail("cannot read value " + std::to_string(k + 1) + " (" + LastReadError() + ")");
        if (!std::isfinite(value)) return fail("value " + std::to_string(k + 1) + " is not a finite number");
        grid.values.push_back(value);
    }
    return true;
}

}  // namespace

// The grid and message are cleared first, and the grid again after a failure, so the caller gets
// either a complete grid or an empty one, never a partly filled one.
bool ReadDensityGrid(const std::string& name, DensityGrid& grid, std::string& message)
{
    grid = DensityGrid{};
    message.clear();
    const int unit = FreeUnit();
    if (OpenRead(unit, name, "") != 0) {
        message = "Cannot open density grid " + name;
        return false;
    }
    // The result is held so that the unit is closed after failure as well as success.
    const bool read = ReadOpenGrid(unit, UnitPath(unit), grid, message);
    CloseUnit(unit);
    if (!read) grid = DensityGrid{};
    return read;
}

// The stored third edge spans n layers, but the full grid has 2n - 1, so half its extent is (2n -
// 1) / 2 layers of edge / n. For n = 3 the factor is 5/6. The first two edges already span the
// full range and are just halved.
std::array<std::array<float, 3>, 3> CentredHalfExtents(const DensityGrid& grid)
{
    std::array<std::array<float, 3>, 3> half{};
    const float third = static_cast<float>(2 * grid.counts[2] - 1) / static_cast<float>(2 * grid.counts[2]);
    for (int c = 0; c < 3; ++c) {
        half[0][c] = grid.edges[0][c] / 2.0f;
        half[1][c] = grid.edges[1][c] / 2.0f;
        half[2][c] = grid.edges[2][c] * third;
    }
    return half;
}

// Builds the full grid with the last index running fastest, and returns its size in counts. Stored
// counts of 5 5 3 become 5 5 5.
std::vector<float> UnfoldCentredGrid(const DensityGrid& grid, std::array<int, 3>& counts)
{
    const int m1 = (grid.counts[0] - 1) / 2, m2 = (grid.counts[1] - 1) / 2, m3 = grid.counts[2] - 1;
    counts = {2 * m1 + 1, 2 * m2 + 1, 2 * m3 + 1};
    std::vector<float> full(static_cast<std::size_t>(counts[0]) * counts[1] * counts[2]);
    std::size_t k = 0;
    for (int a = 0; a < counts[0]; ++a)
        for (int b = 0; b < counts[1]; ++b)
            for (int c = 0; c < counts[2]; ++c) {
                const int w = c - m3;
                // Layers below zero take the value at the point opposite through the centre, since
                // a vector and its negative share one value. With counts 5 5 3, the point (0, 1,
                // 0) has w = -2 and reads the stored point (4, 3, 2).
                full[k++] = w >= 0 ? grid.values[grid.Index(a, b, w)]
                                   : grid.values[grid.Index(2 * m1 - a, 2 * m2 - b, -w)];
            }
    return full;
}
