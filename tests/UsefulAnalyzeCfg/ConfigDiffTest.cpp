// ConfigDiff: move counters with their wrap at one million, displacement lengths from the
// diagonal of the box without folding, and the screen report with its percentages.
#include "UsefulAnalyzeCfg/ConfigDiff.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Counters restart at 0 after 999999, so a negative difference gets 1000000 added: 500 - 1000 +
// 1000000 = 999500. Two equal counters read as no moves; a full turn between two files cannot be
// told from none.
struct CounterCase {
    const char* name;
    int first, second, expected;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class MoveCounters : public testing::TestWithParam<CounterCase> {};

TEST_P(MoveCounters, DifferAcrossTheWrapAtOneMillion)
{
    EXPECT_EQ(MoveDifference(GetParam().first, GetParam().second), GetParam().expected);
}

// wrapped_by_one fixes the length of the turn: 0 - 999999 + 1000000 = 1, where a turn of 999999
// would give 0.
INSTANTIATE_TEST_SUITE_P(Counters, MoveCounters,
                         testing::Values(CounterCase{"equal", 700, 700, 0}, CounterCase{"forward", 700, 1200, 500},
                                         CounterCase{"wrapped", 1000, 500, 999500},
                                         CounterCase{"wrapped_by_one", 999999, 0, 1}),
                         [](const testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// Half-edge vectors (2, 0, 0), (1, 3, 0), (0, 0, 4): only 2, 3 and 4 enter the lengths.
Matrix3 SlantedBox()
{
    // The slanted second vector makes the use of the diagonal visible: with the whole matrix atom
    // 1 would move by sqrt(0.4^2 + 0.6^2) = 0.72, not by sqrt(0.4) = 0.63.
    return BoxFromVectors({2, 0, 0}, {1, 3, 0}, {0, 0, 4});
}

// Four atoms, three reduced coordinates each, the first two of type 1 and the others of type 2.
// Atoms 2 and 4 are the same in both sets, so each type has one atom that moves and one that
// stays.
const std::vector<float> kFirst = {0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.95f, 0.0f, 0.0f, -0.3f, -0.3f, -0.3f};
// Atom 1 by (0.1, 0.2, 0): sqrt(0.2^2 + 0.6^2) = sqrt(0.4); atom 3 from 0.95 to -0.95 along x:
// the whole jump, 1.9 * 2 = 3.8.
const std::vector<float> kSecond = {0.2f, 0.3f, 0.1f, 0.2f, 0.2f, 0.2f, -0.95f, 0.0f, 0.0f, -0.3f, -0.3f, -0.3f};

TEST(ConfigurationDifferences, LengthsUseTheDiagonalOfTheBoxAndNoFolding)
{
    const ConfigurationDifference d = CompareConfigurations(kFirst, kSecond, SlantedBox(), std::vector<int>{2, 2});
    ASSERT_EQ(d.types.size(), 2u);
    EXPECT_NEAR(d.types[0].sumOfLengths, std::sqrt(0.4), 1e-5);
    // Folded to the nearest image the jump would be 0.1 * 2 = 0.2; 3.8 shows that the plain
    // difference is taken.
    EXPECT_NEAR(d.types[1].sumOfLengths, 3.8, 1e-5);
    EXPECT_EQ(d.types[0].moved, 1);
    EXPECT_EQ(d.types[1].moved, 1);
    // The mean is over all atoms of the type, including those that stayed: 0.632 / 2 = 0.316. For
    // the whole set it is (0.632 + 3.8) / 4 = 1.108.
    EXPECT_NEAR(MeanLength(d.types[0]), std::sqrt(0.4) / 2, 1e-5);
    EXPECT_NEAR(MeanLength(d.all), (std::sqrt(0.4) + 3.8) / 4, 1e-5);
    EXPECT_FLOAT_EQ(PercentMoved(d.all), 50.0f);
    EXPECT_EQ(MeanLength(TypeDifference{}), 0.0f);  // no atoms: no division by zero
    EXPECT_EQ(PercentMoved(TypeDifference{}), 0.0f);
}

// The counters are moves generated, tried and accepted, in that order. The atom count is summed
// from the types, so reduced must hold three values for each of those atoms.
void WriteAtoms(const TempDirectory& dir, const std::string& name, const std::vector<int>& counters,
                const std::vector<int>& types, const std::vector<float>& reduced)
{
    int atoms = 0;
    for (int n : types) atoms += n;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("diff " + name, counters[0], counters[1], counters[2], 1, false, SlantedBox(), atoms,
                             static_cast<int>(types.size()), types, reduced, unit);
    CloseUnit(unit);
}

ProgramRun RunConfigDiff(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("ConfigDiff", {"answers"}, "", dir.path());
}

// The report of a set, from its first line (empty).
std::vector<std::string> Report(const std::string& output, int set)
{
    const auto lines = SplitLines(output);
    std::vector<std::string> report;
    int seen = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].starts_with(" No. of moves generated") && ++seen == set) {
            --i;
            if (i + 22 > lines.size()) break;
            report.assign(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i) + 22);
            break;
        }
    return report;
}

