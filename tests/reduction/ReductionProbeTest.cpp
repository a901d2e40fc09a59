// The ReductionProbe program, the door to the reduction routines that no program calls: the
// routine named on the command line, its arguments from standard input, the routine's own
// records on the screen, then the results after "=". One table of rows (tests/support/
// ProbeRows.h), whose expected values are worked out by hand, from a closed form or from the
// references made with scipy and numpy (tests/fixtures/reduction/).
#include "tests/reduction/AbsorptionFixtures.h"
#include "tests/reduction/NonlinearFixtures.h"
#include "tests/support/ProbeRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kProbe = "ReductionProbe";

// The output starts with these lines, each exactly.
ProbeRow Starts(const std::string& name, const std::string& routine, const std::string& input, int status,
                const std::vector<std::string>& lines, const std::map<std::string, std::string>& environment = {})
{
    return ProbeRow{name, kProbe, {routine}, input, status, lines, ProbeMatch::FirstLines, 0, 0, environment};
}

// The whole output, numbers within an absolute tolerance.
ProbeRow Whole(const std::string& name, const std::string& routine, const std::string& input, int status,
               const std::string& text, double absolute, const std::map<std::string, std::string>& environment = {})
{
    return ProbeRow{name, kProbe, {routine}, input, status, ProbeLines(text), ProbeMatch::AllTokens, absolute, 0,
                    environment};
}

// What follows the "=" line, numbers within a relative tolerance.
ProbeRow Results(const std::string& name, const std::string& routine, const std::string& input, const std::string& text,
                 double relative)
{
    return ProbeRow{name, kProbe, {routine}, input, 0, ProbeLines(text), ProbeMatch::TokensAfterEquals, 0, relative};
}

std::string Repeated(const std::string& text, int count)
{
    std::string out;
    for (int k = 0; k < count; ++k) out += text;
    return out;
}

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

std::string Numbers(std::initializer_list<double> values)
{
    std::ostringstream out;
    out.precision(9);
    for (const double v : values) out << " " << v;
    return out.str();
}

// ---- the cylinder corrections, the annulus attenuation and the double scattering

const std::string kTable = AbsorptionFixture("doublescattering_xy.dat");

std::string Polynomial(double D)
{
    return std::to_string(D + 0.693956559 * D * D + 0.370110165 * D * D * D + 0.160525235 * D * D * D * D +
                          0.058706371 * D * D * D * D * D);
}

// The direct double-scattering quadrature for (a, b) as the scipy reference has it.
double DirectReference(double a, double b)
{
    for (const auto& row : AbsorptionRows("double_scattering_cases.txt"))
        if (row[0] == a && row[1] == b) return row[2];
    ADD_FAILURE() << "no reference for " << a << " " << b;
    return NAN;
}

// The area of a disc of radius r within the strip |x| <= w, w < r: 2 (w sqrt(r^2 - w^2) + r^2 asin(w / r)).
double StripArea(double r, double w) { return 2 * (w * std::sqrt(r * r - w * w) + r * r * std::asin(w / r)); }

std::vector<ProbeRow> CorrectionRows()
{
    return {
        Whole("CylinderWithoutAttenuation", "CylinderCorrections", "0.7 0.4 0.45 1.0 1.05 1.2 0 0 0\n", 0,
              "=\n 0.0\n 0.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n", 1e-4),
        Whole("CylinderNoCanNoFurnace", "CylinderCorrections", "0.7 0.4 0 0 0 1.2 0 3 4\n", 0,
              "=\n 0.0\n 0.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n 1.0\n", 1e-4),
        Whole("CylinderIncompatible", "CylinderCorrections", "0.7 0.4 0.45 0.5 0.52 1.2 1 1 1\n", 1,
              "\n          The following parameters are not compatible with the present programme:\n"
              "              r1= 0.40000E+00\n              r2= 0.45000E+00\n"
              "              r3= 0.50000E+00\n              r4= 0.52000E+00\n"
              "    sw= 0.12000E+01\n\n The beam is wider than the furnace i.d.\n Press ENTER to exit\n",
              0),
        Whole("AnnulusRefused", "AnnulusAttenuation", "0.5 0.5 0.4 1 1 1 1\n", 0,
              "\n R2 must be equal to, or larger than, R1\n=\n 0.0\n 0.0\n 0.0\n", 0),
        Whole("AnnulusWithoutAttenuation", "AnnulusAttenuation", "0.5 0.3 0.6 0 0 0 0\n", 0, "=\n 1.0\n 1.0\n 1.0\n",
              1e-4),
        // delta = c q = (0.5 x 1.5) (0.5 / 1.0) and D = delta
        Whole("DoubleScatteringFromTheTable", "DoubleScattering", "0.5 1.0 1.5 1.5\n", 0,
              "=\n " + Polynomial(0.375) + "\n", 1e-6, {{"DOUBLESCATTERING", kTable}}),
        Whole("DoubleScatteringNoScattering", "DoubleScattering", "0.5 1.0 1.5 0\n", 0, "=\n 0.0\n", 0,
              {{"DOUBLESCATTERING", kTable}}),
        Whole("DoubleScatteringWithoutTable", "DoubleScattering", "0.05 0.1 1 1\n", 0,
              " COMMENT - no double-scattering table doublescattering.dat: multiple scattering is calculated "
              "directly\n=\n " + Polynomial(DirectReference(0.05, 0.1)) + "\n",
              2e-5),
        Whole("DoubleScatteringDirect", "DoubleScatteringDirect", "0.2 0.5\n", 0,
              "=\n " + Number(DirectReference(0.2, 0.5)) + "\n", 2e-6),
        Whole("IlluminatedAreaWholeDisc", "IlluminatedArea", "2 3\n", 0, "=\n " + Number(4 * M_PI) + "\n", 1e-5),
        Whole("IlluminatedAreaStrip", "IlluminatedArea", "2 1\n", 0, "=\n " + Number(StripArea(2, 1)) + "\n", 1e-4),
    };
}

