/*
 * Copies a crystal symmetry table from an input unit to an output unit, rewriting it in fixed
 * column layouts and checking counts and real numbers on the way. ConvertSymmetryTable runs the
 * parts in the order they stand in the input: centring vectors, matrices, constraint tables, then
 * space group records until the input ends or another kind of line turns up. TableInput supplies
 * the lines and their numbers, and the centring counts from the first part later decide how many
 * codes a record's site holds. A bad line throws PartFailed, which becomes the result's error and
 * problem; an input that ends inside a part goes to ErrorStop instead. Output is written as the
 * reading goes, so lines written before a failure stay there.
 */
#include "UsefulData/SymmetryTable.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Lines read as text are taken to this length, as every reader of the table takes them.
constexpr std::size_t kTextLength = 80;
// Must agree with the repeat count in the "(24I3)" format of CodeLines.
constexpr int kCodesPerLine = 24;

// A coded failure: the conversion ends with this part's number.
struct PartFailed {
    // One of the k...Failed codes; ConvertSymmetryTable hands it on in its result.
    int error;
    std::string problem;
};

// The input line by line, counting lines, and keeping the last line a free-format read used
// (so that its comment can be copied).
class TableInput {
public:
    explicit TableInput(int unit) : unit_(unit), name_(UnitPath(unit)) {}

    // The next line as text; false at the end of the input.
    bool NextText(std::string& line, int error)
    {
        // The end of the input is tested before counting, so lineNumber_ stays on the last real
        // line. A line that fails to read is counted first, so the message names that line and not
        // the one before.
        const int status = ReadLine(unit_, line);
        if (status == kEndOfFile) return false;
        ++lineNumber_;
        if (status != 0) throw PartFailed{error, "Line " + std::to_string(lineNumber_) + " cannot be read"};
        if (line.size() > kTextLength) line.resize(kTextLength);
        return true;
    }

    // The next line as text where the input may not end.
    std::string Text(int error, const std::string& item)
    {
        std::string line;
        if (!NextText(line, error)) EndsInside(item);
        return line;
    }

    // One free-format read starting on a new line.
    template <class... A>
    void Read(int error, const std::string& item, A&&... values)
    {
        // Hands the free-format reader one line at a time, so the values of one item may run over
        // several lines. The view points into lastLine_, which is a member so that the text
        // outlives the call and LastLine can still return it afterwards.
        const LineSupplier next = [this](std::string_view& line) {
            const int status = ReadLine(unit_, lastLine_);
            if (status == 0) ++lineNumber_;
            line = lastLine_;
            return status;
        };
        const int firstLine = lineNumber_ + 1;
        const int status = ReadFreeTargetsFromLines(next, MakeReadTargets(values...));
        if (status == kEndOfFile) EndsInside(item);
        if (status != 0)
            throw PartFailed{error, "Line " + std::to_string(firstLine) + ", " + item + ": " +
                                        (LastReadError().empty() ? std::string("cannot be read") : LastReadError())};
    }

    // The line the last free-format read ended on, read again as text.
    std::string LastLine() const { return lastLine_.substr(0, std::min(lastLine_.size(), kTextLength)); }
    int LineNumber() const { return lineNumber_; }

    // Ends through ErrorStop and not through PartFailed, so ConvertSymmetryTable does not turn
    // this case into an error number. Text and Read rely on it not returning.
    [[noreturn]] void EndsInside(const std::string& item) const
    {
        ErrorStop("Error reading " + name_ + ": the file ends in " + item);
    }

private:
    int unit_;
    std::string name_;
    int lineNumber_ = 0;
    std::string lastLine_;
};

// The comment of a line: from the character just before its first "!" to the end, without
// trailing blanks; empty when there is no "!".
std::string CommentOf(std::string_view line)
{
    const std::size_t bang = line.find('!');
    if (bang == std::string_view::npos) return {};
    // The character before the "!" is kept so that the gap to the numbers is copied too: "0 0 1 !
    // x,y,z" gives " ! x,y,z". A "!" in the first column has nothing before it, and 0 - 1 would
    // wrap round to a position beyond the line, where substr throws.
    return std::string(Trimmed(line.substr(bang == 0 ? 0 : bang - 1)));
}

