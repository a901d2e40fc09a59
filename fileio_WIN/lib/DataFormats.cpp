/*
 * Reads and writes spectra in the GENIE, TEXT, DATAE and DATA formats behind one set of calls.
 * ReadSpectrum finds the numbered block and gives the caller a spectrum only when the whole block
 * was read. Output goes in the order OpenSpectrumOutput, WriteSpectrum for each block,
 * CloseSpectrumOutput; the format, file name and block number pass between them in one static
 * state, so a single output can be in progress at a time. For reading and opening, a status of 0
 * on entry asks for a result code, and any other value lets a failure end the program.
 */
#include "fileio_WIN/DataFormats.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Genie.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The explanation behind the last failing result code, kept for each thread and cleared when a
// read or an output starts.
thread_local std::string failureDetail;

// What the output calls share. The format is held in 20 characters padded with blanks; until an
// output has been opened it is all blank and matches no format.
struct SpectrumOutputState {
    std::string format = std::string(20, ' ');
    int xLength = 1;  // N+1
    int block = 1;
    std::string fileName;
};

SpectrumOutputState& OutputState()
{
    static SpectrumOutputState state;
    return state;
}

// Writes exactly 14 lines: an empty one, the block number, the underline, another empty one, then
// ten labelled fields. Each label with its colon and blank is 13 characters wide, which is why the
// readers below skip 13 columns. Changing a label's width or adding a line breaks the reading of
// files in this format.
constexpr std::string_view kTextHeaderLayout =
    "(/,' Block ',I2,/,' ========',/,/,' Instrument: ',A,/,' User      : ',A,/,' Run number: ',I12,/,"
    "' Spectrum  : ',I12,/,' Title     : ',A,/,' Run date  : ',A,/,' X caption : ',A,/,' Y caption : ',A,/,"
    "' Histogram : ',L12,/,' Points    : ',I12)";
constexpr int kTextHeaderLines = 14;

// Messages are held to 80 characters; a longer one loses its end.
std::string Cut80(std::string text)
{
    if (text.size() > 80) text.resize(80);
    return text;
}

// The name as the console build takes it: trailing blanks and TABs dropped.
std::string TrimmedName(std::string_view fileName)
{
    std::string name(fileName);
    name.resize(static_cast<std::size_t>(TrimmedLength(name)));
    return name;
}

// Writes the detail first, since ErrorStop does not return. The log gets it only if it is open and
// is not the screen itself, so the line never appears twice.
[[noreturn]] void StopWithDetail(const std::string& message)
{
    if (!failureDetail.empty()) {
        const LibrarySettings& settings = Settings();
        WriteFormatted(settings.screenUnit, "(1X,A)", failureDetail);
        if (settings.logUnit != settings.screenUnit && IsUnitOpen(settings.logUnit))
            WriteFormatted(settings.logUnit, "(1X,A)", failureDetail);
    }
    ErrorStop(Cut80(message));
}

// Older build: no DATAE format. A word beginning "DATAE" is read and written as DATA (the
// errors of a file read back are 0.01, the errors of an output are not written).
SpectrumFormat FormatInThisBuild(std::string_view word)
{
    // Reading and writing both choose their format through this function rather than FormatOfWord,
    // so the two directions agree in the older build.
    const SpectrumFormat format = FormatOfWord(word);
    if (format == SpectrumFormat::DataE && windowed::SelectedBuild() == windowed::Build::Older)
        return SpectrumFormat::Data;
    return format;
}

// Blanks and TABs count as blank, and so does an empty line.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Stores the explanation and hands back the code, so that a caller can fail in a single return
// statement.
int Fail(int result, std::string detail)
{
    failureDetail = std::move(detail);
    return result;
}

// A point count read from a file, checked before anything is sized by it.
int CheckCount(long long count, const TextRecordReader& reader, int block, int& n)
{
    // The count arrives as a 64-bit number, so one too large for an int is refused here instead of
    // being cut short. The caller's n is set only when the count is accepted.
    if (count < 0 || count > kMaxSpectrumPoints)
        return Fail(kSpectrumReadError, "Block " + std::to_string(block) + " of " + reader.name() + " claims " +
                                            std::to_string(count) + " points (line " +
                                            std::to_string(reader.line()) + ")");
    n = static_cast<int>(count);
    return kSpectrumDone;
}

