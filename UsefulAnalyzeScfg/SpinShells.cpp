// SpinShells: per pair of magnetic types and distance shell, the distribution of the products
// of the spins of atom pairs over cos(theta) bins, and per type pair their mean and mean
// square, over the configurations of a set; one plot file (.spn) per set.
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "UsefulAnalyzeScfg/SpinShells.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "config/SetProgram.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Pair products from all configurations of a set are counted in one integer histogram over shells,
// cosine bins and type pairs, and the means and fractions are worked out from it after the last
// configuration is read. The answers alone fix its shape, so RunSet can prepare it before
// ReadSeries takes the metric from the first configuration and adds the pairs of each. Because the
// counts are pooled, a configuration with more pairs in range weighs more. The means use bin
// centres in place of the exact products, so their precision depends on the number of bins.
struct Answers {
    std::vector<MagneticEntry> table;
    float dr = 0, rmin = 0, rmax = 0;
    int shells = 0, bins = 0, minimumPairs = 1;
};

Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    a.table = AskMagneticTable(dialogue, "No of magnetic types > ", kMaxShellTypes);
    Ask(dialogue, "dr,rmin and rmax > ", a.dr, a.rmin, a.rmax);
    // Written as !(dr > 0) so that a NaN is refused too; dr is a divisor in the next step.
    if (!(a.dr > 0) || !std::isfinite(a.dr) || !std::isfinite(a.rmin) || !std::isfinite(a.rmax))
        ErrorStop("dr must be positive and rmin and rmax finite (the answer was " +
                  FreeFormatString(a.dr, a.rmin, a.rmax) + ")");
    // Rounding absorbs the float error of the quotient: 2 to 5 in steps of 0.1 gives 30 shells
    // even if the division lands just below. The limits are tested while the value is still a
    // double, so a huge quotient is refused before the cast to int could overflow.
    const double shells = std::round((static_cast<double>(a.rmax) - a.rmin) / a.dr);  // halves away from zero
    if (shells < 1 || shells > kMaxShells)
        ErrorStop("The number of shells, (rmax - rmin) / dr, must be 1 to " + std::to_string(kMaxShells) +
                  " (it was " + FreeFormatString(static_cast<float>(shells)) + ")");
    a.shells = static_cast<int>(shells);
    Ask(dialogue, "Nang and min npair > ", a.bins, a.minimumPairs);
    if (a.bins < 1 || a.bins > kMaxShellBins)
        ErrorStop("The number of cos(th) bins must be 1 to " + std::to_string(kMaxShellBins) + " (it was " +
                  std::to_string(a.bins) + ")");
    // At least one pair is required, so the division by a shell's total in the output never meets
    // 0.
    a.minimumPairs = std::max(a.minimumPairs, 1);
    return a;
}

void RunSet(const DialogueChannels& dialogue, Answers& a)
{
    std::array<ConfigurationSeries, 2> series = AskSpinSeries(dialogue);
    const int n = static_cast<int>(a.table.size());
    ShellHistogram h;
    h.Reset(a.shells, a.bins, n, a.rmin, a.dr);
    std::vector<int> entryAtoms;
    Matrix3 metric;
    SpinMember member;
    SeriesSteps<SpinMember> steps;
    steps.read = SpinReader(kAtomicCapacity, kMaxShellTypes);
    steps.composition = SpinComposition;
    steps.announce = true;
    steps.first = [&](SpinMember& c) {
        const BoxMetric box = SetupBox(c.atoms.box, c.atoms.truncated);
        if (!(box.volume > 0) || !std::isfinite(box.volume))
            ErrorStop("The box of " + std::string(Trimmed(NameWithExtension(series[1].base, series[1].extension))) +
                      " has no volume");
        // Must be set before `each` uses it. All configurations of the set are measured with this
        // metric, while the truncated flag is read from each one.
        metric = box.metric;
        // Only the header shows it: the shells stay as answered.
        a.rmax = std::min(a.rmax, box.inscribedRadius);
    };
    steps.each = [&](SpinMember& c) {
        const SpinSites sites = MagneticSites(c, a.table, series, entryAtoms);
        AddShellPairs(sites, metric, c.atoms.truncated, h);
    };
    ReadSeries<SpinMember>(series, member, steps);

    // The range -1 to 1 is cut into equal bins, each represented by its middle: 4 bins give -0.75,
    // -0.25, 0.25 and 0.75.
    std::vector<float> centre(static_cast<std::size_t>(a.bins));
    for (int e = 0; e < a.bins; ++e)
        centre[e] = (static_cast<float>(e + 1) - 0.5f) * 2.0f / static_cast<float>(a.bins) - 1.0f;

    const std::string answer = AskFile(dialogue, "Set output file [.spn] > ");
    const int unit = OpenOutput(answer, ".spn");
    WriteFree(unit, "NN spin-spin correlation from", a.rmin, "to", a.rmax, " A");
    PlotFileWriter writer(unit);
    writer.Title(member.spins.title);
    for (int p = 0; p < h.pairs; ++p) {
        WriteFree(unit, "Partials ", p + 1);
        // Number of pairs and the first and second moments of the product, over all shells
        // together. With 4 bins, 3 pairs in the last and 1 in the third give a mean of 2.5 / 4 =
        // 0.625 and a mean square of 1.75 / 4 = 0.4375.
        double a0 = 0, a1 = 0, a2 = 0;
        for (int s = 0; s < h.shells; ++s)
            for (int e = 0; e < h.bins; ++e) {
                // The type pair runs fastest, then the bin, then the shell: with 4 bins and 3 type
                // pairs, s = 2, e = 1, p = 0 is at (2 * 4 + 1) * 3 = 27.
                const double c = static_cast<double>(h.counts[(static_cast<std::size_t>(s) * h.bins + e) * h.pairs + p]);
                a0 += c;
                a1 += c * centre[e];
                a2 += c * centre[e] * centre[e];
            }
        if (a0 > 0)
            WriteFormatted(unit, "(1X,A,F8.4,A,F8.4)", "Mean cos(th) = ", static_cast<float>(a1 / a0),
                           " Mean square cos(th) = ", static_cast<float>(a2 / a0));
        else
            WriteFree(unit, "No pairs within this range");
    }
    // Every row: the bin centre, the shell's inner edge and the fractions of the type pairs.
    WriteFree(unit, "PLOTS");
    // The leading bin centre is not counted as a column, so each row holds one value more than
    // stated here: centre, shell edge and one fraction per type pair.
    WriteFree(unit, h.shells * h.bins, 1 + h.pairs);
    std::vector<float> row(static_cast<std::size_t>(h.pairs) + 2);
    for (int s = 0; s < h.shells; ++s)
        for (int e = 0; e < h.bins; ++e) {
            row[0] = centre[e];
            row[1] = a.rmin + static_cast<float>(s) * a.dr;
            for (int p = 0; p < h.pairs; ++p) {
                // The total belongs to one shell and type pair, so fractions are relative to that
                // shell and not to the whole range. A shell with fewer pairs than the minimum
                // shows 0 in all its bins, though its pairs still count in the means above.
                const std::int64_t total = h.totals[static_cast<std::size_t>(s) * h.pairs + p];
                const std::int64_t c = h.counts[(static_cast<std::size_t>(s) * h.bins + e) * h.pairs + p];
                row[p + 2] = total >= a.minimumPairs ? static_cast<float>(static_cast<double>(c) / total) : 0.0f;
            }
            WriteFormatted(unit, "(1X,60F12.5)", row);
        }
    CloseUnit(unit);
}

void RunSpinShells() { RunSetsWithAnswers(AskQuestions, RunSet); }

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinShells); }
