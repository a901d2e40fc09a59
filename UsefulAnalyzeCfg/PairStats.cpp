// PairStats: partial pair distribution functions g(r) of a series of atomic configurations,
// the neutron-weighted totals and their transforms to reciprocal space, as one plot file.
#include "UsefulAnalyzeCfg/PairFunctions.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "config/ScatteringLengths.h"
#include "config/ShortNumber.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstdint>

namespace {

// Settings are asked for and checked first, then ReadSeries drives the work through callbacks: one
// fixes the box, bins and sums from the first configuration, the other adds each configuration's
// pair histogram to the sums. All curves derive from those sums afterwards: g(r) first, then the
// totals and the sine transforms from g(r), and the structure factors from the transforms. The
// output file is opened only when every column has proved finite.
constexpr int kMaxTypes = 20;
constexpr int kMaxBins = 4000;
constexpr int kMaxQPoints = 100000;

// The lengths of the types in 10^-12 cm; types not given have length 0.
std::vector<float> AskLengthsOfTypes(const DialogueChannels& dialogue)
{
    int wanted = 0;
    Ask(dialogue, "No. of types > ", wanted);
    if (wanted < 1) ErrorStop("The number of types must be at least 1 (it was " + std::to_string(wanted) + ")");
    std::vector<float> lengths = AskScatteringLengths(dialogue, "Symbols or scattering lengths > ", wanted);
    WriteFree(kScreenUnit, "Scattering lengths:");
    // The bound keeps the listing to the lengths that survive the resize below, which cuts off
    // whatever lies beyond kMaxTypes.
    for (std::size_t t = 0; t < lengths.size() && t < kMaxTypes; ++t) WriteFree(kScreenUnit, lengths[t]);
    WriteFree(kScreenUnit);
    lengths.resize(kMaxTypes, 0.0f);
    return lengths;
}

// The number of Q points, int((Qmax - Qmin)/dQ), checked before it becomes an integer.
int QPointCount(float qMin, float dQ, float qMax)
{
    // Qmin 0, spacing 0.5 and Qmax 20 give 40 points, the last at 19.5: Qmax itself is not among
    // them.
    const float points = (qMax - qMin) / dQ;
    // Tested while still a float, because converting an out-of-range value to int is undefined.
    // The bound is one above the limit since the fraction is cut off later, so 100000.5 still
    // counts as 100000 points; the negated form also stops on NaN.
    if (!(points < static_cast<float>(kMaxQPoints) + 1.0f))
        ErrorStop("Too many Q points: at most " + std::to_string(kMaxQPoints) + " ((Qmax - Qmin) / Q spacing is " +
                  ShortNumber(points) + ")");
    return points > 0 ? static_cast<int>(points) : 0;
}

// Must be called before OpenOutput, or its message that nothing is written would not hold.
void StopUnlessFinite(const std::vector<std::vector<float>>& columns)
{
    for (const auto& column : columns)
        for (float v : column)
            if (!std::isfinite(v)) ErrorStop("The results are not finite numbers: nothing is written");
}

void RunPairStats()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    float dr = 0, rmax = 0;
    Ask(dialogue, "r spacing, rmax > ", dr, rmax);
    float qMin = 0, dQ = 0, qMax = 0;
    Ask(dialogue, "Q min, Q spacing, Qmax > ", qMin, dQ, qMax);
    bool totals = false;
    Ask(dialogue, "Calculate totals ? [T,F] > ", totals);
    if (!(dr > 0) || !(rmax > 0)) ErrorStop("The r spacing and rmax must be positive");
    // A Qmax of 0 or less switches the reciprocal-space part off, so the Q spacing matters only
    // when Qmax is positive.
    if (qMax > 0 && !(dQ > 0)) ErrorStop("The Q spacing must be positive");
    const int qPoints = qMax > 0 ? QPointCount(qMin, dQ, qMax) : 0;
    std::vector<float> lengths(kMaxTypes, 0.0f);
    if (totals) lengths = AskLengthsOfTypes(dialogue);

