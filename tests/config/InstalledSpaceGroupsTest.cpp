// The installed space-group table Tables/spacegroups.dat, read record by record through
// ReadSpaceGroup and checked against group theory rather than against the file: the operations
// are the point group of the group's crystal class and form a group modulo lattice and centring
// translations, every Wyckoff position has as many distinct positions as its multiplicity, the
// second settings describe the same groups as the first, and a few records match International
// Tables for Crystallography, Vol. A.
#include "config/SpaceGroup.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;  // rows

// Reads each expected record of the installed table once, keeps it in a static map and copies its
// matrices and vectors into double precision for the tests. The small vector and matrix functions
// feed the members of the record type, which compare points modulo lattice and centring
// translations and build orbits. The tests then check the records against a table of crystal
// classes, against the group axioms, against their own second settings and against triplets parsed
// from text. The first test reports records that could not be read; several later ones pass over
// them, while those that look records up by key assert the status first.
struct Operation {
    // An operation takes a point x to R x + t with x as a column. Both members start at zero
    // because the triplet parser adds its terms to them.
    Mat rotation{};
    Vec translation{};
};

// Translations are written with six decimals (1/3 as 0.333333) and held as floats.
constexpr double kTolerance = 1e-5;
// A point off every symmetry element of every group: x, 2x, 3x and 4x (and so for y and z) are
// at least 5e-4 from any multiple of 1/24, so the images of a position with free parameters
// taken at this point do not coincide by accident within the tolerance.
constexpr Vec kGeneric = {0.1173, 0.2719, 0.4061};

const std::string kTables = std::string(HVZP_SOURCE_DIR) + "/Tables/";

// Groups with two origin choices (setting 2 = origin choice 2, at a centre of symmetry) and the
// rhombohedral groups (setting 1 hexagonal axes, setting 2 rhombohedral axes).
const std::vector<int> kTwoOrigins = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                      133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
const std::vector<int> kRhombohedral = {146, 148, 155, 160, 161, 166, 167};

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// --- Small exact-enough geometry ------------------------------------------------------------------

Vec Apply(const Mat& m, const Vec& v)
{
    Vec r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += m[i][k] * v[k];
    return r;
}

// The product applies b first and then a: Apply(Multiply(a, b), v) equals Apply(a, Apply(b, v)).
// The closure test and the change of axes depend on this order.
Mat Multiply(const Mat& a, const Mat& b)
{
    Mat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// Besides its use in the metric test, this is how the code walks over the columns of a matrix,
// since a Mat holds rows.
Mat Transpose(const Mat& m)
{
    Mat t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Subtract(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The triple product of the rows: +1 for a proper rotation, -1 for an operation that changes
// handedness.
double Determinant(const Mat& m) { return Dot(Cross(m[0], m[1]), m[2]); }

// A tolerance of 0 asks for exact equality, which suits matrices of small whole numbers. The
// default leaves room for products that involve thirds.
bool SameMatrix(const Mat& a, const Mat& b, double tolerance = 1e-6)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::abs(a[i][j] - b[i][j]) > tolerance) return false;
    return true;
}

// Each component is measured from its nearest integer, so values just below and just above a whole
// number both pass. Three times 0.333333 is 0.999999, which is 1e-6 from 1 and counts as whole;
// 0.5 does not.
bool IsLatticeVector(const Vec& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::abs(x - std::round(x)) < kTolerance; });
}

// Points a whole number of cells apart are the same: -1/4 and 3/4 differ by -1.
bool SameModuloLattice(const Vec& a, const Vec& b) { return IsLatticeVector(Subtract(a, b)); }

Mat FromMatrix3(const Matrix3& m)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m(i, j);
    return r;
}

Vec FromFloats(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

const Mat kIdentity = {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}};

// --- The records as the reader gives them -----------------------------------------------------------

struct Record {
    int number = 0;
    int setting = 0;
    int status = -1;  // -1: the read stopped the program
    std::string screen;
    SpaceGroup group;
    // Double-precision copies of the vectors and operations in the group, in the same order. The
    // order matters, because a Wyckoff operation code is a 1-based index into the operations.
    std::vector<Vec> centrings;
    std::vector<Operation> operations;

    std::string Name() const { return std::to_string(number) + ":" + std::to_string(setting); }

    // Adding the centring vector to one side is enough, as the vectors form a group and so hold
    // the negative of each modulo the lattice. With F centring, (0,1/2,1/2) equals (0,0,0): adding
    // (0,1/2,1/2) gives (0,1,1), a lattice vector.
    bool SameModuloCentring(const Vec& a, const Vec& b) const
    {
        return std::any_of(centrings.begin(), centrings.end(),
                           [&](const Vec& c) { return SameModuloLattice(Add(a, c), b); });
    }

    Mat PositionMatrix(int site) const { return FromMatrix3(group.wyckoffPositions[site].positionMatrix); }
    // The position is M p + d. For x,2x,1/4 the first column of M is (1,2,0) and d is (0,0,1/4),
    // so x = 0.1173 gives (0.1173, 0.2346, 0.25), whatever the other two parameters are.
    Vec FirstPosition(int site, const Vec& parameters) const
    {
        return Add(Apply(PositionMatrix(site), parameters), FromFloats(group.wyckoffPositions[site].constantPart));
    }

