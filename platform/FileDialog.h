#pragma once
// The system's open-file dialog. This build has no windowing system: the console form asks
// for the file as a typed question on standard input and output.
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
};

struct FileDialogResult {
    bool chosen = false;
    std::string path;  // full path of the file chosen
};

// Shows the dialog. An empty answer or the end of input is a cancel.
FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request);
