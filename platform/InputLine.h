#pragma once
// The longest line the programs read, and reading one line of the console's input within it.
// The runtime's units (fileio_WIN/Units.h) and the console form of the window run time share
// both, so every question of every program stops at the same bound with the same message.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// A longer line (a file or an input without line ends) ends the program with
// OverlongLineMessage instead of filling memory.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// "A line of NAME is longer than ..." when the line's number is not known (0), else
// "Line N of NAME is longer than ...".
std::string OverlongLineMessage(const std::string& inputName, long long lineNumber);

enum class InputLine { Read, End, Overlong };
// One line of `in` without its line end and the carriage returns before it: End at the end
// of input with nothing read; Overlong, with `line` emptied and the rest of the line unread,
// once it holds more than kLongestLine characters (a line end written "\r\n" still fits).
InputLine ReadBoundedLine(std::FILE* in, std::string& line);

// The program's own fatal end for an overlong line of the console (the launcher's message box,
// a windowed program's error stop); it does not return.
using OverlongInputStop = void (*)(std::string_view message);
void SetOverlongInputStop(OverlongInputStop stop);

// A line of the console's input (the window run time's text window and typed questions):
// false at the end of input with nothing read. An overlong line goes to the program's stop;
// without one it counts as the end of input.
bool ReadInputLine(std::FILE* in, std::string& line);
