// SpinPairs, SpinMoments and SpinDirection run as a user runs them, on 216 spins of a simple
// cubic lattice of edge 1 (6 x 6 x 6 sites): antiferromagnetic, +z on the sites with an even
// coordinate sum and -z on the odd ones.
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Environment for the runs that look up a space group. The refusal and thread-count tests copy
// this map and change or add an entry, so it stays constant itself. The values end in a slash,
// here and where a test replaces the directory.
const std::map<std::string, std::string> kTables{{"HVZP_TABLES", std::string(HVZP_SOURCE_DIR) + "/Tables/"}};

// Any argument other than 1 gives two types, of 100 and 116 atoms. Both splits add up to the 216
// sites, so the spin file still matches atom for atom.
TestAtoms LatticeAtoms(int types = 1)
{
    return SimpleCubic(6, types == 1 ? std::vector<int>{216} : std::vector<int>{100, 116});
}

// Spins for the first count sites. The array holds three components per spin, so the resize and
// the type count have to change together; a count of 200 leaves 600 components and gives a file
// with fewer spins than atoms.
TestAtoms AntiferroSpins(int count = 216)
{
    TestAtoms t = AntiferromagnetSpins(6);
    t.xyz.resize(3 * static_cast<std::size_t>(count));
    t.atomsOfType = {count};
    return t;
}

