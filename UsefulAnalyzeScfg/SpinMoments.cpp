// SpinMoments: for every central atom of a magnetic type, the net moment of the spins of its
// type within distance r (its own included), per spin or squared, summed over the central
// atoms, against r; within a tube, a layer or the whole sphere, optionally symmetrised and
// weighted with a propagation vector. Per set: base.mu.
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "UsefulAnalyzeScfg/SpinPairLoop.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "config/SetProgram.h"
#include "config/ShortNumber.h"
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

constexpr int kMaxBins = 2000;
constexpr const char* kValueField = "F12.5";
constexpr const char* kRowFormat = "(1X,20F12.5)";

struct Answers {
    float dr = 0, rmax = 0;
    std::vector<MagneticEntry> table;
    int order = 1;
    CutAnswers cut;
};

Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    AskSpacingAndRange(dialogue, a.dr, a.rmax);
    a.table = AskMagneticTable(dialogue);
    do Ask(dialogue, "Which order of correlations [1,2] > ", a.order);
    while (a.order < 1 || a.order > 2);
    a.cut = AskCut(dialogue, true);
    return a;
}

void RunSet(const DialogueChannels& dialogue, Answers& a)
{
    std::array<ConfigurationSeries, 2> series = AskSpinSeries(dialogue);
    const int m = series[0].count;
    const int ne = static_cast<int>(a.table.size());
    SpinMember member;
    SpinGeometry geometry;
    float volume = 0;
    int nr = 0;
    std::vector<double> sums, squares;
    std::vector<char> occupied;
    std::vector<int> entryAtoms;

    SeriesSteps<SpinMember> steps;
    steps.read = SpinReader(kAtomicCapacity, kSpinTypeCapacity);
    steps.composition = SpinComposition;
    steps.announce = true;
    steps.first = [&](SpinMember& c) {
        const std::string name(Trimmed(NameWithExtension(series[1].base, series[1].extension)));
        geometry = SetupSpinGeometry(c, a.cut, a.dr, a.rmax, kMaxBins, true, name, volume);
        nr = geometry.binCount;
        sums.assign(static_cast<std::size_t>(ne) * nr, 0.0);
        squares = sums;
        occupied.assign(static_cast<std::size_t>(nr), 0);
    };
    steps.each = [&](SpinMember& c) {
        RequireSpinsWithinRange(c.spins, std::string(Trimmed(NameWithExtension(series[0].base, series[0].extension))));
        const SpinSites sites = MagneticSites(c, a.table, series, entryAtoms);
        std::vector<double> warnings;
        const std::vector<double> r = SumSpinMoments(sites, geometry, a.order, occupied, &warnings);
        ReportPhaseFactors(warnings);
        for (std::size_t k = 0; k < r.size(); ++k) {
            sums[k] += r[k];
            squares[k] += r[k] * r[k];
        }
    };
    ReadSeries<SpinMember>(series, member, steps);
    const int read = series[0].read;
    // A set is worked out only from all its file pairs: a missing member stops the run.
    if (read < m) {
        // The series read in step up to the missing member; the one that was tried last lacks it.
        const ConfigurationSeries* missing = &series[0];
        for (const ConfigurationSeries& s : series)
            if (s.index == read + 1) missing = &s;
        ErrorStop("Error reading configurations: no file " +
                  std::string(Trimmed(NameWithExtension(missing->base, missing->extension))) + " (" +
                  std::to_string(read) + " of the " + std::to_string(m) + " file pairs of the set were read)");
    }

    std::vector<std::vector<float>> columns;
    for (int e = 0; e < ne; ++e) {
        std::vector<float> mean(static_cast<std::size_t>(nr)), spread(static_cast<std::size_t>(nr));
        const double n = entryAtoms[e];
        for (int t = 0; t < nr; ++t) {
            const std::size_t at = static_cast<std::size_t>(e) * nr + t;
            if (m >= 2) {
                // Per central atom; an entry without atoms has nothing to average.
                const double mu = n > 0 ? sums[at] / (read * n) : 0.0;
                mean[t] = static_cast<float>(mu);
                spread[t] = n > 0 ? static_cast<float>(std::sqrt(std::fabs(squares[at] / (read * n * n) - mu * mu))) : 0.0f;
            } else {
                mean[t] = static_cast<float>(sums[at]);
            }
        }
        columns.push_back(mean);
        if (m >= 2) columns.push_back(spread);
    }

    // Spins within range can still sum to a moment wider than the columns of the file.
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (int t = 0; t < nr; ++t) {
            if (!occupied[t] || FitsField(kValueField, columns[c][t])) continue;
            ErrorStop("At r = " + ShortNumber(static_cast<float>(t + 1) * a.dr) + " the " +
                      (m >= 2 && c % 2 == 1 ? "spread" : "value") + " of magnetic entry " +
                      std::to_string(m >= 2 ? c / 2 + 1 : c + 1) + " is " + ShortNumber(columns[c][t]) +
                      ", more than the field " + kValueField + " of the .mu file can hold");
        }

    const std::string answer = AskFile(dialogue, "Output file [.mu] > ");
    const std::string name = OutputName(answer, ".mu");
    const int unit = OpenOutput(name, "");
    PlotFileWriter writer(unit);
    writer.Text("Magnetisation functions");
    writer.Title(member.atoms.title);
    int rows = 0;
    for (char o : occupied) rows += o ? 1 : 0;
    WriteFree(unit, "PLOTS");
    WriteFree(unit, rows, static_cast<int>(columns.size()));
    std::vector<float> row(columns.size() + 1);
    for (int t = 0; t < nr; ++t) {
        if (!occupied[t]) continue;
        row[0] = static_cast<float>(t + 1) * a.dr;
        for (std::size_t c = 0; c < columns.size(); ++c) row[c + 1] = columns[c][t];
        WriteFormatted(unit, kRowFormat, row);
    }
    CloseUnit(unit);
}

void RunSpinMoments() { RunSetsWithAnswers(AskQuestions, RunSet); }

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinMoments); }
