// ValenceSums: bond-valence sums of the atoms of target types over their neighbours of
// chosen bonding types, per set of configurations: an overall report (.bvs) and, per set,
// the distribution of the sums as a plot file (.bvs).
#include "UsefulAnalyzeCfg/BondValence.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Upper limits on what the dialogue accepts. AskBins compares the bin count with its limit while
// it is still a float, and the first two bound the loops that read targets and bonding types.
constexpr int kMaxTargets = 50;
constexpr int kMaxBondingTypes = 50;
constexpr int kMaxBins = 1000000;

// One target type with its own cut-off and bond laws, the same for all sets of a run. The order of
// `bonds` is kept because the sums are formed in it. A bonding type entered twice is not merged:
// SumBondValences goes through its bonds once per entry, so both laws add to the valence and to
// the bond count.
struct Target {
    int type = 0;
    float cutoff = 0;
    std::vector<BondLaw> bonds;
};

// What a set adds up per target type.
struct TargetSums {
    // Only atoms whose sum fell into a bin are counted here, and only their bonds.
    int atoms = 0, bonds = 0;  // n1, n2
    // Sums over the configurations of each configuration's own mean and R.M.S., so every
    // configuration weighs the same however many atoms it counted. The squares give the spread
    // between configurations, not between atoms.
    double mean = 0, meanSquared = 0, rms = 0, rmsSquared = 0;
    // Per bin, the sum of the counts of each configuration and the sum of their squares.
    std::vector<double> bins, binsSquared;
};

// Turns a step and a range into bins centred on vmin, vmin + dv and so on. The last centre is the
// multiple of dv nearest to vmax, so it can miss vmax by up to half a step.
ValenceBins AskBins(const DialogueChannels& dialogue)
{
    float dv = 0, vmin = 0, vmax = 0;
    Ask(dialogue, "dv, vmin and vmax      > ", dv, vmin, vmax);
    // Written as a negated comparison so that a step that is not a number is refused as well.
    if (!(dv > 0) || !std::isfinite(dv) || !std::isfinite(vmin) || !std::isfinite(vmax))
        ErrorStop("The valence step dv must be positive and vmin and vmax finite");
    if (vmax < vmin) ErrorStop("vmax must not be below vmin");
    const float steps = std::round((vmax - vmin) / dv);
    // A tiny dv can make the quotient huge or infinite. The test must come before the conversion
    // to int below, which is undefined for values that do not fit.
    if (!(steps < static_cast<float>(kMaxBins)))
        ErrorStop("Too many valence bins: at most " + std::to_string(kMaxBins) + " ((vmax - vmin)/dv is " +
                  FreeFormatString(steps) + ")");
    // Both ends have a bin, hence the one more: dv = 0.1 from 0 to 2 gives 20 steps and 21 bins.
    return {dv, vmin, static_cast<int>(steps) + 1};
}

