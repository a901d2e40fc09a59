/*
 * Loads one space-group setting from a text table: the whole file is read into memory, then a
 * cursor walks it strictly in order through centring vectors, forms, rotations and constraint
 * tables to the records. Those leading tables must be read first, because a record refers to them
 * by number. Results gather in a local object that replaces the caller's only after the last site
 * is read, so a failed call leaves the caller's data as it was. A malformed table is thrown as an
 * exception inside and turned into a message with a line number at the end.
 */
#include "viewer/SymmetryOps.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {
constexpr int kCentringTypes = 7;
constexpr int kForms = 26;
constexpr int kRotations = 72;

// Thrown by the reading helpers and caught in ReadSymmetryOps, where its text becomes the tail of
// the problem message.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TableLines {
public:
    explicit TableLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool AtEnd() const { return next_ >= lines_.size(); }
    // The index of the next line equals the 1-based number of the last one taken: after the first
    // Take, next_ is 1. A Take that fails at the end does not advance it, so the message then
    // points to the last line.
    std::size_t LineNumber() const { return next_; }  // of the line last taken, from 1
    // The view points into lines_, which is not changed after construction, so it stays valid as
    // long as this object does.
    std::string_view Take(std::string_view what)
    {
        if (AtEnd()) throw Malformed("the table ends before " + std::string(what));
        return lines_[next_++];
    }
    void Skip(std::string_view what) { Take(what); }

    // Takes exactly one line per call, so all the values asked for must stand on that line.
    template <class... A>
    void Read(std::string_view what, A&... values)
    {
        const std::string_view line = Take(what);
        if (ReadFreeFromString(line, values...) != 0) throw Malformed("cannot read " + std::string(what));
        CheckFinite(what, values...);
    }
    // Free-format integers that may continue over several lines.
    void ReadIntegers(std::string_view what, std::vector<int>& values)
    {
        // With nothing to read no line is taken, so the cursor stays at the next item.
        if (values.empty()) return;
        const int status = ReadFreeTargetsFromLines(
            [&](std::string_view& line) {
                if (AtEnd()) return kEndOfFile;
                line = lines_[next_++];
                return 0;
            },
            MakeReadTargets(values));
        if (status != 0) throw Malformed("cannot read " + std::string(what));
    }

private:
    template <class... A>
    static void CheckFinite(std::string_view what, A&... values)
    {
        // Integers pass unchecked; the constexpr branch keeps std::isfinite to the floating-point
        // values.
        const auto finite = [](const auto& v) {
            if constexpr (std::is_floating_point_v<std::decay_t<decltype(v)>>) return std::isfinite(v);
            else return true;
        };
        if (!(finite(values) && ...)) throw Malformed("a number that is not finite in " + std::string(what));
    }
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// The table lists a matrix row by row, while Columns3 is indexed column first: m[1], row 0 and
// column 1, goes to columns[1][0].
Columns3 MatrixFromRows(const std::array<float, 9>& m)
{
    Columns3 columns{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) columns[c][r] = m[r * 3 + c];
    return columns;
}

void ReadMatrix(TableLines& lines, std::string_view what, Columns3& matrix)
{
    std::array<float, 9> m{};
    lines.Read(what, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    matrix = MatrixFromRows(m);
}

std::string Range(std::string_view what, int value, int low, int high)
{
    return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
           std::to_string(high);
}
}  // namespace

