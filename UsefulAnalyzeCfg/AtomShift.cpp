// AtomShift: the root-mean-square moves of the molecule centres, per type and overall,
// between successive configurations of a series, as a move report (.avm).
#include "UsefulAnalyzeCfg/AtomShift.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cstring>

namespace {

// The members of one set: two named files, or a base name whose every member (the first
// included) carries its number.
struct SetFiles {
    bool named = false;
    std::string first, second;  // the two names
    ConfigurationSeries series;
    std::string shown;          // the name of the member last opened, for the "Processing" line
    std::string shownExtension;
};

// The member a set ends at, named on the screen.
int EndOfSet(const std::string& name)
{
    WriteFree(kScreenUnit, "Cannot open configuration file " + name + " (" + std::strerror(ENOENT) + "): the set ends here");
    return -1;
}

// The unit of member k, or -1 when a later member does not exist (the set ends there).
int OpenMember(SetFiles& files, int k)
{
    if (!files.named) {
        const int unit = OpenSeriesMember(files.series, k);
        files.shown = files.series.base;
        files.shownExtension = files.series.extension;
        // Numbers from 100 on name no file: the series ends there without one to name.
        if (unit < 0 && k < 100) return EndOfSet(std::string(Trimmed(files.shown)) + files.shownExtension);
        return unit;
    }
    const std::string& name = k == 1 ? files.first : files.second;
    const int unit = FreeUnit();
    const int status = OpenRead(unit, name, ".cfg");
    files.shown = NameWithExtension(name, ".cfg");
    files.shownExtension.clear();
    if (status == 0) return unit;
    if (status != ENOENT)
        ErrorStop("Error reading configurations: cannot open " + files.shown + " (" + std::strerror(status) + ")");
    if (k >= 2) return EndOfSet(files.shown);
    ErrorStop("Error reading configurations: no file " + files.shown);
}

void RunAtomShift()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    WriteFormatted(kScreenUnit, "(/,' CALCULATES AVERAGE RMS MOVE',/)");
    const std::string output = AskFile(dialogue, "Output file [.avm] > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");
    const int out = OpenOutput(output, ".avm");

    ForEachSetOfReport(dialogue, out, [&](int) {
        SetFiles files;
        int count = 0;
        Ask(dialogue, "No. of configurations > ", count);
        if (count == 2) {
            files.named = true;
            files.first = AskFile(dialogue, "Input configuration 1 [.cfg] > ");
        } else {
            files.series.base = AskFile(dialogue, "Input configuration file(s) [.cfg*] > ");
            // Every member is numbered, the first too: a series of one reads base.cfg1.
            files.series.count = count == 1 ? 2 : count;
        }
        if (count < 1)
            ErrorStop("The number of configurations must be at least 1 (it was " + std::to_string(count) + ")");

        // Record 0 holds the odd members, record 1 the even ones.
        Configuration records[2];
        int unit = OpenMember(files, 1);
        ReadConfiguration(records[0], unit);
        CloseUnit(unit);
        if (files.named) files.second = AskFile(dialogue, "Input configuration 2 [.cfg] > ");
        for (int k = 2; k <= count; ++k) {
            unit = OpenMember(files, k);
            if (unit < 0) break;
            Configuration& latest = records[k % 2 == 1 ? 0 : 1];
            ReadConfiguration(latest, unit);
            CloseUnit(unit);
            for (int channel : {kScreenUnit, out})
                WriteFormatted(channel, "(1X,2A)", "Processing " + std::string(Trimmed(files.shown)),
                               std::string(Trimmed(files.shownExtension)));

            const Configuration& a = records[0];
            const Configuration& b = records[1];
            if (a.moleculeCount != b.moleculeCount || a.truncated != b.truncated)
                ErrorStop("Configurations differ");
            for (int t = 0; t < a.typeCount; ++t)
                if (!TypeMatches(a, b, t)) ErrorStop("Configurations differ");
            const BoxMetric box = SetupBox(a.box, a.truncated);
            const CentreMoves moves = MeasureCentreMoves(a, b, box.metric);
            for (int t = 0; t < a.typeCount; ++t)
                WriteFree(out, "RMS move of type ", t + 1, ": ",
                          RootMeanSquare(moves.sumOfSquares[t], a.moleculesOfType[t]), " Angstroms");
            WriteFree(out, "Overall RMS move : ", RootMeanSquare(moves.total, a.moleculeCount), " Angstroms");
        }
    });
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunAtomShift); }
