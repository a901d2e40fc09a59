#pragma once
// The process-wide records of the library and the single way a program ends.
#include <string>
#include <string_view>
#include <vector>

// The library's shared settings; console programs keep the initial values.
struct LibrarySettings {
    int logUnit = 6;
    int screenUnit = 6;
    bool browseFlag = false;
    bool whiteBackground = false;
    bool maximiseText = false;
    bool batchRun = false;
};
LibrarySettings& Settings();

// The program's name and version as the windowed start-up shows them.
struct ProgramIdentity {
    std::string programTitle = "HVZP Programs";  // 100 characters at most
    std::string programVersion = "Unknown";      // 20 characters at most
    std::string settingsFile;
    std::string dataFile;
};
ProgramIdentity& Identity();

// Thrown by every end of a program; RunProgram turns it into the exit status after all
// units have been flushed and closed.
struct ProgramEnd {
    int status = 0;
};
[[noreturn]] void EndProgram(int status);

// The command line as the program received it (argument 0 is the program's name).
void SetCommandLine(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLine();

// The common main: records the command line, runs the program, closes every unit (the
// parameter file among them: a program leaves it open) and returns the exit status (0 for a normal end, 1 for an unexpected failure). After a normal
// end the outputs are put in place (an output that cannot be stored gives its message and
// status 1); after any other end they are given up.
int RunProgram(int argc, char** argv, void (*body)());
