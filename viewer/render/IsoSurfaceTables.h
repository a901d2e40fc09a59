#pragma once
// The marching-cubes tables of the iso-surfaces, typed in once and shared by the plain,
// capped and screened forms.
//
// Corners of a grid cell (i, j, k), numbered 1..8: 1 at (i, j, k), 2 at (i+1, j, k), 3 at
// (i+1, j+1, k), 4 at (i, j+1, k), 5..8 the same four at k+1. Edges are numbered 1..12 and
// every polygon is a list of edges: its vertices are where the surface crosses them.
#include <array>

namespace iso_tables {

struct CubeEdge {
    int from, to;                   // corners
    std::array<int, 3> offset;      // of the start corner from the cell origin, in grid steps
    std::array<int, 3> direction;   // from start to end, in grid steps
};

inline constexpr std::array<CubeEdge, 12> kCubeEdges{{
    {1, 2, {0, 0, 0}, {1, 0, 0}},   {2, 3, {1, 0, 0}, {0, 1, 0}},  {3, 4, {1, 1, 0}, {-1, 0, 0}},
    {4, 1, {0, 1, 0}, {0, -1, 0}},  {1, 5, {0, 0, 0}, {0, 0, 1}},  {2, 6, {1, 0, 0}, {0, 0, 1}},
    {3, 7, {1, 1, 0}, {0, 0, 1}},   {4, 8, {0, 1, 0}, {0, 0, 1}},  {5, 6, {0, 0, 1}, {1, 0, 0}},
    {6, 7, {1, 0, 1}, {0, 1, 0}},   {7, 8, {1, 1, 1}, {-1, 0, 0}}, {8, 5, {0, 1, 1}, {0, -1, 0}},
}};

// The grid offsets of corners 1..8 from the cell origin.
inline constexpr std::array<std::array<int, 3>, 8> kCornerOffsets{{
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
}};

// The triangle about each corner: the three edges at it.
inline constexpr std::array<std::array<int, 3>, 8> kCornerTriangles{{
    {1, 4, 5}, {2, 1, 6}, {3, 2, 7}, {4, 3, 8}, {9, 12, 5}, {10, 9, 6}, {11, 10, 7}, {12, 11, 8},
}};

// The quadrilateral about two corners joined by an edge, by that edge.
inline constexpr std::array<std::array<int, 4>, 12> kPairQuads{{
    {5, 6, 2, 4}, {6, 7, 3, 1}, {7, 8, 4, 2}, {8, 5, 1, 3}, {9, 1, 4, 12}, {10, 2, 1, 9},
    {11, 3, 2, 10}, {12, 4, 3, 11}, {12, 5, 6, 10}, {9, 6, 7, 11}, {10, 7, 8, 12}, {11, 8, 5, 9},
}};

// A corner set as a bit mask: corner c is bit c - 1.
constexpr int Mask(std::initializer_list<int> corners)
{
    int mask = 0;
    for (int c : corners) mask |= 1 << (c - 1);
    return mask;
}

template <int N>
struct Row {
    int corners;  // mask; for the rows of four corners the complement names the same row
    std::array<int, N> edges;
};

// The quadrilateral between a face's four corners and the opposite four.
inline constexpr std::array<Row<4>, 3> kFaceQuads{{
    {Mask({1, 2, 3, 4}), {5, 6, 7, 8}},
    {Mask({1, 2, 5, 6}), {4, 2, 10, 12}},
    {Mask({2, 3, 6, 7}), {1, 3, 11, 9}},
}};

// The pentagon about three corners that form an L on one face.
inline constexpr std::array<Row<5>, 24> kPentagons{{
    {Mask({1, 2, 3}), {5, 6, 7, 3, 4}},    {Mask({1, 2, 4}), {8, 5, 6, 2, 3}},
    {Mask({1, 3, 4}), {7, 8, 5, 1, 2}},    {Mask({2, 3, 4}), {6, 7, 8, 4, 1}},
    {Mask({1, 2, 5}), {12, 4, 2, 6, 9}},   {Mask({1, 2, 6}), {4, 2, 10, 9, 5}},
    {Mask({1, 4, 5}), {9, 1, 3, 8, 12}},   {Mask({2, 3, 6}), {9, 1, 3, 7, 10}},
    {Mask({2, 3, 7}), {1, 3, 11, 10, 6}},  {Mask({1, 4, 8}), {1, 3, 11, 12, 5}},
    {Mask({3, 4, 7}), {4, 2, 10, 11, 8}},  {Mask({3, 4, 8}), {2, 4, 12, 11, 7}},
    {Mask({1, 5, 6}), {10, 12, 4, 1, 6}},  {Mask({2, 5, 6}), {12, 10, 2, 1, 5}},
    {Mask({1, 5, 8}), {11, 9, 1, 4, 8}},   {Mask({2, 6, 7}), {1, 9, 11, 7, 2}},
    {Mask({3, 6, 7}), {3, 11, 9, 6, 2}},   {Mask({4, 5, 8}), {3, 11, 9, 5, 4}},
    {Mask({3, 7, 8}), {2, 10, 12, 8, 3}},  {Mask({4, 7, 8}), {4, 12, 10, 7, 3}},
    {Mask({5, 6, 7}), {5, 6, 7, 11, 12}},  {Mask({5, 6, 8}), {8, 5, 6, 10, 11}},
    {Mask({5, 7, 8}), {7, 8, 5, 9, 10}},   {Mask({6, 7, 8}), {6, 7, 8, 12, 9}},
}};

// The hexagon between four corners joined by three edges (a chain, or a corner with its
// three neighbours) and the other four.
inline constexpr std::array<Row<6>, 16> kHexagons{{
    {Mask({1, 2, 3, 5}), {12, 9, 6, 7, 3, 4}},  {Mask({1, 2, 3, 6}), {10, 9, 5, 4, 3, 7}},
    {Mask({1, 2, 3, 7}), {11, 10, 6, 5, 4, 3}}, {Mask({1, 2, 4, 8}), {11, 12, 5, 6, 2, 3}},
    {Mask({1, 2, 4, 5}), {9, 12, 8, 3, 2, 6}},  {Mask({1, 2, 4, 6}), {10, 9, 5, 8, 3, 2}},
    {Mask({1, 3, 4, 7}), {10, 11, 8, 5, 1, 2}}, {Mask({1, 3, 4, 8}), {12, 11, 7, 2, 1, 5}},
    {Mask({1, 3, 4, 5}), {9, 12, 8, 7, 2, 1}},  {Mask({1, 5, 7, 8}), {9, 10, 7, 8, 4, 1}},
    {Mask({1, 5, 6, 8}), {11, 10, 6, 1, 4, 8}}, {Mask({1, 5, 6, 7}), {12, 11, 7, 6, 1, 4}},
    {Mask({1, 4, 5, 6}), {12, 10, 6, 1, 3, 8}}, {Mask({1, 4, 7, 8}), {12, 10, 7, 3, 1, 5}},
    {Mask({1, 2, 5, 8}), {11, 9, 6, 2, 4, 8}},  {Mask({1, 2, 6, 7}), {11, 9, 5, 4, 2, 7}},
}};

}  // namespace iso_tables
