// Staged outputs as the reduction programs use them: closed one by one or held in an
// OutputGroup until the work is done. An output meets a name that is a link (the link stays and
// the file it leads to takes the output; behind a link to a device the output is written in
// place), two writers of one name both end well, and a group put in place, given up or ended by
// a stop leaves either all of its outputs or the previous files, never a temporary.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class InAFolder : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override
    {
        DiscardOpenOutputs();
        fs::current_path(previous_);
    }
    TempDirectory dir_;
    fs::path previous_;
};

// Writes `text` to a new output of that name on `unit`.
void OpenWithText(int unit, const std::string& name, const std::string& text)
{
    ASSERT_EQ(OpenWrite(unit, name, ""), 0) << name;
    WriteLine(unit, text);
}

// ---- names that are links

enum class Name { New, Regular, LinkToRegular, LinkToDevice };

struct LinkCase {
    const char* name;
    Name kind;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// Writes "new\n" to "out.dat" in one way and puts it in place.
using Write = std::function<void()>;

void TextOutputClosed()
{
    OpenWithText(20, "out.dat", "new");
    CloseUnit(20);
}

void DirectOutputClosed()
{
    ASSERT_EQ(OpenDirectNew(20, "out.dat"), 0);
    // One record of 512 bytes: "new\n" and zeros, cut back to "new\n" for the comparison below.
    const std::string record = "new\n";
    ASSERT_EQ(WriteDirect(20, 1, record.data(), record.size()), 0);
    CloseUnit(20);
}

void TextOutputHeldInAGroup()
{
    OutputGroup group;
    OpenWithText(20, "out.dat", "new");
    CloseUnit(20);
    group.Commit();
}

class OutputLinks : public InAFolder, public testing::WithParamInterface<LinkCase> {
protected:
    void Check(const Write& write)
    {
        const fs::path out = dir_ / "out.dat";
        switch (GetParam().kind) {
        case Name::New: break;
        case Name::Regular: dir_.Write("out.dat", "old\n"); break;
        case Name::LinkToRegular:
            dir_.Write("target.dat", "old\n");
            fs::create_symlink("target.dat", out);
            break;
        case Name::LinkToDevice: fs::create_symlink("/dev/null", out); break;
        }
        write();
        const auto written = [&](const std::string& name) { return dir_.Read(name).substr(0, 4); };
        switch (GetParam().kind) {
        case Name::New:
        case Name::Regular:
            EXPECT_FALSE(fs::is_symlink(out));
            EXPECT_EQ(written("out.dat"), "new\n");
            EXPECT_EQ(dir_.Names(), std::vector<std::string>{"out.dat"});
            break;
        case Name::LinkToRegular:
            EXPECT_TRUE(fs::is_symlink(out)) << "the link was replaced";
            EXPECT_EQ(written("target.dat"), "new\n");
            EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"out.dat", "target.dat"}));
            break;
        case Name::LinkToDevice:
            EXPECT_TRUE(fs::is_symlink(out)) << "the link was replaced";
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
            EXPECT_EQ(dir_.Names(), std::vector<std::string>{"out.dat"});
            break;
        }
    }
};

TEST_P(OutputLinks, TextOutputsWriteThroughTheLink) { Check(TextOutputClosed); }
TEST_P(OutputLinks, DirectAccessOutputsWriteThroughTheLink) { Check(DirectOutputClosed); }
TEST_P(OutputLinks, OutputsHeldInAGroupWriteThroughTheLink) { Check(TextOutputHeldInAGroup); }

const LinkCase kLinkCases[] = {
    {"NewName", Name::New},
    {"RegularFile", Name::Regular},
    {"LinkToARegularFile", Name::LinkToRegular},
    {"LinkToADevice", Name::LinkToDevice},
};
INSTANTIATE_TEST_SUITE_P(Outputs, OutputLinks, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- two writers of one name (two runs at once): each has its own temporary, both closes
// succeed and the output closed last is in place

struct TwoWritersCase {
    const char* name;
    bool firstClosesFirst;
    const char* expected;
};
void PrintTo(const TwoWritersCase& c, std::ostream* os) { *os << c.name; }

class TwoWriters : public InAFolder, public testing::WithParamInterface<TwoWritersCase> {};

TEST_P(TwoWriters, BothEndWellAndTheLastClosedIsInPlace)
{
    dir_.Write("out.LOG", "previous\n");
    OpenWithText(20, "out.LOG", "first");
    OpenWithText(21, "out.LOG", "second");
    EXPECT_EQ(dir_.Read("out.LOG"), "previous\n");
    const bool firstCloses = GetParam().firstClosesFirst;
    EXPECT_TRUE(CloseUnit(firstCloses ? 20 : 21));
    EXPECT_TRUE(CloseUnit(firstCloses ? 21 : 20));
    EXPECT_EQ(dir_.Read("out.LOG"), GetParam().expected);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"out.LOG"});
}

