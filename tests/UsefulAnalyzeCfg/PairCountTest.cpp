// The skeleton program PairCount: its science called directly, and the program run from a
// parameter file. Copy this file with the program.
#include "UsefulAnalyzeCfg/PairCount.h"
#include "config/Configuration.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/Crystals.h"
#include "../support/TestSupport.h"
#include "../support/ThreadCounts.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 4 x 4 simple cubic lattice of spacing 1 (box edge 4) with the two types on
// alternating sites (rock salt): type 1 on even x + y + z, type 2 on odd; atoms ordered by type.
std::vector<float> RockSaltSites() { return crystals::RockSaltSites(4); }

Matrix3 CubeMetric(float half)
{
    Matrix3 g;
    g(0, 0) = g(1, 1) = g(2, 2) = half * half;
    return g;
}

struct ShellCase {
    const char* name;
    float cutoff;
    std::vector<std::int64_t> pairs;  // (1,1), (1,2), (2,2)
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class PairsWithinShells : public testing::TestWithParam<ShellCase> {};

// Per site: 6 unlike neighbours at 1, 12 like ones at sqrt 2, 8 unlike ones at sqrt 3; each
// pair counted once: 32 sites of each type.
TEST_P(PairsWithinShells, CountEachPartial)
{
    const ShellCase& c = GetParam();
    const std::vector<float> xyz = RockSaltSites();
    const std::vector<int> ends{32, 64};
    for (int threads : ThreadCountsToCompare({1, 4}))
        EXPECT_EQ(PairsWithin(xyz, ends, CubeMetric(2.0f), false, c.cutoff, threads), c.pairs) << threads << " threads";
}

const ShellCase kShells[] = {
    {"below_the_first_shell", 0.95f, {0, 0, 0}},
    {"first_shell", 1.05f, {0, 192, 0}},
    {"second_shell", 1.5f, {192, 192, 192}},
    {"third_shell", 1.8f, {192, 448, 192}},
};

INSTANTIATE_TEST_SUITE_P(Shells, PairsWithinShells, testing::ValuesIn(kShells),
                         [](const testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.name); });

void WriteRockSalt(const TempDirectory& dir, const std::string& name)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 2.0f;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("rock salt", 0, 0, 0, 0, false, box, 64, 2, std::vector<int>{32, 32}, RockSaltSites(), unit);
    CloseUnit(unit);
}

TEST(PairCount, TwoSetsEachNormalisedByTheMembersRead)
{
    TempDirectory dir;
    WriteRockSalt(dir, "a.cfg1");
    WriteRockSalt(dir, "a.cfg2");
    WriteRockSalt(dir, "b.cfg1");
    WriteRockSalt(dir, "b.cfg2");  // b.cfg3 is missing: the second set uses two members
    dir.Write("count.par", "1.05\n2\n2\na\nfirst\n3\nb\nsecond\n");
    const ProgramRun run = RunBuiltProgram("PairCount", {"count"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"first.pco", "second.pco"}) {
        PlotFileContents c;
        ASSERT_TRUE(ReadPlotFile((dir / name).string(), c)) << name;
        ASSERT_EQ(c.groups.size(), 1u) << name;
        const PlotGraph& g = c.groups[0].graphs.at(0);
        EXPECT_EQ(g.x, (std::vector<float>{1, 2, 3})) << name;
        EXPECT_EQ(g.curves.at(0), (std::vector<float>{0, 192, 0})) << name;
    }
    EXPECT_NE(run.output.find(" Processing b.cfg2\n"), std::string::npos) << run.output;
}

struct Failure {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class PairCountFailures : public testing::TestWithParam<Failure> {};

TEST_P(PairCountFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteRockSalt(dir, "a.cfg");
    dir.Write("count.par", f.answers);
    const ProgramRun run = RunBuiltProgram("PairCount", {"count"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.pco"));
}

const Failure kFailures[] = {
    {"missing_configuration", "1.05\n1\n1\nnothere\nout\n", " Error reading configurations: no file nothere.cfg\n"},
    {"no_sets", "1.05\n0\n", " The number of sets must be at least 1\n"},
    {"no_distance", "0\n1\n1\na\nout\n", " The largest distance must be positive\n"},
    {"answers_end_early", "1.05\n1\n", "No. of configurations"},
};

INSTANTIATE_TEST_SUITE_P(Answers, PairCountFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
