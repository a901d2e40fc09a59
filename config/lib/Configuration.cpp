#include "config/Configuration.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/FormatFields.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view kFirstLine = "(Version 3 format configuration file)";
constexpr std::string_view kEndOfFileText = "end of file";  // as the free-format reader reports it

// ---------------------------------------------------------------- reading

// Reads one configuration file from a unit. Every failure ends the program here: the
// readers stop directly, with a free-format message on the screen and status 1.
class FileReader {
public:
    explicit FileReader(int unit) : unit_(unit)
    {
        std::vector<std::string_view> first;
        if (PeekLines(unit_, 1, first) == 1) start_ = first[0].data();
    }

    int unit() const { return unit_; }

    // The file as messages name it: its path, or the unit when it has none.
    std::string FileName() const
    {
        const std::string path = UnitPath(unit_);
        return path.empty() ? "on unit " + std::to_string(unit_) : path;
    }

    // The end of a message that names the file: ": NAME", or ": unit N" without a path.
    std::string NameSuffix() const
    {
        const std::string path = UnitPath(unit_);
        return ": " + (path.empty() ? "unit " + std::to_string(unit_) : path);
    }

    // A free-format line with the file's name after its last item.
    std::string Named(std::string_view line) const { return std::string(Trimmed(line)) + NameSuffix(); }

    // Writes a message of free-format items that ends with the file's name and ends the
    // program with status 1.
    template <class... A>
    [[noreturn]] void Stop(const A&... items) const
    {
        WriteLine(kScreenUnit, Named(FreeFormatString(items...)));
        EndProgram(1);
    }

    [[noreturn]] void Failed(std::string_view what, std::string_view detail) const
    {
        std::string message = "Error reading the configuration on unit " + std::to_string(unit_);
        const std::string path = UnitPath(unit_);
        if (!path.empty()) message += " (" + path + ")";
        if (detail != kEndOfFileText)
            if (const long line = FailedLine(); line > 0) message += ", line " + std::to_string(line);
        message += ", " + std::string(what) + ": " + std::string(detail);
        WriteFree(kScreenUnit, message);
        EndProgram(1);
    }

    // The lines and bytes from the reading position to the end of the file; false when the
    // unit is not a file read whole (the keyboard).
    bool Remaining(std::size_t& lines, std::size_t& bytes) const
    {
        if (UnitPath(unit_).empty()) return false;
        lines = PeekLines(unit_, static_cast<std::size_t>(-1), rest_);
        bytes = 0;
        for (std::string_view line : rest_) bytes += line.size() + 1;
        return true;
    }

    std::string_view Line(std::string_view what)
    {
        std::string_view line;
        const int status = ReadLineView(unit_, line);
        if (status != 0) Failed(what, status == kEndOfFile ? kEndOfFileText : "read error");
        return line;
    }

    template <class... A>
    void Free(std::string_view what, A&&... values)
    {
        if (ReadFree(unit_, values...) != 0) Failed(what, LastReadError());
    }

    // The 3 + eulerCount values of one molecule. A row on one line of plain numbers (what
    // the writers produce) is parsed in place; anything else (a row over several lines,
    // repeat counts, null values, a bad value) is read again by the free-format reader.
    void Row(float* row, int count, int molecule)
    {
        std::string_view line;
        const int status = ReadLineView(unit_, line);
        if (status != 0) Failed(RowName(molecule), status == kEndOfFile ? kEndOfFileText : "read error");
        if (ParseRowLine(line, row, count)) return;
        BackspaceUnit(unit_);
        if (ReadFree(unit_, std::span<float>(row, static_cast<std::size_t>(count))) != 0)
            Failed(RowName(molecule), LastReadError());
    }

    // All rows at once when every one stands on its own line of plain numbers, parsed on
    // all cores; false (and nothing taken) otherwise.
    bool AllRows(float* rows, std::size_t rowStride, int moleculeCount, int count)
    {
        const std::size_t wanted = static_cast<std::size_t>(moleculeCount);
        // The rows follow the empty line that ends the last type's sites.
        constexpr std::size_t kBlankLinesAllowed = 4;
        if (moleculeCount <= 0) return false;
        const std::span<const std::string_view> lines = LinesAhead(wanted + kBlankLinesAllowed);
        if (lines.size() < wanted) return false;
        std::size_t blank = 0;
        while (blank < lines.size() && lines[blank].find_first_not_of(" \t") == std::string_view::npos) ++blank;
        if (blank >= kBlankLinesAllowed || lines.size() - blank < wanted) return false;
        const std::string_view* rowLines = lines.data() + blank;
        int failures = 0;
#pragma omp parallel for reduction(+ : failures) schedule(static) if (moleculeCount > 4000)
        for (int m = 0; m < moleculeCount; ++m)
            if (!ParseRowLine(rowLines[m], rows + rowStride * static_cast<std::size_t>(m), count)) ++failures;
        if (failures != 0) return false;
        SkipLines(unit_, blank + wanted);
        return true;
    }

