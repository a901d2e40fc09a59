/*
 * Asks for a file name as a typed question and splits the chosen path into folder and name
 * lengths. ShowOpenFileDialog hands the request to the run time in use, while AskFileInConsole
 * does the asking on the streams it is given, repeating the question until it gets a usable path,
 * a blank line or the end of input.
 */
#include "platform/FileDialog.h"

#include "platform/WindowRunTime.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// False at the end of input with nothing read.
bool ReadAnswer(std::FILE* in, std::string& line)
{
    const bool any = ReadInputLine(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    line = start == std::string::npos ? std::string() : line.substr(start);
    return any;
}

std::string CurrentDirectory()
{
    char buffer[4096];
    // A failed call, as for a path too long for the buffer, falls back to ".", which still works
    // as a prefix for relative names.
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}
}  // namespace

// The directory length includes its separator, and the base length counts from the start of the
// name: "/data/run.txt" gives 6 and 3. A dot that begins the name starts no extension, so
// ".profile" gives 0 and 8.
void PathLengths(const std::string& path, int& directoryLength, int& baseLength)
{
    const auto separator = path.find_last_of("/\\");
    directoryLength = separator == std::string::npos ? 0 : static_cast<int>(separator) + 1;
    const std::string name = path.substr(static_cast<std::size_t>(directoryLength));
    const auto dot = name.find_last_of('.');
    baseLength = dot != std::string::npos && dot >= 1 ? static_cast<int>(dot) : static_cast<int>(name.size());
}

FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request)
{
    return CurrentWindowRunTime().ShowOpenFileDialog(request);
}

FileDialogResult AskFileInConsole(const FileDialogRequest& request, std::FILE* in, std::FILE* out)
{
    FileDialogResult result;
    std::string directory = request.initialDirectory.empty() ? CurrentDirectory() : request.initialDirectory;
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
    std::string patterns;
    for (const auto& f : request.filters) {
        if (!patterns.empty()) patterns += ";";
        patterns += f.second;
    }
    std::string prompt = " " + request.title;
    if (!patterns.empty()) prompt += " (" + patterns + ")";
    prompt += " in " + directory;
    if (!request.initialName.empty()) prompt += " [" + request.initialName + "]";
    prompt += " > ";
    while (true) {
        std::fputs(prompt.c_str(), out);
        std::fflush(out);
        std::string answer;
        // ReadAnswer has already stripped blanks and tabs, so a line of these alone cancels too.
        if (!ReadAnswer(in, answer) || answer.empty()) return result;  // cancelled
        // Only a leading slash makes the answer absolute. The root folder is joined without a
        // second slash: "a.dat" in "/" gives "/a.dat".
        std::string path = answer[0] == '/' ? answer : (directory == "/" ? "/" : directory + "/") + answer;
        if (request.mustExist) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                std::fputs((" File not found: " + path + "\n").c_str(), out);
                continue;
            }
        }
        result.chosen = true;
        result.path = path;
        PathLengths(path, result.directoryLength, result.baseLength);
        return result;
    }
}
