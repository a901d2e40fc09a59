#pragma once
// The neighbour grid: a cell list over the box in reduced coordinates that finds the
// particles within a cut-off of a given one (by the minimum-image rule of config/Box.h) and
// follows single moves and exchanges. The library keeps one grid for the whole run.
//
// Positions are the caller's array: particle i (from 1) has its reduced x, y, z at
// positions[(i - 1) * leadingDimension + 0..2]. BuildGrid must run before the other
// routines; the searches read the array of the last build, with the caller's moves applied.
// A coordinate beyond [-1, 1] is filed by its periodic image in [-1, 1); one that is not a
// finite number, or a box that is not, stops the program with a "Gridding error".
#include "config/AtomicCapacity.h"
#include "config/Box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

struct NeighbourGrid {
    int cellsPerEdge = 0;     // n, 2 to 20, the same on the three reduced axes
    int cellCapacity = 0;     // particle slots per cell
    float cellWidth = 0;      // smallest cell thickness, 2 x inscribed radius / n
    int gridParticles = 0;    // largest particle count of any build so far
    int builtParticles = 0;   // particle count of the last build
    std::vector<std::array<std::int16_t, 3>> particleCell;  // cell (from 1) of each particle
    std::vector<int> cellCount;  // per cell, x slowest and z fastest
    std::vector<int> cellList;   // cellCapacity slots per cell; slots beyond the count hold 0

    int CellIndex(int cx, int cy, int cz) const
    {
        return ((cx - 1) * cellsPerEdge + (cy - 1)) * cellsPerEdge + cz - 1;
    }
};

// The cell (from 1 to n) of a reduced coordinate in [-1, 1]: trunc((x + 1) n / 2) + 1,
// limited to 1..n (so x = 1.0 lies in cell n).
int CellOfCoordinate(float x, int n);
// The cell of x + 1 folded back into [-1, 1): in a truncated octahedron a neighbour across a
// hexagonal face lies near the point + (1, 1, 1) (all eight sign choices are the same point
// modulo the box), about half the grid away.
int FaceImageCell(float x, int n);

// The cells of a grid of n cells per edge (n <= 20), `cellWidth` thick, that can hold a
// neighbour within `cutoff` of a point in cell `centre`, in the order of every search of the
// grid: the window about the centre, x outermost and each axis from its low end; then, in a
// truncated octahedron, the window about the cell imageCell() returns (FaceImageCell per
// axis), without the cells already visited. visitCell(cx, cy, cz) returns false to end the
// search; the result says whether it ran to its end.
template <class ImageCell, class VisitCell>
bool VisitSearchCells(int n, float cellWidth, float cutoff, const std::array<int, 3>& centre, bool truncated,
                      ImageCell&& imageCell, VisitCell&& visitCell)
{
    const float ratio = cutoff / cellWidth;
    const int reach = ratio < static_cast<float>(n) ? static_cast<int>(std::trunc(ratio)) + 1 : n;
    const int high = std::min(reach, n / 2);
    const int low = std::min(reach, n - 1 - high);
    auto wrap = [n](int c) { return c < 1 ? c + n : (c > n ? c - n : c); };
    for (int a = -low; a <= high; ++a) {
        const int cx = wrap(centre[0] + a);
        for (int b = -low; b <= high; ++b) {
            const int cy = wrap(centre[1] + b);
            for (int c = -low; c <= high; ++c)
                if (!visitCell(cx, cy, wrap(centre[2] + c))) return false;
        }
    }
    if (!truncated) return true;

    // Cells of the window about the centre, per axis.
    std::array<std::array<bool, 21>, 3> inWindow{};
    for (int axis = 0; axis < 3; ++axis)
        for (int a = -low; a <= high; ++a) inWindow[axis][wrap(centre[axis] + a)] = true;
    const std::array<int, 3> image = imageCell();
    for (int a = -low; a <= high; ++a) {
        const int cx = wrap(image[0] + a);
        for (int b = -low; b <= high; ++b) {
            const int cy = wrap(image[1] + b);
            for (int c = -low; c <= high; ++c) {
                const int cz = wrap(image[2] + c);
                if (inWindow[0][cx] && inWindow[1][cy] && inWindow[2][cz]) continue;
                if (!visitCell(cx, cy, cz)) return false;
            }
        }
    }
    return true;
}

// The grid the library keeps for the run.
NeighbourGrid& SharedNeighbourGrid();

// What a search finds, in the three parallel lists; they grow to hold every neighbour.
struct NeighbourList {
    std::vector<int> particles;
    std::vector<std::array<float, 3>> differences;  // folded reduced xj - xi
    std::vector<float> distances;                   // distances, or squared ones (unsorted search)

    int count() const { return static_cast<int>(particles.size()); }
    void clear()
    {
        particles.clear();
        differences.clear();
        distances.clear();
    }
};

// Fills the grid for particles 1..N of the box (half-edge vectors as columns). A cell that
// runs out of slots gets more (the capacity grows), so no build stops for a crowded cell.
void BuildGrid(std::span<const float> positions, int leadingDimension, int particleCount, const Matrix3& box,
               bool truncated);

// Particle i to the reduced position (x, y, z): it ends last in its new cell's list.
// The caller stores the new position itself.
void MoveInGrid(int particle, float x, float y, float z);

// Particles i and j change places in the lists (the caller exchanges their positions).
void SwapInGrid(int i, int j);

// The particles j in jmin..jmax, j != i, closer to i than the cut-off (strictly), with their
// differences and distances, sorted by distance (selection sort: of equal distances the one
// standing earlier at the time of selection comes first). The metric is that of the box of
// the last build.
void FindNeighbours(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                    const Matrix3& metric, float cutoff, int lowestParticle, int highestParticle,
                    NeighbourList& found);

// As FindNeighbours for a squared cut-off, giving squared distances in the order found.
void FindNeighboursUnsorted(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                            const Matrix3& metric, float squaredCutoff, int lowestParticle, int highestParticle,
                            NeighbourList& found);

// As FindNeighbours without the sort; the program stops with "Gridding error: Too many
// neighbours" when the count reaches the capacity, so at most capacity - 1 are returned.
void GridTooManyNeighbours(std::span<const float> positions, int leadingDimension, int particle, bool truncated,
                           const Matrix3& metric, float cutoff, int lowestParticle, int highestParticle,
                           NeighbourList& found, int capacity);

// The fixed-size grid of BuildGridFixed, apart from the searchable one: 10 cells per edge,
// 200 slots per cell (more when a cell needs them), particle numbers as 16-bit integers.
struct FixedNeighbourGrid {
    static constexpr int kCellsPerEdge = 10;
    static constexpr int kMaxParticles = kAtomicCapacity;
    int cellCapacity = 200;
    float cellWidth = 0;
    std::vector<std::array<std::int16_t, 3>> particleCell;
    std::vector<int> cellCount;
    std::vector<std::int16_t> cellList;
};

FixedNeighbourGrid& SharedFixedNeighbourGrid();

// Fills the fixed-size grid; more than kMaxParticles particles stop the program with "Too many atoms
// for gridding routines".
void BuildGridFixed(std::span<const float> positions, int leadingDimension, int particleCount, const Matrix3& box,
                    bool truncated);
