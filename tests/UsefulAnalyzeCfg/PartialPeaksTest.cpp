// PartialPeaks: distances and Gaussian fits of chosen partials, checked on configurations
// written here with atoms at known distances and known spreads (dimers, shaken crystals),
// and the program run as a user runs it.
#include "UsefulAnalyzeCfg/PartialPeakFits.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include "../support/Crystals.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

struct Crystal {
    float half = 0;                 // half edge of the cubic box
    std::vector<int> types;         // atoms per type
    std::vector<float> reduced;     // three per atom, ordered by type
    std::vector<double> distances;  // the chosen distances (dimers)
};

// Dimers of a type-1 and a type-2 atom, their distances drawn from N(centre, spread), their
// centres on a cubic grid of spacing 8 (so that no other pair comes closer than 3.5).
Crystal Dimers(int count, double centre, double spread, unsigned seed)
{
    Crystal c;
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(count))));
    c.half = 4.0f * side;
    c.types = {count, count};
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(centre, spread);
    std::normal_distribution<double> direction(0.0, 1.0);
    std::vector<float> first, second;
    for (int n = 0; n < count; ++n) {
        const double site[3] = {8.0 * (n % side) + 4 - c.half, 8.0 * ((n / side) % side) + 4 - c.half,
                                8.0 * (n / side / side) + 4 - c.half};
        double u[3], length = 0;
        for (double& v : u) {
            v = direction(random);
            length += v * v;
        }
        const double d = normal(random);
        float p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = static_cast<float>((site[k] - 0.5 * d * u[k] / std::sqrt(length)) / c.half);
            q[k] = static_cast<float>((site[k] + 0.5 * d * u[k] / std::sqrt(length)) / c.half);
        }
        double r2 = 0;  // the distance of the positions as stored
        for (int k = 0; k < 3; ++k) r2 += std::pow((double(q[k]) - double(p[k])) * c.half, 2);
        c.distances.push_back(std::sqrt(r2));
        first.insert(first.end(), p, p + 3);
        second.insert(second.end(), q, q + 3);
    }
    c.reduced = first;
    c.reduced.insert(c.reduced.end(), second.begin(), second.end());
    return c;
}

// Rock salt of `cells`^3 cubic cells of edge a (type 1 on the fcc sites, type 2 shifted by
// a/2), every atom shaken by N(0, shake) along each axis; one type when `salt` is false.
Crystal ShakenRockSalt(int cells, double a, double shake, bool salt, unsigned seed)
{
    Crystal c;
    c.half = static_cast<float>(0.5 * cells * a);
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, shake);
    const int types = salt ? 2 : 1;
    for (const crystals::CellPoint& p : crystals::RockSaltCellPoints(cells, crystals::kFaceCentredBasisXYFirst, types))
        for (int e = 0; e < 3; ++e) {
            const double x = p[e] * a + normal(random);
            c.reduced.push_back(static_cast<float>(x / c.half - 1.0));
        }
    c.types.assign(types, 4 * cells * cells * cells);
    return c;
}

PartialPeakSetup SetupFor(const Crystal& c, bool background, float dr)
{
    PartialPeakSetup s;
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = c.half;
    s.metric = SetupBox(box, false).metric;
    s.typeCount = static_cast<int>(c.types.size());
    s.ends = TypeEnds(c.types);
    s.dr = dr;
    s.background = background;
    s.rmin.assign(210, 0.0f);
    s.rmax.assign(210, 0.0f);
    return s;
}

int AtomCount(const Crystal& c)
{
    int n = 0;
    for (int t : c.types) n += t;
    return n;
}

// ---- the science ----

class DimerPeak : public testing::TestWithParam<bool> {};

