/*
 * Divides a sample by vanadium, channel by channel, after taking off the empty instrument and the
 * can, and scales the ratio by a factor from the sizes and densities of both. RunVanRatio asks for
 * all names and numbers first, then reads the matching block of each file, lets NormaliseBlock
 * work on it in place and writes the result. The can and the empty instrument are optional; an
 * absent one is passed on as empty views. Channels without a usable ratio are filled with the
 * smallest values found in their block.
 */
#include "reduction/VanRatio.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "reduction/SmoothingRuns.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr int kSegments = 4;
constexpr int kBlockPoints = kSegments * kSummedChannels;
// Starting value for the search for the smallest ratio and error. It must lie above real ratios,
// and it is what the whole block receives if no channel gives one.
constexpr float kNoRatio = 1.0e30f;

// Calls f(i) for every valid channel index (from 0) of the block.
template <typename F>
void ForValid(const std::array<ChannelRange, 4>& valid, F f)
{
    // With 500 channels a segment, channel 11 of the second segment (k = 1) gives index 510. A
    // range whose first channel lies above its last gives no call.
    for (int k = 0; k < kSegments; ++k)
        for (int c = valid[static_cast<std::size_t>(k)].first; c <= valid[static_cast<std::size_t>(k)].last; ++c)
            f(static_cast<std::size_t>(kSummedChannels * k + c - 1));
}

float Hypot(float a, float b) { return std::sqrt(a * a + b * b); }

// A positive number; anything else is refused and the question asked again.
float AskPositive(int indent, std::string_view text, float defaultValue)
{
    for (;;) {
        const float value = AskRealOrDefault(indent, text, defaultValue);
        if (value > 0) return value;
        WriteRecord(kScreenUnit, " The answer to \"" + std::string(text) + "\" must be positive");
    }
}

// Repeats the question until a file opens, and fills the calibration only then. The name is
// returned because later messages and the check against the output need it.
std::string AskCalibration(ReductionCalibration& calibration)
{
    for (;;) {
        const std::string name = AddExtension(AskFileNameOrBlank(1, "Enter calibration file", "PRM"), "PRM");
        WriteRecord(kScreenUnit, "+     Reading calibration parameters from file " + name);
        if (OpenRead(kCalibrationUnit, name, "") != 0) continue;
        CalibrationParameters parameters;
        ReadCalibration(kCalibrationUnit, parameters);
        calibration = ReductionCalibrationFrom(parameters);
        return name;
    }
}

// NormaliseBlock runs over kBlockPoints in every view without checking sizes, so each block is
// checked here as it is read.
Spectrum ReadRatioBlock(const std::string& name, int block, std::string& format)
{
    WriteRecord(kScreenUnit, "+     Reading file: " + name);
    Spectrum s = ReadBlock(name, block, format);
    if (s.n != kBlockPoints)
        ErrorStop("Block " + std::to_string(block) + " of file " + name + " has " + std::to_string(s.n) +
                  " points; a summed block holds " + std::to_string(kBlockPoints) + " (four detectors of 500 channels)");
    return s;
}

}  // namespace

// The factor grows with the square of the vanadium radius and falls with that of the sample
// radius: doubling the sample radius quarters it. Equal radii and densities with a cross-section
// of 5.08 give about 0.404. The sample radius and density must not be zero; RunVanRatio asks for
// positive values only.
float NormalisationFactor(float sampleRadius, float sampleDensity, float vanadiumRadius, float vanadiumDensity,
                          float vanadiumCrossSection)
{
    return vanadiumRadius * vanadiumRadius * vanadiumDensity * vanadiumCrossSection /
           (sampleRadius * sampleRadius * sampleDensity * 12.566371f);
}