std::string Numbered(const std::string& item, int k) { return item + " " + std::to_string(k); }

void Require(bool valid, int error, const std::string& problem)
{
    // Caught only in ConvertSymmetryTable, so a failed check leaves the whole conversion and not
    // just the current item.
    if (!valid) throw PartFailed{error, problem};
}

template <std::size_t N>
void RequireFinite(const std::array<double, N>& values, int error, const std::string& item)
{
    // The limit also protects ConvertMatrices: a value below 1e9 in size still fits an int after
    // rounding, whose largest value is about 2.1e9.
    for (double v : values) Require(std::isfinite(v) && std::fabs(v) < 1e9, error, item + ": a number is out of range");
}

// Fills counts, with type 1 at index 0, for ConvertRecord. Each stored count is from 1 to 4, which
// is what lets ConvertRecord divide by it.
void ConvertCentring(TableInput& input, int output, std::array<int, kTableCentringTypes>& counts)
{
    input.Text(kCentringFailed, "the header of the centring vectors");
    WriteLine(output, "! Centering vectors");
    for (int type = 1; type <= kTableCentringTypes; ++type) {
        const std::string item = Numbered("the count of centring type", type);
        // Read as text and not in free format, because what follows the count in columns 1-2 is
        // copied to the output.
        const std::string line = input.Text(kCentringFailed, item);
        int count = 0;
        std::string rest;
        const std::string where = "Line " + std::to_string(input.LineNumber()) + ", " + item;
        Require(ReadFormattedFromString(line, "(I2,A)", count, rest) == 0, kCentringFailed,
                where + ": columns 1-2 do not hold a number");
        // A count typed beyond column 2 reads as a blank field: refused rather than taken as 0.
        Require(count >= 1 && count <= kTableMaxCentringVectors, kCentringFailed,
                where + ": " + std::to_string(count) + " vectors in columns 1-2 (allowed: 1 to 4)");
        counts[type - 1] = count;
        WriteFormatted(output, "(I2,A)", count, std::string(Trimmed(rest)));
        for (int k = 1; k <= count; ++k) {
            std::array<double, 3> vector{};
            const std::string vectorItem = Numbered(Numbered("centring type", type) + ", vector", k);
            input.Read(kCentringFailed, vectorItem, vector);
            RequireFinite(vector, kCentringFailed, vectorItem);
            WriteFormatted(output, "(3F13.10)", vector);
        }
    }
}

// The range first..last sets both how many matrices are read and the numbers used in messages. The
// rotation matrices therefore come in two calls, 1 to 48 and 49 to 72, each with its own header
// line.
void ConvertMatrices(TableInput& input, int output, int error, const std::string& header, const std::string& item,
                     int first, int last)
{
    input.Text(error, "the header of the " + item + "s");
    WriteLine(output, header);
    for (int k = first; k <= last; ++k) {
        std::array<double, 9> rows{};
        input.Read(error, Numbered(item, k), rows);
        RequireFinite(rows, error, Numbered(item, k));
        std::array<int, 9> rounded{};
        // Entries are read as real numbers and rounded to the nearest integer, so 0.9999 becomes 1
        // and -1.0 becomes -1. The cast relies on the range check above.
        for (int i = 0; i < 9; ++i) rounded[i] = static_cast<int>(std::lround(rows[i]));
        // The fourth and seventh numbers get a field of four, which sets the three rows of the
        // matrix apart by an extra blank. The comment has to be taken before the next Read
        // replaces the kept line.
        WriteFormatted(output, "(3I3,I4,2I3,I4,2I3,A)", rounded, CommentOf(input.LastLine()));
    }
}

template <class T>
void ConvertConstraints(TableInput& input, int output, int error, const std::string& header, const std::string& item,
                        std::string_view layout)
{
    input.Text(error, "the header of the " + item);
    WriteLine(output, header);
    for (int k = 1; k <= 19; ++k) {
        std::array<T, 6> values{};
        input.Read(error, Numbered(item + ", line", k), values);
        // The check takes only doubles, so for int this call must be dropped at compile time; a
        // plain if would not compile.
        if constexpr (std::is_floating_point_v<T>) RequireFinite(values, error, Numbered(item + ", line", k));
        // The line's own number is written after the "!"; a comment on the input line is not
        // carried over.
        WriteFormatted(output, layout, values, "\t! ", k);
    }
}

