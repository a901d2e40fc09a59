// Reads the configuration file named as argument 1 through the record form (or, with a
// second argument "atomic", through the atomic form with a capacity of 30000 atoms and 100
// types) and writes its counts, so that the readers' stops can be seen as a user meets
// them: the message and the exit status.
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"

#include <vector>

static void RunConfigurationCheck()
{
    const auto& arguments = CommandLine();
    if (arguments.size() < 2) {
        WriteFree(kScreenUnit, "Usage: ConfigurationCheck FILE [atomic]");
        EndProgram(2);
    }
    const int unit = FreeUnit();
    if (OpenRead(unit, arguments[1], ".cfg") != 0) {
        WriteFree(kScreenUnit, "Cannot open " + arguments[1]);
        EndProgram(2);
    }
    if (arguments.size() > 2 && arguments[2] == "atomic") {
        std::string title;
        int generated = 0, tried = 0, accepted = 0, saved = 0, molecules = 0, types = 0;
        bool truncated = false;
        Matrix3 box;
        std::vector<int> ofType(100);
        std::vector<float> rows(3 * 30000);
        ReadAtomicConfiguration({title, kArrayTitleLength}, generated, tried, accepted, saved, 30000, 100, truncated,
                                box, molecules, types, ofType, rows, unit);
        WriteFree(kScreenUnit, "Atoms", molecules, "types", types);
    } else {
        Configuration configuration;
        ReadConfiguration(configuration, unit);
        WriteFree(kScreenUnit, "Molecules", configuration.moleculeCount, "types", configuration.typeCount);
    }
    CloseUnit(unit);
}

int main(int argc, char** argv) { return RunProgram(argc, argv, RunConfigurationCheck); }
