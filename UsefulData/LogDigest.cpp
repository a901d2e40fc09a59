// LogDigest: the summary blocks of run logs (.log) as table rows (.rlg), one log after another
// until a blank name.
#include "UsefulData/ExportFiles.h"
#include "UsefulData/LogSummaries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

namespace {

void RunLogDigest()
{
    DialogueChannels dialogue;  // the keyboard
    int failed = 0;
    for (;;) {
        const std::string input = AskText(dialogue, "Enter input file name [.log]: ", 1024);
        if (input.find_first_not_of(' ') == std::string::npos) break;
        const int in = FreeUnit();
        if (OpenRead(in, input, ".log") != 0) {
            // The other logs are still digested; the run ends with status 1.
            const std::string path = SystemPath(NameWithExtension(input, ".log"));
            WriteFormatted(kScreenUnit, "(1X,A)", "Cannot open log file " + path);
            ++failed;
            continue;
        }
        const std::string output = AskText(dialogue, "Enter output file name [.rlg]: ", 1024);
        const int out = CreateOutput(output, ".rlg");
        const std::string path = UnitPath(in);
        const auto next = [&](std::string& line) {
            const int status = ReadLine(in, line);
            if (status > 0) ErrorStop("Error reading log file " + path);
            return status == 0;
        };
        const bool whole = DigestLog(next,
                                     [&](const std::string& line) { WriteLine(out, line); });
        // The table is put in place only at its close, so a stop here leaves no partial table.
        if (!whole) ErrorStop("Max output line width exceeded");
        CloseUnit(in);
        CloseUnit(out);
    }
    if (failed > 0) ErrorStop(std::to_string(failed) + " log file(s) could not be opened");
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunLogDigest); }
