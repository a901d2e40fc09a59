/*
 * Asks the questions shared by spin programs and turns the answers, with a configuration read
 * later, into the sites and geometry of a calculation. Answers are checked in two stages:
 * AskMagneticTable and AskCut reject what is wrong in itself, while TypeRange, MagneticSites and
 * SetupSpinGeometry reject what does not fit the files. AskCut must come before SetupSpinGeometry,
 * which divides by its cell numbers and converts its direction to box coordinates. A bad value
 * stops the run with a message instead of being passed on.
 */
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"

#include "config/Box.h"
#include "config/CutQuestions.h"
#include "config/ShortNumber.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

namespace {

// The constant these programs have always used for pi.
constexpr float kPi = 3.1415927f;

}  // namespace

void AskSpacingAndRange(const DialogueChannels& dialogue, float& dr, float& rmax)
{
    Ask(dialogue, "dr and rmax > ", dr, rmax);
    // The comparisons are negated so that an answer that is not a number fails as well.
    if (!(dr > 0) || !(rmax > 0) || !std::isfinite(dr) || !std::isfinite(rmax))
        ErrorStop("dr and rmax must be positive (the answer was " + FreeFormatString(dr, rmax) + ")");
}

// Types are checked only from below, because the files that limit them are not known here;
// MagneticSites completes the check. A repeated pair is accepted.
std::vector<MagneticEntry> AskMagneticTable(const DialogueChannels& dialogue, std::string_view countQuestion,
                                            int largest)
{
    int count = 0;
    Ask(dialogue, countQuestion, count);
    if (count < 1 || count > largest)
        ErrorStop("The number of magnetic types must be 1 to " + std::to_string(largest) + " (it was " +
                  std::to_string(count) + ")");
    std::vector<MagneticEntry> table(static_cast<std::size_t>(count));
    for (MagneticEntry& e : table) {
        Ask(dialogue, "Atom and magnetic type > ", e.atomType, e.spinType);
        if (e.atomType < 1 || e.spinType < 1)
            ErrorStop("Atom and magnetic types count from 1 (the answer was " + std::to_string(e.atomType) + " " +
                      std::to_string(e.spinType) + ")");
    }
    return table;
}

// The type must be at least 1, which callers have to ensure. With 10, 20 and 30 atoms, type 3
// gives first = 30 and count = 30.
void TypeRange(const AtomicConfiguration& c, int type, const std::string& name, const char* what, int& first,
               int& count)
{
    if (type > c.typeCount)
        ErrorStop(std::string(what) + " type " + std::to_string(type) + " is not a type of " + name + " (it has " +
                  std::to_string(c.typeCount) + ")");
    first = 0;
    for (int t = 0; t < type - 1; ++t) first += c.atomsOfType[t];
    count = c.atomsOfType[type - 1];
}

// Later questions depend on earlier answers, and whatever is not asked keeps its initial value in
// the result.
CutAnswers AskCut(const DialogueChannels& dialogue, bool realCells)
{
    CutAnswers a;
    const char shape = AskLetter(dialogue, "Tube,layer or spherical [T/L/S) > ", "TLS");
    a.cut = shape == 'T' || shape == 't' ? SpinCut::Tube : shape == 'L' || shape == 'l' ? SpinCut::Layer : SpinCut::Sphere;
    const char use = AskLetter(dialogue, "Use a propagation vector [T/F] > ", "TF");
    a.propagation = use == 'T' || use == 't';
    if (a.propagation) {
        Ask(dialogue, "Propagation vector [UC units] > ", a.vector);
        for (float k : a.vector)
            if (!std::isfinite(k)) ErrorStop("The propagation vector must be finite");
    }
    const bool cut = a.cut != SpinCut::Sphere;
    // The cell numbers serve both the phase and the conversion of a cut direction, so a sphere
    // without a propagation vector does not need them.
    if (a.propagation || cut) {
        constexpr const char* question = "No. of unit cells along each edge > ";
        // With realCells the numbers are read as floats and may be fractional; otherwise whole
        // numbers are read and converted.
        if (realCells) {
            Ask(dialogue, question, a.cells);
        } else {
            std::array<int, 3> cells{};
            Ask(dialogue, question, cells);
            for (int k = 0; k < 3; ++k) a.cells[k] = static_cast<float>(cells[k]);
        }
        // Zero must be refused because the numbers are divisors, both for the operations below and
        // for the direction in SetupSpinGeometry.
        for (float n : a.cells)
            if (!(n > 0) || !std::isfinite(n))
                ErrorStop("The numbers of unit cells must be positive (one was " + ShortNumber(n) + ")");
    }
    if (!cut) return a;
    const bool tube = a.cut == SpinCut::Tube;
    AskCutAxis(dialogue, tube, a.direction, a.width);
    const std::string symmetrize = AskText(dialogue, "Symmetrize [T/F] > ", 1);
    // Any answer other than T leaves the list of operations empty.
    if (symmetrize == "T" || symmetrize == "t") {
        int number = 0, setting = 0;
        Ask(dialogue, "Space group and setting > ", number, setting);
        SpaceGroup group;
        if (ReadSpaceGroup(number, setting, group) != 0 || group.operationCount() < 1)
            ErrorStop("Space group " + std::to_string(number) + " setting " + std::to_string(setting) +
                      " is not in the space-group table " + SpaceGroupTablePath());
        // The operations act on unit-cell coordinates; the box spans n_i cells along edge i.
        for (const Matrix3& r : group.operationMatrices) {
            Matrix3 box;
            // A box coordinate times n_j is a unit-cell coordinate up to a common factor, so the
            // matrix is scaled by n_j going in and by 1 / n_i coming out. With 4 and 2 cells on
            // the first two edges, an element of 1 in row 0, column 1 becomes 2 / 4 = 0.5.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) box(i, j) = r(i, j) * a.cells[j] / a.cells[i];
            a.operations.push_back(box);
        }
    }
    return a;
}

