// The series and sets frame: member names, where a series ends, what stops it, the hooks and
// the count of members read.
#include "config/ConfigurationSeries.h"

#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Writes small member files into a temporary directory, reads them back as a series and checks how
// many members were read, which hooks ran and how the run stopped. WriteMember makes the files;
// ReadAtomicSeries runs ReadSeries under CaptureStop and gathers the results in a SeriesRun, which
// the atomic tests compare with the members they wrote. The stop cases share one folder layout and
// pick their base name from the start of the case name. The spin tests build two series themselves
// and pass them together, so that one member index covers both files. The last two tests check
// index arithmetic without files.
struct ExtensionCase {
    const char* name;
    int count, index;
    const char* kind;
    const char* extension;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class SeriesExtensions : public testing::TestWithParam<ExtensionCase> {};

TEST_P(SeriesExtensions, NumberWithoutBlanksOrZeros)
{
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(SeriesExtension(c.count, c.index, c.kind), c.extension);
}

// The count decides whether a number is added: member 1 of 1 gives .cfg, but member 1 of 2 gives
// .cfg1. The number is not padded to the width of the count, so member 9 of 12 is .cfg9.
const ExtensionCase kExtensions[] = {
    {"single", 1, 1, "cfg", ".cfg"},       {"first_of_two", 2, 1, "cfg", ".cfg1"},
    {"ninth", 12, 9, "cfg", ".cfg9"},      {"tenth", 12, 10, "cfg", ".cfg10"},
    {"last", 99, 99, "cfg", ".cfg99"},     {"spin_single", 1, 1, "scfg", ".scfg"},
    {"spin_third", 3, 3, "scfg", ".scfg3"},
};

INSTANTIATE_TEST_SUITE_P(Members, SeriesExtensions, testing::ValuesIn(kExtensions),
                         [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

// An atomic configuration whose first type has `marker` atoms (so members can be told apart).
void WriteMember(const TempDirectory& dir, const std::string& name, int firstType, int secondType = 2)
{
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 5.0f;
    const int atoms = firstType + secondType;
    std::vector<float> rows(3 * static_cast<std::size_t>(atoms), 0.0f);
    // Only the x of each row moves with the atom: five atoms stand at -0.9, -0.85, -0.8, -0.75 and
    // -0.7.
    for (int i = 0; i < atoms; ++i) rows[3 * i] = -0.9f + 0.05f * i;
    const int unit = FreeUnit();
    // ASSERT_EQ returns from this function alone, which is why it must be void; the calling test
    // goes on with the failure recorded.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    // The title carries the file name, so the spin test can tell which file filled which half of
    // its member.
    WriteAtomicConfiguration("member " + name, 0, 0, 0, 0, false, box, atoms, 2, std::vector<int>{firstType, secondType},
                             rows, unit);
    CloseUnit(unit);
}

struct SeriesRun {
    StopResult stop;
    int read = 0;
    int firstCalls = 0;
    std::vector<int> atomsSeen;  // per member, in order
};

SeriesRun ReadAtomicSeries(const TempDirectory& dir, const std::string& base, int count, bool announce = false)
{
    SeriesRun run;
    ConfigurationSeries series;
    series.base = (dir / base).string();
    series.count = count;
    AtomicConfiguration member;
    SeriesSteps<AtomicConfiguration> steps;
    steps.read = AtomicReader(100, 4);
    steps.composition = AtomicComposition;
    steps.first = [&](AtomicConfiguration&) { ++run.firstCalls; };
    steps.each = [&](AtomicConfiguration& c) { run.atomsSeen.push_back(c.atomCount); };
    steps.announce = announce;
    // The assignment happens only when ReadSeries returns, so run.read keeps its 0 if the program
    // ends inside it. The pointer and the count 1 pass the single series as a list.
    run.stop = CaptureStop(dir, [&] { run.read = ReadSeries<AtomicConfiguration>({&series, 1}, member, steps); });
    return run;
}

TEST(ReadSeries, ReadsEveryMemberAndCallsTheFirstHookOnce)
{
    TempDirectory dir;
    for (int k = 1; k <= 3; ++k) WriteMember(dir, "run.cfg" + std::to_string(k), 3);
    const SeriesRun run = ReadAtomicSeries(dir, "run", 3);
    EXPECT_FALSE(run.stop.stopped) << run.stop.output;
    EXPECT_EQ(run.read, 3);
    EXPECT_EQ(run.firstCalls, 1);
    EXPECT_EQ(run.atomsSeen, (std::vector<int>{5, 5, 5}));
}

TEST(ReadSeries, AMissingLaterMemberEndsTheSeries)
{
    TempDirectory dir;
    WriteMember(dir, "run.cfg1", 3);
    WriteMember(dir, "run.cfg2", 3);
    WriteMember(dir, "run.cfg4", 3);  // never reached: the third is missing
    // Five members are asked for but run.cfg3 does not exist: the series ends after two without a
    // stop, and run.cfg4 is not searched for past the gap.
    const SeriesRun run = ReadAtomicSeries(dir, "run", 5);
    EXPECT_FALSE(run.stop.stopped) << run.stop.output;
    EXPECT_EQ(run.read, 2);
    EXPECT_EQ(run.atomsSeen.size(), 2u);
}

TEST(ReadSeries, ProcessingLineNamesEachMember)
{
    TempDirectory dir;
    WriteMember(dir, "run.cfg1", 3);
    WriteMember(dir, "run.cfg2", 3);
    const SeriesRun run = ReadAtomicSeries(dir, "run", 2, true);
    const std::string base = (dir / "run").string();
    // The whole output is compared, so a series that goes well may print nothing beyond these
    // lines.
    EXPECT_EQ(run.stop.output, " Processing " + base + ".cfg1\n Processing " + base + ".cfg2\n");
}

struct StopCase {
    const char* name;
    int count;
    const char* message;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SeriesStops : public testing::TestWithParam<StopCase> {};

// The members: run.cfg1 fine, run.cfg2 another composition, run.cfg3 a folder; lone.cfg a
// folder; none of the name "missing".
TEST_P(SeriesStops, WithTheirMessage)
{
    const StopCase& c = GetParam();
    TempDirectory dir;
    WriteMember(dir, "run.cfg1", 3);
    WriteMember(dir, "run.cfg2", 4);
    // A folder under a member's name exists but cannot be opened as a file, which sets it apart
    // from a missing member: it must stop the run, not end the series.
    std::filesystem::create_directory(dir / "run.cfg3");
    std::filesystem::create_directory(dir / "lone.cfg");
    std::filesystem::create_directory(dir / "twice.cfg1");
    WriteMember(dir, "same.cfg1", 3);
    std::filesystem::create_directory(dir / "same.cfg2");
    const std::string name = c.name;
    // A case name with none of these prefixes falls through to "run", as other_composition does.
    // The two folder cases need their longer prefixes because they use different bases.
    const std::string base = name.starts_with("missing") ? "missing"
                             : name.starts_with("lone")  ? "lone"
                             : name.starts_with("folder_first") ? "twice"
                             : name.starts_with("folder_later") ? "same"
                                                                : "run";
    const SeriesRun run = ReadAtomicSeries(dir, base, c.count);
    EXPECT_TRUE(run.stop.stopped) << c.name;
    EXPECT_EQ(run.stop.status, 1);
    EXPECT_NE(run.stop.output.find(c.message), std::string::npos) << c.name << ": " << run.stop.output;
}

const StopCase kStops[] = {
    {"missing_first_of_several", 3, " Error reading configurations: no file "},
    {"missing_single", 1, " Error reading configurations: no file "},
    {"lone_folder", 1, "cannot open " },
    {"folder_first_of_several", 2, "twice.cfg1"},
    {"folder_later_member", 3, "same.cfg2"},
    {"other_composition", 2, "run.cfg2 has other atom types or counts than the first of the series"},
};

INSTANTIATE_TEST_SUITE_P(Series, SeriesStops, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(ReadSeries, SpinFilesAreReadBesideTheAtoms)
{
    TempDirectory dir;
    for (int k = 1; k <= 2; ++k) {
        WriteMember(dir, "atoms.cfg" + std::to_string(k), 3);
        WriteMember(dir, "spins.scfg" + std::to_string(k), 3);
    }
    ConfigurationSeries atoms;
    atoms.base = (dir / "atoms").string();
    atoms.count = 2;
    // The copy takes over the count, so both series ask for the same number of members; only base
    // and kind differ.
    ConfigurationSeries spins = atoms;
    spins.base = (dir / "spins").string();
    spins.kind = "scfg";
    ConfigurationSeries both[] = {spins, atoms};
    SpinMember member;
    SeriesSteps<SpinMember> steps;
    steps.read = SpinReader(100, 4);
    steps.composition = SpinComposition;
    std::vector<std::string> titles;
    // "member spins.scfg" has 17 characters and "member atoms.cfg" 16, so the cuts drop the member
    // number and both members give the same text.
    steps.each = [&](SpinMember& m) { titles.push_back(m.spins.title.substr(0, 17) + "|" + m.atoms.title.substr(0, 16)); };
    steps.announce = true;
    int read = 0;
    const StopResult stop = CaptureStop(dir, [&] { read = ReadSeries<SpinMember>(both, member, steps); });
    EXPECT_FALSE(stop.stopped) << stop.output;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(titles, (std::vector<std::string>{"member spins.scfg|member atoms.cfg", "member spins.scfg|member atoms.cfg"}));
    EXPECT_NE(stop.output.find("spins.scfg2"), std::string::npos) << stop.output;
}

TEST(ReadSeries, AMissingSpinFileEndsTheSeriesOfBoth)
{
    TempDirectory dir;
    for (int k = 1; k <= 3; ++k) WriteMember(dir, "atoms.cfg" + std::to_string(k), 3);
    WriteMember(dir, "spins.scfg1", 3);
    ConfigurationSeries atoms;
    atoms.base = (dir / "atoms").string();
    atoms.count = 3;
    ConfigurationSeries spins = atoms;
    spins.base = (dir / "spins").string();
    spins.kind = "scfg";
    ConfigurationSeries both[] = {spins, atoms};
    SpinMember member;
    SeriesSteps<SpinMember> steps;
    // Only the read step is set here; the series must work with the hooks and the composition left
    // out.
    steps.read = SpinReader(100, 4);
    int read = 0;
    const StopResult stop = CaptureStop(dir, [&] { read = ReadSeries<SpinMember>(both, member, steps); });
    EXPECT_FALSE(stop.stopped) << stop.output;
    EXPECT_EQ(read, 1);
    // The count is also kept in the series itself: atoms.cfg2 exists, yet it does not count
    // because spins.scfg2 is missing.
    EXPECT_EQ(both[1].read, 1);
}

TEST(TypeEnds, CumulativeCountsAndTheTypeOfEachAtom)
{
    const std::vector<int> counts{2, 0, 3};
    const std::vector<int> ends = TypeEnds(counts);
    EXPECT_EQ(ends, (std::vector<int>{2, 2, 5}));
    // The empty second type receives no atom.
    const int expected[] = {0, 0, 2, 2, 2};
    // Atoms and types are numbered from 0. Atom 2 is not below the ends 2 and 2, so it falls to
    // type 2, whose end is 5.
    for (int atom = 0; atom < 5; ++atom) EXPECT_EQ(TypeOfAtom(atom, ends), expected[atom]) << atom;
}

TEST(PartialIndex, OrderOfThePartials)
{
    // The pairs number n(n + 1)/2: 3 * 4 / 2 = 6 and 20 * 21 / 2 = 210.
    EXPECT_EQ(PartialCount(3), 6);
    EXPECT_EQ(PartialCount(20), 210);
    const int expected[3][3] = {{1, 2, 3}, {0, 4, 5}, {0, 0, 6}};
    // Starting b at a leaves the zeros of the table uncompared. Types count from 1 and the index
    // runs along each row: (1,3) is 3, (2,2) is 4 and (3,3) is 6.
    for (int a = 1; a <= 3; ++a)
        for (int b = a; b <= 3; ++b) EXPECT_EQ(PartialIndex(a, b, 3), expected[a - 1][b - 1]);
}

}  // namespace
