// The density-grid file: what the writer writes reads back whole, the reader's rules for
// the counts line, the values and bad files, and the centred grid rebuilt by inversion.
#include "UsefulAnalyzeCfg/DensityGrid.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string WriteGrid(const TempDirectory& dir, const std::string& name, const DensityGrid& grid)
{
    const std::string path = (dir / name).string();
    const int unit = FreeUnit();
    EXPECT_EQ(OpenWrite(unit, path, ""), 0);
    WriteDensityGrid(unit, grid);
    EXPECT_TRUE(CloseUnit(unit));
    return path;
}

struct RoundTrip {
    const char* name;
    DensityGrid grid;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

DensityGrid Grid(std::string title, std::array<int, 3> counts, int flag)
{
    DensityGrid g;
    g.title = std::move(title);
    g.counts = counts;
    g.flag = flag;
    g.edges = {{{1.0f / 3.0f, 0.0f, -2.5f}, {0.0f, 12.25f, 1e-7f}, {-3.0f, 0.0f, 4.0f / 7.0f}}};
    const int n = counts[0] * counts[1] * counts[2];
    for (int k = 0; k < n; ++k) g.values.push_back(static_cast<float>(k) / 7.0f - 1.5f);
    return g;
}

class DensityGridRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(DensityGridRoundTrip, ReadsBackEverythingWritten)
{
    const DensityGrid& written = GetParam().grid;
    TempDirectory dir;
    const std::string path = WriteGrid(dir, "grid.g3d", written);
    DensityGrid read;
    std::string message;
    ASSERT_TRUE(ReadDensityGrid(path, read, message)) << message;
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.edges, written.edges);
    EXPECT_EQ(read.counts, written.counts);
    EXPECT_EQ(read.flag, written.flag);
    EXPECT_EQ(read.values, written.values);
    // Every line begins with one blank; the values stand one per line.
    const std::vector<std::string> lines = SplitLines(dir.Read("grid.g3d"));
    ASSERT_EQ(lines.size(), 5 + written.values.size());
    for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 1), " ") << line;
}

const RoundTrip kRoundTrips[] = {
    {"plain", Grid("map of valences", {2, 3, 4}, kPlainGrid)},
    {"centred", Grid("vectors, type 1 around type 2", {3, 5, 2}, kCentredGrid)},
    {"centred_single_plane", Grid("t", {1, 1, 1}, kCentredGrid)},
    {"long_title", Grid(std::string(100, 'x'), {2, 2, 2}, kPlainGrid)},
};