    // The distinct images of a point under all operations and centring vectors.
    std::vector<Vec> Orbit(const Vec& point) const
    {
        // An image is kept only if no earlier one equals it modulo the lattice, so the size of the
        // list is the multiplicity in the cell. For the origin in group 225 the 48 operations and
        // 4 centring vectors give 192 candidates, of which 4 remain. Images are not moved into the
        // unit cell, so they must be compared modulo the lattice.
        std::vector<Vec> images;
        for (const Operation& op : operations)
            for (const Vec& c : centrings) {
                const Vec image = Add(Add(Apply(op.rotation, point), op.translation), c);
                if (std::none_of(images.begin(), images.end(),
                                 [&](const Vec& v) { return SameModuloLattice(v, image); }))
                    images.push_back(image);
            }
        return images;
    }

    // Is the point one of the positions of Wyckoff position `site` for some value of its free
    // parameters? Some operation (with a centring vector) must carry it into M p + d + lattice,
    // that is r = R q + t + c - d must be a lattice vector plus a combination of the columns of M.
    bool OnSite(int site, const Vec& point) const
    {
        // The non-zero columns of M span the directions in which the position can move; their
        // number tells a point, a line, a plane or all of space apart.
        std::vector<Vec> free;
        for (const Vec& column : Transpose(PositionMatrix(site)))
            if (std::any_of(column.begin(), column.end(), [](double x) { return x != 0; })) free.push_back(column);
        // A plane: with N the primitive integer normal, N . r must be an integer.
        Vec normal{};
        if (free.size() == 2) {
            // For x,2x,z the columns are (1,2,0) and (0,0,1) and the normal is (2,-1,0), so the
            // test asks whether 2 r0 - r1 is whole. Dividing by the common factor is essential: a
            // normal left as (2,0,0) would accept r0 = 1/2, which lies on no lattice plane of the
            // set.
            normal = Cross(free[0], free[1]);
            const int g = std::gcd(std::gcd(std::lround(normal[0]), std::lround(normal[1])), std::lround(normal[2]));
            for (double& x : normal) x /= g;
        }
        const Vec d = FromFloats(group.wyckoffPositions[site].constantPart);
        auto inSet = [&](const Vec& r) {
            // Three non-zero columns reach every point. A single one matches no case and goes on
            // to the line search below.
            switch (free.size()) {
            case 0: return IsLatticeVector(r);
            case 2: return std::abs(Dot(normal, r) - std::round(Dot(normal, r))) < kTolerance;
            case 3: return true;
            }
            // A line along the integer vector b (entries at most 2): with r reduced into the unit
            // cell, r - n = l b with 0 <= l < 1 for a lattice vector n within -2..2.
            const Vec reduced = {r[0] - std::floor(r[0]), r[1] - std::floor(r[1]), r[2] - std::floor(r[2])};
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j)
                    for (int k = -2; k <= 2; ++k) {
                        // The cross product vanishes when the difference is parallel to b. With b
                        // = (1,2,0) and reduced r = (0.75,0.5,0), n = (0,-1,0) leaves (0.75,1.5,0)
                        // = 0.75 b, so the point is on the line. Without the search over n this
                        // point would be missed.
                        const Vec off = Cross(Subtract(reduced, Vec{double(i), double(j), double(k)}), free[0]);
                        if (std::abs(off[0]) + std::abs(off[1]) + std::abs(off[2]) < kTolerance) return true;
                    }
            return false;
        };
        // The point may lie on another member of the orbit than the first position, so its images
        // are tried one after another until one falls in the set.
        for (const Operation& op : operations)
            for (const Vec& c : centrings)
                if (inSet(Subtract(Add(Add(Apply(op.rotation, point), op.translation), c), d))) return true;
        return false;
    }

    // Counts the columns of M that are not zero: 0 for a fixed point, 1 for x,2x,1/4 and 2 for
    // 0,y,z. A letter that occurs in several components still counts once.
    int FreeParameters(int site) const
    {
        const Mat m = PositionMatrix(site);
        const Mat t = Transpose(m);
        int count = 0;
        for (const Vec& column : t) count += std::any_of(column.begin(), column.end(), [](double x) { return x != 0; });
        return count;
    }
};

// Gives 230 first settings, 24 second origins and 7 rhombohedral settings, 261 keys in all, the
// same sum that the first test expects of the file's record lines.
std::vector<std::pair<int, int>> ExpectedKeys()
{
    std::vector<std::pair<int, int>> keys;
    for (int n = 1; n <= 230; ++n) keys.emplace_back(n, 1);
    for (int n : kTwoOrigins) keys.emplace_back(n, 2);
    for (int n : kRhombohedral) keys.emplace_back(n, 2);
    return keys;
}

