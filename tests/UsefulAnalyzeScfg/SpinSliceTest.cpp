// SpinSlice end to end on hand-placed atoms: the slab (default plane and another plane, type
// flags), the three display options with and without normalisation, the option asked again,
// and bad inputs.
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A cube of edge 2 (reduced = Cartesian): type 1 at z = 0, 0.1, -0.1, 0.15; type 2 at
// z = -0.05, 0.5.
void WriteSlabAtoms(const TempDirectory& dir)
{
    TestAtoms atoms;
    atoms.box = CubicBox(1.0f);
    atoms.atomsOfType = {4, 2};
    atoms.xyz = {0, 0, 0, 0.3f, 0.2f, 0.1f, 0.5f, -0.5f, -0.1f, 0, 0, 0.15f, 0.7f, 0.7f, -0.05f, -0.2f, 0, 0.5f};
    TestAtoms spins = atoms;
    spins.xyz = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, 0, 1, 0};
    WriteTestAtoms(dir, "slab.cfg", atoms, "slab atoms");
    WriteTestAtoms(dir, "slab.scfg", spins, "slab spins");
}

// A cube of edge 10: type 1 at (0, 0, 0) with (1, 0, 0), (1, 0, 0) with (0.6, 0.8, 0) and
// (0, 3, 0) with (0, 0, 1); type 2 between the first two with (0, 0, 1).
void WriteSphereAtoms(const TempDirectory& dir)
{
    TestAtoms atoms = Placed({3, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0.5f, 0, 0}});
    TestAtoms spins = atoms;
    spins.xyz = {1, 0, 0, 0.6f, 0.8f, 0, 0, 0, 1, 0, 0, 1};
    WriteTestAtoms(dir, "sphere.cfg", atoms, "sphere atoms");
    WriteTestAtoms(dir, "sphere.scfg", spins, "sphere spins");
}

struct SliceRow {
    const char* name;
    bool sphere;          // the second arrangement
    std::string answers;  // after the two file names, up to the output name
    std::vector<std::vector<double>> rows;  // position, display vector, value
};

class SliceRuns : public ::testing::TestWithParam<SliceRow> {};

TEST_P(SliceRuns, SpinMap)
{
    const SliceRow& row = GetParam();
    TempDirectory dir;
    const std::string base = row.sphere ? "sphere" : "slab";
    row.sphere ? WriteSphereAtoms(dir) : WriteSlabAtoms(dir);
    const ProgramRun run = RunBuiltProgram("SpinSlice", {}, base + "\n" + base + "\n" + row.answers + "map\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Vectors defining configuration cell are :"), std::string::npos) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("map.spm"));
    ASSERT_EQ(lines.size(), row.rows.size() + 1) << dir.Read("map.spm");
    EXPECT_EQ(lines[0], " 1 1 " + std::to_string(row.rows.size()));
    for (std::size_t k = 0; k < row.rows.size(); ++k) {
        const std::vector<double> v = LineNumbers(lines[k + 1]);
        ASSERT_EQ(v.size(), 7u) << lines[k + 1];
        for (int c = 0; c < 7; ++c) EXPECT_NEAR(v[c], row.rows[k][c], 2e-6) << lines[k + 1] << " column " << c;
    }
}

const double kRoot32 = std::sqrt(3.2), kRoot08 = std::sqrt(0.8);