TEST_P(DimerPeak, RecoversTheCentreAndSpreadOfTheDistances)
{
    const bool background = GetParam();
    const double centre = 2.0, spread = 0.05;
    const Crystal c = Dimers(1500, centre, spread, 7);
    PartialPeakSetup setup = SetupFor(c, background, 0.02f);
    setup.rmin[1] = 1.6f;  // partial (1,2)
    setup.rmax[1] = 2.4f;
    setup.rmin[0] = 3.0f;  // partial (1,1): no pair that close
    setup.rmax[0] = 3.4f;
    const std::vector<PartialPeak> peaks = FitPartialPeaks(c.reduced, AtomCount(c), setup);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].outcome, PeakOutcome::NoDistances);
    EXPECT_EQ(peaks[2].outcome, PeakOutcome::Skipped);

    // The sample mean and variance of the distances, in double precision.
    double sum = 0, squares = 0;
    int inside = 0;
    for (double d : c.distances)
        if (d > 1.6 && d <= 2.4) {
            ++inside;
            sum += d;
            squares += d * d;
        }
    const double mean = sum / inside, variance = squares / inside - mean * mean;
    const PartialPeak& p = peaks[1];
    ASSERT_EQ(p.outcome, PeakOutcome::Fitted);
    EXPECT_EQ(p.count, inside);
    EXPECT_EQ(p.histogram.size(), 41u);
    double histogramTotal = 0;
    for (float h : p.histogram) histogramTotal += h;
    EXPECT_EQ(histogramTotal, inside);
    EXPECT_NEAR(p.mean, mean, 1e-6);
    EXPECT_NEAR(p.variance, variance, 1e-5 * variance);
    // The fit: within a few standard errors of the drawn distribution (the bins add dr^2/12).
    EXPECT_NEAR(p.centre, centre, 5 * spread / std::sqrt(1500.0) + 0.002);
    EXPECT_NEAR(p.fittedVariance, spread * spread, 0.15 * spread * spread);
    if (!background) {
        EXPECT_EQ(p.fitted[0], 0.0f);
        EXPECT_EQ(p.fitted[1], 0.0f);
    }
    // Starting values: height of the highest bin, width from the variance, centre at that bin.
    EXPECT_FLOAT_EQ(p.start[3], static_cast<float>(0.5 / p.variance));
    int highest = 0;
    for (int m = 1; m < 41; ++m)
        if (p.histogram[m] > p.histogram[highest]) highest = m;
    EXPECT_FLOAT_EQ(p.start[4], 1.6f + highest * 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Background, DimerPeak, testing::Bool(),
                         [](const auto& info) { return info.param ? "fitted" : "none"; });

TEST(PartialPeakFits, ResultsDoNotDependOnTheThreadCount)
{
    const Crystal c = Dimers(500, 2.0, 0.08, 3);
    PartialPeakSetup setup = SetupFor(c, true, 0.025f);
    setup.rmin[1] = 1.5f;
    setup.rmax[1] = 2.5f;
    const auto one = FitPartialPeaks(c.reduced, AtomCount(c), setup, 1);
    const auto three = FitPartialPeaks(c.reduced, AtomCount(c), setup, 3);
    EXPECT_EQ(one[1].count, three[1].count);
    EXPECT_EQ(one[1].histogram, three[1].histogram);
    EXPECT_EQ(one[1].mean, three[1].mean);
    EXPECT_EQ(one[1].variance, three[1].variance);
    EXPECT_EQ(one[1].centre, three[1].centre);
}

struct Shell {
    const char* name;
    bool salt;
    int partial;
    float rmin, rmax;
    int neighbours;   // of each atom of the lower type, in the other (or same) type
    double distance;  // of the shell
    double pairSpread;  // expected spread of the distance: sqrt(2) times the shake
};
void PrintTo(const Shell& s, std::ostream* os) { *os << s.name; }

class ShellOfAShakenCrystal : public testing::TestWithParam<Shell> {};

