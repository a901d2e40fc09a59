/*
 * Reads a run file one block of rows per call, in either of two forms: blocks headed by a "BLOCK"
 * line that is followed by keywords, values and column names, or an older form of bare rows whose
 * columns are told by the word count of the first row. RunBlockFile keeps the unit, the line
 * number and whether reading has begun, so successive calls continue where the last one stopped. A
 * line that opens the next block is put back for the following call, and the status tells the
 * caller whether another block follows, the file is done, or it is malformed.
 */
#include "reduction/RunBlock.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/LineWords.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <span>

namespace {

// Columns of a block's rows, counted from 1.
struct RowColumns {
    int encoder = 0;
    int countTime = 0;
    int firstDetector = 0;
};

// A row of 23 words starts with the encoder; any other length is taken to have one more column in
// front, which shifts all three by one.
RowColumns OlderColumns(int words) { return words == 23 ? RowColumns{1, 2, 4} : RowColumns{2, 3, 5}; }

// Counted from 1, so that 0 can mean that the name is absent.
int ColumnOf(const std::vector<std::string_view>& words, std::string_view name)
{
    const auto at = std::find(words.begin(), words.end(), name);
    return at == words.end() ? 0 : static_cast<int>(at - words.begin()) + 1;
}

}  // namespace

int RunBlockFile::NextLine(std::string& line)
{
    const int status = ReadLine(unit_, line);
    if (status == 0) ++line_;
    return status;
}

// The line number steps back with the unit, or later messages and block.line would be one too
// high.
void RunBlockFile::Backspace()
{
    BackspaceUnit(unit_);
    --line_;
}

int RunBlockFile::Malformed(const std::string& why)
{
    problem_ = "Raw file " + name_ + ", line " + std::to_string(line_) + ": " + why;
    return kRunBlockMalformed;
}

