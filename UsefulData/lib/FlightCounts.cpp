/*
 * Reads flight spectra from several text layouts and turns them into x, y and error columns.
 * ReadFlightFile picks a reader by type number; each reader parses its header, checks the number
 * of points before allocating, collects the raw columns and hands them to DivideCounts,
 * CountsWithIntegers or CountsOnGrid for the arithmetic. The readers share one TextRecordReader,
 * whose position carries the state from one step to the next. They report failure by returning a
 * message, and an empty string means success.
 */
#include "UsefulData/FlightCounts.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <cmath>

// With ChannelWidth, y and e are divided by the distance to the next x, so the last point has no
// width and is left out: n points give n - 1 rows. Otherwise they are divided by x itself. The
// divisor uses the unscaled x, while the x stored is divided by scale. For x = 10, 12, y = 6 and
// scale 2, the ChannelWidth row is x = 5, y = 6 / 2 = 3.
FlightSpectrum DivideCounts(std::span<const float> x, std::span<const float> y, std::span<const float> e,
                            float scale, FlightDivision division)
{
    const float w = 1.0f / scale;
    FlightSpectrum result;
    const std::size_t n = x.size();
    const std::size_t rows = division == FlightDivision::ChannelWidth ? (n > 0 ? n - 1 : 0) : n;
    for (std::size_t i = 0; i < rows; ++i) {
        const float d = division == FlightDivision::ChannelWidth ? 1.0f / (x[i + 1] - x[i]) : 1.0f / x[i];
        result.x.push_back(w * x[i]);
        result.y.push_back(d * y[i]);
        result.e.push_back(d * e[i]);
    }
    return result;
}

// Counts up to 1.0e-5 and integers up to 0 are both replaced by 1, which keeps the quotient under
// the root positive and its divisor nonzero. A count of 16 with integer 4 gives the error sqrt(16
// / 4) = 2. The integers must be at least as many as the counts.
FlightSpectrum CountsWithIntegers(float t0, float dt, std::span<const float> counts, std::span<const int> integers)
{
    FlightSpectrum result;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const float c = counts[i] <= 1.0e-5f ? 1.0f : counts[i];
        const int k = integers[i] <= 0 ? 1 : integers[i];
        result.x.push_back(t0 + static_cast<float>(i) * dt);
        result.y.push_back(c);
        result.e.push_back(std::sqrt(c / static_cast<float>(k)));
    }
    return result;
}

FlightSpectrum CountsOnGrid(float t0, float dt, std::span<const float> counts)
{
    FlightSpectrum result;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        result.x.push_back(t0 + static_cast<float>(i) * dt);
        result.y.push_back(counts[i]);
        result.e.push_back(std::sqrt(counts[i]));  // the readers refuse a negative count
    }
    return result;
}

// Both ends count: t0 = 100, dt = 10 and tmax = 150 give 5 steps and 6 points. The result is -1
// when no usable number comes out, as with dt = 0, where the quotient is not finite. A tmax one
// step below t0 gives 0 points, which is accepted.
int PointsOnGrid(float t0, float dt, float tmax)
{
    const float steps = (tmax - t0) / dt;
    if (!std::isfinite(steps)) return -1;
    // The range is tested on the double before the cast, since converting a value outside the
    // range of int is undefined.
    const double n = std::round(static_cast<double>(steps)) + 1;  // halves away from zero
    return n < 0 || n > kMaxFlightPoints ? -1 : static_cast<int>(n);
}

namespace {

std::string TooMany(long long n)
{
    return "it holds " + std::to_string(n) + " points: 0 to " + std::to_string(kMaxFlightPoints) + " can be taken";
}

std::string Failure(const TextRecordReader& reader) { return reader.Describe(); }

std::string ReadType12(TextRecordReader& reader, FlightDivision division, FlightSpectrum& result)
{
    std::string line;
    if (reader.ReadLine(line) != 0) return Failure(reader);
    std::string title = line.size() > 5 ? line.substr(5, 80) : std::string();
    if (reader.ReadLine(line) != 0) return Failure(reader);
    int n = 0;
    float scale = 0;
    // The format takes the number of points from columns 7-12 and the scale from columns 33-37.
    if (ReadFormattedFromString(line, "(6X,I6,20X,F5.0)", n, scale) != 0)
        return "line " + std::to_string(reader.line()) + " of " + reader.name() + ": " + LastReadError();
    if (n < 0 || n > kMaxFlightPoints) return TooMany(n);
    if (scale == 0 || !std::isfinite(scale))
        return "line " + std::to_string(reader.line()) + " of " + reader.name() +
               ": the x scale in columns 33-37 must be a number other than 0";
    std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), e(x.size());
    // A line holds up to four x, y, e triples, and the format is built for just those expected on
    // it. With n = 6 the first line is read with four triples and the second with two.
    for (int first = 0; first < n; first += 4) {
        if (reader.ReadLine(line) != 0) return Failure(reader);
        const int count = std::min(4, n - first);
        std::string format = "(";
        ReadTargets targets;
        for (int k = 0; k < count; ++k) {
            format += k == 0 ? "F8.0,F7.0,F5.0" : ",F8.0,F7.0,F5.0";
            const std::size_t i = static_cast<std::size_t>(first + k);
            const ReadTargets point = MakeReadTargets(x[i], y[i], e[i]);
            targets.insert(targets.end(), point.begin(), point.end());
        }
        format += ")";
        if (ReadFormattedTargetsFromString(line, format, targets) != 0)
            return "line " + std::to_string(reader.line()) + " of " + reader.name() + ": " + LastReadError();
    }
    result = DivideCounts(x, y, e, scale, division);
    // The title has to be set after the assignment above, which replaces the whole result.
    result.title = std::move(title);
    return {};
}

