// The double-scattering estimate: the direct quadrature against an independent numpy
// evaluation of the same sums and a 16-point one (tests/fixtures/reduction/absorption/
// generate.py), the table lookup on a table of X*Y (exact for bilinear interpolation), the
// table file's reading and its failures.
#include "reduction/DoubleScattering.h"
#include "tests/reduction/AbsorptionFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The tests check each way DoubleScattering can get its ratio delta: by bilinear lookup in a table
// over R mu and R/H, or by quadrature when the point is outside the table or there is no file.
// Either way delta times muSc / mu goes through this polynomial, so expected results are built
// with it. The table lives in shared state and is read at the first call that needs it, so a
// FreshTable must exist before that call. Console output shows which way was taken.
double Polynomial(double D)
{
    return D + 0.693956559 * D * D + 0.370110165 * std::pow(D, 3) + 0.160525235 * std::pow(D, 4) +
           0.058706371 * std::pow(D, 5);
}

// A fresh run's table, read from `file` (none when empty) at the next call.
struct FreshTable {
    // The constructor only empties the table; the file is opened by the next DoubleScattering
    // call, which finds its name in the environment variable.
    explicit FreshTable(const std::string& file) : environment("DOUBLESCATTERING", file)
    {
        SharedDoubleScatteringTable() = DoubleScatteringTable{};
    }
    // Empties the table again, so that a later test cannot pick up this one's values or its
    // status.
    ~FreshTable() { SharedDoubleScatteringTable() = DoubleScatteringTable{}; }
    ScopedEnvironment environment;
};

TEST(DoubleScatteringDirect, AgreesWithTheSameQuadratureAndWithASixteenPointOne)
{
    const auto rows = AbsorptionRows("double_scattering_cases.txt");
    // Later tests pick rows of this file by index, up to 4, so the count is checked as a hard
    // condition.
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows) {
        double delta = 0;
        DoubleScatteringDirect(row[0], row[1], delta);
        // The third column is the same sum evaluated elsewhere, so only rounding may differ. The
        // fourth comes from a finer rule, and 2 percent leaves room for the quadrature error
        // itself.
        EXPECT_NEAR(delta, row[2], 1e-5 * row[2]) << row[0] << " " << row[1];
        EXPECT_NEAR(delta, row[3], 0.02 * row[3]) << row[0] << " " << row[1];
    }
}

TEST(SecondScatterAverage, StraightUpFromAFlatCylinderIsTheSinglePathOverHeight)
{
    // Omega = (0, 0, 1): the path along -Omega ends at the floor, Q = z1; with the height
    // b -> 0 every exponent but tau + out vanishes and the average tends to 0.
    const double flat = SecondScatterAverage({0.0, 0.0, 1.0}, 3.14159265358979 / 3, 0.5, 1e-6);
    EXPECT_NEAR(flat, 0.0, 1e-6);
    const double taller = SecondScatterAverage({0.0, 0.0, 1.0}, 3.14159265358979 / 3, 0.5, 0.2);
    // A finite height must give something positive, so a function that returned 0 throughout would
    // not pass.
    EXPECT_GT(taller, 0.0);
}

struct LookupRow {
    std::string name;
    float R, H, mu, muSc;
};
void PrintTo(const LookupRow& row, std::ostream* out) { *out << row.name; }

class TableLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(TableLookup, IsExactOnATableOfXTimesY)
{
    const LookupRow& row = GetParam();
    FreshTable table(AbsorptionFixture("doublescattering_xy.dat"));
    ConsoleCapture console;
    // A start value that is no possible result shows up if the call leaves it untouched.
    double result = -1;
    DoubleScattering(row.R, row.H, row.mu, row.muSc, result);
    const double c = static_cast<double>(row.R) * row.mu, q = static_cast<double>(row.R) / row.H;
    // The table holds c q at (c, q), which bilinear interpolation reproduces between grid points
    // too. InsideACell has c = 0.85 and q = 0.3846, so delta = 0.3269, and times 1.2 / 1.7 the
    // argument is 0.2308.
    EXPECT_NEAR(result, Polynomial(row.muSc / row.mu * c * q), 2e-6);
    // The quadrature announces itself on the screen, so silence shows that the table gave the
    // result.
    EXPECT_EQ(console.Screen(), "");
}

// The rows cover a cell's inside, a grid point and the edges of the table, which still count as
// inside. Below the first row the lookup runs towards 0 at c = 0, where X*Y is 0 as well, so that
// row is exact too.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableLookup,
    ::testing::Values(LookupRow{"InsideACell", 0.5f, 1.3f, 1.7f, 1.2f},
                      LookupRow{"OnAGridPoint", 0.5f, 1.0f, 1.5f, 1.5f},
                      LookupRow{"LastRow", 1.0f, 1.6f, 1.85f, 1.0f},
                      LookupRow{"FirstColumn", 0.2f, 2.0f, 2.0f, 1.0f},
                      LookupRow{"LastColumn", 0.42f, 0.4f, 2.0f, 1.0f},
                      LookupRow{"BelowTheFirstRowTowardsZero", 0.2f, 0.5f, 0.1f, 0.1f},
                      LookupRow{"PartlyAbsorbing", 0.3f, 0.9f, 2.0f, 0.5f}),
    [](const ::testing::TestParamInfo<LookupRow>& info) { return info.param.name; });

