// TubeShell: partial pair distributions of configurations within a tube along a crystal
// direction, a layer normal to it or the whole sphere around each particle, optionally
// averaged over a space group's rotations and broadened by mean-square displacements, with
// running coordination numbers, weighted totals and sine transforms; one plot file per set.
#include "UsefulAnalyzeCfg/CutPairs.h"
#include "UsefulAnalyzeCfg/PairFunctions.h"
#include "config/Box.h"
#include "config/CutQuestions.h"
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "config/ScatteringLengths.h"
#include "config/SetProgram.h"
#include "config/ShortNumber.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checked on the double quotient in RunSet before the bin count is cast to int and the histograms
// are sized.
constexpr int kMaxBins = 100000;
constexpr int kMaxQPoints = 100000;
// Fortran-style: one blank, then up to 80 numbers a line. The single-column blocks pass an empty
// format instead.
constexpr const char* kRowFormat = "(1X,80G14.6)";

// The answers that hold for every set.
struct Answers {
    // rmax is an upper wish only: RunSet cuts it down to the inscribed radius of each set's box.
    float dr = 0, rmax = 0;
    float qMin = 0, dQ = 0, qMax = 0;
    int qPoints = 0;
    bool displace = false, totals = false;
    std::vector<int> used;  // empty: all types of each set's configurations
    // Entry k of each belongs to used[k]. lengths is filled only with totals; msd and occupations
    // keep neutral values without displacements.
    std::vector<float> msd, occupations, lengths;
    CutShape shape = CutShape::Sphere;
    // Empty for the sphere, which returns from the questions before any group is read.
    std::vector<Matrix3> operations;  // in box coordinates
    std::array<float, 3> direction{};  // in unit-cell units, as answered
    std::array<int, 3> cells{};
    // The full width as answered; RunSet halves it.
    float width = 0;
};

// Stops at the first bad value. The negated comparison also catches NaN, for which every
// comparison is false, while infinity passes it and needs the isfinite test.
void CheckValues(const std::vector<float>& values, const std::string& what)
{
    for (float v : values)
        if (!(v >= 0) || !std::isfinite(v))
            ErrorStop(what + " must be finite and not negative (one was " + ShortNumber(v) + ")");
}

