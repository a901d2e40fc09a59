/*
 * Runs the console dialogue of the gather programs: it asks questions, loads the calibration and
 * works through the data sets. StartGatherProgram returns whether arguments were given, and that
 * flag decides in the later steps between asking and using defaults. TreatDataSets calls the
 * supplied treatment for each data name, while WriteSpectrumChecked and SetOutputs::Check throw
 * SetAbandoned to give up only the current set. The calibration and the data sets share the unit
 * kGatherTextUnit.
 */
#include "reduction/GatherDialogue.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

namespace {
constexpr const char* kCalibrationFilter = "Parameter Files(*.prm):*.prm:All Files(*.*):*.*";
// The closing bracket counts as a separator too, so a name such as [DIR]RUN.RAW splits behind it.
constexpr const char* kSeparators = "/\\]";
}  // namespace

std::string I3(int value) { return FormatToString("(I3)", value); }

// Stopping here keeps the loops that repeat a question from asking forever once the input has
// ended.
void EndOfInputAt(std::string_view question)
{
    windowed::ErrorStop("End of input at the question \"" + std::string(Trimmed(question)) + "\"", 1);
}

std::string AskLine(int indent, std::string_view question, std::string_view hint, std::size_t length)
{
    WritePrompt(indent, question, hint);
    std::string answer;
    if (ReadLine(kKeyboardUnit, answer) != 0) EndOfInputAt(question);
    // The line end goes first, so that it does not count towards the permitted length.
    answer.resize(WithoutLineEnd(answer).size());
    if (answer.size() > length) answer.resize(length);
    return std::string(Trimmed(answer));
}

bool AskYes(std::string_view question, std::string_view hint)
{
    std::string answer = AskLine(1, question, hint, 7);
    UpperCase(answer);
    // Only the single letter, in either case, is a yes; an empty answer or a longer word is a no.
    return answer == "Y";
}

bool AskYesDefault(std::string_view question)
{
    std::string answer = AskLine(1, question, "[y]/n", 7);
    UpperCase(answer);
    // The reverse of AskYes: an empty answer, or anything else but a single n, is a yes.
    return answer != "N";
}

// Takes the name from the file browser or from a typed line, depending on the settings. An empty
// name means that nothing was chosen, and the callers give that its meaning. The directory
// argument is used by the browser only.
NameAnswer AskName(std::string_view question, std::string_view filter, std::string& directory,
                   std::string_view extension)
{
    NameAnswer result;
    if (Settings().browseFlag) {
        std::string name;
        int directoryLength = 0, baseLength = 0;
        AskFileName(question, filter, directory, name, extension, directoryLength, baseLength);
        if (baseLength > 0) result.name = std::string(Trimmed(name));
    } else {
        const std::string hint = extension.empty() ? std::string() : ("[." + std::string(extension) + "]").substr(0, 10);
        result.name = AskLine(1, question, hint, 260);
    }
    const auto separator = result.name.find_last_of(kSeparators);
    // The length includes the separator: data/run1.raw gives 5, which covers data/.
    result.directoryLength = separator == std::string::npos ? 0 : separator + 1;
    return result;
}

// Makes text that a file name can be appended to: data becomes data/, while data/ and [DIR] stay
// as they are. An empty text stays empty, since a lone slash would name the root directory.
std::string AsDirectory(std::string_view text)
{
    std::string directory(Trimmed(text));
    if (!directory.empty() && std::string_view(kSeparators).find(directory.back()) == std::string_view::npos)
        directory += '/';
    return directory;
}

void EndProgressLine() { WriteControlled(kScreenUnit, "(A)", ""); }

// With arguments the default file must be defined and must open, or the program stops. In the
// dialogue the question is repeated until a file opens, and an empty answer takes the default.
GatherCalibration ReadGatherCalibration(std::string_view logicalName, bool argumentMode)
{
    std::string logical;
    bool defined = false;
    GetLogical(logicalName, logical, defined);
    logical = std::string(Trimmed(logical));
    std::string name;
    if (argumentMode) {
        name = AddExtension(logical, "PRM");
        if (!defined || OpenRead(kGatherTextUnit, name, "") != 0)
            windowed::ErrorStop("No default calibration file found");
    } else {
        if (defined) {
            WriteControlled(kScreenUnit, "(2X,A)", "Default calibration file is");
            WriteControlled(kScreenUnit, "(2X,A)", logical);
        }
        std::string directory;
        while (true) {
            NameAnswer answer = AskName("Enter calibration file", kCalibrationFilter, directory, "prm");
            name = AddExtension(answer.name.empty() ? logical : answer.name, "PRM");
            // The open comes last because it has an effect: on success the unit stays open for
            // ReadCalibration below. A name that is empty or only the extension is not tried.
            if (!Trimmed(name).empty() && Trimmed(name) != ".PRM" && OpenRead(kGatherTextUnit, name, "") == 0) break;
        }
    }
    WriteControlled(kScreenUnit, "(2X,A)", "Reading calibration parameters from ");
    WriteControlled(kScreenUnit, "(2X,A)", name);
    GatherCalibration result;
    ReadCalibration(kGatherTextUnit, result.parameters);
    result.name = name;
    result.calibration = ReductionCalibrationFrom(result.parameters);
    const ReductionCalibration& c = result.calibration;
    // The positions give the valid channel ranges and the detectors fill the spectra: none of
    // either leaves nothing to do.
    if (c.positions < 1) windowed::ErrorStop("Calibration file " + name + " has no detector-bank positions");
    if (c.detectors < 1) windowed::ErrorStop("Calibration file " + name + " has no detectors");
    return result;
}

