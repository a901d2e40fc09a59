// The spin correlation maps on hand-placed atoms: mean distances to the coordinating atoms in
// and out of the distance bins, the bridging atom nearest the middle of a bond and the angle
// at it, atoms and pairs without neighbours.
#include "UsefulAnalyzeScfg/SpinMaps.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct DistanceRow {
    const char* name;
    float d;
    int bin;
};

class DistanceBinRows : public testing::TestWithParam<DistanceRow> {};

// rmin 2, rmax 3, 11 points: dr = 0.1.
TEST_P(DistanceBinRows, NearestPoint) { EXPECT_EQ(DistanceBin(GetParam().d, 2.0f, 0.1f), GetParam().bin); }

INSTANTIATE_TEST_SUITE_P(Distances, DistanceBinRows,
                         testing::Values(DistanceRow{"First", 2.03f, 1}, DistanceRow{"Second", 2.07f, 2},
                                         DistanceRow{"Last", 3.04f, 11}, DistanceRow{"BeyondTheLast", 3.06f, 12},
                                         DistanceRow{"BelowTheFirst", 1.94f, 0}, DistanceRow{"JustBelowRmin", 1.96f, 1},
                                         DistanceRow{"FarBelow", -5.0f, 0}, DistanceRow{"NotANumber", NAN, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Cell {
    int b, j, count;
};

struct MapRow {
    const char* name;
    SpinMapKind kind;
    float half;                           // cube half edge
    std::vector<std::array<float, 3>> c;  // coordinating atoms (type 1), Cartesian
    std::vector<std::array<float, 3>> m;  // magnetic atoms (type 2)
    std::vector<float> spins;             // 3 per magnetic atom
    float rM, rC;
    int nM, nC;
    std::vector<Cell> cells;  // the non-zero cells
    bool truncated = false;
};

class SpinMapRows : public testing::TestWithParam<MapRow> {};

TEST_P(SpinMapRows, CountMap)
{
    const MapRow& row = GetParam();
    TestAtoms t;
    t.box = CubicBox(row.half);
    t.truncated = row.truncated;
    t.atomsOfType = {static_cast<int>(row.c.size()), static_cast<int>(row.m.size())};
    for (const auto* list : {&row.c, &row.m})
        for (const auto& p : *list)
            for (float x : p) t.xyz.push_back(x / row.half);
    SpinMapAtoms a;
    a.positions = t.xyz;
    a.atomCount = t.atoms();
    a.box = t.box;
    a.truncated = t.truncated;
    a.firstC = 0;
    a.countC = t.atomsOfType[0];
    a.firstM = a.countC;
    a.countM = t.atomsOfType[1];
    a.spins = row.spins;
    SpinMapOptions o;
    o.kind = row.kind;
    o.rM = row.rM;
    o.rC = row.rC;
    o.nM = row.nM;
    o.nC = row.nC;
    o.rmin = 2.0f;
    o.rmax = 3.0f;
    std::vector<int> expected(static_cast<std::size_t>(row.nC) * row.nM, 0);
    for (const Cell& c : row.cells) expected[static_cast<std::size_t>(c.b - 1) * row.nM + (c.j - 1)] = c.count;
    EXPECT_EQ(CountSpinMap(a, o), expected);
}

const std::vector<float> kUpUp{0, 0, 1, 0, 0, 1};
const std::vector<float> kUpDown{0, 0, 1, 0, 0, -1};

INSTANTIATE_TEST_SUITE_P(
    HandPlaced, SpinMapRows,
    testing::Values(
        // Two parallel pairs 3 apart (correlation 1, cosine bin 4 of 4) whose atoms have one C
        // neighbour each, at 2.03 and 2.07 (bins 1 and 2 of rmin 2, rmax 3, 11 points), and at
        // 1.94 and 3.06 (bins 0 and 12: not counted). Every other C atom is beyond rC = 3.1.
        MapRow{"BondDistancesInAndOutOfRange", SpinMapKind::Bond, 8,
               {{-4, 2.03f, 0}, {-1, 0, 2.07f}, {3, -1.94f, 0}, {6, 0, -3.06f}},
               {{-4, 0, 0}, {-1, 0, 0}, {3, 0, 0}, {6, 0, 0}},
               {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3.5f, 3.1f, 4, 11, {{1, 4, 1}, {2, 4, 1}}},
        // The mean over two C neighbours at 2 and 2.2 is 2.1 (bin 2); the mean correlation
        // over two M neighbours, one parallel and one opposite, is 0 (bin 3 of 4).
        MapRow{"BondMeansOverNeighbours", SpinMapKind::Bond, 8,
               {{0, 2, 0}, {0, 0, -2.2f}},
               {{0, 0, 0}, {3, 0, 0}, {-3, 0, 0}},
               {0, 0, 1, 0, 0, 1, 0, 0, -1}, 3.5f, 2.5f, 4, 11, {{2, 3, 1}}},
        MapRow{"BondAtomsWithoutCNeighboursNotCounted", SpinMapKind::Bond, 8, {{0, 0, 6}},
               {{-1, 0, 0}, {1, 0, 0}}, kUpUp, 2.5f, 2.5f, 4, 11, {}},
        MapRow{"BondAtomWithoutMNeighboursNotCounted", SpinMapKind::Bond, 8, {{0, 2.05f, 0}},
               {{0, 0, 0}, {5, 0, 0}}, kUpUp, 2.5f, 2.5f, 4, 11, {}},
        // An antiparallel pair (cosine bin 1) bridged at a right angle by the C atom at
        // (0, 1, 0), 1 from the middle of the bond; the atoms at (-1, 0, -1.2) and
        // (1, 0, 1.2) are nearer one end but 1.56 from the middle. cos 0 falls in angle bin
        // int(4.5) + 1 = 5 of 9, once from each end.
        MapRow{"BridgeRightAngle", SpinMapKind::Bridge, 4, {{-1, 0, -1.2f}, {0, 1, 0}, {1, 0, 1.2f}},
               {{-1, 0, 0}, {1, 0, 0}}, kUpDown, 2.5f, 2.5f, 4, 9, {{5, 1, 2}}},
        // A C atom exactly at the middle of a parallel pair is the bridge: the angle is 180
        // degrees (bin 1), not that of the farther atom at (0, 1.5, 0) (cos 0.385, bin 7).
        MapRow{"BridgeAtTheMiddleIsKept", SpinMapKind::Bridge, 4, {{0, 0, 0}, {0, 1.5f, 0}},
               {{-1, 0, 0}, {1, 0, 0}}, kUpUp, 2.5f, 2.5f, 4, 9, {{1, 4, 2}}},
        // The C atom at (0, 1.5, 0) alone: cos = (3.25 - 2)/3.25 = 0.385, bin int(6.23) + 1 = 7.
        MapRow{"BridgeAlone", SpinMapKind::Bridge, 4, {{0, 1.5f, 0}}, {{-1, 0, 0}, {1, 0, 0}}, kUpUp, 2.5f, 2.5f,
               4, 9, {{7, 4, 2}}},
        // The second end has no C neighbour within 1.5: only the first end counts its pair,
        // with cos = 1/sqrt 5 = 0.447 at (-1, 1, 0), bin int(6.51) + 1 = 7.
        MapRow{"BridgeOneEndWithoutC", SpinMapKind::Bridge, 4, {{-1, 1, 0}}, {{-1, 0, 0}, {1, 0, 0}}, kUpDown,
               2.5f, 1.5f, 4, 9, {{7, 1, 1}}},
        // The bond crosses the periodic boundary: (3.5, 0, 0) and (-3.5, 0, 0) are 1 apart
        // through the face, bridged by (4, 0.5, 0) at a right angle.
        MapRow{"BridgeAcrossTheBoundary", SpinMapKind::Bridge, 4, {{-4, 0.5f, 0}}, {{3.5f, 0, 0}, {-3.5f, 0, 0}},
               kUpDown, 1.5f, 1.5f, 4, 9, {{5, 1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinBridgeMap, MagneticAtomsBridgingEachOther)
{
    // One type for M and C: (-1, 0, 0), (1, 0, 0), (0, 1, 0). The bond of the first two is
    // bridged by the third at a right angle (bin 5 of 9, from both ends); each short bond by
    // the remaining atom at 45 degrees (cos 0.707, bin int(7.68) + 1 = 8), from both ends.
    const float half = 4;
    const std::vector<float> xyz{-1 / half, 0, 0, 1 / half, 0, 0, 0, 1 / half, 0};
    const std::vector<float> spins{0, 0, 1, 0, 0, 1, 0, 0, 1};
    SpinMapAtoms a;
    a.positions = xyz;
    a.atomCount = 3;
    a.box = CubicBox(half);
    a.countM = a.countC = 3;
    a.spins = spins;
    SpinMapOptions o;
    o.kind = SpinMapKind::Bridge;
    o.rM = o.rC = 2.5f;
    o.nM = 4;
    o.nC = 9;
    std::vector<int> expected(36, 0);
    expected[(5 - 1) * 4 + 3] = 2;
    expected[(8 - 1) * 4 + 3] = 4;
    EXPECT_EQ(CountSpinMap(a, o), expected);
}

TEST(SpinMapAxes, XValuesAndCosineCentres)
{
    SpinMapOptions o;
    o.rmin = 2.0f;
    o.rmax = 3.0f;
    o.nC = 11;
    EXPECT_FLOAT_EQ(DistanceStep(o), 0.1f);
    EXPECT_FLOAT_EQ(MapX(o, 1), 2.0f);
    EXPECT_FLOAT_EQ(MapX(o, 11), 3.0f);
    o.kind = SpinMapKind::Bridge;
    o.nC = 9;
    EXPECT_FLOAT_EQ(MapX(o, 1), -8.0f / 9);
    EXPECT_NEAR(MapX(o, 5), 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(CosineCentre(1, 4), -0.75f);
    EXPECT_FLOAT_EQ(CosineCentre(4, 4), 0.75f);
}

}  // namespace
