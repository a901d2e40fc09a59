// SpinShift: the mean and root-mean-square angles the spins turned, per type and overall,
// between successive spin configurations of a series, as a move report (.avr).
#include "UsefulAnalyzeScfg/SpinShift.h"
#include "config/ConfigurationSeries.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cstring>
#include <string>

namespace {

// The members of one set: two named files, or a base name whose every member (the first
// included) carries its number.
struct SetFiles {
    bool named = false;
    std::string first, second;
    std::string base;
    int count = 0;
};

std::string MemberName(const SetFiles& files, int k)
{
    if (files.named) return NameWithExtension(k == 1 ? files.first : files.second, ".scfg");
    return std::string(Trimmed(files.base)) + SeriesExtension(files.count < 2 ? 2 : files.count, k, "scfg");
}

// The unit of member k, or -1 when it cannot be opened.
int OpenMember(const SetFiles& files, int k, int& status)
{
    const int unit = FreeUnit();
    if (files.named)
        status = OpenRead(unit, k == 1 ? files.first : files.second, ".scfg");
    else
        status = OpenRead(unit, files.base, SeriesExtension(files.count < 2 ? 2 : files.count, k, "scfg"));
    return status == 0 ? unit : -1;
}

void ReadMember(Configuration& record, int unit, const std::string& name)
{
    ReadConfiguration(record, unit);
    CloseUnit(unit);
    if (record.typeCount > kMaxSpinShiftTypes)
        ErrorStop(name + " has " + std::to_string(record.typeCount) + " types, more than " +
                  std::to_string(kMaxSpinShiftTypes));
}

// What the report holds once `pairs` pairs of set `set` (of `sets`) are finished; with
// `announced`, also the "Processing" line of the pair under way (a stop now lies in that pair).
std::string KeptPairs(int set, int sets, int pairs, bool announced)
{
    std::string held = set > 1 ? ResultsOfSets(set - 1, sets) : "";
    if (pairs > 0)
        held += (held.empty() ? "the results of " : " and of ") + std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") +
                " of set " + std::to_string(set);
    if (!announced) return held;
    return held.empty() ? "only the Processing line of the pair that stopped the run"
                        : held + ", and the Processing line of the pair that stopped the run";
}

void RunSpinShift()
{
    DialogueChannels dialogue;
    SetupDialogueLowPriority(dialogue);
    WriteFormatted(kScreenUnit, "(/,' CALCULATES AVERAGE SPIN MOVES',/)");
    const std::string output = AskFile(dialogue, "Output file [.avr] > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");
    const int out = OpenOutput(output, ".avr");

    int sets = 0;
    Ask(dialogue, "No. of sets > ", sets);
    for (int set = 1; set <= sets; ++set) {
        SetFiles files;
        Ask(dialogue, "No. of configurations > ", files.count);
        if (files.count == 2) {
            files.named = true;
            files.first = AskFile(dialogue, "Input configuration 1 [.scfg] > ");
        } else {
            files.base = AskFile(dialogue, "Input configuration file(s) [.scfg*] > ");
        }
        if (files.count < 1 || files.count > 99)
            ErrorStop("The number of configurations must be 1 to 99 (it was " + std::to_string(files.count) + ")");

        // Record 0 holds the odd members, record 1 the even ones.
        Configuration records[2];
        int status = 0;
        std::string name = MemberName(files, 1);
        int unit = OpenMember(files, 1, status);
        if (unit < 0) ErrorStop("Cannot open configuration file " + name + " (" + std::strerror(status) + ")");
        ReadMember(records[0], unit, name);
        for (int k = 2; k <= files.count; ++k) {
            if (files.named) files.second = AskFile(dialogue, "Input configuration 2 [.scfg] > ");
            name = MemberName(files, k);
            unit = OpenMember(files, k, status);
            if (unit < 0) {
                // Only a member that is not there ends the set; one that cannot be read stops.
                if (!IsNoSuchFile(status))
                    ErrorStop("Cannot open configuration file " + name + " (" + OpenStatusText(status) + ")");
                WriteFree(kScreenUnit, "Cannot open configuration file " + name + " (" + std::strerror(status) +
                                           "): the set ends here");
                break;
            }
            ReadMember(records[k % 2 == 1 ? 0 : 1], unit, name);
            for (int channel : {kScreenUnit, out}) WriteFormatted(channel, "(1X,2A)", "Processing ", name);
            // A stop from here on keeps every line written before it.
            KeepWritten(out, KeptPairs(set, sets, k - 2, true));

            const Configuration& from = records[k % 2 == 1 ? 1 : 0];
            const Configuration& to = records[k % 2 == 1 ? 0 : 1];
            if (!SameMolecules(from, to)) ErrorStop("Configurations differ");
            const SpinTurns turns = MeasureSpinTurns(from, to);
            if (!turns.normalised) {
                WriteFree(kScreenUnit, turns.badType, turns.badMolecule, turns.badProduct);
                ErrorStop("Spins doesn't seem to be normalised");
            }
            for (int t = 0; t < from.typeCount; ++t) {
                WriteFree(out, "Average move of type ", t + 1, " : ", MeanDegrees(turns.sum[t], from.moleculesOfType[t]),
                          " degrees");
                WriteFree(out, "RMS     move of type ", t + 1, " : ",
                          RmsDegrees(turns.squares[t], from.moleculesOfType[t]), " degrees");
            }
            WriteFree(out, "Overall average move : ", MeanDegrees(turns.total, from.moleculeCount), " degrees");
            WriteFree(out, "Overall RMS     move : ", RmsDegrees(turns.totalSquares, from.moleculeCount), " degrees");
            KeepWritten(out, KeptPairs(set, sets, k - 1, false));
        }
        KeepWritten(out, set, sets);
    }
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinShift); }
