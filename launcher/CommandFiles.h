#pragma once
// Command files: text files of command lines that the launcher runs one after another in
// the working directory, each program waited for before the next starts. Every program of
// a command file sees HVZPBATCH = "TRUE" in its own environment. While any command file
// runs, the File menu carries "&Cancel command file".
#include <string>
#include <string_view>

namespace launcher {

inline constexpr int kFileMenu = 0;
// "&Cancel command file" goes right after "&Run command file", the fourth File item.
inline constexpr int kCancelItemPosition = 5;
inline constexpr const char* kCancelItemText = "&Cancel command file";

// What one line of a command file asks for.
struct CommandFileLine {
    enum Kind { Run, Skip, End } kind = Skip;
    std::string command;  // Run: the line without its comment and trailing blanks
};
CommandFileLine ClassifyCommandFileLine(std::string_view line);

// The files tried for a name, in order: a name whose last part has no "." gets ".bat",
// then ".com"; a relative name is taken in the directory.
std::string CommandFileCandidate(std::string_view name, std::string_view directory, int attempt);

// Runs a command file (named: the hand-over name; else the open-file dialog asks for it).
// The calling thread runs it to its end.
void RunCommandFile(std::string name, bool named);
// The menu's "&Run command file": a command file asked for in the dialog, on a thread of its own.
void AskCommandFile();
// Stops the command files after the program that is running.
void CancelCommandFile();

// The shared state, as the menu sees it.
int RunningCommandFiles();
bool CancelItemShown();

}  // namespace launcher
