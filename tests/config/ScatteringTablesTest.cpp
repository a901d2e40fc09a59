// The scattering-table lookups on small hand-made tables: locating the table,
// the comment-line, column and case rules, symbols not found, and units left closed.
#include "config/ScatteringTables.h"

#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(HVZP_FIXTURES) / "config";

// Each test runs in a fresh working directory with the three logical names undefined.
class TableLookup : public testing::Test {
protected:
    // The working directory is process-wide, so the old one is kept for TearDown. The logical
    // names are removed because a table named in the user's environment would otherwise be read in
    // place of the fixture.
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(directory_.path());
        for (const char* name : {"NXSECTION", "MXSECTION", "XXSECTION"}) ::unsetenv(name);
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time directory_ goes away.
    void TearDown() override
    {
        fs::current_path(previous_);
        for (const char* name : {"NXSECTION", "MXSECTION", "XXSECTION"}) ::unsetenv(name);
    }

    // Puts a fixture table into the working directory, under its own name unless another is given.
    // copy_file throws if the target already exists, so a table can be copied only once per test.
    void CopyFixture(const std::string& name, const std::string& as = "")
    {
        fs::copy_file(kFixtures / name, directory_.path() / (as.empty() ? name : as));
    }

    TempDirectory directory_;
    fs::path previous_;
};

// The outputs of a neutron lookup. They start at -1 so that a field the lookup did not set is
// recognisable.
struct Neutron {
    int z = -1;
    float first = -1, b = -1, third = -1, fourth = -1;
    int status = -1;
};

Neutron LookupNeutron(std::string_view symbol)
{
    Neutron n;
    LookupNeutronTable(n.z, symbol, n.first, n.b, n.third, n.fourth, n.status);
    return n;
}

// The status stays -1 if the lookup returns normally, which fails the callers' comparison with 1.
struct Stopped {
    int status = -1;
    std::string output;
};

// Runs a lookup that is expected to end the program through the error stop.
template <class F>
Stopped CatchErrorStop(F lookup)
{
    Settings().logUnit = 99;  // the error stop then does not wait for ENTER
    testing::internal::CaptureStdout();
    Stopped stopped;
    // The error stop arrives here as a ProgramEnd exception, so the test program goes on and can
    // look at the status.
    try {
        lookup();
    } catch (const ProgramEnd& end) {
        stopped.status = end.status;
    }
    // The screen unit has its own buffer. It must be flushed before the capture ends, or the
    // message would be absent from the output and turn up later.
    FlushUnit(kScreenUnit);
    stopped.output = testing::internal::GetCapturedStdout();
    // Settings are shared by the whole program, so the log unit is set back for the tests that
    // follow.
    Settings().logUnit = Settings().screenUnit;
    return stopped;
}

// ---- locating the table ----

TEST_F(TableLookup, NeutronTableInTheWorkingDirectory)
{
    CopyFixture("nxsection.dat");
    const Neutron fe = LookupNeutron("Fe");
    EXPECT_EQ(fe.status, kTableFound);
    EXPECT_EQ(fe.z, 26);
    EXPECT_FLOAT_EQ(fe.first, 55.845f);
    EXPECT_FLOAT_EQ(fe.b, 9.45f);
    EXPECT_FLOAT_EQ(fe.third, 11.22f);
    EXPECT_FLOAT_EQ(fe.fourth, 2.56f);
}

TEST_F(TableLookup, LogicalNameIsTakenFirst)
{
    CopyFixture("nxsection.dat");
    TempDirectory other;
    // The length of -1 differs from the 9.45 of the fixture, so the value of b tells which of the
    // two tables was read.
    other.Write("mine.dat", "   1    9.000000  fe     -1.00000    2.00000      3.00000\n");
    ::setenv("NXSECTION", (other / "mine.dat").c_str(), 1);
    const Neutron fe = LookupNeutron("fe");
    EXPECT_EQ(fe.status, kTableFound);
    EXPECT_FLOAT_EQ(fe.b, -1.0f);
}

