/*
 * Asks for the sets and numbered configuration files a run works on, opens the files one by one
 * and turns their contents into comparable lists of counts. A ConfigurationSeries carries the
 * state: the questions fill in base name, kind and count, and OpenSeriesMember records the current
 * index and extension, which the announcement and the composition error then use to name the file.
 * It must therefore run before either of them. The reader functions return closures that fill one
 * configuration from units already open.
 */
#include "config/ConfigurationSeries.h"

#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cerrno>
#include <cstring>

// A single file gets no number: count 1 with kind "abc" gives ".abc", while count 3 and index 2
// give ".abc2".
std::string SeriesExtension(int count, int index, std::string_view kind)
{
    std::string extension(1, '.');
    extension.append(kind);
    if (count != 1) extension.append(std::to_string(index));
    return extension;
}

int AskSetCount(const DialogueChannels& dialogue)
{
    int sets = 0;
    Ask(dialogue, "No. of sets > ", sets);
    if (sets < 1) ErrorStop("The number of sets must be at least 1");
    return sets;
}

void ForEachSet(const DialogueChannels& dialogue, const std::function<void(int)>& perSet)
{
    const int sets = AskSetCount(dialogue);
    for (int set = 1; set <= sets; ++set) perSet(set);
}

void ForEachSetOfReport(const DialogueChannels& dialogue, int reportUnit, const std::function<void(int)>& perSet)
{
    const int sets = AskSetCount(dialogue);
    for (int set = 1; set <= sets; ++set) {
        perSet(set);
        KeepWritten(reportUnit, set, sets);
    }
}

// Unlike AskSetCount, this accepts zero or a negative answer, and perSet is then not called at
// all.
void ForEachSetIfAny(const DialogueChannels& dialogue, const std::function<void(int)>& perSet)
{
    int sets = 0;
    Ask(dialogue, "No. of sets > ", sets);
    for (int set = 1; set <= sets; ++set) perSet(set);
}

ConfigurationSeries AskSeries(const DialogueChannels& dialogue, std::string_view baseQuestion, std::string_view kind)
{
    ConfigurationSeries series;
    series.kind = std::string(kind);
    Ask(dialogue, "No. of configurations > ", series.count);
    series.base = AskFile(dialogue, baseQuestion);
    // The count is tested after both questions, so a bad count is reported only once the base name
    // has been answered too.
    if (series.count < 1) ErrorStop("The number of configurations must be at least 1");
    return series;
}

ConfigurationSeries AskCompanionSeries(const DialogueChannels& dialogue, std::string_view baseQuestion,
                                       const ConfigurationSeries& first, std::string_view kind)
{
    ConfigurationSeries series;
    series.kind = std::string(kind);
    series.count = first.count;
    series.base = AskFile(dialogue, baseQuestion);
    return series;
}

// Returns the open unit, or -1 when the series ends early. Only members from the second on may be
// missing, so a series announced as 10 with files 1 to 4 ends at index 5, whereas a missing first
// file stops the program.
int OpenSeriesMember(ConfigurationSeries& series, int index)
{
    series.index = index;
    series.extension = SeriesExtension(series.count, index, series.kind);
    const bool later = series.count >= 2 && index >= 2;
    // Member numbers have at most two digits: from 100 on the series ends as at a missing file.
    if (index >= 100) {
        if (later) return -1;
        ErrorStop("Error reading configurations");
    }
    const int unit = FreeUnit();
    const int status = OpenRead(unit, series.base, series.extension);
    if (status == 0) return unit;
    // Only a member that does not exist ends a series; any other failure is an error.
    if (status != ENOENT)
        ErrorStop("Error reading configurations: cannot open " +
                  std::string(Trimmed(NameWithExtension(series.base, series.extension))) + " (" +
                  std::strerror(status) + ")");
    if (later) return -1;
    ErrorStop("Error reading configurations: no file " +
              std::string(Trimmed(NameWithExtension(series.base, series.extension))));
}

void AnnounceMember(const ConfigurationSeries& series)
{
    WriteFormatted(kScreenUnit, "(1X,2A)", "Processing " + std::string(Trimmed(series.base)),
                   std::string(Trimmed(series.extension)));
}

