// The staged outputs of the reduction programs (a gathered set, the smoothing runs) meet a name
// that is a link: the link stays and the file it leads to takes the output; behind a link to a
// device the output is written in place and nothing is renamed over the device or removed.
#include "reduction/GatherDialogue.h"
#include "reduction/SmoothingRuns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

enum class Name { New, Regular, LinkToRegular, LinkToDevice };

struct LinkCase {
    const char* name;
    Name kind;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// Adds the output "out.dat" to one kind of staging, writes "new\n" through the name given back
// and commits.
using Stage = std::function<void(const std::string& finalName, const std::function<void(const std::string&)>& write)>;

void StagedRun(const std::string& finalName, const std::function<void(const std::string&)>& write)
{
    StagedOutputs outputs;
    write(outputs.Add(finalName));
    outputs.Commit();
}

void GatheredSet(const std::string& finalName, const std::function<void(const std::string&)>& write)
{
    SetOutputs outputs;
    write(outputs.Add(finalName));
    outputs.Commit();
}

class OutputLinks : public ::testing::TestWithParam<LinkCase> {
protected:
    void Check(const Stage& stage)
    {
        TempDirectory dir;
        const fs::path out = dir / "out.dat";
        switch (GetParam().kind) {
        case Name::New: break;
        case Name::Regular: dir.Write("out.dat", "old\n"); break;
        case Name::LinkToRegular:
            dir.Write("target.dat", "old\n");
            fs::create_symlink("target.dat", out);
            break;
        case Name::LinkToDevice: fs::create_symlink("/dev/null", out); break;
        }
        stage(out.string(), [](const std::string& path) { std::ofstream(path, std::ios::binary) << "new\n"; });

        switch (GetParam().kind) {
        case Name::New:
        case Name::Regular:
            EXPECT_FALSE(fs::is_symlink(out));
            EXPECT_EQ(dir.Read("out.dat"), "new\n");
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.dat"});
            break;
        case Name::LinkToRegular:
            EXPECT_TRUE(fs::is_symlink(out)) << "the link was replaced";
            EXPECT_EQ(dir.Read("target.dat"), "new\n");
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.dat", "target.dat"}));
            break;
        case Name::LinkToDevice:
            EXPECT_TRUE(fs::is_symlink(out)) << "the link was replaced";
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.dat"});
            break;
        }
    }
};

TEST_P(OutputLinks, SmoothingRunsWriteThroughTheLink) { Check(StagedRun); }
TEST_P(OutputLinks, GatheredSetsWriteThroughTheLink) { Check(GatheredSet); }

const LinkCase kLinkCases[] = {
    {"NewName", Name::New},
    {"RegularFile", Name::Regular},
    {"LinkToARegularFile", Name::LinkToRegular},
    {"LinkToADevice", Name::LinkToDevice},
};
INSTANTIATE_TEST_SUITE_P(Outputs, OutputLinks, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
