// SiteSpread: how the atoms of configurations spread about the crystallographic sites of a
// space group. Each configuration is folded into one unit cell, its atoms are assigned to
// the equivalent positions of each site, and the displacements of all symmetry images give
// the mean-square-displacement matrices, histograms and an anisotropic Gaussian fit; per
// set the sites are averaged and the distances between them listed.
#include "UsefulAnalyzeCfg/SiteSpreadSites.h"
#include "config/AtomicCapacity.h"
#include "config/Box.h"
#include "config/ConfigurationSeries.h"
#include "config/MeanSpread.h"
#include "config/ShortNumber.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// AskQuestions collects one set of answers that holds for the whole run; RunSiteSpread then works
// through sets of configurations. In each configuration it folds the atoms into one cell and, site
// by site, assigns atoms, refines the position, gathers the displacements of the symmetry images
// and, if wanted, fits them in FitSite. The per-site results collect in `values` and are averaged
// once the series has been read, followed by the pair distances. Three units of length meet here:
// half-cell (reduced) units, cell fractions and Cartesian lengths, and the factors 2, 4 and 8
// convert between them. Sites share a lattice offset within a configuration and the parameter ties
// across the run, so their order matters.
constexpr int kMaxBins = 100;  // nb^3 fit points
constexpr const char* kProgress = "(1X,2I3,F14.6,E11.4,3F11.5,/,10X,6F11.4)";
constexpr const char* kErrors = "(1X,21X,E11.4,3F11.5,/,10X,6F11.4)";
constexpr const char* kMatrixRow = "(4X,3F13.9)";
constexpr const char* kEigenRow = "(4X,F13.9,2X,3F13.9)";

// One site as answered. `flag` goes to SetTies, and `position` is the unrefined starting point
// from which each configuration begins anew.
struct Site {
    int type = 0, flag = 0;
    float maxDisplacement = 0;
    int wyckoff = 0;  // from 1
    Vector3 position{};
};

// Constant after AskQuestions returns; AveragedSite later points into `group`, so this object must
// outlive the averaging.
struct Answers {
    SpaceGroup group;
    CellMapping mapping;
    bool fitOffset = true, fits = true, check = false, histograms = false, pairs = true;
    // A single value serves the whole run: the answer given for a later site replaces the earlier
    // one.
    int bins = 0;
    std::vector<Site> sites;
    // One limit per pair of sites, in the order (1,1), (1,2) .. (ns,ns); stays empty when no pair
    // distances are wanted.
    std::vector<float> largest;
    float minimumSeparation = 0;
};

// The values of a site in one configuration that enter the set's averages.
struct SiteValues {
    double fitted = 0, total = 0;
    Vector3 position{};
};

