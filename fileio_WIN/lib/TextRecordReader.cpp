/*
 * Reads a unit's lines in sequence while tracking the line number, the bytes taken and the last
 * failure. ReadLine and both record readers get their lines through NextLine, so the counts
 * advance in one place. Backspace takes them back, and Describe turns the state into a message.
 */
#include "fileio_WIN/TextRecordReader.h"

#include "fileio_WIN/Units.h"

#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

TextRecordReader::TextRecordReader(int unit, std::string name) : unit_(unit), name_(std::move(name))
{
    const std::string path = UnitPath(unit);
    std::error_code error;
    // Without a regular file of known size, fileBytes_ keeps its initial value; BytesLeftAtMost
    // reads a negative one as unknown.
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        const auto size = std::filesystem::file_size(path, error);
        if (!error) fileBytes_ = static_cast<long long>(size);
    }
}

// A failed read leaves the line and byte counts alone, so line_ stays at the last line delivered.
int TextRecordReader::NextLine(std::string_view& line)
{
    const int status = ReadLineView(unit_, line);
    if (status == 0) {
        ++line_;
        endOfFile_ = false;
        error_.clear();
        // A dropped carriage return is not counted, so the bytes left are never underrated.
        lastLineBytes_ = static_cast<long long>(line.size()) + 1;
        bytesTaken_ += lastLineBytes_;
    } else {
        endOfFile_ = status == kEndOfFile;
        error_ = endOfFile_ ? "end of file" : "read error";
    }
    return status;
}

int TextRecordReader::ReadLine(std::string& line)
{
    std::string_view view;
    const int status = NextLine(view);
    if (status == 0) line.assign(view);
    return status;
}

void TextRecordReader::Backspace()
{
    BackspaceUnit(unit_);
    if (line_ > 0) --line_;
    // Only the last line's size is known: stepping back further counts nothing as taken.
    bytesTaken_ = lastLineBytes_ > 0 ? bytesTaken_ - lastLineBytes_ : 0;
    lastLineBytes_ = 0;
}

long long TextRecordReader::BytesLeftAtMost() const
{
    if (fileBytes_ < 0) return std::numeric_limits<long long>::max();
    // A last line without a line end is still counted with one, so "ab" takes 3 of 2 bytes; hence
    // the floor at zero.
    return bytesTaken_ < fileBytes_ ? fileBytes_ - bytesTaken_ : 0;
}

int TextRecordReader::ReadRecord(const ReadTargets& targets)
{
    const int status = ReadFreeTargetsFromLines([this](std::string_view& line) { return NextLine(line); }, targets);
    // Other statuses pass through with the message NextLine left.
    if (status > 0) {
        // A failing value is always on the line read last, so the line count says where it is.
        error_ = LastReadError();
        endOfFile_ = false;
        return kReadError;
    }
    return status;
}

int TextRecordReader::ReadCountedRecord(int& count, const std::function<ReadTargets(int)>& rest)
{
    count = 0;
    const int status = ReadFreeTargetsFromLines([this](std::string_view& line) { return NextLine(line); },
                                                MakeReadTargets(count), [&] { return rest(count); });
    if (status > 0) {
        error_ = LastReadError();
        endOfFile_ = false;
        return kReadError;
    }
    return status;
}

std::string TextRecordReader::Describe() const
{
    if (endOfFile_) return name_ + " ends after line " + std::to_string(line_);
    return "line " + std::to_string(line_) + " of " + name_ + ": " + error_;
}
