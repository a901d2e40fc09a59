#include "reduction/ReductionFiles.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kFourPi = 12.566371f;

std::string Columns14To80(std::string_view record)
{
    if (record.size() <= 13) return {};
    return std::string(Trimmed(record.substr(13, 67)));
}

// A raw run's text read from a buffer holding the whole file, line by line as a unit reads
// it: a line ends at '\n' (the last one may lack it), its trailing '\r's are dropped, and a
// line longer than kLongestLine ends the program.
class RunText {
public:
    RunText(const std::string& path, std::string_view text)
        : path_(path), text_(text), at_(text.data()), end_(text.data() + text.size())
    {
    }

    // The next line, as ReadLineView gives it; false at the end of the file.
    bool NextLine(std::string_view& line)
    {
        if (at_ == end_) return false;
        const char* start = at_;
        const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_ - start)));
        if (!lineEnd) lineEnd = end_;
        at_ = lineEnd == end_ ? end_ : lineEnd + 1;
        line = Checked(start, lineEnd);
        return true;
    }

    // Goes back to the start of `line`, the line NextLine gave last.
    void Unread(std::string_view line) { at_ = line.data(); }

    // Reads the next detector's 1000 counts, from the start of a line, and stores the 500 pair
    // sums in `summed`; the rest of the line of the last count is dropped. Counts are free-format
    // integers: a count of plain digits is taken in one pass, anything else (a sign, a repeat
    // "r*v", a number too long for the pass) goes through the token rules.
    // 0: read; 1: the file ended; 2: a token that is not an integer (in `bad`).
    int ReadSummed(float* summed, std::string& bad)
    {
        const char* c = at_;
        const char* const end = end_;
        const char* lineStart = c;
        int filled = 0;
        // The count of an odd raw channel waits for its partner; both are at most 2^63 - 1,
        // so their sum is exact in 64 unsigned bits.
        unsigned long long first = 0;
        while (true) {
            if (c == end) {
                Checked(lineStart, c);
                at_ = c;
                return 1;
            }
            const char ch = *c;
            if (ch == ' ' || ch == ',' || ch == '\t') {
                ++c;
                continue;
            }
            if (ch == '\n') {
                Checked(lineStart, c);
                lineStart = ++c;
                continue;
            }
            // The common case, up to 18 plain digits ended by a separator or the line end
            // (a longer run of digits may wrap here: it is read again as a token).
            const char* digits = c;
            unsigned long long value = 0;
            long long repeat = 1;
            unsigned digit;
            while (digits < end && (digit = static_cast<unsigned char>(*digits) - unsigned{'0'}) < 10) {
                value = value * 10 + digit;
                ++digits;
            }
            if (digits > c && digits - c <= 18 &&
                (digits == end || *digits == ' ' || *digits == '\n' || *digits == ',' || *digits == '\t')) {
                c = digits;
            } else {
                const char* tokenEnd = c;
                while (tokenEnd < end && *tokenEnd != ' ' && *tokenEnd != ',' && *tokenEnd != '\t' && *tokenEnd != '\n')
                    ++tokenEnd;
                std::size_t length = static_cast<std::size_t>(tokenEnd - c);
                // The line's trailing '\r's are not part of its last token.
                if (tokenEnd == end || *tokenEnd == '\n')
                    while (length > 0 && c[length - 1] == '\r') --length;
                const std::string_view token(c, length);
                c = tokenEnd;
                if (token.empty()) continue;
                long long parsed = 0;
                if (!ParseCount(token, repeat, parsed)) {
                    // The whole line is read before its tokens: an overlong one is the fault.
                    Checked(lineStart, LineEnd(c));
                    bad = std::string(token);
                    return 2;
                }
                value = static_cast<unsigned long long>(parsed);
            }
            for (long long r = 0; r < repeat; ++r) {
                if ((filled & 1) == 0) first = value;
                else summed[filled >> 1] = static_cast<float>(first + value);
                if (++filled == kRawChannels) {
                    const char* lineEnd = LineEnd(c);
                    Checked(lineStart, lineEnd);
                    at_ = lineEnd == end ? end : lineEnd + 1;
                    return 0;
                }
            }
        }
    }

