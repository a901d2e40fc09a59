#pragma once
// Raw files of the second diffractometer, one block (a scan of the detector bank over encoder
// steps) at a time. Two forms are read:
//   - keyword files: an optional first line "INSTRUMENT ..." (skipped), then blocks of a line
//     beginning "BLOCK", a line of keywords, a line of their values (MONITOR and DENC are
//     kept), a line naming the columns (ENCR the encoder, CTIME the count time, D1 the first
//     detector, the others following it) and rows of numbers;
//   - older files of bare rows from the first line on, whose columns follow from the number
//     of words of the first row: 23 words put the encoder in column 1, the count time in 2
//     and the first detector in 4; any other number 2, 3 and 5.
// Rows end at a line that is not a row of numbers: a "BLOCK" line starts the next block, any
// other line ends the block unused. Blank lines between rows are passed over.
#include <string>
#include <utility>
#include <vector>

// Status values of ReadRunBlock.
constexpr int kRunBlockNone = -1;      // no block: the file ended first, or the rows ended at a line that is no row
constexpr int kRunBlockFollows = 1;    // a block was read and a "BLOCK" line follows (left to be read next)
constexpr int kRunBlockLast = 2;       // a block was read up to the end of the file
constexpr int kRunBlockMalformed = 3;  // the block cannot be read: RunBlockFile::Problem() says where and why

struct RunBlock {
    float monitor = 0;  // the MONITOR value (0 when the block names none)
    float denc = 0;     // the DENC value
    int rows = 0;
    std::vector<float> encoder;    // per row
    std::vector<float> countTime;  // per row
    std::vector<int> line;         // per row: its line in the file
    // Row r (from 0), detector d (from 0) at [r * stride + d].
    std::vector<float> counts;
};

// A raw file open on a unit, read block after block.
class RunBlockFile {
public:
    RunBlockFile(int unit, std::string name) : unit_(unit), name_(std::move(name)) {}
    int unit() const { return unit_; }
    const std::string& name() const { return name_; }
    // The number of the line read last (0 before the first).
    int line() const { return line_; }
    // Why the last block was malformed: the file, the line and what was wrong.
    const std::string& Problem() const { return problem_; }

private:
    friend void ReadRunBlock(RunBlockFile&, int, int, int, RunBlock&, int&);
    int NextLine(std::string& line);  // 0, kEndOfFile or a read error
    void Backspace();
    int Malformed(const std::string& why);

    int unit_;
    std::string name_;
    int line_ = 0;
    bool started_ = false;
    std::string problem_;
};

// Reads the next block of the file: `detectors` detector values per row from detector
// `firstDetector` (1 for the first), stored `stride` apart. Status as above. The counts of
// the block are read as they are; values that are not finite numbers end the rows.
void ReadRunBlock(RunBlockFile& file, int firstDetector, int detectors, int stride, RunBlock& block, int& status);
