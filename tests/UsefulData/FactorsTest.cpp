// XrayFactors and MagneticFactors: form factors from the installed tables against python3-gemmi's
// International Tables coefficients and python3-periodictable's <j0>; pair weights, averages and
// the Compton column worked out by hand; whole runs, their layouts and their refusals.
#include "UsefulData/FormFactors.h"
#include "config/ScatteringTables.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Built from the source directory because the programs run in temporary directories, where a
// relative table name would not be found.
const std::string kTables = std::string(HVZP_SOURCE_DIR) + "/Tables/";
// Environment variables that tell a program where its tables are, handed to RunBuiltProgram in the
// whole runs. It must stay below kTables, since constants in one file are initialised in the order
// they are written.
const std::map<std::string, std::string> kTableNames{{"XXSECTION", kTables + "xxsection.dat"},
                                                     {"MXSECTION", kTables + "mxsection.dat"}};
constexpr float kPi = 3.14159265f;

// Prepares a type the way XrayLine and XrayFormFactor expect it: table coefficients with rescaled
// widths, plus concentration and electron count. The electrons matter only for Compton scattering,
// so the form factor cases leave them at 0.
XrayType TableType(const char* symbol, float concentration, float electrons = 0)
{
    // Must stand before the lookup, which finds the table through this variable.
    ScopedEnvironment table("XXSECTION", kTables + "xxsection.dat");
    XrayType type;
    int status = -1;
    LookupXrayTable(symbol, type.coefficients, status);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A missing symbol is reported and the function carries on.
    EXPECT_EQ(status, kTableFound) << symbol;
    // The odd slots 1, 3, 5 and 7 hold the widths b. The table's exponent is b (Q / 4 pi)^2, so
    // dividing b by 16 pi^2 once lets the form factor be computed directly from Q^2.
    for (int b = 1; b <= 7; b += 2) type.coefficients[b] /= kSixteenPiSquared;
    type.concentration = concentration;
    type.electrons = electrons;
    return type;
}

// ---- form factors from the table ----

struct FormFactorCase {
    const char* name;
    const char* symbol;
    float q;
    float expected;  // python3-gemmi, Element(...).it92.calculate_sf((Q / 4 pi)^2)
};

class XrayTable : public ::testing::TestWithParam<FormFactorCase> {};

TEST_P(XrayTable, GivesTheInternationalTablesFormFactor)
{
    const FormFactorCase& c = GetParam();
    // The second argument is Q squared, not Q. ParamagneticTerm further down takes Q itself.
    EXPECT_NEAR(XrayFormFactor(TableType(c.symbol, 1), c.q * c.q), c.expected, 2e-3f);
}

// At Q = 0 the exponentials are 1, so f is close to the electron count: 25.9904 for Fe with 26,
// 7.9994 for O with 8. At Q = 2 pi, Q / 4 pi is 0.5 and the table's variable is 0.25.
INSTANTIATE_TEST_SUITE_P(
    Elements, XrayTable,
    ::testing::Values(FormFactorCase{"IronAtZero", "Fe", 0, 25.9904f}, FormFactorCase{"IronAt3", "Fe", 3, 18.736002f},
                      FormFactorCase{"IronAt2Pi", "Fe", 2 * kPi, 11.505688f},
                      FormFactorCase{"OxygenAtZero", "O", 0, 7.9994f}, FormFactorCase{"OxygenAt3", "O", 3, 4.984488f},
                      FormFactorCase{"OxygenAt2Pi", "O", 2 * kPi, 2.337191f}),
    [](const ::testing::TestParamInfo<FormFactorCase>& info) { return std::string(info.param.name); });

// ---- the values of a line ----

struct LineCase {
    const char* name;
    // 1 writes the values as calculated, 2 divides by <f**2>, 3 divides by <f>**2, 4 and 5 write
    // those averages in place of the weights. Any other number acts as 1.
    int option;
    bool typed;  // the typed pair with f'' instead of Fe and O from the table
    float y;
    // The weights come in the order 11, 12, 22, and the Compton value, if there is one, is last.
    std::vector<float> expected;  // after Q and y'
};

