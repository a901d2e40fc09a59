#include "fileio_WIN/TextRecordReader.h"

#include "fileio_WIN/Units.h"

#include <utility>

TextRecordReader::TextRecordReader(int unit, std::string name) : unit_(unit), name_(std::move(name)) {}

int TextRecordReader::ReadLine(std::string& line)
{
    const int status = ::ReadLine(unit_, line);
    if (status == 0) {
        ++line_;
        endOfFile_ = false;
        error_.clear();
    } else {
        endOfFile_ = status == kEndOfFile;
        error_ = endOfFile_ ? "end of file" : "read error";
    }
    return status;
}

void TextRecordReader::Backspace()
{
    BackspaceUnit(unit_);
    if (line_ > 0) --line_;
}

int TextRecordReader::Accumulate(const std::function<int(const std::string&)>& parse)
{
    // Lines are added one at a time until the values are complete, so a failing value is
    // always on the last line added and the line count says where it is.
    std::string text;
    std::string line;
    bool first = true;
    for (;;) {
        const int status = ReadLine(line);
        if (status != 0) return status;
        if (!first) text.push_back('\n');
        text += line;
        first = false;
        const int parsed = parse(text);
        if (parsed == kEndOfFile) continue;
        if (parsed != 0) {
            error_ = LastReadError();
            endOfFile_ = false;
            return kReadError;
        }
        return 0;
    }
}

int TextRecordReader::ReadRecord(const ReadTargets& targets)
{
    return Accumulate([&](const std::string& text) { return ReadFreeTargetsFromString(text, targets); });
}

int TextRecordReader::ReadCountedRecord(int& count, const std::function<ReadTargets(int)>& rest)
{
    return Accumulate([&](const std::string& text) {
        int value = 0;
        const int status = ReadFreeFromString(text, value);
        if (status != 0) return status;
        ReadTargets targets = MakeReadTargets(count);
        const ReadTargets more = rest(value);
        targets.insert(targets.end(), more.begin(), more.end());
        return ReadFreeTargetsFromString(text, targets);
    });
}

std::string TextRecordReader::Describe() const
{
    if (endOfFile_) return name_ + " ends after line " + std::to_string(line_);
    return "line " + std::to_string(line_) + " of " + name_ + ": " + error_;
}
