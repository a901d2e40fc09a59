// SpeciesEditor: a command loop over one atomic configuration that selects atoms (from an
// index list, by type, at random, by coordination) and renames, copies, inserts, deletes or
// splits them, merges a second configuration and saves the result.
#include "UsefulCfg/AtomEditing.h"
#include "UsefulCfg/ConfigurationFiles.h"
#include "config/AtomIndexList.h"
#include "config/AtomicCapacity.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The reader sizes the arrays to the capacities; the edits gather and count what was read.
void FitToCounts(AtomicConfiguration& c)
{
    // The counts read from the file decide the sizes from here on: 3 types and 1000 atoms leave 3
    // type counts and 3000 coordinates. Unused slots left at the end could pass for atoms wherever
    // an array's size is taken as the count.
    c.atomsOfType.resize(c.typeCount);
    c.coordinates.resize(3 * static_cast<std::size_t>(c.atomCount));
}

// A configuration asked for within the session ('n', 'm'): one that cannot be opened or read is
// answered with its message and nothing, and the session keeps the configuration it has. With
// `path`, the file read is kept there: a save may replace it, as it was read whole.
std::optional<AtomicConfiguration> TryReadConfiguration(const DialogueChannels& dialogue, std::string_view question,
                                                        std::string* path = nullptr)
{
    const std::string name = AskFile(dialogue, question);
    const int unit = FreeUnit();
    // A nonzero status means the unit was not opened, so this path returns with nothing to close.
    // A missing file gets the plain message; any other cause is added in brackets.
    if (const int status = OpenRead(unit, name, ".cfg"); status != 0) {
        WriteLine(kScreenUnit, " Cannot open input file " + NameWithExtension(name, ".cfg") +
                                   (IsNoSuchFile(status) ? "" : " (" + OpenStatusText(status) + ")"));
        return std::nullopt;
    }
    // The path is asked for while the unit is still open. It is set even when the read below
    // fails, so a caller should use it only together with a returned configuration, as the 'n'
    // action does.
    if (path) *path = UnitPath(unit);
    AtomicConfiguration c;
    // A stop raised inside the reader comes back as false instead of ending the session. The
    // partly filled c is local and is dropped, so the caller's configuration is never touched.
    const bool read = RunUnlessStopped([&] { ReadAtomicMember(unit, c, kAtomicCapacity, kEditorMaxTypes); });
    // Closing comes before the result is looked at, so that a failed read does not leave the unit
    // occupied.
    CloseUnit(unit);
    if (!read) return std::nullopt;
    FitToCounts(c);
    return c;
}

void Show(const AtomicConfiguration& c)
{
    WriteFormatted(kScreenUnit, "(' Total no. of atoms is',I6)", c.atomCount);
    for (int t = 1; t <= c.typeCount; ++t)
        WriteFormatted(kScreenUnit, "(' No. of atoms of type ',I6,' is',I6)", t, c.atomsOfType[t - 1]);
}

// Called after the edit or merge has replaced the configuration, since the totals are taken from c
// as it now stands. For a merge, `edited` is the number of atoms appended.
void Report(const AtomicConfiguration& c, int edited)
{
    WriteLine(kScreenUnit, "");
    WriteFormatted(kScreenUnit, "(' No. of atoms edited is',I6)", edited);
    WriteFormatted(kScreenUnit, "(' New total no. of atoms is',I6)", c.atomCount);
    for (int t = 1; t <= c.typeCount; ++t)
        WriteFormatted(kScreenUnit, "(' New no. of atoms of type ',I6,' is',I6)", t, c.atomsOfType[t - 1]);
}

void ShowHelp()
{
    WriteLine(kScreenUnit, "");
    for (const char* line : {" f - Select atoms from a filelist", " c - Select atoms by coordination numbers",
                             " t - Select all atoms of a type", " p - Select a fraction of atoms of a type",
                             " m - Merge with another configuration", " q - Quit program without saving",
                             " s - Save configuration", " n - Read new configuration", " h - Show this help"})
        WriteLine(kScreenUnit, line);
    WriteLine(kScreenUnit, "");
}

char AskAction(const DialogueChannels& dialogue, std::string_view question)
{
    const std::string answer = AskText(dialogue, question);
    // Only the first letter counts, so "Quit" acts as 'q'. An empty answer becomes a blank, which
    // matches no action and brings up the help. The cast to unsigned char is needed because
    // tolower is undefined for negative char values.
    return answer.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
}

