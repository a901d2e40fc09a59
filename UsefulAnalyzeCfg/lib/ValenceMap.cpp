/*
 * Computes the bond valence sum of a test ion at each point of a three-dimensional grid and turns
 * the sums into a map or a count of points close to a target. MapValences handles one
 * configuration, adding to the caller's grid and state arrays; once the last configuration is in,
 * FinishMap turns the totals into averages. Atoms reach the running sum, PointSum, by cell lists
 * taken from the shared neighbour grid, or, when setup.images is set, by a loop over periodic
 * images. EvaluatePointPlain gives a point's sum without the neighbour grid.
 */
#include "config/Threads.h"
#include "UsefulAnalyzeCfg/ValenceMap.h"

#include "config/NeighbourGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#ifdef _OPENMP
#include <omp.h>
#endif

// With the cutoff equal to the inscribed radius the nearest image is still enough, because atoms
// are accepted only strictly below the cutoff.
bool NeedsImages(float largestDistance, float inscribedRadius) { return largestDistance > inscribedRadius; }

// How many box translations to try along each axis so that no image within largestDistance is
// missed. The box period is 2 in reduced coordinates, hence the division by 2 in the span.
std::array<int, 3> ImageReach(const Matrix3& metric, float largestDistance)
{
    auto g = [&](int i, int j) { return static_cast<double>(metric(i, j)); };
    const double determinant = g(0, 0) * (g(1, 1) * g(2, 2) - g(1, 2) * g(2, 1)) -
                               g(0, 1) * (g(1, 0) * g(2, 2) - g(1, 2) * g(2, 0)) +
                               g(0, 2) * (g(1, 0) * g(2, 1) - g(1, 1) * g(2, 0));
    std::array<int, 3> reach{};
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        const double face = g(a, a) * g(b, b) - g(a, b) * g(a, b);  // |b_a x b_b|^2
        // The spacing of lattice planes one reduced unit apart: volume over the area of the
        // opposite face, both taken from the metric. A degenerate metric gives 0 here instead of a
        // division by zero or the root of a negative number.
        const double height = determinant > 0 && face > 0 ? std::sqrt(determinant / face) : 0.0;
        // The added 2 leaves room for a separation component of up to 1 and the body shift of 1 in
        // AddImages. With a distance of 10 and a height of 4 the span is (2.5 + 2) / 2 = 2.25 and
        // the reach 3.
        const double span = height > 0 ? (largestDistance / height + 2.0) / 2.0 : 1e9;
        // The limit is tested before the cast, since a huge span would not fit an int.
        reach[k] = span < 1e6 ? static_cast<int>(std::floor(span)) + 1 : 1000000;
    }
    return reach;
}

namespace {

// The atoms of one bonding type cell by cell, in the order of the neighbour grid's lists.
struct TypeCells {
    // Atoms of cell c run from start[c] up to, not including, start[c + 1]. Cells holding 2, 0 and
    // 3 atoms give 0, 2, 2, 5.
    std::vector<int> start;  // per cell, into `atoms`; one more entry at the end
    std::vector<int> atoms;  // particle numbers from 1
};

// Picks out the particles numbered lowest to highest, both included. Keeping the order within each
// cell matters: floating-point sums depend on the order of addition.
TypeCells CellsOfType(const NeighbourGrid& grid, int lowest, int highest)
{
    TypeCells cells;
    const int count = grid.cellsPerEdge * grid.cellsPerEdge * grid.cellsPerEdge;
    cells.start.reserve(static_cast<std::size_t>(count) + 1);
    for (int cell = 0; cell < count; ++cell) {
        cells.start.push_back(static_cast<int>(cells.atoms.size()));
        // Each cell owns a fixed row of cellCapacity slots, of which only the first
        // cellCount[cell] are in use.
        const int* slots = grid.cellList.data() + static_cast<std::size_t>(cell) * grid.cellCapacity;
        for (int s = 0; s < grid.cellCount[cell]; ++s)
            if (slots[s] >= lowest && slots[s] <= highest) cells.atoms.push_back(slots[s]);
    }
    cells.start.push_back(static_cast<int>(cells.atoms.size()));
    return cells;
}

// A reduced coordinate as the neighbour grid files it: a value beyond [-1, 1] by its periodic
// image.
float Folded(float x) { return x >= -1.0f && x <= 1.0f ? x : x - 2.0f * std::floor((x + 1.0f) / 2.0f); }

// Adds the bonds one at a time and knows when the point is settled.
struct PointSum {
    // Held by reference, so the setup must outlive the sum.
    const ValenceMapSetup& setup;
    PointValence result;

