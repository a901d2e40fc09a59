#pragma once
// Reading a text file on an open unit line by line while counting lines, so that readers of
// the suite's data files can say where a file went wrong ("line 17: cannot read 'x' as a
// number"). A free-format record takes its values from as many lines as it needs and drops
// the rest of its last line, as a free-format read on the unit does; each line is taken once,
// so a record after many blank lines costs no more than the lines themselves.
#include "fileio_WIN/Format.h"

#include <functional>
#include <string>
#include <string_view>

class TextRecordReader {
public:
    // The unit must be open for reading; `name` is the file name used in messages.
    TextRecordReader(int unit, std::string name);

    // 0, kEndOfFile or a positive error.
    int ReadLine(std::string& line);
    // Steps back over the line read last.
    void Backspace();

    // One free-format record: 0, kEndOfFile when the file ends before every value was read,
    // or kReadError for a value of the wrong kind (see Error()).
    int ReadRecord(const ReadTargets& targets);
    template <class... A>
    int Read(A&&... args)
    {
        return ReadRecord(MakeReadTargets(args...));
    }
    // A record whose first value is a count that decides what follows it: `rest` is called
    // with the count read and gives the targets after it.
    int ReadCountedRecord(int& count, const std::function<ReadTargets(int)>& rest);

    int unit() const { return unit_; }
    const std::string& name() const { return name_; }
    // The number of the line read last (0 before the first).
    int line() const { return line_; }
    // True when the last read failed at the end of the file.
    bool AtEnd() const { return endOfFile_; }
    // Why the last read failed.
    const std::string& Error() const { return error_; }
    // "line 17 of run.dat: cannot read 'x' as a number", or "run.dat ends after line 16".
    std::string Describe() const;

    // At least the bytes the file still holds after the lines read (the whole size when the
    // position is not known); a count read from the file is bounded by it before anything is
    // sized by the count. A very large number when the unit is no regular file.
    long long BytesLeftAtMost() const;

private:
    int NextLine(std::string_view& line);

    int unit_;
    std::string name_;
    int line_ = 0;
    std::string error_;
    bool endOfFile_ = false;
    long long fileBytes_ = -1;  // -1: not a regular file
    long long bytesTaken_ = 0;  // by the lines read through this reader
    long long lastLineBytes_ = 0;
};
