// MoleculeSplit: a molecular configuration turned into an atomic one, each site of each
// molecule type an atom type of its own.
#include "UsefulCfg/ConfigurationFiles.h"
#include "UsefulCfg/MoleculeSplit.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

namespace {

// Reads a molecular configuration into flat arrays of fixed size, checks that its atoms will fit,
// repacks the arrays into a MolecularConfiguration and writes what SplitMolecules makes of it. The
// limits serve both as buffer sizes and as the array dimensions given to the reader, so they also
// fix the strides used when repacking. The size checks come before any atom is built.
constexpr int kMaxMolecules = 4000;
constexpr int kMaxMoleculeTypes = 8;
constexpr int kMaxSites = 6;
constexpr int kRowLength = 6;  // the centre and three Euler angles
constexpr int kMaxAtoms = 10000;
constexpr int kMaxAtomTypes = 8;

void RunMoleculeSplit()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);

    std::string title(kArrayTitleLength, ' ');
    int generated = 0, tried = 0, accepted = 0, saved = 0, moleculeCount = 0, typeCount = 0, eulerCount = 0;
    MolecularConfiguration molecules;
    std::vector<int> moleculesOfType(kMaxMoleculeTypes, 0), sitesOfType(kMaxMoleculeTypes, 0);
    // Each molecule type owns a block of 3 * 6 = 18 values, whether or not it has all six sites,
    // which gives 144 values for 8 types.
    std::vector<float> sites(3 * kMaxSites * kMaxMoleculeTypes, 0.0f);
    // Angles a file does not give stay 0.
    std::vector<float> rows(static_cast<std::size_t>(kRowLength) * kMaxMolecules, 0.0f);
    const int unit = AskAndOpenInput(dialogue, "Input file  > ", ".cfg");
    ReadConfigurationArrays(FixedField{title, kArrayTitleLength}, generated, tried, accepted, saved, kMaxMolecules,
                            kMaxMoleculeTypes, kMaxSites, kRowLength, molecules.truncated, molecules.box,
                            moleculeCount, typeCount, moleculesOfType, sitesOfType, sites, eulerCount, rows, unit);
    CloseUnit(unit);

    // Each site becomes an atom type and each molecule gives one atom per site: 500 molecules of 3
    // sites and 200 of 2 make 1900 atoms of 5 types. The wide type keeps the products from
    // overflowing before the limits are checked.
    long long atoms = 0, atomTypes = 0;
    for (int t = 0; t < typeCount; ++t) {
        atoms += static_cast<long long>(moleculesOfType[t]) * sitesOfType[t];
        atomTypes += sitesOfType[t];
    }
    if (atoms > kMaxAtoms) ErrorStop("Too many atoms");
    if (atomTypes > kMaxAtomTypes) ErrorStop("Too many atom types");

    molecules.moleculesOfType.assign(moleculesOfType.begin(), moleculesOfType.begin() + typeCount);
    molecules.sitesOfType.assign(sitesOfType.begin(), sitesOfType.begin() + typeCount);
    for (int t = 0; t < typeCount; ++t) {
        // Type t starts at 18 * t, and only its used sites are copied: for t = 2 with 3 sites,
        // values 36 to 44. The unused end of the block is left behind.
        const auto first = sites.begin() + 3 * kMaxSites * t;
        molecules.sites.emplace_back(first, first + 3 * sitesOfType[t]);
    }
    for (int m = 0; m < moleculeCount; ++m) {
        std::array<float, 6> row{};
        for (int k = 0; k < kRowLength; ++k) row[k] = rows[static_cast<std::size_t>(kRowLength) * m + k];
        molecules.rows.push_back(row);
    }

    AtomicConfiguration split = SplitMolecules(molecules);
    // MolecularConfiguration has no title, so it is carried across here.
    split.title = title;
    AskAndWriteAtomic(dialogue, "Output file > ", split);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunMoleculeSplit); }
