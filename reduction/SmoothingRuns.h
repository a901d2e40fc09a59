#pragma once
// What the console programs that smooth calibration runs share: the banner, the calibration
// question, the half-width questions, block reading with clear stops, and outputs that take
// their names only when the whole run has been written.
#include "fileio_WIN/DataFormats.h"
#include "reduction/ReductionCalibration.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// both (the file by `shownName` when one is given: a staged output is read under another name).
// The block is checked: whole (RequireSpectrumValues) and within kLargestCount.
Spectrum ReadBlock(const std::string& fileName, int block, std::string& format, const std::string& shownName = "");
// Ends the program unless the empty-instrument block has as many points as the block it is
// subtracted from.
void RequireMatchingBlock(const Spectrum& block, const std::string& fileName, const Spectrum& reference,
                          const std::string& referenceName, int number);

// True when the output would be written over the input of that name (the same path, or the
// same existing file).
bool SameFile(const std::string& input, const std::string& output);

// Outputs written under temporary names beside their own and put in place by Commit, which a
// program calls as soon as they are complete (a finished pass stays after a later stop); a run
// that stops leaves no partial output, and the previous file of an output not yet committed
// as it was. With a backup, a file that an output replaces is kept as NAME~.
class StagedOutputs {
public:
    StagedOutputs() = default;
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;
    ~StagedOutputs();

    // The temporary name to write instead of `finalName`.
    std::string Add(const std::string& finalName, bool keepBackup = false);
    // The temporary name of an output added before (to read it back), or the name itself.
    std::string Written(const std::string& finalName) const;
    void Commit();

private:
    struct Output {
        std::string temporary, final;
        std::string target;  // where the output goes: `final`, or the file its link leads to
        bool backup = false;
        bool InPlace() const { return temporary == target; }
    };
    std::vector<Output> files_;
};

// Opens the spectrum output, writes blocks and closes it; a failure ends the program naming the
// output as the user knows it.
class BlockWriter {
public:
    BlockWriter(const std::string& path, std::string shownName, const std::string& format, int pointCount);
    ~BlockWriter();
    void Write(const Spectrum& spectrum);
    void Close();

private:
    std::string shownName_;
    bool open_ = false;
};
