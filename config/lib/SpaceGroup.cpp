/*
 * Reads a space group's operations and Wyckoff positions from a symmetry table, places a site from
 * its letter and coordinates, and computes the matrices and box of a transformed cell.
 * ReadSpaceGroup must fill the group before ParseWyckoffSite can use it. SymmetryCode and
 * CartesianCode need no group: they work on integer cell matrices, which a code either replaces or
 * leaves as the caller passed them.
 */
#include "config/SpaceGroup.h"

#include "config/TableReader.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

// These counts are the layout of the table file: the reader takes exactly this many items from
// each section, so they must change together with the file.
constexpr int kCentringTypes = 7;
constexpr int kPositionMatrices = 26;
constexpr int kRotations = 72;
constexpr int kHexagonalRotationsFrom = 49;


// Only words the message; the comparison is the caller's. InRange(9, 1, 7) gives "9 (allowed: 1 to
// 7)".
std::string InRange(int value, int low, int high)
{
    return std::to_string(value) + " (allowed: " + std::to_string(low) + " to " + std::to_string(high) + ")";
}

}  // namespace

// With the logical name undefined or blank the result is the bare file name, so the table is
// looked for in the working directory.
std::string SpaceGroupTablePath()
{
    std::string directory;
    bool defined = false;
    GetLogical("HVZP_TABLES", directory, defined);
    // The logical names a folder: a value without a final separator gets one.
    std::string folder = defined ? std::string(Trimmed(directory)) : std::string();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + "spacegroups.dat";
}

