// SymmetryWriter: rewrites a space-group table given in free format (by default the installed
// spacegroups.dat) in the fixed layout of the table file.
#include "UsefulData/SymmetryTable.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

namespace {

// Longest file name taken from the keyboard, counted before the surrounding blanks are removed.
constexpr std::size_t kNameLength = 256;

// A file name typed on the keyboard after the question.
std::string AskName(std::string_view question)
{
    WriteFormatted(kScreenUnit, "(1X,A,$)", question);
    std::string answer;
    if (ReadLine(kKeyboardUnit, answer) != 0) ErrorStop("No answer to \"" + std::string(Trimmed(question)) + "\"");
    // The line end goes first so that it does not count towards the length limit; the blanks are
    // stripped last, so an answer of blanks alone comes back empty.
    answer.resize(WithoutLineEnd(answer).size());
    if (answer.size() > kNameLength) answer.resize(kNameLength);
    return std::string(Stripped(answer));
}

// The input is opened before the output name is asked for, so a wrong input name ends the run
// without an output file being opened.
void RunSymmetryWriter()
{
    std::string input = AskName("Input file > ");
    // An empty answer selects the installed table as input.
    if (input.empty()) input = SpaceGroupTablePath();
    const int inputUnit = FreeUnit();
    const int openStatus = OpenRead(inputUnit, input, ".dat");
    // The open status is shown on success too, as 0, and on failure it precedes the error message.
    WriteFree(kScreenUnit, openStatus);
    if (openStatus != 0) ErrorStop("Cannot open input file " + NameWithExtension(input, ".dat"));

    const std::string output = AskName("Output file > ");
    const int outputUnit = OpenOutput(output, ".dat");

    const SymmetryConversion conversion = ConvertSymmetryTable(inputUnit, outputUnit);
    // A stop line by itself is no failure: error can still be 0, and the output is then closed
    // normally with the records converted before that line. When error is set as well, both
    // messages appear.
    if (conversion.stopLineNumber > 0)
        WriteFree(kScreenUnit, "Line " + std::to_string(conversion.stopLineNumber) + " is not a record header (\"" +
                                   TextForMessage(conversion.stopLine) + "\"): the conversion ends there, " +
                                   std::to_string(conversion.linesNotConverted) + " lines not converted");
    if (conversion.error != kTableConverted) {
        WriteFree(kScreenUnit, conversion.problem);
        WriteFree(kScreenUnit, "Error: " + std::to_string(conversion.error));
        WriteFree(kScreenUnit, "Type <CR> to exit");
        std::string ignored;
        // The result of this read is ignored, so the end of the keyboard input lets the program go
        // on just as Enter does.
        ReadLine(kKeyboardUnit, ignored);
        // Nothing of a failed conversion replaces the output file.
        CloseUnit(outputUnit, true);
        EndProgram(1);
    }
    CloseUnit(inputUnit);
    CloseUnit(outputUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSymmetryWriter); }