// ---- the nonlinear fit, the solver, the statistical functions and the small matrix helpers

std::vector<ProbeRow> NonlinearRows()
{
    return {
        // N M JOB IA IB, then A and B by columns: [[4, 2], [2, 3]] x = (2, 1)
        Starts("MA10Solve", "MA10", "2 1 0 2 2\n4 2 0 3\n2 1\n", 0, {"=", " 2.0 2.0 1.0 1.4142135", " 0.5 0.0", " 0"}),
        Starts("MA10NotPositiveDefinite", "MA10", "2 0 1 2 2\n1 2 2 1\n", 0,
               {" MA10 HAS BEEN GIVEN A MATRIX THAT IS NOT POSITIVE DEFINITE", "=", " 1.0 2.0 2.0 1.0", "", " 1"}),
        Starts("DotProductReversed", "DotProduct", "3 -1 1\n1 2 3\n4 5 6\n", 0, {"=", " 28.0"}),
        Starts("DotProductNoPairs", "DotProduct", "0 1 1\n", 0, {"=", " 0.0"}),
        // The chi-squared tail of 2 at two degrees of freedom: exp(-1).
        Starts("SA01ATwoDegrees", "SA01A", "2 2\n", 0, {"=", " 0.36787945"}),
        Starts("SA01ANoDegrees", "SA01A", "3.5 0\n", 0,
               {"0  **** SA01A **** ARGUMENTS OUT OF RANGE;",
                "     DEGREES OF FREEDOM =           0;    CHI**2 VALUE =   0.350000E+01", "=", " 0.0"}),
        Starts("GMMMAOne", "GMMMA", "1\n", 0, {"=", " 1.0", " 0"}),
        Starts("GMMMAPole", "GMMMA", "-2\n", 0, {"=", " 1.0", " 1"}),
        Starts("GMMMATooLarge", "GMMMA", "30.5\n", 0, {"=", " 1.0E+36", " 2"}),
        Starts("LogGammaPole", "LogGamma", "0\n", 0, {" ERROR IN GMMMA IER = 1", "=", " 0.0"}),
        Starts("ErrorFunctionZero", "ErrorFunction", "0\n", 0, {"=", " 0.0"}),
        Starts("ErrorFunctionComplementZero", "ErrorFunctionComplement:D", "0\n", 0, {"=", " 1.0"}),
        Starts("EdgesToCentres", "CentresToEdges", "3 T\n0 1 2 3\n", 0, {"=", " F", " 0.5 1.5 2.5"}),
        Starts("UnevenCentresToEdges", "CentresToEdges", "3 F\n1 2 4\n", 0, {"=", " T", " 0.5 1.5 3.0 5.0"}),
        Starts("OneCentre", "CentresToEdges", "1 F\n1\n", 1,
               {" CentresToEdges: 1 centres give no edges; at least 2 are needed"}),
        // [[2, 1], [4, 3]] by columns, leading dimension 2: inverse [[1.5, -0.5], [-2, 1]]
        Starts("InvertLUTwoByTwo", "InvertLU", "2 2\n2 4 1 3\n", 0, {"=", " 1.5 -2.0 -0.5 1.0"}),
        Starts("InvertLUTooLarge", "InvertLU", "11 11\n" + Repeated("1 ", 121) + "\n", 1,
               {" InvertLU: order 11 is above the largest, 10"}),
        Starts("MatrixPrint", "MatrixPrint", "2 3 2\n1 2 3 4 5 6\n", 0,
               {"1MATRIX   1    PAGE  1", "", "", "", "                  1                   2                   3", " ",
                "    1      0.10000000E+01      0.30000000E+01      0.50000000E+01",
                "    2      0.20000000E+01      0.40000000E+01      0.60000000E+01", "="}),
        Starts("NonlinearFitTooFewPoints", "NonlinearFit", "3 3 3 0\n0 1 2\n1 2 3\n1 1 1\n1 1 1\n", 1,
               {" NonlinearFit: 3 data points are too few for 3 parameters; at least 4 are needed"}),
        // exp(1000 x) overflows: the model refuses the start
        Starts("NonlinearFitStartRefused", "NonlinearFit", "4 3 3 0\n0 1 2 3\n1 2 3 4\n1 1 1 1\n1 -1000 0\n", 0,
               {"0INITIAL DATA CAUSES IFL TO BE SET BY DERIV", "=", " 0.0 0.0 0.0 0.0", " 1.0 -1000.0 0.0"}),
        Starts("NonlinearFitOtherModel", "NonlinearFit", "4 2 2 0\n0 1 2 3\n1 2 3 4\n1 1 1 1\n1 1\n", 1,
               {" ReductionProbe NonlinearFit: the model V1 exp(-V2 x) + V3 has 3 parameters, not 2"}),
    };
}

