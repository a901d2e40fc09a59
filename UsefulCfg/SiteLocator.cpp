// SiteLocator: the atoms of a type found near the equivalent positions of a Wyckoff site,
// with their counts and mean places per position, a text report and an atom index list.
#include "UsefulCfg/ConfigurationFiles.h"
#include "UsefulCfg/SiteLocator.h"
#include "config/AtomicCapacity.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cctype>
#include <string>

namespace {

// Searches folded configurations for atoms near the equivalent positions of a site and reports
// counts and mean places. For each input file the atoms are folded into one cell in place, and the
// metric is then taken from the changed box, so that order matters. An inner loop runs several
// searches, by type, shell and site, on the same folded atoms. The report file stays open across
// all input files and is closed after an empty file name ends the outer loop.
constexpr int kMaxTypes = 20;
constexpr int kMaxPositions = 192;

// The same formatted line on the screen and in the report.
template <class... A>
void WriteBoth(int report, std::string_view format, const A&... values)
{
    WriteFormatted(kScreenUnit, format, values...);
    WriteFormatted(report, format, values...);
}

void WriteResults(int report, int type, const SiteResult& result)
{
    // With no atoms there are no counts or mean places worth listing, so one message replaces the
    // table on both units.
    if (result.found.empty()) {
        for (int unit : {static_cast<int>(kScreenUnit), report}) {
            WriteLine(unit, "");
            WriteFree(unit, "No atoms found at this site for type", type);
            WriteLine(unit, "");
        }
        return;
    }
    WriteBoth(report, "(4X,'Total no. of atoms found at this site is ',I5)", static_cast<int>(result.found.size()));
    WriteBoth(report, "(4X,'No. of atoms at each equivalent position:')");
    for (std::size_t k = 0; k < result.places.size(); ++k) {
        const auto& r = result.places[k];
        // Reduced coordinates run from -1 to 1 and are printed as cell fractions: -0.5 becomes
        // 0.25 and 0 becomes 0.5.
        WriteBoth(report, "(4X,2I5,3F10.6)", static_cast<int>(k + 1), result.counts[k], (r[0] + 1.0f) / 2.0f,
                  (r[1] + 1.0f) / 2.0f, (r[2] + 1.0f) / 2.0f);
    }
}

// Writes the number of atoms, a title line and then one atom index per line, in the order found.
// The position each atom was assigned to is not written.
void WriteIndexList(const std::string& name, const SiteResult& result)
{
    const int unit = OpenOutput(name, ".lst");
    WriteFree(unit, static_cast<int>(result.found.size()));
    WriteFree(unit, "Atom indices from SiteLocator");
    for (const auto& [atom, position] : result.found) WriteFree(unit, atom);
    CloseUnit(unit);
}

// Folds the configuration into the cell the answers choose and returns the matrix that takes a
// direction in unit-cell units to that cell's units (the identity for the unit cell itself).
Matrix3 FoldConfiguration(const DialogueChannels& dialogue, AtomicConfiguration& c)
{
    int isym = 0;
    std::array<int, 3> cells{};
    Ask(dialogue, "isym and no of cells in each direction > ", isym, cells[0], cells[1], cells[2]);
    // The counts multiply coordinates and divide box vectors, so zero or a negative count is
    // refused before either fold.
    if (cells[0] < 1 || cells[1] < 1 || cells[2] < 1)
        ErrorStop("The numbers of cells must be at least 1 (given " + std::to_string(cells[0]) + " " +
                  std::to_string(cells[1]) + " " + std::to_string(cells[2]) + ")");
    // The span looks straight into the coordinates of c, so both folds below change the
    // configuration itself.
    const std::span<float> rows(c.coordinates.data(), 3 * static_cast<std::size_t>(c.atomCount));
    if (isym >= 1) {
        // With 4 cells along an axis, a coordinate of 0.1 becomes (1.1 * 4 mod 2) - 1 = -0.6, and
        // that box vector shrinks to a quarter.
        FoldToUnitCell(rows, c.box, cells);
        Matrix3 identity;
        for (int k = 0; k < 3; ++k) identity(k, k) = 1.0f;
        return identity;
    }
    Matrix3 a;
    float divisor = 0;
    Ask(dialogue, "UC to IC matrix > ", a.values, divisor);
    std::array<float, 3> origin{};
    Ask(dialogue, "IC origin offset (UC units) > ", origin);
    // CellMatrix divides by this value, so the check must stand before both calls below.
    if (divisor == 0.0f) ErrorStop("The divisor of the UC to IC matrix must not be 0");
    // The cell counts enter here because the coordinates span the whole supercell: a fraction of
    // it times the count gives unit-cell units, which the matrix then converts.
    if (!FoldToMatrixCell(rows, c.box, CellMatrix(a, divisor, cells), origin))
        ErrorStop("The UC to IC matrix cannot be inverted");
    // A typed direction is already in unit-cell units, so the counts are left out by passing 1 1
    // 1; using the supercell counts again would stretch it.
    return CellMatrix(a, divisor, {1, 1, 1});
}

void RunSiteLocator()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    std::string reportPath;
    const int report = AskAndOpenOutput(dialogue, "General output file [.dat] > ", ".dat", reportPath);

