#pragma once
// What every fuzz target shares. The readers read through numbered units from files, so a
// target writes its input to a file of a folder of its own process and reads that. A reader
// that stops the program (a message and ProgramEnd) has handled its input: that is a normal
// outcome, not a finding. Findings are sanitizer reports, hangs, huge allocations and the
// checks of FuzzCheck.
//
// A target that writes back what it read does so with the library's writer to a file that
// is never read as such, and reads a copy of it: the runtime refuses to replace a file the
// process has read, and the fuzzing process reads thousands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The folder of this process (removed when the process ends); the screen and keyboard are
// /dev/null from the first call on.
const std::string& FuzzFolder();
// The path of a file of that folder.
std::string FuzzPath(std::string_view name);
// Writes the bytes to the file (replacing its content in place) and returns its path.
std::string WriteFuzzFile(std::string_view name, std::string_view bytes);
std::string WriteFuzzFile(std::string_view name, const std::uint8_t* data, std::size_t size);
// Copies a file the library wrote to another name, so that the copy can be read.
std::string CopyFuzzFile(std::string_view from, std::string_view to);

// Runs body; true when it returned, false when it ended the program. Every unit is closed
// afterwards either way.
bool RunReader(void (*body)(void*), void* context);
template <class F>
bool RunReader(F&& f)
{
    return RunReader([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

// A check of what a target read: on failure the process ends with the message and libFuzzer
// keeps the input.
void FuzzCheck(bool condition, std::string_view what);

// Equality of reals as written and read back: equal (a zero may lose its sign), or both not
// a number.
bool SameReal(float a, float b);
bool SameReal(double a, double b);
