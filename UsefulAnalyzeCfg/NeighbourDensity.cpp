// NeighbourDensity: where the atoms of one type lie around the atoms of another, as the
// three-dimensional density of their difference vectors on a grid centred on the origin,
// one centred density-grid file (.g3d) per set.
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "UsefulAnalyzeCfg/NeighbourDensity.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Counts the difference vectors between atoms of two types on a half grid around the origin and
// writes their density for each set. The distances, bins and types are asked once and serve all
// sets, while the grid and the counts are shared through captured references. Within a set, the
// first callback prepares atom ranges, covered fractions and zeroed counts, and the other adds
// each configuration. The counts then become a density, and the output file is opened once that is
// ready.
constexpr int kMaxTypes = 30;
constexpr double kMaxCells = 100000000;

void RunNeighbourDensity()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    float largest[3] = {0, 0, 0};
    Ask(dialogue, "Max dist. along each edge > ", largest[0], largest[1], largest[2]);
    for (float d : largest)
        if (!(d > 0) || !std::isfinite(d)) ErrorStop("The largest distances along the edges must be positive");
    PairVectorGrid grid;
    Ask(dialogue, "No. of bins along each edge > ", grid.bins[0], grid.bins[1], grid.bins[2]);
    // Zero is allowed and leaves a single layer of cells along that edge.
    for (int b : grid.bins)
        if (b < 0) ErrorStop("The numbers of bins must not be negative");
    // Computed in double so that large answers cannot overflow an int. The third edge counts only
    // offsets from 0 up: 50 bins on each edge make 101 x 101 x 51 = 520251 cells.
    const double cells = (2.0 * grid.bins[0] + 1) * (2.0 * grid.bins[1] + 1) * (grid.bins[2] + 1.0);
    if (cells > kMaxCells)
        ErrorStop("Too many cells: at most " + std::to_string(static_cast<std::int64_t>(kMaxCells)) + " (" +
                  FreeFormatString(cells) + " were asked for)");
    int types[2] = {0, 0};
    Ask(dialogue, "Atom types > ", types[0], types[1]);
    if (types[0] < 1 || types[1] < 1) ErrorStop("The atom types must be at least 1");
    // Answers 3 and 1 become 1 and 3, so testing typeB alone against the type count covers both.
    const int typeA = std::min(types[0], types[1]), typeB = std::max(types[0], types[1]);

    std::vector<std::int64_t> counts;
    ForEachSet(dialogue, [&](int) {
        ConfigurationSeries series = AskSeries(dialogue, "Configuration file(s) [.cfg*] > ");
        AtomicConfiguration configuration;
        // Declared outside the callbacks because one sets these ranges and the other uses them for
        // every member of the set.
        int firstA = 0, endA = 0, firstB = 0, endB = 0;
        SeriesSteps<AtomicConfiguration> steps;
        steps.read = AtomicReader(kAtomicCapacity, kMaxTypes);
        steps.composition = AtomicComposition;
        steps.announce = true;
        steps.first = [&](AtomicConfiguration& c) {
            if (typeB > c.typeCount)
                ErrorStop("Type " + std::to_string(typeB) + " is not in " +
                          std::string(Trimmed(NameWithExtension(series.base, series.extension))) + ", which has " +
                          std::to_string(c.typeCount) + " types");
            // The ends are running totals: with 100, 50 and 30 atoms they are 100, 150 and 180, so
            // type 2 covers indices 100 up to but not including 150. Type 1 has no preceding end
            // and starts at 0.
            const std::vector<int> ends = TypeEnds(AtomicComposition(c));
            firstA = typeA > 1 ? ends[typeA - 2] : 0;
            endA = ends[typeA - 1];
            firstB = typeB > 1 ? ends[typeB - 2] : 0;
            endB = ends[typeB - 1];
            // The fractions come from the box given here and stay fixed for the set, while
            // AddNearPairVectors receives each member's own box.
            for (int k = 0; k < 3; ++k) {
                const float* b = c.box.Column(k);
                grid.fraction[k] = CoveredFraction(largest[k], std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
            }
            // Clears what the previous set left, as the vector outlives the set.
            counts.assign(grid.Size(), 0);
        };
        steps.each = [&](AtomicConfiguration& c) {
            AddNearPairVectors(c.coordinates, firstA, endA, firstB, endB, grid, c.box, counts);
        };
        ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);

        const std::string name = AskFile(dialogue, "Set output file [.g3d] > ");
        // Uses the members actually read, not the number asked for, since a series ends early at a
        // later member that cannot be opened: 7 found of 10 are averaged over 7.
        const DensityGrid density = PairVectorDensity(counts, grid, configuration.box, series.read,
                                                      std::string(Trimmed(configuration.title)));
        const int unit = OpenOutput(name, ".g3d");
        WriteDensityGrid(unit, density);
        CloseUnit(unit);
    });
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunNeighbourDensity); }
