// AtomShift: known moves of single molecules give the root-mean-square moves worked out by
// hand, the short way across the box faces, and the move report as a user reads it.
#include "UsefulAnalyzeCfg/AtomShift.h"
#include "CountsFixtures.h"
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// A cubic box of half edge 5 (edge 10); the atoms ordered by type.
void WriteAtoms(const TempDirectory& dir, const std::string& name, const std::vector<int>& types,
                const std::vector<float>& reduced, bool truncated = false)
{
    // Reduced coordinates run from -1 to 1 across the box, so a reduced step of 0.1 is 0.1 * 5 =
    // 0.5 A.
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 5.0f;
    // The atom total is the sum over the types, and reduced must hold three values for each atom:
    // {2, 1} needs nine.
    int atoms = 0;
    for (int n : types) atoms += n;
    const int unit = FreeUnit();
    // A failed assertion returns from this helper only; the calling test carries on without the
    // file.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration("shift " + name, 0, 0, 0, 0, truncated, box, atoms, static_cast<int>(types.size()), types,
                             reduced, unit);
    CloseUnit(unit);
}

// Two molecules of type 1, one of type 2.
const std::vector<float> kStart = {0.1f, 0.2f, 0.3f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.95f};
// Molecule 2 moved by 0.1 along x (0.5 A).
const std::vector<float> kSecond = {0.1f, 0.2f, 0.3f, -0.4f, 0.0f, 0.5f, 0.0f, 0.0f, 0.95f};
// Then molecule 3 from 0.95 to -0.95 along z: 0.1 across the face (0.5 A).
const std::vector<float> kThird = {0.1f, 0.2f, 0.3f, -0.4f, 0.0f, 0.5f, 0.0f, 0.0f, -0.95f};

// In a cube of edge 10 A.
Configuration Record(const std::vector<int>& types, const std::vector<float>& reduced)
{
    // The box is filled in here because the tests derive the metric from it, and without that
    // metric reduced moves could not become Angstroms.
    Configuration c = RecordOfRows(types, reduced);
    c.box(0, 0) = c.box(1, 1) = c.box(2, 2) = 5.0f;
    return c;
}

// Compares the records in sequence, start to a and a to b, so that each step moves one molecule of
// one type and the other type must contribute nothing.
TEST(CentreMoves, SumTheSquaredMinimumImageMovesPerType)
{
    const Configuration a = Record({2, 1}, kSecond), b = Record({2, 1}, kThird), start = Record({2, 1}, kStart);
    const Matrix3 metric = SetupBox(a.box, false).metric;
    const CentreMoves first = MeasureCentreMoves(start, a, metric);
    EXPECT_NEAR(first.sumOfSquares[0], 0.25f, 1e-5);
    // Exact equality is meant: the molecule of type 2 has identical coordinates in both records,
    // so no rounding can enter.
    EXPECT_EQ(first.sumOfSquares[1], 0.0f);
    const CentreMoves second = MeasureCentreMoves(a, b, metric);
    EXPECT_EQ(second.sumOfSquares[0], 0.0f);
    EXPECT_NEAR(second.sumOfSquares[1], 0.25f, 1e-5);  // the short way, not 1.9 * 5
    // The total runs over both types, here 0 + 0.25.
    EXPECT_NEAR(second.total, 0.25, 1e-5);
}

TEST(CentreMoves, ATypeWithoutMoleculesHasNoMove)
{
    // A count of zero must give 0 and not the NaN of 0 / 0, in single and in double precision
    // alike.
    EXPECT_EQ(RootMeanSquare(0.0f, 0), 0.0f);
    EXPECT_EQ(RootMeanSquare(0.0, 0), 0.0);
    // Two molecules share the sum: sqrt(0.5 / 2) = 0.5.
    EXPECT_FLOAT_EQ(RootMeanSquare(0.5f, 2), 0.5f);
    // The records agree in type index 0, with two molecules each, and differ in index 1, with one
    // against two. The last check swaps the arguments, since the answer must not depend on their
    // order.
    const Configuration a = Record({2, 1}, kStart), b = Record({2, 2}, kStart);
    EXPECT_TRUE(TypeMatches(a, b, 0));
    EXPECT_FALSE(TypeMatches(a, b, 1));
    EXPECT_FALSE(TypeMatches(b, a, 1));
}

