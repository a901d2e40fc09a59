// ConfigDiff: the moves made between two saved configurations of one modelling run and how far
// the atoms moved, per type and in all, on the screen. Runs at the lowest priority.
#include "UsefulAnalyzeCfg/ConfigDiff.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

namespace {

// Compares pairs of configurations, one pair per set, and prints the results without writing a
// file. For each set RunConfigDiff reads both files through ReadFile and insists on equal
// compositions. It then takes the differences of the three move counters and has
// CompareConfigurations measure the displacements. WriteLengths prints those once per type and
// once for all atoms, using the number of generated moves as divisor. Nothing is carried from one
// set to the next.
constexpr int kMaxTypes = 10;

void ReadFile(const DialogueChannels& dialogue, std::string_view question, AtomicConfiguration& configuration,
              std::string& path)
{
    const std::string name = AskFile(dialogue, question);
    // Handed back to the caller with its extension, for the message about differing compositions.
    path = NameWithExtension(name, ".cfg");
    const int unit = FreeUnit();
    if (OpenRead(unit, name, ".cfg") != 0) ErrorStop("Cannot open configuration file " + path);
    ReadAtomicMember(unit, configuration, kAtomicCapacity, kMaxTypes);
    CloseUnit(unit);
}

// The mean length, its line per generated move, and the percentage moved.
void WriteLengths(const TypeDifference& difference, int generated, std::string_view movedText)
{
    const float mean = MeanLength(difference);
    WriteFree(kScreenUnit, "RMS  Difference = ", mean, " Angstroms");
    // Guards the division when the counters show no generated moves. The divisor is the total over
    // all types, also in the lines of a single type: a mean of 0.5 after 1000 generated moves
    // gives 0.0005.
    if (generated != 0)
        WriteFree(kScreenUnit, "per generated move = ", mean / static_cast<float>(generated));
    else
        WriteFree(kScreenUnit, "per generated move = ", "none (no moves were generated)");
    // The text follows the number directly, so movedText has to bring its own percent sign, as in
    // "12.5% atoms moved."
    WriteFormatted(kScreenUnit, "(1X,F5.1,A)", PercentMoved(difference), std::string(movedText));
}

void RunConfigDiff()
{
    DialogueChannels dialogue;
    SetupDialogueLowPriority(dialogue);
    WriteFormatted(kScreenUnit, "(/,' ConfigDiff',/)");
    int sets = 0;
    Ask(dialogue, "No. of sets > ", sets);
    // An answer below 1 runs no set, and the program ends normally.
    for (int set = 1; set <= sets; ++set) {
        AtomicConfiguration first, second;
        std::string firstPath, secondPath;
        ReadFile(dialogue, "File 1 > ", first, firstPath);
        ReadFile(dialogue, "File 2 > ", second, secondPath);
        // Atom by atom comparison needs the same atoms in both.
        if (AtomicComposition(first) != AtomicComposition(second))
            ErrorStop("Configuration " + secondPath + " has other atom types or counts than " + firstPath);

        // Kept for the whole set, as it is both printed and used as the divisor in WriteLengths.
        const int generated = MoveDifference(first.movesGenerated, second.movesGenerated);
        const int tried = MoveDifference(first.movesTried, second.movesTried);
        const int accepted = MoveDifference(first.movesAccepted, second.movesAccepted);
        const std::vector<int> types = AtomicComposition(second);
        // Each span is cut to three values per atom, and the check above makes both equally long.
        // Only the second file's box is passed on, so it serves for the whole comparison.
        const ConfigurationDifference difference =
            CompareConfigurations(std::span<const float>(first.coordinates).first(3 * static_cast<std::size_t>(first.atomCount)),
                                  std::span<const float>(second.coordinates).first(3 * static_cast<std::size_t>(second.atomCount)),
                                  second.box, types);
        WriteFree(kScreenUnit);
        WriteFree(kScreenUnit, "No. of moves generated = ", generated);
        WriteFree(kScreenUnit, "No. of moves     tried = ", tried);
        WriteFree(kScreenUnit, "No. of moves  accepted = ", accepted);
        // Types are stored from 0 but shown from 1.
        for (std::size_t t = 0; t < difference.types.size(); ++t) {
            WriteFree(kScreenUnit);
            WriteFree(kScreenUnit, "Atom type ", static_cast<int>(t + 1));
            WriteFree(kScreenUnit);
            WriteLengths(difference.types[t], generated, "% atoms moved.");
        }
        WriteFree(kScreenUnit);
        WriteFree(kScreenUnit, "All atoms.");
        WriteFree(kScreenUnit);
        WriteLengths(difference.all, generated, "% of all atoms moved.");
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunConfigDiff); }