std::string AskRawDirectory(std::string_view logicalName, bool argumentMode)
{
    std::string rawDirectory;
    bool defined = false;
    GetLogical(logicalName, rawDirectory, defined);
    std::string directory = AsDirectory(rawDirectory);
    if (defined) {
        WriteControlled(kScreenUnit, "(2X,A)", "Default raw data directory is");
        WriteControlled(kScreenUnit, "(2X,A)", directory);
    }
    if (!argumentMode) {
        const std::string answer = AskLine(2, "Enter raw data directory", "");
        // An empty answer keeps the default, which is itself empty if none is defined.
        if (!answer.empty()) directory = AsDirectory(answer);
    }
    return directory;
}

namespace {
// The data name's directory part, when it has one, becomes the directory.
void TakeDataName(const NameAnswer& answer, std::string& directory, std::string& dataName)
{
    // A name typed without a directory leaves the one from the previous answer in force.
    if (answer.directoryLength > 0) directory = answer.Directory();
    dataName = answer.File();
}
}  // namespace

bool StartGatherProgram(std::string_view title, std::string_view version, std::string& format)
{
    ProgramIdentity& identity = Identity();
    identity.programTitle = std::string(title);
    identity.programVersion = std::string(version);
    windowed::StartProgram();
    ResolveFormat(format);
    return ArgumentCount() > 0;
}

// With arguments dataName must be set by the caller, and one set is treated. In the dialogue an
// empty name ends the loop. Exceptions other than SetAbandoned pass through to the caller.
void TreatDataSets(bool argumentMode, std::string_view filter, std::string& directory, std::string& dataName,
                   const std::function<void()>& treatDataSet)
{
    if (!argumentMode) TakeDataName(AskName("Enter data filename", filter, directory, "raw"), directory, dataName);
    while (!Trimmed(dataName).empty()) {
        try {
            treatDataSet();
        } catch (const SetAbandoned& abandoned) {
            // The treatment may have been left halfway through a file, so the unit is freed before
            // the program stops or asks for the next name.
            if (IsUnitOpen(kGatherTextUnit)) CloseUnit(kGatherTextUnit);
            // With arguments there is no next set to go on to, so an abandoned set ends the
            // program.
            if (argumentMode) windowed::ErrorStop(abandoned.message.empty() ? "Data set abandoned" : abandoned.message, 1);
            if (!abandoned.message.empty()) WriteControlled(kScreenUnit, "(1X,A)", abandoned.message);
        }
        if (IsUnitOpen(kGatherTextUnit)) CloseUnit(kGatherTextUnit);
        if (argumentMode) break;
        WriteControlled(kScreenUnit, "(A)", "");
        WriteControlled(kScreenUnit, "(1X,A)", "NEW DATA SET");
        WriteControlled(kScreenUnit, "(A)", "");
        TakeDataName(AskName("Enter data filename", filter, directory, "raw"), directory, dataName);
    }
}

void WriteSpectrumChecked(const Spectrum& spectrum)
{
    int status = 0;
    WriteSpectrum(spectrum, status);
    // Status 0 and 1 both count as written; 2 and above abandon the set.
    if (status > 1) throw SetAbandoned{"HVZP file error " + I3(status)};
}

// Has to be called before the output is opened, as it protects the inputs only by throwing. It
// compares the system form of the path.
void SetOutputs::Check(const std::string& name) const
{
    const std::string path = SystemPath(name);
    if (IsProgramInput(path)) throw SetAbandoned{"Output file " + path + " is an input of this run: it is not replaced"};
}

void SetOutputs::Commit()
{
    // The spectrum file is closed first, so that the group is not committed while it is still
    // being written.
    CloseSpectrum();
    group_.Commit();
}

void SetOutputs::Discard()
{
    CloseSpectrum();
    group_.Discard();
}

void SetOutputs::CloseSpectrum()
{
    if (spectrumOpen_) CloseSpectrumOutput();
    // Clearing the flag makes a second call harmless, for example Discard after Commit.
    spectrumOpen_ = false;
}