// Writes the answers to a file and passes the program its name without the extension. The program
// runs inside dir, so the file names in the answers are found there.
ProgramRun RunAtomShift(const TempDirectory& dir, const std::string& answers)
{
    dir.Write("answers.par", answers);
    return RunBuiltProgram("AtomShift", {"answers"}, "", dir.path());
}

// The value after `text` on a line of the report.
double ValueAfter(const std::string& line, const std::string& text)
{
    const auto at = line.find(text);
    if (at == std::string::npos) {
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // by hand and -1 is returned, which no root-mean-square move can equal.
        ADD_FAILURE() << "'" << text << "' not in '" << line << "'";
        return -1;
    }
    // Reading stops at the end of the number, so a unit that follows it does no harm.
    std::istringstream in(line.substr(at + text.size()));
    double v = -1;
    in >> v;
    return v;
}

// Checks one block of the report: a heading naming the later configuration, a line for each type
// and an overall line. Two types make four lines, so successive blocks start at 0, 4 and 8.
void ExpectPair(const std::vector<std::string>& lines, std::size_t at, const std::string& processing,
                const std::vector<double>& perType, double overall)
{
    // Guards the indexing below; a short report fails here instead of being read past its end.
    ASSERT_GE(lines.size(), at + perType.size() + 2);
    EXPECT_EQ(lines[at], " Processing " + processing);
    for (std::size_t t = 0; t < perType.size(); ++t) {
        const std::string& line = lines[at + 1 + t];
        EXPECT_NE(line.find("RMS move of type"), std::string::npos) << line;
        // Types are numbered from 1 in the report but from 0 in perType.
        EXPECT_EQ(ValueAfter(line, "RMS move of type"), static_cast<double>(t + 1)) << line;
        EXPECT_NEAR(ValueAfter(line, ":"), perType[t], 1e-5) << line;
        EXPECT_NE(line.find(" Angstroms"), std::string::npos) << line;
    }
    const std::string& last = lines[at + 1 + perType.size()];
    EXPECT_NEAR(ValueAfter(last, "Overall RMS move :"), overall, 1e-5) << last;
}

// The answers give the report name, the number of sets and then, for each set, a count and its
// names. A count of 2 is followed by two file names, while the other counts used here take one
// stem that is numbered run.cfg1, run.cfg2 and so on. The text after the exclamation mark is not
// part of the name b.
TEST(AtomShiftProgram, ReportsTheMovesBetweenSuccessiveConfigurations)
{
    TempDirectory dir;
    WriteAtoms(dir, "run.cfg1", {2, 1}, kStart);
    WriteAtoms(dir, "run.cfg2", {2, 1}, kSecond);
    WriteAtoms(dir, "run.cfg3", {2, 1}, kThird);
    WriteAtoms(dir, "a.cfg", {2, 1}, kStart);
    WriteAtoms(dir, "b.cfg", {2, 1}, kStart);
    // Set 1: the series of three. Set 2: two named files (identical). Set 3: a series of one.
    const ProgramRun run = RunAtomShift(dir, "moves\n3\n3\nrun\n2\na\nb ! same\n1\nrun\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n\n CALCULATES AVERAGE RMS MOVE\n\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Processing run.cfg2\n"), std::string::npos);
    EXPECT_NE(run.output.find(" Processing run.cfg3\n"), std::string::npos);
    const auto lines = SplitLines(dir.Read("moves.avm"));
    // Three pairs of four lines: two from the series of three and one from the named files. The
    // series of one has no pair and adds nothing.
    ASSERT_EQ(lines.size(), 12u) << dir.Read("moves.avm");
    // Pair 1-2: 0.5 A for one of two molecules of type 1: sqrt(0.25 / 2); overall sqrt(0.25 / 3).
    ExpectPair(lines, 0, "run.cfg2", {std::sqrt(0.125), 0.0}, std::sqrt(0.25 / 3));
    // Pair 2-3: 0.5 A for the molecule of type 2, the short way across the face.
    ExpectPair(lines, 4, "run.cfg3", {0.0, 0.5}, std::sqrt(0.25 / 3));
    // Identical files still get their block, with zero moves.
    ExpectPair(lines, 8, "b.cfg", {0.0, 0.0}, 0.0);
}