// Asks the questions shared by all sets, in a fixed order where later ones depend on earlier
// answers: the number of types sizes the lists, and the shape decides whether an axis is needed.
// Whatever depends on a configuration, such as whether a type exists, can only be checked in
// RunSet.
Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    Ask(dialogue, "r spacing, rmax > ", a.dr, a.rmax);
    if (!(a.dr > 0) || !(a.rmax > 0) || !std::isfinite(a.rmax))
        ErrorStop("The r spacing and rmax must be positive");
    Ask(dialogue, "Q min, Q spacing, Qmax > ", a.qMin, a.dQ, a.qMax);
    // A Qmax of zero or less turns the transforms off; RunSet tests the same value, so qPoints
    // stays 0 and is not used.
    if (a.qMax > 0) {
        if (!(a.dQ > 0)) ErrorStop("The Q spacing must be positive");
        const float points = (a.qMax - a.qMin) / a.dQ;
        // The test comes before the cast because converting a float beyond the range of int is
        // undefined. It also refuses NaN.
        if (!(points < static_cast<float>(kMaxQPoints) + 1.0f))
            ErrorStop("Too many Q points: at most " + std::to_string(kMaxQPoints) + " ((Qmax - Qmin) / Q spacing is " +
                      ShortNumber(points) + ")");
        // Truncates: Q min 0.5, spacing 0.5 and Qmax 10.2 give 19.4, hence 19 points. A Q min at
        // or above Qmax gives none.
        a.qPoints = points > 0 ? static_cast<int>(points) : 0;
    }
    Ask(dialogue, "Displace [T/F] > ", a.displace);
    Ask(dialogue, "Totals [T/F] > ", a.totals);
    int nu = 0;
    if (a.displace || a.totals) {
        Ask(dialogue, "No. of types to use > ", nu);
        // Displacements and lengths are given per used type: with "all" there would be none.
        if (nu < 1)
            ErrorStop("With displacements or totals the types must be given: the number of types to use must be at "
                      "least 1 (it was " + std::to_string(nu) + ")");
    } else {
        nu = AskIntegerOrDefault(dialogue, "No. of types to use", 0, "[CR=all]");  // 0: all types
        if (nu < 0) ErrorStop("The number of types to use must not be negative (it was " + std::to_string(nu) + ")");
    }
    if (nu >= 1) {
        a.used.assign(static_cast<std::size_t>(nu), 0);
        Ask(dialogue, "Types to use > ", a.used);
        for (std::size_t k = 0; k < a.used.size(); ++k) {
            if (a.used[k] < 1)
                ErrorStop("Type numbers count from 1 (one was " + std::to_string(a.used[k]) + ")");
            // Searches only the entries before k, so finding nothing returns the end of that
            // range. With 1 2 1, the third entry is sought in {1, 2}, found at the front, and
            // refused.
            if (std::find(a.used.begin(), a.used.begin() + k, a.used[k]) != a.used.begin() + k)
                ErrorStop("Type " + std::to_string(a.used[k]) + " is given twice");
        }
    }
    // Neutral defaults: full occupation and no displacement. With all types both lists are empty
    // here, and RunSet sizes the occupations once it knows the set's type count.
    a.occupations.assign(static_cast<std::size_t>(nu), 1.0f);
    a.msd.assign(static_cast<std::size_t>(nu), 0.0f);
    if (a.displace) {
        Ask(dialogue, "Mean square displacements (\xC5^2) > ", a.msd);
        CheckValues(a.msd, "Mean square displacements");
        Ask(dialogue, "Occupation nuumbers > ", a.occupations);
        CheckValues(a.occupations, "Occupation numbers");
    }
    // nu is at least 1 here, because totals made the number of types compulsory above.
    if (a.totals) {
        a.lengths = AskScatteringLengths(dialogue, "Symbols or scattering lengths (fm) > ", nu);
        for (int k = 0; k < nu; ++k)
            WriteFormatted(kScreenUnit, "(1X,A,I2,A,F8.5)", "Scattering length of used type ", k + 1, ": ",
                           a.lengths[k]);
    }
    const char shape = AskLetter(dialogue, "Tube,layer or spherical [T/L/S) > ", "TLS");
    a.shape = shape == 'T' || shape == 't' ? CutShape::Tube : shape == 'L' || shape == 'l' ? CutShape::Layer
                                                                                          : CutShape::Sphere;
    // The sphere has no axis, so cells stays at zero; RunSet divides by it only for the other
    // shapes.
    if (a.shape == CutShape::Sphere) return a;

    const std::string symmetrize = AskText(dialogue, "Symmetrize [T/F] > ", 1);
    SpaceGroup group;
    if (symmetrize == "T" || symmetrize == "t") {
        int number = 0, setting = 0;
        Ask(dialogue, "Space group and setting > ", number, setting);
        // A group that reads without error but holds no operation is refused as well.
        if (ReadSpaceGroup(number, setting, group) != 0 || group.operationCount() < 1)
            ErrorStop("Space group " + std::to_string(number) + " setting " + std::to_string(setting) +
                      " cannot be read from the space-group table");
    }
    Ask(dialogue, "No. of unit cells > ", a.cells);
    // Each number is used as a divisor, in the matrices below and for the direction in RunSet.
    for (int n : a.cells)
        if (n < 1) ErrorStop("The numbers of unit cells must be at least 1 (one was " + std::to_string(n) + ")");
    const bool tube = a.shape == CutShape::Tube;
    AskCutAxis(dialogue, tube, a.direction, a.width);
    // The operations act on unit-cell coordinates; the box spans N_i cells along edge i.
    for (const Matrix3& r : group.operationMatrices) {
        Matrix3 box;
        // With u_i = N_i f_i, the rotation u' = R u becomes f'_i = R_ij (N_j / N_i) f_j. For 2 4 1
        // cells and an operation x' = y the element is 4 / 2 = 2: a quarter of the box along y,
        // one cell, goes to half the box along x, also one cell.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                box(i, j) = r(i, j) * static_cast<float>(a.cells[j]) / static_cast<float>(a.cells[i]);
        a.operations.push_back(box);
    }
    return a;
}

