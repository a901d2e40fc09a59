/*
 * Builds the record of a crystallographic site from a typed triplet such as (x,2x,1/4).
 * ReadSymmetryBase loads the centring vectors, first-position forms and rotation matrices, and
 * ParseSiteTriplet turns the answer into integer coefficients and constants. EquivalentPositions
 * applies the symmetry operations to that form and merges results that coincide, FirstPositionForm
 * looks up its number among the tabulated forms, and SiteLines formats the outcome. Coefficients
 * are compared exactly as integers, translations within kSame after reduction to the cell.
 */
#include "UsefulData/SymmetryRecord.h"

#include "UsefulData/SymmetryTable.h"
#include "config/SpaceGroup.h"
#include "config/TableReader.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

namespace {

// Translations closer than this to each other (or to 0 or 1) are the same.
constexpr float kSame = 0.01f;


// Brings a translation into [0, 1) and snaps values near either end to 0: -0.25 becomes 0.75 and
// 0.995 becomes 0. Without the snap, rounding could make equal positions look a whole cell apart.
float Reduced(float u)
{
    u -= std::floor(u);
    if (std::fabs(u) < kSame || std::fabs(u - 1.0f) < kSame) u = 0.0f;
    return u;
}

// One coordinate of a form without its constant: -2x, -x, +y (after a term), 2z, ...
std::string Term(const std::array<int, 3>& row)
{
    static const char letters[] = "xyz";
    std::string term;
    for (int v = 0; v < 3; ++v) {
        const int b = row[v];
        // A number below -1 brings its own minus sign, so a plus is added just for positive
        // coefficients that follow another term: {-1, 1, 0} gives -x+y. A row of zeros gives an
        // empty string.
        if (b < -1) term += FormatToString("(I2)", b) + letters[v];
        else if (b == -1) term += std::string("-") + letters[v];
        else if (b == 1) term += (term.empty() ? "" : "+") + std::string(1, letters[v]);
        else if (b > 1) term += (term.empty() ? "" : "+") + FormatToString("(I1)", b) + letters[v];
    }
    return term;
}

// The fraction shown for a translation in [0, 1), chosen by 24 u; three blanks for any other.
std::string Fraction(float u)
{
    switch (static_cast<int>(std::lround(24.0f * u))) {
    case 3: return "1/8";
    case 4: return "1/6";
    case 6: return "1/4";
    case 8: return "1/3";
    case 9: return "3/8";
    case 12: return "1/2";
    case 15: return "5/8";
    case 16: return "2/3";
    case 18: return "3/4";
    case 20: return "5/6";
    case 21: return "7/8";
    default: return "   ";
    }
}

// "", "+" and "-" stand for 1, 1 and -1; anything else must be an integer.
bool Coefficient(std::string_view text, int& value)
{
    if (text.empty() || text == "+") value = 1;
    else if (text == "-") value = -1;
    else {
        long long parsed = 0;
        if (!ParseInteger(text, parsed) || parsed < -99 || parsed > 99) return false;
        value = static_cast<int>(parsed);
    }
    return true;
}

// Empty text counts as 0, and a fraction such as 1/3 is divided out. A zero denominator gives a
// value that is not finite and is refused.
bool Constant(std::string_view text, float& value)
{
    if (text.empty()) {
        value = 0.0f;
        return true;
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return ParseReal(text, value) && std::isfinite(value);
    float numerator = 0, denominator = 0;
    if (!ParseReal(text.substr(0, slash), numerator) || !ParseReal(text.substr(slash + 1), denominator)) return false;
    value = numerator / denominator;
    return std::isfinite(value);
}

// The text before each letter is its coefficient and the text after the last letter is the
// constant. In -x+1/2 the "-" gives -1 for x and "+1/2" gives 0.5. The constant must come last: in
// 1/2+x the text "1/2+" is taken as a coefficient and refused.
bool ParseComponent(std::string_view raw, std::array<int, 3>& coefficients, float& constant, std::string& problem)
{
    std::string text;
    for (char ch : raw)
        if (ch != ' ' && ch != '\t') text.push_back(ch);
    // Letters by position; each may appear once.
    std::vector<std::pair<std::size_t, int>> letters;
    for (int v = 0; v < 3; ++v) {
        // Only the first place of a letter is found, so a repeated letter stays in a coefficient
        // or the constant and is refused there as no number.
        const std::size_t at = text.find("xyz"[v]);
        if (at != std::string::npos) letters.emplace_back(at, v);
    }
    // Sorting by position lets the letters come in any order, as in y-x, while each still gets the
    // text just before it.
    std::sort(letters.begin(), letters.end());
    coefficients = {0, 0, 0};
    std::size_t from = 0;
    for (const auto& [at, v] : letters) {
        if (!Coefficient(std::string_view(text).substr(from, at - from), coefficients[v])) {
            problem = "\"" + text.substr(from, at - from) + "\" before " + "xyz"[v] + " in \"" + text +
                      "\" is not an integer";
            return false;
        }
        from = at + 1;
    }
    if (!Constant(std::string_view(text).substr(from), constant)) {
        problem = "\"" + text.substr(from) + "\" in \"" + text + "\" is not a number";
        return false;
    }
    // SiteLines writes the constant in this field, so a value such as 100 is refused here, while
    // the user can still be told.
    if (!FitsField("F9.6", constant)) {
        problem = "\"" + text.substr(from) + "\" in \"" + text + "\" is more than the site line's field F9.6 can hold";
        return false;
    }
    return true;
}

}  // namespace

// Returns 1 if the table cannot be opened and 0 once it has been read. The data go into a local
// object first, so base changes only on success. The sections must be read in this order, as the
// file is read straight through.
int ReadSymmetryBase(int centringType, SymmetryBase& base)
{
    const std::string name = SpaceGroupTablePath();
    WriteFree(kScreenUnit, "Reading symmetry data from " + name);
    const int unit = FreeUnit();
    if (OpenRead(unit, name, ".dat") != 0) return 1;
    const TableReader table(unit, name);

    SymmetryBase read;
    table.SkipHeader("the centring vectors");
    // All centring types are read, since the later sections come after them; only the vectors of
    // the requested type are kept.
    for (int type = 1; type <= kTableCentringTypes; ++type) {
        int count = 0;
        table.Read(Numbered("the vector count of centring type", type), count);
        if (count < 1 || count > kTableMaxCentringVectors)
            table.Fail(Numbered("centring type", type) + " has " + std::to_string(count) +
                       " vectors (allowed: 1 to 4)");
        for (int k = 1; k <= count; ++k) {
            std::array<float, 3> vector{};
            table.Read(Numbered(Numbered("centring type", type) + ", vector", k), vector);
            if (type == centringType) read.centringVectors.push_back(vector);
        }
    }
    table.SkipHeader("the first-position forms");
    for (int k = 1; k <= kFirstPositionForms; ++k) table.ReadMatrix(Numbered("first-position form", k), read.forms[k - 1]);
    table.SkipHeader("the non-hexagonal rotation matrices");
    for (int k = 1; k <= 48; ++k) table.ReadMatrix(Numbered("rotation matrix", k), read.rotations[k - 1]);
    table.SkipHeader("the hexagonal rotation matrices");
    for (int k = 49; k <= kRotations; ++k) table.ReadMatrix(Numbered("rotation matrix", k), read.rotations[k - 1]);
    CloseUnit(unit);
    base = std::move(read);
    return 0;
}

// The parentheses are optional and text after the closing one is ignored. form is assigned only
// when all three components were understood; otherwise problem holds the reason.
bool ParseSiteTriplet(std::string_view answer, SiteForm& form, std::string& problem)
{
    std::string_view text = Stripped(answer);
    if (!text.empty() && text.front() == '(') text.remove_prefix(1);
    // A missing "," leaves its component empty and the rest for the next one.
    std::array<std::string_view, 3> components;
    for (int c = 0; c < 2; ++c) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) continue;
        components[c] = text.substr(0, comma);
        text.remove_prefix(comma + 1);
    }
    // Without a ")" the search gives npos, and substr then takes the whole rest.
    components[2] = text.substr(0, text.find(')'));
    SiteForm parsed;
    for (int c = 0; c < 3; ++c)
        if (!ParseComponent(components[c], parsed.coefficients[c], parsed.constant[c], problem)) return false;
    form = parsed;
    return true;
}

