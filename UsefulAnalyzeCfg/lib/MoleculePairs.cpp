/*
 * Turns molecules, held as centres, angles and site coordinates, into single atoms, and turns pair
 * counts between those atoms into partial distribution functions. Every site of every molecule
 * type is an atom type of its own, numbered on from one molecule type to the next. AtomTypeCount,
 * AtomsOfAtomType and PlaceMoleculeAtoms must keep to that numbering, because the counts given to
 * NormaliseMoleculePairs are laid out by it.
 */
#include "UsefulAnalyzeCfg/MoleculePairs.h"

#include "config/ConfigurationSeries.h"
#include "config/Configuration.h"
#include "fileio_WIN/Format.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415925f;  // the constant the analysis programs have always used
}

void ReadMolecularMember(int unit, MolecularConfiguration& c)
{
    // The title gets its full length before it is handed over as a fixed-length field.
    c.title = std::string(kArrayTitleLength, ' ');
    ReadConfigurationArrays(FixedField{c.title, kArrayTitleLength}, c.movesGenerated, c.movesTried, c.movesAccepted,
                            c.configurationsSaved, MolecularConfiguration::kMoleculeCapacity,
                            MolecularConfiguration::kTypeCapacity, MolecularConfiguration::kSiteCapacity,
                            MolecularConfiguration::kRowCapacity, c.truncated, c.box, c.moleculeCount, c.typeCount,
                            c.moleculesOfType, c.sitesOfType, c.siteCoordinates, c.eulerCount, c.moleculeRows, unit);
}

// The product is Rz(e2) Rx(e1) Rz(e3), so a site is turned by e3 about z first, then by e1 about
// x, then by e2 about z. With e1 = 0 this is one turn about z by e2 + e3.
Matrix3 EulerRotation(float e1, float e2, float e3)
{
    auto rz = [](float a) {
        Matrix3 m;
        m(0, 0) = std::cos(a);
        m(0, 1) = -std::sin(a);
        m(1, 0) = std::sin(a);
        m(1, 1) = std::cos(a);
        m(2, 2) = 1.0f;
        return m;
    };
    Matrix3 rx;
    rx(0, 0) = 1.0f;
    rx(1, 1) = std::cos(e1);
    rx(1, 2) = -std::sin(e1);
    rx(2, 1) = std::sin(e1);
    rx(2, 2) = std::cos(e1);
    auto product = [](const Matrix3& a, const Matrix3& b) {
        Matrix3 m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float s = 0.0f;
                for (int k = 0; k < 3; ++k) s += a(i, k) * b(k, j);
                m(i, j) = s;
            }
        return m;
    };
    return product(product(rz(e2), rx), rz(e3));
}

int AtomTypeCount(const MolecularConfiguration& c)
{
    int types = 0;
    for (int t = 0; t < c.typeCount; ++t) types += c.sitesOfType[t];
    return types;
}

// An atom type occurs once in each molecule of its kind: 100 molecules of three sites and 20 of
// one site give 100, 100, 100, 20.
std::vector<int> AtomsOfAtomType(const MolecularConfiguration& c)
{
    std::vector<int> atoms;
    for (int t = 0; t < c.typeCount; ++t)
        for (int s = 0; s < c.sitesOfType[t]; ++s) atoms.push_back(c.moleculesOfType[t]);
    return atoms;
}

// Rows are taken in sequence, so molecules must be stored type by type. The inverse must belong to
// the same box, as it undoes the box's scaling.
MoleculeAtoms PlaceMoleculeAtoms(const MolecularConfiguration& c, const Matrix3& box, const Matrix3& inverse,
                                 bool truncated)
{
    MoleculeAtoms atoms;
    int molecule = 0, firstSite = 0;
    for (int t = 0; t < c.typeCount; ++t) {
        for (int m = 0; m < c.moleculesOfType[t]; ++m, ++molecule) {
            const float* row = c.Row(molecule);
            // Angles beyond eulerCount are taken as zero and their columns are not read.
            const float e1 = c.eulerCount >= 1 ? row[3] : 0.0f;
            const float e2 = c.eulerCount >= 2 ? row[4] : 0.0f;
            const float e3 = c.eulerCount >= 3 ? row[5] : 0.0f;
            const Matrix3 rotation = EulerRotation(e1, e2, e3);
            for (int s = 0; s < c.sitesOfType[t]; ++s) {
                const float* u = c.Site(t, s);
                float x[3];
                for (int i = 0; i < 3; ++i) {
                    float centre = 0.0f, turned = 0.0f;
                    for (int j = 0; j < 3; ++j) {
                        // The centre is in reduced coordinates and needs the box; the site offset
                        // is already a length and is only turned.
                        centre += box(i, j) * row[j];
                        turned += rotation(i, j) * u[j];
                    }
                    x[i] = centre + turned;
                }
                std::array<float, 3> reduced{};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) reduced[i] += inverse(i, j) * x[j];
                // Folding comes last because a site can stick out of the box although its centre
                // lies inside.
                FoldDifference(reduced, truncated);
                atoms.reduced.insert(atoms.reduced.end(), reduced.begin(), reduced.end());
                atoms.type.push_back(firstSite + s);
                atoms.molecule.push_back(molecule);
            }
        }
        firstSite += c.sitesOfType[t];
    }
    return atoms;
}

PartialTable NormaliseMoleculePairs(const std::vector<std::int64_t>& sums, int binCount, float dr, float volume,
                                    int configurations, const std::vector<int>& atomsOfType)
{
    const int types = static_cast<int>(atomsOfType.size());
    PartialTable g(static_cast<std::size_t>(PartialCount(types)), std::vector<float>(static_cast<std::size_t>(binCount)));
    for (int a = 1; a <= types; ++a)
        for (int c = a; c <= types; ++c) {
            const int p = PartialIndex(a, c, types);
            const float na = static_cast<float>(atomsOfType[a - 1]), nc = static_cast<float>(atomsOfType[c - 1]);
            // An absent type keeps its row of zeros, which also avoids a division by zero.
            if (na == 0 || nc == 0) continue;
            // With each pair counted once, like atoms give about na * na / 2 pairs and unlike ones
            // na * nc. The shared half is in the shell's factor 2 pi, where a full shell has 4 pi.
            const float weight = a == c ? na * na : 2.0f * na * nc;
            for (int b = 1; b <= binCount; ++b) {
                const float bin = static_cast<float>(b);
                // This is the exact shell from (b - 1/2) dr to (b + 1/2) dr, as the difference of
                // the cubes is 3 b * b + 1/4. For b = 1 that is 3.25, against 3 for a thin shell.
                const float shell = (3.0f * bin * bin + 0.25f) * dr * dr * dr * 2.0f * kPi / (3.0f * volume);
                const float count = static_cast<float>(sums[static_cast<std::size_t>(p - 1) * binCount + (b - 1)]);
                g[p - 1][b - 1] = count / (static_cast<float>(configurations) * shell * weight);
            }
        }
    return g;
}