TEST(AtomShiftProgram, ASeriesEndsAtAMissingMember)
{
    TempDirectory dir;
    WriteAtoms(dir, "run.cfg1", {2, 1}, kStart);
    WriteAtoms(dir, "run.cfg2", {2, 1}, kSecond);
    // Five members are asked for but two exist, so the run ends normally with the single pair it
    // could form.
    const ProgramRun run = RunAtomShift(dir, "moves\n1\n5\nrun\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("moves.avm"));
    ASSERT_EQ(lines.size(), 4u);
    ExpectPair(lines, 0, "run.cfg2", {std::sqrt(0.125), 0.0}, std::sqrt(0.25 / 3));
}

// A later member that cannot be opened ends its set with a note naming it; the next set goes on.
struct SetEnd {
    const char* name;
    const char* answers;
    const char* note;
    // Counts what the whole run leaves in the report, including sets that follow the one cut
    // short.
    std::size_t lines;  // of the report
};

// Lets googletest show the case by name in its messages instead of dumping the bytes of the
// struct.
void PrintTo(const SetEnd& c, std::ostream* os) { *os << c.name; }

class AtomShiftSetEnds : public testing::TestWithParam<SetEnd> {};

TEST_P(AtomShiftSetEnds, NameTheMemberTheyCannotOpen)
{
    const SetEnd& c = GetParam();
    TempDirectory dir;
    WriteAtoms(dir, "run.cfg1", {2, 1}, kStart);
    WriteAtoms(dir, "run.cfg2", {2, 1}, kSecond);
    WriteAtoms(dir, "a.cfg", {2, 1}, kStart);
    WriteAtoms(dir, "b.cfg", {2, 1}, kSecond);
    const ProgramRun run = RunAtomShift(dir, c.answers);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, c.note), 1) << run.output;
    EXPECT_EQ(SplitLines(dir.Read("moves.avm")).size(), c.lines) << dir.Read("moves.avm");
}

// Both cases end with four lines, for different reasons. In the first, the broken set has no pair
// and the block comes from the second set; in the second, the pair of run.cfg1 and run.cfg2 was
// finished before run.cfg3 was missed.
const SetEnd kSetEnds[] = {
    {"second_named_file_missing", "moves\n2\n2\na\nnothere\n2\na\nb\n",
     " Cannot open configuration file nothere.cfg (No such file or directory): the set ends here\n", 4},
    {"series_member_missing", "moves\n1\n5\nrun\n",
     " Cannot open configuration file run.cfg3 (No such file or directory): the set ends here\n", 4},
};

// The case names become part of the test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Members, AtomShiftSetEnds, testing::ValuesIn(kSetEnds),
                         [](const testing::TestParamInfo<SetEnd>& info) { return std::string(info.param.name); });

// A set that stops the run leaves the report with the sets finished before it, and the screen
// says once what it holds.
struct KeptSets {
    const char* name;
    const char* answers;
    const char* message;
    const char* held;
};

void PrintTo(const KeptSets& c, std::ostream* os) { *os << c.name; }

class AtomShiftStops : public testing::TestWithParam<KeptSets> {};