// The name field of a record header: the first word after the first "!" (the line's own
// first word when it has none), upper-cased.
std::string RecordName(std::string_view line)
{
    // For "spg 225 1 ! Fm-3m cubic" the name is "FM-3M". A header with nothing after its "!" gives
    // an empty name.
    const std::size_t bang = line.find('!');
    std::string_view text = bang == std::string_view::npos ? line : line.substr(bang + 1);
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    text = text.substr(start);
    std::string name(text.substr(0, text.find_first_of(" \t")));
    UpperCase(name);
    return name;
}

// One record, from its header line (already read) to the codes of its last site.
void ConvertRecord(TableInput& input, int output, const std::string& header,
                   const std::array<int, kTableCentringTypes>& centringCounts)
{
    int number = 0, setting = 0;
    const std::string where = "Line " + std::to_string(input.LineNumber());
    // The number stands in columns 4-7 and the setting in 8-9, so "spg 225 1" gives 225 and 1. The
    // output header keeps these same columns.
    Require(ReadFormattedFromString(header, "(3X,I4,I2)", number, setting) == 0, kRecordHeaderFailed,
            where + ": columns 4-9 of the record header do not hold its number and setting");
    WriteFormatted(output, "(A,I4,I2,1X,A,A)", "spg", number, setting, FixedText(RecordName(header), 10),
                   CommentOf(header));

    const std::string record = "space group " + std::to_string(number) + " setting " + std::to_string(setting);
    int centringType = 0, operations = 0, sites = 0;
    input.Read(kRecordCountFailed, record + ", count line", centringType, operations, sites);
    const std::string countLine = "Line " + std::to_string(input.LineNumber()) + ", " + record + ": ";
    Require(centringType >= 1 && centringType <= kTableCentringTypes, kRecordCountFailed,
            countLine + "centring type " + std::to_string(centringType) + " (allowed: 1 to 7)");
    Require(operations >= 0 && operations <= kTableMaxOperations, kRecordCountFailed,
            countLine + std::to_string(operations) + " operations (allowed: 0 to 192)");
    Require(sites >= 0 && sites <= kTableMaxSites, kRecordCountFailed,
            countLine + std::to_string(sites) + " Wyckoff sites (allowed: 0 to 48)");
    // The readers take the counts in free format: an operation count of three digits gets a
    // field of four, so that it stays apart from the centring type.
    WriteFormatted(output, operations < 100 ? "(3I3,A)" : "(I3,I4,I3,A)", centringType, operations, sites,
                   "\t! centering,nsymm,nWyckoff");
    // The index is within the array only because centringType was checked to be 1 to 7 above.
    const int centringCount = centringCounts[centringType - 1];

    for (int j = 1; j <= operations; ++j) {
        int rotation = 0;
        std::array<double, 3> translation{};
        const std::string item = Numbered(record + ", operation", j);
        input.Read(kOperationFailed, item, rotation, translation);
        RequireFinite(translation, kOperationFailed, item);
        WriteFormatted(output, "(I3,3F9.6,A,I2)", rotation, translation, "\t! ", j);
    }
    for (int s = 1; s <= sites; ++s) {
        int multiplicity = 0, constraint = 0, form = 0;
        std::array<double, 3> constant{};
        const std::string item = Numbered(record + ", Wyckoff site", s);
        input.Read(kSiteFailed, item, multiplicity, constraint, form, constant);
        RequireFinite(constant, kSiteFailed, item);
        // Written before the codes are read, since that read replaces the line holding the site's
        // comment.
        WriteFormatted(output, "(3I3,3F9.6,A)", multiplicity, constraint, form, constant,
                       CommentOf(input.LastLine()));
        // Codes are listed for one centring vector only: multiplicity 192 with 4 vectors gives 48
        // codes. The division drops a remainder, and a negative multiplicity is taken as 0 codes,
        // which keeps the cast to an unsigned size below from wrapping.
        const int codeCount = std::max(multiplicity / centringCount, 0);
        Require(codeCount <= kTableMaxCodes, kSiteCodesFailed,
                "Line " + std::to_string(input.LineNumber()) + ", " + item + ": " + std::to_string(codeCount) +
                    " operation codes (at most 192)");
        std::vector<int> codes(static_cast<std::size_t>(codeCount));
        input.Read(kSiteCodesFailed, item + ", operation codes", codes);
        for (const std::string& codeLine : CodeLines(codes)) WriteLine(output, codeLine);
    }
}

