/*
 * Reads and writes spectra in binary files made of fixed-size records of 32-bit words, with words
 * and records counted from 1. For reading, GenieBlockIO keeps one file open and remembers its
 * name, and ReadGenie checks the file header, locates the spectrum and verifies its size before it
 * sizes arrays. For writing, WriteGenie must be called to start a file, then to append spectra,
 * then to finish it; the words stream through a one-record buffer held in static state. The number
 * of spectra reaches the file header only at the finish.
 */
#include "fileio_WIN/Genie.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// Cleared when ReadGenie or WriteGenie starts and set through Fail. Status codes assigned without
// Fail, such as 3 in ReadGenie, leave it empty.
thread_local std::string failureDetail;

struct GenieReadState {
    std::string fileName;  // the name as the caller gave it; empty when none is open
};

// Describes the one file that can be written at a time. Between calls, fill stays below
// kGenieRecordWords and nextRecord is the number the buffered words will be written under.
struct GenieWriteState {
    std::string headerName;  // 80 characters, as the spectrum headers show it
    int nameLength = 0;
    std::string path;
    bool writing = false;
    int spectraCount = 0;
    // Only the first fill words are current; those after them may be left over from the record
    // before.
    std::array<std::uint32_t, kGenieRecordWords> record{};
    int fill = 0;  // words in the record buffer
    long nextRecord = 1;
};

GenieReadState& ReadState()
{
    static GenieReadState state;
    return state;
}

GenieWriteState& WriteState()
{
    static GenieWriteState state;
    return state;
}

// Stores the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01. A
// short span is padded with zero bytes, and words beyond one record are ignored.
void EncodeRecord(std::span<const std::uint32_t> words, std::array<unsigned char, kGenieRecordBytes>& bytes)
{
    bytes.fill(0);
    for (std::size_t i = 0; i < words.size() && i < kGenieRecordWords; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
}

// Inverse of EncodeRecord: byte b of a word supplies bits 8b to 8b+7.
void DecodeRecord(const std::array<unsigned char, kGenieRecordBytes>& bytes,
                  std::array<std::uint32_t, kGenieRecordWords>& words)
{
    for (int i = 0; i < kGenieRecordWords; ++i) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        words[i] = w;
    }
}

bool ReadRecordWords(int unit, long long record, std::array<std::uint32_t, kGenieRecordWords>& words)
{
    // The upper limit keeps the byte position of the record's end within a long, which is 32 bits
    // wide on some platforms, and makes the cast below lossless.
    if (record < 1 || record > std::numeric_limits<long>::max() / kGenieRecordBytes) return false;
    std::array<unsigned char, kGenieRecordBytes> bytes{};
    if (ReadDirect(unit, static_cast<long>(record), bytes.data(), bytes.size()) != 0) return false;
    DecodeRecord(bytes, words);
    return true;
}

bool WriteRecordWords(int unit, long record, std::span<const std::uint32_t> words)
{
    std::array<unsigned char, kGenieRecordBytes> bytes{};
    EncodeRecord(words, bytes);
    return WriteDirect(unit, record, bytes.data(), bytes.size()) == 0;
}

// Word w lies in record (w-1) div 128 + 1 at position (w-1) mod 128.
bool ReadWordsFromUnit(int unit, long long firstWord, std::span<std::uint32_t> words)
{
    // Nothing to read is a success whatever firstWord is; ReadGenie relies on this for the y and e
    // arrays of a spectrum with 0 points.
    if (words.empty()) return true;
    if (firstWord < 1) return false;
    std::array<std::uint32_t, kGenieRecordWords> record{};
    // Word 128 is in record 1 at position 127, and word 129 is in record 2 at position 0.
    long long recordNumber = (firstWord - 1) / kGenieRecordWords + 1;
    std::size_t position = static_cast<std::size_t>((firstWord - 1) % kGenieRecordWords);
    std::size_t copied = 0;
    while (copied < words.size()) {
        // On failure the words copied so far stay in the caller's span, so its contents count only
        // when the result is true.
        if (!ReadRecordWords(unit, recordNumber, record)) return false;
        const std::size_t take = std::min(words.size() - copied, kGenieRecordWords - position);
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(position), take, words.begin() + copied);
        copied += take;
        // Only the first record can be entered part-way; the following ones are read from their
        // start.
        position = 0;
        ++recordNumber;
    }
    return true;
}

