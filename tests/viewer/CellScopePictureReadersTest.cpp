// CellScope's readers: a configuration (limits, rows outside the box, malformed files naming
// their line) and a histogram (periodic closing, the centred half grid and its mirror image,
// refused headers).
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"
#include "fileio_WIN/Files.h"
#include "viewer/DataReaders.h"

#include <gtest/gtest.h>

namespace {

// Writes configuration and histogram files into a temporary directory, reads them back with
// ReadConfig and ReadHistogram, and checks the outcome and the record that was filled. MakeConfig
// and MakeHistogram build the texts from the case tables, so a case states just what differs from
// a plain file. A refused file is checked by its message and the test ends there, since the record
// is then of no interest. Two separate tests pin down the line number given for a faulty or
// missing line.
struct ConfigCase {
    std::string name;
    ConfigText config;
    ReadOutcome::Code code;
    int status;            // when read
    std::string message;   // start of the message, when refused
    std::string cut = "";  // the text is cut before this (a truncated file)
};

class CellScopeConfigReader : public testing::TestWithParam<ConfigCase> {};

// Gives n identical rows in which x alone can be chosen, so a case can put the atoms on the box
// face (1.0) or just past it (1.0001) while y and z stay inside.
std::vector<std::array<double, 3>> Rows(int n, double x = 0.5)
{
    return std::vector<std::array<double, 3>>(static_cast<std::size_t>(n), {x, -0.25, 0.125});
}

TEST_P(CellScopeConfigReader, ReadsOrRefuses)
{
    const ConfigCase& c = GetParam();
    TempDirectory dir;
    std::string text = MakeConfig(c.config);
    // The cut text must occur in the file, as resize would throw on npos. The first match counts:
    // the three rows of TruncatedRowsNameTheLine are alike, so its two-row pattern matches at the
    // first row and no coordinates are left.
    if (!c.cut.empty()) text.resize(text.find(c.cut));
    dir.Write("a.cfg", text);
    const std::string path = (dir / "a.cfg").string();
    ConfigRecord record;
    // Sized before the call, because the reader fills existing elements; FullSizeLoads looks at
    // index 29999 afterwards.
    std::vector<Vector3> rows(kAtomicCapacity);
    // No case expects -1, so a reader that leaves the status unset on success is noticed.
    int status = -1;
    const int unit = FreeUnit();
    const ReadOutcome outcome = ReadConfig(unit, path, rows, record, status);
    // The unit must be closed again whether the file was read or refused, so the check stands
    // before the outcome is looked at.
    EXPECT_FALSE(IsUnitOpen(unit));
    ASSERT_EQ(outcome.code, c.code) << outcome.message;
    if (c.code != ReadOutcome::Read) {
        // The expected text is compared as a prefix, because the path of the temporary directory
        // and the details that follow it vary.
        EXPECT_EQ(outcome.message.substr(0, c.message.size()), c.message) << outcome.message;
        return;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(record.title, "A test");
    EXPECT_EQ(record.atomCount, static_cast<int>(c.config.rows.size()));
    EXPECT_EQ(record.typeCount, static_cast<int>(c.config.counts.size()));
    for (std::size_t t = 0; t < c.config.counts.size(); ++t) EXPECT_EQ(record.atomsOfType[t], c.config.counts[t]);
    // The cell keeps the half edges as the file gives them: 5 stays 5 and is not doubled to the
    // full edge.
    EXPECT_FLOAT_EQ(record.cell[1][1], static_cast<float>(c.config.halfEdges[1]));
    EXPECT_FLOAT_EQ(record.cell[0][1], 0.0f);
    // With identical rows, the last one shows that reading went through to the end, though it
    // could not reveal two rows swapped.
    const std::size_t last = c.config.rows.size() - 1;
    EXPECT_FLOAT_EQ(rows[last][0], static_cast<float>(c.config.rows[last][0]));
    EXPECT_FLOAT_EQ(rows[last][2], static_cast<float>(c.config.rows[last][2]));
}

// Spreads atoms evenly over types: 20 types of 1500 make exactly the 30000 rows of the full-size
// case, while 21 types of 1 exceed the type limit with very few atoms.
std::vector<int> Counts(int types, int each) { return std::vector<int>(static_cast<std::size_t>(types), each); }

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeConfigReader,
    testing::Values(
        ConfigCase{"FullSizeLoads", {Counts(20, 1500), Rows(30000)}, ReadOutcome::Read, 0, ""},
        ConfigCase{"OneAtomTooMany", {{30001}, Rows(30001)}, ReadOutcome::Capacity, 0,
                   "Error: MAXATOMS to small in ReadConfig"},
        ConfigCase{"OneTypeTooMany", {Counts(21, 1), Rows(21)}, ReadOutcome::Capacity, 0,
                   "Error: MAXTYPES to small in ReadConfig"},
        ConfigCase{"TwoSitesInAType", {{1, 1}, Rows(2), {5, 5, 5}, 2}, ReadOutcome::Capacity, 0,
                   "Error: MAXSITES to small in ReadConfig"},
        ConfigCase{"OneIsInside", {{2}, Rows(2, 1.0)}, ReadOutcome::Read, 0, ""},
        ConfigCase{"JustOutsideGivesStatusOne", {{2}, Rows(2, 1.0001)}, ReadOutcome::Read, 1, ""},
        ConfigCase{"TruncatedRowsNameTheLine", {{3}, Rows(3)}, ReadOutcome::Malformed, 0, "Error reading file ",
                   "  0.5000000 -0.2500000 0.1250000\n  0.5000000 -0.2500000 0.1250000\n"},
        ConfigCase{"TypeCountsMustAddUp", {{2, 2}, Rows(3)}, ReadOutcome::Malformed, 0, "Error reading file "},
        ConfigCase{"NegativeAtomCount", {{1}, Rows(1), {5, 5, 5}, 1, -4}, ReadOutcome::Malformed, 0,
                   "Error reading file "}),
    [](const auto& info) { return info.param.name; });

TEST(CellScopeConfigReaderLines, AFaultNamesFileLineAndWhatWasExpected)
{
    TempDirectory dir;
    std::string text = MakeConfig({{2}, Rows(2)});
    // The second row (line 23) is not three numbers.
    const std::size_t last = text.rfind("  0.5");
    text = text.substr(0, last) + "  0.5 abc\n";
    dir.Write("b.cfg", text);
    const std::string path = (dir / "b.cfg").string();
    ConfigRecord record;
    std::vector<Vector3> rows(kAtomicCapacity);
    int status = 0;
    const ReadOutcome outcome = ReadConfig(FreeUnit(), path, rows, record, status);
    EXPECT_EQ(outcome.code, ReadOutcome::Malformed);
    EXPECT_EQ(outcome.message, "Error reading file " + path + ", line 23: expected three coordinates of atom 2");
}

// ---- histograms

struct HistogramCase {
    std::string name;
    std::string sizes;
    std::vector<double> values;
    bool read;
    // The sizes are the highest indices after closing or mirroring, not the numbers in the file.
    // Periodic 2 2 2 stays 2 2 2 with 3 points per axis; centred 3 3 3 becomes 2 2 4, with 5
    // planes along c.
    int nx, ny, nz, flag;
    std::array<int, 3> centre;
    float maxValue;
    // (i, j, k, value) checks on the grid
    std::vector<std::array<float, 4>> points;
    std::array<float, 3> cellDiagonal;  // cell[0][0], cell[1][1], cell[2][2]
    // The part after the path and a colon, compared in full.
    std::string message = "";
};

class CellScopeHistogramReader : public testing::TestWithParam<HistogramCase> {};

// Counts from 1 to n, so a value tells its place in the file: finding 6 at a grid point means that
// the sixth number read went there.
std::vector<double> Count(int n)
{
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(k);
    return v;
}

TEST_P(CellScopeHistogramReader, BuildsTheGrid)
{
    const HistogramCase& c = GetParam();
    TempDirectory dir;
    dir.Write("h.g3d", MakeHistogram(c.sizes, c.values));
    const std::string path = (dir / "h.g3d").string();
    HistogramRecord h;
    ConsoleCapture capture;
    const ReadOutcome outcome = ReadHistogram(FreeUnit(), path, h);
    // Stops on the wrong outcome, because the checks below would otherwise read a grid that was
    // never built.
    ASSERT_EQ(outcome.ok(), c.read) << outcome.message;
    if (!c.read) {
        EXPECT_EQ(outcome.message, "Error reading file " + path + ": " + c.message);
        return;
    }
    EXPECT_EQ(h.nx, c.nx);
    EXPECT_EQ(h.ny, c.ny);
    EXPECT_EQ(h.nz, c.nz);
    EXPECT_EQ(h.centredFlag, c.flag);
    // A periodic grid has no centre to compare, and its cases leave the field empty.
    if (c.flag == 1) {
        EXPECT_EQ(h.centre, c.centre);
    }
    EXPECT_FLOAT_EQ(h.maxValue, c.maxValue);
    // Asserted rather than expected, since the loop below indexes the values without a bounds
    // check.
    ASSERT_EQ(h.values.size(), static_cast<std::size_t>((c.nx + 1) * (c.ny + 1) * (c.nz + 1)));
    for (const auto& p : c.points) {
        const int i = static_cast<int>(p[0]), j = static_cast<int>(p[1]), k = static_cast<int>(p[2]);
        // In memory i runs fastest, whereas in the file k does. In the periodic case (1, 0, 1) is
        // at index 1 + 3 * (0 + 3 * 1) = 10 and holds 1 + 1 + 4 = 6, the sixth value of the file.
        EXPECT_FLOAT_EQ(h.values[static_cast<std::size_t>(i + (c.nx + 1) * (j + (c.ny + 1) * k))], p[3])
            << i << " " << j << " " << k;
    }
    EXPECT_FLOAT_EQ(h.cell[0][0], c.cellDiagonal[0]);
    EXPECT_FLOAT_EQ(h.cell[1][1], c.cellDiagonal[1]);
    EXPECT_FLOAT_EQ(h.cell[2][2], c.cellDiagonal[2]);
}

// Periodic 2 x 2 x 2: value v(i, j, k) = 1 + k + 2 j + 4 i (k fastest in the file).
// Centred 3 x 3 x 3: the file holds i, j = 0..2 and k = 0..2, value 1 + k + 3 j + 9 i, at
// (i, j, 2 + k); its image sits at (2 - i, 2 - j, 2 - k); the centre takes the largest, 27.
// Its cell: a and b halved (2), c times (2*3 - 1) * 0.5 / 3 = 5/6 (4 * 5/6).
INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopeHistogramReader,
    testing::Values(
        HistogramCase{"PeriodicClosesTheCell", " 2 2 2 0", Count(8), true, 2, 2, 2, 0, {}, 8,
                      {{{0, 0, 0, 1}, {2, 2, 2, 1}, {1, 0, 1, 6}, {1, 1, 1, 8}, {0, 2, 1, 2}, {2, 1, 0, 3}, {1, 1, 2, 7}}},
                      {4, 4, 4}},
        HistogramCase{"CentredMirrorsThroughTheCentre", " 3 3 3 1", Count(27), true, 2, 2, 4, 1, {1, 1, 2}, 27,
                      {{{0, 0, 2, 1}, {0, 0, 4, 3}, {2, 2, 0, 3}, {2, 1, 3, 23}, {0, 1, 1, 23}, {1, 1, 2, 27}}},
                      {2, 2, 4.0f * 5 / 6}},
        HistogramCase{"ThreeSizesMeanCentred", " 3 3 3", Count(27), true, 2, 2, 4, 1, {1, 1, 2}, 27,
                      {{{2, 2, 4, 27}, {0, 0, 0, 27}}}, {2, 2, 4.0f * 5 / 6}},
        HistogramCase{"FlagTwoIsRefused", " 2 2 2 2", Count(8), false, 0, 0, 0, 0, {}, 0, {}, {},
                      "the grid flag is 2, not 0 or 1"},
        HistogramCase{"SizeZeroIsRefused", " 2 0 2 0", Count(8), false, 0, 0, 0, 0, {}, 0, {}, {},
                      "a grid size is below 1"},
        HistogramCase{"CentredEvenSizeIsRefused", " 4 3 3 1", Count(36), false, 0, 0, 0, 0, {}, 0, {}, {},
                      "a centred grid needs odd sizes along a and b"}),
    [](const auto& info) { return info.param.name; });

TEST(CellScopeHistogramReaderLines, AShortFileNamesTheLineAfterTheLast)
{
    TempDirectory dir;
    // Sizes 2 2 2 with flag 0 call for eight values and seven are written, so the reader runs out
    // of lines while looking for the last one.
    dir.Write("s.g3d", MakeHistogram(" 2 2 2 0", Count(7)));
    const std::string path = (dir / "s.g3d").string();
    HistogramRecord h;
    ConsoleCapture capture;
    const ReadOutcome outcome = ReadHistogram(FreeUnit(), path, h);
    // Title, three cell lines, the sizes, seven values: line 13 is missing.
    EXPECT_EQ(outcome.message, "Error reading file " + path + ", line 13: expected a grid value (end of file)");
}

}  // namespace
