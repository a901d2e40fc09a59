// PairStats end to end: configurations written here, the program run from a parameter file,
// its plot file read back and checked against neighbour shells, ideal-gas normalisation and
// a direct sum over pairs.
#include "config/PlotFile.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"
#include "tests/support/BoxFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// A cubic box of edge 2 * half; coordinates are reduced, three per atom, ordered by type.
void WriteCubicConfiguration(const TempDirectory& dir, const std::string& name, float half,
                             const std::vector<int>& types, const std::vector<float>& reduced)
{
    // The matrix holds half edges, so a half of 10 describes a box of edge 20.
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    int atoms = 0;
    for (int n : types) atoms += n;
    const int unit = FreeUnit();
    // A fatal assertion needs a void function and leaves only this helper; the calling test
    // carries on after it.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("Test configuration " + name, 0, 0, 0, 0, false, box, atoms,
                             static_cast<int>(types.size()), types, reduced, unit);
    CloseUnit(unit);
}

// Four sites per cubic cell give 4 * cells^3 atoms, mapped to reduced coordinates from -1 up to
// but not including 1. With 5 cells, a site at 4.5 cell edges becomes 2 * 4.5 / 5 - 1 = 0.8.
std::vector<float> FccLattice(int cells)
{
    const float sites[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    std::vector<float> xyz;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            for (int k = 0; k < cells; ++k)
                for (const auto& s : sites) {
                    const float cell[3] = {float(i), float(j), float(k)};
                    for (int c = 0; c < 3; ++c) xyz.push_back(2.0f * (cell[c] + s[c]) / cells - 1.0f);
                }
    return xyz;
}

// The answers follow the order of the program's questions: r spacing and rmax; first Q, Q step and
// Q limit; T or F for the totals; with T also the number of types and their symbols or lengths;
// then the number of configurations, their name and the output name. One configuration is read
// from name.cfg, a series from name.cfg1, name.cfg2 and so on.
ProgramRun RunPairStats(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("PairStats", {"answers"}, "", dir.path(),
                           {{"NXSECTION", std::string(HVZP_SOURCE_DIR) + "/Tables/nxsection.dat"}});
}

PlotFileContents ReadOutput(const TempDirectory& dir, const std::string& name)
{
    PlotFileContents contents;
    // This function returns a value, so a fatal assertion would not compile here; after a failed
    // read the caller receives whatever the contents hold.
    EXPECT_TRUE(ReadPlotFile((dir / name).string(), contents)) << name;
    return contents;
}

TEST(PairStats, FccNeighbourShellsAndCoordinationNumbers)
{
    TempDirectory dir;
    const int cells = 5;
    const float a = 4.0f, half = 0.5f * cells * a;
    // Five cells of edge 4 give 500 atoms in a box of half edge 10, so the rmax of 9 stays inside
    // half the box.
    WriteCubicConfiguration(dir, "fcc.cfg", half, {4 * cells * cells * cells}, FccLattice(cells));
    const ProgramRun run = RunPairStats(dir, "0.02 9\n0 0 0\nF\n1\nfcc\nfcc\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("fcc.grs"));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], " TITLE");
    EXPECT_EQ(lines[1].substr(0, 23), " Test configuration fcc");
    EXPECT_EQ(lines[2], " r, g(r)");
    EXPECT_EQ(lines[3], " PLOTS");
    EXPECT_EQ(lines[4], " 450 1");
    // The five heading lines are followed by one row per bin, 9 / 0.02 = 450; the Q answers of 0 0
    // 0 and the F ask for nothing more.
    EXPECT_EQ(lines.size(), 5u + 450u);  // no other group without totals and Q

    const PlotFileContents c = ReadOutput(dir, "fcc.grs");
    ASSERT_EQ(c.groups.size(), 1u);
    const PlotGraph& g = c.groups[0].graphs.at(0);
    const double density = 4.0 / (a * a * a);
    // Shells of fcc: a/sqrt2 (12), a (6), a sqrt(3/2) (24), a sqrt2 (12), a sqrt(5/2) (24).
    const double shells[][2] = {{a / std::sqrt(2.0), 12}, {a, 6}, {a * std::sqrt(1.5), 24}, {a * std::sqrt(2.0), 12},
                                {a * std::sqrt(2.5), 24}};
    for (const auto& shell : shells) {
        double n = 0;
        // This undoes the normalisation: 4 pi rho r^2 g(r) dr, summed over the bins within 0.1 of
        // a shell, is the number of neighbours in it. The shells lie more than 0.6 apart, so no
        // window takes in part of the next one.
        for (std::size_t b = 0; b < g.x.size(); ++b)
            if (std::fabs(g.x[b] - shell[0]) < 0.1) n += 4 * kPi * density * g.x[b] * g.x[b] * g.curves[0][b] * 0.02;
        EXPECT_NEAR(n, shell[1], 2e-3 * shell[1]) << "shell at " << shell[0];
    }
    double between = 0;
    for (std::size_t b = 0; b < g.x.size(); ++b)
        if (g.x[b] > 3.0 && g.x[b] < 3.9) between += g.curves[0][b];
    // The first shell lies at 2.83 and the second at 4, so the bins between hold no pair at all
    // and the sum is exactly 0.
    EXPECT_EQ(between, 0.0);
}

TEST(PairStats, IdealGasIsNormalisedToOne)
{
    TempDirectory dir;
    // Each member has its own seed (18, 19 and 20), so averaging the three independent gases
    // reduces the noise.
    for (int k = 1; k <= 3; ++k)
        WriteCubicConfiguration(dir, "gas.cfg" + std::to_string(k), 12.0f, {1000, 2000}, RandomReduced(3000, 17 + k));
    const ProgramRun run = RunPairStats(dir, "0.1 11\n0 0 0\nF\n3\ngas\ngas\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const PlotFileContents c = ReadOutput(dir, "gas.grs");
    ASSERT_EQ(c.groups.size(), 1u);
    // Two types give three partials: (1,1), (1,2) and (2,2).
    ASSERT_EQ(c.groups[0].graphs.size(), 3u);
    for (const PlotGraph& partial : c.groups[0].graphs) {
        double sum = 0;
        int bins = 0;
        for (std::size_t b = 0; b < partial.x.size(); ++b)
            if (partial.x[b] > 3.0f) {
                sum += partial.curves[0][b];
                ++bins;
            }
        EXPECT_NEAR(sum / bins, 1.0, 0.01);
    }
}

TEST(PairStats, StructureFactorEqualsTheDirectSumOverPairs)
{
    TempDirectory dir;
    const int atoms = 60;
    const float half = 5.0f;
    const std::vector<float> xyz = RandomReduced(atoms, 5);
    WriteCubicConfiguration(dir, "small.cfg", half, {atoms}, xyz);
    const ProgramRun run = RunPairStats(dir, "0.01 5\n0 0.5 10\nF\n1\nsmall\nsmall\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const PlotFileContents c = ReadOutput(dir, "small.grs");
    ASSERT_EQ(c.groups.size(), 2u);
    const PlotGraph& a = c.groups[1].graphs.at(0);
    // The Q limit itself is not a point: from 0 in steps of 0.5 up to 10 there are 10 / 0.5 = 20
    // points, the last at 9.5.
    ASSERT_EQ(a.x.size(), 20u);
    EXPECT_EQ(a.x[0], 0.0f);

    // Pair distances in double precision, each put at the centre of its bin.
    const double dr = 0.01, edge = 2 * half, volume = edge * edge * edge, density = atoms / volume;
    const int bins = 500;
    std::vector<double> pairBins;
    for (int i = 0; i < atoms; ++i)
        for (int j = 0; j < i; ++j) {
            double r2 = 0;
            for (int k = 0; k < 3; ++k) {
                double d = (xyz[3 * i + k] - xyz[3 * j + k]) * half;
                // Subtracting the nearest whole number of edges gives the minimum image: with edge
                // 10, a difference of 7 becomes -3.
                d -= edge * std::round(d / edge);
                r2 += d * d;
            }
            const long bin = std::lround(std::sqrt(r2) / dr);
            // Only bins 1 to 500 are kept, the range up to rmax 5, so that the direct sum covers
            // the same pairs as the program's histogram.
            if (bin >= 1 && bin <= bins) pairBins.push_back(bin * dr);
        }
    for (std::size_t i = 0; i < a.x.size(); ++i) {
        const double q = a.x[i];
        double pairs = 0, continuum = 0;
        // sin(qr) / (qr) tends to 1 as q goes to 0, so that point is set directly to avoid
        // dividing by zero.
        for (double r : pairBins) pairs += q == 0 ? 1.0 : std::sin(q * r) / (q * r);
        // The integrand r^2 sin(qr) / (qr) shortens to r sin(qr) / q, and to r^2 at q = 0. It is
        // summed at the same bin centres as the pairs, so both sides share the binning error.
        for (int b = 1; b <= bins; ++b) continuum += q == 0 ? (b * dr) * (b * dr) : b * dr * std::sin(q * b * dr) / q;
        // The factor 2 is there because the loop visits each pair once, while the structure factor
        // counts it from both atoms. The second term removes the uniform density within rmax.
        const double expected = 2.0 * pairs / atoms - 4 * kPi * density * dr * continuum;
        // The tolerance is relative for large values and an absolute 2e-3 for those below 1, where
        // a relative one would be too strict near zero crossings.
        EXPECT_NEAR(a.curves[0][i], expected, 2e-3 * std::max(1.0, std::fabs(expected))) << "Q = " << q;
    }
}

TEST(PairStats, TotalsFromTheNeutronTable)
{
    TempDirectory dir;
    WriteCubicConfiguration(dir, "mix.cfg", 8.0f, {300, 200}, RandomReduced(500, 3));
    // The text after the exclamation mark is a remark in the answers, so only two symbols are
    // given for the two types.
    const ProgramRun run = RunPairStats(dir, "0.1 7\n0.5 0.5 5\nT\n2\nNi O ! nickel oxide\n1\nmix\nmix\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto screen = SplitLines(run.output);
    const auto at = std::find(screen.begin(), screen.end(), " Scattering lengths:");
    ASSERT_LE(at + 3, screen.end()) << run.output;
    EXPECT_NEAR(std::stod(at[1]), 1.03, 1e-6);  // fm times 0.1
    EXPECT_NEAR(std::stod(at[2]), 0.5803, 1e-6);
    EXPECT_EQ(at[3], "");
    const auto lines = SplitLines(dir.Read("mix.grs"));
    std::vector<std::string> captions;
    // Each group is recorded as the caption before its PLOTS line joined to the size line after
    // it. The sizes follow from the answers: 7 / 0.1 = 70 distances and (5 - 0.5) / 0.5 = 9 Q
    // points.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i + 1] == " PLOTS") captions.push_back(lines[i] + "|" + lines[i + 2]);
    EXPECT_EQ(captions, (std::vector<std::string>{" r, g(r)| 70 3", " r, G(r),rho(r),T(r)| 70 3",
                                                   " Q, A(Q)-1| 9 3", " Q, Skzq(Q), Sfz(Q)| 9 2"}));
    // ENDGROUP stands between groups and not after the last, so four groups have three.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ENDGROUP"), 3);

    const PlotFileContents c = ReadOutput(dir, "mix.grs");
    ASSERT_EQ(c.groups.size(), 4u);
    const double ci = 0.6, co = 0.4, bi = 1.03, bo = 0.5803, mean = ci * bi + co * bo;
    // The unlike partial counts twice, for (1,2) and (2,1), so the three weights add up to the
    // square of the mean length: 0.3819 + 0.2869 + 0.0539 = 0.7227 = 0.8501^2.
    const double w[3] = {ci * bi * ci * bi, 2 * ci * bi * co * bo, co * bo * co * bo};
    const double density = 500.0 / (16.0 * 16.0 * 16.0);
    for (std::size_t b = 0; b < 70; b += 7) {
        double G = 0;
        // G(r) is the weighted sum of g - 1 and therefore goes to 0 where the atoms are
        // uncorrelated; the density curve then goes to the mean density and T(r) to 4 pi rho r
        // <b>^2.
        for (int p = 0; p < 3; ++p) G += w[p] * (c.groups[0].graphs[p].curves[0][b] - 1.0);
        const double r = c.groups[1].graphs[0].x[b];
        EXPECT_NEAR(c.groups[1].graphs[0].curves[0][b], G, 1e-4);
        EXPECT_NEAR(c.groups[1].graphs[1].curves[0][b], density * G / (mean * mean) + density, 1e-4);
        EXPECT_NEAR(c.groups[1].graphs[2].curves[0][b], 4 * kPi * density * r * (G + mean * mean), 1e-4);
    }
    for (std::size_t i = 0; i < 9; ++i) {
        double F = 0;
        // The file already holds A(Q) - 1, so no 1 is subtracted here as it is for g(r).
        for (int p = 0; p < 3; ++p) F += w[p] * c.groups[2].graphs[p].curves[0][i];
        EXPECT_NEAR(c.groups[3].graphs[0].curves[0][i], F, 1e-4);
        EXPECT_NEAR(c.groups[3].graphs[1].curves[0][i], 1.0 + F / (mean * mean), 1e-4);
    }
}

TEST(PairStats, SeriesEndsAtAMissingMemberAndNormalisesByWhatWasRead)
{
    TempDirectory dir;
    const std::vector<float> xyz = RandomReduced(400, 9);
    WriteCubicConfiguration(dir, "run.cfg1", 7.0f, {150, 100, 150}, xyz);
    WriteCubicConfiguration(dir, "run.cfg2", 7.0f, {150, 100, 150}, xyz);
    WriteCubicConfiguration(dir, "one.cfg", 7.0f, {150, 100, 150}, xyz);
    // Three members are asked for but only two exist. As both hold the same atoms, their average
    // must equal the single configuration; dividing by the three asked for would give two thirds
    // of it.
    ASSERT_EQ(RunPairStats(dir, "0.1 6\n0 0 0\nF\n3\nrun\ntwo\n").status, 0);
    ASSERT_EQ(RunPairStats(dir, "0.1 6\n0 0 0\nF\n1\none\nsingle\n").status, 0);
    const auto two = SplitLines(dir.Read("two.grs"));
    const auto single = SplitLines(dir.Read("single.grs"));
    ASSERT_EQ(two.size(), single.size());
    EXPECT_EQ(two[4], " 60 6");  // three types: six partials
    // The comparison starts after the title, which carries the name of the configuration file and
    // so differs between the two outputs.
    for (std::size_t i = 2; i < two.size(); ++i) EXPECT_EQ(two[i], single[i]) << "line " << i;
}

struct Failure {
    const char* name;
    const char* answers;
    const char* message;
};

TEST(PairStats, FailuresStopWithAMessageAndWriteNothing)
{
    // Each case spoils one answer or input. For example, 6 / 0.0001 asks for 60000 bins against a
    // limit of 4000, and the second member of the odd series has 120 and 80 atoms where the first
    // has 100 and 100, so that only the split between types differs and not the total.
    const Failure failures[] = {
        {"too_few_lengths", "0.1 6\n0 0 0\nT\n2\nNi\n1\nbox\nout\n", " Too few symbols/scattering lengths were given\n"},
        {"unknown_symbol", "0.1 6\n0 0 0\nT\n2\nNi Qq\n1\nbox\nout\n", " Symbol not found: Qq\n"},
        {"missing_first", "0.1 6\n0 0 0\nF\n2\nnothere\nout\n", " Error reading configurations: no file nothere.cfg1\n"},
        {"too_many_bins", "0.0001 6\n0 0 0\nF\n1\nbox\nout\n", " Too many bins: at most 4000"},
        {"different_composition", "0.1 6\n0 0 0\nF\n2\nodd\nout\n", "has other atom types or counts than the first"},
        {"bad_answer", "0.1 six\n", "Cannot read the answer to \"r spacing, rmax >\""},
        {"zero_q_step", "0.1 6\n0 0 5\nF\n1\nbox\nout\n", " The Q spacing must be positive\n"},
    };
    for (const auto& f : failures) {
        // A new directory for each case keeps an output file of one case from being seen by the
        // next.
        TempDirectory dir;
        WriteCubicConfiguration(dir, "box.cfg", 7.0f, {100, 100}, RandomReduced(200, 1));
        WriteCubicConfiguration(dir, "odd.cfg1", 7.0f, {100, 100}, RandomReduced(200, 1));
        WriteCubicConfiguration(dir, "odd.cfg2", 7.0f, {120, 80}, RandomReduced(200, 1));
        const ProgramRun run = RunPairStats(dir, f.answers);
        EXPECT_EQ(run.status, 1) << f.name;
        EXPECT_NE(run.output.find(f.message), std::string::npos) << f.name << ": " << run.output;
        EXPECT_FALSE(dir.Exists("out.grs")) << f.name;
    }
}

// Inputs that once gave NaN output, a crash, an endless run or a hidden file: each stops with
// a clear message, status 1 and no output file.
struct Refusal {
    const char* name;
    const char* answers;
    const char* message;          // expected on the screen
    // Most cases leave this out; the null default then skips the check for unwanted text.
    const char* absent = nullptr;  // must not be on the screen
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class PairStatsRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(PairStatsRefuses, WithAMessageAndNoOutput)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteCubicConfiguration(dir, "box.cfg", 7.0f, {100, 100}, RandomReduced(200, 1));
    WriteCubicConfiguration(dir, "empty.cfg", 7.0f, {0, 0}, {});
    // A half edge of 0 makes a box without volume, for which no density can be formed.
    WriteCubicConfiguration(dir, "flat.cfg", 0.0f, {10}, RandomReduced(10, 2));
    WriteCubicConfiguration(dir, "run.cfg1", 7.0f, {100, 100}, RandomReduced(200, 1));
    // A folder takes the place of the second member: the name exists but cannot be opened as a
    // file. The run must stop there, and not treat it like a missing member that quietly ends the
    // series.
    std::filesystem::create_directory(dir / "run.cfg2");
    WriteCubicConfiguration(dir, "run.cfg3", 7.0f, {100, 100}, RandomReduced(200, 1));
    const ProgramRun run = RunPairStats(dir, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    if (f.absent) {
        EXPECT_EQ(run.output.find(f.absent), std::string::npos) << run.output;
    }
    EXPECT_FALSE(dir.Exists("out.grs"));
    // This is the name that an empty output name plus the extension would make.
    EXPECT_FALSE(dir.Exists(".grs"));
}

// In the tiny spacing case 6 / 1e-30 = 6e30 is beyond every integer type, so the message has to
// show the quotient itself; the text that must be absent is the lowest 64-bit integer, a typical
// result of converting such a value.
const Refusal kRefusals[] = {
    {"no_atoms_with_totals", "0.1 6\n0 0 0\nT\n2\n1 2\n1\nempty\nout\n", " The configurations hold no atoms"},
    {"no_atoms_without_totals", "0.1 6\n0 0 0\nF\n1\nempty\nout\n", " The configurations hold no atoms"},
    {"q_grid_beyond_its_limit", "0.1 6\n0 0.0001 1e6\nF\n1\nbox\nout\n", " Too many Q points: at most 100000"},
    {"q_grid_of_ten_billion", "0.1 6\n0 1 1e10\nF\n1\nbox\nout\n", " Too many Q points: at most 100000"},
    {"tiny_r_spacing", "1e-30 6\n0 0 0\nF\n1\nbox\nout\n", " Too many bins: at most 4000 (rmax / r spacing is 6e+30)",
     "-9223372036854775808"},
    {"blank_output_name", "0.1 6\n0 0 0\nF\n1\nbox\n   ! no name\n", " No output file name was given"},
    {"negative_type_count", "0.1 6\n0 0 0\nT\n-1\n", " The number of types must be at least 1 (it was -1)"},
    {"zero_type_count", "0.1 6\n0 0 0\nT\n0\n", " The number of types must be at least 1 (it was 0)"},
    {"member_that_is_a_folder", "0.1 6\n0 0 0\nF\n3\nrun\nout\n", "cannot open "},
    {"box_without_volume", "0.1 6\n0 0 0\nF\n1\nflat\nout\n", "flat.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, PairStatsRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The limit is inclusive: exactly 100000 points are accepted and written, while the refusal cases
// above ask for more.
TEST(PairStats, AQGridAtItsLimitIsWritten)
{
    TempDirectory dir;
    WriteCubicConfiguration(dir, "box.cfg", 7.0f, {20}, RandomReduced(20, 4));
    // (100000.5 - 0.5) / 1 = 100000 points exactly.
    const ProgramRun run = RunPairStats(dir, "0.5 6\n0.5 1 100000.5\nF\n1\nbox\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("out.grs"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 100000 1"), lines.end());
}

TEST(PairStats, AtomsFarOutsideTheBoxAreCountedAsThePlainLoopCountsThem)
{
    // Three atoms: two 1 A apart inside a box of edge 10, one at 1e30 along x; with rmax 1.2
    // only the pair of the first two (distance 1, bin 10 of dr 0.1) can fall in a bin unless
    // the far atom folds onto a nearby image, which the minimum-image rule puts at
    // x_i - x_j = -1 (half the box, 5 A) from each: beyond rmax. So g has one pair.
    TempDirectory dir;
    // Written by hand: the writer's layout cannot hold 1e30.
    dir.Write("far.cfg", " (Version 3 format configuration file)\n far\n\n 0 0 0 moves\n 0 saved\n\n 3 molecules\n"
                         " 1 types\n 1 largest\n 0 Euler\n\n F (Box is not truncated octahedral)\n Defining vectors\n"
                         " 5 0 0\n 0 5 0\n 0 0 5\n\n 3 molecules of type  1\n 1 atomic sites\n 0 0 0\n\n"
                         " 0 0 0\n 0.2 0 0\n 1e30 0 0\n");
    const ProgramRun run = RunPairStats(dir, "0.1 1.2\n0 0 0\nF\n1\nfar\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const PlotFileContents c = ReadOutput(dir, "out.grs");
    const PlotGraph& g = c.groups.at(0).graphs.at(0);
    ASSERT_EQ(g.x.size(), 12u);
    // One pair in bin 10: g = V / (dr^3 2 pi b^2 K) * count / (n n) = 1000 / (0.001 * 2 pi * 100 * 9).
    const double expected = 1000.0 / (0.001 * 2 * kPi * 100 * 9);
    for (std::size_t b = 0; b < g.x.size(); ++b)
        EXPECT_NEAR(g.curves[0][b], b == 9 ? expected : 0.0, 1e-3 * expected) << "bin " << b + 1;
}

}  // namespace
