#pragma once
// The series and sets frame of the configuration programs: a set is a series of numbered
// configuration files (base.cfg, or base.cfg1 .. base.cfg99), read one after another into
// the same arrays. Spin programs read a ".scfg" series beside the ".cfg" one.
//
//     ForEachSet(dialogue, [&](int set) {
//         ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
//         AtomicConfiguration member;
//         ReadSeries<AtomicConfiguration>({&series, 1}, member,
//             {.read = AtomicReader(kAtomicCapacity, 20), .composition = AtomicComposition,
//              .first = [&](AtomicConfiguration& c) { /* box set-up, sizes */ },
//              .each = [&](AtomicConfiguration& c) { /* accumulate */ },
//              .announce = true});
//         /* normalise by series.read, write the set's output */
//     });
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Units.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ".cfg" when the series has one member, else ".cfg" followed by the member number; `kind`
// is "cfg" or "scfg".
std::string SeriesExtension(int count, int index, std::string_view kind = "cfg");

struct ConfigurationSeries {
    std::string base;           // as answered, without its comment
    int count = 0;              // configurations asked for
    std::string kind = "cfg";   // the extension without its number
    std::string extension;      // of the member being opened
    int index = 0;              // the member being read, from 1
    int read = 0;               // members read so far
};

// Asks "No. of sets > ". A count below 1 ends the program with a message.
int AskSetCount(const DialogueChannels& dialogue);
// Asks "No. of sets > " and runs perSet(1) .. perSet(count).
void ForEachSet(const DialogueChannels& dialogue, const std::function<void(int set)>& perSet);
// The same for a program whose sets are independent: a count below 1 runs no set, and the
// program goes on to its normal end.
void ForEachSetIfAny(const DialogueChannels& dialogue, const std::function<void(int set)>& perSet);
// ForEachSet for a report that grows set by set: after each set the report is marked finished
// (KeepWritten), so that a later stop keeps the sets done and says how many of them it holds.
// A report unit that is not open (no report) is passed over.
void ForEachSetOfReport(const DialogueChannels& dialogue, int reportUnit, const std::function<void(int set)>& perSet);

// Asks "No. of configurations > " and the base-name question. A count below 1 ends the
// program with a message (nothing could be normalised). Members from 100 on cannot be named
// in two digits: a longer series ends there as at a missing file.
ConfigurationSeries AskSeries(const DialogueChannels& dialogue, std::string_view baseQuestion,
                              std::string_view kind = "cfg");
// A second base name for a series of the same count (the spin files beside the atoms).
ConfigurationSeries AskCompanionSeries(const DialogueChannels& dialogue, std::string_view baseQuestion,
                                       const ConfigurationSeries& first, std::string_view kind);

// Opens member `index` on a free unit and returns the unit, or -1 when a later member of a
// series of several does not exist (the series ends there). A first member (or the only
// one) that does not exist ends the program with "Error reading configurations: no file NAME"; a member
// that exists but cannot be opened (a folder, no permission) ends it with its name.
int OpenSeriesMember(ConfigurationSeries& series, int index);

// "Processing " and the member's name, on the screen.
void AnnounceMember(const ConfigurationSeries& series);

// An atomic configuration: one site per type, three reduced coordinates per atom, atoms
// ordered by type.
struct AtomicConfiguration {
    std::string title;  // 80 characters
    int movesGenerated = 0, movesTried = 0, movesAccepted = 0, configurationsSaved = 0;
    bool truncated = false;
    Matrix3 box;
    int atomCount = 0;
    int typeCount = 0;
    std::vector<int> atomsOfType;    // typeCapacity entries; the first typeCount are used
    std::vector<float> coordinates;  // 3 per atom
};

// Reads an atomic configuration from an open unit with the given capacities (the reader
// stops the program beyond them).
void ReadAtomicMember(int unit, AtomicConfiguration& configuration, int atomCapacity = kAtomicCapacity,
                      int typeCapacity = 20);

// A member of a spin series: the spins (.scfg) and the atoms (.cfg) of one configuration.
struct SpinMember {
    AtomicConfiguration spins, atoms;
};

// What the frame does with each member. `read` gets one open unit per series, in the order
// the series were given; `composition` gives what must not change along the series (empty
// function: no check); `first` runs after the first member is read, `each` after every member
// (the first included, after `first`).
template <class Member>
struct SeriesSteps {
    std::function<void(std::span<const int> units, Member&)> read;
    std::function<std::vector<int>(const Member&)> composition;
    std::function<void(Member&)> first;
    std::function<void(Member&)> each;
    bool announce = false;  // the "Processing" line of the first series' member
};

// Ready-made readers and compositions.
std::function<void(std::span<const int>, AtomicConfiguration&)> AtomicReader(int atomCapacity, int typeCapacity);
std::function<void(std::span<const int>, Configuration&)> RecordReader();
// Spin file first (units[0]), then the atoms (units[1]).
std::function<void(std::span<const int>, SpinMember&)> SpinReader(int atomCapacity, int typeCapacity);
std::vector<int> AtomicComposition(const AtomicConfiguration& configuration);
std::vector<int> RecordComposition(const Configuration& configuration);  // molecules, then sites, of each type
std::vector<int> SpinComposition(const SpinMember& member);

// Stops with a message naming the member when its composition differs from the first's.
void CheckComposition(const ConfigurationSeries& series, const std::vector<int>& first,
                      const std::vector<int>& member);

// Reads the series (several of the same count, read in step: the spin files beside the
// atoms) member by member and returns the number of members read, also left in each
// series' `read`. The series end together at the first missing member.
template <class Member>
int ReadSeries(std::span<ConfigurationSeries> series, Member& member, const SeriesSteps<Member>& steps)
{
    if (series.empty()) return 0;
    std::vector<int> firstComposition;
    std::vector<int> units(series.size());
    for (int index = 1; index <= series[0].count; ++index) {
        bool missing = false;
        for (std::size_t s = 0; s < series.size(); ++s) {
            units[s] = missing ? -1 : OpenSeriesMember(series[s], index);
            if (units[s] < 0) missing = true;
        }
        if (missing) {
            for (int unit : units)
                if (unit >= 0) CloseUnit(unit);
            break;
        }
        steps.read(units, member);
        for (int unit : units) CloseUnit(unit);
        for (ConfigurationSeries& s : series) s.read = index;
        if (index == 1) {
            if (steps.composition) firstComposition = steps.composition(member);
            if (steps.first) steps.first(member);
        } else if (steps.composition) {
            CheckComposition(series[0], firstComposition, steps.composition(member));
        }
        if (steps.announce) AnnounceMember(series[0]);
        if (steps.each) steps.each(member);
    }
    return series[0].read;
}

// Type ends: the cumulative counts of the types (ends[t] is one past the last atom of type
// t, counting types and atoms from 0).
std::vector<int> TypeEnds(std::span<const int> countsPerType);
// The type of an atom (from 0) by the ends: the first type whose end lies beyond it, so an
// empty type gets no atom.
inline int TypeOfAtom(int atom, std::span<const int> ends)
{
    int t = 0;
    while (t + 1 < static_cast<int>(ends.size()) && atom >= ends[t]) ++t;
    return t;
}
// Partial index (from 1) of the type pair a <= b (types from 1): (1,1), (1,2) .. (nt,nt).
inline int PartialIndex(int a, int b, int typeCount) { return (2 * typeCount - a) * (a - 1) / 2 + b; }
inline int PartialCount(int typeCount) { return typeCount * (typeCount + 1) / 2; }