// Returns 0 when the record is found, 1 when the table cannot be opened or has no such number and
// setting. The constraint tables are read straight into group before the search, so they are
// replaced even when the record is missing; the rest of group changes only on success.
int ReadSpaceGroup(int number, int setting, SpaceGroup& group)
{
    const std::string name = SpaceGroupTablePath();
    WriteFree(kScreenUnit, "Reading symmetry data from " + name);

    const int unit = FreeUnit();
    if (OpenRead(unit, name, ".dat") != 0) return 1;
    const TableReader table(unit, name);

    // The shared tables are read anew at every call, so nothing outlives the call.
    std::array<std::vector<std::array<float, 3>>, kCentringTypes> centring;
    // The sections have no index, so they must be read in the order in which they stand in the
    // file, including those this group does not need.
    table.SkipHeader("the centring vectors");
    for (int type = 1; type <= kCentringTypes; ++type) {
        int count = 0;
        table.Read(Numbered("the vector count of centring type", type), count);
        table.Check(count >= 1 && count <= kMaxCentringVectors,
                    Numbered("centring type", type) + " has " + InRange(count, 1, kMaxCentringVectors) + " vectors");
        centring[type - 1].resize(count);
        for (int k = 1; k <= count; ++k)
            table.Read(Numbered(Numbered("centring type", type) + ", vector", k), centring[type - 1][k - 1]);
    }

    std::array<Matrix3, kPositionMatrices> positionMatrices{};
    table.SkipHeader("the position matrices");
    for (int k = 1; k <= kPositionMatrices; ++k)
        table.ReadMatrix(Numbered("position matrix", k), positionMatrices[k - 1]);

    std::array<Matrix3, kRotations> rotations{};
    table.SkipHeader("the non-hexagonal rotation matrices");
    // Both rotation sets share one numbering, 1 to 48 here and 49 to 72 below, so a rotation
    // number in a record picks its matrix directly: 49 is rotations[48].
    for (int k = 1; k < kHexagonalRotationsFrom; ++k)
        table.ReadMatrix(Numbered("rotation matrix", k), rotations[k - 1]);
    table.SkipHeader("the hexagonal rotation matrices");
    for (int k = kHexagonalRotationsFrom; k <= kRotations; ++k)
        table.ReadMatrix(Numbered("rotation matrix", k), rotations[k - 1]);

    auto readTable = [&](const std::string& title, auto& rows) {
        table.SkipHeader(title);
        for (int k = 1; k <= kConstraintRows; ++k) table.Read(Numbered(title + ", line", k), rows[k - 1]);
    };
    readTable("the reciprocal displacement constraint codes", group.reciprocalConstraintCodes);
    readTable("the direct displacement constraint codes", group.directConstraintCodes);
    readTable("the reciprocal displacement constraint relations", group.reciprocalConstraintRelations);
    readTable("the direct displacement constraint relations", group.directConstraintRelations);

    std::string line;
    for (;;) {
        const int status = ReadLine(unit, line);
        // Reaching the end means that the group is not tabulated, which is an ordinary result and
        // not a damaged table.
        if (status == kEndOfFile) {
            CloseUnit(unit);
            return 1;
        }
        if (status != 0) table.Fail("cannot read a line");
        // The record head has fixed columns: "spg", four for the number, two for the setting. "spg
        // 225 1" is number 225, setting 1.
        const std::string head = line.substr(0, 9);
        if (head.compare(0, 3, "spg") != 0) continue;
        int recordNumber = 0, recordSetting = 0;
        if (ReadFormattedFromString(head, "(3X,I4,I2)", recordNumber, recordSetting) != 0)
            table.Fail("record line \"" + std::string(Trimmed(line)) + "\": " + LastReadError());
        if (recordNumber == number && recordSetting == setting) break;
    }

    const std::string record = "space group " + std::to_string(number) + " setting " + std::to_string(setting);
    int centringType = 0, operationCount = 0, wyckoffCount = 0;
    table.Read(record + ", count line", centringType, operationCount, wyckoffCount);
    table.Check(centringType >= 1 && centringType <= kCentringTypes,
                record + ": centring type " + InRange(centringType, 1, kCentringTypes));
    table.Check(operationCount >= 0 && operationCount <= kMaxOperations,
                record + ": operation count " + InRange(operationCount, 0, kMaxOperations));
    table.Check(wyckoffCount >= 0 && wyckoffCount <= kMaxWyckoffPositions,
                record + ": Wyckoff position count " + InRange(wyckoffCount, 0, kMaxWyckoffPositions));

    SpaceGroup found;
    found.number = number;
    found.setting = setting;
    found.centringVectors = centring[centringType - 1];
    // The record names rotations by number. The matrix is copied, since the shared tables vanish
    // when the call ends.
    for (int k = 1; k <= operationCount; ++k) {
        int rotation = 0;
        std::array<float, 3> translation{};
        const std::string item = Numbered(record + ", operation", k);
        table.Read(item, rotation, translation);
        table.Check(rotation >= 1 && rotation <= kRotations, item + ": rotation " + InRange(rotation, 1, kRotations));
        found.operationMatrices.push_back(rotations[rotation - 1]);
        found.operationTranslations.push_back(translation);
    }
    for (int k = 1; k <= wyckoffCount; ++k) {
        WyckoffPosition position;
        int matrixIndex = 0;
        const std::string item = Numbered(record + ", Wyckoff position", k);
        table.Read(item, position.multiplicity, position.constraintRow, matrixIndex, position.constantPart);
        table.Check(position.constraintRow >= 1 && position.constraintRow <= kConstraintRows,
                    item + ": constraint code " + InRange(position.constraintRow, 1, kConstraintRows));
        // Form 0 marks a site that none of the tabulated forms fits: no free parameters.
        table.Check(matrixIndex >= 0 && matrixIndex <= kPositionMatrices,
                    item + ": position matrix " + InRange(matrixIndex, 0, kPositionMatrices));
        if (matrixIndex > 0) position.positionMatrix = positionMatrices[matrixIndex - 1];
        // Codes are listed once per set of centring copies: multiplicity 192 with a centring count
        // of 4 gives 48 codes. A negative multiplicity gives none.
        const int codeCount = std::max(position.multiplicity / found.centringCount(), 0);
        table.Check(codeCount <= kMaxCodesPerPosition,
                    item + ": " + std::to_string(codeCount) + " operation codes (at most " +
                        std::to_string(kMaxCodesPerPosition) + ")");
        position.operationCodes.resize(codeCount);
        table.Read(item + ", operation codes", position.operationCodes);
        // Codes are numbers from 1 of the operations just read, so the limit is this record's
        // count, not kMaxOperations.
        for (int code : position.operationCodes)
            table.Check(code >= 1 && code <= operationCount,
                        item + ": operation code " + InRange(code, 1, operationCount));
        found.wyckoffPositions.push_back(std::move(position));
    }
    CloseUnit(unit);

    // The assignment below replaces the whole group, so the constraint tables read into it earlier
    // must first be carried over.
    found.reciprocalConstraintCodes = group.reciprocalConstraintCodes;
    found.directConstraintCodes = group.directConstraintCodes;
    found.reciprocalConstraintRelations = group.reciprocalConstraintRelations;
    found.directConstraintRelations = group.directConstraintRelations;
    group = std::move(found);
    return 0;
}

