// MoleculePairs: partial pair distribution functions g(r) and their sine transforms for
// configurations of small molecules, every site counting as an atom type of its own and the
// pairs within one molecule left out, as one plot file.
#include "UsefulAnalyzeCfg/MoleculePairs.h"
#include "UsefulAnalyzeCfg/PairFunctions.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "config/ShortNumber.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Builds g(r) from pair counts summed over several molecular configurations, and S(Q) from g(r)
// when a positive largest Q is given. The first configuration fixes the atom types, the box, the
// number of bins and the composition that later ones must match. Each file is read into the same
// configuration object, turned into single atoms, histogrammed and added to the sums.
// Normalisation, transform and the check for finite values follow the last file, and only then is
// the plot file opened.
constexpr int kMaxAtoms = 4000;
// Atom types are sites summed over the molecule types, so two allows one molecule type with two
// sites or two types with one site each.
constexpr int kMaxAtomTypes = 2;
// The histogram grows with the box; this only keeps a mistyped spacing from exhausting memory.
constexpr int kMaxBins = 100000;
constexpr int kMaxQPoints = 100000;

// Overwrites the caller's object, so whatever is needed from an earlier configuration has to be
// copied first. Closing the unit leaves it free for the next file of the loop.
void ReadNamed(const std::string& name, MolecularConfiguration& configuration)
{
    const int unit = FreeUnit();
    if (const int status = OpenRead(unit, name, ".cfg"); status != 0)
        ErrorStop("Cannot open configuration file " + NameWithExtension(name, ".cfg"));
    ReadMolecularMember(unit, configuration);
    CloseUnit(unit);
}

// Molecule counts come first, then site counts, so one vector comparison checks both. For example,
// 100 and 50 molecules with 2 and 1 sites give 100, 50, 2, 1; another number of molecule types
// changes the length and also compares unequal.
std::vector<int> Composition(const MolecularConfiguration& c)
{
    std::vector<int> composition;
    for (int t = 0; t < c.typeCount; ++t) composition.push_back(c.moleculesOfType[t]);
    for (int t = 0; t < c.typeCount; ++t) composition.push_back(c.sitesOfType[t]);
    return composition;
}

