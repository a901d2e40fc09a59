/*
 * Reads a detector table from a unit that is already open, one block per call, and reports whether
 * another block follows. ReadBlockFile takes the keyword values and the column layout from the
 * head of a block, then gathers rows until one no longer reads as numbers. The line that stopped
 * it tells how the block ended, and a "BLOCK" line is put back so that the next call starts on it.
 * The layout is held in a static shared by all calls, so the calls must follow the order of the
 * file.
 */
#include "fileio_WIN/BlockFile.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/LineWords.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kWorkRowLength = 20;

// The column layout found at the last "BLOCK" line, kept for calls that start inside a block.
struct BlockColumns {
    int encr = 2;
    int ctime = 3;
    int firstDetector = 5;
};

BlockColumns& Columns()
{
    static BlockColumns columns;
    return columns;
}

// Walks the line of names and the line of values in step, so the nth value belongs to the nth
// name. Other names are passed over without reading their values as numbers, and a number whose
// name is absent keeps what the caller had in it.
void ReadKeywords(TextRecordReader& reader, float& monitor, float& denc)
{
    std::string keywords, values;
    if (reader.ReadLine(keywords) != 0 || reader.ReadLine(values) != 0)
        ErrorStop("Block file " + reader.name() + " ends inside the header of a block (line " +
                  std::to_string(reader.line()) + ")");
    std::string_view keys = keywords, vals = values;
    while (!FirstWord(keys).empty()) {
        const std::string_view key = FirstWord(keys);
        const std::string_view value = FirstWord(vals);
        if (key == "MONITOR" || key == "DENC") {
            float number = 0;
            if (value.empty() || ReadFreeFromString(value, number) != 0) {
                std::string why = "the value ";
                if (value.empty()) why.append("of ").append(key).append(" is missing");
                else why.append("'").append(TextForMessage(value)).append("' of ").append(key).append(" is not a number");
                ErrorStop("Block file " + reader.name() + ", line " + std::to_string(reader.line()) + ": " + why);
            }
            (key == "MONITOR" ? monitor : denc) = number;
        }
        keys = AfterFirstWord(keys);
        vals = AfterFirstWord(vals);
    }
}

}  // namespace

void ReadBlockFile(int unit, float& monitor, float& denc, int firstDetector, int detectorCount, int leadingDimension,
                   int& rowCount, std::vector<float>& encr, std::vector<float>& ctime, std::vector<float>& detectors,
                   int& status)
{
    TextRecordReader reader(unit, UnitPath(unit));
    status = 0;
    // A row has to fit inside its stride, or the copy at the end of the loop would run past the
    // space made for it.
    if (firstDetector < 1 || detectorCount < 0 || leadingDimension < detectorCount)
        ErrorStop("ReadBlockFile: detector " + std::to_string(firstDetector) + ", count " +
                  std::to_string(detectorCount) + " and row length " + std::to_string(leadingDimension) +
                  " do not make a detector table");
    std::string line;
    if (reader.ReadLine(line) != 0) {
        status = kBlockNone;
        return;
    }
    BlockColumns& columns = Columns();
    if (line.starts_with("BLOCK")) {
        ReadKeywords(reader, monitor, denc);
        std::string first;
        int words = 0;
        // Looks ahead at the first row only to count its words, then steps back so that the loop
        // below reads it again as data.
        if (reader.ReadLine(first) == 0) {
            words = WordCount(first);
            reader.Backspace();
        }
        columns = words == 23 ? BlockColumns{1, 2, 4} : BlockColumns{2, 3, 5};
    }

    // With the layout {2, 3, 5} and firstDetector 3 the column is 7, so 6 values are read ahead of
    // the wanted ones. Both layouts put encr and ctime before the first detector, so the two are
    // among the leading values even for detector 1.
    const int column = columns.firstDetector + firstDetector - 1;
    const std::size_t leading = static_cast<std::size_t>(column - 1);
    if (leading > kWorkRowLength)
        ErrorStop("Block file " + reader.name() + ": detector " + std::to_string(firstDetector) + " is in column " +
                  std::to_string(column) + ", beyond the " + std::to_string(kWorkRowLength) +
                  " columns read before the detectors");

    std::array<float, kWorkRowLength> work{};
    std::vector<float> row(static_cast<std::size_t>(detectorCount));
    const std::size_t stride = static_cast<std::size_t>(leadingDimension);
    encr.clear();
    ctime.clear();
    detectors.clear();
    for (int r = 1;; ++r) {
        const int read = reader.Read(std::span<float>(work).first(leading), row);
        // Set before the outcome is looked at, so only complete rows count: a failure on the third
        // row leaves 2.
        rowCount = r - 1;
        if (read == kEndOfFile) {
            status = kBlockLast;
            return;
        }
        if (read != 0) {
            // The row that failed ends on the line read last: a "BLOCK" line starts the next call.
            std::string text;
            BackspaceUnit(unit);
            ReadLine(unit, text);
            // A line that is neither a row nor a "BLOCK" line also ends the table; the rows
            // gathered before it stay with the caller.
            status = kBlockNone;
            if (text.starts_with("BLOCK")) {
                BackspaceUnit(unit);
                status = kBlockFollows;
            }
            return;
        }
        encr.push_back(work[static_cast<std::size_t>(columns.encr - 1)]);
        ctime.push_back(work[static_cast<std::size_t>(columns.ctime - 1)]);
        // Rows lie leadingDimension apart and are padded with zeros: with 3 detectors and a row
        // length of 5, row 2 starts at index 5 and indices 3 and 4 stay 0.
        detectors.resize(static_cast<std::size_t>(r) * stride, 0.0f);
        std::copy(row.begin(), row.end(), detectors.begin() + static_cast<std::ptrdiff_t>((r - 1) * stride));
    }
}
