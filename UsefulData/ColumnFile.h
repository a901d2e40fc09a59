#pragma once
// The column file of the data utilities: line 1 the number of rows n (free format), line 2 a
// title (80 characters), then n rows of free-format numbers (a row may go on over lines; numbers
// beyond those wanted are ignored).
#include <string>
#include <string_view>
#include <vector>

struct ColumnFile {
    std::string title;                    // padded or cut to 80 characters
    std::vector<std::vector<float>> rows;  // each row holds the columns asked for
};

// Reads the file (the default extension applied) with `columns` numbers per row. A file that
// cannot be opened, or that breaks the layout, ends the program with a message naming the
// file and the line; more than maxRows rows end it with tooManyMessage.
ColumnFile ReadColumnFile(std::string_view name, std::string_view extension, int columns, int maxRows,
                          std::string_view tooManyMessage);

// Creates or replaces the output (refusing an input of this run) and writes the count and the
// title; the caller writes the rows and closes the unit, which is returned.
int StartColumnFile(std::string_view name, std::string_view extension, int count, std::string_view title);