// Every point (and the last boundary of a histogram) is read from a line of its own that holds
// at least one character besides its line end, and the last line may lack the line end: so
// `lines` more lines need at least 2 lines - 1 more bytes. A count the rest of the file cannot
// hold is refused before the arrays are sized by it.
int CheckRoom(long long lines, const TextRecordReader& reader, int block, int n)
{
    // Three lines, for example, need at least 5 bytes: three characters and two line ends. A count
    // of zero always fits.
    if (lines <= 0 || 2 * lines - 1 <= reader.BytesLeftAtMost()) return kSpectrumDone;
    return Fail(kSpectrumReadError, "Block " + std::to_string(block) + " of " + reader.name() + " claims " +
                                        std::to_string(n) + " points, more than the rest of the file holds (line " +
                                        std::to_string(reader.line()) + ")");
}

// Used to pass over blocks ahead of the wanted one. The lines are not looked at, but running out
// of them is an error, because the block had promised that many.
int SkipLines(TextRecordReader& reader, long long count, int block)
{
    std::string line;
    for (long long i = 0; i < count; ++i) {
        const int status = reader.ReadLine(line);
        if (status == kEndOfFile)
            return Fail(kSpectrumReadError, reader.name() + " ends inside block " + std::to_string(block) +
                                                " (after line " + std::to_string(reader.line()) + ")");
        if (status != 0) return Fail(kSpectrumReadError, reader.Describe());
    }
    return kSpectrumDone;
}

int DataFailure(const TextRecordReader& reader, int block)
{
    // A failed read may mean a bad value or the end of the file, and the two get different
    // messages.
    if (reader.AtEnd())
        return Fail(kSpectrumReadError, reader.name() + " ends inside block " + std::to_string(block) +
                                            " (after line " + std::to_string(reader.line()) + ")");
    return Fail(kSpectrumReadError, reader.Describe());
}

// Lines 1 to 14 of a TEXT block: an end of file among them means there is no such block.
int ReadTextHeader(TextRecordReader& reader, std::array<std::string, kTextHeaderLines>& lines)
{
    // An end of file gives no detail, as it is an ordinary answer to a block number past the last
    // one.
    for (std::string& line : lines) {
        const int status = reader.ReadLine(line);
        if (status == kEndOfFile) return kSpectrumNoBlock;
        if (status != 0) return Fail(kSpectrumReadError, reader.Describe());
    }
    return kSpectrumDone;
}

template <class T>
int HeaderField(const TextRecordReader& reader, const std::string& line, int lineInBlock, std::string_view layout,
                T& value)
{
    if (ReadFormattedFromString(line, layout, value) == 0) return kSpectrumDone;
    return Fail(kSpectrumReadError, "line " + std::to_string(reader.line() - kTextHeaderLines + lineInBlock) + " of " +
                                        reader.name() + ": " + LastReadError());
}

int HeaderInteger(const TextRecordReader& reader, const std::string& line, int lineInBlock, int& value)
{
    // Twelve columns can hold a number such as 999999999999, beyond the largest int of 2147483647,
    // so the field is read wide and checked before it is narrowed.
    long long wide = 0;
    const int status = HeaderField(reader, line, lineInBlock, "(13X,I12)", wide);
    if (status != kSpectrumDone) return status;
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return Fail(kSpectrumReadError, "line " + std::to_string(reader.line() - kTextHeaderLines + lineInBlock) +
                                            " of " + reader.name() + ": " + std::to_string(wide) +
                                            " is beyond a 32-bit whole number");
    value = static_cast<int>(wide);
    return kSpectrumDone;
}

std::string HeaderText(const std::string& line)
{
    // Takes what follows the 13-column label. A line that ends within the label gives an empty
    // text.
    return line.size() > 13 ? std::string(Trimmed(std::string_view(line).substr(13))) : std::string();
}