// Each atom shaken by N(0, s) per axis: the distance of a pair spreads by sqrt(2) s to first
// order, and every pair of the shell stays inside a window reaching half-way to the next
// shells, so the count is the coordination times the atoms (halved within one type).
TEST_P(ShellOfAShakenCrystal, CountsTheCoordinationAndFitsTheShell)
{
    const Shell& s = GetParam();
    const double a = 4.0, shake = 0.04;
    const Crystal c = ShakenRockSalt(5, a, shake, s.salt, 19);
    PartialPeakSetup setup = SetupFor(c, false, 0.01f);
    setup.rmin[s.partial - 1] = s.rmin;
    setup.rmax[s.partial - 1] = s.rmax;
    const auto peaks = FitPartialPeaks(c.reduced, AtomCount(c), setup);
    const PartialPeak& p = peaks[s.partial - 1];
    ASSERT_EQ(p.outcome, PeakOutcome::Fitted);
    const int atoms = c.types[0];
    const bool sameType = s.partial == 1 || (s.salt && s.partial == 3);
    EXPECT_EQ(p.count, sameType ? atoms * s.neighbours / 2 : atoms * s.neighbours);
    EXPECT_NEAR(p.mean, s.distance, 0.01);
    EXPECT_NEAR(p.centre, s.distance, 0.01);
    EXPECT_NEAR(std::sqrt(p.fittedVariance), s.pairSpread, 0.15 * s.pairSpread);
    EXPECT_NEAR(std::sqrt(p.variance), s.pairSpread, 0.15 * s.pairSpread);
}

const Shell kShells[] = {
    {"fcc_first_shell", false, 1, 2.3f, 3.4f, 12, 4.0 / std::sqrt(2.0), 0.04 * std::sqrt(2.0)},
    {"fcc_second_shell", false, 1, 3.5f, 4.5f, 6, 4.0, 0.04 * std::sqrt(2.0)},
    {"salt_unlike_first_shell", true, 2, 1.5f, 2.5f, 6, 2.0, 0.04 * std::sqrt(2.0)},
    {"salt_like_first_shell", true, 1, 2.3f, 3.3f, 12, 4.0 / std::sqrt(2.0), 0.04 * std::sqrt(2.0)},
    {"salt_second_type_shell", true, 3, 2.3f, 3.3f, 12, 4.0 / std::sqrt(2.0), 0.04 * std::sqrt(2.0)},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShellOfAShakenCrystal, testing::ValuesIn(kShells),
                         [](const auto& info) { return std::string(info.param.name); });

struct WindowEdge {
    const char* name;
    float rmin, rmax;
    int count;
};
void PrintTo(const WindowEdge& w, std::ostream* os) { *os << w.name; }
class WindowEdges : public testing::TestWithParam<WindowEdge> {};

// Two atoms 2.5 apart exactly (reduced 0 and 0.5 in a box of half edge 5).
TEST_P(WindowEdges, CountRmaxButNotRmin)
{
    const WindowEdge& w = GetParam();
    Crystal c;
    c.half = 5.0f;
    c.types = {2};
    c.reduced = {0, 0, 0, 0.5f, 0, 0};
    PartialPeakSetup setup = SetupFor(c, false, 0.1f);
    setup.rmin[0] = w.rmin;
    setup.rmax[0] = w.rmax;
    const auto peaks = FitPartialPeaks(c.reduced, 2, setup);
    EXPECT_EQ(peaks[0].count, w.count);
}

