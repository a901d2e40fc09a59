/*
 * Reads and writes column files, which hold a row count, a title line and then the rows of
 * numbers, and asks for names and numbers on the keyboard. Reading by name opens a unit, passes it
 * to the reading by unit and closes it again. The latter pulls its input through one line-counting
 * function, so that its messages can name a line. A file can be written whole, or begun with its
 * count and title and left open for the caller's own rows. Failed reads end the program with a
 * message, so callers get no status to test.
 */
#include "UsefulData/ColumnFile.h"

#include "config/ShortNumber.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

// Reads from the unit's current line and leaves the unit open for the caller. An empty field
// switches off the width check, while the check for finite numbers stays.
ColumnFile ReadColumnFile(int unit, std::string_view name, int columns, int maxRows, std::string_view tooManyMessage,
                          std::string_view field)
{
    int line = 0;
    // Only lines really delivered are counted. Every read below goes through this function, since
    // one that bypassed it would make the line numbers in the messages wrong.
    const LineSupplier next = [&](std::string_view& text) {
        const int status = ReadLineView(unit, text);
        if (status == 0) ++line;
        return status;
    };
    // The line named is the last one the failed read took (where the wrong text or the end was).
    const auto fail = [&](std::string_view what) {
        ErrorStop("Input file " + std::string(name) + ", line " + std::to_string(std::max(line, 1)) + ": " +
                  std::string(what));
    };
    const auto reason = [](int status) { return status == kEndOfFile ? std::string("the file ends") : LastReadError(); };
    int count = 0;
    if (const int status = ReadFreeTargetsFromLines(next, MakeReadTargets(count)); status != 0)
        fail("the number of rows was expected (" + reason(status) + ")");
    // Both limits are tested before count is cast to an unsigned size and used to reserve memory.
    // A count of 0 is valid and gives a file with a title and no rows.
    if (count < 0) fail("the number of rows is negative (" + std::to_string(count) + ")");
    if (count > maxRows) ErrorStop(tooManyMessage);
    ColumnFile file;
    std::string_view title;
    if (next(title) != 0) {
        ++line;
        fail("the title line is missing");
    }
    // Longer titles are cut and shorter ones padded with blanks, so the title has the same length
    // whatever the file held.
    file.title = std::string(title.substr(0, kColumnTitleLength));
    file.title.resize(kColumnTitleLength, ' ');
    file.rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<float> row(static_cast<std::size_t>(columns));
        // The size of row tells the read how many numbers to take. A row may continue on further
        // lines, as the read asks next for more until it has them all.
        if (const int status = ReadFreeTargetsFromLines(next, MakeReadTargets(row)); status != 0)
            fail("row " + std::to_string(i + 1) + " of " + std::to_string(count) + " does not hold " +
                 std::to_string(columns) + " numbers (" + reason(status) + ")");
        for (float v : row) {
            if (!std::isfinite(v)) fail("row " + std::to_string(i + 1) + " holds a number that is not finite");
            if (!field.empty() && !FitsField(field, v))
                fail("row " + std::to_string(i + 1) + " holds " + ShortNumber(v) + ", more than the output's field " +
                     std::string(field) + " can hold");
        }
        file.rows.push_back(std::move(row));
    }
    return file;
}

ColumnFile ReadColumnFile(std::string_view name, std::string_view extension, int columns, int maxRows,
                          std::string_view tooManyMessage, std::string_view field)
{
    const std::string path = SystemPath(NameWithExtension(name, extension));
    const int unit = FreeUnit();
    if (OpenRead(unit, name, extension) != 0) ErrorStop("Cannot open input file " + path);
    ColumnFile file = ReadColumnFile(unit, path, columns, maxRows, tooManyMessage, field);
    CloseUnit(unit);
    return file;
}

// Returns the open unit; the caller writes exactly count rows after the two heading lines and
// closes it.
int StartColumnFile(std::string_view name, std::string_view extension, int count, std::string_view title)
{
    const int unit = OpenOutput(name, extension);
    WriteFree(unit, count);
    WriteLine(unit, title);
    return unit;
}

// The count comes from the rows themselves, so heading and content agree. The unit stays open.
void WriteColumnFile(int unit, const ColumnFile& file)
{
    WriteFree(unit, static_cast<int>(file.rows.size()));
    WriteLine(unit, " " + file.title);
    for (const std::vector<float>& row : file.rows) WriteFree(unit, row);
}

namespace {

// The $ in the format holds back the line end, so the answer is typed behind the question.
void AskOnScreen(std::string_view question) { WriteFormatted(kScreenUnit, "(1X,A,$)", question); }

// Ends the program when a read of the answer to `question` failed.
void CheckAnswer(int status, std::string_view question)
{
    // The question is quoted without its outer blanks. The function returns only for status 0, so
    // the callers can use the value read without a further test.
    const std::string text(Trimmed(question));
    if (status == kEndOfFile) ErrorStop("No answer to \"" + text + "\"");
    if (status != 0) ErrorStop("Answer to \"" + text + "\": " + LastReadError());
}

}  // namespace

// The line end is removed before the cut to 80 characters, and the blanks after it.
std::string AskColumnName(std::string_view question)
{
    AskOnScreen(question);
    std::string answer;
    CheckAnswer(ReadLine(kKeyboardUnit, answer), question);
    answer.resize(WithoutLineEnd(answer).size());
    if (answer.size() > 80) answer.resize(80);
    return std::string(Trimmed(answer));
}

// values is neither sized nor cleared here, so the caller prepares it before the call.
void AskColumnNumbers(std::string_view question, std::vector<float>& values)
{
    AskOnScreen(question);
    CheckAnswer(ReadFree(kKeyboardUnit, values), question);
}

// The number is returned as typed, negative or zero included; its range is the caller's concern.
int AskColumnCount(std::string_view question)
{
    AskOnScreen(question);
    int count = 0;
    CheckAnswer(ReadFree(kKeyboardUnit, count), question);
    return count;
}
