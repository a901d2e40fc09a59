// PartialPeaks: one peak of chosen partial pair distributions of a series of atomic
// configurations, per configuration and averaged over each set: the number, mean and
// variance of the distances in a window, and the centre and variance of a Gaussian fitted to
// their histogram.
#include "UsefulAnalyzeCfg/PartialPeakFits.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"
#include "config/PlotFile.h"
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

// Windows and fit settings are asked for once and hold for every set of the report. For each set a
// series is read, FitPartialPeaks treats each configuration, and the results gather in one SetSums
// per partial, from which the set's rows are written. Windows are kept by partial index in tables
// sized for the largest number of types, and rmin < rmax is the one mark of a partial in use. The
// output file is already open while the sets are read, as their titles, listings and averages go
// to it in turn.
constexpr int kMaxTypes = 20;
// The partials of kMaxTypes types, 20 * 21 / 2 = 210; the two constants must change together.
constexpr int kMaxPartials = 210;
// Shared by two kinds of row: a listing row fills four of the eight real fields, a set row all
// eight with means and spreads in turn.
constexpr const char* kRow = "(1X,I3,I6,8F10.5)";

struct SetSums {
    // Distances in the window summed over all configurations, including those whose fit is left
    // out of the fits below.
    double count = 0;
    // Over the configurations whose fit entered the sums: mean, variance, centre and fitted
    // variance of the peak.
    std::array<MeanSpread<double>, 4> fits;
};

// Meant for outcomes that Counted rejects, other than Skipped; Skipped, Fitted and NotSettled give
// an empty text.
std::string WhyLeftOut(PeakOutcome outcome)
{
    switch (outcome) {
    case PeakOutcome::NoDistances: return "no distance lies in its window";
    case PeakOutcome::OneDistance: return "one distance lies in its window";
    case PeakOutcome::NoSpread: return "the distances in its window are all equal";
    case PeakOutcome::Singular: return "its fit met a singular matrix";
    case PeakOutcome::NoWidth: return "its fitted width is not a number";
    default: return "";
    }
}