INSTANTIATE_TEST_SUITE_P(Grids, DensityGridRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    const char* text;
    const char* message;  // empty: the file is read
    int flag;
    std::vector<float> values;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DensityGridFiles : public testing::TestWithParam<FileCase> {};

TEST_P(DensityGridFiles, ReadOrRefuseWithAMessage)
{
    const FileCase& c = GetParam();
    TempDirectory dir;
    dir.Write("in.g3d", c.text);
    DensityGrid grid;
    std::string message;
    const bool read = ReadDensityGrid((dir / "in.g3d").string(), grid, message);
    if (std::string(c.message).empty()) {
        ASSERT_TRUE(read) << message;
        EXPECT_EQ(grid.flag, c.flag);
        EXPECT_EQ(grid.values, c.values);
    } else {
        EXPECT_FALSE(read);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(grid.values.empty());
    }
}

const FileCase kFiles[] = {
    {"counts_without_flag_are_centred", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 2\n 0.5\n 0.25\n", "", 1, {0.5f, 0.25f}},
    {"flag_zero_is_plain", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 2 0\n 0.5\n 0.25\n", "", 0, {0.5f, 0.25f}},
    {"edges_over_any_lines", " t\n 1 0 0 0\n 1 0 0 0 1\n 1 1 2 0\n 3\n 4\n", "", 0, {3.0f, 4.0f}},
    {"only_the_first_number_of_a_line", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 2 0\n 1 2 3\n 4 5\n", "", 0, {1.0f, 4.0f}},
    {"flag_two_is_not_understood", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 2 2\n 0.5\n 0.25\n", "the flag 2", 0, {}},
    {"centred_needs_odd_counts", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 2 1 1 1\n 0.5\n 0.25\n", "odd", 0, {}},
    {"too_few_values", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 3 0\n 0.5\n 0.25\n", "ends after 2 of 3 values", 0, {}},
    {"a_zero_count", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 0 3 0\n", "positive", 0, {}},
    {"counts_beyond_the_file", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 100000 100000 100000 0\n 1\n", "more values than the file",
     0, {}},
    {"a_word_for_a_count", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 x 3 0\n", "'x'", 0, {}},
    {"two_counts", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 3\n 1\n", "fewer than three counts", 0, {}},
    {"a_value_not_finite", " t\n 1 0 0\n 0 1 0\n 0 0 1\n 1 1 2 0\n 1e39\n 1\n", "value 1", 0,
     {}},
    {"an_edge_not_finite", " t\n 1 0 1e39\n 0 1 0\n 0 0 1\n 1 1 1 0\n 1\n", "edge vector", 0, {}},
    {"empty", "", "empty", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Files, DensityGridFiles, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(DensityGridReader, MissingFileIsNamed)
{
    TempDirectory dir;
    DensityGrid grid;
    std::string message;
    EXPECT_FALSE(ReadDensityGrid((dir / "none.g3d").string(), grid, message));
    EXPECT_NE(message.find("none.g3d"), std::string::npos) << message;
}

// A centred 3 x 3 x 2 file: offsets u, v from -1 to 1, w = 0 and 1; value 100 + 10 (u+1) +
// (v+1) + 50 w, except that the plane w = 0 must itself be symmetric: there the value is
// that of (|u|, |v|) pairs made symmetric by hand below.
TEST(DensityGridUnfold, InversionThroughTheCentre)
{
    DensityGrid g;
    g.flag = kCentredGrid;
    g.counts = {3, 3, 2};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int w = 0; w < 2; ++w) g.values.push_back(static_cast<float>(100 * a + 10 * b + w));
    std::array<int, 3> counts{};
    const std::vector<float> full = UnfoldCentredGrid(g, counts);
    ASSERT_EQ(counts, (std::array<int, 3>{3, 3, 3}));
    auto at = [&](int u, int v, int w) { return full[((u + 1) * 3 + (v + 1)) * 3 + (w + 1)]; };
    // Stored points (w >= 0) keep their values: index a = u + 1, b = v + 1.
    EXPECT_EQ(at(-1, 0, 1), 11.0f);   // a 0, b 1, w 1
    EXPECT_EQ(at(1, -1, 0), 200.0f);  // a 2, b 0, w 0
    // w < 0 takes the value of (-u, -v, -w).
    EXPECT_EQ(at(-1, 0, -1), 211.0f);  // from (1, 0, 1): a 2, b 1
    EXPECT_EQ(at(1, 1, -1), 1.0f);     // from (-1, -1, 1): a 0, b 0
    EXPECT_EQ(at(0, 0, -1), 111.0f);
}

TEST(DensityGridUnfold, SinglePlaneStaysOnePlane)
{
    DensityGrid g;
    g.flag = kCentredGrid;
    g.counts = {1, 3, 1};
    g.values = {1, 2, 3};
    std::array<int, 3> counts{};
    EXPECT_EQ(UnfoldCentredGrid(g, counts), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(counts, (std::array<int, 3>{1, 3, 1}));
}

// Written by NeighbourDensity with f3 = 0.5, b3 = (0, 0, 10) and nb3 = 4: e3 = 2 f3 b3 5/9;
// the half-extent along it is f3 b3 = 5. e1 = 2 f1 b1 gives f1 b1.
TEST(DensityGridUnfold, HalfExtentsOfACentredGrid)
{
    DensityGrid g;
    g.flag = kCentredGrid;
    g.counts = {9, 9, 5};
    g.edges = {{{8.0f, 0, 0}, {0, 6.0f, 0}, {0, 0, 2.0f * 0.5f * 10.0f * 5.0f / 9.0f}}};
    const auto h = CentredHalfExtents(g);
    EXPECT_FLOAT_EQ(h[0][0], 4.0f);
    EXPECT_FLOAT_EQ(h[1][1], 3.0f);
    EXPECT_FLOAT_EQ(h[2][2], 5.0f);
}

}  // namespace