// The order of the questions is the order in which answers are consumed, and some are asked only
// after certain earlier answers, so moving or adding one changes what an existing list of answers
// means. Bad values end the program here, before an output is opened.
Answers AskQuestions(const DialogueChannels& dialogue)
{
    Answers a;
    int number = 0, setting = 0;
    Ask(dialogue, "Space group and setting > ", number, setting);
    if (ReadSpaceGroup(number, setting, a.group) != 0 || a.group.operationCount() < 1 || a.group.centringCount() < 1)
        ErrorStop("Space group " + std::to_string(number) + " setting " + std::to_string(setting) +
                  " is not in the space-group table " + SpaceGroupTablePath());
    Ask(dialogue, "isym and no. of cells in each direction > ", a.mapping.isym, a.mapping.cells);
    for (int n : a.mapping.cells)
        if (n < 1) ErrorStop("The numbers of cells must be at least 1 (one was " + std::to_string(n) + ")");
    if (a.mapping.isym < 1) {
        std::array<float, 9> m{};
        float denominator = 0;
        Ask(dialogue, "UC to IC matrix and denominator > ", m, denominator);
        Ask(dialogue, "IC origin offset (UC units) > ", a.mapping.origin);
        Matrix3 matrix;
        matrix.values = m;  // column by column
        // The denominator is tested first, so SetMapping never divides by zero. NaN passes the `!=
        // 0` test and is caught by isfinite.
        if (!(denominator != 0) || !std::isfinite(denominator) || !SetMapping(a.mapping, matrix, denominator))
            ErrorStop("The UC to IC matrix and denominator do not give a regular mapping");
    } else {
        // Cutting along the box edges is a diagonal mapping: cells 4, 4, 2 put 4, 4, 2 on the
        // diagonal of K. SetMapping is not called, so inverseK is not computed on this path.
        for (int j = 0; j < 3; ++j) a.mapping.K(j, j) = static_cast<float>(a.mapping.cells[j]);
    }
    a.fitOffset = AskLogicalOrDefault(dialogue, "Fit lattice offset ?", true, "[T]/F");
    a.fits = AskLogicalOrDefault(dialogue, "Do Gaussian fits ?", true, "[T]/F");
    if (a.fits) a.check = AskLogicalOrDefault(dialogue, "Check iterations ?", false, "T/[F]");
    a.histograms = AskLogicalOrDefault(dialogue, "Output histogram(s) ?", false, "T/[F]");
    int ns = 0;
    Ask(dialogue, "No. of sites > ", ns);
    if (ns < 1) ErrorStop("The number of sites must be at least 1 (it was " + std::to_string(ns) + ")");
    for (int s = 0; s < ns; ++s) {
        Site site;
        Ask(dialogue, "Type of atom and sym flag > ", site.type, site.flag);
        if (site.type < 1) ErrorStop("Atom types count from 1 (one was " + std::to_string(site.type) + ")");
        Ask(dialogue, "Maximum displacement and no. of bins > ", site.maxDisplacement, a.bins);
        // Written as !(x > 0) so that NaN is refused too; the displacement later divides the
        // histograms into bins, which needs a positive radius.
        if (!(site.maxDisplacement > 0) || !std::isfinite(site.maxDisplacement))
            ErrorStop("The maximum displacement must be positive (it was " + ShortNumber(site.maxDisplacement) +
                      ")");
        if (a.bins < 1 || a.bins > kMaxBins)
            ErrorStop("The number of bins must be 1 to " + std::to_string(kMaxBins) + " (it was " +
                      std::to_string(a.bins) + ")");
        const std::string label = AskText(dialogue, "Enter site and unit cell coordinates > ");
        ParseWyckoffSite(label, a.group, site.wyckoff, site.position);
        a.sites.push_back(site);
    }
    a.pairs = AskLogicalOrDefault(dialogue, "Calculate g(r) ?", true, "[T]/F");
    if (a.pairs) {
        // Unordered pairs including a site with itself: 3 sites need 3 * 4 / 2 = 6 distances. The
        // cast comes first so that the product is formed in size_t.
        a.largest.assign(static_cast<std::size_t>(ns) * (ns + 1) / 2, 0.0f);
        Ask(dialogue, "Max. pair distance of all partials  > ", a.largest);
        // Zero is accepted here, unlike for the maximum displacement; negative values, NaN and
        // infinity are not.
        for (float r : a.largest)
            if (!(r >= 0) || !std::isfinite(r))
                ErrorStop("The pair distances must be finite and not negative (one was " + ShortNumber(r) + ")");
        Ask(dialogue, "Min. separation  > ", a.minimumSeparation);
        if (!(a.minimumSeparation >= 0) || !std::isfinite(a.minimumSeparation))
            ErrorStop("The minimum separation must be finite and not negative");
    }
    return a;
}

// Opens an output and writes its heading.
int StartOutput(const std::string& name)
{
    const int unit = OpenOutput(name, "");
    WriteFree(unit, "Results from SiteSpread");
    WriteFree(unit, "TITLE");
    return unit;
}

