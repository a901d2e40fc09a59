/*
 * Reads two line-based text files, an atom configuration and a three-dimensional histogram, into
 * records for drawing. Both readers hold the unit through UnitUse and fetch lines through
 * LineReader, whose count lets a fault name its line. The lines must come in a fixed order, and
 * counts are checked before they serve as loop bounds or indices. The first fault ends the read
 * and is returned as the outcome, with the record filled up to that point; a default outcome means
 * success.
 */
#include "viewer/DataReaders.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// The lines of one open unit, counted, so that a fault can name its line.
class LineReader {
public:
    LineReader(int unit, const std::string& name) : unit_(unit), name_(name) {}

    bool Next(std::string_view& line)
    {
        // The number counts lines that were really read, so a failed read leaves it at the last
        // good line.
        if (ReadLineView(unit_, line) != 0) return false;
        ++number_;
        return true;
    }
    int Number() const { return number_; }
    int Unit() const { return unit_; }
    ReadOutcome Fault(std::string_view expected, bool ended) const
    {
        const int line = ended ? number_ + 1 : number_;
        return {ReadOutcome::Malformed, "Error reading file " + name_ + ", line " + std::to_string(line) + ": expected " +
                                            std::string(expected) + (ended ? " (end of file)" : "")};
    }

private:
    int unit_;
    // A reference, so the caller's string has to outlive the reader.
    const std::string& name_;
    int number_ = 0;
};

// Opens the unit on the file when it is not open yet and closes it again at the end.
class UnitUse {
public:
    // A unit that is open already is read on from where it stands.
    UnitUse(int unit, const std::string& name) : unit_(unit)
    {
        if (!IsUnitOpen(unit)) {
            opened_ = true;
            failed_ = OpenUnit(unit, name, OpenMode::ReadOld) != 0;
        }
    }
    ~UnitUse()
    {
        // A unit that the caller had open is left open, and a failed open leaves nothing to close.
        if (opened_ && !failed_) CloseUnit(unit_);
    }
    // A copy would close the unit a second time, so copying is ruled out.
    UnitUse(const UnitUse&) = delete;
    UnitUse& operator=(const UnitUse&) = delete;
    bool Failed() const { return failed_; }

private:
    int unit_;
    bool opened_ = false, failed_ = false;
};

// Reads the values from the next line; a line with fewer values, or values that do not read,
// is a fault.
template <class... A>
bool ReadLineValues(LineReader& lines, ReadOutcome& outcome, std::string_view expected, A&... values)
{
    std::string_view line;
    // The outcome is written on failure only, which lets a caller pass the same one through a row
    // of reads.
    if (!lines.Next(line)) {
        outcome = lines.Fault(expected, true);
        return false;
    }
    if (ReadFreeFromString(line, values...) != 0) {
        outcome = lines.Fault(expected, false);
        return false;
    }
    return true;
}

// The text of the line is not looked at; only the end of the file is a fault.
bool SkipLine(LineReader& lines, ReadOutcome& outcome, std::string_view expected)
{
    std::string_view line;
    if (lines.Next(line)) return true;
    outcome = lines.Fault(expected, true);
    return false;
}

