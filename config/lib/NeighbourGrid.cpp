/*
 * Files particles by cell in a periodic box, so that a search for one particle's neighbours looks
 * at nearby cells instead of the whole system. BuildGrid must run first: it fills one shared grid,
 * which the searches read and which MoveInGrid and SwapInGrid keep current between builds. The
 * grid holds cell membership but no coordinates, so the positions passed to a search have to agree
 * with the last build, move or swap. BuildGridFixed fills a second, separate grid. Coordinates are
 * box fractions from -1 to 1, and particles count from 1.
 */
#include "config/NeighbourGrid.h"

#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

// Constructed on the first call and kept until the program ends. Callers share the one object, so
// a build for one set of positions replaces the previous set.
NeighbourGrid& SharedNeighbourGrid()
{
    static NeighbourGrid grid;
    return grid;
}

FixedNeighbourGrid& SharedFixedNeighbourGrid()
{
    static FixedNeighbourGrid grid;
    return grid;
}

// Maps [-1, 1] to cells 1..n: with n = 4, x = 0.25 gives 1.25 * 4 / 2 = 2.5 and so cell 3. Values
// off either end go to the end cells, and the range is tested before the cast because converting
// an out-of-range float to int is undefined.
int CellOfCoordinate(float x, int n)
{
    const float scaled = (x + 1.0f) * static_cast<float>(n) / 2.0f;
    if (!(scaled < static_cast<float>(n))) return n;
    if (!(scaled >= 0.0f)) return 1;
    return std::min(static_cast<int>(std::trunc(scaled)) + 1, n);
}

int FaceImageCell(float x, int n)
{
    float shifted = x + 1.0f;
    if (shifted >= 1.0f) shifted -= 2.0f;
    return CellOfCoordinate(shifted, n);
}

