// SpinNeighbours: the products of the spins of neighbouring atoms per pair of magnetic types,
// their means over a set (a line per pair in the run's summary .spn), their histogram over
// cos(theta) (the set's .spn plot file) and the atoms not aligned with their neighbours (.lst).
#include "UsefulAnalyzeScfg/SpinNeighbours.h"
#include "config/AtomIndexList.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Puts its questions once, then for each set reads paired atom and spin files and lets every
// configuration add to one accumulator. After the series is read, each pair of magnetic entries is
// averaged once, giving a line in the shared summary and a column in the set's plot file. The
// answers stay fixed for the run, while accumulator and atom list start fresh with each set. The
// angle is kept beside the options because it decides whether a list file is written, while the
// options carry its cosine.
struct Answers {
    NeighbourOptions options;
    float angle = 0;
};

Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    a.options.table = AskMagneticTable(dialogue, "No of magnetic types > ", kMaxMagneticTypes);
    Ask(dialogue, "Min and max bond lengths > ", a.options.rmin, a.options.rmax);
    // rmin may be 0 or negative, but rmax must be above 0; the negated test also refuses NaN.
    if (!std::isfinite(a.options.rmin) || !(a.options.rmax > 0) || !std::isfinite(a.options.rmax))
        ErrorStop("The bond lengths must be finite and the largest positive (the answer was " +
                  FreeFormatString(a.options.rmin, a.options.rmax) + ")");
    Ask(dialogue, "No of cos(th) bins > ", a.options.bins);
    if (a.options.bins < 1 || a.options.bins > kMaxNeighbourBins)
        ErrorStop("The number of cos(th) bins must be 1 to " + std::to_string(kMaxNeighbourBins) + " (it was " +
                  std::to_string(a.options.bins) + ")");
    Ask(dialogue, "Minimum deviation for spin list [0->no .LST] > ", a.angle);
    if (!std::isfinite(a.angle)) ErrorStop("The deviation must be a finite number");
    // A deviation of 60 degrees gives a limit of 0.5. Without an angle the limit is -2, lower than
    // a cosine can be.
    a.options.cosLimit = a.angle > 0 ? std::cos(a.angle * 3.1415927f / 180.0f) : -2.0f;
    return a;
}

void RunSet(const DialogueChannels& dialogue, const Answers& a, int summary)
{
    std::array<ConfigurationSeries, 2> series = AskSpinSeries(dialogue);
    const int n = static_cast<int>(a.options.table.size());
    NeighbourSet set;
    // Sizes the accumulator for n entries and the chosen bins; it has to happen before ReadSeries,
    // whose callback adds to it.
    set.Reset(n, a.options.bins);
    std::vector<int> list, entryAtoms;
    SpinMember member;
    SeriesSteps<SpinMember> steps;
    steps.read = SpinReader(kAtomicCapacity, kSpinTypeCapacity);
    steps.composition = SpinComposition;
    steps.announce = true;
    steps.each = [&](SpinMember& m) {
        // The returned sites are dropped, as the call is made for its checks. It stands first so
        // that a mismatch ends the run before this configuration is added.
        MagneticSites(m, a.options.table, series, entryAtoms);  // stops on types the files lack
        AddNeighbourConfiguration(m, a.options, set, list);
    };
    ReadSeries<SpinMember>(series, member, steps);

    std::vector<float> x(static_cast<std::size_t>(a.options.bins));
    // Bin centres over -1 to 1: with 4 bins they are -0.75, -0.25, 0.25 and 0.75.
    for (int e = 0; e < a.options.bins; ++e)
        x[e] = (static_cast<float>(e + 1) - 0.5f) * 2.0f / static_cast<float>(a.options.bins) - 1.0f;
    // The averages come pair by pair but the plot file is written bin by bin, so the histograms
    // are held here until they can be written across.
    std::vector<std::vector<float>> columns;
    for (int p = 0; p < n; ++p)
        for (int q = p; q < n; ++q) {
            const NeighbourAverage r = AverageNeighbourPair(set, p, q);
            WriteFormatted(summary, "(2I3,4F10.6)", p + 1, q + 1, static_cast<float>(r.cos),
                           static_cast<float>(r.cosSpread), static_cast<float>(r.square),
                           static_cast<float>(r.squareSpread));
            columns.emplace_back(r.fractions.begin(), r.fractions.end());
        }

    const std::string answer = AskFile(dialogue, "Set output file(s) [.spn/.lst] > ");
    // One answer names both files: OutputName is applied to it here with .spn and further down
    // with .lst. The name is then complete, so OpenOutput gets an empty extension.
    const std::string name = OutputName(answer, ".spn");
    const int unit = OpenOutput(name, "");
    WriteFree(unit, "NN spin-spin correlation from", a.options.rmin, "to", a.options.rmax, " A");
    PlotFileWriter writer(unit);
    writer.Title(member.spins.title);
    WriteFree(unit, "PLOTS");
    WriteFree(unit, a.options.bins, static_cast<int>(columns.size()));
    // Slot 0 holds the bin centre, so column c goes to slot c + 1.
    std::vector<float> row(columns.size() + 1);
    for (int e = 0; e < a.options.bins; ++e) {
        row[0] = x[e];
        for (std::size_t c = 0; c < columns.size(); ++c) row[c + 1] = columns[c][e];
        WriteFormatted(unit, "(1X,20F15.5)", row);
    }
    CloseUnit(unit);

    // The same test as the one that set cosLimit, so a list made with the stand-by limit of -2 is
    // not written.
    if (a.angle > 0) {
        WriteFree(kScreenUnit, "Nr of non-aligned spins is ", static_cast<int>(list.size()));
        const std::string listName = OutputName(answer, ".lst");
        const int out = OpenOutput(listName, "");
        WriteAtomIndexList(out, list, a.angle);
        CloseUnit(out);
    }
}

void RunSpinNeighbours()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const Answers answers = AskQuestions(dialogue);
    const std::string output = AskFile(dialogue, "General output file [.spn] > ");
    const int summary = OpenOutput(output, ".spn");
    WriteFree(summary, "Types <cos> d<cos> <cos^2> d<cos^2>");
    // The summary is opened and given its heading before the first set, since each RunSet adds its
    // pair lines to that same unit.
    ForEachSetOfReport(dialogue, summary, [&](int) { RunSet(dialogue, answers, summary); });
    CloseUnit(summary);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinNeighbours); }