void RunPartialPeaks()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    int windows = 0;
    Ask(dialogue, "No. of partials to fit > ", windows);
    if (windows < 0)
        ErrorStop("The number of partials to fit cannot be negative (it was " + std::to_string(windows) + ")");
    // Zeros mean no window, since 0 < 0 is false. An index given twice keeps the window entered
    // last.
    std::vector<float> rmin(kMaxPartials, 0.0f), rmax(kMaxPartials, 0.0f);
    for (int w = 0; w < windows; ++w) {
        int k = 0;
        float lo = 0, hi = 0;
        Ask(dialogue, "Index of partial, min and max r > ", k, lo, hi);
        // Must come before the index is used below; whether the partial exists in the
        // configurations can be told only when a set is read.
        if (k < 1 || k > kMaxPartials)
            ErrorStop("Partial index " + std::to_string(k) + " is outside 1 to " + std::to_string(kMaxPartials));
        if (!std::isfinite(lo) || !std::isfinite(hi))
            ErrorStop("The window of partial " + std::to_string(k) + " is not a pair of numbers");
        rmin[k - 1] = lo;
        rmax[k - 1] = hi;
    }
    float dr = 0;
    Ask(dialogue, "deltar > ", dr);
    if (!(dr > 0) || !std::isfinite(dr)) ErrorStop("deltar must be positive (it was " + ShortNumber(dr) + ")");
    bool background = false, listing = false;
    Ask(dialogue, "Fit linear background [T/F] > ", background);
    Ask(dialogue, "Output individual fit results [T/F] > ", listing);
    // The Gaussian alone has three parameters and the linear background adds two.
    const int freeParameters = background ? 5 : 3;
    for (int k = 1; k <= kMaxPartials; ++k) {
        // A window entered with its minimum at or above its maximum is passed over here and
        // everywhere below, which leaves that partial unfitted.
        if (!(rmin[k - 1] < rmax[k - 1])) continue;
        // A window from 2 to 3 with deltar 0.5 has nint(2) + 1 = 3 points: just enough for the
        // Gaussian, too few once the background raises the need to 5.
        const int points = WindowPoints(rmin[k - 1], rmax[k - 1], dr);
        if (points < 0)
            ErrorStop("The window of partial " + std::to_string(k) + " needs more than " +
                      std::to_string(kPeakHistogramCapacity) + " histogram points of " + ShortNumber(dr));
        if (points < freeParameters)
            ErrorStop("The window of partial " + std::to_string(k) + " holds " + std::to_string(points) +
                      " histogram points: at least " + std::to_string(freeParameters) + " are needed for the fit");
    }

    const std::string output = AskFile(dialogue, "Output file [.dat] > ");
    const int unit = OpenOutput(output, ".dat");
    PlotFileWriter writer(unit);

    ForEachSetOfReport(dialogue, unit, [&](int) {
        ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
        // The configuration, setup and sums are created anew for each set, so nothing carries over
        // from one set's averages to the next.
        AtomicConfiguration configuration;
        PartialPeakSetup setup;
        setup.rmin = rmin;
        setup.rmax = rmax;
        setup.dr = dr;
        setup.background = background;
        std::vector<SetSums> sums;
        int partials = 0;
        SeriesSteps<AtomicConfiguration> steps;
        steps.read = AtomicReader(kAtomicCapacity, kMaxTypes);
        steps.composition = AtomicComposition;
        steps.first = [&](AtomicConfiguration& c) {
            writer.Title(c.title);
            const std::string name(Trimmed(NameWithExtension(series.base, series.extension)));
            const BoxMetric box = SetupBox(c.box, c.truncated);
            if (!(box.volume > 0) || !std::isfinite(box.volume)) ErrorStop("The box of " + name + " has no volume");
            setup.typeCount = c.typeCount;
            setup.ends = TypeEnds(AtomicComposition(c));
            setup.metric = box.metric;
            setup.truncated = c.truncated;
            partials = PartialCount(c.typeCount);
            // Two types have only 3 partials, so a window on partial 4 stops here; the loops below
            // run to partials and would otherwise drop it without a word.
            for (int k = partials + 1; k <= kMaxPartials; ++k)
                if (rmin[k - 1] < rmax[k - 1])
                    ErrorStop("Partial index " + std::to_string(k) + " is beyond the " + std::to_string(partials) +
                              " partials of the " + std::to_string(c.typeCount) + " types of " + name);
            sums.assign(static_cast<std::size_t>(partials), SetSums{});
        };
        steps.each = [&](AtomicConfiguration& c) {
            const std::vector<PartialPeak> peaks = FitPartialPeaks(c.coordinates, c.atomCount, setup);
            for (int k = 1; k <= partials; ++k) {
                const PartialPeak& peak = peaks[k - 1];
                if (peak.outcome == PeakOutcome::Skipped) continue;
                // An unsettled fit is reported but still enters the averages, because Counted
                // accepts it. The default callLimit of 101 makes the message say 100 loops.
                if (peak.outcome == PeakOutcome::NotSettled)
                    WriteFormatted(kScreenUnit, "(1X,A,I4,A)", "Can not find a solution after", setup.callLimit - 1,
                                   "loops");
                SetSums& s = sums[k - 1];
                // Added before the outcome is looked at, so the mean number of distances covers
                // every configuration read, while the four fit results cover only the counted
                // ones.
                s.count += peak.count;
                if (Counted(peak.outcome)) {
                    // This order is the one SetSums describes and the set rows rely on: mean,
                    // variance, centre, fitted variance.
                    const double values[4] = {peak.mean, peak.variance, peak.centre, peak.fittedVariance};
                    for (int v = 0; v < 4; ++v) s.fits[v].Add(values[v]);
                } else {
                    WriteFree(kScreenUnit, "Partial " + std::to_string(k) + ": " + WhyLeftOut(peak.outcome) +
                                               "; left out of the set's results");
                }
                // Peaks left out of the averages are listed too; only skipped partials have no
                // row.
                if (listing)
                    WriteFormatted(unit, kRow, k, peak.count, peak.mean, peak.variance, peak.centre,
                                   peak.fittedVariance);
            }
        };
        steps.announce = true;
        ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);

        const double read = series.read;
        WriteFree(unit, "PLOTS");
        WriteFree(unit, partials);
        for (int k = 1; k <= partials; ++k) {
            if (!(rmin[k - 1] < rmax[k - 1])) continue;
            const SetSums& s = sums[k - 1];
            double values[8] = {};
            // Without a single counted fit there is nothing to average, so the row is still
            // written but with its eight values left at 0.
            if (s.fits[0].Count() == 0) {
                WriteFree(kScreenUnit, "Partial " + std::to_string(k) + ": no fit in this set; its results are 0");
            } else {
                for (int v = 0; v < 4; ++v) {
                    // Means take the even places and spreads the odd ones: the centre, v = 2, goes
                    // to values[4] and its spread to values[5]. A series of one configuration gets
                    // a spread of 0.
                    values[2 * v] = s.fits[v].Mean();
                    values[2 * v + 1] = series.count >= 2 ? s.fits[v].Spread() : 0.0;
                }
            }
            // The mean number of distances is cut to a whole number for the integer field: 23
            // distances over 3 configurations are written as 7.
            WriteFormatted(unit, kRow, k, static_cast<int>(s.count / read), values[0], values[1], values[2], values[3],
                           values[4], values[5], values[6], values[7]);
        }
    });
    // The output is opened before the configurations are read; CloseUnit refuses it when one
    // of them bears its name.
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunPartialPeaks); }
