#pragma once
// The column file of the data utilities: line 1 the number of rows n (free format), line 2 a
// title (80 characters), then n rows of free-format numbers (a row may go on over lines; numbers
// beyond those wanted on its last line are ignored). The column programs also share their
// console questions here.
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kColumnTitleLength = 80;

struct ColumnFile {
    std::string title;                    // padded or cut to 80 characters
    std::vector<std::vector<float>> rows;  // each row holds the columns asked for
};

// Reads a column file open on `unit` (`name` in messages) with `columns` numbers per row. A file
// that breaks the layout ends the program with a message naming the file and the line; more
// than maxRows rows end it with tooManyMessage. With `field` (an edit descriptor such as
// "F13.5"), a number that the output's field would not hold ends it the same way.
ColumnFile ReadColumnFile(int unit, std::string_view name, int columns, int maxRows, std::string_view tooManyMessage,
                          std::string_view field = {});

// Opens the file (the default extension applied), reads it as above and closes it; a file that
// cannot be opened ends the program with "Cannot open input file NAME".
ColumnFile ReadColumnFile(std::string_view name, std::string_view extension, int columns, int maxRows,
                          std::string_view tooManyMessage, std::string_view field = {});

// Opens the output (OpenOutput) and writes the count and the title; the caller writes the rows
// and closes the unit, which is returned.
int StartColumnFile(std::string_view name, std::string_view extension, int count, std::string_view title);

// Writes the count, the title as one blank and its 80 characters, and each row in free format.
void WriteColumnFile(int unit, const ColumnFile& file);

// The column programs' questions on the console: one blank, the text, no line end; the end of
// the answers or an answer of the wrong kind ends the program naming the question.
std::string AskColumnName(std::string_view question);  // at most 80 characters, trimmed
void AskColumnNumbers(std::string_view question, std::vector<float>& values);
int AskColumnCount(std::string_view question);