// The label is a site word followed by three coordinates. Only the end of the word is examined, so
// "8c" is the same site as "c". The index returned counts from 1.
void ParseWyckoffSite(std::string_view label, const SpaceGroup& group, int& index, std::array<float, 3>& position)
{
    const std::size_t start = label.find_first_not_of(' ');
    if (start == std::string_view::npos) ErrorStop("No Wyckoff site given");
    std::size_t end = label.find(' ', start);
    if (end == std::string_view::npos) end = label.size();
    const std::string_view word = label.substr(start, end - start);

    // Positions are stored from the last letter back to a: with n = 5, "a" is position 5 and "e"
    // is position 1. Beyond 26 positions the letters go on with "aa": with n = 27, "a" is 27, "z"
    // is 2 and "aa" is 27 - 26 - 0 = 1. The two-letter form is recognised only when n exceeds 26.
    const int n = group.wyckoffCount();
    const char letter = word.back();
    const int distance = static_cast<unsigned char>(letter) - 'a';
    const bool continued = n > 26 && word.size() >= 2 && word[word.size() - 2] == 'a';
    const int found = continued ? n - 26 - distance : n - distance;
    // A letter outside 'a'..'z' gives an index out of range too.
    if (letter < 'a' || letter > 'z' || found < 1 || found > n)
        ErrorStop("Wyckoff site " + std::string(word) + " is not a position of space group " +
                  std::to_string(group.number));

    float p[3] = {0.0f, 0.0f, 0.0f};
    if (ReadFreeFromString(label.substr(end), p[0], p[1], p[2]) != 0)
        ErrorStop("Wyckoff site " + std::string(word) + ": three coordinates expected after the label");

    index = found;
    const WyckoffPosition& site = group.wyckoffPositions[found - 1];
    // The coordinates typed act as free parameters. One whose matrix column is zero has no effect
    // on the site, but all three must still be given.
    for (int j = 0; j < 3; ++j)
        position[j] = site.positionMatrix(j, 0) * p[0] + site.positionMatrix(j, 1) * p[1] +
                      site.positionMatrix(j, 2) * p[2] + site.constantPart[j];
}

