#include "UsefulCfg/BuildingPrograms.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <climits>
#include <cstdint>

void RunSupercell(SupercellKind kind)
{
    const bool spins = kind == SupercellKind::Spins;
    const char* extension = spins ? ".scfg" : ".cfg";
    DialogueChannels dialogue;
    SetupDialogue(dialogue);

    Configuration input;
    AskAndReadRecord(dialogue,
                     spins ? "Starting configuration   [.scfg] > " : "Starting configuration    [.cfg] > ",
                     extension, input);
    if (input.truncated) ErrorStop("Sorry, can't treat truncated octahedrals");

    const std::array<int, 3> cells = AskCellCounts(dialogue, " Number of cells per edge  > ");
    const std::int64_t newCount =
        static_cast<std::int64_t>(input.moleculeCount) * cells[0] * cells[1] * cells[2];
    if (newCount > INT_MAX)
        ErrorStop("The enlarged configuration would hold " + std::to_string(newCount) +
                  " molecules, more than a configuration file can count");

    Configuration output = MakeSupercell(input, cells, kind);
    WriteFormatted(kScreenUnit, "(A,I6,A)", " New size is ", output.moleculeCount, " molecules");

    std::string path;
    const int unit = AskAndOpenOutput(
        dialogue, spins ? "Output file              [.scfg] > " : "Output file               [.cfg] > ", extension,
        path);
    WriteConfiguration(output, unit);
    CloseBuiltOutput(unit, path);
    if (!dialogue.manual) CloseUnit(dialogue.answerUnit);
}
