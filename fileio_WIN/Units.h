#pragma once
// Numbered units: the process-wide table of open files. Unit 5 is the keyboard (standard
// input) and unit 6 the screen (standard output) unless a program opens them on a file.
//
// Status values used throughout the runtime: 0 success, -1 end of file, a positive
// number for any other failure (an errno value for failed opens).
//
// Outputs are checked: a unit opened to write a file (WriteReplace, Append, the direct modes;
// not units 5 and 6, not scratch files) whose write, flush or close fails ends the program
// through the error stop with "Error writing file NAME" (or the message the program set).
// A WriteReplace unit on a regular file or a new name is written to a temporary file in the
// same directory and put in place under its name only when it is closed successfully (a
// link keeps pointing at the replaced file); until then the previous file of that name
// stays, and an output given up (a fatal end, DiscardOpenOutputs) leaves no trace, except
// the finished part of a report marked with KeepWritten. A DirectReplace unit is staged in the
// same way. Other names (a device, a FIFO) are written in place.
#include "platform/InputLine.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int kKeyboardUnit = 5;
constexpr int kScreenUnit = 6;
constexpr int kEndOfFile = -1;
constexpr int kReadError = 1;
// An open for reading of something that is not a regular file (a device, a FIFO).
constexpr int kNotRegularFile = 1003;

// True for the status of an open that failed because no file of that name exists (any
// other failure: the file is there but cannot be read, or is not a regular file).
inline bool IsNoSuchFile(int openStatus) { return openStatus == ENOENT; }

enum class OpenMode {
    ReadOld,        // existing file, read only; a name differing only in letter case is accepted
    WriteReplace,   // created or replaced
    Append,         // written at its end, created when missing
    Scratch,        // anonymous file, removed when closed
    DirectOld,      // existing file, fixed-length records
    DirectCreate,   // fixed-length records, created when missing
    DirectReplace,  // fixed-length records, created or replaced
};

// Opens `path` on `unit` (an open unit is closed first). Returns 0 or an errno value
// (kNotRegularFile for a read of anything but a regular file, which is never opened).
int OpenUnit(int unit, const std::string& path, OpenMode mode, std::size_t recordLength = 0);
bool IsUnitOpen(int unit);
// Closes the unit; a scratch unit's file disappears, a staged output is put in place. With
// deleteFile the file is removed (a staged output is given up). A checked output that cannot
// be stored ends the program; false then only while an exception is already under way. An
// output that has become an input of the run since it was opened (it was opened before the
// inputs were read) is refused in the same way, with "Output file NAME is an input of this
// run: it is not replaced"; its previous file, the input, stays.
bool CloseUnit(int unit, bool deleteFile = false);
// Closes an output, ending the program with `failureMessage` when it cannot be stored.
bool CloseOutput(int unit, std::string_view failureMessage);
// The message that ends the program when the unit's output fails (instead of the default).
void SetWriteFailureMessage(int unit, std::string_view message);
// Makes a failed write or close of the unit's output give the output up (the previous file of
// that name stays, the unit is closed) instead of ending the program: CloseUnit then returns
// false, and a unit that is no longer open failed earlier. For an interactive session, which
// answers a save it could not do and goes on.
void ReturnOnWriteFailure(int unit);
// Marks what the unit holds so far as finished work (the sets or pairs of a report that
// grows as the run goes on; call it only where a record ends). A fatal end then puts that much
// in place under the output's name instead of giving the output up, and says so on the screen
// once: "NAME keeps " and `holds`; what was written after the mark is dropped. Without a mark
// a fatal end leaves the previous file as it was.
void KeepWritten(int unit, std::string_view holds);
// The same for a report that grows set by set: it holds ResultsOfSets(finished, sets).
void KeepWritten(int unit, int finished, int sets);
// "the results of K of the N sets" ("of all N sets" once every set is finished).
std::string ResultsOfSets(int finished, int sets);
// Flushes and closes every unit: the end of a normal run. Every output is written out before
// any is put in place, so one failing output ends the run with none of them half-committed.
void CloseAllUnits();
// Closes every unit giving up the staged outputs: the end of a failed run.
void DiscardOpenOutputs();

// The outputs of one piece of work (the files of a data set, a pass that writes several files)
// put in place together when the work is done. While a group is open, a staged output opened
// in it and closed complete is held instead of being put in place; Commit puts the held outputs
// in place in the order they were closed (one that cannot be stored ends the program as a
// failed close does, and those after it are given up). Discard, or the group's end without
// Commit, gives up the held outputs and those opened in the group and still open: their
// previous files stay. One group is open at a time.
class OutputGroup {
public:
    // With keepReplaced, a file that an output replaces is kept as NAME~.
    explicit OutputGroup(bool keepReplaced = false);
    OutputGroup(const OutputGroup&) = delete;
    OutputGroup& operator=(const OutputGroup&) = delete;
    ~OutputGroup();
    void Commit();
    void Discard();
};
// The path the unit was opened on (empty for the keyboard, the screen or a closed unit).
std::string UnitPath(int unit);
// True when the path names a file this process has opened for reading (an input).
bool IsProgramInput(const std::string& path);
// The run holds the input of that name whole and reads it no more: an output may replace it
// (a program that rewrites the file it has read, as an editor saves over the file it loaded).
void ReleaseInput(const std::string& path);

// A line longer than kLongestLine (platform/InputLine.h, shared with the console's questions)
// ends the program with a message naming the file, or standard input, instead of filling memory.

// A whole input file read at once, for readers that take one file after another: one open,
// one status query and normally one read, into storage kept from one file to the next. The
// file is found, refused and remembered as an input exactly as OpenUnit's ReadOld does, and
// Load returns the same statuses.
class WholeFile {
public:
    int Load(const std::string& path);
    std::string_view Text() const { return {data_.get(), size_}; }
    // The name the file was found under (it may differ from the one asked in letter case).
    const std::string& Path() const { return path_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
    std::string path_;
};

// Ends the program as ReadLineView does for a line longer than kLongestLine: `text` is the
// whole file named `path` and the line starts at `lineStart`.
[[noreturn]] void StopOverlongLine(const std::string& path, std::string_view text, std::size_t lineStart);

// Sequential text input. The view stays valid until the next operation on the unit.
// Trailing carriage returns are dropped, so files written on Windows read the same.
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
// Commits the unit's buffered output; false when the unit is not open or the console failed
// (a checked output that fails ends the program).
bool FlushUnit(int unit);

// Direct access: record n (from 1) of recordLength bytes.
int ReadDirect(int unit, long record, void* buffer, std::size_t bytes);
int WriteDirect(int unit, long record, const void* buffer, std::size_t bytes);

// Path of an existing file for reading: the name itself, else one differing only in letter
// case in the same directory. Empty when there is none.
std::string ResolveExistingPath(const std::string& path);