int ReadTextBlock(TextRecordReader& reader, int block, Spectrum& spectrum)
{
    std::array<std::string, kTextHeaderLines> lines;
    // Blocks have no index, so each earlier one is passed by reading its header and skipping as
    // many lines as it claims. A histogram has one line more for its last boundary: with 100
    // points it fills 14 + 101 = 115 lines. Nothing is stored here, so CheckRoom is not needed.
    for (int b = 1; b < block; ++b) {
        int status = ReadTextHeader(reader, lines);
        if (status != kSpectrumDone) return status;
        bool histogram = false;
        int n = 0;
        status = HeaderField(reader, lines[12], 13, "(13X,L12)", histogram);
        if (status == kSpectrumDone) status = HeaderInteger(reader, lines[13], 14, n);
        if (status == kSpectrumDone) status = CheckCount(n, reader, b, n);
        if (status == kSpectrumDone) status = SkipLines(reader, static_cast<long long>(n) + (histogram ? 1 : 0), b);
        if (status != kSpectrumDone) return status;
    }
    int status = ReadTextHeader(reader, lines);
    if (status != kSpectrumDone) return status;
    spectrum.instrument = HeaderText(lines[4]);
    spectrum.user = HeaderText(lines[5]);
    spectrum.title = HeaderText(lines[8]);
    spectrum.runDate = HeaderText(lines[9]);
    spectrum.xCaption = HeaderText(lines[10]);
    spectrum.yCaption = HeaderText(lines[11]);
    int n = 0;
    // Each step runs only if the one before succeeded, so the first failure and its detail are the
    // ones reported.
    status = HeaderInteger(reader, lines[6], 7, spectrum.runNumber);
    if (status == kSpectrumDone) status = HeaderInteger(reader, lines[7], 8, spectrum.spectrumNumber);
    if (status == kSpectrumDone) status = HeaderField(reader, lines[12], 13, "(13X,L12)", spectrum.histogram);
    if (status == kSpectrumDone) status = HeaderInteger(reader, lines[13], 14, n);
    if (status == kSpectrumDone) status = CheckCount(n, reader, block, n);
    if (status == kSpectrumDone)
        status = CheckRoom(static_cast<long long>(n) + (spectrum.histogram ? 1 : 0), reader, block, n);
    if (status != kSpectrumDone) return status;

    spectrum.n = n;
    const std::size_t count = static_cast<std::size_t>(n);
    // x has room for one value more than y in any case. It holds the last boundary of a histogram
    // and stays 0 for point data.
    spectrum.x.assign(count + 1, 0.0f);
    spectrum.y.assign(count, 0.0f);
    spectrum.e.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
        if (reader.Read(spectrum.x[i], spectrum.y[i], spectrum.e[i]) != 0) return DataFailure(reader, block);
    // The last boundary stands alone on the line after the points, where WriteSpectrum puts it.
    if (spectrum.histogram && reader.Read(spectrum.x[count]) != 0) return DataFailure(reader, block);
    return kSpectrumDone;
}

// DATAE and DATA blocks: a count line, a title line, then the points.
int ReadDataBlock(TextRecordReader& reader, int block, bool withErrors, Spectrum& spectrum)
{
    std::string line;
    // As in the TEXT format, k-1 blocks are skipped: a block number below 1 reads the first.
    const int last = std::max(block, 1);
    for (int b = 1; b <= last; ++b) {
        // Blank lines before a block's count are no block: a file that ends with an empty
        // line still ends after its last block.
        for (;;) {
            const int status = reader.ReadLine(line);
            if (status == kEndOfFile) return kSpectrumNoBlock;
            if (status != 0) return Fail(kSpectrumReadError, reader.Describe());
            if (!IsBlank(line)) break;
        }
        // The line was read only to see whether it is blank; stepping back lets the count be read
        // from it as a number.
        reader.Backspace();
        long long wide = 0;
        if (reader.Read(wide) != 0) return DataFailure(reader, b);
        int n = 0;
        const int status = CheckCount(wide, reader, b, n);
        if (status != kSpectrumDone) return status;
        if (b < last) {
            // The extra line is the title: a block of 50 points has 51 lines after its count.
            const int skipped = SkipLines(reader, static_cast<long long>(n) + 1, b);
            if (skipped != kSpectrumDone) return skipped;
            continue;
        }
        const int titleStatus = reader.ReadLine(line);
        if (titleStatus != 0) return DataFailure(reader, b);
        // The title line is taken as it comes, so a blank one is an empty title and not a gap
        // between blocks.
        spectrum.title = std::string(Trimmed(line));
        const int room = CheckRoom(n, reader, b, n);
        if (room != kSpectrumDone) return room;
        spectrum.n = n;
        const std::size_t count = static_cast<std::size_t>(n);
        spectrum.x.assign(count + 1, 0.0f);
        spectrum.y.assign(count, 0.0f);
        // DATA files carry no errors, so each point keeps this 0.01; with errors in the file the
        // loop overwrites it.
        spectrum.e.assign(count, 0.01f);
        for (std::size_t i = 0; i < count; ++i) {
            const int read = withErrors ? reader.Read(spectrum.x[i], spectrum.y[i], spectrum.e[i])
                                        : reader.Read(spectrum.x[i], spectrum.y[i]);
            if (read != 0) return DataFailure(reader, b);
        }
    }
    // These formats store none of the following, so they get fixed values and nothing from an
    // earlier use of the spectrum remains.
    spectrum.instrument.clear();
    spectrum.user.clear();
    spectrum.runDate.clear();
    spectrum.xCaption.clear();
    spectrum.yCaption.clear();
    spectrum.runNumber = 0;
    spectrum.spectrumNumber = 1;
    spectrum.histogram = false;
    return kSpectrumDone;
}

}  // namespace

