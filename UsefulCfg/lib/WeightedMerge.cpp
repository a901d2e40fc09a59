/*
 * Builds a supercell whose cells are filled from several configurations in proportion to weights.
 * CellShares turns the weights into numbers of cells, AssignCells draws an input for each cell
 * until the shares are used up, and FillCells copies the atoms. MergedAtomCount gives the size in
 * advance, so that it can be checked before FillCells counts in int.
 */
#include "UsefulCfg/WeightedMerge.h"

#include <algorithm>
#include <cmath>

std::vector<int> CellShares(std::span<const float> weights, int cellCount)
{
    std::vector<int> shares;
    // The weights are taken as fractions of 1. Each share is rounded alone, so the sum can miss
    // cellCount: 0.5 and 0.5 of 5 cells give 3 and 3.
    for (float w : weights) shares.push_back(static_cast<int>(std::lround(static_cast<float>(cellCount) * w)));
    return shares;
}

// The shares are taken by value and counted down. They must add up to at least cellCount, or the
// draw never ends once all are used.
std::vector<int> AssignCells(std::span<const float> weights, std::vector<int> shares, int cellCount,
                             UniformGenerator& generator)
{
    std::vector<double> cumulative;
    double total = 0;
    // Here the weights need not add up to 1: 1 and 3 become 0.25 and 1, so a draw of 0.3 picks the
    // second input.
    for (float w : weights) cumulative.push_back(total += w);
    for (double& c : cumulative) c /= total;
    // Every draw below 1 then finds an input, whatever the rounding of the division.
    if (!cumulative.empty()) cumulative.back() = 1.0;

    std::vector<int> assignment;
    assignment.reserve(static_cast<std::size_t>(cellCount));
    for (int cell = 0; cell < cellCount; ++cell) {
        int k = 0;
        // A draw that hits a used-up input is thrown away and repeated.
        do {
            const double u = generator.Next();
            k = 0;
            while (u > cumulative[k]) ++k;
        } while (shares[k] == 0);
        --shares[k];
        assignment.push_back(k);
    }
    return assignment;
}

long long MergedAtomCount(std::span<const AtomicConfiguration> inputs, std::span<const int> shares)
{
    long long atoms = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) atoms += static_cast<long long>(inputs[k].atomCount) * shares[k];
    return atoms;
}

// Needs at least one input, and an assignment entry for each cell. The box is that of the last
// input, enlarged; the boxes of the others are not looked at.
AtomicConfiguration FillCells(std::span<const AtomicConfiguration> inputs, std::span<const int> assignment,
                              const std::array<int, 3>& cells)
{
    AtomicConfiguration out;
    const AtomicConfiguration& last = inputs.back();
    out.box = last.box;
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i) out.box(i, a) = last.box(i, a) * static_cast<float>(cells[a]);
    for (const AtomicConfiguration& input : inputs) out.typeCount = std::max(out.typeCount, input.typeCount);
    out.atomsOfType.assign(static_cast<std::size_t>(out.typeCount), 0);

    std::vector<std::vector<int>> ends;
    for (const AtomicConfiguration& input : inputs)
        ends.push_back(TypeEnds(std::span<const int>(input.atomsOfType.data(), input.typeCount)));

    const float na = static_cast<float>(cells[0]), nb = static_cast<float>(cells[1]), nc = static_cast<float>(cells[2]);
    // Types form the outer loop so that the output is grouped by type. The cell counter restarts
    // for each type, which gives a cell the same input every time.
    for (int t = 0; t < out.typeCount; ++t) {
        std::size_t cell = 0;
        for (int i = 0; i < cells[0]; ++i)
            for (int j = 0; j < cells[1]; ++j)
                for (int l = 0; l < cells[2]; ++l, ++cell) {
                    const int k = assignment[cell];
                    const AtomicConfiguration& input = inputs[k];
                    // An input with fewer types adds nothing for the missing ones.
                    if (t >= input.typeCount) continue;
                    const int first = t == 0 ? 0 : ends[k][t - 1];
                    // With 2 cells and i = 1 the shift is 0, so an atom at x = 0 lands at 1 / 2 +
                    // 0 = 0.5, the middle of the upper half.
                    const float shift[3] = {2.0f * static_cast<float>(i) / na - 1.0f,
                                            2.0f * static_cast<float>(j) / nb - 1.0f,
                                            2.0f * static_cast<float>(l) / nc - 1.0f};
                    for (int atom = first; atom < ends[k][t]; ++atom) {
                        const float* x = &input.coordinates[3 * static_cast<std::size_t>(atom)];
                        out.coordinates.push_back((x[0] + 1.0f) / na + shift[0]);
                        out.coordinates.push_back((x[1] + 1.0f) / nb + shift[1]);
                        out.coordinates.push_back((x[2] + 1.0f) / nc + shift[2]);
                        ++out.atomsOfType[t];
                        ++out.atomCount;
                    }
                }
    }
    return out;
}