    // The shell carries over from search to search until the answers change it.
    SiteShell shell;
    for (;;) {
        const std::string name = AskFile(dialogue, "Input configuration file [.cfg] > ");
        if (name.empty()) break;
        std::string line = " " + name;
        // The report line is a blank and 80 characters of the name: shorter names are padded and
        // longer ones cut.
        line.resize(81, ' ');
        WriteLine(report, line);
        AtomicConfiguration c;
        const int unit = FreeUnit();
        if (OpenRead(unit, name, ".cfg") != 0) ErrorStop("Cannot open input file " + NameWithExtension(name, ".cfg"));
        ReadAtomicMember(unit, c, kAtomicCapacity, kMaxTypes);
        CloseUnit(unit);

        int number = 0, setting = 0;
        Ask(dialogue, "Space group and setting > ", number, setting);
        SpaceGroup group;
        if (ReadSpaceGroup(number, setting, group) != 0)
            ErrorStop("Space group " + std::to_string(number) + " setting " + std::to_string(setting) +
                      " is not in the table " + SpaceGroupTablePath());
        const Matrix3 toCell = FoldConfiguration(dialogue, c);
        // Must follow the fold, which replaces the box: distances in the search are measured in
        // the folded cell.
        Matrix3 metric;
        MetricTensor(c.box, metric);

        bool another = true;
        while (another) {
            int type = 0;
            Ask(dialogue, "Type of atom > ", type);
            if (type < 1 || type > c.typeCount)
                ErrorStop("Type of atom must lie between 1 and " + std::to_string(c.typeCount) + " (given " +
                          std::to_string(type) + ")");
            const std::string letter = AskText(dialogue, "Spherical or cylindrical shell [s/c] > ");
            // The cast is needed because tolower is undefined for a negative char. An empty answer
            // becomes a blank, which matches neither shell and so keeps the previous one, as does
            // any other letter.
            const char kind = letter.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
            if (kind == 's') {
                shell.kind = SiteShell::Kind::Sphere;
                Ask(dialogue, "Maximum displacement > ", shell.maxDisplacement);
            } else if (kind == 'c') {
                std::array<float, 3> direction{};
                Ask(dialogue, "Tube direction (UC units) > ", direction);
                Ask(dialogue, "Maximum longitudinal and transversal displacement > ", shell.maxAlong, shell.maxAcross);
                // The axis is converted to the folded cell and scaled to unit length with its
                // metric, so the displacement limits along and across it are true lengths.
                if (!TubeAxis(direction, toCell, metric, shell.axis)) ErrorStop("The tube direction must not be 0 0 0");
                shell.kind = SiteShell::Kind::Cylinder;
            }
            const std::string site = AskText(dialogue, "Enter site and unit cell coordinates > ");
            int index = 0;
            std::array<float, 3> first{};
            ParseWyckoffSite(site, group, index, first);
            WriteFormatted(report, "(1X,'Type: ',I2,' Site: ',A)", type, site);
            const std::vector<std::array<float, 3>> positions = EquivalentPositions(group, index, first);
            if (positions.size() > static_cast<std::size_t>(kMaxPositions))
                ErrorStop("The site has more than 192 equivalent positions");

            // Atoms are stored type by type, so the first index is 1 plus the atoms of the earlier
            // types. With 100, 50 and 80 atoms, type 3 covers 151 to 230. A type without atoms
            // gives a last index one below the first, an empty range.
            int a1 = 1;
            for (int t = 1; t < type; ++t) a1 += c.atomsOfType[t - 1];
            const SiteResult result =
                LocateAtoms(c.coordinates, a1, a1 + c.atomsOfType[type - 1] - 1, metric, shell, positions);
            WriteResults(report, type, result);
            if (!result.found.empty()) {
                const std::string list = AskFile(dialogue, "Atom index file [.lst,<CR> for none] > ");
                // An empty name skips the list but not the search results, which are already in
                // the report.
                if (!list.empty()) WriteIndexList(list, result);
            }
            another = false;
            // T searches again in the same folded configuration and space group; F goes on to ask
            // for another input file.
            Ask(dialogue, "Another type/site (T/F) > ", another);
        }
    }
    CloseBuiltOutput(report, reportPath);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSiteLocator); }
