#pragma once
// Maps of the nearest-neighbour spin correlation of magnetic atoms (type M) against the
// geometry of the coordinating atoms (type C): per magnetic atom, its mean correlation with
// its M neighbours against its mean distance to its C neighbours (the bond map); per pair of
// neighbouring magnetic atoms, their correlation against the M-C-M angle at the C atom
// nearest the middle of their bond (the bridge map).
#include "config/Box.h"

#include <span>
#include <vector>

enum class SpinMapKind { Bond, Bridge };

constexpr int kMaxMapCosineBins = 50;
constexpr int kMaxMapBins = 100;

struct SpinMapOptions {
    SpinMapKind kind = SpinMapKind::Bond;
    float rM = 0, rC = 0;  // cut-offs for M and for C neighbours
    int nM = 1;            // cosine bins of the correlation
    int nC = 1;            // x bins: distances (bond map) or cosines of the angle (bridge map)
    float rmin = 0, rmax = 0;  // the bond map's distance range: nC points rmin .. rmax
};

// The magnetic and coordinating atoms of a configuration (indices from 0, all atoms'
// reduced positions 3 per atom) and the spins of the magnetic atoms, 3 per atom in order.
struct SpinMapAtoms {
    std::span<const float> positions;
    int atomCount = 0;
    Matrix3 box;
    bool truncated = false;
    int firstM = 0, countM = 0;
    int firstC = 0, countC = 0;
    std::span<const float> spins;
};

// The distance bin (from 1) of a mean distance: nearest((d - rmin)/dr) + 1, halves away
// from zero; 0 for what lies below the first bin or is not a number (the caller checks the
// top).
int DistanceBin(float d, float rmin, float dr);

// The width of the bond map's distance bins, (rmax - rmin)/(nC - 1).
float DistanceStep(const SpinMapOptions& options);

// The count map H(x bin, cosine bin) at (b - 1) * nM + (j - 1). An atom without an M or a C
// neighbour (bond map), and a pair of whose ends one has no C neighbour (bridge map), is not
// counted. When M and C are the same atoms, the partner of a bond is not its own bridge. The
// grid of the configuration is built here.
std::vector<int> CountSpinMap(const SpinMapAtoms& atoms, const SpinMapOptions& options);

// The x value of bin b (from 1): rmin + (b - 1) dr (bond map), the cosine centre
// (b - 0.5) 2/nC - 1 (bridge map).
float MapX(const SpinMapOptions& options, int b);
// The centre of cosine bin j of n: (j - 0.5) 2/n - 1.
float CosineCentre(int j, int n);

// The dialogue, files of the twins SpinBondMap and SpinBridgeMap.
void RunSpinMapProgram(SpinMapKind kind);