// Typed: type 1 is a1 = 1, f' = 0.5, f'' = 2 (f = 1.5 at every Q), type 2 is a1 = 3; both at 0.5.
// <f**2> = 0.5 (2.25 + 4) + 0.5 * 9 = 7.625, <f>**2 = (0.75 + 1.5)^2 + 1^2 = 6.0625,
// weights 0.25 (2.25 + 4) = 1.5625, 2 * 0.25 * 4.5 = 2.25, 0.25 * 9 = 2.25.
// Fe and O at Q = 3 with python3-gemmi's f: weights 87.759447, 46.694689, 6.211280,
// <f**2> = 187.941454, <f>**2 = 140.665416; Compton (wavelength 1.5, Z 26 and 8) 0.556718
// from the three-term formula evaluated in double precision.
std::vector<XrayType> LineTypes(bool typed)
{
    // Equal concentrations that add up to 1, with 26 and 8 electrons for the Compton term.
    if (!typed) return {TableType("Fe", 0.5f, 26), TableType("O", 0.5f, 8)};
    XrayType first, second;
    first.concentration = second.concentration = 0.5f;
    // Slot 0 is a1, slot 9 is f' and slot 10 is f''. With the width in slot 1 at 0, f stays 1 +
    // 0.5 = 1.5 at every Q.
    first.coefficients = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 2};
    second.coefficients = {3, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The worked numbers need f = 3 at every Q, hence a width of 0. A width of 0.3 would give 3
    // exp(-2.7), about 0.2, at Q = 3.
    second.coefficients[1] = 0;
    return {first, second};
}

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, HoldsTheWeightsOrTheAverage)
{
    const LineCase& c = GetParam();
    const auto types = LineTypes(c.typed);
    std::vector<float> values;
    std::string problem;
    // Compton is asked for only with the table types, since the typed ones carry no electron
    // count. The wavelength is 1.5 and Q is 3, as in the worked numbers.
    ASSERT_TRUE(XrayLine(types, XrayOptionFromNumber(c.option), !c.typed, 1.5f, 3, c.y, values, problem)) << problem;
    // One more than expected because values[0] is Q. This has to be an ASSERT: the loop below
    // indexes values by the length of c.expected.
    ASSERT_EQ(values.size(), c.expected.size() + 1);
    EXPECT_FLOAT_EQ(values[0], 3);
    // The tolerance is relative above 1 and absolute below: about 0.018 for the weight 87.76, but
    // 2e-4 for the Compton value 0.5567.
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(values[i + 1], c.expected[i], 2e-4f * std::max(1.0f, std::fabs(c.expected[i]))) << "value " << i + 2;
}

