// The chirality of triangles of magnetic atoms: pseudo-spins of hand-chosen spins, the
// orientation sign worked out by hand, and the triangles of hand-placed atoms (an
// equilateral triangle, a regular tetrahedron, sides at the limits, a truncated octahedron).
#include "UsefulAnalyzeScfg/Chirality.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const float kHalfRoot3 = std::sqrt(3.0f) / 2.0f;
const Vector3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
// Three unit spins at 120 degrees in the xy plane, turning anticlockwise about z.
const Vector3 k120a{1, 0, 0}, k120b{-0.5f, kHalfRoot3, 0}, k120c{-0.5f, -kHalfRoot3, 0};

struct SpinRow {
    const char* name;
    ChiralityKind kind;
    bool renormalise;
    float sign;
    Vector3 si, sj, sk;
    Vector3 expected;
};

class PseudoSpinRows : public testing::TestWithParam<SpinRow> {};

TEST_P(PseudoSpinRows, ChiralityOfThreeSpins)
{
    const SpinRow& row = GetParam();
    const Vector3 s = PseudoSpin(row.kind, row.renormalise, row.sign, row.si, row.sj, row.sk);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(std::isnan(s[c])) << "component " << c;
        EXPECT_NEAR(s[c], row.expected[c], 2e-6) << "component " << c;
    }
}

