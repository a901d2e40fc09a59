#pragma once
// The Options dialog's settings, apart from its widgets: what the dialog shows, what OK
// defines, the Browse rows and "Reset all" from the installation's list.
#include "launcher/LogicalNames.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The nine names shown in edits, in the dialog's order.
inline constexpr std::array<const char*, 9> kOptionNames{"VEXA_CAL_CUR", "VEXA_RAW",       "T3X5_CAL_CUR",
                                                         "T3X5_RAW",     "HVZP_TABLES",    "HVZP_TEMPLATES",
                                                         "USER_PROGRAMS", "EDIT",          "ACROBAT"};
// The names "Reset all" defines from the installation's list.
inline constexpr std::array<const char*, 8> kResetNames{"HVZP_FORMAT",  "VEXA_CAL_CUR", "VEXA_RAW",
                                                        "T3X5_CAL_CUR", "T3X5_RAW",     "HVZP_TABLES",
                                                        "HVZP_TEMPLATES", "USER_PROGRAMS"};

// A radio group's choice: the index of the button set, or -1 when none is.
// Formats: 0 GENIE, 1 DATA, 2 TEXT. Switches: 0 ON, 1 OFF.
int FormatChoice(std::string_view value);
int SwitchChoice(std::string_view value);
inline constexpr std::array<const char*, 3> kFormats{"GENIE", "DATA", "TEXT"};

struct OptionValues {
    int format = -1;
    std::array<std::string, 9> edits;  // kOptionNames' values
    int openBrowse = -1;
    int promptParameters = -1;
};

// What the dialog shows, from the current values (an undefined name shows empty).
OptionValues CurrentOptions();
// OK: the format, the nine names and the two switches defined; a group with no button set
// keeps its name's value.
void ApplyOptions(const OptionValues& values);
// OK's check of the EDIT and ACROBAT edits, as their start-up questions check an answer: the
// message refusing the first that names no existing program, with nothing changed; else
// empty, and an empty edit holds the program taken without an answer.
std::string CheckProgramEdits(OptionValues& values, const ProgramSearch& editor = EditorSearch(),
                              const ProgramSearch& reader = ReaderSearch());

// A Browse button's row.
struct BrowseRow {
    int button;
    int edit;
    const char* title;
    std::vector<std::pair<std::string, std::string>> filters;
    bool fullPath;  // false: the chosen file's directory
};
const std::vector<BrowseRow>& BrowseRows();
// The edit's text after its Browse: the dialog starts at the text, directory and name.
std::string Browse(const BrowseRow& row, const std::string& text);

// "Reset all": reads the installation's list into a new name table and defines the eight
// names it holds. False, after "Cannot open NAME" in the text window and with nothing
// changed, when the list cannot be read; a name that cannot be defined ends the launcher.
bool ResetAll();

}  // namespace launcher
