// SublatticeMoments: the mean moment of each sublattice (spin type) of a series of spin
// configurations, its direction and the angles between sublattices, per set, and a summary
// of averages and fluctuations after all sets, in one report (.mut); optionally a list of
// the spins pointing away from their sublattice's mean direction (.lst).
#include "UsefulAnalyzeScfg/SublatticeMoments.h"
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "config/AtomIndexList.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Single precision, and so is the phase product in AskQuestions that uses it.
constexpr float kPi = 3.1415927f;
constexpr int kTypeCapacity = 100;

// Asked once before the first set and then applied unchanged to every set of the report.
struct Answers {
    float angle = 0;
    SublatticeOptions options;
};

Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    // The angle is tested for being finite before it is compared. Zero or a negative angle leaves
    // options.list false, so RunSet writes no .lst and the offset question is skipped.
    Ask(dialogue, "Max angle [0->no .lst] > ", a.angle);
    if (!std::isfinite(a.angle)) ErrorStop("The angle must be a finite number");
    if (a.angle > 0) {
        Ask(dialogue, "Offset in list              > ", a.options.offset);
        a.options.list = true;
        a.options.cosLimit = ListCosine(a.angle);
    }
    const char use = AskLetter(dialogue, "Use a propagation vector [T/F] > ", "TF");
    a.options.propagation = use == 'T' || use == 't';
    if (a.options.propagation) {
        std::array<float, 3> k{};
        std::array<int, 3> cells{};
        Ask(dialogue, "Propagation vector [UC units] > ", k);
        Ask(dialogue, "No. of unit cells along each edge > ", cells);
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(k[i])) ErrorStop("The propagation vector must be finite");
            // The product is formed in single precision and only then widened to double. For 10
            // cells and k = 0.5 it is about 15.708, which is 5 pi.
            a.options.phase[i] = static_cast<double>(kPi * static_cast<float>(cells[i]) * k[i]);
        }
        int types = 0;
        Ask(dialogue, "No. of magnetic types > ", types);
        if (types < 1 || types > kMaxSublattices)
            ErrorStop("The number of magnetic types must be 1 to " + std::to_string(kMaxSublattices) + " (it was " +
                      std::to_string(types) + ")");
        // The vector has its final length before it is passed to Ask. Entry t is the atom type for
        // spin type t + 1.
        a.options.atomTypes.assign(static_cast<std::size_t>(types), 0);
        Ask(dialogue, "Atomic type for each magnetic type > ", a.options.atomTypes);
    }
    return a;
}

// What the summary keeps of each set: the averages of each entry.
using SetSummary = std::vector<SublatticeAverage>;

// Writes two lines for one entry with the same number, length and angles. They differ in the last
// three columns: first the mean unit vector <u>, then the mean moment <M>.
void WriteEntryLines(int out, int t, const SublatticeAverage& a)
{
    WriteFormatted(out, "(1X,I2,6F11.5)", t, static_cast<float>(a.length), static_cast<float>(a.theta),
                   static_cast<float>(a.phi), static_cast<float>(a.unit[0]), static_cast<float>(a.unit[1]),
                   static_cast<float>(a.unit[2]));
    WriteFormatted(out, "(1X,I2,6F11.5)", t, static_cast<float>(a.length), static_cast<float>(a.theta),
                   static_cast<float>(a.phi), static_cast<float>(a.moment[0]), static_cast<float>(a.moment[1]),
                   static_cast<float>(a.moment[2]));
}

