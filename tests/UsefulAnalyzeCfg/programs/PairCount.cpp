// PairCount: the mean number of atom pairs of each partial within a distance, per set of
// configurations, as a plot file. The skeleton program: questions, the series frame, the
// science from lib/ and a checked output file.
#include "UsefulAnalyzeCfg/PairCount.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cstdint>

namespace {

constexpr int kMaxTypes = 20;

void RunPairCount()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    // The program's own questions first.
    float cutoff = 0;
    Ask(dialogue, "Largest distance > ", cutoff);
    if (!(cutoff > 0)) ErrorStop("The largest distance must be positive");

    ForEachSet(dialogue, [&](int) {
        ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
        AtomicConfiguration configuration;
        BoxMetric box;
        std::vector<int> ends;
        std::vector<std::int64_t> sums;
        SeriesSteps<AtomicConfiguration> steps;
        steps.read = AtomicReader(kAtomicCapacity, kMaxTypes);
        steps.composition = AtomicComposition;
        steps.announce = true;
        // Set-up from the first member; later members use its box.
        steps.first = [&](AtomicConfiguration& c) {
            box = SetupBox(c.box, c.truncated);
            if (!(box.volume > 0)) ErrorStop("The box of the first configuration has no volume");
            ends = TypeEnds(AtomicComposition(c));
            sums.assign(static_cast<std::size_t>(PartialCount(c.typeCount)), 0);
        };
        steps.each = [&](AtomicConfiguration& c) {
            const auto counts = PairsWithin(c.coordinates, ends, box.metric, c.truncated, cutoff);
            for (std::size_t p = 0; p < sums.size(); ++p) sums[p] += counts[p];
        };
        ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);

        const std::string output = AskFile(dialogue, "Output file [.pco] > ");
        if (Trimmed(output).empty()) ErrorStop("No output file name was given");
        // Normalise by the members read, not the count asked for.
        std::vector<float> partial, mean;
        for (std::size_t p = 0; p < sums.size(); ++p) {
            partial.push_back(static_cast<float>(p + 1));
            mean.push_back(static_cast<float>(static_cast<double>(sums[p]) / series.read));
        }
        const int unit = OpenOutput(output, ".pco");
        PlotFileWriter writer(unit);
        writer.Title(configuration.title);
        writer.Block("Partial, pairs within the largest distance", "PLOTS", partial, {mean}, "");
        CloseUnit(unit);
    });
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunPairCount); }