// Works in place: the ratio and its error replace the sample, and the other views are left changed
// too. With all scales 1 and sample 110, empty 10, can 30 and vanadium 210, the sample becomes
// 100, the can 20, the sample 80 and the vanadium 200, so the ratio is 0.4 times the factor.
void NormaliseBlock(const RatioBlock& b, const std::array<ChannelRange, 4>& valid, const RatioScales& scales,
                    float factor)
{
    const bool empty = !b.empty.empty(), can = !b.can.empty();
    if (empty) {
        ForValid(valid, [&](std::size_t i) {
            // The scaled values are stored back because the can and vanadium steps below subtract
            // them again; this step must therefore run first.
            b.empty[i] *= scales.empty;
            b.emptyError[i] *= scales.empty;
            b.sample[i] -= b.empty[i];
            b.sampleError[i] = Hypot(b.sampleError[i], b.emptyError[i]);
        });
    }
    // The sample scale acts on the difference just formed, so moving this loop before the
    // subtraction would change the result. It covers the invalid channels as well, whose values
    // are replaced at the end.
    for (std::size_t i = 0; i < kBlockPoints; ++i) {
        b.sample[i] *= scales.sample;
        b.sampleError[i] *= scales.sample;
    }
    if (can) {
        ForValid(valid, [&](std::size_t i) {
            // The can was measured with the instrument around it, so that part comes off before
            // the can is scaled. Otherwise it would be taken from the sample twice.
            if (empty) {
                b.can[i] -= b.empty[i];
                b.canError[i] = Hypot(b.emptyError[i], b.canError[i]);
            }
            b.sample[i] -= scales.can * b.can[i];
            b.sampleError[i] = Hypot(scales.can * b.canError[i], b.sampleError[i]);
        });
    }
    // Here the scale is applied before the subtraction, so it does not touch the empty-instrument
    // part.
    for (std::size_t i = 0; i < kBlockPoints; ++i) {
        b.vanadium[i] *= scales.vanadium;
        b.vanadiumError[i] *= scales.vanadium;
    }
    if (empty) {
        ForValid(valid, [&](std::size_t i) {
            b.vanadium[i] -= b.empty[i];
            b.vanadiumError[i] = Hypot(b.emptyError[i], b.vanadiumError[i]);
        });
    }

    // The two minima are kept apart and may come from different channels: ratios 0.4 with error
    // 0.02 and 0.5 with error 0.01 give a fill of 0.4 with error 0.01.
    float smallest = kNoRatio, smallestError = kNoRatio;
    for (int k = 0; k < kSegments; ++k) {
        const ChannelRange range = valid[static_cast<std::size_t>(k)];
        for (int c = 1; c <= kSummedChannels; ++c) {
            const std::size_t i = static_cast<std::size_t>(kSummedChannels * k + c - 1);
            if (c < range.first || c > range.last) {
                b.sample[i] = 0;  // its error stays: the fill below replaces both
                continue;
            }
            const float s = b.sample[i], v = b.vanadium[i];
            // A value at or below zero after the subtractions gives no meaningful ratio. The zero
            // marks the channel for the fill, and skipping it keeps it out of the minima.
            if (s <= 0 || v <= 0) {
                b.sample[i] = 0;
                b.sampleError[i] = 0;
                continue;
            }
            const float r = factor * s / v;
            const float es = b.sampleError[i] / s, ev = b.vanadiumError[i] / v;
            // Relative errors add in quadrature: 100 with error 3 over 200 with error 8 gives 0.03
            // and 0.04, together 0.05, so a ratio of 0.5 has error 0.025.
            b.sampleError[i] = r * std::sqrt(es * es + ev * ev);
            b.sample[i] = r;
            if (r < smallest) smallest = r;
            if (b.sampleError[i] < smallestError) smallestError = b.sampleError[i];
        }
    }
    // The fill waits until the whole block has been seen, since the minima are taken over all four
    // segments.
    for (std::size_t i = 0; i < kBlockPoints; ++i) {
        if (b.sample[i] <= 0) {
            b.sample[i] = smallest;
            b.sampleError[i] = smallestError;
        }
    }
}

