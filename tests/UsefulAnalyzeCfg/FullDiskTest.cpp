// PairStats run on the shipped example with its plot file a link to /dev/full: the run ends
// with "Error writing file NAME" and status 1; a normal run leaves exactly the plot file
// beside its inputs, with no temporary left.
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kInputs{"nacl.cfg1", "nacl.cfg2", "nacl.cfg3", "pairstats.par"};

ProgramRun RunExample(const TempDirectory& dir)
{
    const fs::path examples = fs::path(HVZP_SOURCE_DIR) / "Examples";
    for (const auto& name : kInputs) fs::copy_file(examples / name, dir / name);
    return RunBuiltProgram("PairStats", {"pairstats"}, "", dir.path(),
                           {{"NXSECTION", std::string(HVZP_SOURCE_DIR) + "/Tables/nxsection.dat"}});
}

TEST(PairStatsOutput, APlotFileThatCannotBeStoredEndsTheRunWithItsMessage)
{
    TempDirectory dir;
    fs::create_symlink("/dev/full", dir / "nacl_pairs.grs");
    const ProgramRun run = RunExample(dir);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string ending = " Error writing file nacl_pairs.grs\n Press ENTER to exit\n";
    ASSERT_GE(run.output.size(), ending.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending) << run.output;
    EXPECT_TRUE(fs::is_symlink(dir / "nacl_pairs.grs"));
    std::set<std::string> expected = kInputs;
    expected.insert("nacl_pairs.grs");
    EXPECT_EQ(DirectoryEntries(dir.path()), expected);
}

TEST(PairStatsOutput, ANormalRunLeavesExactlyThePlotFile)
{
    TempDirectory dir;
    dir.Write("nacl_pairs.grs", "previous plot file\n");
    const ProgramRun run = RunExample(dir);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> expected = kInputs;
    expected.insert("nacl_pairs.grs");
    EXPECT_EQ(DirectoryEntries(dir.path()), expected);
    const auto lines = SplitLines(dir.Read("nacl_pairs.grs"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], " TITLE");
    EXPECT_EQ(lines[2], " r, g(r)");
}

}  // namespace