namespace {

// The nine numbers are taken row by row through the element access, so the literals do not depend
// on how the matrix stores its values.
IntegerMatrix3 IntegerRows(const std::array<int, 9>& rows)
{
    IntegerMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = rows[3 * r + c];
    return m;
}

// The sums are added onto c, which relies on a new matrix starting at zero.
IntegerMatrix3 Product(const IntegerMatrix3& a, const IntegerMatrix3& b)
{
    IntegerMatrix3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

// Column k of s multiplied by count k.
IntegerMatrix3 ScaledColumns(const IntegerMatrix3& s, const std::array<int, 3>& counts)
{
    IntegerMatrix3 t = s;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) t(i, k) *= counts[k];
    return t;
}

// The edge vectors of a cell of edge lengths l, with cosines c and sines s of the angles
// alpha, beta, gamma (each between the other two edges): edge p along x, edge q in the xy
// plane at the angle between them, edge r completing the right-handed set; with swapYZ the y
// and z components change places.
std::array<std::array<float, 3>, 3> PlacedEdges(int p, int q, int r, bool swapYZ, const std::array<float, 3>& l,
                                                const std::array<float, 3>& c, const std::array<float, 3>& s)
{
    // The angle p lies between edges q and r, so their unit vectors must satisfy c[q] * c[r] + u *
    // s[r] = c[p]; u is the y part of edge r. With three right angles it is 0. The angle r must
    // not be 0 or 180 degrees, as s[r] divides.
    const float u = (c[p] - c[q] * c[r]) / s[r];
    std::array<std::array<float, 3>, 3> v{};
    v[p] = {l[p], 0.0f, 0.0f};
    v[q] = {l[q] * c[r], l[q] * s[r], 0.0f};
    // The z part is what remains of the unit length, 1 - c[q]^2 - u^2. Angles that cannot form a
    // cell make it negative, and the root is then not a number.
    v[r] = {l[r] * c[q], l[r] * u, l[r] * std::sqrt(s[q] * s[q] - u * u)};
    // The swap goes with the edge orders of codes 4 to 6, which are odd permutations: without it
    // a, b, c would come out left-handed.
    if (swapYZ)
        for (auto& edge : v) std::swap(edge[1], edge[2]);
    return v;
}

}  // namespace

// Code 0 keeps s and scaleOut as passed and multiplies the columns of s by counts; m and scale are
// then unused. Any other code replaces both, combines s with m and ignores counts. The inverse is
// returned as integers: scaledInverse divided by determinant is the inverse of t / scaleOut. A
// zero determinant is passed back as it is.
void SymmetryCode(int code, const std::array<int, 3>& counts, const IntegerMatrix3& m, int scale, IntegerMatrix3& s,
                  int& scaleOut, IntegerMatrix3& scaledInverse, int& determinant)
{
    // The determinants of these matrices are 1, 2, 2, 2, 2, 4 and 3; multiplied by that of m they
    // give the determinant returned.
    static const std::array<int, 9> kRows[7] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},   {1, 0, 0, 0, 1, 1, 0, -1, 1},  {1, 0, -1, 0, 1, 0, 1, 0, 1},
        {1, 1, 0, -1, 1, 0, 0, 0, 1},  {0, 1, 1, 1, 0, 1, 1, 1, 0},   {-1, 1, 1, 1, -1, 1, 1, 1, -1},
        {-1, 1, 1, 0, -1, 1, 1, 0, 1},
    };
    // The sign of the code plays no part here, and 8 selects the same identity matrix as 1.
    const int selector = std::abs(code);
    if (selector > 8) ErrorStop("Symmetry code not defined");

    IntegerMatrix3 t;
    if (code != 0) {
        s = IntegerRows(kRows[selector == 8 ? 0 : selector - 1]);
        scaleOut = scale;
        t = Product(s, m);
    } else {
        t = ScaledColumns(s, counts);
    }
    IntegerMatrix3 adjugate;
    AdjugateMatrix3(t, adjugate, determinant);
    for (int k = 0; k < 9; ++k) scaledInverse.values[k] = scaleOut * adjugate.values[k];
}

