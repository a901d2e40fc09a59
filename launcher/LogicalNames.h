#pragma once
// The launcher's settings: the logical-name lists, the name table, the standard names and
// their defaults, the working directory and the program-group directories on PATH. Every
// program the launcher starts inherits the environment set up here.
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr const char* kCaption = "HVZ Programs";
inline constexpr const char* kMainList = "HVZP_logicals.ini";
inline constexpr const char* kWorkDirFile = "Switchboard.ini";
inline constexpr const char* kModellingList = "Kzq/KZQ_logicals.ini";
inline constexpr const char* kMainHeader = "! Logical names to be defined for HVZ Programs";
inline constexpr const char* kModellingHeader = "! Logical names to be defined for KZQ Programs";
inline constexpr const char* kMainTerminator = "EOF";
inline constexpr const char* kModellingTerminator = "EOF\t\t! End of logical names list";

// One name line of a list: the name and the value without surrounding blanks.
struct ListLine {
    std::string name;
    std::string value;
};

// The name lines of a list, in order: a line beginning with "EOF" (after leading blanks)
// ends it, a "!" line is a comment, a line without "=" is ignored; the rest is split at the
// first "=" (text after the value belongs to it).
std::vector<ListLine> ParseLogicalList(std::istream& in);
// One line by those rules: its name line, if any; `end` tells whether it ends the list.
std::optional<ListLine> ParseListLine(std::string_view line, bool& end);
// A list as written: " header", " NAME = value" per line, " terminator", each ending in a
// line feed.
std::string LogicalListText(std::string_view header, const std::vector<ListLine>& lines,
                            std::string_view terminator);

// The names that belong to the main list, in the order they were added. A name the list may
// not set keeps the value it had in the list, so that a rewritten list still holds it.
struct NameEntry {
    std::string name;
    std::optional<std::string> keptValue;
};

class NameTable {
public:
    void Add(NameEntry entry);
    void Clear();
    std::vector<NameEntry> Entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<NameEntry> entries_;
};
NameTable& Names();

// The start directory (`locdir`) and the installation directory (`HVZDIR`), each with a
// final "/".
struct Directories {
    std::string start;
    std::string install;
};
Directories& LauncherDirectories();

// The 17 standard names in their order with their defaults; EDIT and ACROBAT have none
// (they are searched for).
std::vector<ListLine> StandardDefaults(std::string_view installDirectory);

// Where the editor and the PDF reader are looked for. A program is named by its full path or
// by a bare name found in a folder of PATH, so that what counts as installed is what PATH
// reaches.
struct ProgramSearch {
    std::vector<std::string> candidates;  // tested in order before the dialog
    std::string dialogStart;              // the open-file dialog's starting name
    std::string title;                    // the dialog's title
    // The name defined and what it holds ("EDIT", "editor"), for the line saying what was
    // taken without an answer.
    std::string logicalName;
    std::string kind;
    // Without an answer: the dialog's starting program where it is installed (its name found
    // on PATH), else the first of these variables naming an existing program, else the first
    // installed of the list.
    std::vector<std::string> variables;
    std::vector<std::string> installed;
};
ProgramSearch EditorSearch();
ProgramSearch ReaderSearch();
// The full path of a program: the name itself when it holds "/" and names a file, else where
// PATH finds it as an executable; empty when there is none.
std::string ProgramPath(std::string_view name);
// True when the value names an existing file: a path, or a bare name found on PATH.
bool NamesExistingProgram(std::string_view value);
// A value of EDIT or ACROBAT as it is started (never through a shell): the whole value when it
// names an existing program (a path may hold blanks), else its blank-separated words, the
// program first and then the arguments that go before the file ($VISUAL may be "gvim -f").
std::vector<std::string> CommandWords(std::string_view value);
// True when the value's program (CommandWords) exists.
bool NamesExistingCommand(std::string_view value);
// The line refusing a typed program that does not exist.
std::string NoProgramMessage(std::string_view given);
// The program taken when the dialog gave none (ProgramSearch), after a line in the text
// window saying which; the dialog's starting name when nothing is installed.
std::string ProgramWithoutAnswer(const ProgramSearch& search);
// The current value when it names an existing program, else the first existing candidate,
// else the dialog's choice, or ProgramWithoutAnswer when it is cancelled.
std::string FindProgram(std::string_view current, const ProgramSearch& search);

// PATH with the directory added: ":" between entries, the directory without its final "/",
// nothing added for an empty directory or one holding ":" (it cannot be a PATH entry).
std::string AppendToPath(std::string_view path, std::string_view directory);
// Adds the directory named by the logical name to PATH; done is false when nothing changed.
void AddToPath(std::string_view name, bool& done);

// Defines a logical name while no other thread of the launcher copies the environment: as
// written, in upper case and under every other spelling already defined; a blank value
// removes them all. done is false for a blank name or one holding "=".
void DefineName(std::string_view name, std::string_view value, bool& done);
std::mutex& EnvironmentMutex();
// Sets (a value) or removes (none) one variable of the environment; true when done. The window
// form installs its toolkit's own calls, which exclude the toolkit's reads of the environment
// on the window's thread while a name is defined on another; otherwise the system's are used.
using EnvironmentWriter = bool (*)(const std::string& name, const std::string* value);
void SetEnvironmentWriter(EnvironmentWriter writer);
// The value of a logical name without trailing blanks; empty when it is undefined.
std::string CurrentValue(std::string_view name);

// Replaces the file with the text in one step (through a symbolic link to its target); the
// reason when it could not, empty when it was written.
std::string ReplaceFile(const std::string& path, const std::string& text);

// Writes the main list in the start directory from the name table and the current values.
// False, after a line naming the file and the reason, when it could not be written.
bool WriteLogicalList();

// The directory remembered in a Switchboard.ini: its first line without the blanks around it
// (and a final carriage return); empty when the file is missing or holds no line.
std::string RememberedDirectory(const std::string& path);

// Asks for the working directory, defines `workdir`, remembers it in Switchboard.ini and
// makes it the current directory. Ends the launcher when Switchboard.ini cannot be written.
void ChooseWorkDir();

// The settings the start-up needs from outside (tests give their own).
struct StartUpSettings {
    std::string startDirectory;    // empty: the current directory
    std::string installDirectory;  // empty: the running executable's directory
    ProgramSearch editor = EditorSearch();
    ProgramSearch reader = ReaderSearch();
};
// The start-up: lists, defaults, working directory, PATH. Ends with the text window ready
// for the prompt.
void StartUp(const StartUpSettings& settings);

// A message box with the stop icon, then the launcher ends with status 1.
[[noreturn]] void FatalStop(std::string_view message);

// The running executable, resolved, and its directory with a final "/".
std::string ExecutablePath();
std::string ExecutableDirectory();
// The line written to the launcher's window.
void WriteLine(std::string_view text);

}  // namespace launcher
