/*
 * Runs the whole dialogue for building a supercell: read a configuration, ask for the cells,
 * build, write. The kind selects the file extension and the wording of the questions. The order
 * matters: sizes are checked before MakeSupercell multiplies them in int, and the output is opened
 * only after the build has succeeded, so a failed build touches no output file.
 */
#include "UsefulCfg/BuildingPrograms.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "fileio_WIN/CountProduct.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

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
    // MakeSupercell marks its result as not truncated, so such input has to stop here.
    if (input.truncated) ErrorStop("Sorry, can't treat truncated octahedrals");

    // The counts come back as at least 1 but without an upper bound. For a configuration of 0
    // molecules the second product below is 0 whatever the cells, so only the first one stops 2000
    // * 2000 * 1000 = 4000000000 cells.
    const std::array<int, 3> cells = AskCellCounts(dialogue, " Number of cells per edge  > ");
    // Both products are checked: the cells alone size the copies of every type, and the
    // molecules the record.
    if (!CountProduct({cells[0], cells[1], cells[2]}, INT_MAX) ||
        !CountProduct({input.moleculeCount, cells[0], cells[1], cells[2]}, INT_MAX))
        ErrorStop("The numbers of cells per edge " + std::to_string(cells[0]) + " " + std::to_string(cells[1]) + " " +
                  std::to_string(cells[2]) + " give more than " + std::to_string(INT_MAX) +
                  " molecules (the configuration holds " + std::to_string(input.moleculeCount) +
                  "), more than a configuration file can count");

    Configuration output;
    try {
        output = MakeSupercell(input, cells, kind);
    } catch (const std::bad_alloc&) {
        // The factors are multiplied as long long, and the result is known to fit an int from the
        // check above.
        const long long molecules = static_cast<long long>(input.moleculeCount) * cells[0] * cells[1] * cells[2];
        // Counts the molecule rows alone: 1000000 molecules with 3 angles take 6 floats each,
        // 24000000 bytes at 4 bytes per float.
        const std::uintmax_t bytes = static_cast<std::uintmax_t>(molecules) * (3 + std::max(input.eulerCount, 0)) *
                                     sizeof(float);
        ErrorStop("Not enough memory for the numbers of cells per edge " + std::to_string(cells[0]) + " " +
                  std::to_string(cells[1]) + " " + std::to_string(cells[2]) + ": the supercell of " +
                  std::to_string(molecules) + " molecules needs " + SizeText(bytes));
    }
    WriteFormatted(kScreenUnit, "(A,I6,A)", " New size is ", output.moleculeCount, " molecules");

    std::string path;
    const int unit = AskAndOpenOutput(
        dialogue, spins ? "Output file              [.scfg] > " : "Output file               [.cfg] > ", extension,
        path);
    WriteConfiguration(output, unit);
    CloseBuiltOutput(unit, path);
}
