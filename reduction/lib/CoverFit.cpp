/*
 * Fits a mask profile model to measured data, one detector at a time, and writes the fitted curves
 * and the updated parameters. RunCoverFit takes each detector's stretch of a profile block through
 * FindDetectorRange, hands it to FitMaskDetector and then evaluates the model with whatever values
 * the detector ends up with. A block holds ninrow detectors side by side, so it is read at the
 * first detector of a row and written after the last. A failed fit leaves the detector's starting
 * values in place, and both outputs are committed together after the last detector.
 */
#include "reduction/CoverFit.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "reduction/MaskProfileModel.h"
#include "reduction/SmoothingRuns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// Nearest integer, halves away from zero.
long long Nearest(float v) { return std::llround(v); }

// The progress line (detector, iteration, chi-square, amp, chm) and the values of l, w and b.
void WriteProgress(const MaskCounts& n, int detector, int iteration, float chisq, std::span<const float> a)
{
    WriteRecord(kScreenUnit, SeparatedInteger(detector, 4) + SeparatedInteger(iteration, 4) + FixedOrExponent(chisq, 15, 6) +
                                 FixedOrExponent(a[0], 10, 5) + FixedOrExponent(a[1], 10, 5));
    for (const auto& group : {a.subspan(Index(n.FirstL()), Index(n.nlp)), a.subspan(Index(n.FirstW()), Index(n.nsp + 1)),
                              a.subspan(Index(n.FirstB()), Index(n.nbp + 1))})
        for (const std::string& record : ExponentRecords(group)) WriteRecord(kScreenUnit, record);
}

void WriteFitted(const MaskCounts& n, int detector, const MaskFitOutcome& fit)
{
    WriteRecord(kScreenUnit, "");
    WriteRecord(kScreenUnit, " Fitted parameters ");
    std::span<const float> a(fit.values), e(fit.errors);
    WriteRecord(kScreenUnit, SeparatedInteger(detector, 4) + SeparatedInteger(fit.iterations, 4) + FixedOrExponent(fit.chisq, 15, 6) +
                                 FixedOrExponent(a[0], 10, 5) + FixedOrExponent(a[1], 10, 5));
    const auto l = [&](std::span<const float> v) { return v.subspan(Index(n.FirstL()), Index(n.nlp)); };
    const auto w = [&](std::span<const float> v) { return v.subspan(Index(n.FirstW()), Index(n.nsp + 1)); };
    const auto b = [&](std::span<const float> v) { return v.subspan(Index(n.FirstB()), Index(n.nbp + 1)); };
    for (const auto& group : {e.subspan(0, 2), l(a), l(e), w(a), w(e), b(a), b(e)})
        for (const std::string& record : ExponentRecords(group)) WriteRecord(kScreenUnit, record);
}

// Read through a unit of the runtime, which opens only regular files (a device or a pipe would
// be read without end).
std::string ReadWholeText(const std::string& name)
{
    const int unit = FreeUnit();
    const int status = OpenRead(unit, name, "");
    if (status == kNotRegularFile) ErrorStop("Mask parameter file " + name + " is not a plain file");
    if (status != 0) ErrorStop("Cannot open mask parameter file " + name);
    std::string text, line;
    // ReadLine gives a nonzero status at the end of the file and on an error alike; the test after
    // CloseUnit tells the two apart.
    int read = 0;
    while ((read = ReadLine(unit, line)) == 0) text += line + "\n";
    CloseUnit(unit);
    if (read != kEndOfFile) ErrorStop("Cannot read mask parameter file " + name);
    return text;
}

}  // namespace

