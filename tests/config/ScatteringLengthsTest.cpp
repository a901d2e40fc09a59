// The scattering-length answer line: numbers in fm, symbols through the neutron table, and
// the two stops.
#include "config/ScatteringLengths.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

// An input line with the number of lengths wanted from it, and either the expected lengths or the
// message of the stop.
struct LengthCase {
    const char* name;
    const char* line;
    int wanted;
    std::vector<float> lengths;  // 10^-12 cm; empty when the line must stop the program
    const char* message;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ScatteringLengthLines : public testing::TestWithParam<LengthCase> {};

TEST_P(ScatteringLengthLines, GiveLengthsOrStop)
{
    const LengthCase& c = GetParam();
    TempDirectory dir;
    // Ni 10.3 fm and O 5.803 fm in the installed table.
    ScopedEnvironment table("NXSECTION", std::string(HVZP_SOURCE_DIR) + "/Tables/nxsection.dat");
    std::vector<float> lengths;
    // If the program stops, the assignment is never reached and lengths stays empty.
    const StopResult stop = CaptureStop(dir, [&] { lengths = ScatteringLengthsFromLine(c.line, c.wanted); });
    if (c.lengths.empty()) {
        EXPECT_TRUE(stop.stopped);
        // The whole output is compared, so a second message or a different leading blank would
        // fail too.
        EXPECT_EQ(stop.output, std::string(" ") + c.message + "\n");
        return;
    }
    EXPECT_FALSE(stop.stopped) << stop.output;
    ASSERT_EQ(lengths.size(), c.lengths.size());
    // The line and the table are in fm, the result in units of 10^-12 cm, a factor of ten: 10.3
    // becomes 1.03.
    for (std::size_t t = 0; t < lengths.size(); ++t) EXPECT_NEAR(lengths[t], c.lengths[t], 1e-6f) << t;
}

// Words beyond the wanted count are left alone. In the last row two billion lengths are wanted
// from two symbols, which must end in the ordinary message once the line runs out.
const LengthCase kLines[] = {
    {"symbols", "Ni O", 2, {1.03f, 0.5803f}, ""},
    {"numbers", "10.3 5.803", 2, {1.03f, 0.5803f}, ""},
    {"mixed_with_comment_words_left", "Ni 5.803 ignored", 2, {1.03f, 0.5803f}, ""},
    {"integer_length", "-3", 1, {-0.3f}, ""},
    {"too_few", "Ni", 2, {}, "Too few symbols/scattering lengths were given"},
    {"empty_line", "", 1, {}, "Too few symbols/scattering lengths were given"},
    {"unknown_symbol", "Ni Qq", 2, {}, "Symbol not found: Qq"},
    {"huge_count_runs_out", "Ni O", 2000000000, {}, "Too few symbols/scattering lengths were given"},
};

INSTANTIATE_TEST_SUITE_P(Lines, ScatteringLengthLines, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

}  // namespace
