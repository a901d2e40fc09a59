// CoordinationFill: one new atom next to every target atom with a given number of neighbours
// of a chosen type, at a given distance in a random direction; cycles on the grown
// configuration until the user stops.
#include "UsefulCfg/AtomFilling.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "config/AtomicCapacity.h"
#include "config/UniformGenerator.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>

namespace {

constexpr int kMaxTypes = 4;

void CheckType(int type, int typeCount, const char* what)
{
    if (type < 1 || type > typeCount)
        ErrorStop(std::string("The ") + what + " type must be 1 to " + std::to_string(typeCount) + " (given " +
                  std::to_string(type) + ")");
}

// Each cycle asks for a rule, scans for places, inserts the new atoms and asks whether to go on.
// The configuration is written only after the last cycle, so an ErrorStop on the way leaves no
// output.
void RunCoordinationFill()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    UniformGenerator generator = GeneratorFromClock();
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " ADD ATOMS - SELECTION BY COORDINATION NO.");
    WriteLine(kScreenUnit, "");

    AtomicConfiguration c;
    AskAndReadAtomic(dialogue, "Input configuration                      : ", kAtomicCapacity, kMaxTypes, c);
    // Computed once for all cycles, since adding atoms leaves the box unchanged.
    const Matrix3 inverseBox = InverseBoxOrStop(c, "input configuration");

    bool more = true;
    while (more) {
        CoordinationRule rule;
        Ask(dialogue, "Target and coordination atom types : ", rule.target, rule.coordination);
        // Checked against the current number of types, so a type added in an earlier cycle can be
        // named here.
        CheckType(rule.target, c.typeCount, "target");
        CheckType(rule.coordination, c.typeCount, "coordination");
        Ask(dialogue, "Coordination radius and no. > ", rule.radius, rule.count);
        // The negated comparison also catches NaN, and isfinite rules out an infinite radius.
        if (!(rule.radius >= 0.0f) || !std::isfinite(rule.radius))
            ErrorStop("The coordination radius must not be negative (given " + FreeFormatString(rule.radius) + ")");
        Ask(dialogue, "Distance away from target atom for add atoms > ", rule.distance);
        if (!std::isfinite(rule.distance))
            ErrorStop("The distance of the added atoms must be a number (given " + FreeFormatString(rule.distance) +
                      ")");
        int place = 0;
        Ask(dialogue, "Type of atom to place                    : ", place);
        // Any number above the last type appends just one type. With 2 types, an answer of 3 is
        // then valid, while 7 still exceeds the new count and is stopped by the check below.
        if (place > c.typeCount) {
            if (c.typeCount + 1 > kMaxTypes) ErrorStop("Too many atom types");
            AppendEmptyType(c);
        }
        if (place < 1 || place > c.typeCount) ErrorStop("Invalid atom type to place");
        do {
            Ask(dialogue, "Maximum no. to place                     : ", rule.maximum);
        } while (rule.maximum > static_cast<float>(kAtomicCapacity));

        // The scan leaves c unchanged, so atoms placed in this cycle do not count as neighbours
        // until the next one.
        const std::vector<float> added = CoordinationScan(c, inverseBox, rule, generator);
        const int count = static_cast<int>(added.size() / 3);
        // The total is checked before InsertAtoms, so the configuration never grows beyond the
        // capacity.
        if (c.atomCount + count > kAtomicCapacity)
            ErrorStop("Too many atoms added: the configuration would hold " + std::to_string(c.atomCount + count) +
                      " atoms, more than " + std::to_string(kAtomicCapacity));
        InsertAtoms(c, place, added);

        WriteLine(kScreenUnit, "");
        WriteFree(kScreenUnit, " No. of atoms added = ", count);
        WriteFree(kScreenUnit, " Config. size       = ", c.atomCount);
        WriteLine(kScreenUnit, "");
        Ask(dialogue, "Add more atoms (T/F)                     : ", more);
    }
    AskAndWriteAtomic(dialogue, "Output file                              : ", c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunCoordinationFill); }