// The atoms are asked first, because the spin series is asked as their companion, but the spins
// are returned first. MagneticSites relies on that order for the file names in its messages.
std::array<ConfigurationSeries, 2> AskSpinSeries(const DialogueChannels& dialogue)
{
    ConfigurationSeries atoms = AskSeries(dialogue, "Atom configuration file(s) [.cfg*] > ", "cfg");
    ConfigurationSeries spins = AskCompanionSeries(dialogue, "Spin configuration file(s) [.scfg*] > ", atoms, "scfg");
    if (atoms.count > 99)
        ErrorStop("The number of configurations must be 1 to 99 (it was " + std::to_string(atoms.count) + ")");
    return {spins, atoms};
}

// Collects positions and spins for all entries of the table, one entry after another, as parallel
// arrays; entry holds the table index of each site, from 0. An atom type named in two entries
// contributes its atoms twice. entryAtoms is cleared and refilled with the number of atoms per
// entry.
SpinSites MagneticSites(const SpinMember& member, const std::vector<MagneticEntry>& table,
                        const std::array<ConfigurationSeries, 2>& series, std::vector<int>& entryAtoms)
{
    const std::string spinName(Trimmed(NameWithExtension(series[0].base, series[0].extension)));
    const std::string atomName(Trimmed(NameWithExtension(series[1].base, series[1].extension)));
    const std::vector<int> atomEnds = TypeEnds({member.atoms.atomsOfType.data(), static_cast<std::size_t>(member.atoms.typeCount)});
    const std::vector<int> spinEnds = TypeEnds({member.spins.atomsOfType.data(), static_cast<std::size_t>(member.spins.typeCount)});
    SpinSites sites;
    sites.entryCount = static_cast<int>(table.size());
    entryAtoms.clear();
    for (std::size_t a = 0; a < table.size(); ++a) {
        const MagneticEntry& e = table[a];
        if (e.atomType > member.atoms.typeCount)
            ErrorStop("Atom type " + std::to_string(e.atomType) + " is not a type of " + atomName + " (it has " +
                      std::to_string(member.atoms.typeCount) + ")");
        if (e.spinType > member.spins.typeCount)
            ErrorStop("Magnetic type " + std::to_string(e.spinType) + " is not a type of " + spinName + " (it has " +
                      std::to_string(member.spins.typeCount) + ")");
        // The ends are running totals: with 10 and 20 atoms they are 10 and 30, so type 2 starts
        // at row 10 and has 20 atoms. Type 1 has no predecessor and starts at 0.
        const int atomFirst = e.atomType == 1 ? 0 : atomEnds[e.atomType - 2];
        const int atoms = atomEnds[e.atomType - 1] - atomFirst;
        const int spinFirst = e.spinType == 1 ? 0 : spinEnds[e.spinType - 2];
        const int spins = spinEnds[e.spinType - 1] - spinFirst;
        if (spins < atoms)
            ErrorStop("Magnetic type " + std::to_string(e.spinType) + " of " + spinName + " has " +
                      std::to_string(spins) + " spins, fewer than the " + std::to_string(atoms) + " atoms of type " +
                      std::to_string(e.atomType) + " of " + atomName);
        entryAtoms.push_back(atoms);
        // Atom m is paired with spin m of its magnetic type. The loop stops at the number of
        // atoms, so surplus spins are ignored.
        for (int m = 0; m < atoms; ++m) {
            const float* x = &member.atoms.coordinates[3 * static_cast<std::size_t>(atomFirst + m)];
            const float* s = &member.spins.coordinates[3 * static_cast<std::size_t>(spinFirst + m)];
            sites.xyz.insert(sites.xyz.end(), x, x + 3);
            sites.spins.insert(sites.spins.end(), s, s + 3);
            sites.entry.push_back(static_cast<int>(a));
        }
    }
    return sites;
}

