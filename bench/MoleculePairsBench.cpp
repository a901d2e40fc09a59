// Times MoleculePairs on 2,000 diatomic molecules (4,000 atoms, the reader's capacity) at
// 0.02 molecules per cubic Angstrom: the pair count through the cell list on all cores
// against the plain loop over all pairs (which must give the same counts), and the program
// as a user runs it (reading the file and writing the plot file included).
// Usage: MoleculePairsBench [configurations]   (default 10)
#include "bench/BenchSupport.h"
#include "UsefulAnalyzeCfg/MoleculePairs.h"
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Builds the molecules in memory from a fixed seed, so each run with the same arguments times the
// same system. A molecule is one row of six numbers: three centre coordinates as fractions of the
// half edge, then three angles in radians.
MolecularConfiguration RandomDiatomics(int molecules, unsigned seed)
{
    MolecularConfiguration c;
    // The box matrix holds half edges, because reduced coordinates run from -1 to 1. For 2000
    // molecules the volume is 2000 / 0.02 = 100000 cubic Angstrom, the edge 46.4 A and half 23.2
    // A.
    const float half = 0.5f * std::cbrt(molecules / 0.02f);
    c.box(0, 0) = c.box(1, 1) = c.box(2, 2) = half;
    c.typeCount = 1;
    c.moleculeCount = c.moleculesOfType[0] = molecules;
    c.sitesOfType[0] = 2;
    c.eulerCount = 3;
    // The first two sites lie at +0.55 and -0.55 on the third axis, which makes a bond of 1.1 A
    // about the molecule's centre.
    c.siteCoordinates = {0, 0, 0.55f, 0, 0, -0.55f, 0, 0, 0, 0, 0, 0};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f), angle(-3.14159f, 3.14159f);
    for (int m = 0; m < molecules; ++m) {
        float* row = &c.moleculeRows[6 * static_cast<std::size_t>(m)];
        for (int k = 0; k < 3; ++k) row[k] = uniform(random);
        for (int k = 3; k < 6; ++k) row[k] = angle(random);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const int configurations = argc > 1 ? std::atoi(argv[1]) : 10;
    const MolecularConfiguration c = RandomDiatomics(2000, 7);
    Matrix3 inverse;
    FactorMatrix3(c.box, inverse);
    const MoleculeAtoms atoms = PlaceMoleculeAtoms(c, c.box, inverse, false);
    const BoxMetric box = SetupBox(c.box, false);
    PairHistogramSetup setup;
    setup.atomCount = atoms.count();
    setup.typeCount = 2;
    setup.dr = 0.05f;
    // The cast drops a partial last bin, so the histogram does not run past the inscribed radius.
    // A radius of 23.2 A with bins of 0.05 A gives 464 bins.
    setup.binCount = static_cast<int>(box.inscribedRadius / setup.dr);
    setup.metric = box.metric;
    setup.atomType = atoms.type;
    setup.molecule = atoms.molecule;

    std::vector<std::int64_t> plain, fast;
    auto t0 = Clock::now();
    HistogramPairsPlain(atoms.reduced, setup, plain);
    auto t1 = Clock::now();
    HistogramPairs(atoms.reduced, setup, fast);
    auto t2 = Clock::now();
    std::printf("4000 atoms, %d bins: plain loop %.4f s, cell list %.4f s, ratio %.1f, counts %s\n", setup.binCount,
                Seconds(t0, t1), Seconds(t1, t2), Seconds(t0, t1) / Seconds(t1, t2),
                plain == fast ? "equal" : "DIFFERENT");

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hvzp-moleculepairs-bench";
    std::filesystem::create_directories(dir);
    const int unit = FreeUnit();
    if (OpenWrite(unit, (dir / "m.cfg").string(), "") != 0) return 1;
    WriteConfigurationArrays("benchmark", 0, 0, 0, 0, 2, 6, false, c.box, c.moleculeCount, c.typeCount,
                             c.moleculesOfType, c.sitesOfType, c.siteCoordinates, c.eulerCount, c.moleculeRows, unit);
    CloseUnit(unit);
    std::ofstream answers(dir / "bench.par");
    answers << "0.05\n0.5 0.1 20\n" << configurations << "\n";
    for (int k = 0; k < configurations; ++k) answers << "m\n";
    answers << "out\n";
    // The file has to be closed before the program starts, or the answers could still sit in the
    // stream's buffer when the program reads them.
    answers.close();
    // HVZP_BIN_DIR is a string literal joined to its neighbours at compile time. The cd comes
    // first so that the relative names bench and m resolve inside the temporary directory.
    const std::string command = "cd " + dir.string() + " && " HVZP_BIN_DIR "/MoleculePairs bench > /dev/null";
    t0 = Clock::now();
    if (std::system(command.c_str()) != 0) std::printf("MoleculePairs failed\n");
    t1 = Clock::now();
    std::printf("MoleculePairs, %d configurations of 2000 diatomic molecules, 195 Q points: %.3f s\n", configurations,
                Seconds(t0, t1));
    std::filesystem::remove_all(dir);
    // The exit status reports whether the two histograms agree in length and in every bin, so a
    // script can detect a difference without reading the output.
    return plain == fast ? 0 : 1;
}
