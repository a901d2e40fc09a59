#pragma once
// Column files: line 1 the number of rows, line 2 a title of 80 characters, then one
// free-format read per row (a row may go on over lines; numbers beyond those wanted on its
// last line are ignored). The small column programs share these reads, writes and questions.
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kColumnTitleLength = 80;

// Writes the question (one blank, the text, no line end) and reads a file name of at most 80
// characters from the keyboard. The end of the answers ends the program naming the question.
std::string AskColumnName(std::string_view question);
// Writes the question and reads the numbers in free format; an answer that is no number
// ends the program naming the question.
void AskColumnNumbers(std::string_view question, std::vector<float>& values);
int AskColumnCount(std::string_view question);

// Reads a column file opened on `unit` (named `name` in messages). The row count is read
// first; a count above `limit` ends the program with "Too many data points" (the message the
// programs share), a count that is not a number or negative with a message naming the file.
// Then the title and `columns` numbers per row; a row that is not numbers or missing ends the
// program with a message naming the file and its line.
struct ColumnTable {
    std::string title;                     // exactly 80 characters
    std::vector<std::vector<float>> rows;  // each with `columns` values
};
ColumnTable ReadColumnTable(int unit, std::string_view name, int limit, int columns);

// Writes the count, the title as one blank and its 80 characters, and each row in free format.
void WriteColumnTable(int unit, const ColumnTable& table);
