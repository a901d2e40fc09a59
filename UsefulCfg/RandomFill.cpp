// RandomFill: atoms of one type added at random places in the box, in as many cycles as the
// user wants.
#include "UsefulCfg/AtomFilling.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "config/AtomicCapacity.h"
#include "config/UniformGenerator.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <optional>

namespace {

constexpr int kMaxTypes = 4;

void RunRandomFill()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " ADD ATOMS RANDOMLY");
    WriteLine(kScreenUnit, "");

    AtomicConfiguration c;
    AskAndReadAtomic(dialogue, "Configuration       : ", kAtomicCapacity, kMaxTypes, c);

    std::optional<UniformGenerator> generator;
    int previousSeed = 0;
    bool more = true;
    while (more) {
        int type = 0, count = 0;
        Ask(dialogue, "Type of atom to add : ", type);
        Ask(dialogue, "No. of atoms to add : ", count);
        if (type > c.typeCount) {
            if (c.typeCount + 1 > kMaxTypes) ErrorStop("Too many atom types");
            AppendEmptyType(c);
        }
        if (type < 1 || type > c.typeCount) ErrorStop("Cannot add that atom type");
        if (count < 0)
            ErrorStop("The number of atoms to add must not be negative (given " + std::to_string(count) + ")");
        if (c.atomCount + static_cast<long long>(count) > kAtomicCapacity)
            ErrorStop("Too many atoms: the configuration would hold " +
                      std::to_string(c.atomCount + static_cast<long long>(count)) + " atoms, more than " +
                      std::to_string(kAtomicCapacity));

        // A cycle in the same second of the clock as the last one gets the same seed: it goes
        // on with the running sequence rather than drawing the same places again.
        int seed = 0;
        float start = 0;
        SeedFromClock(seed, start);
        if (!generator || seed != previousSeed) generator.emplace(seed);
        previousSeed = seed;

        InsertAtoms(c, type, RandomPlaces(count, *generator));

        WriteLine(kScreenUnit, "");
        WriteFree(kScreenUnit, " No. of atoms added : ", count);
        WriteFree(kScreenUnit, " Config. size       : ", c.atomCount);
        WriteLine(kScreenUnit, "");
        Ask(dialogue, "Add more atoms> (T/F) : ", more);
    }
    AskAndWriteAtomic(dialogue, "Output file           : ", c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunRandomFill); }
