/*
 * Measures how far atoms moved between two configurations, as sums of squared minimum-image
 * distances per type, and turns such sums into root mean squares.
 */
#include "UsefulAnalyzeCfg/AtomShift.h"

#include <cmath>

bool TypeMatches(const Configuration& from, const Configuration& to, int type)
{
    return type < to.typeCount && to.moleculesOfType[type] == from.moleculesOfType[type];
}

CentreMoves MeasureCentreMoves(const Configuration& from, const Configuration& to, const Matrix3& metric)
{
    CentreMoves moves;
    moves.sumOfSquares.assign(static_cast<std::size_t>(from.typeCount), 0.0f);
    for (int t = 0; t < from.typeCount; ++t) {
        // Rows are paired by number, so one differing type shifts all later ones; they stay at 0
        // and out of the total.
        if (!TypeMatches(from, to, t)) break;
        float sum = 0.0f;
        for (int i = from.typeStart[t]; i < from.typeStart[t + 1]; ++i)
            sum += MinimumImageSquare(metric, from.truncated, to.moleculeRows.Row(i), from.moleculeRows.Row(i));
        moves.sumOfSquares[t] = sum;
        moves.total += sum;
    }
    return moves;
}

float RootMeanSquare(float sumOfSquares, int count)
{
    // An empty type gives 0 instead of dividing by 0.
    return count > 0 ? std::sqrt(sumOfSquares / static_cast<float>(count)) : 0.0f;
}

double RootMeanSquare(double sumOfSquares, int count)
{
    return count > 0 ? std::sqrt(sumOfSquares / count) : 0.0;
}
