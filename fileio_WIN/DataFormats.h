#pragma once
// Spectrum files: blocks of x, y and e values with a header, in the formats GENIE (binary,
// see Genie.h), TEXT, DATAE and DATA, named by a format word ("DEFAULT" or blank stands for
// the logical name HVZP_FORMAT).
//
// Status arguments are in and out: 0 on entry asks for quiet mode (the result code is
// returned and nothing is written); any other value asks for stop mode (success stores 1,
// every other result ends the program through ErrorStop with its message).
#include <string>
#include <string_view>
#include <vector>

struct Spectrum {
    // n point positions, or the n+1 bin boundaries of a histogram. After a read x holds n+1
    // values whatever the kind (for points the last one is 0 unless the file holds one).
    std::vector<float> x;
    std::vector<float> y;  // n values
    std::vector<float> e;  // n errors
    int n = 0;
    bool histogram = false;
    std::string instrument;
    std::string user;
    int runNumber = 0;
    int spectrumNumber = 0;
    std::string title;
    std::string runDate;
    std::string xCaption;
    std::string yCaption;
};

// Result codes of the spectrum routines.
constexpr int kSpectrumDone = 1;
constexpr int kSpectrumNoFile = 2;       // reading: no such file; writing: cannot be created
constexpr int kSpectrumNotOpened = 3;    // reading: cannot be opened, or an unknown format (quiet)
constexpr int kSpectrumNoBlock = 4;      // the file ends before the block
constexpr int kSpectrumReadError = 5;    // a read error or a premature end inside a block
constexpr int kSpectrumTooLong = 4;      // WriteSpectrum: the spectrum does not fit a GENIE file's sections

// The fixed units of the text formats (the GENIE routines use their own, see Genie.h).
constexpr int kSpectrumReadUnit = 3;
constexpr int kSpectrumWriteUnit = 4;

// A point count beyond this is taken as a damaged file rather than a spectrum.
constexpr int kMaxSpectrumPoints = 100000000;

// Reads block `block` (from 1). Texts are returned without trailing blanks. The format word
// is resolved in the caller's variable.
void ReadSpectrum(Spectrum& spectrum, std::string_view fileName, int block, std::string& format, int& status);

// Creates or replaces the output file; pointCount sizes the sections of a GENIE file.
void OpenSpectrumOutput(std::string_view fileName, std::string_view format, int pointCount, int& status);
// Writes the next block. For GENIE the status is set to 1, or 3 when no file is being
// written; a spectrum longer than the file's sections returns kSpectrumTooLong in quiet
// mode and ends the program in stop mode (the spectra already written are kept).
void WriteSpectrum(const Spectrum& spectrum, int& status);
// Finishes a GENIE file or closes the text output.
void CloseSpectrumOutput();
// A file of one block in one call.
void WriteSpectrumFile(const Spectrum& spectrum, std::string_view fileName, std::string_view format, int& status);

// "DEFAULT" or a blank word becomes the value of HVZP_FORMAT, padded with blanks to the
// word's length (never cut); it stays as it was when the logical name is undefined.
void ResolveFormat(std::string& format);

// The formats by their whole name (case-sensitive, trailing blanks ignored): GENIE, TEXT,
// DATAE, DATA. Any other word ("TEXTFILE", "text") is no format.
enum class SpectrumFormat { Genie, Text, DataE, Data, Unknown };
SpectrumFormat FormatOfWord(std::string_view word);

// The message for a format word that came from HVZP_FORMAT (a blank word or "DEFAULT", or the
// value the logical name holds) and names no format; empty when the word names a format or
// was given by the caller. The spectrum routines stop with it, and report it as the failure
// detail in quiet mode, in place of " is not a valid format".
std::string DataFormatProblem(std::string_view word);
// Resolves the word and ends the program when it names no format: the message above, or the
// word followed by " is not a valid format". For programs that fix their format at the start.
void RequireDataFormat(std::string& format);

// Whether the spacing of the last boundaries marks a histogram: with
// r = (x[n] - x[n-1]) / (x[n-1] - x[n-2]), true when 0.1 < r < 10. A spectrum of one point
// counts as a histogram when x[1] is not 0 (a point spectrum stores 0 there); none counts
// for no points.
bool HistogramBySpacing(const std::vector<float>& x, int n);

// Why the last failed read or write of a spectrum failed, with the line or word where that
// is known (empty when there is nothing to add to the result code).
const std::string& SpectrumFailureDetail();

// Ends the program with a clear message when the containers hold fewer values than n (and
// the last boundary of a histogram) or n is negative; `errors` asks for e too.
void RequireSpectrumValues(const Spectrum& spectrum, bool errors);
