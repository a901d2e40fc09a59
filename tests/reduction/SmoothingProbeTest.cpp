// The smoothing, bridging and peak-removal routines driven through the ReductionProbe program.
// Expected values by hand: for half-width 2 the weights are K(s) = (102, 72, -18) / 210 at the
// centre and W(s, -2) = (186, 54, -18, -30, 18) / 210, W(s, -1) = (54, 78, 72, 36, -30) / 210 at
// the first two points (mirrored at the last two).
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct ProbeRow {
    std::string name;
    std::string routine;
    std::string input;
    std::string expected;  // what follows the "=" line
};
void PrintTo(const ProbeRow& row, std::ostream* out) { *out << row.name; }

std::string Numbers(std::initializer_list<double> values)
{
    std::ostringstream out;
    out.precision(9);
    for (const double v : values) out << " " << v;
    return out.str();
}

const double kC = std::sqrt(21420.0) / 210, kE1 = std::sqrt(39060.0) / 210, kE2 = std::sqrt(16380.0) / 210;

class SmoothingProbe : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(SmoothingProbe, WritesTheResults)
{
    const ProbeRow& row = GetParam();
    TempDirectory directory;
    const ProgramRun run = RunBuiltProgram("ReductionProbe", {row.routine}, row.input, directory.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t separator = run.output.find("=\n");
    ASSERT_NE(separator, std::string::npos) << run.output;
    ExpectSameTokens(run.output.substr(separator + 2), row.expected, 2e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothingProbe,
    ::testing::Values(
        ProbeRow{"SmoothSpectrum", "SmoothSpectrum", "5 1 5 2\n1 2 9 2 1\n",
                 Numbers({90.0 / 210, 900.0 / 210, 1170.0 / 210, 900.0 / 210, 90.0 / 210}) + "\n"},
        ProbeRow{"SmoothWithErrors", "SmoothWithErrors", "5 1 5 2 1 2 9 2 1  1 1 1 1 1\n",
                 Numbers({90.0 / 210, 900.0 / 210, 1170.0 / 210, 900.0 / 210, 90.0 / 210}) + "\n" +
                     Numbers({kE1, kE2, kC, kE2, kE1}) + "\n"},
        // The parabola through 9, 16 and 36, 49 is j^2.
        ProbeRow{"BridgePeak", "BridgePeak", "8 5 1 2\n1 4 9 16 99 36 49 64\n",
                 Numbers({1, 4, 9, 16, 25, 36, 49, 64}) + "\n"},
        // No reflection at 5 angstrom: only the smoothing, with the size of the half-width -2.
        ProbeRow{"RemoveVanadiumPeaksSmoothsOnly", "RemoveVanadiumPeaks",
                 "5 -2 5.0 0 0 1\n10 11 12 13 14\n1 2 9 2 1\n1 1 1 1 1\n",
                 Numbers({90.0 / 210, 900.0 / 210, 1170.0 / 210, 900.0 / 210, 90.0 / 210}) + "\n" +
                     Numbers({kE1, kE2, kC, kE2, kE1}) + "\n"}),
    [](const ::testing::TestParamInfo<ProbeRow>& info) { return info.param.name; });

}  // namespace