// Points HVZP_TABLES at the installed tables (the value ends with the separator, as the reader
// appends the file name directly) and puts the old value back afterwards.
class InstalledTablesDirectory {
public:
    InstalledTablesDirectory()
    {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned. The flag keeps a variable that was set but empty apart from one that
        // was not set, so that the destructor restores the right state.
        if (const char* old = std::getenv("HVZP_TABLES")) old_ = old, hadOld_ = true;
        setenv("HVZP_TABLES", kTables.c_str(), 1);
    }
    ~InstalledTablesDirectory()
    {
        if (hadOld_) setenv("HVZP_TABLES", old_.c_str(), 1);
        else unsetenv("HVZP_TABLES");
    }
    // A copy would restore the environment a second time, possibly after a later change.
    InstalledTablesDirectory(const InstalledTablesDirectory&) = delete;
    InstalledTablesDirectory& operator=(const InstalledTablesDirectory&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

Record ReadRecord(int number, int setting)
{
    // Both guards live until the function returns, so the environment and the console are put back
    // however the read ends.
    InstalledTablesDirectory tables;
    ConsoleCapture console;
    Record record;
    record.number = number;
    record.setting = setting;
    // The status is assigned only if the reader returns. If it ends the program instead,
    // ProgramEndStatus gives control back here and the status keeps its initial -1.
    ProgramEndStatus([&] { record.status = ReadSpaceGroup(number, setting, record.group); });
    record.screen = console.Screen();
    // This copies whatever the reader left in the group, also after a failed read, so callers look
    // at the status before they use the vectors or operations.
    for (const auto& c : record.group.centringVectors) record.centrings.push_back(FromFloats(c));
    for (int k = 0; k < record.group.operationCount(); ++k)
        record.operations.push_back(
            {FromMatrix3(record.group.operationMatrices[k]), FromFloats(record.group.operationTranslations[k])});
    return record;
}

// Every record of the table, read once for all the tests.
const std::map<std::pair<int, int>, Record>& Records()
{
    // The lambda runs at the first call and the map stays unchanged until the program ends.
    // References and pointers to its records, such as those ReadRecords returns, therefore remain
    // valid in all the tests.
    static const std::map<std::pair<int, int>, Record> records = [] {
        std::map<std::pair<int, int>, Record> all;
        for (const auto& [number, setting] : ExpectedKeys()) all[{number, setting}] = ReadRecord(number, setting);
        return all;
    }();
    return records;
}

// The records that were read; a record that could not be read is reported by the first test.
std::vector<const Record*> ReadRecords()
{
    std::vector<const Record*> read;
    for (const auto& [key, record] : Records())
        if (record.status == 0) read.push_back(&record);
    return read;
}

// --- Crystal classes --------------------------------------------------------------------------------

// Element kinds of a point group: 1, 2, 3, 4, 6, -1, m, -3, -4, -6, told apart by determinant and
// trace of the rotation (both independent of the basis).
int ElementKind(const Mat& r)
{
    // The result is an index into the kinds array of the class table: 0 to 4 for determinant +1, 5
    // to 9 for determinant -1, and -1 for no crystallographic operation. The threefold rotation
    // -y,x-y,z has diagonal 0, -1, 1, so its trace is 0 and its kind 2, although its hexagonal
    // axes are not orthogonal. The mirror x,y,-z has determinant -1 and trace 1, kind 6.
    const double det = Determinant(r);
    const int trace = static_cast<int>(std::lround(r[0][0] + r[1][1] + r[2][2]));
    if (std::abs(det - 1) < 1e-6) {
        switch (trace) {
        case 3: return 0;
        case -1: return 1;
        case 0: return 2;
        case 1: return 3;
        case 2: return 4;
        }
    } else if (std::abs(det + 1) < 1e-6) {
        switch (trace) {
        case -3: return 5;
        case 1: return 6;
        case 0: return 7;
        case -1: return 8;
        case -2: return 9;
        }
    }
    return -1;
}

struct CrystalClass {
    int last;  // the highest space-group number of the class
    const char* symbol;
    int order;
    // How many elements of the kinds 1, 2, 3, 4, 6, -1, m, -3, -4, -6.
    std::array<int, 10> kinds;
};

// Rows must stay in ascending order of their last number, since the lookup takes the first that
// fits. In each row the ten counts add up to the order, for example 1 + 3 + 2 + 1 + 3 + 2 = 12 for
// -3m.
const CrystalClass kClasses[] = {
    {1, "1", 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, "-1", 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {5, "2", 2, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {9, "m", 2, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {15, "2/m", 4, {1, 1, 0, 0, 0, 1, 1, 0, 0, 0}},
    {24, "222", 4, {1, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    {46, "mm2", 4, {1, 1, 0, 0, 0, 0, 2, 0, 0, 0}},
    {74, "mmm", 8, {1, 3, 0, 0, 0, 1, 3, 0, 0, 0}},
    {80, "4", 4, {1, 1, 0, 2, 0, 0, 0, 0, 0, 0}},
    {82, "-4", 4, {1, 1, 0, 0, 0, 0, 0, 0, 2, 0}},
    {88, "4/m", 8, {1, 1, 0, 2, 0, 1, 1, 0, 2, 0}},
    {98, "422", 8, {1, 5, 0, 2, 0, 0, 0, 0, 0, 0}},
    {110, "4mm", 8, {1, 1, 0, 2, 0, 0, 4, 0, 0, 0}},
    {122, "-42m", 8, {1, 3, 0, 0, 0, 0, 2, 0, 2, 0}},
    {142, "4/mmm", 16, {1, 5, 0, 2, 0, 1, 5, 0, 2, 0}},
    {146, "3", 3, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {148, "-3", 6, {1, 0, 2, 0, 0, 1, 0, 2, 0, 0}},
    {155, "32", 6, {1, 3, 2, 0, 0, 0, 0, 0, 0, 0}},
    {161, "3m", 6, {1, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
    {167, "-3m", 12, {1, 3, 2, 0, 0, 1, 3, 2, 0, 0}},
    {173, "6", 6, {1, 1, 2, 0, 2, 0, 0, 0, 0, 0}},
    {174, "-6", 6, {1, 0, 2, 0, 0, 0, 1, 0, 0, 2}},
    {176, "6/m", 12, {1, 1, 2, 0, 2, 1, 1, 2, 0, 2}},
    {182, "622", 12, {1, 7, 2, 0, 2, 0, 0, 0, 0, 0}},
    {186, "6mm", 12, {1, 1, 2, 0, 2, 0, 6, 0, 0, 0}},
    {190, "-6m2", 12, {1, 3, 2, 0, 0, 0, 4, 0, 0, 2}},
    {194, "6/mmm", 24, {1, 7, 2, 0, 2, 1, 7, 2, 0, 2}},
    {199, "23", 12, {1, 3, 8, 0, 0, 0, 0, 0, 0, 0}},
    {206, "m-3", 24, {1, 3, 8, 0, 0, 1, 3, 8, 0, 0}},
    {214, "432", 24, {1, 9, 8, 6, 0, 0, 0, 0, 0, 0}},
    {220, "-43m", 24, {1, 3, 8, 0, 0, 0, 6, 0, 6, 0}},
    {230, "m-3m", 48, {1, 9, 8, 6, 0, 1, 9, 8, 6, 0}},
};

// Number 166 is above 161 and not above 167, so it gets class -3m. The number must be at most 230:
// beyond that the search ends past the table and there is nothing to refer to.
const CrystalClass& ClassOf(int number)
{
    return *std::find_if(std::begin(kClasses), std::end(kClasses),
                         [&](const CrystalClass& c) { return number <= c.last; });
}

// A metric of the lattice family in the standard axes (monoclinic unique axis b, tetragonal and
// hexagonal axis c): the rotations of the record must all be isometries of it.
Mat FamilyMetric(int number, int setting)
{
    // The axes get different lengths and angles wherever the family allows it, so that a rotation
    // belonging only to a higher symmetry fails. With diagonal 1, 2, 3 a fourfold rotation about c
    // would exchange 1 and 2 and not keep the metric.
    if (number <= 2) return {Vec{1.0, 0.2, 0.3}, Vec{0.2, 2.0, 0.4}, Vec{0.3, 0.4, 3.0}};
    if (number <= 15) return {Vec{1.0, 0.0, 0.3}, Vec{0.0, 2.0, 0.0}, Vec{0.3, 0.0, 3.0}};
    if (number <= 74) return {Vec{1, 0, 0}, Vec{0, 2, 0}, Vec{0, 0, 3}};
    if (number <= 142) return {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 2}};
    if (number <= 194) {
        // Rhombohedral axes have equal lengths and equal angles, so the threefold rotation z,x,y
        // keeps this metric. In setting 1 the same groups use the hexagonal metric below, whose
        // -0.5 is the cosine of 120 degrees.
        if (setting == 2 && Contains(kRhombohedral, number))
            return {Vec{1.0, 0.3, 0.3}, Vec{0.3, 1.0, 0.3}, Vec{0.3, 0.3, 1.0}};
        return {Vec{1.0, -0.5, 0.0}, Vec{-0.5, 1.0, 0.0}, Vec{0.0, 0.0, 2.0}};
    }
    return kIdentity;
}

// --- Coordinate triplets as International Tables writes them ----------------------------------------

// "x+1/4,-y,z", "-x+y,y,1/2", "2x,x,z": the matrix and the translation.
Operation Triplet(const std::string& text)
{
    Operation op;
    int row = 0;
    std::size_t i = 0;
    // The loop goes one step beyond the last character so that the end of the text closes the
    // third component just as a comma closes the others. A complete triplet therefore leaves row
    // at 3.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == ',') {
            ++row, ++i;
            continue;
        }
        // Stops before a fourth component could index past the three rows.
        if (row > 2) {
            ADD_FAILURE() << "more than three components in " << text;
            break;
        }
        double sign = 1;
        // A term without a sign counts as positive, and one without digits has the value 1, so
        // "-y" adds -1 to the y column.
        if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
        double value = 1;
        bool number = false;
        if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            std::size_t used = 0;
            value = std::stoi(text.substr(i), &used);
            i += used;
            number = true;
            if (i < text.size() && text[i] == '/') {
                // In "1/2" the first stoi reads 1 and stops at the slash; the second reads 2 and
                // the value becomes 0.5. The extra 1 in the step skips the slash.
                value /= std::stoi(text.substr(i + 1), &used);
                i += used + 1;
            }
        }
        // A letter after the number makes it a coefficient: "2x" puts 2 in column 0. A number
        // alone is a translation. Terms are added, so "-x+y" fills two columns of one row and
        // "x+1/4" fills a column and the translation.
        if (i < text.size() && text[i] >= 'x' && text[i] <= 'z') op.rotation[row][text[i++] - 'x'] += sign * value;
        else if (number) op.translation[row] += sign * value;
        else ADD_FAILURE() << "bad triplet " << text;
    }
    EXPECT_EQ(row, 3) << text;  // three components
    return op;
}

// The record lists an operation without its centred copies, so the translation may differ by a
// centring vector as well as by a lattice vector. The rotation has to agree by itself.
bool HasOperation(const Record& record, const Operation& wanted)
{
    return std::any_of(record.operations.begin(), record.operations.end(), [&](const Operation& op) {
        return SameMatrix(op.rotation, wanted.rotation) &&
               record.SameModuloCentring(op.translation, wanted.translation);
    });
}

// Looks for -x,-y,-z with no translation left, which means that the origin itself is a centre of
// symmetry. An inversion such as -x+1/4,-y+1/4,-z+1/4 in a group with F centring has its centre
// elsewhere and does not count.
bool HasPureInversion(const Record& record)
{
    Mat minus{};
    for (int i = 0; i < 3; ++i) minus[i][i] = -1;
    return HasOperation(record, {minus, Vec{0, 0, 0}});
}

// ================================================================================================

TEST(InstalledSpaceGroups, HoldsTheStandardSettingsAndTheSecondOriginAndRhombohedralSettings)
{
    for (const auto& [key, record] : Records()) {
        ASSERT_EQ(record.status, 0) << record.Name() << " not read:\n" << record.screen;
        EXPECT_EQ(record.group.number, key.first);
        EXPECT_EQ(record.group.setting, key.second);
        EXPECT_EQ(record.screen, " Reading symmetry data from " + kTables + "spacegroups.dat\n") << record.Name();
    }
    // No other records: every record line of the file is one of these.
    int recordLines = 0;
    // The comparison yields 0 or 1, so the sum is the number of lines that begin with "spg".
    for (const std::string& line : SplitLines(ReadWholeFile(kTables + "spacegroups.dat")))
        recordLines += line.compare(0, 3, "spg") == 0;
    EXPECT_EQ(recordLines, 230 + 24 + 7);
    // Settings and a number outside the table. The reader has to return status 1 for them; a
    // status of -1 would mean that it ended the program.
    const std::vector<std::pair<int, int>> absent = {{225, 2}, {14, 2}, {1, 2}, {227, 3}, {231, 1}};
    for (const auto& [number, setting] : absent)
        EXPECT_EQ(ReadRecord(number, setting).status, 1) << number << ":" << setting;
}

TEST(InstalledSpaceGroups, OperationsAreThePointGroupOfTheCrystalClass)
{
    for (const Record* record : ReadRecords()) {
        SCOPED_TRACE(record->Name());
        const CrystalClass& crystalClass = ClassOf(record->number);
        EXPECT_EQ(record->group.operationCount(), crystalClass.order) << "class " << crystalClass.symbol;

        // Each rotation may occur once only. A second operation with the same rotation would be a
        // translated copy, which belongs among the centring vectors. The comparison is exact, with
        // tolerance 0.
        std::vector<Mat> distinct;
        for (const Operation& op : record->operations)
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const Mat& m) { return SameMatrix(m, op.rotation, 0); }))
                distinct.push_back(op.rotation);
        EXPECT_EQ(static_cast<int>(distinct.size()), record->group.operationCount()) << "repeated rotations";

        std::array<int, 10> kinds{};
        bool integral = true;
        for (const Mat& m : distinct) {
            for (const Vec& row : m)
                for (double x : row) integral = integral && x == std::round(x);
            const int kind = ElementKind(m);
            if (kind >= 0) ++kinds[kind];
            else ADD_FAILURE() << "a rotation that is no crystallographic point operation";
        }
        EXPECT_TRUE(integral);
        EXPECT_EQ(kinds, crystalClass.kinds) << "class " << crystalClass.symbol;

        // A rotation R keeps lengths and angles in these axes when the transpose of R times g
        // times R is g again. This catches matrices of the right kind that are written for other
        // axes, which determinant and trace cannot show.
        const Mat g = FamilyMetric(record->number, record->setting);
        for (const Mat& m : distinct)
            EXPECT_TRUE(SameMatrix(Multiply(Multiply(Transpose(m), g), m), g)) << "not an isometry of the lattice";
    }
}

TEST(InstalledSpaceGroups, OperationsFormAGroupModuloLatticeTranslations)
{
    for (const Record* record : ReadRecords()) {
        SCOPED_TRACE(record->Name());
        const auto& ops = record->operations;
        ASSERT_FALSE(ops.empty());
        EXPECT_TRUE(HasOperation(*record, {kIdentity, Vec{0, 0, 0}})) << "no identity";

        ASSERT_FALSE(record->centrings.empty());
        EXPECT_TRUE(IsLatticeVector(record->centrings[0]));
        // Exactly one match is required: none means that the sum is not in the list, two that a
        // vector is repeated. With F centring, (0,1/2,1/2) + (1/2,0,1/2) = (1/2,1/2,1), which is
        // (1/2,1/2,0) modulo the lattice.
        for (const Vec& a : record->centrings)
            for (const Vec& b : record->centrings)
                EXPECT_EQ(std::count_if(record->centrings.begin(), record->centrings.end(),
                                        [&](const Vec& c) { return SameModuloLattice(Add(a, b), c); }),
                          1)
                    << "the centring vectors do not form a group";
        // Without this property the product of two operations would depend on which centred copies
        // were multiplied, and the closure test below would have no clear meaning.
        for (const Operation& op : ops)
            for (const Vec& c : record->centrings) {
                const Vec image = Apply(op.rotation, c);
                EXPECT_TRUE(std::any_of(record->centrings.begin(), record->centrings.end(),
                                        [&](const Vec& d) { return SameModuloLattice(image, d); }))
                    << "a rotation does not map the centring onto itself";
            }

        // Failures are counted and reported once per record, since 48 operations already give 2304
        // products.
        int missing = 0;
        for (const Operation& a : ops)
            for (const Operation& b : ops) {
                // Applying b and then a gives Ra (Rb x + tb) + ta, hence the rotation Ra Rb and
                // the translation Ra tb + ta. Inverses need no test of their own, because a finite
                // set of operations closed under the product contains them.
                const Operation product{Multiply(a.rotation, b.rotation),
                                        Add(Apply(a.rotation, b.translation), a.translation)};
                missing += !HasOperation(*record, product);
            }
        EXPECT_EQ(missing, 0) << "products of two operations that are not operations of the record";
    }
}

TEST(InstalledSpaceGroups, GeneralPositionHasOperationsTimesCentringVectorsPositions)
{
    for (const Record* record : ReadRecords()) {
        SCOPED_TRACE(record->Name());
        ASSERT_GT(record->group.wyckoffCount(), 0);
        // The general position comes first in the record. No operation except the identity leaves
        // its points in place, so its multiplicity is the full product, 48 x 4 = 192 for group
        // 225.
        const WyckoffPosition& general = record->group.wyckoffPositions[0];
        EXPECT_EQ(general.multiplicity, record->group.operationCount() * record->group.centringCount());
        EXPECT_TRUE(SameMatrix(record->PositionMatrix(0), kIdentity)) << "the first position is not x,y,z";
        EXPECT_TRUE(IsLatticeVector(FromFloats(general.constantPart)));
    }
}

TEST(InstalledSpaceGroups, EveryWyckoffMultiplicityIsTheNumberOfDistinctPositions)
{
    for (const Record* record : ReadRecords()) {
        const SpaceGroup& group = record->group;
        int previous = 0;
        // The record runs from the general position down to "a", so the loop goes backwards to
        // meet the letters in alphabetical order.
        for (int site = group.wyckoffCount() - 1; site >= 0; --site) {
            const WyckoffPosition& position = group.wyckoffPositions[site];
            SCOPED_TRACE(record->Name() + " position " + std::to_string(position.multiplicity) +
                         char('a' + (group.wyckoffCount() - 1 - site) % 26));
            // From "a" upwards the multiplicities do not decrease.
            EXPECT_GE(position.multiplicity, previous);
            previous = position.multiplicity;

            // Free parameters take the generic values, so that the position does not fall by
            // chance on a more special one and lose images.
            const Vec first = record->FirstPosition(site, kGeneric);
            const std::vector<Vec> orbit = record->Orbit(first);
            EXPECT_EQ(static_cast<int>(orbit.size()), position.multiplicity);

            // The codes with the centring vectors give each of those positions once.
            std::vector<int> hits(orbit.size(), 0);
            int outside = 0;
            for (int code : position.operationCodes) {
                // The codes are 1-based. Both assertions come before the lookup, as a code outside
                // the range would index past the operations.
                ASSERT_GE(code, 1);
                ASSERT_LE(code, group.operationCount());
                const Operation& op = record->operations[code - 1];
                for (const Vec& c : record->centrings) {
                    const Vec image = Add(Add(Apply(op.rotation, first), op.translation), c);
                    const auto at = std::find_if(orbit.begin(), orbit.end(),
                                                 [&](const Vec& v) { return SameModuloLattice(v, image); });
                    if (at == orbit.end()) ++outside;
                    else ++hits[at - orbit.begin()];
                }
            }
            EXPECT_EQ(outside, 0);
            // One hit each means that the number of codes times the number of centring vectors
            // equals the multiplicity. A position 4a with F centring thus has a single code, and a
            // repeated code would show as a count of 2.
            EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }))
                << "the operation codes do not give every position once";
        }
    }
}

