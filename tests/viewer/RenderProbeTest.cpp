// RenderProbe end to end: entries with their out-arguments, a batch, a dump, and bad input.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(RenderProbe, EntriesBatchAndDump)
{
    TempDirectory dir;
    const std::string script =
        "# a sphere on the axis and one outside the window\n"
        "OPEN probe.png/png 8.5 0.75\n"
        "VIEW 0.1 0.2 0.1 0.2 -1 1 -1 1\n"
        "SBFINT 0 0 0 0 1 1\n"
        "ProjectPoint 0 0 5 1 2 -5   # halfway: 0.5 1\n"
        "BATCH\n"
        "DrawSphere 0 0 5 0 0 -3 0.5 1 1 1 -1 -1 T\n"
        "DrawSphere 0 0 5 9 0 -3 0.5 1 1 1 -1 -1 T\n"
        "END\n"
        "QuantiseRow 2 1.4 2.5 0.2 0\n"
        "DUMP picture.txt\n"
        "CLOSE\n";
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, script, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 6u) << run.output;
    EXPECT_EQ(lines[0], "SBFINT 403");  // 81 x 61 pixels: 2000000 div 4941 - 1
    EXPECT_EQ(lines[1], "ProjectPoint 0.5 1");
    std::istringstream sphere(lines[2]);
    std::string name;
    double cx, cy, cr;
    sphere >> name >> cx >> cy >> cr;
    EXPECT_EQ(name, "DrawSphere");
    EXPECT_NEAR(cr, 2.5 / std::sqrt(63.75), 1e-6);  // the tangent cone's circle
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(lines[3], "DrawSphere -999 -999 -999");
    EXPECT_EQ(lines[4].rfind("BATCH ", 0), 0u);
    EXPECT_EQ(lines[5], "QuantiseRow 2 3");
    const std::vector<std::string> dump = SplitLines(dir.Read("picture.txt"));
    ASSERT_EQ(dump.size(), 1u + 81 * 61);
    EXPECT_EQ(dump[0], "81 61");
    EXPECT_EQ(dump[1], "-1.00000002e+20 0");
    std::istringstream middle(dump[1 + 30 * 81 + 40]);
    double depth, colour;
    middle >> depth >> colour;
    EXPECT_FLOAT_EQ(depth, -2.5f);  // the sphere's nearest point
    EXPECT_EQ(colour, 1);
    EXPECT_TRUE(dir.Exists("probe.png"));
}

struct BadInput {
    const char* name;
    const char* script;
    const char* message;
};

class RenderProbeBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(RenderProbeBadInput, MessageAndFailureStatus)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("RenderProbe", {}, GetParam().script, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Probe, RenderProbeBadInput,
    testing::Values(BadInput{"UnknownEntry", "DrawTeapot 1 2 3\n", "unknown entry or command \"DrawTeapot\""},
                    BadInput{"NotANumber", "ProjectPoint 0 0 5 1 x -5\n", "\"x\" is not a number"},
                    BadInput{"TooFewArguments", "ProjectPoint 0 0 5 1\n", "too few arguments"},
                    BadInput{"BatchWithoutEnd", "BATCH\nProjectPoint 0 0 5 1 2 -5\n", "BATCH without END"},
                    BadInput{"NotALogical", "DrawSphere 0 0 5 0 0 -3 0.5 1 1 1 -1 -1 maybe\n", "is not a logical"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
