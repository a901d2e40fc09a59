/*
 * Splits a typed line into words, finds the command an abbreviation means, fills in a command
 * file's parameters and opens the file that a command names. Words are kept as positions counted
 * from 1, not as text, so one split serves every copy of the line of the same length. The case
 * changes work in place and keep that length. Opening a file also reads and rewrites a small
 * settings file that holds the last directory used.
 */
#include "viewer/CommandLine.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {
// Counts blanks only, so a trailing tab stays part of the line. A line of blanks gives 0.
std::size_t TrimmedEnd(std::string_view line)
{
    const auto last = line.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}

std::size_t LastPathSeparator(std::string_view name)
{
    const auto p = name.find_last_of("/\\");
    return p;
}

// Directories and devices do not count as files here. The error code form of the test reports
// trouble as false instead of throwing.
bool FileExists(const std::string& name)
{
    if (name.empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(ResolveExistingPath(name), error);
}
}  // namespace

void ToUpper(std::string& line)
{
    const std::size_t end = TrimmedEnd(line);
    for (std::size_t i = 0; i < end; ++i)
        if (line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 'a' + 'A');
}

void ToLower(std::string& line)
{
    const std::size_t end = TrimmedEnd(line);
    for (std::size_t i = 0; i < end; ++i)
        if (line[i] >= 'A' && line[i] <= 'Z') line[i] = static_cast<char>(line[i] - 'A' + 'a');
}

// A separator directly after a word, or after blanks behind it, is used up with that word; a
// further one stands for an empty word. "BOND 1,,2" gives the spans 1-4, 6-6, 8-7 (empty) and 9-9.
// A separator at the end of the line adds no empty word.
SplitResult SplitWords(std::string_view line, std::string_view separators, int maximum)
{
    SplitResult result;
    const std::size_t n = TrimmedEnd(line);
    auto separator = [&](char c) { return separators.find(c) != std::string_view::npos; };
    auto record = [&](int first, int last) {
        // The word beyond the maximum is dropped and ends the split; the words already found stay
        // in the result.
        if (static_cast<int>(result.words.size()) >= maximum) {
            result.overflow = true;
            return false;
        }
        result.words.push_back({first, last});
        return true;
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (separator(c)) {
            // A separator with no word before it stands for an empty word.
            const int at = static_cast<int>(i) + 1;
            // A last position below the first marks the empty word, which WordText turns into an
            // empty string.
            if (!record(at, at - 1)) return result;
            ++i;
            continue;
        }
        int first = 0, last = 0;
        if (c == '"') {
            const std::size_t close = line.find('"', i + 1);
            // The span leaves out the quotes: the character after index i has position i + 2, and
            // the index of the closing quote equals the position of the character before it.
            first = static_cast<int>(i) + 2;
            // A quote that is never closed takes the rest of the line.
            if (close == std::string_view::npos || close >= n) {
                last = static_cast<int>(n);
                i = n;
            } else {
                last = static_cast<int>(close);
                i = close + 1;
            }
        } else {
            std::size_t j = i;
            while (j < n && line[j] != ' ' && !separator(line[j])) ++j;
            first = static_cast<int>(i) + 1;
            last = static_cast<int>(j);
            i = j;
        }
        if (!record(first, last)) return result;
        // The word stays open over blanks: a separator that follows belongs to it.
        std::size_t k = i;
        while (k < n && line[k] == ' ') ++k;
        if (k < n && separator(line[k])) i = k + 1;
    }
    return result;
}

// Turns the inclusive positions from 1 into a half-open range from 0, cut at the end of the line,
// so a span taken from a longer line cannot read past this one.
std::string WordText(std::string_view line, const WordSpan& word)
{
    if (word.last < word.first || word.first < 1) return {};
    const auto first = static_cast<std::size_t>(word.first - 1);
    const auto last = std::min(static_cast<std::size_t>(word.last), line.size());
    if (first >= last) return {};
    return std::string(line.substr(first, last - first));
}

// A full name wins at once, even after longer names have been counted as matches. An empty word is
// the start of every name and so matches the whole table. The word is replaced by the full name
// only when one row is left.
CommandMatch MatchCommand(std::string& word, std::span<const Command> table)
{
    std::size_t start = 0;
    while (start < word.size() && word[start] == '\t') ++start;
    // The test before the subtraction keeps the unsigned length from wrapping round.
    std::string typed = word.substr(start, TrimmedEnd(word) > start ? TrimmedEnd(word) - start : 0);
    // A command-file call: the word is "@" followed by the file's name.
    if (!typed.empty() && typed[0] == '@') typed.resize(1);
    CommandMatch match;
    for (const Command& row : table) {
        if (row.name == typed) {
            match = {1, &row};
            break;
        }
        if (row.name.starts_with(typed)) match = {match.count + 1, &row};
    }
    if (match.count == 1) word = match.command->name;
    return match;
}