// Called before the output file is opened, so a bad number leaves no half-written file. Empty
// columns pass, which lets tables that were not asked for go through the same check.
void StopUnlessFinite(const std::vector<std::vector<float>>& columns)
{
    for (const auto& column : columns)
        for (float v : column)
            if (!std::isfinite(v)) ErrorStop("The results are not finite numbers: nothing is written");
}

// Handles one set: the series is read and its pair counts summed, the sums are optionally
// broadened, then turned into coordination numbers, g(r), totals and transforms, and written after
// a check that all is finite. Setup, sums and occupations are local, so nothing from one set leaks
// into the next; the answers stay constant.
void RunSet(const DialogueChannels& dialogue, const Answers& a)
{
    ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
    Configuration configuration;
    CutPairSetup setup;
    setup.dr = a.dr;
    setup.shape = a.shape;
    setup.operations = a.operations;
    BoxMetric box;
    std::vector<int> usedCounts;
    // A copy, since with all types its length follows the type count of this set.
    std::vector<float> occupations = a.occupations;
    int particles = 0;
    std::vector<float> xyz;
    std::vector<std::int64_t> counts, sums;
    std::vector<double> squares;

    SeriesSteps<Configuration> steps;
    steps.read = RecordReader();
    steps.composition = RecordComposition;
    steps.announce = true;
    // Prepares everything the counting needs from the set's box and composition. It sizes and
    // zeroes the sums, so it has to run before the first configuration is counted.
    steps.first = [&](Configuration& c) {
        const std::string name(Trimmed(NameWithExtension(series.base, series.extension)));
        const int nt = c.typeCount;
        std::vector<int> types(c.moleculesOfType.begin(), c.moleculesOfType.begin() + nt);
        if (a.used.empty()) {
            setup.used.clear();
            for (int t = 1; t <= nt; ++t) setup.used.push_back(t);
            occupations.assign(static_cast<std::size_t>(nt), 1.0f);
        } else {
            setup.used = a.used;
            for (int t : setup.used)
                if (t > nt)
                    ErrorStop("Type " + std::to_string(t) + " is not a type of " + name + " (it has " +
                              std::to_string(nt) + ")");
        }
        usedCounts.clear();
        // Kept in the order of the answered types, not of the type numbers; the displacements,
        // occupations, lengths and partials all follow that order.
        for (int t : setup.used) usedCounts.push_back(types[t - 1]);
        // With all types each molecule counts once; otherwise the occupations enter the number
        // used for normalising. A single type without particles is allowed as long as the total is
        // at least 1.
        particles = a.used.empty() ? c.moleculeCount : OccupiedParticleCount(usedCounts, occupations);
        if (particles < 1) ErrorStop("The configurations hold no particles of the types used: there is nothing to normalise");
        setup.ends = TypeEnds(types);
        setup.truncated = c.truncated;
        box = SetupBox(c.box, c.truncated);
        if (!(box.volume > 0) || !std::isfinite(box.volume) || !(box.inscribedRadius > 0))
            ErrorStop("The box of " + name + " has no volume");
        setup.metric = box.metric;
        float exterior = 0;
        BoxCornerRadius(box.metric, exterior);
        WriteFormatted(kScreenUnit, "(1X,A,F8.3)", "Maximum radius of an interior sphere is ", box.inscribedRadius);
        WriteFormatted(kScreenUnit, "(1X,A,F8.3)", "Minimum radius of an exterior sphere is ", exterior);
        // Beyond the inscribed radius a sphere around a particle would stick out of the box, so
        // the range ends there whatever rmax was given.
        const float reach = std::min(box.inscribedRadius, a.rmax);
        const double bins = static_cast<double>(reach) / static_cast<double>(a.dr);
        if (!(bins <= kMaxBins))
            ErrorStop("Too many bins: at most " + std::to_string(kMaxBins) + " (rmax / r spacing is " +
                      ShortNumber(bins) + ")");
        // The incomplete last bin is dropped: a reach of 12.3 with spacing 0.5 gives 24.6, hence
        // 24 bins up to 12.0.
        setup.binCount = static_cast<int>(reach / a.dr);
        // One flat array holds the partials one after another, binCount entries each; the
        // broadening below relies on this layout.
        const std::size_t size = static_cast<std::size_t>(setup.partialCount()) * setup.binCount;
        sums.assign(size, 0);
        squares.assign(size, 0.0);
        if (a.shape != CutShape::Sphere) {
            // From the answers, with this set's own metric.
            std::array<float, 3> n;
            // Turns unit-cell units into fractions of the box edges: direction 1 1 0 in a box of 2
            // 4 1 cells becomes 0.5 0.25 0. Only the ratios matter, as the vector is scaled to
            // unit length next.
            for (int k = 0; k < 3; ++k) n[k] = a.direction[k] / static_cast<float>(a.cells[k]);
            const float norm = std::sqrt(MetricSquare(box.metric, n));
            if (!(norm > 0) || !std::isfinite(norm))
                ErrorStop("The direction has no length in the box of " + name);
            for (float& x : n) x /= norm;
            setup.direction = n;
            // The tube gets the square of its half-width, the layer the plain half-width: a width
            // of 3 gives 2.25 or 1.5. A change here must be matched in CountCutPairs.
            setup.bound = a.shape == CutShape::Tube ? (a.width / 2) * (a.width / 2) : a.width / 2;
        }
    };
    // Copies the coordinates to a flat x, y, z list per molecule, counts this configuration's
    // pairs and adds them to the running sums.
    steps.each = [&](Configuration& c) {
        xyz.resize(3 * static_cast<std::size_t>(c.moleculeCount));
        for (int m = 0; m < c.moleculeCount; ++m)
            for (int k = 0; k < 3; ++k) xyz[3 * static_cast<std::size_t>(m) + k] = c.moleculeRows(k, m);
        CountCutPairs(xyz, setup, counts);
        for (std::size_t k = 0; k < sums.size(); ++k) {
            sums[k] += counts[k];
            // Squares are summed per configuration to give the spread later: counts of 10 and 14
            // give a sum of 24 and squares of 296, so a variance of 148 - 144 = 4. The product is
            // taken in double because the square of a large count may not fit in 64 bits.
            squares[k] += static_cast<double>(counts[k]) * static_cast<double>(counts[k]);
        }
    };
    ReadSeries<Configuration>({&series, 1}, configuration, steps);

    const int nu = static_cast<int>(setup.used.size());
    const int np = setup.partialCount();
    const int bins = setup.binCount;
    const int read = series.read;
    // Copied to double because broadening turns whole counts into fractions.
    std::vector<double> s(sums.begin(), sums.end());
    if (a.displace) {
        for (int pa = 0; pa < nu; ++pa)
            for (int pc = pa; pc < nu; ++pc) {
                // PartialIndex takes types and returns partials counted from 1, hence the + 1 and
                // - 1 around this start of the partial's bins.
                const std::size_t at = static_cast<std::size_t>(PartialIndex(pa + 1, pc + 1, nu) - 1) * bins;
                // The mean squares of two independent displacements add: 0.01 and 0.02 broaden
                // their pair by 0.03, and a like pair gets twice its own value.
                const float msd = a.msd[pa] + a.msd[pc];
                BroadenHistogram(std::span<double>(s).subspan(at, bins), a.dr, msd);
                BroadenHistogram(std::span<double>(squares).subspan(at, bins), a.dr, msd);
            }
    }
    // Uses the sums after the broadening, so coordination numbers and g(r) describe the same
    // histogram.
    const PartialTable coordination = RunningCoordination(s, bins, read, usedCounts);

    const std::string output = AskFile(dialogue, "Output file [.grs] > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");

    const int operations = static_cast<int>(setup.operations.size());
    const PartialTable g = CutPairDistribution(s, bins, a.dr, box.volume, read, operations, usedCounts);
    const bool spread = series.count >= 2;
    // With several configurations the columns alternate, g then its spread for each partial, so
    // two partials give four columns; otherwise g stands alone.
    PartialTable first = g;
    if (spread) {
        const PartialTable e = CutPairSpread(s, squares, bins, a.dr, box.volume, read, operations, usedCounts);
        first.clear();
        for (int p = 0; p < np; ++p) {
            first.push_back(g[p]);
            first.push_back(e[p]);
        }
    }
    // Marks partials in which either type has no particles. They have no pairs to transform, and
    // their transforms are set to zero below.
    std::vector<bool> emptyPartial(static_cast<std::size_t>(np), false);
    for (int pa = 1; pa <= nu; ++pa)
        for (int pc = pa; pc <= nu; ++pc)
            emptyPartial[PartialIndex(pa, pc, nu) - 1] = usedCounts[pa - 1] == 0 || usedCounts[pc - 1] == 0;

    // g - 1 once, for the totals and the transforms.
    PartialTable weighted;
    std::vector<float> total;
    std::vector<float> weights;
    if (a.totals) {
        weights = OccupiedNeutronWeights(usedCounts, occupations, particles, a.lengths);
        weighted.assign(static_cast<std::size_t>(np), std::vector<float>(static_cast<std::size_t>(bins)));
        total.assign(static_cast<std::size_t>(bins), 0.0f);
        for (int b = 0; b < bins; ++b)
            for (int p = 0; p < np; ++p) {
                // For a weight of 0.3 and g = 1.5 this is 0.15. The parts are kept for their own
                // block, and their sum over the partials is G(r).
                weighted[p][b] = weights[p] * (g[p][b] - 1.0f);
                total[b] += weighted[p][b];
            }
    }
    std::vector<float> q;
    PartialTable transforms, weightedTransforms;
    std::vector<float> structureFactor;
    if (a.qMax > 0) {
        q = QValues(a.qMin, a.dQ, a.qPoints);
        transforms = SineTransforms(g, a.dr, q, particles, box.volume);
        // Has to come before the weighting, so that empty partials add nothing to S(Q).
        for (int p = 0; p < np; ++p)
            if (emptyPartial[p]) std::fill(transforms[p].begin(), transforms[p].end(), 0.0f);
        if (a.totals) {
            // The copy only gives the table its shape; every element is overwritten below.
            weightedTransforms = transforms;
            structureFactor.assign(q.size(), 0.0f);
            for (std::size_t i = 0; i < q.size(); ++i)
                for (int p = 0; p < np; ++p) {
                    weightedTransforms[p][i] = weights[p] * transforms[p][i];
                    structureFactor[i] += weightedTransforms[p][i];
                }
        }
    }
    std::vector<float> r(static_cast<std::size_t>(bins));
    // Bin b is plotted at b times the spacing, the first at dr and not at zero. Multiplying
    // instead of adding up keeps rounding errors from growing along the column.
    for (int b = 1; b <= bins; ++b) r[b - 1] = static_cast<float>(b) * a.dr;
    // Pointers spare a copy of each table; those not asked for are still empty.
    for (const PartialTable* table : std::initializer_list<const PartialTable*>{&first, &coordination, &weighted, &transforms, &weightedTransforms})
        StopUnlessFinite(*table);
    StopUnlessFinite({r, q, total, structureFactor});

    // Opened only once all results exist and are finite, so an earlier stop does not touch the
    // file.
    const int unit = OpenOutput(output, ".grs");
    PlotFileWriter writer(unit);
    writer.Title(configuration.title);
    // The blocks follow in a fixed order, with EndGroup between two blocks and none after the
    // last.
    writer.Block("r, g(r)", "PLOTS", r, first, kRowFormat);
    writer.EndGroup();
    writer.Block("r, Coordination(r)", "PLOTS", r, coordination, kRowFormat);
    if (a.totals) {
        writer.EndGroup();
        writer.Block("r, Weighted g(r)-1", "PLOTS", r, weighted, kRowFormat);
        writer.EndGroup();
        writer.Block("r, G(r)", "PLOTS", r, {total}, "");
    }
    if (a.qMax > 0) {
        writer.EndGroup();
        writer.Block("Q, A(Q)-1", "PLOTS", q, transforms, kRowFormat);
        if (a.totals) {
            writer.EndGroup();
            writer.Block("Q, Weighted A(Q)-1", "PLOTS", q, weightedTransforms, kRowFormat);
            writer.EndGroup();
            writer.Block("Q, S(Q)", "PLOTS", q, {structureFactor}, "");
        }
    }
    CloseUnit(unit);
}

// AskQuestions supplies one Answers, which RunSet then receives for each set.
void RunTubeShell() { RunSetsWithAnswers(AskQuestions, RunSet); }

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunTubeShell); }