TEST_F(TableLookup, LogicalNameWithoutExtensionGetsDat)
{
    TempDirectory other;
    // The file carries the extension, while the logical name set below does not.
    other.Write("mine.dat", "   1    9.000000  fe     -1.00000    2.00000      3.00000\n");
    ::setenv("NXSECTION", (other / "mine").c_str(), 1);
    const Neutron fe = LookupNeutron("FE");
    EXPECT_EQ(fe.status, kTableFound);
    EXPECT_FLOAT_EQ(fe.b, -1.0f);
}

TEST_F(TableLookup, LogicalNameOfAMissingFileFallsBackWithoutAMessage)
{
    // The table in the working directory is the fallback; the logical name points to a file that
    // was never written.
    CopyFixture("nxsection.dat");
    ::setenv("NXSECTION", (directory_ / "missing.dat").c_str(), 1);
    testing::internal::CaptureStdout();
    const Neutron fe = LookupNeutron("fe");
    FlushUnit(kScreenUnit);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fe.status, kTableFound);
    EXPECT_FLOAT_EQ(fe.b, 9.45f);
}

TEST_F(TableLookup, NoTableStopsNamingTheLogicalName)
{
    // Neither place can supply a table: the fresh directory is empty and the logical names are
    // undefined.
    Stopped n = CatchErrorStop([] { LookupNeutron("fe"); });
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.output, " NXSECTION file not found\n");
    std::array<float, 14> magnetic{};
    std::array<float, 11> xray{};
    int status = -1;
    Stopped m = CatchErrorStop([&] { LookupMagneticTable("FE2+", magnetic, status); });
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.output, " MXSECTION file not found\n");
    ::setenv("XXSECTION", "missing", 1);
    Stopped x = CatchErrorStop([&] { LookupXrayTable("C", xray, status); });
    EXPECT_EQ(x.status, 1);
    // The message names the logical name, not the file it pointed to.
    EXPECT_EQ(x.output, " XXSECTION file not found\n");
    // 11 is the lowest free unit, the one a lookup would take, so it shows whether a failed search
    // left something open.
    EXPECT_FALSE(IsUnitOpen(11));
}

// ---- the neutron table ----

struct NeutronCase {
    // A symbol with the expected status; z and b are compared only when the record is found, so
    // the other rows carry zeros.
    std::string name;
    std::string symbol;
    int status;
    int z;
    float b;
};
// Takes the fresh directory and the cleared names from TableLookup and adds the parameter, so each
// case starts from the same state.
class NeutronLookup : public TableLookup, public testing::WithParamInterface<NeutronCase> {};
TEST_P(NeutronLookup, FindsTheRecordOfTheSymbol)
{
    CopyFixture("nxsection.dat");
    const NeutronCase& c = GetParam();
    const Neutron n = LookupNeutron(c.symbol);
    EXPECT_EQ(n.status, c.status);
    if (c.status == kTableFound) {
        EXPECT_EQ(n.z, c.z);
        EXPECT_FLOAT_EQ(n.b, c.b);
    }
}
// The symbol asked for is put into lower case and cut to five characters, but the table text is
// compared as it stands. "Fe" therefore finds "fe", while an entry in capitals or shifted to the
// right in its field can never match. "ABCDEF" becomes "abcde" and is found, but "abcd" is not,
// since the full field has to agree.
INSTANTIATE_TEST_SUITE_P(
    Symbols, NeutronLookup,
    testing::Values(NeutronCase{"UpperCase", "FE", kTableFound, 26, 9.45f},
                    NeutronCase{"MixedCase", "Fe", kTableFound, 26, 9.45f},
                    NeutronCase{"LowerCase", "fe", kTableFound, 26, 9.45f},
                    NeutronCase{"LeadingBlanksDropped", "   Ni  ", kTableFound, 28, 10.3f},
                    NeutronCase{"NegativeLength", "V", kTableFound, 23, -0.3824f},
                    NeutronCase{"Hydrogen", "H", kTableFound, 1, -3.739f},
                    NeutronCase{"Deuterium", "D", kTableFound, 1, 6.671f},
                    NeutronCase{"SixCharactersCutToFive", "ABCDEF", kTableFound, 98, -1.0f},
                    NeutronCase{"FiveCharactersDoNotMatchFour", "abcd", kTableNotFound, 0, 0},
                    NeutronCase{"UpperCaseInTheTableIsNeverFound", "Cu", kTableNotFound, 0, 0},
                    NeutronCase{"RightAdjustedInTheTableIsNeverFound", "zn", kTableNotFound, 0, 0},
                    NeutronCase{"UnreadableLineIsPassedOver", "bad", kTableNotFound, 0, 0},
                    NeutronCase{"RecordAfterAnUnreadableLine", "o", kTableFound, 8, 5.803f},
                    NeutronCase{"ExclamationLineFurtherDownIsARecord", "Ag", kTableFound, 47, 5.922f},
                    NeutronCase{"NotInTheTable", "Xx", kTableNotFound, 0, 0},
                    NeutronCase{"BlankSymbolMatchesNothingHere", "", kTableNotFound, 0, 0}),
    [](const testing::TestParamInfo<NeutronCase>& info) { return info.param.name; });