// Needed beside the range tests: a comparison such as fabs(v) > 1 is false for NaN and would let
// it through.
bool Finite(const Vector3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// `rows` is filled by index and not grown, so the caller has to pass at least as many rows as the
// file has atoms, a number held to kAtomicCapacity below. `status` becomes 1 when a coordinate
// lies outside -1 to 1 and is 0 otherwise.
ReadOutcome ReadConfig(int unit, const std::string& name, std::vector<Vector3>& rows, ConfigRecord& record,
                       int& status)
{
    status = 0;
    UnitUse use(unit, name);
    if (use.Failed()) return {ReadOutcome::Malformed, "Error opening file " + name};
    LineReader lines(unit, name);
    ReadOutcome outcome;
    std::string_view text;
    if (!lines.Next(text)) return lines.Fault("the version line", true);
    // Copied into the record because `text` is set anew by the next read.
    record.versionLine = std::string(text.substr(0, 80));
    if (!lines.Next(text)) return lines.Fault("the title", true);
    record.title = std::string(text.substr(0, 80));
    if (!SkipLine(lines, outcome, "a line before the move counts")) return outcome;
    if (!ReadLineValues(lines, outcome, "three move counts", record.movesGenerated, record.movesTried,
                        record.movesAccepted))
        return outcome;
    if (!ReadLineValues(lines, outcome, "the number of configurations saved", record.configsSaved)) return outcome;
    if (!SkipLine(lines, outcome, "a line before the number of atoms")) return outcome;
    if (!ReadLineValues(lines, outcome, "the number of atoms", record.atomCount)) return outcome;
    // A file that is too big gets an outcome kind of its own, so the caller can tell it from a
    // malformed one.
    if (record.atomCount > kAtomicCapacity) return {ReadOutcome::Capacity, "Error: MAXATOMS to small in ReadConfig "};
    if (record.atomCount < 0) return lines.Fault("a number of atoms of at least 0", false);
    if (!ReadLineValues(lines, outcome, "the number of atom types", record.typeCount)) return outcome;
    // typeCount is the bound for the indices into the arrays by type, so it is checked before they
    // are filled.
    if (record.typeCount > kMaxTypes) return {ReadOutcome::Capacity, "Error: MAXTYPES to small in ReadConfig "};
    if (record.typeCount < 1) return lines.Fault("a number of atom types of at least 1", false);
    if (!ReadLineValues(lines, outcome, "the number of sites", record.maxSites)) return outcome;
    if (!ReadLineValues(lines, outcome, "the orientation flag", record.eulerFlag)) return outcome;
    for (int k = 0; k < 3; ++k)
        if (!SkipLine(lines, outcome, "a line before the box")) return outcome;
    // One line of the file holds one column of the cell matrix.
    for (Vector3& column : record.cell) {
        if (!ReadLineValues(lines, outcome, "three box components", column[0], column[1], column[2])) return outcome;
        if (!Finite(column)) return lines.Fault("three finite box components", false);
    }
    if (!SkipLine(lines, outcome, "a line after the box")) return outcome;
    // The record may have served for an earlier file; without this, types past the new typeCount
    // would keep their old counts.
    record.atomsOfType.fill(0);
    record.sitesOfType.fill(0);
    long total = 0;
    for (int t = 0; t < record.typeCount; ++t) {
        int& count = record.atomsOfType[static_cast<std::size_t>(t)];
        int& sites = record.sitesOfType[static_cast<std::size_t>(t)];
        if (!ReadLineValues(lines, outcome, "the number of atoms of type " + std::to_string(t + 1), count))
            return outcome;
        if (count < 0) return lines.Fault("a number of atoms of at least 0", false);
        total += count;
        if (!ReadLineValues(lines, outcome, "the number of sites of type " + std::to_string(t + 1), sites))
            return outcome;
        if (sites > 1) return {ReadOutcome::Capacity, "Error: MAXSITES to small in ReadConfig "};
        Vector3& site = record.sites[static_cast<std::size_t>(t)];
        // The line with the site is there just for a type that has one; a count of 0 goes straight
        // on to the line that closes the type.
        if (sites == 1 && !ReadLineValues(lines, outcome, "three site coordinates", site[0], site[1], site[2]))
            return outcome;
        if (!SkipLine(lines, outcome, "a line after type " + std::to_string(t + 1))) return outcome;
    }
    // The atoms are drawn type by type: the counts must cover the rows exactly.
    if (total != record.atomCount)
        return {ReadOutcome::Malformed, "Error reading file " + name + ": the atoms of the types add up to " +
                                            std::to_string(total) + ", not " + std::to_string(record.atomCount)};
    for (int i = 0; i < record.atomCount; ++i) {
        Vector3& row = rows[static_cast<std::size_t>(i)];
        if (!ReadLineValues(lines, outcome, "three coordinates of atom " + std::to_string(i + 1), row[0], row[1], row[2]))
            return outcome;
        if (!Finite(row)) return lines.Fault("three finite coordinates", false);
        // Leaves a mark and reads on: such a coordinate is not a fault of the file.
        if (std::fabs(row[2]) > 1 || std::fabs(row[0]) > 1 || std::fabs(row[1]) > 1) status = 1;
    }
    return {};
}

// Flag 1 means the file holds half of a grid centred on a point, and the other half is made by
// inversion. Flag 0 means one full period, to which closing planes are added. In both cases h.nx,
// h.ny and h.nz end up as the highest index, one less than the number of points.
ReadOutcome ReadHistogram(int unit, const std::string& name, HistogramRecord& h)
{
    UnitUse use(unit, name);
    if (use.Failed()) return {ReadOutcome::Malformed, "Error opening file " + name};
    LineReader lines(unit, name);
    std::string_view text;
    if (!lines.Next(text)) return lines.Fault("the title", true);
    h.title = std::string(text.substr(0, 80));

    std::array<float, 9> cell{};
    bool ended = false;
    // The nine components may be spread over several lines. This hands them on one at a time
    // through the counting reader, and `ended` remembers whether the lines ran out or a value did
    // not read.
    const LineSupplier next = [&](std::string_view& line) {
        if (lines.Next(line)) return 0;
        ended = true;
        return kEndOfFile;
    };
    if (ReadFreeTargetsFromLines(next, MakeReadTargets(cell)) != 0) return lines.Fault("nine cell components", ended);
    for (float v : cell)
        if (!std::isfinite(v)) return lines.Fault("nine finite cell components", false);
    // The nine values come vector by vector: value 5, counted from 0, is component 2 of vector 1.
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t r = 0; r < 3; ++r) h.cell[j][r] = cell[3 * j + r];

    int nx = 0, ny = 0, nz = 0, flag = 1;
    if (!lines.Next(text)) return lines.Fault("the grid sizes", true);
    if (ReadFreeFromString(text, nx, ny, nz, flag) != 0) {
        // Three sizes and no flag: a centred half grid.
        flag = 1;
        // Starts again from the beginning of the same line, so no further line is used up.
        if (ReadFreeFromString(text, nx, ny, nz) != 0) return lines.Fault("three grid sizes", false);
    }
    WriteFree(kScreenUnit, nx, ny, nz, flag);
    const auto refuse = [&](const std::string& why) {
        return ReadOutcome{ReadOutcome::Malformed, "Error reading file " + name + ": " + why};
    };
    if (flag != 0 && flag != 1) return refuse("the grid flag is " + std::to_string(flag) + ", not 0 or 1");
    if (nx < 1 || ny < 1 || nz < 1) return refuse("a grid size is below 1");
    // An odd size has a middle point: nx = 5 puts the centre at 2 with two points on either side.
    // Along c the file holds only the half from the centre upwards, and 2 * nz - 1 is odd for any
    // nz.
    if (flag == 1 && (nx % 2 == 0 || ny % 2 == 0))
        return refuse("a centred grid needs odd sizes along a and b");
    // The product is formed in double, as it could overflow an int, and it is tested before memory
    // is taken.
    if (static_cast<double>(nx + 1) * (ny + 1) * (2.0 * nz + 1) > 2e8) return refuse("the grid is too large");

    h.centredFlag = flag;
    // Starting from 0 means that a grid without positive values has a maximum of 0.
    h.maxValue = 0;
    const auto readValue = [&](float& value, ReadOutcome& outcome) {
        if (!ReadLineValues(lines, outcome, "a grid value", value)) return false;
        if (!std::isfinite(value)) {
            outcome = lines.Fault("a finite grid value", false);
            return false;
        }
        return true;
    };
    ReadOutcome outcome;
    if (flag == 1) {
        // With nz = 10 the third vector shrinks by 19 * 0.5 / 10 = 0.95, while the first two are
        // halved.
        const float scale = static_cast<float>(2 * nz - 1) * 0.5f / static_cast<float>(nz);
        for (std::size_t r = 0; r < 3; ++r) {
            h.cell[0][r] *= 0.5f;
            h.cell[1][r] *= 0.5f;
            h.cell[2][r] *= scale;
        }
        // Sizes 5, 5 and 3 give the centre (2, 2, 2) and highest indices of 4, a grid of 5 * 5 * 5
        // points.
        const int cx = (nx - 1) / 2, cy = (ny - 1) / 2, cz = nz - 1;
        h.centre = {cx, cy, cz};
        h.nx = nx - 1, h.ny = ny - 1, h.nz = 2 * cz;
        const long sx = h.nx + 1, sy = h.ny + 1;
        h.values.assign(static_cast<std::size_t>(sx * sy * (h.nz + 1)), 0.0f);
        // i runs fastest in memory. The functions that average and draw the grid index it in the
        // same way, so the layout has to stay alike.
        const auto at = [&](long i, long j, long k) -> float& {
            return h.values[static_cast<std::size_t>(i + sx * (j + sy * k))];
        };
        // The file runs fastest along k, unlike the storage, so the order of these loops must
        // follow the file.
        for (int i = 0; i <= h.nx; ++i)
            for (int j = 0; j <= h.ny; ++j)
                for (int k = 0; k <= cz; ++k) {
                    float value = 0;
                    if (!readValue(value, outcome)) return outcome;
                    at(i, j, cz + k) = value;
                    // The inverse of the point through the centre gets the same value: with the
                    // centre at (2, 2, 2), the value read for (0, 1, 3) also goes to (4, 3, 1).
                    // The plane k = 0 stands complete in the file and needs no copy.
                    if (k >= 1) at(2 * cx - i, 2 * cy - j, cz - k) = value;
                    h.maxValue = std::max(h.maxValue, value);
                }
        // Done after the loops, when the maximum is known; the value read for the centre is
        // replaced.
        at(cx, cy, cz) = h.maxValue;
    } else {
        h.centre = {0, 0, 0};
        // One point more than the file has along each axis: the last plane repeats the first.
        h.nx = nx, h.ny = ny, h.nz = nz;
        const long sx = nx + 1, sy = ny + 1;
        h.values.assign(static_cast<std::size_t>(sx * sy * (nz + 1)), 0.0f);
        const auto at = [&](long i, long j, long k) -> float& {
            return h.values[static_cast<std::size_t>(i + sx * (j + sy * k))];
        };
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                for (int k = 0; k < nz; ++k) {
                    float value = 0;
                    if (!readValue(value, outcome)) return outcome;
                    at(i, j, k) = value;
                    h.maxValue = std::max(h.maxValue, value);
                }
        // The c, b and a planes are closed in turn, and the later loops run up to the planes
        // closed before them. In that way the edges and the far corner are filled as well.
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) at(i, j, nz) = at(i, j, 0);
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k <= nz; ++k) at(i, ny, k) = at(i, 0, k);
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k <= nz; ++k) at(nx, j, k) = at(0, j, k);
    }
    return {};
}