// The rows found before a stop stay in `block`, also when the status is malformed, so the caller
// must look at the status first.
void ReadRunBlock(RunBlockFile& file, int firstDetector, int detectors, int stride, RunBlock& block, int& status)
{
    if (firstDetector < 1 || detectors < 0 || stride < detectors)
        windowed::ErrorStop("ReadRunBlock: detector " + std::to_string(firstDetector) + ", count " +
                            std::to_string(detectors) + " and row length " + std::to_string(stride) +
                            " do not make a detector table");
    block = RunBlock{};
    file.problem_.clear();

    // The outcome of a read: true for a line; at the end of the file `status` becomes atEnd,
    // and a line that cannot be read makes the file malformed.
    auto lineRead = [&](int read, int atEnd) {
        if (read == kEndOfFile) status = atEnd;
        else if (read != 0) status = file.Malformed("the line cannot be read");
        return read == 0;
    };

    std::string line;
    int read = file.NextLine(line);
    const bool fileStart = !file.started_;
    file.started_ = true;
    // The line after an "INSTRUMENT" line is examined as it stands; every other one left-adjusted.
    std::string_view examined = LeftAdjusted(line);
    if (read == 0 && fileStart && examined.starts_with("INSTRUMENT")) {
        read = file.NextLine(line);
        // The view must be set again: the read has replaced the text that it pointed into.
        examined = line;
    }
    if (!lineRead(read, kRunBlockNone)) return;

    RowColumns columns;
    bool rowWaiting = false;  // `line` holds the first row already
    if (examined.starts_with("BLOCK")) {
        std::string keywords, values, names;
        if (file.NextLine(keywords) != 0 || file.NextLine(values) != 0 || file.NextLine(names) != 0) {
            status = file.Malformed("the file ends inside the head of a block");
            return;
        }
        std::string_view keys = keywords, vals = values;
        // Keywords and values are paired by their place in the two lines, so both views advance
        // together, past unknown keywords too.
        for (std::string_view key = FirstWord(keys); !key.empty(); key = FirstWord(keys)) {
            const std::string_view value = FirstWord(vals);
            if (key == "MONITOR" || key == "DENC") {
                float number = 0;
                if (value.empty() || ReadFreeFromString(value, number) != 0) {
                    // The names line has been read already, so the count stands one past the line
                    // at fault; it is lowered for the message and then restored.
                    --file.line_;  // the value line
                    status = file.Malformed(value.empty() ? "the value of " + std::string(key) + " is missing"
                                                          : "the value '" + std::string(value) + "' of " +
                                                                std::string(key) + " is not a number");
                    ++file.line_;
                    return;
                }
                (key == "MONITOR" ? block.monitor : block.denc) = number;
            }
            keys = AfterFirstWord(keys);
            vals = AfterFirstWord(vals);
        }
        const std::vector<std::string_view> words = Words(names);
        columns = {ColumnOf(words, "ENCR"), ColumnOf(words, "CTIME"), ColumnOf(words, "D1")};
        std::string missing;
        for (const auto& [column, name] : {std::pair{columns.encoder, "ENCR"}, std::pair{columns.countTime, "CTIME"},
                                           std::pair{columns.firstDetector, "D1"}})
            if (column == 0) missing += (missing.empty() ? "" : ", ") + std::string(name);
        if (!missing.empty()) {
            status = file.Malformed("the column line names no " + missing);
            return;
        }
    } else if (fileStart) {
        // The older form: rows from the first line on, their columns told by the first row.
        while (Stripped(line).empty())
            if (!lineRead(file.NextLine(line), kRunBlockNone)) return;
        columns = OlderColumns(WordCount(line));
        rowWaiting = true;
    } else {
        // Rows without a "BLOCK" head are accepted at the start of the file and nowhere else.
        status = kRunBlockNone;
        return;
    }

    // A row is read up to its last detector, and up to the encoder and count-time columns
    // where those stand further right.
    const int detectorColumn = columns.firstDetector + firstDetector - 1;
    // With D1 in column 4, firstDetector 1 and 20 detectors, detectorColumn is 4 and needed is 3 +
    // 20 = 23. Starting at detector 11 with 10 detectors, the row is still read to 23, as the
    // numbers in front must be passed over.
    const int needed = std::max({detectorColumn - 1 + detectors, columns.encoder, columns.countTime});
    std::vector<float> values(static_cast<std::size_t>(needed));
    const std::size_t width = static_cast<std::size_t>(stride);
    while (true) {
        // The end of the file among the rows is the normal end of the last block, not an error.
        if (!rowWaiting && !lineRead(file.NextLine(line), kRunBlockLast)) return;
        rowWaiting = false;
        if (Stripped(line).empty()) continue;
        std::fill(values.begin(), values.end(), 0.0f);
        const int result = ReadFreeFromString(line, std::span<float>(values));
        // Here the end of file is that of the string: the row has fewer numbers than needed.
        if (result == kEndOfFile) {
            status = file.Malformed("the row ends before its " + std::to_string(needed) + " numbers");
            return;
        }
        if (result != 0) {
            // Text in place of numbers ends the block. A "BLOCK" line must be put back, because
            // the next call expects to read it as its first line.
            if (LeftAdjusted(line).starts_with("BLOCK")) {
                file.Backspace();
                status = kRunBlockFollows;
            } else {
                status = kRunBlockNone;
            }
            return;
        }
        block.encoder.push_back(values[static_cast<std::size_t>(columns.encoder - 1)]);
        block.countTime.push_back(values[static_cast<std::size_t>(columns.countTime - 1)]);
        block.line.push_back(file.line());
        // Each row takes `stride` places, so row r starts at r * stride, counted from 0. With
        // stride 10 and 8 detectors the last two places stay 0.
        block.counts.resize(block.counts.size() + width, 0.0f);
        std::copy_n(values.begin() + (detectorColumn - 1), detectors,
                    block.counts.end() - static_cast<std::ptrdiff_t>(width));
        ++block.rows;
    }
}