// The numbers of the lines of a file, line by line.
std::vector<std::vector<double>> Numbers(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    for (const std::string& line : SplitLines(text)) {
        // Reading stops at the first token that is not a number, so a heading such as " PLOTS"
        // gives an empty row. That row is stored all the same, which keeps row indices equal to
        // line indices; the tests below rely on this when they address data by line.
        std::istringstream in(line);
        std::vector<double> row;
        double x;
        while (in >> x) row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

// Lattice answers up to the set: dr 0.05, rmax 2.5 (50 bins), the given exclusion, one
// magnetic type, no minimum, order 1, a sphere, no propagation vector.
std::string PairAnswers(const std::string& exclude) { return "0.05 2.5\n" + exclude + "\n1\n1 1\n0\n1\nS\nF\n1\n"; }

// Shell radius over 0.05, rounded to the nearest bin: sqrt 2 gives 28.28 and bin 28, sqrt 3 gives
// 34.64 and bin 35, sqrt 5 gives 44.72 and bin 45. Bins count from 1, so bin b is b - 1 rows after
// the first row of a block.
const int kShellBin[6] = {20, 28, 35, 40, 45, 49};

TEST(SpinPairsProgram, AntiferromagnetFilesLineByLine)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.cfg", LatticeAtoms(), "simple cubic");
    WriteTestAtoms(dir, "lat.scfg", AntiferroSpins());
    const ProgramRun run = RunBuiltProgram("SpinPairs", {}, PairAnswers("F") + "1\nlat\nlat\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Processing lat.scfg"), std::string::npos) << run.output;
    // The box has half edge 3: the largest sphere inside it has radius 3, and the sphere around it
    // reaches the corners at 3 x sqrt 3 = 5.196.
    EXPECT_NE(run.output.find("Maximum radius of an interior sphere is    3.000"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Minimum radius of an exterior sphere is    5.196"), std::string::npos) << run.output;

    const std::vector<std::string> mm = SplitLines(dir.Read("out.mm"));
    ASSERT_EQ(mm.size(), 3u + 2 * 52u);
    EXPECT_EQ(mm[0], " Spin-spin correlation functions");
    EXPECT_EQ(mm[1], " TITLE");
    EXPECT_EQ(mm[2].substr(0, 13), " simple cubic");
    EXPECT_EQ(mm[3], " PLOTS");
    ExpectSameTokens(mm[4], "50 1", 0);
    // Row of bin 20 (r = 1): the six nearest neighbours are antiparallel.
    EXPECT_EQ(mm[5 + 19], "      1.00000    -1.00000");
    // The abscissa is that of the bin, 28 x 0.05 = 1.4, not the shell radius 1.414. The next bin
    // holds no pairs and is still listed, with 0, because the exclusion was answered F.
    EXPECT_EQ(mm[5 + 27], "      1.40000     1.00000");
    EXPECT_EQ(mm[5 + 28], "      1.45000     0.00000");
    EXPECT_EQ(mm[55], " PLOTS");
    ExpectSameTokens(mm[56], "50 1", 0);
    // Sum of the spin products over the number of neighbours so far: -6/6 = -1, then (-6 + 12)/18
    // = 1/3, then (6 - 8)/26 = -1/13, and so on to 4/80 = 1/20.
    const double running[6] = {-1.0, 1.0 / 3, -1.0 / 13, 1.0 / 8, -5.0 / 14, 1.0 / 20};
    const auto numbers = Numbers(dir.Read("out.mm"));
    // The values are printed with five decimals, so rounding alone can move them by 5e-6; the
    // tolerance lies just above that.
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(numbers[57 + kShellBin[s] - 1][1], running[s], 6e-6) << "shell " << s + 1;

    const std::vector<std::string> gg = SplitLines(dir.Read("out.gg"));
    // The .gg file has a single block: three heading lines, PLOTS, the size line and 50 rows.
    ASSERT_EQ(gg.size(), 5u + 50u);
    EXPECT_EQ(gg[0], " Pair distribution functions");
    EXPECT_EQ(gg[1], " TITLE");
    EXPECT_EQ(gg[3], " PLOTS");
    const auto g = Numbers(dir.Read("out.gg"));
    const int shell[6] = {6, 12, 8, 6, 24, 24};
    for (int s = 0; s < 6; ++s) {
        const double r = kShellBin[s] * 0.05;
        // Neighbours over the shell volume at density 1, as 216 sites fill a volume of 216. The
        // radius has to be the bin's own abscissa; for the first shell this is 6 / (4 pi x 0.05) =
        // 9.549.
        EXPECT_NEAR(g[5 + kShellBin[s] - 1][1], shell[s] / (4 * M_PI * r * r * 0.05), 1e-4) << "shell " << s + 1;
    }
}

struct SetRow {
    std::string name;
    int configurations;
    std::string exclude;
    std::string output;  // answered name
    // All 50 bins, or just the 6 that hold a shell when rows of zeros are left out.
    int firstBlockRows;
    // One column, the mean, for a single configuration; a second one, the spread, when there are
    // several.
    int valueColumns;
};

class SpinPairsSets : public testing::TestWithParam<SetRow> {};

TEST_P(SpinPairsSets, RowsColumnsAndNames)
{
    const SetRow& row = GetParam();
    TempDirectory dir;
    for (int k = 1; k <= row.configurations; ++k) {
        // A single configuration is read from names without a number; the members of a larger set
        // are numbered from 1, as in lat.cfg1 and lat.cfg2.
        const std::string suffix = row.configurations == 1 ? "" : std::to_string(k);
        WriteTestAtoms(dir, "lat.cfg" + suffix, LatticeAtoms());
        WriteTestAtoms(dir, "lat.scfg" + suffix, AntiferroSpins());
    }
    const ProgramRun run = RunBuiltProgram(
        "SpinPairs", {}, PairAnswers(row.exclude) + std::to_string(row.configurations) + "\nlat\nlat\n" + row.output + "\n",
        dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto mm = Numbers(dir.Read("out.mm"));
    ASSERT_GE(mm.size(), 5u);
    ASSERT_EQ(mm[4].size(), 2u);
    EXPECT_EQ(mm[4][0], row.firstBlockRows);
    EXPECT_EQ(mm[4][1], row.valueColumns);
    for (int k = 0; k < row.firstBlockRows; ++k) {
        // The extra number is the abscissa at the start of each row.
        ASSERT_EQ(mm[5 + k].size(), static_cast<std::size_t>(row.valueColumns) + 1);
        if (row.valueColumns == 2) {
            EXPECT_EQ(mm[5 + k][2], 0.0) << "spread of row " << k;  // identical configurations
        }
    }
    // The size line of the second block follows the first block's rows and a PLOTS line. It gives
    // 50 whatever the exclusion, since leaving out zero rows shortens the first block alone.
    EXPECT_EQ(mm[6 + row.firstBlockRows][0], 50);
    EXPECT_EQ(mm[6 + row.firstBlockRows][1], row.valueColumns);
    const auto gg = Numbers(dir.Read("out.gg"));
    EXPECT_EQ(gg[4][1], 1);  // one g per pair of types, the mean
    // The two files have different headings, so equal contents would mean that one table was
    // written under both names. This matters for the row that answers out.mm, where the extension
    // must not end up on both outputs.
    EXPECT_NE(dir.Read("out.mm"), dir.Read("out.gg"));
}

const SetRow kSetRows[] = {
    {"OneConfigurationAllRows", 1, "F", "out", 50, 1},
    {"OneConfigurationZeroBinsLeftOut", 1, "T", "out", 6, 1},
    // The spreads of identical configurations are all 0: the rows stay for their means.
    {"TwoConfigurationsZeroBinsLeftOut", 2, "T", "out", 6, 2},
    {"TwoConfigurationsAllRows", 2, "F", "out", 50, 2},
    {"NameWithAnExtensionGivesBothFiles", 1, "F", "out.mm", 50, 1},
};
INSTANTIATE_TEST_SUITE_P(Lattice, SpinPairsSets, testing::ValuesIn(kSetRows),
                         [](const auto& info) { return info.param.name; });

TEST(SpinPairsProgram, LayerSymmetrisedWithTheCubicGroupCountsFortyEightImages)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.cfg", LatticeAtoms());
    WriteTestAtoms(dir, "lat.scfg", AntiferroSpins());
    // The lattice planes along the normal 0 0 1 are 1 apart, so a layer of 0.5 keeps pairs within
    // one plane. The string stops before the question on symmetrising, which the two runs answer
    // differently.
    const std::string layer = "0.05 2.5\nF\n1\n1 1\n0\n1\nL\nF\n6 6 6\n0 0 1\n0.5\n";
    ASSERT_EQ(RunBuiltProgram("SpinPairs", {}, layer + "F\n1\n1\nlat\nlat\nplain\n", dir.path(), kTables).status, 0);
    const ProgramRun run = RunBuiltProgram("SpinPairs", {}, layer + "T\n221 1\n1\n1\nlat\nlat\nsym\n", dir.path(), kTables);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto plain = Numbers(dir.Read("plain.gg"));
    const auto sym = Numbers(dir.Read("sym.gg"));
    // In-plane neighbours: 4 at 1, 4 at sqrt 2, 4 at 2, 8 at sqrt 5.
    for (int bin : {20, 28, 40, 45}) {
        EXPECT_GT(plain[4 + bin][1], 0) << "bin " << bin;
        // The counts of the 48 images are added and g is not divided by their number, hence the
        // factor. It also multiplies the rounding of the printed plain value, so the tolerance has
        // a part scaled by 48 and a relative part. Bin 1 is at index 5, which makes the offset 4.
        EXPECT_NEAR(sym[4 + bin][1], 48 * plain[4 + bin][1], 48 * 1e-5 + 1e-4 * sym[4 + bin][1]) << "bin " << bin;
    }
    const auto mm = Numbers(dir.Read("sym.mm"));
    // The correlation is a mean over the counted pairs, so the factor 48 cancels here.
    EXPECT_NEAR(mm[5 + 19][1], -1.0, 1e-5);  // in-plane nearest neighbours stay antiparallel
}

TEST(SpinMomentsProgram, AntiferromagnetNetMoments)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.cfg", LatticeAtoms());
    WriteTestAtoms(dir, "lat.scfg", AntiferroSpins());
    const ProgramRun run =
        RunBuiltProgram("SpinMoments", {}, "0.05 2.5\n1\n1 1\n1\nS\nF\n1\n1\nlat\nlat\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> mu = SplitLines(dir.Read("out.mu"));
    // Five lines before the data, then one row for each of the six bins that hold a shell; empty
    // bins are not listed even though no exclusion is asked for.
    ASSERT_EQ(mu.size(), 5u + 6u);
    EXPECT_EQ(mu[0], " Magnetisation functions");
    EXPECT_EQ(mu[1], " TITLE");
    EXPECT_EQ(mu[3], " PLOTS");
    ExpectSameTokens(mu[4], "6 1", 0);
    // Size of the net moment of a site and its neighbours, per spin: |1 - 6| / 7 = 5/7 with the
    // first shell, |-5 + 12| / 19 = 7/19 with the second.
    const double perSpin[6] = {5.0 / 7, 7.0 / 19, 1.0 / 27, 5.0 / 33, 19.0 / 57, 5.0 / 81};
    const auto rows = Numbers(dir.Read("out.mu"));
    for (int s = 0; s < 6; ++s) {
        EXPECT_NEAR(rows[5 + s][0], kShellBin[s] * 0.05, 1e-5);
        // With one configuration the file holds the sum over the 216 central sites, not the value
        // per site.
        EXPECT_NEAR(rows[5 + s][1], 216 * perSpin[s], 1e-5) << "shell " << s + 1;
    }
    EXPECT_EQ(mu[5], "      1.00000   154.28572");  // 216 x 5/7 in single precision
}

TEST(SpinMomentsProgram, TwentyNumbersToALineWithMeansAndSpreads)
{
    // Ten magnetic entries (all the same type) over two identical configurations: 21 numbers.
    TempDirectory dir;
    for (const char* k : {"1", "2"}) {
        WriteTestAtoms(dir, std::string("lat.cfg") + k, LatticeAtoms());
        WriteTestAtoms(dir, std::string("lat.scfg") + k, AntiferroSpins());
    }
    // With rmax 1.2 the 24 bins of width 0.05 take in the first shell and end before sqrt 2. The
    // loop then answers the atom and spin type of ten entries, all 1 1.
    std::string answers = "0.05 1.2\n10\n";
    for (int e = 0; e < 10; ++e) answers += "1 1\n";
    answers += "1\nS\nF\n1\n2\nlat\nlat\nout\n";
    const ProgramRun run = RunBuiltProgram("SpinMoments", {}, answers, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> mu = SplitLines(dir.Read("out.mu"));
    // 24 bins: only bin 20 (r = 1) is reached (sqrt 2 falls in bin 28), one row on two lines.
    ASSERT_EQ(mu.size(), 5u + 2u);
    ExpectSameTokens(mu[4], "1 20", 0);
    // The row has the abscissa, ten means and ten spreads. Twenty of these fit on a line, as a
    // leading blank and fields of 12 characters, and the last spread goes to the next line. It is
    // 0 because the configurations are identical.
    EXPECT_EQ(mu[5].size(), 1u + 20 * 12u);
    EXPECT_EQ(mu[6], "      0.00000");
    const auto rows = Numbers(dir.Read("out.mu"));
    // The set of two configurations gives the value for one central atom, without the factor 216
    // of the single configuration above.
    EXPECT_NEAR(rows[5][1], 5.0 / 7, 1e-5);  // per central atom
}

// A set is worked out only when all its file pairs were read: a missing member of either
// series stops the run naming it, and the set's output is not written.
struct IncompleteSet {
    const char* name;
    int count;                          // configurations of the set
    std::vector<std::string> present;   // the members written
    const char* message;
};

// GoogleTest finds this overload through the namespace of the type and uses it to show the
// parameter; without it a failure would list the raw bytes of the struct.
void PrintTo(const IncompleteSet& c, std::ostream* os) { *os << c.name; }

class SpinMomentsIncompleteSets : public testing::TestWithParam<IncompleteSet> {};

TEST_P(SpinMomentsIncompleteSets, StopAndWriteNothing)
{
    const IncompleteSet& c = GetParam();
    TempDirectory dir;
    // The extension decides the contents, so each row of the table needs to list nothing but file
    // names.
    for (const std::string& name : c.present)
        WriteTestAtoms(dir, name, name.find(".scfg") != std::string::npos ? AntiferroSpins() : LatticeAtoms());
    const ProgramRun run = RunBuiltProgram(
        "SpinMoments", {}, "0.05 2.5\n1\n1 1\n1\nS\nF\n1\n" + std::to_string(c.count) + "\nlat\nlat\nout\n",
        dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("out.mu"));
}

const IncompleteSet kIncompleteSets[] = {
    {"second_spin_file_missing", 2, {"lat.cfg1", "lat.cfg2", "lat.scfg1"},
     "Error reading configurations: no file lat.scfg2 (1 of the 2 file pairs of the set were read)"},
    {"second_atom_file_missing", 2, {"lat.cfg1", "lat.scfg1", "lat.scfg2"},
     "Error reading configurations: no file lat.cfg2 (1 of the 2 file pairs of the set were read)"},
    {"third_of_three_missing", 3, {"lat.cfg1", "lat.cfg2", "lat.cfg3", "lat.scfg1", "lat.scfg2"},
     "Error reading configurations: no file lat.scfg3 (2 of the 3 file pairs of the set were read)"},
};

INSTANTIATE_TEST_SUITE_P(Members, SpinMomentsIncompleteSets, testing::ValuesIn(kIncompleteSets),
                         [](const testing::TestParamInfo<IncompleteSet>& info) { return std::string(info.param.name); });

TEST(SpinDirectionProgram, ListsTheDownSpins)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.scfg", AntiferroSpins());
    const ProgramRun run = RunBuiltProgram("SpinDirection", {}, "lat\n0 0 1\n90.5\ndown\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = Numbers(dir.Read("down.lst"));
    // The number of selected spins, an empty line, then one spin number per line. Half of the 216
    // sites have an odd coordinate sum, which makes 108.
    ASSERT_EQ(rows.size(), 2u + 108u);
    EXPECT_EQ(rows[0], std::vector<double>{108});
    EXPECT_TRUE(rows[1].empty());
    int k = 2;
    // The number j counts sites from 1 with c running fastest, the order in which the spins are
    // expected in the file. The first odd site is (0, 0, 1), so the list starts with 2.
    for (int a = 0, j = 1; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 6; ++c, ++j)
                if ((a + b + c) % 2 == 1) {
                    EXPECT_EQ(rows[k++], std::vector<double>{static_cast<double>(j)});
                }
}

TEST(SpinDirectionProgram, NoAngleNoListAndNoQuestion)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.scfg", AntiferroSpins());
    const ProgramRun run = RunBuiltProgram("SpinDirection", {}, "lat\n0 0 1\n0\n", dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // The answers end after the angle 0, so the program has to finish with status 0 without asking
    // for an output name.
    EXPECT_EQ(run.output.find("Output file"), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("lat.lst"));
}

// ---- refusals: a message, status 1, nothing written ----

struct Refusal {
    std::string name;
    std::string program;
    std::string answers;
    std::string message;
    int spins = 216;
    int atomTypes = 1;
    bool noTables = false;
    float spinLength = 1;  // every spin scaled by it
};

class SpinProgramsRefuse : public testing::TestWithParam<Refusal> {};

TEST_P(SpinProgramsRefuse, WithAMessageAndNoOutput)
{
    const Refusal& row = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "lat.cfg", LatticeAtoms(row.atomTypes));
    TestAtoms spins = AntiferroSpins(row.spins);
    // The scale keeps its sign: with -1e30 the first spin, +z, becomes -1e30, which is the
    // component the message quotes.
    for (float& v : spins.xyz) v *= row.spinLength;
    WriteTestAtoms(dir, "lat.scfg", spins);
    std::map<std::string, std::string> environment = kTables;
    // The temporary directory holds no space-group table, so the lookup of the group must fail.
    if (row.noTables) environment["HVZP_TABLES"] = dir.path().string() + "/";
    const ProgramRun run = RunBuiltProgram(row.program, {}, row.answers, dir.path(), environment);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    // The outputs of all three programs are checked in each row, whichever program ran.
    for (const char* out : {"out.mm", "out.gg", "out.mu", "out.lst"}) EXPECT_FALSE(dir.Exists(out)) << out;
}

// The second 1 is the number of configurations; the atom, spin and output names follow.
// PairAnswers already ends with the first 1, so rows built on it add the rest themselves and do
// not use this string.
const std::string kSet = "1\n1\nlat\nlat\nout\n";
// Many answer strings stop right at the refused value, so the refusal has to come at that question
// and not after later ones. OrderNeverValid answers 3 and 0, both outside 1 to 2, and then has no
// more input; its expected text is the question itself.
const Refusal kRefusals[] = {
    {"ElevenMagneticTypes", "SpinPairs", "0.05 2.5\nF\n11\n", "The number of magnetic types must be 1 to 10 (it was 11)"},
    {"ZeroBinWidth", "SpinPairs", "0 2.5\n", "dr and rmax must be positive"},
    {"MinimumOfPairsBelowZero", "SpinPairs", "0.05 2.5\nF\n1\n1 1\n-1\n",
     "The answer to \"Minimum no. of pairs in bin\" must be 0 or more (given -1)"},
    {"NegativeRmax", "SpinMoments", "0.05 -1\n", "dr and rmax must be positive"},
    {"HundredConfigurations", "SpinPairs", PairAnswers("F") + "100\nlat\nlat\nout\n",
     "The number of configurations must be 1 to 99 (it was 100)"},
    {"NoConfigurations", "SpinPairs", PairAnswers("F") + "0\nlat\nlat\nout\n", "at least 1"},
    {"AtomTypeTheFileLacks", "SpinPairs", "0.05 2.5\nF\n1\n2 1\n0\n1\nS\nF\n" + kSet,
     "Atom type 2 is not a type of lat.cfg (it has 1)"},
    {"SpinTypeTheFileLacks", "SpinMoments", "0.05 2.5\n1\n1 3\n1\nS\nF\n" + kSet,
     "Magnetic type 3 is not a type of lat.scfg (it has 1)"},
    {"FewerSpinsThanAtoms", "SpinPairs", PairAnswers("F") + "1\nlat\nlat\nout\n", "has 200 spins, fewer than the 216 atoms", 200},
    {"ZeroLayerNormal", "SpinPairs", "0.05 2.5\nF\n1\n1 1\n0\n1\nL\nF\n6 6 6\n0 0 0\n",
     "The layer normal must be a finite vector other than 0"},
    {"ZeroTubeDirection", "SpinMoments", "0.05 2.5\n1\n1 1\n1\nT\nF\n6 6 6\n0 0 0\n",
     "The tube direction must be a finite vector other than 0"},
    {"GroupTheTableLacks", "SpinPairs", "0.05 2.5\nF\n1\n1 1\n0\n1\nL\nF\n6 6 6\n0 0 1\n0.5\nT\n221 1\n",
     "Space group 221 setting 1 is not in the space-group table", 216, 1, true},
    {"MissingConfiguration", "SpinPairs", PairAnswers("F") + "1\nnone\nlat\nout\n", "Error reading configurations"},
    {"MissingSpinConfiguration", "SpinMoments", "0.05 2.5\n1\n1 1\n1\nS\nF\n1\n1\nlat\nnone\nout\n",
     "Error reading configurations"},
    {"OrderNeverValid", "SpinMoments", "0.05 2.5\n1\n1 1\n3\n0\n", "Which order of correlations [1,2] >"},
    {"SpinBeyondTheLargest", "SpinMoments", "0.05 2.5\n1\n1 1\n1\nS\nF\n" + kSet,
     "Spin 1 of lat.scfg has the component -1e+30; a spin component must lie between -1e9 and 1e9", 216, 1, false,
     -1e30f},
    // Spins within range whose net moment (216 x 5/7 x 1e5 in the first shell) the field F12.5 cannot hold.
    {"MomentBeyondItsField", "SpinMoments", "0.05 2.5\n1\n1 1\n1\nS\nF\n" + kSet,
     "At r = 1 the value of magnetic entry 1 is 1.54286e+07, more than the field F12.5 of the .mu file can hold", 216,
     1, false, 1e5f},
    {"DirectionMissingFile", "SpinDirection", "none\n0 0 1\n30\nout\n", "Cannot open spin configuration none.scfg"},
    {"DirectionZeroVector", "SpinDirection", "lat\n0 0 0\n30\nout\n", "The direction must be a finite vector other than 0"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, SpinProgramsRefuse, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

// Two magnetic types, a layer symmetrised by the cubic group and a propagation vector whose
// factors are partly kept unsnapped and reported: the files and the reports, in pair order,
// the same on one thread and on eight.
TEST(SpinPairsProgram, SameFilesAndReportsOnOneThreadAndOnMany)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "tri.cfg", RandomGas(2000, 11.0f, {900, 1100}, 41), "random");
    // The coordinates of a second random gas serve as spin components. It has the same numbers per
    // type as the atoms, so spins and atoms correspond, and another seed.
    TestAtoms spins = RandomGas(2000, 1.0f, {900, 1100}, 42);
    WriteTestAtoms(dir, "tri.scfg", spins);
    // The string ends before the output name, which each run adds for itself so that the second
    // run does not overwrite the files of the first.
    const std::string answers = "0.05 4\nF\n2\n1 1\n2 2\n0\n2\nL\nT\n0.3 0.5 0.1\n4 4 4\n0 0 1\n2.0\nT\n221 1\n1\n1\ntri\ntri\n";
    std::string files[2][3];
    for (int run = 0; run < 2; ++run) {
        const std::string name = "r" + std::to_string(run);
        std::map<std::string, std::string> environment = kTables;
        // OpenMP takes its number of threads from this variable, so the same program runs once on
        // one thread and once on eight.
        environment["OMP_NUM_THREADS"] = run == 0 ? "1" : "8";
        const ProgramRun result = RunBuiltProgram("SpinPairs", {}, answers + name + "\n", dir.path(), environment);
        ASSERT_EQ(result.status, 0) << result.output;
        files[run][0] = dir.Read(name + ".mm");
        files[run][1] = dir.Read(name + ".gg");
        // The printed text is cut at the last mention of the output name: r0 and r1 differ between
        // the runs and would make equal reports compare unequal.
        files[run][2] = result.output.substr(0, result.output.rfind(name));
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(files[0][k], files[1][k]) << k;
    // Makes sure that warnings were printed at all; otherwise the comparison above would say
    // nothing about their order. The failure text is limited to 2000 characters because the report
    // can be long.
    EXPECT_NE(files[0][2].find("Warning: Propfactor ="), std::string::npos) << files[0][2].substr(0, 2000);
}

}  // namespace
