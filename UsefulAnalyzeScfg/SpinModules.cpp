// SpinModules: the lengths (modules) of the spins of series of spin configurations, type by
// type: the mean module and the mean square module with their spreads over each set, in one
// general results file (.mod), and the distribution of the module per type for each set as a
// plot file (.mod).
#include "UsefulAnalyzeScfg/SpinModules.h"
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Gathers per-type sums over each set of spin configurations, adds one line per type to a general
// file that stays open for the whole run, and writes each set's distribution to a file of its own.
// The general file's path travels along with its unit so that a set can compare its own output
// name with it. That comparison resolves both paths first, so two spellings of one path count as
// equal; if resolving fails, the plain strings are compared.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    const auto ca = std::filesystem::weakly_canonical(a, error);
    if (error) return a == b;
    const auto cb = std::filesystem::weakly_canonical(b, error);
    if (error) return a == b;
    return ca == cb;
}

void RunSet(const DialogueChannels& dialogue, int bins, int general, const std::string& generalPath)
{
    ConfigurationSeries series = AskSeries(dialogue, "Spin configuration(s) [.scfg*] > ", "scfg");
    AtomicConfiguration member;
    std::vector<ModuleSums> sums;
    SeriesSteps<AtomicConfiguration> steps;
    steps.read = AtomicReader(kAtomicCapacity, 10);
    steps.composition = AtomicComposition;
    steps.announce = true;
    // Runs once per configuration read. The range check comes first, so a spin beyond the limit
    // ends the run before it enters the sums.
    steps.each = [&](AtomicConfiguration& c) {
        RequireSpinsWithinRange(c, std::string(Trimmed(NameWithExtension(series.base, series.extension))));
        AddModules(c, bins, sums);
    };
    // The callback above sizes and fills sums during this call, so types and averages can be taken
    // only after it.
    ReadSeries<AtomicConfiguration>({&series, 1}, member, steps);
    const int types = member.typeCount;

    std::vector<ModuleAverage> averages;
    for (int t = 0; t < types; ++t) {
        averages.push_back(AverageModules(sums[t]));
        const ModuleAverage& a = averages.back();
        WriteFormatted(general, "(1X,I2,4F11.5)", t + 1, static_cast<float>(a.mean), static_cast<float>(a.meanSpread),
                       static_cast<float>(a.square), static_cast<float>(a.squareSpread));
    }

    const std::string output = AskFile(dialogue, "Output file [.mod] > ");
    const std::string path = NameWithExtension(output, ".mod");
    // Must precede OpenOutput: the general file is still open here, and later sets add their lines
    // to it.
    if (SameFile(path, generalPath))
        ErrorStop("The distribution file " + path + " would replace the general output file");
    const int unit = OpenOutput(output, ".mod");
    WriteFree(unit, "TITLE");
    WriteFree(unit, member.title);
    WriteFree(unit, "Spin module distributions");
    WriteFree(unit, "PLOTS");
    // A single configuration has no spread, so those columns are left out. With 3 types, one
    // configuration gives 3 columns and four give 6; the count written here must match the pushes
    // in the row loop.
    const bool spread = series.count >= 2;
    WriteFree(unit, bins, spread ? 2 * types : types);
    for (int b = 0; b < bins; ++b) {
        // The x value is the lower edge of the bin: with 50 bins, b = 10 gives 0.2 for modules
        // from 0.2 up to 0.22.
        std::vector<float> row{static_cast<float>(b) / static_cast<float>(bins)};
        for (const ModuleAverage& a : averages) {
            row.push_back(a.fraction[b]);
            if (spread) row.push_back(a.fractionSpread[b]);
        }
        // The 21 fields hold x and a value with its spread for each of up to 10 types, the limit
        // given to the reader.
        WriteFormatted(unit, "(1X,21F9.5)", row);
    }
    CloseUnit(unit);
}

void RunSpinModules()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    int bins = 0;
    // Asks again until the number is within 1 to kMaxModuleBins; bins later divides the x values,
    // so 0 must not get through.
    do Ask(dialogue, "No. of bins in module distribution > ", bins);
    while (bins < 1 || bins > kMaxModuleBins);
    const std::string generalName = AskFile(dialogue, "General output file [.mod] > ");
    const std::string generalPath = NameWithExtension(generalName, ".mod");
    const int general = OpenOutput(generalName, ".mod");
    WriteFree(general, "Spin module results");
    WriteFree(general, "Type,mutot,mutot2");
    int sets = 0;
    Ask(dialogue, "No. of sets > ", sets);
    // With 0 or fewer sets the loop is skipped and the general file holds just its two heading
    // lines.
    for (int set = 1; set <= sets; ++set) {
        RunSet(dialogue, bins, general, generalPath);
        // The set is finished: a later set that stops the run leaves its lines in place.
        KeepWritten(general, set, sets);
    }
    CloseUnit(general);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinModules); }