// Four ASCII spaces, the filler for text words.
std::uint32_t BlankWord() { return 0x20202020u; }

// The number of words the file open on the unit holds (0 when its size is unknown).
long long FileWords(int unit)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(UnitPath(unit), error);
    // An incomplete word at the end is not counted. The 0 given for an unknown size makes
    // SpectrumStart refuse every spectrum, as an origin of at least 1 lies beyond it.
    return error ? 0 : static_cast<long long>(bytes / 4);
}

// The first word of spectrum k, origin + (k-1) * section, when it lies within the file's
// words; false otherwise. The bound comes first, so the product cannot overflow whatever
// the header claims.
bool SpectrumStart(long long origin, long long k, long long section, long long fileWords, long long& start)
{
    if (origin < 1 || origin > fileWords || k < 1 || section < 0) return false;
    // With origin 43, section 1000 and 5000 words, (5000 - 43) / 1000 is 4, so k = 5 is accepted
    // (start 4043) and k = 6 refused. Section 0 is handled apart to avoid a division by zero;
    // every k then starts at the origin.
    if (k > 1 && (section == 0 ? false : k - 1 > (fileWords - origin) / section)) return false;
    start = origin + (k - 1) * section;
    return true;
}

void Fail(int& status, int code, std::string detail)
{
    status = code;
    failureDetail = std::move(detail);
}

// Cuts the name to its trimmed length and prefers the path ResolveExistingPath finds. When that is
// empty the plain path is returned, and the caller's open decides.
std::string PathForReading(std::string_view fileName)
{
    std::string name(fileName);
    name.resize(static_cast<std::size_t>(TrimmedLength(name)));
    const std::string path = SystemPath(name);
    const std::string existing = ResolveExistingPath(path);
    return existing.empty() ? path : existing;
}

// Finishes the file being written: the spectra count goes into word 26 of record 1. The
// record is patched on the unit that wrote it, so the output is never taken for an input.
void FinishFile()
{
    GenieWriteState& state = WriteState();
    // An empty span with flush set writes out the partly filled last record. This has to come
    // before record 1 is read back, since record 1 itself may still be in the buffer.
    bool ok = WriteGenieWords(true, kGenieWriteUnit, {});
    std::array<std::uint32_t, kGenieRecordWords> first{};
    ok = ok && ReadRecordWords(kGenieWriteUnit, 1, first);
    if (ok) {
        first[25] = GenieWordOfInteger(state.spectraCount);
        ok = WriteRecordWords(kGenieWriteUnit, 1, first);
    }
    ok = ok && FlushUnit(kGenieWriteUnit);
    // The unit is closed and the state reset even after a failed write; the error is reported
    // last, when nothing is left half open here.
    CloseUnit(kGenieWriteUnit);
    state.spectraCount = 0;
    state.writing = false;
    // The reading unit may hold a buffered view of this file from before the count was set.
    int ignored = 0;
    GenieBlockIO("", kGenieClose, 0, {}, ignored);
    if (!ok) ErrorStop("Error writing file " + state.path);
}

}  // namespace

const std::string& GenieFailureDetail() { return failureDetail; }