// ---- the splines, rebinning and the probe's own refusals

std::vector<ProbeRow> SplineRows()
{
    return {
        // Scalars and arrays may share a line; the cubic x^3 at 1.5.
        Starts("HermiteValueOfACubic", "HermiteValue:D", "-1 3 1.5 0 1 2  0 1 8  0 3 12\n", 0, {"=", " 3.375"}),
        Starts("RebinFallback", "REBIN_DATA", "3 F 2 F\n1 2 3\n1 2 3\n0.5 0.5 0.5\n5 6\n", 0,
               {" REBIN_DATA ranges do not overlap", "=", " 1.0 2.0 3.0", " 1.0 2.0 3.0", " 0.5 0.5 0.5", " 3", " F"}),
        Starts("DropZeroErrorsHistogram", "DropZeroErrors", "5 T\n0 1 2 3 4 5\n10 20 30 40 50\n0 1 0 2 0\n", 0,
               {"=", " 1.0 2.0 3.0 4.0", " 20.0 30.0 40.0", " 1.0 0.0 2.0", " 3"}),
        Starts("TooFewKnots", "VB06A", "2 1 0\n0 1\n0 1\n1 1\n5\n0\n", 0,
               {"", "      The execution of VB06A has been stopped because there are too few knots", "", "=", " 2",
                " 1", " 0.0 1.0", " 0.0 1.0", " 1.0 1.0", " 0.0 0.0", " 5.0", " 0.0", " 0.0", " 0.0", " 0.0"}),
        Starts("CapacityTooSmall", "SplineAutoKnots:D", "3 4 0\n0 1 2\n0 0 0\n1 1 1\n", 0,
               {"", "", "", " ARRAY SIZES TOO SMALL.  N =     5", "", "", "", "=", " 3", " -5"}),
        Starts("UnknownRoutine", "CutRange:D", "", 1,
               {" ReductionProbe: no routine named CutRange:D", " Press ENTER to exit"}),
        Starts("InputEndsEarly", "CutRange", "3 F 1 2\n1 2\n", 1,
               {" ReductionProbe CutRange: the input ended before all arguments were read"}),
    };
}

// ---- smoothing, bridging and peak removal
// For half-width 2 the weights are K(s) = (102, 72, -18) / 210 at the centre and
// W(s, -2) = (186, 54, -18, -30, 18) / 210, W(s, -1) = (54, 78, 72, 36, -30) / 210 at the
// first two points (mirrored at the last two).

const double kC = std::sqrt(21420.0) / 210, kE1 = std::sqrt(39060.0) / 210, kE2 = std::sqrt(16380.0) / 210;

