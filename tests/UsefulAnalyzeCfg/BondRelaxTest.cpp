// BondRelax: sweeps over small bond networks worked out by hand, a chain between the two
// faces relaxing to the linear profile, and the program as a user runs it at the console.
#include "UsefulAnalyzeCfg/BondRelax.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Atoms on the z axis of a box of half edges 5, 5 and halfZ, at reduced heights z.
struct Column {
    Matrix3 box;
    std::vector<float> reduced;
    int atoms() const { return static_cast<int>(reduced.size() / 3); }
};

Column AtomsAlongZ(float halfZ, const std::vector<float>& heights)
{
    Column c;
    c.box(0, 0) = c.box(1, 1) = 5.0f;
    c.box(2, 2) = halfZ;
    for (float z : heights) c.reduced.insert(c.reduced.end(), {0.0f, 0.0f, z});
    return c;
}

struct SweepCase {
    const char* name;
    float halfZ;
    std::vector<float> heights;
    float bond;
    std::vector<float> afterFirst;  // values after the first sweep
    SweepResult first;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class FirstSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(FirstSweep, ChangesTheValuesAsWorkedOutByHand)
{
    const SweepCase& c = GetParam();
    const Column column = AtomsAlongZ(c.halfZ, c.heights);
    const auto bonds = FindBonds(column.reduced, column.atoms(), column.box, false, c.bond);
    std::vector<float> values = StartValues(column.reduced, column.atoms());
    const SweepResult first = Sweep(bonds, values);
    ASSERT_EQ(values.size(), c.afterFirst.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.afterFirst[i], 1e-6) << "atom " << i;
    EXPECT_NEAR(first.rms, c.first.rms, 1e-6);
    EXPECT_NEAR(first.lowerFlow, c.first.lowerFlow, 1e-6);
    EXPECT_NEAR(first.upperFlow, c.first.upperFlow, 1e-6);
    // A second sweep changes nothing in these networks.
    EXPECT_EQ(Sweep(bonds, values).rms, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, FirstSweep,
    testing::Values(
        // Bonded only to each other (1 A apart, 9 A to the images): the first takes the
        // second's start value 0.35, the second keeps it. rms = sqrt(0.1^2 / 2).
        SweepCase{"pair_without_faces", 5.0f, {-0.5f, -0.3f}, 1.5f, {0.35f, 0.35f}, {std::sqrt(0.005f), 0, 0}},
        // Top atom (start 0.95) bonded across the upper face to the bottom one (start 0.05),
        // and the bottom one across the lower face to the top one: they go to 1 and 0, and
        // each face carries (bonds) x 0.
        SweepCase{"pair_across_the_faces", 5.0f, {0.9f, -0.9f}, 1.5f, {1.0f, 0.0f}, {0.05f, 0, 0}},
        // Two atoms exactly 1 A apart (0.25 of a half height of 4) are not bonded at 1 A.
        SweepCase{"no_bond_at_the_limit", 4.0f, {-0.5f, -0.25f, 0.5f}, 1.0f, {0.25f, 0.375f, 0.75f}, {0, 0, 0}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST(BondNetwork, BondsAcrossTheFacesAreMarked)
{
    // Five atoms 1 A apart along z in a box 5 A high: the end atoms meet across the faces.
    const Column column = AtomsAlongZ(2.5f, {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f});
    const auto bonds = FindBonds(column.reduced, column.atoms(), column.box, false, 1.5f);
    ASSERT_EQ(bonds.size(), 5u);
    for (const auto& list : bonds) ASSERT_EQ(list.size(), 2u);
    auto face = [&](int atom, int other) {
        for (const Bond& b : bonds[atom])
            if (b.atom == other) return b.face;
        ADD_FAILURE() << other << " is not bonded to " << atom;
        return 9;
    };
    EXPECT_EQ(face(0, 4), -1);
    EXPECT_EQ(face(4, 0), 1);
    EXPECT_EQ(face(0, 1), 0);
    EXPECT_EQ(face(2, 3), 0);
}

TEST(BondNetwork, ManyNeighboursAreAllKept)
{
    // 150 atoms within 0.6 A of each other: every atom has 149 bonds.
    Column column = AtomsAlongZ(5.0f, {});
    for (int i = 0; i < 150; ++i) column.reduced.insert(column.reduced.end(), {0.0f, 0.0f, -0.05f + i * 0.0005f});
    const auto bonds = FindBonds(column.reduced, column.atoms(), column.box, false, 0.6f);
    for (const auto& list : bonds) EXPECT_EQ(list.size(), 149u);
}

// A chain of n atoms 1 A apart between the faces relaxes to value k / (n + 1) for atom k,
// each face carrying 1 / (n + 1).
TEST(BondNetwork, AChainRelaxesToTheLinearProfile)
{
    for (int n : {5, 12}) {
        std::vector<float> heights;
        for (int k = 1; k <= n; ++k) heights.push_back(-1.0f + (2.0f * k - 1.0f) / n);
        const Column column = AtomsAlongZ(0.5f * n, heights);
        const auto bonds = FindBonds(column.reduced, column.atoms(), column.box, false, 1.5f);
        std::vector<float> values = StartValues(column.reduced, column.atoms());
        SweepResult last;
        ASSERT_TRUE(Relax(bonds, values, 100000, [&](const SweepResult& r) { last = r; })) << n;
        EXPECT_EQ(last.rms, 0.0f);
        for (int k = 1; k <= n; ++k) EXPECT_NEAR(values[k - 1], k / (n + 1.0), 1e-5) << n << " atom " << k;
        EXPECT_NEAR(last.lowerFlow, 1.0 / (n + 1), 1e-5);
        EXPECT_NEAR(last.upperFlow, 1.0 / (n + 1), 1e-5);
        EXPECT_NEAR(FaceFactor(column.box), 2 * 5 * 5 / (0.5 * n), 1e-5);
    }
}

TEST(BondNetwork, RelaxingStopsAtTheBoundOfSweeps)
{
    const Column column = AtomsAlongZ(2.5f, {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f});
    const auto bonds = FindBonds(column.reduced, column.atoms(), column.box, false, 1.5f);
    std::vector<float> values = StartValues(column.reduced, column.atoms());
    std::vector<float> changes;
    EXPECT_FALSE(Relax(bonds, values, 3, [&](const SweepResult& r) { changes.push_back(r.rms); }));
    ASSERT_EQ(changes.size(), 3u);
    for (float rms : changes) EXPECT_GT(rms, 0.0f);
    // Settled networks stop at the first sweep that changes nothing.
    changes.clear();
    EXPECT_TRUE(Relax(bonds, values, 100000, [&](const SweepResult& r) { changes.push_back(r.rms); }));
    EXPECT_EQ(changes.back(), 0.0f);
    EXPECT_TRUE(Relax(bonds, values, 1, [](const SweepResult&) {}));
}

// ---- the program ----

void WriteColumn(const TempDirectory& dir, const std::string& name, const Column& c)
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("chain", 0, 0, 0, 0, false, c.box, c.atoms(), 1, std::vector<int>{c.atoms()}, c.reduced,
                             unit);
    CloseUnit(unit);
}

TEST(BondRelaxProgram, AsksAtTheConsoleAndPrintsEverySweep)
{
    TempDirectory dir;
    WriteColumn(dir, "chain.cfg", AtomsAlongZ(2.5f, {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f}));
    const ProgramRun run = RunBuiltProgram("BondRelax", {}, "chain ! five atoms\n1.5\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 3u);
    // The answers are typed, not shown: the first sweep follows the questions on their line.
    EXPECT_EQ(lines[0].rfind(" Configuration file [.cfg] >  Maximum bond length >  ", 0), 0u) << lines[0];
    std::vector<std::vector<double>> sweeps;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) sweeps.push_back(LineNumbers(lines[i]));
    ASSERT_GE(sweeps.size(), 2u);
    EXPECT_EQ(sweeps.back().size(), 5u);
    EXPECT_EQ(sweeps.back()[0], 0.0);
    EXPECT_NEAR(sweeps.back()[1], 1.0 / 6, 1e-5);
    EXPECT_NEAR(sweeps.back()[2], 1.0 / 6, 1e-5);
    EXPECT_NEAR(sweeps.back()[3], 1.0 / 6, 1e-5);
    EXPECT_NEAR(sweeps.back()[4], 20.0 * 6, 1e-3);  // 2 * 5 * 5 / 2.5 over the mean flow
    for (std::size_t i = 0; i + 1 < sweeps.size(); ++i) EXPECT_GT(sweeps[i][0], 0.0) << "sweep " << i + 1;
}

TEST(BondRelaxProgram, WithoutFlowTheRatioIsNotDividedByZero)
{
    TempDirectory dir;
    WriteColumn(dir, "pair.cfg", AtomsAlongZ(5.0f, {-0.5f, -0.3f}));
    const ProgramRun run = RunBuiltProgram("BondRelax", {}, "pair\n1.5\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("(no flow)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Inf"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("NaN"), std::string::npos) << run.output;
}

struct Refusal {
    const char* name;
    const char* keyboard;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class BondRelaxRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(BondRelaxRefuses, WithAMessageAndStatusOne)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteColumn(dir, "pair.cfg", AtomsAlongZ(5.0f, {-0.5f, -0.3f}));
    dir.Write("two.cfg", " (Version 3 format configuration file)\n two\n\n 0 0 0 moves\n 0 saved\n\n 2 molecules\n"
                         " 2 types\n 1 largest\n 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n"
                         " 5 0 0\n 0 5 0\n 0 0 5\n\n 1 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n"
                         " 1 molecules of type  2\n 1 atomic sites\n 0 0 0\n\n 0 0 0\n 0.2 0 0\n");
    const ProgramRun run = RunBuiltProgram("BondRelax", {}, f.keyboard, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
}

const Refusal kRefusals[] = {
    {"missing_file", "nothere\n1.5\n", " Cannot open configuration file nothere.cfg"},
    {"two_types", "two\n1.5\n", "types of particle"},
    {"zero_bond_length", "pair\n0\n", " The maximum bond length must be a positive number"},
    {"word_for_the_bond_length", "pair\nlong\n", "\"Maximum bond length >\""},
    {"input_ends", "pair\n", "\"Maximum bond length >\""},
};

INSTANTIATE_TEST_SUITE_P(Inputs, BondRelaxRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