TEST_P(AtomShiftStops, KeepTheFinishedSets)
{
    const KeptSets& c = GetParam();
    TempDirectory dir;
    WriteAtoms(dir, "a.cfg", {2, 1}, kStart);
    WriteAtoms(dir, "b.cfg", {2, 1}, kSecond);
    WriteAtoms(dir, "more.cfg", {2, 2}, {0, 0, 0, 0.1f, 0, 0, 0.2f, 0, 0, 0.3f, 0, 0});
    dir.Write("moves.avm", "previous report\n");
    const ProgramRun run = RunAtomShift(dir, c.answers);
    // The stop shows in the exit status, although the report keeps its finished part.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    const auto lines = SplitLines(dir.Read("moves.avm"));
    ExpectPair(lines, 0, "b.cfg", {std::sqrt(0.125), 0.0}, std::sqrt(0.25 / 3));
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(Occurrences(run.output, std::string(" moves.avm keeps ") + c.held + "\n"), 1) << run.output;
}

// A set whose first file is missing stops the run, unlike a missing later member, which only ends
// its set. The second case announces three sets but gives answers for two, because the run stops
// in the second.
const KeptSets kKeptSets[] = {
    {"second_set_differs", "moves\n2\n2\na\nb\n2\na\nmore\n", " Configurations differ\n",
     "the results of 1 of the 2 sets"},
    {"second_set_missing", "moves\n3\n2\na\nb\n2\nnothere\n", " Error reading configurations: no file nothere.cfg\n",
     "the results of 1 of the 3 sets"},
};

INSTANTIATE_TEST_SUITE_P(Sets, AtomShiftStops, testing::ValuesIn(kKeptSets),
                         [](const testing::TestParamInfo<KeptSets>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    const char* answers;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class AtomShiftRefuses : public testing::TestWithParam<Refusal> {};

// Each case fails before any set is finished, so besides the message and exit status 1 there must
// be no report file at all.
TEST_P(AtomShiftRefuses, WithAMessageAndNoReport)
{
    const Refusal& f = GetParam();
    TempDirectory dir;
    WriteAtoms(dir, "a.cfg", {2, 1}, kStart);
    WriteAtoms(dir, "more.cfg", {2, 2}, {0, 0, 0, 0.1f, 0, 0, 0.2f, 0, 0, 0.3f, 0, 0});
    // This file has the same three positions as a.cfg but splits them 1 and 2 between the types,
    // so only the comparison type by type can tell them apart.
    WriteAtoms(dir, "other.cfg", {1, 2}, kStart);
    // Differs from a.cfg in the truncated flag alone; counts and positions are the same.
    WriteAtoms(dir, "cut.cfg", {2, 1}, kStart, true);
    const ProgramRun run = RunAtomShift(dir, f.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
    EXPECT_FALSE(dir.Exists("moves.avm"));
}

// The messages are matched as fragments, so some stop before the end of the printed line. The
// missing-file cases also fix the name that is reported: nothere.cfg for a named file,
// nothere.cfg1 for the first of a series. In the last case nothing but a blank stands before the
// exclamation mark, which counts as no name.
const Refusal kRefusals[] = {
    {"more_molecules", "moves\n1\n2\na\nmore\n", " Configurations differ\n"},
    {"other_types", "moves\n1\n2\na\nother\n", " Configurations differ\n"},
    {"truncated_box", "moves\n1\n2\na\ncut\n", " Configurations differ\n"},
    {"missing_first", "moves\n1\n2\nnothere\n", " Error reading configurations: no file nothere.cfg\n"},
    {"missing_first_of_a_series", "moves\n1\n3\nnothere\n", " Error reading configurations: no file nothere.cfg1\n"},
    {"no_configurations", "moves\n1\n0\nrun\n", " The number of configurations must be at least 1 (it was 0)"},
    {"no_sets", "moves\n0\n", " The number of sets must be at least 1"},
    {"blank_report_name", " ! none\n", " No output file name was given"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, AtomShiftRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