const WindowEdge kEdges[] = {
    {"distance_at_rmax", 2.0f, 2.5f, 1},
    {"distance_at_rmin", 2.5f, 3.0f, 0},
    {"distance_inside", 2.4f, 2.6f, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, WindowEdges, testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

struct Degenerate {
    const char* name;
    std::vector<float> reduced;  // one type, box of half edge 5
    PeakOutcome outcome;
};
void PrintTo(const Degenerate& d, std::ostream* os) { *os << d.name; }
class DegenerateWindow : public testing::TestWithParam<Degenerate> {};

TEST_P(DegenerateWindow, IsNotFitted)
{
    const Degenerate& d = GetParam();
    Crystal c;
    c.half = 5.0f;
    c.types = {static_cast<int>(d.reduced.size() / 3)};
    c.reduced = d.reduced;
    PartialPeakSetup setup = SetupFor(c, true, 0.1f);
    setup.rmin[0] = 1.0f;
    setup.rmax[0] = 2.5f;
    const auto peaks = FitPartialPeaks(c.reduced, c.types[0], setup);
    EXPECT_EQ(peaks[0].outcome, d.outcome);
    EXPECT_FALSE(Counted(d.outcome));
    EXPECT_EQ(peaks[0].centre, 0.0);
    EXPECT_EQ(peaks[0].fittedVariance, 0.0);
}

const Degenerate kDegenerate[] = {
    {"no_distance", {0, 0, 0, 0.9f, 0.9f, 0.9f}, PeakOutcome::NoDistances},
    {"one_distance", {0, 0, 0, 0.4f, 0, 0}, PeakOutcome::OneDistance},
    // Three atoms on corners of a square of edge 2: two pairs at exactly 2 (and one at
    // 2 sqrt 2, outside the window).
    {"equal_distances", {0, 0, 0, 0.4f, 0, 0, 0, 0.4f, 0}, PeakOutcome::NoSpread},
};
INSTANTIATE_TEST_SUITE_P(Cases, DegenerateWindow, testing::ValuesIn(kDegenerate),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPoints, RoundsToTheNearestAndRefusesMoreThanTheCapacity)
{
    EXPECT_EQ(WindowPoints(1.6f, 2.4f, 0.02f), 41);
    EXPECT_EQ(WindowPoints(0.0f, 1.0f, 0.4f), 4);   // 2.5 rounds away from zero: 3 + 1
    EXPECT_EQ(WindowPoints(0.0f, 999.0f, 1.0f), 1000);
    EXPECT_EQ(WindowPoints(0.0f, 1000.0f, 1.0f), -1);
    EXPECT_EQ(WindowPoints(0.0f, 1.0f, 1e-30f), -1);
}

// ---- the program ----

void WriteCrystal(const TempDirectory& dir, const std::string& name, const Crystal& c, const std::string& title)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = c.half;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration(title, 0, 0, 0, 0, false, box, AtomCount(c), static_cast<int>(c.types.size()), c.types,
                             c.reduced, unit);
    CloseUnit(unit);
}

ProgramRun RunPartialPeaks(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("PartialPeaks", {"answers"}, "", dir.path());
}

// The sample mean and variance of the distances of a set of dimers in a window.
std::pair<double, double> Moments(const Crystal& c, double lo, double hi)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (double d : c.distances)
        if (d > lo && d <= hi) {
            ++n;
            sum += d;
            squares += d * d;
        }
    return {sum / n, squares / n - (sum / n) * (sum / n)};
}

TEST(PartialPeaksProgram, ListsEachConfigurationAndAveragesTheSet)
{
    TempDirectory dir;
    const Crystal c1 = Dimers(300, 2.0, 0.05, 1), c2 = Dimers(300, 2.0, 0.05, 2);
    WriteCrystal(dir, "dimers.cfg1", c1, "First dimers");
    WriteCrystal(dir, "dimers.cfg2", c2, "Second dimers");
    const ProgramRun run = RunPartialPeaks(dir, "1\n2 1.6 2.4\n0.02\nF\nT\nout\n1\n2\ndimers\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Processing dimers.cfg1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Processing dimers.cfg2\n"), std::string::npos) << run.output;
    const auto lines = SplitLines(dir.Read("out.dat"));
    ASSERT_EQ(lines.size(), 7u) << dir.Read("out.dat");
    EXPECT_EQ(lines[0], " TITLE");
    EXPECT_EQ(std::string(Trimmed(lines[1])), " First dimers");
    EXPECT_EQ(lines[4], " PLOTS");
    EXPECT_EQ(lines[5], " 3");
    // Rows: (1X,I3,I6,8F10.5), the per-configuration ones end after six values.
    EXPECT_EQ(lines[2].size(), 1u + 3 + 6 + 4 * 10);
    EXPECT_EQ(lines[2].substr(0, 10), "   2   300");
    EXPECT_EQ(lines[6].size(), 1u + 3 + 6 + 8 * 10);
    EXPECT_EQ(lines[6].substr(0, 10), "   2   300");
    const std::vector<double> r1 = LineNumbers(lines[2]), r2 = LineNumbers(lines[3]), set = LineNumbers(lines[6]);
    ASSERT_EQ(r1.size(), 6u);
    ASSERT_EQ(set.size(), 10u);
    const auto [m1, v1] = Moments(c1, 1.6, 2.4);
    const auto [m2, v2] = Moments(c2, 1.6, 2.4);
    EXPECT_NEAR(r1[2], m1, 6e-6);
    EXPECT_NEAR(r1[3], v1, 6e-6);
    EXPECT_NEAR(r2[2], m2, 6e-6);
    EXPECT_NEAR(r2[3], v2, 6e-6);
    // The set's means and spreads of the four results, from the two listed rows.
    for (int v = 0; v < 4; ++v) {
        const double a = r1[2 + v], b = r2[2 + v];
        EXPECT_NEAR(set[2 + 2 * v], 0.5 * (a + b), 1.1e-5) << v;
        EXPECT_NEAR(set[3 + 2 * v], 0.5 * std::fabs(a - b), 1.1e-5) << v;
    }
    EXPECT_NEAR(set[6], 2.0, 0.01);
}

