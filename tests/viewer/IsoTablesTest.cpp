// The cell polygons of the iso-surfaces for all 256 corner patterns, checked against the
// cube's own geometry: every crossed edge is used by exactly one polygon vertex, every
// polygon side crosses one face, and on each face the sides pair that face's crossed edges,
// cutting off the minority corners where a face has four.
#include "viewer/render/IsoSurface.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

namespace {

// Edges as corner pairs and faces as corner sets, typed from the cube's numbering.
constexpr int kEdgeCorners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 6},
                                     {3, 7}, {4, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}};
constexpr int kFaces[6][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};

bool OnFace(int edge, int face)
{
    int inside = 0;
    for (int c : kFaces[face])
        inside += c == kEdgeCorners[edge - 1][0] || c == kEdgeCorners[edge - 1][1];
    return inside == 2;
}

int SharedCorner(int a, int b)
{
    for (int x : kEdgeCorners[a - 1])
        for (int y : kEdgeCorners[b - 1])
            if (x == y) return x;
    return 0;
}

class CellPolygons : public testing::TestWithParam<int> {};

TEST_P(CellPolygons, UseEachCrossedEdgeOnceAndPairEachFace)
{
    const int above = GetParam();  // bit c - 1: corner c at or above the level
    int minorityMask = std::popcount(static_cast<unsigned>(above)) > 4 ? (~above & 0xff) : above;
    std::vector<int> corners;
    for (int c = 1; c <= 8; ++c)
        if (minorityMask & (1 << (c - 1))) corners.push_back(c);
    const CubePolygons polygons = ChooseCubePolygons(corners, static_cast<int>(corners.size()));

    std::set<int> crossed;
    for (int e = 1; e <= 12; ++e) {
        const bool a = above & (1 << (kEdgeCorners[e - 1][0] - 1)), b = above & (1 << (kEdgeCorners[e - 1][1] - 1));
        if (a != b) crossed.insert(e);
    }
    std::multiset<int> used;
    std::vector<std::vector<std::pair<int, int>>> sidesOnFace(6);
    for (int p = 0; p < polygons.count; ++p) {
        const int n = polygons.sizes[p];
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 6);
        for (int m = 0; m < n; ++m) {
            const int a = polygons.edges[p][m], b = polygons.edges[p][(m + 1) % n];
            used.insert(a);
            int faces = 0;
            for (int f = 0; f < 6; ++f)
                if (OnFace(a, f) && OnFace(b, f)) {
                    ++faces;
                    sidesOnFace[f].push_back({a, b});
                }
            EXPECT_EQ(faces, 1) << "polygon " << p << " side " << a << "-" << b;
        }
    }
    for (int e : crossed) EXPECT_EQ(used.count(e), 1u) << "edge " << e;
    EXPECT_EQ(used.size(), crossed.size());

    for (int f = 0; f < 6; ++f) {
        std::multiset<int> ends;
        for (auto [a, b] : sidesOnFace[f]) {
            ends.insert(a);
            ends.insert(b);
        }
        std::multiset<int> faceCrossed;
        for (int e : crossed)
            if (OnFace(e, f)) faceCrossed.insert(e);
        EXPECT_EQ(ends, faceCrossed) << "face " << f;
        if (faceCrossed.size() == 4)
            for (auto [a, b] : sidesOnFace[f]) {
                const int corner = SharedCorner(a, b);
                ASSERT_NE(corner, 0) << "a side across face " << f << " joins opposite edges";
                EXPECT_TRUE(minorityMask & (1 << (corner - 1))) << "face " << f << " cuts off corner " << corner;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, CellPolygons, testing::Range(1, 255),
                         [](const testing::TestParamInfo<int>& info) { return "Pattern" + std::to_string(info.param); });

TEST(CellPolygons, NoneForEmptyOrFullCells)
{
    EXPECT_EQ(ChooseCubePolygons({}, 0).count, 0);
    std::array<float, 8> v;
    v.fill(0.0f);  // all at the level: all at or above it
    std::array<int, 4> corners{};
    std::array<float, 12> fractions{};
    int minority = -1, crossed = -1;
    ClassifyCube(v, corners, fractions, minority, crossed);
    EXPECT_EQ(minority, 0);
    EXPECT_EQ(crossed, 0);
}

struct ClassifyCase {
    const char* name;
    std::array<float, 8> v;
    int minority, crossed;
    std::vector<int> corners;
    std::vector<std::pair<int, float>> fractions;  // edge (1..12), fraction
};

class CubeClassification : public testing::TestWithParam<ClassifyCase> {};

TEST_P(CubeClassification, MinorityCornersAndCrossings)
{
    const ClassifyCase& s = GetParam();
    std::array<int, 4> corners{};
    std::array<float, 12> fractions{};
    int minority = -1, crossed = -1;
    ClassifyCube(s.v, corners, fractions, minority, crossed);
    EXPECT_EQ(minority, s.minority);
    EXPECT_EQ(crossed, s.crossed);
    EXPECT_EQ(std::vector<int>(corners.begin(), corners.begin() + minority), s.corners);
    for (auto [edge, f] : s.fractions) EXPECT_NEAR(fractions[edge - 1], f, 1e-7) << "edge " << edge;
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, CubeClassification,
    testing::Values(
        // Corner 1 at 0.3 above, the rest 0.1 below: edges 1, 4, 5 at 0.3 / 0.4 from corner 1.
        ClassifyCase{"OneCornerAbove", {0.3f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f}, 1, 3, {1},
                     {{1, 0.75f}, {4, 0.25f}, {5, 0.75f}}},
        // Seven above: the minority is the one below, corner 7; edge 7 runs 3 -> 7.
        ClassifyCase{"SevenAbove", {1, 1, 1, 1, 1, 1, -3, 1}, 1, 3, {7}, {{7, 0.25f}, {10, 0.25f}, {11, 0.75f}}},
        // A corner exactly at the level counts as above: its edges cross at that corner.
        ClassifyCase{"CornerOnTheLevel", {0, -1, -1, -1, -1, -1, -1, -1}, 1, 3, {1}, {{1, 0}, {4, 1}, {5, 0}}},
        // Four above on the bottom face: a tie keeps the corners at or above.
        ClassifyCase{"BottomFace", {2, 2, 2, 2, -2, -2, -2, -2}, 4, 4, {1, 2, 3, 4},
                     {{5, 0.5f}, {6, 0.5f}, {7, 0.5f}, {8, 0.5f}}},
        ClassifyCase{"DiagonalTetrahedron", {1, -1, 1, -1, -1, 1, -1, 1}, 4, 12, {1, 3, 6, 8}, {{1, 0.5f}}}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

}  // namespace
