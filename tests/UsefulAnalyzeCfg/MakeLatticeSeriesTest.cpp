// The test-input maker: the series it writes and the sizes it refuses.
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct MakerCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* expected;  // a line of the first file written, or the message
};

void PrintTo(const MakerCase& c, std::ostream* os) { *os << c.name; }

class MakeLatticeSeriesRuns : public testing::TestWithParam<MakerCase> {};

TEST_P(MakeLatticeSeriesRuns, WriteTheSeriesOrRefuse)
{
    const MakerCase& c = GetParam();
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("MakeLatticeSeries", c.arguments, "", dir.path());
    EXPECT_EQ(run.status, c.status) << run.output;
    if (c.status == 0) {
        const auto lines = SplitLines(dir.Read("s.cfg1"));
        // Whole lines are compared, so the leading blanks in `expected` count.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << dir.Read("s.cfg1");
        // Holds only if a successful case asks for at least two configurations, its last argument.
        EXPECT_TRUE(dir.Exists("s.cfg2"));
    } else {
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        // A refusal must come before any output is created, under a numbered or a plain name.
        EXPECT_FALSE(dir.Exists("s.cfg1"));
        EXPECT_FALSE(dir.Exists("s.cfg"));
    }
}

// With 8 n^3 atoms, n = 645 gives 2146689000, which fits a 32-bit int; n = 646 gives 2156689088,
// which does not.
const MakerCase kRuns[] = {
    // 2 cells per edge: 4 * 8 atoms per type, 64 in all.
    {"two_cells", {"s", "2", "4.0", "0.05", "2"}, 0, "         64 molecules (of all types)"},
    {"one_cell_beyond_the_largest", {"s", "646", "4.0", "0.05", "2"}, 1, "Too many cells"},
    {"cells_overflowing_int", {"s", "1000", "4.0", "0.05", "2"}, 1, "Too many cells"},
    {"no_configurations", {"s", "2", "4.0", "0.05", "0"}, 1, "must be positive"},
    {"beyond_two_digits", {"s", "2", "4.0", "0.05", "100"}, 1, "At most 99 configurations"},
};

// GoogleTest needs these names unique, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, MakeLatticeSeriesRuns, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<MakerCase>& info) { return std::string(info.param.name); });

}  // namespace
