#pragma once
// Words of a text line as the keyword files of the suite separate them: runs of characters
// between blanks or TABs. Used by the readers of block and raw files for their keyword,
// value and column lines.
#include <string_view>
#include <vector>

// The first word of the line (empty when the line is blank).
std::string_view FirstWord(std::string_view line);
// The line after its first word and the blanks that follow it.
std::string_view AfterFirstWord(std::string_view line);
// The number of words of the line.
int WordCount(std::string_view line);
// The words of the line in order.
std::vector<std::string_view> Words(std::string_view line);