// The numeric questions are all asked before any answer is checked, then come the input files and
// last the output name; scripted answers have to keep this order.
void RunMoleculePairs()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    float dr = 0;
    Ask(dialogue, "r spacing > ", dr);
    float qMin = 0, dQ = 0, qMax = 0;
    Ask(dialogue, "Q min, Q spacing, Qmax > ", qMin, dQ, qMax);
    int configurations = 0;
    Ask(dialogue, "No. of configs > ", configurations);
    // Written as a negated comparison so that a NaN, which fails every comparison, is refused too.
    if (!(dr > 0) || !std::isfinite(dr)) ErrorStop("The r spacing must be positive");
    if (!std::isfinite(qMin) || !std::isfinite(dQ) || !std::isfinite(qMax)) ErrorStop("The Q values must be numbers");
    int qPoints = 0;
    // A largest Q of zero or below switches the transform off; the Q spacing is then not checked
    // for being positive.
    if (qMax > 0) {
        if (!(dQ > 0)) ErrorStop("The Q spacing must be positive");
        // The limit is tested on the float because converting a value beyond the int range is
        // undefined. Anything below 100001 passes and truncates to at most 100000.
        const float points = (qMax - qMin) / dQ;
        if (!(points < static_cast<float>(kMaxQPoints) + 1.0f))
            ErrorStop("Too many Q points: at most " + std::to_string(kMaxQPoints) + " ((Qmax - Qmin) / Q spacing is " +
                      ShortNumber(points) + ")");
        // The fraction is dropped: Q from 0 to 10.2 in steps of 0.5 gives 20.4, hence 20 points. A
        // largest Q below the smallest gives no points.
        qPoints = points > 0 ? static_cast<int>(points) : 0;
    }
    if (configurations < 1)
        ErrorStop("The number of configurations must be at least 1 (it was " + std::to_string(configurations) + ")");

    MolecularConfiguration configuration;
    std::string name = AskFile(dialogue, "Input file > ");
    ReadNamed(name, configuration);
    int atomCount = 0;
    for (int t = 0; t < configuration.typeCount; ++t)
        atomCount += configuration.moleculesOfType[t] * configuration.sitesOfType[t];
    const int atomTypes = AtomTypeCount(configuration);
    if (atomCount > kMaxAtoms) ErrorStop("Too many atoms");
    if (atomTypes > kMaxAtomTypes) ErrorStop("Too many atom types");
    if (atomTypes < 1 || atomCount < 1) ErrorStop("The configuration " + NameWithExtension(name, ".cfg") + " holds no atoms");
    // Taken now because the next ReadNamed replaces the counts it is built from.
    const std::vector<int> firstComposition = Composition(configuration);
    const std::vector<int> atomsOfType = AtomsOfAtomType(configuration);

    const BoxMetric box = SetupBox(configuration.box, configuration.truncated);
    if (!(box.volume > 0) || !std::isfinite(box.volume) || !(box.inscribedRadius > 0))
        ErrorStop("The box of " + NameWithExtension(name, ".cfg") + " has no volume");
    // Tested in double before the conversion to int further down, so a tiny spacing cannot
    // overflow the bin count.
    const double bins = static_cast<double>(box.inscribedRadius) / static_cast<double>(dr);
    if (!(bins <= kMaxBins))
        ErrorStop("Too many bins: at most " + std::to_string(kMaxBins) + " (the box radius / r spacing is " +
                  ShortNumber(bins) + ")");
    Matrix3 inverse;
    FactorMatrix3(configuration.box, inverse);
    // A copy, since later reads overwrite configuration.box while the inverse above stays that of
    // the first box; the two must belong together when atoms are placed.
    const Matrix3 firstBox = configuration.box;
    const bool truncated = configuration.truncated;

    PairHistogramSetup setup;
    setup.typeCount = atomTypes;
    setup.dr = dr;
    // Only whole bins inside the inscribed radius are kept: a radius of 12.4 with a spacing of 0.5
    // gives 24 bins.
    setup.binCount = static_cast<int>(box.inscribedRadius / dr);
    setup.metric = box.metric;
    setup.truncated = truncated;
    const int partials = PartialCount(atomTypes);
    // Integer sums stay exact over the configurations; rounding starts only with the
    // normalisation.
    std::vector<std::int64_t> counts, sums(static_cast<std::size_t>(partials) * setup.binCount, 0);
    for (int k = 1; k <= configurations; ++k) {
        // The first configuration was read before the loop to size the histogram, so only later
        // passes ask for a file.
        if (k >= 2) {
            name = AskFile(dialogue, "Input file > ");
            ReadNamed(name, configuration);
            if (Composition(configuration) != firstComposition)
                ErrorStop("Configuration " + NameWithExtension(name, ".cfg") +
                          " has other molecules or sites than the first");
        }
        // The box of the first configuration serves for all.
        MoleculeAtoms atoms = PlaceMoleculeAtoms(configuration, firstBox, inverse, truncated);
        // Must precede the moves below, because count() takes the size of the type vector that is
        // about to be moved away.
        setup.atomCount = atoms.count();
        setup.atomType = std::move(atoms.type);
        setup.molecule = std::move(atoms.molecule);
        HistogramPairs(atoms.reduced, setup, counts);
        // Needs counts to hold this configuration alone, in the same layout and size as sums.
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += counts[i];
    }

    const std::string output = AskFile(dialogue, "Output file > ");
    if (Trimmed(output).empty()) ErrorStop("No output file name was given");

    const int binCount = setup.binCount;
    const PartialTable g = NormaliseMoleculePairs(sums, binCount, dr, box.volume, configurations, atomsOfType);
    std::vector<float> r(static_cast<std::size_t>(binCount));
    // Bin b stands for b times dr and is stored at b - 1, so with a spacing of 0.05 the third
    // value is 0.15.
    for (int b = 1; b <= binCount; ++b) r[b - 1] = static_cast<float>(b) * dr;
    std::vector<float> q;
    PartialTable transforms;
    if (qMax > 0) {
        q = QValues(qMin, dQ, qPoints);
        transforms = SineTransforms(g, dr, q, atomCount, box.volume);
        // A partial of a site whose molecule type is empty has no pairs and no transform.
        for (int a = 1; a <= atomTypes; ++a)
            for (int c = a; c <= atomTypes; ++c)
                if (atomsOfType[a - 1] == 0 || atomsOfType[c - 1] == 0)
                    std::fill(transforms[PartialIndex(a, c, atomTypes) - 1].begin(),
                              transforms[PartialIndex(a, c, atomTypes) - 1].end(), 0.0f);
    }
    // The cast gives both list entries the same pointer type. Without a transform the second table
    // is empty and passes.
    for (const PartialTable* table : {&g, static_cast<const PartialTable*>(&transforms)})
        for (const auto& column : *table)
            for (float v : column)
                if (!std::isfinite(v)) ErrorStop("The results are not finite numbers: nothing is written");

    const int unit = OpenOutput(output, ".grs");
    PlotFileWriter writer(unit);
    // The title is that of the last configuration read.
    writer.Title(configuration.title);
    writer.Block("r, g(r)", "PLOTS", r, g, "");
    if (qMax > 0) {
        writer.EndGroup();
        writer.Block("Q, S(Q)", "PLOTS", q, transforms, "");
    }
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunMoleculePairs); }