TEST(DoubleScattering, OutsideTheTableTheQuadratureIsUsedWithAComment)
{
    FreshTable table(AbsorptionFixture("doublescattering_xy.dat"));
    ConsoleCapture console;
    double result = 0;
    // c = 0.3, q = 1.5 (above the last R/H), H mu = 0.2
    DoubleScattering(0.3f, 0.2f, 1.0f, 0.5f, result);
    const double delta = AbsorptionRows("double_scattering_cases.txt")[4][2];
    // Row 4 holds delta for c = 0.3 and H mu = 0.2; the factor 0.5 is muSc / mu.
    EXPECT_NEAR(result, Polynomial(0.5 * delta), 1e-5 * result);
    EXPECT_EQ(console.Screen(),
              "\n COMMENT - outside range tabulated: proceeding with calculation of multiple scattering\n\n");
}

TEST(DoubleScattering, NoScatteringGivesZero)
{
    FreshTable table(AbsorptionFixture("doublescattering_xy.dat"));
    // With mu = 0 the ratio muSc / mu would be 0 / 0, and a zero mu is otherwise refused. The case
    // without scattering must therefore be settled before both the check and the division.
    for (const float mu : {1.0f, 0.0f}) {
        double result = -1;
        DoubleScattering(0.5f, 1.0f, mu, 0.0f, result);
        EXPECT_EQ(result, 0.0) << mu;
    }
}

TEST(DoubleScattering, WithoutATableFileANoteNamesItOnceAndTheQuadratureIsUsed)
{
    TempDirectory directory;
    const std::string missing = (directory / "nothing.dat").string();
    FreshTable table(missing);
    ConsoleCapture console;
    const auto rows = AbsorptionRows("double_scattering_cases.txt");
    double first = 0, second = 0;
    // muSc equals mu in both calls, so delta enters the polynomial unscaled.
    DoubleScattering(0.05f, 0.1f, 1.0f, 1.0f, first);   // a = 0.05, b = 0.1
    DoubleScattering(0.2f, 0.5f, 1.0f, 1.0f, second);   // a = 0.2, b = 0.5
    EXPECT_NEAR(first, Polynomial(rows[0][2]), 1e-5 * first);
    EXPECT_NEAR(second, Polynomial(rows[1][2]), 1e-5 * second);
    // Two calls but one note: the failed search has to be remembered, or the second call would
    // print it again.
    EXPECT_EQ(console.Screen(),
              " COMMENT - no double-scattering table " + missing + ": multiple scattering is calculated directly\n");
}

// The fixture table with one line replaced.
std::string TableWithLine(int number, const std::string& text)
{
    std::ifstream in(AbsorptionFixture("doublescattering_xy.dat"));
    std::ostringstream out;
    std::string line;
    // Lines count from 1, as in the reader's messages. A number past the end leaves the table
    // unchanged.
    for (int k = 1; std::getline(in, line); ++k) out << (k == number ? text : line) << '\n';
    return out.str();
}

struct BadTableRow {
    std::string name;
    std::string text;
    std::string message;  // after the file name
};
void PrintTo(const BadTableRow& row, std::ostream* out) { *out << row.name; }

class BadTable : public ::testing::TestWithParam<BadTableRow> {};

TEST_P(BadTable, EndsTheProgramNamingFileAndLine)
{
    const BadTableRow& row = GetParam();
    TempDirectory directory;
    // The file must be written before the call in the lambda below, which is what triggers the
    // reading.
    directory.Write("table.dat", row.text);
    const std::string path = (directory / "table.dat").string();
    FreshTable table(path);
    const StopResult stop = CaptureStop(directory, [] {
        double result = 0;
        DoubleScattering(0.5f, 1.0f, 1.0f, 1.0f, result);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("Error reading double-scattering table " + path + row.message), std::string::npos)
        << stop.output;
    // A table that failed halfway must not be marked as read, or a later call would interpolate in
    // partly filled values.
    EXPECT_EQ(SharedDoubleScatteringTable().status, DoubleScatteringTable::Status::NotRead);
}

// EndsEarly cuts the text 200 characters after the first 1.8500, so its row asks only for some
// line number. FallingFirstAxis repeats 0.6000: equal neighbours are refused as well as falling
// ones, since a cell of zero width cannot be interpolated.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadTable,
    ::testing::Values(
        BadTableRow{"LetterInAValue", TableWithLine(15, "       0.0100 0.0150 0.0x00"), " line 15: "},
        BadTableRow{"EndsEarly", TableWithLine(200, "").substr(0, TableWithLine(200, "").find("1.8500") + 200),
                    " line "},
        BadTableRow{"EmptyFile", "", " line 1: the file ends before the table is complete"},
        BadTableRow{"FallingFirstAxis", TableWithLine(2, "       0.5500 0.6000 0.6000 0.7000"),
                    " line 2: the values of R mu do not rise"},
        BadTableRow{"FallingSecondAxis", TableWithLine(7, "       0.6000 0.6500 0.1000"),
                    " line 7: the values of R/H do not rise"}),
    [](const ::testing::TestParamInfo<BadTableRow>& info) { return info.param.name; });

TEST(DoubleScattering, NonPositiveDimensionsEndTheProgram)
{
    FreshTable table(AbsorptionFixture("doublescattering_xy.dat"));
    TempDirectory directory;
    const StopResult stop = CaptureStop(directory, [] {
        double result = 0;
        // H = 0 would make R/H infinite. muSc is 1 here because a call without scattering returns
        // 0 before the dimensions matter.
        DoubleScattering(0.5f, 0.0f, 1.0f, 1.0f, result);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.output.find("DoubleScattering: the radius, the height and the attenuation coefficient must be "
                               "positive numbers (R = 0.5, H = 0.0, mu = 1.0, muSc = 1.0)"),
              std::string::npos)
        << stop.output;
}

}  // namespace
