// BondCentres: a configuration of one atom type holding the midpoints of the bonds of an
// atomic configuration.
#include "UsefulCfg/BondCentres.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "config/AtomicCapacity.h"

namespace {

constexpr int kMaxTypes = 4;
constexpr int kMaxBonds = 20000;

// Reads a configuration, has FindBondCentres collect the bond midpoints, and writes them as a
// configuration with the same title, box and truncated flag.
void RunBondCentres()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);

    AtomicConfiguration input;
    AskAndReadAtomic(dialogue, "Configuration file                    > ", kAtomicCapacity, kMaxTypes, input);
    // Sized by the types read, so that one distance is asked for each type; the configuration must
    // therefore be read first.
    std::vector<float> distances(static_cast<std::size_t>(input.typeCount), 0.0f);
    Ask(dialogue, "Distances from central particle       > ", distances);
    int coordination = 0;
    Ask(dialogue, "Coordination number sought (0 if all) > ", coordination);

    const std::vector<int> ends = TypeEnds(std::span<const int>(input.atomsOfType.data(), input.typeCount));
    const BondCentreResult bonds = FindBondCentres(input.coordinates, ends, input.box, input.truncated, distances,
                                                   coordination, kMaxBonds);
    // Checked before the output is asked for, so an incomplete set of centres is never written.
    if (bonds.exceeded) ErrorStop("Exceeded maximum no. of bonds");

    AtomicConfiguration centres;
    centres.title = input.title;
    centres.truncated = input.truncated;
    centres.box = input.box;
    // Three coordinates make one centre, so 600 values give 300 atoms. With no bonds found, the
    // single type simply holds 0 atoms.
    centres.atomCount = static_cast<int>(bonds.centres.size() / 3);
    centres.typeCount = 1;
    centres.atomsOfType = {centres.atomCount};
    centres.coordinates = bonds.centres;
    AskAndWriteAtomic(dialogue, "Output configuration file             > ", centres);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunBondCentres); }
