#pragma once
// The system's open-file dialog. The dialog is shown by the current window run time
// (platform/WindowRunTime.h); the console form asks for the file as a typed question.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct FileDialogRequest {
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    std::string initialDirectory;                             // empty: the current directory
    std::string initialName;
    std::string defaultExtension;  // without its dot; shown as a hint only
    bool mustExist = false;
    // Only executable files are offered (the launcher's program dialogs); added for the launcher.
    bool executablesOnly = false;
};

struct FileDialogResult {
    bool chosen = false;
    std::string path;         // full path of the file chosen
    int directoryLength = 0;  // the path up to and including its last '/'
    int baseLength = 0;       // the file's name without its directory and extension
};

// Shows the dialog through the current window run time. An empty answer or the end of
// input is a cancel (chosen false, both lengths 0).
FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request);

// The typed form: the question is written on `out` and the answer read from `in`.
FileDialogResult AskFileInConsole(const FileDialogRequest& request, std::FILE* in, std::FILE* out);

// The lengths of a chosen path: up to and including the last '/' or '\', and the name after
// it without its extension (a name whose only '.' is its first character counts whole).
void PathLengths(const std::string& path, int& directoryLength, int& baseLength);
