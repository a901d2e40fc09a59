/*
 * Moves option values between the logical names and a plain OptionValues record, and rebuilds the
 * names from the main list file. CurrentOptions reads the record and ApplyOptions writes it back,
 * with -1 standing for a choice that matches no known value. CheckProgramEdits vets the two
 * program entries in the record, and Browse turns a file dialog's answer into the new text of an
 * entry. ResetAll works on the name table directly and keeps the old one if the list cannot be
 * opened.
 */
#include "launcher/Options.h"

#include "fileio_WIN/Text.h"
#include "fileio_WIN/Windowed.h"
#include "launcher/LogicalNames.h"
#include "platform/WindowRunTime.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace launcher {

namespace {

void Define(std::string_view name, std::string_view value)
{
    bool done = false;
    DefineName(name, value, done);
}

const std::vector<std::pair<std::string, std::string>> kParameterFiles{{"Parameter Files(*.prm)", "*.prm"},
                                                                       {"All Files(*.*)", "*.*"}};
// A semicolon separates the patterns of one filter; the description is display text only.
const std::vector<std::pair<std::string, std::string>> kRawFiles{{"Raw data Files(*.raw,*.sum)", "*.raw;*.sum"},
                                                                 {"All Files(*.*)", "*.*"}};
const std::vector<std::pair<std::string, std::string>> kDataFiles{{"Data Files(*.dat)", "*.dat"},
                                                                  {"All Files(*.*)", "*.*"}};
const std::vector<std::pair<std::string, std::string>> kAllFiles{{"All Files(*.*)", "*.*"}};

}  // namespace

// Compares prefixes in the order of kFormats, so text after the format is tolerated and the first
// match wins.
int FormatChoice(std::string_view value)
{
    for (int i = 0; i < 3; ++i)
        if (value.starts_with(kFormats[i])) return i;
    return -1;
}

// The result is a position, not a truth value: TRUE gives 0 and FALSE gives 1. The test is
// case-sensitive, so "true" gives -1.
int SwitchChoice(std::string_view value)
{
    if (value.starts_with("TRUE")) return 0;
    if (value.starts_with("FALSE")) return 1;
    return -1;
}

OptionValues CurrentOptions()
{
    OptionValues values;
    values.format = FormatChoice(CurrentValue("HVZP_FORMAT"));
    for (std::size_t i = 0; i < kOptionNames.size(); ++i) values.edits[i] = CurrentValue(kOptionNames[i]);
    values.openBrowse = SwitchChoice(CurrentValue("OPENBROWSE"));
    values.promptParameters = SwitchChoice(CurrentValue("PROMPTPRM"));
    return values;
}

// A choice of -1 leaves its name as it was, whereas the edits are written back in every case,
// including empty ones.
void ApplyOptions(const OptionValues& values)
{
    if (values.format >= 0 && values.format < 3) Define("HVZP_FORMAT", kFormats[values.format]);
    for (std::size_t i = 0; i < kOptionNames.size(); ++i) Define(kOptionNames[i], values.edits[i]);
    if (values.openBrowse >= 0) Define("OPENBROWSE", values.openBrowse == 0 ? "TRUE" : "FALSE");
    if (values.promptParameters >= 0) Define("PROMPTPRM", values.promptParameters == 0 ? "TRUE" : "FALSE");
}

// Returns an empty string on success and otherwise the message for the first entry that names no
// command. Positions 7 and 8 are the editor and the reader, so they depend on the order of
// kOptionNames.
std::string CheckProgramEdits(OptionValues& values, const ProgramSearch& editor, const ProgramSearch& reader)
{
    const std::pair<std::string*, const ProgramSearch*> edits[] = {{&values.edits[7], &editor},
                                                                   {&values.edits[8], &reader}};
    // Checking comes before filling, so a refusal changes nothing: with a blank editor and an
    // unknown reader, the editor stays blank.
    for (const auto& [text, search] : edits)
        if (!Stripped(*text).empty() && !NamesExistingCommand(*text)) return NoProgramMessage(Stripped(*text));
    for (const auto& [text, search] : edits)
        if (Stripped(*text).empty()) *text = ProgramWithoutAnswer(*search);
    return {};
}

// The last column decides what Browse returns: true for the full path of the file, false for its
// directory alone.
const std::vector<BrowseRow>& BrowseRows()
{
    static const std::vector<BrowseRow> rows{
        {1000, 1003, "Select a parameter file", kParameterFiles, true},
        {1001, 1004, "Select a file in desired RAW data directory", kRawFiles, false},
        {1002, 1005, "Select a parameter file", kParameterFiles, true},
        {1006, 1009, "Select a file in desired RAW data directory", kRawFiles, false},
        {1007, 1017, "Select a file in desired TABLES directory", kDataFiles, false},
        {1008, 1018, "Select a file in desired TEMPLATES directory", kDataFiles, false},
        {1029, 1030, "Select a file in desired USER_PROGRAMS directory", kAllFiles, false},
        {1026, 1027, "Select your favourite editor", kAllFiles, true},
        {1032, 1033, "Select Acrobat Reader program", kAllFiles, true},
    };
    return rows;
}

std::string Browse(const BrowseRow& row, const std::string& text)
{
    FileDialogRequest request;
    request.title = row.title;
    request.filters = row.filters;
    // The text may be a directory or a file, so it is passed as both and the dialog takes from
    // each what fits.
    request.initialDirectory = text;
    request.initialName = text;
    const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
    if (!chosen.chosen) return text;
    if (row.fullPath) return Stripped(chosen.path).empty() ? text : chosen.path;
    const auto separator = chosen.path.find_last_of('/');
    // With "/data/raw/x.raw" chosen, a directory row yields "/data/raw/", slash included.
    return separator == std::string::npos ? text : chosen.path.substr(0, separator + 1);
}

bool ResetAll()
{
    const std::string path = std::string(Trimmed(CurrentValue("HVZDIR"))) + kMainList;
    struct stat st {};
    std::ifstream in;
    // Opening a directory for reading can succeed on Linux, so only a regular file is accepted.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        WriteLine("Cannot open " + path);
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Lines ending in CR LF keep their CR after getline, and it would otherwise become part of
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The old names are dropped only now, after the list has been read; the path above also
    // depended on one of them.
    Names().Clear();
    for (const std::string& line : lines) {
        const std::string_view adjusted = LeftAdjusted(line);
        if (Trimmed(adjusted) == "EOF") break;
        if (adjusted.starts_with("!")) continue;
        // The first equals sign divides the line, so "A=B=C" defines A as "B=C". Lines without one
        // are skipped silently.
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name(Stripped(std::string_view(line).substr(0, equals)));
        const std::string value(Stripped(std::string_view(line).substr(equals + 1)));
        // A line without a name would be saved as one, and the next start would stop on it.
        if (name.empty()) {
            WriteLine("Sorry, can't evaluate " + std::string(Trimmed(line)));
            continue;
        }
        // As at start-up: such a name keeps its listed value in the table and is not set.
        if (windowed::ChangesHowProgramsAreLoaded(name)) {
            Names().Add({name, value});
            continue;
        }
        // Every other listed name enters the table without a value; only those in kResetNames are
        // defined below. The comparison uses upper case, so that list must be in upper case too.
        Names().Add({name, std::nullopt});
        const std::string upper = UpperCased(name);
        if (std::find(kResetNames.begin(), kResetNames.end(), upper) == kResetNames.end()) continue;
        bool done = false;
        DefineName(name, value, done);
        if (!done) FatalStop("Sorry, can't evaluate " + line);
    }
    return true;
}

}  // namespace launcher
