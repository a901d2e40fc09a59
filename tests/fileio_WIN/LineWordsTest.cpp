// Words of keyword and column lines.
#include "fileio_WIN/LineWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs each sample line through four word functions and checks that they agree: the full split,
// the count, the first word and the remainder all come from one expected row.
struct WordsCase {
    const char* name;
    std::string line;
    std::vector<std::string> words;
    // Starts at the second word and keeps later blanks as they are: "\tMONITOR\tDENC\t" leaves
    // "DENC\t", while "  ENCR  " leaves nothing.
    std::string afterFirst;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class LineWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(LineWords, SplitAtBlanksAndTabs)
{
    const std::vector<std::string_view> views = Words(GetParam().line);
    // Copied to strings because a vector of views does not compare with a vector of strings.
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), GetParam().words);
    EXPECT_EQ(WordCount(GetParam().line), static_cast<int>(GetParam().words.size()));
    // A line without words must give an empty first word; indexing the empty list would be
    // undefined.
    EXPECT_EQ(FirstWord(GetParam().line), GetParam().words.empty() ? "" : GetParam().words[0]);
    EXPECT_EQ(AfterFirstWord(GetParam().line), GetParam().afterFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineWords,
    ::testing::Values(WordsCase{"Empty", "", {}, ""}, WordsCase{"Blank", "   \t ", {}, ""},
                      WordsCase{"One", "ENCR", {"ENCR"}, ""}, WordsCase{"OneWithBlanks", "  ENCR  ", {"ENCR"}, ""},
                      WordsCase{"Several", " ENCR CTIME  D1", {"ENCR", "CTIME", "D1"}, "CTIME  D1"},
                      WordsCase{"Tabs", "\tMONITOR\tDENC\t", {"MONITOR", "DENC"}, "DENC\t"},
                      WordsCase{"CommasStayInWords", "1,2 3", {"1,2", "3"}, "3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
