#pragma once
// The pieces of CellScope's command language: upper and lower case, words, the command
// table's rows with unique abbreviations, command-file parameters, and the file opener that
// remembers the last directory.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxWords = 20;
inline constexpr std::size_t kCommandLineLength = 100;

// The letters up to the last non-blank character, in place.
void ToUpper(std::string& line);
void ToLower(std::string& line);

// A word of a line: its first and last character positions (from 1). An empty word (two
// separators in a row, a leading separator, an empty quoted word) has last = first - 1.
struct WordSpan {
    int first = 0, last = -1;
};

struct SplitResult {
    std::vector<WordSpan> words;
    bool overflow = false;  // a word came after `maximum` were recorded
};

// Splits at blanks and at the separators; a double quote starts a word that runs to the next
// double quote (blanks and separators included) or to the end of the line.
SplitResult SplitWords(std::string_view line, std::string_view separators, int maximum);

// The text of a word of the line.
std::string WordText(std::string_view line, const WordSpan& word);

class CommandLoop;

// The page of HELP that lists a command.
enum class HelpSection { None, General, Configuration, Histogram, Curves };

// One command of the language: the row that the dispatcher runs and HELP lists. The rows
// stand in HELP's order (CommandLoop::Commands).
struct Command {
    std::string_view name;          // the command word; "@" for a command-file call
    std::string_view abbreviation;  // the shortest beginning of the name that no other name has
    HelpSection section;            // None: not listed by HELP
    std::string_view help;          // HELP's line: the syntax the command accepts
    bool (*run)(CommandLoop&);      // the handler, which checks its own word count; false ends the program
};

// True when each row's abbreviation begins its name, belongs to no other name, and is the
// shortest such beginning: the words a user may type.
constexpr bool AbbreviationsHold(std::span<const Command> table)
{
    auto sharing = [&](std::string_view typed) {
        int count = 0;
        for (const Command& row : table) count += row.name.starts_with(typed) ? 1 : 0;
        return count;
    };
    for (const Command& row : table) {
        const std::string_view a = row.abbreviation;
        if (a.empty() || !row.name.starts_with(a) || sharing(a) != 1) return false;
        if (a.size() > 1 && sharing(a.substr(0, a.size() - 1)) == 1) return false;
    }
    return true;
}

struct CommandMatch {
    int count = 0;                     // the rows whose name begins with the word
    const Command* command = nullptr;  // the row when count is 1
};

// The rows whose name the typed word begins (a name equal to the word counts alone); with one
// the word becomes its name. A word beginning with "@" stands for the row named "@".
CommandMatch MatchCommand(std::string& word, std::span<const Command> table);

// The parameters of a command-file line: each pair of apostrophes around an integer n is
// replaced by word n + 1 of the calling line ('0' is the "@" word itself, '' nothing).
// False for an unclosed reference, one that is not a number, negative or beyond the calling
// line's words.
bool SubstituteParameters(std::string_view line, const std::vector<std::string>& callingWords, std::string& result);

// Opens a file for reading on the unit: the name as given, with the last directory (from the
// settings file) before a name without one, the filter's extensions tried in turn on a name
// without a dot, the file question ("Select a file") when none of it exists. The directory
// opened from is written to the settings file. Status 0 when a file was opened, 1 when not
// (no message, except for a settings file that cannot be created). A settings file that is
// not a plain file gives no last directory; a write to it that fails ends the program.
// `name` comes back as the name opened.
int OpenChosenFile(int unit, std::string& name, const std::string& iniPath, std::string_view filter);

// The extensions of a filter such as "Comfile (*.com),*.com;All files (*.*),*.*;", in order.
std::vector<std::string> FilterExtensions(std::string_view filter);