// Setting 2 of a group is setting 1 in other coordinates: for the rhombohedral groups the
// obverse rhombohedral axes, x_R = Q x_H with Q rows (1,0,1), (-1,1,1), (0,-1,1); for the groups
// with two origin choices the origin moved by a shift s (multiples of 1/8), x2 = x1 - s, which
// keeps every Wyckoff letter. Origin choice 2 is at a centre of symmetry, origin choice 1 is not.
TEST(InstalledSpaceGroups, SecondSettingsAreTheFirstInOtherCoordinates)
{
    const auto& records = Records();
    for (int number : kRhombohedral) {
        const Record& hexagonal = records.at({number, 1});
        const Record& rhombohedral = records.at({number, 2});
        SCOPED_TRACE(std::to_string(number) + " rhombohedral axes");
        ASSERT_EQ(hexagonal.status, 0);
        ASSERT_EQ(rhombohedral.status, 0);
        // The hexagonal cell holds three lattice points and the rhombohedral cell one, which is
        // also why the multiplicities below differ by a factor of 3.
        EXPECT_EQ(hexagonal.group.centringCount(), 3);
        EXPECT_EQ(rhombohedral.group.centringCount(), 1);
        const Mat q = {Vec{1, 0, 1}, Vec{-1, 1, 1}, Vec{0, -1, 1}};
        const Mat qInverse = {Vec{2.0 / 3, -1.0 / 3, -1.0 / 3}, Vec{1.0 / 3, 1.0 / 3, -2.0 / 3},
                              Vec{1.0 / 3, 1.0 / 3, 1.0 / 3}};
        ASSERT_TRUE(SameMatrix(Multiply(q, qInverse), kIdentity));
        // Centring vectors of the hexagonal cell become plain lattice vectors in the other axes: Q
        // takes (2/3,1/3,1/3) to (1,0,0).
        for (const Vec& c : hexagonal.centrings) EXPECT_TRUE(IsLatticeVector(Apply(q, c)));
        ASSERT_EQ(hexagonal.operations.size(), rhombohedral.operations.size());
        // With x_R = Q x_H, an operation R, t becomes Q R Q^-1, Q t. Equal numbers of operations
        // together with this one-way search show that the two sets agree.
        for (const Operation& op : hexagonal.operations)
            EXPECT_TRUE(HasOperation(rhombohedral,
                                     {Multiply(Multiply(q, op.rotation), qInverse), Apply(q, op.translation)}));
        ASSERT_EQ(hexagonal.group.wyckoffCount(), rhombohedral.group.wyckoffCount());
        for (int site = 0; site < hexagonal.group.wyckoffCount(); ++site) {
            EXPECT_EQ(hexagonal.group.wyckoffPositions[site].multiplicity,
                      3 * rhombohedral.group.wyckoffPositions[site].multiplicity)
                << "position " << site + 1;
            // Positions are paired by index, so both settings must list the letters in the same
            // order. The transformed point need not be the first position of the other setting,
            // only one of its images.
            EXPECT_EQ(hexagonal.FreeParameters(site), rhombohedral.FreeParameters(site)) << "position " << site + 1;
            EXPECT_TRUE(rhombohedral.OnSite(site, Apply(q, hexagonal.FirstPosition(site, kGeneric))))
                << "position " << site + 1;
        }
    }

    for (int number : kTwoOrigins) {
        const Record& first = records.at({number, 1});
        const Record& second = records.at({number, 2});
        SCOPED_TRACE(std::to_string(number) + " origin choices");
        ASSERT_EQ(first.status, 0);
        ASSERT_EQ(second.status, 0);
        EXPECT_FALSE(HasPureInversion(first));
        EXPECT_TRUE(HasPureInversion(second));
        ASSERT_EQ(first.group.centringCount(), second.group.centringCount());
        ASSERT_EQ(first.operations.size(), second.operations.size());
        ASSERT_EQ(first.group.wyckoffCount(), second.group.wyckoffCount());
        for (int site = 0; site < first.group.wyckoffCount(); ++site)
            EXPECT_EQ(first.group.wyckoffPositions[site].multiplicity,
                      second.group.wyckoffPositions[site].multiplicity);

        bool found = false;
        // The shift number is read as three base-8 digits, each counting eighths along one axis:
        // 73 = 1 + 8 + 64 stands for (1/8,1/8,1/8). The 512 values cover every such shift in one
        // cell.
        for (int shift = 0; shift < 512 && !found; ++shift) {
            const Vec s = {(shift % 8) / 8.0, (shift / 8 % 8) / 8.0, (shift / 64) / 8.0};
            const bool operationsMatch =
                std::all_of(first.operations.begin(), first.operations.end(), [&](const Operation& op) {
                    // Putting x1 = x2 + s into R x1 + t and subtracting s gives the translation t
                    // + R s - s. For -x+1/4,-y+1/4,-z+1/4 and s = (1/8,1/8,1/8) each component is
                    // 1/4 - 1/8 - 1/8 = 0, the pure inversion.
                    return HasOperation(second,
                                        {op.rotation, Subtract(Add(op.translation, Apply(op.rotation, s)), s)});
                });
            // Matching operations do not settle the shift. Another shift may keep all operations
            // and yet exchange two positions, as a move by (1/2,1/2,1/2) exchanges 8a and 8b in
            // group 227, so the search goes on until the letters match too.
            if (!operationsMatch) continue;
            bool lettersMatch = true;
            for (int site = 0; site < first.group.wyckoffCount() && lettersMatch; ++site)
                lettersMatch = first.FreeParameters(site) == second.FreeParameters(site) &&
                               second.OnSite(site, Subtract(first.FirstPosition(site, kGeneric), s));
            found = lettersMatch;
        }
        EXPECT_TRUE(found) << "no origin shift carries the operations and Wyckoff positions of origin choice 1 "
                              "onto those of origin choice 2";
    }
}

