#pragma once
// Helpers for end-to-end tests: a fresh temporary directory per test, small files in it,
// and a program of the build run there with given standard input, arguments and environment.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The logical names the suite's programs and libraries read (the launcher's list included).
// Every test process starts with none of them set, whatever the caller's environment holds
// (in any letter case, as the programs match them), so a test sees only what it sets.
const std::vector<std::string>& SuiteLogicalNames();
// Removes every environment entry whose name is one of SuiteLogicalNames() in any letter case.
void ClearSuiteLogicalNames();

// Restores, when it goes, the working folder and the environment of the process as they were
// when it was made. Every test of a binary that links the test support runs inside one, so a
// test that changes them (or removes the folder it went into) leaves nothing to the next.
class ProcessStateGuard {
public:
    ProcessStateGuard();
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

private:
    std::filesystem::path directory_;
    std::map<std::string, std::string> environment_;
};

struct ProgramRun {
    int status = -1;     // exit status
    std::string output;  // standard output and standard error together
};

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // The names of the files in the directory, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};

struct RunOptions {
    // Standard input is a pseudo-terminal on which `input` is typed (a program that waits for
    // more than it is given is stopped after timeoutSeconds and the test fails); otherwise it
    // is a file holding `input`.
    bool terminal = false;
    int timeoutSeconds = 10;
    // The program's address space is limited to this many bytes (0: no limit), as on a machine
    // with little memory; a limit that cannot be set ends the run with status 126.
    unsigned long long addressSpaceBytes = 0;
    // Every file the program writes is limited to this many bytes (0: no limit); a write past
    // the limit kills the program (SIGXFSZ), or with writePastFileSizeFails fails with EFBIG.
    // What the program writes on its screen is then read through a pipe, which has no limit.
    unsigned long long fileSizeBytes = 0;
    bool writePastFileSizeFails = false;
};

// Limits the address space of the calling process to `bytes` (what RunBuiltProgram does for
// RunOptions::addressSpaceBytes, for a forked test process that runs a routine instead of a
// program); false when the limit cannot be set.
bool LimitAddressSpace(unsigned long long bytes);

// Runs <program> of the build (bin/, else the test-only programs in test-bin/) in `directory`.
// Environment entries with an empty value are removed from the inherited environment;
// HVZPBATCH, PROMPTPRM and OPENBROWSE are removed unless given.
ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input, const std::filesystem::path& directory,
                           const std::map<std::string, std::string>& environment = {},
                           const RunOptions& options = {});
// The executable of a program of the build (bin/ first, then test-bin/).
std::filesystem::path BuiltProgramPath(const std::string& program);

// Compares two texts token by token: the same lines, the same number of blank-separated
// tokens on each, words equal, numbers equal within relativeTolerance of the larger
// magnitude (or absoluteTolerance). Returns the first difference, empty when there is none.
std::string TokenDifference(const std::string& actual, const std::string& expected, double relativeTolerance,
                            double absoluteTolerance = 0.0);
// The same as a test expectation (a non-fatal failure naming the line and the tokens).
void ExpectSameTokens(const std::string& actual, const std::string& expected, double relativeTolerance,
                      double absoluteTolerance = 0.0);

std::string ReadWholeFile(const std::filesystem::path& path);
// The text quoted for the shell (single quotes; a quote in it written as '\'').
std::string ShellQuoted(const std::string& text);
// The names in a folder (files and folders, without the path).
std::set<std::string> DirectoryEntries(const std::filesystem::path& directory);
std::vector<std::string> SplitLines(const std::string& text);
// How often `part` stands in the text (occurrences that do not overlap).
int Occurrences(const std::string& text, const std::string& part);
// The numbers at the start of a line of text, up to the first word that is no number.
std::vector<double> LineNumbers(const std::string& line);
// The line holds exactly the expected numbers, each within tolerance (a test expectation).
void ExpectLineNumbers(const std::string& line, const std::vector<double>& expected, double tolerance);
