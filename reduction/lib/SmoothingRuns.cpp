/*
 * Provides the dialogue and file steps of a smoothing run: banner, questions, checked reading and
 * block-wise writing. ReadBlock hands out a spectrum only after its numbers have passed the
 * checks, and RequireMatchingBlock compares it with its reference. BlockWriter opens the output
 * when constructed, takes one spectrum per Write and is finished by Close. Failures go to
 * ErrorStop, and the code after such a call relies on it not returning.
 */
#include "reduction/SmoothingRuns.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "config/ShortNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

void WriteSmoothingBanner(std::string_view program)
{
    const std::string stars(21, '*');
    WriteControlled(kScreenUnit, "(5X,A)", stars);
    WriteControlled(kScreenUnit, "(5X,A)", "Program " + std::string(program));
    WriteControlled(kScreenUnit, "(5X,A)", stars);
}

SmoothingCalibration AskSmoothingCalibration()
{
    SmoothingCalibration result;
    const std::string answer = AskFileNameOrBlank(1, "Enter calibration file", "PRM");
    if (answer.empty()) ErrorStop("No calibration file given");
    result.name = AddExtension(answer, "PRM");
    if (OpenRead(kCalibrationUnit, result.name, "") != 0) ErrorStop("Cannot open calibration file " + result.name);
    WriteRecord(kScreenUnit, "+     Reading calibration parameters from file " + result.name);
    WriteRecord(kScreenUnit, "");
    CalibrationParameters parameters;
    ReadCalibration(kCalibrationUnit, parameters);
    result.calibration = ReductionCalibrationFrom(parameters);
    return result;
}

int AskHalfWidth(int defaultValue, std::string_view fileName)
{
    const int m = AskIntegerOrDefault(1, "Enter nr of smooth pts", defaultValue);
    // Widened before taking the absolute value, since the most negative int has no positive
    // counterpart. The sign of an accepted answer is passed on.
    if (std::abs(static_cast<long long>(m)) > kLargestHalfWidth)
        ErrorStop("The answer " + std::to_string(m) + " to \"Enter nr of smooth pts\" for " + std::string(fileName) +
                  " is beyond the largest half-width " + std::to_string(kLargestHalfWidth));
    return m;
}

void RequireCountsInRange(const Spectrum& s, const std::string& fileName, int block)
{
    const std::size_t n = static_cast<std::size_t>(std::max(s.n, 0));
    for (std::size_t i = 0; i < n; ++i) {
        const float value = s.y[i], error = s.e[i];
        // Written with <= so that a NaN also counts as out of range. If value and error both fail,
        // the message names the value.
        const bool valueIn = std::fabs(value) <= kLargestCount, errorIn = std::fabs(error) <= kLargestCount;
        if (valueIn && errorIn) continue;
        ErrorStop("Block " + std::to_string(block) + " of file " + fileName + ", point " + std::to_string(i + 1) +
                  ": the " + (valueIn ? "error " + ShortNumber(error) : "value " + ShortNumber(value)) +
                  " lies beyond +-1e18");
    }
}

Spectrum ReadBlock(const std::string& fileName, int block, std::string& format)
{
    Spectrum s;
    int status = 0;
    ReadSpectrum(s, fileName, block, format, status);
    if (status == kSpectrumDone) {
        RequireSpectrumValues(s, true);
        RequireCountsInRange(s, fileName, block);
        return s;
    }
    // A format HVZP_FORMAT does not name is no fault of the file.
    if (status == kSpectrumNotOpened && !DataFormatProblem(format).empty()) ErrorStop(DataFormatProblem(format));
    std::string why;
    switch (status) {
    case kSpectrumNoFile: why = "no such file"; break;
    case kSpectrumNotOpened: why = "the file cannot be opened"; break;
    case kSpectrumNoBlock: why = "the file has no such block"; break;
    default: why = "read error"; break;
    }
    const std::string& detail = SpectrumFailureDetail();
    ErrorStop("Cannot read block " + std::to_string(block) + " of file " + fileName + ": " + why +
              (detail.empty() ? "" : " (" + detail + ")"));
}

void RequireMatchingBlock(const Spectrum& block, const std::string& fileName, const Spectrum& reference,
                          const std::string& referenceName, int number)
{
    // Only the numbers of points are compared, not their positions.
    if (block.n == reference.n) return;
    ErrorStop("Block " + std::to_string(number) + " of file " + fileName + " has " + std::to_string(block.n) +
              " points, but block " + std::to_string(number) + " of the empty-instrument file " + referenceName +
              " has " + std::to_string(reference.n));
}

// Compares in three steps: the system paths as text, then the existing path found for the input,
// and last the identity of the files on disk, which also recognises one file under two names. An
// input that does not exist matches only by text.
bool SameFile(const std::string& input, const std::string& output)
{
    const std::string in = SystemPath(input), out = SystemPath(output);
    if (in == out) return true;
    const std::string existing = ResolveExistingPath(in);
    if (existing.empty()) return false;
    if (existing == out) return true;
    std::error_code error;
    // equivalent() runs before `error` is tested; a failure, for example because the output does
    // not exist yet, counts as not the same file.
    return std::filesystem::equivalent(existing, out, error) && !error;
}

// The body uses name_ because `name` has already been moved from.
BlockWriter::BlockWriter(std::string name, const std::string& format, int pointCount) : name_(std::move(name))
{
    int status = 0;
    OpenSpectrumOutput(name_, format, pointCount, status);
    if (status != kSpectrumDone) {
        if (status == kSpectrumNotOpened && !DataFormatProblem(format).empty()) ErrorStop(DataFormatProblem(format));
        ErrorStop("Cannot create output file " + name_);
    }
    open_ = true;
}

// A writer that goes out of scope normally without Close still has its output finished here.
BlockWriter::~BlockWriter()
{
    // On a stop the output is given up, not finished.
    if (open_ && std::uncaught_exceptions() == 0) CloseSpectrumOutput();
}

void BlockWriter::Write(const Spectrum& spectrum)
{
    int status = 0;
    WriteSpectrum(spectrum, status);
    // Only a status above kSpectrumDone counts as an error.
    if (status > kSpectrumDone) ErrorStop("Error writing file " + name_);
}

// Clearing open_ makes a second Close, or the destructor afterwards, do nothing.
// CloseSpectrumOutput takes no handle, so the output it ends is state held outside this object.
void BlockWriter::Close()
{
    if (open_) CloseSpectrumOutput();
    open_ = false;
}
