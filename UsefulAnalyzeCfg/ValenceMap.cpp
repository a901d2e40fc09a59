// ValenceMap: the bond-valence sum a test ion would have at the points of a grid over a
// region of the box. With a target valence, the fraction of the points within a tolerance
// of it per set (.dat); without, the map averaged over each set as a density grid (.g3d).
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "UsefulAnalyzeCfg/ValenceMap.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"
#include "config/NeighbourGrid.h"
#include "fileio_WIN/CountProduct.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMaxTypes = 30;  // the test ion's type included
constexpr int kMaxBondingTypes = 30;
// In map mode a float and a state are held for each point, so this limit also bounds the memory:
// the floats alone may take 800 MB.
constexpr std::int64_t kMaxPoints = 200000000;
// Bounds the periodic images within the largest distance, as counted below for each set.
constexpr std::int64_t kMaxImages = 100000;

// True only if no value is NaN or infinite; comparisons alone would let some of these through.
bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Turns the limits from fractions of the edges, 0 to 1, into box coordinates, -1 to 1. Limits of
// 0.25 and 0.75 give a lower end of -0.5 and a width of 0.5 - (-0.5) = 1, where a whole edge has
// width 2.
void AskRegion(const DialogueChannels& dialogue, ValenceMapSetup& setup)
{
    const std::string limits = AskText(dialogue, "Limits (x,y,z) > ");
    float u[6] = {0, 1, 0, 1, 0, 1};
    // An empty answer keeps the defaults, the whole box; any other answer must supply all six
    // numbers.
    if (!Stripped(limits).empty() && ReadFreeFromString(limits, u[0], u[1], u[2], u[3], u[4], u[5]) != 0)
        ErrorStop("The limits need six numbers, lower and upper x, y and z as fractions of the edges (the answer was '" +
                  TextForMessage(limits) + "')");
    if (!Finite({u[0], u[1], u[2], u[3], u[4], u[5]})) ErrorStop("The limits must be finite numbers");
    for (int k = 0; k < 3; ++k) {
        setup.lower[k] = 2.0f * u[2 * k] - 1.0f;
        setup.width[k] = (2.0f * u[2 * k + 1] - 1.0f) - setup.lower[k];
    }
}

// Reads one bond law. N and B share the field parameter, so its meaning depends on law. Whether
// the type exists is checked only when a configuration has been read.
BondLaw AskBondingType(const DialogueChannels& dialogue)
{
    BondLaw bond;
    Ask(dialogue, "Bonding type           > ", bond.type);
    if (bond.type < 1) ErrorStop("The bonding type must be at least 1 (it was " + std::to_string(bond.type) + ")");
    Ask(dialogue, "Power/exponential [1/2]> ", bond.law);
    if (bond.law == kPowerLaw) Ask(dialogue, "R0 and N               > ", bond.r0, bond.parameter);
    if (bond.law == kExponentialLaw) Ask(dialogue, "R0 and B               > ", bond.r0, bond.parameter);
    if (const std::string problem = BondLawProblem(bond); !problem.empty())
        ErrorStop(problem + " (bonding type " + std::to_string(bond.type) + ")");
    return bond;
}

