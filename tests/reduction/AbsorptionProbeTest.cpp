// The ReductionProbe entries of the cylinder corrections, the annulus attenuation and the
// double-scattering estimate: arguments from standard input, the routine's own records on
// the screen, results after "=" (numbers compared within a tolerance, words exactly).
#include "tests/reduction/AbsorptionFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

struct ProbeRow {
    std::string name;
    std::string routine;
    std::string input;
    int status;
    std::string expected;  // the whole output
    double tolerance = 0;  // absolute, for the numbers
    std::map<std::string, std::string> environment = {};
};
// Names the row in failure texts.
void PrintTo(const ProbeRow& row, std::ostream* out) { *out << row.name; }

class AbsorptionProbeRuns : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(AbsorptionProbeRuns, WritesTheResults)
{
    const ProbeRow& row = GetParam();
    TempDirectory directory;
    // A copy, because the parameter is const and an entry may have to be added.
    auto environment = row.environment;
    // Rows that name no table get this entry too, so that no row depends on a DOUBLESCATTERING set
    // outside the test.
    if (!environment.count("DOUBLESCATTERING")) environment["DOUBLESCATTERING"] = "";
    // The program runs in a directory into which the test puts nothing;
    // DoubleScatteringWithoutTable relies on no doublescattering.dat being there.
    const ProgramRun run = RunBuiltProgram("ReductionProbe", {row.routine}, row.input, directory.path(), environment);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(TokenDifference(run.output, row.expected, 0.0, row.tolerance), "") << run.output;
}

const std::string kTable = AbsorptionFixture("doublescattering_xy.dat");

// The expected result as text, since the program's whole output is compared. std::to_string keeps
// six decimals, so the tolerance of a row using it cannot usefully go below about 1e-6. For D =
// 0.375 the sum is about 0.495715.
std::string Polynomial(double D)
{
    return std::to_string(D + 0.693956559 * D * D + 0.370110165 * D * D * D + 0.160525235 * D * D * D * D +
                          0.058706371 * D * D * D * D * D);
}

// delta = c q = (0.5 x 1.5) (0.5 / 1.0) and D = delta
const std::string kTableResult = Polynomial(0.375);

// In CylinderIncompatible the beam of 1.2 exceeds the furnace's inner diameter, 2 x 0.5, so the
// program ends with status 1 and writes no "=" part. A refused annulus ends with status 0 and
// still prints its three outputs, here 0. For the illuminated area, a disc of radius 2 is covered
// whole by 3, giving 4 pi = 12.566371; with 1 on either side of the centre the strip is 2 (sqrt 3
// + 4 asin 0.5) = 7.6529.
INSTANTIATE_TEST_SUITE_P(
    Rows, AbsorptionProbeRuns,
    ::testing::Values(
        ProbeRow{"CylinderWithoutAttenuation", "CylinderCorrections", "0.7 0.4 0.45 1.0 1.05 1.2 0 0 0\n", 0,
                 "=\n 0.0\n 0.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n", 1e-4},
        ProbeRow{"CylinderNoCanNoFurnace", "CylinderCorrections", "0.7 0.4 0 0 0 1.2 0 3 4\n", 0,
                 "=\n 0.0\n 0.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n", 1e-4},
        ProbeRow{"CylinderIncompatible", "CylinderCorrections", "0.7 0.4 0.45 0.5 0.52 1.2 1 1 1\n", 1,
                 "\n          The following parameters are not compatible with the present programme:\n"
                 "              r1= 0.40000E+00\n              r2= 0.45000E+00\n"
                 "              r3= 0.50000E+00\n              r4= 0.52000E+00\n"
                 "    sw= 0.12000E+01\n\n The beam is wider than the furnace i.d.\n Press ENTER to exit\n"},
        ProbeRow{"AnnulusRefused", "AnnulusAttenuation", "0.5 0.5 0.4 1 1 1 1\n", 0,
                 "\n R2 must be equal to, or larger than, R1\n=\n 0.0\n 0.0\n 0.0\n"},
        ProbeRow{"AnnulusWithoutAttenuation", "AnnulusAttenuation", "0.5 0.3 0.6 0 0 0 0\n", 0,
                 "=\n 1.0\n 1.0\n 1.0\n", 1e-4},
        ProbeRow{"DoubleScatteringFromTheTable", "DoubleScattering", "0.5 1.0 1.5 1.5\n", 0,
                 "=\n " + kTableResult + "\n", 1e-6, {{"DOUBLESCATTERING", kTable}}},
        ProbeRow{"DoubleScatteringNoScattering", "DoubleScattering", "0.5 1.0 1.5 0\n", 0, "=\n 0.0\n", 0,
                 {{"DOUBLESCATTERING", kTable}}},
        ProbeRow{"DoubleScatteringWithoutTable", "DoubleScattering", "0.05 0.1 1 1\n", 0,
                 " COMMENT - no double-scattering table doublescattering.dat: multiple scattering is calculated "
                 "directly\n=\n " + Polynomial(0.04069039964424809) + "\n",
                 2e-5},
        ProbeRow{"DoubleScatteringDirect", "DoubleScatteringDirect", "0.2 0.5\n", 0, "=\n 0.1571474341484263\n", 2e-6},
        ProbeRow{"IlluminatedAreaWholeDisc", "IlluminatedArea", "2 3\n", 0, "=\n 12.566371\n", 1e-5},
        ProbeRow{"IlluminatedAreaStrip", "IlluminatedArea", "2 1\n", 0, "=\n 7.6529\n", 1e-4}),
    [](const ::testing::TestParamInfo<ProbeRow>& info) { return info.param.name; });

}  // namespace