namespace {

// The coordinate a particle is filed by: a value in [-1, 1] as it is (so 1.0 lies in cell
// n); beyond, its periodic image in [-1, 1), so that a particle outside the box sits in the
// cell where the minimum-image rule finds it and no huge value becomes a cell number. A
// value that is not a finite number has no cell and stops the program.
float GridCoordinate(float x, int particle)
{
    if (x >= -1.0f && x <= 1.0f) return x;
    if (!std::isfinite(x))
        ErrorStop("Gridding error: particle " + std::to_string(particle) + " has a coordinate that is not a finite number");
    // 1.5 becomes 1.5 - 2 * floor(1.25) = -0.5.
    return x - 2.0f * std::floor((x + 1.0f) / 2.0f);
}

const float* PositionOf(std::span<const float> positions, int leadingDimension, int particle)
{
    return positions.data() + static_cast<std::size_t>(particle - 1) * leadingDimension;
}

// Doubles the slots of every cell, keeping each cell's list in its order.
template <class Slot>
void GrowCells(std::vector<Slot>& list, const std::vector<int>& counts, int& capacity)
{
    const int grown = 2 * capacity;
    // Cells share one stride, so one full cell widens them all. Going from 20 to 40 slots moves
    // the start of cell 3 from 60 to 120; capacity changes last because the copy still reads with
    // the old stride.
    std::vector<Slot> wider(static_cast<std::size_t>(grown) * counts.size(), 0);
    for (std::size_t c = 0; c < counts.size(); ++c)
        std::copy_n(list.begin() + c * capacity, counts[c], wider.begin() + c * grown);
    list.swap(wider);
    capacity = grown;
}

// Keeps a cell's particles packed in slots 0 to count - 1. Growth comes before the slot is
// computed, since it replaces the list and changes the stride.
void AddToCell(NeighbourGrid& grid, int cell, int particle)
{
    if (grid.cellCount[cell] >= grid.cellCapacity) GrowCells(grid.cellList, grid.cellCount, grid.cellCapacity);
    grid.cellList[static_cast<std::size_t>(cell) * grid.cellCapacity + grid.cellCount[cell]] = particle;
    ++grid.cellCount[cell];
}

// Writes the three cell numbers into `cell` and returns the flat list index. Callers pass the
// particle's own particleCell entry, so its previous cell is lost here.
int CellOfPosition(const NeighbourGrid& grid, int particle, float x, float y, float z,
                   std::array<std::int16_t, 3>& cell)
{
    const int n = grid.cellsPerEdge;
    cell = {static_cast<std::int16_t>(CellOfCoordinate(GridCoordinate(x, particle), n)),
            static_cast<std::int16_t>(CellOfCoordinate(GridCoordinate(y, particle), n)),
            static_cast<std::int16_t>(CellOfCoordinate(GridCoordinate(z, particle), n))};
    return grid.CellIndex(cell[0], cell[1], cell[2]);
}

// The cell count and width come from the box: a value that is not a finite number would
// give neither.
void RequireFiniteBox(const Matrix3& box)
{
    for (float v : box.values)
        if (!std::isfinite(v)) ErrorStop("Gridding error: the box vectors are not finite numbers");
}

void RequireBuilt(const NeighbourGrid& grid)
{
    if (grid.cellsPerEdge == 0) ErrorStop("Gridding error: the neighbour grid has not been built");
}

// Tests against the last build, not the size of particleCell, which can hold old entries from a
// larger system.
void RequireParticle(const NeighbourGrid& grid, int particle)
{
    if (particle < 1 || particle > grid.builtParticles)
        ErrorStop("Gridding error: particle " + std::to_string(particle) + " is not in the grid");
}

// The slot (from 0) of the particle in the list of the cell that particleCell names.
int SlotOf(const NeighbourGrid& grid, int particle, int& cell)
{
    const auto& c = grid.particleCell[particle - 1];
    cell = grid.CellIndex(c[0], c[1], c[2]);
    const int* slots = grid.cellList.data() + static_cast<std::size_t>(cell) * grid.cellCapacity;
    const int* found = std::find(slots, slots + grid.cellCount[cell], particle);
    if (found == slots + grid.cellCount[cell])
        ErrorStop("Gridding error: particle " + std::to_string(particle) + " is not in the grid");
    return static_cast<int>(found - slots);
}

// Calls visit(j, difference, r2) for every particle j of jmin..jmax other than i in the
// cells that can hold a neighbour within `cutoff`, cell by cell (x outermost, z innermost,
// each axis from its low to its high end) and slot by slot.
template <class Visit>
void VisitCandidates(std::span<const float> positions, int leadingDimension, int i, bool truncated,
                     const Matrix3& metric, float cutoff, int jmin, int jmax, Visit&& visit)
{
    const NeighbourGrid& grid = SharedNeighbourGrid();
    RequireBuilt(grid);
    RequireParticle(grid, i);
    const float* xi = PositionOf(positions, leadingDimension, i);
    auto visitCell = [&](int cx, int cy, int cz) {
        const int cell = grid.CellIndex(cx, cy, cz);
        const int* slots = grid.cellList.data() + static_cast<std::size_t>(cell) * grid.cellCapacity;
        for (int s = 0; s < grid.cellCount[cell]; ++s) {
            const int j = slots[s];
            if (j == i || j < jmin || j > jmax) continue;
            std::array<float, 3> difference;
            const float r2 =
                MinimumImageSquare(metric, truncated, xi, PositionOf(positions, leadingDimension, j), difference);
            visit(j, difference, r2);
        }
        return true;
    };
    const int n = grid.cellsPerEdge;
    // The search starts from the stored cell, not from one computed from xi. A particle whose
    // coordinates changed must go through MoveInGrid first, or the wrong cells are visited.
    const auto& own = grid.particleCell[i - 1];
    auto imageCell = [&] {
        return std::array<int, 3>{FaceImageCell(GridCoordinate(xi[0], i), n),
                                  FaceImageCell(GridCoordinate(xi[1], i), n),
                                  FaceImageCell(GridCoordinate(xi[2], i), n)};
    };
    VisitSearchCells(n, grid.cellWidth, cutoff, {own[0], own[1], own[2]}, truncated, imageCell, visitCell);
}

}  // namespace

