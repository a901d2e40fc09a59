/*
 * Asks for names and numbers on the keyboard, and reads and writes tables made of a row count, a
 * title line and rows of equal length. The table reader takes a unit that is already open and
 * draws every line through one counting function, which supplies the line number for its messages.
 * Any failed read ends the program, so a table that is returned is complete. Neither the reader
 * nor the writer closes its unit.
 */
#include "UsefulData/ColumnRows.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

namespace {

std::string TrimmedQuestion(std::string_view question) { return std::string(Trimmed(question)); }

}  // namespace

// An answer is cut to 80 characters before its blanks are trimmed, so leading blanks use up part
// of that length. The end of the keyboard input ends the program, while an empty line is returned
// as an empty name.
std::string AskColumnName(std::string_view question)
{
    WriteFormatted(kScreenUnit, "(1X,A,$)", question);
    std::string answer;
    if (ReadLine(kKeyboardUnit, answer) != 0) ErrorStop("No answer to \"" + TrimmedQuestion(question) + "\"");
    if (answer.size() > 80) answer.resize(80);
    return std::string(Trimmed(answer));
}

// The end of the input is tested before the general failure because it has its own message:
// nothing was typed, so there is no reading error to quote.
void AskColumnNumbers(std::string_view question, std::vector<float>& values)
{
    WriteFormatted(kScreenUnit, "(1X,A,$)", question);
    const int status = ReadFree(kKeyboardUnit, values);
    if (status == kEndOfFile) ErrorStop("No answer to \"" + TrimmedQuestion(question) + "\"");
    if (status != 0) ErrorStop("Answer to \"" + TrimmedQuestion(question) + "\": " + LastReadError());
}

// Zero and negative numbers are passed on unchanged, so a caller that needs a range must test it.
int AskColumnCount(std::string_view question)
{
    WriteFormatted(kScreenUnit, "(1X,A,$)", question);
    int count = 0;
    const int status = ReadFree(kKeyboardUnit, count);
    if (status == kEndOfFile) ErrorStop("No answer to \"" + TrimmedQuestion(question) + "\"");
    if (status != 0) ErrorStop("Answer to \"" + TrimmedQuestion(question) + "\": " + LastReadError());
    return count;
}

ColumnTable ReadColumnTable(int unit, std::string_view name, int limit, int columns)
{
    const std::string file(name);
    long line = 0;
    // Counts the lines delivered, not the calls: a failed read leaves line at the last one
    // obtained, which is the line the error message names.
    const LineSupplier next = [&](std::string_view& text) {
        const int status = ReadLineView(unit, text);
        if (status == 0) ++line;
        return status;
    };
    // One free-format read; its failure names the file and the line it stopped on.
    const auto read = [&](const ReadTargets& targets, std::string_view what) {
        const int status = ReadFreeTargetsFromLines(next, targets);
        if (status == kEndOfFile) ErrorStop("File " + file + " ends before " + std::string(what));
        if (status != 0)
            ErrorStop("File " + file + ", line " + std::to_string(line) + ": " + LastReadError());
    };

    int count = 0;
    read(MakeReadTargets(count), "the number of rows");
    if (count < 0) ErrorStop("File " + file + ", line 1: the number of rows is negative (" + std::to_string(count) + ")");
    // This has to stand before the rows are allocated, because all of them are created at once
    // from the count in the file.
    if (count > limit) ErrorStop("Too many data points");

    ColumnTable table;
    std::string_view title;
    if (next(title) != 0) ErrorStop("File " + file + " ends before the title");
    // Brings the title to a fixed length, cutting the excess or filling up with blanks.
    table.title = std::string(title.substr(0, kColumnTitleLength));
    table.title.resize(kColumnTitleLength, ' ');

    // Each row gets its full width now, as the reads below fill existing elements and take their
    // number from the row's size.
    table.rows.assign(static_cast<std::size_t>(count), std::vector<float>(static_cast<std::size_t>(columns), 0.0f));
    // The row label is counted from 1: a file announcing five rows but holding two stops with
    // "ends before row 3".
    for (int i = 0; i < count; ++i)
        read(MakeReadTargets(table.rows[static_cast<std::size_t>(i)]), "row " + std::to_string(i + 1));
    return table;
}

// The heading count is taken from the rows present, and a blank is put before the title. The rows
// follow in free format, so the column widths are not fixed.
void WriteColumnTable(int unit, const ColumnTable& table)
{
    WriteFree(unit, static_cast<int>(table.rows.size()));
    WriteLine(unit, " " + table.title);
    for (const std::vector<float>& row : table.rows) WriteFree(unit, row);
}