// Each operation maps the site to a new triplet; those that coincide share one entry, which lists
// the numbers of all operations leading to it. Entries keep the order of first appearance, so the
// first operation determines the text of the first position.
std::vector<EquivalentPosition> EquivalentPositions(const SiteForm& site, const std::vector<SymmetryOperation>& operations,
                                                    const SymmetryBase& base)
{
    std::vector<EquivalentPosition> positions;
    for (std::size_t j = 0; j < operations.size(); ++j) {
        // Rotation numbers count from 1, the array from 0.
        const Matrix3& r = base.rotations[operations[j].rotation - 1];
        std::array<std::array<int, 3>, 3> b{};
        std::array<float, 3> u{};
        for (int c = 0; c < 3; ++c) {
            // Matrix product of the rotation and the site's coefficients, done in integers so that
            // the keys below can be compared as text. A rotation row (0, -1, 0) applied to the
            // site (x,2x,z) gives -2x.
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    b[c][v] += static_cast<int>(std::lround(r(c, k))) * site.coefficients[k][v];
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += r(c, k) * site.constant[k];
            u[c] = Reduced(sum + operations[j].translation[c]);
        }
        std::array<std::string, 3> terms;
        for (int c = 0; c < 3; ++c) terms[c] = Term(b[c]);
        const std::string key = "(" + terms[0] + "," + terms[1] + "," + terms[2] + ")";

        // Two positions are the same if their letters agree and their constants differ by a
        // centring vector. With the vector (1/2,1/2,1/2), the constants (1/2,1/2,1/2) reduce to
        // (0,0,0) and match a known position there. The zero vector has to be in the list for
        // exact repeats to match.
        auto same = [&](const EquivalentPosition& known) {
            if (known.key != key) return false;
            for (const auto& v : base.centringVectors) {
                bool all = true;
                for (int c = 0; c < 3; ++c) all = all && std::fabs(Reduced(u[c] + v[c]) - known.reduced[c]) < kSame;
                if (all) return true;
            }
            return false;
        };
        const int number = static_cast<int>(j) + 1;
        const auto found = std::find_if(positions.begin(), positions.end(), same);
        if (found != positions.end()) {
            found->operations.push_back(number);
            continue;
        }
        EquivalentPosition position;
        position.key = key;
        position.reduced = u;
        position.operations = {number};
        std::array<std::string, 3> parts;
        for (int c = 0; c < 3; ++c) {
            parts[c] = terms[c];
            // A constant follows its letters with a plus, as in -x+1/2, or stands alone as 1/4.
            // Reduced has removed negative values, so no minus is needed, and a component with
            // neither part is written as 0.
            if (u[c] > 0.0f) parts[c] += (terms[c].empty() ? "" : "+") + Fraction(u[c]);
            else if (terms[c].empty()) parts[c] = "0";
        }
        position.text = "(" + parts[0] + "," + parts[1] + "," + parts[2] + ")";
        positions.push_back(std::move(position));
    }
    return positions;
}

