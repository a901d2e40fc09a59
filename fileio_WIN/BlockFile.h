#pragma once
// Block keyword files: raw runs of the second diffractometer as text blocks, each a line
// beginning "BLOCK", a line of keywords, a line of their values and rows of numbers up to the
// next "BLOCK" line or the end of the file.
#include <vector>

// Status values of ReadBlockFile.
constexpr int kBlockFollows = 1;   // a block was read and another "BLOCK" line follows
constexpr int kBlockLast = 2;      // a block was read up to the end of the file
constexpr int kBlockNone = -1;     // no block, or the rows ended at a line that is no row

// Reads the next block from `unit`: the values of the keywords MONITOR and DENC, and per row
// the ENCR and CTIME columns and detectorCount detector columns from the first detector
// (1 for the first detector column); row r's detectors go to detectors[(r-1)*leadingDimension]
// on. The column layout is taken from the first data row after a "BLOCK" line (23 values:
// ENCR 1, CTIME 2, detectors from 4; otherwise 2, 3 and 5) and kept for later calls that do
// not start at a "BLOCK" line. The containers are resized to the rows read.
void ReadBlockFile(int unit, float& monitor, float& denc, int firstDetector, int detectorCount, int leadingDimension,
                   int& rowCount, std::vector<float>& encr, std::vector<float>& ctime, std::vector<float>& detectors,
                   int& status);
