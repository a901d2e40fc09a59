#pragma once
// Time-of-flight count files of other instruments' software, by instrument type:
//  12: a title line, a line with the point count and an x scale, then x, y, e in fixed
//      columns, four points to a line; counts divided by the channel width or the flight time.
//   3: a header whose fourth line holds t0 and dt in fixed columns, the point count, then
//      pairs of an integer k and a count c; errors sqrt(c / k).
//   5: four lines to pass over, then as type 0.
//   0: t0, dt and tmax, then the counts; errors sqrt(count) (a negative count is refused).
// The result is the suite's DATAE spectrum (count line, title line, rows of x, y, e).
#include <span>
#include <string>
#include <vector>

class TextRecordReader;

constexpr int kMaxFlightPoints = 10000;

enum class FlightDivision { ChannelWidth, FlightTime };

struct FlightSpectrum {
    std::string title;  // type 12 only; blank for the others
    std::vector<float> x, y, e;
};

// Type 12, scale w read from the file: rows w^-1 x(i), y(i)/dt, e(i)/dt with dt = x(i+1) - x(i)
// for all points but the last, or w^-1 x(i), y(i)/x(i), e(i)/x(i) for every point.
FlightSpectrum DivideCounts(std::span<const float> x, std::span<const float> y, std::span<const float> e,
                            float scale, FlightDivision division);
// Type 3: counts of 1.0E-5 or less become 1, integers of 0 or less become 1; y = c,
// e = sqrt(c / k), x = t0 + (i - 1) dt.
FlightSpectrum CountsWithIntegers(float t0, float dt, std::span<const float> counts, std::span<const int> integers);
// Types 0 and 5: y = count, e = sqrt(count), x = t0 + (i - 1) dt.
FlightSpectrum CountsOnGrid(float t0, float dt, std::span<const float> counts);
// The points from t0 to tmax in steps of dt: (tmax - t0) / dt rounded to the nearest whole
// number, plus 1; -1 when that is not a count of 0 to kMaxFlightPoints.
int PointsOnGrid(float t0, float dt, float tmax);

// Reads a file of the given type from the reader (its first line on) into the rows to be
// written. Returns an empty text when it was read, otherwise why it could not be. Types 0 and
// 5 echo each read of t0, dt and tmax on the screen.
std::string ReadFlightFile(TextRecordReader& reader, int type, FlightDivision division, FlightSpectrum& result);
