// The installed tables (Tables/*.dat) read through the lookups: well-known
// published values, and two whole-table checks from physics rather than from the files:
// every magnetic ion's <j0> is 1 at s = 0, and every X-ray form factor at s = 0 is the
// number of electrons, Z less the charge (Z taken from the neutron table).
#include "config/ScatteringTables.h"

#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <numbers>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kTables = fs::path(HVZP_SOURCE_DIR) / "Tables";

class InstalledTables : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NXSECTION", (kTables / "nxsection.dat").c_str(), 1);
        ::setenv("MXSECTION", (kTables / "mxsection.dat").c_str(), 1);
        ::setenv("XXSECTION", (kTables / "xxsection").c_str(), 1);  // ".dat" is added
    }
    void TearDown() override
    {
        for (const char* name : {"NXSECTION", "MXSECTION", "XXSECTION"}) ::unsetenv(name);
        EXPECT_FALSE(IsUnitOpen(11));
    }
};

struct Length {
    std::string symbol;
    int z;
    float b;  // fm
    float tolerance;
};

class NeutronScatteringLength : public InstalledTables, public testing::WithParamInterface<Length> {};
TEST_P(NeutronScatteringLength, IsThePublishedValue)
{
    const Length& l = GetParam();
    int z = 0, status = -1;
    float mass = 0, b = 0, coherent = 0, absorption = 0;
    LookupNeutronTable(z, l.symbol, mass, b, coherent, absorption, status);
    ASSERT_EQ(status, kTableFound);
    EXPECT_EQ(z, l.z);
    EXPECT_NEAR(b, l.b, l.tolerance);
    // The coherent cross section is 4 pi b^2 (b in fm, sigma in barn = 100 fm^2).
    EXPECT_NEAR(coherent, 4 * std::numbers::pi * b * b / 100, 0.01 + 0.002 * coherent);
    EXPECT_GT(mass, 0.9f * z);
}
INSTANTIATE_TEST_SUITE_P(Elements, NeutronScatteringLength,
                         testing::Values(Length{"Fe", 26, 9.45f, 0.005f}, Length{"Ni", 28, 10.3f, 0.005f},
                                         Length{"V", 23, -0.3824f, 0.0005f}, Length{"H", 1, -3.739f, 0.0005f},
                                         Length{"D", 1, 6.671f, 0.0005f}),
                         [](const testing::TestParamInfo<Length>& info) { return info.param.symbol; });

TEST_F(InstalledTables, XrayFormFactorsAtZeroOfCarbonAndIron)
{
    std::array<float, 11> c{};
    int status = -1;
    LookupXrayTable("C", c, status);
    ASSERT_EQ(status, kTableFound);
    EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], 6.0f, 0.01f);
    EXPECT_EQ(c[9], 0.0f);
    EXPECT_EQ(c[10], 0.0f);
    LookupXrayTable("fe", c, status);
    ASSERT_EQ(status, kTableFound);
    EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], 26.0f, 0.02f);
}

// The lines of a table after its leading comment lines.
std::vector<std::string> RecordLines(const fs::path& path)
{
    std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].empty() && lines[first][0] == '!') ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines;
}

std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST_F(InstalledTables, EveryMagneticIonHasJ0OfOneAtZero)
{
    const auto lines = RecordLines(kTables / "mxsection.dat");
    ASSERT_EQ(lines.size() % 2, 0u);
    int ions = 0;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const std::string symbol = Trim(lines[i].substr(1, 4));
        std::array<float, 14> c{};
        int status = -1;
        LookupMagneticTable(symbol, c, status);
        ASSERT_EQ(status, kTableFound) << symbol;
        EXPECT_NEAR(c[0] + c[2] + c[4] + c[6], 1.0f, 0.01f) << symbol;
        ++ions;
    }
    EXPECT_GT(ions, 50);
    std::array<float, 14> fe{};
    int status = -1;
    LookupMagneticTable("Fe2+", fe, status);
    ASSERT_EQ(status, kTableFound);
    EXPECT_FLOAT_EQ(fe[0], 0.0263f);  // A of <j0>, P.J. Brown's table
}

TEST_F(InstalledTables, EveryXrayFormFactorAtZeroIsTheNumberOfElectrons)
{
    const auto lines = RecordLines(kTables / "xxsection.dat");
    ASSERT_EQ(lines.size() % 3, 0u);
    int checked = 0;
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        const std::string symbol = Trim(lines[i].substr(0, 4));
        // Element letters, then an optional charge number and sign ("FE2+", "O1-", "H1-").
        std::size_t letters = 0;
        while (letters < symbol.size() && std::isalpha(static_cast<unsigned char>(symbol[letters]))) ++letters;
        const std::string element = symbol.substr(0, letters);
        int charge = 0;
        if (letters < symbol.size()) {
            const char sign = symbol.back();
            const std::string digits = symbol.substr(letters, symbol.size() - letters - 1);
            charge = (digits.empty() ? 1 : std::stoi(digits)) * (sign == '-' ? -1 : 1);
        }
        int z = 0, status = -1;
        float mass, b, coherent, absorption;
        LookupNeutronTable(z, element, mass, b, coherent, absorption, status);
        if (status != kTableFound) continue;  // elements without a neutron record
        std::array<float, 11> c{};
        LookupXrayTable(symbol, c, status);
        ASSERT_EQ(status, kTableFound) << symbol;
        EXPECT_NEAR(c[0] + c[2] + c[4] + c[6] + c[8], static_cast<float>(z - charge), 0.1f) << symbol;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

}  // namespace