// A type number of the configuration, asked again until it lies in 1..T.
int AskType(const DialogueChannels& dialogue, std::string_view question, int types)
{
    for (;;) {
        int t = 0;
        AskUntilRead(dialogue, question, t);
        if (t >= 1 && t <= types) return t;
        WriteLine(kScreenUnit, " The atom type must lie between 1 and " + std::to_string(types) + " (given " +
                                   std::to_string(t) + ")");
    }
}

// The selection of an index list whose entries all name atoms of the configuration; a list
// that cannot be read or names other atoms is answered with its message and nothing.
std::optional<std::vector<int>> AskIndexList(const DialogueChannels& dialogue, int atoms)
{
    const std::string name = AskFile(dialogue, "File [.lst] > ");
    std::string problem;
    const std::optional<std::vector<int>> read = TryReadAtomIndexList(name, problem);
    if (!read) {
        WriteLine(kScreenUnit, " " + problem);
        return std::nullopt;
    }
    const std::vector<int>& indices = *read;
    // The check runs on the list in file order, before sorting, so the message names the first bad
    // entry as the user wrote it. One bad entry refuses the whole list.
    const auto bad = std::find_if(indices.begin(), indices.end(), [&](int i) { return i < 1 || i > atoms; });
    // Sorting gives the ascending order that ApplyEdit relies on and drops repeats: 7, 3, 7
    // becomes 3, 7.
    if (bad == indices.end()) return SortedSelection(indices);
    WriteLine(kScreenUnit, " Index " + std::to_string(*bad) + " in " + name + " lies outside 1 to " +
                               std::to_string(atoms));
    return std::nullopt;
}

std::vector<int> AskCoordination(const DialogueChannels& dialogue, const AtomicConfiguration& c)
{
    CoordinationChoice choice;
    // The two types are asked as a pair, so one bad number means both are entered again. Both must
    // name types that exist now, after any earlier edits.
    for (;;) {
        AskUntilRead(dialogue, "Target and coordination atom types > ", choice.target, choice.neighbour);
        if (choice.target >= 1 && choice.target <= c.typeCount && choice.neighbour >= 1 &&
            choice.neighbour <= c.typeCount)
            break;
        WriteLine(kScreenUnit, " The atom types must lie between 1 and " + std::to_string(c.typeCount) + " (given " +
                                   std::to_string(choice.target) + " " + std::to_string(choice.neighbour) + ")");
    }
    AskUntilRead(dialogue, "Min and max bond lengths > ", choice.rmin, choice.rmax);
    AskUntilRead(dialogue, "Min and max coordination of target atoms > ", choice.cmin, choice.cmax);
    // 0 passes as "no limit". The upper bound is the atom count, as no selection can hold more
    // atoms than that.
    do AskUntilRead(dialogue, "Maximum no. (0=all) > ", choice.most);
    while (choice.most > c.atomCount || choice.most < 0);
    return CoordinationSelection(c, choice);
}