// Of the seven header fields only the first, t0, and the last, dt, are used; the x values are
// computed from them. The leading integer and the two lines after it are read just to move the
// reader forward to that header.
std::string ReadType3(TextRecordReader& reader, FlightSpectrum& result)
{
    int unused = 0;
    if (reader.Read(unused) != 0) return Failure(reader);
    std::string line;
    for (int skip = 0; skip < 2; ++skip)
        if (reader.ReadLine(line) != 0) return Failure(reader);
    if (reader.ReadLine(line) != 0) return Failure(reader);
    std::vector<float> fields(7);
    if (ReadFormattedFromString(line, "(23X,F8.3,1X,F8.3,1X,F8.3,1X,F8.3,1X,F8.3,1X,F8.3,1X,F8.3)", fields) != 0)
        return "line " + std::to_string(reader.line()) + " of " + reader.name() + ": " + LastReadError();
    const float t0 = fields[0], dt = fields[6];
    int n = 0;
    if (reader.Read(n) != 0) return Failure(reader);
    if (n < 0 || n > kMaxFlightPoints) return TooMany(n);
    std::vector<int> integers(static_cast<std::size_t>(n));
    std::vector<float> counts(integers.size());
    // Ten pairs to a read, the rest in the last.
    for (int first = 0; first < n; first += 10) {
        // The targets point into integers and counts, which have their full size already, so each
        // read stores its pairs in place.
        ReadTargets targets;
        for (int i = first; i < std::min(n, first + 10); ++i) {
            const ReadTargets pair = MakeReadTargets(integers[i], counts[i]);
            targets.insert(targets.end(), pair.begin(), pair.end());
        }
        if (reader.ReadRecord(targets) != 0) return Failure(reader);
    }
    result = CountsWithIntegers(t0, dt, counts, integers);
    return {};
}

// Expects the reader to stand at the line of t0, dt and tmax, with the counts right after it. The
// number of points is not in the file but follows from these three values.
std::string ReadGridCounts(TextRecordReader& reader, FlightSpectrum& result)
{
    float t0 = 0, dt = 0, tmax = 0;
    const int status = reader.Read(t0, dt, tmax);
    const int n = status == 0 ? PointsOnGrid(t0, dt, tmax) : 0;
    // The values are shown before the status is tested, so the screen has them for a failed read
    // too.
    WriteFree(kScreenUnit, status, t0, dt, tmax, n);
    if (status != 0) return Failure(reader);
    if (n < 0)
        return "t0 " + FreeFormatReal(t0, true) + ", dt " + FreeFormatReal(dt, true) + " and tmax " +
               FreeFormatReal(tmax, true) + " do not give 0 to " + std::to_string(kMaxFlightPoints) + " points";
    std::vector<float> counts(static_cast<std::size_t>(n));
    // No read is tried for 0 points, so a file that ends after the header is still accepted.
    if (n > 0 && reader.Read(counts) != 0) return Failure(reader);
    // The error of a count is its square root: a count below 0 has none.
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (!(counts[i] >= 0.0f))
            return "the count of point " + std::to_string(i + 1) + " (read up to line " + std::to_string(reader.line()) +
                   " of " + reader.name() + ") is " + FreeFormatReal(counts[i], true) + ": a count cannot be negative";
    // The test above is written as !(count >= 0) so that a NaN is refused too; the square roots
    // taken here are therefore defined.
    result = CountsOnGrid(t0, dt, counts);
    return {};
}

}  // namespace

// The result is emptied first and filled only on success, so a failed call leaves no points
// behind. Types 3, 5 and 12 have fixed headers; any other number searches for the grid line.
std::string ReadFlightFile(TextRecordReader& reader, int type, FlightDivision division, FlightSpectrum& result)
{
    result = FlightSpectrum{};
    switch (type) {
    case 12:
        return ReadType12(reader, division, result);
    case 3:
        return ReadType3(reader, result);
    case 5: {
        std::string line;
        for (int skip = 0; skip < 4; ++skip)
            if (reader.ReadLine(line) != 0) return Failure(reader);
        return ReadGridCounts(reader, result);
    }
    default: {
        // Up to seven tries at the line of t0, dt and tmax; the common part reads it again.
        for (int attempt = 0; attempt < 7; ++attempt) {
            float t0 = 0, dt = 0, tmax = 0;
            const int status = reader.Read(t0, dt, tmax);
            WriteFree(kScreenUnit, status, t0, dt, tmax);
            if (status == 0) {
                // Steps back over the line just read, because ReadGridCounts reads t0, dt and tmax
                // itself and would otherwise take the counts for them.
                reader.Backspace();
                return ReadGridCounts(reader, result);
            }
        }
        return "no line of t0, dt and tmax was found in seven tries (" + reader.Describe() + ")";
    }
    }
}