    static bool ParseRowLine(std::string_view line, float* row, int count)
    {
        std::size_t pos = 0;
        int stored = 0;
        const std::size_t size = line.size();
        while (stored < count) {
            while (pos < size && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            if (pos == size) break;
            std::size_t end = pos;
            while (end < size && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
            const std::string_view token = line.substr(pos, end - pos);
            if (token.empty() || token.find_first_of("/*'\"") != std::string_view::npos) break;
            if (!ParseReal(token, row[stored])) break;
            ++stored;
            pos = end;
            while (pos < size && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            if (pos < size && line[pos] == ',') ++pos;
        }
        return stored == count;
    }

private:
    int unit_;
    const char* start_ = nullptr;  // the first line of this configuration in the unit's text
    // The lines from the reading position to the end of the file as Remaining found them;
    // they stay valid while the unit is open, so the rows are taken from them without a
    // second pass over the text.
    mutable std::vector<std::string_view> rest_;
    std::vector<std::string_view> ahead_;

    // Up to `count` lines from the reading position on.
    std::span<const std::string_view> LinesAhead(std::size_t count)
    {
        std::vector<std::string_view> next;
        if (PeekLines(unit_, 1, next) != 1) return {};
        const auto at = std::lower_bound(rest_.begin(), rest_.end(), next[0].data(),
                                         [](std::string_view line, const char* p) { return line.data() < p; });
        if (at != rest_.end() && at->data() == next[0].data() && at->size() == next[0].size()) {
            const std::size_t first = static_cast<std::size_t>(at - rest_.begin());
            return std::span<const std::string_view>(rest_).subspan(first, std::min(count, rest_.size() - first));
        }
        PeekLines(unit_, count, ahead_);
        return ahead_;
    }

    // The line (counted from the configuration's first line, which is the file's first line
    // when the unit was just opened) that a failed read took last; 0 when unknown, as at
    // the end of the file.
    long FailedLine() const
    {
        if (start_ == nullptr) return 0;
        BackspaceUnit(unit_);
        std::vector<std::string_view> line;
        if (PeekLines(unit_, 1, line) != 1 || line[0].data() < start_) return 0;
        return 1 + static_cast<long>(std::count(start_, line[0].data(), '\n'));
    }

    static std::string RowName(int molecule) { return "the row of molecule " + std::to_string(molecule + 1); }
};

[[noreturn]] void StopOverCapacity(const FileReader& reader, std::string_view first, long long count,
                                   std::string_view after, long long capacity)
{
    WriteLine(kScreenUnit, reader.Named(FreeFormatString(first, count, after)));
    WriteFree(kScreenUnit, "Arrays are only large enough for ", capacity);
    EndProgram(1);
}

struct Counts {
    int movesGenerated = 0, movesTried = 0, movesAccepted = 0, configurationsSaved = 0;
    int moleculeCount = 0, typeCount = 0, largestSites = 0, eulerCount = 0;
};

// The head of a configuration file: the first line, the title and the counts of lines 4 to 10.
void ReadTitleAndCounts(FileReader& reader, std::string& title, std::size_t length, Counts& c)
{
    std::string_view first = reader.Line("the first line");
    const bool leadingBlank = !first.empty() && first.front() == ' ';
    if (leadingBlank) first.remove_prefix(1);
    if (FixedText(first, 10) != "(Version 3") reader.Stop("Configuration file has wrong format");
    // The title line of our writers is a blank and the full title: reading one character
    // more before dropping the blank keeps the title's last character.
    const std::string_view second = reader.Line("the title line");
    title = leadingBlank ? FixedText(second, length + 1).substr(1) : FixedText(second, length);

    reader.Free("the move counts", c.movesGenerated, c.movesTried, c.movesAccepted);
    reader.Free("the number of configurations saved", c.configurationsSaved);
    reader.Free("the number of molecules", c.moleculeCount);
    reader.Free("the number of molecule types", c.typeCount);
    reader.Free("the largest number of atoms in a molecule", c.largestSites);
    reader.Free("the number of Euler angles", c.eulerCount);
}

// The box: line 11 passed over, the truncation flag, line 13 passed over, the three box vectors.
void ReadBox(FileReader& reader, bool& truncated, Matrix3& box)
{
    reader.Line("the line before the truncation flag");
    reader.Free("the truncation flag", truncated);
    reader.Line("the line before the box vectors");
    reader.Free("the box vectors", std::span<float>(box.values));
}

// Counts of lines 7 and 8 that no configuration can have.
void CheckCounts(const FileReader& reader, const Counts& c)
{
    if (c.moleculeCount < 0)
        reader.Stop("The configuration contains a negative number of molecules,", c.moleculeCount);
    if (c.typeCount < 0)
        reader.Stop("The configuration contains a negative number of molecule types,", c.typeCount);
}

// The molecules of the types, read in step 8, must be counts that add up to the total.
void CheckMoleculesOfTypes(const FileReader& reader, const int* moleculesOfType, int typeCount, int moleculeCount)
{
    long long total = 0;
    for (int t = 0; t < typeCount; ++t) {
        if (moleculesOfType[t] < 0)
            reader.Stop("Molecule type", t + 1, "has a negative number of molecules,", moleculesOfType[t]);
        total += moleculesOfType[t];
    }
    if (total != moleculeCount)
        reader.Stop("The molecules of the types add up to", total, "but the configuration contains", moleculeCount);
}

// Reals the record form may allocate whatever the file's size: a small file with repeat
// counts or short rows still reads.
constexpr double kValuesAllowedAnyway = 1 << 22;

// Claims the rest of the file (after the box) cannot meet stop here, before anything is
// sized by them: every type takes at least three lines (its two counts and its sites, each
// read starting on a line of its own) and every molecule one. With `valuesToSize` the record
// form's arrays are checked too: the file must be able to supply about as many values as
// the arrays hold (a value takes at least a byte).
struct ValuesToSize {
    double sites = 0;  // 3 x largest sites x types
    double rows = 0;   // (3 + Euler angles) x molecules
};
void CheckClaims(const FileReader& reader, const Counts& c, std::string_view molecules, const ValuesToSize* values)
{
    std::size_t lines = 0, bytes = 0;
    if (!reader.Remaining(lines, bytes)) return;
    const std::string name = "Configuration " + reader.FileName() + " claims ";
    const long long typeLines = 3LL * c.typeCount;
    if (typeLines > static_cast<long long>(lines)) {
        WriteFree(kScreenUnit, name + std::to_string(c.typeCount) + " types of molecule but the rest of the file has only " +
                                   std::to_string(lines) + " lines");
        EndProgram(1);
    }
    const long long room = static_cast<long long>(lines) - typeLines;
    if (c.moleculeCount > room) {
        WriteFree(kScreenUnit, name + std::to_string(c.moleculeCount) + " " + std::string(molecules) +
                                   " but the rest of the file has room for only " + std::to_string(room));
        EndProgram(1);
    }
    if (values == nullptr) return;
    const double allowed = std::max(static_cast<double>(bytes), kValuesAllowedAnyway);
    const std::string rest = ", more values than the rest of the file (" + std::to_string(bytes) + " bytes) can hold";
    if (values->sites > allowed) {
        WriteFree(kScreenUnit, name + std::to_string(c.typeCount) + " types of molecule with up to " +
                                   std::to_string(c.largestSites) + " atomic sites" + rest);
        EndProgram(1);
    }
    if (values->rows > allowed) {
        WriteFree(kScreenUnit, name + std::to_string(c.moleculeCount) + " " + std::string(molecules) + " with " +
                                   std::to_string(c.eulerCount) + " Euler angles each" + rest);
        EndProgram(1);
    }
}

// Boxes the geometry cannot work with: vectors that span no volume, or values so large that
// the volume, the metric or the inscribed radius is not a finite number.
void CheckBox(const FileReader& reader, bool truncated, const Matrix3& box)
{
    const BoxMetric metric = SetupBox(box, truncated);
    const std::string name = "Configuration " + reader.FileName() + ": the box vectors ";
    if (metric.volume == 0.0f) {
        WriteFree(kScreenUnit, name + "span no volume");
        EndProgram(1);
    }
    // A radius of 0 beside a volume means a face normal overflowed.
    bool finite = std::isfinite(metric.volume) && std::isfinite(metric.inscribedRadius) && metric.inscribedRadius > 0.0f;
    for (float g : metric.metric.values) finite = finite && std::isfinite(g);
    if (!finite) {
        WriteFree(kScreenUnit, name + "are too large for the geometry (their volume or lengths overflow)");
        EndProgram(1);
    }
}

std::string TypeItem(const char* what, int type) { return std::string(what) + " of molecule type " + std::to_string(type + 1); }

// One molecule type of the record form: its molecule count, site count and sites (a type with no sites
// still takes one line). `checkSites` stops the program when the sites do not fit.
template <class CheckSites>
void ReadType(FileReader& reader, int type, int& molecules, int& sites, float* coordinates, CheckSites checkSites)
{
    reader.Free(TypeItem("the number of molecules", type), molecules);
    reader.Free(TypeItem("the number of atomic sites", type), sites);
    checkSites(type, sites);
    const std::size_t values = 3 * static_cast<std::size_t>(std::max(sites, 0));
    reader.Free(TypeItem("the sites", type), std::span<float>(coordinates, values));
}

void ReadRows(FileReader& reader, float* rows, std::size_t rowStride, int moleculeCount, int valuesPerRow)
{
    if (reader.AllRows(rows, rowStride, moleculeCount, valuesPerRow)) return;
    for (int m = 0; m < moleculeCount; ++m) reader.Row(rows + rowStride * static_cast<std::size_t>(m), valuesPerRow, m);
}

void Require(bool condition, const char* what)
{
    if (!condition) throw std::invalid_argument(what);
}

// ---------------------------------------------------------------- writing

// A value too wide for its field is written wider (F0.d, I0) rather than as asterisks.
void AppendWidened(std::string& out, float value, int width, int decimals)
{
    const std::size_t start = out.size();
    AppendFixedField(out, value, width, decimals);
    if (out[start] == '*') {
        out.resize(start);
        AppendFixedField(out, value, 0, decimals);
    }
}

std::string Integer(long long value, int width)
{
    std::string field;
    AppendIntegerField(field, value, width);
    if (field[0] == '*') {
        field.clear();
        AppendIntegerField(field, value, 0);
    }
    return field;
}

std::string Join(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view p : pieces) text += p;
    return text;
}

// " " and the field, for each value.
std::string Fields(std::span<const float> values, int width, int decimals)
{
    std::string text;
    for (float v : values) {
        text.push_back(' ');
        AppendWidened(text, v, width, decimals);
    }
    return text;
}

// Lines collected in blocks and handed to the unit a block at a time: a file holds up to
// millions of rows, and a formatted write per row costs more than the rest of the run.
class LineBlock {
public:
    explicit LineBlock(int unit) : unit_(unit) { text_.reserve(kSize + 1024); }
    std::string& text() { return text_; }
    void EndLine()
    {
        text_.push_back('\n');
        if (text_.size() >= kSize) Flush();
    }
    void Flush()
    {
        WriteText(unit_, text_);
        text_.clear();
    }

private:
    static constexpr std::size_t kSize = 1 << 16;
    int unit_;
    std::string text_;
};

// Writes the records of a layout; when a value does not fit its field (asterisks) the
// records that `widened` builds, with that value in a wider field, are written instead.
template <class Widened>
void WriteLayout(int unit, std::string_view layout, const FormatValues& values, Widened widened)
{
    std::vector<std::string> records = FormatRecords(layout, values);
    for (const std::string& r : records)
        if (r.find('*') != std::string::npos) {
            records = widened();
            break;
        }
    for (const std::string& r : records) WriteLine(unit, r);
}

void WriteCount(int unit, int count, std::string_view text)
{
    WriteLayout(unit, "(1X,I10,A)", MakeFormatValues(count, text),
                [&] { return std::vector<std::string>{Join({" ", Integer(count, 10), text})}; });
}

// The file as every form writes it. siteStride and rowStride are the leading dimensions
// of the caller's arrays (3 x site capacity, and the row capacity).
void WriteFile(int unit, std::string_view title, const Counts& c, bool truncated, const Matrix3& box,
               const int* moleculesOfType, const int* sitesOfType, const float* sites, std::size_t siteStride,
               const float* rows, std::size_t rowStride)
{
    int largestSites = 1;
    for (int t = 0; t < c.typeCount; ++t) largestSites = std::max(largestSites, sitesOfType[t]);

    WriteFree(unit, kFirstLine);
    WriteFree(unit, title);
    WriteFree(unit);
    WriteLayout(unit, "(1X,3I10,A)",
                MakeFormatValues(c.movesGenerated, c.movesTried, c.movesAccepted, " moves generated, tried, accepted"),
                [&] {
                    return std::vector<std::string>{Join({" ", Integer(c.movesGenerated, 10), Integer(c.movesTried, 10),
                                                          Integer(c.movesAccepted, 10),
                                                          " moves generated, tried, accepted"})};
                });
    WriteLayout(unit, "(1X,I10,20X,A)", MakeFormatValues(c.configurationsSaved, " configurations saved"), [&] {
        return std::vector<std::string>{
            Join({" ", Integer(c.configurationsSaved, 10), std::string(20, ' '), " configurations saved"})};
    });
    WriteFree(unit);
    WriteCount(unit, c.moleculeCount, " molecules (of all types)");
    WriteCount(unit, c.typeCount, " types of molecule");
    WriteCount(unit, largestSites, " is the largest number of atoms in a molecule");
    WriteCount(unit, c.eulerCount, " Euler angles are provided");
    WriteFree(unit);
    WriteFormatted(unit, "(1X,L10,A)", truncated,
                   truncated ? " (Box is truncated octahedral)" : " (Box is not truncated octahedral)");
    WriteFormatted(unit, "(11X,A)", " Defining vectors are:");
    WriteLayout(unit, "(3(11X,3(1X,F10.6),/))", MakeFormatValues(box.values), [&] {
        std::vector<std::string> lines;
        for (int j = 0; j < 3; ++j) lines.push_back(Join({std::string(11, ' '), Fields({box.Column(j), 3}, 10, 6)}));
        lines.push_back("");
        return lines;
    });

    for (int t = 0; t < c.typeCount; ++t) {
        const int molecules = moleculesOfType[t];
        const int typeNumber = t + 1;
        WriteLayout(unit, "(1X,I10,A,I2)", MakeFormatValues(molecules, " molecules of type ", typeNumber), [&] {
            return std::vector<std::string>{
                Join({" ", Integer(molecules, 10), " molecules of type ", Integer(typeNumber, 2)})};
        });
        WriteCount(unit, sitesOfType[t], " atomic sites");
        // (100(11X,3(1X,F10.6),/)): a line per site, an empty line after every hundredth
        // site and after the last; a single empty line for a type without sites.
        const int siteCount = std::max(sitesOfType[t], 0);
        const float* typeSites = sites + siteStride * static_cast<std::size_t>(t);
        LineBlock block(unit);
        for (int s = 0; s < siteCount; ++s) {
            block.text().append(11, ' ');
            for (int k = 0; k < 3; ++k) {
                block.text().push_back(' ');
                AppendWidened(block.text(), typeSites[3 * static_cast<std::size_t>(s) + k], 10, 6);
            }
            block.EndLine();
            if ((s + 1) % 100 == 0 || s + 1 == siteCount) block.EndLine();
        }
        if (siteCount == 0) block.EndLine();
        block.Flush();
    }

    // (3(1X,F10.7),3(1X,F10.8)): the centre with 7 decimals, the angles with 8, angles
    // beyond the third on further lines of three.
    const int valuesPerRow = 3 + std::max(c.eulerCount, 0);
    LineBlock block(unit);
    for (int m = 0; m < c.moleculeCount; ++m) {
        const float* row = rows + rowStride * static_cast<std::size_t>(m);
        std::string& text = block.text();
        for (int k = 0; k < valuesPerRow; ++k) {
            if (k >= 6 && k % 3 == 0) block.EndLine();
            text.push_back(' ');
            AppendWidened(text, row[k], 10, k < 3 ? 7 : 8);
        }
        block.EndLine();
    }
    block.Flush();
}

}  // namespace

// ---------------------------------------------------------------- record form

void AllocateConfiguration(Configuration& c)
{
    if (c.typeCount < 1) {
        c.empty = true;
        return;
    }
    const std::size_t types = static_cast<std::size_t>(c.typeCount);
    // An array already allocated is kept; one that is too small for the counts is grown
    // (keeping its values) rather than overrun.
    if (c.moleculesOfType.size() < types) c.moleculesOfType.resize(types, 0);
    if (c.sitesOfType.size() < types) c.sitesOfType.resize(types, 0);
    if (c.typeStart.size() < types + 1) c.typeStart.resize(types + 1, 0);
    SiteCoordinateArray& sites = c.siteCoordinates;
    if (c.maxSites >= 1 && (sites.siteCapacity < c.maxSites || sites.typeCapacity < c.typeCount)) {
        SiteCoordinateArray grown;
        grown.siteCapacity = std::max(sites.siteCapacity, c.maxSites);
        grown.typeCapacity = std::max(sites.typeCapacity, c.typeCount);
        grown.values.assign(3 * static_cast<std::size_t>(grown.siteCapacity) * grown.typeCapacity, 0.0f);
        for (int t = 0; t < sites.typeCapacity; ++t)
            for (int s = 0; s < sites.siteCapacity; ++s)
                for (int k = 0; k < 3; ++k) grown(k, s, t) = sites(k, s, t);
        sites = std::move(grown);
    }
    if (c.moleculeCount < 1) {
        c.empty = true;
        return;
    }
    MoleculeRowArray& rows = c.moleculeRows;
    const int rowLength = 3 + std::max(c.eulerCount, 0);
    if (rows.rowLength < rowLength || rows.rowCapacity < c.moleculeCount) {
        MoleculeRowArray grown;
        grown.rowLength = std::max(rows.rowLength, rowLength);
        grown.rowCapacity = std::max(rows.rowCapacity, c.moleculeCount);
        grown.values.assign(static_cast<std::size_t>(grown.rowLength) * grown.rowCapacity, 0.0f);
        for (int m = 0; m < rows.rowCapacity; ++m)
            for (int k = 0; k < rows.rowLength; ++k) grown(k, m) = rows(k, m);
        rows = std::move(grown);
    }
}

namespace {

// The record's arrays sized for the counts just read from the head; an array large enough is kept.
void SizeForRead(Configuration& c)
{
    const int types = std::max(c.typeCount, 0);
    const int molecules = std::max(c.moleculeCount, 0);
    const int sites = std::max(c.maxSites, 0);
    const int rowLength = 3 + std::max(c.eulerCount, 0);
    const std::size_t typeSize = static_cast<std::size_t>(types);
    if (c.moleculesOfType.size() < typeSize) {
        c.moleculesOfType = {};
        c.typeStart = {};
        c.sitesOfType = {};
        c.siteCoordinates = {};
        c.moleculesOfType.assign(typeSize, 0);
    }
    if (c.typeStart.size() < typeSize + 1) c.typeStart.assign(typeSize + 1, 0);
    if (c.sitesOfType.size() < typeSize) c.sitesOfType.assign(typeSize, 0);
    MoleculeRowArray& rows = c.moleculeRows;
    if (rows.rowLength < rowLength || rows.rowCapacity < molecules) {
        rows.values.assign(static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(molecules), 0.0f);
        rows.rowLength = rowLength;
        rows.rowCapacity = molecules;
    }
    SiteCoordinateArray& coordinates = c.siteCoordinates;
    if (coordinates.siteCapacity < sites || coordinates.typeCapacity < types) {
        coordinates.values.assign(3 * static_cast<std::size_t>(sites) * typeSize, 0.0f);
        coordinates.siteCapacity = sites;
        coordinates.typeCapacity = types;
    }
}

// Runs a read of the configuration on `unit`; memory that runs out on the way ends the
// program naming the file and its size.
template <class Read>
void WithinMemory(int unit, Read&& read)
{
    try {
        read();
    } catch (const std::bad_alloc&) {
        const std::string path = UnitPath(unit);
        if (path.empty()) ErrorStop("Not enough memory to read the configuration on unit " + std::to_string(unit));
        StopNoMemoryToRead(path);
    }
}

void ReadRecordForm(Configuration& c, int unit)
{
    FileReader reader(unit);
    Counts counts;
    ReadTitleAndCounts(reader, c.title, kConfigurationTitleLength, counts);
    c.movesGenerated = counts.movesGenerated;
    c.movesTried = counts.movesTried;
    c.movesAccepted = counts.movesAccepted;
    c.configurationsSaved = counts.configurationsSaved;
    c.moleculeCount = counts.moleculeCount;
    c.typeCount = counts.typeCount;
    c.maxSites = counts.largestSites;
    c.eulerCount = counts.eulerCount;
    CheckCounts(reader, counts);
    ReadBox(reader, c.truncated, c.box);
    CheckBox(reader, c.truncated, c.box);
    const ValuesToSize values{3.0 * std::max(c.maxSites, 0) * static_cast<double>(c.typeCount),
                              (3.0 + std::max(c.eulerCount, 0)) * static_cast<double>(std::max(c.moleculeCount, 1))};
    CheckClaims(reader, counts, "molecules", &values);
    SizeForRead(c);
    c.typeStart[0] = 0;

    // A type with more sites than line 9 allows is stopped here rather than overrunning
    // the arrays.
    for (int t = 0; t < c.typeCount; ++t)
        ReadType(reader, t, c.moleculesOfType[t], c.sitesOfType[t], c.siteCoordinates.Type(t), [&](int type, int sites) {
            if (sites > std::max(c.maxSites, 0))
                reader.Stop("Molecule type", type + 1, "has", sites,
                            "atomic sites, more than the largest number of atoms in a molecule,", c.maxSites);
        });
    CheckMoleculesOfTypes(reader, c.moleculesOfType.data(), c.typeCount, c.moleculeCount);
    for (int t = 0; t < c.typeCount; ++t) c.typeStart[t + 1] = c.typeStart[t] + c.moleculesOfType[t];

    ReadRows(reader, c.moleculeRows.values.data(), static_cast<std::size_t>(c.moleculeRows.rowLength), c.moleculeCount,
             3 + std::max(c.eulerCount, 0));
}

}  // namespace

void ReadConfiguration(Configuration& c, int unit)
{
    WithinMemory(unit, [&] { ReadRecordForm(c, unit); });
}

void WriteConfiguration(Configuration& c, int unit)
{
    const std::size_t types = static_cast<std::size_t>(std::max(c.typeCount, 0));
    Require(c.moleculesOfType.size() >= types && c.sitesOfType.size() >= types,
            "WriteConfiguration: the per-type arrays are shorter than typeCount");
    int largest = 1;
    for (std::size_t t = 0; t < types; ++t) largest = std::max(largest, c.sitesOfType[t]);
    c.maxSites = largest;
    for (std::size_t t = 0; t < types; ++t)
        Require(c.sitesOfType[t] <= 0 || (c.siteCoordinates.siteCapacity >= c.sitesOfType[t] &&
                                           c.siteCoordinates.typeCapacity >= static_cast<int>(t) + 1),
                "WriteConfiguration: siteCoordinates is smaller than the site counts");
    Require(c.moleculeCount <= 0 ||
                (c.moleculeRows.rowLength >= 3 + std::max(c.eulerCount, 0) && c.moleculeRows.rowCapacity >= c.moleculeCount),
            "WriteConfiguration: moleculeRows is smaller than the molecule count");
    Counts counts{c.movesGenerated, c.movesTried, c.movesAccepted, c.configurationsSaved,
                  c.moleculeCount,  c.typeCount,  c.maxSites,      c.eulerCount};
    WriteFile(unit, FixedText(c.title, kConfigurationTitleLength), counts, c.truncated, c.box, c.moleculesOfType.data(),
              c.sitesOfType.data(), c.siteCoordinates.values.data(), 3 * static_cast<std::size_t>(c.siteCoordinates.siteCapacity),
              c.moleculeRows.values.data(), static_cast<std::size_t>(c.moleculeRows.rowLength));
}

// ---------------------------------------------------------------- array form

namespace {

// The array form; `molecules` names the rows in messages ("atoms" for the atomic form).
void ReadArrays(FixedField title, int& movesGenerated, int& movesTried, int& movesAccepted, int& configurationsSaved,
                int moleculeCapacity, int typeCapacity, int siteCapacity, int rowCapacity, bool& truncated,
                Matrix3& box, int& moleculeCount, int& typeCount, std::span<int> moleculesOfType,
                std::span<int> sitesOfType, std::span<float> siteCoordinates, int& eulerCount,
                std::span<float> moleculeRows, int unit, std::string_view molecules)
{
    Require(moleculeCapacity >= 0 && typeCapacity >= 0 && siteCapacity >= 0 && rowCapacity >= 3,
            "ReadConfigurationArrays: bad capacities");
    Require(moleculesOfType.size() >= static_cast<std::size_t>(typeCapacity) &&
                sitesOfType.size() >= static_cast<std::size_t>(typeCapacity) &&
                siteCoordinates.size() >= 3 * static_cast<std::size_t>(siteCapacity) * typeCapacity &&
                moleculeRows.size() >= static_cast<std::size_t>(rowCapacity) * moleculeCapacity,
            "ReadConfigurationArrays: an array is smaller than its capacities");
    FileReader reader(unit);
    Counts c;
    ReadTitleAndCounts(reader, title.text, title.length, c);
    movesGenerated = c.movesGenerated;
    movesTried = c.movesTried;
    movesAccepted = c.movesAccepted;
    configurationsSaved = c.configurationsSaved;
    moleculeCount = c.moleculeCount;
    typeCount = c.typeCount;
    eulerCount = c.eulerCount;

    if (c.moleculeCount > moleculeCapacity)
        StopOverCapacity(reader, "Configuration contains ", c.moleculeCount, " particles", moleculeCapacity);
    if (c.typeCount > typeCapacity)
        StopOverCapacity(reader, "Configuration contains ", c.typeCount, " types of particle", typeCapacity);
    if (c.largestSites > siteCapacity)
        StopOverCapacity(reader, "Configuration contains molecules with", c.largestSites, "atomic sites", siteCapacity);
    if (3LL + c.eulerCount > rowCapacity)
        StopOverCapacity(reader, "Configuration specifies ", c.eulerCount, " Euler angles", rowCapacity - 3LL);

    CheckCounts(reader, c);

    ReadBox(reader, truncated, box);
    CheckBox(reader, truncated, box);
    CheckClaims(reader, c, molecules, nullptr);
    const std::size_t siteStride = 3 * static_cast<std::size_t>(siteCapacity);
    for (int t = 0; t < c.typeCount; ++t)
        ReadType(reader, t, moleculesOfType[t], sitesOfType[t], siteCoordinates.data() + siteStride * t,
                 [&](int, int sites) {
                     // Line 9 is checked above; a type's own count is checked too so that
                     // the caller's array is never overrun.
                     if (sites > siteCapacity)
                         StopOverCapacity(reader, "Configuration contains molecules with", sites, "atomic sites", siteCapacity);
                 });
    CheckMoleculesOfTypes(reader, moleculesOfType.data(), c.typeCount, c.moleculeCount);
    ReadRows(reader, moleculeRows.data(), static_cast<std::size_t>(rowCapacity), c.moleculeCount,
             3 + std::max(c.eulerCount, 0));
}

}  // namespace

void ReadConfigurationArrays(FixedField title, int& movesGenerated, int& movesTried, int& movesAccepted,
                             int& configurationsSaved, int moleculeCapacity, int typeCapacity, int siteCapacity,
                             int rowCapacity, bool& truncated, Matrix3& box, int& moleculeCount, int& typeCount,
                             std::span<int> moleculesOfType, std::span<int> sitesOfType,
                             std::span<float> siteCoordinates, int& eulerCount, std::span<float> moleculeRows, int unit)
{
    WithinMemory(unit, [&] {
        ReadArrays(title, movesGenerated, movesTried, movesAccepted, configurationsSaved, moleculeCapacity, typeCapacity,
                   siteCapacity, rowCapacity, truncated, box, moleculeCount, typeCount, moleculesOfType, sitesOfType,
                   siteCoordinates, eulerCount, moleculeRows, unit, "molecules");
    });
}

void WriteConfigurationArrays(std::string_view title, int movesGenerated, int movesTried, int movesAccepted,
                              int configurationsSaved, int siteCapacity, int rowCapacity, bool truncated,
                              const Matrix3& box, int moleculeCount, int typeCount, std::span<const int> moleculesOfType,
                              std::span<const int> sitesOfType, std::span<const float> siteCoordinates, int eulerCount,
                              std::span<const float> moleculeRows, int unit)
{
    const std::size_t types = static_cast<std::size_t>(std::max(typeCount, 0));
    const std::size_t molecules = static_cast<std::size_t>(std::max(moleculeCount, 0));
    const std::size_t siteStride = 3 * static_cast<std::size_t>(std::max(siteCapacity, 0));
    Require(moleculesOfType.size() >= types && sitesOfType.size() >= types,
            "WriteConfigurationArrays: the per-type arrays are shorter than typeCount");
    for (std::size_t t = 0; t < types; ++t)
        Require(sitesOfType[t] <= siteCapacity &&
                    (sitesOfType[t] <= 0 || siteCoordinates.size() >= siteStride * t + 3 * sitesOfType[t]),
                "WriteConfigurationArrays: siteCoordinates is smaller than the site counts");
    Require(molecules == 0 || (rowCapacity >= 3 + std::max(eulerCount, 0) &&
                               moleculeRows.size() >= static_cast<std::size_t>(rowCapacity) * (molecules - 1) + 3 +
                                                          static_cast<std::size_t>(std::max(eulerCount, 0))),
            "WriteConfigurationArrays: moleculeRows is smaller than the molecule count");
    Counts counts{movesGenerated, movesTried, movesAccepted, configurationsSaved, moleculeCount, typeCount, 0, eulerCount};
    WriteFile(unit, title, counts, truncated, box, moleculesOfType.data(), sitesOfType.data(), siteCoordinates.data(),
              siteStride, moleculeRows.data(), static_cast<std::size_t>(rowCapacity));
}

// ---------------------------------------------------------------- atomic form

void ReadAtomicConfiguration(FixedField title, int& movesGenerated, int& movesTried, int& movesAccepted,
                             int& configurationsSaved, int moleculeCapacity, int typeCapacity, bool& truncated,
                             Matrix3& box, int& moleculeCount, int& typeCount, std::span<int> moleculesOfType,
                             std::span<float> moleculeRows, int unit)
{
    // Scratch for what the atomic callers do not keep, sized from the type capacity.
    std::vector<int> sitesOfType(static_cast<std::size_t>(std::max(typeCapacity, 0)));
    std::vector<float> siteCoordinates(3 * sitesOfType.size());
    int eulerCount = 0;
    WithinMemory(unit, [&] {
        ReadArrays(title, movesGenerated, movesTried, movesAccepted, configurationsSaved, moleculeCapacity, typeCapacity,
                   1, 3, truncated, box, moleculeCount, typeCount, moleculesOfType, sitesOfType, siteCoordinates,
                   eulerCount, moleculeRows, unit, "atoms");
    });
}

void WriteAtomicConfiguration(std::string_view title, int movesGenerated, int movesTried, int movesAccepted,
                              int configurationsSaved, bool truncated, const Matrix3& box, int moleculeCount,
                              int typeCount, std::span<const int> moleculesOfType, std::span<const float> moleculeRows,
                              int unit)
{
    // Each type one site at (0, 0, 0), no Euler angles.
    const std::vector<int> sitesOfType(static_cast<std::size_t>(std::max(typeCount, 0)), 1);
    const std::vector<float> siteCoordinates(3 * sitesOfType.size(), 0.0f);
    WriteConfigurationArrays(title, movesGenerated, movesTried, movesAccepted, configurationsSaved, 1, 3, truncated, box,
                             moleculeCount, typeCount, moleculesOfType, sitesOfType, siteCoordinates, 0, moleculeRows,
                             unit);
}
