// Writes "line 1" .. "line COUNT" to one output file and then ends in the way asked, so that
// what a run leaves under the output's name can be seen from outside the process.
//   OutputProbe MODE NAME [COUNT]      (COUNT 2000 when not given)
//   close    closed by the program        end      left open for the end of the run
//   message  closed with its own message  append   written at the end of NAME
//   fatal    the error stop after writing throw    an unexpected exception after writing
//   kill     killed after writing (SIGKILL)  memory   memory runs out after writing
//   sets     each line a finished set of COUNT + 1, then a stop in the last set
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <csignal>
#include <new>
#include <stdexcept>
#include <string>

namespace {

void RunOutputProbe()
{
    std::string mode, name, countText;
    GetArgument(1, mode);
    GetArgument(2, name);
    int count = 2000;
    if (GetArgument(3, countText) > 0 && ReadFreeFromString(countText, count) != 0) ErrorStop("COUNT is not a number");
    const int unit = FreeUnit();
    const int status = mode == "append" ? OpenAppend(unit, name, ".txt") : OpenWrite(unit, name, ".txt");
    if (status != 0) ErrorStop("Cannot open " + name);
    for (int i = 1; i <= count; ++i) {
        WriteLine(unit, "line " + std::to_string(i));
        if (mode == "sets") KeepWritten(unit, i, count + 1);
    }
    if (mode == "close" || mode == "append") {
        CloseUnit(unit);
    } else if (mode == "message") {
        CloseOutput(unit, "The results could not be stored in " + name);
    } else if (mode == "sets") {
        WriteLine(unit, "half a set");
        ErrorStop("Set " + std::to_string(count + 1) + " stopped");
    } else if (mode == "fatal") {
        ErrorStop("Something went wrong after writing");
    } else if (mode == "throw") {
        throw std::runtime_error("failed after writing");
    } else if (mode == "memory") {
        throw std::bad_alloc();
    } else if (mode == "kill") {
        FlushUnit(unit);
        std::raise(SIGKILL);
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunOutputProbe); }