// Asks for the grid, the bond laws and the target once, then works through the sets. Each set is
// read configuration by configuration, and MapValences either yields the fraction of points within
// the tolerance or builds up the map. The setup is shared: its box-dependent fields are filled
// anew for each set.
void RunValenceMap()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    ValenceMapSetup setup;
    Ask(dialogue, "Max dist. > ", setup.largestDistance);
    if (!(setup.largestDistance > 0) || !std::isfinite(setup.largestDistance))
        ErrorStop("The largest distance must be positive");
    float shift[3] = {0, 0, 0};
    Ask(dialogue, "Shift (x,y,z) > ", shift[0], shift[1], shift[2]);
    if (!Finite({shift[0], shift[1], shift[2]})) ErrorStop("The shift must be finite numbers");
    // Doubled because box coordinates span 2 along an edge: a shift of 0.1 becomes 0.2. Being a
    // displacement, it does not get the - 1 used for the limits.
    for (int k = 0; k < 3; ++k) setup.shift[k] = 2.0f * shift[k];
    AskRegion(dialogue, setup);
    Ask(dialogue, "No. of bins along each edge > ", setup.points[0], setup.points[1], setup.points[2]);
    for (int n : setup.points)
        if (n < 2)
            ErrorStop("The number of points along each edge must be at least 2, the first and last lying on the limits (" +
                      std::to_string(setup.points[0]) + " " + std::to_string(setup.points[1]) + " " +
                      std::to_string(setup.points[2]) + " were given)");
    // The product is checked against the limit before it is used as a size: 500 points along each
    // edge make 125000000 and pass, 600 make 216000000 and are refused.
    const std::optional<std::int64_t> points = CountProduct({setup.points[0], setup.points[1], setup.points[2]}, kMaxPoints);
    if (!points)
        ErrorStop("Too many grid points: at most " + std::to_string(kMaxPoints) + " (" + std::to_string(setup.points[0]) +
                  " " + std::to_string(setup.points[1]) + " " + std::to_string(setup.points[2]) +
                  " were asked for along the edges)");
    const std::int64_t total = *points;
    int bondingTypes = 0;
    Ask(dialogue, "No. of bonding types   > ", bondingTypes);
    if (bondingTypes > kMaxBondingTypes)
        ErrorStop("At most " + std::to_string(kMaxBondingTypes) + " bonding types (" + std::to_string(bondingTypes) +
                  " were asked for)");
    // The order of the answers matters, since the coordination type below is a place in this list.
    for (int k = 0; k < bondingTypes; ++k) setup.bonds.push_back(AskBondingType(dialogue));
    Ask(dialogue, "Valence and tolerance > ", setup.target, setup.tolerance);
    Ask(dialogue, "Coordination type, no. and radius > ", setup.coordinationPosition, setup.coordinationMinimum,
        setup.coordinationRadius);
    if (!Finite({setup.target, setup.tolerance, setup.coordinationRadius}))
        ErrorStop("The valence, the tolerance and the coordination radius must be finite numbers");
    // Checked only when a minimum is asked for. With bonding types 3 and 1 in that order, place 2
    // means type 1.
    if (setup.coordinationMinimum > 0 &&
        (setup.coordinationPosition < 1 || setup.coordinationPosition > static_cast<int>(setup.bonds.size())))
        ErrorStop("The coordination type is a place in the list of bonding types, 1 to " +
                  std::to_string(setup.bonds.size()) + " (it was " + std::to_string(setup.coordinationPosition) + ")");

    // Stays negative in map mode, which is how the end of the run knows there is no report to
    // close.
    int volumeUnit = -1;
    // The report is one file for all sets and is opened before the first; in map mode each set
    // asks for its own file.
    if (setup.volumeMode()) {
        const std::string name = AskFile(dialogue, "Volume output file [.dat] > ");
        volumeUnit = OpenOutput(name, ".dat");
    }

    // Kept outside the sets and reset in the first step of each; in volume mode both stay empty.
    std::vector<float> grid;
    std::vector<PointState> state;
    ForEachSetOfReport(dialogue, volumeUnit, [&](int) {
        ConfigurationSeries series = AskSeries(dialogue, "Configuration file(s) [.cfg*] > ");
        AtomicConfiguration configuration;
        std::vector<int> ends;
        MeanSpread<float> fraction;  // of the grid within the tolerance, over the configurations
        SeriesSteps<AtomicConfiguration> steps;
        steps.read = AtomicReader(kAtomicCapacity, kMaxTypes);
        steps.composition = AtomicComposition;
        steps.announce = true;
        // Checks the answers against the set's composition, then takes over its box. The map must
        // be cleared here, before the first configuration adds to it.
        steps.first = [&](AtomicConfiguration& c) {
            const std::string name(Trimmed(NameWithExtension(series.base, series.extension)));
            if (c.typeCount + 1 > kMaxTypes)
                ErrorStop(name + " has " + std::to_string(c.typeCount) + " types: at most " +
                          std::to_string(kMaxTypes - 1) + " leave room for the test ion's");
            for (const BondLaw& bond : setup.bonds)
                if (bond.type > c.typeCount)
                    ErrorStop("Bonding type " + std::to_string(bond.type) + " is not in " + name + ", which has " +
                              std::to_string(c.typeCount) + " types");
            ends = TypeEnds(AtomicComposition(c));
            const BoxMetric box = SetupBox(c.box, c.truncated);
            setup.metric = box.metric;
            setup.truncated = c.truncated;
            // Decided anew for each set, since the same distance may fit inside the sphere of one
            // box and not of another.
            setup.images = NeedsImages(setup.largestDistance, box.inscribedRadius);
            if (setup.images) {
                setup.imageReach = ImageReach(setup.metric, setup.largestDistance);
                // Counts 2r + 1 cells along each edge, doubled for a truncated box: reaches of 1 1
                // 2 give 3 x 3 x 5 = 45, or 90 if truncated. In double, large reaches cannot
                // overflow the product.
                double images = c.truncated ? 2.0 : 1.0;
                for (int r : setup.imageReach) images *= 2.0 * r + 1.0;
                if (images > static_cast<double>(kMaxImages))
                    ErrorStop("The largest distance reaches too many images of the box of " + name +
                              ": make it smaller than a few box lengths");
            }
            if (!setup.volumeMode()) {
                grid.assign(static_cast<std::size_t>(total), 0.0f);
                state.assign(static_cast<std::size_t>(total), PointState::Met);
            }
        };
        steps.each = [&](AtomicConfiguration& c) {
            // Runs for each configuration before its valences are mapped, as the coordinates
            // change. This neighbour grid is not the map held in grid.
            BuildGrid(c.coordinates, 3, c.atomCount, c.box, c.truncated);
            const std::int64_t within = MapValences(c.coordinates, ends, setup, grid, state);
            // For example, 1500 of 125000 points give 0.012. The total is at least 8, because each
            // edge has two points or more, so the division is defined.
            fraction.Add(static_cast<float>(within) / static_cast<float>(total));
        };
        ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);
        const std::string title(Trimmed(configuration.title));
        const int read = series.read;

        if (setup.volumeMode()) {
            WriteFree(volumeUnit, title);
            // A spread needs at least two configurations; with fewer the line holds the mean
            // alone.
            if (read < 2) {
                WriteFree(volumeUnit, fraction.Mean());
            } else {
                WriteFree(volumeUnit, fraction.Mean(), fraction.Spread());
            }
            // Leaves only this set's function; the following sets still run.
            return;
        }
        const std::string name = AskFile(dialogue, "Set output file [.g3d] > ");
        DensityGrid map;
        map.title = title;
        map.flag = kPlainGrid;
        map.counts = setup.points;
        // Edge k of the region is column k of the box times its width. As a whole edge has width
        // 2, the columns are half edges, and a width of 1 gives half the box edge.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) map.edges[k][c] = setup.width[k] * configuration.box(c, k);
        // Uses the number of configurations read, since the grid has gathered values over the
        // whole set.
        map.values = FinishMap(grid, state, read);
        const int unit = OpenOutput(name, ".g3d");
        WriteDensityGrid(unit, map);
        CloseUnit(unit);
    });
    if (volumeUnit >= 0) CloseUnit(volumeUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunValenceMap); }