// Reads one target in the fixed order type, cut-off, number of bonding types, then three answers
// per bond; changing the order breaks existing answer files. Whether the types exist is tested
// later, when a configuration is at hand.
Target AskTarget(const DialogueChannels& dialogue)
{
    Target target;
    Ask(dialogue, "Target type            > ", target.type);
    if (target.type < 1) ErrorStop("The target type must be at least 1 (it was " + std::to_string(target.type) + ")");
    Ask(dialogue, "r cut-off              > ", target.cutoff);
    // A cut-off of 0 is accepted: no search is made then, and every target atom has the sum 0 with
    // no bonds.
    if (!(target.cutoff >= 0) || !std::isfinite(target.cutoff)) ErrorStop("The cut-off must not be negative");
    int count = 0;
    Ask(dialogue, "No. of bonding types   > ", count);
    if (count < 0 || count > kMaxBondingTypes)
        ErrorStop("The number of bonding types must be between 0 and " + std::to_string(kMaxBondingTypes) +
                  " (it was " + std::to_string(count) + ")");
    for (int k = 0; k < count; ++k) {
        BondLaw bond;
        Ask(dialogue, "Bonding type           > ", bond.type);
        if (bond.type < 1) ErrorStop("The bonding type must be at least 1 (it was " + std::to_string(bond.type) + ")");
        Ask(dialogue, "Power/exponential [1/2]> ", bond.law);
        // The prompt is shown only at the keyboard; the read takes place whatever the law.
        const char* prompt = bond.law == kPowerLaw         ? "R0 and N               > "
                             : bond.law == kExponentialLaw ? "R0 and B               > "
                                                           : "R0 and the second parameter";
        if (dialogue.manual && (bond.law == kPowerLaw || bond.law == kExponentialLaw))
            WriteQuestion(dialogue, prompt);
        if (const int status = ReadFree(dialogue.answerUnit, bond.r0, bond.parameter); status != 0)
            FailAnswer(dialogue, prompt, status);
        // BondLawProblem tests the parameters of the power and exponential laws only; for any
        // other law number it returns an empty text and the bond is accepted.
        if (const std::string problem = BondLawProblem(bond); !problem.empty())
            ErrorStop(problem + " (bonding type " + std::to_string(bond.type) + " of target type " +
                      std::to_string(target.type) + ")");
        target.bonds.push_back(bond);
    }
    return target;
}

// The trace of the exponential law: the atom and the neighbour's place, then a pause that
// waits for ENTER only at a terminal, so it never takes an answer meant for a question.
void TraceBond(int atom, int neighbour)
{
    WriteFree(kScreenUnit, atom, neighbour);
    if (::isatty(STDIN_FILENO)) {
        // The line must be on the screen before the program waits for ENTER.
        FlushUnit(kScreenUnit);
        std::string ignored;
        ReadLine(kKeyboardUnit, ignored);
    }
}

// A row of the report: the first ten type numbers after the values, the rest on lines of
// ten beneath them.
void WriteReportRow(int unit, std::string_view layout, std::string_view continuation, int n1, int n2,
                    const std::vector<double>& values, const Target& target)
{
    std::vector<int> types{target.type};
    for (const BondLaw& bond : target.bonds) types.push_back(bond.type);
    // The layouts hold ten type numbers. A target with 12 bonding types has 13 numbers: ten go on
    // the row and the loop below puts three on a continuation line.
    const std::vector<int> head(types.begin(), types.begin() + std::min<std::size_t>(10, types.size()));
    WriteFormatted(unit, layout, n1, n2, values, head);
    for (std::size_t k = 10; k < types.size(); k += 10) {
        const std::vector<int> more(types.begin() + k, types.begin() + std::min(types.size(), k + 10));
        WriteFormatted(unit, continuation, more);
    }
}

// The block of a set in the overall report, and at the head of the set file.
void WriteSetReport(int unit, const std::string& title, int read, const std::vector<Target>& targets,
                    const std::vector<TargetSums>& sums)
{
    WriteFree(unit, "TITLE");
    WriteFree(unit, title);
    // With a single configuration there is no spread to give, and the sums are the values
    // themselves, so the short table is written without dividing.
    if (read < 2) {
        WriteFormatted(unit, "(1X,A)", "     n1      n2     Valence      R.M.S. Target & bond types");
        // The continuation starts under the first type number: 2 x 8 + 2 x 12 = 40 columns precede
        // it. Changing one layout means changing the other.
        for (std::size_t t = 0; t < targets.size(); ++t)
            WriteReportRow(unit, "(2I8,2F12.6,10I4)", "(40X,10I4)", sums[t].atoms, sums[t].bonds, {sums[t].mean, sums[t].rms},
                           targets[t]);
        return;
    }
    WriteFormatted(unit, "(1X,A)",
                   "     n1      n2     Valence    dValence      R.M.S.     dR.M.S. Target & bond types");
    const double f = 1.0 / read;
    // Standard deviation over the configurations from the sum and the sum of squares. Means of 2.0
    // and 2.2 give 4.2 and 8.84, so 4.42 - 4.41 = 0.01 and a spread of 0.1. Rounding can push the
    // difference of equal values just below 0, where the root would not be a number; fabs prevents
    // that.
    auto spread = [f](double sum, double squares) {
        const double average = f * sum;
        return std::sqrt(std::fabs(f * squares - average * average));
    };
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const TargetSums& s = sums[t];
        // Atoms and bonds are averages rounded to whole numbers: 31 atoms over 3 configurations
        // print as 10. Four values make the continuation indent 2 x 8 + 4 x 12 = 64.
        WriteReportRow(unit, "(2I8,4F12.6,10I4)", "(64X,10I4)", static_cast<int>(std::lround(s.atoms * f)),
                       static_cast<int>(std::lround(s.bonds * f)),
                       {f * s.mean, spread(s.mean, s.meanSquared), f * s.rms, spread(s.rms, s.rmsSquared)},
                       targets[t]);
    }
}

