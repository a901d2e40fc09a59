// ValenceSums: the valence sums against closed forms and hand sums, the bins, and the
// program run from parameter files.
#include "UsefulAnalyzeCfg/BondValence.h"
#include "config/Configuration.h"
#include "config/NeighbourGrid.h"
#include "config/PlotFile.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalf = 8.0f;  // half-edge of the cubic test box (distances of 2 and 4 are exact)

Matrix3 CubeBox(float half)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    return box;
}

// Type 1: cations; type 2: anions. Reduced coordinates, 3 per atom, atoms ordered by type.
struct Arrangement {
    std::vector<float> xyz;
    std::vector<int> counts;  // atoms per type
};

// One cation at the origin and an anion on each axis at the distances +x, -x, +y, -y, +z, -z.
Arrangement Octahedron(const std::array<float, 6>& r)
{
    Arrangement a{{0, 0, 0}, {1, 6}};
    for (int k = 0; k < 6; ++k) {
        float p[3] = {0, 0, 0};
        p[k / 2] = (k % 2 == 0 ? 1.0f : -1.0f) * r[k] / kHalf;
        a.xyz.insert(a.xyz.end(), p, p + 3);
    }
    return a;
}

std::vector<int> Ends(const std::vector<int>& counts)
{
    std::vector<int> ends;
    int sum = 0;
    for (int c : counts) ends.push_back(sum += c);
    return ends;
}

ValenceSumResult Sum(const Arrangement& a, int target, float radius, const std::vector<BondLaw>& bonds,
                     const ValenceBins& bins)
{
    const Matrix3 box = CubeBox(kHalf);
    BuildGrid(a.xyz, 3, static_cast<int>(a.xyz.size() / 3), box, false);
    return SumBondValences(a.xyz, 3, false, SetupBox(box, false).metric, Ends(a.counts), target, radius, bonds, bins);
}

struct LawCase {
    const char* name;
    BondLaw bond;
    std::array<float, 6> distances;
    double expected;  // by hand or closed form
};

void PrintTo(const LawCase& c, std::ostream* os) { *os << c.name; }

class OctahedronSums : public testing::TestWithParam<LawCase> {};

TEST_P(OctahedronSums, MatchTheLaw)
{
    const LawCase& c = GetParam();
    const ValenceSumResult r = Sum(Octahedron(c.distances), 1, 3.0f, {c.bond}, {0.01f, 0.0f, 1001});
    EXPECT_EQ(r.atoms, 1);
    EXPECT_EQ(r.bonds, 6);
    EXPECT_NEAR(r.mean, c.expected, 2e-5 * c.expected);
    EXPECT_EQ(r.rms, 0.0);
    // The one sum lies in bin nint(v / 0.01) + 1.
    const int bin = static_cast<int>(std::lround(c.expected / 0.01)) + 1;
    EXPECT_EQ(r.histogram.at(bin - 1), 1);
}

const LawCase kLaws[] = {
    // 6 (R0/R)^N and 6 exp((R0 - R)/B) at one distance.
    {"power_regular", {2, kPowerLaw, 2.0f, 5.0f}, {2.1f, 2.1f, 2.1f, 2.1f, 2.1f, 2.1f}, 6 * std::pow(2.0 / 2.1, 5.0)},
    {"exponential_regular", {2, kExponentialLaw, 2.119f, 0.37f}, {2.3f, 2.3f, 2.3f, 2.3f, 2.3f, 2.3f},
     6 * std::exp((2.119 - 2.3) / 0.37)},
    // exp(0.1/0.37) + 1 + exp(-0.1/0.37) + exp(-0.2/0.37) + exp(-0.3/0.37) + exp(-0.4/0.37)
    // = 1.310 32 + 1 + 0.763 17 + 0.582 44 + 0.444 51 + 0.339 24.
    {"exponential_distorted", {2, kExponentialLaw, 2.0f, 0.37f}, {1.9f, 2.0f, 2.1f, 2.2f, 2.3f, 2.4f}, 4.439651},
    // (2/1.9)^5 + 1 + (2/2.1)^5 + (2/2.2)^5 + (2/2.3)^5 + (2/2.4)^5
    // = 1.292 10 + 1 + 0.783 53 + 0.620 92 + 0.497 18 + 0.401 88.
    {"power_distorted", {2, kPowerLaw, 2.0f, 5.0f}, {1.9f, 2.0f, 2.1f, 2.2f, 2.3f, 2.4f}, 4.595857},
};

