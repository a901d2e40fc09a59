#pragma once
// What the console programs that smooth calibration runs share: the banner, the calibration
// question, the half-width questions, block reading with clear stops, and block output that
// stops naming the output.
#include "fileio_WIN/DataFormats.h"
#include "reduction/ReductionCalibration.h"

#include <string>
#include <string_view>
#include <utility>

// The smoothing tables hold half-widths up to this.
constexpr int kLargestHalfWidth = 41;
// The channel of the calibration file.
constexpr int kCalibrationUnit = 1;

// Three records of five blanks and a text: a row of asterisks, "Program NAME (VERSION)", the row.
void WriteSmoothingBanner(std::string_view program);

// "Enter calibration file [.PRM]": opens and reads the file, with the message naming it. A file
// that cannot be opened ends the program naming it.
struct SmoothingCalibration {
    std::string name;
    ReductionCalibration calibration;
};
SmoothingCalibration AskSmoothingCalibration();

// "Enter nr of smooth pts [default]": a half-width whose size is above 41 ends the program,
// naming the question and the file it smooths.
int AskHalfWidth(int defaultValue, std::string_view fileName);

// The largest value or error a block of counts may hold: squares and ratios of such values
// stay finite reals.
constexpr float kLargestCount = 1e18f;

// Ends the program when a value or error of the block is not finite or beyond kLargestCount:
// "Block B of file NAME, point I: the error V lies beyond +-1e18".
void RequireCountsInRange(const Spectrum& s, const std::string& fileName, int block);

// Block `block` of a spectrum file; a file or block that cannot be read ends the program naming
// both. The block is checked: whole (RequireSpectrumValues) and within kLargestCount.
Spectrum ReadBlock(const std::string& fileName, int block, std::string& format);
// Ends the program unless the empty-instrument block has as many points as the block it is
// subtracted from.
void RequireMatchingBlock(const Spectrum& block, const std::string& fileName, const Spectrum& reference,
                          const std::string& referenceName, int number);

// True when the output would be written over the input of that name (the same path, or the
// same existing file).
bool SameFile(const std::string& input, const std::string& output);

// Opens the spectrum output, writes blocks and closes it (the output is put in place then, or
// held by an open OutputGroup); a failure ends the program naming the output. A stop leaves
// the output open, to be given up.
class BlockWriter {
public:
    BlockWriter(std::string name, const std::string& format, int pointCount);
    ~BlockWriter();
    void Write(const Spectrum& spectrum);
    void Close();

private:
    std::string name_;
    bool open_ = false;
};