// Each line holds one column of m. The matrices written here are symmetric, so it reads equally as
// a row.
void WriteMatrix(int unit, const std::string& heading, const Matrix3& m)
{
    WriteFormatted(unit, "(4X,A)", heading);
    for (int j = 0; j < 3; ++j) WriteFormatted(unit, kMatrixRow, m(0, j), m(1, j), m(2, j));
}

// Writes the principal axes of a symmetric matrix and returns the mean eigenvalue.
float WriteEigen(int unit, const std::string& heading, const Matrix3& matrix)
{
    Matrix3 a = matrix, v;
    Vector3 d{};
    int rotations = 0;
    if (!Jacobi(a, d, v, rotations)) WriteFree(kScreenUnit, "Too many iterations in Jacobi");
    SortEigen(d, v);
    WriteFormatted(unit, "(4X,A)", heading);
    for (int j = 0; j < 3; ++j) WriteFormatted(unit, kEigenRow, d[j], v(0, j), v(1, j), v(2, j));
    return (d[0] + d[1] + d[2]) / 3.0f;
}

void WriteProgress(int type, int iteration, float chisq, const std::array<float, 10>& a)
{
    WriteFormatted(kScreenUnit, kProgress, type, iteration, chisq, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                   a[9]);
}

// "Continue iterations ?" on the screen, answered from the keyboard: a blank line goes on;
// at the end of the answers the default holds and the fit goes on by its own test.
bool AskContinue(DisplacementFitControl& control)
{
    while (true) {
        WriteText(kScreenUnit, " Continue iterations ?          [T]/F > ");
        std::string line;
        // A failed read means that no more answers will come. Checking is switched off in the
        // shared control so that later iterations do not ask again.
        if (ReadLine(kKeyboardUnit, line) != 0) {
            WriteLine(kScreenUnit, "");
            control.checkIterations = false;
            return true;
        }
        if (Trimmed(line).empty()) return true;
        bool value = true;
        // Text that is not a logical value leaves the loop running, so the question is repeated
        // after the message.
        if (ReadFreeFromString(line, value) == 0) return value;
        WriteFree(kScreenUnit, "Answer T or F (" + TextForMessage(Trimmed(line)) + " cannot be read)");
    }
}

// What the report needs from a fit. An object left as constructed stands for "no fit" and is
// written with 0 iterations and chi^2 0.
struct SiteFit {
    int iterations = 0;
    float chisq = 0;
    bool fitted = false;
    Matrix3 beta, cartesian;
};