// These four conversions keep the 32 bits unchanged, so a value read back equals the value
// written. Nothing in a word tells its type: the reader must know from its position which
// conversion applies.
std::uint32_t GenieWordOfInteger(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t GenieWordOfReal(float value) { return std::bit_cast<std::uint32_t>(value); }
std::int32_t GenieInteger(std::uint32_t word) { return static_cast<std::int32_t>(word); }
float GenieReal(std::uint32_t word) { return std::bit_cast<float>(word); }

// The first character goes into the lowest byte, so "AB" in one word gives 0x20204241. Words
// beyond the fixed text are filled with blanks.
void GenieWordsOfText(std::string_view text, std::size_t characters, std::span<std::uint32_t> words)
{
    const std::string fixed = FixedText(text, characters);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::size_t at = 4 * i + b;
            const unsigned char c = at < fixed.size() ? static_cast<unsigned char>(fixed[at]) : ' ';
            w |= static_cast<std::uint32_t>(c) << (8 * b);
        }
        words[i] = w;
    }
}

// Gives four characters for each word, padding included; ReadGenie trims the result itself.
std::string GenieText(std::span<const std::uint32_t> words)
{
    std::string text;
    text.reserve(4 * words.size());
    for (std::uint32_t w : words)
        for (int b = 0; b < 4; ++b) text.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
    return text;
}

// Sets status to 1 on success and 0 on failure. Closing ignores the file name, and both closing
// and opening only ignore firstWord and words; other modes open the file if needed and then read.
void GenieBlockIO(std::string_view fileName, int mode, long long firstWord, std::span<std::uint32_t> words,
                  int& status)
{
    GenieReadState& state = ReadState();
    if (mode == kGenieClose) {
        CloseUnit(kGenieReadUnit);
        state.fileName.clear();
        status = 1;
        return;
    }
    // The name is compared exactly as given, so the same file under another spelling is closed and
    // opened again. The unit is tested as well, since it may have been closed without this state
    // being told.
    if (state.fileName != fileName || !IsUnitOpen(kGenieReadUnit)) {
        if (!state.fileName.empty()) {
            CloseUnit(kGenieReadUnit);
            // Forgotten before the new open is tried, so a failed open leaves no name standing for
            // a closed unit.
            state.fileName.clear();
        }
        if (OpenDirectOld(kGenieReadUnit, PathForReading(fileName)) != 0) {
            status = 0;
            return;
        }
        state.fileName = std::string(fileName);
    }
    if (mode == kGenieOpenOnly) {
        status = 1;
        return;
    }
    status = ReadGenieWords(firstWord, words) ? 1 : 0;
}

// Reads from whatever file is open on the reading unit, so a successful GenieBlockIO call must
// come first.
bool ReadGenieWords(long long firstWord, std::span<std::uint32_t> words)
{
    return ReadWordsFromUnit(kGenieReadUnit, firstWord, words);
}

