#pragma once
// Reading a table file record by record: every failure ends the program with the file's name
// and what was being read ("Error reading NAME: the file ends in ...").
#include "config/Box.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <array>
#include <string>
#include <utility>

class TableReader {
public:
    TableReader(int unit, std::string name) : unit_(unit), name_(std::move(name)) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        CloseUnit(unit_);
        ErrorStop("Error reading " + name_ + ": " + what);
    }

    template <class... A>
    void Read(const std::string& item, A&&... values) const
    {
        const int status = ReadFree(unit_, values...);
        if (status == kEndOfFile) Fail("the file ends in " + item);
        if (status != 0) Fail(item + ": " + LastReadError());
    }

    void SkipHeader(const std::string& section) const
    {
        std::string line;
        if (ReadLine(unit_, line) != 0) Fail("the file ends before the header of " + section);
    }

    // The nine numbers are the matrix row by row (only finite numbers are read).
    void ReadMatrix(const std::string& item, Matrix3& matrix) const
    {
        std::array<float, 9> rows{};
        Read(item, rows);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) matrix(r, c) = rows[3 * r + c];
    }

    void Check(bool valid, const std::string& what) const
    {
        if (!valid) Fail(what);
    }

private:
    int unit_;
    std::string name_;
};

// "item k".
inline std::string Numbered(const std::string& item, int k) { return item + " " + std::to_string(k); }