const std::string& SpectrumFailureDetail() { return failureDetail; }

// Surrounding blanks are ignored, but the words must be in capitals: "text" gives Unknown.
SpectrumFormat FormatOfWord(std::string_view word)
{
    const std::string_view name = Trimmed(word);
    if (name == "GENIE") return SpectrumFormat::Genie;
    if (name == "TEXT") return SpectrumFormat::Text;
    if (name == "DATAE") return SpectrumFormat::DataE;
    if (name == "DATA") return SpectrumFormat::Data;
    return SpectrumFormat::Unknown;
}

// Returns an explanation only when the bad format came from the HVZP_FORMAT setting, and an empty
// text for a valid format or a bad word given directly. The caller then writes its own message for
// the word.
std::string DataFormatProblem(std::string_view word)
{
    if (FormatOfWord(word) != SpectrumFormat::Unknown) return {};
    std::string value;
    bool defined = false;
    GetLogical("HVZP_FORMAT", value, defined);
    const std::string_view name = Trimmed(word);
    // ResolveFormat may already have replaced the word by the setting's value, so a word equal to
    // that value is taken to come from the setting as well.
    const bool fromLogical = name.empty() || name == "DEFAULT" || (defined && name == Trimmed(value));
    if (!fromLogical) return {};
    const std::string head = "HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): ";
    return defined ? head + "'" + std::string(Trimmed(value)) + "'" : head + "it is not defined";
}

// Replaces a blank or DEFAULT format by the configured one and returns only if the outcome names a
// known format.
void RequireDataFormat(std::string& format)
{
    ResolveFormat(format);
    if (FormatOfWord(format) != SpectrumFormat::Unknown) return;
    const std::string problem = DataFormatProblem(format);
    ErrorStop(problem.empty() ? Cut80(format + " is not a valid format") : problem);
}

void ResolveFormat(std::string& format)
{
    const std::string_view word = Trimmed(format);
    // An explicit format wins over the setting. If the setting is not defined, the format stays
    // blank or DEFAULT, and is found to be unknown later.
    if (!word.empty() && word != "DEFAULT") return;
    std::string value;
    bool defined = false;
    GetLogical("HVZP_FORMAT", value, defined);
    if (!defined) return;
    // Keeps the width the caller had: "TEXT" put into a 20-character format gets 16 blanks after
    // it. A longer value is not cut.
    if (value.size() < format.size()) value.resize(format.size(), ' ');
    format = value;
}

// Judges by the last two steps in x whether the extra value x[n] is a real boundary. For x = 1, 2,
// 3, 4 and n = 3 the ratio is 1, a histogram; with a last value of 0 it is (0 - 3) / (3 - 2) = -3,
// so it is not. Steps that grow or shrink by less than ten times still pass.
bool HistogramBySpacing(const std::vector<float>& x, int n)
{
    if (n < 1 || x.size() < static_cast<std::size_t>(n) + 1) return false;
    const std::size_t m = static_cast<std::size_t>(n);
    // A single point has no earlier step to compare with, so a nonzero second x decides.
    if (n == 1) return x[1] != 0.0f;
    const float r = (x[m] - x[m - 1]) / (x[m - 1] - x[m - 2]);
    return r > 0.1f && r < 10.0f;  // a NaN compares false: not a histogram
}

