#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDirectory::TempDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "hvzp-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = buffer.data();
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDirectory::Write(const std::string& name, const std::string& text) const
{
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
}

std::string TempDirectory::Read(const std::string& name) const { return ReadWholeFile(path_ / name); }

bool TempDirectory::Exists(const std::string& name) const { return fs::exists(path_ / name); }

std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input, const fs::path& directory,
                           const std::map<std::string, std::string>& environment)
{
    const fs::path executable = fs::path(HVZP_BIN_DIR) / program;
    const fs::path inputFile = directory / ".stdin";
    const fs::path outputFile = directory / ".stdout";
    {
        std::ofstream in(inputFile, std::ios::binary);
        in << input;
    }
    ProgramRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (const char* name : {"HVZPBATCH", "PROMPTPRM", "OPENBROWSE"}) ::unsetenv(name);
        for (const auto& [name, value] : environment) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<std::string> argv{executable.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(executable.c_str(), raw.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadWholeFile(outputFile);
    fs::remove(inputFile);
    fs::remove(outputFile);
    return run;
}
