#pragma once
// A row of the ReductionProbe tables: the routine, its standard input, the exit status and
// the first lines it must write.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

struct ProbeRow {
    std::string name;
    std::string routine;
    std::string input;
    int status;
    std::vector<std::string> lines;  // the expected output, line by line
    std::map<std::string, std::string> environment = {};
};
inline void PrintTo(const ProbeRow& row, std::ostream* out) { *out << row.name; }

// Runs the row's routine and compares the status and the first lines of the output.
inline void ExpectProbeLines(const ProbeRow& row)
{
    TempDirectory directory;
    const ProgramRun run = RunBuiltProgram("ReductionProbe", {row.routine}, row.input, directory.path(), row.environment);
    EXPECT_EQ(run.status, row.status) << run.output;
    const auto lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), row.lines.size()) << run.output;
    for (std::size_t i = 0; i < row.lines.size(); ++i) EXPECT_EQ(lines[i], row.lines[i]) << run.output;
}
