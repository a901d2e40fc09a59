// SpinSlice: a slab cut out of a configuration, written as a spin map (.spm) for drawing:
// for every atom of the chosen types inside the slab its Cartesian position, a display vector
// and a value. The display vector and value are the spin and the type (option 1), the spins
// integrated over a sphere (option 2), or the spin and its correlation with the neighbours
// within a sphere (option 3). The questions are answered on the keyboard only.
#include "UsefulAnalyzeScfg/SpinIntegration.h"
#include "config/ConfigurationSeries.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each atom first gets a display vector and a value, and only then are the atoms to be written
// picked by type and by position in the slab, so the choice of slab or types never changes the
// sums. The spin and coordinate files must describe the same atoms, because a single atom index
// serves both of them as well as the display and value arrays. Options 2 and 3 treat atoms of the
// first type alone, as centres and as neighbours. Other atoms can still be written, with the value
// 0 and, under option 2, a zero vector.
bool AllFinite(std::span<const float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void RunSpinSlice()
{
    const DialogueChannels keyboard;  // no parameter file
    const std::string spinName = AskText(keyboard, "Spin file                [.scfg] > ");
    SpinMember m;
    ReadNamedConfiguration(spinName, ".scfg", m.spins);
    const std::string atomName = AskText(keyboard, "Coordinate file           [.cfg] > ");
    ReadNamedConfiguration(atomName, ".cfg", m.atoms);
    // Has to pass before anything is calculated: from here on atom i of one file is taken to be
    // atom i of the other.
    RequireSameAtoms(m.spins, m.atoms, spinName, atomName);

    int option = 0;
    for (;;) {
        Ask(keyboard, "Display option                   > ", option);
        if (option >= 1 && option <= 3) break;
        WriteFree(kScreenUnit, "Invalid option chosen");
    }
    float radius = 0;
    bool normalise = false;
    // Option 1 needs no sphere, so it skips both questions and leaves normalise false.
    if (option != 1) {
        Ask(keyboard, "Integration distance             > ", radius);
        // The negated test also refuses NaN, which a plain radius <= 0 would let through.
        if (!(radius > 0) || !std::isfinite(radius))
            ErrorStop("The integration distance must be a number above 0 (it was " + FreeFormatString(radius) + ")");
        Ask(keyboard, "Normalise (t/f)                  > ", normalise);
    }

    const AtomicConfiguration& c = m.atoms;
    WriteFormatted(kScreenUnit, "(/,A)", " Vectors defining configuration cell are :");
    // The cell vectors are the columns of the box matrix, so each printed line is one vector with
    // its three components.
    for (int j = 0; j < 3; ++j) WriteFormatted(kScreenUnit, "(3(2X,F9.4))", c.box(0, j), c.box(1, j), c.box(2, j));
    WriteFormatted(kScreenUnit, "(A)", "");

    Slab slab;
    bool plane = false;
    Ask(keyboard, "View default plane (001) ? (t/f)   > ", plane);
    // Accepting the default plane leaves the origin and normal as Slab initialises them; the
    // fraction and thickness are asked either way.
    if (!plane) {
        Ask(keyboard, "Enter origin (in cell coordinates)> ", slab.origin);
        Ask(keyboard, "Indices of plane to plot          > ", slab.normal);
    }
    Ask(keyboard, "(Linear) fraction of cell to plot > ", slab.fraction);
    Ask(keyboard, "Thickness of slice                > ", slab.thickness);
    if (!AllFinite(slab.origin) || !AllFinite(slab.normal) || !std::isfinite(slab.fraction) ||
        !std::isfinite(slab.thickness))
        ErrorStop("The origin, plane, fraction and thickness must be finite numbers");
    std::vector<char> plot(static_cast<std::size_t>(c.typeCount));
    for (int t = 0; t < c.typeCount; ++t) {
        // The answer goes through a real bool because Ask fills its argument by reference, and an
        // element of the char vector is not a bool.
        bool yes = false;
        Ask(keyboard, FormatToString("(A,I2,A)", "Plot particles of type ", t + 1, " ? (T/F) > "), yes);
        plot[t] = yes;
    }

    // The display vector and value of every atom; the neighbours are those of type 1.
    const int n = c.atomCount;
    // The zeros matter: options 2 and 3 fill in values for atoms of the first type only, and the
    // rest keep what is set here.
    std::vector<float> display(3 * static_cast<std::size_t>(n), 0.0f), value(static_cast<std::size_t>(n), 0.0f);
    const std::vector<int> ends = TypeEnds(std::span<const int>(c.atomsOfType).first(c.typeCount));
    Matrix3 metric;
    MetricTensor(c.box, metric);
    // Atoms are stored type by type, three numbers each, so those of the first type lead the
    // arrays: 100 of them take up the first 300 values. Index i in the group is therefore also
    // atom i of the configuration. Without any types the group is empty and its loops do nothing.
    const std::size_t firstType = 3 * static_cast<std::size_t>(c.typeCount > 0 ? c.atomsOfType[0] : 0);
    // The group only views the arrays in m and copies nothing, so these must not be resized while
    // it is in use.
    const SpinGroup group{std::span<const float>(c.coordinates).first(firstType),
                          std::span<const float>(m.spins.coordinates).first(firstType)};
    if (option == 1 || option == 3) display.assign(m.spins.coordinates.begin(), m.spins.coordinates.begin() + 3 * n);
    if (option == 1) {
        for (int i = 0; i < n; ++i) value[i] = static_cast<float>(TypeOfAtom(i, ends) + 1);
    } else if (option == 2) {
        IntegratedSpins sums = IntegrateSpins(group, metric, c.truncated, radius);
        // Works on the sums in place, so it has to come before they are copied to display and
        // before the value is taken as their length. A summed vector (1, 2, 2) gives the value 3.
        if (normalise) FinishIntegratedSpins(sums, false);
        for (int i = 0; i < group.size(); ++i) {
            const float* d = &sums.sum[3 * static_cast<std::size_t>(i)];
            for (int k = 0; k < 3; ++k) display[3 * i + k] = d[k];
            value[i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
    } else {
        const NeighbourProducts products = SumNeighbourProducts(group, metric, c.truncated, radius);
        for (int i = 0; i < group.size(); ++i) {
            // Without normalising the value is the plain sum over the neighbours and grows with
            // their number; with it, a sum of 3 over 4 neighbours becomes 0.75.
            value[i] = products.sum[i];
            // No neighbour: no correlation to average, 0.
            if (normalise) value[i] = products.count[i] > 0 ? value[i] / static_cast<float>(products.count[i]) : 0.0f;
        }
    }

    // The two lists run in parallel: positions[w] belongs to atom written[w]. They are gathered
    // before the output is opened because the first line of the file states how many atoms follow.
    std::vector<int> written;
    std::vector<std::array<float, 3>> positions;
    for (int i = 0; i < n; ++i) {
        std::array<float, 3> p;
        // The type is tested first, so InSlab is called just for atoms of the chosen types. The
        // position written later is the one it leaves in p, not the reduced coordinates passed in.
        if (plot[TypeOfAtom(i, ends)] && InSlab(&c.coordinates[3 * static_cast<std::size_t>(i)], c.box, c.truncated, slab, p)) {
            written.push_back(i);
            positions.push_back(p);
        }
    }

    const std::string output = AskText(keyboard, "Output file                [.spm]  > ");
    const int unit = OpenOutput(output, ".spm");
    WriteFormatted(unit, "(A,I0)", " 1 1 ", static_cast<int>(written.size()));
    for (std::size_t w = 0; w < written.size(); ++w) {
        const int i = written[w];
        const float* d = &display[3 * static_cast<std::size_t>(i)];
        WriteFree(unit, positions[w][0], positions[w][1], positions[w][2], d[0], d[1], d[2], value[i]);
    }
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinSlice); }