// Besides the returned geometry it sets volume and may lower rmax, so the caller must use rmax as
// it stands after the call. dr must be positive.
SpinGeometry SetupSpinGeometry(const SpinMember& member, const CutAnswers& cut, float dr, float& rmax, int maxBins,
                               bool snapPhase, const std::string& name, float& volume)
{
    SpinGeometry g;
    const BoxMetric box = SetupBox(member.atoms.box, member.atoms.truncated);
    if (!(box.volume > 0) || !std::isfinite(box.volume) || !(box.inscribedRadius > 0))
        ErrorStop("The box of " + name + " has no volume");
    volume = box.volume;
    g.metric = box.metric;
    g.truncated = member.atoms.truncated;
    float exterior = 0;
    BoxCornerRadius(box.metric, exterior);
    WriteFormatted(kScreenUnit, "(1X,A,F8.3)", "Maximum radius of an interior sphere is ", box.inscribedRadius);
    WriteFormatted(kScreenUnit, "(1X,A,F8.3)", "Minimum radius of an exterior sphere is ", exterior);
    g.cut = cut.cut;
    g.dr = dr;
    float limit = box.inscribedRadius;
    if (cut.cut != SpinCut::Sphere) {
        std::array<float, 3> u;
        // The direction is given in unit cells; dividing by the cell numbers expresses it in box
        // coordinates. The metric then gives its real length, and dividing by that makes it a unit
        // vector in space.
        for (int k = 0; k < 3; ++k) u[k] = cut.direction[k] / cut.cells[k];
        const float norm = std::sqrt(MetricSquare(box.metric, u));
        if (!(norm > 0) || !std::isfinite(norm)) ErrorStop("The direction has no length in the box of " + name);
        for (float& x : u) x /= norm;
        g.direction = u;
        // Half the width, squared, so it is comparable with squared distances: a width of 3 gives
        // 2.25.
        g.width = (cut.width / 2) * (cut.width / 2);
        g.operations = cut.operations;
        limit = exterior;
    }
    // A sphere is limited to the largest one inside the box, while a tube or layer may reach as
    // far as the corners.
    rmax = std::min(rmax, limit);
    const double bins = static_cast<double>(rmax) / static_cast<double>(dr);
    // The ratio is tested as a double before any conversion, since a tiny dr could give a number
    // too large for an int. With maxBins = 1000 a ratio of 1000.4 still passes and gives 1000
    // bins, while 1001 brings the warning.
    if (!(bins < maxBins + 1.0)) {
        WriteLine(kScreenUnit, "");
        WriteFormatted(kScreenUnit, "(1X,2A)", "WARNING: r array is too small; ", "the number of r points has been reduced");
        WriteLine(kScreenUnit, "");
        g.binCount = maxBins;
    } else {
        g.binCount = static_cast<int>(rmax / dr);
    }
    g.propagation = cut.propagation;
    // The phase per edge is pi n k, formed in single precision.
    for (int k = 0; k < 3; ++k) g.phase[k] = kPi * cut.cells[k] * cut.vector[k];
    g.snapPhase = snapPhase;
    return g;
}

void ReportPhaseFactors(const std::vector<double>& factors)
{
    for (double f : factors) WriteFree(kScreenUnit, "Warning: Propfactor = ", static_cast<float>(f));
}

// Stops at the first component outside the range. It is meant to run before the spins are summed,
// as RunSet of SublatticeMoments does.
void RequireSpinsWithinRange(const AtomicConfiguration& spins, const std::string& name)
{
    // Looks at no more values than are stored and no more than the atom count covers; a negative
    // count is taken as 0.
    const std::size_t values = std::min(spins.coordinates.size(), 3 * static_cast<std::size_t>(std::max(spins.atomCount, 0)));
    for (std::size_t k = 0; k < values; ++k) {
        const double v = spins.coordinates[k];
        // Written as a test for passing, so a component that is not a number fails it and is
        // reported. Value 7 belongs to spin 7 / 3 + 1 = 3.
        if (std::fabs(v) <= kLargestSpinComponent) continue;
        ErrorStop("Spin " + std::to_string(k / 3 + 1) + " of " + name + " has the component " + ShortNumber(v) +
                  "; a spin component must lie between -1e9 and 1e9");
    }
}