// Turns the window x1 to x2, given in the own x of the detector at place q (from 0) of the row,
// into 1-based point numbers of the whole block. A window wholly outside the block comes back with
// first greater than last, so loops over it do nothing.
DetectorRange FindDetectorRange(std::span<const float> x, int n, int ninrow, int q, int x1, int x2, int block)
{
    DetectorRange r;
    r.points = n / ninrow;
    const std::string where = "Block " + std::to_string(block) + " of the mask profiles";
    if (r.points < 2)
        ErrorStop(where + " has " + std::to_string(n) + " points: " + std::to_string(ninrow) +
                  " detectors need at least two points each");
    // The step comes from the first detector alone, rounded to a whole number. Step 0 has to stop
    // here because scale, the divisor below, would be 0.
    const long long step = Nearest((x[Index(r.points - 1)] - x[0]) / static_cast<float>(r.points - 1));
    if (step == 0 || std::llabs(step) > 1000000)
        ErrorStop(where + " has no usable x step (the first detector's x runs from " + std::to_string(x[0]) +
                  " to " + std::to_string(x[Index(r.points - 1)]) + ")");
    r.step = static_cast<int>(step);
    r.offset = q * r.step * r.points;
    const float scale = static_cast<float>(r.step) * static_cast<float>(r.points);
    // With 400 points, 4 detectors in a row and x rising by 10, each detector has 100 points; for
    // q = 1 the offset is 1000, and x1 = 50 gives (50 + 1000) * 100 / 1000 = point 105.
    const long long first = Nearest(static_cast<float>((static_cast<long long>(x1) + r.offset) * r.points) / scale);
    const long long last = Nearest(static_cast<float>((static_cast<long long>(x2) + r.offset) * r.points) / scale);
    // The values are clamped before they are narrowed to int. The limits n + 1 for first and 0 for
    // last keep a window beyond either end of the data empty, where 1 to n for both would catch
    // the end point.
    r.first = static_cast<int>(std::clamp<long long>(first, 1, static_cast<long long>(n) + 1));
    r.last = static_cast<int>(std::clamp<long long>(last, 0, n));
    return r;
}

// Orders the 1-based parameter numbers for the fit: the free ones (flag 1) first and rising, then
// the held ones falling. Flags {1, 0, 1, 0} give the list {1, 3, 4, 2} and free = 2.
std::vector<int> FitList(std::span<const int> flags, int& free)
{
    std::vector<int> list;
    const int np = static_cast<int>(flags.size());
    for (int p = 1; p <= np; ++p)
        if (flags[Index(p - 1)] == 1) list.push_back(p);
    free = static_cast<int>(list.size());
    for (int p = np; p >= 1; --p)
        if (flags[Index(p - 1)] != 1) list.push_back(p);
    return list;
}

// Fits the parameters flagged 1, beginning from `start`. A failed step returns early with ended,
// iterations and chisq not filled in, so a caller must test ended before using the result. The
// progress hook is called once before the loop, and after that only when askContinue is set.
MaskFitOutcome FitMaskDetector(const FitData& data, const MaskCounts& counts, std::span<const float> start,
                               std::span<const int> flags, const MaskFitHooks& hooks)
{
    const MaskProfileModel model(counts);
    MarquardtFit fit(PlainModel([&model](float x, std::span<const float> a, float& y, std::span<float> dyda) {
                         model(x, a, y, dyda);
                     }),
                     SlitFitOptions());
    MaskFitOutcome out;
    out.values.assign(start.begin(), start.end());
    out.errors.assign(start.size(), 0.0f);
    int mfit = 0;
    std::vector<int> list = FitList(flags, mfit);
    // lambda carries the state of the Marquardt method between calls: negative on the first one to
    // set it up, adjusted by Step during the iterations, and 0 on the closing call.
    float chisq = 0, lambda = -1;
    int iteration = 0;
    // A singular matrix ends the fit; the values of the last accepted step stay in `values`.
    auto failed = [&](FitStatus status) {
        out.status = status;
        return status != FitStatus::Done;
    };
    if (failed(fit.Step(data, out.values, list, mfit, chisq, lambda))) return out;
    if (hooks.progress) hooks.progress(iteration, chisq, out.values);
    for (;;) {
        ++iteration;
        const float previous = chisq;
        if (failed(fit.Step(data, out.values, list, mfit, chisq, lambda))) return out;
        if (hooks.askContinue) {
            if (iteration % 5 == 0) {
                if (hooks.progress) hooks.progress(iteration, chisq, out.values);
                if (!hooks.askContinue()) break;
            }
        } else if (iteration >= 5 && !(iteration <= 20 && (chisq > previous || 1.0f - chisq / previous > 1.0e-7f))) {
            // Unattended, the fit makes at least 5 and at most 21 iterations. From the fifth on it
            // continues only while chi-square rose, or fell by more than one part in 10^7: 2.0 to
            // 1.9 gives 1 - 0.95 = 0.05 and goes on, an unchanged value gives 0 and stops.
            break;
        }
    }
    // The closing call with lambda 0 prepares the covariance matrix, so it must come before the
    // errors are read.
    lambda = 0;
    if (failed(fit.Step(data, out.values, list, mfit, chisq, lambda))) return out;
    for (std::size_t p = 0; p < out.errors.size(); ++p) {
        // Parameter numbers start at 1, so element p takes diagonal entry p + 1. A negative
        // variance becomes NaN in the square root, which NonFiniteFitParts reports.
        const float c = fit.Covariance(static_cast<int>(p) + 1, static_cast<int>(p) + 1);
        out.errors[p] = std::sqrt(c);
    }
    out.ended = true;
    out.iterations = iteration;
    out.chisq = chisq;
    return out;
}

