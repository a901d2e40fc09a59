// BondCounts: for every pair of atom types, the distribution of the number of neighbours of
// one type that an atom of the other has within a minimum and a maximum bond length, one text
// report (.nbs) per configuration.
#include "UsefulAnalyzeCfg/Coordination.h"
#include "UsefulAnalyzeCfg/NamedConfiguration.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts neighbours for each configuration in turn and writes the result as a text table of its
// own. RunBondCounts asks for the number of types and the length limits once, before the first
// set, and every set reuses them, which is why each configuration must have exactly that number of
// types. CountBonds does the counting from the coordinates and the box, and WriteReport turns its
// table into percentages and averages. The report is opened only after the counting has finished.
constexpr int kMaxTypes = 10;

void WriteReport(int unit, const std::string& configurationName, int typeCount, const std::vector<float>& minimum,
                 const std::vector<float>& maximum, const std::vector<int>& atomsOfType, const BondCountTable& table)
{
    std::string name = configurationName;
    // Pads a short name with blanks to 80 characters; the test keeps resize from cutting a longer
    // one.
    if (name.size() < 80) name.resize(80, ' ');
    WriteFormatted(unit, "(1X,A,A)", "Calculation of neighbours in ", name);
    WriteFree(unit);
    WriteFormatted(unit, "(1X,A,I1)", "No. of atom types = ", typeCount);
    WriteFree(unit);
    WriteFree(unit, "Minimum bond lengths = ", minimum);
    WriteFree(unit, "Maximum bond lengths = ", maximum);
    WriteFree(unit);
    // Both orders of a pair get a block, because the percentages refer to the atoms of the central
    // type c. Two types give four blocks: 1-1, 1-2, 2-1 and 2-2.
    for (int c = 1; c <= typeCount; ++c)
        for (int t = 1; t <= typeCount; ++t) {
            WriteFormatted(unit, "(1X,A,I1,A,I1,A)", "Type ", c, " - Type ", t, " neighbours:");
            WriteFree(unit);
            // This is 0 for a type without atoms; the division below is reached only for a
            // positive count.
            const float central = static_cast<float>(atomsOfType[c - 1]);
            float average = 0;
            for (int k = 0; k <= BondCountTable::kMaxCoordination; ++k) {
                const int count = table(c, t, k);
                // Coordination numbers that no atom has get no row. Leaving them out does not
                // change the average, since they would add 0 to it.
                if (count <= 0) continue;
                const float percentage = 100.0f * static_cast<float>(count) / central;
                WriteFormatted(unit, "(1X,I10,I10,F10.3)", k, count, percentage);
                // Sums k times the fraction of central atoms having k neighbours. With 4 central
                // atoms, 1 having 2 neighbours and 3 having 4, the rows show 25 and 75 percent and
                // the average is 0.5 + 3 = 3.5.
                average += static_cast<float>(k) * percentage / 100.0f;
            }
            WriteFree(unit);
            WriteFormatted(unit, "(1X,A,F6.2)", "Average coordination ", average);
            WriteFree(unit, "---------------------------");
        }
}

std::string Number(float value)
{
    // The %g form has at most six significant digits, so 32 characters hold any float, infinities
    // and NaN included.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void RunBondCounts()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    WriteFormatted(kScreenUnit, "(/,' NEIGHBOURS',/)");
    int typeCount = 0;
    Ask(dialogue, "No. of types > ", typeCount);
    // Checked before the number is used to size the two lists of limits.
    if (typeCount < 1 || typeCount > kMaxTypes)
        ErrorStop("The number of types must be 1 to " + std::to_string(kMaxTypes) + " (it was " +
                  std::to_string(typeCount) + ")");
    const int pairs = PartialCount(typeCount);
    std::vector<float> minimum(static_cast<std::size_t>(pairs)), maximum(static_cast<std::size_t>(pairs));
    Ask(dialogue, "Minimum bond lengths (npar values) : ", minimum);
    Ask(dialogue, "Maximum bond lengths (npar values) : ", maximum);
    for (int p = 0; p < pairs; ++p)
        if (!std::isfinite(minimum[p]) || !std::isfinite(maximum[p]))
            ErrorStop("The bond lengths must be numbers (pair " + std::to_string(p + 1) + ": " + Number(minimum[p]) +
                      ", " + Number(maximum[p]) + ")");

    // S < 1 ends the program normally, writing nothing.
    ForEachSetIfAny(dialogue, [&](int) {
        const std::string name = AskFile(dialogue, "Configuration [.cfg] : ");
        const AtomicConfiguration configuration =
            ReadNamedConfiguration(name, ".cfg", kAtomicCapacity, kMaxTypes, "Can't read configuration");
        const std::string path = NameWithExtension(name, ".cfg");
        // The limits were entered for the number of types given at the start, so they cannot be
        // matched to a configuration with another number.
        if (configuration.typeCount != typeCount) ErrorStop("Error: No. of types in cfg is <> the given no.");
        RequireUsableBox(configuration, path);
        const std::string output = AskFile(dialogue, "Set output file [.nbs] > ");
        if (!dialogue.manual) WriteFree(kScreenUnit, output);
        WriteFree(kScreenUnit);
        WriteFree(kScreenUnit, "Calculating neighbours ... ");
        WriteFree(kScreenUnit);

        const std::vector<int> atomsOfType = AtomicComposition(configuration);
        const BondCountTable table =
            CountBonds(configuration.coordinates, atomsOfType, configuration.box, configuration.truncated, minimum,
                       maximum);
        // Only a notice, and the run goes on: as the central type, such a type still gets its
        // headings, with an average of 0.00.
        for (int t = 1; t <= typeCount; ++t)
            if (atomsOfType[t - 1] == 0)
                WriteFree(kScreenUnit, "Type " + std::to_string(t) + " has no atoms: its blocks have no rows");

        // Opened this late so that a configuration refused by the checks above leaves no report
        // behind.
        const int unit = OpenOutput(output, ".nbs");
        WriteReport(unit, name, typeCount, minimum, maximum, atomsOfType, table);
        CloseUnit(unit);
    });
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunBondCounts); }