std::vector<ProbeRow> SmoothingRows()
{
    const std::string smoothed = Numbers({90.0 / 210, 900.0 / 210, 1170.0 / 210, 900.0 / 210, 90.0 / 210}) + "\n";
    const std::string errors = Numbers({kE1, kE2, kC, kE2, kE1}) + "\n";
    return {
        Results("SmoothSpectrum", "SmoothSpectrum", "5 1 5 2\n1 2 9 2 1\n", smoothed, 2e-6),
        Results("SmoothWithErrors", "SmoothWithErrors", "5 1 5 2 1 2 9 2 1  1 1 1 1 1\n", smoothed + errors, 2e-6),
        // The parabola through 9, 16 and 36, 49 is j^2.
        Results("BridgePeak", "BridgePeak", "8 5 1 2\n1 4 9 16 99 36 49 64\n", Numbers({1, 4, 9, 16, 25, 36, 49, 64}) + "\n",
                2e-6),
        // No reflection at 5 angstrom: only the smoothing, with the size of the half-width -2.
        Results("RemoveVanadiumPeaksSmoothsOnly", "RemoveVanadiumPeaks",
                "5 -2 5.0 0 0 1\n10 11 12 13 14\n1 2 9 2 1\n1 1 1 1 1\n", smoothed + errors, 2e-6),
    };
}

std::vector<ProbeRow> AllRows()
{
    std::vector<ProbeRow> rows;
    for (auto group : {CorrectionRows(), NonlinearRows(), SplineRows(), SmoothingRows()})
        rows.insert(rows.end(), group.begin(), group.end());
    return rows;
}

class ReductionProbeRuns : public testing::TestWithParam<ProbeRow> {};

TEST_P(ReductionProbeRuns, WritesTheResults) { ExpectProbeRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ReductionProbeRuns, testing::ValuesIn(AllRows()), ProbeRowName);

// ---- runs checked beyond a row

std::vector<double> NumbersAfter(const std::vector<std::string>& lines, std::size_t index)
{
    return index < lines.size() ? ParseNumbers(lines[index]) : std::vector<double>{};
}

TEST(NonlinearFitProbe, FitsTheDecayLikeCurveFitAndReports)
{
    for (const ReferenceCase& c : ReferenceCases("fit_cases.txt")) {
        if (c.name.find("decay") != 0) continue;
        const int M = static_cast<int>(c.rows[0][0]);
        std::ostringstream input;
        input.precision(17);
        input << M << " 3 4 0\n";
        for (std::size_t k = 1; k <= 4; ++k) {
            for (double v : c.rows[k]) input << static_cast<float>(v) << ' ';
            input << '\n';
        }
        TempDirectory directory;
        const ProgramRun run = RunBuiltProgram(kProbe, {"NonlinearFit"}, input.str(), directory.path());
        ASSERT_EQ(run.status, 0) << run.output;
        const auto lines = SplitLines(run.output);
        std::size_t equals = 0;
        while (equals < lines.size() && lines[equals] != "=") ++equals;
        ASSERT_LT(equals, lines.size()) << run.output;
        EXPECT_EQ(lines[0], "0   0   1") << c.name;
        EXPECT_NE(run.output.find(" DEGREES OF FREEDOM=" + std::string(M - 3 < 10 ? "   " : "  ") + std::to_string(M - 3)),
                  std::string::npos)
            << c.name;
        const auto F = NumbersAfter(lines, equals + 1), V = NumbersAfter(lines, equals + 2),
                   SD = NumbersAfter(lines, equals + 3), A = NumbersAfter(lines, equals + 4);
        EXPECT_EQ(F.size(), static_cast<std::size_t>(M)) << c.name;
        ASSERT_EQ(V.size(), 3u) << c.name;
        ASSERT_EQ(SD.size(), 3u) << c.name;
        EXPECT_EQ(A.size(), 12u) << c.name;  // leading dimension 4, three columns
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(V[j], c.rows[5][j], 0.1 * c.rows[6][j]) << c.name << " V(" << j + 1 << ")";
            EXPECT_NEAR(SD[j], c.rows[6][j], 0.02 * c.rows[6][j]) << c.name << " SD(" << j + 1 << ")";
        }
    }
}

TEST(GaussianRandomProbe, FixedSeedGivesTheSameDeviateEveryRun)
{
    // seed 5: twelve steps of 69069 seed + 1 mod 2^32, each (seed >> 8) / 2^24, summed less 6
    std::uint64_t seed = 5;
    double sum = 0;
    for (int k = 0; k < 12; ++k) {
        seed = (69069 * seed + 1) % (std::uint64_t{1} << 32);
        sum += static_cast<double>(seed >> 8) / 16777216.0;
    }
    TempDirectory directory;
    const ProgramRun run = RunBuiltProgram(kProbe, {"GaussianRandom"}, "2\n", directory.path(), {{"HVZP_SEED", "5"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = SplitLines(run.output);
    ASSERT_EQ(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[0], "=");
    EXPECT_NEAR(std::stod(lines[1]), (sum - 6) * 2, 4e-6);
}

}  // namespace
