#pragma once
// The launcher's command prompt: each typed line is a program to start, "@" and a command
// file's name, or the end of the launcher.
#include <string>
#include <string_view>

namespace launcher {

// What a typed line asks for.
struct PromptLine {
    enum Kind { Finish, CommandFile, Command, Nothing } kind = Nothing;
    std::string text;  // the command line as typed, or the command file's name
};
PromptLine ClassifyPromptLine(std::string_view line);

// Reads lines until EXIT, QUIT or the end of input, then shows "Switchboard finished".
// Each command and command file runs on a thread of its own; without console windows a
// command runs in the launcher's terminal and the prompt returns after it.
void RunPrompt();

}  // namespace launcher
