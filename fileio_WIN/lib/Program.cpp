#include "fileio_WIN/Program.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <cstdio>
#include <exception>
#include <new>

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
constexpr const char* kNoMemoryMessage = "Not enough memory: the program needed more than the system gives it";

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
    } catch (const std::bad_alloc&) {
        // Where the amount is known the readers and questions name it; this is the last resort.
        WriteFree(kScreenUnit, kNoMemoryMessage);
        status = 1;
    } catch (const std::exception& e) {
        WriteFree(kScreenUnit, std::string("Unexpected failure: ") + e.what());
        status = 1;
    }
    if (status == 0) {
        // A normal end puts the outputs in place; one that cannot be stored ends the run
        // through the error stop after all.
        try {
            CloseAllUnits();
        } catch (const ProgramEnd& end) {
            status = end.status == 0 ? 1 : end.status;
        } catch (const std::bad_alloc&) {
            WriteFree(kScreenUnit, kNoMemoryMessage);
            status = 1;
        } catch (const std::exception& e) {
            WriteFree(kScreenUnit, std::string("Unexpected failure: ") + e.what());
            status = 1;
        }
    }
    // After a fatal end the outputs still open are given up: no half-written file is left
    // under a name, and the previous file of that name stays (a report whose finished part
    // was marked with KeepWritten keeps that part).
    DiscardOpenOutputs();
    std::fflush(stdout);
    return status;
}
