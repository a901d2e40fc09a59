#pragma once
// Helpers for end-to-end tests: a fresh temporary directory per test, small files in it,
// and a program of the build run there with given standard input, arguments and environment.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

private:
    std::filesystem::path path_;
};

// Runs bin/<program> in `directory`. Environment entries with an empty value are removed
// from the inherited environment; HVZPBATCH, PROMPTPRM and OPENBROWSE are removed unless given.
ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input, const std::filesystem::path& directory,
                           const std::map<std::string, std::string>& environment = {});

std::string ReadWholeFile(const std::filesystem::path& path);
std::vector<std::string> SplitLines(const std::string& text);
