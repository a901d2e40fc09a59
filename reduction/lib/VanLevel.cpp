/*
 * Smooths summed data files block by block: first an optional empty-instrument file, then the
 * vanadium file with its peaks removed, then an optional can file. All three go through
 * SmoothFile, which handles reading, subtraction and writing and takes the actual treatment as a
 * function. EmptyInstrumentPass must come first, because it settles in Run which reference the
 * later passes subtract before the treatment and add back afterwards.
 */
#include "reduction/VanLevel.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "reduction/Smoothing.h"
#include "reduction/SmoothingRuns.h"
#include "reduction/VanadiumPeaks.h"

#include <functional>
#include <memory>
#include <span>

namespace {

struct Run {
    std::string format = std::string(10, ' ');
    SmoothingCalibration calibration;
    // The empty-instrument reference: its smoothed output once that is written, else its input.
    bool empty = false;
    // Read only when SmoothFile is told to subtract, which RunVanLevel ties to the flag above.
    std::string reference;
};

// Work on the valid channels of one detector: its position, its number, and the values and
// errors from its first valid channel on.
using DetectorWork = std::function<void(int position, int detector, ChannelRange range, std::span<float> y,
                                        std::span<float> e)>;

// The loops and spans of SmoothFile run over kBlockPoints without a further check, so a block of
// another length has to stop here.
Spectrum ReadSumBlock(const std::string& name, int block, std::string& format)
{
    Spectrum s = ReadBlock(name, block, format);
    if (s.n != kBlockPoints)
        ErrorStop("Block " + std::to_string(block) + " of file " + name + " has " + std::to_string(s.n) +
                  " points; a summed block holds " + std::to_string(kBlockPoints) + " (four detectors of 500 channels)");
    return s;
}

// Must be called before SmoothFile, which opens the output before it has read the first input
// block.
void RequireDistinct(const std::string& input, const std::string& output)
{
    if (SameFile(input, output))
        ErrorStop("The output " + output + " would replace its input " + input + ": name the input without .SUMS");
}

void ReadingMessage(const std::string& name) { WriteRecord(kScreenUnit, "+     Reading file: " + name); }

// One pass: every block of the input is read, the empty-instrument reference subtracted when
// `subtract` is set, `work` applied to the valid channels of each detector, the reference added
// back, and the block written.
void SmoothFile(Run& run, const std::string& input, const std::string& output, bool subtract, const DetectorWork& work)
{
    const ReductionCalibration& c = run.calibration.calibration;
    BlockWriter writer(output, run.format, kBlockPoints);
    for (int p = 1; p <= c.positions; ++p) {
        for (int k = 1; k <= 3; ++k) {
            // Each position fills three consecutive blocks of four detectors. Position 2 with k =
            // 3 is block 6, and its second segment is detector 10.
            const int b = 3 * (p - 1) + k;
            WriteRecord(kScreenUnit, "");
            ReadingMessage(input);
            Spectrum s = ReadSumBlock(input, b, run.format);
            Spectrum reference;
            if (subtract) {
                ReadingMessage(run.reference);
                reference = ReadSumBlock(run.reference, b, run.format);
                RequireMatchingBlock(s, input, reference, run.reference, b);
                // Errors stay as read, since the same values are added back after the work and the
                // subtraction only serves to show the work a cleaner signal.
                for (std::size_t i = 0; i < kBlockPoints; ++i) s.y[i] -= reference.y[i];
            }
            for (int segment = 1; segment <= kSegments; ++segment) {
                const int g = 4 * (k - 1) + segment;
                const ChannelRange range = SummedRange(c.FirstChannel(p, g), c.LastChannel(p, g));
                // A detector without valid channels is skipped and keeps its input values.
                if (range.Empty()) continue;
                // Channels count from 1 and the block from 0: with 500 channels a detector,
                // channel 11 of segment 2 is at offset 510.
                const std::size_t offset = static_cast<std::size_t>(kSummedChannels * (segment - 1) + range.first - 1);
                const std::size_t count = static_cast<std::size_t>(range.last - range.first + 1);
                // The spans view the block itself, so what the work changes is what gets written.
                work(p, g, range, std::span<float>(s.y).subspan(offset, count),
                     std::span<float>(s.e).subspan(offset, count));
            }
            // With a reference, the output takes its remaining fields from the reference block and
            // only the title, values and errors from the input.
            Spectrum out = subtract ? reference : s;
            if (subtract) {
                // The sum runs over the whole block, as the subtraction did, so channels outside
                // the valid ranges return to their input values apart from rounding.
                for (std::size_t i = 0; i < kBlockPoints; ++i) s.y[i] += reference.y[i];
                out.title = s.title;
                out.y = s.y;
                out.e = s.e;
            }
            out.n = kBlockPoints;
            out.spectrumNumber = b;
            writer.Write(out);
            WriteRecord(kScreenUnit, "");
            WriteControlled(kScreenUnit, "(A,I2,2A)", "+     Writing block: ", b, " to file: ", output);
        }
    }
    // The pass is finished: its output is put in place now, so a later stop keeps it.
    writer.Close();
}

void EmptyInstrumentPass(Run& run)
{
    const std::string answer = AskFileNameOrBlank(1, "Enter MTB file", "SUM");
    if (answer.empty()) return;
    const std::string input = SumInputName(answer), output = SumsOutputName(answer);
    const int m = AskHalfWidth(9, input);
    // From here on the later passes subtract a reference, even if the half width below 1 means
    // that it is used unsmoothed.
    run.empty = true;
    run.reference = input;
    if (m < 1) return;
    // Checked only now because the early return above writes no output.
    RequireDistinct(input, output);
    SmoothFile(run, input, output, false, [m](int, int, ChannelRange, std::span<float> y, std::span<float>) {
        const int n = static_cast<int>(y.size());
        SmoothSpectrum(n, y, 1, n, m);
    });
    // Switched only after SmoothFile has closed its writer, so the later passes read a finished
    // file.
    run.reference = output;
}

// The returned function refers to the calibration inside run, so run must outlive it.
DetectorWork PeakRemoval(const Run& run, int m)
{
    const ReductionCalibration& c = run.calibration.calibration;
    // A std::function may copy its target; through the shared pointer all copies use one geometry
    // instead of building it again.
    return [&c, m, geometry = std::make_shared<ScatteringGeometry>(c)](int p, int g, ChannelRange range,
                                                                       std::span<float> y, std::span<float> e) {
        const std::vector<float> angles = ChannelAngles(*geometry, p, g, range);
        RemoveVanadiumPeaks(static_cast<int>(y.size()), angles, y, e, m, c.wavelength, c.resolutionU, c.resolutionV,
                            c.resolutionW);
    };
}

}  // namespace

