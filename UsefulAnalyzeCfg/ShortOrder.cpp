// ShortOrder: chemical short-range order of atomic configurations. For each central type, the
// distributions of the numbers of neighbours of each type within a distance and of the
// per-atom Warren-Cowley parameters, one plot file (.nei) per configuration.
#include "UsefulAnalyzeCfg/Coordination.h"
#include "UsefulAnalyzeCfg/NamedConfiguration.h"
#include "config/AtomicCapacity.h"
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

// For each set of answers RunShortOrder reads one configuration, takes one distance per central
// type, lets CountShortOrder fill the neighbour tables, reduces these to means per central type
// and passes everything to WriteShortOrder. Types are numbered from 1 throughout, so `distances`,
// `means` and `atomsOfType` are read at c - 1. A distance of zero or less switches its central
// type off in the plot file and in the screen notes, but its place in the vectors is kept.
constexpr int kMaxTypes = 6;

// Writes one table per active central type with the coordination numbers, then one with the
// Warren-Cowley parameters. The two numbers that close each heading are the rows and the value
// columns that follow, so a changed loop needs the same change in its heading.
void WriteShortOrder(int unit, const AtomicConfiguration& configuration, const std::vector<int>& atomsOfType,
                     const std::vector<float>& distances, const ShortOrderTables& tables,
                     const std::vector<ShortOrderMeans>& means)
{
    const int typeCount = static_cast<int>(atomsOfType.size());
    WriteFormatted(unit, "(' Output from ShortOrder',/,' TITLE',/,1X,A,/,' Coordination number distributions')",
                   configuration.title);
    for (int c = 1; c <= typeCount; ++c) {
        if (!(distances[c - 1] > 0)) continue;
        const ShortOrderMeans& m = means[c - 1];
        // Rows run from 0 neighbours up to the largest number found, hence the + 1: a largest
        // coordination of 12 gives 13 rows.
        WriteFormatted(unit,
                       "(/,' Central particle: ',I5,/,' Distance: ',F6.3,'A',/,' Coordination number "
                       "distributions',/,' BARCHART',/,' CURVES',/,1X,I3,I2)",
                       c, distances[c - 1], m.largestCoordination + 1, typeCount);
        std::vector<int> row(static_cast<std::size_t>(typeCount));
        for (int k = 0; k <= m.largestCoordination; ++k) {
            for (int t = 1; t <= typeCount; ++t) row[t - 1] = tables.Coordination(k, c, t);
            WriteFree(unit, k, row);
        }
        WriteFree(unit, "Coordination numbers:");
        WriteFree(unit, m.coordination);
    }
    // The parameters relate a central type to a different type, so with a single type there is
    // nothing more to write.
    if (typeCount < 2) return;
    WriteFree(unit, "ENDGROUP");
    WriteFree(unit);
    WriteFree(unit, "Warren-Cowley parameter distributions");
    for (int c = 1; c <= typeCount; ++c) {
        if (!(distances[c - 1] > 0)) continue;
        WriteFormatted(unit,
                       "(/,' Central particle: ',I5,/,' Distance: ',F6.3,'A',/,' Warren-Cowley parameter "
                       "distributions',/,' CURVES',/,1X,I3,I2)",
                       c, distances[c - 1], ShortOrderTables::kWarrenCowleyBins, typeCount - 1);
        const float central = static_cast<float>(atomsOfType[c - 1]);
        std::vector<float> fractions;
        for (int b = 0; b < ShortOrderTables::kWarrenCowleyBins; ++b) {
            fractions.clear();
            for (int t = 1; t <= typeCount; ++t)
                if (t != c) {
                    const int count = tables.WarrenCowley(b, c, t);
                    // The share of the central atoms in this bin: 50 of 200 atoms give 0.25. A
                    // type without atoms gets 0 instead of a division by zero.
                    fractions.push_back(central > 0 ? static_cast<float>(count) / central : 0.0f);
                }
            // Bins lie 0.1 apart from -1.0 upward: b = 0 is labelled -1.0, b = 10 is 0.0 and b =
            // 15 is 0.5.
            WriteFree(unit, static_cast<float>(b) / 10.0f - 1.0f, fractions);
        }
        WriteFree(unit, "Warren-Cowley order parameters:");
        for (int t = 1; t <= typeCount; ++t)
            if (t != c) WriteFree(unit, means[c - 1].alpha[t - 1]);
    }
}

void RunShortOrder()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    // S < 1 ends the program normally, writing nothing.
    ForEachSetIfAny(dialogue, [&](int) {
        const std::string name = AskFile(dialogue, "Configuration file               > ");
        const AtomicConfiguration configuration =
            ReadNamedConfiguration(name, ".cfg", kAtomicCapacity, kMaxTypes, "Cannot open configuration file");
        RequireUsableBox(configuration, NameWithExtension(name, ".cfg"));
        const std::vector<int> atomsOfType = AtomicComposition(configuration);
        const int typeCount = static_cast<int>(atomsOfType.size());
        if (typeCount < 1) ErrorStop("The configuration " + NameWithExtension(name, ".cfg") + " has no atom types");
        std::vector<float> distances(static_cast<std::size_t>(typeCount));
        Ask(dialogue, "Distances from central particle  > ", distances);
        // Needed because the later tests are only `> 0`: a NaN would silently switch its type off,
        // and an infinity would pass as a distance.
        for (int t = 0; t < typeCount; ++t)
            if (!std::isfinite(distances[t]))
                ErrorStop("The distance of central type " + std::to_string(t + 1) + " is not a number");
        const std::string output = AskFile(dialogue, "Output file                      > ");

        const ShortOrderTables tables = CountShortOrder(configuration.coordinates, atomsOfType, configuration.box,
                                                        configuration.truncated, distances);
        std::vector<ShortOrderMeans> means;
        for (int c = 1; c <= typeCount; ++c) {
            // Added before the distance is tested, so that means[c - 1] belongs to type c even
            // when an earlier type is switched off.
            means.push_back(ShortOrderMeansOf(tables, atomsOfType, c));
            if (!(distances[c - 1] > 0)) continue;
            for (const std::string& note : means.back().notes) WriteFree(kScreenUnit, note);
            for (int t = 1; t <= typeCount; ++t)
                if (const int below = tables.belowLowestBin[tables.Pair(c, t)]; t != c && below > 0)
                    WriteFree(kScreenUnit, std::to_string(below) + " Warren-Cowley parameters of type " +
                                               std::to_string(t) + " around type " + std::to_string(c) +
                                               " lie below -1.05: they are counted at -1.0");
        }

        // Opened after the checks and the counting, so an ErrorStop above ends the program before
        // this output is created.
        const int unit = OpenOutput(output, ".nei");
        WriteShortOrder(unit, configuration, atomsOfType, distances, tables, means);
        CloseUnit(unit);
    });
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunShortOrder); }