// --- Records checked by hand against International Tables --------------------------------------------

struct HandRecord {
    int number;
    int setting;
    std::vector<std::string> centrings;
    int operations;
    // Enough operations to generate the group (with the count and the closure of the group test).
    std::vector<std::string> generators;
    // All Wyckoff positions from "a" on: multiplicity and letter, and the first position.
    std::vector<std::pair<std::string, std::string>> sites;
};

// The lists below copy these vectors during start-up, so the definitions have to stay above them.
const std::vector<std::string> kF = {"0,0,0", "0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"};
const std::vector<std::string> kRhombohedralCentring = {"0,0,0", "2/3,1/3,1/3", "1/3,2/3,2/3"};

// Groups 166 and 227 appear in both settings, so the two kinds of second setting are also checked
// by hand and not only against their first settings.
const std::vector<HandRecord> kHandRecords = {
    {225, 1, kF, 48, {"x,y,z", "-x,-y,z", "-x,y,-z", "z,x,y", "y,x,-z", "-x,-y,-z"},
     {{"4a", "0,0,0"}, {"4b", "1/2,1/2,1/2"}, {"8c", "1/4,1/4,1/4"}, {"24d", "0,1/4,1/4"}, {"24e", "x,0,0"},
      {"32f", "x,x,x"}, {"48g", "x,1/4,1/4"}, {"48h", "0,y,y"}, {"48i", "1/2,y,y"}, {"96j", "0,y,z"},
      {"96k", "x,x,z"}, {"192l", "x,y,z"}}},
    {14, 1, {"0,0,0"}, 4, {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"},
     {{"2a", "0,0,0"}, {"2b", "1/2,0,0"}, {"2c", "0,0,1/2"}, {"2d", "1/2,0,1/2"}, {"4e", "x,y,z"}}},
    {166, 1, kRhombohedralCentring, 12,
     {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-x,-y,-z", "-x+y,y,z"},
     {{"3a", "0,0,0"}, {"3b", "0,0,1/2"}, {"6c", "0,0,z"}, {"9d", "1/2,0,1/2"}, {"9e", "1/2,0,0"},
      {"18f", "x,0,0"}, {"18g", "x,0,1/2"}, {"18h", "x,-x,z"}, {"36i", "x,y,z"}}},
    {166, 2, {"0,0,0"}, 12, {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-y,-z", "y,x,z"},
     {{"1a", "0,0,0"}, {"1b", "1/2,1/2,1/2"}, {"2c", "x,x,x"}, {"3d", "1/2,0,0"}, {"3e", "0,1/2,1/2"},
      {"6f", "x,-x,0"}, {"6g", "x,-x,1/2"}, {"6h", "x,x,z"}, {"12i", "x,y,z"}}},
    {227, 1, kF, 48,
     {"x,y,z", "-x,-y+1/2,z+1/2", "z,x,y", "y+3/4,x+1/4,-z+3/4", "-x+1/4,-y+1/4,-z+1/4"},
     {{"8a", "0,0,0"}, {"8b", "1/2,1/2,1/2"}, {"16c", "1/8,1/8,1/8"}, {"16d", "5/8,5/8,5/8"}, {"32e", "x,x,x"},
      {"48f", "x,0,0"}, {"96g", "x,x,z"}, {"96h", "1/8,y,-y+1/4"}, {"192i", "x,y,z"}}},
    {227, 2, kF, 48, {"x,y,z", "-x+3/4,-y+1/4,z+1/2", "z,x,y", "y+3/4,x+1/4,-z+1/2", "-x,-y,-z"},
     {{"8a", "1/8,1/8,1/8"}, {"8b", "3/8,3/8,3/8"}, {"16c", "0,0,0"}, {"16d", "1/2,1/2,1/2"}, {"32e", "x,x,x"},
      {"48f", "x,1/8,1/8"}, {"96g", "x,x,z"}, {"96h", "0,y,-y"}, {"192i", "x,y,z"}}},
    {194, 1, {"0,0,0"}, 24, {"x,y,z", "-y,x-y,z", "-x,-y,z+1/2", "y,x,-z", "-x,-y,-z"},
     {{"2a", "0,0,0"}, {"2b", "0,0,1/4"}, {"2c", "1/3,2/3,1/4"}, {"2d", "1/3,2/3,3/4"}, {"4e", "0,0,z"},
      {"4f", "1/3,2/3,z"}, {"6g", "1/2,0,0"}, {"6h", "x,2x,1/4"}, {"12i", "x,0,0"}, {"12j", "x,y,1/4"},
      {"12k", "x,2x,z"}, {"24l", "x,y,z"}}},
};

TEST(InstalledSpaceGroups, HandCheckedRecordsMatchInternationalTables)
{
    const auto& records = Records();
    for (const HandRecord& hand : kHandRecords) {
        const Record& record = records.at({hand.number, hand.setting});
        SCOPED_TRACE(record.Name());
        ASSERT_EQ(record.status, 0);

        // Equal counts come first; with them, finding each hand-written vector in the record
        // leaves no room for an extra one.
        ASSERT_EQ(record.group.centringCount(), static_cast<int>(hand.centrings.size()));
        for (const std::string& text : hand.centrings) {
            const Vec c = Triplet(text).translation;
            EXPECT_TRUE(std::any_of(record.centrings.begin(), record.centrings.end(),
                                    [&](const Vec& v) { return SameModuloLattice(v, c); }))
                << "centring vector " << text;
        }
        EXPECT_EQ(record.group.operationCount(), hand.operations);
        for (const std::string& text : hand.generators)
            EXPECT_TRUE(HasOperation(record, Triplet(text))) << "operation " << text;

        const SpaceGroup& group = record.group;
        ASSERT_EQ(group.wyckoffCount(), static_cast<int>(hand.sites.size()));
        for (std::size_t letter = 0; letter < hand.sites.size(); ++letter) {
            const auto& [label, text] = hand.sites[letter];
            // Checks the hand-written table itself: its labels must run a, b, c without a gap,
            // because the index of the position is computed from the place in the list.
            ASSERT_EQ(label.back(), static_cast<char>('a' + letter));
            // The record has the reverse order: with the 12 positions of group 225, "a" is at
            // index 11 and "l" at index 0.
            const int site = group.wyckoffCount() - 1 - static_cast<int>(letter);
            const WyckoffPosition& position = group.wyckoffPositions[site];
            const Operation expected = Triplet(text);
            // stoi stops at the letter, so "192l" gives 192.
            EXPECT_EQ(position.multiplicity, std::stoi(label)) << label;
            // The coefficients must agree exactly, so an equivalent position written in another
            // way does not pass. The constant part may differ by whole cells only, not by a
            // centring vector.
            EXPECT_TRUE(SameMatrix(record.PositionMatrix(site), expected.rotation, 0)) << label << " is not " << text;
            EXPECT_TRUE(SameModuloLattice(FromFloats(position.constantPart), expected.translation))
                << label << " is not " << text;
        }
    }
}

}  // namespace
