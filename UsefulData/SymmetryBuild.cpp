// SymmetryBuild: the lines of one new space-group record, from the group's operations and
// the first position of each Wyckoff site, with the positions found listed after each site
// for checking. The record lines (without those comment lines) can be added to the table.
#include "UsefulData/SymmetryRecord.h"
#include "UsefulData/SymmetryTable.h"
#include "config/ShortNumber.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// True when the two names lead to the same file (or to the same place, for a file not yet made).
bool SameFile(const std::string& a, const std::string& b)
{
    // The error_code forms keep a path that does not exist or cannot be examined from throwing.
    // equivalent can confirm a match only between existing files, so an output not yet made goes
    // on to the comparison of resolved names below, where weakly_canonical accepts a path whose
    // last parts do not exist.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, error);
    // A name that cannot be resolved counts as a different file, so the caller then goes ahead
    // with its output.
    if (error) return false;
    const auto cb = std::filesystem::weakly_canonical(b, error);
    return !error && ca == cb;
}

// The answers are taken in the order of the record: header, counts, operations, then sites. Each
// part is checked and written before the next question, so only the operations are kept in memory,
// because every site needs the complete list.
void RunSymmetryBuild()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue, "Input file", "dat");
    const std::string output = AskFile(dialogue, "Output file > ");
    const std::string outputPath = SystemPath(NameWithExtension(output, ".dat"));
    const std::string table = SpaceGroupTablePath();
    // This test has to come before OpenOutput, since the table is read again further down for the
    // centring vectors, forms and rotations. Both names get the .dat extension first, so a name
    // typed without it is still recognised as the table.
    if (!NamesNoFile(output) && SameFile(outputPath, SystemPath(NameWithExtension(table, ".dat"))))
        ErrorStop("Output file " + outputPath + " is the symmetry table: it is not replaced");
    const int unit = OpenOutput(output, ".dat");

    const std::string name = AskText(dialogue, "Space group name > ", 80);
    int number = 0, setting = 0;
    Ask(dialogue, "Space group no. and setting > ", number, setting);
    // The table is searched by the header's columns: a number wider than its field could not be found again.
    if (!FitsField("I4", number) || !FitsField("I2", setting))
        ErrorStop("Space group no. " + std::to_string(number) + " and setting " + std::to_string(setting) +
                  ": the record's header holds a number of at most 4 columns and a setting of at most 2");
    int centringType = 0, operationCount = 0, siteCount = 0;
    Ask(dialogue, "Centering,sym.op.,wyckoff > ", centringType, operationCount, siteCount);
    // The three counts are checked before they are used: the centring type selects what
    // ReadSymmetryBase reads, and the operation count sizes a vector after a cast to an unsigned
    // type, where a negative value would become huge.
    if (centringType < 1 || centringType > kTableCentringTypes)
        ErrorStop("Centring type " + std::to_string(centringType) + " is not one of the table's (1 to 7)");
    if (operationCount < 1 || operationCount > kTableMaxOperations)
        ErrorStop("The number of operations must be 1 to 192 (" + std::to_string(operationCount) + " given)");
    if (siteCount < 0 || siteCount > kTableMaxSites)
        ErrorStop("The number of Wyckoff sites must be 0 to 48 (" + std::to_string(siteCount) + " given)");

    // One base serves all sites of the record, so the table is read once, after the centring type
    // is known to be in range.
    SymmetryBase base;
    if (ReadSymmetryBase(centringType, base) != 0) ErrorStop("Cannot open the symmetry table " + table);

    WriteFormatted(unit, "(A,I4,I2,A,A)", "spg", number, setting, "\t\t! ", name);
    WriteFormatted(unit, "(3I3,A)", centringType, operationCount, siteCount,
                   "\t! Centering code, no of symmetry operations, no of Wyckoff sites");

    const std::string operationQuestion = "isym,displ for each sym.op. > ";
    WriteQuestion(dialogue, operationQuestion);
    std::vector<SymmetryOperation> operations(static_cast<std::size_t>(operationCount));
    for (int j = 1; j <= operationCount; ++j) {
        SymmetryOperation& operation = operations[j - 1];
        // One read takes four values, the rotation number and then the three translation
        // components, so an answer such as "5 0 0 0.5" fills one operation.
        const int status = ReadFree(dialogue.answerUnit, operation.rotation, operation.translation);
        if (status != 0) FailAnswer(dialogue, operationQuestion, status);
        // The rotation is a row number counted from 1 in a table of 72, so 0 and 73 are both
        // refused before EquivalentPositions gets the operation.
        if (operation.rotation < 1 || operation.rotation > kRotations)
            ErrorStop("Operation " + std::to_string(j) + ": rotation " + std::to_string(operation.rotation) +
                      " is not one of the table's (1 to 72)");
        for (float t : operation.translation) {
            if (!std::isfinite(t)) ErrorStop("Operation " + std::to_string(j) + ": the translation is not finite");
            // F9.6 has nine columns, six of them decimals: 10.5 fits as 10.500000, but -10.5 would
            // need ten.
            if (!FitsField("F9.6", t))
                ErrorStop("Operation " + std::to_string(j) + ": the translation " + ShortNumber(t) +
                          " is more than the record's field F9.6 can hold");
        }
        WriteFormatted(unit, "(I3,3F9.6,A,I2)", operation.rotation, operation.translation, "\t! ", j);
    }

    for (int w = 1; w <= siteCount; ++w) {
        const std::string answer = AskText(dialogue, "Wyckoff site > ", 80);
        SiteForm site;
        std::string problem;
        if (!ParseSiteTriplet(answer, site, problem))
            ErrorStop("Wyckoff site \"" + TextForMessage(answer) + "\": " + problem);
        // The positions are worked out from the complete operation list, which is why the sites
        // are asked for only after the operation loop has ended.
        const auto positions = EquivalentPositions(site, operations, base);
        // The letters run backwards through the dialogue: with three sites the first asked is "c"
        // and the third "a". FirstPositionForm gives 0 for a site that matches none of the table's
        // forms, and that number is handed to SiteLines as it is.
        for (const std::string& line : SiteLines(site, FirstPositionForm(site, base), positions,
                                                 static_cast<int>(base.centringVectors.size()), SiteLetter(w, siteCount)))
            WriteLine(unit, line);
    }
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSymmetryBuild); }
