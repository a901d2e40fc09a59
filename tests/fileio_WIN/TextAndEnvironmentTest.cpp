/*
 * Checks helpers that trim, blank, pad and change the case of text, then lookups in the process
 * environment, seeds and elapsed time taken from the clock, and the names of files and units.
 * Several helpers write into the caller's string, so the string is compared as well as the result.
 * The environment is shared by the whole process, so the lookup tests put their variables into a
 * known state first and remove them at the end.
 */
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct TrimCase {
    const char* name;
    std::string text;
    int length;
    std::string after;
};

TEST(Text, TrimmedLengthTurnsTrailingTabsIntoBlanks)
{
    const TrimCase cases[] = {
        {"blank", "    ", 0, "    "},
        {"letters_tab_blanks", "ab\t  ", 2, "ab   "},
        {"only_tabs", "\t\t", 0, "  "},
        {"inner_tab_stays", "a\tb", 3, "a\tb"},
        {"tab_blank_tab", "x \t \t", 1, "x    "},
    };
    // Copied by value because TrimmedLength writes blanks into its argument and the table is
    // const.
    for (auto c : cases) {
        EXPECT_EQ(TrimmedLength(c.text), c.length) << c.name;
        EXPECT_EQ(c.text, c.after) << c.name;
    }
}

TEST(Text, StripCommentAndCase)
{
    std::string s = "run.cfg ! the model";
    StripComment(s);
    EXPECT_EQ(std::string(Trimmed(s)), "run.cfg");
    // The comment is blanked, not cut off: all 19 characters remain and only the trimmed length
    // shrinks to 7.
    EXPECT_EQ(s.size(), 19u);
    s = "!all comment";
    StripComment(s);
    EXPECT_EQ(std::string(Trimmed(s)), "");
    s = "plain\t";
    StripComment(s);
    EXPECT_EQ(s, "plain ");
    // The two bytes above 127 must pass through both case changes untouched.
    std::string mixed = "aZ9_\xc5\xe5";
    UpperCase(mixed);
    EXPECT_EQ(mixed, "AZ9_\xc5\xe5");
    LowerCase(mixed);
    EXPECT_EQ(mixed, "az9_\xc5\xe5");
    EXPECT_EQ(FixedText("abc", 5), "abc  ");
    EXPECT_EQ(FixedText("abcdef", 4), "abcd");
}

TEST(Logicals, LookupIgnoresCaseAndLeadingBlanks)
{
    ::unsetenv("HVZP_TEST_DIR");
    std::string value = "DEFAULT";
    bool defined = true;
    GetLogical("HVZP_TEST_DIR", value, defined);
    EXPECT_FALSE(defined);
    EXPECT_EQ(value, "DEFAULT");  // left as the caller set it

    bool done = false;
    SetLogical("  hvzp_test_dir  ", "/data/run 1   ", done);
    EXPECT_TRUE(done);
    EXPECT_STREQ(std::getenv("HVZP_TEST_DIR"), "/data/run 1");
    // The width 20 pads the 11 characters of the value with 9 blanks.
    GetLogical("  Hvzp_Test_Dir", value, defined, 20);
    EXPECT_TRUE(defined);
    EXPECT_EQ(value, "/data/run 1         ");

    // Setting a blank value succeeds by removing the variable, so the next lookup leaves the
    // caller's text alone.
    SetLogical("HVZP_TEST_DIR", "   ", done);
    EXPECT_TRUE(done);
    value = "kept";
    GetLogical("HVZP_TEST_DIR", value, defined);
    EXPECT_FALSE(defined);
    EXPECT_EQ(value, "kept");

    ::setenv("HVZP_TEST_DIR", "", 1);
    value = "something";
    GetLogical("HVZP_TEST_DIR", value, defined);
    EXPECT_FALSE(defined);
    EXPECT_EQ(value, "");  // exists but empty: blanked
    ::unsetenv("HVZP_TEST_DIR");
}

TEST(Logicals, SwitchesAreOnOnlyForExactlyTrue)
{
    for (const char* v : {"true", " TRUE", "T", "YES"}) {
        ::setenv("HVZP_TEST_SWITCH", v, 1);
        EXPECT_FALSE(LogicalIsTrue("HVZP_TEST_SWITCH")) << v;
    }
    ::setenv("HVZP_TEST_SWITCH", "TRUE  ", 1);
    EXPECT_TRUE(LogicalIsTrue("HVZP_TEST_SWITCH"));
    ::unsetenv("HVZP_TEST_SWITCH");
}

TEST(Clock, SeedsAreOddAndFollowTheTimeOfDay)
{
    // Both results fit twice the whole seconds plus one: 2 * 0 + 1 = 1 and 2 * 86399 + 1 = 172799.
    EXPECT_EQ(SeedForTimeOfDay(0.5), 1);
    EXPECT_EQ(SeedForTimeOfDay(86399.999), 172799);
    int seed = 0;
    float start = -1;
    ::unsetenv("HVZP_SEED");
    SeedFromClock(seed, start);
    EXPECT_EQ(seed % 2, 1);
    EXPECT_GE(start, 0.0f);
    float elapsed = -1;
    ElapsedMinutes(start, elapsed);
    EXPECT_GE(elapsed, 0.0f);
    EXPECT_LT(elapsed, 1.0f);
}

TEST(Files, UnitFileName)
{
    EXPECT_EQ(UnitFileName("#07"), "Logical channel 07");
    const std::string full = UnitFileName("relative.txt");
    EXPECT_EQ(full.front(), '/');
    EXPECT_EQ(full.substr(full.size() - 13), "/relative.txt");
}

}  // namespace
