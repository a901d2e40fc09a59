// PairStats: partial pair distribution functions g(r) of a series of atomic configurations,
// the neutron-weighted totals and their transforms to reciprocal space, as one plot file.
#include "UsefulAnalyzeCfg/ConfigurationSeries.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "UsefulAnalyzeCfg/PairStatistics.h"
#include "UsefulAnalyzeCfg/PlotFile.h"
#include "config/Box.h"
#include "config/ScatteringTables.h"
#include "config/WordParser.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cstdint>

namespace {

constexpr int kMaxTypes = 20;
constexpr int kMaxBins = 4000;

// The scattering lengths, in 10^-12 cm, of the types named on one answer line: numbers are
// lengths in fm, words are symbols of the neutron table.
std::vector<float> AskScatteringLengths(const DialogueChannels& dialogue)
{
    int wanted = 0;
    Ask(dialogue, "No. of types > ", wanted);
    std::string line = FixedText(AskText(dialogue, "Symbols or scattering lengths > ", 80), 80);
    std::vector<float> lengths(kMaxTypes, 0.0f);
    for (int t = 0; t < wanted; ++t) {
        int integerValue = 0, kind = 0;
        float realValue = 0;
        std::string word(20, ' ');
        ReadToken(line, integerValue, realValue, FixedField{word, 20}, kind);
        if (kind == -1) ErrorStop("Too few symbols/scattering lengths were given");
        float femtometres = realValue;
        if (kind == 0) {
            int z = 0, status = 0;
            float first = 0, third = 0, fourth = 0;
            LookupNeutronTable(z, word, first, femtometres, third, fourth, status);
            if (status != 0) ErrorStop("Symbol not found: " + std::string(Trimmed(word)));
        }
        if (t < kMaxTypes) lengths[t] = femtometres * 0.1f;
    }
    WriteFree(kScreenUnit, "Scattering lengths:");
    for (int t = 0; t < wanted && t < kMaxTypes; ++t) WriteFree(kScreenUnit, lengths[t]);
    WriteFree(kScreenUnit);
    return lengths;
}

std::vector<int> TypeCounts(const AtomicConfiguration& c)
{
    return std::vector<int>(c.atomsOfType.begin(), c.atomsOfType.begin() + c.typeCount);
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
    if (qMax > 0 && !(dQ > 0)) ErrorStop("The Q spacing must be positive");
    std::vector<float> lengths(kMaxTypes, 0.0f);
    if (totals) lengths = AskScatteringLengths(dialogue);

    ConfigurationSeries series = AskSeries(dialogue, "Input file(s) [.cfg*] > ");
    AtomicConfiguration configuration;
    PairHistogramSetup setup;
    BoxMetric box;
    std::vector<int> firstTypes;
    std::vector<std::int64_t> counts, sums;
    for (int index = 1; index <= series.count; ++index) {
        const int unit = OpenSeriesMember(series, index);
        if (unit < 0) break;
        ReadAtomicMember(unit, configuration);
        CloseUnit(unit);
        series.read = index;
        if (index == 1) {
            firstTypes = TypeCounts(configuration);
            box = SetupBox(configuration.box, configuration.truncated);
            setup.atomCount = configuration.atomCount;
            setup.typeCount = configuration.typeCount;
            setup.ends.assign(firstTypes.size(), 0);
            for (std::size_t t = 0; t < firstTypes.size(); ++t)
                setup.ends[t] = firstTypes[t] + (t ? setup.ends[t - 1] : 0);
            setup.dr = dr;
            const float reach = std::min(box.inscribedRadius, rmax);
            const double bins = static_cast<double>(reach) / static_cast<double>(dr);
            if (bins > kMaxBins)
                ErrorStop("Too many bins: at most " + std::to_string(kMaxBins) + " (rmax / r spacing is " +
                          std::to_string(static_cast<long long>(bins)) + ")");
            setup.binCount = static_cast<int>(reach / dr);
            setup.metric = box.metric;
            setup.truncated = configuration.truncated;
            sums.assign(static_cast<std::size_t>(PartialCount(setup.typeCount)) * setup.binCount, 0);
        } else if (TypeCounts(configuration) != firstTypes) {
            ErrorStop("Configuration " + std::string(Trimmed(NameWithExtension(series.base, series.extension))) +
                      " has other atom types or counts than the first of the series");
        }
        HistogramPairs(configuration.coordinates, setup, counts);
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += counts[k];
    }

    const std::string output = AskFile(dialogue, "Output file [.grs] > ");
    if (!dialogue.manual) CloseUnit(dialogue.answerUnit);

    const std::vector<int> types = TypeCounts(configuration);
    const int nt = configuration.typeCount;
    const int np = PartialCount(nt);
    const int bins = setup.binCount;
    PartialTable g = NormalisePairCounts(sums, bins, dr, box.volume, series.read, types);
    std::vector<bool> emptyPartial(static_cast<std::size_t>(np), false);
    for (int a = 1; a <= nt; ++a)
        for (int b = a; b <= nt; ++b)
            emptyPartial[PartialIndex(a, b, nt) - 1] = types[a - 1] == 0 || types[b - 1] == 0;
    for (int t = 0; t < nt; ++t)
        if (types[t] == 0)
            WriteFree(kScreenUnit, "Type " + std::to_string(t + 1) + " has no atoms: its partials are written as 0");

    TotalFunctions total;
    if (totals) {
        std::vector<float> b(lengths.begin(), lengths.begin() + std::min(nt, kMaxTypes));
        b.resize(static_cast<std::size_t>(nt), 0.0f);
        total = TotalsFromPartials(g, dr, box.volume, types, b);
        if (total.meanScatteringLength == 0.0f)
            ErrorStop("The mean scattering length is 0: the totals cannot be normalised");
    }
    std::vector<float> q;
    PartialTable transforms;
    std::vector<float> weights;
    if (qMax > 0) {
        q = QValues(qMin, dQ, qMax);
        transforms = SineTransforms(g, dr, q, configuration.atomCount, box.volume);
        for (int p = 0; p < np; ++p)
            if (emptyPartial[p]) std::fill(transforms[p].begin(), transforms[p].end(), 0.0f);
    }

    const int unit = FreeUnit();
    if (OpenWrite(unit, output, ".grs") != 0) ErrorStop("Cannot open output file " + NameWithExtension(output, ".grs"));
    PlotFileWriter writer(unit);
    writer.Title(configuration.title);
    std::vector<float> r(static_cast<std::size_t>(bins));
    for (int bin = 1; bin <= bins; ++bin) r[bin - 1] = static_cast<float>(bin) * dr;
    writer.Block("r, g(r)", "PLOTS", r, g, "(1X,40G14.6)");
    if (totals) {
        writer.EndGroup();
        writer.Block("r, G(r),rho(r),T(r)", "PLOTS", r, {total.G, total.rho, total.T}, "(1X,40G14.6)");
    }
    if (qMax > 0) {
        writer.EndGroup();
        writer.Block("Q, A(Q)-1", "PLOTS", q, transforms, "(1X,40G14.6)");
        if (totals) {
            weights = NeutronWeights(types, std::vector<float>(lengths.begin(), lengths.begin() + nt));
            const float meanSquared = total.meanScatteringLength * total.meanScatteringLength;
            std::vector<float> f(q.size()), normalised(q.size());
            for (std::size_t i = 0; i < q.size(); ++i) {
                float sum = 0;
                for (int p = 0; p < np; ++p) sum += weights[p] * transforms[p][i];
                f[i] = sum;
                normalised[i] = 1.0f + sum / meanSquared;
            }
            writer.EndGroup();
            writer.Block("Q, Skzq(Q), Sfz(Q)", "PLOTS", q, {f, normalised}, "");
        }
    }
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunPairStats); }