// Compares the coefficients and ignores the constants. If several forms agree the last one wins,
// and 0 means that none does.
int FirstPositionForm(const SiteForm& site, const SymmetryBase& base)
{
    int number = 0;
    for (int k = 1; k <= kFirstPositionForms; ++k) {
        bool equal = true;
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 3; ++v) equal = equal && std::lround(base.forms[k - 1](c, v)) == site.coefficients[c][v];
        if (equal) number = k;
    }
    return number;
}

// 96 is the code just before 'a', so letters run backwards: with n = 5, w = 1 gives e and w = 5
// gives a.
char SiteLetter(int w, int n) { return static_cast<char>(96 + n + 1 - w); }

// The lines are the site line, then the code lines made by CodeLines, then one comment line for
// each position with its number, text and operations.
std::vector<std::string> SiteLines(const SiteForm& site, int formNumber, const std::vector<EquivalentPosition>& positions,
                                   int centringCount, char letter)
{
    // Positions differing by a centring vector were merged, so the full number brings them back: 4
    // positions with 2 centring vectors give 8.
    const int multiplicity = static_cast<int>(positions.size()) * centringCount;
    // Every new site gets the unrestricted constraint row.
    constexpr int kUnrestricted = 19;
    std::vector<std::string> lines;
    lines.push_back(FormatToString("(3I3,3F9.6,A,I3,A,1X,A)", multiplicity, kUnrestricted, formNumber, site.constant,
                                   "\t! ", multiplicity, std::string(1, letter),
                                   positions.empty() ? std::string() : positions.front().text));
    std::vector<int> codes;
    // Each position is represented by the first operation that produced it; the list has at least
    // one entry, as EquivalentPositions creates it with one.
    for (const auto& p : positions) codes.push_back(p.operations.front());
    for (std::string& line : CodeLines(codes)) lines.push_back(std::move(line));
    for (std::size_t k = 0; k < positions.size(); ++k) {
        std::string line = FormatToString("(1X,A,I3,1X,A,I3)", "! ", static_cast<int>(k) + 1,
                                          FixedText(positions[k].text, 23),
                                          static_cast<int>(positions[k].operations.size()));
        for (int operation : positions[k].operations) line += FormatToString("(I3)", operation);
        lines.push_back(std::move(line));
    }
    return lines;
}
