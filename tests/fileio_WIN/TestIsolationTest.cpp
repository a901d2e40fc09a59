// What the test support promises every test: none of the suite's logical names from the
// caller's environment, and the working folder and the environment back as they were before
// the next test starts.
#include "../support/TestSupport.h"
#include "fileio_WIN/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string Value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}
}  // namespace

TEST(TestIsolation, NoSuiteLogicalNameIsSetWhenATestStarts)
{
    for (const std::string& name : SuiteLogicalNames()) {
        std::string value;
        bool defined = false;
        GetLogical(name, value, defined);
        EXPECT_FALSE(defined) << name << " = " << value;
        EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
    }
}

TEST(TestIsolation, ClearingTakesTheNamesInAnyLetterCaseAndLeavesTheRest)
{
    ProcessStateGuard guard;
    ::setenv("hvzp_tables", "/tmp/", 1);
    ::setenv("Pgplot_Dev", "/xw", 1);
    ::setenv("LOCDIR", "/tmp/", 1);
    ::setenv("HVZP_TEST_KEPT", "kept", 1);
    ClearSuiteLogicalNames();
    for (const char* name : {"hvzp_tables", "Pgplot_Dev", "LOCDIR"}) EXPECT_EQ(Value(name), "(unset)") << name;
    EXPECT_EQ(Value("HVZP_TEST_KEPT"), "kept");
}

TEST(TestIsolation, TheGuardRestoresAFolderThatWasRemovedAndTheEnvironment)
{
    const fs::path start = fs::current_path();
    ::setenv("HVZP_TEST_CHANGED", "before", 1);
    ::unsetenv("HVZP_TEST_ADDED");
    {
        ProcessStateGuard guard;
        TempDirectory dir;
        fs::create_directory(dir / "gone");
        ASSERT_EQ(::chdir((dir / "gone").c_str()), 0);
        fs::remove(dir / "gone");
        ::setenv("HVZP_TEST_CHANGED", "after", 1);
        ::setenv("HVZP_TEST_ADDED", "added", 1);
        ::unsetenv("HVZP_TEST_CHANGED_TOO");
    }
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_EQ(Value("HVZP_TEST_CHANGED"), "before");
    EXPECT_EQ(Value("HVZP_TEST_ADDED"), "(unset)");
    ::unsetenv("HVZP_TEST_CHANGED");
}

// Two tests in this order: what the first leaves behind, the second does not see.
TEST(TestIsolation, ATestThatLeavesAChangedProcess)
{
    static TempDirectory left;
    ASSERT_EQ(::chdir(left.path().c_str()), 0);
    ::setenv("HVZP_TABLES", left.path().c_str(), 1);
    ::setenv("HVZP_TEST_LEFT", "left", 1);
}

TEST(TestIsolation, TheNextTestStartsWhereTheOneBeforeStarted)
{
    EXPECT_NE(fs::current_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::current_path().filename().string().rfind("hvzp-test-", 0), std::string::npos);
    EXPECT_EQ(Value("HVZP_TABLES"), "(unset)");
    EXPECT_EQ(Value("HVZP_TEST_LEFT"), "(unset)");
}

// The CI run sets every one of the names to a wrong value; a name missing there is untested.
TEST(TestIsolation, TheCiRunGivesEveryNameAWrongValue)
{
    const std::string script = ReadWholeFile(std::string(HVZP_SOURCE_DIR) + "/tests/support/with-wrong-logical-names");
    ASSERT_FALSE(script.empty());
    for (const std::string& name : SuiteLogicalNames())
        EXPECT_TRUE(std::regex_search(script, std::regex("(export |[ \t])" + name + "=")))
            << name << " is not set by with-wrong-logical-names";
}
