// The cells of the grid's search: the cell of a coordinate, the cell across the hexagonal
// faces of a truncated octahedron, and the window of cells a search visits, counted by hand.
#include "config/NeighbourGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

struct CellRow {
    const char* name;
    float x;
    int n;
    int cell, faceImage;
};

void PrintTo(const CellRow& row, std::ostream* out) { *out << row.name; }

class GridCells : public ::testing::TestWithParam<CellRow> {};

// cell = trunc((x + 1) n / 2) + 1 within 1..n; the face image is the cell of x + 1, less 2
// when that reaches 1.
TEST_P(GridCells, OfACoordinateAndItsFaceImage)
{
    EXPECT_EQ(CellOfCoordinate(GetParam().x, GetParam().n), GetParam().cell);
    EXPECT_EQ(FaceImageCell(GetParam().x, GetParam().n), GetParam().faceImage);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GridCells,
    ::testing::Values(CellRow{"LowEdge", -1.0f, 4, 1, 3},       // image 0: cell 3
                      CellRow{"Centre", 0.0f, 4, 3, 1},         // image 1 - 2 = -1: cell 1
                      CellRow{"HighEdgeInLastCell", 1.0f, 4, 4, 3},  // image 2 - 2 = 0
                      CellRow{"Quarter", -0.5f, 4, 2, 4},        // scaled 1; image 0.5, scaled 3
                      CellRow{"Half", 0.5f, 4, 4, 2},            // scaled 3; image -0.5, scaled 1
                      CellRow{"TenCells", 0.99f, 10, 10, 5},     // scaled 9.95; image -0.01, scaled 4.95
                      CellRow{"BelowTheBox", -1.5f, 4, 1, 2},    // scaled -1; image -0.5
                      CellRow{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 4, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

using Cell = std::array<int, 3>;

std::vector<Cell> Visited(int n, float cellWidth, float cutoff, Cell centre, bool truncated, Cell image,
                          int stopAfter = -1)
{
    std::vector<Cell> cells;
    VisitSearchCells(n, cellWidth, cutoff, centre, truncated, [&] { return image; },
                     [&](int x, int y, int z) {
                         cells.push_back({x, y, z});
                         return static_cast<int>(cells.size()) != stopAfter;
                     });
    return cells;
}

// A cut-off of half a cell reaches one cell each way: 3 x 3 x 3 cells, x outermost, each axis
// from its low end, wrapped round the grid.
TEST(SearchCells, WindowOfOneCellEachWay)
{
    const std::vector<Cell> cells = Visited(4, 1.0f, 0.5f, {1, 1, 1}, false, {});
    ASSERT_EQ(cells.size(), 27u);
    EXPECT_EQ(cells.front(), (Cell{4, 4, 4}));
    EXPECT_EQ(cells[1], (Cell{4, 4, 1}));
    EXPECT_EQ(cells.back(), (Cell{2, 2, 2}));
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), 27u);
}

// The image window about (3, 3, 3) overlaps the centre's window {4, 1, 2}^3 in {2, 4}^3: 8
// cells are not visited again, 19 are added.
TEST(SearchCells, TruncatedOctahedronAddsTheFaceImageWindowOnce)
{
    const std::vector<Cell> cells = Visited(4, 1.0f, 0.5f, {1, 1, 1}, true, {3, 3, 3});
    ASSERT_EQ(cells.size(), 27u + 19u);
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), 46u);
    // (2, 2, 2) lies in both windows; (2, 2, 4) too.
    EXPECT_EQ(cells[27], (Cell{2, 2, 3}));
    EXPECT_EQ(cells[28], (Cell{2, 3, 2}));
}

// A cut-off beyond the grid visits every cell once: -9..10 about the centre on 20 cells.
TEST(SearchCells, LongCutoffVisitsEveryCellOnce)
{
    const std::vector<Cell> cells = Visited(20, 1.0f, 50.0f, {5, 7, 11}, false, {});
    ASSERT_EQ(cells.size(), 8000u);
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), 8000u);
}

TEST(SearchCells, StopsWhenTheVisitSaysSo)
{
    int visits = 0;
    const bool ranToTheEnd = VisitSearchCells(4, 1.0f, 0.5f, {1, 1, 1}, true, [] { return Cell{3, 3, 3}; },
                                              [&](int, int, int) { return ++visits < 5; });
    EXPECT_FALSE(ranToTheEnd);
    EXPECT_EQ(visits, 5);
    EXPECT_TRUE(VisitSearchCells(4, 1.0f, 0.5f, {1, 1, 1}, false, [] { return Cell{}; },
                                 [](int, int, int) { return true; }));
}

}  // namespace
