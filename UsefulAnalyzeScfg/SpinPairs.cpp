// SpinPairs: spin correlation functions of magnetic configurations against distance (the
// mean Legendre polynomial of the spin product over the pairs in each bin, and over all pairs
// up to the bin) and the partial pair distributions of the pairs counted, for each pair of
// magnetic types, within a tube, a layer or the whole sphere, optionally symmetrised and
// weighted with a propagation vector. Per set: base.mm and base.gg.
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "UsefulAnalyzeScfg/SpinPairLoop.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"
#include "config/PlotFile.h"
#include "config/SetProgram.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Each configuration is turned into complete correlation and distribution functions, and these are
// then averaged over the set. ReadSeries drives the work: the first configuration fixes the
// geometry and sizes the accumulators, then the step for each configuration collects its magnetic
// sites, sums their pairs, normalises the sums and adds the results. Every result array is laid
// out as p * nr + b, with the entry pair p and the bin b counted from 0. Once the series is read,
// the arrays are split into columns and WriteBlock puts them into the two plot files.
constexpr int kMaxBins = 10000;
constexpr const char* kRowFormat = "(1X,60F12.5)";

struct Answers {
    float dr = 0, rmax = 0;
    bool excludeZero = false;
    std::vector<MagneticEntry> table;
    // A bin must hold more pairs than this to get a correlation: 0 admits every bin with at least
    // one pair, while 5 asks for 6 or more.
    int minimumPairs = 0;
    int order = 1;
    CutAnswers cut;
};

Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    AskSpacingAndRange(dialogue, a.dr, a.rmax);
    Ask(dialogue, "Exclude zero bins [T/F] > ", a.excludeZero);
    a.table = AskMagneticTable(dialogue);
    Ask(dialogue, "Minimum no. of pairs in bin > ", a.minimumPairs);
    // Below 0 an empty bin would pass the minimum and be divided by its count of 0.
    if (a.minimumPairs < 0)
        ErrorStop("The answer to \"Minimum no. of pairs in bin\" must be 0 or more (given " +
                  std::to_string(a.minimumPairs) + ")");
    do Ask(dialogue, "Which order of correlations [1,2,3] > ", a.order);
    while (a.order < 1 || a.order > 3);
    a.cut = AskCut(dialogue, false);
    return a;
}

// Rows of x and the columns, the count line giving the rows written.
void WriteBlock(int unit, const std::vector<float>& x, const std::vector<std::vector<float>>& columns,
                const std::vector<bool>& keep)
{
    // The count line stands before the data, so the kept rows have to be counted first. The column
    // count leaves out x: 3 columns give rows of 4 values.
    int rows = 0;
    for (bool k : keep) rows += k ? 1 : 0;
    WriteFree(unit, "PLOTS");
    WriteFree(unit, rows, static_cast<int>(columns.size()));
    std::vector<float> row(columns.size() + 1);
    for (std::size_t r = 0; r < x.size(); ++r) {
        if (!keep[r]) continue;
        row[0] = x[r];
        for (std::size_t c = 0; c < columns.size(); ++c) row[c + 1] = columns[c][r];
        WriteFormatted(unit, kRowFormat, row);
    }
}