void BuildGrid(std::span<const float> positions, int leadingDimension, int particleCount, const Matrix3& box,
               bool truncated)
{
    RequireFiniteBox(box);
    NeighbourGrid& grid = SharedNeighbourGrid();
    if (particleCount < 0) particleCount = 0;
    // Neither value shrinks here, so gridParticles is the largest count seen so far, while
    // builtParticles holds the current one.
    if (grid.gridParticles < particleCount || grid.particleCell.empty()) {
        grid.particleCell.resize(std::max<std::size_t>(particleCount, grid.particleCell.size()));
        grid.gridParticles = std::max(grid.gridParticles, particleCount);
    }

    Matrix3 metric;
    MetricTensor(box, metric);
    // Coordinates span 2 per edge, so four times a diagonal metric element is a squared edge
    // length. A longest edge of 30 gives a quarter of 7.5 and n = 8. Testing against 19 first
    // keeps a huge value out of the int cast.
    const float longest = std::sqrt(std::max({0.0f, 4.0f * metric(0, 0), 4.0f * metric(1, 1), 4.0f * metric(2, 2)}));
    const float quarter = 0.25f * longest;
    int n = quarter < 19.0f ? static_cast<int>(std::trunc(quarter)) + 1 : 20;
    n = std::clamp(n, 2, 20);
    grid.cellsPerEdge = n;
    const int cells = n * n * n;
    grid.cellCount.assign(cells, 0);
    // 10000 particles in 1000 cells start with 100 slots per cell, ten times the mean. The integer
    // division gives 0 for sparse systems, where the minimum of 20 applies; AddToCell widens the
    // cells if one still fills up.
    grid.cellCapacity = std::max(20, 10 * (grid.gridParticles / cells));
    grid.cellList.assign(static_cast<std::size_t>(grid.cellCapacity) * cells, 0);

    for (int i = 1; i <= particleCount; ++i) {
        const float* x = PositionOf(positions, leadingDimension, i);
        const int cell = CellOfPosition(grid, i, x[0], x[1], x[2], grid.particleCell[i - 1]);
        AddToCell(grid, cell, i);
    }
    grid.builtParticles = particleCount;
    // The width rests on the inscribed radius, not on the longest edge that set n: a radius of 12
    // with n = 8 gives 3. The searches hand it on together with the cutoff.
    grid.cellWidth = 2.0f * SetupBox(box, truncated).inscribedRadius / static_cast<float>(n);
}

// Refiles one particle without touching the caller's position array. The particle ends up last in
// its destination list, even when the cell is the same, so searches may report neighbours in a
// different order afterwards.
void MoveInGrid(int particle, float x, float y, float z)
{
    NeighbourGrid& grid = SharedNeighbourGrid();
    RequireBuilt(grid);
    RequireParticle(grid, particle);
    int cell = 0;
    // The slot must be found before CellOfPosition overwrites the particleCell entry that leads to
    // it.
    const int slot = SlotOf(grid, particle, cell);
    int* slots = grid.cellList.data() + static_cast<std::size_t>(cell) * grid.cellCapacity;
    const int count = grid.cellCount[cell];
    std::copy(slots + slot + 1, slots + count, slots + slot);
    slots[count - 1] = 0;
    --grid.cellCount[cell];

    const int destination = CellOfPosition(grid, particle, x, y, z, grid.particleCell[particle - 1]);
    AddToCell(grid, destination, particle);
}

// Exchanges two particle numbers in the grid, to match a swap of their entries in the position
// array. The cell counts stay as they are.
void SwapInGrid(int i, int j)
{
    NeighbourGrid& grid = SharedNeighbourGrid();
    RequireBuilt(grid);
    RequireParticle(grid, i);
    RequireParticle(grid, j);
    if (i == j) return;
    int cellI = 0, cellJ = 0;
    // Both slots are located before either is written. In a shared cell, writing j first would put
    // j in the list twice, and the second search could return the wrong slot.
    const int slotI = SlotOf(grid, i, cellI);
    const int slotJ = SlotOf(grid, j, cellJ);
    grid.cellList[static_cast<std::size_t>(cellI) * grid.cellCapacity + slotI] = j;
    grid.cellList[static_cast<std::size_t>(cellJ) * grid.cellCapacity + slotJ] = i;
    std::swap(grid.particleCell[i - 1], grid.particleCell[j - 1]);
}