const float kThird = 1.0f / std::sqrt(3.0f);
// V of three spins at 120 degrees is (0, 0, 3 sqrt(3)/2); scaled by 2/(3 sqrt(3)) it is 1.
// For x, y, z: V = x cross y + y cross z + z cross x = (1, 1, 1); chi = x . (y cross z) = 1.
INSTANTIATE_TEST_SUITE_P(
    Spins, PseudoSpinRows,
    testing::Values(
        SpinRow{"VectorAt120Scaled", ChiralityKind::Vector, false, 1, k120a, k120b, k120c, {0, 0, 1}},
        SpinRow{"VectorAt120Renormalised", ChiralityKind::Vector, true, 1, k120a, k120b, k120c, {0, 0, 1}},
        SpinRow{"VectorAt120Clockwise", ChiralityKind::Vector, true, 1, k120a, k120c, k120b, {0, 0, -1}},
        SpinRow{"VectorAt120NegativeSign", ChiralityKind::Vector, false, -1, k120a, k120b, k120c, {0, 0, -1}},
        SpinRow{"VectorOfAxesScaled", ChiralityKind::Vector, false, 1, kX, kY, kZ,
                {0.3849002f, 0.3849002f, 0.3849002f}},
        SpinRow{"VectorOfAxesRenormalised", ChiralityKind::Vector, true, 1, kX, kY, kZ, {kThird, kThird, kThird}},
        SpinRow{"VectorOfCollinearSpinsRenormalisedStaysZero", ChiralityKind::Vector, true, 1, kZ, kZ,
                {0, 0, -1}, {0, 0, 0}},
        SpinRow{"ScalarOfAxes", ChiralityKind::Scalar, false, 1, kX, kY, kZ, {0, 0, 1}},
        SpinRow{"ScalarOfAxesMinusZ", ChiralityKind::Scalar, false, 1, kX, kY, {0, 0, -1}, {0, 0, -1}},
        SpinRow{"ScalarOfAxesNegativeSign", ChiralityKind::Scalar, false, -1, kX, kY, kZ, {0, 0, -1}},
        SpinRow{"ScalarOfLongSpinsKept", ChiralityKind::Scalar, false, 1, {2, 0, 0}, {0, 1.5f, 0}, kZ, {0, 0, 3}},
        SpinRow{"ScalarOfLongSpinsRenormalised", ChiralityKind::Scalar, true, 1, {2, 0, 0}, {0, 1.5f, 0}, kZ,
                {0, 0, 1}},
        SpinRow{"ScalarNegativeRenormalised", ChiralityKind::Scalar, true, 1, {0.5f, 0, 0}, kY, {0, 0, -0.2f},
                {0, 0, -1}},
        SpinRow{"ScalarOfPlanarSpinsRenormalisedIsZero", ChiralityKind::Scalar, true, 1, k120a, k120b, k120c,
                {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignRow {
    const char* name;
    Vector3 d, e, r;
    float sign;
};

class OrientationRows : public testing::TestWithParam<SignRow> {};

TEST_P(OrientationRows, SignOfTheCombination)
{
    const SignRow& row = GetParam();
    EXPECT_EQ(OrientationSign(row.d, row.e, row.r), row.sign);
}

// w = (D_y - E_z) R_x + (D_z - E_x) R_y + (D_x - E_y) R_z, by hand.
INSTANTIATE_TEST_SUITE_P(
    ByHand, OrientationRows,
    testing::Values(
        // w = (1 - 2) 1 = -1, although (D x E) . R = 2 is positive.
        SignRow{"NegativeWhereTheSenseIsPositive", {0, 1, 0}, {0, 0, 2}, {1, 0, 0}, -1},
        SignRow{"PositiveAlongMinusX", {0, 1, 0}, {0, 0, 2}, {-1, 0, 0}, 1},
        // w = (1 - 1) 1 = 0 counts as positive.
        SignRow{"ZeroIsPositive", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
        SignRow{"ThroughTheZTerm", {2, 0, 0}, {0, 1, 0}, {0, 0, -1}, -1},
        // w = (1 - 3) 1 = -2.
        SignRow{"ThroughTheYTerm", {0, 0, 1}, {3, 0, 0}, {0, 1, 0}, -1},
        // w = (0 - 3) 1 + (1 - 0) 4 = 1, and (0 - 3) 1 + (1 - 0) 2 = -1.
        SignRow{"TwoTermsPositive", {0, 0, 1}, {0, 0, 3}, {1, 4, 0}, 1},
        SignRow{"TwoTermsNegative", {0, 0, 1}, {0, 0, 3}, {1, 2, 0}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Atoms at Cartesian positions in a cube of half edge `half`, all of one type, with spins.
struct Triangles {
    TestAtoms atoms;
    std::vector<float> spins;
};

Triangles Place(float half, const std::vector<Vector3>& at, const std::vector<Vector3>& spins, bool truncated = false)
{
    Triangles t;
    t.atoms.box = CubicBox(half);
    t.atoms.truncated = truncated;
    t.atoms.atomsOfType = {static_cast<int>(at.size())};
    for (const Vector3& p : at)
        for (float x : p) t.atoms.xyz.push_back(x / half);
    for (const Vector3& s : spins) t.spins.insert(t.spins.end(), s.begin(), s.end());
    t.spins.resize(t.atoms.xyz.size());
    return t;
}

PseudoAtoms Find(const Triangles& t, float rmin, float rmax, bool renormalise = false, Vector3 reference = {},
                 ChiralityKind kind = ChiralityKind::Vector)
{
    ChiralityOptions o;
    o.kind = kind;
    o.rmin = rmin;
    o.rmax = rmax;
    o.renormalise = renormalise;
    o.reference = reference;
    return FindChiralTriangles(t.atoms.xyz, t.atoms.box, t.atoms.truncated, t.spins, o);
}

TEST(ChiralTriangles, EquilateralTriangleWithSpinsAt120)
{
    const float h = std::sqrt(3.0f);
    const Triangles t = Place(5, {{0, 0, 0}, {2, 0, 0}, {1, h, 0}}, {k120a, k120b, k120c});
    for (bool renormalise : {false, true}) {
        const PseudoAtoms p = Find(t, 1.0f, 2.5f, renormalise);
        ASSERT_EQ(p.count(), 1);
        // The centre (1, sqrt(3)/3, 0) in units of the half edge 5.
        EXPECT_NEAR(p.xyz[0], 0.2f, 1e-6);
        EXPECT_NEAR(p.xyz[1], h / 15.0f, 1e-6);
        EXPECT_NEAR(p.xyz[2], 0.0f, 1e-6);
        EXPECT_NEAR(p.spins[0], 0.0f, 1e-6);
        EXPECT_NEAR(p.spins[1], 0.0f, 1e-6);
        EXPECT_NEAR(p.spins[2], 1.0f, 2e-6) << "renormalised " << renormalise;
    }
}

TEST(ChiralTriangles, RegularTetrahedronGivesEachFaceOnce)
{
    // Edges 2 sqrt 2 = 2.83; the centre of the face opposite a corner is minus a third of it.
    const std::vector<Vector3> corners{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    const Triangles t = Place(5, corners, {kX, kY, kZ, kX});
    const PseudoAtoms p = Find(t, 2.0f, 3.0f);
    ASSERT_EQ(p.count(), 4);
    std::vector<int> found(4, 0);
    for (int n = 0; n < 4; ++n)
        for (int c = 0; c < 4; ++c) {
            bool same = true;
            for (int x = 0; x < 3; ++x) same = same && std::fabs(p.xyz[3 * n + x] - (-corners[c][x] / 3 / 5)) < 1e-6;
            if (same) ++found[c];
        }
    EXPECT_EQ(found, std::vector<int>(4, 1));
    // The last triangle is (2, 3, 4), the only one whose lowest atom is 2.
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(p.xyz[9 + x], -corners[0][x] / 15, 1e-6);
}

struct SideRow {
    const char* name;
    std::vector<Vector3> at;  // Cartesian, in a cube of half edge 4 (exact reduced values)
    float rmin, rmax;
    int triangles;
    bool truncated = false;
};

class TriangleSideRows : public testing::TestWithParam<SideRow> {};

TEST_P(TriangleSideRows, Counted)
{
    const SideRow& row = GetParam();
    const Triangles t = Place(4, row.at, {}, row.truncated);
    EXPECT_EQ(Find(t, row.rmin, row.rmax).count(), row.triangles);
}

// i, j, k in index order; the third side is j-k.
INSTANTIATE_TEST_SUITE_P(
    Limits, TriangleSideRows,
    testing::Values(
        // Sides 1.5 and 1 from the central atom, third side 2.5.
        SideRow{"ThirdSideInside", {{0, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}}, 2.25f, 3.0f, 1},
        SideRow{"ThirdSideAtRmin", {{0, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}}, 2.5f, 3.0f, 0},
        SideRow{"ThirdSideAtRmax", {{0, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}}, 0.5f, 2.5f, 0},
        SideRow{"ThirdSideJustBelowRmax", {{0, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}}, 0.5f, 2.5001f, 1},
        // Sides 2.5 and 1 from the central atom: the first is at the cut-off.
        SideRow{"SideFromTheCentreAtRmax", {{0, 0, 0}, {2.5f, 0, 0}, {1, 0, 0}}, 0.5f, 2.5f, 0},
        SideRow{"SideFromTheCentreJustInside", {{0, 0, 0}, {2.5f, 0, 0}, {1, 0, 0}}, 0.5f, 2.5001f, 1},
        SideRow{"TooFarApart", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, 0.5f, 3.5f, 0},
        SideRow{"AcrossThePeriodicBoundary", {{3.5f, 0, 0}, {-3.5f, 0, 0}, {3.5f, 1, 0}}, 0.5f, 1.5f, 1},
        // Reduced i = 0, j = (0.7, 0.7, 0), k = (-0.7, 0, -0.7) in a truncated octahedron of
        // half edge 4: the third side j - k = (1.4, 0.7, 0.7) is (0.4, -0.3, -0.3) across a
        // hexagonal face, 4 sqrt(0.34) = 2.33, but (-0.6, 0.7, 0.7), 4.63, in the cube.
        SideRow{"AcrossAHexagonalFace", {{0, 0, 0}, {2.8f, 2.8f, 0}, {-2.8f, 0, -2.8f}}, 1.0f, 4.5f, 1, true},
        SideRow{"TheCubeAloneLosesIt", {{0, 0, 0}, {2.8f, 2.8f, 0}, {-2.8f, 0, -2.8f}}, 1.0f, 4.5f, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReferenceRow {
    const char* name;
    ChiralityKind kind;
    Vector3 reference;  // box units
    float z;            // the pseudo-spin's z
};

class ReferenceRows : public testing::TestWithParam<ReferenceRow> {};

// i = 0, j = (0, 1.5, 0), k = (0, 0, 2.5) with spins x, y, z in a cube of half edge 5: D =
// (0, 1.5, 0), E = (0, -1.5, 2.5); reference (1, 0, 0) gives R = (5, 0, 0) and w = (1.5 -
// 2.5) 5 = -5, sign -1 (the sense (D x E) . R = 18.75 is positive).
TEST_P(ReferenceRows, SignOfATriangle)
{
    const ReferenceRow& row = GetParam();
    const Triangles t = Place(5, {{0, 0, 0}, {0, 1.5f, 0}, {0, 0, 2.5f}}, {kX, kY, kZ});
    const PseudoAtoms p = Find(t, 1.0f, 3.0f, true, row.reference, row.kind);
    ASSERT_EQ(p.count(), 1);
    EXPECT_NEAR(p.spins[2], row.z, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, ReferenceRows,
    testing::Values(ReferenceRow{"ScalarWithoutReference", ChiralityKind::Scalar, {0, 0, 0}, 1},
                    ReferenceRow{"ScalarAlongX", ChiralityKind::Scalar, {1, 0, 0}, -1},
                    ReferenceRow{"ScalarAlongMinusX", ChiralityKind::Scalar, {-1, 0, 0}, 1},
                    // R = (0, 5, 0): w = (0 - 0) 5 = 0, sign +1.
                    ReferenceRow{"ScalarAlongY", ChiralityKind::Scalar, {0, 1, 0}, 1},
                    // R = (0, 0, 5): w = (0 - (-1.5)) 5 = 7.5.
                    ReferenceRow{"ScalarAlongZ", ChiralityKind::Scalar, {0, 0, 1}, 1},
                    // R = (-2.5, 0, -1): w = (-1)(-2.5) + (1.5)(-1) = 1; its opposite gives -1.
                    ReferenceRow{"ScalarTwoTerms", ChiralityKind::Scalar, {-0.5f, 0, -0.2f}, 1},
                    ReferenceRow{"ScalarTwoTermsNegative", ChiralityKind::Scalar, {0.5f, 0, 0.2f}, -1},
                    // V = (1, 1, 1)/sqrt 3 renormalised, times the sign.
                    ReferenceRow{"VectorWithoutReference", ChiralityKind::Vector, {0, 0, 0}, 1 / std::sqrt(3.0f)},
                    ReferenceRow{"VectorAlongX", ChiralityKind::Vector, {1, 0, 0}, -1 / std::sqrt(3.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChiralTriangles, TriangleWithTheSpinsInOrder)
{
    // Cartesian (0, 0, 0), (2, 0, 0), (0, 0, 2.5) with spins x, y and -z: chi = -1.
    const std::vector<float> atoms{0, 0, 0, 0.4f, 0, 0, 0, 0, 0.5f};
    const std::vector<float> spins{1, 0, 0, 0, 1, 0, 0, 0, -1};
    ChiralityOptions o;
    o.kind = ChiralityKind::Scalar;
    o.rmin = 0.1f;
    o.rmax = 3.5f;
    const PseudoAtoms p = FindChiralTriangles(atoms, CubicBox(5), false, spins, o);
    ASSERT_EQ(p.count(), 1);
    EXPECT_NEAR(p.xyz[0], 0.4f / 3, 1e-6);
    EXPECT_NEAR(p.xyz[2], 0.5f / 3, 1e-6);
    EXPECT_NEAR(p.spins[2], -1.0f, 1e-6);
}

TEST(ChiralTriangles, ACentreBeyondAHexagonalFaceIsBroughtInside)
{
    // Reduced i = (0.5, 0.5, 0.45) near a hexagonal face of a truncated octahedron of half
    // edge 4, and j = (-0.45, -0.45, -0.5), k = (-0.4, -0.5, -0.5), whose nearest images lie
    // across that face at (0.55, 0.55, 0.5) and (0.6, 0.5, 0.5). The centre (0.55, 0.51667,
    // 0.48333) has |x| + |y| + |z| = 1.55 and is the image of (-0.45, -0.48333, -0.51667).
    const Triangles t = Place(4, {{2, 2, 1.8f}, {-1.8f, -1.8f, -2}, {-1.6f, -2, -2}}, {}, true);
    const PseudoAtoms p = Find(t, 0.1f, 1.0f);
    ASSERT_EQ(p.count(), 1);
    EXPECT_NEAR(p.xyz[0], -0.45f, 1e-5);
    EXPECT_NEAR(p.xyz[1], -0.48333f, 1e-5);
    EXPECT_NEAR(p.xyz[2], -0.51667f, 1e-5);
}

}  // namespace