INSTANTIATE_TEST_SUITE_P(Outputs, TwoWriters,
                         testing::Values(TwoWritersCase{"FirstOpenedClosesFirst", true, "second\n"},
                                         TwoWritersCase{"FirstOpenedClosesLast", false, "first\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- how a group ends

enum class End { Commit, Discard, LeftWithoutCommit, Stop, CommitKeepingReplaced };

struct GroupCase {
    const char* name;
    End end;
    std::vector<std::string> names;  // in the folder afterwards
    const char* log;                 // out.LOG afterwards
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupEnds : public InAFolder, public testing::WithParamInterface<GroupCase> {};

// A data set of a log (closed), an angle table (closed) and spectra (still open at the end),
// replacing a log of a previous run.
TEST_P(GroupEnds, PutAllOutputsInPlaceOrNone)
{
    dir_.Write("out.LOG", "previous\n");
    const End end = GetParam().end;
    const StopResult stop = CaptureStop(dir_, [&] {
        OutputGroup group(end == End::CommitKeepingReplaced);
        OpenWithText(20, "out.LOG", "log");
        CloseUnit(20);
        OpenWithText(20, "out.ANG", "angles");
        OpenWithText(21, "out.pre", "spectra");
        CloseUnit(20);
        // Nothing takes its name before the whole set is written.
        EXPECT_EQ(dir_.Read("out.LOG"), "previous\n");
        EXPECT_FALSE(dir_.Exists("out.ANG"));
        switch (end) {
        case End::Commit:
        case End::CommitKeepingReplaced:
            CloseUnit(21);
            group.Commit();
            break;
        case End::Discard: group.Discard(); break;
        case End::LeftWithoutCommit: CloseUnit(21); break;
        case End::Stop: ErrorStop("stopped while writing the set");
        }
    });
    EXPECT_EQ(stop.stopped, end == End::Stop) << stop.output;
    EXPECT_FALSE(IsUnitOpen(20));
    EXPECT_FALSE(IsUnitOpen(21));
    std::vector<std::string> names = GetParam().names;
    names.insert(names.begin(), ".screen");
    EXPECT_EQ(dir_.Names(), names);
    EXPECT_EQ(dir_.Read("out.LOG"), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, GroupEnds,
    testing::Values(GroupCase{"Commit", End::Commit, {"out.ANG", "out.LOG", "out.pre"}, "log\n"},
                    GroupCase{"CommitKeepingTheReplacedFile", End::CommitKeepingReplaced,
                              {"out.ANG", "out.LOG", "out.LOG~", "out.pre"}, "log\n"},
                    GroupCase{"Discard", End::Discard, {"out.LOG"}, "previous\n"},
                    GroupCase{"LeftWithoutCommit", End::LeftWithoutCommit, {"out.LOG"}, "previous\n"},
                    GroupCase{"StopWhileAnOutputIsOpen", End::Stop, {"out.LOG"}, "previous\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kept copy of a replaced file never takes the name of a file the run has read.
TEST_F(InAFolder, AKeptCopyDoesNotReplaceAnInputOfTheRun)
{
    dir_.Write("van.PRE", "previous\n");
    dir_.Write("van.PRE~", "read by the run\n");
    const StopResult stop = CaptureStop(dir_, [&] {
        ASSERT_EQ(OpenUnit(30, "van.PRE~", OpenMode::ReadOld), 0);
        OutputGroup group(true);
        OpenWithText(20, "van.PRE", "flattened");
        CloseUnit(20);
        group.Commit();
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.output.find("Output file van.PRE~ is an input of this run: it is not replaced"), std::string::npos)
        << stop.output;
    EXPECT_EQ(dir_.Read("van.PRE"), "previous\n");
    EXPECT_EQ(dir_.Read("van.PRE~"), "read by the run\n");
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{".screen", "van.PRE", "van.PRE~"}));
}

TEST_F(InAFolder, AGroupCommittedPassByPassKeepsTheFinishedPasses)
{
    const StopResult stop = CaptureStop(dir_, [&] {
        OutputGroup group;
        OpenWithText(20, "mtb.SUMS", "mtb");
        CloseUnit(20);
        group.Commit();
        OpenWithText(20, "van.SUMS", "van");
        ErrorStop("the vanadium pass stops");
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{".screen", "mtb.SUMS"}));
    EXPECT_EQ(dir_.Read("mtb.SUMS"), "mtb\n");
}

// An output closed outside a group, and one opened before the group began, take their names at
// their close as always.
TEST_F(InAFolder, OnlyOutputsOpenedInTheGroupAreHeld)
{
    OpenWithText(20, "before.txt", "before");
    {
        OutputGroup group;
        CloseUnit(20);
        EXPECT_EQ(dir_.Read("before.txt"), "before\n");
        OpenWithText(21, "held.txt", "held");
        CloseUnit(21);
        EXPECT_FALSE(dir_.Exists("held.txt"));
    }
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"before.txt"});
}

}  // namespace
