/*
 * Compares two configurations atom by atom, gathering per type and overall how many atoms moved
 * and how far, from which the mean length and the percentage moved follow.
 */
#include "UsefulAnalyzeCfg/ConfigDiff.h"

#include <cmath>

int MoveDifference(int first, int second)
{
    constexpr int kWrap = 1000000;
    // The counter restarts at one million, so 999990 followed by 15 gives 25; a single restart is
    // assumed.
    if (second < first) second += kWrap;
    return second - first;
}

ConfigurationDifference CompareConfigurations(std::span<const float> first, std::span<const float> second,
                                              const Matrix3& box, std::span<const int> atomsOfType)
{
    ConfigurationDifference result;
    const float scale[3] = {box(0, 0), box(1, 1), box(2, 2)};
    std::size_t atom = 0;
    for (int count : atomsOfType) {
        TypeDifference type;
        type.atoms = count;
        // The atom index runs on across the types, so the coordinates must be stored type after
        // type in the order of atomsOfType.
        for (int i = 0; i < count; ++i, ++atom) {
            float square = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float d = (second[3 * atom + k] - first[3 * atom + k]) * scale[k];
                square += d * d;
            }
            const float length = std::sqrt(square);
            type.sumOfLengths += length;
            result.all.sumOfLengths += length;
            if (length > 0.0f) {
                ++type.moved;
                ++result.all.moved;
            }
        }
        result.all.atoms += count;
        result.types.push_back(type);
    }
    return result;
}

float MeanLength(const TypeDifference& d)
{
    // Atoms that did not move count in the mean too.
    return d.atoms > 0 ? d.sumOfLengths / static_cast<float>(d.atoms) : 0.0f;
}

float PercentMoved(const TypeDifference& d)
{
    return d.atoms > 0 ? 100.0f * static_cast<float>(d.moved) / static_cast<float>(d.atoms) : 0.0f;
}
