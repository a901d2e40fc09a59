/*
 * Splits a line into words separated by blanks and tabs, by taking the first word and then going
 * on with the text after it. The results are views into the caller's text, so that text must
 * outlive them.
 */
#include "fileio_WIN/LineWords.h"

namespace {
constexpr std::string_view kBlanks = " \t";
}  // namespace

std::string_view FirstWord(std::string_view line)
{
    const auto start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    line = line.substr(start);
    const auto end = line.find_first_of(kBlanks);
    return end == std::string_view::npos ? line : line.substr(0, end);
}

std::string_view AfterFirstWord(std::string_view line)
{
    const auto start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    line = line.substr(start);
    const auto end = line.find_first_of(kBlanks);
    if (end == std::string_view::npos) return {};
    line = line.substr(end);
    const auto next = line.find_first_not_of(kBlanks);
    // The rest starts at its next word: "  ab  cd" leaves "cd".
    return next == std::string_view::npos ? std::string_view() : line.substr(next);
}

int WordCount(std::string_view line) { return static_cast<int>(Words(line).size()); }

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    // An empty first word means that only separators are left, which ends the loop.
    for (std::string_view word = FirstWord(line); !word.empty(); word = FirstWord(line)) {
        words.push_back(word);
        line = AfterFirstWord(line);
    }
    return words;
}
