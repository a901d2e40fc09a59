// PairAngle: the pair distribution g(r, cos theta) of the neighbours of each central atom, by
// distance and by the angle with the direction to its nearest atom of a chosen type, over
// configurations named one by one, as a plot file (.grt).
#include "UsefulAnalyzeCfg/AngularPairs.h"
#include "UsefulAnalyzeCfg/NamedConfiguration.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Asks for three atom types, an r and cosine grid and a number of configurations, then reads the
// configurations one at a time under names asked for in turn. The first configuration supplies
// what the dialogue cannot: the atom ranges of the types, the metric and the volume. Pair counts
// gather over the whole loop in one object and are normalised once after it. The output name is
// asked for last, so a stop during reading leaves no output file behind.
constexpr int kMaxTypes = 4;

// Type 0 passes because the prompts use it for all or any types. With two types, 0, 1 and 2 pass
// and 3 stops the program.
void RequireType(int type, int typeCount, const char* role)
{
    if (type < 0 || type > typeCount)
        ErrorStop(std::string("The ") + role + " type must be 0 to " + std::to_string(typeCount) +
                  ", the types of the configuration (it was " + std::to_string(type) + ")");
}

void RunPairAngle()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    int centralType = 0, neighbourType = 0, directionType = 0;
    Ask(dialogue, "Type of central particle (0 for all)   > ", centralType);
    Ask(dialogue, "Type of neighbour particle (0 for all) > ", neighbourType);
    Ask(dialogue, "Type for defining direction (0 for any)> ", directionType);
    float rMax = 0, dr = 0;
    Ask(dialogue, "Maximum r value                        > ", rMax);
    Ask(dialogue, "r spacing                              > ", dr);
    int cosinePoints = 0, configurations = 0;
    Ask(dialogue, "No. of theta pts                       > ", cosinePoints);
    Ask(dialogue, "Number of configurations               > ", configurations);
    // Written as negated comparisons so that a NaN, for which every comparison is false, is
    // refused too; infinity passes the comparisons and needs the isfinite tests.
    if (!(dr > 0) || !(rMax > 0) || !std::isfinite(dr) || !std::isfinite(rMax))
        ErrorStop("The maximum r and the r spacing must be positive numbers");
    // Rounding is half away from zero: a maximum of 0.04 with spacing 0.1 gives 0.4, hence no bin,
    // while 0.05 gives 0.5 and so one bin.
    if (!(std::round(rMax / dr) >= 1.0f)) ErrorStop("The maximum r holds no r bin: it must be at least half the r spacing");
    if (cosinePoints < 2)
        ErrorStop("The number of theta points must be at least 2 (it was " + std::to_string(cosinePoints) + ")");
    // With no configuration the loop below would not run, and the atom ranges, metric and volume
    // would never be filled in before the normalisation.
    if (configurations < 1)
        ErrorStop("The number of configurations must be at least 1 (it was " + std::to_string(configurations) + ")");

    PairAngleSetup setup = PairAngleGrid(rMax, dr, cosinePoints);
    PairAngleCounts counts;
    std::vector<int> firstComposition;
    float volume = 0;
    std::string title;
    for (int member = 1; member <= configurations; ++member) {
        const std::string name = AskFile(dialogue, member == 1 ? "Configuration file              [.cfg] > "
                                                               : "Configuration file                     > ");
        const std::string path = NameWithExtension(name, ".cfg");
        const AtomicConfiguration configuration =
            ReadNamedConfiguration(name, ".cfg", kAtomicCapacity, kMaxTypes, "Cannot open configuration file");
        RequireUsableBox(configuration, path);
        const std::vector<int> composition = AtomicComposition(configuration);
        // The type numbers can be checked only here, since the number of types is known once a
        // configuration has been read. This block must run before the first AddPairAngles, which
        // uses the ranges and metric it sets.
        if (member == 1) {
            firstComposition = composition;
            const int typeCount = static_cast<int>(composition.size());
            RequireType(centralType, typeCount, "central");
            RequireType(neighbourType, typeCount, "neighbour");
            RequireType(directionType, typeCount, "direction");
            setup.central = AtomsOfTypeRange(composition, centralType);
            setup.neighbour = AtomsOfTypeRange(composition, neighbourType);
            setup.direction = AtomsOfTypeRange(composition, directionType);
            const BoxMetric box = SetupBox(configuration.box, configuration.truncated);
            setup.metric = box.metric;
            volume = box.volume;
        } else if (composition != firstComposition) {
            // The atom ranges come from the first composition, so equal totals are not enough:
            // counts of 100 and 200 followed by 200 and 100 would put atoms under the wrong type.
            ErrorStop("Configuration " + path + " has other atom types or counts than the first");
        }
        AddPairAngles(configuration.coordinates, configuration.atomCount, configuration.box, configuration.truncated,
                      setup, counts);
        // Overwritten on each pass, so the plot file carries the title of the last configuration.
        title = configuration.title;
    }
    if (counts.withoutDirection > 0)
        WriteFree(kScreenUnit, std::to_string(counts.withoutDirection) + " central atoms had no atom of type " +
                                   std::to_string(directionType) + " within the maximum r: they are left out");
    std::vector<std::string> notes;
    const std::vector<float> g =
        NormalisePairAngles(counts, setup, configurations, setup.neighbour.count(), volume, notes);
    for (const std::string& note : notes) WriteFree(kScreenUnit, note);

    const std::string output = AskFile(dialogue, "Output file                     [.grt] > ");
    const int unit = OpenOutput(output, ".grt");
    const int nr = setup.rBins, nt = setup.cosinePoints;
    WriteFree(unit, "Output from PairAngle");
    WriteFree(unit, "TITLE");
    WriteFree(unit, title);
    WriteFree(unit, "Particles of type ", neighbourType, " around particle of type ", centralType);
    WriteFree(unit, "CURVES");
    WriteFree(unit, nr, nt);
    // Distance is the outer loop and cosine the inner, matching the storage of g: with nt = 5, ir
    // = 2 and k = 3 read element 8. The r values start at dr, not 0, and the cosines at -1.
    for (int ir = 1; ir <= nr; ++ir)
        for (int k = 0; k < nt; ++k)
            WriteFree(unit, static_cast<float>(ir) * dr, -1.0f + static_cast<float>(k) * setup.cosineSpacing,
                      g[static_cast<std::size_t>(ir - 1) * nt + k]);
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunPairAngle); }
