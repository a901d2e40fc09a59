/*
 * Turns three mask measurements into three rows of relative values, each mask divided by the mean
 * of the other two. For each row RunCoverScale averages the matching blocks of every mask file
 * over the positions with MaskAccumulator, joins the positions' channel ranges with UnionRange and
 * passes both to MaskRatioRow, which smooths the divisor and fills the channels that have no
 * ratio. A block is a flat array of segments, which Channel indexes. The calibration is checked
 * and the output opened before any mask is read.
 */
#include "reduction/CoverScale.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "reduction/Smoothing.h"
#include "reduction/SmoothingRuns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Starting value in the search for the smallest ratio; it also fills a row in which no channel
// gives a positive ratio.
constexpr float kNoRatio = 1.0e30f;
constexpr std::size_t kPoints = kMaskBlockPoints;

// Segments count from 0 but channels from 1, so channel 1 of segment 1 is at index
// kSummedChannels; c must be at least 1.
std::size_t Channel(int segment, int c)
{
    return static_cast<std::size_t>(kSummedChannels * segment + c - 1);
}

// The summed channel range of each segment of bank group `group` at `position`.
std::array<ChannelRange, 4> ValidRanges(const ReductionCalibration& calibration, int position, int group)
{
    std::array<ChannelRange, 4> valid;
    for (int s = 1; s <= kMaskSegments; ++s) {
        // Group 2, segment 3 is bank 4 * 1 + 3 = 7; the twelve banks that RequireMaskCalibration
        // insists on cover groups 1 to 3.
        const int bank = kMaskSegments * (group - 1) + s;
        valid[static_cast<std::size_t>(s - 1)] =
            SummedRange(calibration.FirstChannel(position, bank), calibration.LastChannel(position, bank));
    }
    return valid;
}

// Each segment's raw channel limits must lie within one detector; twelve detectors make the
// three groups of four that a block holds.
void RequireMaskCalibration(const ReductionCalibration& calibration, const std::string& name)
{
    if (calibration.detectors != 12)
        ErrorStop("Calibration file " + name + " has " + std::to_string(calibration.detectors) +
                  " detectors; CoverScale works on 12 (three blocks of four per position)");
    for (int j = 1; j <= calibration.positions; ++j)
        for (int r = 1; r <= calibration.detectors; ++r) {
            const int first = calibration.FirstChannel(j, r), last = calibration.LastChannel(j, r);
            if (first < 0 || first > kRawChannels || last < 0 || last > kRawChannels)
                ErrorStop("Calibration file " + name + ": the valid raw channels " + std::to_string(first) + " to " +
                          std::to_string(last) + " of detector " + std::to_string(r) + " at position " +
                          std::to_string(j) + " lie outside one detector's 0 to 1000");
        }
}

}  // namespace

MaskAccumulator::MaskAccumulator() : sum_(kPoints, 0.0f), squares_(kPoints, 0.0f), count_(kPoints, 0) {}

// Adds one position to the sums. Errors are added as squares, and the count is kept per channel
// because positions may cover different channels.
void MaskAccumulator::Add(std::span<const float> y, std::span<const float> e, const std::array<ChannelRange, 4>& valid,
                          int points)
{
    for (int s = 0; s < kMaskSegments; ++s) {
        const ChannelRange range = valid[static_cast<std::size_t>(s)];
        for (int c = range.first; c <= range.last; ++c) {
            const std::size_t i = Channel(s, c);
            // A block may be shorter than the full layout; the index grows with c, so the rest of
            // the segment can be skipped.
            if (static_cast<long long>(i) >= points) break;
            sum_[i] += y[i];
            squares_[i] += e[i] * e[i];
            count_[i] += 1;
        }
    }
}

// Divides each sum by the number of positions that reached the channel, not by the number of all
// positions. With scale 1, values 4 and 6 with errors 2 and 2 give w = 0.5, value 5 and variance
// 0.25 * 8 = 2. Channels that no position reached keep 0, which MaskRatioRow treats as having no
// ratio.
MaskAverage MaskAccumulator::Mean(float scale) const
{
    MaskAverage mean{std::vector<float>(kPoints, 0.0f), std::vector<float>(kPoints, 0.0f)};
    for (std::size_t i = 0; i < kPoints; ++i) {
        if (count_[i] <= 0) continue;
        const float w = scale / static_cast<float>(count_[i]);
        mean.value[i] = w * sum_[i];
        mean.variance[i] = w * w * squares_[i];
    }
    return mean;
}