// In the dividing cases y equals the divisor, so y' must be exactly 1 and a wrong divisor shows at
// once: 7.625 / 7.625 for option 2, 6.0625 / 6.0625 for option 3. Compton is divided along with
// the weights in option 2, and stays 0.556718 beside the average in option 5.
INSTANTIATE_TEST_SUITE_P(
    Options, Line,
    ::testing::Values(
        LineCase{"TypedAsCalculated", 1, true, 5, {5, 1.5625f, 2.25f, 2.25f}},
        LineCase{"TypedDividedByMeanSquare", 2, true, 7.625f, {1, 1.5625f / 7.625f, 2.25f / 7.625f, 2.25f / 7.625f}},
        LineCase{"TypedDividedBySquaredMean", 3, true, 6.0625f,
                 {1, 1.5625f / 6.0625f, 2.25f / 6.0625f, 2.25f / 6.0625f}},
        LineCase{"TypedMeanSquare", 4, true, 5, {5, 7.625f}},
        LineCase{"TypedSquaredMean", 5, true, 5, {5, 6.0625f}},
        LineCase{"AnyOtherOptionAsCalculated", 7, true, 5, {5, 1.5625f, 2.25f, 2.25f}},
        LineCase{"TableWithCompton", 1, false, 2, {2, 87.759447f, 46.694689f, 6.211280f, 0.556718f}},
        LineCase{"TableComptonDividedToo", 2, false, 187.941454f,
                 {1, 87.759447f / 187.941454f, 46.694689f / 187.941454f, 6.211280f / 187.941454f,
                  0.556718f / 187.941454f}},
        LineCase{"TableSquaredMeanWithCompton", 5, false, 2, {2, 140.665416f, 0.556718f}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(Compton, IsZeroAtZeroQ)
{
    // The margin leaves room for single precision rounding in the sum over both types.
    EXPECT_NEAR(ComptonColumn({TableType("Fe", 0.5f, 26), TableType("O", 0.5f, 8)}, 0, 1.5f), 0, 1e-5f);
}

TEST(Line, DivisionByAZeroAverageIsRefused)
{
    XrayType none;  // concentration 0
    // The coefficient is not 0, so the averages vanish only through the concentration.
    none.coefficients[0] = 2;
    // Options 2 and 3 are the two that divide, by <f**2> and by <f>**2; both divisors are 0 here.
    for (int option : {2, 3}) {
        std::vector<float> values;
        std::string problem;
        EXPECT_FALSE(XrayLine({none}, XrayOptionFromNumber(option), false, 1, 1, 1, values, problem));
        EXPECT_NE(problem.find("is 0"), std::string::npos) << problem;
    }
}

// ---- the paramagnetic term ----

struct MagneticCase {
    const char* name;
    // The term grows linearly with the concentration and with the square of the moment.
    float q, concentration, moment;
    float j0;  // python3-periodictable, Fe.ion[3].magnetic_ff[3].j0_Q(Q)
};

class Paramagnetic : public ::testing::TestWithParam<MagneticCase> {};

TEST_P(Paramagnetic, IsTheIronIonsJ0Squared)
{
    const MagneticCase& c = GetParam();
    ScopedEnvironment table("MXSECTION", kTables + "mxsection.dat");
    std::array<float, 14> coefficients{};
    int status = -1;
    // The symbol has to be written as the table has it; the run further down shows that Fe3 is not
    // found.
    LookupMagneticTable("FE3+", coefficients, status);
    ASSERT_EQ(status, kTableFound);
    std::array<float, 7> form{};
    // The table holds 14 numbers for an ion, and the first seven belong to <j0>. At Q = 0 they
    // give 0.3972 + 0.6295 - 0.0314 + 0.0044 = 0.9997, the reference value of the AtZero case.
    std::copy(coefficients.begin(), coefficients.begin() + 7, form.begin());
    // Same rescaling as for the X-ray widths, but only slots 1, 3 and 5 are widths here; slot 6 is
    // the constant and must not be divided.
    for (int b = 1; b <= 5; b += 2) form[b] /= kSixteenPiSquared;
    // For the At3 case this is 0.0484 * 0.5 * 4 * 0.63636^2 = 0.0392.
    const float expected = 0.0484f * c.concentration * c.moment * c.moment * c.j0 * c.j0;
    EXPECT_NEAR(ParamagneticTerm(form, c.concentration, c.moment, c.q), expected, 1e-4f * std::max(expected, 1.0f));
}

// The last two cases keep a j0 that is not 0, so the term can vanish only through the moment or
// the concentration.
INSTANTIATE_TEST_SUITE_P(
    Iron, Paramagnetic,
    ::testing::Values(MagneticCase{"AtZero", 0, 0.5f, 5.9f, 0.9997f}, MagneticCase{"At3", 3, 0.5f, 2, 0.63636232f},
                      MagneticCase{"At2Pi", 2 * kPi, 1, 5.9f, 0.17488021f},
                      MagneticCase{"NoMomentNoTerm", 3, 0.5f, 0, 0.63636232f},
                      MagneticCase{"NoIonsNoTerm", 3, 0, 5, 0.63636232f}),
    [](const ::testing::TestParamInfo<MagneticCase>& info) { return std::string(info.param.name); });

// ---- whole runs ----

const std::string kData = "3\n my title\n0 10\n6.2831853 2\n3 5\n";

// The answers include an unknown symbol, xx, and an empty line. Each must bring a message and the
// question again, or the answers that follow would land on the wrong questions.
TEST(XrayFactorsRun, WritesTheLayoutWithTheTitle)
{
    TempDirectory dir;
    dir.Write("d.dat", kData);
    const ProgramRun run = RunBuiltProgram("XrayFactors", {}, "2\nT\n1.5\n0.5\nxx\n\nFe\n26\n0.5\nO\n8\nd\n1\nout\n",
                                           dir.path(), kTableNames);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* text : {" Symbol not found\n", " No input was given\n", " Type 2\n", "  5 - Output <f>**2 \n",
                             " Compton scattering is calculated using a 3-term exponential fit\n"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << " in\n" << run.output;
    const auto lines = SplitLines(dir.Read("out.dat"));
    // Count, title and three rows. Being an ASSERT, it protects the indexing below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], " 3");
    EXPECT_EQ(lines[1], std::string(" my title") + std::string(71, ' '));
    // 0.25 f(Fe)^2 at Q = 0 with f = 25.9904: 168.8752; Compton 0.
    EXPECT_EQ(lines[2].size(), 1u + 6 * 13);
    // 37 characters cover the blank, two whole fields and ten characters of the third. The
    // weight's last three decimals are left out, so rounding there cannot fail the test.
    EXPECT_EQ(lines[2].substr(0, 37), "      0.000000    10.000000   168.875");
    // Rows keep the order of the data file, 0, 2 pi, 3, so Q = 3 is the last line although it is
    // not the largest Q.
    ExpectSameTokens(lines[4], "3 5 87.759447 46.694689 6.211280 0.556718", 2e-5);
}

TEST(XrayFactorsRun, OneTypeGivesThreeFields)
{
    TempDirectory dir;
    dir.Write("d.dat", kData);
    // Typed coefficients: f = 1 + 0.5 = 1.5 everywhere, so w11 = 2.25 + 0.25 (f'' = 0.5).
    const ProgramRun run =
        RunBuiltProgram("XrayFactors", {}, "1\nF\n1\n1 0 0 0 0 0 0 0 0 0.5 0.5\nd\n7\nout.txt\n", dir.path(), kTableNames);
    ASSERT_EQ(run.status, 0) << run.output;
    // A name with an extension is used as typed, whereas out in the test above became out.dat.
    const auto lines = SplitLines(dir.Read("out.txt"));
    ASSERT_EQ(lines.size(), 5u);
    // One type has a single weight and there is no Compton, which leaves Q, y' and w11. Option 7
    // leaves y at 2.
    EXPECT_EQ(lines[3], "      6.283185     2.000000     2.500000");
}

TEST(MagneticFactorsRun, SubtractsWithAnEmptySecondLine)
{
    TempDirectory dir;
    dir.Write("d", kData);
    const ProgramRun run =
        RunBuiltProgram("MagneticFactors", {}, "d\n0.5\n2\n\nFe3\nFE3+\nm\n", dir.path(), kTableNames);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" No input was given\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Symbol not found: Fe3\n"), std::string::npos) << run.output;
    // The 14 coefficients of the table's FE3+ lines.
    std::string coefficients;
    // The typed symbol is not echoed, so the coefficients follow the prompt on the same line. The
    // text after the last "symbol: ", 8 characters long, is taken, and later lines replace earlier
    // ones because the refused answers came first.
    for (const std::string& line : SplitLines(run.output))
        if (line.find("symbol: ") != std::string::npos) coefficients = line.substr(line.rfind("symbol: ") + 8);
    ExpectSameTokens(coefficients,
                     "0.3972 13.2442 0.6295 4.9034 -0.0314 0.3496 0.0044 1.3602 11.998 1.5188 5.003 0.4705 1.991 0.0038",
                     1e-6);
    const auto lines = SplitLines(dir.Read("m"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], " 3");
    // No title is carried over: the line is empty but present, so the rows still begin on the
    // third line.
    EXPECT_EQ(lines[1], "");
    // 0.0484 * 0.5 * 4 * j0^2 with periodictable's j0: 0.096742 at 0, 0.039200 at 3.
    ExpectSameTokens(lines[2] + " " + lines[4], "0 9.903258 3 4.960800", 2e-6);
}

TEST(MagneticFactorsRun, TypedCoefficientsWithoutMomentLeaveYUnchanged)
{
    TempDirectory dir;
    dir.Write("d.dat", kData);
    // With a moment of 0 the term is 0 whatever the coefficients are, so the numbers 1 to 7 are
    // arbitrary.
    const ProgramRun run =
        RunBuiltProgram("MagneticFactors", {}, "d.dat\n1\n0\n1 2 3 4 5 6 7\nout\n", dir.path(), kTableNames);
    ASSERT_EQ(run.status, 0) << run.output;
    // MagneticFactors takes the output name as typed, while XrayFactors adds .dat to the same
    // answer.
    EXPECT_FALSE(dir.Exists("out.dat"));
    ExpectSameTokens(dir.Read("out"), " 3\n\n0 10\n6.2831853 2\n3 5\n", 1e-6);
}

// A value that the output could not hold (a field of asterisks, Infinity) stops the run before
// the output question, naming where it enters or which result overflows.
struct FactorsRefusal {
    const char* name;
    const char* program;
    std::string data;  // the input file d.dat
    // Most cases include the output name although it must not be asked for, so a program that went
    // on would find an answer and write the file.
    std::string answers;
    std::string message;
};

// GoogleTest finds this function by its name and argument type, and then shows the case name in
// its messages instead of a dump of the struct.
void PrintTo(const FactorsRefusal& c, std::ostream* os) { *os << c.name; }

class FactorsRefusals : public ::testing::TestWithParam<FactorsRefusal> {};

TEST_P(FactorsRefusals, StopWithTheValueAndWriteNothing)
{
    const FactorsRefusal& c = GetParam();
    TempDirectory dir;
    dir.Write("d.dat", c.data);
    const ProgramRun run = RunBuiltProgram(c.program, {}, c.answers, dir.path(), kTableNames);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << run.output;
    // The prompt must not appear at all, which proves that the check runs before the output
    // question.
    EXPECT_EQ(run.output.find("Output file"), std::string::npos) << run.output;
    // The directory must hold the input and nothing else, which also catches a file under an
    // unexpected name.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"d.dat"});
}

// Eleven numbers with a1 = 1 and the rest 0, so f = 1 at every Q and the results depend only on
// the other answers.
const std::string kTyped = "1 0 0 0 0 0 0 0 0 0 0\n";
// The largest single real is about 3.4e38, so the square of 3e38 overflows. F13.6 has 13
// characters, but 1000000.000000 and -100000.000000 need 14. Those two values are refused as the
// data file is read, so their answers stop after its name.
INSTANTIATE_TEST_SUITE_P(
    Values, FactorsRefusals,
    ::testing::Values(
        FactorsRefusal{"XrayCoefficientSquareOverflows", "XrayFactors", kData,
                       "1\nF\n1\n3e38 0 0 0 0 0 0 0 0 0 0\nd\n1\nout\n",
                       "At Q = 0 (row 1 of d.dat) the weight of types 1 and 1 overflows"},
        FactorsRefusal{"XrayAverageOverflows", "XrayFactors", kData, "1\nF\n1\n3e38 0 0 0 0 0 0 0 0 0 0\nd\n4\nout\n",
                       "At Q = 0 (row 1 of d.dat) <f**2> overflows"},
        FactorsRefusal{"XrayDivisorOverflows", "XrayFactors", kData, "1\nF\n1\n3e38 0 0 0 0 0 0 0 0 0 0\nd\n2\nout\n",
                       "<f**2> overflows at Q = 0.000000: the data cannot be divided by it"},
        // f = 1, so the weight is c^2 = 4.6e18, far wider than F13.6.
        FactorsRefusal{"XrayConcentrationBeyondTheField", "XrayFactors", kData, "1\nF\n2147483648\n" + kTyped + "d\n1\nout\n",
                       "At Q = 0 (row 1 of d.dat) the weight of types 1 and 1 is 4.61169e+18, more than the output's "
                       "field F13.6 can hold"},
        FactorsRefusal{"XrayComptonBeyondTheField", "XrayFactors", kData,
                       "1\nT\n1e30\n1\n" + kTyped + "10\nd\n1\nout\n", "the Compton scattering"},
        FactorsRefusal{"XrayQBeyondTheField", "XrayFactors", "2\n t\n1 1\n1e6 2\n", "1\nF\n1\n" + kTyped + "d\n",
                       "Input file d.dat, line 4: row 2 holds 1e+06, more than the output's field F13.6 can hold"},
        FactorsRefusal{"XrayNegativeYBeyondTheField", "XrayFactors", "1\n t\n1 -100000\n", "1\nF\n1\n" + kTyped + "d\n",
                       "Input file d.dat, line 3: row 1 holds -100000, more than the output's field F13.6 can hold"},
        FactorsRefusal{"MagneticCoefficientSquareOverflows", "MagneticFactors", kData,
                       "d.dat\n1\n1\n-1e30 0 0 0 0 0 0\nout\n",
                       "At Q = 0 (row 1 of d.dat) the paramagnetic scattering overflows"},
        // y - P: -3.4e38 - 4.84e36 lies beyond the largest single real.
        FactorsRefusal{"MagneticDifferenceOverflows", "MagneticFactors", "1\n t\n0 -3.4e38\n",
                       "d.dat\n1\n1\n1e19 0 0 0 0 0 0\nout\n",
                       "At Q = 0 (row 1 of d.dat) the paramagnetic scattering leaves a result that overflows"}),
    [](const ::testing::TestParamInfo<FactorsRefusal>& info) { return std::string(info.param.name); });

}  // namespace