// A code of 0 or less works on the s, denominator and cartesianCode passed in, so the caller must
// have set them. A positive code starts afresh with the identity, denominator 1 and a cell
// multiplied by counts.
void CartesianCode(int code, const std::array<int, 3>& counts, const std::array<float, 3>& lengths,
                   const std::array<float, 3>& anglesDegrees, IntegerMatrix3& s, int& denominator, int& cartesianCode,
                   IntegerMatrix3& t, std::array<float, 3>& newLengths, std::array<float, 3>& newAnglesDegrees,
                   Matrix3& box)
{
    constexpr float kRadian = 0.017453292f;
    const float a = lengths[0], b = lengths[1], c = lengths[2];
    // The metric tensor holds the dot products of the edges, each pair using the angle between
    // them: a = b = 2 with gamma = 120 degrees gives g(0, 1) = -2.
    Matrix3 g;
    g(0, 0) = a * a;
    g(1, 1) = b * b;
    g(2, 2) = c * c;
    g(0, 1) = g(1, 0) = a * b * std::cos(anglesDegrees[2] * kRadian);
    g(1, 2) = g(2, 1) = b * c * std::cos(anglesDegrees[0] * kRadian);
    g(0, 2) = g(2, 0) = c * a * std::cos(anglesDegrees[1] * kRadian);

    if (code <= 0) {
        t = ScaledColumns(s, counts);
    } else {
        s = IntegerRows({1, 0, 0, 0, 1, 0, 0, 0, 1});
        t = IntegerRows({counts[0], 0, 0, 0, counts[1], 0, 0, 0, counts[2]});
        denominator = 1;
    }

    // G' = transpose(T) G T.
    Matrix3 tg, gNew;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) tg(i, j) += static_cast<float>(t(k, i)) * g(k, j);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) gNew(i, j) += tg(i, k) * static_cast<float>(t(k, j));

    const float d = static_cast<float>(denominator);
    // The columns of t are the new edges times the denominator, so lengths are divided by d: a
    // cubic edge of 4 with a column (2, 0, 0) gives sqrt(64) = 8, or 4 when d is 2.
    for (int i = 0; i < 3; ++i) newLengths[i] = std::sqrt(gNew(i, i)) / d;
    const float la = newLengths[0], lb = newLengths[1], lc = newLengths[2];
    // The lengths already include 1 / d, but the dot product from gNew does not yet, hence the
    // further division by d * d.
    const float ca = gNew(1, 2) / (lb * lc) / (d * d);
    const float cb = gNew(2, 0) / (lc * la) / (d * d);
    const float cg = gNew(0, 1) / (la * lb) / (d * d);
    const float sa = std::sqrt(1.0f - ca * ca), sb = std::sqrt(1.0f - cb * cb), sg = std::sqrt(1.0f - cg * cg);

    // Any other code leaves cartesianCode as the caller set it, which is why the range is checked
    // only after this choice.
    if (code >= 1 && code <= 6) cartesianCode = 1;
    else if (code == 7 || code == 8) cartesianCode = 4;

    // Codes 1 to 3 put a, b or c along x and the next edge (cyclically) in the xy plane; codes
    // 4 to 6 put the same edge along x and the one before it (cyclically) in the xz plane.
    constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    if (cartesianCode < 1 || cartesianCode > 6) ErrorStop("Cartesian code not defined");
    const int* order = kOrders[cartesianCode - 1];
    // PlacedEdges files each vector under its own edge, not in the order of placing, so these are
    // a, b and c whatever the order was.
    const auto [va, vb, vc] =
        PlacedEdges(order[0], order[1], order[2], cartesianCode >= 4, {la, lb, lc}, {ca, cb, cg}, {sa, sb, sg});
    // The columns of box are half edges: an edge of 10 along x gives 5, so a full edge spans two
    // units of the box's coordinates.
    for (int i = 0; i < 3; ++i) {
        box(i, 0) = 0.5f * va[i];
        box(i, 1) = 0.5f * vb[i];
        box(i, 2) = 0.5f * vc[i];
    }
    newAnglesDegrees = {std::acos(ca) / kRadian, std::acos(cb) / kRadian, std::acos(cg) / kRadian};
}
