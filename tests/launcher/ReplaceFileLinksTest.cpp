// The launcher's settings files replaced in one step: a new name, a file, a link to a file (the
// link stays, its file takes the text), a link to a FIFO (written in place, like a device: it is
// never renamed over, and one without a reader is reported). A FIFO of the test's own folder
// stands for a device, so that a fault could never replace one of the system's.
#include "launcher/LogicalNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct ReplaceCase {
    const char* name;
    const char* existing;  // "": none, "file", or the target of a link ("target.ini", "fifo" are made)
    bool fails;
    std::vector<std::string> names;  // the directory afterwards
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceFileLinks : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFileLinks, KeepsLinksAndDevices)
{
    const ReplaceCase& c = GetParam();
    TempDirectory dir;
    const std::string existing = c.existing;
    if (existing == "file") dir.Write("Switchboard.ini", "old\n");
    if (existing == "target.ini") dir.Write("target.ini", "old\n");
    if (existing == "fifo") {
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    }
    if (!existing.empty() && existing != "file") fs::create_symlink(existing, dir / "Switchboard.ini");

    const std::string error = launcher::ReplaceFile((dir / "Switchboard.ini").string(), "/work/dir/\n");

    EXPECT_EQ(!error.empty(), c.fails) << error;
    EXPECT_EQ(dir.Names(), c.names);
    if (existing.empty() || existing == "file") {
        EXPECT_EQ(dir.Read("Switchboard.ini"), "/work/dir/\n");
    }
    if (existing == "target.ini") {
        EXPECT_EQ(dir.Read("target.ini"), "/work/dir/\n");
    }
    if (existing != "file" && !existing.empty()) {
        EXPECT_TRUE(fs::is_symlink(dir / "Switchboard.ini"));
    }
    if (existing == "fifo") {
        EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    }
}

const ReplaceCase kReplaceCases[] = {
    {"NewName", "", false, {"Switchboard.ini"}},
    {"File", "file", false, {"Switchboard.ini"}},
    {"LinkToAFile", "target.ini", false, {"Switchboard.ini", "target.ini"}},
    {"LinkToAFifoWithoutReader", "fifo", true, {"Switchboard.ini", "fifo"}},
};
INSTANTIATE_TEST_SUITE_P(Settings, ReplaceFileLinks, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