// Runs one set: sums the moments over its configurations, averages them, writes the table and the
// angles to out, and returns the averages for the final summary. The answers are only read, so one
// set cannot influence the next.
SetSummary RunSet(const DialogueChannels& dialogue, const Answers& a, int out)
{
    std::vector<ConfigurationSeries> series;
    series.push_back(AskSeries(dialogue, "Spin configuration(s) [.scfg*] > ", "scfg"));
    if (series[0].count > 99)
        ErrorStop("The number of configurations must be 1 to 99 (it was " + std::to_string(series[0].count) + ")");
    // The order of the series matters: spins are at index 0 and atoms at index 1, and the read
    // step below takes its units by these positions. Without a propagation vector the second
    // series does not exist, so units[1] may be used only when withAtoms is true.
    if (a.options.propagation)
        series.push_back(AskCompanionSeries(dialogue, "Atom configuration(s) [.cfg*] > ", series[0], "cfg"));
    const bool withAtoms = a.options.propagation;

    SpinMember member;
    std::vector<MomentSums> sums;
    std::vector<int> list;
    SeriesSteps<SpinMember> steps;
    steps.read = [&](std::span<const int> units, SpinMember& m) {
        ReadAtomicMember(units[0], m.spins, kAtomicCapacity, kTypeCapacity);
        if (withAtoms) ReadAtomicMember(units[1], m.atoms, kAtomicCapacity, kTypeCapacity);
    };
    steps.composition = [&](const SpinMember& m) {
        return withAtoms ? SpinComposition(m) : AtomicComposition(m.spins);
    };
    steps.announce = true;
    // Runs for each configuration. The type limit, the match with the atom file and the range of
    // the components are all checked before AddSublatticeMoments, so a bad configuration stops the
    // run before it enters the sums.
    steps.each = [&](SpinMember& m) {
        const std::string spinName(Trimmed(NameWithExtension(series[0].base, series[0].extension)));
        if (m.spins.typeCount > kMaxSublattices)
            ErrorStop(spinName + " has " + std::to_string(m.spins.typeCount) + " sublattices, more than " +
                      std::to_string(kMaxSublattices));
        if (withAtoms) {
            const std::string problem = CheckSublatticeAtoms(m.spins, m.atoms, a.options.atomTypes);
            if (!problem.empty())
                ErrorStop(problem + " (" + spinName + ", " +
                          std::string(Trimmed(NameWithExtension(series[1].base, series[1].extension))) + ")");
        }
        RequireSpinsWithinRange(m.spins, spinName);
        std::vector<PhaseWarning> warnings;
        AddSublatticeMoments(m.spins, m.atoms, a.options, sums, list, warnings);
        for (const PhaseWarning& w : warnings)
            WriteFree(kScreenUnit, "Warning: Prop. factor = ", static_cast<float>(w.factor), " Type ", w.type);
    };
    ReadSeries<SpinMember>(series, member, steps);
    // The averages divide by the number of configurations read. A configuration whose mean moment
    // is zero adds nothing to the sums but still counts here.
    const int read = series[0].read;
    // member is used after the series has ended, so the number of types and the title below are
    // those it was left with.
    const int types = member.spins.typeCount;

    SetSummary summary;
    for (const MomentSums& s : sums) summary.push_back(AverageSublattice(s, read));

    WriteFree(out, "TITLE");
    WriteFree(out, withAtoms ? member.atoms.title : member.spins.title);
    WriteFree(out, "Magnetisation results");
    WriteFree(out, "Type,mutot,theta,phi,mux,muy,muz");
    // The loop runs over the types, not over summary, so with two or more types the extra
    // "Overall" entry is left out here and appears only in the final summary.
    for (int t = 0; t < types; ++t) {
        if (summary[t].undefined)
            WriteFree(kScreenUnit, "Sublattice ", t + 1, " has no mean direction: theta, phi and its angles are 0");
        WriteEntryLines(out, t + 1, summary[t]);
    }
    if (types >= 2) {
        WriteFree(out, "Sublattice angles");
        // Each pair appears once, with x below y: three sublattices give 1-2, 1-3 and 2-3.
        for (int x = 0; x < types; ++x)
            for (int y = x + 1; y < types; ++y)
                WriteFree(out, x + 1, y + 1, static_cast<float>(AngleBetween(summary[x].unit, summary[y].unit)));
    }

    if (a.options.list) {
        // The list never takes the spin file's place: an extension typed with the base is
        // replaced by ".lst".
        const std::string name = OutputName(series[0].base, ".lst");
        const int unit = OpenOutput(name, "");
        // AddSublatticeMoments clears the list on every call, so what is written here belongs to
        // the last configuration of the set only.
        WriteAtomIndexList(unit, list);
        CloseUnit(unit);
    }
    return summary;
}

// Opens the report before the first set and keeps it open through all of them. The summary needs
// the averages of every set, so they are collected in sets and written at the end, grouped by
// entry rather than by set.
void RunSublatticeMoments()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const Answers answers = AskQuestions(dialogue);
    const std::string output = AskFile(dialogue, "Output file [.mut] > ");
    const int out = OpenOutput(output, ".mut");

    std::vector<SetSummary> sets;
    ForEachSetOfReport(dialogue, out, [&](int) { sets.push_back(RunSet(dialogue, answers, out)); });

    WriteFree(out, "Average results, M=[Mx,My,Mz]");
    WriteFree(out, "<|M|> e<|M|> |<M>| e|<M>| <|M|^2> e<|M|^2>");
    std::size_t entries = 0;
    // Sets may differ in their number of sublattices; the longest decides how many groups are
    // written, and shorter sets are skipped in the groups they lack.
    for (const SetSummary& s : sets) entries = std::max(entries, s.size());
    for (std::size_t e = 0; e < entries; ++e) {
        // The entry after the sublattices of a set of two or more is "Overall".
        bool overall = false;
        // Two sublattices plus "Overall" make three entries, the smallest size that has one. A set
        // with one sublattice has a single entry.
        for (const SetSummary& s : sets)
            if (s.size() >= 3 && e + 1 == s.size()) overall = true;
        if (overall)
            WriteFree(out, "Overall");
        else
            WriteFree(out, "Sublattice ", static_cast<int>(e + 1));
        for (const SetSummary& s : sets) {
            if (e >= s.size()) continue;
            const SublatticeAverage& a = s[e];
            // The e<> columns are variances, not standard deviations. Moments of +1 and -3 along
            // one axis give <|M|> = 2, <|M|^2> = 5 and <|M|^4> = 41, so e<|M|> = 5 - 4 = 1, |<M>|
            // = 1 with e|<M>| = 5 - 1 = 4, and e<|M|^2> = 41 - 25 = 16.
            WriteFormatted(out, "(1X,6F12.8)", static_cast<float>(a.length),
                           static_cast<float>(a.square - a.length * a.length), static_cast<float>(a.momentLength),
                           static_cast<float>(a.square - a.momentLength * a.momentLength),
                           static_cast<float>(a.square), static_cast<float>(a.fourth - a.square * a.square));
        }
    }
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSublatticeMoments); }