private:
    const char* LineEnd(const char* c) const
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(c, '\n', static_cast<std::size_t>(end_ - c)));
        return lineEnd ? lineEnd : end_;
    }

    // The line from `start` to `lineEnd` without its trailing '\r's, refused when overlong.
    std::string_view Checked(const char* start, const char* lineEnd) const
    {
        std::size_t length = static_cast<std::size_t>(lineEnd - start);
        while (length > 0 && start[length - 1] == '\r') --length;
        if (length > kLongestLine) StopOverlongLine(path_, text_, static_cast<std::size_t>(start - text_.data()));
        return {start, length};
    }

    static bool ParseInteger(std::string_view text, long long& value)
    {
        if (text.empty()) return false;
        const char* first = text.data();
        const char* last = first + text.size();
        if (*first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        return ec == std::errc() && ptr == last;
    }

    // "v" or "r*v" with a positive repeat count r; a count is never negative.
    static bool ParseCount(std::string_view token, long long& repeat, long long& value)
    {
        const auto star = token.find('*');
        if (star == std::string_view::npos) {
            repeat = 1;
            return ParseInteger(token, value) && value >= 0;
        }
        return ParseInteger(token.substr(0, star), repeat) && repeat > 0 && ParseInteger(token.substr(star + 1), value) &&
               value >= 0;
    }

    const std::string& path_;
    std::string_view text_;
    const char* at_;
    const char* end_;
};

}  // namespace

int DetectorsPerBlock(int detectors) { return std::max(detectors / 3, 1); }

int BlocksPerPosition(int detectors) { return detectors / DetectorsPerBlock(detectors); }

int BlockNumber(int detectors, int position, int block) { return BlocksPerPosition(detectors) * (position - 1) + block; }

ChannelRange SummedRange(int firstRaw, int lastRaw)
{
    ChannelRange range;
    range.first = std::max(firstRaw / 2 + 1, 1);
    range.last = std::min(lastRaw / 2, kSummedChannels);
    return range;
}

std::string RawRunName(std::string_view directory, std::string_view base, int run)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", run);
    return std::string(directory) + std::string(base) + digits + ".raw";
}

RawRunStatus ReadRawRun(const std::string& path, int detectors, float countTimeFromFiles, RawRun& run,
                        std::string& problem)
{
    RawRunReader reader;
    return reader.Read(path, detectors, countTimeFromFiles, run, problem);
}

RawRunStatus RawRunReader::Read(const std::string& path, int detectors, float countTimeFromFiles, RawRun& run,
                                std::string& problem)
{
    if (file_.Load(SystemPath(NameWithExtension(path, ""))) != 0) return RawRunStatus::NotOpened;
    RunText text(file_.Path(), file_.Text());
    auto fail = [&](const std::string& what) {
        problem = "Raw file " + path + ": " + what;
        return RawRunStatus::Malformed;
    };

    RawRunHeader& h = run.header;
    h = RawRunHeader{};
    std::string_view records[10];
    for (int r = 0; r < 10; ++r)
        if (!text.NextLine(records[r]))
            return fail("the file ends in its header (record " + std::to_string(r + 1) + ")");
    h.user = Columns14To80(records[1]);
    if (ReadFreeFromString(records[2], h.monitor) != 0) return fail("no monitor count in record 3");
    // The run log shows the count in 8 columns.
    if (!(std::fabs(h.monitor) < 1e9f) || !FitsField("I8", std::llround(h.monitor)))
        return fail("record 3 (\"" + TextForMessage(Stripped(records[2])) +
                    "\"): the monitor count is more than the run log's 8 columns can hold");
    h.title = Columns14To80(records[3]);
    h.runDate = Columns14To80(records[4]);
    if (records[8].starts_with("Actual") && ReadFreeFromString(Columns14To80(records[8]), h.encoder) != 0)
        return fail("no encoder reading in record 9");
    {
        float a = 0, b = 0, c = 0;
        if (ReadFreeFromString(records[9], a, b, c) == 0) h.temperatures = {a, b, c};
        else if (a = b = 0, ReadFreeFromString(records[9], a, b) == 0) h.temperatures = {a, b, 0};
        else if (a = 0, ReadFreeFromString(records[9], a) == 0) h.temperatures = {a, 0, 0};
        else h.temperatures = {0, 0, 0};
    }

    std::string_view record11;
    if (!text.NextLine(record11)) return fail("the file ends before the counts of detector 1");
    if (record11.starts_with("Cycle")) {
        if (ReadFreeFromString(Columns14To80(record11), h.countTime) != 0)
            return fail("no count time in record 11");
        h.countTimeRecorded = true;
    } else {
        h.countTime = countTimeFromFiles;
        text.Unread(record11);
    }

    // Every pair sum is written below before the run counts as read.
    run.summed.resize(static_cast<std::size_t>(detectors) * kSummedChannels);
    for (int d = 1; d <= detectors; ++d) {
        std::string bad;
        const int status = text.ReadSummed(run.summed.data() + static_cast<std::size_t>(d - 1) * kSummedChannels, bad);
        if (status == 1) return fail("the counts of detector " + std::to_string(d) + " end early");
        if (status == 2) return fail("detector " + std::to_string(d) + ": '" + bad + "' is not a count");
    }
    return RawRunStatus::Read;
}