TEST_F(TableLookup, NumbersWithoutAPointHaveTheFieldsDecimalsAndBlanksInsideAreIgnored)
{
    // As in Fortran input, a number without a point takes its decimals from the format: with F10.6
    // the last six digits are decimals, so 123456789 reads as 123.456789.
    CopyFixture("nxsection.dat");
    const Neutron n = LookupNeutron("imp");
    ASSERT_EQ(n.status, kTableFound);
    EXPECT_EQ(n.z, 99);
    EXPECT_FLOAT_EQ(n.first, 123.456789f);  // "123456789" in F10.6
    EXPECT_FLOAT_EQ(n.b, 1.23456f);         // "123456" in F10.5
    EXPECT_FLOAT_EQ(n.third, 0.12345f);     // "1 2 345" in F9.5
    EXPECT_FLOAT_EQ(n.fourth, 1.5f);        // an explicit point wins
}

TEST_F(TableLookup, NotFoundLeavesTheLastRecordReadInTheOutputs)
{
    CopyFixture("nxsection.dat");
    // The record is read straight into the outputs before its symbol is compared. After a search
    // without success they hold the last line, so a caller has to go by the status alone.
    const Neutron n = LookupNeutron("xx");
    EXPECT_EQ(n.status, kTableNotFound);
    EXPECT_EQ(n.z, 8);  // oxygen is the last line
    EXPECT_FLOAT_EQ(n.b, 5.803f);
}

TEST_F(TableLookup, TableOfCommentLinesOnlyGivesNotFound)
{
    // A table that exists but holds no record is an ordinary "not found", unlike an absent table,
    // which stops the program. The third file is entirely empty.
    directory_.Write("nxsection.dat", "! only\n! comments\n");
    directory_.Write("mxsection.dat", "! only comments\n");
    directory_.Write("xxsection.dat", "");
    EXPECT_EQ(LookupNeutron("fe").status, kTableNotFound);
    std::array<float, 14> magnetic{};
    std::array<float, 11> xray{};
    int status = -1;
    LookupMagneticTable("FE", magnetic, status);
    EXPECT_EQ(status, kTableNotFound);
    LookupXrayTable("FE", xray, status);
    EXPECT_EQ(status, kTableNotFound);
}

TEST_F(TableLookup, TwoLookupsInARowUseTheLowestFreeUnitAndLeaveItClosed)
{
    CopyFixture("nxsection.dat");
    CopyFixture("mxsection.dat");
    CopyFixture("xxsection.dat");
    // Fixes the starting point: the checks on unit 11 below mean something only if a lookup would
    // really choose it.
    ASSERT_EQ(FreeUnit(), 11);
    // A failed search reads to the end of the file and a successful one leaves early; both ways
    // must close the unit.
    EXPECT_EQ(LookupNeutron("xx").status, kTableNotFound);
    EXPECT_FALSE(IsUnitOpen(11));
    EXPECT_EQ(LookupNeutron("ni").status, kTableFound);
    EXPECT_FALSE(IsUnitOpen(11));
    std::array<float, 14> magnetic{};
    std::array<float, 11> xray{};
    int status = -1;
    LookupMagneticTable("XX", magnetic, status);
    LookupMagneticTable("FE3+", magnetic, status);
    EXPECT_EQ(status, kTableFound);
    LookupXrayTable("XX", xray, status);
    LookupXrayTable("C", xray, status);
    EXPECT_EQ(status, kTableFound);
    EXPECT_EQ(FreeUnit(), 11);
    // A unit that the program holds open is passed over.
    ASSERT_EQ(OpenRead(11, "nxsection.dat", ""), 0);
    // With 11 taken, the lookup has to move on to 12, close that again and leave the program's own
    // unit open.
    EXPECT_EQ(LookupNeutron("d").status, kTableFound);
    EXPECT_TRUE(IsUnitOpen(11));
    EXPECT_FALSE(IsUnitOpen(12));
    CloseUnit(11);
}