TEST(PartialPeaksProgram, TwoSetsEachWithTheirTitleRowsAndBlock)
{
    TempDirectory dir;
    WriteCrystal(dir, "a.cfg", Dimers(200, 2.0, 0.05, 5), "Set A");
    WriteCrystal(dir, "b.cfg", Dimers(200, 2.2, 0.05, 6), "Set B");
    const std::string answers = "2\n2 1.6 2.6\n1 3.0 3.3\n0.02\nT\nT\nout\n2\n1\na\n1\nb\n";
    const ProgramRun run = RunPartialPeaks(dir, answers);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("out.dat"));
    std::vector<std::string> heads;
    for (const std::string& l : lines) heads.push_back(l.starts_with("   ") ? l.substr(0, 4) : std::string(Trimmed(l)));
    EXPECT_EQ(heads, (std::vector<std::string>{" TITLE", " Set A", "   1", "   2", " PLOTS", " 3", "   1", "   2",
                                                 " TITLE", " Set B", "   1", "   2", " PLOTS", " 3", "   1", "   2"}));
    // A set of one configuration has spreads of exactly 0; partial 1 has no distance in its
    // window, so it is left out and its set row is 0.
    const std::string zero = "   0.00000";
    for (int v = 0; v < 4; ++v) EXPECT_EQ(lines[7].substr(20 + 20 * v, 10), zero) << v;
    std::string empty = "   1     0";
    for (int v = 0; v < 8; ++v) empty += zero;
    EXPECT_EQ(lines[6], empty);
    EXPECT_NE(run.output.find(" Partial 1: no distance lies in its window; left out of the set's results"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" Partial 1: no fit in this set; its results are 0"), std::string::npos);
    EXPECT_NEAR(LineNumbers(lines[15])[6], 2.2, 0.01);
}

