#pragma once
// A supercell whose cells hold copies of several configurations, each filling a share of
// the cells given by its weight, the cells chosen at random.
#include "config/ConfigurationSeries.h"
#include "config/UniformGenerator.h"

#include <array>
#include <span>
#include <vector>

// The cells each input fills: cellCount x weight rounded to the nearest integer, halves away
// from zero.
std::vector<int> CellShares(std::span<const float> weights, int cellCount);

// The input (from 0) of each cell, cells in the order i (first edge) slowest, l fastest: a
// draw u picks the first input whose cumulative weight, divided by the total, reaches u,
// drawn again while that input has no cells left. `shares` must add up to the cell count
// and the weights must be non-negative with a positive total.
std::vector<int> AssignCells(std::span<const float> weights, std::vector<int> shares, int cellCount,
                             UniformGenerator& generator);

// Type by type, cell by cell (the assignment's order), the atoms of the type of each cell's
// input in their order, moved into the cell. The result has the largest type count of the
// inputs and the box of the last input enlarged; title, truncated flag and counters are
// left to the caller.
AtomicConfiguration FillCells(std::span<const AtomicConfiguration> inputs, std::span<const int> assignment,
                              const std::array<int, 3>& cells);

// The number of atoms the merge holds: the sum over the inputs of their atoms times their shares.
long long MergedAtomCount(std::span<const AtomicConfiguration> inputs, std::span<const int> shares);