std::array<float, 3> SampleOffsets(int calibrationVersion)
{
    if (calibrationVersion < 2) return {0.0f, 0.0f, -0.2f};
    return {0.0f, 0.0f, 0.0f};
}

ScatteringGeometry::ScatteringGeometry(const ReductionCalibration& calibration)
    : calibration_(calibration), offsets_(SampleOffsets(calibration.version))
{
    if (calibration.version >= 2) {
        const float sx = offsets_[0], sy = offsets_[1], sz = offsets_[2];
        const float xs = calibration.geometry[2], ys = calibration.geometry[1], zs = calibration.geometry[0];
        beam_ = {sx - (xs - 200.0f), sz - zs, sy - ys};
        beamLength_ = std::sqrt(beam_[0] * beam_[0] + beam_[1] * beam_[1] + beam_[2] * beam_[2]);
    }
}

float ScatteringGeometry::TwoTheta(int position, int detector, int channel) const
{
    const ReductionCalibration& c = calibration_;
    const std::size_t d = static_cast<std::size_t>(detector - 1);
    const float angle = c.positionAngle[static_cast<std::size_t>(position - 1)] + c.detectorAngle[d];
    const float distance = c.detectorDistance[d];
    float height = c.detectorHeight[d];
    if (detector <= 4) height = height + c.groupHeightOffset;
    else if (detector >= 9) height = height - c.groupHeightOffset;
    const auto& a = c.channelPolynomial[d];
    const float f = 2.0f * static_cast<float>(channel) - 0.5f;

    float cosine = 1.0f;
    if (c.version >= 2) {
        const float sx = offsets_[0], sy = offsets_[1], sz = offsets_[2];
        const float z = height - sy;
        const float u = (a[1] * f - a[2]) / (1.0f - a[3] * f) - 30.0f;
        const float px = distance * std::cos(angle) - sx - u * std::sin(angle);
        const float py = distance * std::sin(angle) - sz + u * std::cos(angle);
        const float length = std::sqrt(px * px + py * py + z * z);
        const float denominator = length * beamLength_;
        if (denominator > 0) cosine = (px * beam_[0] + py * beam_[1] + z * beam_[2]) / denominator;
    } else {
        const float s0 = offsets_[0], psi = offsets_[1], sy = offsets_[2];
        const float z = height - sy;
        const float shifted = f - a[0];
        const int order = std::clamp(c.channelOrder, 0, ReductionCalibration::kMaxOrder);
        float u = 0, power = 1;
        for (int i = 1; i <= order; ++i) {
            power = power * shifted;
            u = u + a[static_cast<std::size_t>(i)] * power;
        }
        const float length = std::sqrt(u * u + distance * distance + s0 * s0 + z * z -
                                       2.0f * s0 * (distance * std::cos(psi - angle) + u * std::sin(psi - angle)));
        if (length > 0)
            cosine = (distance * std::cos(angle) - s0 * std::cos(psi) - u * std::sin(angle)) / length;
    }
    // Rounding can take the cosine a hair beyond 1.
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    return std::acos(cosine) / kDegree;
}

float ScatteringGeometry::Q(float twoTheta) const
{
    if (!(calibration_.wavelength > 0)) return 0.0f;
    return kFourPi / calibration_.wavelength * std::sin(twoTheta * kDegree / 2.0f);
}

void WriteAngleTableHead(int unit, int calibrationVersion)
{
    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(2X,A)", "Detector end channels/scattering angles/vectors");
    WriteControlled(unit, "(2X,A,3F8.3)", "Calculated for sample offset ", SampleOffsets(calibrationVersion));
}

void WriteAngleTablePosition(int unit, int position)
{
    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(2X,A,A)", std::string(1, PositionLetter(position)),
                    " Det Ch1   2TH1       Q1     Ch2   2TH2       Q2");
}

void WriteAngleTableLine(int unit, const AngleTableLine& line)
{
    WriteControlled(unit, "(5X,I5,2(I4,2F10.4))", line.detector, line.firstRaw, line.firstTwoTheta, line.firstQ,
                    line.lastRaw, line.lastTwoTheta, line.lastQ);
}

void WriteRunLogHead(int unit, std::string_view calibrationName, const std::vector<std::string>& series)
{
    WriteControlled(unit, "(2X,A)", "Using calibration parameters from ");
    WriteControlled(unit, "(2X,A)", calibrationName);
    WriteControlled(unit, "(2X,A)", "Using raw data file(s) ");
    for (const std::string& name : series) WriteControlled(unit, "(2X,A)", FixedText(name, 40));
}

char PositionLetter(int position) { return static_cast<char>('A' + position - 1); }
