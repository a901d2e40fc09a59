// ThermalJitter: every atom displaced so that, per type and Cartesian axis, the displacements
// follow a Gaussian of the given mean-square displacement, which they meet exactly.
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

constexpr int kMaxTypes = 20;

void RunThermalJitter()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    UniformGenerator generator = GeneratorFromClock();
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " GAUSSIAN");
    WriteLine(kScreenUnit, "");

    AtomicConfiguration c;
    AskAndReadAtomic(dialogue, "Configuration file [.cfg] : ", kAtomicCapacity, kMaxTypes, c);
    const Matrix3 inverseBox = InverseBoxOrStop(c, "configuration");
    std::vector<float> msd(static_cast<std::size_t>(c.typeCount), 0.0f);
    Ask(dialogue, "Mean square displacement(s) (ntypes values) : ", msd);

    int first = 1;
    for (int t = 0; t < c.typeCount; ++t) {
        const int n = c.atomsOfType[t];
        const int last = first + n - 1;
        // A spread that is not positive (or not a number) leaves the type where it was.
        if (n > 0 && msd[t] > 0.0f && std::isfinite(msd[t])) {
            const std::vector<double> values = GaussianValues(n, msd[t]);
            // The walk gives exactly n values or none: a type of one atom, or a walk that
            // would leave atoms without a value, has no list to deal.
            if (static_cast<int>(values.size()) != n)
                ErrorStop("Error in ThermalJitter: no set of displacements for the " + std::to_string(n) +
                          (n == 1 ? " atom" : " atoms") + " of type " + std::to_string(t + 1));
            DealDisplacements(c.coordinates, first, last, values, inverseBox, generator);
        }
        first = last + 1;
    }
    AskAndWriteAtomic(dialogue, "Output file  [.cfg] : ", c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunThermalJitter); }