// Status is 1 when the spectrum was read, 3 when the file cannot be opened, 4 when k is outside
// 1..spectraCount and 5 when the contents are unusable. The spectrum is changed only after all
// checks and reads have passed.
void ReadGenie(Spectrum& spectrum, std::string_view fileName, int k, int& spectraCount, int& status)
{
    status = 1;
    failureDetail.clear();
    int io = 0;
    GenieBlockIO(fileName, kGenieOpenOnly, 0, {}, io);
    if (io != 1) {
        status = 3;
        return;
    }
    const std::string name(Trimmed(fileName));
    auto close = [&] {
        int ignored = 0;
        GenieBlockIO(fileName, kGenieClose, 0, {}, ignored);
    };

    std::array<std::uint32_t, kGenieFileHeaderWords> header{};
    if (!ReadGenieWords(1, header)) {
        Fail(status, 5, name + " is too short for the header of a GENIE file");
        close();
        return;
    }
    if (header[22] != 0 || header[23] != 0) {
        Fail(status, 5, name + " is not a GENIE file (words 23 and 24 of its header are not 0)");
        close();
        return;
    }
    spectraCount = GenieInteger(header[25]);
    // Asking for k = 0 therefore yields the number of spectra without reading one.
    if (k < 1 || k > spectraCount) {
        status = 4;  // the file stays open for the next call
        return;
    }

    // The header values are widened to 64 bits so that the sums of section lengths below cannot
    // overflow. Array index i holds word i + 1, so the origin is word 25.
    const long long origin = GenieInteger(header[24]);
    const long long l1 = GenieInteger(header[26]);
    const long long l2 = GenieInteger(header[27]);
    const long long l3 = GenieInteger(header[28]);
    const long long l4 = GenieInteger(header[29]);
    if (origin < 1 || l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0) {
        Fail(status, 5, name + " has a GENIE header with impossible section positions");
        close();
        return;
    }
    long long start = 0;
    // The four section lengths together are the distance from one spectrum to the next.
    if (!SpectrumStart(origin, k, l1 + l2 + l3 + l4, FileWords(kGenieReadUnit), start)) {
        Fail(status, 5, "Spectrum " + std::to_string(k) + " of " + name + " would start beyond the end of the file");
        close();
        return;
    }

    std::array<std::uint32_t, kGenieSpectrumHeaderWords> words{};
    // The spectrum header follows 30 leading words, the ones WriteGenie writes as zeros.
    if (!ReadGenieWords(start + 30, words)) {
        Fail(status, 5, name + " ends inside the header of spectrum " + std::to_string(k));
        close();
        return;
    }
    // Takes the position counted from 1, matching the numbering WriteGenie uses through at() and
    // textAt().
    auto word = [&](int j) { return words[static_cast<std::size_t>(j - 1)]; };
    auto text = [&](int first, int last) {
        return std::string(Trimmed(GenieText(std::span<const std::uint32_t>(words).subspan(
            static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)))));
    };
    const long long n = GenieInteger(word(55));
    // The x section needs one word more than there are points, for the last boundary: sections of
    // 101 words have room for 100 points.
    const long long room = std::min({l2 - 1, l3, l4});
    if (n < 0 || n > kMaxSpectrumPoints || n > room) {
        std::string why = "Spectrum " + std::to_string(k) + " of " + name + " claims " + std::to_string(n) + " points";
        if (n > room) why += ", more than its sections hold (" + std::to_string(std::max(room, 0LL)) + ")";
        Fail(status, 5, why);
        close();
        return;
    }
    // The last word the spectrum needs must be in the file before its arrays are sized.
    const long long lastWord = n > 0 ? start + l1 + l2 + l3 + n - 1 : start + l1;
    std::array<std::uint32_t, 1> probe{};
    // Reading one word at the far end shows that the file is long enough, so a false point count
    // cannot cause a large allocation. For n = 0 the word tried is the single x value at start +
    // l1.
    if (!ReadGenieWords(lastWord, probe)) {
        Fail(status, 5, name + " ends inside spectrum " + std::to_string(k) + ", which claims " + std::to_string(n) +
                            " points");
        close();
        return;
    }

    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<std::uint32_t> xs(count + 1), ys(count), es(count);
    if (!ReadGenieWords(start + l1, xs) || !ReadGenieWords(start + l1 + l2, ys) ||
        !ReadGenieWords(start + l1 + l2 + l3, es)) {
        Fail(status, 5, name + " ends inside spectrum " + std::to_string(k));
        close();
        return;
    }
    spectrum.n = static_cast<int>(n);
    spectrum.instrument = text(27, 28);
    spectrum.title = text(34, 53);
    spectrum.spectrumNumber = GenieInteger(word(54));
    spectrum.runNumber = GenieInteger(word(56));
    spectrum.user = text(57, 61);
    spectrum.runDate = text(63, 67);
    spectrum.xCaption = text(123, 132);
    spectrum.yCaption = text(133, 142);
    spectrum.x.resize(count + 1);
    spectrum.y.resize(count);
    spectrum.e.resize(count);
    std::transform(xs.begin(), xs.end(), spectrum.x.begin(), GenieReal);
    std::transform(ys.begin(), ys.end(), spectrum.y.begin(), GenieReal);
    std::transform(es.begin(), es.end(), spectrum.e.begin(), GenieReal);
    // After a success the file is closed, so the next call opens it afresh.
    close();
}