// Spans from the lowest first to the highest last channel, gaps included: {3, 10} and {12, 14}
// give {3, 14}. With no positions the result is {kSummedChannels, 0}, an empty range.
ChannelRange UnionRange(std::span<const ChannelRange> positions)
{
    int lo = kSummedChannels, hi = 0;
    for (const ChannelRange& r : positions) {
        lo = std::min(lo, r.first);
        hi = std::max(hi, r.last);
    }
    return {lo, hi};
}

void MaskRatioRow(const std::array<MaskAverage, 3>& masks, int row, const std::array<ChannelRange, 4>& unionRanges,
                  int halfWidth, std::span<float> y, std::span<float> e)
{
    const std::size_t own = static_cast<std::size_t>(row - 1);
    // Picks the other two masks: row 1 takes indices 1 and 2, row 2 takes 0 and 2, row 3 takes 0
    // and 1.
    const std::size_t o1 = row == 1 ? 1 : 0, o2 = row == 3 ? 1 : 2;
    const MaskAverage &m = masks[own], &a = masks[o1], &b = masks[o2];
    float smallest = kNoRatio, smallestError = kNoRatio;
    std::vector<float> w;
    for (int s = 0; s < kMaskSegments; ++s) {
        const int lo = unionRanges[static_cast<std::size_t>(s)].first;
        const int hi = unionRanges[static_cast<std::size_t>(s)].last;
        const int n = hi - lo + 1;
        w.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
        for (int t = 0; t < n; ++t) {
            const std::size_t c = Channel(s, lo + t);
            w[static_cast<std::size_t>(t)] = 0.5f * (a.value[c] + b.value[c]);
        }
        // A short range is smoothed with the widest window it holds.
        const int h = std::min(halfWidth, (n - 1) / 2);
        // The window of 2h + 1 points must fit into the range: 7 points with halfWidth 9 give h =
        // 3, while 2 points give h = 0 and are left unsmoothed.
        if (halfWidth > 0 && h > 0) SmoothSpectrum(n, w, 1, n, h);
        for (int c = 1; c < std::min(lo, kSummedChannels + 1); ++c) y[Channel(s, c)] = e[Channel(s, c)] = 0;
        for (int t = 0; t < n; ++t) {
            const std::size_t c = Channel(s, lo + t);
            const float wt = w[static_cast<std::size_t>(t)];
            const float ownValue = m.value[c];
            // The divisions below need both values positive; the zero marks the channel for the
            // fill at the end.
            if (wt <= 0 || ownValue <= 0) {
                y[c] = e[c] = 0;
                continue;
            }
            const float r = ownValue / wt;
            y[c] = r;
            // Relative errors add in quadrature, and the mean of two masks has a quarter of their
            // summed variance. Own value 4 with variance 0.16 over a divisor 2 from variances 0.08
            // and 0.08 gives r = 2 and e = 2 * sqrt(0.01 + 0.01) = 0.28.
            e[c] = r * std::sqrt(m.variance[c] / (ownValue * ownValue) +
                                 0.25f * (a.variance[c] + b.variance[c]) / (wt * wt));
            if (y[c] > 0) {
                smallest = std::min(smallest, y[c]);
                smallestError = std::min(smallestError, e[c]);
            }
        }
        for (int c = std::max(hi + 1, 1); c <= kSummedChannels; ++c) y[Channel(s, c)] = e[Channel(s, c)] = 0;
    }
    // Channels without a ratio take the smallest ratio and the smallest error of the row, which
    // may come from different channels. This has to wait until all segments are done.
    for (std::size_t i = 0; i < kPoints; ++i) {
        if (y[i] <= 0) {
            y[i] = smallest;
            e[i] = smallestError;
        }
    }
}

