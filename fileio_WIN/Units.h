#pragma once
// Numbered units: the process-wide table of open files. Unit 5 is the keyboard (standard
// input) and unit 6 the screen (standard output) unless a program opens them on a file.
//
// Status values used throughout the runtime: 0 success, -1 end of file, a positive
// number for any other failure (an errno value for failed opens).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr int kKeyboardUnit = 5;
constexpr int kScreenUnit = 6;
constexpr int kEndOfFile = -1;
constexpr int kReadError = 1;

enum class OpenMode {
    ReadOld,        // existing file, read only; a name differing only in letter case is accepted
    WriteReplace,   // created or replaced
    Append,         // written at its end, created when missing
    Scratch,        // anonymous file, removed when closed
    DirectOld,      // existing file, fixed-length records
    DirectCreate,   // fixed-length records, created when missing
    DirectReplace,  // fixed-length records, created or replaced
};

// Opens `path` on `unit` (an open unit is closed first). Returns 0 or an errno value.
int OpenUnit(int unit, const std::string& path, OpenMode mode, std::size_t recordLength = 0);
bool IsUnitOpen(int unit);
// Closes the unit; a scratch unit's file disappears. With deleteFile the file is removed too.
// False when something written to the unit could not be stored (a full disk, say).
bool CloseUnit(int unit, bool deleteFile = false);
// Flushes and closes every unit (done once at every end of a program).
void CloseAllUnits();
// The path the unit was opened on (empty for the keyboard, the screen or a closed unit).
std::string UnitPath(int unit);
// True when the path names a file this process has opened for reading (an input).
bool IsProgramInput(const std::string& path);

// Sequential text input. The view stays valid until the next operation on the unit.
// A trailing carriage return is dropped, so files written on Windows read the same.
int ReadLineView(int unit, std::string_view& line);
int ReadLine(int unit, std::string& line);
// The next `count` lines of a file read sequentially, without taking them (fewer at its end,
// none for the keyboard); the views stay valid until the unit is closed. SkipLines takes them.
std::size_t PeekLines(int unit, std::size_t count, std::vector<std::string_view>& lines);
void SkipLines(int unit, std::size_t count);
// Steps back over the line read last (so the next read gives it again).
void BackspaceUnit(int unit);
// Back to the start; a unit that was written is flushed and can then be read.
void RewindUnit(int unit);

// Sequential text output. WriteText leaves the line open; WriteLine ends it.
void WriteText(int unit, std::string_view text);
void WriteLine(int unit, std::string_view text);
// Commits the unit's buffered output; false when that failed or the unit is not open.
bool FlushUnit(int unit);

// Direct access: record n (from 1) of recordLength bytes.
int ReadDirect(int unit, long record, void* buffer, std::size_t bytes);
int WriteDirect(int unit, long record, const void* buffer, std::size_t bytes);

// Path of an existing file for reading: the name itself, else one differing only in letter
// case in the same directory. Empty when there is none.
std::string ResolveExistingPath(const std::string& path);
