// TofToQ and AngleToQ as a user runs them: conversions against closed forms, the check line,
// the point order, the even grid and the rebinning of a linear y.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

namespace {

struct ConversionCase {
    const char* name;
    const char* program;
    const char* file;
    const char* answers;
    const char* screen;    // a fragment of what is shown
    const char* expected;  // the output file, compared number by number
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheClosedForm)
{
    const ConversionCase& c = GetParam();
    TempDirectory dir;
    dir.Write("in.dat", c.file);
    const ProgramRun run = RunBuiltProgram(c.program, {}, c.answers, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.screen), std::string::npos) << run.output;
    ExpectSameTokens(dir.Read("out.dat"), c.expected, 2e-6);
}

// 2 pi DIFC / t: pi at 10000 with DIFC 5000; t - t0 = DIFC d + DIFA d^2 with DIFC 5000, DIFA 100
// and d = 2 gives t = 10400 and Q = pi; 2 pi * 505.63 / 3176.9795 = 1.00000.
INSTANTIATE_TEST_SUITE_P(
    Programs, Conversion,
    ::testing::Values(
        ConversionCase{"TofReversesTheOrder", "TofToQ", "2\n t\n10000 1\n20000 2\n", "in\nout\n5000 0\nT\n0\n0\n",
                       " Check: L*sin(theta) =   9.889 m\n", "2\n t\n1.5707963 2\n3.1415927 1\n"},
        ConversionCase{"TofWithDifaAndZero", "TofToQ", "1\n t\n10500 7\n", "in\nout\n5000 100\nT\n100\n0\n",
                       "TOF zero-point", "1\n t\n3.1415927 7\n"},
        ConversionCase{"TofCheckLine", "TofToQ", "1\n t\n10000 1\n", "in\nout\n505.63 0\nT\n0\n0\n",
                       " Check: L*sin(theta) =   1.000 m\n", "1\n t\n0.3176968 1\n"},
        ConversionCase{"QToTofIgnoresTheZero", "TofToQ", "1\n t\n3.1415927 1\n", "in\nout\n5000 100\nF\n0\n",
                       "Rebin", "1\n t\n10400 1\n"},
        ConversionCase{"AngleToQ", "AngleToQ", "2\n a\n60 1\n180 2\n", "in\nout\n1\nT\n0\n0\n", "2TH zero",
                       "2\n a\n6.2831853 1\n12.566371 2\n"},
        ConversionCase{"QToAngle", "AngleToQ", "1\n a\n6.2831853 1\n", "in\nout\n1\nF\n0\n", "Rebin",
                       "1\n a\n60 1\n"},
        ConversionCase{"UndefinedPointsLeftOut", "AngleToQ", "2\n a\n20 1\n6.2831853 2\n", "in\nout\n1\nF\n0\n",
                       " 1 points without a defined result were left out", "1\n a\n60 2\n"}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(Rebinning, KeepsALinearYOnTheEvenGrid)
{
    // 100 points from Q = 0.505 to 2.999 given as 2 theta (wavelength 1), y = 1 + 2 Q.
    std::ostringstream file;
    file << "100\n lin\n";
    for (int k = 0; k < 100; ++k) {
        const double q = 0.505 + k * (2.999 - 0.505) / 99;
        char line[80];
        std::snprintf(line, sizeof line, "%.10f %.10f\n", 360 / std::numbers::pi * std::asin(q / (4 * std::numbers::pi)),
                      1 + 2 * q);
        file << line;
    }
    TempDirectory dir;
    dir.Write("in.dat", file.str());
    const ProgramRun run = RunBuiltProgram("AngleToQ", {}, "in\nout\n1\nT\n0\n0.01\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(dir.Read("out.dat"));
    ASSERT_EQ(lines.size(), 251u);
    EXPECT_EQ(std::stoi(lines[0]), 249);
    for (int k = 0; k < 249; ++k) {
        std::istringstream row(lines[k + 2]);
        double x = 0, y = 0;
        row >> x >> y;
        EXPECT_NEAR(x, 0.51 + 0.01 * k, 1e-5) << k;
        EXPECT_NEAR(y, 1 + 2 * x, 2e-5) << k;
    }
}

}  // namespace