void RunSet(const DialogueChannels& dialogue, Answers& a)
{
    std::array<ConfigurationSeries, 2> series = AskSpinSeries(dialogue);
    const int m = series[0].count;
    const int ne = static_cast<int>(a.table.size());
    // Pairs of entries are unordered, numbered (1,1), (1,2) and so on with a <= b, so 2 table
    // entries give 3 partials.
    const int np = PartialCount(ne);
    SpinMember member;
    SpinGeometry geometry;
    float volume = 0;
    int nr = 0;
    // Over the configurations: the bin and cumulative correlations and g.
    std::vector<MeanSpread<double>> overC, overK, overG;
    // Holds the functions of the latest configuration. A set of one is written straight from it,
    // as a spread needs at least two.
    SpinPairFunctions last;

    SeriesSteps<SpinMember> steps;
    steps.read = SpinReader(kAtomicCapacity, kSpinTypeCapacity);
    steps.composition = SpinComposition;
    steps.announce = true;
    // This has to run before the first call of `each`, which relies on the geometry, nr and the
    // accumulator sizes set here. The geometry and volume of the first configuration then serve
    // the whole set, so a bin means the same distance throughout.
    steps.first = [&](SpinMember& c) {
        const std::string name(Trimmed(NameWithExtension(series[1].base, series[1].extension)));
        geometry = SetupSpinGeometry(c, a.cut, a.dr, a.rmax, kMaxBins, !a.cut.operations.empty(), name, volume);
        nr = geometry.binCount;
        const std::size_t size = static_cast<std::size_t>(np) * nr;
        for (auto* s : {&overC, &overK, &overG}) s->assign(size, MeanSpread<double>());
    };
    steps.each = [&](SpinMember& c) {
        std::vector<int> entryAtoms;
        const SpinSites sites = MagneticSites(c, a.table, series, entryAtoms);
        std::vector<double> warnings;
        const SpinPairSums sums = SumSpinPairs(sites, geometry, a.order, &warnings);
        ReportPhaseFactors(warnings);
        // The weights come from this configuration's own atom counts, which MagneticSites puts
        // into entryAtoms. An entry without atoms gets weight 0, which makes its g 0 instead of
        // dividing by zero.
        const std::vector<double> weights = SpinPairWeights(entryAtoms);
        last = SpinPairNormalise(sums, np, nr, a.dr, volume, weights, a.minimumPairs);
        // Finished ratios are averaged, not pooled sums, so each configuration weighs the same
        // however many pairs it has. One with too few pairs in a bin still counts, as 0:
        // correlations of 0.4 and 0 average to 0.2.
        for (std::size_t k = 0; k < overC.size(); ++k) {
            overC[k].Add(last.correlation[k]);
            overK[k].Add(last.cumulative[k]);
            overG[k].Add(last.g[k]);
        }
    };
    ReadSeries<SpinMember>(series, member, steps);

    // Cuts the nr values of one partial out of the flat array: with nr = 100, partial 2 and bin 5
    // (both from 0) are at 205.
    auto column = [&](const std::vector<double>& values, int p) {
        std::vector<float> c(static_cast<std::size_t>(nr));
        for (int b = 0; b < nr; ++b) c[b] = static_cast<float>(values[static_cast<std::size_t>(p) * nr + b]);
        return c;
    };
    auto mean = [&](const std::vector<MeanSpread<double>>& over, int p) {
        std::vector<float> c(static_cast<std::size_t>(nr));
        for (int b = 0; b < nr; ++b) c[b] = static_cast<float>(over[static_cast<std::size_t>(p) * nr + b].Mean());
        return c;
    };
    auto spread = [&](const std::vector<MeanSpread<double>>& over, int p) {
        std::vector<float> c(static_cast<std::size_t>(nr));
        for (int b = 0; b < nr; ++b) c[b] = static_cast<float>(over[static_cast<std::size_t>(p) * nr + b].Spread());
        return c;
    };
    std::vector<std::vector<float>> correlation, cumulative, g;
    for (int p = 0; p < np; ++p) {
        // With two or more configurations, mean and spread columns alternate, so 3 partials give 6
        // columns in the correlation blocks. g gets its mean alone and keeps 3.
        if (m >= 2) {
            correlation.push_back(mean(overC, p));
            correlation.push_back(spread(overC, p));
            cumulative.push_back(mean(overK, p));
            cumulative.push_back(spread(overK, p));
            g.push_back(mean(overG, p));
        } else {
            correlation.push_back(column(last.correlation, p));
            cumulative.push_back(column(last.cumulative, p));
            g.push_back(column(last.g, p));
        }
    }
    std::vector<float> r(static_cast<std::size_t>(nr));
    // Bins are centred on whole multiples of dr: with dr = 0.1, bin 3 takes distances from about
    // 0.25 to 0.35 and is plotted at 0.3.
    for (int b = 1; b <= nr; ++b) r[b - 1] = static_cast<float>(b) * a.dr;
    std::vector<bool> all(static_cast<std::size_t>(nr), true), nonZero = all;
    if (a.excludeZero)
        for (int b = 0; b < nr; ++b) {
            // A row is dropped only when all its columns are 0, spreads included, so a mean that
            // cancels to 0 stays if the configurations differ. This thins out the bin correlations
            // alone; the cumulative ones and g keep every row.
            bool zero = true;
            for (const auto& c : correlation) zero = zero && c[b] == 0.0f;
            nonZero[b] = !zero;
        }

    const std::string answer = AskFile(dialogue, "Output file [.mm,.gg] > ");
    const std::string title = member.atoms.title;
    for (const char* extension : {".mm", ".gg"}) {
        const std::string name = OutputName(answer, extension);
        const int unit = OpenOutput(name, "");
        PlotFileWriter writer(unit);
        // The conversion to std::string makes this compare the text; two char pointers would
        // compare by address.
        if (extension == std::string(".mm")) {
            writer.Text("Spin-spin correlation functions");
            writer.Title(title);
            WriteBlock(unit, r, correlation, nonZero);
            WriteBlock(unit, r, cumulative, all);
        } else {
            writer.Text("Pair distribution functions");
            writer.Title(title);
            WriteBlock(unit, r, g, all);
        }
        CloseUnit(unit);
    }
}

void RunSpinPairs() { RunSetsWithAnswers(AskQuestions, RunSet); }

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinPairs); }