// ---- the magnetic table ----

struct MagneticCase {
    // An ion takes two lines of seven coefficients, so the eighth is the first of the second line.
    // Checking 1, 8 and 14 shows that both lines were read and joined in the right place.
    std::string name;
    std::string symbol;
    int status;
    float first, eighth, last;  // coefficients 1, 8 and 14
};
class MagneticLookup : public TableLookup, public testing::WithParamInterface<MagneticCase> {};
TEST_P(MagneticLookup, ReadsBothLinesOfTheIon)
{
    CopyFixture("mxsection.dat");
    const MagneticCase& c = GetParam();
    std::array<float, 14> coefficients{};
    int status = -1;
    LookupMagneticTable(c.symbol, coefficients, status);
    EXPECT_EQ(status, c.status);
    if (c.status == kTableFound) {
        EXPECT_FLOAT_EQ(coefficients[0], c.first);
        EXPECT_FLOAT_EQ(coefficients[7], c.eighth);
        EXPECT_FLOAT_EQ(coefficients[13], c.last);
    }
}
// The case rule is the reverse of the neutron table: the symbol is put into capitals, so "fe2+" is
// found and an entry with small letters is not. It is also cut to four characters, which turns
// "Fe3+xx" into "FE3+". The neutral atom must not be confused with its ions, which begin with the
// same letters.
INSTANTIATE_TEST_SUITE_P(
    Ions, MagneticLookup,
    testing::Values(MagneticCase{"NeutralAtomNotTheIon", "Fe", kTableFound, 0.0706f, 1.9405f, 0.0036f},
                    MagneticCase{"Ion", "fe2+", kTableFound, 0.0263f, 1.6490f, 0.0035f},
                    MagneticCase{"SixCharactersCutToFour", "Fe3+xx", kTableFound, 0.3972f, 1.3602f, 0.0038f},
                    MagneticCase{"ImpliedDecimals", "imp", kTableFound, 1.2345f, 7.0f, 13.0f},
                    MagneticCase{"LowerCaseInTheTableIsNeverFound", "Mn2+", kTableNotFound, 0, 0, 0},
                    MagneticCase{"NotInTheTable", "CO2+", kTableNotFound, 0, 0, 0}),
    [](const testing::TestParamInfo<MagneticCase>& info) { return info.param.name; });

TEST_F(TableLookup, MagneticCoefficientsInOrder)
{
    CopyFixture("mxsection.dat");
    std::array<float, 14> c{};
    int status = -1;
    LookupMagneticTable("FE2+", c, status);
    ASSERT_EQ(status, kTableFound);
    const std::array<float, 14> expected = {0.0263f, 34.9597f, 0.3668f, 15.9435f, 0.6188f, 5.5935f, -0.0119f,
                                            1.6490f, 16.5593f, 1.9064f, 6.1325f,  0.5206f, 2.1370f, 0.0035f};
    for (int k = 0; k < 14; ++k) EXPECT_FLOAT_EQ(c[k], expected[k]) << k;
}

TEST_F(TableLookup, MagneticTableEndingBeforeTheSecondLineGivesNotFound)
{
    // The symbol matches, but the file ends after the first seven coefficients. A half-read ion
    // must not count as found.
    directory_.Write("mxsection.dat", " CU2+   0.0232  34.9686   0.4023  11.5640   0.5882   3.8428  -0.0137\n");
    std::array<float, 14> c{};
    int status = -1;
    LookupMagneticTable("Cu2+", c, status);
    EXPECT_EQ(status, kTableNotFound);
    EXPECT_FALSE(IsUnitOpen(11));
}