    ConfigurationSeries series = AskSeries(dialogue, "Input file(s) [.cfg*] > ");
    AtomicConfiguration configuration;
    PairHistogramSetup setup;
    BoxMetric box;
    std::vector<std::int64_t> counts, sums;
    SeriesSteps<AtomicConfiguration> steps;
    steps.read = AtomicReader(kAtomicCapacity, kMaxTypes);
    steps.composition = AtomicComposition;
    // Everything set here is captured by reference and used again by the other callback and by the
    // normalisation after the series, so these variables must outlive ReadSeries.
    steps.first = [&](AtomicConfiguration& c) {
        box = SetupBox(c.box, c.truncated);
        if (!(box.volume > 0) || !std::isfinite(box.volume) || !(box.inscribedRadius > 0))
            ErrorStop("The box of " + std::string(Trimmed(NameWithExtension(series.base, series.extension))) +
                      " has no volume");
        const std::vector<int> types = AtomicComposition(c);
        setup.atomCount = c.atomCount;
        setup.typeCount = c.typeCount;
        setup.ends = TypeEnds(types);
        setup.dr = dr;
        // Beyond the inscribed radius a sphere around an atom no longer fits in the box, and
        // minimum-image pairs would fill its shells only in part; a larger rmax is therefore
        // lowered to that radius.
        const float reach = std::min(box.inscribedRadius, rmax);
        // The ratio is checked before it becomes an integer: a reach of 12.5 with spacing 0.5
        // gives 25 bins, with spacing 0.001 it gives 12500 and stops.
        const double bins = static_cast<double>(reach) / static_cast<double>(dr);
        if (!(bins <= kMaxBins))
            ErrorStop("Too many bins: at most " + std::to_string(kMaxBins) + " (rmax / r spacing is " +
                      ShortNumber(bins) + ")");
        setup.binCount = static_cast<int>(reach / dr);
        setup.metric = box.metric;
        setup.truncated = c.truncated;
        // One counter per partial and bin, laid out as HistogramPairs lays out its counts: two
        // types have 3 partials, so 25 bins take 75 counters.
        sums.assign(static_cast<std::size_t>(PartialCount(setup.typeCount)) * setup.binCount, 0);
    };
    steps.each = [&](AtomicConfiguration& c) {
        // HistogramPairs zeroes counts on each call, so the running total has to be kept apart in
        // sums.
        HistogramPairs(c.coordinates, setup, counts);
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += counts[k];
    };
    ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);

    const std::string output = AskFile(dialogue, "Output file [.grs] > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");
    if (configuration.atomCount < 1) ErrorStop("The configurations hold no atoms: there is nothing to normalise");

    const std::vector<int> types = AtomicComposition(configuration);
    const int nt = configuration.typeCount;
    const int np = PartialCount(nt);
    const int bins = setup.binCount;
    PartialTable g = NormalisePairCounts(sums, bins, dr, box.volume, series.read, types);
    std::vector<bool> emptyPartial(static_cast<std::size_t>(np), false);
    // Marks the partials that involve a type without atoms: with type counts 100 and 0, partial
    // (1,1) stays unmarked while (1,2) and (2,2) are marked.
    for (int a = 1; a <= nt; ++a)
        for (int b = a; b <= nt; ++b)
            emptyPartial[PartialIndex(a, b, nt) - 1] = types[a - 1] == 0 || types[b - 1] == 0;
    for (int t = 0; t < nt; ++t)
        if (types[t] == 0)
            WriteFree(kScreenUnit, "Type " + std::to_string(t + 1) + " has no atoms: its partials are written as 0");

    TotalFunctions total;
    // The slice stops at kMaxTypes and the resize then brings b to one length per type, as the
    // weighting by type needs.
    std::vector<float> b(lengths.begin(), lengths.begin() + std::min(nt, kMaxTypes));
    b.resize(static_cast<std::size_t>(nt), 0.0f);
    if (totals) {
        total = TotalsFromPartials(g, dr, box.volume, types, b);
        // The mean is worked out inside TotalsFromPartials, so it can be tested only after the
        // call. Lengths of opposite sign can cancel: equal numbers of atoms with 0.5 and -0.5 give
        // 0, by which neither rho(r) nor S(Q) can be divided.
        if (total.meanScatteringLength == 0.0f)
            ErrorStop("The mean scattering length is 0: the totals cannot be normalised");
    }
    std::vector<float> q;
    PartialTable transforms;
    std::vector<float> f, normalised;
    if (qMax > 0) {
        q = QValues(qMin, dQ, qPoints);
        transforms = SineTransforms(g, dr, q, configuration.atomCount, box.volume);
        // An empty partial has g = 0, so the g - 1 in the transform is -1 in each bin and would
        // give a curve without meaning; it is replaced by zeros.
        for (int p = 0; p < np; ++p)
            if (emptyPartial[p]) std::fill(transforms[p].begin(), transforms[p].end(), 0.0f);
        if (totals) {
            StructureFactors factors =
                TotalStructureFactor(transforms, NeutronWeights(types, b), total.meanScatteringLength);
            f = std::move(factors.f);
            normalised = std::move(factors.normalised);
        }
    }
    std::vector<float> r(static_cast<std::size_t>(bins));
    // DistanceBin rounds r/dr to the nearest integer, so bin b is centred on b * dr: with dr = 0.1
    // the first bin stands for 0.1 and collects distances from about 0.05 to 0.15.
    for (int bin = 1; bin <= bins; ++bin) r[bin - 1] = static_cast<float>(bin) * dr;
    for (const auto* table : {&g, &transforms}) StopUnlessFinite(*table);
    StopUnlessFinite({r, q, total.G, total.rho, total.T, f, normalised});

    const int unit = OpenOutput(output, ".grs");
    PlotFileWriter writer(unit);
    writer.Title(configuration.title);
    writer.Block("r, g(r)", "PLOTS", r, g, "(1X,40G14.6)");
    if (totals) {
        // EndGroup separates one block from the next, so it precedes each block but the first,
        // whichever of the optional ones are written.
        writer.EndGroup();
        writer.Block("r, G(r),rho(r),T(r)", "PLOTS", r, {total.G, total.rho, total.T}, "(1X,40G14.6)");
    }
    if (qMax > 0) {
        writer.EndGroup();
        writer.Block("Q, A(Q)-1", "PLOTS", q, transforms, "(1X,40G14.6)");
        if (totals) {
            writer.EndGroup();
            writer.Block("Q, Skzq(Q), Sfz(Q)", "PLOTS", q, {f, normalised}, "");
        }
    }
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunPairStats); }