// Collects the particles strictly inside the cutoff and sorts them nearest first. The three arrays
// of `found` run in parallel, with plain distances in the last.
void FindNeighbours(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                    const Matrix3& metric, float cutoff, int lowestParticle, int highestParticle,
                    NeighbourList& found)
{
    found.clear();
    const float rc2 = cutoff * cutoff;
    VisitCandidates(positions, leadingDimension, particle, truncated, metric, cutoff, lowestParticle, highestParticle,
                    [&](int j, const std::array<float, 3>& difference, float r2) {
                        if (!(r2 < rc2)) return;
                        found.particles.push_back(j);
                        found.differences.push_back(difference);
                        found.distances.push_back(std::sqrt(r2));
                    });
    // Selection sort: a later entry is taken only when strictly nearer.
    const int count = found.count();
    for (int p = 0; p < count; ++p) {
        int nearest = p;
        for (int q = p + 1; q < count; ++q)
            if (found.distances[q] < found.distances[nearest]) nearest = q;
        // Swaps can reverse equal distances: particles 5, 6, 7 at 2, 2, 1 come out as 7, 6, 5.
        if (nearest == p) continue;
        std::swap(found.particles[p], found.particles[nearest]);
        std::swap(found.differences[p], found.differences[nearest]);
        std::swap(found.distances[p], found.distances[nearest]);
    }
}

// Takes a squared cutoff and stores squared distances, unlike FindNeighbours, and leaves the
// entries in the order of the visit. The root is needed for choosing the cells.
void FindNeighboursUnsorted(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                            const Matrix3& metric, float squaredCutoff, int lowestParticle, int highestParticle,
                            NeighbourList& found)
{
    found.clear();
    VisitCandidates(positions, leadingDimension, particle, truncated, metric, std::sqrt(squaredCutoff),
                    lowestParticle, highestParticle, [&](int j, const std::array<float, 3>& difference, float r2) {
                        if (!(r2 < squaredCutoff)) return;
                        found.particles.push_back(j);
                        found.differences.push_back(difference);
                        found.distances.push_back(r2);
                    });
}

void GridTooManyNeighbours(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                           const Matrix3& metric, float cutoff, int lowestParticle, int highestParticle,
                           NeighbourList& found, int capacity)
{
    found.clear();
    const float rc2 = cutoff * cutoff;
    VisitCandidates(positions, leadingDimension, particle, truncated, metric, cutoff, lowestParticle, highestParticle,
                    [&](int j, const std::array<float, 3>& difference, float r2) {
                        if (!(r2 < rc2)) return;
                        // One place stays free: with capacity 4 the third neighbour is stored and
                        // a fourth stops the program.
                        if (found.count() + 1 >= capacity) ErrorStop("Gridding error: Too many neighbours");
                        found.particles.push_back(j);
                        found.differences.push_back(difference);
                        found.distances.push_back(std::sqrt(r2));
                    });
}

void BuildGridFixed(std::span<const float> positions, int leadingDimension, int particleCount, const Matrix3& box,
                    bool truncated)
{
    // Particle numbers are narrowed to 16 bits when filed, so the count is limited first.
    if (particleCount > FixedNeighbourGrid::kMaxParticles) ErrorStop("Too many atoms for gridding routines");
    RequireFiniteBox(box);
    if (particleCount < 0) particleCount = 0;
    FixedNeighbourGrid& grid = SharedFixedNeighbourGrid();
    constexpr int n = FixedNeighbourGrid::kCellsPerEdge;
    constexpr int cells = n * n * n;
    grid.cellCapacity = 200;
    grid.cellCount.assign(cells, 0);
    grid.cellList.assign(static_cast<std::size_t>(grid.cellCapacity) * cells, 0);
    grid.particleCell.resize(std::max<std::size_t>(particleCount, grid.particleCell.size()));
    for (int i = 1; i <= particleCount; ++i) {
        const float* x = PositionOf(positions, leadingDimension, i);
        auto& cell = grid.particleCell[i - 1];
        for (int k = 0; k < 3; ++k) cell[k] = static_cast<std::int16_t>(CellOfCoordinate(GridCoordinate(x[k], i), n));
        // Counted from 0, with x slowest and z fastest: cell (2, 1, 3) has index n * n + 2.
        const int index = ((cell[0] - 1) * n + (cell[1] - 1)) * n + cell[2] - 1;
        if (grid.cellCount[index] >= grid.cellCapacity) GrowCells(grid.cellList, grid.cellCount, grid.cellCapacity);
        grid.cellList[static_cast<std::size_t>(index) * grid.cellCapacity + grid.cellCount[index]] =
            static_cast<std::int16_t>(i);
        ++grid.cellCount[index];
    }
    grid.cellWidth = 2.0f * SetupBox(box, truncated).inscribedRadius / static_cast<float>(n);
}
