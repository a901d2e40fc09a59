#include "UsefulCfg/AtomFilling.h"

#include "config/PairVisitor.h"
#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The first atom (from 0) of type t (from 1) and one past its last.
std::array<int, 2> TypeRange(const AtomicConfiguration& c, int type)
{
    int first = 0;
    for (int t = 0; t + 1 < type; ++t) first += c.atomsOfType[t];
    return {first, first + c.atomsOfType[type - 1]};
}

// x + B^-1 w, each component folded into the box.
void PlaceAt(const float* x, const Matrix3& inverseBox, const std::array<float, 3>& w, std::vector<float>& out)
{
    for (int k = 0; k < 3; ++k) {
        float value = x[k];
        for (int j = 0; j < 3; ++j) value += inverseBox(k, j) * w[j];
        out.push_back(FoldAddedCoordinate(value));
    }
}

}  // namespace

float FoldAddedCoordinate(float x) { return (x > 1.0f || x < -1.0f) ? FoldReduced(x) : x; }

void AppendEmptyType(AtomicConfiguration& c)
{
    ++c.typeCount;
    if (static_cast<int>(c.atomsOfType.size()) < c.typeCount) c.atomsOfType.resize(c.typeCount, 0);
    c.atomsOfType[c.typeCount - 1] = 0;
}

void InsertAtoms(AtomicConfiguration& c, int type, std::span<const float> added)
{
    const int count = static_cast<int>(added.size() / 3);
    if (count == 0) return;
    const std::array<int, 2> range = TypeRange(c, type);
    std::vector<float> rows;
    rows.reserve(3 * static_cast<std::size_t>(c.atomCount + count));
    rows.insert(rows.end(), c.coordinates.begin(), c.coordinates.begin() + 3 * static_cast<std::ptrdiff_t>(range[1]));
    rows.insert(rows.end(), added.begin(), added.begin() + 3 * static_cast<std::ptrdiff_t>(count));
    // Each insertion moves the first atom of every later type to the end of its block, so
    // after `count` insertions a block of n atoms starts at its atom count mod n.
    int first = range[1];
    for (int t = type; t < c.typeCount; ++t) {
        const int n = c.atomsOfType[t];
        const int shift = n == 0 ? 0 : count % n;
        for (int m = 0; m < n; ++m) {
            const int from = first + (shift + m) % n;
            rows.insert(rows.end(), c.coordinates.begin() + 3 * static_cast<std::ptrdiff_t>(from),
                        c.coordinates.begin() + 3 * static_cast<std::ptrdiff_t>(from + 1));
        }
        first += n;
    }
    c.coordinates = std::move(rows);
    c.atomsOfType[type - 1] += count;
    c.atomCount += count;
}

