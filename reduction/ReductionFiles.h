#pragma once
// The files of the first diffractometer's first reduction step: raw runs, the block layout of
// summed spectra, the angle table and the run log, and the scattering angle of a summed
// channel.
#include "reduction/ReductionCalibration.h"
#include "reduction/RunStorage.h"

#include "fileio_WIN/Units.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kRawChannels = 1000;
constexpr int kSummedChannels = 500;

// ---- block layout of a summed spectra file ----
// Detectors per block: n / 3, at least 1.
int DetectorsPerBlock(int detectors);
// Blocks per position: n / g.
int BlocksPerPosition(int detectors);
// The block number of block b (from 1) of position p.
int BlockNumber(int detectors, int position, int block);

// The valid summed channels of a raw channel range L..U: trunc(L/2)+1 to trunc(U/2), kept
// within 1..500. Empty when last < first.
struct ChannelRange {
    int first = 1;
    int last = 0;
    bool Empty() const { return last < first; }
};
ChannelRange SummedRange(int firstRaw, int lastRaw);

// ---- raw runs ----
struct RawRunHeader {
    std::string user, title, runDate;  // columns 14 to 80, without trailing blanks
    float monitor = 0;
    int encoder = 0;
    std::array<float, 3> temperatures{};  // set point, control, sample
    float countTime = 0;
    bool countTimeRecorded = false;  // false: the older ten-record header
};

struct RawRun {
    RawRunHeader header;
    // Summed channel k of detector d at [(d-1)*500 + k-1].
    RunCounts summed;
};

enum class RawRunStatus { Read, NotOpened, Malformed };

// The name of run `run` of a series: directory + base + two digits + ".raw".
std::string RawRunName(std::string_view directory, std::string_view base, int run);

// Reads a raw run of `detectors` detectors. countTimeFromFiles is the count time of a file
// with the ten-record header. A file that cannot be read as a raw run gives Malformed and
// `problem` names the file and what was wrong.
RawRunStatus ReadRawRun(const std::string& path, int detectors, float countTimeFromFiles, RawRun& run,
                        std::string& problem);

// ReadRawRun for a series of runs: each file is read whole into storage kept from one run to
// the next.
class RawRunReader {
public:
    RawRunStatus Read(const std::string& path, int detectors, float countTimeFromFiles, RawRun& run,
                      std::string& problem);

private:
    WholeFile file_;
};

// ---- scattering angles ----
// The fixed sample offsets of the angle calculation: (s0, psi, sy) below version 2,
// (sx, sy, sz) from version 2 on.
std::array<float, 3> SampleOffsets(int calibrationVersion);

class ScatteringGeometry {
public:
    explicit ScatteringGeometry(const ReductionCalibration& calibration);
    // 2 theta in degrees of summed channel k of detector d at position p.
    float TwoTheta(int position, int detector, int channel) const;
    // Q = (4 pi / lambda) sin(theta) for 2 theta in degrees.
    float Q(float twoTheta) const;

private:
    const ReductionCalibration& calibration_;
    std::array<float, 3> offsets_;
    std::array<float, 3> beam_{};
    float beamLength_ = 0;
};

// ---- angle table ----
void WriteAngleTableHead(int unit, int calibrationVersion);
void WriteAngleTablePosition(int unit, int position);
struct AngleTableLine {
    int detector = 0;
    int firstRaw = 0, lastRaw = 0;
    float firstTwoTheta = 0, firstQ = 0, lastTwoTheta = 0, lastQ = 0;
};
void WriteAngleTableLine(int unit, const AngleTableLine& line);

// ---- run log ----
// The head: the calibration file and the run series read, one line each.
void WriteRunLogHead(int unit, std::string_view calibrationName, const std::vector<std::string>& series);

// "A" for position 1, "B", "C".
char PositionLetter(int position);
