#pragma once
// T3X5Gather: prepares the raw files of the second diffractometer. It reads the blocks of
// one or more files into a data set of up to five slots, scales the steps whose count time
// stands out from their neighbours' to the mean count time, turns each step's encoder
// reading into a scattering angle per detector and writes one angle spectrum per slot and
// detector to a ".sq" file.
#include "reduction/ReductionCalibration.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxSlots = 5;
constexpr int kRowStride = 20;  // detector values per row of a block's counts

// Rows first..last (from 0) of a block whose encoder lies within a detector's valid range:
// first the first row with E >= low, last the last row with E <= high. Empty when there is
// no such row or first > last.
struct RowRange {
    int first = 0;
    int last = -1;
    bool Empty() const { return last < first; }
    int Count() const { return Empty() ? 0 : last - first + 1; }
};
RowRange RowsInRange(const std::vector<float>& encoder, float low, float high);

// The count-time correction of one detector over its rows in range: counts[i] and
// errors[i] belong to row i. For each row i the window is the nine rows i-4..i+4 moved to
// stay inside the range (all rows of the range when it holds fewer than nine); m and v are
// the mean and variance of the count times of the window's rows other than i that are in
// use (count time above 0). When (T(i) - m)^2 > 100 v the row's count and error are scaled
// by m / T(i), the error being sqrt of the count before. Rows not in use keep their count
// and get no error; with no other row in use in the window there is no correction.
void CorrectCountTimes(const std::vector<float>& countTime, RowRange range, std::vector<float>& counts,
                       std::vector<float>& errors);

// The scattering geometry of the second diffractometer.
class EncoderGeometry {
public:
    explicit EncoderGeometry(const ReductionCalibration& calibration);
    // The detector's angle A (radians) at encoder reading E: g E + alpha_d + alpha_0 plus the
    // two encoder correction terms a sin(k E - phi); a term of amplitude 0 adds nothing.
    double DetectorAngle(int detector, float encoder) const;
    // 2 theta in degrees: the angle between the beam and the detector point, negative when
    // A < 0.
    float TwoTheta(int detector, float encoder) const;
    double BeamLength() const { return beamLength_; }

private:
    const ReductionCalibration& calibration_;
    double beam_[3]{};
    double beamLength_ = 0;
};

// The name of the output of an argument run: argument 2 (or the input base) with its
// extension replaced by "sq".
std::string SqOutputName(std::string_view name);

// The program.
void RunT3X5Gather();