// The empty case is tested first, so that line[start] is never read at npos.
bool PassedOver(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    return start == std::string_view::npos || line[start] == '!';
}

}  // namespace

// Splits the codes into lines of at most 24: 50 codes give lines of 24, 24 and 2.
std::vector<std::string> CodeLines(const std::vector<int>& codes)
{
    std::vector<std::string> lines;
    // An empty list still gives one empty line, so a site without codes keeps its code line in the
    // output.
    if (codes.empty()) lines.emplace_back();
    for (std::size_t start = 0; start < codes.size(); start += kCodesPerLine) {
        const std::size_t end = std::min(codes.size(), start + kCodesPerLine);
        lines.push_back(FormatToString("(24I3)", std::vector<int>(codes.begin() + start, codes.begin() + end)));
    }
    return lines;
}

SymmetryConversion ConvertSymmetryTable(int inputUnit, int outputUnit)
{
    SymmetryConversion result;
    TableInput input(inputUnit);
    try {
        std::array<int, kTableCentringTypes> centringCounts{};
        ConvertCentring(input, outputUnit, centringCounts);
        ConvertMatrices(input, outputUnit, kFormsFailed, "! xyz matrices for first equivalent position",
                        "first-position form", 1, 26);
        ConvertMatrices(input, outputUnit, kRotationsFailed, "! Rotation matrices for non-hexagonal cells",
                        "rotation matrix", 1, 48);
        ConvertMatrices(input, outputUnit, kHexagonalRotationsFailed, "! Rotation matrices for hexagonal cells",
                        "rotation matrix", 49, 72);
        ConvertConstraints<int>(input, outputUnit, kReciprocalCodesFailed,
                                "! Reciprocal displacement constraint codes: Peterson & Levy, Acta Cryst 10, 70",
                                "reciprocal displacement constraint codes", "(6I2,A,I2)");
        ConvertConstraints<int>(input, outputUnit, kDirectCodesFailed, "! Direct displacement constraint codes",
                                "direct displacement constraint codes", "(6I2,A,I2)");
        ConvertConstraints<double>(input, outputUnit, kReciprocalRelationsFailed,
                                   "! Reciprocal displacement constraint relations",
                                   "reciprocal displacement constraint relations", "(6F5.1,A,I2)");
        ConvertConstraints<double>(input, outputUnit, kDirectRelationsFailed,
                                   "! Direct displacement constraint relations",
                                   "direct displacement constraint relations", "(6F5.1,A,I2)");

        std::string line;
        for (;;) {
            // The end of the input is the normal finish here, between records; within a record it
            // is an error.
            if (!input.NextText(line, kRecordHeaderFailed)) break;
            // Blank and comment lines between records are passed over, so no later record is lost.
            if (PassedOver(line)) continue;
            // The test is for lower-case "spg" in columns 1-3; an indented or upper-case header
            // ends the conversion here.
            if (line.compare(0, 3, "spg") != 0) {
                result.stopLineNumber = input.LineNumber();
                result.stopLine = std::string(Trimmed(line));
                // Starts at 1 for the stopping line itself, so five further lines give 6. Blank
                // and comment lines after it count as well.
                result.linesNotConverted = 1;
                std::string rest;
                while (input.NextText(rest, kRecordHeaderFailed)) ++result.linesNotConverted;
                break;
            }
            ConvertRecord(input, outputUnit, line, centringCounts);
            // Counted only after the whole record is converted, so after a failure the number
            // leaves out the record that failed, though part of it may already be written.
            ++result.records;
        }
    } catch (const PartFailed& failed) {
        result.error = failed.error;
        result.problem = failed.problem;
    }
    return result;
}
