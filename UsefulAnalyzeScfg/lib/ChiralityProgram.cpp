// The run of VectorChirality and ScalarChirality: the questions, the .cfg/.scfg series of
// each set, and per configuration a pseudo-atom configuration and its pseudo-spins.
#include "UsefulAnalyzeScfg/Chirality.h"
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "config/AtomicCapacity.h"
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "config/SetProgram.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The type numbers count from 1. They are kept apart from the options because RunSet uses them to
// cut out the rows, and the triangle search never sees them.
struct Answers {
    ChiralityOptions options;
    int atomType = 0, spinType = 0;
};

// The kind goes into the options as well as choosing the wording, since RunSet receives only the
// answers.
Answers AskQuestions(const DialogueChannels& dialogue, ChiralityKind kind)
{
    Answers a;
    a.options.kind = kind;
    const bool vector = kind == ChiralityKind::Vector;
    Ask(dialogue, vector ? "Min and maximum r value in triangle > " : "Min and max r value in triangle > ",
        a.options.rmin, a.options.rmax);
    // rmin needs only to be finite. Zero or a negative value is accepted, and a negative one makes
    // the lower limit on the side tested in FindChiralTriangles pass every length.
    if (!std::isfinite(a.options.rmin) || !std::isfinite(a.options.rmax) || !(a.options.rmax > 0))
        ErrorStop("The r values of a triangle must be finite and the largest positive (the answer was " +
                  FreeFormatString(a.options.rmin, a.options.rmax) + ")");
    Ask(dialogue, "Atomic and magnetic types > ", a.atomType, a.spinType);
    // Only the lower bound can be checked now; TypeRange checks the upper one for each
    // configuration, once its number of types is known.
    if (a.atomType < 1 || a.spinType < 1)
        ErrorStop("Atomic and magnetic types count from 1 (the answer was " + std::to_string(a.atomType) + " " +
                  std::to_string(a.spinType) + ")");
    Ask(dialogue, vector ? "Renormalise normal spins ? [T/F] > " : "Renormalise chiral spins ? [T/F] > ",
        a.options.renormalise);
    // A zero vector is a valid answer: FindChiralTriangles then leaves the sign of every
    // pseudo-spin at +1.
    Ask(dialogue, "Reference direction [CC units] > ", a.options.reference);
    for (float r : a.options.reference)
        if (!std::isfinite(r)) ErrorStop("The reference direction must be finite");
    return a;
}

std::string MemberName(const ConfigurationSeries& s) { return std::string(Trimmed(NameWithExtension(s.base, s.extension))); }

// Writes rows of three values as a configuration with a single type. Positions and pseudo-spins
// both go through here, and with no triangles the count is 0.
void WritePseudo(int unit, const AtomicConfiguration& from, const Matrix3& box, const std::vector<float>& rows)
{
    const int n = static_cast<int>(rows.size() / 3);
    const std::vector<int> perType{n};
    WriteAtomicConfiguration(from.title, 0, 0, 0, 0, from.truncated, box, n, 1, perType, rows, unit);
}

// Handles one set. Each configuration is read, searched and written within the each step, so
// nothing accumulates from one to the next.
void RunSet(const DialogueChannels& dialogue, const Answers& a)
{
    // Atoms are at index 0 and spins at index 1, and the read step relies on this order.
    // AskSpinSeries returns the opposite order, so code cannot be moved between the two without
    // swapping the indices.
    std::array<ConfigurationSeries, 2> series;
    series[0] = AskSeries(dialogue, "Configuration file(s) [.cfg*] > ", "cfg");
    series[1] = AskCompanionSeries(dialogue, "Spin configuration file(s) [.scfg*] > ", series[0], "scfg");
    const std::string output = AskFile(dialogue, "Output file(s) [.cfg*,.scfg*] > ");

    SpinMember member;
    SeriesSteps<SpinMember> steps;
    steps.read = [](std::span<const int> units, SpinMember& m) {
        ReadAtomicMember(units[0], m.atoms, kAtomicCapacity, kSpinTypeCapacity);
        ReadAtomicMember(units[1], m.spins, kAtomicCapacity, kSpinTypeCapacity);
    };
    steps.each = [&](SpinMember& m) {
        const std::string atomName = MemberName(series[0]), spinName = MemberName(series[1]);
        AnnounceMember(series[1]);
        int firstA = 0, countA = 0, firstM = 0, countM = 0;
        // Gives the first row, from 0, and the number of rows of each chosen type, and stops the
        // run when the file lacks the type.
        TypeRange(m.atoms, a.atomType, atomName, "Atomic", firstA, countA);
        TypeRange(m.spins, a.spinType, spinName, "Magnetic", firstM, countM);
        // Atom m of the atomic type takes spin m of the magnetic type, so every atom needs a spin.
        // Surplus spins are allowed and ignored.
        if (countM < countA)
            ErrorStop("Magnetic type " + std::to_string(a.spinType) + " of " + spinName + " has " +
                      std::to_string(countM) + " spins, fewer than the " + std::to_string(countA) +
                      " atoms of type " + std::to_string(a.atomType) + " of " + atomName);
        // The length comes from countA, not countM, which makes this span exactly as long as the
        // one over the atoms. With firstM = 100 it starts at value 300.
        const std::span<const float> spins(m.spins.coordinates.data() + 3 * static_cast<std::size_t>(firstM),
                                           3 * static_cast<std::size_t>(countA));
        const PseudoAtoms pseudo =
            FindChiralTriangles({m.atoms.coordinates.data() + 3 * static_cast<std::size_t>(firstA),
                                 3 * static_cast<std::size_t>(countA)},
                                m.atoms.box, m.atoms.truncated, spins, a.options);
        WriteFormatted(kScreenUnit, "(1X,A,I6)", "No. of triangles: ", pseudo.count());

        // Both outputs are opened, written and flushed before either is put in place: one
        // that cannot be created or written leaves neither behind.
        const std::string atomsOut = OutputName(output, SeriesExtension(series[0].count, series[0].index, "cfg"));
        const std::string spinsOut = OutputName(output, SeriesExtension(series[0].count, series[0].index, "scfg"));
        const int atomUnit = OpenOutput(atomsOut, "");
        const int spinUnit = OpenOutput(spinsOut, "");
        WritePseudo(atomUnit, m.atoms, m.atoms.box, pseudo.xyz);
        // Title and truncation flag come from the atom configuration in both outputs, but the box
        // here is the spin file's own.
        WritePseudo(spinUnit, m.atoms, m.spins.box, pseudo.spins);
        if (!FlushUnit(atomUnit)) ErrorStop("Error writing file " + atomsOut);
        if (!FlushUnit(spinUnit)) ErrorStop("Error writing file " + spinsOut);
        CloseUnit(atomUnit);
        CloseUnit(spinUnit);
    };
    ReadSeries<SpinMember>(series, member, steps);
}

}  // namespace

// The questions need the kind, so it is bound in a lambda; RunSet finds it later in the options.
void RunChiralityProgram(ChiralityKind kind)
{
    RunSetsWithAnswers([kind](const DialogueChannels& dialogue) { return AskQuestions(dialogue, kind); }, RunSet);
}