INSTANTIATE_TEST_SUITE_P(
    Options, SliceRuns,
    ::testing::Values(
        // Default plane, whole cell, 0.2 thick: |z| <= 0.1, both types.
        SliceRow{"DefaultPlaneBothTypes", false, "1\nT\n1\n0.2\nT\nT\n",
                 {{0, 0, 0, 1, 0, 0, 1},
                  {0.3, 0.2, 0.1, 0, 1, 0, 1},
                  {0.5, -0.5, -0.1, 0, 0, 1, 1},
                  {0.7, 0.7, -0.05, 0, 0, -1, 2}}},
        SliceRow{"SecondTypeOnly", false, "1\nT\n1\n0.2\nF\nT\n", {{0.7, 0.7, -0.05, 0, 0, -1, 2}}},
        SliceRow{"NoTypeFlagged", false, "1\nT\n1\n0.2\nF\nF\n", {}},
        // Half the cell: |x|, |y|, |z| <= 0.5 drops (0.7, 0.7, -0.05).
        SliceRow{"HalfTheCell", false, "1\nT\n0.5\n0.2\nT\nT\n",
                 {{0, 0, 0, 1, 0, 0, 1}, {0.3, 0.2, 0.1, 0, 1, 0, 1}, {0.5, -0.5, -0.1, 0, 0, 1, 1}}},
        // The plane x = 0.3 (origin moved): positions relative to the origin, folded.
        SliceRow{"PlaneNormalToX", false, "1\nF\n0.3 0 0\n1 0 0\n1\n0.5\nT\nT\n",
                 {{0, 0.2, 0.1, 0, 1, 0, 1}, {0.2, -0.5, -0.1, 0, 0, 1, 1}}},
        // Origin at x = 2.8, the image of 0.8: the atom at x = 0.7 lies 0.1 before it.
        SliceRow{"OriginOutsideTheCell", false, "1\nF\n2.8 0 0\n1 0 0\n1\n0.3\nF\nT\n",
                 {{-0.1, 0.7, -0.05, 0, 0, -1, 2}}},
        // Indices (0, 0, 0): every atom of the cube.
        SliceRow{"ZeroIndices", false, "1\nF\n0 0 0\n0 0 0\n1\n0\nF\nT\n",
                 {{0.7, 0.7, -0.05, 0, 0, -1, 2}, {-0.2, 0, 0.5, 0, 1, 0, 2}}},
        SliceRow{"OptionAskedAgain", false, "4\n1\nT\n1\n0.2\nF\nT\n", {{0.7, 0.7, -0.05, 0, 0, -1, 2}}},
        // Integrated over 1.5: the first two see each other, the third only itself.
        SliceRow{"IntegratedSums", true, "2\n1.5\nF\nT\n1\n100\nT\nT\n",
                 {{0, 0, 0, 1.6, 0.8, 0, kRoot32},
                  {1, 0, 0, 1.6, 0.8, 0, kRoot32},
                  {0, 3, 0, 0, 0, 1, 1},
                  {0.5, 0, 0, 0, 0, 0, 0}}},
        SliceRow{"IntegratedMeans", true, "2\n1.5\nT\nT\n1\n100\nT\nT\n",
                 {{0, 0, 0, 0.8, 0.4, 0, kRoot08},
                  {1, 0, 0, 0.8, 0.4, 0, kRoot08},
                  {0, 3, 0, 0, 0, 1, 1},
                  {0.5, 0, 0, 0, 0, 0, 0}}},
        // Products with the neighbours: 0.6 for the pair; the lone atom 0, also normalised.
        SliceRow{"NeighbourProducts", true, "3\n1.5\nF\nT\n1\n100\nT\nT\n",
                 {{0, 0, 0, 1, 0, 0, 0.6}, {1, 0, 0, 0.6, 0.8, 0, 0.6}, {0, 3, 0, 0, 0, 1, 0}, {0.5, 0, 0, 0, 0, 1, 0}}},
        // Normalised, the lone atom has no correlation to average: 0.
        SliceRow{"NeighbourProductsNormalisedLoneAtom", true, "3\n1.5\nT\nT\n1\n100\nT\nT\n",
                 {{0, 0, 0, 1, 0, 0, 0.6}, {1, 0, 0, 0.6, 0.8, 0, 0.6}, {0, 3, 0, 0, 0, 1, 0}, {0.5, 0, 0, 0, 0, 1, 0}}},
        // Over 3.5 all three see each other: (0.6 + 0) / 2, (0 + 0) / 2.
        SliceRow{"NeighbourProductsNormalised", true, "3\n3.5\nT\nT\n1\n100\nT\nT\n",
                 {{0, 0, 0, 1, 0, 0, 0.3}, {1, 0, 0, 0.6, 0.8, 0, 0.3}, {0, 3, 0, 0, 0, 1, 0}, {0.5, 0, 0, 0, 0, 1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinSliceProgram, InvalidOptionIsReported)
{
    TempDirectory dir;
    WriteSlabAtoms(dir);
    const ProgramRun run = RunBuiltProgram("SpinSlice", {}, "slab\nslab\n0\n4\n1\nT\n1\n0.2\nF\nF\nmap\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t count = 0;
    for (std::size_t at = run.output.find("Invalid option chosen"); at != std::string::npos;
         at = run.output.find("Invalid option chosen", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << run.output;
}

struct BadSliceRow {
    const char* name;
    std::string answers;
    std::string message;
};

class BadSliceRuns : public ::testing::TestWithParam<BadSliceRow> {};

TEST_P(BadSliceRuns, MessageAndNothingWritten)
{
    TempDirectory dir;
    WriteSlabAtoms(dir);
    WriteSphereAtoms(dir);
    const ProgramRun run = RunBuiltProgram("SpinSlice", {}, GetParam().answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("map.spm"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadSliceRuns,
    ::testing::Values(
        BadSliceRow{"MissingSpins", "missing\n", "Cannot open configuration file missing.scfg"},
        BadSliceRow{"MissingAtoms", "slab\nmissing\n", "Cannot open configuration file missing.cfg"},
        BadSliceRow{"OtherAtoms", "slab\nsphere\n", "The spin file has 6 atoms, the atom file 4 (slab.scfg, sphere.cfg)"},
        BadSliceRow{"NegativeDistance", "sphere\nsphere\n2\n-1\n", "The integration distance must be"},
        BadSliceRow{"AnswersRunOut", "slab\nslab\n1\nT\n1\n", "Thickness of slice"},
        BadSliceRow{"OutputInNoFolder", "slab\nslab\n1\nT\n1\n0.2\nT\nT\nnofolder/map\n",
                    "Cannot open output file nofolder/map.spm"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