// Element i belongs to channel range.first + i and both ends are included, so channels 11 to 13
// give three angles in the order of the values passed with them.
std::vector<float> ChannelAngles(const ScatteringGeometry& geometry, int position, int detector, ChannelRange range)
{
    std::vector<float> angles;
    for (int channel = range.first; channel <= range.last; ++channel)
        angles.push_back(geometry.TwoTheta(position, detector, channel));
    return angles;
}

std::string SumInputName(std::string_view answer) { return AddExtension(answer, "SUM"); }

std::string SumsOutputName(std::string_view answer) { return OutputName(answer, ".SUMS"); }

void RunVanLevel()
{
    Run run;
    WriteSmoothingBanner("VanLevel (v4.1)");
    ResolveFormat(run.format);
    run.calibration = AskSmoothingCalibration();
    const ReductionCalibration& c = run.calibration.calibration;
    // The block and detector numbering in SmoothFile is fixed at three times four, so another
    // count would pair channels with the wrong detectors.
    if (c.detectors != 12)
        ErrorStop("Calibration file " + run.calibration.name + " has " + std::to_string(c.detectors) +
                  " detectors; VanLevel works on 12 (three blocks of four per position)");

    EmptyInstrumentPass(run);

    const std::string vanadium = AskFileNameOrBlank(1, "Enter vanadium file", "SUM");
    // Unlike the other two files, the vanadium file cannot be skipped.
    if (vanadium.empty()) ErrorStop("No vanadium file given");
    const std::string vanadiumInput = SumInputName(vanadium), vanadiumOutput = SumsOutputName(vanadium);
    const int mv = AskHalfWidth(9, vanadiumInput);
    RequireDistinct(vanadiumInput, vanadiumOutput);
    SmoothFile(run, vanadiumInput, vanadiumOutput, run.empty, PeakRemoval(run, mv));

    const std::string container = AskFileNameOrBlank(1, "Enter can file", "SUM");
    if (!container.empty()) {
        const std::string containerInput = SumInputName(container), containerOutput = SumsOutputName(container);
        const int mc = AskHalfWidth(5, containerInput);
        const bool removePeaks = AskLogicalOrDefault(1, "Remove V peaks?", false);
        RequireDistinct(containerInput, containerOutput);
        if (removePeaks) {
            SmoothFile(run, containerInput, containerOutput, run.empty, PeakRemoval(run, mc));
        } else {
            SmoothFile(run, containerInput, containerOutput, run.empty,
                       [mc](int, int, ChannelRange, std::span<float> y, std::span<float> e) {
                           const int n = static_cast<int>(y.size());
                           // The span starts at the first valid channel, so the smoothing runs
                           // from 1 to n and cannot reach into invalid channels or a neighbouring
                           // detector.
                           SmoothWithErrors(n, y, e, 1, n, mc);
                       });
        }
    }
}