// Collects words into records across calls: 300 words sent to an empty buffer write two records of
// 128 and leave 44 waiting. After a failed write it carries on with the remaining words and
// returns false at the end.
bool WriteGenieWords(bool flush, int unit, std::span<const std::uint32_t> words)
{
    GenieWriteState& state = WriteState();
    bool ok = true;
    for (std::uint32_t w : words) {
        state.record[static_cast<std::size_t>(state.fill++)] = w;
        if (state.fill == kGenieRecordWords) {
            ok = WriteRecordWords(unit, state.nextRecord++, state.record) && ok;
            state.fill = 0;
        }
    }
    // The rest of a flushed record is filled with zeros and the next word would start a new
    // record, so a flush belongs only at the end of a file.
    if (flush && state.fill > 0) {
        ok = WriteRecordWords(unit, state.nextRecord++,
                              std::span<const std::uint32_t>(state.record).first(static_cast<std::size_t>(state.fill))) &&
             ok;
        state.fill = 0;
    }
    return ok;
}

bool GenieFileBeingWritten()
{
    // A file whose output was given up (a stop, an abandoned data set) is written no more.
    GenieWriteState& state = WriteState();
    if (state.writing && !IsUnitOpen(kGenieWriteUnit)) state.writing = false;
    return state.writing;
}

