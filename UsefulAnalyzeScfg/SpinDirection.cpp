// SpinDirection: lists the spins of one spin configuration that point away from a Cartesian
// direction by more than a given angle, as an atom index list for the atom editor.
#include "UsefulAnalyzeScfg/SpinDirection.h"
#include "config/AtomIndexList.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <array>
#include <cmath>
#include <string>

namespace {

void RunSpinDirection()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const std::string file = AskFile(dialogue, "Spin configuration [.scfg] > ");
    AtomicConfiguration spins;
    const int unit = FreeUnit();
    if (OpenRead(unit, file, ".scfg") != 0)
        ErrorStop("Cannot open spin configuration " + NameWithExtension(file, ".scfg"));
    ReadAtomicMember(unit, spins, kAtomicCapacity, 100);
    CloseUnit(unit);
    std::array<float, 3> direction{};
    Ask(dialogue, "Cartesian direction > ", direction);
    float angle = 0;
    Ask(dialogue, "Max angle [0->no .lst] > ", angle);
    if (!std::isfinite(angle)) ErrorStop("The angle must be a finite number");
    std::vector<int> selected;
    if (!SelectSpinsAwayFrom(spins.coordinates, spins.atomCount, direction, angle, selected))
        ErrorStop("The direction must be a finite vector other than 0 (it was " +
                  FreeFormatString(direction[0], direction[1], direction[2]) + ")");
    // As the question says: no angle, no list.
    if (!(angle > 0)) return;
    const std::string output = AskFile(dialogue, "Output file [.lst] > ");
    const int out = OpenOutput(output, ".lst");
    WriteAtomIndexList(out, selected);
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinDirection); }
