#pragma once
// Unit numbers, opening files under the default-extension rule, questions on the screen,
// file-name questions (typed or through the open-file dialog) and the command line.
#include <string>
#include <string_view>

// The lowest unit number above 10 that is not open.
int FreeUnit();

// The name under the default-extension rule: when the part after the last directory
// separator ('/' or '\') has no '.', the trimmed extension (given with its dot) is appended.
std::string NameWithExtension(std::string_view name, std::string_view extensionWithDot);
// The name of one of several outputs that share an answered base name: the answer without
// its "!" comment and trailing blanks, with an extension typed after its last separator
// replaced by this one (out.mm gives out.mm and out.gg), else this one appended. So no output
// lands on another, or on an input named by the same answer.
std::string OutputName(std::string_view answer, std::string_view extensionWithDot);
// The path handed to the system: a backslash counts as a directory separator.
std::string SystemPath(std::string_view name);

// Status 0 when opened, a positive error number otherwise; nothing is written.
int OpenRead(int unit, std::string_view name, std::string_view extension);
// Creates or replaces (the new contents take the name when the unit is closed; see Units.h).
// A file that this program has opened as an input is not replaced: a message is written and
// kReplacesInput returned. A name with nothing before its extension (a blank answer that
// would give ".grs") is refused with a message and kNoOutputName.
int OpenWrite(int unit, std::string_view name, std::string_view extension);
// OpenWrite on a free unit, which is returned; an output that cannot be opened ends the
// program with "Cannot open output file NAME" (NAME under the default-extension rule, as the
// system path), after OpenWrite's own message where it gives one.
int OpenOutput(std::string_view name, std::string_view extension);
// OpenWrite for an output that may replace `readWhole`, an input the program has read whole
// and holds in memory (an editor saving over the configuration it loaded); any other input of
// the run is refused as by OpenWrite.
// What an open for reading of `path` would answer, without reading the file: 0 for a plain
// file, ENOENT when nothing of that name is there (a name differing only in letter case counts
// as the name), EISDIR for a folder, kNotRegularFile for a FIFO or a device, else the
// system's reason. A numbered series ends only where a member is not there (IsNoSuchFile);
// a member that is there but cannot be read is an error.
int InputStatus(const std::string& path);
// The reason an open status gives, for a message: "no such file", "a folder", ...
std::string OpenStatusText(int status);
int OpenWriteOver(int unit, std::string_view name, std::string_view extension, const std::string& readWhole);
int OpenAppend(int unit, std::string_view name, std::string_view extension);
int OpenDirect(int unit, std::string_view name, std::string_view extension, int count);
int OpenDirectReplace(int unit, std::string_view name, std::string_view extension, int count);
int OpenDirectOld(int unit, std::string_view name);
int OpenDirectNew(int unit, std::string_view name);
constexpr int kReplacesInput = 1001;
constexpr int kNoOutputName = 1002;
// True when the name leaves nothing before the extension in its last part (blank, "out/",
// ".grs"): no file is named.
bool NamesNoFile(std::string_view name);

// The trimmed name with "." and the trimmed extension (given without its dot) appended
// under the default-extension rule.
std::string AddExtension(std::string_view name, std::string_view extension);

// Writes indent blanks, the question, a blank, the hint, " > " on the screen (one leading
// blank, no line end), cut at 80 characters.
void WritePrompt(int indent, std::string_view text, std::string_view hint);
// Writes the question and reads one line from the keyboard.
std::string AskString(std::string_view question);

// A file name typed on the keyboard (or chosen in the open-file dialog when the browse flag
// is set). directoryLength is the position of the last separator in the answer, baseLength
// the length of the name after it without its extension; an empty answer or a cancelled
// dialog gives 0 and 0 and leaves `name` as it was.
void AskFileName(std::string_view question, std::string_view filter, std::string& directory, std::string& name,
                 std::string_view extension, int& directoryLength, int& baseLength);
// The dialog alone (the chosen file must exist).
void BrowseFileName(std::string_view question, std::string_view filter, std::string_view directory,
                    std::string& name, int& directoryLength, int& baseLength);

// The number of command-line arguments after the program name.
int ArgumentCount();
// Argument `index` (0 is the program's name) and its length, or -1 and a blank text.
int GetArgument(int index, std::string& text);

// The bit pattern of value / 4 as 8 hexadecimal digits, and back.
std::string RealToHex(float value);
float HexToReal(std::string_view text, int& status);