namespace {

// The coordination counts of a box that is not a truncated octahedron from a cell list of
// the coordination atoms alone: each target meets only the coordination atoms of its own and
// the neighbouring cells, and each of those once. A cell is wider (in reduced units) than any
// coordinate difference of a pair within R can be, with room to spare for rounding, so no
// pair within R is missed; every pair is judged as the pair search's are, from the target,
// r2 < R^2 of the folded difference. False (nothing counted) when the box or the positions do
// not suit a cell list.
bool CountWithCells(const AtomicConfiguration& c, const Matrix3& metric, std::array<int, 2> targets,
                    std::array<int, 2> counted, float radius, std::vector<int>& counts)
{
    if (c.truncated) return false;
    const auto& m = metric.values;
    const double a = m[0], b = m[1], cc = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + cc * (d * h - e * g);
    if (!(det > 0) || !std::isfinite(det)) return false;
    // The largest reduced difference along each axis of a pair within R: R sqrt((G^-1)_kk).
    const double inverseDiagonal[3] = {(e * k - f * h) / det, (a * k - cc * g) / det, (a * e - b * d) / det};
    constexpr int kMaxCells = 64;
    int n[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double window = (static_cast<double>(radius) * 1.001 + 1e-6) * std::sqrt(std::max(inverseDiagonal[axis], 0.0));
        if (!std::isfinite(window)) return false;
        const double cells = std::floor(2.0 / (window * 1.01 + 1e-5));
        n[axis] = static_cast<int>(std::clamp(cells, 1.0, static_cast<double>(kMaxCells)));
    }
    const float* xyz = c.coordinates.data();
    auto cellOf = [&](const float* x, int axis) {
        // Positions are taken into -1..1 first; a position on an edge may fall in either cell.
        float w = x[axis];
        if (w < -1.0f || w >= 1.0f) w = FoldReduced(w);
        const int cell = static_cast<int>(std::floor((w + 1.0f) * 0.5f * static_cast<float>(n[axis])));
        return std::clamp(cell, 0, n[axis] - 1);
    };
    for (int i = std::min(targets[0], counted[0]); i < std::max(targets[1], counted[1]); ++i)
        for (int axis = 0; axis < 3; ++axis)
            if (!(std::fabs(xyz[3 * static_cast<std::size_t>(i) + axis]) <= 3.0f)) return false;

    const int cellCount = n[0] * n[1] * n[2];
    std::vector<int> start(static_cast<std::size_t>(cellCount) + 1, 0);
    std::vector<int> cellOfAtom(static_cast<std::size_t>(counted[1] - counted[0]));
    for (int o = counted[0]; o < counted[1]; ++o) {
        const float* x = xyz + 3 * static_cast<std::size_t>(o);
        const int cell = (cellOf(x, 0) * n[1] + cellOf(x, 1)) * n[2] + cellOf(x, 2);
        cellOfAtom[static_cast<std::size_t>(o - counted[0])] = cell;
        ++start[static_cast<std::size_t>(cell) + 1];
    }
    for (int cell = 0; cell < cellCount; ++cell) start[cell + 1] += start[cell];
    std::vector<int> members(cellOfAtom.size());
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int o = counted[0]; o < counted[1]; ++o)
            members[static_cast<std::size_t>(fill[cellOfAtom[static_cast<std::size_t>(o - counted[0])]]++)] = o;
    }
    // The neighbouring cells along an axis: the cell and one either side, or every cell of a
    // short axis, each once.
    auto around = [&](int centre, int axis, int* out) {
        if (n[axis] < 3) {
            for (int q = 0; q < n[axis]; ++q) out[q] = q;
            return n[axis];
        }
        out[0] = (centre + n[axis] - 1) % n[axis];
        out[1] = centre;
        out[2] = (centre + 1) % n[axis];
        return 3;
    };
    const float rc2 = radius * radius;
    for (int t = targets[0]; t < targets[1]; ++t) {
        const float* xt = xyz + 3 * static_cast<std::size_t>(t);
        int cx[3], cy[3], cz[3];
        const int nx = around(cellOf(xt, 0), 0, cx), ny = around(cellOf(xt, 1), 1, cy), nz = around(cellOf(xt, 2), 2, cz);
        int count = 0;
        for (int ix = 0; ix < nx; ++ix)
            for (int iy = 0; iy < ny; ++iy)
                for (int iz = 0; iz < nz; ++iz) {
                    const int cell = (cx[ix] * n[1] + cy[iy]) * n[2] + cz[iz];
                    for (int slot = start[cell]; slot < start[cell + 1]; ++slot) {
                        const int o = members[static_cast<std::size_t>(slot)];
                        if (o != t && MinimumImageSquare(metric, false, xt, xyz + 3 * static_cast<std::size_t>(o)) < rc2)
                            ++count;
                    }
                }
        counts[t] = count;
    }
    return true;
}

}  // namespace