int ReadSymmetryOps(const std::string& path, int ispg, int isett, SymmetryData& symmetry, std::string& problem)
{
    problem.clear();
    const std::string resolved = ResolveExistingPath(path);
    std::error_code error;
    // The overload with an error code reports a failed query as false instead of throwing. Here,
    // as when the file cannot be opened, the result is 1 with an empty problem.
    if (!std::filesystem::is_regular_file(resolved, error)) return 1;
    std::ifstream file(resolved);
    if (!file) return 1;
    WriteFree(kScreenUnit, "Reading symmetry data from " + path);
    std::vector<std::string> text;
    for (std::string line; std::getline(file, line);) {
        // Lines ending in CR LF can keep the CR after getline; it is dropped so that the parsers
        // do not see it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text.push_back(std::move(line));
    }
    TableLines lines(std::move(text));
    bool inRecord = false;
    try {
        std::array<std::vector<Vector3>, kCentringTypes> centring;
        std::array<Columns3, kForms> forms{};
        std::array<Columns3, kRotations> rotations{};
        SymmetryData read;

        lines.Skip("the centring vectors");
        for (auto& type : centring) {
            int n = 0;
            lines.Read("a centring count", n);
            // The lower bound of 1 also matters later, where a site's multiplicity is divided by
            // this count.
            if (n < 1 || n > kMaxCentring) throw Malformed(Range("the centring count", n, 1, kMaxCentring));
            for (int k = 0; k < n; ++k) {
                Vector3 v{};
                lines.Read("a centring vector", v[0], v[1], v[2]);
                type.push_back(v);
            }
        }
        lines.Skip("the first-position forms");
        for (auto& form : forms) ReadMatrix(lines, "a first-position form", form);
        lines.Skip("the rotations");
        // The rotations come in two blocks, each under its own heading line, but share one
        // numbering: 48 here, then 24 more at indices 48 to 71.
        for (int k = 0; k < 48; ++k) ReadMatrix(lines, "a rotation", rotations[static_cast<std::size_t>(k)]);
        lines.Skip("the hexagonal rotations");
        for (int k = 48; k < kRotations; ++k) ReadMatrix(lines, "a rotation", rotations[static_cast<std::size_t>(k)]);
        auto integerTable = [&](std::array<std::array<int, 6>, 19>& table) {
            lines.Skip("a constraint table");
            for (auto& row : table) lines.Read("a constraint row", row[0], row[1], row[2], row[3], row[4], row[5]);
        };
        auto realTable = [&](std::array<std::array<float, 6>, 19>& table) {
            lines.Skip("a constraint table");
            for (auto& row : table) lines.Read("a constraint row", row[0], row[1], row[2], row[3], row[4], row[5]);
        };
        integerTable(read.reciprocalCodes);
        integerTable(read.directCodes);
        realTable(read.reciprocalRelations);
        realTable(read.directRelations);

        // Looks for the heading of the wanted record, passing over every other line, including
        // headings whose numbers cannot be read. Running out of lines is not treated as a
        // malformed table: it returns 1 and leaves problem empty.
        while (true) {
            if (lines.AtEnd()) return 1;
            const std::string_view line = lines.Take("a record");
            // Nine characters cover the whole heading: three for "spg", four for the number and
            // two for the setting, as in "spg 146 2". Anything after them is ignored.
            const std::string head(line.substr(0, std::min<std::size_t>(line.size(), 9)));
            if (head.substr(0, std::min<std::size_t>(head.size(), 3)) != "spg") continue;
            int number = 0, setting = 0;
            if (ReadFormattedFromString(head.substr(3), "(I4,I2)", number, setting) != 0) continue;
            if (number == ispg && setting == isett) break;
        }
        // From here on an error message also names the space group and setting.
        inRecord = true;
        int centringType = 0, operations = 0, sites = 0;
        lines.Read("the record's counts", centringType, operations, sites);
        if (centringType < 1 || centringType > kCentringTypes)
            throw Malformed(Range("the centring type", centringType, 1, kCentringTypes));
        if (operations < 1 || operations > kMaxSymmetryOperations)
            throw Malformed(Range("the number of operations", operations, 1, kMaxSymmetryOperations));
        if (sites < 0 || sites > kMaxSymmetrySites)
            throw Malformed(Range("the number of sites", sites, 0, kMaxSymmetrySites));
        const auto& vectors = centring[static_cast<std::size_t>(centringType - 1)];
        read.centringCount = static_cast<int>(vectors.size());
        for (std::size_t k = 0; k < vectors.size(); ++k) read.centringVectors[k] = vectors[k];
        read.symOpCount = operations;
        for (int i = 0; i < operations; ++i) {
            int rotation = 0;
            Vector3 t{};
            lines.Read("an operation", rotation, t[0], t[1], t[2]);
            if (rotation < 1 || rotation > kRotations) throw Malformed(Range("the rotation", rotation, 1, kRotations));
            // Rotation numbers in the record count from 1 across both blocks, so 49 picks index
            // 48, the first hexagonal one.
            read.symOps[static_cast<std::size_t>(i)] = {rotations[static_cast<std::size_t>(rotation - 1)], t};
        }
        for (int s = 0; s < sites; ++s) {
            SymmetrySite site;
            lines.Read("a site", site.multiplicity, site.constraintCode, site.form, site.constant[0], site.constant[1],
                       site.constant[2]);
            if (site.form < 0 || site.form > kForms) throw Malformed(Range("the form", site.form, 0, kForms));
            // Codes are listed for one centring vector only: multiplicity 8 with 2 vectors gives 4
            // codes. The division drops any remainder, and a negative result is raised to 0 below.
            const int codes = site.multiplicity / read.centringCount;
            if (codes > kMaxSiteCodes) throw Malformed(Range("the number of codes", codes, 0, kMaxSiteCodes));
            site.codes.assign(static_cast<std::size_t>(std::max(codes, 0)), 0);
            lines.ReadIntegers("the codes of a site", site.codes);
            // Form 0 refers to no matrix, so formMatrix keeps its initial value; forms 1 to 26 map
            // to indices 0 to 25.
            if (site.form >= 1) site.formMatrix = forms[static_cast<std::size_t>(site.form - 1)];
            read.wyckoffSites.push_back(std::move(site));
        }
        // The move below replaces the whole object, so the caller's own number and setting are
        // carried over first.
        read.spgNumber = symmetry.spgNumber;
        read.spgSetting = symmetry.spgSetting;
        symmetry = std::move(read);
        return 0;
    } catch (const Malformed& fault) {
        problem = path + ", ";
        if (inRecord) problem += "record of space group " + std::to_string(ispg) + " setting " + std::to_string(isett) + ", ";
        problem += "line " + std::to_string(lines.LineNumber()) + ": " + fault.what();
        return 1;
    }
}
