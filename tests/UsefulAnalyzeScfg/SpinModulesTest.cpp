// SpinModules: the bin of a module, the means and distributions of spins of known lengths,
// a set of three configurations with the third missing (averaged over two), the bin count
// asked again, and bad inputs.
#include "UsefulAnalyzeScfg/SpinModules.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct BinRow {
    const char* name;
    float module;
    int bins, bin;
};

class ModuleBinRows : public ::testing::TestWithParam<BinRow> {};

TEST_P(ModuleBinRows, BinOfAModule) { EXPECT_EQ(ModuleBin(GetParam().module, GetParam().bins), GetParam().bin); }

// Bins count from 1: the bin is int(module x bins) + 1, held to the last one. So 0.31 gives
// int(15.5) + 1 = 16, and 1.0 would give 51 but stays in 50. In the row Huge the product is far
// beyond the range of an int, so the limit has to apply before the conversion.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleBinRows,
                         ::testing::Values(BinRow{"Zero", 0.0f, 50, 1}, BinRow{"Half", 0.5f, 50, 26},
                                           BinRow{"One", 1.0f, 50, 50}, BinRow{"Longer", 2.5f, 50, 50},
                                           BinRow{"PointThreeOne", 0.31f, 50, 16}, BinRow{"OneBin", 0.7f, 1, 1},
                                           BinRow{"ThousandBins", 0.9995f, 1000, 1000},
                                           BinRow{"Huge", 1e30f, 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The vectors are stored as they are, as spin components, and the box plays no part in their
// lengths. The counts must add up to the number of vectors, with the spins of type 1 first;
// nothing here checks it.
TestAtoms SpinsOfLengths(const std::vector<int>& counts, const std::vector<std::array<float, 3>>& spins)
{
    TestAtoms t;
    t.box = CubicBox(5.0f);
    t.atomsOfType = counts;
    for (const auto& s : spins) t.xyz.insert(t.xyz.end(), s.begin(), s.end());
    return t;
}

TEST(SpinModulesProgram, LengthsOfOneConfiguration)
{
    TempDirectory dir;
    // Type 1: lengths 0, 0.5, 1, 2.5, 0.31; type 2: 0.2 and 1.
    WriteTestAtoms(dir, "one.scfg",
                   SpinsOfLengths({5, 2}, {{0, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}, {1.5f, 0, 2}, {0, 0.31f, 0},
                                           {0, 0, 0.2f}, {0, 0.6f, 0.8f}}),
                   "modules");
    // The answers are the number of bins, the general file, the number of sets, and then for each
    // set its number of configurations, the configuration name and the distribution file. With one
    // configuration the name is read as one.scfg, without a number.
    const ProgramRun run = RunBuiltProgram("SpinModules", {}, "50\ngen\n1\n1\none\nset\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Processing one.scfg"), std::string::npos) << run.output;
    const std::vector<std::string> gen = SplitLines(dir.Read("gen.mod"));
    ASSERT_EQ(gen.size(), 4u);
    EXPECT_EQ(gen[0], " Spin module results");
    EXPECT_EQ(gen[1], " Type,mutot,mutot2");
    // The lengths add up to 4.31 and their squares to 7.5961, which over 5 atoms gives 0.862 and
    // 1.51922. A spread follows each mean, and it is 0 for a single configuration.
    EXPECT_EQ(gen[2], "  1    0.86200    0.00000    1.51922    0.00000");
    EXPECT_EQ(gen[3], "  2    0.60000    0.00000    0.52000    0.00000");

    const std::vector<std::string> set = SplitLines(dir.Read("set.mod"));
    ASSERT_EQ(set.size(), 5u + 50u);
    EXPECT_EQ(set[0], " TITLE");
    EXPECT_EQ(set[1].substr(0, 8), " modules");
    EXPECT_EQ(set[2], " Spin module distributions");
    EXPECT_EQ(set[3], " PLOTS");
    ExpectLineNumbers(set[4], {50, 2}, 0);
    std::vector<std::vector<double>> expected(50);
    // The first column is the lower edge of the bin, not its centre, so it starts at 0 and ends at
    // 0.98.
    for (int b = 0; b < 50; ++b) expected[b] = {b / 50.0, 0, 0};
    // Fractions are taken over the atoms of the type: one of five is 0.2 and one of two is 0.5.
    // Lengths above 1 stay in the last bin, so each column still adds up to 1.
    expected[0][1] = 0.2;    // 0
    expected[25][1] = 0.2;   // 0.5
    expected[49][1] = 0.4;   // 1 and 2.5
    expected[15][1] = 0.2;   // 0.31
    expected[10][2] = 0.5;   // 0.2
    expected[49][2] = 0.5;   // 1
    for (int b = 0; b < 50; ++b) ExpectLineNumbers(set[5 + b], expected[b], 6e-6);
    EXPECT_EQ(set[5], "   0.00000  0.20000  0.00000");
}

TEST(SpinModulesProgram, ThirdOfThreeMissing)
{
    TempDirectory dir;
    // Three configurations are announced below but ser.scfg3 is not written, so the averages have
    // to divide by the 2 that were read.
    WriteTestAtoms(dir, "ser.scfg1", SpinsOfLengths({2}, {{1, 0, 0}, {0, 0, -1}}));
    WriteTestAtoms(dir, "ser.scfg2", SpinsOfLengths({2}, {{0, 0.5f, 0}, {0.25f, 0, 0}}));
    // 1001 and 0 are asked again.
    const ProgramRun run = RunBuiltProgram("SpinModules", {}, "1001\n0\n2\ngen\n1\n3\nser\nset\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // The prompt must appear three times: once at first and once more after each refused answer.
    std::size_t asked = 0;
    for (std::size_t at = run.output.find("No. of bins"); at != std::string::npos;
         at = run.output.find("No. of bins", at + 1))
        ++asked;
    EXPECT_EQ(asked, 3u) << run.output;
    // <m> 1 and 0.375, <m^2> 1 and 0.15625: means over K = 2 and their spreads.
    const std::vector<std::string> gen = SplitLines(dir.Read("gen.mod"));
    ASSERT_EQ(gen.size(), 3u);
    ExpectLineNumbers(gen[2], {1, 0.6875, 0.3125, 0.578125, 0.421875}, 1.1e-5);
    // In the first configuration both lengths are 1 and fall in bin 2. In the second, 0.5 gives
    // int(0.5 x 2) + 1 = 2 and 0.25 gives int(0.5) + 1 = 1, one atom in each.
    const std::vector<std::string> set = SplitLines(dir.Read("set.mod"));
    ASSERT_EQ(set.size(), 5u + 2u);
    // The 2 columns are the fraction of the only type and its spread; the run with one
    // configuration printed no spread columns.
    ExpectLineNumbers(set[4], {2, 2}, 0);
    // Bin 1: fractions 0 and 0.5; bin 2: 1 and 0.5.
    ExpectLineNumbers(set[5], {0, 0.25, 0.25}, 6e-6);
    ExpectLineNumbers(set[6], {0.5, 0.75, 0.25}, 6e-6);
}

// Type 2 has no atom: its means and fractions are 0, and type 3 is still counted as itself.
TEST(SpinModulesSums, TypeWithoutAtoms)
{
    AtomicConfiguration c;
    c.typeCount = 3;
    c.atomCount = 2;
    c.atomsOfType = {1, 0, 1};
    // With no atom in type 2, the second vector belongs to type 3. Code that skipped the empty
    // type without keeping its place would shift this length of 2 into the wrong sums.
    c.coordinates = {0, 0, 0.5f, 2, 0, 0};
    std::vector<ModuleSums> sums;
    // The first call has to size the empty sums for three types. The second adds the same
    // configuration again, so the means stay as they were and the spreads must be exactly 0.
    AddModules(c, 4, sums);
    AddModules(c, 4, sums);
    ASSERT_EQ(sums.size(), 3u);
    const ModuleAverage empty = AverageModules(sums[1]);
    EXPECT_EQ(empty.mean, 0.0);
    EXPECT_EQ(empty.square, 0.0);
    EXPECT_EQ(empty.fraction, (std::vector<float>{0, 0, 0, 0}));
    const ModuleAverage first = AverageModules(sums[0]);
    EXPECT_DOUBLE_EQ(first.mean, 0.5);
    EXPECT_DOUBLE_EQ(first.square, 0.25);
    EXPECT_EQ(first.fraction, (std::vector<float>{0, 0, 1, 0}));  // int(0.5 x 4) + 1 = 3
    EXPECT_EQ(first.fractionSpread, (std::vector<float>{0, 0, 0, 0}));
    const ModuleAverage third = AverageModules(sums[2]);
    EXPECT_DOUBLE_EQ(third.mean, 2.0);
    EXPECT_DOUBLE_EQ(third.square, 4.0);
    EXPECT_EQ(third.fraction, (std::vector<float>{0, 0, 0, 1}));
}

// A set that stops the run leaves the general file with the lines of the sets finished
// before it, and the screen says so; with none finished the previous general file stays.
struct ModulesStop {
    const char* name;
    std::string answers;
    std::string message;
    std::vector<std::string> general;  // gen.mod after the stop
    std::string kept;                  // the screen's line about it (empty: none)
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ModulesStop& c, std::ostream* os) { *os << c.name; }

class SpinModulesStops : public ::testing::TestWithParam<ModulesStop> {};

TEST_P(SpinModulesStops, KeepTheFinishedSets)
{
    const ModulesStop& c = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "one.scfg", SpinsOfLengths({1}, {{0.5f, 0, 0}}));
    // A known old content tells a general file that was left alone from one that was replaced.
    dir.Write("gen.mod", "previous\n");
    const ProgramRun run = RunBuiltProgram("SpinModules", {}, c.answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(SplitLines(dir.Read("gen.mod")), c.general);
    if (c.kept.empty()) {
        EXPECT_EQ(run.output.find(" keeps "), std::string::npos) << run.output;
    } else {
        // The line end in the search pins the end of the message, and the count of 1 catches a
        // message printed twice.
        EXPECT_EQ(Occurrences(run.output, c.kept + "\n"), 1) << run.output;
    }
}

const std::vector<std::string> kOneSetFinished = {" Spin module results", " Type,mutot,mutot2",
                                                  "  1    0.50000    0.00000    0.25000    0.00000"};

// In the last row the second set reads its configuration without trouble and fails only on its
// distribution file. Its results must still be left out of gen.mod, and the total in the message
// is the 5 sets asked for, not the 2 reached.
INSTANTIATE_TEST_SUITE_P(
    Sets, SpinModulesStops,
    ::testing::Values(
        ModulesStop{"FirstSetMissing", "10\ngen\n2\n1\nmissing\n", "Error reading configurations", {"previous"}, ""},
        ModulesStop{"SecondSetMissing", "10\ngen\n2\n1\none\nset1\n1\nmissing\n",
                    "Error reading configurations: no file missing.scfg", kOneSetFinished,
                    " gen.mod keeps the results of 1 of the 2 sets"},
        ModulesStop{"SecondSetOutputInNoFolder", "10\ngen\n5\n1\none\nset1\n1\none\nnofolder/set2\n",
                    "Cannot open output file nofolder/set2.mod", kOneSetFinished,
                    " gen.mod keeps the results of 1 of the 5 sets"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadModulesRow {
    const char* name;
    std::string answers;
    std::string message;
};

class BadModulesRuns : public ::testing::TestWithParam<BadModulesRow> {};

TEST_P(BadModulesRuns, MessageAndNothingWritten)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "one.scfg", SpinsOfLengths({1}, {{1, 0, 0}}));
    // A spin no statistics can square (written by hand: the writer's fields cannot hold it).
    dir.Write("huge.scfg",
              " (Version 3 format configuration file)\n huge\n\n 0 0 0 moves\n 0 saved\n\n 2 molecules\n 1 types\n"
              " 1 largest\n 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n 5 0 0\n 0 5 0\n"
              " 0 0 5\n\n 2 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n 0 0 1\n -1e30 0 0\n");
    const ProgramRun run = RunBuiltProgram("SpinModules", {}, GetParam().answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    // The general file must be absent too, although its name was answered before the set failed.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"huge.scfg", "one.scfg"}));
}

// The two rows on replacing the general file give the extension on one name only, so the names
// have to be compared after .mod is added. In BinsRunOut the refused 1001 is the last answer, and
// the run must end with status 1 instead of asking again. The negative component tests the lower
// limit; its square, 1e60, is beyond the range of a float.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadModulesRuns,
    ::testing::Values(
        BadModulesRow{"MissingConfiguration", "10\ngen\n1\n1\nmissing\n", "Error reading configurations"},
        BadModulesRow{"SetOutputOverTheGeneralFile", "10\ngen\n1\n1\none\ngen.mod\n",
                      "The distribution file gen.mod would replace the general output file"},
        BadModulesRow{"SetOutputOverTheGeneralFileWithoutExtension", "10\ngen.mod\n1\n1\none\ngen\n",
                      "would replace the general output file"},
        BadModulesRow{"GeneralFileInNoFolder", "10\nnofolder/gen\n", "Cannot open output file nofolder/gen.mod"},
        BadModulesRow{"BinsRunOut", "1001\n", "No. of bins in module distribution"},
        BadModulesRow{"SpinComponentOfMinusTenToTheThirty", "10\ngen\n1\n1\nhuge\nout\n",
                      "Spin 2 of huge.scfg has the component -1e+30; a spin component must lie between -1e9 and 1e9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