std::vector<int> CoordinationCounts(const AtomicConfiguration& c, int target, int coordination, float radius)
{
    const int atoms = c.atomCount;
    std::vector<int> counts(static_cast<std::size_t>(atoms), 0);
    const std::array<int, 2> targets = TypeRange(c, target);
    const std::array<int, 2> counted = TypeRange(c, coordination);
    if (targets[0] == targets[1] || counted[0] == counted[1] || !(radius > 0.0f)) return counts;
    Matrix3 metric;
    MetricTensor(c.box, metric);
    if (CountWithCells(c, metric, targets, counted, radius, counts)) return counts;
    const float rc2 = radius * radius;
    const float* xyz = c.coordinates.data();
    // The pair search offers every pair within its cut-off (and some beyond); each is judged
    // here from the target, r2 < R^2 with the difference x_other - x_target, so a count never
    // depends on which of the two the search names first. The search's cut-off is a little
    // wider than R so that no pair at R to rounding is left out.
    const PairSearch search(std::span<const float>(xyz, 3 * static_cast<std::size_t>(atoms)), atoms, metric,
                            c.truncated, radius * 1.0001f + 1e-6f);
    auto judge = [&](std::vector<int>& local, int t, int other) {
        if (t < targets[0] || t >= targets[1] || other < counted[0] || other >= counted[1]) return;
        if (MinimumImageSquare(metric, c.truncated, xyz + 3 * static_cast<std::size_t>(t),
                               xyz + 3 * static_cast<std::size_t>(other)) < rc2)
            ++local[t];
    };
    // The search's own squared distance is close to the exact one: pairs clearly beyond R
    // are passed over without the exact measure. One thread: for at most 30,000 atoms the
    // search takes milliseconds, less than starting threads costs on a busy machine.
    const float reach = radius * (1.0f + 2.0f * PairSearch::relativeTolerance()) + 2.0f * search.tolerance();
    const float reach2 = reach * reach;
    const std::vector<std::vector<int>> perThread =
        search.VisitCandidates(counts, [&](std::vector<int>& local, const PairCandidate& pair) {
            if (pair.square > reach2) return;
            const int a = pair.index[pair.slotA], b = pair.index[pair.slotB];
            judge(local, a, b);
            judge(local, b, a);
        },
        1);
    for (const std::vector<int>& local : perThread)
        for (int i = targets[0]; i < targets[1]; ++i) counts[i] += local[i];
    return counts;
}

std::vector<float> CoordinationScan(const AtomicConfiguration& c, const Matrix3& inverseBox,
                                    const CoordinationRule& rule, UniformGenerator& generator)
{
    std::vector<float> added;
    if (c.atomCount == 0 || !(rule.maximum > 0.0f)) return added;
    const std::array<int, 2> targets = TypeRange(c, rule.target);
    if (targets[0] == targets[1]) return added;
    const std::vector<int> counts = CoordinationCounts(c, rule.target, rule.coordination, rule.radius);
    int placed = 0;
    for (int i = targets[0]; i < targets[1] && static_cast<float>(placed) < rule.maximum; ++i) {
        if (static_cast<float>(counts[i]) != rule.count) continue;
        const float theta = static_cast<float>(generator.Next()) * kPi;
        const float phi = static_cast<float>(generator.Next()) * 2.0f * kPi;
        const std::array<float, 3> v{rule.distance * std::sin(theta) * std::cos(phi),
                                     rule.distance * std::sin(theta) * std::sin(phi),
                                     rule.distance * std::cos(theta)};
        PlaceAt(&c.coordinates[3 * static_cast<std::size_t>(i)], inverseBox, v, added);
        ++placed;
    }
    return added;
}

std::vector<float> RandomPlaces(int count, UniformGenerator& generator)
{
    std::vector<float> places;
    places.reserve(3 * static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) places.push_back(2.0f * static_cast<float>(generator.Next()) - 1.0f);
    return places;
}

Matrix3 RotationAboutAxis(const std::array<float, 3>& n, float alpha)
{
    double q[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // q[row][column]
    if (n[0] != 0.0f || n[1] != 0.0f) {
        const double nx = n[0], ny = n[1], nz = n[2];
        const double rho = std::sqrt(nx * nx + ny * ny);
        const double columns[3][3] = {{-ny / rho, nx / rho, 0.0},
                                      {-nx * nz / rho, -ny * nz / rho, (1.0 - nz * nz) / rho},
                                      {nx, ny, nz}};
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) q[row][col] = columns[col][row];
    }
    const double ca = std::cos(static_cast<double>(alpha)), sa = std::sin(static_cast<double>(alpha));
    const double a[3][3] = {{ca, -sa, 0.0}, {sa, ca, 0.0}, {0.0, 0.0, 1.0}};
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += q[i][k] * a[k][l] * q[j][l];
            r(i, j) = static_cast<float>(sum);
        }
    return r;
}

Matrix3 RandomRotation(UniformGenerator& generator)
{
    const float alpha = static_cast<float>(generator.Next()) * kTwoPi;
    const float phi = static_cast<float>(generator.Next()) * kTwoPi;
    const float theta = std::acos(2.0f * static_cast<float>(generator.Next()) - 1.0f);
    return RotationAboutAxis({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)}, alpha);
}