INSTANTIATE_TEST_SUITE_P(Laws, OctahedronSums, testing::ValuesIn(kLaws),
                         [](const testing::TestParamInfo<LawCase>& info) { return std::string(info.param.name); });

struct BinCase {
    const char* name;
    ValenceBins bins;
    BondLaw bond;
    float radius;
    int atoms, bonds;
    int bin;  // from 1, or 0 for none
};

void PrintTo(const BinCase& c, std::ostream* os) { *os << c.name; }

class ValenceSumBins : public testing::TestWithParam<BinCase> {};

// The regular octahedron at 2 with the power law R0 = 2, N = 1: v = 6.
TEST_P(ValenceSumBins, CountOnlySumsInsideTheBins)
{
    const BinCase& c = GetParam();
    const ValenceSumResult r = Sum(Octahedron({2, 2, 2, 2, 2, 2}), 1, c.radius, {c.bond}, c.bins);
    EXPECT_EQ(r.atoms, c.atoms);
    EXPECT_EQ(r.bonds, c.bonds);
    for (int b = 1; b <= c.bins.count; ++b) EXPECT_EQ(r.histogram[b - 1], b == c.bin ? 1 : 0) << "bin " << b;
}

const BinCase kBins[] = {
    {"inside", {1.0f, 0.0f, 8}, {2, kPowerLaw, 2.0f, 1.0f}, 3.0f, 1, 6, 7},
    {"above_the_last_bin", {1.0f, 0.0f, 6}, {2, kPowerLaw, 2.0f, 1.0f}, 3.0f, 0, 0, 0},
    // A sum of exactly vmin - dv/2 rounds away from zero, below the first bin.
    {"half_a_bin_below", {1.0f, 6.5f, 3}, {2, kPowerLaw, 2.0f, 1.0f}, 3.0f, 0, 0, 0},
    {"half_a_bin_above_the_first", {1.0f, 5.5f, 3}, {2, kPowerLaw, 2.0f, 1.0f}, 3.0f, 1, 6, 2},
    // No neighbour within the radius: v = 0, counted in the bin of 0 with no bonds.
    {"no_neighbours", {1.0f, 0.0f, 8}, {2, kPowerLaw, 2.0f, 1.0f}, 1.5f, 1, 0, 1},
    // A law other than 1 or 2 counts the bonds and adds nothing.
    {"other_law", {1.0f, 0.0f, 8}, {2, 3, 2.0f, 1.0f}, 3.0f, 1, 6, 1},
    // The neighbour at exactly the radius is left out.
    {"neighbours_at_the_radius", {1.0f, 0.0f, 8}, {2, kPowerLaw, 2.0f, 1.0f}, 2.0f, 1, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Bins, ValenceSumBins, testing::ValuesIn(kBins),
                         [](const testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

// Cations at x = -4 and +4 (reduced -0.5, 0.5); the first with anions at x = -6 and -2
// (distance 2), the second with anions at y = +4 and -4 (distance 4); every other
// cation-anion distance is at least 6. Power law N = 1, R0 = 2: sums 2 and 1, mean 1.5,
// R.M.S. 0.5.
TEST(ValenceSums, MeanAndSpreadOfTwoTargets)
{
    Arrangement a;
    a.counts = {2, 4};
    a.xyz = {-0.5f, 0, 0, 0.5f, 0, 0, -0.75f, 0, 0, -0.25f, 0, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0};
    const ValenceSumResult r = Sum(a, 1, 4.5f, {{2, kPowerLaw, 2.0f, 1.0f}}, {0.5f, 0.0f, 10});
    EXPECT_EQ(r.atoms, 2);
    EXPECT_EQ(r.bonds, 4);
    EXPECT_EQ(r.histogram[4], 1);  // v = 2
    EXPECT_EQ(r.histogram[2], 1);  // v = 1
    EXPECT_NEAR(r.mean, 1.5, 1e-12);
    EXPECT_NEAR(r.rms, 0.5, 1e-12);
}

// ---- the program ----

void WriteArrangement(const TempDirectory& dir, const std::string& name, const Arrangement& a,
                      const std::string& title = "octahedron")
{
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration(title, 0, 0, 0, 0, false, CubeBox(kHalf), static_cast<int>(a.xyz.size() / 3),
                             static_cast<int>(a.counts.size()), a.counts, a.xyz, unit);
    ASSERT_TRUE(CloseUnit(unit));
}

// dv 0.5 from 0 to 10; one target type 1, cut-off 3, one bonding type 2 by the power law
// R0 = 2, N = 1. Regular octahedron at 2: v = 6, bin 13.
const std::string kOneTarget = "0.5 0 10\n1\n1\n3\n1\n2\n1\n2 1\n";

TEST(ValenceSumsProgram, OneConfigurationShortForm)
{
    TempDirectory dir;
    WriteArrangement(dir, "oct.cfg", Octahedron({2, 2, 2, 2, 2, 2}));
    dir.Write("vs.par", kOneTarget + "all\n1\n1\noct\n0\nset\n");
    const ProgramRun run = RunBuiltProgram("ValenceSums", {"vs"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Processing oct.cfg\n"), std::string::npos) << run.output;
    // The power law at exactly R0: six bonds of valence 1.
    const std::string block = " TITLE\n octahedron" + std::string(90, ' ') +
                              "\n      n1      n2     Valence      R.M.S. Target & bond types\n"
                              "       1       6    6.000000    0.000000   1   2\n";
    EXPECT_EQ(dir.Read("all.bvs"), block);
    PlotFileContents plot;
    ASSERT_TRUE(ReadPlotFile((dir / "set.bvs").string(), plot));
    ASSERT_EQ(plot.groups.size(), 1u);
    ASSERT_EQ(plot.groups[0].graphs.size(), 1u);
    const PlotGraph& g = plot.groups[0].graphs[0];
    ASSERT_EQ(g.x.size(), 21u);
    EXPECT_FLOAT_EQ(g.x[12], 6.0f);
    for (std::size_t b = 0; b < g.x.size(); ++b) EXPECT_EQ(g.curves[0][b], b == 12 ? 1.0f : 0.0f) << b;
    EXPECT_EQ(dir.Read("set.bvs").substr(0, block.size()), block);
}

// Two configurations: v = 6 (at 2) and v = 4 (power law N = 1 at 3): mean 5, spread 1.
TEST(ValenceSumsProgram, TwoConfigurationsLongForm)
{
    TempDirectory dir;
    WriteArrangement(dir, "oct.cfg1", Octahedron({2, 2, 2, 2, 2, 2}), "first");
    WriteArrangement(dir, "oct.cfg2", Octahedron({3, 3, 3, 3, 3, 3}), "second");
    dir.Write("vs.par", "0.5 0 10\n1\n1\n3.5\n1\n2\n1\n2 1\nall\n1\n2\noct\n0\nset\n");
    const ProgramRun run = RunBuiltProgram("ValenceSums", {"vs"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("all.bvs"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 7), " second");
    EXPECT_EQ(lines[2], "      n1      n2     Valence    dValence      R.M.S.     dR.M.S. Target & bond types");
    ExpectSameTokens(lines[3], "1 6 5.0 1.0 0.0 0.0 1 2", 0, 2e-6);
    PlotFileContents plot;
    ASSERT_TRUE(ReadPlotFile((dir / "set.bvs").string(), plot));
    ASSERT_EQ(plot.groups.at(0).graphs.size(), 2u);  // mean and spread per target type
    const PlotGraph &mean = plot.groups[0].graphs[0], &spread = plot.groups[0].graphs[1];
    EXPECT_FLOAT_EQ(mean.curves[0][8], 0.5f);  // v = 4: once in two
    EXPECT_FLOAT_EQ(spread.curves[0][8], 0.5f);
    EXPECT_FLOAT_EQ(mean.curves[0][12], 0.5f);  // v = 6
    EXPECT_FLOAT_EQ(mean.curves[0][10], 0.0f);
}

// Eleven bonding types: the ten type numbers that fit go on the row, the last two on the next
// line under them.
TEST(ValenceSumsProgram, ManyBondingTypesContinueUnderTheTypes)
{
    TempDirectory dir;
    WriteArrangement(dir, "oct.cfg", Octahedron({2, 2, 2, 2, 2, 2}));
    std::string answers = "0.5 0 10\n1\n1\n3\n11\n";
    for (int k = 0; k < 11; ++k) answers += "2\n3\n1 1\n";  // law 3: bonds without valence
    dir.Write("vs.par", answers + "all\n1\n1\noct\n0\n\n");
    const ProgramRun run = RunBuiltProgram("ValenceSums", {"vs"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(dir.Read("all.bvs"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "       1      66    0.000000    0.000000   1   2   2   2   2   2   2   2   2   2");
    EXPECT_EQ(lines[4], std::string(40, ' ') + "   2   2");
    EXPECT_FALSE(dir.Exists(".bvs"));
}

// With a temperature the exponential law writes its trace. Its pause waits only at a
// terminal: answers typed ahead (or read from a file) are never taken as the ENTER it waits
// for, so the set-file question still gets its answer.
class ValenceSumsTrace : public testing::TestWithParam<bool> {};

TEST_P(ValenceSumsTrace, TakesNoAnswers)
{
    const bool fromKeyboard = GetParam();
    TempDirectory dir;
    WriteArrangement(dir, "oct.cfg", Octahedron({2, 2, 2, 2, 2, 2}));
    const std::string answers = "0.5 0 10\n1\n1\n3\n1\n2\n2\n2 0.37\nall\n1\n1\noct\n1.0\nset\n";
    dir.Write("vs.par", answers);
    const ProgramRun run = fromKeyboard ? RunBuiltProgram("ValenceSums", {}, answers, dir.path())
                                        : RunBuiltProgram("ValenceSums", {"vs"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    for (int k = 1; k <= 6; ++k)
        EXPECT_NE(run.output.find(" 1 " + std::to_string(k) + "\n"), std::string::npos) << run.output;
    EXPECT_TRUE(dir.Exists("set.bvs"));
    const std::vector<std::string> lines = SplitLines(dir.Read("all.bvs"));
    ASSERT_EQ(lines.size(), 4u);
    ExpectSameTokens(lines[3], "1 6 6.0 0.0 1 2", 0, 2e-6);
}

INSTANTIATE_TEST_SUITE_P(Answers, ValenceSumsTrace, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "typed" : "parameter_file");
                         });

struct Failure {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class ValenceSumsFailures : public testing::TestWithParam<Failure> {};

TEST_P(ValenceSumsFailures, StopWithAMessageAndWriteNothing)
{
    const Failure& f = GetParam();
    TempDirectory dir;
    WriteArrangement(dir, "oct.cfg", Octahedron({2, 2, 2, 2, 2, 2}));
    dir.Write("vs.par", f.answers);
    const ProgramRun run = RunBuiltProgram("ValenceSums", {"vs"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("all.bvs"));
    EXPECT_FALSE(dir.Exists("set.bvs"));
}

const Failure kFailures[] = {
    {"set_file_is_the_overall_file", "0.5 0 10\n1\n1\n3\n1\n2\n1\n2 1\nall\n1\n1\noct\n0\nall\n",
     "The set output file all.bvs is the overall output file"},
    {"zero_bin_width", "0 0 10\n", "dv must be positive"},
    {"too_many_target_types", "0.5 0 10\n51\n", "between 1 and 50 (it was 51)"},
    {"too_many_bonding_types", "0.5 0 10\n1\n1\n3\n51\n", "between 0 and 50 (it was 51)"},
    {"type_not_in_configuration", "0.5 0 10\n1\n1\n3\n1\n3\n1\n2 1\nall\n1\n1\noct\n0\nset\n",
     "Type 3 is not in oct.cfg, which has 2 types"},
    {"exponential_length_zero", "0.5 0 10\n1\n1\n3\n1\n2\n2\n2 0\n", "B must not be 0"},
    {"missing_configuration", "0.5 0 10\n1\n1\n3\n1\n2\n1\n2 1\nall\n1\n1\nnone\n", " Error reading configurations"},
};

INSTANTIATE_TEST_SUITE_P(Answers, ValenceSumsFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