// Writes the report block, then the distributions against one shared valence axis. Each target
// gives a column of mean counts, followed directly by its spread column when at least two
// configurations were read.
void WriteSetFile(int unit, const std::string& title, int read, const std::vector<Target>& targets,
                  const std::vector<TargetSums>& sums, const ValenceBins& bins)
{
    WriteSetReport(unit, title, read, targets, sums);
    std::vector<float> valence(static_cast<std::size_t>(bins.count));
    // The centre of bin b, the inverse of ValenceBin, which rounds (v - lowest)/width to the
    // nearest whole number.
    for (int b = 0; b < bins.count; ++b) valence[b] = bins.lowest + static_cast<float>(b) * bins.width;
    std::vector<std::vector<float>> columns;
    const double f = 1.0 / read;
    for (const TargetSums& s : sums) {
        std::vector<float> mean(valence.size()), spread(valence.size());
        for (std::size_t b = 0; b < valence.size(); ++b) {
            const double average = read < 2 ? s.bins[b] : f * s.bins[b];
            mean[b] = static_cast<float>(average);
            spread[b] = static_cast<float>(std::sqrt(std::fabs(f * s.binsSquared[b] - average * average)));
        }
        columns.push_back(std::move(mean));
        // The spread is left out for one configuration, in step with the shorter column label
        // chosen below.
        if (read >= 2) columns.push_back(std::move(spread));
    }
    PlotFileWriter(unit).Block(read < 2 ? "v, p(v)" : "v, p(v),ep(v)", "PLOTS", valence, columns, "(1X,80F14.6)");
}

// Brings a name to one form, so that different spellings of one file compare equal. The file need
// not exist yet; if the file system cannot resolve the path, the absolute path is tidied by text
// alone.
std::filesystem::path Resolved(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(SystemPath(name), error);
    return error ? std::filesystem::absolute(SystemPath(name)).lexically_normal() : path;
}