std::vector<float> AddVectors(const AtomicConfiguration& c, const Matrix3& inverseBox, int target,
                              std::span<const float> vectors, UniformGenerator* generator)
{
    std::vector<float> added;
    const std::array<int, 2> targets = TypeRange(c, target);
    const std::size_t m = vectors.size() / 3;
    added.reserve(3 * m * static_cast<std::size_t>(targets[1] - targets[0]));
    for (int i = targets[0]; i < targets[1]; ++i) {
        Matrix3 rotation;
        rotation(0, 0) = rotation(1, 1) = rotation(2, 2) = 1.0f;
        if (generator) rotation = RandomRotation(*generator);
        for (std::size_t v = 0; v < m; ++v) {
            std::array<float, 3> w{};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) w[k] += rotation(k, j) * vectors[3 * v + j];
            PlaceAt(&c.coordinates[3 * static_cast<std::size_t>(i)], inverseBox, w, added);
        }
    }
    return added;
}

std::vector<double> GaussianValues(int n, double msd)
{
    if (n < 1 || !(msd > 0.0)) return {};
    const double sigma = std::sqrt(msd);
    const double dx = sigma * 0.25066283 / n;
    const long steps = static_cast<long>(sigma * 5.0 / dx);
    // c exp(-x^2 / 2 sigma^2) is the expected number of atoms in a step of width dx at x.
    const double weight = n / (sigma * 2.5066283 / dx);
    auto gauss = [&](long l) {
        const double r = static_cast<double>(l) * dx / sigma;
        return std::exp(-0.5 * r * r);
    };
    long start = 1;
    int k = 0;
    double acc = 0.0;
    if (n % 2 == 1) {
        // The central value 0 takes the first half atom of the walk.
        long l = 1;
        for (; l <= steps; ++l) {
            acc += weight * gauss(l);
            if (acc >= 0.5) break;
        }
        start = l <= steps ? l + 1 : steps + 1;
        acc -= 0.5;
        k = 1;
    }
    std::vector<double> values;
    double s0 = 0.0, s2 = 0.0, squares = 0.0;
    for (long l = start; l <= steps; ++l) {
        const double x = static_cast<double>(l) * dx;
        const double w = gauss(l);
        s0 += w;
        s2 += w * x * x;
        acc += weight * w;
        if (acc > 1.0) {
            acc -= 1.0;
            values.push_back(std::sqrt(s2 / s0));
            squares += s2 / s0;
            k += 2;
            s0 = s2 = 0.0;
        }
    }
    // The walk's weights add up to about n/2 - 0.05 atoms on the positive side, so it ends
    // with k = n - 2 for every n above 1 and never passes n. A type of one atom is full
    // (k = n) before the last pair, and a walk that fell short would leave atoms without a
    // value: neither gives a usable list.
    if (k + 2 != n) return {};
    const double last = (n * msd - 2.0 * squares) * 0.5;
    if (!(last >= 0.0)) return {};
    values.push_back(std::sqrt(last));
    const std::size_t pairs = values.size();
    for (std::size_t p = 0; p < pairs; ++p) values.push_back(-values[p]);
    if (n % 2 == 1) values.push_back(0.0);
    return values;
}

void DealDisplacements(std::span<float> coordinates, int first, int last, std::span<const double> values,
                       const Matrix3& inverseBox, UniformGenerator& generator)
{
    const int m = static_cast<int>(values.size());
    std::vector<char> used(3 * static_cast<std::size_t>(m), 0);
    for (int i = first; i <= last; ++i) {
        float* x = &coordinates[3 * static_cast<std::size_t>(i - 1)];
        for (int axis = 0; axis < 3; ++axis) {
            char* flags = &used[static_cast<std::size_t>(axis) * m];
            int pick = generator.Index(m);
            while (flags[pick - 1]) pick = generator.Index(m);
            flags[pick - 1] = 1;
            for (int k = 0; k < 3; ++k) x[k] += static_cast<float>(values[pick - 1] * inverseBox(k, axis));
        }
        for (int k = 0; k < 3; ++k) {
            if (x[k] > 1.0f) x[k] -= 2.0f;
            if (x[k] < -1.0f) x[k] += 2.0f;
        }
    }
}

Matrix3 InverseBoxOrStop(const AtomicConfiguration& configuration, const std::string& which)
{
    Matrix3 inverseBox;
    float determinant = 0;
    InvertMatrix3(configuration.box, inverseBox, determinant);
    if (!(determinant != 0.0f) || !std::isfinite(determinant))
        ErrorStop("The box vectors of the " + which + " do not span a volume");
    return inverseBox;
}