    // False when the evaluation of the point stops (volume mode, the sum past V0 + tol).
    bool Add(const BondLaw& bond, int position, float r)
    {
        // Sum and coordination are both updated before the stop test, so the bond that ends the
        // evaluation is included in the result.
        result.sum += BondValence(bond, r);
        if (position == setup.coordinationPosition && r <= setup.coordinationRadius) ++result.coordination;
        // Stopping here relies on later bonds not lowering the sum. A map needs the full sum, so
        // it never stops early.
        if (setup.volumeMode() && result.sum - setup.target >= setup.tolerance) {
            result.stoppedEarly = true;
            return false;
        }
        return true;
    }
};

// Particle numbers start at 1: particle 3 begins at element 6.
const float* Row(std::span<const float> positions, int particle)
{
    return positions.data() + 3 * static_cast<std::size_t>(particle - 1);
}

// Every image of atom j within rmax of the ion; false when the point is settled.
bool AddImages(PointSum& sum, const BondLaw& bond, int position, std::span<const float> positions, int j,
               const float* ion, float squaredCutoff)
{
    const ValenceMapSetup& s = sum.setup;
    std::array<float, 3> d;
    // Only the separation d is wanted here; the returned square is dropped because the loops below
    // measure each image afresh.
    MinimumImageSquare(s.metric, s.truncated, ion, Row(positions, j), d);
    const std::array<int, 3>& reach = s.imageReach;
    // The second pass shifts all three components by 1, which reaches the body-centred images of
    // the truncated octahedron. A reach of 1 on each axis means 27 images, or 54 when truncated.
    for (int body = 0; body <= (s.truncated ? 1 : 0); ++body)
        for (int a = -reach[0]; a <= reach[0]; ++a)
            for (int b = -reach[1]; b <= reach[1]; ++b)
                for (int c = -reach[2]; c <= reach[2]; ++c) {
                    const std::array<float, 3> image{d[0] + static_cast<float>(2 * a + body),
                                                     d[1] + static_cast<float>(2 * b + body),
                                                     d[2] + static_cast<float>(2 * c + body)};
                    const float r2 = MetricSquare(s.metric, image);
                    if (r2 < squaredCutoff && !sum.Add(bond, position, std::sqrt(r2))) return false;
                }
    return true;
}

// The atoms of one type in the cells of the grid's search window about the ion, in the
// order of the grid's own search: cells with x outermost, each axis from its low end, then
// (truncated octahedron) the window about the image cell across the hexagonal faces.
template <class Visit>
bool VisitWindow(const NeighbourGrid& grid, const TypeCells& cells, const float* ion, bool truncated, float cutoff,
                 Visit&& visit)
{
    const int n = grid.cellsPerEdge;
    auto visitCell = [&](int cx, int cy, int cz) {
        const int cell = grid.CellIndex(cx, cy, cz);
        for (int k = cells.start[cell]; k < cells.start[cell + 1]; ++k)
            if (!visit(cells.atoms[k])) return false;
        return true;
    };
    // The ion may lie outside the box, so it is folded back before its cell is looked up.
    const float x[3] = {Folded(ion[0]), Folded(ion[1]), Folded(ion[2])};
    const std::array<int, 3> centre{CellOfCoordinate(x[0], n), CellOfCoordinate(x[1], n), CellOfCoordinate(x[2], n)};
    auto imageCell = [&] {
        return std::array<int, 3>{FaceImageCell(x[0], n), FaceImageCell(x[1], n), FaceImageCell(x[2], n)};
    };
    return VisitSearchCells(n, grid.cellWidth, cutoff, centre, truncated, imageCell, visitCell);
}

// Bonds are taken in setup order, and `cells` runs parallel to setup.bonds, not to the atom types.
// It is empty when images are used, so only the other branch may index it.
PointValence EvaluatePoint(const NeighbourGrid& grid, const std::vector<TypeCells>& cells,
                           std::span<const float> positions, std::span<const int> ends, const ValenceMapSetup& setup,
                           const float* ion)
{
    PointSum sum{setup, {}};
    const float squaredCutoff = setup.largestDistance * setup.largestDistance;
    const float cutoff = std::sqrt(squaredCutoff);
    for (std::size_t k = 0; k < setup.bonds.size(); ++k) {
        const BondLaw& bond = setup.bonds[k];
        const int position = static_cast<int>(k) + 1;
        bool going = true;
        if (setup.images) {
            // `ends` holds the last particle number of each type: with ends 4 and 10, type 2
            // covers 5 to 10. Type 1 has no predecessor to read.
            const int lowest = bond.type > 1 ? ends[bond.type - 2] + 1 : 1;
            for (int j = lowest; j <= ends[bond.type - 1] && going; ++j)
                going = AddImages(sum, bond, position, positions, j, ion, squaredCutoff);
        } else {
            going = VisitWindow(grid, cells[k], ion, setup.truncated, cutoff, [&](int j) {
                const float r2 = MinimumImageSquare(setup.metric, setup.truncated, ion, Row(positions, j));
                // True means carry on, so an atom at or beyond the cutoff is passed over without
                // ending the search.
                return !(r2 < squaredCutoff) || sum.Add(bond, position, std::sqrt(r2));
            });
        }
        if (!going) break;
    }
    return sum.result;
}


}  // namespace

