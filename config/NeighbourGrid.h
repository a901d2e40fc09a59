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
#include "config/Box.h"

#include <array>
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
    static constexpr int kMaxParticles = 30000;
    int cellCapacity = 200;
    float cellWidth = 0;
    std::vector<std::array<std::int16_t, 3>> particleCell;
    std::vector<int> cellCount;
    std::vector<std::int16_t> cellList;
};

FixedNeighbourGrid& SharedFixedNeighbourGrid();

// Fills the fixed-size grid; more than 30000 particles stop the program with "Too many atoms
// for gridding routines".
void BuildGridFixed(std::span<const float> positions, int leadingDimension, int particleCount, const Matrix3& box,
                    bool truncated);
