// The run of SpinBondMap and SpinBridgeMap: a spin configuration and its configuration, the
// types, cut-offs and grid, and the count map as a plot file.
#include "UsefulAnalyzeScfg/SpinFrontEnd.h"
#include "UsefulAnalyzeScfg/SpinMaps.h"
#include "config/AtomicCapacity.h"
#include "config/ConfigurationSeries.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>

namespace {

// The file is opened from the answer as typed; the name handed back has the extension and is
// trimmed, for use in later messages.
void AskAndRead(const DialogueChannels& dialogue, const char* question, const char* extension,
                AtomicConfiguration& c, std::string& name)
{
    const std::string answer = AskFile(dialogue, question);
    name = std::string(Trimmed(NameWithExtension(answer, extension)));
    const int unit = FreeUnit();
    if (OpenRead(unit, answer, extension) != 0) ErrorStop("Cannot open configuration file " + name);
    ReadAtomicMember(unit, c, kAtomicCapacity, kSpinTypeCapacity);
    CloseUnit(unit);
}

}  // namespace

// Every answer is checked before the counting starts, and the output file is asked for only after
// it, so bad input stops the run before any output is opened.
void RunSpinMapProgram(SpinMapKind kind)
{
    const bool bond = kind == SpinMapKind::Bond;
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    AtomicConfiguration spins, atoms;
    std::string spinName, atomName;
    AskAndRead(dialogue, "Spin configuration [.scfg] > ", ".scfg", spins, spinName);
    AskAndRead(dialogue, bond ? "Atom configuration [.cfg]  > " : "Atom configuration  [.cfg]  > ", ".cfg", atoms,
               atomName);

    SpinMapOptions o;
    o.kind = kind;
    int typeM = 0, typeC = 0;
    Ask(dialogue,
        bond ? "Magnetic (M) and Coordination (C) atom type > " : "Magnetic  (M) and coordination (C) atom type > ",
        typeM, typeC);
    if (typeM < 1 || typeC < 1)
        ErrorStop("Atom types count from 1 (the answer was " + std::to_string(typeM) + " " + std::to_string(typeC) + ")");
    Ask(dialogue, bond ? "M and C Max bond lengths > " : "M and C max bond lengths > ", o.rM, o.rC);
    // Written as a negated comparison so that NaN is refused as well; infinity needs the separate
    // test.
    if (!(o.rM > 0) || !(o.rC > 0) || !std::isfinite(o.rM) || !std::isfinite(o.rC))
        ErrorStop("The bond lengths must be positive and finite (the answer was " + FreeFormatString(o.rM, o.rC) + ")");
    Ask(dialogue, "No of M and C grid points > ", o.nM, o.nC);
    if (o.nM < 1 || o.nM > kMaxMapCosineBins)
        ErrorStop("The number of M grid points must be 1 to " + std::to_string(kMaxMapCosineBins) + " (it was " +
                  std::to_string(o.nM) + ")");
    // A bond map places its C points from rmin to rmax inclusive, and DistanceStep divides by nC -
    // 1, so one point would divide by zero. A bridge map has cosine bins there, where one is
    // enough.
    const int fewestC = bond ? 2 : 1;
    if (o.nC < fewestC || o.nC > kMaxMapBins)
        ErrorStop("The number of C grid points must be " + std::to_string(fewestC) + " to " +
                  std::to_string(kMaxMapBins) + " (it was " + std::to_string(o.nC) + ")");
    if (bond) {
        Ask(dialogue, "Min and max r for distance distribution > ", o.rmin, o.rmax);
        // The step is tested as well as its ends: two finite ends can be so far apart that their
        // difference overflows, or so close that the divided step underflows to 0.
        if (!std::isfinite(o.rmin) || !std::isfinite(o.rmax) || !(o.rmax > o.rmin) ||
            !std::isfinite(DistanceStep(o)) || !(DistanceStep(o) > 0))
            ErrorStop("The distance range must be finite with max above min (the answer was " +
                      FreeFormatString(o.rmin, o.rmax) + ")");
    }

    SpinMapAtoms a;
    TypeRange(atoms, typeM, atomName, "Magnetic", a.firstM, a.countM);
    TypeRange(atoms, typeC, atomName, "Coordination", a.firstC, a.countC);
    // The spin file holds spins for the magnetic atoms alone, and spin k belongs to the k-th atom
    // of type M. Unequal counts would break that pairing and the indexing in CountSpinMap.
    if (spins.atomCount != a.countM)
        ErrorStop(spinName + " has " + std::to_string(spins.atomCount) + " spins, but type " + std::to_string(typeM) +
                  " of " + atomName + " has " + std::to_string(a.countM) + " atoms");
    // Positions and spins are passed as views into the two configurations, which must therefore
    // stay alive and unchanged until the counting is done.
    a.positions = {atoms.coordinates.data(), 3 * static_cast<std::size_t>(atoms.atomCount)};
    a.atomCount = atoms.atomCount;
    a.box = atoms.box;
    a.truncated = atoms.truncated;
    // The spin vectors sit in the coordinate array of the spin configuration, three components
    // each.
    a.spins = {spins.coordinates.data(), 3 * static_cast<std::size_t>(spins.atomCount)};
    const std::vector<int> h = CountSpinMap(a, o);

    const std::string answer = AskFile(dialogue, bond ? "Output file                 [.spn] > " : "Output file [.spn] > ");
    const int unit = OpenOutput(answer, ".spn");
    if (bond)
        WriteFree(unit, "NN spin-spin and coord. correlations within", o.rM, o.rC, " A");
    else
        WriteFree(unit, "NN spin-spin and intermediate neighbour", " correlations within", o.rM, " A");
    PlotFileWriter(unit).Title(atoms.title);
    WriteFree(unit, "PLOTS");
    // The sizes are written in the order of the loops below: C is the outer, slow index and M the
    // inner one.
    WriteFree(unit, o.nC, o.nM);
    // Bin numbers run from 1 while the map is a flat array from 0: with nM = 10, b = 2 and j = 3
    // read element 12.
    for (int b = 1; b <= o.nC; ++b)
        for (int j = 1; j <= o.nM; ++j)
            WriteFree(unit, MapX(o, b), CosineCentre(j, o.nM), h[static_cast<std::size_t>(b - 1) * o.nM + (j - 1)]);
    CloseUnit(unit);
}
