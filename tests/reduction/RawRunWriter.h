#pragma once
// Writes calibration files and raw runs of the two diffractometers with chosen values, so
// that what RawGather and T3X5Gather make of them can be worked out by hand. Used by the
// tests and by the MakeRawRuns program.
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace rawruns {

struct CalibrationSpec {
    int version = 3;  // 3, or 1 for the older header
    int positions = 2;
    int detectors = 12;
    float wavelength = 1.5f;
    std::array<float, 3> resolution{1, 2, 3};  // U, V, W of the first parameter group (degrees^2)
    std::array<float, 3> positionAngle{10, 40, 70};  // degrees
    float groupHeightOffset = 0;
    std::vector<float> detectorAngle;     // degrees; default 10 (d-1)
    std::vector<float> detectorDistance;  // default 1
    std::vector<float> detectorHeight;    // default 0 (-0.2 for version 1, so the sample sits level)
    // Valid raw channels [detector-1][position-1]; default 101 and 980.
    std::vector<std::array<int, 3>> firstChannel, lastChannel;
    // Channel polynomial rows 0..order per detector (for version 3: a1, a2, a3 in rows 1-3,
    // a3 as used, the file holding it in units of 1/1024). Default: u = 0.001 f.
    int order = 3;
    std::vector<std::array<float, 6>> polynomial;
    float detectorDeadTime = 0;  // microseconds
    float monitorRateFactor = 1;
    float monitorDeadTime = 0;  // microseconds
    std::array<float, 5> geometry{0, 0, 100, 0, 0};  // g1..g5, beam along x
    float smallestAngle = 0, largestAngle = 180;

    void Complete()
    {
        const std::size_t n = static_cast<std::size_t>(detectors);
        if (detectorAngle.empty())
            for (int d = 0; d < detectors; ++d) detectorAngle.push_back(10.0f * static_cast<float>(d));
        if (detectorDistance.empty()) detectorDistance.assign(n, 1.0f);
        if (detectorHeight.empty()) detectorHeight.assign(n, version < 2 ? -0.2f : 0.0f);
        if (firstChannel.empty()) firstChannel.assign(n, {101, 101, 101});
        if (lastChannel.empty()) lastChannel.assign(n, {980, 980, 980});
        if (polynomial.empty()) {
            // Version 3: u = (a1 f - a2) / (1 - a3 f) - 30 with a2 = -30; older: u = a1 (f - c0).
            const std::array<float, 6> rows = version >= 2 ? std::array<float, 6>{0, 0.001f, -30, 0, 0, 0}
                                                           : std::array<float, 6>{0, 0.001f, 0, 0, 0, 0};
            polynomial.assign(n, rows);
            if (version < 2) order = 1;
        }
    }
};

inline std::string CalibrationText(CalibrationSpec s)
{
    s.Complete();
    std::ostringstream out;
    out.precision(9);
    const int m = s.positions, n = s.detectors;
    auto flags = [&](int count) {
        for (int i = 0; i < count; ++i) out << " 0";
        out << "\n";
    };
    if (s.version >= 3) {
        out << "VEXA   CALIBRATION PARAMETERS V3   written by MakeRawRuns\n";
        out << "1 0 0\n" << m << " " << n << " 2\n";
    } else {
        out << "VEXA   CALIBRATION   written by MakeRawRuns\n";
        out << m << " " << n << "\n";
    }
    out << s.wavelength;
    for (int p = 0; p < m; ++p) out << " " << s.positionAngle[static_cast<std::size_t>(p)];
    out << " " << s.groupHeightOffset;
    flags(m + 2);
    const std::string resolution = std::to_string(s.resolution[0]) + " " + std::to_string(s.resolution[1]) + " " +
                                   std::to_string(s.resolution[2]);
    if (s.version >= 3) {
        out << resolution << " 0 0 0";
        flags(6);
        out << "1 1 0";
        flags(3);
        out << "1 2 3 0 0 0";
        flags(6);
        out << "1 1";
        flags(2);
        for (float g : s.geometry) out << g << " ";
        flags(5);
        out << "0 0 0";
        flags(3);
        out << "0 0 0";
        flags(3);
        out << "0 4.096 0 0 4.096 0";
        flags(6);
    } else {
        out << resolution;
        flags(3);
        out << "1 1\n";
        out << "1 2 3";
        flags(3);
    }
    out << s.detectorDeadTime << " " << s.monitorRateFactor << " " << s.monitorDeadTime << "\n";
    for (int d = 0; d < n; ++d) {
        const std::size_t i = static_cast<std::size_t>(d);
        out << s.detectorAngle[i] << " " << s.detectorDistance[i] << " " << s.detectorHeight[i] << " 0 0";
        if (s.version >= 3) out << " 0";
        out << "\n";
    }
    if (s.version >= 3) out << s.smallestAngle << " " << s.largestAngle << "\n";
    for (int d = 0; d < n; ++d) {
        for (int p = 0; p < m; ++p)
            out << s.firstChannel[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] << " "
                << s.lastChannel[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] << " ";
        out << "\n";
    }
    out << s.order << " 0\n";
    for (int d = 0; d < n; ++d) {
        std::array<float, 6> rows = s.polynomial[static_cast<std::size_t>(d)];
        if (s.version >= 2) rows[3] *= 1024.0f;
        for (int r = 0; r <= s.order; ++r) out << rows[static_cast<std::size_t>(r)] << " ";
        out << "\n0\n";
    }
    out << "0\n";
    return out.str();
}

struct RunSpec {
    float monitor = 1000;
    float countTime = 100;
    bool cycleRecord = true;  // false: the older ten-record header
    bool encoderRecord = true;
    int encoder = 0;
    std::string temperatures = "300.0 301.0 302.0";
    std::string user = "tester", title = "generated run", date = "01-JAN-2000 10:00:00";
    int valuesPerLine = 10;
    // Raw count of detector d (from 1) in raw channel c (from 1).
    std::function<long long(int detector, int channel)> counts = [](int, int) { return 1LL; };
};

// Column 14 onwards of a header record.
inline std::string Field(const std::string& label, const std::string& value)
{
    std::string record = label;
    record.resize(13, ' ');
    return record + value;
}

inline std::string RawRunText(const RunSpec& r, int detectors)
{
    std::ostringstream out;
    out.precision(9);
    out << "VEXA raw run\n";
    out << Field("User", r.user) << "\n";
    out << r.monitor << "  monitor counts\n";
    out << Field("Title", r.title) << "\n";
    out << Field("Date", r.date) << "\n";
    out << "record 6\nrecord 7\nrecord 8\n";
    if (r.encoderRecord) out << Field("Actual enc", std::to_string(r.encoder)) << "\n";
    else out << "No encoder\n";
    out << r.temperatures << "\n";
    if (r.cycleRecord) out << Field("Cycle time", std::to_string(r.countTime)) << "\n";
    for (int d = 1; d <= detectors; ++d) {
        for (int c = 1; c <= 1000; ++c) {
            out << " " << r.counts(d, c);
            if (c % r.valuesPerLine == 0 || c == 1000) out << "\n";
        }
    }
    return out.str();
}

// Flat counts plus Gaussian peaks of given height and width (both in raw channels) at
// chosen raw channels.
struct Peak {
    double channel = 500, height = 100, width = 5;
};
inline std::function<long long(int, int)> PeakCounts(long long flat, std::vector<Peak> peaks)
{
    return [flat, peaks](int, int c) {
        double value = static_cast<double>(flat);
        for (const Peak& p : peaks) {
            const double z = (c - p.channel) / p.width;
            value += p.height * std::exp(-0.5 * z * z);
        }
        return static_cast<long long>(std::llround(value));
    };
}

// ---------------------------------------------------------------- second diffractometer

// A calibration of the second diffractometer: one bank position whose valid "channels" are
// encoder readings. Values as the file holds them.
struct T3X5CalibrationSpec {
    int detectors = 3;
    float wavelength = 1.5f;
    float encoderGain = 1000;  // millidegrees per encoder step
    float angleOffset = 0;     // degrees
    std::vector<float> detectorAngle;     // degrees; default 10 (d-1)
    std::vector<float> detectorDistance;  // default 100
    std::vector<float> detectorHeight;    // default 0
    std::vector<float> normalisation;     // default 1
    // Valid encoder range per detector; default 0 to 100000.
    std::vector<std::array<int, 2>> encoderLimits;
    std::array<float, 3> sampleOffset{0, 0, 0};  // sx, sy, sz
    // Two encoder terms: amplitude (millidegrees), period (thousands of steps), phase
    // (thousands of degrees).
    std::array<float, 6> encoderTerms{0, 4.096f, 0, 0, 4.096f, 0};
    std::array<float, 5> geometry{0, 0, 100, 0, 0};  // g1..g5: beam along x with no offsets
    float smallestAngle = -180, largestAngle = 180;

    void Complete()
    {
        const std::size_t n = static_cast<std::size_t>(detectors);
        if (detectorAngle.empty())
            for (int d = 0; d < detectors; ++d) detectorAngle.push_back(10.0f * static_cast<float>(d));
        if (detectorDistance.empty()) detectorDistance.assign(n, 100.0f);
        if (detectorHeight.empty()) detectorHeight.assign(n, 0.0f);
        if (normalisation.empty()) normalisation.assign(n, 1.0f);
        if (encoderLimits.empty()) encoderLimits.assign(n, {0, 100000});
    }
};

inline std::string T3X5CalibrationText(T3X5CalibrationSpec s)
{
    s.Complete();
    std::ostringstream out;
    out.precision(9);
    const int n = s.detectors;
    auto flags = [&](int count) {
        for (int i = 0; i < count; ++i) out << " 0";
        out << "\n";
    };
    out << "T3X5   CALIBRATION PARAMETERS V3   written by MakeRawRuns\n";
    out << "1 0 0\n1 " << n << " 2\n";
    out << s.wavelength << " " << s.encoderGain << " " << s.angleOffset;
    flags(3);
    out << "1 2 3 0 0 0";
    flags(6);
    out << "1 1 0";
    flags(3);
    out << "1 2 3 0 0 0";
    flags(6);
    out << "1 1";
    flags(2);
    for (float g : s.geometry) out << g << " ";
    flags(5);
    for (float u : s.sampleOffset) out << u << " ";
    flags(3);
    out << "0 0 0";
    flags(3);
    for (float w : s.encoderTerms) out << w << " ";
    flags(6);
    out << "0 1 0\n";
    for (std::size_t d = 0; d < static_cast<std::size_t>(n); ++d)
        out << s.detectorAngle[d] << " " << s.detectorDistance[d] << " " << s.detectorHeight[d] << " 0 0 0\n";
    out << s.smallestAngle << " " << s.largestAngle << "\n";
    for (std::size_t d = 0; d < static_cast<std::size_t>(n); ++d)
        out << s.encoderLimits[d][0] << " " << s.encoderLimits[d][1] << "\n";
    out << "0 0\n";
    for (std::size_t d = 0; d < static_cast<std::size_t>(n); ++d) out << s.normalisation[d] << "\n";
    out << "0\n";
    return out.str();
}

// One scan of the detector bank: per step an encoder reading, a count time and the counts.
struct T3X5Block {
    std::string monitor = "10000", denc = "5";  // as the value line holds them
    std::vector<double> encoder;
    std::vector<double> countTime;
    // Count of detector d (from 1) at step r (from 0).
    std::function<double(int detector, int row)> counts = [](int, int) { return 100.0; };
    // Keyword form: the columns before D1; ENCR and CTIME take the step's values, any other
    // column 7. With detectorsFirst the detectors come first and these columns after them.
    std::vector<std::string> otherColumns{"ENCR", "CTIME", "MON"};
    bool detectorsFirst = false;

    // Steps first, first + step, ... with count time `time` each.
    static T3X5Block Steps(double first, double step, int count, double time = 1)
    {
        T3X5Block b;
        for (int i = 0; i < count; ++i) {
            b.encoder.push_back(first + step * i);
            b.countTime.push_back(time);
        }
        return b;
    }
};

enum class T3X5Form {
    Keyword,      // "BLOCK", keyword and value lines, a column line, rows
    Older23,      // bare rows of 23 words: encoder, count time, monitor, 20 detectors
    OlderColumns  // bare rows: step number, encoder, count time, monitor, the detectors
};

struct T3X5RawSpec {
    int detectors = 3;
    T3X5Form form = T3X5Form::Keyword;
    bool instrumentLine = true;  // a first line "INSTRUMENT T3X5" (keyword form)
    std::vector<T3X5Block> blocks;  // in the older forms the first block is bare, later ones keyword blocks
    std::string trailer;            // a line after the last block's rows, when not empty
};

inline std::string T3X5RawText(const T3X5RawSpec& plan)
{
    std::ostringstream out;
    out.precision(9);
    const int n = plan.detectors;
    if (plan.instrumentLine && plan.form == T3X5Form::Keyword) out << "INSTRUMENT T3X5 written by MakeRawRuns\n";
    for (std::size_t b = 0; b < plan.blocks.size(); ++b) {
        const T3X5Block& block = plan.blocks[b];
        const bool bare = b == 0 && plan.form != T3X5Form::Keyword;
        auto other = [&](const std::string& column, std::size_t r) {
            return column == "ENCR" ? block.encoder[r] : column == "CTIME" ? block.countTime[r] : 7.0;
        };
        if (!bare) {
            out << "BLOCK " << b + 1 << "\n";
            out << "TITLE MONITOR TEMP DENC\n";
            out << "scan" << b + 1 << " " << block.monitor << " 300 " << block.denc << "\n";
            std::ostringstream detectorNames;
            for (int d = 1; d <= n; ++d) detectorNames << " D" << d;
            std::string others;
            for (const std::string& c : block.otherColumns) others += " " + c;
            out << (block.detectorsFirst ? detectorNames.str() + others : others + detectorNames.str()).substr(1) << "\n";
        }
        for (std::size_t r = 0; r < block.encoder.size(); ++r) {
            std::ostringstream row;
            row.precision(9);
            auto detectors = [&](int count) {
                for (int d = 1; d <= count; ++d) row << " " << (d <= n ? block.counts(d, static_cast<int>(r)) : 0.0);
            };
            if (bare && plan.form == T3X5Form::Older23) {
                row << " " << block.encoder[r] << " " << block.countTime[r] << " 7";
                detectors(20);
            } else if (bare) {
                row << " " << r + 1 << " " << block.encoder[r] << " " << block.countTime[r] << " 7";
                detectors(n);
            } else if (block.detectorsFirst) {
                detectors(n);
                for (const std::string& c : block.otherColumns) row << " " << other(c, r);
            } else {
                for (const std::string& c : block.otherColumns) row << " " << other(c, r);
                detectors(n);
            }
            out << row.str() << "\n";
        }
    }
    if (!plan.trailer.empty()) out << plan.trailer << "\n";
    return out.str();
}

}  // namespace rawruns