// Names the parts of a result that are not finite, as a phrase for the message, or returns an
// empty string when there are none: "errors", "values and errors", "chi-square, values and
// errors".
std::string NonFiniteFitParts(const MaskFitOutcome& outcome)
{
    const auto finite = [](std::span<const float> v) {
        return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
    };
    std::vector<std::string> parts;
    if (!std::isfinite(outcome.chisq)) parts.push_back("chi-square");
    if (!finite(outcome.values)) parts.push_back("values");
    if (!finite(outcome.errors)) parts.push_back("errors");
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

void RunCoverFit()
{
    const std::string stars(22, '*');
    WriteRecord(kScreenUnit, "     " + stars);
    WriteRecord(kScreenUnit, "     program CoverFit  (v3.2)");
    WriteRecord(kScreenUnit, "     " + stars);
    std::string format(7, ' ');
    RequireDataFormat(format);
    WriteRecord(kScreenUnit, "");

    const std::string answer = AskFileNameOrBlank(1, "Enter mask filename", "MSK");
    if (answer.empty()) ErrorStop("No mask file name given");
    // The answer is a base name: an extension typed with it gives way to each file's own.
    const std::string mskName = OutputName(answer, ".MSK"), datName = OutputName(answer, ".DAT"),
                      fitName = OutputName(answer, ".FIT");
    WriteRecord(kScreenUnit, "      Reading mask parameters from file " + mskName);
    MaskParameters parameters = ReadMaskParameters(ReadWholeText(mskName), mskName);
    const MaskCounts& n = parameters.counts;
    WriteRecord(kScreenUnit, "      Reading experimental data from file " + datName);
    WriteRecord(kScreenUnit, "      Opening fitted profile file " + fitName);
    // The fitted profiles and the new parameters take their names together, at the end.
    OutputGroup outputs;
    BlockWriter profiles(fitName, format, kMaxMaskProfilePoints);

    const bool check = AskLogicalOrDefault(1, "Check each detector ?", false, "T/[F]");
    const MaskProfileModel model(n);
    Spectrum block, fitted;
    int blockNumber = 0;
    for (int d = 1; d <= n.ndet; ++d) {
        MaskDetector& det = parameters.detectors[Index(d - 1)];
        // d % 1 is never 1, so a row of one detector needs its own test. With ninrow = 4,
        // detectors 1, 5 and 9 start blocks 1, 2 and 3.
        if (n.ninrow == 1 || d % n.ninrow == 1) {
            ++blockNumber;
            block = ReadBlock(datName, blockNumber, format);
            if (block.n > kMaxMaskProfilePoints)
                ErrorStop("Block " + std::to_string(blockNumber) + " of " + datName + " has " +
                          std::to_string(block.n) + " points; a profile block holds at most " +
                          std::to_string(kMaxMaskProfilePoints));
            // The fitted block keeps the header and x of the data; y starts at 0, so points
            // outside the detectors' windows stay 0.
            fitted = block;
            fitted.y.assign(Index(block.n), 0.0f);
            fitted.e.assign(Index(block.n), 1.0f);
            fitted.spectrumNumber = blockNumber;
        }
        const int q = (d - 1) % n.ninrow;
        const DetectorRange range = FindDetectorRange(block.x, block.n, n.ninrow, q, det.x1, det.x2, blockNumber);
        std::vector<float> x, y, e;
        for (int i = range.first; i <= range.last; ++i) {
            // Taking off the offset brings x back to the scale of the row's first detector, in
            // which x1 and x2 are given.
            x.push_back(block.x[Index(i - 1)] - static_cast<float>(range.offset));
            y.push_back(block.y[Index(i - 1)]);
            e.push_back(block.e[Index(i - 1)]);
        }
        int mfit = 0;
        FitList(det.flags, mfit);
        // Reset before the fit, so that a detector with no free parameters or a failed fit is
        // written with zero iterations, chi-square and errors and not with those read from the
        // file.
        det.iterations = 0;
        det.chisq = 0;
        det.errors.assign(det.values.size(), 0.0f);
        if (mfit == 0) {
            WriteRecord(kScreenUnit, "");
            WriteControlled(kScreenUnit, "(1X,A,I2)", "No free parameters for detector", d);
        } else {
            WriteRecord(kScreenUnit, "");
            WriteRecord(kScreenUnit, " Det Iter      chisq      amp       chm");
            MaskFitHooks hooks;
            hooks.progress = [&](int iteration, float chisq, std::span<const float> a) {
                WriteProgress(n, d, iteration, chisq, a);
            };
            if (check) hooks.askContinue = [] { return AskLogicalOrDefault(1, "Continue iterations ?", true, "[T]/F"); };
            const MaskFitOutcome outcome = FitMaskDetector({x, y, e}, n, det.values, det.flags, hooks);
            // A fit with no finite chi-square, value or error is singular (a flat profile gives
            // chi-square 0 and no covariance): nothing of it may reach the parameter file.
            const std::string notFinite = outcome.ended ? NonFiniteFitParts(outcome) : "";
            if (!notFinite.empty()) {
                WriteControlled(kScreenUnit, "(1X,A,I2,A)", "Singular matrix: the fit of detector", d,
                                " gives no finite " + notFinite + "; its starting values are kept");
            } else if (outcome.ended) {
                WriteFitted(n, d, outcome);
                det.values = outcome.values;
                det.errors = outcome.errors;
                det.iterations = outcome.iterations;
                det.chisq = outcome.chisq;
            } else {
                WriteControlled(kScreenUnit, "(1X,A,I1,A,I2,A)", "Singular matrix ", static_cast<int>(outcome.status),
                                ": the fit of detector", d, " ends; its starting values are kept");
            }
        }
        // The profile of the values kept for the detector (those written to the parameter file).
        // Where the values kept give no finite profile (a slit of zero width) the profile is 0,
        // as outside every detector's range.
        for (int i = range.first; i <= range.last; ++i) {
            const float value = model.Value(x[Index(i - range.first)], det.values);
            fitted.y[Index(i - 1)] = std::isfinite(value) ? value : 0.0f;
        }
        if (d % n.ninrow == 0) profiles.Write(fitted);
    }

    // The old parameters were read whole and their unit closed at the start, so the file can be
    // replaced here. An ErrorStop before this point never reaches Commit.
    WriteRecord(kScreenUnit, "      Opening new mask parameters file " + mskName);
    const int unit = FreeUnit();
    if (OpenWriteOver(unit, mskName, "", mskName) != 0) ErrorStop("Cannot open output file " + mskName);
    WriteText(unit, FormatMaskParameters(parameters));
    CloseUnit(unit);
    profiles.Close();
    outputs.Commit();
}