// Ends the program if the arrays are shorter than n claims, so the writing loops can index them
// without a check. Longer arrays are accepted. The sums are done in 64 bits, so n + 1 cannot
// overflow.
void RequireSpectrumValues(const Spectrum& spectrum, bool errors)
{
    const long long n = spectrum.n;
    std::string why;
    if (n < 0) {
        why = "A spectrum cannot have " + std::to_string(n) + " points";
    } else if (static_cast<long long>(spectrum.x.size()) < n + (spectrum.histogram ? 1 : 0)) {
        why = "A spectrum of " + std::to_string(n) + " points holds only " + std::to_string(spectrum.x.size()) +
              " x values";
    } else if (static_cast<long long>(spectrum.y.size()) < n) {
        why = "A spectrum of " + std::to_string(n) + " points holds only " + std::to_string(spectrum.y.size()) +
              " y values";
    } else if (errors && static_cast<long long>(spectrum.e.size()) < n) {
        why = "A spectrum of " + std::to_string(n) + " points holds only " + std::to_string(spectrum.e.size()) +
              " errors";
    }
    if (!why.empty()) ErrorStop(why);
}

void ReadSpectrum(Spectrum& spectrum, std::string_view fileName, int block, std::string& format, int& status)
{
    // Must be taken before anything else, because status is also where the result goes.
    const bool quiet = status == 0;
    failureDetail.clear();
    const std::string name = TrimmedName(fileName);
    // Everything is read into a local spectrum and moved to the caller's only on success, so a
    // failure half way through a block leaves the caller's data as it was.
    Spectrum read;
    int result = kSpectrumDone;

    if (ResolveExistingPath(SystemPath(name)).empty()) {
        result = kSpectrumNoFile;
    } else {
        // This changes the caller's format too: a blank or DEFAULT comes back as the configured
        // format.
        ResolveFormat(format);
        switch (FormatInThisBuild(format)) {
        case SpectrumFormat::Genie: {
            int spectra = 0;
            ReadGenie(read, name, block, spectra, result);
            // For this format the histogram flag is worked out from the x values after the read.
            if (result == kSpectrumDone) read.histogram = HistogramBySpacing(read.x, read.n);
            failureDetail = GenieFailureDetail();
            break;
        }
        case SpectrumFormat::Text:
        case SpectrumFormat::DataE:
        case SpectrumFormat::Data: {
            if (OpenRead(kSpectrumReadUnit, name, "") != 0) {
                result = kSpectrumNotOpened;
                break;
            }
            TextRecordReader reader(kSpectrumReadUnit, name);
            const SpectrumFormat kind = FormatInThisBuild(format);
            result = kind == SpectrumFormat::Text ? ReadTextBlock(reader, block, read)
                                                  : ReadDataBlock(reader, block, kind == SpectrumFormat::DataE, read);
            CloseUnit(kSpectrumReadUnit);
            break;
        }
        case SpectrumFormat::Unknown: {
            const std::string problem = DataFormatProblem(format);
            if (!quiet) ErrorStop(problem.empty() ? Cut80(format + " is not a valid format") : problem);
            failureDetail = problem;
            result = kSpectrumNotOpened;
            break;
        }
        }
    }

    if (result >= 2) CloseUnit(kSpectrumReadUnit);
    if (result == kSpectrumDone) spectrum = std::move(read);
    if (quiet || result == kSpectrumDone) {
        status = result;
        return;
    }
    // No case needs a break, since StopWithDetail does not return.
    switch (result) {
    case kSpectrumNoFile:
        StopWithDetail("No such file " + name);
    case kSpectrumNotOpened:
        StopWithDetail(name + " is not opened for reading");
    case kSpectrumNoBlock:
        StopWithDetail(FormatToString("(A,I3,2A)", "No block ", block, " in file ", name));
    default:
        StopWithDetail("Error reading file " + name);
    }
}