// Fits the Gaussian to the cube histogram of one site and converts its matrix to displacement
// matrices. Failures do not stop the program: a message goes to the screen and the caller carries
// on with what `result` holds.
SiteFit FitSite(const Answers& answers, const Site& site, ParameterTies& ties, const Displacements& images,
                const Matrix3& box, const Matrix3& halfInverse, float volume, int siteNumber)
{
    SiteFit result;
    const WyckoffPosition& w = answers.group.wyckoffPositions[site.wyckoff - 1];
    // Must precede StartingParameters, which spreads its values over the ties. Flags other than 0
    // and 1 leave the matrix ties of the preceding site in force, which is why `ties` belongs to
    // the caller.
    SetTies(ties, site.flag, answers.group, w);
    DisplacementFit fit;
    // The image count is tested first, because without images there is no mean matrix to invert.
    // On success StartingParameters has filled fit.a.
    if (images.inside < 1 ||
        !StartingParameters(ties, images.s, images.inCube, site.maxDisplacement, answers.bins, volume, fit.a)) {
        WriteFree(kScreenUnit, "Site " + std::to_string(siteNumber) +
                                   ": the displacements span no volume (singular matrix); no Gaussian fit");
        return result;
    }
    WriteLine(kScreenUnit, "");
    WriteFree(kScreenUnit, " Type Iter    Chisq      Parameters");
    WriteProgress(site.type, 0, 0.0f, fit.a);
    DisplacementFitControl control;
    control.checkIterations = answers.check;
    // Holds `control` by reference, so that AskContinue switches off checking in the same object
    // the fit is using. A copy would keep asking after the answers have ended.
    control.askContinue = [&control] { return AskContinue(control); };
    control.progress = [&](int iteration, float chisq, const std::array<float, 10>& a) {
        WriteProgress(site.type, iteration, chisq, a);
    };
    // One point per cube cell, in the same order as images.cube; the fit pairs the two by index,
    // so both must use the same number of bins.
    const std::vector<float> positions = CubePositions(halfInverse, answers.bins, site.maxDisplacement);
    FitDisplacements(positions, images.cube, ties, control, fit);
    const std::string which = "Site " + std::to_string(siteNumber) + ": ";
    // These endings still leave usable parameters in fit.a, so they produce a message and the
    // evaluation goes on below.
    switch (fit.end) {
    case DisplacementFitEnd::Singular:
        WriteFree(kScreenUnit, which + "the fit met a singular matrix and ends with the values reached");
        break;
    case DisplacementFitEnd::IterationLimit:
        WriteFree(kScreenUnit, which + "the fit did not converge in " + std::to_string(control.iterationLimit) +
                                   " iterations; the values reached are used");
        break;
    case DisplacementFitEnd::RejectedLimit:
        WriteFree(kScreenUnit, which + "the fit made no progress in " + std::to_string(control.rejectedLimit) +
                                   " steps; the values reached are used");
        break;
    default: break;
    }
    WriteLine(kScreenUnit, "");
    WriteFree(kScreenUnit, " Fitted parameters");
    WriteProgress(site.type, fit.iterations, fit.chisq, fit.a);
    const auto& e = fit.errors;
    WriteFormatted(kScreenUnit, kErrors, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9]);
    // fit.a holds the amplitude, three centre coordinates and then the elements 11, 22, 33, 12,
    // 13, 23 of M. In exp(-d^T M d / 2) M is the inverse of the mean-square matrix, so inverting
    // it gives the displacements themselves.
    Matrix3 m;
    m(0, 0) = fit.a[4];
    m(1, 1) = fit.a[5];
    m(2, 2) = fit.a[6];
    m(0, 1) = m(1, 0) = fit.a[7];
    m(0, 2) = m(2, 0) = fit.a[8];
    m(1, 2) = m(2, 1) = fit.a[9];
    Matrix3 sfit;
    float determinant = 0;
    InvertMatrix3(m, sfit, determinant);
    // Stored before the singularity test, so that the report shows how far the fit got even when
    // its matrix cannot be used.
    result.iterations = fit.iterations;
    result.chisq = fit.chisq;
    if (!(determinant != 0) || !std::isfinite(determinant)) {
        WriteFree(kScreenUnit, which + "the fitted matrix is singular; the fitted values are 0");
        return result;
    }
    result.fitted = true;
    // sfit is in cell units while the columns of the box are half-edges, hence 4. With a half-edge
    // of 5 and s = 0.0004 this gives 25 * 0.0004 * 4 = 0.04, the square of 0.02 times the full
    // edge of 10.
    result.cartesian = Congruent(box, sfit, 4.0f);
    result.beta = BetaMatrix(sfit, 1.0f);
    return result;
}

