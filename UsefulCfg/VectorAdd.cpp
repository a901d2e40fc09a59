// VectorAdd: a fixed set of new atoms at given Cartesian vectors from every atom of a target
// type, optionally turned together by a random rotation per target; the new atoms form one
// new type at the end.
#include "UsefulCfg/AtomFilling.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "config/AtomicCapacity.h"
#include "config/UniformGenerator.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <optional>

namespace {

// The limit holds for the input and for the result, so an input that already has 10 types is read
// but then refused, as the new atoms would need an eleventh.
constexpr int kMaxTypes = 10;

// Asks for the edit first and reads the configuration after it, so the answers that depend on the
// file, such as the target type, are checked only once it is read. The output file is opened after
// the last of these checks.
void RunVectorAdd()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);

    const std::string inputName = AskFile(dialogue, "Input file > ");
    int target = 0, perTarget = 0;
    bool randomise = false;
    Ask(dialogue, "Add to which atom type > ", target);
    Ask(dialogue, "(Number of atoms)/(target atom) to add > ", perTarget);
    if (perTarget < 0)
        ErrorStop("The number of atoms to add per target must not be negative (given " + std::to_string(perTarget) +
                  ")");
    // More vectors than a configuration can hold atoms would never fit (nor be asked for).
    if (perTarget > kAtomicCapacity)
        ErrorStop("The number of atoms to add per target must be at most " + std::to_string(kAtomicCapacity) + " (given " +
                  std::to_string(perTarget) + ")");
    Ask(dialogue, "Randomise orientations (t/f) > ", randomise);
    // Stays empty when no rotation is wanted; AddVectors then gets a null pointer and applies the
    // vectors unturned.
    std::optional<UniformGenerator> generator;
    if (randomise) generator.emplace(GeneratorFromClock());
    // Three floats per vector, in the order asked. With 0 atoms per target the list is empty,
    // InsertAtoms returns at once and the new type is written with no atoms.
    std::vector<float> vectors(3 * static_cast<std::size_t>(perTarget));
    for (int v = 0; v < perTarget; ++v) {
        Ask(dialogue, "Vector for addition > ", vectors[3 * v], vectors[3 * v + 1], vectors[3 * v + 2]);
        // A NaN or an infinity would spread through the rotation and the inverse box into the new
        // coordinates.
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(vectors[3 * v + k]))
                ErrorStop("A vector for addition must hold three numbers (given " +
                          FreeFormatString(vectors[3 * v], vectors[3 * v + 1], vectors[3 * v + 2]) + ")");
    }

    AtomicConfiguration c;
    const int unit = FreeUnit();
    if (OpenRead(unit, inputName, ".cfg") != 0)
        ErrorStop("Cannot open input file " + NameWithExtension(inputName, ".cfg"));
    ReadAtomicMember(unit, c, kAtomicCapacity, kMaxTypes);
    CloseUnit(unit);
    // AddVectors needs the inverse box to turn the Cartesian vectors into reduced coordinates.
    const Matrix3 inverseBox = InverseBoxOrStop(c, "input configuration");

    // Must come before the target is used as an index into atomsOfType.
    if (target < 1 || target > c.typeCount)
        ErrorStop("The target type must be 1 to " + std::to_string(c.typeCount) + " (given " + std::to_string(target) +
                  ")");
    if (c.typeCount + 1 > kMaxTypes)
        ErrorStop("The new atoms would make type " + std::to_string(c.typeCount + 1) + ", but at most " +
                  std::to_string(kMaxTypes) + " types can be written");
    // For example, 1000 atoms with 200 of the target type and 3 vectors make 1000 + 200 x 3 =
    // 1600.
    const long long total = c.atomCount + static_cast<long long>(c.atomsOfType[target - 1]) * perTarget;
    if (total > kAtomicCapacity)
        ErrorStop("Too many atoms: the configuration would hold " + std::to_string(total) + " atoms, more than " +
                  std::to_string(kAtomicCapacity));

    const std::vector<float> added = AddVectors(c, inverseBox, target, vectors, generator ? &*generator : nullptr);
    // Raises typeCount, so that the next line names the new type; without it the atoms would join
    // the former last type. Being last, the new type has no later blocks that InsertAtoms would
    // have to reorder.
    AppendEmptyType(c);
    InsertAtoms(c, c.typeCount, added);

    std::string path;
    const int out = AskAndOpenOutput(dialogue, "Output file > ", ".cfg", path);
    WriteAtomicConfiguration(c.title, c.movesGenerated, c.movesTried, c.movesAccepted, c.configurationsSaved,
                             c.truncated, c.box, c.atomCount, c.typeCount, c.atomsOfType, c.coordinates, out);
    CloseBuiltOutput(out, path);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunVectorAdd); }