void OpenSpectrumOutput(std::string_view fileName, std::string_view format, int pointCount, int& status)
{
    const bool quiet = status == 0;
    failureDetail.clear();
    SpectrumOutputState& state = OutputState();
    // The unfinished file is closed off with its own length, so this has to happen before the
    // state is overwritten below.
    const std::string name = TrimmedName(fileName);
    // A GENIE file still being written would be left unreadable by the next output.
    if (GenieFileBeingWritten()) {
        int ignored = 0;
        WriteGenie(Spectrum{}, state.xLength, kGenieFinishFile, "", ignored);
    }
    // One more than the points, to leave room for a histogram's last boundary.
    state.xLength = pointCount + 1;
    state.block = 1;
    state.format = FixedText(format, 20);
    state.fileName = name;
    ResolveFormat(state.format);

    int result = kSpectrumDone;
    switch (FormatInThisBuild(state.format)) {
    case SpectrumFormat::Genie:
        // This stops the program even when the caller asked for a code.
        if (pointCount < 0)
            ErrorStop("A GENIE file cannot be sized for " + std::to_string(pointCount) + " points");
        WriteGenie(Spectrum{}, state.xLength, kGenieStartFile, name, result);
        break;
    case SpectrumFormat::Text:
    case SpectrumFormat::DataE:
    case SpectrumFormat::Data:
        // For an output this code means that the file could not be created or opened.
        result = OpenWrite(kSpectrumWriteUnit, name, "") == 0 ? kSpectrumDone : kSpectrumNoFile;
        break;
    case SpectrumFormat::Unknown:
        failureDetail = DataFormatProblem(state.format);
        result = kSpectrumNotOpened;
        break;
    }
    if (quiet || result == kSpectrumDone) {
        status = result;
        return;
    }
    if (result == kSpectrumNoFile) ErrorStop(Cut80("No such file " + name));
    if (!failureDetail.empty()) ErrorStop(failureDetail);
    // Quotes the format as the caller gave it, not the resolved one.
    ErrorStop(Cut80(std::string(format) + " is not a valid format"));
}

namespace {
// No Infinity or NaN is ever written as a result: the program ends before the block is written
// (its output is then given up).
void RequireFiniteValues(const Spectrum& spectrum, bool errors, const SpectrumOutputState& state)
{
    // The sizes are limited to what the arrays hold, because this check comes before the one on
    // their lengths. Only values that will be written are tested: the extra x for a histogram
    // alone, the errors only where the format has them.
    const std::size_t n = static_cast<std::size_t>(std::max(spectrum.n, 0));
    const std::size_t xs = std::min(spectrum.x.size(), n + (spectrum.histogram ? 1 : 0));
    auto stop = [&](const char* what, std::size_t i) {
        ErrorStop(std::string(what) + " of point " + std::to_string(i + 1) + " of block " + std::to_string(state.block) +
                  " for " + state.fileName + " is no finite number: the result cannot be written");
    };
    for (std::size_t i = 0; i < xs; ++i)
        if (!std::isfinite(spectrum.x[i])) stop("The x value", i);
    for (std::size_t i = 0; i < std::min(spectrum.y.size(), n); ++i)
        if (!std::isfinite(spectrum.y[i])) stop("The value", i);
    if (errors)
        for (std::size_t i = 0; i < std::min(spectrum.e.size(), n); ++i)
            if (!std::isfinite(spectrum.e[i])) stop("The error", i);
}
}  // namespace

