// SpinIntegrate: a spin configuration smoothed over a distance. Every atom's spin becomes the
// mean (or the direction) of the spins of the atoms of its own type within the distance, its
// own included; the result is a new spin configuration (.scfg).
#include "UsefulAnalyzeScfg/SpinIntegration.h"
#include "config/ConfigurationSeries.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Takes one spin file and one coordinate file, checks that they match, then works type by type:
// each type's stretch of both arrays becomes a group, its spins are summed within the distance,
// brought to final form and stored in a new array. Atoms of different types never mix, because
// each type gets its own call. The output file is asked for last, so input that is refused ends
// the run before it is opened.
void RunSpinIntegrate()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const std::string spinName = AskFile(dialogue, "Spin file [.scfg] > ");
    SpinMember m;
    ReadNamedConfiguration(spinName, ".scfg", m.spins);
    const std::string atomName = AskFile(dialogue, "Coordinate file [.cfg] > ");
    ReadNamedConfiguration(atomName, ".cfg", m.atoms);
    RequireSameAtoms(m.spins, m.atoms, spinName, atomName);

    float radius = 0;
    Ask(dialogue, "Integration distance             > ", radius);
    // Written as a negation so that NaN, which fails every comparison, is refused too; isfinite
    // then catches infinity.
    if (!(radius > 0) || !std::isfinite(radius))
        ErrorStop("The integration distance must be a number above 0 (it was " + FreeFormatString(radius) + ")");
    bool normalise = false;
    Ask(dialogue, "Normalize integrated spins   [T/F] > ", normalise);

    Matrix3 metric;
    MetricTensor(m.atoms.box, metric);
    std::vector<float> rows(3 * static_cast<std::size_t>(m.spins.atomCount), 0.0f);
    // Running atom offset. With 4 atoms of type 1 and 6 of type 2, type 2 starts at float 12 and
    // spans 18. One offset serves both arrays, which relies on RequireSameAtoms having passed.
    int first = 0;
    for (int t = 0; t < m.spins.typeCount; ++t) {
        const std::size_t from = 3 * static_cast<std::size_t>(first);
        const std::size_t size = 3 * static_cast<std::size_t>(m.atoms.atomsOfType[t]);
        const SpinGroup group{std::span<const float>(m.atoms.coordinates).subspan(from, size),
                              std::span<const float>(m.spins.coordinates).subspan(from, size)};
        IntegratedSpins sums = IntegrateSpins(group, metric, m.atoms.truncated, radius);
        FinishIntegratedSpins(sums, normalise);
        std::copy(sums.sum.begin(), sums.sum.end(), rows.begin() + static_cast<std::ptrdiff_t>(from));
        first += m.atoms.atomsOfType[t];
    }

    const std::string output = AskFile(dialogue, "Output file            [.scfg] > ");
    const int unit = OpenOutput(output, ".scfg");
    // Title and move counters come from the coordinate file, box and composition from the spin
    // file; rows takes the place of the spins read.
    WriteAtomicConfiguration(m.atoms.title, m.atoms.movesGenerated, m.atoms.movesTried, m.atoms.movesAccepted,
                             m.atoms.configurationsSaved, m.atoms.truncated, m.spins.box, m.spins.atomCount,
                             m.spins.typeCount, m.spins.atomsOfType, rows, unit);
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinIntegrate); }