// With the calling words "@f" and "2", the line "ATOM '1' 3" becomes "ATOM 2 3", and '0' gives
// "@f". Inserted text is not searched again for quotes. On false the result may hold the part done
// so far.
bool SubstituteParameters(std::string_view line, const std::vector<std::string>& callingWords, std::string& result)
{
    result.clear();
    std::size_t i = 0;
    while (true) {
        const std::size_t open = line.find('\'', i);
        if (open == std::string_view::npos) {
            result += line.substr(i);
            break;
        }
        result += line.substr(i, open - i);
        const std::size_t close = line.find('\'', open + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view inside = line.substr(open + 1, std::min<std::size_t>(close - open - 1, 20));
        // Two quotes side by side name no parameter and simply vanish.
        if (close > open + 1) {
            int n = 0;
            if (Trimmed(inside).empty() || ReadFreeFromString(inside, n) != 0) return false;
            if (n < 0 || n + 1 > static_cast<int>(callingWords.size())) return false;
            result += callingWords[static_cast<std::size_t>(n)];
        }
        i = close + 1;
    }
    return true;
}

// Takes what follows the last dot of each entry, dot included: "Text (*.txt),*.txt;" gives ".txt".
// An entry without a closing semicolon is not read.
std::vector<std::string> FilterExtensions(std::string_view filter)
{
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t end = filter.find(';', start);
        if (end == std::string_view::npos) break;
        const std::string_view entry = filter.substr(start, end - start);
        const std::size_t dot = entry.rfind('.');
        if (dot != std::string_view::npos) extensions.emplace_back(entry.substr(dot, 10));
        start = end + 1;
    }
    return extensions;
}

// Tries the name in the remembered directory, then with the filter's extensions, and asks only
// when no such file is found. With "data/" remembered, "run" can become "data/run.com". On 0 the
// unit is open and the caller must close it; on 1 the name is as it was given.
int OpenChosenFile(int unit, std::string& name, const std::string& iniPath, std::string_view filter)
{
    std::string directory;
    const bool haveSettings = !iniPath.empty() && std::filesystem::exists(iniPath);
    std::string typed(Stripped(name));
    // Only a plain file holds a last directory: a device or a pipe would be read without end.
    std::error_code error;
    if (haveSettings && std::filesystem::is_regular_file(iniPath, error)) {
        std::ifstream settings(iniPath);
        if (!settings) return 1;
        // The first line's first 120 characters; the rest of a long line is passed over.
        for (char c = 0; settings.get(c) && c != '\n';)
            if (directory.size() < 120) directory += c;
        if (settings.bad()) return 1;
        directory = std::string(Trimmed(directory));
    }
    // The stored directory ends in its separator, so joining the two strings is enough.
    if (LastPathSeparator(typed) == std::string::npos && haveSettings && !typed.empty() && typed != "*")
        typed = directory + typed;

    const std::size_t separator = LastPathSeparator(typed);
    const std::string_view base =
        separator == std::string::npos ? std::string_view(typed) : std::string_view(typed).substr(separator + 1);
    // The dot is looked for after the last separator only, so one in a folder name does not pass
    // for an extension.
    if (!typed.empty() && typed != "*" && base.find('.') == std::string_view::npos) {
        for (const std::string& extension : FilterExtensions(filter)) {
            if (extension == ".*") break;
            if (FileExists(typed + extension)) {
                typed += extension;
                break;
            }
        }
    }
    if (!FileExists(typed)) {
        std::string question(filter);
        if (!question.empty() && question.back() == ';') question.pop_back();
        // The question wants one list with colons between all parts, so both separators of the
        // filter are changed alike.
        std::replace(question.begin(), question.end(), ',', ':');
        std::replace(question.begin(), question.end(), ';', ':');
        std::string chosen;
        std::string startDirectory = directory;
        int directoryLength = 0, baseLength = 0;
        AskFileName("Select a file", question, startDirectory, chosen, "", directoryLength, baseLength);
        // Giving up here leaves the settings file as it was.
        if (chosen.empty() || baseLength == 0) return 1;
        typed = std::string(Stripped(chosen));
    }
    const std::size_t last = LastPathSeparator(typed);
    // The folder is stored before the file is opened, so it is remembered even if that opening
    // fails.
    if (!iniPath.empty()) {
        const std::string folder = last == std::string::npos ? std::string() : typed.substr(0, last + 1);
        // A checked output: a write that fails (a full disk) ends the run with the file's name,
        // as for every output, and the previous settings file stays whole.
        const int settingsUnit = FreeUnit();
        if (OpenWrite(settingsUnit, iniPath, "") != 0) {
            WriteLine(kScreenUnit, " Cannot write the settings file " + iniPath);
            return 1;
        }
        WriteLine(settingsUnit, folder);
        CloseUnit(settingsUnit);
    }
    if (OpenUnit(unit, typed, OpenMode::ReadOld) != 0) return 1;
    name = typed;
    return 0;
}