void ReadAtomicMember(int unit, AtomicConfiguration& c, int atomCapacity, int typeCapacity)
{
    c.title = std::string(kArrayTitleLength, ' ');
    // The arrays grow but never shrink, so one object can be reused along a series without
    // reallocating. Entries beyond what a later member fills may keep old values, so loops must be
    // bounded by the counts.
    if (static_cast<int>(c.atomsOfType.size()) < typeCapacity) c.atomsOfType.assign(typeCapacity, 0);
    if (c.coordinates.size() < 3 * static_cast<std::size_t>(atomCapacity))
        c.coordinates.assign(3 * static_cast<std::size_t>(atomCapacity), 0.0f);
    ReadAtomicConfiguration(FixedField{c.title, kArrayTitleLength}, c.movesGenerated, c.movesTried, c.movesAccepted,
                            c.configurationsSaved, atomCapacity, typeCapacity, c.truncated, c.box, c.atomCount,
                            c.typeCount, c.atomsOfType, c.coordinates, unit);
}

// The capacities are captured by value, so the reader stays valid after this call returns. The
// caller must supply at least one unit.
std::function<void(std::span<const int>, AtomicConfiguration&)> AtomicReader(int atomCapacity, int typeCapacity)
{
    return [atomCapacity, typeCapacity](std::span<const int> units, AtomicConfiguration& c) {
        ReadAtomicMember(units[0], c, atomCapacity, typeCapacity);
    };
}

std::function<void(std::span<const int>, Configuration&)> RecordReader()
{
    return [](std::span<const int> units, Configuration& c) { ReadConfiguration(c, units[0]); };
}

// The order of units matters: the first is read into the spins, the second into the atoms.
std::function<void(std::span<const int>, SpinMember&)> SpinReader(int atomCapacity, int typeCapacity)
{
    return [atomCapacity, typeCapacity](std::span<const int> units, SpinMember& m) {
        ReadAtomicMember(units[0], m.spins, atomCapacity, typeCapacity);
        ReadAtomicMember(units[1], m.atoms, atomCapacity, typeCapacity);
    };
}

std::vector<int> AtomicComposition(const AtomicConfiguration& c)
{
    // The type count is clamped to the stored entries, so a count of 5 with 3 entries copies 3,
    // and a negative count gives an empty list.
    const int types = std::max(0, std::min(c.typeCount, static_cast<int>(c.atomsOfType.size())));
    return std::vector<int>(c.atomsOfType.begin(), c.atomsOfType.begin() + types);
}

std::vector<int> RecordComposition(const Configuration& c)
{
    std::vector<int> composition;
    // Molecule counts come first, then site counts. Both halves have typeCount entries, so no
    // separator is needed.
    for (int t = 0; t < c.typeCount; ++t) composition.push_back(c.moleculesOfType[t]);
    for (int t = 0; t < c.typeCount; ++t) composition.push_back(c.sitesOfType[t]);
    return composition;
}

std::vector<int> SpinComposition(const SpinMember& m)
{
    std::vector<int> composition = AtomicComposition(m.spins);
    // Without it, spins {4} with atoms {2, 6} and spins {4, 2} with atoms {6} would both give {4,
    // 2, 6}.
    composition.push_back(-1);  // keeps the two lists apart
    const std::vector<int> atoms = AtomicComposition(m.atoms);
    composition.insert(composition.end(), atoms.begin(), atoms.end());
    return composition;
}

void CheckComposition(const ConfigurationSeries& series, const std::vector<int>& first, const std::vector<int>& member)
{
    if (member == first) return;
    ErrorStop("Configuration " + std::string(Trimmed(NameWithExtension(series.base, series.extension))) +
              " has other atom types or counts than the first of the series");
}

// Running totals give the one-based number of the last atom of each type: {3, 2, 4} becomes {3, 5,
// 9}, so the second type covers atoms 4 to 5. A type without atoms repeats the previous end.
std::vector<int> TypeEnds(std::span<const int> countsPerType)
{
    std::vector<int> ends(countsPerType.size());
    int end = 0;
    for (std::size_t t = 0; t < countsPerType.size(); ++t) ends[t] = end += countsPerType[t];
    return ends;
}