// Visits the atoms in particle order, not cell order, so without images the sum can differ from
// EvaluatePoint's in its last digits.
PointValence EvaluatePointPlain(std::span<const float> positions, std::span<const int> ends,
                                const ValenceMapSetup& setup, const std::array<float, 3>& ion)
{
    PointSum sum{setup, {}};
    const float squaredCutoff = setup.largestDistance * setup.largestDistance;
    for (std::size_t k = 0; k < setup.bonds.size(); ++k) {
        const BondLaw& bond = setup.bonds[k];
        const int position = static_cast<int>(k) + 1;
        const int lowest = bond.type > 1 ? ends[bond.type - 2] + 1 : 1;
        bool going = true;
        for (int j = lowest; j <= ends[bond.type - 1] && going; ++j) {
            if (setup.images) {
                going = AddImages(sum, bond, position, positions, j, ion.data(), squaredCutoff);
            } else {
                const float r2 = MinimumImageSquare(setup.metric, setup.truncated, ion.data(), Row(positions, j));
                if (r2 < squaredCutoff) going = sum.Add(bond, position, std::sqrt(r2));
            }
        }
        if (!going) break;
    }
    return sum.result;
}

// The shared neighbour grid must already hold these positions, as it is only read here. For a map,
// `state` must start as Met and both arrays carry over from one configuration to the next; in
// volume mode neither is touched.
std::int64_t MapValences(std::span<const float> positions, std::span<const int> ends, const ValenceMapSetup& setup,
                         std::vector<float>& grid, std::vector<PointState>& state, int threads)
{
    const NeighbourGrid& neighbours = SharedNeighbourGrid();
    std::vector<TypeCells> cells;
    if (!setup.images)
        for (const BondLaw& bond : setup.bonds)
            cells.push_back(CellsOfType(neighbours, bond.type > 1 ? ends[bond.type - 2] + 1 : 1, ends[bond.type - 1]));
    const int n2 = setup.points[1], n3 = setup.points[2];
    const std::int64_t total = static_cast<std::int64_t>(setup.points[0]) * n2 * n3;
    const bool map = !setup.volumeMode();
    std::int64_t within = 0;
    // Each point is written by one thread only and the count is an integer: the result does
    // not depend on the number of threads.
#pragma omp parallel for schedule(dynamic, 256) num_threads(ThreadCount(threads)) reduction(+ : within)
    for (std::int64_t p = 0; p < total; ++p) {
        // The third index runs fastest: with n2 = 4 and n3 = 5, p = 47 gives 2, 1, 2.
        const int i1 = static_cast<int>(p / (static_cast<std::int64_t>(n2) * n3));
        const int i2 = static_cast<int>((p / n3) % n2), i3 = static_cast<int>(p % n3);
        const std::array<float, 3> ion = setup.Position(i1, i2, i3);
        const PointValence point = EvaluatePoint(neighbours, cells, positions, ends, setup, ion.data());
        if (point.coordination >= setup.coordinationMinimum) {
            if (std::fabs(point.sum - setup.target) <= setup.tolerance) ++within;
            if (map) {
                if (!std::isfinite(point.sum)) {
                    // Only Met may become Unbounded, so a failure in an earlier configuration is
                    // kept.
                    if (state[p] == PointState::Met) state[p] = PointState::Unbounded;
                } else {
                    grid[p] += point.sum;
                }
            }
        } else if (map) {
            // One configuration with too low a coordination fails the point for good; whatever its
            // grid entry has gathered is replaced in FinishMap.
            state[p] = PointState::Failed;
        }
    }
    return within;
}

// Works on copies, leaving the caller's totals and states unchanged. `floor` may be null.
std::vector<float> FinishMap(const std::vector<float>& grid, const std::vector<PointState>& state,
                             int configurations, float* floor)
{
    std::vector<float> values(grid.size());
    std::vector<PointState> final(state);
    float lowest = std::numeric_limits<float>::infinity(), highest = -std::numeric_limits<float>::infinity();
    for (std::size_t p = 0; p < grid.size(); ++p) {
        values[p] = grid[p] / static_cast<float>(configurations);
        // Finite sums whose total overflowed are as unbounded as an infinite one.
        if (final[p] == PointState::Met && !std::isfinite(values[p])) final[p] = PointState::Unbounded;
        // Only Met points set the range. With averages 1.0 and 2.5, failed points are later given
        // 1.0 and unbounded ones 2.5.
        if (final[p] == PointState::Met) {
            lowest = std::min(lowest, values[p]);
            highest = std::max(highest, values[p]);
        }
    }
    // No point was Met, so the range is still infinite; 0 keeps the output finite.
    if (!std::isfinite(lowest)) lowest = highest = 0.0f;
    for (std::size_t p = 0; p < grid.size(); ++p) {
        if (final[p] == PointState::Failed) values[p] = lowest;
        if (final[p] == PointState::Unbounded) values[p] = highest;
    }
    if (floor) *floor = lowest;
    return values;
}