// Questions come first, then per set the output names and the series. The set's averages can be
// formed only after ReadSeries has returned, because `each` fills `values` one configuration at a
// time.
void RunSiteSpread()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const Answers answers = AskQuestions(dialogue);
    const SpaceGroup& group = answers.group;
    const int ns = static_cast<int>(answers.sites.size());
    const int sets = AskSetCount(dialogue);
    // -1 marks an output that was not opened; the same convention holds for `plot`.
    int general = -1;
    if (sets >= 2) general = StartOutput(NameWithExtension(AskFile(dialogue, "General output file [.dit] > "), ".dit"));
    ParameterTies ties;  // kept from site to site

    for (int set = 1; set <= sets; ++set) {
        const std::string base = AskFile(dialogue, "Set output file [.dis] > ");
        const int out = StartOutput(OutputName(base, ".dis"));
        const int plot = answers.histograms ? StartOutput(OutputName(base, ".dpl")) : -1;
        // With several sets the averages go to the shared general file; a single set puts them at
        // the end of its own output.
        const int summary = sets >= 2 ? general : out;
        ConfigurationSeries series = AskSeries(dialogue, "Input configuration file(s) [.cfg*] > ");
        // Per site, one entry for each configuration in which atoms were found, so the lists can
        // differ in length.
        std::vector<std::vector<SiteValues>> values(static_cast<std::size_t>(ns));
        Matrix3 lastCell;
        AtomicConfiguration configuration;
        SeriesSteps<AtomicConfiguration> steps;
        steps.read = AtomicReader(kAtomicCapacity, 20);
        steps.announce = true;
        // Captures the set's variables by reference, so it must run before this pass of the loop
        // ends.
        steps.each = [&](AtomicConfiguration& c) {
            const std::string title(Trimmed(c.title));
            WriteFree(out, title);
            if (plot >= 0) WriteFree(plot, title);
            const std::string name(Trimmed(NameWithExtension(series.base, series.extension)));
            // A copy, which FoldIntoCell turns from the box into the unit cell; c.box keeps its
            // value. The coordinates, in contrast, are folded in place through the span.
            Matrix3 box = c.box;
            std::span<float> xyz(c.coordinates.data(), 3 * static_cast<std::size_t>(c.atomCount));
            FoldIntoCell(xyz, box, answers.mapping);
            Matrix3 metric, inverse;
            MetricTensor(box, metric);
            float determinant = 0;
            InvertMatrix3(box, inverse, determinant);
            // The columns of the box are half-edges, so the cell volume is 2 * 2 * 2 times the
            // determinant: half-edges of 2 give 8 * 8 = 64, which is 4 cubed. A zero, negative or
            // undefined volume ends the program below.
            const float volume = 8.0f * determinant;
            if (!(volume > 0) || !std::isfinite(volume))
                ErrorStop("The unit cell of " + name + " has no volume (the cell counts or mapping do not fit its box)");
            // The inverse turns a Cartesian vector into half-cell units; halving gives cell
            // fractions. For a half-edge of 5, a displacement of 1 becomes 0.2 and then 0.1.
            Matrix3 halfInverse;
            for (int i = 0; i < 9; ++i) halfInverse.values[i] = 0.5f * inverse.values[i];
            // Overwritten by each configuration, so the pair distances after the series use the
            // cell of the last one read.
            lastCell = box;
            const std::vector<int> counts(c.atomsOfType.begin(), c.atomsOfType.begin() + c.typeCount);
            const std::vector<int> ends = TypeEnds(counts);
            // Starts at zero for each configuration. The first site with atoms may move it, and
            // the sites after it take it over unchanged.
            Vector3 offset{};
            bool firstSite = true;
            for (int s = 0; s < ns; ++s) {
                const Site& site = answers.sites[static_cast<std::size_t>(s)];
                const WyckoffPosition& w = group.wyckoffPositions[site.wyckoff - 1];
                // Tested for each configuration, since the number of types comes from the file and
                // indexes `ends` and `counts` below.
                if (site.type > c.typeCount)
                    ErrorStop("Type " + std::to_string(site.type) + " of site " + std::to_string(s + 1) +
                              " is not a type of " + name + " (it has " + std::to_string(c.typeCount) + ")");
                const std::vector<Equivalent> ideal = EquivalentPositions(group, w, site.position, false);
                const SiteNormals normals = SiteNormalMatrix(ideal, w);
                if (normals.offDiagonal) WriteFree(out, "Warning: Off-diagonal elements not zero");
                // Atoms are stored type by type. Counts of 3 and 5 have the ends 3 and 8, so type
                // 2 covers atoms 3 to 7, with `last` itself excluded.
                const int last = ends[site.type - 1];
                const int first = last - counts[site.type - 1];
                const Assignment assignment = AssignAtoms(xyz, first, last, ideal, metric, site.maxDisplacement, offset,
                                                          answers.fitOffset && firstSite);
                if (!assignment.settled)
                    WriteFree(kScreenUnit, "Site " + std::to_string(s + 1) + " of " + name +
                                               ": the assignment did not settle in " +
                                               std::to_string(kAssignmentPassLimit) + " passes; the last pass is used");
                // Without atoms there is no mean to refine. Skipping here adds no entry to
                // `values` and leaves firstSite set, so the next site takes over fitting the
                // offset.
                if (assignment.found == 0) {
                    for (int unit : {kScreenUnit, out}) {
                        WriteLine(unit, "");
                        WriteFree(unit, "Warning: no atoms found for type ", site.type);
                        WriteLine(unit, "");
                    }
                    continue;
                }
                const Vector3 refined = RefineSite(assignment, ideal, normals, w, site.position);
                // Fractions this time, where `ideal` is in reduced units. Both lists follow the
                // same order of operations and centrings, so index k means the same equivalent
                // position in each.
                const std::vector<Equivalent> regenerated = EquivalentPositions(group, w, refined, true);
                // Displacements are measured from the refined first position, not from the one
                // answered. The last two flags request the histograms, matching the conditions
                // under which they are read below.
                const Displacements images =
                    GatherImages(xyz, assignment.list, offset, group, regenerated[0].position, box, site.maxDisplacement,
                                 answers.bins, static_cast<int>(ideal.size()), answers.fits, answers.histograms);
                const Matrix3 totalCartesian = Congruent(box, images.s, 1.0f);
                const int nb = answers.bins;
                const float r = site.maxDisplacement;
                if (plot >= 0) {
                    const RadialDensity radial = RadialHistogramDensity(images.radial, r);
                    WriteFree(plot, "PLOTS");
                    WriteFree(plot, nb, 1);
                    for (int b = 0; b < nb; ++b) WriteFree(plot, radial.centres[b], radial.density[b]);
                    WriteFree(plot, "ENDGROUP");
                    if (answers.fits) {
                        WriteFree(plot, "PLOTS");
                        WriteFree(plot, nb * nb * nb, 3);
                        std::size_t idx = 0;
                        // b3 runs fastest because the cube is stored at (b1 nb + b2) nb + b3: with
                        // 10 bins, cell (2, 3, 4) is entry 234. Another loop order would put
                        // counts at the wrong centres.
                        for (int b1 = 0; b1 < nb; ++b1)
                            for (int b2 = 0; b2 < nb; ++b2)
                                for (int b3 = 0; b3 < nb; ++b3)
                                    WriteFree(plot, CubeCentre(b1, nb, r), CubeCentre(b2, nb, r), CubeCentre(b3, nb, r),
                                              images.cube[idx++]);
                        WriteFree(plot, "ENDGROUP");
                    }
                }
                SiteFit fit;
                if (answers.fits) fit = FitSite(answers, site, ties, images, box, halfInverse, volume, s + 1);

                // The offset is kept in half-cell units; halving gives cell fractions, so 0.02 is
                // written as 0.01.
                if (answers.fitOffset && firstSite)
                    WriteFormatted(out, "(4X,A,3F10.6)", "Lattice offset ", offset[0] / 2, offset[1] / 2, offset[2] / 2);
                WriteFormatted(out, "(1X,A)", "Atom type,radius,natoms(found and total) and ntries");
                WriteFormatted(out, "(1X,I3,F7.3,3I6)", site.type, r, assignment.found, counts[site.type - 1],
                               assignment.passes);
                WriteFormatted(out, "(4X,A)", "beta constraints (b11,b22,b33,b12,b13,b23)");
                {
                    // A constraint row outside 1 to kConstraintRows falls back to the first row,
                    // which keeps the table lookups in range.
                    const int row = w.constraintRow >= 1 && w.constraintRow <= kConstraintRows ? w.constraintRow - 1 : 0;
                    const auto& code = group.directConstraintCodes[row];
                    const auto& relation = group.directConstraintRelations[row];
                    WriteFormatted(out, "(3X,6(I2,F5.1))", code[0], relation[0], code[1], relation[1], code[2],
                                   relation[2], code[3], relation[3], code[4], relation[4], code[5], relation[5]);
                }
                // Stays 0 when fits are switched off, and that 0 then enters the averages of the
                // set.
                float fittedIsotropic = 0;
                if (answers.fits) {
                    WriteMatrix(out, "Fitted msd beta matrix", fit.beta);
                    WriteMatrix(out, "Fitted msd Carthesian matrix", fit.cartesian);
                    fittedIsotropic =
                        WriteEigen(out, "Fitted msd eigenvalues (\xC5^2) and Carthesian vectors", fit.cartesian);
                }
                // The mean in images.s is in half-cell units, four times its value in cell units,
                // hence the divisor 4; the fitted matrix needed 1.
                WriteMatrix(out, "Total msd beta matrix", BetaMatrix(images.s, 4.0f));
                WriteMatrix(out, "Total msd Carthesian matrix", totalCartesian);
                const float totalIsotropic =
                    WriteEigen(out, "Total msd eigenvalues (\xC5^2) and Carthesian vectors", totalCartesian);
                const Vector3& e1 = regenerated[0].position;
                WriteFormatted(out, "(4X,A)", "Isotropic (fitted and total) msd and average position");
                WriteFormatted(out, "(4X,5F10.6)", fittedIsotropic, totalIsotropic, e1[0], e1[1], e1[2]);
                WriteFormatted(out, "(4X,A)", "Equivalent sites results");
                const int images_per_position = group.centringCount() * group.operationCount();
                for (std::size_t k = 0; k < ideal.size(); ++k) {
                    Vector3 dd;
                    // Converts the refined fraction to reduced units and wraps the difference into
                    // [-1, 1), so that a position across the cell border counts as near. Centre
                    // -0.98 and fraction 0.99 (reduced 0.98) differ by -1.96; adding 3 gives 1.04,
                    // and subtracting 1 leaves 0.04.
                    for (int j = 0; j < 3; ++j)
                        dd[j] = PositiveMod(assignment.centre[k][j] - (2.0f * regenerated[k].position[j] - 1.0f) + 3.0f,
                                            2.0f) - 1.0f;
                    const float msd = EquivalentMeanSquare(images.squares[k], assignment.count[k],
                                                           images_per_position, w.multiplicity);
                    // The components are halved to cell fractions, but the distance uses dd
                    // unhalved, since the metric is built from the half-edges.
                    WriteFormatted(out, "(4X,2I5,5F10.6)", static_cast<int>(k) + 1, assignment.count[k], msd, dd[0] / 2,
                                   dd[1] / 2, dd[2] / 2, std::sqrt(MetricSquare(metric, dd)));
                }
                WriteFree(out, "No. of iterations ", fit.iterations, " chi^2 = ", fit.chisq);
                // The position stored is the refined one in fractions; the averages of the set are
                // formed from these entries.
                values[static_cast<std::size_t>(s)].push_back({fittedIsotropic, totalIsotropic, e1});
                firstSite = false;
            }
        };
        // Runs `each` on the configurations of this one series; `values` and lastCell are ready
        // once it returns.
        ReadSeries<AtomicConfiguration>({&series, 1}, configuration, steps);
        if (plot >= 0) CloseUnit(plot);

        WriteLine(summary, "");
        WriteFormatted(summary, "(4X,A)", "Isotropic (fitted and total) msd and average position");
        WriteLine(summary, "");
        WriteFormatted(summary, "(4X,5(A10,A9))", "msdfit", "emsdfit", "msdtot", "emsdtot", "xav", "exav", "yav",
                       "eyav", "zav", "ezav");
        std::vector<AveragedSite> averaged;
        // Pair distances need an entry in `averaged` for each site, because site numbers and the
        // limits in `largest` are matched by position.
        bool everySite = true;
        for (int s = 0; s < ns; ++s) {
            const auto& v = values[static_cast<std::size_t>(s)];
            if (v.empty()) {
                WriteFormatted(summary, "(4X,A,I3,A)", "Site", s + 1, ": no atoms found in this set");
                everySite = false;
                continue;
            }
            // Over the configurations: fitted and total msd, then the average position.
            std::array<MeanSpread<double>, 5> q;
            for (const SiteValues& x : v) {
                q[0].Add(x.fitted);
                q[1].Add(x.total);
                for (int i = 0; i < 3; ++i) q[2 + i].Add(x.position[i]);
            }
            WriteFormatted(summary, "(4X,5(F10.6,F9.6))", q[0].Mean(), q[0].Spread(), q[1].Mean(), q[1].Spread(),
                           q[2].Mean(), q[2].Spread(), q[3].Mean(), q[3].Spread(), q[4].Mean(), q[4].Spread());
            AveragedSite a;
            // Points into the space group held by `answers`, which lives until the function ends.
            a.site = &group.wyckoffPositions[answers.sites[static_cast<std::size_t>(s)].wyckoff - 1];
            for (int i = 0; i < 3; ++i) {
                a.mean[i] = static_cast<float>(q[2 + i].Mean());
                a.spread[i] = static_cast<float>(q[2 + i].Spread());
            }
            averaged.push_back(a);
        }
        if (answers.pairs) {
            WriteLine(summary, "");
            WriteFormatted(summary, "(4X,A)", "Pair distance distribution");
            WriteLine(summary, "");
            PairDistanceListing listing;
            if (!everySite) {
                WriteFormatted(summary, "(4X,A)", "No pair distances: a site found no atoms in this set");
                WriteFree(kScreenUnit, "No pair distances: a site found no atoms in this set");
            } else if (!ListPairDistances(group, averaged, lastCell, answers.largest, answers.minimumSeparation,
                                          listing)) {
                const std::string why = "No pair distances: the largest pair distance needs more than " +
                                        std::to_string(kEnlargedAtomLimit) + " atoms";
                WriteFormatted(summary, "(4X,A)", why);
                WriteFree(kScreenUnit, why);
            } else {
                // Partials keep their number in the full list of pairs, so an empty one leaves a
                // gap in the numbering.
                for (std::size_t p = 0; p < listing.pairs.size(); ++p) {
                    const SitePairDistances& pair = listing.pairs[p];
                    if (pair.clusters.empty()) continue;
                    WriteFree(summary, "Partial ", static_cast<int>(p) + 1, " Types ", pair.first, pair.second);
                    // A pair of like sites gives a neighbour to both of its atoms, so it counts
                    // twice. With 12 pairs, 4 atoms of one site have 12 * 2 / 4 = 6 neighbours
                    // each; between sites of 4 and 8 atoms the same 12 pairs give 3 and 1.5.
                    const float f = pair.first == pair.second ? 2.0f : 1.0f;
                    for (const DistanceCluster& k : pair.clusters)
                        WriteFree(summary, static_cast<float>(k.distance()), static_cast<float>(k.spread()),
                                  static_cast<float>(k.count) * f / static_cast<float>(listing.atoms[pair.first - 1]),
                                  static_cast<float>(k.count) * f / static_cast<float>(listing.atoms[pair.second - 1]));
                }
            }
        }
        // Closed only now because `summary` is this same unit when there is a single set.
        CloseUnit(out);
    }
    if (general >= 0) CloseUnit(general);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSiteSpread); }
