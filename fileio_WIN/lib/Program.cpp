#include "fileio_WIN/Program.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <cstdio>
#include <exception>

LibrarySettings& Settings()
{
    static LibrarySettings settings;
    return settings;
}

ProgramIdentity& Identity()
{
    static ProgramIdentity identity;
    return identity;
}

void EndProgram(int status) { throw ProgramEnd{status}; }

namespace {
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}
}  // namespace

void SetCommandLine(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

const std::vector<std::string>& CommandLine() { return Arguments(); }

int RunProgram(int argc, char** argv, void (*body)())
{
    std::vector<std::string> arguments(argv, argv + argc);
    SetCommandLine(std::move(arguments));
    int status = 0;
    try {
        body();
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception& e) {
        WriteFree(kScreenUnit, std::string("Unexpected failure: ") + e.what());
        status = 1;
    }
    CloseAllUnits();
    std::fflush(stdout);
    return status;
}