// Bins and targets are asked once and hold for all sets; files, temperature and set output are
// asked per set. The sequence of the questions is the sequence of the answers in an answer file.
void RunValenceSums()
{
    KeepFreedMemory();
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const ValenceBins bins = AskBins(dialogue);
    int targetCount = 0;
    Ask(dialogue, "No. of target types    > ", targetCount);
    if (targetCount < 1 || targetCount > kMaxTargets)
        ErrorStop("The number of target types must be between 1 and " + std::to_string(kMaxTargets) + " (it was " +
                  std::to_string(targetCount) + ")");
    std::vector<Target> targets;
    for (int t = 0; t < targetCount; ++t) targets.push_back(AskTarget(dialogue));

    const std::string overall = AskFile(dialogue, "Overall output file     [.bvs] > ");
    // Kept only to compare each set's output name with it.
    const std::string overallPath = NameWithExtension(overall, ".bvs");
    const int overallUnit = OpenOutput(overall, ".bvs");

    ForEachSetOfReport(dialogue, overallUnit, [&](int) {
        ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
        Configuration configuration;
        float temperature = 0;
        // Made anew for each set, so nothing carries over from the set before.
        std::vector<TargetSums> sums(targets.size());
        for (TargetSums& s : sums) {
            s.bins.assign(static_cast<std::size_t>(bins.count), 0.0);
            s.binsSquared.assign(static_cast<std::size_t>(bins.count), 0.0);
        }
        SeriesSteps<Configuration> steps;
        steps.read = RecordReader();
        steps.composition = RecordComposition;
        steps.announce = true;
        // Type numbers can be compared with the number of types only once a configuration is
        // there. The temperature is asked after that test, so its answer follows the file names.
        steps.first = [&](Configuration& c) {
            for (const Target& target : targets) {
                std::vector<int> types{target.type};
                for (const BondLaw& bond : target.bonds) types.push_back(bond.type);
                for (int type : types)
                    if (type > c.typeCount) {
                        std::string message = "Type " + std::to_string(type) + " is not in ";
                        message += Trimmed(NameWithExtension(series.base, series.extension));
                        message += ", which has " + std::to_string(c.typeCount) + " types";
                        ErrorStop(message);
                    }
            }
            Ask(dialogue, "Temperature (rel.RT)   > ", temperature);
        };
        steps.each = [&](Configuration& c) {
            // Worked out for each configuration, since the box may differ from one to the next.
            const BoxMetric box = SetupBox(c.box, c.truncated);
            const std::span<const float> positions(c.moleculeRows.values);
            // Cumulative atom counts by type, without the leading start: typeStart 0, 4, 10 gives
            // ends 4, 10, and type 2 owns atoms 4 to 9 counted from 0.
            const std::vector<int> ends(c.typeStart.begin() + 1, c.typeStart.begin() + 1 + c.typeCount);
            // The temperature does not enter the sums. Any value but 0 switches on the trace of
            // exponential bonds; an empty trace makes SumBondValences skip that work.
            const ValenceTrace trace = temperature != 0.0f ? ValenceTrace(TraceBond) : ValenceTrace();
            for (std::size_t t = 0; t < targets.size(); ++t) {
                const Target& target = targets[t];
                // Within the inscribed sphere the minimum image is the only one near enough, so
                // one distance per pair is sufficient. A cut-off of 12 in a box with an inscribed
                // radius of 10 is used as 10.
                const float radius = std::min(target.cutoff, box.inscribedRadius);
                const ValenceSumResult r = SumBondValences(positions, c.moleculeRows.rowLength, c.truncated,
                                                           box.metric, ends, target.type, radius, target.bonds, bins,
                                                           trace);
                TargetSums& s = sums[t];
                s.atoms += r.atoms;
                s.bonds += r.bonds;
                s.mean += r.mean;
                s.meanSquared += r.mean * r.mean;
                s.rms += r.rms;
                s.rmsSquared += r.rms * r.rms;
                for (int b = 0; b < bins.count; ++b) {
                    s.bins[b] += r.histogram[b];
                    // The cast comes first so that the square is formed in double.
                    s.binsSquared[b] += static_cast<double>(r.histogram[b]) * r.histogram[b];
                }
            }
        };
        ReadSeries<Configuration>({&series, 1}, configuration, steps);

        const std::string setName = AskFile(dialogue, "Set output file [.bvs] > ");
        const std::string title = configuration.title;
        // Written before the set name is looked at, so the overall report has this set even when
        // no set file is wanted.
        WriteSetReport(overallUnit, title, series.read, targets, sums);
        // A blank name leaves only this set's function; the overall unit stays open for further
        // sets.
        if (Trimmed(setName).empty()) return;
        const std::string setPath = NameWithExtension(setName, ".bvs");
        // Two units on one name would leave only the file closed last.
        if (Resolved(setPath) == Resolved(overallPath))
            ErrorStop("The set output file " + setPath + " is the overall output file: give it another name");
        // Opened only after the comparison above, so that the overall file is not opened a second
        // time.
        const int unit = OpenOutput(setName, ".bvs");
        WriteSetFile(unit, title, series.read, targets, sums, bins);
        CloseUnit(unit);
    });
    CloseUnit(overallUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunValenceSums); }