// The edit question and its answers; applies the edit and reports it.
void Edit(const DialogueChannels& dialogue, AtomicConfiguration& c, const std::vector<int>& selection,
          bool byCoordination)
{
    // `types` keeps T as it was before the edit, and all checks below compare with it. typeCount
    // starts at T and grows only for edits that can create types; ApplyEdit numbers up to it and
    // then removes the empty ones.
    const int types = c.typeCount;
    EditKind kind = EditKind::Delete;
    int newType = 0, split = 0, typeCount = types;
    // The loop goes round again only when a split is refused after a coordination selection.
    // `asked` is therefore set as soon as a letter is read and withdrawn in that one case.
    for (bool asked = false; !asked;) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(
            AskLetter(dialogue, "Rename/Copy/Insert/Delete/Split? [r/c/i/d/s] > ", "rcids"))));
        asked = true;
        if (letter == 'd') {
            kind = EditKind::Delete;
        } else if (letter == 's') {
            if (byCoordination) {
                WriteLine(kScreenUnit, " Coordination and split not possible");
                asked = false;
                continue;
            }
            kind = EditKind::Split;
            // A count below 1 is asked again, which also keeps the remainder below from dividing
            // by zero. The two checks after this loop are stricter: they end the program through
            // ErrorStop, and unsaved edits go with it.
            for (;;) {
                AskUntilRead(dialogue, "No. of split types > ", split);
                if (split >= 1) break;
                WriteLine(kScreenUnit, " The number of split types must be at least 1 (given " +
                                           std::to_string(split) + ")");
            }
            if (split + types > kEditorMaxTypes) ErrorStop("Too many types");
            // The selection must divide evenly among the new types: 12 atoms split into 3 pass, 12
            // into 5 stop. An empty selection passes, as its remainder is 0.
            if (selection.size() % static_cast<std::size_t>(split) != 0) ErrorStop("Not divisor of no. of atoms");
            // Room is made for all the new types on top of the old ones: 2 types split into 3 are
            // numbered up to 5 before empty types are removed.
            typeCount = types + split;
        } else {
            kind = letter == 'r' ? EditKind::Rename : letter == 'c' ? EditKind::Copy : EditKind::Insert;
            for (;;) {
                AskUntilRead(dialogue, letter == 'i' ? "Insert type > " : "New atom type > ", newType);
                if (newType >= 1) break;
                WriteLine(kScreenUnit, " The new atom type must be at least 1 (given " + std::to_string(newType) + ")");
            }
            // A new type can only follow directly after the last one, so with 3 types an answer of
            // 9 becomes 4. The capacity check comes after this limit and thus judges the number
            // really used.
            if (newType > types + 1) newType = types + 1;
            if (newType > kEditorMaxTypes) ErrorStop("Invalid atom type");
            // An insertion always adds a type, even when newType is the number of an existing one,
            // so the capacity is checked against T + 1. Rename and copy add one only when newType
            // is T + 1.
            if (kind == EditKind::Insert) {
                if (types + 1 > kEditorMaxTypes) ErrorStop("Too many types");
                typeCount = types + 1;
            } else if (newType > types) {
                typeCount = newType;
            }
        }
    }
    // Copy is the only edit here checked against the atom capacity, because it adds one atom for
    // each selected one. The sum is formed as long long, so it cannot overflow before the
    // comparison.
    if (kind == EditKind::Copy && c.atomCount + static_cast<long long>(selection.size()) > kAtomicCapacity)
        ErrorStop("Too many atoms");
    EditOutcome outcome = ApplyEdit(c, selection, kind, newType, split, typeCount);
    // These numbers belong to the numbering before empty types were removed, so they need not
    // match the type numbers in the report that follows.
    for (int t : outcome.emptyTypes) {
        WriteLine(kScreenUnit, "");
        WriteFormatted(kScreenUnit, "('WARNING: Zero atoms of old type ',I6)", t);
    }
    // The configuration is moved out only after the warnings are written. `edited` is a separate
    // int and stays valid after the move, and the report then reads the new c.
    c = std::move(outcome.configuration);
    Report(c, outcome.edited);
}

// A second configuration that cannot be read or merged is answered with a message; the
// configuration in memory stays as it is.
void Merge(const DialogueChannels& dialogue, AtomicConfiguration& c)
{
    // No path is asked for, so the file that a save may replace stays the one loaded before the
    // merge.
    const std::optional<AtomicConfiguration> read = TryReadConfiguration(dialogue, "Second configuration [.cfg] > ");
    if (!read) return;
    const AtomicConfiguration& second = *read;
    // The merged configuration takes its box from the first and its truncated flag from the
    // second, so the two flags must agree for the result to be consistent. This and the two
    // capacity checks come before c is assigned, so a refusal changes nothing.
    if (second.truncated != c.truncated) {
        WriteLine(kScreenUnit, std::string(" The second configuration's box ") + (second.truncated ? "is" : "is not") +
                                   " a truncated octahedron and the first's " + (c.truncated ? "is" : "is not") +
                                   ": no merge");
        return;
    }
    if (c.typeCount + second.typeCount > kEditorMaxTypes) {
        WriteLine(kScreenUnit, " Too many types: no merge");
        return;
    }
    if (c.atomCount + second.atomCount > kAtomicCapacity) {
        WriteLine(kScreenUnit, " Too many atoms: no merge");
        return;
    }
    // The merged configuration is built as a separate value and then assigned, so c can be both an
    // argument and the target.
    c = MergeConfigurations(c, second);
    Report(c, second.atomCount);
}