double Number(const std::string& line, const std::string& after)
{
    const auto at = line.find(after);
    if (at == std::string::npos) {
        // A function that returns a value cannot use ASSERT macros, so the failure is recorded and
        // a value returned for the caller to go on with.
        ADD_FAILURE() << "'" << after << "' not in '" << line << "'";
        return -1;
    }
    std::istringstream in(line.substr(at + after.size()));
    double v = -1;
    in >> v;
    return v;
}

TEST(ConfigDiffProgram, ReportsMovesLengthsAndPercentages)
{
    TempDirectory dir;
    // Generated moves go from 1000 down to 500 and so wrap, while tried and accepted each rise by
    // 100.
    WriteAtoms(dir, "one.cfg", {1000, 800, 300}, {2, 2}, kFirst);
    WriteAtoms(dir, "two.cfg", {500, 900, 400}, {2, 2}, kSecond);
    const ProgramRun run = RunConfigDiff(dir, "2\none\ntwo\none\none ! the same file\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n\n ConfigDiff\n\n"), std::string::npos) << run.output;
    const auto r = Report(run.output, 1);
    ASSERT_EQ(r.size(), 22u) << run.output;
    EXPECT_EQ(r[0], "");
    EXPECT_EQ(Number(r[1], "No. of moves generated = "), 999500);
    EXPECT_EQ(Number(r[2], "No. of moves     tried = "), 100);
    EXPECT_EQ(Number(r[3], "No. of moves  accepted = "), 100);
    // The line labelled RMS is checked against the mean length per atom, the same values as
    // MeanLength gives above.
    const double lengths[3] = {std::sqrt(0.4) / 2, 3.8 / 2, (std::sqrt(0.4) + 3.8) / 4};
    const std::size_t blocks[3] = {4, 10, 16};
    for (int k = 0; k < 3; ++k) {
        const std::size_t at = blocks[k];
        if (k < 2)
            EXPECT_EQ(Number(r[at + 1], "Atom type "), k + 1);
        else
            EXPECT_EQ(r[at + 1], " All atoms.");
        EXPECT_NEAR(Number(r[at + 3], "RMS  Difference = "), lengths[k], 1e-5);
        EXPECT_NE(r[at + 3].find(" Angstroms"), std::string::npos);
        // The first value is about 0.316 / 999500 = 3.2e-7, so a tolerance of 1e-5 would accept a
        // printed zero.
        EXPECT_NEAR(Number(r[at + 4], "per generated move = "), lengths[k] / 999500, 1e-10);
    }
    EXPECT_EQ(r[9], "  50.0% atoms moved.");
    EXPECT_EQ(r[15], "  50.0% atoms moved.");
    EXPECT_EQ(r[21], "  50.0% of all atoms moved.");

    // The same file twice: no moves, nothing moved, and no division by zero moves.
    const auto same = Report(run.output, 2);
    ASSERT_EQ(same.size(), 22u);
    EXPECT_EQ(Number(same[1], "No. of moves generated = "), 0);
    EXPECT_EQ(Number(same[7], "RMS  Difference = "), 0);
    EXPECT_EQ(same[8].substr(0, 22), " per generated move = ");
    EXPECT_NE(same[8].find("none (no moves were generated)"), std::string::npos) << same[8];
    EXPECT_EQ(same[9], "   0.0% atoms moved.");
    EXPECT_EQ(same[21], "   0.0% of all atoms moved.");
}

TEST(ConfigDiffProgram, NoSetsEndsAtOnce)
{
    TempDirectory dir;
    const ProgramRun run = RunConfigDiff(dir, "0\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // With no sets, the question for the first file must not appear at all.
    EXPECT_EQ(run.output.find("File 1"), std::string::npos);
}

struct Refusal {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class ConfigDiffRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(ConfigDiffRefuses, WithAMessage)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteAtoms(dir, "one.cfg", {0, 0, 0}, {2, 2}, kFirst);
    // The same four atoms split 3 + 1 and not 2 + 2: the totals agree, so the refusal has to come
    // from comparing the counts type by type.
    WriteAtoms(dir, "three.cfg", {0, 0, 0}, {3, 1}, kFirst);
    const ProgramRun run = RunConfigDiff(dir, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    // A refused set must not leave the beginning of a report on the screen.
    EXPECT_EQ(run.output.find("No. of moves"), std::string::npos) << run.output;
}

// The messages are searched as parts of the output. For an answer that is not a number the text
// looked for is the question itself, in quotes.
const Refusal kRefusals[] = {
    {"missing_first", "1\nnothere\none\n", " Cannot open configuration file nothere.cfg"},
    {"missing_second", "1\none\nnothere\n", " Cannot open configuration file nothere.cfg"},
    {"other_types", "1\none\nthree\n", " Configuration three.cfg has other atom types or counts than one.cfg"},
    {"word_for_sets", "two\n", "\"No. of sets >\""},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ConfigDiffRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