void RunVanRatio()
{
    WriteRecord(kScreenUnit, "       **********************");
    WriteRecord(kScreenUnit, "       Program VanRatio (v3.1)");
    WriteRecord(kScreenUnit, "       **********************");
    std::string format(7, ' ');
    ResolveFormat(format);

    ReductionCalibration calibration;
    const std::string calibrationName = AskCalibration(calibration);
    if (calibration.detectors != 12)
        ErrorStop("Calibration file " + calibrationName + " has " + std::to_string(calibration.detectors) +
                  " detectors; VanRatio works on 12 (three blocks of four per position)");

    RatioScales scales;
    const std::string sample = AddExtension(AskFileNameOrBlank(1, "Enter sample file", "SUM"), "SUM");
    scales.sample = AskRealOrDefault(2, "Enter scale factor", 1.0f);
    const float sampleRadius = AskPositive(2, "Enter sample radius", 0.38354f);
    const float sampleDensity = AskPositive(2, "Enter sample density", 0.035f);
    const std::string canAnswer = AskFileNameOrBlank(1, "Enter can file", "SUM");
    // A blank answer must stay blank and not receive an extension, because an empty name is what
    // marks the file as absent further down.
    const std::string can = canAnswer.empty() ? "" : AddExtension(canAnswer, "SUM");
    if (!can.empty()) scales.can = AskRealOrDefault(2, "Enter scale factor", 1.0f);
    const std::string vanadium = AddExtension(AskFileNameOrBlank(1, "Enter van file", "SUM"), "SUM");
    scales.vanadium = AskRealOrDefault(2, "Enter scale factor", 1.0f);
    const float vanadiumRadius = AskPositive(2, "Enter van radius", 0.39624f);
    const float vanadiumDensity = AskPositive(2, "Enter van density", 0.0722f);
    const float crossSection = AskPositive(2, "Enter van cross-section", 5.08f);
    const float factor =
        NormalisationFactor(sampleRadius, sampleDensity, vanadiumRadius, vanadiumDensity, crossSection);
    const std::string emptyAnswer = AskFileNameOrBlank(1, "Enter MTB file", "SUM");
    const std::string empty = emptyAnswer.empty() ? "" : AddExtension(emptyAnswer, "SUM");
    if (!empty.empty()) scales.empty = AskRealOrDefault(2, "Enter scale factor", 1.0f);
    WriteRecord(kScreenUnit, "");
    const std::string output = AddExtension(AskFileNameOrBlank(1, "Enter output file", "DAT"), "DAT");

    // This has to come before the writer opens the output. Absent optional files are skipped by
    // their empty names.
    for (const std::string& input : {calibrationName, sample, can, vanadium, empty})
        if (!input.empty() && SameFile(input, output))
            ErrorStop("The output " + output + " would replace its input " + input);

    BlockWriter writer(output, format, kBlockPoints);
    for (int j = 1; j <= calibration.positions; ++j) {
        for (int group = 1; group <= 3; ++group) {
            const int b = 3 * (j - 1) + group;
            std::array<ChannelRange, 4> valid;
            for (int k = 1; k <= kSegments; ++k) {
                // Group 3 with k = 2 is detector 10, the same numbering by which the twelve
                // detectors are spread over the three blocks.
                const int bank = 4 * (group - 1) + k;
                valid[static_cast<std::size_t>(k - 1)] =
                    SummedRange(calibration.FirstChannel(j, bank), calibration.LastChannel(j, bank));
            }
            WriteRecord(kScreenUnit, "");
            Spectrum s = ReadRatioBlock(sample, b, format);
            // When the file is absent these stay without points, and NormaliseBlock recognises
            // that by the empty views.
            Spectrum m, c;
            if (!empty.empty()) m = ReadRatioBlock(empty, b, format);
            if (!can.empty()) c = ReadRatioBlock(can, b, format);
            Spectrum v = ReadRatioBlock(vanadium, b, format);
            // The members are filled by position, values before errors for each file, so the order
            // must follow RatioBlock. The views refer to these spectra, which leaves the ratio in
            // s.y and s.e.
            NormaliseBlock({s.y, s.e, m.y, m.e, c.y, c.e, v.y, v.e}, valid, scales, factor);

            // The fields not set below come from the vanadium block, while values, errors and
            // title are those of the sample.
            Spectrum out = std::move(v);
            out.y = std::move(s.y);
            out.e = std::move(s.e);
            out.title = s.title;
            out.n = kBlockPoints;
            out.runNumber = 1;
            out.spectrumNumber = b;
            WriteRecord(kScreenUnit, "");
            WriteControlled(kScreenUnit, "(A,I2,2A)", "+     Writing block: ", b, " to file: ", output);
            writer.Write(out);
        }
    }
    writer.Close();
}