// Appends one block to the output opened last, in the format fixed at that time. Only the GENIE
// branch sets status; the text formats end the program on bad values and otherwise leave it as it
// came.
void WriteSpectrum(const Spectrum& spectrum, int& status)
{
    SpectrumOutputState& state = OutputState();
    const int unit = kSpectrumWriteUnit;
    const SpectrumFormat kind = FormatInThisBuild(state.format);
    if (kind != SpectrumFormat::Unknown) RequireFiniteValues(spectrum, kind != SpectrumFormat::Data, state);
    switch (kind) {
    case SpectrumFormat::Genie: {
        const bool quiet = status == 0;
        int result = 0;
        WriteGenie(spectrum, state.xLength, kGenieAppendSpectrum, "", result);
        // The explanation is copied before the file is finished, so that the finishing call cannot
        // replace it.
        if (result == kSpectrumTooLong && !quiet) {
            // What was written so far stays readable.
            const std::string why = GenieFailureDetail();
            int ignored = 0;
            WriteGenie(spectrum, state.xLength, kGenieFinishFile, "", ignored);
            ErrorStop(why);
        }
        status = result;
        break;
    }
    case SpectrumFormat::Text: {
        RequireSpectrumValues(spectrum, true);
        WriteFormatted(unit, kTextHeaderLayout, state.block, Trimmed(spectrum.instrument), Trimmed(spectrum.user),
                       spectrum.runNumber, spectrum.spectrumNumber, Trimmed(spectrum.title),
                       Trimmed(spectrum.runDate), Trimmed(spectrum.xCaption), Trimmed(spectrum.yCaption),
                       spectrum.histogram, spectrum.n);
        const std::size_t count = static_cast<std::size_t>(spectrum.n);
        // The points' free-format lines (as WriteFree writes them), the whole block built in one
        // buffer and written at once. A line holds at most three values of
        // kFreeFormatFloatMaxChars with their blanks; the last value may store within its room
        // beyond that.
        constexpr std::size_t kLineLength = 3 * (1 + kFreeFormatFloatMaxChars) + 1;
        // The memory is left uninitialised, which is harmless because only the characters up to
        // end are written. The room added after the last line is needed because a conversion may
        // store beyond the characters it counts.
        const auto lines = std::make_unique_for_overwrite<char[]>(count * kLineLength + kFreeFormatFloatRoom);
        char* end = lines.get();
        for (std::size_t i = 0; i < count; ++i) {
            *end++ = ' ';
            end = FreeFormatFloatChars(end, spectrum.x[i]);
            *end++ = ' ';
            end = FreeFormatFloatChars(end, spectrum.y[i]);
            *end++ = ' ';
            end = FreeFormatFloatChars(end, spectrum.e[i]);
            *end++ = '\n';
        }
        WriteText(unit, std::string_view(lines.get(), static_cast<std::size_t>(end - lines.get())));
        // A histogram has n + 1 boundaries but n lines of points, so the last boundary follows by
        // itself.
        if (spectrum.histogram) WriteFree(unit, spectrum.x[count]);
        break;
    }
    case SpectrumFormat::DataE:
    case SpectrumFormat::Data: {
        const bool withErrors = FormatInThisBuild(state.format) == SpectrumFormat::DataE;
        RequireSpectrumValues(spectrum, withErrors);
        // Count, title, points: the order in which ReadDataBlock takes them back. The histogram
        // flag and the last boundary have no place here, so a histogram written this way reads
        // back as point data.
        WriteFree(unit, spectrum.n);
        WriteFormatted(unit, "(A)", spectrum.title);
        const std::size_t count = static_cast<std::size_t>(spectrum.n);
        for (std::size_t i = 0; i < count; ++i) {
            if (withErrors) WriteFree(unit, spectrum.x[i], spectrum.y[i], spectrum.e[i]);
            else WriteFree(unit, spectrum.x[i], spectrum.y[i]);
        }
        break;
    }
    case SpectrumFormat::Unknown:
        break;
    }
    // The number appears in the next TEXT header and in messages about values that are not finite.
    ++state.block;
}

// Completes the output. A GENIE file is finished by its own writer; for the others a unit that is
// not open means there is nothing to do, so a second call does no harm.
void CloseSpectrumOutput()
{
    SpectrumOutputState& state = OutputState();
    if (FormatInThisBuild(state.format) == SpectrumFormat::Genie) {
        int ignored = 0;
        WriteGenie(Spectrum{}, state.xLength, kGenieFinishFile, "", ignored);
        return;
    }
    if (!IsUnitOpen(kSpectrumWriteUnit)) return;
    // A full disk shows only when the buffered lines are committed.
    const bool ok = FlushUnit(kSpectrumWriteUnit);
    // The unit is closed before the error is reported, so it is not left open when the program
    // ends.
    CloseUnit(kSpectrumWriteUnit);
    if (!ok) ErrorStop("Error writing file " + state.fileName);
}

// Writes a file of a single block. Each step runs only if the one before succeeded, so after a
// failed opening nothing is written and status holds the reason.
void WriteSpectrumFile(const Spectrum& spectrum, std::string_view fileName, std::string_view format, int& status)
{
    OpenSpectrumOutput(fileName, format, spectrum.n, status);
    if (status == kSpectrumDone) WriteSpectrum(spectrum, status);
    if (status == kSpectrumDone) CloseSpectrumOutput();
}
