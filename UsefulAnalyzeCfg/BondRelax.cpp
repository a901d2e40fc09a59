// BondRelax: a value relaxed over the bond network of a configuration between its lower face
// (held at 0) and its upper face (held at 1) across the third box vector, sweep after sweep,
// with the flows through the two faces. Asks on the console; writes no file.
#include "UsefulAnalyzeCfg/BondRelax.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>

namespace {

// A sweep that changes nothing ends the run; this bound ends one that never settles.
constexpr int kMaxSweeps = 100000;

void RunBondRelax()
{
    const DialogueChannels console;  // keyboard and screen: no parameter file
    const std::string name = AskFile(console, "Configuration file [.cfg] > ");
    const std::string path = NameWithExtension(name, ".cfg");
    const int unit = FreeUnit();
    if (OpenRead(unit, name, ".cfg") != 0) ErrorStop("Cannot open configuration file " + path);
    AtomicConfiguration configuration;
    ReadAtomicMember(unit, configuration, kAtomicCapacity, 1);
    CloseUnit(unit);
    float maximumLength = 0;
    Ask(console, "Maximum bond length > ", maximumLength);
    if (!(maximumLength > 0) || !std::isfinite(maximumLength))
        ErrorStop("The maximum bond length must be a positive number");

    const int atoms = configuration.atomCount;
    const std::span<const float> reduced(configuration.coordinates.data(), 3 * static_cast<std::size_t>(atoms));
    const auto bonds = FindBonds(reduced, atoms, configuration.box, configuration.truncated, maximumLength);
    std::vector<float> values = StartValues(reduced, atoms);
    const float faceFactor = FaceFactor(configuration.box);
    const bool settled = Relax(bonds, values, kMaxSweeps, [&](const SweepResult& result) {
        const float meanFlow = (result.lowerFlow + result.upperFlow) / 2.0f;
        if (meanFlow != 0.0f)
            WriteFree(kScreenUnit, result.rms, result.lowerFlow, result.upperFlow, meanFlow, faceFactor / meanFlow);
        else
            WriteFree(kScreenUnit, result.rms, result.lowerFlow, result.upperFlow, meanFlow, "(no flow)");
    });
    if (!settled) ErrorStop("The values still change after " + std::to_string(kMaxSweeps) + " sweeps: stopped");
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunBondRelax); }