TEST(PartialPeaksProgram, KeyboardTemplateAndParameterFileGiveTheSameFile)
{
    TempDirectory dir;
    WriteCrystal(dir, "d.cfg", Dimers(200, 2.0, 0.05, 9), "Dimers");
    const std::string answers = "1\n2 1.6 2.4\n0.02\nT\nF\nout\n1\n1\nd\n";
    ASSERT_EQ(RunPartialPeaks(dir, answers).status, 0);
    const std::string byFile = dir.Read("out.dat");
    std::filesystem::remove(dir / "out.dat");
    ProgramRun run = RunBuiltProgram("PartialPeaks", {}, answers, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("out.dat"), byFile);
    std::filesystem::remove(dir / "out.dat");
    dir.Write("template.par", "1\n2 1.6 2.4\n0.02\nT\nF\n'1'\n1\n1\n'2'\n");
    run = RunBuiltProgram("PartialPeaks", {"template", "made", "out", "d"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("out.dat"), byFile);
    // Without listing: the title lines and the block only.
    EXPECT_EQ(SplitLines(byFile).size(), 5u);
}

// A set that stops the run leaves the report with the sets finished before it, in place of
// the previous report, and the screen says once what it holds.
struct LaterStop {
    const char* name;
    const char* answers;
    const char* message;
    const char* held;
};
void PrintTo(const LaterStop& r, std::ostream* os) { *os << r.name; }
class PartialPeaksStops : public testing::TestWithParam<LaterStop> {};

TEST_P(PartialPeaksStops, KeepTheFinishedSets)
{
    const LaterStop& r = GetParam();
    TempDirectory dir;
    WriteCrystal(dir, "a.cfg", Dimers(200, 2.0, 0.05, 5), "Set A");
    dir.Write("out.dat", "previous report\n");
    const ProgramRun run = RunPartialPeaks(dir, r.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
    const auto lines = SplitLines(dir.Read("out.dat"));
    ASSERT_EQ(lines.size(), 5u) << dir.Read("out.dat");
    EXPECT_EQ(lines[1].rfind(" Set A", 0), 0u) << lines[1];
    EXPECT_EQ(Occurrences(run.output, std::string(" out.dat keeps ") + r.held + "\n"), 1) << run.output;
}

const LaterStop kLaterStops[] = {
    {"second_set_missing", "1\n2 1.6 2.4\n0.02\nF\nF\nout\n2\n1\na\n1\nnothere\n", " Error reading configurations",
     "the results of 1 of the 2 sets"},
    {"third_set_missing", "1\n2 1.6 2.4\n0.02\nF\nF\nout\n3\n1\na\n1\nnothere\n", " Error reading configurations",
     "the results of 1 of the 3 sets"},
};
INSTANTIATE_TEST_SUITE_P(Sets, PartialPeaksStops, testing::ValuesIn(kLaterStops),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    const char* answers;
    const char* message;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
class PartialPeaksRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(PartialPeaksRefuses, WithAMessageAndNoOutput)
{
    const Refusal& r = GetParam();
    TempDirectory dir;
    WriteCrystal(dir, "d.cfg", Dimers(50, 2.0, 0.05, 4), "Dimers");
    const ProgramRun run = RunPartialPeaks(dir, r.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.dat"));
}

const Refusal kRefusals[] = {
    {"partial_index_zero", "1\n0 1 2\n", " Partial index 0 is outside 1 to 210"},
    {"partial_index_beyond_the_table", "1\n211 1 2\n", " Partial index 211 is outside 1 to 210"},
    {"partial_beyond_the_types", "1\n4 1.6 2.4\n0.02\nF\nF\nout\n1\n1\nd\n",
     " Partial index 4 is beyond the 3 partials of the 2 types of d.cfg"},
    {"negative_partial_count", "-1\n", "The number of partials to fit cannot be negative (it was -1)"},
    {"zero_deltar", "1\n2 1.6 2.4\n0\n", " deltar must be positive (it was 0)"},
    {"window_beyond_the_histogram", "1\n2 1.6 2.4\n0.0001\nF\nF\n", "needs more than 1000 histogram points of 0.0001"},
    {"window_of_too_few_points", "1\n2 1.6 2.4\n0.3\nT\nF\n", "holds 4 histogram points: at least 5 are needed"},
    {"output_in_a_missing_folder", "1\n2 1.6 2.4\n0.02\nF\nF\nnofolder/out\n", "Cannot open output file nofolder/out.dat"},
    {"missing_configuration", "1\n2 1.6 2.4\n0.02\nF\nF\nout\n1\n1\nnothere\n", " Error reading configurations"},
    {"word_for_a_number", "1\n2 1.6 x\n", "Cannot read the answer to \"Index of partial, min and max r >\""},
    {"no_sets", "1\n2 1.6 2.4\n0.02\nF\nF\nout\n0\n", " The number of sets must be at least 1"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, PartialPeaksRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