// A save that cannot be done (a name it may not take, a folder that is not there, a full
// device) is answered with a message naming the file; the configuration in memory stays as it
// is and the loop goes on. The loaded configuration's own file may be replaced.
void Save(const DialogueChannels& dialogue, const AtomicConfiguration& c, const std::string& loaded)
{
    const std::string name = AskFile(dialogue, "Output file [.cfg] > ");
    const std::string path = NameWithExtension(name, ".cfg");
    const int unit = FreeUnit();
    // `loaded` is handed over as the one input that this output may replace.
    if (const int status = OpenWriteOver(unit, name, ".cfg", loaded); status != 0) {
        // Codes below kReplacesInput are system error numbers, for which strerror has a text. From
        // kReplacesInput on there is none, and the message goes out without a reason.
        const std::string reason = status < kReplacesInput ? std::string(" (") + std::strerror(status) + ")" : "";
        WriteLine(kScreenUnit, " Cannot open output file " + path + reason + ": the configuration is not saved");
        return;
    }
    // This has to be set between opening and writing. A write failure then returns here, to be
    // answered with a message, instead of ending the session and losing the edits.
    ReturnOnWriteFailure(unit);
    WriteAtomicConfiguration(c.title, 0, 0, 0, 0, c.truncated, c.box, c.atomCount, c.typeCount, c.atomsOfType,
                             c.coordinates, unit);
    // Failure shows in two ways: the unit is no longer open after the writing, or the close itself
    // fails, for instance when the last buffered data does not fit. The order matters, as only an
    // open unit is closed.
    if (!IsUnitOpen(unit) || !CloseUnit(unit))
        WriteLine(kScreenUnit, " Error writing file " + path + ": the configuration is not saved");
}

// Holds the session's state, which is the configuration c and the path `loaded` of the file it
// came from. Edits and merges replace c alone, 'n' replaces both, and a save changes neither.
void RunSpeciesEditor()
{
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, "  DELETE, RENAME OR SPLIT ATOMS");
    WriteLine(kScreenUnit, "");
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    // The first configuration is read without the guard used by 'n' and 'm', so a failure here
    // ends the program: there is no earlier configuration to fall back on.
    const int unit = AskAndOpenInput(dialogue, "Input configuration [.cfg] > ", ".cfg");
    std::string loaded = UnitPath(unit);
    AtomicConfiguration c;
    ReadAtomicMember(unit, c, kAtomicCapacity, kEditorMaxTypes);
    CloseUnit(unit);
    FitToCounts(c);
    Show(c);

    for (;;) {  // one cycle: a fresh selection
        // Save and help set the flag again and stay in the inner loop; the other actions fall out
        // of it and start a new cycle. 'q' leaves both loops at once by returning.
        bool cycle = true;
        while (cycle) {
            const char action = AskAction(dialogue, "Select action [f/t/p/c/m/q/s/n/h(elp)] > ");
            cycle = false;
            switch (action) {
                case 'f':
                    if (const std::optional<std::vector<int>> list = AskIndexList(dialogue, c.atomCount))
                        Edit(dialogue, c, *list, false);
                    break;
                case 't': {
                    const int t = AskType(dialogue, "Atom type > ", c.typeCount);
                    // The bounds are worked out afresh each time, since any edit may have changed
                    // the counts or removed a type.
                    const std::vector<int> bound = TypeBounds(c);
                    std::vector<int> selection;
                    // The atoms of a type form one block. Counts of 4 and 3 give bounds 0, 4, 7,
                    // so type 2 selects atoms 5, 6 and 7, already ascending as ApplyEdit needs. A
                    // type without atoms gives an empty selection.
                    for (int i = bound[t - 1] + 1; i <= bound[t]; ++i) selection.push_back(i);
                    Edit(dialogue, c, selection, false);
                    break;
                }
                case 'p': {
                    const int t = AskType(dialogue, "Atom type > ", c.typeCount);
                    float fraction = 0;
                    for (;;) {
                        AskUntilRead(dialogue, "Fraction to select > ", fraction);
                        // Written as the condition to accept, so a NaN, which fails both
                        // comparisons, is asked again. A fraction of 0.3 of a type of 10 atoms
                        // then selects 3.
                        if (fraction >= 0.0f && fraction <= 1.0f) break;
                        WriteLine(kScreenUnit, " The fraction must lie between 0 and 1 (given " +
                                                   FreeFormatString(fraction).substr(1) + ")");
                    }
                    UniformGenerator generator = GeneratorFromClock();
                    Edit(dialogue, c, RandomFraction(c, t, fraction, generator), false);
                    break;
                }
                // The selection questions are all answered before Edit starts. The true flag makes
                // Edit refuse a split for this selection.
                case 'c': Edit(dialogue, c, AskCoordination(dialogue, c), true); break;
                case 'm': Merge(dialogue, c); break;
                case 'q': return;
                case 's': Save(dialogue, c, loaded); cycle = true; break;
                case 'n': {
                    std::string path;
                    if (std::optional<AtomicConfiguration> read =
                            TryReadConfiguration(dialogue, "Input configuration [.cfg] > ", &path)) {
                        // c and `loaded` change together and only after a complete read, so the
                        // permission to overwrite always belongs to the file of the configuration
                        // in memory.
                        c = *std::move(read);
                        loaded = path;
                        Show(c);
                    }
                    break;
                }
                default: ShowHelp(); cycle = true; break;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpeciesEditor); }
