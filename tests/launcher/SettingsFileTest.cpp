// The remembered working directory of Switchboard.ini: the first line without the blanks
// around it, whatever follows it, and nothing from a file that is missing, empty or a folder.
#include "launcher/LogicalNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

struct SettingsCase {
    std::string name;
    std::optional<std::string> text;  // none: no file of that name
    std::string expected;
};
class RememberedDirectoryOf : public testing::TestWithParam<SettingsCase> {};
TEST_P(RememberedDirectoryOf, Settings)
{
    TempDirectory directory;
    if (GetParam().text) directory.Write("Switchboard.ini", *GetParam().text);
    EXPECT_EQ(launcher::RememberedDirectory((directory / "Switchboard.ini").string()), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Files, RememberedDirectoryOf,
    testing::Values(SettingsCase{"AsTheLauncherWritesIt", "/work/dir/\n", "/work/dir/"},
                    SettingsCase{"WithoutALineEnd", "/work/dir/", "/work/dir/"},
                    SettingsCase{"BlanksAroundAndAWindowsLineEnd", "   /a b/ c/  \r\nsecond\n", "/a b/ c/"},
                    SettingsCase{"OnlyTheFirstLine", "/first/\n/second/\n", "/first/"},
                    SettingsCase{"EmptyFirstLine", "\n/second/\n", ""},
                    SettingsCase{"EmptyFile", "", ""},
                    SettingsCase{"Missing", std::nullopt, ""}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(RememberedDirectory, AFolderOfThatNameGivesNothing)
{
    TempDirectory directory;
    std::filesystem::create_directory(directory / "Switchboard.ini");
    EXPECT_EQ(launcher::RememberedDirectory((directory / "Switchboard.ini").string()), "");
}

}  // namespace