// Status is 1 on success, 2 when the file cannot be started, 3 when none is being written and 4
// when the spectrum is too long. The same xLength must be given throughout one file: the start
// records the section length in the header, and each append sizes its sections from its own
// argument.
void WriteGenie(const Spectrum& spectrum, int xLength, int mode, std::string_view fileName, int& status)
{
    GenieWriteState& state = WriteState();
    failureDetail.clear();
    const long long sectionWords = static_cast<long long>(xLength) + 1;

    if (mode == kGenieStartFile) {
        // A file left unfinished would read as empty: finish it before starting another.
        if (GenieFileBeingWritten()) FinishFile();
        std::string name(fileName);
        name.resize(static_cast<std::size_t>(TrimmedLength(name)));
        state.headerName = FixedText(name, 80);
        state.nameLength = static_cast<int>(Trimmed(state.headerName).size());
        state.path = SystemPath(name);
        // The reading unit may hold the old file of this name open.
        int ignored = 0;
        GenieBlockIO(fileName, kGenieClose, 0, {}, ignored);
        // Tested before the open, so that a file this run reads from is not replaced.
        if (IsProgramInput(state.path)) {
            WriteFree(kScreenUnit, "Output file " + state.path + " is an input of this run: it is not replaced");
            Fail(status, 2, state.path + " is an input of this run");
            return;
        }
        if (OpenDirectNew(kGenieWriteUnit, state.path) != 0) {
            status = 2;
            return;
        }
        // Words not set below stay 0. Among them are words 23 and 24, which ReadGenie requires to
        // be 0 before it accepts the file.
        std::array<std::uint32_t, kGenieFileHeaderWords> header{};
        std::fill(header.begin(), header.begin() + 20, BlankWord());
        header[20] = GenieWordOfInteger(1);
        header[21] = GenieWordOfInteger(42);
        // Spectra follow the header in the stream without a gap, so this constant must be one more
        // than the number of file header words.
        header[24] = GenieWordOfInteger(kGenieFirstSpectrumWord);
        header[25] = GenieWordOfInteger(0);
        header[26] = GenieWordOfInteger(kGenieLeadingWords);
        // Words 28 to 30 give the x, y and e sections one common length, which ReadGenieArrays
        // depends on.
        for (int i = 27; i <= 29; ++i) header[static_cast<std::size_t>(i)] = GenieWordOfInteger(static_cast<int>(sectionWords));
        std::fill(header.begin() + 41, header.end(), BlankWord());
        state.fill = 0;
        state.nextRecord = 1;
        state.spectraCount = 0;
        state.writing = true;
        // Written without a flush: the first spectrum continues in the same record.
        if (!WriteGenieWords(false, kGenieWriteUnit, header)) ErrorStop("Error writing file " + state.path);
        status = 1;
        return;
    }

    if (!GenieFileBeingWritten()) {
        status = 3;
        return;
    }

    if (mode == kGenieFinishFile) {
        FinishFile();
        status = 1;
        return;
    }

    // An unknown mode leaves status as the caller set it.
    if (mode != kGenieAppendSpectrum) return;
    RequireSpectrumValues(spectrum, true);
    const long long n = spectrum.n;
    // The extra word is for the last x boundary, so 100 points need an xLength of at least 100.
    if (n + 1 > sectionWords) {
        Fail(status, 4,
             "A spectrum of " + std::to_string(n) + " points does not fit the sections of " +
                 std::to_string(sectionWords) + " words of " + std::string(Trimmed(state.headerName)));
        return;
    }
    const std::size_t count = static_cast<std::size_t>(n);

    // These 30 words and the spectrum header must together make up kGenieLeadingWords, the length
    // announced in the file header, or readers would look for x in the wrong place.
    std::array<std::uint32_t, 30> leading{};
    std::array<std::uint32_t, kGenieSpectrumHeaderWords> header{};
    auto at = [&](int j) -> std::uint32_t& { return header[static_cast<std::size_t>(j - 1)]; };
    // Fills words first to last inclusive with four characters each; the title in words 34 to 53
    // thus has 80 characters.
    auto textAt = [&](int first, int last, std::string_view text) {
        GenieWordsOfText(text, 4 * static_cast<std::size_t>(last - first + 1),
                         std::span<std::uint32_t>(header).subspan(static_cast<std::size_t>(first - 1),
                                                                  static_cast<std::size_t>(last - first + 1)));
    };
    at(4) = GenieWordOfInteger(state.nameLength);
    textAt(5, 24, state.headerName);
    textAt(27, 28, spectrum.instrument);
    at(29) = GenieWordOfInteger(6);
    at(31) = GenieWordOfInteger(state.nameLength);
    textAt(34, 53, spectrum.title);
    at(54) = GenieWordOfInteger(spectrum.spectrumNumber);
    at(55) = GenieWordOfInteger(spectrum.n);
    at(56) = GenieWordOfInteger(spectrum.runNumber);
    textAt(57, 61, spectrum.user);
    at(62) = BlankWord();
    textAt(63, 67, spectrum.runDate);
    for (int j = 68; j <= 91; ++j) at(j) = BlankWord();

    // A spectrum of points keeps 0 as its last boundary, so a reader can tell the kinds apart.
    std::vector<std::uint32_t> xs(static_cast<std::size_t>(sectionWords), 0), ys(xs.size(), 0), es(xs.size(), 0);
    // Words beyond the points stay 0. Each section is written at full length, because readers find
    // spectrum k by multiplying one fixed distance.
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = GenieWordOfReal(spectrum.x[i]);
        ys[i] = GenieWordOfReal(spectrum.y[i]);
        es[i] = GenieWordOfReal(spectrum.e[i]);
    }
    xs[count] = GenieWordOfReal(spectrum.histogram ? spectrum.x[count] : 0.0f);
    at(119) = xs[0];
    // The test for an empty spectrum keeps count - 1 from wrapping round to a huge index.
    at(120) = count > 0 ? xs[count - 1] : GenieWordOfReal(0.0f);
    float smallest = count > 0 ? spectrum.y[0] : 0.0f;
    float largest = smallest;
    for (std::size_t i = 1; i < count; ++i) {
        if (spectrum.y[i] < smallest) smallest = spectrum.y[i];
        if (spectrum.y[i] > largest) largest = spectrum.y[i];
    }
    at(121) = GenieWordOfReal(smallest);
    at(122) = GenieWordOfReal(largest);
    textAt(123, 132, spectrum.xCaption);
    textAt(133, 142, spectrum.yCaption);

    // The order must match the section lengths in the file header: leading words and header first,
    // then x, y and e.
    const bool ok = WriteGenieWords(false, kGenieWriteUnit, leading) && WriteGenieWords(false, kGenieWriteUnit, header) &&
                    WriteGenieWords(false, kGenieWriteUnit, xs) && WriteGenieWords(false, kGenieWriteUnit, ys) &&
                    WriteGenieWords(false, kGenieWriteUnit, es);
    if (!ok) ErrorStop("Error writing file " + state.path);
    // Counted in memory only; FinishFile stores the total.
    ++state.spectraCount;
    status = 1;
}

