#pragma once
// The dialogue and output handling that the raw-data preparation programs share: questions
// with the end of input handled, file-name questions, the calibration and raw-directory
// questions, and the outputs of a data set that take their names only when the whole set
// has been written.
#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Units.h"
#include "reduction/ReductionCalibration.h"

#include <functional>
#include <string>
#include <string_view>

// The text channel of the calibration file, the raw files and the text outputs.
constexpr int kGatherTextUnit = 1;

// Leaves the data set; the message (may be empty) says why.
struct SetAbandoned {
    std::string message;
};

// The value in three columns.
std::string I3(int value);

[[noreturn]] void EndOfInputAt(std::string_view question);

// Asks and reads one answer of at most `length` characters, without trailing blanks.
std::string AskLine(int indent, std::string_view question, std::string_view hint, std::size_t length = 80);
// Only "Y" (in either case) says yes.
bool AskYes(std::string_view question, std::string_view hint);
// A question whose empty answer means yes: only "N" says no.
bool AskYesDefault(std::string_view question);

// A file name question. The answer without trailing blanks; directoryLength covers the part
// up to and including the last separator. Typed answers that meet the end of input stop.
struct NameAnswer {
    std::string name;
    std::size_t directoryLength = 0;
    std::string Directory() const { return name.substr(0, directoryLength); }
    std::string File() const { return name.substr(directoryLength); }
};
NameAnswer AskName(std::string_view question, std::string_view filter, std::string& directory,
                   std::string_view extension);

// The start of a preparation program: its title and version, the window, the data format;
// the result says whether it runs from its arguments (any were given).
bool StartGatherProgram(std::string_view title, std::string_view version, std::string& format);

// The data sets of a run. In argument mode `dataName` (already set) is treated once, and an
// abandoned set ends the program with its message (or "Data set abandoned") and status 1.
// Otherwise the question "Enter data filename" (with `filter`) names each set, its directory
// part becoming `directory`; an abandoned set shows its message, and "NEW DATA SET" comes
// before the next question, until a blank name. The text channel is closed after each set.
void TreatDataSets(bool argumentMode, std::string_view filter, std::string& directory, std::string& dataName,
                   const std::function<void()>& treatDataSet);

// Writes a spectrum of a data set; a file error (status above 1) abandons the set.
void WriteSpectrumChecked(const Spectrum& spectrum);

// The raw-data directory is used as a prefix: it gets its final separator.
std::string AsDirectory(std::string_view text);

// An empty record, so that what follows a progress line starts on a fresh line.
void EndProgressLine();

// The calibration file of a preparation program, its default named by `logicalName`:
// in argument mode that file or the stop "No default calibration file found"; otherwise the
// question, repeated until a file opens. A calibration without positions or detectors stops.
struct GatherCalibration {
    std::string name;
    CalibrationParameters parameters;
    ReductionCalibration calibration;
};
GatherCalibration ReadGatherCalibration(std::string_view logicalName, bool argumentMode);

// The raw-data directory from `logicalName`, shown when defined; not in argument mode the
// question "Enter raw data directory" may replace it.
std::string AskRawDirectory(std::string_view logicalName, bool argumentMode);

// The files of one data set take their names together when the whole set has been written (an
// OutputGroup), so an abandoned set leaves nothing of itself and the previous files as they were.
class SetOutputs {
public:
    // An output of the set that is an input of the run abandons the set.
    void Check(const std::string& name) const;
    // The spectrum output is open.
    void SpectrumOutputOpened() { spectrumOpen_ = true; }
    // Closes the spectrum output and puts the set's files in place.
    void Commit();
    // Finishes the spectrum output and gives up the set's files.
    void Discard();

private:
    void CloseSpectrum();

    OutputGroup group_;
    bool spectrumOpen_ = false;
};
