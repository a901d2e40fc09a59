// WeightedMerge: a supercell whose cells are filled with copies of up to three
// configurations, each on a share of the cells given by its weight, the cells chosen at random.
#include "UsefulCfg/ConfigurationFiles.h"
#include "UsefulCfg/WeightedMerge.h"
#include "config/AtomicCapacity.h"
#include "config/UniformGenerator.h"
#include "fileio_WIN/CountProduct.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <numeric>

namespace {

// The message that refuses a wrong number spells this limit out as 3, so the two must change
// together.
constexpr int kMaxInputs = 3;
// Applies to each input. The merge has as many types as the input with the most, so it keeps
// within the same limit.
constexpr int kMaxTypes = 20;

// Works out the cell shares and the atom total before any cell is filled, so a merge that cannot
// fit stops before its coordinates are built.
void RunWeightedMerge()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    // Seeded from the clock, so the same answers can give a different arrangement of cells on
    // another run.
    UniformGenerator generator = GeneratorFromClock();
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " WeightedMerge");
    WriteLine(kScreenUnit, "");

    int inputCount = 0;
    Ask(dialogue, "No. of input configurations : ", inputCount);
    if (inputCount < 1 || inputCount > kMaxInputs)
        ErrorStop("The number of input configurations must be 1 to 3 (given " + std::to_string(inputCount) + ")");
    std::vector<AtomicConfiguration> inputs(static_cast<std::size_t>(inputCount));
    std::vector<float> weights(static_cast<std::size_t>(inputCount));
    for (int k = 0; k < inputCount; ++k) {
        AskAndReadAtomic(dialogue, "Configuration file [.cfg] : ", kAtomicCapacity, kMaxTypes, inputs[k]);
        Ask(dialogue, "Statistical weight of this configuration : ", weights[k]);
        // Written as a negated comparison so that NaN, which fails every comparison, is refused
        // too.
        if (!(weights[k] >= 0.0f))
            ErrorStop("A statistical weight must not be negative (given " + FreeFormatString(weights[k]) + ")");
    }
    // A single weight may be 0, but AssignCells divides by the total, which must therefore be
    // positive.
    if (!(std::accumulate(weights.begin(), weights.end(), 0.0) > 0.0))
        ErrorStop("The statistical weights add up to 0: no configuration can fill a cell");

    const std::array<int, 3> cells = AskCellCounts(dialogue, "No. of cells along each edge : ");
    // Empty when the product passes the capacity, which also makes the narrowing to int below fit.
    const std::optional<std::int64_t> cellCount = CountProduct({cells[0], cells[1], cells[2]}, kAtomicCapacity);
    if (!cellCount)
        ErrorStop("The numbers of cells along each edge " + std::to_string(cells[0]) + " " + std::to_string(cells[1]) +
                  " " + std::to_string(cells[2]) + " make more than " + std::to_string(kAtomicCapacity) +
                  " cells, more than atoms can fill");
    const int ncells = static_cast<int>(*cellCount);
    const std::vector<int> shares = CellShares(weights, ncells);
    const long long shared = std::accumulate(shares.begin(), shares.end(), 0LL);
    // Each share is rounded by itself, so the sum can miss the cell count: weights 0.5 and 0.5
    // over 3 cells give 1.5 each, rounded to 2 and 2, which is 4. AssignCells redraws while the
    // chosen input has no cells left, so it relies on an exact sum.
    if (shared != ncells)
        ErrorStop("The weights give the configurations " + std::to_string(shared) + " cells, but there are " +
                  std::to_string(ncells) + " cells");
    const long long atoms = MergedAtomCount(inputs, shares);
    if (atoms > kAtomicCapacity)
        ErrorStop("The merged configuration would hold " + std::to_string(atoms) + " atoms, more than " +
                  std::to_string(kAtomicCapacity));

    const std::vector<int> assignment = AssignCells(weights, shares, ncells, generator);
    AtomicConfiguration merged = FillCells(inputs, assignment, cells);
    // A running total, not the count of one type: types of 100 and 50 atoms show 100, then 150.
    int placed = 0;
    for (int t = 0; t < merged.typeCount; ++t) {
        placed += merged.atomsOfType[t];
        WriteFree(kScreenUnit, t + 1, placed, ncells);
    }
    // FillCells leaves these two unset. They come from the last input, the one whose box is
    // enlarged.
    merged.title = inputs.back().title;
    merged.truncated = inputs.back().truncated;
    AskAndWriteAtomic(dialogue, "Output file  [.cfg] : ", merged);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunWeightedMerge); }
