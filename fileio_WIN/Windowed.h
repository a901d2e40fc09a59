#pragma once
// The windowed build of the library: start-up, end and window helpers of the windowed
// programs. Everything else (questions, files, units, spectra) is shared with the console
// build. A windowed program's main is
//     int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunCurveViewer); }
// and its body fills Identity() and the Settings() flags it wants, then calls
// windowed::StartProgram(); every run ends in windowed::ErrorStop.
#include "fileio_WIN/Dialogue.h"

#include <string>
#include <string_view>

namespace windowed {

enum class Build {
    Standard,  // the windowed programs
    Gather,    // T3X5Gather's: ReadArgument lowers the thread's priority first
    Older,     // ReducedViewer's: no OPENBROWSE, title-only text window, simpler dialogue
};

// Puts the build in place: the windowed initial settings (white background, maximised text
// window) and the windowed error stop for the library's own fatal errors too. Call it
// before the program sets its own flags; RunProgram does.
void SelectBuild(Build build);
Build SelectedBuild();

// The common main of a windowed program.
int RunProgram(int argc, char** argv, void (*body)(), Build build = Build::Standard);

// Places and titles the windows, reads OPENBROWSE, gives a program started outside the
// launcher its default graphics device, names the settings file and writes the banner.
void StartProgram();

// Writes the message in the text window and, unless in a batch run, in a message box
// captioned with the program's title; then ends the program. The exit status is 0 for a
// normal end (IsNormalEndMessage), 1 otherwise, unless given.
[[noreturn]] void ErrorStop(std::string_view message);
[[noreturn]] void ErrorStop(std::string_view message, int status);
// Blank, "Program finished", "Normal end", NormalEnd's message, or "EXIT " and the title.
bool IsNormalEndMessage(std::string_view message);
// ErrorStop with the trimmed title followed by " normal end".
[[noreturn]] void NormalEnd();

// The run time's focus: 0, or -1 when the unit has no window.
int FocusUnit(int unit);
int InquireFocusUnit(int& unit);
// The last-write time (seconds since 1970) of the first file found under the name, which
// may hold the wildcards * and ?; 0 when there is none.
long long QueryFileTime(std::string_view name);
// The largest finite 32-bit real.
float LargestReal();
// The length without trailing blanks; a trailing TAB counts as a character.
int TrimmedLength(std::string_view text);
// Titles the text window and colours it black on white; nothing is cleared.
void ClearScreen(std::string_view title);

// The dialogue set-up with the parameter file's name from ReadArgument (no template step).
// The extension is given without its dot, but with it in the older build.
int SetupDialogue(DialogueChannels& channels, std::string_view prompt = "", std::string_view extension = "");
// Prepares the text window and the environment (the logical-name list) for a program that
// works on one data file, and returns the file's name: command-line argument 1, or the base
// name of the file chosen in the open-file dialog.
void ReadArgument(std::string& name, int& length);
// Creates or replaces the file for formatted output with records of at most recordLength
// characters, under the default-extension rule; the open status (EINVAL for a length < 1).
int OpenWriteFixed(int unit, std::string_view name, std::string_view extension, int recordLength);

// True for a variable that changes how programs are found or loaded (PATH, LD_*, ...): the
// logical-name list may not set it.
bool ChangesHowProgramsAreLoaded(std::string_view name);

// T3X5Gather's clock helpers: the seed as from the time of day, but start and elapsed in
// seconds of processor time used by the process.
namespace processor_clock {
void SeedFromClock(int& seed, float& start);
void ElapsedMinutes(float start, float& elapsed);
}  // namespace processor_clock

}  // namespace windowed
