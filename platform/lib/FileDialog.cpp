#include "platform/FileDialog.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool ReadAnswer(std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    line = start == std::string::npos ? std::string() : line.substr(start);
    return any;
}

std::string CurrentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}
}  // namespace

FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request)
{
    FileDialogResult result;
    std::string directory = request.initialDirectory.empty() ? CurrentDirectory() : request.initialDirectory;
    while (!directory.empty() && directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
        directory.pop_back();
    std::string patterns;
    for (const auto& f : request.filters) {
        if (!patterns.empty()) patterns += ";";
        patterns += f.second;
    }
    while (true) {
        std::string prompt = " " + request.title;
        if (!patterns.empty()) prompt += " (" + patterns + ")";
        prompt += " in " + directory;
        if (!request.initialName.empty()) prompt += " [" + request.initialName + "]";
        prompt += " > ";
        std::fputs(prompt.c_str(), stdout);
        std::fflush(stdout);
        std::string answer;
        if (!ReadAnswer(answer) || answer.empty()) return result;  // cancelled
        std::string path = answer[0] == '/' ? answer : directory + "/" + answer;
        if (request.mustExist) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                std::fputs((" File not found: " + path + "\n").c_str(), stdout);
                continue;
            }
        }
        result.chosen = true;
        result.path = path;
        return result;
    }
}
