/*
 * Measures the angle each spin turns through between two configurations, summed per type and
 * overall in radians. SameMolecules should hold first, because MeasureSpinTurns finds the rows of
 * both configurations from the type layout of the first. The last two functions turn the sums into
 * degrees.
 */
#include "UsefulAnalyzeScfg/SpinShift.h"

#include <cmath>

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPi = 3.1415927f;
}  // namespace

bool SameMolecules(const Configuration& a, const Configuration& b)
{
    if (a.moleculeCount != b.moleculeCount || a.typeCount != b.typeCount) return false;
    for (int t = 0; t < a.typeCount; ++t)
        if (a.moleculesOfType[t] != b.moleculesOfType[t]) return false;
    return true;
}

SpinTurns MeasureSpinTurns(const Configuration& a, const Configuration& b)
{
    SpinTurns r;
    r.sum.assign(static_cast<std::size_t>(a.typeCount), 0.0);
    r.squares = r.sum;
    for (int t = 0; t < a.typeCount; ++t) {
        double sum = 0, squares = 0;
        for (int n = 0; n < a.moleculesOfType[t]; ++n) {
            const int m = a.typeStart[t] + n;
            const float* s = a.moleculeRows.Row(m);
            const float* u = b.moleculeRows.Row(m);
            const float d = s[0] * u[0] + s[1] * u[1] + s[2] * u[2];
            // Products up to 0.0001 past 1 count as rounding and are clamped below, since acos
            // would give NaN. Anything further stops the measurement: earlier types keep their
            // sums, this type's stay zero, and the place is reported counting from 1.
            if (d < -1.0001f || d > 1.0001f || !std::isfinite(d)) {
                r.normalised = false;
                r.badType = t + 1;
                r.badMolecule = n + 1;
                r.badProduct = d;
                return r;
            }
            const float angle = d < -1.0f ? kPi : d > 1.0f ? 0.0f : std::acos(d);
            sum += angle;
            squares += static_cast<double>(angle) * angle;
        }
        r.sum[t] = sum;
        r.squares[t] = squares;
        r.total += sum;
        r.totalSquares += squares;
    }
    return r;
}

double MeanDegrees(double sum, int count) { return count > 0 ? sum * kDegreesPerRadian / count : 0.0; }

double RmsDegrees(double squares, int count)
{
    // The root comes before the conversion because the squares are in radians squared: 0.02 over 2
    // spins gives 0.1 radian, about 5.73 degrees.
    return count > 0 ? std::sqrt(squares / count) * kDegreesPerRadian : 0.0;
}
