#pragma once
// The rows of the probe programs' tables (test-bin/ReductionProbe, test-bin/RenderProbe: the
// door to routines no delivered program calls, with their command lines): the program and its
// arguments, the standard input, files made beforehand, the exit status and what it must
// write. Expected values are worked out apart from the code (a closed form, a count by hand,
// a reference computed elsewhere), never text the same code printed before.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

enum class ProbeMatch {
    FirstLines,         // the output starts with these lines, each exactly
    AllTokens,          // the whole output, numbers within the tolerances, words exactly
    TokensAfterEquals,  // what follows the "=" line, numbers within the tolerances
    Contains,           // every line given appears somewhere in the output
};

struct ProbeRow {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    int status;
    std::vector<std::string> lines;
    ProbeMatch match = ProbeMatch::FirstLines;
    double absolute = 0;  // tolerances of the numbers (token matches)
    double relative = 0;
    std::map<std::string, std::string> environment = {};
    std::vector<std::pair<std::string, std::string>> files = {};  // made in the run's folder
};
inline void PrintTo(const ProbeRow& row, std::ostream* out) { *out << row.name; }
inline std::string ProbeRowName(const testing::TestParamInfo<ProbeRow>& info) { return info.param.name; }

// The lines of a text (a row's expected output written as one string).
inline std::vector<std::string> ProbeLines(const std::string& text) { return SplitLines(text); }

inline std::string JoinedProbeLines(const std::vector<std::string>& lines, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

// Runs the row's program in a fresh folder and checks its status and output.
inline void ExpectProbeRun(const ProbeRow& row)
{
    TempDirectory directory;
    for (const auto& [name, text] : row.files) directory.Write(name, text);
    const ProgramRun run = RunBuiltProgram(row.program, row.arguments, row.input, directory.path(), row.environment);
    EXPECT_EQ(run.status, row.status) << run.output;
    const auto lines = SplitLines(run.output);
    switch (row.match) {
    case ProbeMatch::FirstLines:
        ASSERT_GE(lines.size(), row.lines.size()) << run.output;
        for (std::size_t i = 0; i < row.lines.size(); ++i) EXPECT_EQ(lines[i], row.lines[i]) << run.output;
        break;
    case ProbeMatch::AllTokens:
        EXPECT_EQ(TokenDifference(run.output, JoinedProbeLines(row.lines), row.relative, row.absolute), "")
            << run.output;
        break;
    case ProbeMatch::TokensAfterEquals: {
        std::size_t equals = 0;
        while (equals < lines.size() && lines[equals] != "=") ++equals;
        ASSERT_LT(equals, lines.size()) << run.output;
        EXPECT_EQ(TokenDifference(JoinedProbeLines(lines, equals + 1), JoinedProbeLines(row.lines), row.relative,
                                  row.absolute),
                  "")
            << run.output;
        break;
    }
    case ProbeMatch::Contains:
        for (const std::string& line : row.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << "expected \"" << line << "\" in:\n" << run.output;
        break;
    }
}