// ---- the X-ray table ----

TEST_F(TableLookup, XrayCoefficientsFollowedByTwoZeros)
{
    CopyFixture("xxsection.dat");
    std::array<float, 11> c;
    // The fill value shows that the last two elements are set to zero by the lookup and not merely
    // left as they were.
    c.fill(99.0f);
    int status = -1;
    LookupXrayTable("c", c, status);
    ASSERT_EQ(status, kTableFound);
    const std::array<float, 11> expected = {2.31f, 20.8439f, 1.02f,   10.2075f, 1.5886f, 0.5687f,
                                            0.865f, 51.6512f, 0.2156f, 0.0f,     0.0f};
    for (int k = 0; k < 11; ++k) EXPECT_FLOAT_EQ(c[k], expected[k]) << k;
}

struct XrayCase {
    std::string name;
    std::string symbol;
    int status;
    float formFactorAtZero;  // a1 + a2 + a3 + a4 + c
};
class XrayLookup : public TableLookup, public testing::WithParamInterface<XrayCase> {};
TEST_P(XrayLookup, FindsTheElementByItsNameLine)
{
    CopyFixture("xxsection.dat");
    const XrayCase& x = GetParam();
    std::array<float, 11> c{};
    int status = -1;
    LookupXrayTable(x.symbol, c, status);
    EXPECT_EQ(status, x.status);
    if (x.status == kTableFound) {
        // The coefficients alternate between a and b, with c at index 8, so the even indices up to
        // 8 are summed. For carbon 2.31 + 1.02 + 1.5886 + 0.865 + 0.2156 = 5.9992, close to its
        // six electrons.
        EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], x.formFactorAtZero, 1e-4f);
    }
}
// The search must step over the coefficient lines of an element it does not want, or their digits
// could be taken for a name. The O1- entry breaks its nine numbers over the lines in another way
// and must still read the same.
INSTANTIATE_TEST_SUITE_P(
    Elements, XrayLookup,
    testing::Values(XrayCase{"Carbon", "C", kTableFound, 5.9992f},
                    XrayCase{"IronWithTextAfterTheName", "Fe", kTableFound, 25.9904f},
                    XrayCase{"IonWithCoefficientsSplitDifferently", "O1-", kTableFound, 8.99222f},
                    XrayCase{"LowerCaseInTheTableIsNeverFound", "C2", kTableNotFound, 0},
                    // "1 2 " stands in columns 1-4 of a coefficient line, never of a name line.
                    XrayCase{"CoefficientLinesAreNotNameLines", "1 2", kTableNotFound, 0},
                    XrayCase{"NotInTheTable", "Zr", kTableNotFound, 0}),
    [](const testing::TestParamInfo<XrayCase>& info) { return info.param.name; });

TEST_F(TableLookup, XrayTableEndingWithinTheCoefficientsGivesNotFound)
{
    // Five of the nine numbers are present. Running out of lines is reported through the status,
    // not by a stop.
    directory_.Write("xxsection.dat", "N\n  12.2126  0.0057  3.1322  9.8933  2.0125\n");
    std::array<float, 11> c{};
    int status = -1;
    LookupXrayTable("N", c, status);
    EXPECT_EQ(status, kTableNotFound);
    EXPECT_FALSE(IsUnitOpen(11));
}

TEST_F(TableLookup, DamagedCoefficientLineStopsWithTheFileAndTheField)
{
    // Eight numbers are readable and the ninth is not. Unlike a file that ends early, damaged text
    // stops the program, and the message has to name both file and field.
    directory_.Write("xxsection.dat", "N\n  12.2126  0.0057  3.1322  9.8933  2.0125\n 28.9975  1.1663  0.5826 abc\n");
    std::array<float, 11> c{};
    int status = -1;
    const Stopped stopped = CatchErrorStop([&] { LookupXrayTable("N", c, status); });
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.output.find("xxsection.dat: cannot read 'abc' as a number"), std::string::npos)
        << stopped.output;
    // The stop leaves the lookup as an exception, and the unit must be closed on that way out as
    // well.
    EXPECT_FALSE(IsUnitOpen(11));
}

}  // namespace
