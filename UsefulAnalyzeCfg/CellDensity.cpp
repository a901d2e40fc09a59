// CellDensity: the density of one atom type inside the unit cell, from configurations of a
// single cell (.cel), optionally symmetrised over a space group, as a text file (.dns) of
// bin values scaled so that the fullest bin is 1.
#include "UsefulAnalyzeCfg/CellDensity.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>

namespace {

// Builds a three-dimensional histogram of where the atoms of one type lie in the cell, summed over
// all input files, and writes one scaled value per bin. RunCellDensity asks for the symmetry, the
// atom type and the plotted box first, because the counts are sized from the box. CountCellImages
// then adds each file to the same counts. The first file fixes the range of atoms to take, and
// later files must have the same composition. The output has to wait for the last file, since each
// value is divided by the largest count.
constexpr int kMaxTypes = 20;
// The limit is per axis, so a map has at most 60 x 60 x 60 = 216000 bins.
constexpr int kMaxBins = 60;

bool Finite(const std::array<float, 3>& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void RunCellDensity()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    bool symmetrise = false;
    Ask(dialogue, "Symmetrise? [t/f] > ", symmetrise);
    // The identity gives one image per atom, so the counting below needs no separate path for a
    // run without symmetry.
    CellSymmetry symmetry = IdentitySymmetry();
    if (symmetrise) {
        int number = 0, setting = 0;
        Ask(dialogue, "Space group and setting > ", number, setting);
        SpaceGroup group;
        if (ReadSpaceGroup(number, setting, group) != 0)
            ErrorStop("Space group " + std::to_string(number) + " setting " + std::to_string(setting) +
                      " was not found in the space-group table");
        symmetry = SymmetryOfGroup(group);
    }
    int type = 0;
    Ask(dialogue, "Type of atom > ", type);
    // Only the lower bound can be tested here; the upper one waits for the first file, which tells
    // how many types there are.
    if (type < 1) ErrorStop("The type of atom must be at least 1 (it was " + std::to_string(type) + ")");
    CellBox box;
    Ask(dialogue, "Number of x,y,z resolution bins > ", box.bins);
    for (int n : box.bins)
        if (n > kMaxBins) ErrorStop("Too many bins");
    // A separate loop, so an axis with too many bins is reported first: 0, 70, 5 ends with "Too
    // many bins".
    for (int n : box.bins)
        if (n < 1) ErrorStop("The numbers of bins must be at least 1");
    Ask(dialogue, "Plot centre (uc units) > ", box.centre);
    if (!Finite(box.centre)) ErrorStop("The plot centre must be three numbers");
    Ask(dialogue, "x,y,z fractions to plot > ", box.fraction);
    // Written as !(f > 0) so that NaN, for which every comparison is false, is refused too.
    for (float f : box.fraction)
        if (!(f > 0) || !std::isfinite(f)) ErrorStop("The fractions to plot must be positive");
    bool positions = false;
    Ask(dialogue, "Output x,y,z coordinates? [t/f] > ", positions);
    int files = 0;
    Ask(dialogue, "Number of input files > ", files);
    if (files < 1) ErrorStop("The number of input files must be at least 1 (it was " + std::to_string(files) + ")");

    // Created once, outside the loop, so that the files add up in one map.
    CellCounts counts(box);
    AtomicConfiguration configuration;
    std::vector<int> firstComposition;
    int first = 0, last = 0;  // atoms of the type, from 0, last excluded
    for (int file = 1; file <= files; ++file) {
        const std::string name = AskFile(dialogue, "Input file [.cel] > ");
        const std::string path = NameWithExtension(name, ".cel");
        const int unit = FreeUnit();
        if (OpenRead(unit, name, ".cel") != 0) ErrorStop("Cannot open input file " + path);
        ReadAtomicMember(unit, configuration, kAtomicCapacity, kMaxTypes);
        CloseUnit(unit);
        const std::vector<int> composition = AtomicComposition(configuration);
        if (file == 1) {
            if (type > configuration.typeCount)
                ErrorStop("There is no atom type " + std::to_string(type) + " in " + path + " (it has " +
                          std::to_string(configuration.typeCount) + " types)");
            firstComposition = composition;
            const std::vector<int> ends = TypeEnds(composition);
            // The ends are cumulative: counts of 4 and 8 give ends 4 and 12, so type 2 takes atoms
            // 4 to 11, counted from 0. Type 1 has no type before it and starts at 0.
            first = type >= 2 ? ends[type - 2] : 0;
            last = ends[type - 1];
        } else if (composition != firstComposition) {
            ErrorStop("Input file " + path + " has other atom counts per type than the first");
        }
        // Asked for each file, so that cells with different origins can be brought onto one
        // another before they are summed.
        std::array<float, 3> offset{};
        Ask(dialogue, "Lattice origin offset (uc units) > ", offset);
        if (!Finite(offset)) ErrorStop("The lattice origin offset must be three numbers");
        // Three values per atom: first = 4 and last = 12 take 24 values from index 12 on. A type
        // without atoms gives an empty span.
        CountCellImages(std::span<const float>(configuration.coordinates).subspan(3 * static_cast<std::size_t>(first),
                                                                                 3 * static_cast<std::size_t>(last - first)),
                        offset, symmetry, box, counts);
    }

    const std::int32_t maximum = counts.Maximum();
    WriteFree(kScreenUnit, "Maximum nr of atoms in a bin is ", maximum);
    WriteFree(kScreenUnit, "Total number of atoms in box is ", counts.total);
    const std::string output = AskFile(dialogue, "Output file [.dns] > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");
    // Stops before the output is opened and before any value is divided by the maximum.
    if (maximum == 0) ErrorStop("No atom of type " + std::to_string(type) + " falls in the plotted box: nothing is written");

    const int unit = OpenOutput(output, ".dns");
    // The bin numbers go out as z, y, x, the fastest-running axis of the loops below first.
    WriteFree(unit, box.bins[2], box.bins[1], box.bins[0]);
    // Needed only for the coordinates; the counting works in cell fractions and does not use the
    // box.
    const Matrix3& cell = configuration.box;  // of the last file read
    for (int bx = 1; bx <= box.bins[0]; ++bx)
        for (int by = 1; by <= box.bins[1]; ++by)
            for (int bz = 1; bz <= box.bins[2]; ++bz) {
                // Lies between 0 and 1: with a maximum of 8, a bin holding 2 becomes 0.25.
                const float value = static_cast<float>(counts.At(bx, by, bz)) / static_cast<float>(maximum);
                if (!positions) {
                    WriteFree(unit, value);
                    continue;
                }
                // From the cell corner: g times the full edge vector, twice the half edge.
                const std::array<float, 3> g = BinCentre(box, bx, by, bz);
                float x[3] = {0, 0, 0};
                // Column a of the cell is its half-edge vector a. With a half edge of 5 along x
                // only and g = 0.25, that vector adds 2 x 0.25 x 5 = 2.5 to x.
                for (int i = 0; i < 3; ++i)
                    for (int a = 0; a < 3; ++a) x[i] += 2.0f * g[a] * cell(i, a);
                WriteFree(unit, x[0], x[1], x[2], value);
            }
    CloseUnit(unit);
    WriteFormatted(kScreenUnit, "(1X,A)", "Press ENTER to quit");
    // Flushed so that the prompt is on the screen before the program waits for the key; the output
    // file is already closed by then.
    FlushUnit(kScreenUnit);
    std::string ignored;
    ReadLine(kKeyboardUnit, ignored);  // returns at once at the end of input
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunCellDensity); }