void RunCoverScale()
{
    const std::string stars(23, '*');
    WriteRecord(kScreenUnit, "       " + stars);
    WriteRecord(kScreenUnit, "       program CoverScale (v3.1)");
    WriteRecord(kScreenUnit, "       " + stars);
    std::string format(7, ' ');
    ResolveFormat(format);

    const std::string calibrationName =
        AddExtension(AskFileNameOrBlank(1, "Enter calibration file name", "PRM"), "PRM");
    WriteRecord(kScreenUnit, "+     Reading calibration parameters from file " + calibrationName);
    if (OpenRead(kCalibrationUnit, calibrationName, "") != 0)
        ErrorStop("Cannot open calibration file " + calibrationName);
    CalibrationParameters parameters;
    ReadCalibration(kCalibrationUnit, parameters);
    CloseUnit(kCalibrationUnit);
    const ReductionCalibration calibration = ReductionCalibrationFrom(parameters);
    RequireMaskCalibration(calibration, calibrationName);

    std::array<std::string, 3> names;
    std::array<float, 3> scales{};
    const std::array<const char*, 3> which{"UP", "MIDDLE", "DOWN"};
    for (std::size_t k = 0; k < 3; ++k) {
        names[k] = AddExtension(
            AskFileNameOrBlank(1, "Enter " + std::string(which[k]) + " mask file name", "SUM"), "SUM");
        scales[k] = AskRealOrDefault(2, "Enter scale factor", 1.0f);
    }
    WriteRecord(kScreenUnit, "");
    const int halfWidth = AskIntegerOrDefault(1, "Enter nr of smooth pts", 9);
    // Only the upper end needs a check, since an answer of 0 or less simply switches the smoothing
    // off in MaskRatioRow.
    if (halfWidth > kLargestHalfWidth)
        ErrorStop("The answer " + std::to_string(halfWidth) + " to \"Enter nr of smooth pts\" is beyond the largest "
                  "half-width " + std::to_string(kLargestHalfWidth));
    WriteRecord(kScreenUnit, "");
    const std::string output = AddExtension(AskFileNameOrBlank(1, "Enter output file", "DAT"), "DAT");
    // The output is opened before the first mask is read, so it must not be one of the inputs.
    for (const std::string& input : {calibrationName, names[0], names[1], names[2]})
        if (SameFile(input, output)) ErrorStop("The output " + output + " would replace its input " + input);

    int status = 0;
    OpenSpectrumOutput(output, format, kMaskBlockPoints, status);
    if (status != kSpectrumDone) {
        CloseSpectrumOutput();
        // A format HVZP_FORMAT does not name is no fault of the file.
        if (status == kSpectrumNotOpened && !DataFormatProblem(format).empty()) ErrorStop(DataFormatProblem(format));
        WriteFree(kScreenUnit, " File error ", status);
        std::string line;
        ReadLine(kKeyboardUnit, line);
        ErrorStop("Cannot create output file " + output);
    }

    // The header and x values of the block last read go with every row.
    Spectrum last;
    last.x.assign(kPoints + 1, 0.0f);
    std::vector<float> y(kPoints, 0.0f), e(kPoints, 0.0f);
    for (int m = 1; m <= 3; ++m) {
        WriteRecord(kScreenUnit, "");
        std::array<MaskAverage, 3> masks;
        std::string savedTitle;
        for (std::size_t k = 0; k < 3; ++k) {
            WriteRecord(kScreenUnit, "+     Reading file: " + names[k]);
            MaskAccumulator sums;
            for (int j = 1; j <= calibration.positions; ++j) {
                // The three blocks of a position lie together in the file: group 3 at position 2
                // is block 3 + 3 * 1 = 6.
                const int block = m + 3 * (j - 1);
                Spectrum s = ReadBlock(names[k], block, format);
                if (s.n > kMaskBlockPoints)
                    ErrorStop("Block " + std::to_string(block) + " of file " + names[k] + " has " +
                              std::to_string(s.n) + " points; a mask block holds at most " +
                              std::to_string(kMaskBlockPoints));
                sums.Add(s.y, s.e, ValidRanges(calibration, j, m), s.n);
                last = std::move(s);
            }
            masks[k] = sums.Mean(scales[k]);
            // The row's title comes from its own mask (UP for row 1), while the rest of its header
            // comes from the block read last, one of DOWN.
            if (static_cast<int>(k) == m - 1) savedTitle = last.title;
        }
        std::array<ChannelRange, 4> unionRanges;
        for (int s = 1; s <= kMaskSegments; ++s) {
            std::vector<ChannelRange> perPosition;
            for (int j = 1; j <= calibration.positions; ++j)
                perPosition.push_back(ValidRanges(calibration, j, m)[static_cast<std::size_t>(s - 1)]);
            unionRanges[static_cast<std::size_t>(s - 1)] = UnionRange(perPosition);
        }
        MaskRatioRow(masks, m, unionRanges, halfWidth, y, e);

        WriteRecord(kScreenUnit, "");
        WriteControlled(kScreenUnit, "(A,I2,2A)", "+     Writing row:", m, " to file ", output);
        Spectrum row = last;
        row.x.resize(kPoints + 1, 0.0f);
        row.y = y;
        row.e = e;
        row.n = kMaskBlockPoints;
        row.spectrumNumber = m;
        row.title = savedTitle;
        status = 0;
        WriteSpectrum(row, status);
        if (status > kSpectrumDone) ErrorStop("Error writing file " + output);
    }
    CloseSpectrumOutput();
}