// Reads the three data sections as plain arrays of n + 1 values, through a unit of its own, so a
// file open for ReadGenie is not disturbed. On failure it writes a message to the screen, leaves
// count at 0 and does not touch the arrays.
void ReadGenieArrays(std::string_view fileName, int k, std::vector<float>& first, std::vector<float>& second,
                     std::vector<float>& third, int& count)
{
    count = 0;
    auto fail = [&] {
        WriteFree(kScreenUnit, "Error while reading in data");
        CloseUnit(kGenieArraysUnit);
    };
    if (OpenDirectOld(kGenieArraysUnit, PathForReading(fileName)) != 0) {
        fail();
        return;
    }
    std::array<std::uint32_t, kGenieRecordWords> record{};
    if (!ReadRecordWords(kGenieArraysUnit, 1, record)) {
        fail();
        return;
    }
    const long long origin = GenieInteger(record[24]);
    const long long l1 = GenieInteger(record[26]);
    const long long l2 = GenieInteger(record[27]);
    long long start = 0;
    std::array<std::uint32_t, 1> nWord{};
    // The step between spectra counts l2 three times, taking the three data sections as equally
    // long. Word start + 84 is word 55 of the spectrum header (30 + 54), the number of points.
    if (!SpectrumStart(origin, k, l1 + 3 * l2, FileWords(kGenieArraysUnit), start) ||
        !ReadWordsFromUnit(kGenieArraysUnit, start + 84, nWord)) {
        fail();
        return;
    }
    // 100 points give 101 values. The limits turn a negative result into 0 and cut longer spectra
    // to their first 2000 values.
    const long long m = std::clamp<long long>(static_cast<long long>(GenieInteger(nWord[0])) + 1, 0, 2000);
    std::vector<std::uint32_t> a(static_cast<std::size_t>(m)), b(a.size()), c(a.size());
    // The first section is taken to begin 185 words after the start of the spectrum, which fits
    // files whose l1 is 185.
    if (!ReadWordsFromUnit(kGenieArraysUnit, start + 185, a) || !ReadWordsFromUnit(kGenieArraysUnit, start + 185 + l2, b) ||
        !ReadWordsFromUnit(kGenieArraysUnit, start + 185 + 2 * l2, c)) {
        fail();
        return;
    }
    first.resize(a.size());
    second.resize(b.size());
    third.resize(c.size());
    std::transform(a.begin(), a.end(), first.begin(), GenieReal);
    std::transform(b.begin(), b.end(), second.begin(), GenieReal);
    std::transform(c.begin(), c.end(), third.begin(), GenieReal);
    count = static_cast<int>(m);
    CloseUnit(kGenieArraysUnit);
}

// On success the file stays open on the reading unit, ready for ReadGenieWords.
bool OpenGenieFile(std::string_view fileName)
{
    int status = 0;
    GenieBlockIO(fileName, kGenieOpenOnly, 0, {}, status);
    return status == 1;
}

// Closing when nothing was opened through GenieBlockIO also returns 1.
int CloseGenieFile()
{
    int status = 0;
    GenieBlockIO("", kGenieClose, 0, {}, status);
    return 1;
}
